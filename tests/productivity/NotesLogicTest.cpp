#include "productivity/NoteSearch.h"
#include "productivity/NotesLogic.h"

#include <gtest/gtest.h>

namespace {

const QString kNbsp = QString(QChar(0x00A0));
const QString kLineSeparator = QString(QChar(0x2028));
const QString kFlag = QStringLiteral("\U0001F1EC\U0001F1E7"); // two regional indicators, one character
const QString kEAcute = QStringLiteral("e\u0301");               // e + combining acute, one character

struct TitleCase {
    const char* name;
    QString body;
    QString title;
    QString preview;
};

TEST(NotesLogicTest, TitleAndPreviewComeFromTheNonBlankLines)
{
    const QString lineOf100 = QString(100, u'a');
    const QList<TitleCase> cases {
        { "empty", "", "New note", "" },
        { "blanks and breaks only", " \t\n\r\n" + kNbsp + kLineSeparator, "New note", "" },
        { "shopping list", "\n\n  Shopping  \n\nmilk\neggs", "Shopping", "milk" },
        { "one line", "Only line", "Only line", "" },
        { "long lines are cut", lineOf100 + "\n" + QString(100, u'b'), QString(60, u'a'), QString(80, u'b') },
        { "blank line skipped by preview", "Title\n \t \nnext", "Title", "next" },
        { "CR LF like LF", "Title\r\n\r\nnext\r\n", "Title", "next" },
        { "U+2028 and U+0085 break lines", "One" + kLineSeparator + "Two" + QChar(0x85) + "Three", "One", "Two" },
        { "no-break space trimmed", kNbsp + "Title" + kNbsp + "\nx", "Title", "x" },
        { "flags are not split at the cut", QString(59, u'a') + kFlag + kFlag, QString(59, u'a') + kFlag, "" },
        { "combining marks stay on their letter", QString(59, u'a') + kEAcute + "z", QString(59, u'a') + kEAcute, "" },
        // Long lines are read only as far as their first characters need.
        { "a million-character line", QString(1000000, u'x'), QString(60, u'x'), "" },
        { "a long title line before the preview", QString(5000, u'a') + "\n" + QString(5000, u'b') + "\nc", QString(60, u'a'), QString(80, u'b') },
        { "blanks past the first characters", QString(300, u' ') + "Title", "Title", "" },
        { "short text, a long run of trailing blanks", "abc" + QString(1000, u' ') + "\nnext", "abc", "next" },
        { "short text, a long run of blanks, more text", "abc" + QString(1000, u' ') + "d", "abc" + QString(57, u' '), "" },
        { "one character longer than a read", "a" + QString(600, QChar(0x0301)) + QString(100, u'b'),
            "a" + QString(600, QChar(0x0301)) + QString(59, u'b'), "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NotesLogic::title(c.body), c.title) << c.name;
        EXPECT_EQ(NotesLogic::preview(c.body), c.preview) << c.name;
    }
}

TEST(NotesLogicTest, SearchNeedsEveryWordAnywhereIgnoringCase)
{
    struct Case {
        const char* name;
        QString body;
        QString query;
        bool matches;
    };
    const QList<Case> cases {
        { "empty query", "anything", "", true },
        { "spaces only", "anything", "   ", true },
        { "both words any order and case", "eggs and milk", "Milk  EGGS", true },
        { "one word missing", "only milk here", "milk eggs", false },
        { "a tab stays inside a word", "milk eggs", "milk\teggs", false },
        { "a tab query matches a tab", "milk\teggs", "milk\teggs", true },
        { "no-break space is not a separator", "milk eggs", "milk" + kNbsp + "eggs", false },
        { "words may overlap", "banana", "ana nan", true },
        { "precomposed query finds decomposed body", "Cafe\u0301 au lait", "CAF\u00C9", true },
        { "decomposed query finds precomposed body", "caf\u00E9", "cafe\u0301", true },
        { "non-ASCII case folding", "\u0394\u0395\u039B\u03A4\u0391", "\u03B4\u03AD\u03BB\u03C4\u03B1", false },
        { "greek lower matches upper", "\u0394\u0395\u039B\u03A4\u0391", "\u03B4\u03B5\u03BB", true },
        { "title is searched through the body", "Groceries\nmilk", "groceries", true },
    };
    for (const auto& c : cases) {
        const Note note { QUuid::createUuid(), c.body, QDateTime::currentDateTimeUtc() };
        EXPECT_EQ(NotesLogic::matches(note, c.query), c.matches) << c.name;
    }
}

TEST(NotesLogicTest, TheListSearchSeesEveryChangeOfABody)
{
    const QDateTime t = QDateTime::currentDateTimeUtc();
    Note a { QUuid::createUuid(), "eggs", t };
    const Note b { QUuid::createUuid(), "Milk and \u0130stanbul", t };
    NoteSearch search;
    EXPECT_EQ(search.filter({ a, b }, "milk"), QList<Note>({ b }));
    a.body = "MILK please";
    EXPECT_EQ(search.filter({ a, b }, "milk"), QList<Note>({ a, b })) << "a cached fold is not used for a new body";
    EXPECT_EQ(search.filter({ a, b }, NotesLogic::searchWords("\u0130STANBUL").join(u' ')), QList<Note>({ b }));
    EXPECT_EQ(search.filter({ a }, ""), QList<Note>({ a }));
}

TEST(NotesLogicTest, SortedIsNewestFirstAndStableOnTies)
{
    const QDateTime t(QDate(2026, 3, 5), QTime(12, 0), QTimeZone::utc());
    const Note a { QUuid::createUuid(), "a", t };
    const Note b { QUuid::createUuid(), "b", t.addSecs(60) };
    const Note c { QUuid::createUuid(), "c", t };
    const Note d { QUuid::createUuid(), "d", t };
    const QList<Note> out = NotesLogic::sorted({ a, b, c, d });
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out[0], b);
    EXPECT_EQ(out[1], a);
    EXPECT_EQ(out[2], c);
    EXPECT_EQ(out[3], d);
}

TEST(NotesLogicTest, UpdatedTextStepsFromMinutesToCalendarDays)
{
    const platform::Calendar london { QTimeZone("Europe/London"), 2, "en_GB" };
    const platform::Calendar tokyo { QTimeZone("Asia/Tokyo"), 1, "en_GB" };
    const platform::Calendar honolulu { QTimeZone("Pacific/Honolulu"), 1, "en_GB" };
    const auto at = [](const platform::Calendar& cal, int y, int m, int d, int h, int min) {
        return QDateTime(QDate(y, m, d), QTime(h, min), cal.timeZone);
    };
    struct Case {
        const char* name;
        platform::Calendar calendar;
        QDateTime now;
        double secondsAgo;
        QString text;
    };
    const QDateTime noon = at(london, 2026, 3, 5, 12, 0);
    const QDateTime justAfterMidnight = at(london, 2026, 3, 5, 0, 30);
    // 29 March 2026: clocks go from 01:00 to 02:00 in London, so 02:30 is 1.5 h after midnight.
    const QDateTime afterSpringForward = at(london, 2026, 3, 29, 2, 30);
    const QList<Case> cases {
        { "59.9 s", london, noon, 59.9, "just now" },
        { "60 s", london, noon, 60, "1m ago" },
        { "3599 s", london, noon, 3599, "59m ago" },
        { "3600 s same day", london, noon, 3600, "1h ago" },
        { "future", london, noon, -7200, "just now" },
        { "50 min across midnight stays minutes", london, justAfterMidnight, 50 * 60, "50m ago" },
        { "one hour across midnight", london, justAfterMidnight, 3600, "yesterday" },
        { "two days back", london, noon, 2 * 86400, "3 Mar" },
        { "day 5 of March", london, at(london, 2026, 3, 8, 9, 0), 3 * 86400, "5 Mar" },
        { "DST night: 01:20 wall clock is the same day", london, afterSpringForward, 3600, "1h ago" },
        { "DST night: yesterday 23:00", london, afterSpringForward, 2.5 * 3600, "yesterday" },
        { "Tokyo morning, still the same local day", tokyo, at(tokyo, 2026, 3, 5, 10, 0), 7 * 3600, "7h ago" },
        { "Honolulu late evening", honolulu, at(honolulu, 2026, 3, 5, 23, 0), 23 * 3600, "23h ago" },
        { "Honolulu day before", honolulu, at(honolulu, 2026, 3, 5, 1, 0), 3 * 3600, "yesterday" },
    };
    for (const auto& c : cases) {
        const QDateTime date = c.now.addMSecs(qint64(-c.secondsAgo * 1000));
        EXPECT_EQ(NotesLogic::updatedText(date, c.now, c.calendar), c.text) << c.name;
    }
}

TEST(NotesLogicTest, MigratedJoinsTheOldSettingsTrimmed)
{
    const QDateTime now(QDate(2026, 3, 5), QTime(12, 0), QTimeZone::utc());
    struct Case {
        QString title;
        QString content;
        std::optional<QString> body;
    };
    const QList<Case> cases {
        { "", "", std::nullopt },
        { " \n\t", "\r\n" + kLineSeparator + kNbsp, std::nullopt },
        { "  Groceries \n", "", "Groceries" },
        { "", "\nmilk\n", "milk" },
        { " Groceries ", "\n milk \n", "Groceries\nmilk" },
    };
    for (const auto& c : cases) {
        const auto note = NotesLogic::migrated(c.title, c.content, now);
        ASSERT_EQ(note.has_value(), c.body.has_value()) << c.title.toStdString();
        if (note) {
            EXPECT_EQ(note->body, *c.body);
            EXPECT_EQ(note->updated, now);
            EXPECT_FALSE(note->id.isNull());
        }
    }
}

TEST(NotesLogicTest, WordCountSplitsAtWhiteSpaceOnly)
{
    const QList<std::pair<QString, qint64>> cases {
        { "", 0 },
        { " \t\n", 0 },
        { "  one\ttwo\n\nthree  ", 3 },
        { "well-known", 1 },
        { "a - b", 3 },
        { "one" + kNbsp + "two", 2 },
        { "one" + kLineSeparator + "two\r\nthree", 3 },
        { kFlag + " " + kEAcute, 2 },
        // A space carrying a combining mark is still a separator (its first code point is a space).
        { QStringLiteral("a \u0301b"), 2 },
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(NotesLogic::wordCount(text), count) << text.toStdString();
}

} // namespace
