#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

// One rate-limit window of the Codex assistant as its log reports it.
struct RateWindow {
    double usedPercent = 0;
    std::optional<qint64> windowMinutes;
    std::optional<QDateTime> resetsAt;
    bool operator==(const RateWindow&) const = default;
};

// The rate limits, plan, credits and cumulative token count of the latest Codex log events.
struct CodexSnapshot {
    std::optional<RateWindow> primary;
    std::optional<RateWindow> secondary;
    std::optional<qint64> totalTokens;
    std::optional<QDateTime> recorded;
    std::optional<QString> plan;
    std::optional<QString> credits;
    bool operator==(const CodexSnapshot&) const = default;
};

struct CodexDay {
    qint64 tokens = 0;
    double cost = 0;
    bool operator==(const CodexDay&) const = default;
};

// US dollars per token.
struct ModelRates {
    double input = 0;
    double cachedInput = 0;
    double output = 0;
    bool operator==(const ModelRates&) const = default;
};

// Reads the Codex session logs (JSON lines): the current rate-limit snapshot and the tokens and
// cost per day. Lines are filtered by plain text before any JSON is parsed.
namespace CodexLogic {

// Day totals by the start of the day (milliseconds since 1970) in the calendar's zone.
using DayMap = std::map<qint64, CodexDay>;
using PriceLookup = std::function<std::optional<ModelRates>(const QString& model)>;

// A strict internet date-time, with or without a fraction of a second.
std::optional<QDateTime> date(const std::optional<QString>& text);
// A JSON number, or text that reads wholly as a finite decimal number.
std::optional<double> number(const QJsonValue& v);
std::optional<RateWindow> window(const QJsonValue& v, const std::optional<QDateTime>& recorded);

std::optional<CodexSnapshot> snapshot(const QByteArray& line);
// Every line's snapshot merged in order over before: the last line carrying a field wins for
// that field. Text read in parts goes through one part at a time, each merged over the last.
std::optional<CodexSnapshot> latest(const QByteArray& text, std::optional<CodexSnapshot> before = std::nullopt);
// Adds the tokens and cost of more into days, day by day.
void addInto(DayMap& days, const DayMap& more);

// The tokens and cost of one log's usage events, by day. The log comes in runs of whole lines,
// in order; the model named and the last cumulative total carry over from one run to the next.
// An event whose cumulative total equals the previous event's is a repeat of it and adds nothing.
class DayCounter {
public:
    DayCounter(PriceLookup price, const QTimeZone& zone);

    void add(std::string_view lines);
    const DayMap& days() const { return m_days; }

private:
    qint64 dayOf(qint64 ms);

    PriceLookup m_price;
    QTimeZone m_zone;
    DayMap m_days;
    QString m_model;
    std::optional<QString> m_pricedModel;
    std::optional<ModelRates> m_rates;
    std::optional<qint64> m_lastTotal;
    // The day that held the last event, which usually holds the next one too.
    qint64 m_dayStart = 1;
    qint64 m_dayEnd = 0;
};

} // namespace CodexLogic
