#pragma once

#include <QWidget>

// A plain rounded rectangle of white at some opacity behind the widgets laid out on it.
class RoundedFill : public QWidget {
    Q_OBJECT
public:
    RoundedFill(double radius, double opacity, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_radius;
    double m_opacity;
};
