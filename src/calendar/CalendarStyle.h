#pragma once

#include "app/PaintHelpers.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QString>
#include <algorithm>

// Colours and text of the calendar, reminders and home tabs.
namespace CalendarStyle {

inline QColor purple()
{
    return QColor(191, 90, 242);
}

// Warnings.
inline QColor orange()
{
    return QColor(255, 159, 10);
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

// A scroll area without bars or background, at most maxHeight high, holding a column of rows.
struct RowList {
    QScrollArea* scroll;
    QWidget* box;
    QVBoxLayout* layout;
};

inline RowList rowList(int maxHeight, int spacing, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(maxHeight);
    scroll->viewport()->setAutoFillBackground(false);
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    scroll->setWidget(box);
    return { scroll, box, layout };
}

// As high as the rows, up to maxHeight, after which the list scrolls.
inline void fitRowList(QScrollArea* scroll, int maxHeight)
{
    QLayout* layout = scroll->widget()->layout();
    const int width = std::max(1, scroll->viewport()->width());
    int height = 0;
    int rows = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* row = layout->itemAt(i)->widget();
        if (!row)
            continue;
        height += row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
        ++rows;
    }
    height += std::max(0, rows - 1) * layout->spacing();
    scroll->setFixedHeight(std::min(maxHeight, height));
}

} // namespace CalendarStyle
