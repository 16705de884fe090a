#pragma once

#include <QLabel>

// A label for figures that change while shown: its digits all take the same width, so a value
// does not jitter as it counts.
class FigureLabel : public QLabel {
public:
    explicit FigureLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
