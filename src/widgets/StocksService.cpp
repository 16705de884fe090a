#include "widgets/StocksService.h"

#include "platform/Defaults.h"
#include "platform/Http.h"
#include "platform/Platform.h"
#include "widgets/JsonReply.h"


namespace {

const QString kSymbolsKey = QStringLiteral("stock_symbols");
const QByteArray kUserAgent = "Mozilla/5.0";
const QString kSearchChoice = QStringLiteral("search");

QString chartChoice(const QString& ticker)
{
    return QStringLiteral("chart ") + ticker;
}

} // namespace

StocksService::StocksService(platform::Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_base(platform::Http::serviceBase(QStringLiteral("query1.finance.yahoo.com"),
          QUrl(defaults.stringValue("stocks_base_url", QString()))))
{
    // Kept as written: no trimming or upper-casing, so the list reads back the way it was saved.
    m_symbols = defaults.stringValue(kSymbolsKey, QString()).split(u',', Qt::SkipEmptyParts);
    if (m_symbols.isEmpty() && !defaults.contains(kSymbolsKey))
        m_symbols = StockLogic::defaultSymbols();
    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &StocksService::refresh);
    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(kSearchDelayMs);
    connect(&m_searchDelay, &QTimer::timeout, this, [this] { sendSearch(m_searchQuery); });
}

StocksService::~StocksService() = default;

StocksService& StocksService::shared()
{
    static auto* instance = new StocksService(platform::Defaults::shared());
    return *instance;
}

void StocksService::start()
{
    refresh();
    if (!m_timer.isActive())
        m_timer.start();
}

void StocksService::stop()
{
    m_timer.stop();
}

void StocksService::refresh()
{
    for (const QString& ticker : m_symbols)
        fetch(ticker);
}

void StocksService::fetch(const QString& ticker)
{
    const auto url = StockLogic::chartURL(m_base, ticker);
    if (!url)
        return;
    platform::HttpRequest request;
    request.url = *url;
    request.headers = { { "User-Agent", kUserAgent } };
    request.timeoutMs = kChartTimeoutMs;
    m_loading = true;
    emit changed();
    // A newer request for the ticker (a refresh, an add) or its removal makes this answer, and
    // this failure, no longer the ticker's.
    m_gate.send(m_gate.ask(chartChoice(ticker)), std::move(request), this, [this, ticker](const platform::HttpResponse& r) {
        const auto reply = jsonObject(r.body);
        const auto quote = reply ? StockLogic::parse(*reply) : std::nullopt;
        m_loading = false;
        if (quote) {
            m_quotes.insert(ticker, *quote);
            m_failed.remove(ticker);
            m_unknown.remove(ticker);
        } else {
            m_failed.insert(ticker);
            if (StockLogic::unknownTicker(r.status, reply))
                m_unknown.insert(ticker);
            else
                m_unknown.remove(ticker);
        }
        emit changed();
    });
}

void StocksService::add(const QString& text)
{
    const auto ticker = StockLogic::normalize(text);
    if (!ticker)
        return;
    if (!m_symbols.contains(*ticker))
        m_symbols.append(*ticker);
    emit changed();
    persist();
    refresh();
}

void StocksService::remove(const QString& ticker)
{
    // A reply still on its way leaves no trace.
    m_gate.drop(chartChoice(ticker));
    m_symbols.removeAll(ticker);
    m_quotes.remove(ticker);
    emit changed();
    persist();
}

void StocksService::persist()
{
    m_defaults.setString(kSymbolsKey, m_symbols.join(u','));
}

void StocksService::search(const QString& text)
{
    m_searchDelay.stop();
    m_searchTask.reset();
    // Whatever the search for an earlier text still brings is not this text's.
    m_gate.drop(kSearchChoice);
    const QString query = text.trimmed();
    m_searchQuery = query;
    m_searchError.reset();
    if (query.size() < 2 || !StockLogic::searchURL(m_base, query)) {
        setMatches({}, query);
        m_searching = false;
        emit changed();
        return;
    }
    m_searching = true;
    emit changed();
    m_searchDelay.start();
}

void StocksService::sendSearch(const QString& query)
{
    const auto url = StockLogic::searchURL(m_base, query);
    if (!url)
        return;
    platform::HttpRequest request;
    request.url = *url;
    request.headers = { { "User-Agent", kUserAgent } };
    request.timeoutMs = kSearchTimeoutMs;
    m_searchTask = std::make_unique<QObject>();
    m_gate.send(m_gate.ask(kSearchChoice), std::move(request), m_searchTask.get(),
        [this, query](const platform::HttpResponse& r) {
            const auto reply = jsonObject(r.body);
            const auto found = reply ? StockLogic::parseSearch(*reply) : std::nullopt;
            if (found) {
                setMatches(*found, query);
            } else {
                // The results shown answered another text: they go, and the failure is said.
                setMatches({}, query);
                m_searchError = QStringLiteral("Couldn't search: ")
                    + (r.ok() ? QStringLiteral("Unexpected response") : r.error);
            }
            m_searching = false;
            // Not deleted here: this runs inside its own completion.
            m_searchTask.release()->deleteLater();
            emit changed();
        });
}

void StocksService::setMatches(const QList<StockLogic::Match>& matches, const QString& query)
{
    m_matches = matches;
    m_matchesQuery = query;
}
