// The real program's Calendar tab on a user's worst day, one launch per kind of day: an event of
// 204 bytes that repeats every second today, fifty thousand events today each in a file of its
// own, an invitation that nests 380,000 alarms. The program stays alive, its main thread answers
// the window manager's pings all the while the calendar is read and the day's rows are drawn, and
// SIGTERM ends it within 5 s.
#include "RunningProgram.h"
#include "support/ScreenReader.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

using testing::orvinta::caughtUp;
using testing::orvinta::ScreenReader;
using testing::orvinta::shareNear;
using testing::orvinta::waitUntil;

// A ping answered within this shows a main thread that was not held: a generous margin over the
// second after which the program itself reports a stall.
constexpr int kAnswerMs = 5000;
// SIGTERM ends the program within this, whatever it was doing.
constexpr int kQuitMs = 5000;

QString calendarFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + "/Orvinta/calendars/work";
}

void writeFile(const QString& name, const QByteArray& text)
{
    QFile file(calendarFolder() + '/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
}

QByteArray today()
{
    return QDate::currentDate().toString("yyyyMMdd").toLatin1();
}

// One event at 06:00 today, on the user's clock, with the lines given.
QByteArray event(const QByteArray& uid, const QByteArray& lines = {})
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + uid + "\r\nDTSTART:" + today()
        + "T060000\r\n" + lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

struct Kind {
    const char* name;
    std::function<void()> write;
};

void PrintTo(const Kind& kind, std::ostream* out)
{
    *out << kind.name;
}

const Kind kKinds[] = {
    { "ARepeatEverySecond", [] { writeFile("tick.ics", event("tick", "RRULE:FREQ=SECONDLY;COUNT=10000\r\n")); } },
    { "FiftyThousandFiles",
        [] {
            for (int i = 0; i < 50000; ++i)
                writeFile(QString("event-%1.ics").arg(i), event("event-" + QByteArray::number(i)));
        } },
    { "AnInvitationNestedDeep",
        [] {
            writeFile("standup.ics", event("standup"));
            writeFile("deep.ics",
                event("deep", QByteArray("BEGIN:VALARM\n").repeated(380000) + QByteArray("END:VALARM\n").repeated(380000)));
        } },
};

class CalendarDayX11Test : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        QDir().mkpath(calendarFolder());
        GetParam().write();
        const QJsonObject settings { { "onboarding_done", true }, { "welcome_shown", true }, { "disabled_tabs", "" },
            { "selected_tab", "calendar" }, { "selected_theme_v2", "minimal" }, { "calendar_events_access", true } };
        ASSERT_TRUE(testing::orvinta::storeSettings(QJsonDocument(settings).toJson()));
    }

    // How many pixels of the program's windows are drawn in the purple of the event rows' bars.
    double purple(ScreenReader& screen, qint64 pid)
    {
        double pixels = 0;
        for (xcb_window_t window : screen.windowsOf(pid)) {
            const QRect rect = screen.geometry(window);
            pixels += shareNear(screen.pixels(rect), QColor(191, 90, 242), 24) * rect.width() * rect.height();
        }
        return pixels;
    }
};

} // namespace

TEST_P(CalendarDayX11Test, TheTabShowsTheDayWithoutHoldingTheProgram)
{
    testing::orvinta::RunningProgram program({});
    ASSERT_TRUE(program.showedFirstFrame());
    QProcess& process = program.process();
    ScreenReader screen;
    ASSERT_TRUE(waitUntil([&] { return !screen.windowsOf(process.processId()).isEmpty(); }, 10000));
    const qsizetype closed = screen.windowsOf(process.processId()).size();
    ASSERT_EQ(QProcess::execute("xdotool", { "key", "ctrl+alt+space" }), 0);
    ASSERT_TRUE(waitUntil([&] { return screen.windowsOf(process.processId()).size() > closed; }, 10000)) << "the panel did not open";
    const xcb_window_t panel = screen.windowsOf(process.processId()).last();

    // Until the day's rows are drawn, and a while after, every ping is answered.
    const QDeadlineTimer reading(90000);
    bool drawn = false;
    for (int answered = 0; answered < 10 && !reading.hasExpired() && process.state() == QProcess::Running;) {
        ASSERT_TRUE(caughtUp(panel, kAnswerMs)) << "the main thread was held";
        drawn = drawn || purple(screen, process.processId()) > 40;
        answered += drawn ? 1 : 0;
        QTest::qWait(100);
    }
    ASSERT_EQ(process.state(), QProcess::Running) << "the program ended";
    EXPECT_TRUE(drawn);

    process.terminate();
    EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, kQuitMs)) << "SIGTERM did not end it";
}

INSTANTIATE_TEST_SUITE_P(Kinds, CalendarDayX11Test, ::testing::ValuesIn(kKinds), [](const auto& info) { return info.param.name; });
