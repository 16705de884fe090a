#pragma once

#include "business/AnalyticsFigures.h"

#include <QList>
#include <QWidget>

class BreakdownList;
class QLabel;
class SegmentedControl;

// The dashboard both providers share: the live count with the range picker and Disconnect, the
// last failure right under them, the four totals, and the top pages and referrers. A count not
// read shows as "—"; figures kept over a failure are dimmed, and the live dot shows only beside a
// live count. It only draws what it is given and reports the user's choices. Its parts carry
// object names: "liveDot", "liveCount", "rangePicker", "disconnectButton", "error", "visitors",
// "pageviews", "bounce", "avgTime" (in "totals"), "topPages" and "referrers".
class AnalyticsStatsView : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsStatsView(QWidget* parent = nullptr);

    void setFigures(const AnalyticsFigures& figures);

signals:
    // The user picked 7 or 30 days.
    void rangeChosen(int days);
    void disconnectClicked();

private:
    QWidget* m_dot;
    QLabel* m_live;
    SegmentedControl* m_range;
    QWidget* m_totalsBox;
    QList<QLabel*> m_totals;
    BreakdownList* m_pages;
    BreakdownList* m_referrers;
    QLabel* m_error;
};
