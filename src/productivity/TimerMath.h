#pragma once

#include <QDateTime>
#include <optional>

// Instant arithmetic the timer engines share, safe for any double.
namespace TimerMath {

// Seconds from a to b (negative when b is earlier).
double secondsBetween(const QDateTime& a, const QDateTime& b);
// Seconds from at until end (an absent end counts as at), never below 0.
double secondsLeft(const std::optional<QDateTime>& end, const QDateTime& at);
// t plus seconds; a non-finite or absurd length counts as 0.
QDateTime after(const QDateTime& t, double seconds);
// 1 − remaining / total within 0…1; 0 when total is not positive or the result is not a number.
double clampedProgress(double remaining, double total);
// Milliseconds until a time shown in whole seconds rounded up (TimeFormat::clock) shows another
// value; seconds falls while counting down and grows otherwise. One millisecond late, so the new
// value is there when asked; 1 to 1001.
qint64 msUntilNextSecond(double seconds, bool countingDown);

} // namespace TimerMath
