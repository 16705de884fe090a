/*
 * Compares through an ICU collator made anew for each call, and falls back to Qt's
 * case-insensitive comparison, which follows no locale, when ICU fails.
 */
#include "platform/Collation.h"

#include <memory>
#include <unicode/coll.h>
#include <unicode/locid.h>

namespace platform::Collation {

int compareIgnoringCase(const QString& a, const QString& b, const QString& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale(locale.toUtf8().constData()), status));
    if (U_FAILURE(status) || !collator)
        return QString::compare(a, b, Qt::CaseInsensitive);
    // Accents still count at this strength: "e" equals "E" but not "é".
    collator->setStrength(icu::Collator::SECONDARY);
    const auto result = collator->compare(reinterpret_cast<const char16_t*>(a.utf16()), int32_t(a.size()),
        reinterpret_cast<const char16_t*>(b.utf16()), int32_t(b.size()), status);
    return U_FAILURE(status) ? QString::compare(a, b, Qt::CaseInsensitive) : int(result);
}

} // namespace platform::Collation
