#include "shell/NotchPillLogic.h"

#include <gtest/gtest.h>

using namespace NotchPillLogic;

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(13, 5, 9), QTimeZone::utc());

platform::Calendar utcCalendar()
{
    platform::Calendar c;
    c.timeZone = QTimeZone::utc();
    c.locale = "en_US_POSIX";
    return c;
}

std::optional<QString> text(const char* s)
{
    return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt;
}

} // namespace

TEST(NotchPillLogicTest, WhatEachModeShows)
{
    struct Row {
        const char* name;
        Inputs in;
        const char* resting;
        bool music;
        const char* pill;
        Content content;
        const char* icon;
        bool expanded;
        // The value is a figure kept over a failed read.
        bool outdated = false;
    };
    auto with = [](auto change) {
        Inputs in;
        change(in);
        return in;
    };
    const Row rows[] = {
        { "none, nothing", with([](Inputs&) {}), nullptr, false, nullptr, Content::None, "", false },
        { "none, timer runs, music plays: the timer wins",
            with([](Inputs& i) { i.timerSummary = "4:59"; i.trackPlaying = true; }), "4:59", false, "4:59", Content::Resting, "timer", true },
        { "none, music plays", with([](Inputs& i) { i.trackPlaying = true; }), nullptr, true, nullptr, Content::Music, "", true },
        { "music while another app is full screen",
            with([](Inputs& i) { i.live = "music"; i.trackPlaying = true; i.fullscreenActive = true; }), nullptr, false, nullptr, Content::None, "", false },
        { "music with a timer running", with([](Inputs& i) { i.live = "music"; i.trackPlaying = true; i.timerSummary = "1:00"; }),
            nullptr, true, nullptr, Content::Music, "", true },
        { "message", with([](Inputs& i) { i.live = "message"; i.trackPlaying = true; }), nullptr, false, nullptr, Content::Message, "", true },
        { "message with a banner", with([](Inputs& i) { i.live = "message"; i.banner = "+$5.00"; i.bannerIcon = "dollarsign"; }),
            nullptr, false, "+$5.00", Content::Banner, "dollarsign", true },
        { "a timer's banner over music, with the timer's icon",
            with([](Inputs& i) { i.trackPlaying = true; i.banner = "Break over"; i.bannerIcon = "timer"; }),
            nullptr, true, "Break over", Content::Banner, "timer", true },
        { "revenue", with([](Inputs& i) { i.live = "revenue"; i.revenueToday = "$1,234"; }),
            "$1,234", false, "$1,234", Content::Resting, "dollarsign", true },
        { "revenue with an empty total", with([](Inputs& i) { i.live = "revenue"; }), nullptr, false, nullptr, Content::None, "", false },
        { "revenue kept over a failed read", with([](Inputs& i) { i.live = "revenue"; i.revenueToday = "$1,234"; i.revenueOutdated = true; }),
            "$1,234", false, "$1,234", Content::Resting, "dollarsign", true, true },
        { "a banner over a kept revenue total is no kept figure",
            with([](Inputs& i) { i.live = "revenue"; i.revenueToday = "$1,234"; i.revenueOutdated = true; i.banner = "+$5.00"; i.bannerIcon = "dollarsign"; }),
            "$1,234", false, "+$5.00", Content::Banner, "dollarsign", true },
        { "another mode while revenue is kept", with([](Inputs& i) { i.live = "clock"; i.revenueToday = "$1,234"; i.revenueOutdated = true; }),
            "1:05", false, "1:05", Content::Resting, "clock", true },
        { "visitors", with([](Inputs& i) { i.live = "visitors"; i.liveVisitors = 12345; }),
            "12345 live", false, "12345 live", Content::Resting, "person.2.fill", true },
        { "visitors without a count", with([](Inputs& i) { i.live = "visitors"; }), nullptr, false, nullptr, Content::None, "", false },
        { "visitors, none now", with([](Inputs& i) { i.live = "visitors"; i.liveVisitors = 0; }),
            "0 live", false, "0 live", Content::Resting, "person.2.fill", true },
        { "timer", with([](Inputs& i) { i.live = "timer"; i.timerSummary = "24:00"; i.trackPlaying = true; }),
            "24:00", false, "24:00", Content::Resting, "timer", true },
        { "timer with none running, music plays", with([](Inputs& i) { i.live = "timer"; i.trackPlaying = true; }),
            nullptr, false, nullptr, Content::None, "", false },
        { "scratch", with([](Inputs& i) { i.live = "scratch"; i.scratch = "\n\nfirst real line that is long\nsecond"; }),
            "first real line that", false, "first real line that", Content::Resting, "square.and.pencil", true },
        { "scratch, a line of spaces counts", with([](Inputs& i) { i.live = "scratch"; i.scratch = "\n   \nword"; }),
            "   ", false, "   ", Content::Resting, "square.and.pencil", true },
        { "scratch with only empty lines", with([](Inputs& i) { i.live = "scratch"; i.scratch = "\n\n\n"; }),
            nullptr, false, nullptr, Content::None, "", false },
        { "clock is 12-hour", with([](Inputs& i) { i.live = "clock"; }), "1:05", false, "1:05", Content::Resting, "clock", true },
        { "unknown mode", with([](Inputs& i) { i.live = "Music"; i.trackPlaying = true; }), nullptr, false, nullptr, Content::None, "", false },
        { "a flash with nothing else", with([](Inputs& i) { i.live = "revenue"; i.flashUntil = kNow.addMSecs(2500); }),
            nullptr, false, nullptr, Content::None, "", true },
        { "a flash that ended", with([](Inputs& i) { i.live = "revenue"; i.flashUntil = kNow; }),
            nullptr, false, nullptr, Content::None, "", false },
    };
    for (const Row& r : rows) {
        const State s = evaluate(r.in, kNow, utcCalendar());
        EXPECT_EQ(s.restingText, text(r.resting)) << r.name;
        EXPECT_EQ(s.musicActive, r.music) << r.name;
        EXPECT_EQ(s.pillText, text(r.pill)) << r.name;
        EXPECT_EQ(s.content, r.content) << r.name;
        EXPECT_EQ(s.icon, QString(r.icon)) << r.name;
        EXPECT_EQ(s.expanded, r.expanded) << r.name;
        EXPECT_EQ(s.showsMessage, r.content == Content::Message) << r.name;
        EXPECT_EQ(s.outdated, r.outdated) << r.name;
    }
}

