/*
 * Keeps the look of a hand-painted button as plain values that paintEvent reads. The circle starts
 * transparent, so no ellipse is drawn until setCircle gives a visible fill, and the frame size
 * doubles as the size hint.
 */
#pragma once

#include <QAbstractButton>
#include <QColor>

// A borderless button showing one symbol glyph, optionally on a filled circle.
class AudioSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    AudioSymbolButton(const QString& symbol, double glyphSize, QSize frame, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setCircle(const QColor& fill) { m_circle = fill; update(); }
    void setGlyphColor(const QColor& color) { m_color = color; update(); }
    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    double m_glyph;
    QSize m_frame;
    QColor m_circle = Qt::transparent;
    QColor m_color = Qt::white;
};
