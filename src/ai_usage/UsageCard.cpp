/*
 * Builds and paints the tile that the usage cards share. The constructor lays out the header and
 * an empty column, which a card fills through content(). setStatus() and setBusy() only store
 * their value and leave it to syncStatus() to decide what the header shows, while plan() and
 * statusText() read back what is on display.
 */
#include "ai_usage/UsageCard.h"

#include "app/UiFont.h"
#include "widgets/BusySpinner.h"
#include "widgets/InfoStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using InfoStyle::textWhite;
using InfoStyle::white;

namespace {
constexpr int kWidth = 196;
constexpr int kHeight = 152;
} // namespace

ChipLabel::ChipLabel(QWidget* parent)
    : QLabel(parent)
{
    setContentsMargins(7, 2, 7, 2);
    // Keeps Qt from taking a text with tags in it for rich text; it is shown as written.
    setTextFormat(Qt::PlainText);
}

void ChipLabel::paintEvent(QPaintEvent* event)
{
    {
        // The block ends this painter before QLabel opens its own, as a widget can have only one
        // active painter at a time. The capsule is painted first so that it lies under the text.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(white(0.1));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    QLabel::paintEvent(event);
}

UsageCard::UsageCard(const QString& title, const QString& icon, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 9, 10, 9);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(InfoStyle::glyph(icon, 12, white(0.85), this));
    auto* name = InfoStyle::label(title, 14, QFont::DemiBold, Qt::white, this);
    name->setObjectName(QStringLiteral("cardTitle"));
    header->addWidget(name);
    m_chip = new ChipLabel(this);
    m_chip->setObjectName(QStringLiteral("planChip"));
    m_chip->setFont(UiFont::font(11, QFont::Medium));
    InfoStyle::setColor(m_chip, white(0.7));
    m_chip->hide();
    header->addWidget(m_chip);
    header->addStretch(1);
    m_status = InfoStyle::label(QString(), 10.5, QFont::Normal, textWhite(0.35), this);
    m_status->setObjectName(QStringLiteral("cardStatus"));
    header->addWidget(m_status);
    m_spinner = new BusySpinner(10, this);
    header->addWidget(m_spinner);
    column->addLayout(header);

    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(8);
    column->addLayout(m_content, 1);
    // Comes last because it needs the label and the spinner; with no status set and not busy, it
    // hides both.
    syncStatus();
}

void UsageCard::setPlan(const std::optional<QString>& plan)
{
    const QString text = plan.value_or(QString());
    m_chip->setText(text);
    m_chip->setVisible(!text.isEmpty());
}

void UsageCard::setStatus(const std::optional<QString>& status)
{
    m_statusValue = status;
    syncStatus();
}

void UsageCard::setBusy(bool busy)
{
    m_busy = busy;
    syncStatus();
}

QString UsageCard::plan() const
{
    // Asks whether the chip would show if the card did, so the answer also holds for a card not
    // yet on screen, where isVisible() would be false.
    return m_chip->isVisibleTo(this) ? m_chip->text() : QString();
}

QString UsageCard::statusText() const
{
    return m_status->isVisibleTo(this) ? m_status->text() : QString();
}

void UsageCard::syncStatus()
{
    // Being busy covers the stored status without erasing it: "Ready" gives way to "Outdated" and
    // is back after setBusy(false).
    m_status->setText(m_busy ? QStringLiteral("Outdated") : m_statusValue.value_or(QString()));
    m_status->setVisible(!m_status->text().isEmpty());
    m_spinner->setVisible(m_busy);
}

void UsageCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(white(0.04));
    p.setPen(QPen(white(0.08), 1));
    // The pen is centered on the path, so the inset of half its width keeps the outline inside the
    // widget: across 196 pixels the path runs from 0.5 to 195.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

QScrollArea* bareScrollArea(QWidget* content, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // The content follows the area's size, down to its own minimum; what is larger than the
    // viewport is scrolled.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // The area takes ownership of content here, so deleting the area deletes it as well.
    area->setWidget(content);
    return area;
}
