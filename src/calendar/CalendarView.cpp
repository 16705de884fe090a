#include "calendar/CalendarView.h"

#include "calendar/AccessPrompt.h"
#include "calendar/AgendaEventRow.h"
#include "calendar/AgendaLogic.h"
#include "calendar/CalendarAccess.h"
#include "calendar/CalendarConnectButton.h"
#include "calendar/CalendarStyle.h"
#include "calendar/EventRowList.h"
#include "calendar/MonthGridView.h"
#include "calendar/MonthLogic.h"
#include "platform/Clock.h"
#include "platform/Icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace CalendarTool {

AnyTool make()
{
    return { QStringLiteral("calendar_tool"), QStringLiteral("Calendar"),
        [](QWidget* parent) -> QWidget* { return new CalendarView(CalendarAccess::shared(), parent); } };
}

} // namespace CalendarTool

namespace {

// As long as the pill shows each part of such a notice.
constexpr int kNoticeMs = 5000;
// Notices that wait their turn; those that come beyond are counted and told together, so a folder
// of thousands of unreadable files is not told one file every few seconds for hours.
constexpr std::size_t kWaitingNotices = 3;
// The day's list at its tallest; a notice above it takes its room from the list, so the tab
// keeps its height.
constexpr int kListHeight = 150;
constexpr int kDaySpacing = 6;

// A thin vertical line in white at 15 %.
class Divider : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), PaintHelpers::white(0.15));
    }
};

} // namespace

CalendarView::CalendarView(CalendarAccess& access, QWidget* parent)
    : QWidget(parent)
    , m_access(access)
    , m_monthAnchor(platform::Clock::currentTime())
    , m_selectedDay(m_monthAnchor)
{
    m_stack = new QStackedLayout(this);

    m_month = new QWidget(this);
    auto* row = new QHBoxLayout(m_month);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    m_grid = new MonthGridView(m_month);
    row->addWidget(m_grid, 0, Qt::AlignTop);
    auto* divider = new Divider(m_month);
    divider->setFixedWidth(1);
    row->addWidget(divider);

    auto* day = new QWidget(m_month);
    auto* dayColumn = new QVBoxLayout(day);
    dayColumn->setContentsMargins(0, 0, 0, 0);
    dayColumn->setSpacing(kDaySpacing);
    m_notice = new QWidget(day);
    m_notice->setObjectName(QStringLiteral("calendarFileNotice"));
    auto* noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(0, 0, 0, 4);
    noticeRow->setSpacing(6);
    auto* noticeIcon = new QLabel(m_notice);
    noticeIcon->setPixmap(platform::Icons::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 12,
        CalendarStyle::orange(), devicePixelRatioF()));
    noticeRow->addWidget(noticeIcon, 0, Qt::AlignTop);
    auto* noticeTexts = new QVBoxLayout;
    noticeTexts->setSpacing(1);
    m_noticeHeadline = CalendarStyle::label(QString(), CalendarStyle::kCaption, QFont::DemiBold, 0.85, m_notice);
    m_noticePlace = CalendarStyle::label(QString(), CalendarStyle::kCaption2, QFont::Normal, 0.55, m_notice);
    m_noticePlace->setWordWrap(true);
    noticeTexts->addWidget(m_noticeHeadline);
    noticeTexts->addWidget(m_noticePlace);
    noticeRow->addLayout(noticeTexts, 1);
    m_notice->hide();
    dayColumn->addWidget(m_notice);
    m_heading = CalendarStyle::label(QString(), 12, QFont::DemiBold, 0.7, day);
    dayColumn->addWidget(m_heading);
    m_nothing = CalendarStyle::label(QStringLiteral("Nothing on"), CalendarStyle::kCaption, QFont::Normal, 0.4, day);
    m_nothing->setContentsMargins(0, 2, 0, 0);
    dayColumn->addWidget(m_nothing);
    m_list = new EventRowList(AgendaEventRow::Look::calendar, 6, day);
    m_list->setObjectName(QStringLiteral("dayEvents"));
    dayColumn->addWidget(m_list);
    dayColumn->addStretch(1);
    row->addWidget(day, 1);
    m_stack->addWidget(m_month);

    m_prompt = new QWidget(this);
    auto* promptColumn = new QVBoxLayout(m_prompt);
    promptColumn->setContentsMargins(0, 0, 0, 0);
    auto* prompt = new AccessPrompt(QStringLiteral("calendar"), 160, new CalendarConnectButton(m_access), m_prompt);
    m_promptMessage = prompt->message();
    promptColumn->addWidget(prompt);
    m_stack->addWidget(m_prompt);

    connect(m_grid, &MonthGridView::previousMonth, this, [this] { shiftMonth(-1); });
    connect(m_grid, &MonthGridView::nextMonth, this, [this] { shiftMonth(1); });
    connect(m_grid, &MonthGridView::daySelected, this, &CalendarView::selectDay);
    connect(&m_access, &CalendarAccess::stateChanged, this, [this] {
        refreshLayout();
        if (m_appeared)
            loadMonth();
    });
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(kNoticeMs);
    connect(&m_noticeTimer, &QTimer::timeout, this, &CalendarView::showNextNotice);
    connect(&m_access, &CalendarAccess::fileNotice, this, [this](const QString& headline, const QString& place) {
        if (m_notices.size() < kWaitingNotices)
            m_notices.emplace_back(headline, place);
        else
            ++m_moreNotices;
        if (!m_noticeTimer.isActive())
            showNextNotice();
    });
    refreshLayout();
    redraw();
}

void CalendarView::showEvent(QShowEvent*)
{
    // Notices that came while the tab was off screen show now.
    if (!m_noticeTimer.isActive())
        showNextNotice();
    if (m_appeared)
        return;
    m_appeared = true;
    m_access.refresh();
    loadMonth();
    redraw();
}

