/*
 * Recolours a widget by copying its palette, changing a few roles and setting it back, so roles
 * not named here keep their colours.
 */
#include "productivity/PanelText.h"

#include "app/PaintHelpers.h"

#include <QPalette>
#include <QWidget>

namespace PanelText {

void apply(QWidget* w)
{
    QPalette p = w->palette();
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText })
        p.setColor(role, Qt::white);
    for (const auto role : { QPalette::Window, QPalette::Base })
        p.setColor(role, Qt::transparent);
    p.setColor(QPalette::PlaceholderText, PaintHelpers::faintText());
    w->setPalette(p);
}

void setColor(QWidget* w, const QColor& color)
{
    QPalette p = w->palette();
    // Labels draw with WindowText and entry fields with Text, so both are set.
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    w->setPalette(p);
}

} // namespace PanelText
