#include "business/AnalyticsCaption.h"

#include "app/UiFont.h"

#include <QLabel>

QLabel* analyticsCaption(int pixelSize, const QColor& color, QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setFont(UiFont::font(pixelSize));
    // Texts here may come from other people's sites or servers: never read as markup.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QLabel* analyticsCaption(int pixelSize, double alpha, QWidget* parent, const QString& text)
{
    QColor ink(Qt::white);
    ink.setAlphaF(float(alpha));
    return analyticsCaption(pixelSize, ink, parent, text);
}
