// The real program's Calendar tab on an X server with openbox, with and without a compositor: a
// calendar file the store could read only in part is told in the open panel itself, on screen
// above the day's events, and once its time is up the notice goes and the day's heading is back
// where it was. The pixels are read back from the server.
#include "PanelX11Fixture.h"
#include "TabContent.h"
#include "calendar/AgendaEventRow.h"
#include "calendar/CalendarView.h"
#include "calendar/EventRowList.h"
#include "support/ScreenReader.h"
#include "support/TestEnvironment.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using testing::orvinta::centreOf;
using testing::orvinta::named;
using testing::orvinta::ScreenReader;
using testing::orvinta::screenRect;
using testing::orvinta::shareNear;
using testing::orvinta::shown;
using testing::orvinta::waitUntil;

namespace {

void writeEvent(const QString& name, const QByteArray& body)
{
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + "/Orvinta/calendars/work";
    QDir().mkpath(folder);
    QFile file(folder + '/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n" + body + "END:VEVENT\r\nEND:VCALENDAR\r\n");
}

class CalendarNoticeX11Test : public ::testing::TestWithParam<bool>, protected testing::orvinta::PanelX11Fixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hand.setCompositor(GetParam()));
        hand.moveTo(kAway);
        testing::orvinta::prepareLaunch(defaults);
        defaults.setString("selected_theme_v2", "minimal");
        defaults.setBool("calendar_events_access", true);
        const QByteArray today = QDate::currentDate().toString("yyyyMMdd").toLatin1();
        // Enough events today to fill the day's list.
        for (int i = 0; i < 5; ++i) {
            const QByteArray hour = QByteArray::number(10 + i);
            writeEvent(QString("event%1.ics").arg(i), "UID:event" + QByteArray::number(i) + "\r\nSUMMARY:Meeting "
                    + QByteArray::number(i) + "\r\nDTSTART:" + today + "T" + hour + "0000\r\nDTEND:" + today + "T" + hour + "3000\r\n");
        }
        // Each of its hours tries 3,600 times, counted from 1970: its walk stops at its bound.
        QByteArray sixty;
        for (int i = 0; i < 60; ++i)
            sixty += (i ? "," : "") + QByteArray::number(i);
        writeEvent("costly.ics", "UID:costly\r\nSUMMARY:Every second\r\nDTSTART:19700101T000000Z\r\nRRULE:FREQ=HOURLY;BYMINUTE="
                + sixty + ";BYSECOND=" + sixty + ";COUNT=2147483647\r\n");
    }
};

} // namespace

TEST_P(CalendarNoticeX11Test, AFileReadInPartIsToldInTheOpenTab)
{
    ContentView* view = openPanel("calendar", true);
    ASSERT_TRUE(view);
    QWidget* notice = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (notice = named("calendarFileNotice")) != nullptr; }, 10000))
        << "no notice in the tab";
    auto* calendar = shown<CalendarView>();
    ASSERT_TRUE(calendar);
    QStringList texts;
    for (auto* label : notice->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    EXPECT_EQ(texts, QStringList({ "Calendar file read in part",
                         QString::fromUtf8("costly.ics: “Every second” repeats by a rule too costly to follow") }));

    // On screen, within the panel: its orange sign and its white words, and the day's events
    // below it, the tab no taller than before.
    const QRect rect = screenRect(notice);
    EXPECT_TRUE(QRect(QPoint(0, 0), overlay()->window()->size()).translated(overlay()->window()->pos()).contains(rect));
    const QLabel* sign = nullptr;
    const QLabel* headline = nullptr;
    for (auto* label : notice->findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            sign = label;
        else if (!headline)
            headline = label;
    }
    ASSERT_TRUE(sign && headline);
    ScreenReader screen;
    EXPECT_TRUE(waitUntil([&] { return shareNear(screen.pixels(screenRect(sign)), QColor(255, 159, 10), 40) > 0.2; }, 3000))
        << "the warning sign is not on screen";
    EXPECT_GT(shareNear(screen.pixels(screenRect(headline)), Qt::white, 90), 0.03) << "its words are not on screen";
    ASSERT_TRUE(waitUntil([&] { return calendar->dayEvents()->events().size() == 5 && !calendar->dayEvents()->rows().isEmpty(); }));
    const QRect row = screenRect(calendar->dayEvents()->rows().first());
    EXPECT_GE(row.top(), rect.bottom()) << "the notice covers the day's events";
    auto* content = qobject_cast<QScrollArea*>(testing::orvinta::tabContent(*view)->parentWidget()->parentWidget());
    ASSERT_TRUE(content);
    EXPECT_EQ(content->verticalScrollBar()->maximum(), 0) << "the notice made the tab taller than the panel";

    // Its time up, it goes, and the heading is back at the top of the day's column.
    ASSERT_TRUE(waitUntil([&] { return !notice->isVisible(); }, 12000)) << "the notice stayed";
    EXPECT_TRUE(waitUntil([&] { return std::abs(screenRect(calendar->dayHeading()).top() - rect.top()) <= 2; }));
    EXPECT_TRUE(waitUntil([&] { return shareNear(screen.pixels(screenRect(sign)), QColor(255, 159, 10), 40) < 0.01; }, 3000))
        << "the warning sign is still drawn";
}

INSTANTIATE_TEST_SUITE_P(Compositor, CalendarNoticeX11Test, ::testing::Bool(),
    [](const auto& info) { return info.param ? "WithCompositor" : "WithoutCompositor"; });
