#include "launchers/TeleprompterLogic.h"

#include <QChar>
#include <cmath>

namespace TeleprompterLogic {

namespace {

// Unicode White_Space: tab to carriage return, space, next line, no-break space, the Zs spaces
// and the line and paragraph separators. No white space lies outside the basic plane.
bool separates(QChar c)
{
    return c.isSpace();
}

} // namespace

int words(const QString& text)
{
    int count = 0;
    bool inWord = false;
    for (const QChar c : text) {
        if (separates(c)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

std::optional<QString> readingTime(const QString& text, double wordsPerMinute)
{
    const int n = words(text);
    if (n == 0)
        return std::nullopt;
    // Multiplying first keeps exact halves exact (1 word at 120 a minute is 0.5 s).
    const long long s = std::llround(double(n) * 60.0 / wordsPerMinute);
    if (s < 60)
        return QString::number(s < 1 ? 1 : s) + " s";
    return QString::number(s / 60) + " min " + QString::number(s % 60) + " s";
}

} // namespace TeleprompterLogic
