/*
 * Turns a phase and session counts into the short texts shown to the user.
 */
#include "productivity/PomodoroDisplay.h"

namespace PomodoroDisplay {

QString headline(PomodoroPhase phase, qint64 completedFocus)
{
    // The number wraps after four: 3 completed shows session 4, 4 completed shows session 1.
    if (phase == PomodoroPhase::Focus)
        return QStringLiteral("Session %1 of 4").arg(completedFocus % 4 + 1);
    return PomodoroPhases::title(phase);
}

QString todayText(qint64 count)
{
    if (count == 0)
        return QStringLiteral("No sessions yet today");
    return QString::number(count) + (count == 1 ? QStringLiteral(" session today") : QStringLiteral(" sessions today"));
}

} // namespace PomodoroDisplay
