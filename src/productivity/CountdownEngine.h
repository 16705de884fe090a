#pragma once

#include <QDateTime>
#include <optional>

// A countdown of a chosen length; running is true exactly while endDate is set.
struct CountdownEngine {
    double total = 600;
    bool running = false;
    std::optional<QDateTime> endDate;
    double pausedRemaining = 600;

    bool operator==(const CountdownEngine&) const = default;

    double remaining(const QDateTime& at) const;
    double progress(const QDateTime& at) const;
    // Starting needs time left; a paused countdown at 0 waits for a reset or a new length.
    void startPause(const QDateTime& now);
    // True when the countdown just ended; it then waits at its full length.
    bool tick(const QDateTime& now);
    void reset();
    // Only while not running: minutes raised to 1 and capped at 600.
    void setLengthMinutes(qint64 minutes);
};
