#pragma once

#include <QLocale>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

// A short everyday currency question ("100 usd in eur", "what's 5k yen to dollars?",
// "€20 → gbp") read into an amount and two codes, and answered in two lines from a rate table
// against the dollar. No state beyond its constant word tables.
struct CurrencyQuery {
    double amount = 0;
    QString from;
    QString to;

    bool operator==(const CurrencyQuery&) const = default;

    // The question as a query, or none when it is not one of the supported shapes.
    static std::optional<CurrencyQuery> parse(const QString& text);
    // The amount side ("100 usd", "$5k", "eur 20"), lower-case and trimmed.
    static std::optional<std::pair<double, QString>> amountAndCurrency(const QString& side);
    // A number with grouping and decimal marks, read the English or the European way; only
    // finite, non-negative decimal literals.
    static std::optional<double> number(const QString& text, bool wholeUnits);
    // The code of a currency word, sign or three-letter code.
    static std::optional<QString> code(const QString& word);

    // The amount in `to`, or none when a rate is missing or not positive.
    std::optional<double> convert(const QMap<QString, double>& rates) const;
    // "1,234.5 USD": no minor units for whole-unit currencies, two fraction digits at most
    // from 1 up, four significant digits below.
    static QString format(double value, const QString& code, const QLocale& locale);
    // "100 USD = 92 EUR", a line break, "1 USD = 0.92 EUR · source · updated"; none when the
    // rates cannot answer.
    std::optional<QString> reply(const QMap<QString, double>& rates, const QString& source,
        const std::optional<QString>& updated, const QLocale& locale) const;

    // Codes the assistant answers about itself when their rate is missing.
    static const QSet<QString>& wellKnown();
    // Currencies written without minor units.
    static const QSet<QString>& wholeUnits();
};
