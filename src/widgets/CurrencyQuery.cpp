/*
 * Reads a short question such as "100 usd to eur" into an amount and two currency codes, and words
 * the answer from a table of rates. parse normalises the text, splits it at a separator and hands
 * the left side to amountAndCurrency and the right side to code. Parsing knows nothing of the
 * rates, so a code that merely looks valid passes; convert and reply give nothing when the table
 * lacks it. The lookup tables hold lower-case words, so text must be folded before it reaches
 * them.
 */
#include "widgets/CurrencyQuery.h"

#include "app/DecimalText.h"
#include "platform/DateFormat.h"

#include <QHash>
#include <QStringList>
#include <cmath>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

icu::UnicodeString toIcu(const QString& s)
{
    // ICU is given an explicit length, so the text is not cut at an embedded null.
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// Lower case without locale rules, then composed, so a decomposed "đồng" equals the table's.
QString foldForLookup(const QString& text)
{
    icu::UnicodeString s = toIcu(text);
    s.toLower(icu::Locale::getRoot());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return fromIcu(s);
    icu::UnicodeString out = nfc->normalize(s, status);
    return U_FAILURE(status) ? fromIcu(s) : fromIcu(out);
}

// The user-perceived characters of a text.
QStringList graphemes(const QString& text)
{
    QStringList out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        // Without a break iterator each UTF-16 unit counts as a character, so the text can still
        // be parsed, if less exactly.
        for (QChar c : text)
            out << QString(c);
        return out;
    }
    const icu::UnicodeString s = toIcu(text);
    it->setText(s);
    // ICU's boundaries count UTF-16 units, as QString positions do, so they can be passed to mid
    // directly.
    for (int32_t start = it->first(), end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        out << text.mid(start, end - start);
    return out;
}

bool isLineBreak(char32_t c)
{
    return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isSpace(char32_t c)
{
    // The tab is tested by itself because Unicode classes it as a control character; the category
    // covers the other blanks, including the no-break space.
    return c == '\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

// Works on whole code points, so a surrogate pair is not split. A text of blanks alone ends with
// both bounds equal and gives an empty string.
QString trimmed(const QString& text, bool newlines)
{
    const QList<uint> scalars = text.toUcs4();
    qsizetype first = 0;
    qsizetype last = scalars.size();
    const auto blank = [newlines](uint c) { return isSpace(c) || (newlines && isLineBreak(c)); };
    while (first < last && blank(scalars[first]))
        ++first;
    while (last > first && blank(scalars[last - 1]))
        --last;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()) + first, last - first);
}

QString trimSpaces(const QString& text)
{
    return trimmed(text, false);
}

// A character with a Unicode numeric value ("5", "½", "٣").
bool isNumberCharacter(const QString& character)
{
    if (character.isEmpty())
        return false;
    return u_getNumericValue(UChar32(character.toUcs4().first())) != U_NO_NUMERIC_VALUE;
}

const QHash<QString, QString>& symbols()
{
    static const QHash<QString, QString> table {
        { "$", "USD" },
        { QStringLiteral("\u20ac"), "EUR" },
        { QStringLiteral("\u00a3"), "GBP" },
        { QStringLiteral("\u00a5"), "JPY" },
        { QStringLiteral("\u20ab"), "VND" },
        { QStringLiteral("\u20b9"), "INR" },
        { QStringLiteral("\u20a9"), "KRW" },
        { QStringLiteral("\u0e3f"), "THB" },
        { QStringLiteral("\u20b1"), "PHP" },
    };
    return table;
}

// Turned from rows per currency into one entry per word. New words must be written in lower case
// and composed form, as the question is folded that way before the lookup.
const QHash<QString, QString>& names()
{
    static const QHash<QString, QString> table = [] {
        const std::pair<const char*, QStringList> rows[] = {
            { "USD", { "dollar", "dollars", "us dollar", "us dollars", "usd", "bucks" } },
            { "EUR", { "euro", "euros" } },
            { "GBP", { "pound", "pounds", "quid", "sterling" } },
            { "JPY", { "yen" } },
            { "VND",
                { "dong", "vietnamese dong", QStringLiteral("\u0111\u1ed3ng"), QStringLiteral("vn\u0111"),
                    QStringLiteral("\u0111") } },
            { "INR", { "rupee", "rupees", "indian rupee", "indian rupees" } },
            { "CNY", { "yuan", "rmb", "renminbi" } },
            { "KRW", { "won" } },
            { "THB", { "baht" } },
            { "MYR", { "ringgit" } },
            { "IDR", { "rupiah" } },
            { "PHP", { "peso", "pesos" } },
            { "ZAR", { "rand" } },
            { "CHF", { "swiss franc", "swiss francs", "franc", "francs" } },
            { "BRL", { "real", "reais" } },
            { "TRY", { "lira" } },
            { "RUB", { "ruble", "rubles" } },
            { "AED", { "dirham", "dirhams" } },
            { "CAD", { "canadian dollar", "canadian dollars" } },
            { "AUD", { "australian dollar", "australian dollars" } },
            { "SGD", { "singapore dollar", "singapore dollars" } },
            { "HKD", { "hong kong dollar", "hong kong dollars" } },
            { "TWD", { "taiwan dollar", "taiwan dollars" } },
            { "NZD", { "new zealand dollar", "new zealand dollars" } },
        };
        QHash<QString, QString> out;
        for (const auto& [code, words] : rows) {
            for (const QString& word : words)
                out.insert(word, QString::fromLatin1(code));
        }
        return out;
    }();
    return table;
}

const QStringList& leadIns()
{
    static const QStringList list { "what is ", "what's ", "whats ", "how much is ", "how many ", "convert ",
        "exchange " };
    return list;
}

const QStringList& separators()
{
    // The surrounding spaces keep letters inside a word from splitting it, such as the "to" in
    // "tom".
    static const QStringList list { " in ", " to ", " into ", " -> ", QStringLiteral(" \u2192 "), " = ", " sang ",
        " ra " };
    return list;
}

constexpr int kMaxQuestionCharacters = 60;

} // namespace

