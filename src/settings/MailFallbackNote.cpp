#include "settings/MailFallbackNote.h"

#include "app/PaintHelpers.h"
#include "settings/FeedbackSender.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

const QString kCopy = QStringLiteral("Copy address");

} // namespace

MailFallbackNote::MailFallbackNote(int pixelSize, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_label = new QLabel(QStringLiteral("No mail app opened the draft. Write to ") + FeedbackSender::supportAddress()
            + QStringLiteral("."),
        this);
    m_label->setObjectName(QStringLiteral("mailFallbackText"));
    m_label->setFont(PaintHelpers::pixelFont(font(), pixelSize));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_label, 1);
    m_copy = new QPushButton(kCopy, this);
    m_copy->setObjectName(QStringLiteral("mailFallbackCopy"));
    m_copy->setFont(PaintHelpers::pixelFont(font(), pixelSize));
    m_copy->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    connect(m_copy, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(FeedbackSender::supportAddress());
        m_copy->setText(QStringLiteral("Copied"));
    });
}

void MailFallbackNote::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_copy->setText(kCopy);
    // The note comes below the button that brought it up, where the page may end below what its
    // scroll area shows: once the area has grown for it, it scrolls the note into view, so the
    // press is seen to have done something. An area that does not grow shows the whole page.
    QScrollArea* area = nullptr;
    for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea*>(w);
    if (!area || m_roomMade)
        return;
    m_roomMade = connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this, area] {
        disconnect(m_roomMade);
        // The page settles in the area once the range is set.
        QTimer::singleShot(0, this, [this, area] {
            if (isVisible())
                area->ensureWidgetVisible(this, 0, 16);
        });
    });
}

void MailFallbackNote::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    disconnect(m_roomMade);
}
