/*
 * Gets the computer's position from GeoClue through asynchronous D-Bus calls. startUpdating
 * obtains a client object, onClient configures and starts it, and each LocationUpdated signal
 * leads through readLocation to locationsUpdated. Answers may arrive after updating has stopped,
 * so m_attempt is raised at each start and stop, and the callbacks drop answers that belong to an
 * older value. checkService asks separately, with a counter of its own, whether the service
 * exists. Of the status, only a granted position is remembered between launches.
 */
#include "platform/Defaults.h"
#include "platform/Location.h"
#include "platform/MainQueue.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>
#include <cmath>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.GeoClue2");
const QString kManagerPath = QStringLiteral("/org/freedesktop/GeoClue2/Manager");
const QString kManager = QStringLiteral("org.freedesktop.GeoClue2.Manager");
const QString kClient = QStringLiteral("org.freedesktop.GeoClue2.Client");
const QString kLocation = QStringLiteral("org.freedesktop.GeoClue2.Location");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// Remembers that a position once came, so a later launch asks by itself.
const QString kGrantedKey = QStringLiteral("location_granted");
// GeoClue's accuracy levels: 5 is a neighbourhood, about a kilometre.
constexpr uint kNeighbourhood = 5;
// The bus itself answers whether a name is there; one that takes longer is taken as no answer.
constexpr int kBusCallTimeoutMs = 3000;

} // namespace

Location::Location(QDBusConnection bus, Defaults& defaults, QString desktopId, int fixTimeoutMs, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_defaults(defaults)
    , m_desktopId(std::move(desktopId))
{
    // Set directly rather than through setStatus, which would write the stored value again and
    // emit a signal during construction.
    if (m_defaults.boolValue(kGrantedKey, false))
        m_status = authorizedAlways;
    m_fixTimer.setSingleShot(true);
    m_fixTimer.setInterval(fixTimeoutMs);
    connect(&m_fixTimer, &QTimer::timeout, this, [this] {
        // Only reports the delay: updating goes on, and a position that comes later is still
        // delivered.
        if (m_updating)
            emit failed(QStringLiteral("No position arrived in time."));
    });
}

Location::~Location()
{
    stopUpdating();
}

void Location::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    // Any status but the granted one removes the key, so a refusal is not carried over to the next
    // launch.
    if (status == authorizedAlways)
        m_defaults.setBool(kGrantedKey, true);
    else
        m_defaults.remove(kGrantedKey);
    emit statusChanged(status);
}

void Location::startUpdating()
{
    // A second call while updating neither opens another attempt nor restarts the timer.
    if (m_updating)
        return;
    m_updating = true;
    const quint64 attempt = ++m_attempt;
    // Runs from here, so the limit covers getting the client and starting it as well as waiting
    // for the first position.
    m_fixTimer.start();
    if (!m_bus.isConnected()) {
        // A call on a bus that is not there is never answered: no bus is no location service.
        // Said a turn later, as a service's answer would be, never from inside this call.
        MainQueue::after(0, this, [this, attempt] {
            if (attempt == m_attempt && m_updating)
                onError(QStringLiteral("org.freedesktop.DBus.Error.Disconnected"), m_bus.lastError().message());
        });
        return;
    }
    // The client of an earlier attempt is used again; its signal was connected when the path was
    // first stored.
    if (!m_clientPath.isEmpty()) {
        onClient(m_clientPath);
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManager, QStringLiteral("GetClient"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, attempt](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (attempt != m_attempt || !m_updating)
            return;
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            onError(reply.error().name(), reply.error().message());
            return;
        }
        // Stored before onClient runs, because setClientProperty sends to m_clientPath.
        m_clientPath = reply.value().path();
        // Matched by the client's own path rather than by the service's name: a match on a name
        // makes Qt ask the bus for its owner and wait for the answer.
        m_bus.connect(QString(), m_clientPath, kClient, QStringLiteral("LocationUpdated"), this,
            SLOT(onLocationUpdated(QDBusObjectPath, QDBusObjectPath)));
        onClient(m_clientPath);
    });
}

void Location::checkService()
{
    // A newer check makes the answers to older ones void, so overlapping checks report only the
    // latest.
    const quint64 check = ++m_check;
    auto answer = [this, check](bool available) {
        if (check != m_check)
            return;
        // Only absence changes the status: that the service exists says nothing about whether it
        // will give a position.
        if (!available)
            setStatus(restricted);
        emit serviceChecked(available);
    };
    if (!m_bus.isConnected()) {
        // Said a turn later, as the bus's answer would be.
        MainQueue::after(0, this, [answer] { answer(false); });
        return;
    }
    // Running now, or started by the bus when first asked for.
    const auto busCall = [this](const QString& method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), method);
        call.setArguments(arguments);
        return new QDBusPendingCallWatcher(m_bus.asyncCall(call, kBusCallTimeoutMs), this);
    };
    auto* owned = busCall(QStringLiteral("NameHasOwner"), { kService });
    connect(owned, &QDBusPendingCallWatcher::finished, this, [this, answer, busCall](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<bool> running = *w;
        // A name without an owner may still be one the bus can start, so a "no" or an error here
        // leads to the second question.
        if (!running.isError() && running.value()) {
            answer(true);
            return;
        }
        auto* activatable = busCall(QStringLiteral("ListActivatableNames"), {});
        connect(activatable, &QDBusPendingCallWatcher::finished, this, [answer](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<QStringList> names = *w;
            // An error counts as unavailable.
            answer(!names.isError() && names.value().contains(kService));
        });
    });
}

