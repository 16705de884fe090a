#include "business/BreakdownList.h"

#include "app/UiFont.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr int kRowSpacing = 4;

QFont titleFont() { return UiFont::font(11); }
QFont rowFont() { return UiFont::font(12); }

QColor faint(const QWidget* w, double alpha)
{
    QColor c = w->palette().color(QPalette::WindowText);
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

} // namespace

BreakdownList::BreakdownList(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BreakdownList::setItems(const AnalyticsBreakdown& items)
{
    if (items == m_items)
        return;
    m_items = items;
    updateGeometry();
    update();
}

QSize BreakdownList::sizeHint() const
{
    const double title = QFontMetricsF(titleFont()).height();
    const double row = QFontMetricsF(rowFont()).height();
    return QSize(160, int(std::ceil(title + m_items.size() * (row + kRowSpacing))));
}

QSize BreakdownList::minimumSizeHint() const
{
    return QSize(60, sizeHint().height());
}

void BreakdownList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF tm(titleFont());
    p.setFont(titleFont());
    p.setPen(faint(this, 0.6));
    p.drawText(QRectF(0, 0, width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
        tm.elidedText(m_title, Qt::ElideRight, width()));

    const QFont font = rowFont();
    const QFontMetricsF fm(font);
    p.setFont(font);
    double y = tm.height() + kRowSpacing;
    for (const auto& [label, count] : m_items) {
        const QString number = QString::number(count);
        const double numberWidth = UiFont::tabularWidth(font, number);
        const double room = std::max(0.0, width() - numberWidth - 8);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRectF(0, y, room, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
            fm.elidedText(label, Qt::ElideRight, room));
        p.setPen(faint(this, 0.6));
        UiFont::drawTabular(p, QRectF(width() - numberWidth, y, numberWidth, fm.height()),
            Qt::AlignRight | Qt::AlignVCenter, number);
        y += fm.height() + kRowSpacing;
    }
}
