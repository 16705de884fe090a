// What the real program's panel shows on an X server with openbox, with and without a compositor,
// once its content has been scrolled: what scrolled out of a list's view stays out of it, also
// after the whole panel has been drawn again (the panel takes the keyboard, say). The pixels are
// read back from the server.
#include "PanelX11Fixture.h"
#include "TabContent.h"
#include "calendar/CalendarView.h"
#include "calendar/EventRowList.h"
#include "media/AudioView.h"
#include "shell/PanelHeader.h"
#include "shell/PanelTabBar.h"
#include "support/ScreenReader.h"
#include "support/TestEnvironment.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <functional>
#include <gtest/gtest.h>

using testing::orvinta::centreOf;
using testing::orvinta::ScreenReader;
using testing::orvinta::screenRect;
using testing::orvinta::shareNear;
using testing::orvinta::shown;
using testing::orvinta::waitUntil;

namespace {

constexpr int kWheelDown = 5;

// Nine events today in a calendar folder of the test's home, as a sync tool leaves them.
void writeBusyDay()
{
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + "/Orvinta/calendars/work";
    QDir().mkpath(folder);
    const QString day = QDate::currentDate().toString("yyyyMMdd");
    const char* titles[] = { "Standup", "NY client call", "Design review", "Budget sync", "Lunch with Sam",
        "Hiring panel", "Roadmap", "Support rotation", "Wrap up" };
    for (int i = 0; i < 9; ++i) {
        QFile file(folder + QString("/event%1.ics").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QString at = day + "T" + QString("%1").arg(8 + i, 2, 10, QChar('0'));
        file.write(("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:event" + QString::number(i) + "\r\nSUMMARY:"
            + titles[i] + "\r\nDTSTART:" + at + "0000\r\nDTEND:" + at + "3000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                       .toUtf8());
    }
}

class ScrolledContentX11Test : public ::testing::TestWithParam<bool>, protected testing::orvinta::PanelX11Fixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hand.setCompositor(GetParam()));
        hand.moveTo(kAway);
        testing::orvinta::prepareLaunch(defaults);
        defaults.setString("selected_theme_v2", "minimal");
        defaults.setBool("calendar_events_access", true);
        writeBusyDay();
    }

    // Turns the wheel over a point of the panel until the scroll area has moved.
    void scroll(const QPoint& at, QAbstractScrollArea* area, int steps)
    {
        pointAt(at);
        for (int i = 0; i < steps; ++i) {
            hand.press(kWheelDown);
            hand.release(kWheelDown);
        }
        ASSERT_TRUE(waitUntil([&] { return area->verticalScrollBar()->value() > 0; })) << "it did not scroll";
    }

    // A click on the header beside its title gives the hover-opened panel the keyboard, and the
    // whole panel is drawn again.
    void takeKeyboard(PanelHeader* header)
    {
        const QRect h = screenRect(header);
        clickOn(QPoint(h.center().x(), h.top() + 8));
        ASSERT_TRUE(waitUntil([&] { return hand.focus() == panelWindow(); })) << "the panel did not take the keyboard";
    }

    // Whether rect on the screen shows only the minimal theme's black surface, for as long as
    // something that should not be drawn there would take to show.
    bool staysBlank(const QRect& rect)
    {
        ScreenReader screen;
        return !waitUntil([&] { return shareNear(screen.pixels(rect), Qt::black, 12) < 0.999; }, 2000);
    }
};

} // namespace

// The now-playing card scrolled half out of the content's view is not drawn over the header.
TEST_P(ScrolledContentX11Test, ContentScrolledUpStaysOutOfTheHeader)
{
    ContentView* view = openByHover("home");
    ASSERT_TRUE(view);
    AudioView* card = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (card = shown<AudioView>()) != nullptr; }));
    auto* content = qobject_cast<QScrollArea*>(testing::orvinta::tabContent(*view)->parentWidget()->parentWidget());
    ASSERT_TRUE(content);
    scroll(centreOf(card), content, 5);
    ASSERT_TRUE(waitUntil([&] { return screenRect(card).top() < screenRect(view->header()).bottom(); }))
        << "the card did not reach under the header";
    takeKeyboard(view->header());
    // The header's blank middle, between its title and its buttons.
    const QRect header = screenRect(view->header());
    const QRect blank(header.left() + 120, header.top() + 2, header.width() - 240, header.height() - 4);
    EXPECT_TRUE(staysBlank(blank));
}

// Events scrolled out of the bottom of the day's list are not drawn under it, above the tab bar.
TEST_P(ScrolledContentX11Test, EventsScrolledDownStayOutOfTheSpaceBelowTheirList)
{
    ContentView* view = openByHover("calendar");
    ASSERT_TRUE(view);
    CalendarView* calendar = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (calendar = shown<CalendarView>()) != nullptr && calendar->dayEvents()->events().size() >= 9;
    }, 10000));
    EventRowList* list = calendar->dayEvents();
    const QRect inView = screenRect(list->viewport());
    const QRect below(inView.left() + 4, inView.bottom() + 2, inView.width() - 8,
        screenRect(view->tabBar()).top() - inView.bottom() - 4);
    ASSERT_GE(below.height(), 4) << "no room below the list";
    scroll(inView.center(), list, 3);
    takeKeyboard(view->header());
    EXPECT_TRUE(staysBlank(below));
}

INSTANTIATE_TEST_SUITE_P(Compositor, ScrolledContentX11Test, ::testing::Bool(),
    [](const auto& info) { return info.param ? "WithCompositor" : "WithoutCompositor"; });
