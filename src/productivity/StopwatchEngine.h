#pragma once

#include <QDateTime>
#include <QList>
#include <optional>
#include <utility>

// Elapsed time over running stretches, with lap totals; startedAt is set exactly while running.
struct StopwatchEngine {
    bool running = false;
    std::optional<QDateTime> startedAt;
    double accumulated = 0;
    QList<double> lapTotals;

    bool operator==(const StopwatchEngine&) const = default;

    double elapsed(const QDateTime& at) const;
    // Starting again resumes from the time kept.
    void startStop(const QDateTime& now);
    // Records the elapsed time; ignored while stopped.
    void lap(const QDateTime& now);
    void reset();
};

struct Lap {
    qint64 number = 0;
    double split = 0;
    double total = 0;
    bool operator==(const Lap&) const = default;
};

namespace LapMath {

struct Extremes {
    qint64 best = 0;
    qint64 worst = 0;
    bool operator==(const Extremes&) const = default;
};

// Numbered from 1; each split is its total minus the previous one.
QList<Lap> laps(const QList<double>& totals);
// The laps with the smallest and the largest split, the earlier on ties; none below two laps.
std::optional<Extremes> extremes(const QList<Lap>& laps);

} // namespace LapMath
