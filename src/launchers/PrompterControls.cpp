/*
 * Paints the teleprompter's buttons by hand on QAbstractButton, which supplies the clicks and the
 * pressed and enabled states. Their ink is the palette's WindowText colour, so the same classes
 * turn white inside the floating reader, which sets that role to white. Setters store a value and
 * call update(), and the next paint reads it.
 */
#include "launchers/PrompterControls.h"

#include "app/UiFont.h"
#include "platform/Icons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

// Multiplies the alpha already in the colour instead of replacing it, so ink at 0.5 with a factor
// of 0.2 gives 0.1.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

} // namespace

PrompterCircleButton::PrompterCircleButton(
    const QString& symbol, int diameter, double fill, const QString& help, QWidget* parent)
    : QAbstractButton(parent)
    , m_diameter(diameter)
    , m_fill(fill)
{
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
    setSymbol(symbol, help);
}

void PrompterCircleButton::setSymbol(const QString& symbol, const QString& help)
{
    m_symbol = symbol;
    setToolTip(help);
    setAccessibleName(help);
    update();
}

void PrompterCircleButton::setFill(double fill)
{
    m_fill = fill;
    update();
}

void PrompterCircleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.4);
    // The Active group is named so that the ink stays the same when the window loses focus or the
    // button is disabled; the 0.4 opacity does the dimming.
    const QColor ink = palette().color(QPalette::Active, QPalette::WindowText);
    p.setPen(Qt::NoPen);
    // Pressing adds 0.1, capped at 1: a fill of 0.3 goes to 0.4, and a fill of 0 shows its disc
    // only while pressed.
    p.setBrush(withAlpha(ink, isDown() ? std::min(1.0, m_fill + 0.1) : m_fill));
    p.drawEllipse(QRectF(rect()));
    const double glyph = 0.38 * m_diameter + 4;
    const QRectF r((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph);
    platform::Icons::paint(p, r, m_symbol, withAlpha(ink, 0.85));
}

PrompterPill::PrompterPill(const QString& title, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setText(title);
    setFont(UiFont::font(11, QFont::Medium));
    setFixedHeight(26);
    setCursor(Qt::PointingHandCursor);
}

QSize PrompterPill::sizeHint() const
{
    // Left margin, symbol, gap, title and right margin, rounded up so the title isn't cut: a title
    // 60.3 wide gives 102. paintEvent uses the same 12, 12 and 5, so change both together.
    return { int(std::ceil(12 + 12 + 5 + QFontMetricsF(font()).horizontalAdvance(text()) + 12)), 26 };
}

void PrompterPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.4);
    const QColor ink = palette().color(QPalette::Active, QPalette::WindowText);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(ink, isDown() ? 0.2 : 0.1));
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    platform::Icons::paint(p, QRectF(12, (height() - 12) / 2.0, 12, 12), m_symbol, ink);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRectF(12 + 12 + 5, 0, width() - 29, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

PrompterLetterButton::PrompterLetterButton(int pixelSize, bool bold, const QString& help, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(QStringLiteral("A"));
    setFont(UiFont::font(pixelSize, bold ? QFont::Bold : QFont::Normal));
    setToolTip(help);
    setAccessibleName(help);
    setFixedSize(18, 22);
    setCursor(Qt::PointingHandCursor);
}

void PrompterLetterButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Active, QPalette::WindowText));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}
