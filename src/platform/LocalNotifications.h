#pragma once

#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace platform {

// Notifications shown at once by the desktop, outside the program's windows.
class LocalNotifications {
public:
    virtual ~LocalNotifications() = default;

    // Shows a notification with title and body (a plain text, shown as typed). done is called
    // on the main thread, unless context is gone by then, with whether a notification server
    // took it.
    virtual void post(const QString& title, const QString& body, QObject* context, std::function<void(bool shown)> done) = 0;

    static std::shared_ptr<LocalNotifications> createDefault();
};

// The body as a server that renders markup must receive it to show the plain text.
QString escapeNotificationMarkup(const QString& body);

} // namespace platform
