#pragma once

#include "media/MusicLauncher.h"
#include "media/NowPlayingInfo.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class NowPlayingService;

// Play/pause, previous/next and seek over the now-playing service, and what the audio card shows
// of its reading. One per view; main thread.
class AudioViewModel : public QObject {
    Q_OBJECT
public:
    // The player controls the commands use. Everything but `preferred` runs on the media queue.
    struct Controls {
        std::function<std::optional<MusicLauncher::Player>()> preferred;
        std::function<MusicLauncher::Outcome()> startPlayback;
        std::function<bool()> anyRunning;
        std::function<bool(MusicLauncher::Skip)> skip;
        std::function<bool(double seconds)> seek;
        std::function<void(const QString& bundleID)> pause;
        std::function<void(const QString& bundleID)> resume;
        // One media-bridge command ("ov_toggle", "ov_next", "ov_prev", "ov_seek").
        std::function<void(const QString& command, const QMap<QString, QString>& env)> bridge;
        std::function<NowPlayingInfo()> bridgeInfo;
        // The pause between starting a player and reading what it plays.
        std::function<void()> settle;
        static Controls standard();
    };

    struct SecondLine {
        QString text;
        bool isNote = false;
    };

    explicit AudioViewModel(NowPlayingService& service, Controls controls = Controls::standard(),
        QObject* parent = nullptr);
    // Over the shared service and the real players.
    AudioViewModel();

    // One watcher of the now-playing service each.
    void start();
    void stop();

    void togglePlayPause();
    void skip(MusicLauncher::Skip direction);
    void seek(double seconds);

    const QString& note() const { return m_note; }
    NowPlayingService& service() const { return m_service; }
    const NowPlayingInfo& info() const;
    const QImage& artwork() const;

    // What the card shows.
    bool pausedWebSession() const;
    QString headline() const;
    std::optional<SecondLine> secondLine() const;
    bool showsProgress() const;
    // The cover, or a null image for the placeholder.
    QImage cover() const;
    QColor tint() const;
    // The track's position at `now`, extrapolated from the last reading.
    double position(const QDateTime& now) const;

signals:
    // The service published, or the note changed.
    void changed();

private:
    // The start attempt's outcome and the reading taken after it: the note says how it went.
    void startFinished(const MusicLauncher::Outcome& outcome, const NowPlayingInfo& fresh);
    void readingPublished();
    // Names the player that did not answer when the reading found no track for that reason.
    bool sayIfSilent(const NowPlayingInfo& fresh);
    void setNote(const QString& note);

    NowPlayingService& m_service;
    Controls m_controls;
    QString m_note;
    // The players the note says do not answer; it goes once none of them is silent any more.
    QStringList m_notAnswering;
    // A command was sent and no reading has come since.
    bool m_commandOut = false;
};
