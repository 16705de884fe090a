#pragma once

#include <QString>
#include <QWidget>

// A capsule slider 28 pt high: a light track, a white fill that never gets narrower than its
// round 28 pt knob, and the icon at the leading end. A press sets the value at once; dragging
// follows the pointer; editingFinished fires once when the button is released.
class PillSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 28;

    // Where value sits in [lower, upper]; 0 when the bounds are equal.
    static double fraction(double value, double lower, double upper);
    // The value for a pointer at x in a control width wide, pinned to the bounds.
    static double valueAt(double x, double width, double lower, double upper);
    // The fill's width for a fraction: at least the knob, at most the control.
    static double fillWidth(double fraction, double width);
    // The icon is dark on the white fill, light on the track.
    static QColor iconColor(double fraction);

    explicit PillSlider(const QString& icon, QWidget* parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    double lower() const { return m_lower; }
    double upper() const { return m_upper; }
    void setRange(double lower, double upper);
    QString icon() const { return m_icon; }
    void setIcon(const QString& icon);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user moved the value (not emitted by setValue).
    void valueEdited(double value);
    void editingFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void dragTo(double x);

    QString m_icon;
    double m_value = 0;
    double m_lower = 0;
    double m_upper = 1;
    bool m_dragging = false;
};
