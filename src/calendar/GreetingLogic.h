#pragma once

#include <QString>

// The Home tab's greeting line.
namespace GreetingLogic {

// The first piece of the name split at spaces (U+0020 only); empty when there is none.
QString firstName(const QString& fullName);

// "Good morning" (5–11), "Good afternoon" (12–16), "Good evening" (17–21), else "Hello"; then
// ", " and the first name when there is one, and "!".
QString line(int hour, const QString& fullName);

} // namespace GreetingLogic
