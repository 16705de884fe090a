#pragma once

#include <QTimer>
#include <QWidget>

// Four bars bouncing at different speeds: the card's sign that something plays. Animates at
// most 30 times a second while shown.
class PlayerEqualizer : public QWidget {
    Q_OBJECT
public:
    explicit PlayerEqualizer(QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 18, 18 }; }

    // Bar i's height (5 to 18) at t seconds since 1 January 2001.
    static double barHeight(int bar, double t);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QTimer m_frames;
};
