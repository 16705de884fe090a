#include "calendar/EventRowList.h"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>
#include <climits>

namespace {

// What one notch of a wheel moves, times the system's lines per notch.
constexpr int kWheelStep = 20;

} // namespace

EventRowList::EventRowList(AgendaEventRow::Look look, int spacing, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_look(look)
    , m_spacing(spacing)
    , m_rowHeight(AgendaEventRow::heightFor(look, font()))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(kWheelStep);
}

void EventRowList::setEvents(QList<AgendaEvent> events, TimeText timeText)
{
    for (const auto& [index, row] : m_rows)
        delete row;
    m_rows.clear();
    m_events = std::move(events);
    m_timeText = std::move(timeText);
    updateRange();
    placeRows();
}

QString EventRowList::timeTextAt(qsizetype index) const
{
    return m_timeText && index >= 0 && index < m_events.size() ? m_timeText(m_events[index]) : QString();
}

qint64 EventRowList::contentHeight() const
{
    return m_events.isEmpty() ? 0 : qint64(m_events.size()) * step() - m_spacing;
}

QList<AgendaEventRow*> EventRowList::rows() const
{
    QList<AgendaEventRow*> out;
    for (const auto& [index, row] : m_rows)
        out << row;
    return out;
}

void EventRowList::scrollContentsBy(int, int)
{
    placeRows();
}

void EventRowList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
    placeRows();
}

void EventRowList::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    m_rowHeight = AgendaEventRow::heightFor(m_look, font());
    for (const auto& [index, row] : m_rows)
        row->setFixedHeight(m_rowHeight);
    updateRange();
    placeRows();
}

void EventRowList::updateRange()
{
    // A scroll bar counts in int: past some 40 million rows, the last are out of reach.
    const qint64 beyond = contentHeight() - viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setRange(0, int(std::clamp<qint64>(beyond, 0, INT_MAX)));
}

void EventRowList::placeRows()
{
    const qint64 top = verticalScrollBar()->value();
    const int height = viewport()->height();
    const qsizetype first = qsizetype(top / step());
    const qsizetype last = height > 0 ? std::min<qsizetype>(m_events.size() - 1, qsizetype((top + height - 1) / step())) : -1;
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (it->first < first || it->first > last) {
            delete it->second;
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    for (qsizetype i = first; i <= last; ++i) {
        AgendaEventRow*& row = m_rows[i];
        if (!row) {
            row = new AgendaEventRow(m_events[i], timeTextAt(i), m_look, viewport());
            row->show();
        }
        row->setGeometry(0, int(qint64(i) * step() - top), viewport()->width(), m_rowHeight);
    }
}
