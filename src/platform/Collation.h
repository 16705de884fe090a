#pragma once

#include <QString>

namespace platform::Collation {

// Compares two texts the way the locale sorts words, ignoring case (ICU collator, secondary
// strength): below 0 when a sorts first, 0 when equal, above 0 otherwise.
int compareIgnoringCase(const QString& a, const QString& b, const QString& locale);

} // namespace platform::Collation
