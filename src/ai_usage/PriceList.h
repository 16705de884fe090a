#pragma once

#include "ai_usage/CodexLogic.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <optional>

// The public model price list (per-token US-dollar prices of many models) and its lookups.
namespace PriceList {

// What a scan needs of the list: the rates of every entry that names both an input and an output
// price, by the entry's name. The rest of the list (a megabyte of it) is not kept.
struct Table {
    QHash<QString, ModelRates> rates;
    // Members of the list, priced or not.
    qsizetype entries = 0;
};

// Where the list is downloaded from.
QUrl feedURL();
// The list's bytes read; none unless they are a JSON object.
std::optional<Table> parse(const QByteArray& json);
// The rates of model under its lower-cased name, else under "openai/" or "azure/" before it.
std::optional<ModelRates> rates(const QString& model, const Table& list);

} // namespace PriceList
