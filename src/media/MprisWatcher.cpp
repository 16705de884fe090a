#include "media/MprisWatcher.h"

#include "media/Mpris.h"

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QVariantMap>

namespace {

constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr char kPropertiesChanged[] = "PropertiesChanged";
constexpr char kSeeked[] = "Seeked";
// How long a silent player is waited for before it is read (and so asked) again.
constexpr int kAwaitMs = 60000;

} // namespace

MprisWatcher::MprisWatcher(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
{
}

MprisWatcher::~MprisWatcher()
{
    stop();
}

void MprisWatcher::start()
{
    if (m_watching || !m_bus.isConnected())
        return;
    m_watching = true;
    // A trailing "*" watches a name space with one match rule on the bus (arg0namespace), which
    // takes the name space without its final dot.
    m_names = new QDBusServiceWatcher(QString(Mpris::kPrefix).chopped(1) + "*", m_bus,
        QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_names, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { emit changed(); });
    // Every player, not just the one shown: a player that starts playing becomes the one shown.
    m_bus.connect(QString(), Mpris::kPath, kProperties, kPropertiesChanged, { Mpris::kPlayerInterface },
        QString(), this, SLOT(onPropertiesChanged(QDBusMessage)));
    m_bus.connect(QString(), Mpris::kPath, Mpris::kPlayerInterface, kSeeked, this, SLOT(onSeeked(QDBusMessage)));
}

void MprisWatcher::stop()
{
    if (!m_watching)
        return;
    m_watching = false;
    m_awaiting.clear();
    ++m_round;
    delete m_names;
    m_names = nullptr;
    m_bus.disconnect(QString(), Mpris::kPath, kProperties, kPropertiesChanged, { Mpris::kPlayerInterface },
        QString(), this, SLOT(onPropertiesChanged(QDBusMessage)));
    m_bus.disconnect(QString(), Mpris::kPath, Mpris::kPlayerInterface, kSeeked, this, SLOT(onSeeked(QDBusMessage)));
}

void MprisWatcher::awaitAnswer(const QStringList& busNames)
{
    if (!m_watching)
        return;
    for (const QString& name : busNames) {
        if (!name.startsWith(QLatin1String(Mpris::kPrefix)) || m_awaiting.contains(name))
            continue;
        m_awaiting.insert(name);
        QDBusMessage ask = QDBusMessage::createMethodCall(name, Mpris::kPath, kProperties, QStringLiteral("Get"));
        ask << QString(Mpris::kPlayerInterface) << QStringLiteral("PlaybackStatus");
        auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, kAwaitMs), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this, name, round = m_round](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            if (round != m_round)
                return;
            m_awaiting.remove(name);
            // Whatever the answer (or none after the long wait), a new reading shows where the
            // player stands, and asks again if it is still silent.
            emit changed();
        });
    }
}

bool MprisWatcher::mattersForReading(const QStringList& properties)
{
    static const QStringList shown { "PlaybackStatus", "Metadata", "Rate", "Position" };
    for (const QString& name : properties) {
        if (shown.contains(name))
            return true;
    }
    return false;
}

void MprisWatcher::onPropertiesChanged(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    if (!m_watching || args.size() < 3 || args.at(0).toString() != Mpris::kPlayerInterface)
        return;
    QStringList names = qdbus_cast<QVariantMap>(args.at(1)).keys();
    names += qdbus_cast<QStringList>(args.at(2));
    // Volume, shuffle and the like change nothing shown, and a volume drag sends many.
    if (mattersForReading(names))
        emit changed();
}

void MprisWatcher::onSeeked(const QDBusMessage&)
{
    if (m_watching)
        emit changed();
}
