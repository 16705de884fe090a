#pragma once

#include <QObject>
#include <QUrl>
#include <functional>

namespace platform {

// Hands an address to the desktop's program for it (browser, mail program, file manager) and
// reports whether that worked, so a failure can be told to the user instead of passing in silence.
namespace UrlOpener {

// done(true) once the desktop's opener succeeded, or once it has been running for a while (it
// then runs the program it started itself); done(false) when it is missing or gave up. done runs
// on the main thread, and not at all once context is gone.
void open(const QUrl& url, QObject* context, std::function<void(bool opened)> done);

} // namespace UrlOpener

} // namespace platform
