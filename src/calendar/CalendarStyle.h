#pragma once

#include "app/PaintHelpers.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QString>

// Colours and text of the calendar, reminders and home tabs.
namespace CalendarStyle {

inline QColor purple()
{
    return QColor(191, 90, 242);
}

inline QColor red(double alpha = 1.0)
{
    QColor c(255, 69, 58);
    c.setAlphaF(float(alpha));
    return c;
}

// "Caption" and "caption 2" of the system's text styles, in pixels.
constexpr int kCaption = 11;
constexpr int kCaption2 = 10;

// A one-line label in white at alpha (palette, not a style sheet, so the panel's theme holds).
inline QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, double alpha, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(PaintHelpers::pixelFont(l->font(), pixelSize, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, PaintHelpers::white(alpha));
    l->setPalette(p);
    return l;
}

inline void setTextColor(QLabel* l, const QColor& color)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
}

} // namespace CalendarStyle
