#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace platform::Ical {

// The file with the to-do uid marked completed at now, every other line kept; none when the
// bytes cannot be read (or nest deeper than kMaxNesting) or hold no such to-do.
std::optional<QByteArray> completed(const QByteArray& bytes, const QString& uid, const QDateTime& now);

// A new calendar file holding one open to-do.
QByteArray newTodo(const QString& uid, const QString& title, const QDateTime& now);

} // namespace platform::Ical
