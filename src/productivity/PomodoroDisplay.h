#pragma once

#include "productivity/PomodoroEngine.h"

#include <QString>

namespace PomodoroDisplay {

// "Session N of 4" during focus, else the break's name.
QString headline(PomodoroPhase phase, qint64 completedFocus);
// "No sessions yet today", "1 session today", "2 sessions today".
QString todayText(qint64 count);

} // namespace PomodoroDisplay
