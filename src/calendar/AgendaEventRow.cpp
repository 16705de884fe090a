#include "calendar/AgendaEventRow.h"

#include "app/PaintHelpers.h"
#include "calendar/CalendarStyle.h"
#include "platform/Icons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

using PaintHelpers::pixelFont;
using PaintHelpers::white;

namespace {

struct Metrics {
    double barHeight;
    double gap;
    double insetX;
    double insetY;
};

Metrics metricsFor(AgendaEventRow::Look look)
{
    return look == AgendaEventRow::Look::calendar ? Metrics { 30, 8, 10, 7 } : Metrics { 26, 7, 0, 0 };
}

} // namespace

AgendaEventRow::AgendaEventRow(const AgendaEvent& event, const QString& timeText, Look look, QWidget* parent)
    : QWidget(parent)
    , m_event(event)
    , m_time(timeText)
    , m_look(look)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    setAccessibleName(event.title + ", " + timeText);
}

int AgendaEventRow::heightFor(Look look, const QFont& font)
{
    const Metrics m = metricsFor(look);
    const QFontMetrics title(pixelFont(font, 12, QFont::Medium));
    const QFontMetrics time(pixelFont(font, 10));
    const double text = title.height() + 1 + time.height();
    return int(std::ceil(std::max(m.barHeight, text) + 2 * m.insetY));
}

QSize AgendaEventRow::sizeHint() const
{
    return { 160, heightFor(m_look, font()) };
}

QSize AgendaEventRow::minimumSizeHint() const
{
    return { 60, sizeHint().height() };
}

void AgendaEventRow::paintEvent(QPaintEvent*)
{
    const Metrics m = metricsFor(m_look);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (m_look == Look::calendar) {
        p.setPen(Qt::NoPen);
        p.setBrush(white(0.07));
        p.drawRoundedRect(box, 10, 10);
    }
    const QRectF inner = box.adjusted(m.insetX, m.insetY, -m.insetX, -m.insetY);
    p.setPen(Qt::NoPen);
    p.setBrush(CalendarStyle::purple());
    p.drawRoundedRect(QRectF(inner.left(), inner.center().y() - m.barHeight / 2, 3, m.barHeight), 1.5, 1.5);

    double right = inner.right();
    if (m_look == Look::calendar) {
        const QRectF chevron(inner.right() - 9, inner.center().y() - 4.5, 9, 9);
        platform::Icons::paint(p, chevron, QStringLiteral("chevron.right"), white(0.3));
        right = chevron.left() - 6;
    }
    const double textLeft = inner.left() + 3 + m.gap;
    const QFont titleFont = pixelFont(font(), 12, QFont::Medium);
    const QFont timeFont = pixelFont(font(), 10);
    const QFontMetricsF tm(titleFont);
    const QFontMetricsF sm(timeFont);
    const double textHeight = tm.height() + 1 + sm.height();
    const double top = inner.center().y() - textHeight / 2;
    const double width = std::max(0.0, right - textLeft);
    p.setFont(titleFont);
    p.setPen(Qt::white);
    p.drawText(QRectF(textLeft, top, width, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
        tm.elidedText(m_event.title, Qt::ElideRight, width));
    p.setFont(timeFont);
    p.setPen(white(0.5));
    p.drawText(QRectF(textLeft, top + tm.height() + 1, width, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
        sm.elidedText(m_time, Qt::ElideRight, width));
}
