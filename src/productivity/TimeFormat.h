#pragma once

#include <QString>

// Seconds as timer texts. Negative and non-finite values read as 0.
namespace TimeFormat {

// Rounded up to whole seconds: "25:00", "1:30:00".
QString clock(double seconds);
// Rounded down to hundredths: "01:01.23", "1:00:00.00".
QString stopwatch(double seconds);

} // namespace TimeFormat
