/*
 * Small building blocks shared by launcher views: a symbol button, a text caption and a search
 * bar. They draw in white or a given colour at partial opacity. The two functions build plain Qt
 * widgets and hand them back for the caller to place and connect.
 */
#include "launchers/LauncherWidgets.h"

#include "app/PaintHelpers.h"
#include "app/RoundedFill.h"
#include "app/UiFont.h"
#include "platform/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

using PaintHelpers::white;

namespace LauncherWidgets {

SymbolButton::SymbolButton(const QString& symbol, int glyphSize, const QColor& color, const QString& tip, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_glyph(glyphSize)
    , m_color(color)
{
    // The extra 8 px leave a 4 px margin around the glyph that still takes clicks: a 13 px glyph
    // gets a 21 px button.
    setFixedSize(glyphSize + 8, glyphSize + 8);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    if (!tip.isEmpty()) {
        setToolTip(tip);
        setAccessibleName(tip);
    }
}

void SymbolButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor c = m_color;
    // Dimming scales the colour's own opacity, so 0.5 becomes 0.3 and a faint symbol stays fainter
    // than a strong one.
    if (!isEnabled() || isDown())
        c.setAlphaF(c.alphaF() * 0.6f);
    const QRectF glyph((width() - m_glyph) / 2.0, (height() - m_glyph) / 2.0, m_glyph, m_glyph);
    platform::Icons::paint(painter, glyph, m_symbol, c);
}

QLabel* caption(const QString& text, int pixelSize, double opacity, QWidget* parent, QFont::Weight weight)
{
    auto* label = new QLabel(parent);
    // Plain text keeps names or queries containing markup characters from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(UiFont::font(pixelSize, weight));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, white(opacity));
    label->setPalette(p);
    return label;
}

SearchBar searchBar(const QString& placeholder, int height, double radius, int fieldPixelSize, QWidget* parent)
{
    auto* bar = new RoundedFill(white(0.07), radius, parent);
    bar->setFixedHeight(height);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    auto* glass = new QLabel(bar);
    glass->setPixmap(platform::Icons::pixmap(QStringLiteral("magnifyingglass"), 13, white(0.5), bar->devicePixelRatioF()));
    row->addWidget(glass);
    auto* field = new QLineEdit(bar);
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    field->setFont(UiFont::font(fieldPixelSize));
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette p = field->palette();
    // A transparent base lets the bar's rounded fill show through the field.
    p.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(p);
    // The field alone stretches, so widgets a caller later appends to this row keep their natural
    // width at its right end.
    row->addWidget(field, 1);
    return { bar, field };
}

} // namespace LauncherWidgets
