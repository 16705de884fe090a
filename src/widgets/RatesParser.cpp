/*
 * Checks a reply from the outside in, first the JSON, then the status, the base and the rates, and
 * gives up at the first part that does not fit. Single bad rates are skipped instead of failing
 * the whole table.
 */
#include "widgets/RatesParser.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace RatesParser {

std::optional<QMap<QString, double>> parse(const QByteArray& data)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject reply = document.object();

    // Only a text other than "success" rejects the reply; one without this member passes.
    const QJsonValue result = reply.value("result");
    if (result.isString() && result.toString() != "success")
        return std::nullopt;

    // A reply that names no base is taken as dollar-based.
    QString base = QStringLiteral("USD");
    if (reply.value("base_code").isString())
        base = reply.value("base_code").toString();
    else if (reply.value("base").isString())
        base = reply.value("base").toString();
    if (base.toUpper() != "USD")
        return std::nullopt;

    const QJsonValue rates = reply.value("rates");
    if (!rates.isObject())
        return std::nullopt;
    QMap<QString, double> table;
    const QJsonObject members = rates.toObject();
    for (auto it = members.begin(); it != members.end(); ++it) {
        // A JSON number is finite by construction; the test keeps out overflowed literals too.
        if (it.value().isDouble() && it.value().toDouble() > 0 && std::isfinite(it.value().toDouble()))
            table.insert(it.key().toUpper(), it.value().toDouble());
    }
    // Overwrites whatever the reply gave for the dollar. A table holding nothing else is refused
    // below.
    table.insert(QStringLiteral("USD"), 1.0);
    if (table.size() < 2)
        return std::nullopt;
    return table;
}

} // namespace RatesParser
