/*
 * Turns a snapshot of inputs and a time into what the pill shows. evaluate picks the content and
 * its text, geometry turns that state and a measured text width into sizes, and drawn decides
 * whether the pill is seen. lit and tickMs count quarter seconds from the same reference, so a
 * wait ends as the light turns. The time and the settings come in as arguments, so equal arguments
 * give equal results.
 */
#include "shell/NotchPillLogic.h"

#include "platform/DateFormat.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace NotchPillLogic {

namespace {

// Seconds from the Unix epoch to 1 January 2001, the reference the blink counts from.
constexpr double kReferenceOffset = 978307200.0;

// The first n user-perceived characters.
QString prefixCharacters(const QString& text, int n)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    // toNextBoundary gives -1 at the end, so taken stays below n just for a text shorter than n,
    // which is returned whole. Counting graphemes keeps a letter and its combining accent
    // together.
    while (taken < n && finder.toNextBoundary() != -1)
        ++taken;
    return taken < n ? text : text.left(finder.position());
}

std::optional<QString> nonEmpty(const QString& s)
{
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

} // namespace

bool showsTimer(const QString& live)
{
    return live == QLatin1String("timer") || live == QLatin1String("none");
}

bool watchesMusic(const QString& live)
{
    return live == QLatin1String("music") || live == QLatin1String("none");
}

QString modeIcon(const QString& live)
{
    if (live == QLatin1String("none") || live == QLatin1String("timer"))
        return QStringLiteral("timer");
    if (live == QLatin1String("revenue"))
        return QStringLiteral("dollarsign");
    if (live == QLatin1String("visitors"))
        return QStringLiteral("person.2.fill");
    if (live == QLatin1String("scratch"))
        return QStringLiteral("square.and.pencil");
    if (live == QLatin1String("clock"))
        return QStringLiteral("clock");
    return {};
}

std::optional<QString> scratchLine(const QString& scratch)
{
    // The first turn of the loop returns. Empty lines are dropped by the split, but a line of
    // spaces still counts.
    for (const QString& line : scratch.split(u'\n', Qt::SkipEmptyParts))
        return prefixCharacters(line, 20);
    return std::nullopt;
}

State evaluate(const Inputs& in, const QDateTime& now, const platform::Calendar& calendar)
{
    State s;
    if (showsTimer(in.live))
        s.restingText = in.timerSummary;
    else if (in.live == QLatin1String("revenue"))
        s.restingText = nonEmpty(in.revenueToday);
    else if (in.live == QLatin1String("visitors") && in.liveVisitors)
        s.restingText = QString::number(*in.liveVisitors) + QStringLiteral(" live");
    else if (in.live == QLatin1String("scratch"))
        s.restingText = scratchLine(in.scratch);
    else if (in.live == QLatin1String("clock"))
        s.restingText = platform::DateFormat::format(now, QStringLiteral("h:mm"), calendar.locale, calendar.timeZone);

    // In "none" a timer summary wins over the music; in "music" no summary is looked at.
    const bool musicMode = in.live == QLatin1String("music") || (in.live == QLatin1String("none") && !in.timerSummary);
    s.musicActive = musicMode && !in.fullscreenActive && in.trackPlaying;

    const bool messageMode = in.live == QLatin1String("message");
    if (messageMode || in.banner)
        s.pillText = in.banner;
    else if (!s.musicActive)
        s.pillText = s.restingText;

    s.showsMessage = messageMode && !in.banner;
    // A flash alone expands the pill too, with no content in it.
    s.expanded = in.banner || messageMode || s.restingText || s.musicActive || now < in.flashUntil;

    // A banner in message mode has cleared showsMessage, so it reaches the second branch and takes
    // the message's place.
    if (s.showsMessage) {
        s.content = Content::Message;
    } else if (in.banner) {
        s.content = Content::Banner;
        s.icon = in.bannerIcon;
    } else if (s.musicActive) {
        s.content = Content::Music;
    } else if (s.restingText) {
        s.content = Content::Resting;
        s.icon = modeIcon(in.live);
        s.outdated = in.live == QLatin1String("revenue") && in.revenueOutdated;
    }
    return s;
}

double valueSide(double textWidth)
{
    const double w = std::isfinite(textWidth) ? std::ceil(textWidth) : kWideSide;
    // A width of 40 gives 61.5; 10 gives 31.5, raised to 39; 140 gives 161.5, held to 150.
    return std::min(std::max(w + 9.5 + 12, kRestingSide), kWideSide);
}

Geometry geometry(const State& state, std::optional<double> textWidth, double notchWidth, double notchHeight)
{
    Geometry g;
    if (state.showsMessage) {
        g.left = g.right = kWideSide;
    } else if (state.pillText) {
        g.right = valueSide(textWidth.value_or(0));
    }
    if (state.expanded) {
        g.width = notchWidth + g.left + g.right;
        // Shifting by half the difference keeps the notch part in place: sides of 39 and 61.5 move
        // the pill's centre 11.25 to the right.
        g.offsetX = (g.right - g.left) / 2;
        g.height = std::max(notchHeight, 28.0);
    } else {
        g.width = notchWidth;
        g.height = notchHeight;
    }
    return g;
}

bool lit(const QDateTime& t, const QDateTime& flashUntil)
{
    if (!(t < flashUntil))
        return false;
    // 10.1 s after the reference is quarter 40, even and lit; 10.3 s is quarter 41, dark.
    const double quarters = std::trunc((double(t.toMSecsSinceEpoch()) / 1000.0 - kReferenceOffset) * 4);
    return std::fmod(quarters, 2.0) == 0;
}

bool drawn(bool panelOpen, AppTheme theme, bool hasHardwareNotch, bool simulateNotch, bool expanded)
{
    const bool simulated = !hasHardwareNotch && simulateNotch;
    if (panelOpen)
        return theme != AppTheme::Glass && (simulated || expanded);
    return simulated || expanded;
}

qint64 tickMs(const Inputs& in, const QDateTime& now, std::optional<qint64> timerChangeMs)
{
    constexpr qint64 kRestMs = 30000;
    constexpr qint64 kQuarterMs = 250;
    constexpr qint64 kMinuteMs = 60000;
    // Each wait ends a millisecond after its turn, so the new look is there when asked.
    qint64 wait = kRestMs;
    if (now < in.flashUntil) {
        const qint64 sinceReference = now.toMSecsSinceEpoch() - qint64(kReferenceOffset * 1000);
        // The second % brings a negative remainder, from a time before the reference, into 0..249.
        const qint64 intoQuarter = (sinceReference % kQuarterMs + kQuarterMs) % kQuarterMs;
        // 100 ms into a quarter with 80 ms of flash left, the waits are 151 and 81, and 81 wins.
        wait = std::min({ wait, kQuarterMs - intoQuarter + 1, now.msecsTo(in.flashUntil) + 1 });
    }
    if (timerChangeMs)
        wait = std::min(wait, *timerChangeMs);
    if (in.live == QLatin1String("clock")) {
        const qint64 intoMinute = (now.toMSecsSinceEpoch() % kMinuteMs + kMinuteMs) % kMinuteMs;
        wait = std::min(wait, kMinuteMs - intoMinute + 1);
    }
    // A timer change of zero or less would otherwise give a wait that fires without pause.
    return std::max<qint64>(wait, 1);
}

} // namespace NotchPillLogic
