#pragma once

#include "calendar/AgendaEvent.h"

#include <QFont>
#include <QWidget>

// One event as the Home and Calendar tabs list it: a purple bar, the title over the time text.
// The calendar's rows also sit on a light rounded box and end in a chevron. Clicks do nothing.
class AgendaEventRow : public QWidget {
    Q_OBJECT
public:
    enum class Look { home, calendar };

    AgendaEventRow(const AgendaEvent& event, const QString& timeText, Look look, QWidget* parent = nullptr);

    // How high a row of look is in font.
    static int heightFor(Look look, const QFont& font);

    const AgendaEvent& event() const { return m_event; }
    const QString& timeText() const { return m_time; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AgendaEvent m_event;
    QString m_time;
    Look m_look;
};
