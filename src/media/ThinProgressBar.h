#pragma once

#include <QTimer>
#include <QWidget>

class AudioViewModel;

// The expanded view's 3-high progress line, moving between readings by extrapolation.
class ThinProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ThinProgressBar(AudioViewModel& viewModel, QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 130, 3 }; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    AudioViewModel& m_viewModel;
    QTimer m_redraw;
};