const QSet<QString>& CurrencyQuery::wellKnown()
{
    static const QSet<QString> set { "USD", "EUR", "GBP", "JPY", "CNY", "INR", "VND", "KRW", "THB", "IDR", "MYR",
        "PHP", "SGD", "HKD", "TWD", "AUD", "NZD", "CAD", "CHF", "ZAR", "BRL", "MXN", "TRY", "RUB", "AED", "SEK", "NOK",
        "DKK", "PLN" };
    return set;
}

// Used twice: number reads a single dot before three digits as grouping for these codes, and
// format drops the fraction from 1 up.
const QSet<QString>& CurrencyQuery::wholeUnits()
{
    static const QSet<QString> set { "VND", "JPY", "KRW", "IDR", "CLP", "ISK", "UGX", "PYG" };
    return set;
}

std::optional<CurrencyQuery> CurrencyQuery::parse(const QString& input)
{
    // Folding comes first because the lead-ins, separators and names are compared in lower case.
    QString text = trimmed(foldForLookup(input), true);
    while (text.endsWith('?') || text.endsWith('.') || text.endsWith('!'))
        text.chop(1);
    // One lead-in at most is removed: "how much is 5 usd in eur" leaves "5 usd in eur".
    for (const QString& leadIn : leadIns()) {
        if (text.startsWith(leadIn)) {
            text = text.mid(leadIn.size());
            break;
        }
    }
    // The limit applies after the lead-in is gone and counts perceived characters, so a letter
    // with a separate accent counts once.
    if (graphemes(text).size() > kMaxQuestionCharacters)
        return std::nullopt;

    QStringList pieces;
    // The first separator that gives exactly two pieces wins. For "5 usd to eur", " in " leaves
    // one piece and " to " gives "5 usd" and "eur".
    for (const QString& separator : separators()) {
        pieces = text.split(separator);
        if (pieces.size() == 2)
            break;
    }
    // Tested again because the loop may also end with the pieces of the last separator tried.
    if (pieces.size() != 2)
        return std::nullopt;
    const auto left = amountAndCurrency(trimSpaces(pieces[0]));
    if (!left)
        return std::nullopt;
    const auto target = code(trimSpaces(pieces[1]));
    // A question with the same currency on both sides, such as "5 usd to dollars", is not treated
    // as a conversion.
    if (!target || *target == left->second)
        return std::nullopt;
    return CurrencyQuery { left->first, left->second, *target };
}

