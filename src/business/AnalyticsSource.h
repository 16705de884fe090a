#pragma once

#include "app/AnswerGate.h"
#include "business/AnalyticsFigures.h"
#include "platform/Http.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class LiveActivityCenter;
namespace platform {
class Defaults;
}

// What both analytics services share: the published figures, the window, the periodic refresh,
// and the rule that an answer counts only for the round of asks it belongs to, so that a newer
// round, another window or a key let go makes every answer still on its way stale. While the
// user chose this provider ("analytics_provider") its live count goes to the closed pill, and
// only while it is live. Main thread only.
class AnalyticsSource : public QObject {
    Q_OBJECT
public:
    const AnalyticsFigures& figures() const { return m_figures; }
    // The window, 7 or 30 days. The figures of the other window go, and so do its answers still
    // on their way; the caller refreshes.
    void setDays(int days);
    // How often the refresh runs once started.
    virtual int intervalMs() const = 0;

    // Starts the periodic refresh and refreshes now; does nothing when it already runs.
    void start();
    // Asks for everything now when the provider is set up.
    virtual void refresh() = 0;
    // Forgets the key and what was read with it; answers still on their way are dropped. When
    // the keyring keeps the key, it is back with an error.
    virtual void clearKey() = 0;

signals:
    void changed();
    // The keyring refused the key last stored: it is gone, with what was read with it.
    void keyNotSaved();

protected:
    static constexpr qint64 kMaxReplyBytes = 1024 * 1024;
    using Done = std::function<void(const std::optional<QJsonObject>& reply, const std::optional<QString>& error)>;

    // provider is this source's value of "analytics_provider"; timeoutMs bounds every request.
    AnalyticsSource(
        platform::Defaults& defaults, LiveActivityCenter& live, QString provider, int timeoutMs, QObject* parent);

    // Sends request, which carries a key, and hands done the JSON object of the answer, or the
    // text of failed for a failed request, or "Unexpected response" for anything but an object;
    // done runs only while ticket is still wanted.
    void send(const AnswerGate::Ticket& ticket, platform::HttpRequest request,
        std::function<QString(const platform::HttpResponse&)> failed, Done done);

    // A new round of asks is out; from now on only its answers count.
    AnswerGate::Ticket beginRound();
    // The live count read, none when the answer held no usable count.
    void setLive(const std::optional<qint64>& visitors);
    // Asking for the live count failed: the last one stays, no longer live.
    void liveFailed();
    // Forgets every figure and drops every answer still on its way.
    void dropFigures();

    platform::Defaults& m_defaults;
    const int m_timeoutMs;
    AnalyticsFigures m_figures;
    // The round of asks out now, the keyring reads of the key and the answers about the key itself.
    AnswerGate m_gate;

private:
    bool chosen() const;
    // The pill shows this source's count while the user chose it, and only a live one.
    void feedPill();

    LiveActivityCenter& m_live;
    QString m_provider;
    std::unique_ptr<QTimer> m_timer;
};
