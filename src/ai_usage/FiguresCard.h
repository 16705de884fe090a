#pragma once

#include "ai_usage/AIProvider.h"
#include "ai_usage/AIProviderDisplay.h"
#include "ai_usage/UsageCard.h"
#include "ai_usage/UsageRows.h"

class DayRow;
class LimitBar;
class MoreButton;
class QScrollArea;
class UsageTrendView;

// A card of figures read from an assistant's logs (Claude, Codex): two limit bars and the
// thirty-day chart, with the day rows and links behind an "N more" button, all scrolling inside
// the card; or a note in their place while there are no figures.
class FiguresCard : public UsageCard {
    Q_OBJECT
protected:
    // moreCount: how many rows the "more" button stands for.
    FiguresCard(AIProvider provider, int moreCount, const QList<AIProviderDisplay::Link>& links, const UrlOpener& opener,
        QWidget* parent);

    // A note in place of the figures; an empty one shows the figures.
    void showNote(const QString& note);
    // The rows behind the "more" button: the three day rows and the link row, in that order.
    QVBoxLayout* moreRows() const { return m_moreRows; }
    void setDays(double todayCost, qint64 todayTokens, double yesterdayCost, qint64 yesterdayTokens, double monthCost,
        qint64 monthTokens);

    LimitBar* m_first;
    LimitBar* m_second;
    UsageTrendView* m_trend;

private:
    QLabel* m_note;
    QScrollArea* m_scroll;
    QWidget* m_more;
    QVBoxLayout* m_moreRows;
    DayRow* m_today;
    DayRow* m_yesterday;
    DayRow* m_month;
    MoreButton* m_moreButton;
};
