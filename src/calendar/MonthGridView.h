#pragma once

#include "calendar/AgendaEvent.h"
#include "calendar/MonthLogic.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QLabel>
#include <QList>
#include <QSet>
#include <QWidget>

class AudioSymbolButton;

// The month half of the Calendar tab: previous and next buttons around the month title, the
// weekday header and the weeks of the month. Pressing a day selects it.
class MonthGridView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 262;

    explicit MonthGridView(QWidget* parent = nullptr);

    // What to draw: the month of anchor, the selected day, the busy days, today and the calendar.
    void setMonth(const QDateTime& anchor, const QDateTime& selected, const QSet<QDateTime>& busy,
        const QDateTime& now, const platform::Calendar& calendar);

    const QList<QList<MonthCell>>& rows() const { return m_rows; }
    QRectF cellRect(int row, int column) const;
    QString title() const { return m_title->text(); }
    AudioSymbolButton* previousButton() const { return m_previous; }
    AudioSymbolButton* nextButton() const { return m_next; }

    QSize sizeHint() const override;

signals:
    void previousMonth();
    void nextMonth();
    void daySelected(const QDateTime& day);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double gridTop() const;

    AudioSymbolButton* m_previous;
    AudioSymbolButton* m_next;
    QLabel* m_title;
    QStringList m_weekdays;
    QList<QList<MonthCell>> m_rows;
    QSet<QDateTime> m_busy;
    QDate m_today;
    QDate m_selected;
    platform::Calendar m_calendar;
};
