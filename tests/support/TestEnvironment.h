#pragma once

#include <QString>

namespace testing::orvinta {

// The temporary home every test process runs in: HOME and the XDG folders point below it.
QString homeDir();
// The source tree (for fixtures) and the build tree (for helper programs).
QString sourceDir();
QString binaryDir();
// A file path below folder in the temporary home, named after the running test, with no file
// there yet: a settings file of the test's own.
QString freshPath(const QString& folder);
// Pumps the event loop until pred holds or timeoutMs passes; returns pred's last value.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

} // namespace testing::orvinta