// Peels off a currency symbol, then separates the number from the words, then applies a k, m or b
// suffix. "$5k" gives USD and "5k", then 5 and "k", and ends as 5000 USD.
std::optional<std::pair<double, QString>> CurrencyQuery::amountAndCurrency(const QString& side)
{
    QString s = side;
    std::optional<QString> symbolCode;
    const QStringList characters = graphemes(s);
    // A leading symbol is taken as it is; a trailing one counts only right after a number
    // character, as in "20€".
    if (!characters.isEmpty() && symbols().contains(characters.first())) {
        symbolCode = symbols().value(characters.first());
        s = s.mid(characters.first().size());
    } else if (characters.size() >= 2 && symbols().contains(characters.last())
        && isNumberCharacter(characters.at(characters.size() - 2))) {
        symbolCode = symbols().value(characters.last());
        s.chop(characters.last().size());
    }
    s = trimSpaces(s);

    static const QString numberCharacters = QStringLiteral("0123456789.,");
    QString numberPart;
    QString currencyPart;
    // A leading run of digits, dots and commas is the number, as in "1,000 usd". Otherwise the
    // last word is the number if it starts with a number character, as in "usd 100"; failing that,
    // the whole text names a currency.
    if (!s.isEmpty() && numberCharacters.contains(s.front())) {
        qsizetype end = 0;
        while (end < s.size() && numberCharacters.contains(s.at(end)))
            ++end;
        numberPart = s.left(end);
        currencyPart = s.mid(end);
    } else if (const qsizetype space = s.lastIndexOf(' ');
        space >= 0 && isNumberCharacter(graphemes(s.mid(space + 1)).value(0))) {
        currencyPart = s.left(space);
        numberPart = s.mid(space + 1);
    } else {
        currencyPart = s;
    }
    currencyPart = trimSpaces(currencyPart);

    double multiplier = 1;
    if (!numberPart.isEmpty() && !currencyPart.isEmpty()) {
        static const QHash<QChar, double> suffixes { { 'k', 1e3 }, { 'm', 1e6 }, { 'b', 1e9 } };
        const QChar letter = currencyPart.front();
        // The letter must stand alone or before a space: "5k usd" multiplies by 1000, while "5
        // krw" keeps its k as part of the code.
        if (suffixes.contains(letter) && (currencyPart.size() == 1 || currencyPart.at(1) == ' ')) {
            multiplier = suffixes.value(letter);
            currencyPart = trimSpaces(currencyPart.mid(1));
        }
    }

    std::optional<QString> currency;
    // Words left over take precedence over the symbol, so "$5 cad" means Canadian dollars.
    if (symbolCode && currencyPart.isEmpty())
        currency = symbolCode;
    else
        currency = code(currencyPart);
    if (!currency)
        return std::nullopt;

    // A currency without a number stands for one unit, so "usd to eur" asks for the rate.
    if (numberPart.isEmpty())
        return std::pair { 1.0, *currency };
    const auto value = number(numberPart, wholeUnits().contains(*currency));
    // The product is checked because a large number can still overflow once the suffix is applied.
    if (!value || !std::isfinite(multiplier * *value))
        return std::nullopt;
    return std::pair { multiplier * *value, *currency };
}

