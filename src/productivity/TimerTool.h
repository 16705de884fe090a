#pragma once

#include "app/Tool.h"

// Countdown, stopwatch and pomodoro with the water counter: "timer_tool", "Timers".
namespace TimerTool {
AnyTool make();
}
