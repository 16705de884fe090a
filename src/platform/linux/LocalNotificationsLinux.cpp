/*
 * Shows desktop notifications through the notification server on the session bus, once or at a
 * fixed interval. A post is two chained calls: the server's capabilities decide how the body is
 * written, then the notification itself is sent, and the outcome goes back through a callback.
 * Repeating requests are kept in a map with one single-shot timer each; when a timer fires, the
 * request is posted and the timer is set for the next due time. Adding or removing a request
 * rewrites the file, from which the constructor arms the requests again at the next start.
 */
#include "platform/LocalNotifications.h"

#include "platform/Bus.h"
#include "platform/Clock.h"
#include "platform/JsonFileStore.h"
#include "platform/Paths.h"

#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <climits>
#include <cmath>
#include <map>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// A call to the notification server. Sent as a message rather than through a generated proxy,
// whose making asks the bus for the server's owner and waits for the answer.
QDBusMessage method(const QString& name)
{
    return QDBusMessage::createMethodCall(kService, kPath, kService, name);
}

// A server started on demand by the first call may take a while to answer; nothing waits for it.
constexpr int kServerTimeoutMs = 10000;

bool answered(const QDBusMessage& reply, const char* signature)
{
    return reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String(signature);
}

// Unspecified gives no hint at all, which leaves the choice of sound to the server.
QVariantMap soundHints(NotificationSound sound)
{
    switch (sound) {
    case NotificationSound::Default:
        return { { QStringLiteral("sound-name"), QStringLiteral("message-new-instant") } };
    case NotificationSound::None:
        return { { QStringLiteral("suppress-sound"), true } };
    case NotificationSound::Unspecified:
        break;
    }
    return {};
}

QString soundToRaw(NotificationSound sound)
{
    switch (sound) {
    case NotificationSound::Default:
        return QStringLiteral("default");
    case NotificationSound::None:
        return QStringLiteral("none");
    case NotificationSound::Unspecified:
        break;
    }
    return QStringLiteral("unspecified");
}

NotificationSound soundFromRaw(const QString& raw)
{
    if (raw == QLatin1String("default"))
        return NotificationSound::Default;
    if (raw == QLatin1String("none"))
        return NotificationSound::None;
    return NotificationSound::Unspecified;
}

// The lower bound keeps the step in nextFire at 1000 ms or more, so it never divides by zero; the
// finite test turns away NaN and infinity before they are rounded. The upper bound is 366 days,
// 31622400 seconds.
bool usableInterval(double seconds)
{
    return std::isfinite(seconds) && seconds >= 1 && seconds <= 366.0 * 86400;
}

// The first instant anchor + k × interval (k ≥ 1) that lies after now.
QDateTime nextFire(const QDateTime& anchor, double intervalSeconds, const QDateTime& now)
{
    const qint64 step = qint64(std::llround(intervalSeconds * 1000));
    const qint64 since = anchor.msecsTo(now);
    // With a 60 s interval and now 150 s after the anchor, 150000 / 60000 gives 2, so k is 3 and
    // the result is 180 s. Exactly at 120 s it is also 180 s, as the result must lie after now. An
    // anchor still ahead, as after the clock was set back, gives k = 1.
    const qint64 k = since < 0 ? 1 : since / step + 1;
    return anchor.addMSecs(k * step);
}

// org.freedesktop.Notifications on the session bus. A server that answers GetCapabilities is
// the permission to post; its capabilities say whether the body is read as markup. Repeating
// requests live in notifications.json of the data folder and are timed here.
class FreedesktopNotifications : public LocalNotifications {
public:
    explicit FreedesktopNotifications(const QString& file)
        : m_file(file)
    {
        const auto loaded = m_file.load();
        for (const QJsonValue& v : loaded.document.array()) {
            const QJsonObject o = v.toObject();
            Repeating r { o.value(QStringLiteral("identifier")).toString(), o.value(QStringLiteral("title")).toString(),
                o.value(QStringLiteral("body")).toString(), soundFromRaw(o.value(QStringLiteral("sound")).toString()),
                o.value(QStringLiteral("interval")).toDouble(),
                QDateTime::fromMSecsSinceEpoch(qint64(o.value(QStringLiteral("anchor")).toDouble()), QTimeZone::utc()) };
            // Entries without an identifier or with an interval out of range are skipped. The
            // saved anchor is kept, so showings stay on the same beat across restarts, and those
            // missed in between are not made up.
            if (!r.identifier.isEmpty() && usableInterval(r.intervalSeconds))
                arm(r);
        }
    }