// Decides whether dots group digits. Two or more dots do, as in "1.234.567"; with both marks the
// one that comes first groups, so "1.234,5" and "1,234.5" both give 1234.5. A single dot depends
// on the currency: "20.000" is 20000 for VND but 20 for USD.
std::optional<double> CurrencyQuery::number(const QString& text, bool wholeUnits)
{
    const qsizetype dots = text.count('.');
    const qsizetype commas = text.count(',');
    bool european = false;
    if (dots >= 2)
        european = true;
    else if (dots == 1 && commas >= 1)
        european = text.indexOf('.') < text.indexOf(',');
    else if (dots == 1 && wholeUnits) {
        const QStringList pieces = text.split('.', Qt::SkipEmptyParts);
        european = !pieces.isEmpty() && pieces.constLast().size() == 3;
    }

    QString literal = text;
    if (european) {
        // The dots must go before the comma becomes one, or the new decimal point would be removed
        // as well.
        literal.remove('.');
        literal.replace(',', '.');
    } else {
        literal.remove(',');
    }
    const auto value = DecimalText::read(literal);
    if (!value || *value < 0)
        return std::nullopt;
    return value;
}

std::optional<QString> CurrencyQuery::code(const QString& word)
{
    const QString s = trimSpaces(word);
    if (symbols().contains(s))
        return symbols().value(s);
    // Names are tried before the three-letter rule because some have three letters themselves:
    // "won" must give KRW, not WON.
    if (const auto it = names().constFind(s); it != names().constEnd())
        return *it;
    if (s.size() == 3 && std::all_of(s.begin(), s.end(), [](QChar c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        }))
        return s.toUpper();
    return std::nullopt;
}

std::optional<double> CurrencyQuery::convert(const QMap<QString, double>& rates) const
{
    // Written as a negated comparison so that a NaN rate is refused along with zero and negative
    // ones.
    if (!rates.contains(from) || !rates.contains(to) || !(rates.value(from) > 0))
        return std::nullopt;
    // Each rate is an amount per one unit of a common base, so dividing reaches the base and
    // multiplying leaves it. With EUR at 0.5 and GBP at 0.4, 10 EUR is 20 in the base and 8 GBP.
    return amount / rates.value(from) * rates.value(to);
}

QString CurrencyQuery::format(double value, const QString& code, const QLocale& locale)
{
    QString text;
    if (wholeUnits().contains(code) && value >= 1)
        text = platform::DateFormat::formatNumber(value, locale.name(), 0, 0);
    else if (value >= 1)
        text = platform::DateFormat::formatNumber(value, locale.name(), 0, 2);
    else
        text = platform::DateFormat::formatSignificant(value, locale.name(), 4);
    if (text.isEmpty())
        text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    return text + ' ' + code;
}

std::optional<QString> CurrencyQuery::reply(const QMap<QString, double>& rates, const QString& source,
    const std::optional<QString>& updated, const QLocale& locale) const
{
    const auto unit = CurrencyQuery { 1, from, to }.convert(rates);
    if (!unit)
        return std::nullopt;
    const double converted = rates.value(to) * (amount / rates.value(from));
    // The rate for one unit must be above zero because its inverse may be shown below.
    if (!std::isfinite(converted) || !std::isfinite(*unit) || !(*unit > 0))
        return std::nullopt;
    const QString first = format(amount, from, locale) + " = " + format(converted, to, locale);
    // For an amount of 1 the first line already states the rate, so the second gives the inverse:
    // at 0.5 EUR per USD it says what 1 EUR is worth, 2 USD. For other amounts it gives the rate
    // for one unit.
    const QString second = amount == 1 ? "1 " + to + " = " + format(1 / *unit, from, locale)
                                       : "1 " + from + " = " + format(*unit, to, locale);
    QString note = QStringLiteral(" \u00b7 ") + source;
    if (updated)
        note += QStringLiteral(" \u00b7 ") + *updated;
    return first + '\n' + second + note;
}
