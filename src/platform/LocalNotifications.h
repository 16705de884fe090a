#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace platform {

// What a notification asks of the server's sound: nothing said, the theme's message sound
// ("message-new-instant"), or silence.
enum class NotificationSound { Unspecified, Default, None };

// Notifications shown by the desktop, outside the program's windows: at once, or repeating on a
// fixed cadence while the program runs (kept across restarts).
class LocalNotifications {
public:
    struct Repeating {
        QString identifier;
        QString title;
        QString body;
        NotificationSound sound = NotificationSound::Unspecified;
        double intervalSeconds = 0;
        // When it was added; it fires at every whole interval after this.
        QDateTime anchor;
    };

    virtual ~LocalNotifications() = default;

    // Shows a notification with title and body (a plain text, shown as typed). done is called
    // on the main thread, unless context is gone by then, with whether a notification server
    // took it.
    virtual void post(const QString& title, const QString& body, QObject* context, std::function<void(bool shown)> done,
        NotificationSound sound = NotificationSound::Unspecified)
        = 0;

    // Whether notifications can be shown: granted when a notification server answers. done is
    // called on the main thread, unless context is gone by then.
    virtual void requestAuthorization(QObject* context, std::function<void(bool granted)> done) = 0;

    // Replaces any request with this identifier by one that shows title and body every
    // intervalSeconds from now. It is kept in the data folder and re-armed on its cadence at the
    // next launch; nothing fires while the program is not running.
    virtual void addRepeating(const QString& identifier, const QString& title, const QString& body,
        NotificationSound sound, double intervalSeconds)
        = 0;
    virtual void removePending(const QString& identifier) = 0;
    virtual QList<Repeating> pending() const = 0;

    static std::shared_ptr<LocalNotifications> createDefault();
};

// The body as a server that renders markup must receive it to show the plain text.
QString escapeNotificationMarkup(const QString& body);

} // namespace platform
