#pragma once

#include "app/AnswerGate.h"
#include "widgets/StockLogic.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

namespace platform {
class Defaults;
}

// The stocks watch list: the tickers (kept in the settings), the latest quote of each, fetched in
// parallel and every minute while the list is on screen, and the search under the input field.
// Main thread only.
class StocksService : public QObject {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 60000;
    static constexpr int kSearchDelayMs = 300;
    static constexpr int kChartTimeoutMs = 15000;
    static constexpr int kSearchTimeoutMs = 10000;

    // Reads "stock_symbols"; the quote host is fixed, "stocks_base_url" replaces it only with a
    // loopback address.
    explicit StocksService(platform::Defaults& defaults, QObject* parent = nullptr);
    ~StocksService() override;
    static StocksService& shared();

    const QStringList& symbols() const { return m_symbols; }
    // The last good quote of each listed ticker, keyed as listed.
    const QHash<QString, StockQuote>& quotes() const { return m_quotes; }
    // Tickers whose latest reply was unusable.
    const QSet<QString>& failed() const { return m_failed; }
    // Of those, the tickers the service said it does not know; the others could not be loaded.
    const QSet<QString>& unknown() const { return m_unknown; }
    bool loading() const { return m_loading; }
    // The results of the last search that answered, and the text they answer: results for
    // another text than the one typed now are not its results.
    const QList<StockLogic::Match>& matches() const { return m_matches; }
    const QString& matchesQuery() const { return m_matchesQuery; }
    // Why the search for the text typed now failed; none while it has not.
    const std::optional<QString>& searchError() const { return m_searchError; }
    bool searching() const { return m_searching; }
    bool isRunning() const { return m_timer.isActive(); }

    // Refreshes now and every minute until stop().
    void start();
    void stop();
    void refresh();
    void add(const QString& text);
    void remove(const QString& ticker);
    // Schedules a search for the text after a short pause, or clears the results.
    void search(const QString& text);

signals:
    // Any field above was assigned.
    void changed();

private:
    void fetch(const QString& ticker);
    void persist();
    void sendSearch(const QString& query);
    void setMatches(const QList<StockLogic::Match>& matches, const QString& query);

    platform::Defaults& m_defaults;
    QUrl m_base;
    QStringList m_symbols;
    QHash<QString, StockQuote> m_quotes;
    QSet<QString> m_failed;
    QSet<QString> m_unknown;
    bool m_loading = false;
    QList<StockLogic::Match> m_matches;
    QString m_matchesQuery;
    std::optional<QString> m_searchError;
    bool m_searching = false;
    QTimer m_timer;
    QTimer m_searchDelay;
    // The search in flight; deleting it aborts the transfer.
    std::unique_ptr<QObject> m_searchTask;
    QString m_searchQuery;
    // Each ticker's latest chart request, and the latest search, are the answers wanted.
    AnswerGate m_gate;
};
