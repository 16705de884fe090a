#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

// Reads the latest-rates replies of both rate sources: a JSON object with a US-dollar base and
// a "rates" object. Gives code → units per dollar, "USD" always 1, or none for anything else.
namespace RatesParser {

std::optional<QMap<QString, double>> parse(const QByteArray& data);

} // namespace RatesParser
