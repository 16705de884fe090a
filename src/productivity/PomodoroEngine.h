#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

enum class PomodoroPhase { Focus, ShortBreak, LongBreak };

namespace PomodoroPhases {
QString toRaw(PomodoroPhase phase);
// "Focus", "Short break", "Long break".
QString title(PomodoroPhase phase);
} // namespace PomodoroPhases

enum class PomodoroPreset { Classic, Extended, Deep };

namespace PomodoroPresets {
QList<PomodoroPreset> allCases();
QString toRaw(PomodoroPreset preset);
// Exact, case-sensitive.
std::optional<PomodoroPreset> fromRaw(const QString& raw);
// The phase's length in seconds, and the same in whole minutes.
double duration(PomodoroPreset preset, PomodoroPhase phase);
qint64 minutes(PomodoroPreset preset, PomodoroPhase phase);
} // namespace PomodoroPresets

// Focus phases and breaks timed by a preset; changes only when called with an explicit now.
// running is true exactly while endDate is set.
struct PomodoroEngine {
    PomodoroPreset preset = PomodoroPreset::Classic;
    PomodoroPhase phase = PomodoroPhase::Focus;
    qint64 completedFocus = 0;
    bool running = false;
    std::optional<QDateTime> endDate;
    double pausedRemaining = 1500;

    bool operator==(const PomodoroEngine&) const = default;

    double remaining(const QDateTime& at) const;
    // The part of the phase that has passed, 0…1.
    double progress(const QDateTime& at) const;
    void startPause(const QDateTime& now);
    // The next phase, waiting at its full length; nothing is counted.
    void skip();
    // Ends the phase once now reaches endDate; returns the phase that ended.
    std::optional<PomodoroPhase> tick(const QDateTime& now);
    // The first focus phase, waiting, with no sessions counted; the preset stays.
    void reset();
    // Only while not running: the same phase, waiting at the new preset's length.
    void setPreset(PomodoroPreset newPreset);

private:
    void wait(PomodoroPhase next);
};