void Location::setClientProperty(const QString& name, const QVariant& value)
{
    QDBusMessage set = QDBusMessage::createMethodCall(kService, m_clientPath, kProperties, QStringLiteral("Set"));
    // Set expects its value as a D-Bus variant. Without the QDBusVariant wrapper Qt would send the
    // bare string or number, and the signature would not match.
    set << kClient << name << QVariant::fromValue(QDBusVariant(value));
    m_bus.asyncCall(set);
}

void Location::onClient(const QString& path)
{
    // Neither answer is awaited: D-Bus keeps the order of messages from one sender to one
    // receiver, so both properties arrive before Start.
    setClientProperty(QStringLiteral("DesktopId"), m_desktopId);
    // kNeighbourhood is a uint so that it travels as an unsigned D-Bus integer; an int would go
    // out as another type.
    setClientProperty(QStringLiteral("RequestedAccuracyLevel"), QVariant::fromValue(kNeighbourhood));
    const quint64 attempt = m_attempt;
    const QDBusMessage start = QDBusMessage::createMethodCall(kService, path, kClient, QStringLiteral("Start"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(start), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, attempt](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (attempt != m_attempt || !m_updating)
            return;
        const QDBusPendingReply<> reply = *w;
        // Success needs no action, since positions are announced by LocationUpdated.
        if (reply.isError())
            onError(reply.error().name(), reply.error().message());
    });
}

// Ends the attempt and sorts the error: no service or no bus gives restricted, a refusal gives
// denied, and anything else is passed on through failed with the status left alone.
void Location::onError(const QString& name, const QString& message)
{
    const bool noService = name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
        || name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject")
        || name == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
    const bool refused = name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied");
    // Comes before the signals, so that a listener calling startUpdating from its handler begins a
    // new attempt instead of being turned away by m_updating.
    stopUpdating();
    if (noService || refused) {
        const Status status = noService ? restricted : denied;
        // A new attempt that ends as the last one did is still news to whoever waits for it.
        if (status == m_status)
            emit statusChanged(status);
        else
            setStatus(status);
    } else {
        emit failed(message.isEmpty() ? name : message);
    }
}

void Location::onLocationUpdated(const QDBusObjectPath&, const QDBusObjectPath& newPath)
{
    // The signal stays connected after stopUpdating, so a late one has to be ignored here.
    if (m_updating)
        readLocation(newPath.path());
}

void Location::readLocation(const QString& path)
{
    // GetAll fetches latitude and longitude in one answer, so the pair belongs together.
    QDBusMessage getAll = QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("GetAll"));
    getAll << kLocation;
    const quint64 attempt = m_attempt;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(getAll), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, attempt](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (attempt != m_attempt || !m_updating)
            return;
        const QDBusPendingReply<QVariantMap> reply = *w;
        // Not reported: if no position has come yet, the timer is still running and will report
        // the failure.
        if (reply.isError())
            return;
        const QVariantMap properties = reply.value();
        bool latOk = false;
        bool lonOk = false;
        const double lat = properties.value(QStringLiteral("Latitude")).toDouble(&latOk);
        const double lon = properties.value(QStringLiteral("Longitude")).toDouble(&lonOk);
        // isfinite is needed besides the ranges, because NaN compares false with everything and
        // would pass both limits. Exactly 90 and 180 degrees are accepted.
        if (!latOk || !lonOk || !std::isfinite(lat) || !std::isfinite(lon) || std::abs(lat) > 90 || std::abs(lon) > 180)
            return;
        // The first usable position ends the time limit for this attempt; later pauses between
        // positions are not failures.
        m_fixTimer.stop();
        emit locationsUpdated({ { lat, lon } });
        setStatus(authorizedAlways);
    });
}

void Location::stopUpdating()
{
    m_fixTimer.stop();
    if (!m_updating)
        return;
    m_updating = false;
    // Makes the answers to calls still under way count as old, even if updating starts again
    // before they arrive.
    ++m_attempt;
    // The path is kept for the next start. While GetClient is unanswered there is no client to
    // stop yet.
    if (!m_clientPath.isEmpty())
        m_bus.asyncCall(QDBusMessage::createMethodCall(kService, m_clientPath, kClient, QStringLiteral("Stop")));
}

bool Location::openPrivacySettings()
{
    // A fixed program and argument list: nothing of the user's reaches a command line.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    if (program.isEmpty())
        return false;
    // True means that the program was started, not that the page is showing.
    return QProcess::startDetached(program, { QStringLiteral("location") });
}

} // namespace platform
