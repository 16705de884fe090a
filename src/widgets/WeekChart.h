#pragma once

#include <QDate>
#include <QList>
#include <QRectF>
#include <QWidget>

// Seven days of screen time as bars with the weekday's narrow name below each; the day that is
// today stands out in white. Heights are relative to the longest day; the value axis is not drawn.
class WeekChart : public QWidget {
public:
    struct Day {
        QDate date;
        double seconds = 0;
        bool today = false;
    };

    explicit WeekChart(QWidget* parent = nullptr);

    void setDays(const QList<Day>& days);
    const QList<Day>& days() const { return m_days; }
    // Where bar index is drawn (zero height for a day without time).
    QRectF barRect(int index) const;
    // The band the weekday names are drawn in.
    QRectF labelBand() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Day> m_days;
};
