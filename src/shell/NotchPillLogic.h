#pragma once

#include "app/AppTheme.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>
#include <optional>

// What the closed-notch pill shows and how big it is, from the live mode and the shared notch
// state. Pure: the view gathers the inputs and draws the result.
namespace NotchPillLogic {

// The pill's resting column widths beyond the notch and the widest a side grows.
inline constexpr double kRestingSide = 39;
inline constexpr double kWideSide = 150;

struct Inputs {
    QString live = QStringLiteral("none");
    QString scratch;
    std::optional<QString> banner;
    QString bannerIcon;
    QDateTime flashUntil;
    QString revenueToday;
    // The revenue total is kept from an earlier read over a failed one.
    bool revenueOutdated = false;
    std::optional<qint64> liveVisitors;
    // The running timer's summary; asked only in the modes that show it (see showsTimer).
    std::optional<QString> timerSummary;
    bool fullscreenActive = false;
    // The now-playing record plays, is available and has a title.
    bool trackPlaying = false;
};

enum class Content { None, Message, Banner, Music, Resting };

struct State {
    std::optional<QString> restingText;
    bool musicActive = false;
    std::optional<QString> pillText;
    bool showsMessage = false;
    bool expanded = false;
    Content content = Content::None;
    // The icon next to the value: the banner's own icon for a banner, else the mode's icon.
    QString icon;
    // The resting value is a figure kept over a failed read: drawn as kept figures are.
    bool outdated = false;

    bool operator==(const State&) const = default;
};

struct Geometry {
    double left = kRestingSide;
    double right = kRestingSide;
    double width = 0;
    double offsetX = 0;
    double height = 0;

    bool operator==(const Geometry&) const = default;
};

// The modes whose resting text is the running timer's summary.
bool showsTimer(const QString& live);
// The modes in which the pill holds a use of the now-playing service.
bool watchesMusic(const QString& live);
// The symbol beside the mode's resting text; empty for modes without one.
QString modeIcon(const QString& live);
// The first line of the scratchpad with something in it, cut to 20 characters.
std::optional<QString> scratchLine(const QString& scratch);

State evaluate(const Inputs& in, const QDateTime& now, const platform::Calendar& calendar);

// The value column for a text of the measured width.
double valueSide(double textWidth);
// Sides, size and offset of the pill; textWidth is the pill text's measured width, if any.
Geometry geometry(const State& state, std::optional<double> textWidth, double notchWidth, double notchHeight);

// Whether a flash lights the pill at t: every other quarter second until flashUntil.
bool lit(const QDateTime& t, const QDateTime& flashUntil);
// Whether anything is drawn at all.
bool drawn(bool panelOpen, AppTheme theme, bool hasHardwareNotch, bool simulateNotch, bool expanded);
// Milliseconds until the pill may look different with nothing announcing it: the next turn of a
// flash's blink (or its end), the shown timer's next second when nothing else announces it
// (timerChangeMs), the clock's next minute; 30 s otherwise.
qint64 tickMs(const Inputs& in, const QDateTime& now, std::optional<qint64> timerChangeMs);

} // namespace NotchPillLogic
