#pragma once

#include "app/Keychain.h"
#include "business/AnalyticsFigures.h"
#include "platform/Calendar.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class LiveActivityCenter;
namespace platform {
class Defaults;
}

// Website figures from DataFast, read with the API key the user pasted (kept in the keyring as
// "datafast"). Every refresh asks four things at once; each answer is applied when it arrives.
// While DataFast is the chosen provider the live count also goes to the closed pill.
// Main thread only.
class AnalyticsService : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 20000;
    static constexpr int kIntervalMs = 60000;

    // Requests go to DataFast, or to the origin on this machine that the setting
    // "datafast_base_url" names (for trying the service against a stand-in).
    AnalyticsService(Keychain& keychain, platform::Defaults& defaults, LiveActivityCenter& live,
        platform::Calendar calendar = platform::Calendar::current(), int timeoutMs = kTimeoutMs,
        QObject* parent = nullptr);
    static AnalyticsService& shared();

    const AnalyticsFigures& figures() const { return m_figures; }
    // The window, 7 or 30 days; the caller refreshes.
    void setDays(int days);
    // Whether a non-empty key is stored.
    bool hasKey();
    // Whether keys saved now outlive the program; changed follows when that turns out otherwise.
    bool keyringAvailable() { return m_keychain.persistent(); }

    // Starts the minute-by-minute refresh and refreshes now; does nothing when it already runs.
    void start();
    // Asks for everything now when a key is stored.
    void refresh();
    // Stores a key (trimmed by the caller) and refreshes with it at once; keyNotSaved follows
    // when the keyring refuses it.
    void storeKey(const QString& key);
    // Forgets the key, the live count and both lists; answers still on their way are dropped.
    // When the keyring keeps the key, it is back with an error.
    void clearKey();

signals:
    void changed();
    // The keyring refused the key last stored: it is gone, with what was read with it.
    void keyNotSaved();

private:
    struct Round;
    using Done = std::function<void(const std::optional<QJsonObject>& reply, const std::optional<QString>& error)>;

    void request(const QString& key);
    // Drops the figures of the key in use and every answer still on its way.
    void forget();

    void get(const QString& path, const QMap<QString, QString>& query, const QString& key, Done done);
    // Records one answer of round; false when the round is stale and the answer must be dropped.
    bool settle(Round& round, const std::optional<QString>& error, bool realtime);

    Keychain& m_keychain;
    platform::Defaults& m_defaults;
    LiveActivityCenter& m_live;
    QUrl m_base;
    platform::Calendar m_calendar;
    int m_timeoutMs;
    AnalyticsFigures m_figures;
    // Bumped whenever the key changes, so answers asked with an older key are dropped.
    quint64 m_generation = 0;
    std::unique_ptr<QTimer> m_timer;
};
