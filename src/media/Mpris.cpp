/*
 * Talks to MPRIS media players over D-Bus: it picks the player to show, reads its state, sends it
 * commands and derives names and app ids from bus names. activePlayer() yields a bus name, read()
 * turns that into a PlayerState, and setPosition() needs such a state for its track id and
 * position. Values arrive in differing D-Bus types, so small converters unwrap them and check the
 * type first. Every bus call blocks until a reply or a timeout, and no player state is remembered
 * between calls.
 */
#include "media/Mpris.h"

#include "app/DecimalText.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <cmath>

namespace Mpris {

namespace {

constexpr char kPlayerctld[] = "org.mpris.MediaPlayer2.playerctld";

QDBusMessage busCall(const QDBusConnection& bus, const QString& method, const QVariantList& args,
    int timeoutMs = kCallTimeoutMs)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method);
    message.setArguments(args);
    return bus.call(message, QDBus::Block, timeoutMs);
}

// Takes off one variant layer and returns other values unchanged, so callers need not know whether
// a value came wrapped.
QVariant unwrap(QVariant value)
{
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// A map can arrive still marshalled as a QDBusArgument, which QVariant::toMap() cannot open, hence
// the cast. Anything that is not a map gives an empty one, so callers look up keys without
// checking first.
QVariantMap toMap(const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

// Lists are joined, so the artists "A" and "B" read as "A, B". Types not handled here, numbers
// included, give an empty string rather than a converted one.
QString text(const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return qdbus_cast<QStringList>(value.value<QDBusArgument>()).join(", ");
    if (value.metaType() == QMetaType::fromType<QStringList>())
        return value.toStringList().join(", ");
    return value.metaType() == QMetaType::fromType<QString>() ? value.toString() : QString();
}

// A number of any D-Bus numeric type; none for other types and for non-finite values.
std::optional<double> number(const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const double d = value.toDouble();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// An absent result covers both an error reply and no reply at all; noAnswer, when given, tells a
// player that timed out from one that answered with an error.
std::optional<QVariant> property(const QDBusConnection& bus, const QString& busName, const QString& interface,
    const QString& name, bool* noAnswer = nullptr)
{
    QDBusMessage message
        = QDBusMessage::createMethodCall(busName, kPath, "org.freedesktop.DBus.Properties", "Get");
    message << interface << name;
    const QDBusMessage reply = bus.call(message, QDBus::Block, kCallTimeoutMs);
    if (noAnswer)
        *noAnswer = timedOut(reply);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return unwrap(reply.arguments().first());
}

// Microseconds for seconds; none when the value has no such form.
std::optional<qint64> micros(double seconds)
{
    // 62.5 s becomes 62500000. The limit lies just under the qint64 maximum of about 9.22e18, so
    // llround() cannot overflow, and checking the product also catches a finite input that
    // multiplies to infinity.
    const double us = seconds * 1e6;
    if (!std::isfinite(us) || std::fabs(us) > 9.0e18)
        return std::nullopt;
    return qint64(std::llround(us));
}

} // namespace

// A failed call gives an empty list, which callers cannot tell from a bus without players.
QStringList playerNames(const QDBusConnection& bus, int timeoutMs)
{
    QStringList players;
    const QDBusMessage reply = busCall(bus, "ListNames", {}, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return players;
    for (const QString& name : reply.arguments().first().toStringList()) {
        // playerctld registers under the player prefix as well but stands in for other players, so
        // listing it would show one of them twice.
        if (name.startsWith(kPrefix) && name != kPlayerctld)
            players << name;
    }
    return players;
}

// A failed call counts as no owner, which sends activePlayer() on to its own scan.
bool hasOwner(const QDBusConnection& bus, const QString& name)
{
    const QDBusMessage reply = busCall(bus, "NameHasOwner", { name });
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().first().toBool();
}

// Absent only when GetAll brings no usable reply. A missing property falls back instead: empty
// text, length and position 0, rate 1. With the separate Position request, one read can wait
// through two timeouts.
std::optional<PlayerState> read(const QDBusConnection& bus, const QString& busName)
{
    QDBusMessage message
        = QDBusMessage::createMethodCall(busName, kPath, "org.freedesktop.DBus.Properties", "GetAll");
    message << QString(kPlayerInterface);
    const QDBusMessage reply = bus.call(message, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariantMap properties = toMap(reply.arguments().first());

    PlayerState state;
    state.busName = busName;
    state.status = text(properties.value("PlaybackStatus"));
    const QVariantMap metadata = toMap(properties.value("Metadata"));
    state.hasMetadata = !metadata.isEmpty();
    state.title = flatten(text(metadata.value("xesam:title")));
    state.artist = flatten(text(metadata.value("xesam:artist")));
    state.album = flatten(text(metadata.value("xesam:album")));
    // Not flattened like the other texts, because setPosition() sends this id back and the player
    // compares it with its own.
    state.trackId = text(metadata.value("mpris:trackid"));
    state.artUrl = flatten(text(metadata.value("mpris:artUrl")));
    // MPRIS gives times in microseconds: 215000000 becomes 215.0 s. Negative lengths are raised to
    // 0.
    state.lengthSeconds = qMax(0.0, number(metadata.value("mpris:length")).value_or(0) / 1e6);
    state.rate = number(properties.value("Rate")).value_or(1);
    // Players need not announce position changes, so the cached GetAll value may be stale.
    std::optional<QVariant> position = property(bus, busName, kPlayerInterface, "Position");
    // The GetAll value serves only when the separate request failed; a reply that is not a number
    // counts as 0.
    state.positionSeconds
        = qMax(0.0, number(position ? *position : properties.value("Position")).value_or(0) / 1e6);
    return state;
}

// Only these two errors mean a silent player. One that has left the bus or rejects the request
// produces another error name and is not counted as silent.
bool timedOut(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ErrorMessage
        && (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")
            || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"));
}

// Takes the first name playerctld lists, whatever its status, since playerctld keeps the most
// recently active player first. Without a usable answer it asks each player in turn: the first one
// playing wins at once, otherwise the first paused one, otherwise the result is empty. With A
// paused, B silent and C playing, it returns C and appends B to silent. Players after C are not
// asked, so silent need not be complete.
QString activePlayer(const QDBusConnection& bus, QStringList* silent)
{
    if (hasOwner(bus, kPlayerctld)) {
        std::optional<QVariant> names
            = property(bus, kPlayerctld, "com.github.altdesktop.playerctld", "PlayerNames");
        if (names) {
            const QStringList list = names->metaType() == QMetaType::fromType<QDBusArgument>()
                ? qdbus_cast<QStringList>(names->value<QDBusArgument>())
                : names->toStringList();
            if (!list.isEmpty() && list.first().startsWith(kPrefix))
                return list.first();
        }
    }
    const QStringList players = playerNames(bus);
    QString paused;
    for (const QString& name : players) {
        bool noAnswer = false;
        const std::optional<QVariant> status = property(bus, name, kPlayerInterface, "PlaybackStatus", &noAnswer);
        if (noAnswer && silent)
            *silent << name;
        const QString value = status ? status->toString() : QString();
        if (value == "Playing")
            return name;
        if (value == "Paused" && paused.isEmpty())
            paused = name;
    }
    return paused;
}

// True means the player replied without an error, not that playback changed.
bool call(const QDBusConnection& bus, const QString& busName, const QString& method, const QVariantList& args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(busName, kPath, kPlayerInterface, method);
    message.setArguments(args);
    const QDBusMessage reply = bus.call(message, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool setPosition(const QDBusConnection& bus, const PlayerState& state, double seconds)
{
    const std::optional<qint64> target = micros(qMax(0.0, seconds));
    if (!target)
        return false;
    // SetPosition needs the track id as an object path, which must start with "/". Players ignore
    // the call when that track is no longer the current one, so a late request does not move the
    // next track.
    if (!state.trackId.isEmpty() && state.trackId.startsWith('/')) {
        return call(bus, state.busName, "SetPosition",
            { QVariant::fromValue(QDBusObjectPath(state.trackId)), QVariant::fromValue(*target) });
    }
    // Seek is relative, so the result is only as accurate as the position in state: from 40 s to
    // 62.5 s sends an offset of 22500000. Read the state shortly before calling.
    const std::optional<qint64> offset = micros(seconds - state.positionSeconds);
    return offset && call(bus, state.busName, "Seek", { QVariant::fromValue(*offset) });
}

QString playerName(const QString& busName)
{
    // sizeof counts the terminating zero of kPrefix, hence the - 1.
    const QString name = busName.startsWith(kPrefix) ? busName.mid(qsizetype(sizeof(kPrefix) - 1)) : busName;
    // Browsers and others register one name per process: "firefox.instance_1234".
    const qsizetype instance = name.indexOf(".instance");
    // Testing for > 0 keeps a name that begins with ".instance" from becoming empty.
    return instance > 0 ? name.left(instance) : name;
}

// Matches the whole name without regard to case, after the instance suffix is gone, so
// "Firefox.instance_1234" gives "org.mozilla.firefox". An unknown player gets its own name back in
// its original case, so the result is not necessarily a reverse-domain id.
QString appId(const QString& busName)
{
    const QString name = playerName(busName);
    const QString lower = name.toLower();
    static const QList<QPair<QString, QString>> known {
        { "spotify", "com.spotify.client" },
        { "firefox", "org.mozilla.firefox" },
        { "chromium", "com.google.Chrome" },
        { "chrome", "com.google.Chrome" },
        { "brave", "com.brave.Browser" },
        { "vivaldi", "com.vivaldi.Vivaldi" },
        { "opera", "com.operasoftware.Opera" },
        { "edge", "com.microsoft.edgemac" },
        { "microsoft-edge", "com.microsoft.edgemac" },
        { "zen", "app.zen-browser.zen" },
        { "rhythmbox", "org.gnome.Rhythmbox3" },
    };
    for (const auto& [bus, id] : known) {
        if (lower == bus)
            return id;
    }
    return name;
}

// Replaces one character with one space, so the length stays the same and "A\r\nB" ends up with
// two spaces. The result fits on a single line.
QString flatten(QString text)
{
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return text;
}

} // namespace Mpris
