#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace testing::orvinta {

class DBusSession;

// A media player on a private session bus: registers org.mpris.MediaPlayer2.<name>, serves the
// player interface with settable state, and records every method called on it. Play, Pause and
// PlayPause change the status and SetPosition and Seek the position, as a real player would, and
// every change is announced on the bus (PropertiesChanged, or Seeked for a position).
// Serves calls from the thread that made it, so keep that thread's event loop running.
class FakeMprisPlayer : public QObject {
    Q_OBJECT
public:
    FakeMprisPlayer(DBusSession& session, const QString& name);
    // On a connection of the caller's own (a player in a process of its own).
    FakeMprisPlayer(QDBusConnection connection, const QString& name);
    ~FakeMprisPlayer() override;

    bool isRegistered() const { return m_registered; }
    QString busName() const { return m_busName; }

    // Sets xesam:title, xesam:artist (one entry), xesam:album, mpris:length, mpris:trackid
    // and, when not empty, mpris:artUrl.
    void setTrack(const QString& title, const QString& artist, const QString& album, qint64 lengthUs,
        const QString& artUrl = {}, const QString& trackId = "/org/orvinta/track/1");
    void setMetadata(const QVariantMap& metadata);
    void setPlaybackStatus(const QString& status);
    void setPosition(qint64 us);
    void setRate(double rate);
    // Announces properties of the player interface as changed, with their values.
    void announce(const QVariantMap& changed);
    // Every method call answers with an error from now on.
    void setFailing(bool failing) { m_failing = failing; }

    const QVariantMap& metadata() const { return m_metadata; }
    QString playbackStatus() const { return m_status; }
    qint64 position() const { return m_position; }
    double rate() const { return m_rate; }
    // "Play", "PlayPause", "SetPosition /org/orvinta/track/1 65000000", "Seek -2000000", …
    QStringList calls() const { return m_calls; }

private:
    friend class FakeMprisPlayerAdaptor;
    // Records the call; false (and an error reply sent) when failing.
    bool accept(const QString& call, const QDBusMessage& message);
    void announceSeek();

    QDBusConnection m_connection;
    QString m_busName;
    bool m_registered = false;
    bool m_failing = false;
    QVariantMap m_metadata;
    QString m_status = "Stopped";
    qint64 m_position = 0;
    double m_rate = 1.0;
    QStringList m_calls;
};

} // namespace testing::orvinta
