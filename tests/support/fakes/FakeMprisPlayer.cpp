#include "support/fakes/FakeMprisPlayer.h"

#include "support/DBusSession.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>

namespace testing::orvinta {

class FakeMprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(bool CanControl READ yes)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ yes)
    Q_PROPERTY(bool CanGoNext READ yes)
    Q_PROPERTY(bool CanGoPrevious READ yes)
public:
    explicit FakeMprisPlayerAdaptor(FakeMprisPlayer* player)
        : QDBusAbstractAdaptor(player)
        , m_player(player)
    {
    }

    QString playbackStatus() const { return m_player->m_status; }
    QVariantMap metadata() const { return m_player->m_metadata; }
    qlonglong position() const { return m_player->m_position; }
    double rate() const { return m_player->m_rate; }
    bool yes() const { return true; }

public slots:
    void Play(const QDBusMessage& m)
    {
        if (m_player->accept("Play", m))
            m_player->setPlaybackStatus("Playing");
    }
    void Pause(const QDBusMessage& m)
    {
        if (m_player->accept("Pause", m))
            m_player->setPlaybackStatus("Paused");
    }
    void PlayPause(const QDBusMessage& m)
    {
        if (m_player->accept("PlayPause", m))
            m_player->setPlaybackStatus(m_player->m_status == "Playing" ? "Paused" : "Playing");
    }
    void Stop(const QDBusMessage& m)
    {
        if (m_player->accept("Stop", m))
            m_player->setPlaybackStatus("Stopped");
    }
    void Next(const QDBusMessage& m) { m_player->accept("Next", m); }
    void Previous(const QDBusMessage& m) { m_player->accept("Previous", m); }
    void Seek(qlonglong offset, const QDBusMessage& m)
    {
        if (m_player->accept(QString("Seek %1").arg(offset), m))
            m_player->setPosition(qMax<qint64>(0, m_player->m_position + offset));
    }
    void SetPosition(const QDBusObjectPath& track, qlonglong position, const QDBusMessage& m)
    {
        if (m_player->accept(QString("SetPosition %1 %2").arg(track.path()).arg(position), m))
            m_player->setPosition(position);
    }

private:
    FakeMprisPlayer* m_player;
};

FakeMprisPlayer::FakeMprisPlayer(DBusSession& session, const QString& name)
    : FakeMprisPlayer(session.connection("fake-mpris-" + name), name)
{
}

FakeMprisPlayer::FakeMprisPlayer(QDBusConnection connection, const QString& name)
    : m_connection(std::move(connection))
    , m_busName("org.mpris.MediaPlayer2." + name)
{
    new FakeMprisPlayerAdaptor(this);
    m_registered = m_connection.isConnected()
        && m_connection.registerObject("/org/mpris/MediaPlayer2", this, QDBusConnection::ExportAdaptors)
        && m_connection.registerService(m_busName);
}

FakeMprisPlayer::~FakeMprisPlayer()
{
    if (m_registered) {
        m_connection.unregisterService(m_busName);
        m_connection.unregisterObject("/org/mpris/MediaPlayer2");
    }
}

void FakeMprisPlayer::setTrack(const QString& title, const QString& artist, const QString& album, qint64 lengthUs,
    const QString& artUrl, const QString& trackId)
{
    m_metadata = {
        { "xesam:title", title },
        { "xesam:artist", QStringList { artist } },
        { "xesam:album", album },
        { "mpris:length", QVariant::fromValue(qlonglong(lengthUs)) },
        { "mpris:trackid", QVariant::fromValue(QDBusObjectPath(trackId)) },
    };
    if (!artUrl.isEmpty())
        m_metadata.insert("mpris:artUrl", artUrl);
    announce({ { "Metadata", m_metadata } });
}

void FakeMprisPlayer::setMetadata(const QVariantMap& metadata)
{
    m_metadata = metadata;
    announce({ { "Metadata", m_metadata } });
}

void FakeMprisPlayer::setPlaybackStatus(const QString& status)
{
    m_status = status;
    announce({ { "PlaybackStatus", m_status } });
}

void FakeMprisPlayer::setPosition(qint64 us)
{
    m_position = us;
    announceSeek();
}

void FakeMprisPlayer::setRate(double rate)
{
    m_rate = rate;
    announce({ { "Rate", m_rate } });
}

void FakeMprisPlayer::announce(const QVariantMap& changed)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties", "PropertiesChanged");
    signal << QString("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    m_connection.send(signal);
}

void FakeMprisPlayer::announceSeek()
{
    QDBusMessage signal
        = QDBusMessage::createSignal("/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player", "Seeked");
    signal << QVariant::fromValue(qlonglong(m_position));
    m_connection.send(signal);
}

bool FakeMprisPlayer::accept(const QString& call, const QDBusMessage& message)
{
    m_calls << call;
    if (!m_failing)
        return true;
    message.setDelayedReply(true);
    m_connection.send(message.createErrorReply(QDBusError::Failed, "refused"));
    return false;
}

} // namespace testing::orvinta

#include "FakeMprisPlayer.moc"
