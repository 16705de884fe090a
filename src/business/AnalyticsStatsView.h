#pragma once

#include "business/AnalyticsFigures.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class SegmentedControl;
class BreakdownList;

// The dashboard both providers share: the live count with the range picker and Disconnect, the
// four totals, the top pages and referrers, and the last error. It only draws what it is given
// and reports the user's choices.
class AnalyticsStatsView : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsStatsView(QWidget* parent = nullptr);

    void setFigures(const AnalyticsFigures& figures);

    SegmentedControl* rangePicker() const { return m_range; }
    QPushButton* disconnectButton() const { return m_disconnect; }
    QLabel* liveLabel() const { return m_live; }
    QLabel* errorLabel() const { return m_error; }
    // Value texts of the four totals, in order.
    QStringList totals() const;
    BreakdownList* pagesList() const { return m_pages; }
    BreakdownList* referrersList() const { return m_referrers; }

signals:
    // The user picked 7 or 30 days.
    void rangeChosen(int days);
    void disconnectClicked();

private:
    QLabel* m_live;
    SegmentedControl* m_range;
    QPushButton* m_disconnect;
    QList<QLabel*> m_totals;
    BreakdownList* m_pages;
    BreakdownList* m_referrers;
    QLabel* m_error;
};
