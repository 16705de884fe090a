#pragma once

#include "app/Keychain.h"
#include "business/AnalyticsSource.h"
#include "platform/Calendar.h"

#include <QMap>
#include <QString>
#include <QUrl>
#include <optional>

class LiveActivityCenter;
namespace platform {
class Defaults;
}

// Website figures from DataFast, read with the API key the user pasted (kept in the keyring as
// "datafast"). Every refresh asks four things at once; each answer of the latest round is
// applied when it arrives, and a failed one (an error, or a reply without the figures it must
// hold) leaves its figures as they were, marked outdated.
// Main thread only.
class AnalyticsService : public AnalyticsSource {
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

    // Whether a non-empty key is stored.
    bool hasKey();
    // Whether keys saved now outlive the program; changed follows when that turns out otherwise.
    bool keyringAvailable() { return m_keychain.persistent(); }
    int intervalMs() const override { return kIntervalMs; }

    // Asks for everything now when a key is stored.
    void refresh() override;
    // Stores a key (trimmed by the caller) and refreshes with it at once; keyNotSaved follows
    // when the keyring refuses it.
    void storeKey(const QString& key);
    void clearKey() override;

private:
    struct Round;

    void request(const QString& key);
    // Drops the figures of the key in use and every answer still on its way.
    void forget();

    void get(const QString& path, const QMap<QString, QString>& query, const QString& key,
        const AnswerGate::Ticket& round, Done done);
    // Records one answer of the current round.
    void settle(Round& round, const std::optional<QString>& error, bool realtime);

    Keychain& m_keychain;
    QUrl m_base;
    platform::Calendar m_calendar;
};
