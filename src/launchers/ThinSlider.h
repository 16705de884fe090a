#pragma once

#include <QWidget>

// A slim continuous slider: a 4-px track, a fill up to the value and a 13-px knob. A press or
// drag anywhere on the row sets the value from the pointer's position, without steps.
class ThinSlider : public QWidget {
    Q_OBJECT
public:
    ThinSlider(double lower, double upper, QWidget* parent = nullptr);

    double value() const { return m_value; }
    void setValue(double v);
    double lower() const { return m_lower; }
    double upper() const { return m_upper; }

    // The fill's width and the knob's left edge for the current value and width.
    double fillWidth() const;
    double knobLeft() const;

    QSize sizeHint() const override { return { 120, 22 }; }

signals:
    // A change made by the user.
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    double fraction() const;
    void setFromPointer(double x);

    double m_lower;
    double m_upper;
    double m_value;
};
