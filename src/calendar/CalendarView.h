#pragma once

#include "app/Tool.h"
#include "calendar/AgendaEvent.h"
#include "platform/Calendar.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <utility>

class CalendarAccess;
class EventRowList;
class MonthGridView;
class QLabel;
class QStackedLayout;

// The Calendar tab's tool: "calendar_tool", "Calendar".
namespace CalendarTool {
AnyTool make();
}

// A month grid with busy marks beside the picked day's events, or a prompt to connect while
// there is no access. Reads the shown month widened by a week on each side, and the picked day
// on its own when paging has left it outside that. Notices of calendar files skipped or read in
// part show above the day's events, one after the other, each for a few seconds while the tab
// is on screen (the "calendarFileNotice" widget). Whatever costs a pass over every event read
// (the busy days, each day's list) is worked out where the events are read, and the day's list
// builds only the rows in view, so a day of tens of thousands of events leaves the tab as quick
// as any other.
class CalendarView : public QWidget {
    Q_OBJECT
public:
    explicit CalendarView(CalendarAccess& access, QWidget* parent = nullptr);

    // Reads the events around the month of the anchor in the background, and those of the picked
    // day when it lies outside.
    void loadMonth();
    // Pages by whole calendar months, then loads.
    void shiftMonth(int months);
    void selectDay(const QDateTime& day);

    const QDateTime& monthAnchor() const { return m_monthAnchor; }
    const QDateTime& selectedDay() const { return m_selectedDay; }
    const QList<AgendaEvent>& monthEvents() const { return m_monthEvents; }

    MonthGridView* monthGrid() const { return m_grid; }
    QLabel* dayHeading() const { return m_heading; }
    QLabel* nothingOn() const { return m_nothing; }
    // The picked day's events ("dayEvents").
    EventRowList* dayEvents() const { return m_list; }
    QWidget* prompt() const { return m_prompt; }
    QLabel* promptMessage() const { return m_promptMessage; }

protected:
    void showEvent(QShowEvent*) override;

private:
    // A month's read, as the tab uses it: the events, the starts of the busy days, and the events
    // of each day of the range in the order the day's list shows them.
    struct MonthRead {
        QList<AgendaEvent> events;
        QSet<QDateTime> busyDays;
        QHash<QDate, QList<AgendaEvent>> days;
    };
    static MonthRead monthRead(QList<AgendaEvent> events, const QDateTime& from, const QDateTime& to,
        const platform::Calendar& calendar);

    void refreshLayout();
    // Shows the oldest notice not yet shown, or hides the notice when none waits or the tab is
    // off screen.
    void showNextNotice();
    // The day's list as high as its rows, within the room the notice leaves it.
    void fitList();
    // Reads the picked day unless the month read asked last holds it.
    void loadDay();
    void redraw();

    CalendarAccess& m_access;
    QDateTime m_monthAnchor;
    QDateTime m_selectedDay;
    QList<AgendaEvent> m_monthEvents;
    QSet<QDateTime> m_busyDays;
    QHash<QDate, QList<AgendaEvent>> m_monthDays;
    // The range monthEvents covers, and the one the newest month read asks for.
    QDateTime m_monthFrom, m_monthTo;
    QDateTime m_askedFrom, m_askedTo;
    // The picked day's events, in order, when it lies outside the month read.
    QList<AgendaEvent> m_dayEvents;
    // Only the newest load may publish: pages read quickly can come back out of order.
    quint64 m_loadGeneration = 0;
    quint64 m_dayGeneration = 0;
    quint64 m_dayLoaded = 0;
    bool m_appeared = false;

    QStackedLayout* m_stack;
    QWidget* m_month;
    MonthGridView* m_grid;
    QLabel* m_heading;
    QLabel* m_nothing;
    EventRowList* m_list;
    QWidget* m_prompt;
    QLabel* m_promptMessage;
    QWidget* m_notice;
    QLabel* m_noticeHeadline;
    QLabel* m_noticePlace;
    QTimer m_noticeTimer;
    // What happened and where, in the order the notices came.
    std::deque<std::pair<QString, QString>> m_notices;
    // Notices that came while the queue was full.
    qsizetype m_moreNotices = 0;
};