void CalendarView::showNextNotice()
{
    if (m_notices.empty() && m_moreNotices > 0) {
        m_notices.emplace_back(QStringLiteral("More calendar files skipped or read in part"),
            QStringLiteral("%1 more files").arg(m_moreNotices));
        m_moreNotices = 0;
    }
    if (m_notices.empty() || !isVisible()) {
        m_notice->hide();
        fitList();
        return;
    }
    const auto [headline, place] = m_notices.front();
    m_notices.pop_front();
    m_noticeHeadline->setText(headline);
    m_noticePlace->setText(place);
    m_notice->show();
    fitList();
    m_noticeTimer.start();
}

void CalendarView::fitList()
{
    int room = kListHeight;
    if (m_notice->isVisibleTo(this))
        room -= m_notice->heightForWidth(m_notice->parentWidget()->width()) + kDaySpacing;
    m_list->setFixedHeight(int(std::min<qint64>(std::max(room, kListHeight / 3), m_list->contentHeight())));
}

void CalendarView::refreshLayout()
{
    const auto state = m_access.state();
    m_stack->setCurrentWidget(state == CalendarAccess::State::authorized ? m_month : m_prompt);
    m_promptMessage->setText(state == CalendarAccess::State::denied
            ? QStringLiteral("Calendar access is off.")
            : QStringLiteral("Connect your calendar to see your month and today's events."));
}

void CalendarView::loadMonth()
{
    const platform::Calendar calendar = m_access.calendar();
    const QDate anchor = calendar.dateOf(m_monthAnchor);
    if (!anchor.isValid())
        return;
    const QDate first(anchor.year(), anchor.month(), 1);
    const QDateTime from = calendar.startOfDay(first.addDays(-7));
    const QDateTime to = calendar.startOfDay(first.addMonths(1).addDays(7));
    const quint64 generation = ++m_loadGeneration;
    m_askedFrom = from;
    m_askedTo = to;
    const auto shape = [from, to, calendar](QList<AgendaEvent> events) { return monthRead(std::move(events), from, to, calendar); };
    CalendarAccess::later(m_access.eventsRead(from, to), shape, this, [this, generation, from, to](MonthRead read) {
        // A read that a newer one overtook would show the wrong month's marks.
        if (generation != m_loadGeneration)
            return;
        m_monthEvents = std::move(read.events);
        m_busyDays = std::move(read.busyDays);
        m_monthDays = std::move(read.days);
        m_monthFrom = from;
        m_monthTo = to;
        redraw();
    });
    loadDay();
}

void CalendarView::loadDay()
{
    const platform::Calendar calendar = m_access.calendar();
    const QDate day = calendar.dateOf(m_selectedDay);
    const QDateTime from = calendar.startOfDay(day);
    const QDateTime to = calendar.startOfDay(day.addDays(1));
    if (!day.isValid() || (from >= m_askedFrom && to <= m_askedTo))
        return;
    const quint64 generation = ++m_dayGeneration;
    const auto shape = [from, calendar](const QList<AgendaEvent>& events) { return MonthLogic::events(from, events, calendar); };
    CalendarAccess::later(m_access.eventsRead(from, to), shape, this, [this, generation](QList<AgendaEvent> events) {
        if (generation != m_dayGeneration)
            return;
        m_dayEvents = std::move(events);
        m_dayLoaded = generation;
        redraw();
    });
}

void CalendarView::shiftMonth(int months)
{
    const platform::Calendar calendar = m_access.calendar();
    const QDateTime local = m_monthAnchor.toTimeZone(calendar.timeZone);
    const QDateTime shifted = local.addMonths(months);
    if (shifted.isValid())
        m_monthAnchor = shifted;
    redraw();
    loadMonth();
}

void CalendarView::selectDay(const QDateTime& day)
{
    m_selectedDay = day;
    if (m_appeared)
        loadDay();
    redraw();
}

CalendarView::MonthRead CalendarView::monthRead(QList<AgendaEvent> events, const QDateTime& from, const QDateTime& to,
    const platform::Calendar& calendar)
{
    MonthRead read;
    read.busyDays = MonthLogic::busyDays(events, calendar);
    for (QDate day = calendar.dateOf(from); day.isValid() && calendar.startOfDay(day) < to; day = day.addDays(1))
        read.days.insert(day, MonthLogic::events(calendar.startOfDay(day), events, calendar));
    read.events = std::move(events);
    return read;
}

void CalendarView::redraw()
{
    const platform::Calendar calendar = m_access.calendar();
    const QDateTime now = platform::Clock::currentTime();
    m_grid->setMonth(m_monthAnchor, m_selectedDay, m_busyDays, now, calendar);

    m_heading->setText(AgendaLogic::dayLabel(m_selectedDay, now, calendar));
    // The picked day's events come from the month read when it covers the day, else from the
    // day's own read, whose "Nothing on" waits until it is back.
    const QDate day = calendar.dateOf(m_selectedDay);
    const QDateTime dayStart = calendar.startOfDay(day);
    const bool inMonth = !m_monthFrom.isValid() || (dayStart >= m_monthFrom && dayStart < m_monthTo);
    const QList<AgendaEvent> events = inMonth ? m_monthDays.value(day) : m_dayEvents;
    const bool waiting = !inMonth && m_dayLoaded != m_dayGeneration;
    m_nothing->setVisible(events.isEmpty() && !waiting);
    m_list->setVisible(!events.isEmpty());
    m_list->setEvents(events, [calendar](const AgendaEvent& e) { return AgendaLogic::timeText(e, calendar); });
    fitList();
}
