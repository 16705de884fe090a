/*
 * Pins the shelf's time and storage rules, which take the list and the current time as arguments,
 * so the tests need no store and no real clock. Ages are measured from one fixed moment, and a
 * helper turns an age in seconds into an entry. The tests follow an entry through its life: which
 * retention applies, whether it is still live, how its time left reads, how a path joins the list,
 * and the JSON it is kept as.
 */
#include "clipboard/ShelfLogic.h"

#include <QTimeZone>
#include <gmock/gmock.h>

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc());

// Working in milliseconds keeps fractions such as 3599.9 s, just short of an hour. A negative age
// puts the entry in the future.
ShelfEntry aged(const QString& path, double seconds)
{
    return { path, kNow.addMSecs(-qint64(seconds * 1000)) };
}

TEST(ShelfLogic, RetentionRawValues)
{
    // A missing, unknown or wrongly capitalised value falls back to a day instead of failing.
    EXPECT_EQ(ShelfRetentions::fromRaw(std::nullopt), ShelfRetention::Day);
    EXPECT_EQ(ShelfRetentions::fromRaw("month"), ShelfRetention::Day);
    EXPECT_EQ(ShelfRetentions::fromRaw("Hour"), ShelfRetention::Day);
    for (ShelfRetention r : ShelfRetentions::allCases())
        EXPECT_EQ(ShelfRetentions::fromRaw(ShelfRetentions::toRaw(r)), r);
}

TEST(ShelfLogic, LiveKeepsOnlyEntriesYoungerThanTheWindow)
{
    // Ages sit on both sides of each limit: an entry exactly as old as the window (86400 s for a
    // day) is gone, one a second younger stays. An entry dated in the future stays too.
    const QList<ShelfEntry> entries { aged("/a", 86400), aged("/b", 86399), aged("/c", 3600), aged("/d", 3599.9),
        aged("/e", -86400) };
    auto paths = [&](ShelfRetention r) {
        QStringList out;
        for (const auto& e : ShelfLogic::live(entries, r, kNow))
            out << e.path;
        return out;
    };
    EXPECT_EQ(paths(ShelfRetention::Day), (QStringList { "/b", "/c", "/d", "/e" }));
    EXPECT_EQ(paths(ShelfRetention::Hour), (QStringList { "/d", "/e" }));
    EXPECT_EQ(paths(ShelfRetention::Week), (QStringList { "/a", "/b", "/c", "/d", "/e" }));
    EXPECT_EQ(paths(ShelfRetention::Forever), (QStringList { "/a", "/b", "/c", "/d", "/e" }));
}

TEST(ShelfLogic, TimeLeft)
{
    struct Case {
        ShelfRetention retention;
        double age;
        std::optional<QString> expected;
    };
    // Time left rounds up: one second into a day leaves 86399 s, which reads "24 h left", not 23.
    // Past the window (90000 s) the text stays at one minute.
    for (const Case& c : std::vector<Case> {
             { ShelfRetention::Day, 0, "1 d left" },
             { ShelfRetention::Day, 1, "24 h left" },
             { ShelfRetention::Day, 23 * 3600 + 1800, "30 min left" },
             { ShelfRetention::Day, 86400 - 30, "1 min left" },
             { ShelfRetention::Day, 86399, "1 min left" },
             { ShelfRetention::Day, 90000, "1 min left" },
             { ShelfRetention::Day, -86400, "2 d left" },
             { ShelfRetention::Hour, 0, "1 h left" },
             { ShelfRetention::Hour, 1, "60 min left" },
             { ShelfRetention::Week, 0, "7 d left" },
             { ShelfRetention::Week, 1, "7 d left" },
             { ShelfRetention::Forever, 5, std::nullopt },
         })
        EXPECT_EQ(ShelfLogic::timeLeft(aged("/x", c.age), c.retention, kNow), c.expected)
            << ShelfRetentions::toRaw(c.retention).toStdString() << " " << c.age;
}

TEST(ShelfLogic, AddingKeepsTheFirstSpellingOfAPath)
{
    // The two strings differ in code units but are the same text in Unicode: U+00E9 against "e"
    // plus U+0301. Adding either returns the list unchanged, with the old time.
    const QString composed = QString::fromUtf8("/home/u/caf\u00e9.txt");
    const QString decomposed = QString::fromUtf8("/home/u/cafe\u0301.txt");
    const QList<ShelfEntry> entries { aged(composed, 100) };
    EXPECT_EQ(ShelfLogic::adding(decomposed, entries, kNow), entries);
    EXPECT_EQ(ShelfLogic::adding(composed, entries, kNow), entries);
    const auto added = ShelfLogic::adding("/home/u/new", entries, kNow);
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added.last(), (ShelfEntry { "/home/u/new", kNow }));
}

TEST(ShelfLogic, StoredForm)
{
    // Times are stored as seconds since 2001-01-01 UTC, so 1.5 s past that midnight becomes 1.5
    // and the next midnight 86400.
    const QList<ShelfEntry> entries { { "/a/\"b\"", QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), QTimeZone::utc()) },
        { "/c", QDateTime(QDate(2001, 1, 2), QTime(0, 0), QTimeZone::utc()) } };
    const QByteArray data = ShelfLogic::encode(entries);
    EXPECT_EQ(data, R"([{"path":"/a/\"b\"","added":1.5},{"path":"/c","added":86400}])");
    EXPECT_EQ(ShelfLogic::decode(data), entries);
    EXPECT_EQ(ShelfLogic::encode({}), "[]");
    for (const QByteArray& bad : { QByteArray("not json"), QByteArray(R"([{"path":"/a"}])"),
             QByteArray(R"([{"path":1,"added":1}])"), QByteArray(R"([{"path":"/a","added":"1"}])"),
             QByteArray(R"({"path":"/a","added":1})"), QByteArray(R"(["/a"])") })
        EXPECT_FALSE(ShelfLogic::decode(bad)) << bad.toStdString();
}

} // namespace
