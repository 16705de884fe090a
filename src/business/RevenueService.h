#pragma once

#include "app/AnswerGate.h"
#include "business/Sale.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>

class Keychain;
class LiveActivityCenter;
class RatesService;
namespace platform {
class Defaults;
struct HttpResponse;
}

// The connected store's sales: today's, polled from launch every minute for the pill total and the
// new-sale banners, and the last 60 days on demand for the dashboard. Keys live in the keyring
// under the provider's raw value. Main thread only.
class RevenueService : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 60 * 1000;
    static constexpr int kMockPollMs = 3 * 1000;
    static constexpr int kMaxHistoryRequests = 12;
    static constexpr int kHistoryFreshSeconds = 300;

    // mockBase, when given, is a loopback test server standing in for every store: the poll runs
    // every 3 s and the placeholder key "fake" is sent, never a stored key.
    RevenueService(platform::Defaults& defaults, Keychain& keychain, RatesService& rates, LiveActivityCenter& center,
        std::optional<QUrl> mockBase = std::nullopt, QObject* parent = nullptr);
    static RevenueService& shared();

    // ORVINTA_MOCK_REVENUE, when it is an http(s) address on this machine; any other value is
    // refused with a line on standard error.
    static std::optional<QUrl> mockBaseFromEnvironment();

    void start();
    void refresh();
    void loadHistory(bool force);
    // Both take effect at once; when the keyring refuses, error() says so and the key it kept is
    // back.
    void saveKey(const QString& key);
    void clearKey();
    bool hasKey() const;
    // Whether keys saved now outlive the program; changed follows when that turns out otherwise.
    bool keyringAvailable();
    void updateNotchTotal();

    RevenueProvider provider() const { return m_provider; }
    void setProvider(RevenueProvider provider);
    const QList<Sale>& sales() const { return m_sales; }
    const std::optional<QString>& error() const { return m_error; }
    // The latest read of today's sales or of the history failed while figures of an earlier read
    // are on show: they are the last ones read, not the current ones.
    bool outdated() const;
    bool loading() const { return m_loading; }
    const QList<Sale>& history() const { return m_history; }
    bool historyLoading() const { return m_historyLoading; }
    const std::optional<QDateTime>& historyLoadedAt() const { return m_historyLoadedAt; }
    // When the page limit cut the last history load short: the history holds every sale only
    // from this instant on. None when it is whole.
    const std::optional<QDateTime>& historyFrom() const { return m_historyFrom; }
    // The newest sale's currency, "USD" without sales.
    QString currency() const;
    // Currency text in the user's locale; the service's currency when none is given.
    QString format(double amount, const std::optional<QString>& currencyCode = std::nullopt) const;
    bool isMock() const { return m_mockBase.has_value(); }
    int pollIntervalMs() const { return m_timer.interval(); }

    // Days and hours are those of this calendar (the user's unless a test sets one).
    void setCalendar(const platform::Calendar& calendar) { m_calendar = calendar; }
    platform::Calendar calendar() const;

signals:
    void changed();

private:
    struct Reading {
        QList<Sale> sales;
        QJsonObject json;
        std::optional<QString> error;
    };
    struct Walk;
    struct SettlePass {
        // The read the pass settles for; a pass for a read no longer wanted looks nothing up.
        AnswerGate::Ticket owner;
        QList<Sale> sales;
        QString key;
        std::function<void(QList<Sale>)> done;
    };

    std::optional<QString> effectiveKey() const;
    void reset();
    // Nothing still on its way is wanted any more: no read, keyring answer or settlement.
    void dropAnswers();
    // Drops the sales of the key in use, the total on the pill and every answer still on its way.
    void forget();
    void failKeyForm();
    void applyToday(const QList<Sale>& received);
    void step(std::shared_ptr<Walk> walk);
    void finishWalk(const std::shared_ptr<Walk>& walk, const std::optional<QString>& error);
    // The failure of the latest read of today's sales or of the history, or that read succeeded.
    void settleFailure(std::optional<QString>& slot, const std::optional<QString>& failure);
    // From when the pages of a walk cut short hold every sale.
    static QDateTime completeFrom(const QList<Sale>& pages);
    static Reading read(const platform::HttpResponse& response, RevenueProvider provider, const QDateTime& since);

    // Dodo Payments: each sale takes the amount its payment settled at, from the cache or looked up.
    // Passes run one after the other, so a later one finds what an earlier one looked up.
    void settle(const QList<Sale>& sales, RevenueProvider provider, const AnswerGate::Ticket& owner, const QString& key,
        std::function<void(QList<Sale>)> done);
    void nextSettlePass();
    void lookUp(QList<Sale> pending, const QString& key, const AnswerGate::Ticket& ticket, std::function<void()> done);
    // Today's sales as the dashboard counts them: the history's and the latest page's together.
    QList<Sale> salesToday() const;
    QList<Sale> withSettlements(const QList<Sale>& sales);
    QJsonObject& settledCache();
    void saveSettled();

    platform::Defaults& m_defaults;
    Keychain& m_keychain;
    RatesService& m_rates;
    LiveActivityCenter& m_center;
    std::optional<QUrl> m_mockBase;
    std::optional<platform::Calendar> m_calendar;

    RevenueProvider m_provider = RevenueProvider::Stripe;
    QList<Sale> m_sales;
    std::optional<QString> m_error;
    bool m_loading = false;
    QList<Sale> m_history;
    bool m_historyLoading = false;
    std::optional<QDateTime> m_historyLoadedAt;
    std::optional<QDateTime> m_historyFrom;

    QSet<QString> m_known;
    bool m_seeded = false;
    // Why the latest read of today's sales, and of the history, failed.
    std::optional<QString> m_todayFailure;
    std::optional<QString> m_historyFailure;
    // The latest poll, the history walk and the keyring's answer about the key are the answers
    // wanted; a key save, key removal or provider change drops them all, so a disconnected store is
    // never filled again by a late reply.
    AnswerGate m_gate;
    QTimer m_timer;
    bool m_started = false;

    std::optional<QJsonObject> m_settled;
    std::deque<SettlePass> m_settlePasses;
    bool m_settling = false;
    bool m_settledChanged = false;
};
