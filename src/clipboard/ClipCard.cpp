#include "clipboard/ClipCard.h"

#include "app/PaintHelpers.h"
#include "clipboard/ClipLogic.h"
#include "clipboard/ClipTabLogic.h"
#include "platform/Calendar.h"
#include "platform/Icons.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QHelpEvent>
#include <QTextLayout>
#include <QToolTip>

namespace {

using PaintHelpers::pixelFont;
using PaintHelpers::white;

constexpr int kWidth = 132;
constexpr int kHeight = 134;
constexpr int kPadding = 11;
constexpr int kTopRow = 14;

const QColor kOrange(255, 159, 10);
const QColor kGreen(48, 209, 88);
const QColor kCyan(100, 210, 255);
// More than five lines of the narrowest glyphs a card holds.
constexpr qsizetype kShownChars = 2000;

} // namespace

ClipSymbolButton::ClipSymbolButton(const QString& symbol, int size, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_size(size)
{
    setFixedSize(size + 4, size + 4);
    setCursor(Qt::PointingHandCursor);
}

void ClipSymbolButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void ClipSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    platform::Icons::paint(p, QRectF(rect()).adjusted(2, 2, -2, -2), m_symbol, white(underMouse() ? 1.0 : 0.75));
}

ClipCard::ClipCard(const ClipItem& item, ClipCardSource& source, QWidget* parent)
    : QAbstractButton(parent)
    , m_item(item)
    , m_title(ClipTabLogic::titleStart(item, kShownChars))
    , m_color(item.kind == ClipItem::Kind::Text && !m_title.cut ? ClipLogic::color(m_title.text) : std::nullopt)
    , m_source(source)
    , m_pin(new ClipSymbolButton(item.isPinned() ? "pin.slash" : "pin", 10, this))
    , m_remove(new ClipSymbolButton("xmark", 10, this))
{
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_title.text);
    m_pin->setAccessibleName(item.isPinned() ? "Unpin" : "Pin");
    m_remove->setAccessibleName("Remove");
    connect(m_pin, &QAbstractButton::clicked, this, [this] { emit pinRequested(m_item); });
    connect(m_remove, &QAbstractButton::clicked, this, [this] { emit removeRequested(m_item); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_clickModifiers & Qt::AltModifier)
            emit removeRequested(m_item);
        else
            emit copyRequested(m_item);
    });
    updateButtons();
}

void ClipCard::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    updateButtons();
    update();
}

void ClipCard::setJustCopied(bool justCopied)
{
    if (m_justCopied == justCopied)
        return;
    m_justCopied = justCopied;
    updateButtons();
    update();
}

void ClipCard::updateButtons()
{
    const bool show = m_hovered && !m_justCopied;
    m_pin->setVisible(show);
    m_remove->setVisible(show);
}

QString ClipCard::toolTipText() const
{
    // Many window managers take Alt-click for moving windows; the hover buttons always work.
    return QStringLiteral("Click to copy \u00B7 Alt-click to delete\n")
        + ClipTabLogic::subtitle(m_item, m_source.now(), platform::Calendar::current().locale);
}

bool ClipCard::event(QEvent* event)
{
    // Built when asked for, so the relative time is current.
    if (event->type() == QEvent::ToolTip) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), toolTipText(), this);
        return true;
    }
    return QAbstractButton::event(event);
}

void ClipCard::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    const int top = kPadding + (kTopRow - m_remove->height()) / 2;
    m_remove->move(width() - kPadding - m_remove->width() + 2, top);
    m_pin->move(m_remove->x() - m_pin->width(), top);
}

void ClipCard::mouseReleaseEvent(QMouseEvent* event)
{
    m_clickModifiers = event->modifiers();
    QAbstractButton::mouseReleaseEvent(event);
}

void ClipCard::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    emit hoverChanged(m_item.id, true);
}

void ClipCard::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    emit hoverChanged(m_item.id, false);
}

void ClipCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath face;
    face.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(face, white(m_hovered ? 0.12 : 0.07));

    // Top row: source icon, age, status.
    const QRectF iconRect(kPadding, kPadding, 14, 14);
    const QIcon icon = m_source.appIcon(m_item.sourceBundle);
    if (!icon.isNull())
        icon.paint(&p, iconRect.toRect());
    else
        platform::Icons::paint(p, iconRect.adjusted(1.5, 1.5, -1.5, -1.5), "app", white(0.5));
    p.setFont(pixelFont(font(), 10));
    p.setPen(white(0.55));
    p.drawText(QRectF(iconRect.right() + 5, kPadding, 60, kTopRow), Qt::AlignLeft | Qt::AlignVCenter,
        ClipLogic::shortAge(m_item.date, m_source.now()));
    const double right = width() - kPadding;
    if (m_justCopied)
        platform::Icons::paint(p, QRectF(right - 12, kPadding + 1, 12, 12), "checkmark.circle.fill", kGreen);
    else if (!m_hovered && m_item.isPinned())
        platform::Icons::paint(p, QRectF(right - 10, kPadding + 2, 10, 10), "pin.fill", kOrange);

    paintBody(p, QRectF(kPadding, kPadding + kTopRow + 6, width() - 2 * kPadding, height() - 2 * kPadding - kTopRow - 6));
}

void ClipCard::paintBody(QPainter& p, const QRectF& area)
{
    const QString& title = m_title.text;
    const bool more = m_title.cut;
    switch (m_item.kind) {
    case ClipItem::Kind::Text:
    case ClipItem::Kind::Link: {
        if (const auto& color = m_color) {
            QPainterPath swatch;
            swatch.addRoundedRect(QRectF(area.left(), area.top(), area.width(), 50), 6, 6);
            // Channels beyond 0…1 (fractional rgb() values are kept) are clamped only for drawing.
            p.fillPath(swatch, QColor::fromRgbF(float(std::clamp(color->red, 0.0, 1.0)),
                                   float(std::clamp(color->green, 0.0, 1.0)), float(std::clamp(color->blue, 0.0, 1.0))));
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            mono.setPixelSize(10);
            paintLines(p, title, more, mono, Qt::white, QRectF(area.left(), area.top() + 54, area.width(), area.height() - 54), 1);
            return;
        }
        const bool link = m_item.kind == ClipItem::Kind::Link;
        paintLines(p, title, more, pixelFont(font(), 11, link ? QFont::Medium : QFont::Normal), link ? kCyan : QColor(Qt::white),
            area, link ? 3 : 5);
        return;
    }
    case ClipItem::Kind::Image: {
        const QRectF frame(area.left(), area.top(), area.width(), 62);
        const QPixmap picture = m_source.thumbnail(m_item, frame.size().toSize());
        if (picture.isNull()) {
            platform::Icons::paint(p, QRectF(frame.center().x() - 11, frame.center().y() - 11, 22, 22), "photo", white(0.5));
            return;
        }
        QPainterPath clip;
        clip.addRoundedRect(frame, 6, 6);
        p.save();
        p.setClipPath(clip);
        p.drawPixmap(frame, picture, QRectF(QPointF(0, 0), QSizeF(picture.size())));
        p.restore();
        return;
    }
    case ClipItem::Kind::File: {
        double top = area.top();
        if (m_item.paths && !m_item.paths->isEmpty()) {
            const QRectF iconRect(area.left(), top, 34, 34);
            const QIcon icon = m_source.fileIcon(m_item.paths->first());
            if (!icon.isNull())
                icon.paint(&p, iconRect.toRect());
            else
                platform::Icons::paint(p, iconRect, "doc", white(0.8));
            top += 38;
        }
        paintLines(p, title, more, pixelFont(font(), 10, QFont::DemiBold), Qt::white,
            QRectF(area.left(), top, area.width(), area.bottom() - top), 2);
        return;
    }
    }
}

void ClipCard::paintLines(QPainter& p, const QString& text, bool more, const QFont& font, const QColor& color,
    const QRectF& area, int maxLines)
{
    const QFontMetricsF metrics(font);
    // Line breaks in the text end a line.
    QString laid = text;
    laid.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> lines;
    double y = 0;
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(area.width());
        if (y + line.height() > area.height() && !lines.isEmpty())
            break;
        lines.append({ line.textStart(), line.textLength() });
        y += line.height();
    }
    more = more || layout.createLine().isValid();
    layout.endLayout();

    p.setFont(font);
    p.setPen(color);
    double top = area.top();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString lineText = laid.mid(lines[i].first, lines[i].second);
        lineText.replace(QChar::LineSeparator, u' ');
        const bool last = i == lines.size() - 1;
        if (last && more)
            lineText = metrics.elidedText(lineText + QStringLiteral("\u2026"), Qt::ElideRight, area.width());
        else if (last)
            lineText = metrics.elidedText(lineText, Qt::ElideRight, area.width());
        p.drawText(QRectF(area.left(), top, area.width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop,
            lineText);
        top += metrics.height();
    }
}
