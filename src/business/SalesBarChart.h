#pragma once

#include <QList>
#include <QWidget>

// The bars of a sales period, one per bucket, the highest value reaching the top.
class SalesBarChart : public QWidget {
public:
    explicit SalesBarChart(QWidget* parent = nullptr);

    const QList<double>& values() const { return m_values; }
    void setValues(const QList<double>& values);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<double> m_values;
};
