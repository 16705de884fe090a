#pragma once

#include "calendar/AgendaEvent.h"
#include "calendar/AgendaEventRow.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QString>
#include <functional>
#include <map>

// A column of event rows, a fixed space apart, that scrolls without bars. Only the rows in view
// are built (their time texts too), as they come into view: a day of ten thousand events costs
// what one of four does, and every one of them can be scrolled to.
class EventRowList : public QAbstractScrollArea {
    Q_OBJECT
public:
    using TimeText = std::function<QString(const AgendaEvent&)>;

    EventRowList(AgendaEventRow::Look look, int spacing, QWidget* parent = nullptr);

    // Lists events, in this order; a row's time text comes from timeText once it is in view. The
    // list keeps its place, as far as the new rows reach.
    void setEvents(QList<AgendaEvent> events, TimeText timeText);
    const QList<AgendaEvent>& events() const { return m_events; }
    // The time text of the event at index, as its row shows it.
    QString timeTextAt(qsizetype index) const;
    // How high all the rows are together.
    qint64 contentHeight() const;
    // The rows built now, top to bottom: those in view.
    QList<AgendaEventRow*> rows() const;

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int step() const { return m_rowHeight + m_spacing; }
    void updateRange();
    // Builds the rows that came into view, drops those that left it, and places them.
    void placeRows();

    AgendaEventRow::Look m_look;
    int m_spacing;
    int m_rowHeight;
    QList<AgendaEvent> m_events;
    TimeText m_timeText;
    // Built rows by index.
    std::map<qsizetype, AgendaEventRow*> m_rows;
};
