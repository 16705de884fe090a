#include "calendar/HomeButtons.h"

#include "app/PaintHelpers.h"
#include "platform/Icons.h"

#include <QPainter>
#include <QPainterPath>

using PaintHelpers::pixelFont;
using PaintHelpers::white;

SectionHeader::SectionHeader(const QString& title, const QString& symbol, const QString& tabID, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_tab(tabID)
{
    setText(title);
    // The widget's own font is the one drawn, so its size hint and anyone measuring it agree.
    setFont(pixelFont(font(), 11, QFont::DemiBold));
    // Both sections lead to their own tab, so the label names the section, not one app.
    setAccessibleName(QStringLiteral("Open ") + title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SectionHeader::sizeHint() const
{
    const QFontMetrics fm(font());
    return { 10 + 4 + fm.horizontalAdvance(text()) + 4 + 8, std::max(fm.height(), 14) };
}

void SectionHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double alpha = isDown() ? 0.6 : 1.0;
    const double cy = height() / 2.0;
    platform::Icons::paint(p, QRectF(0, cy - 5, 10, 10), m_symbol, white(alpha));
    const QFontMetricsF fm(font());
    p.setFont(font());
    p.setPen(white(alpha));
    const double textLeft = 14;
    p.drawText(QRectF(textLeft, 0, fm.horizontalAdvance(text()) + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    platform::Icons::paint(p, QRectF(textLeft + fm.horizontalAdvance(text()) + 4, cy - 4, 8, 8), QStringLiteral("chevron.right"),
        white(0.5 * alpha));
}

LauncherButton::LauncherButton(const QString& name, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setText(name);
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setTheme(AppTheme::Minimal);
}

void LauncherButton::setTheme(AppTheme theme)
{
    m_theme = theme;
    setFixedHeight(sizeHint().height());
    update();
}

QSize LauncherButton::sizeHint() const
{
    if (m_theme == AppTheme::Glass) {
        const QFontMetrics fm(pixelFont(font(), 9, QFont::Medium));
        return { 60, 34 + 4 + fm.height() };
    }
    return { 60, 28 };
}

QSize LauncherButton::minimumSizeHint() const
{
    return { 34, sizeHint().height() };
}

void LauncherButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double alpha = isDown() ? 0.6 : 1.0;
    const QRectF r = QRectF(rect());
    if (m_theme == AppTheme::Glass) {
        const QRectF circle(r.center().x() - 17, 0, 34, 34);
        p.setPen(Qt::NoPen);
        p.setBrush(white(0.14));
        p.drawEllipse(circle);
        platform::Icons::paint(p, QRectF(circle.center().x() - 7.5, circle.center().y() - 7.5, 15, 15), m_symbol, white(alpha));
        const QFont font = pixelFont(this->font(), 9, QFont::Medium);
        p.setFont(font);
        p.setPen(white(alpha));
        const QFontMetricsF fm(font);
        p.drawText(QRectF(0, 38, r.width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop,
            fm.elidedText(text(), Qt::ElideRight, r.width()));
        return;
    }
    QPainterPath bar;
    bar.addRoundedRect(r, 9, 9);
    p.fillPath(bar, white(0.08));
    const QFont font = pixelFont(this->font(), 10);
    const QFontMetricsF fm(font);
    const double textWidth = std::min(fm.horizontalAdvance(text()), std::max(0.0, r.width() - 14 - 5 - 8));
    const double total = 14 + 5 + textWidth;
    const double left = r.center().x() - total / 2;
    platform::Icons::paint(p, QRectF(left, r.center().y() - 7, 14, 14), m_symbol, white(alpha));
    p.setFont(font);
    p.setPen(white(alpha));
    p.drawText(QRectF(left + 19, 0, textWidth + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
        fm.elidedText(text(), Qt::ElideRight, textWidth + 1));
}
