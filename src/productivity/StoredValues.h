#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

// How the notes and to-do files spell ids and dates: ids as canonical UUID text (upper-case when
// written, either case read), dates as seconds since 1 January 2001 UTC with fraction.
namespace StoredValues {

QJsonValue fromDate(const QDateTime& t);
// A finite number whose instant QDateTime can hold; anything else is a wrong type.
std::optional<QDateTime> toDate(const QJsonValue& v);

QJsonValue fromId(const QUuid& id);
// Exactly 8-4-4-4-12 hexadecimal digits, without braces.
std::optional<QUuid> toId(const QJsonValue& v);

} // namespace StoredValues
