#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>
#include <vector>

class QPainter;

// A thin line through a list of numbers, scaled so the lowest touches the bottom edge and the
// highest the top. No axes, no fill: a glance at the shape of the day (or of the traffic).
class Sparkline : public QWidget {
    Q_OBJECT
public:
    explicit Sparkline(QWidget* parent = nullptr);

    void setValues(std::vector<double> values);
    void setColor(const QColor& color);
    const std::vector<double>& values() const { return m_values; }
    const QColor& color() const { return m_color; }

    // Draws the line into `area` of any painter, for callers that paint rows themselves.
    static void draw(QPainter& painter, const QRectF& area, const std::vector<double>& values, const QColor& color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<double> m_values;
    QColor m_color = Qt::white;
};
