#pragma once

#include "ai_usage/CodexLogic.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <optional>

// The public model price list (per-token US-dollar prices of many models) and its lookups.
namespace PriceList {

// Where the list is downloaded from.
QUrl feedURL();
// The rates of model under its lower-cased name, else under "openai/" or "azure/" before it.
std::optional<ModelRates> rates(const QString& model, const QJsonObject& list);

} // namespace PriceList
