#pragma once

#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

namespace HydrationLogic {

// The local day of t in calendar as "%04d-%02d-%02d": the key of the per-day counters.
QString dayKey(const QDateTime& t, const platform::Calendar& calendar);

} // namespace HydrationLogic
