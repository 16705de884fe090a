#pragma once

#include <QString>

// The text rules the notes and to-dos share: user-perceived characters (extended grapheme
// clusters) for every cut, two blank sets for trimming, and the folding that makes search
// case-blind and blind to canonically equivalent spellings.
namespace UnicodeText {

enum class BlankSet {
    // U+0009 and the category Zs.
    SpacesAndTabs,
    // Those plus U+000A…U+000D, U+0085 and the categories Zl and Zp.
    WhiteSpaceAndLineBreaks,
};

// U+000A…U+000D, U+0085, U+2028 or U+2029.
bool isLineBreak(char32_t c);
bool isBlank(char32_t c, BlankSet set);
// Removes code points of set from both ends.
QString trimmed(const QString& text, BlankSet set);
// The first n user-perceived characters of text.
QString leftCharacters(const QString& text, int n);
// Default (locale-independent) lower-casing, then canonical composition, so that two texts that
// differ only in case or in the spelling of an accent fold to the same code points.
QString foldForSearch(const QString& text);
// Maximal runs of characters whose first code point is not White_Space.
qint64 wordCount(const QString& text);

} // namespace UnicodeText
