#include "business/CurrencyText.h"

#include <QLocale>
#include <memory>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

namespace CurrencyText {

QString format(double amount, const QString& currencyCode, const QString& locale)
{
    const QString code = currencyCode.toUpper();
    auto plain = [amount] { return QString::asprintf("%.2f", amount); };
    if (code.size() != 3 || !std::all_of(code.begin(), code.end(), [](QChar c) { return c >= 'A' && c <= 'Z'; }))
        return plain();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(
        icu::NumberFormat::createCurrencyInstance(icu::Locale(locale.toUtf8().constData()), status));
    if (U_FAILURE(status) || !formatter)
        return plain();
    const std::u16string iso = code.toStdU16String();
    formatter->setCurrency(iso.c_str(), status);
    if (U_FAILURE(status))
        return plain();
    icu::UnicodeString out;
    formatter->format(amount, out);
    if (out.isEmpty())
        return plain();
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

QString format(double amount, const QString& currencyCode)
{
    return format(amount, currencyCode, QLocale().name());
}

} // namespace CurrencyText
