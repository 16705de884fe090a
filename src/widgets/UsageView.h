#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class ElidingLabel;
class QLabel;
class QPushButton;
class ScreenTimeService;
class WeekChart;

// The screen-time tool: today's total in large type, the most used application, a seven-day
// chart and the top five applications of today or of the last seven days. Redraws after every
// counted sample and when the picker changes.
class UsageView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTopCount = 5;

    explicit UsageView(ScreenTimeService& service, QWidget* parent = nullptr);

    // A duration as this view shows it: "59m", "1h 0m", "12h 5m"; "0m" for negative or
    // non-finite seconds.
    static QString fmt(double seconds);

    bool showWeek() const { return m_showWeek; }
    // Today (false) or the last seven days (true), as the picker does.
    void setShowWeek(bool week);

    // Parts the tests look at.
    QLabel* totalLabel() const { return m_total; }
    ElidingLabel* captionLabel() const { return m_caption; }
    WeekChart* chart() const { return m_chart; }
    QLabel* emptyLabel() const { return m_empty; }
    // The visible rows as (name, time) texts.
    QList<QPair<QString, QString>> rows() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Row {
        QWidget* widget;
        ElidingLabel* name;
        QLabel* time;
    };

    void refresh();

    ScreenTimeService& m_service;
    bool m_showWeek = false;
    QLabel* m_total;
    ElidingLabel* m_caption;
    QPushButton* m_todayButton;
    QPushButton* m_weekButton;
    WeekChart* m_chart;
    QList<Row> m_rows;
    QLabel* m_empty;
};