TEST(NotchPillLogicTest, ScratchLineCutsAtTwentyCharactersNotCodeUnits)
{
    EXPECT_EQ(scratchLine(QString::fromUtf8("😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀")),
        QString::fromUtf8("😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀"));
    EXPECT_EQ(scratchLine("short"), "short");
    EXPECT_EQ(scratchLine(""), std::nullopt);
}

TEST(NotchPillLogicTest, SidesSizeAndOffset)
{
    struct Row {
        const char* name;
        State state;
        std::optional<double> textWidth;
        double left, right, width, offsetX, height;
    };
    State message;
    message.showsMessage = message.expanded = true;
    State value;
    value.expanded = true;
    value.pillText = "1:05";
    State music;
    music.expanded = music.musicActive = true;
    const State closed;
    const Row rows[] = {
        { "message fills both sides", message, std::nullopt, 150, 150, 190 + 300, 0, 32 },
        { "short value keeps the resting column", value, 10.0, 39, 39, 190 + 78, 0, 32 },
        { "value column grows with the text", value, 40.2, 39, 41 + 21.5, 190 + 39 + 62.5, (62.5 - 39) / 2, 32 },
        { "a wide text is capped at 150", value, 500.0, 39, 150, 190 + 189, (150 - 39) / 2.0, 32 },
        { "music", music, std::nullopt, 39, 39, 268, 0, 32 },
        { "closed keeps the bare notch", closed, std::nullopt, 39, 39, 190, 0, 32 },
    };
    for (const Row& r : rows) {
        const Geometry g = geometry(r.state, r.textWidth, 190, 32);
        EXPECT_DOUBLE_EQ(g.left, r.left) << r.name;
        EXPECT_DOUBLE_EQ(g.right, r.right) << r.name;
        EXPECT_DOUBLE_EQ(g.width, r.width) << r.name;
        EXPECT_DOUBLE_EQ(g.offsetX, r.offsetX) << r.name;
        EXPECT_DOUBLE_EQ(g.height, r.height) << r.name;
    }
    // A short notch grows to 28 only while expanded.
    EXPECT_DOUBLE_EQ(geometry(music, std::nullopt, 146, 24).height, 28);
    EXPECT_DOUBLE_EQ(geometry(closed, std::nullopt, 146, 24).height, 24);
    EXPECT_DOUBLE_EQ(valueSide(std::numeric_limits<double>::infinity()), 150);
}