    void post(const QString& title, const QString& body, QObject* context, std::function<void(bool)> done,
        NotificationSound sound) override
    {
        QPointer<QObject> guard(context);
        // Tells a caller that gave no context, who still gets the outcome, from one whose context
        // has since been destroyed, who does not.
        const bool watched = context != nullptr;
        auto finish = [guard, watched, done](bool shown) {
            if ((!watched || guard) && done)
                done(shown);
        };
        const QVariantMap hints = soundHints(sound);
        const QDBusConnection bus = Bus::session();
        // Not tied to context: a notification asked for is shown even when its asker is gone.
        Bus::call(bus, method(QStringLiteral("GetCapabilities")), nullptr,
            [bus, title, body, hints, finish](const QDBusMessage& capabilities) {
                if (!answered(capabilities, "as")) {
                    finish(false);
                    return;
                }
                // Escaping is only for a server that reads markup; another would show the escapes
                // as plain text.
                const QString text = capabilities.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"))
                    ? escapeNotificationMarkup(body)
                    : body;
                QDBusMessage notify = method(QStringLiteral("Notify"));
                // In order: program name, id to replace (0 for a new notification), icon, title,
                // body, actions, hints and expiry, where -1 leaves the time to the server. The 0u
                // matters: the id has to go out as an unsigned integer.
                notify << QStringLiteral("Orvinta") << 0u << QString() << title << text << QStringList() << hints << -1;
                Bus::call(
                    bus, notify, nullptr, [finish](const QDBusMessage& sent) { finish(answered(sent, "u")); },
                    kServerTimeoutMs);
            },
            kServerTimeoutMs);
    }

    void requestAuthorization(QObject* context, std::function<void(bool)> done) override
    {
        Bus::call(Bus::session(), method(QStringLiteral("GetServerInformation")), context,
            [done](const QDBusMessage& reply) {
                if (done)
                    done(answered(reply, "ssss"));
            },
            kServerTimeoutMs);
    }

    void addRepeating(const QString& identifier, const QString& title, const QString& body, NotificationSound sound,
        double intervalSeconds) override
    {
        if (identifier.isEmpty() || !usableInterval(intervalSeconds))
            return;
        // An earlier request with the same identifier is replaced and its count starts anew: with
        // the anchor at the present, the first showing is due one interval from now.
        disarm(identifier);
        arm({ identifier, title, body, sound, intervalSeconds, Clock::currentTime() });
        store();
    }

    void removePending(const QString& identifier) override
    {
        if (disarm(identifier))
            store();
    }

    QList<Repeating> pending() const override
    {
        QList<Repeating> out;
        for (const auto& [id, armed] : m_armed)
            out << armed.request;
        return out;
    }

private:
    struct Armed {
        Repeating request;
        std::unique_ptr<QTimer> timer;
        // The instant the last showing was due; the next one lies after it even when the timer
        // fired a little early.
        QDateTime lastDue;
        QDateTime nextDue;
    };

    void arm(const Repeating& r)
    {
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QTimer* t = timer.get();
        const QString id = r.identifier;
        QObject::connect(t, &QTimer::timeout, t, [this, id] { fire(id); });
        // The entry has to be in the map before schedule runs, which looks it up by id and throws
        // if it is absent.
        m_armed[id] = Armed { r, std::move(timer), {}, {} };
        schedule(id);
    }

    void schedule(const QString& id)
    {
        Armed& a = m_armed.at(id);
        const QDateTime now = Clock::currentTime();
        // If a showing due at 12:00:00.000 fires at 11:59:59.998, counting from now would pick
        // 12:00:00.000 again and show it twice; counting from lastDue moves on.
        const QDateTime from = a.lastDue.isValid() ? std::max(now, a.lastDue) : now;
        a.nextDue = nextFire(a.request.anchor, a.request.intervalSeconds, from);
        a.timer->start(int(std::clamp<qint64>(now.msecsTo(a.nextDue), 0, INT_MAX)));
    }

    void fire(const QString& id)
    {
        const auto it = m_armed.find(id);
        if (it == m_armed.end())
            return;
        it->second.lastDue = it->second.nextDue;
        const Repeating r = it->second.request;
        post(r.title, r.body, nullptr, {}, r.sound);
        schedule(id);
    }

    // Erasing the entry destroys its timer, so it fires no more; the result tells whether there
    // was an entry to erase.
    bool disarm(const QString& id)
    {
        return m_armed.erase(id) > 0;
    }

    // Writes the whole list anew. Due times are left out, since they follow from anchor and
    // interval.
    void store()
    {
        QJsonArray array;
        for (const auto& [id, armed] : m_armed) {
            const Repeating& r = armed.request;
            array.append(QJsonObject {
                { QStringLiteral("identifier"), r.identifier },
                { QStringLiteral("title"), r.title },
                { QStringLiteral("body"), r.body },
                { QStringLiteral("sound"), soundToRaw(r.sound) },
                { QStringLiteral("interval"), r.intervalSeconds },
                { QStringLiteral("anchor"), double(r.anchor.toMSecsSinceEpoch()) },
            });
        }
        m_file.save(QJsonDocument(array));
    }

    JsonFileStore m_file;
    std::map<QString, Armed> m_armed;
};

} // namespace

std::shared_ptr<LocalNotifications> LocalNotifications::createDefault()
{
    return std::make_shared<FreedesktopNotifications>(Paths::dataDir() + QStringLiteral("/notifications.json"));
}

} // namespace platform
