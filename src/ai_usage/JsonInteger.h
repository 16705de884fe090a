#pragma once

#include <QJsonValue>
#include <QtGlobal>
#include <optional>

// A JSON number that is exactly a whole number within 64 bits (large integers kept exactly);
// nothing for a fraction, any other kind of value, or a number past the 64-bit range.
std::optional<qint64> jsonInteger(const QJsonValue& v);
