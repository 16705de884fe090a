#pragma once

#include "app/AnswerGate.h"
#include "media/LyricsLogic.h"
#include "media/NowPlayingInfo.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QUrl>
#include <optional>

namespace platform {
struct HttpResponse;
}

// Looks up the lyrics of the playing track on LRCLIB and publishes what the expanded
// now-playing view shows for it. Also carries the flag by which the panel swaps the home tab
// for that view. Main thread only.
class LyricsService : public QObject {
    Q_OBJECT
public:
    struct State {
        enum class Kind { ready, idle, loading, failed };
        Kind kind = Kind::idle;
        LyricsLogic::Result result; // ready only

        static State ready(LyricsLogic::Result r) { return { Kind::ready, std::move(r) }; }
        static State idle() { return {}; }
        static State loading() { return { Kind::loading, {} }; }
        static State failed() { return { Kind::failed, {} }; }
        bool operator==(const State&) const = default;
    };

    // The service at https://<host> (the build's lyrics host), or at `override` when that is a
    // loopback address. Requests give up after timeoutMs.
    explicit LyricsService(const QUrl& override = {}, int timeoutMs = 12000);
    static LyricsService& shared();

    // Starts, reuses or skips a lookup for the playing track. Cheap to call again for the same
    // track: only its title, artist, album (not for web sessions) and length count.
    void update(const NowPlayingInfo& info);

    const State& state() const { return m_state; }
    const QString& shownKey() const { return m_shownKey; }
    bool expanded() const { return m_expanded; }
    void setExpanded(bool v);
    // The host the lookups go to, for telling the user where their track data is sent.
    QString hostName() const { return m_base.host(); }

signals:
    void stateChanged();
    void expandedChanged(bool expanded);

private:
    // What a lookup sends: the cleaned names, and no album for a web session.
    struct Track {
        QString title;
        QString artist;
        QString album;
        double duration = 0;
    };
    struct Retry {
        int failures = 0;
        QDateTime notBefore;
    };

    void fetch(const Track& record, const QString& key, const AnswerGate::Ticket& ticket);
    void search(const Track& record, const QString& key, const AnswerGate::Ticket& ticket);
    void request(const AnswerGate::Ticket& ticket, const QUrl& url, std::function<void(const platform::HttpResponse&)> done);
    // A result to cache and show, or none when the service could not be reached.
    void finish(const QString& key, const std::optional<LyricsLogic::Result>& result);
    void setState(const State& s);

    QUrl m_base;
    int m_timeoutMs;
    State m_state;
    QString m_shownKey;
    bool m_expanded = false;
    QHash<QString, LyricsLogic::Result> m_cache;
    QString m_inFlight;
    // The latest lookup of each track; none once no track is shown.
    AnswerGate m_gate;
    QHash<QString, Retry> m_retries;
};
