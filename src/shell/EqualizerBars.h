#pragma once

#include <QColor>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <array>

// Four bouncing bars beside the playing track, redrawn at most 30 times a second while shown.
class EqualizerBars : public QWidget {
    Q_OBJECT
public:
    EqualizerBars(const QColor& color, bool compact, QWidget* parent = nullptr);

    // The bars at t seconds since 1 January 2001 in a canvas of the given height.
    static std::array<QRectF, 4> bars(double t, bool compact, double canvasHeight);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    bool m_compact;
    QTimer m_frames;
};
