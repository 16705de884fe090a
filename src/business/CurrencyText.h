#pragma once

#include <QString>

// An amount as currency text in a locale ("$12.50" in en_US, "12,50 €" in de_DE); "%.2f" when
// the code is no currency the formatter knows.
namespace CurrencyText {

QString format(double amount, const QString& currencyCode, const QString& locale);
// In the user's locale.
QString format(double amount, const QString& currencyCode);

} // namespace CurrencyText
