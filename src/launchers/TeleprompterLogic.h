#pragma once

#include <QString>
#include <optional>

namespace TeleprompterLogic {

// The number of words: pieces between white space and line breaks (no-break space and the
// line and paragraph separators included). Punctuation belongs to the word it touches.
int words(const QString& text);

// "1 s", "30 s", "2 min 8 s" for the time it takes to read the text aloud at wordsPerMinute
// (greater than 0); none when the text has no words.
std::optional<QString> readingTime(const QString& text, double wordsPerMinute);

} // namespace TeleprompterLogic
