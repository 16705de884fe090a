#pragma once

#include <QTimer>
#include <QWidget>
#include <optional>

class AudioViewModel;

// The audio card's progress bar with its two time labels. The position moves between readings by
// extrapolation; dragging anywhere on the bar (or within 6 of it) seeks where the drag ends.
class PlaybackProgressBar : public QWidget {
    Q_OBJECT
public:
    // Room around the bar that still catches a drag.
    static constexpr int kTouchMargin = 6;

    explicit PlaybackProgressBar(AudioViewModel& viewModel, QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 200, kTouchMargin + 3 + 3 + 12 }; }

    const std::optional<double>& dragFraction() const { return m_dragFraction; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QRectF barRect() const;
    double fractionAt(double x) const;

    AudioViewModel& m_viewModel;
    std::optional<double> m_dragFraction;
    double m_shownDuration = 0;
    QTimer m_redraw;
};
