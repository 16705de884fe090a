#pragma once

#include "ai_usage/ClaudeWindowEstimate.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

// Groups the costed messages of the Claude Code logs into the subscription's five-hour and weekly
// windows and forecasts when a window's limit will be reached. Instants are milliseconds since
// 1970 UTC; weights are US dollars.
namespace ClaudeLimitLogic {

struct UsageEvent {
    qint64 ms = 0;
    double weight = 0;
    bool operator==(const UsageEvent&) const = default;
};

struct Window {
    qint64 startMs = 0;
    qint64 endMs = 0;
    double used = 0;
    bool operator==(const Window&) const = default;
};

constexpr double kSessionLength = 18000;
constexpr double kWeekLength = 604800;

// Consecutive windows of lengthSeconds, each opened by the first event at or after the previous
// window's end; in order of start.
std::vector<Window> windows(std::vector<UsageEvent> events, double lengthSeconds);

// The still open last window with its 100 % amount: reference when above 0, else the larger of
// the highest earlier window and the open one. Nothing when the last window has reset by now.
std::optional<ClaudeWindowEstimate> current(const std::vector<Window>& windows, const QDateTime& now, double reference);

// The week that holds now on a grid of whole weeks from anchor. Without a reference, the larger
// of the busiest earlier grid week and this week's use stands for 100 %.
ClaudeWindowEstimate week(const std::vector<UsageEvent>& events, const QDateTime& anchor, const QDateTime& now,
    std::optional<double> reference);

// Seconds from now until the window's use reaches its reference at the pace seen so far, when
// that happens before the window resets and the pace has had time to settle.
std::optional<double> limitIn(const ClaudeWindowEstimate& estimate, const QDateTime& now);

// A short duration: "45m", "2h 5m", "3d 4h"; "1m" for anything under a minute.
QString duration(double seconds);

} // namespace ClaudeLimitLogic
