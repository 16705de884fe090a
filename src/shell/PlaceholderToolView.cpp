#include "shell/PlaceholderToolView.h"

#include <QPainter>

PlaceholderToolView::PlaceholderToolView(const QString& name, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
{
    setAccessibleName(name);
    setMinimumHeight(72);
}

QSize PlaceholderToolView::sizeHint() const
{
    return { 608, 72 };
}

void PlaceholderToolView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.06f));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(QColor::fromRgbF(1, 1, 1, 0.7f));
    p.drawText(rect(), Qt::AlignCenter, m_name);
}