TEST(NotchPillLogicTest, VisibilityByPanelThemeAndNotch)
{
    struct Row {
        bool panelOpen;
        AppTheme theme;
        bool hardwareNotch, simulate, expanded, drawn;
    };
    const Row rows[] = {
        { false, AppTheme::Minimal, false, true, false, true },  // simulated notch always drawn
        { false, AppTheme::Minimal, true, true, false, false },  // hardware notch, nothing live
        { false, AppTheme::Minimal, true, true, true, true },
        { false, AppTheme::Minimal, false, false, false, false },
        { true, AppTheme::Glass, false, true, true, false },     // open glass panel hides the pill
        { true, AppTheme::Neon, false, true, false, true },
        { true, AppTheme::Neon, false, false, false, false },
        { false, AppTheme::Glass, false, true, false, true },
    };
    for (const Row& r : rows)
        EXPECT_EQ(drawn(r.panelOpen, r.theme, r.hardwareNotch, r.simulate, r.expanded), r.drawn)
            << r.panelOpen << " " << AppThemes::toRaw(r.theme).toStdString() << " " << r.hardwareNotch << r.simulate << r.expanded;
}

TEST(NotchPillLogicTest, FlashAlternatesEveryQuarterSecondUntilItsEnd)
{
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime until = reference.addSecs(1000);
    const QDateTime base = reference.addSecs(990);
    EXPECT_TRUE(lit(base, until));
    EXPECT_TRUE(lit(base.addMSecs(249), until));
    EXPECT_FALSE(lit(base.addMSecs(250), until));
    EXPECT_TRUE(lit(base.addMSecs(500), until));
    EXPECT_FALSE(lit(until, until));
    EXPECT_FALSE(lit(until.addMSecs(500), until));
}

// The pill wakes as its look can turn and not in between: a blink's quarter, a flash's end, the
// shown timer's next second, the clock's next minute.
TEST(NotchPillLogicTest, TicksComeAsTheLookCanTurn)
{
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime t = reference.addSecs(990).addMSecs(100); // 100 ms into a quarter and a minute
    struct Row {
        const char* what;
        QString live;
        QDateTime flashUntil;
        std::optional<qint64> timerChangeMs;
        qint64 expected;
    };
    const Row rows[] = {
        { "nothing live", "revenue", {}, std::nullopt, 30000 },
        { "a flash over", "revenue", t.addMSecs(-1), std::nullopt, 30000 },
        { "a flash: the next quarter", "revenue", t.addSecs(2), std::nullopt, 151 },
        { "a flash ending first", "revenue", t.addMSecs(40), std::nullopt, 41 },
        { "a timer's next second", "timer", {}, 700, 700 },
        { "a flash before the timer", "timer", t.addSecs(2), 700, 151 },
        { "the clock's next minute", "clock", {}, std::nullopt, 60000 - 30000 - 100 + 1 },
    };
    for (const Row& r : rows) {
        Inputs in;
        in.live = r.live;
        in.flashUntil = r.flashUntil;
        EXPECT_EQ(tickMs(in, t, r.timerChangeMs), r.expected) << r.what;
    }
}

TEST(NotchPillLogicTest, OnlyNoneAndMusicWatchThePoller)
{
    for (const QString mode : { "none", "music" })
        EXPECT_TRUE(watchesMusic(mode));
    for (const QString mode : { "message", "revenue", "visitors", "timer", "scratch", "clock", "Music", "" })
        EXPECT_FALSE(watchesMusic(mode)) << mode.toStdString();
}
