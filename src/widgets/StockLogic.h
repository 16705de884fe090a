#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <vector>

// One ticker's quote, in the unit the service reports (pence for "GBp").
struct StockQuote {
    QString symbol;
    QString name;
    double price = 0;
    double previousClose = 0;
    QString currency;
    // The day's closes, oldest first, gaps left out.
    std::vector<double> series;
    QString exchange;
    bool operator==(const StockQuote&) const = default;
};

// Tickers as typed, the quote service's two replies, and the watch list's texts. No I/O.
namespace StockLogic {

struct Match {
    QString symbol;
    QString name;
    QString exchange;
    bool operator==(const Match&) const = default;
};

// The list used until the user first changes it.
const QStringList& defaultSymbols();

// Trimmed and upper-cased; nothing unless 1 to 12 characters of A-Z, 0-9 and ".-^=".
std::optional<QString> normalize(const QString& text);
// Drops the filler some fund names end in: a run of blanks and a short code.
QString cleanName(const QString& name);

// The chart request of one ticker; the ticker travels as one path segment whatever it holds.
std::optional<QUrl> chartURL(const QUrl& base, const QString& ticker);
std::optional<StockQuote> parse(const QJsonObject& reply);
// Whether a chart reply says the service does not know the ticker (rather than failing to
// answer): a 404, or the reply's error code "Not Found".
bool unknownTicker(int status, const std::optional<QJsonObject>& reply);

std::optional<QUrl> searchURL(const QUrl& base, const QString& text);
// The results of a search reply; none when it holds no "quotes" list (an error page, another
// shape), which is a failed search rather than one that found nothing.
std::optional<QList<Match>> parseSearch(const QJsonObject& reply);

// What Enter adds: the typed ticker when a result has it, else the first result, else the typed
// ticker if it is one.
std::optional<QString> pick(const QString& typed, const QList<Match>& matches);

QString priceText(const StockQuote& quote);
QString changeText(const StockQuote& quote);

} // namespace StockLogic
