#include "productivity/TodoLogic.h"

#include <gtest/gtest.h>

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 0), QTimeZone::utc());

TodoItem item(const QString& title, bool done = false, std::optional<QDateTime> finished = std::nullopt, bool starred = false)
{
    return { QUuid::createUuid(), title, starred, done, kNow.addDays(-400), finished };
}

QStringList titles(const QList<TodoItem>& items)
{
    QStringList out;
    for (const auto& i : items)
        out << i.title;
    return out;
}

TEST(TodoLogicTest, PrunedDropsItemsDoneAWeekAgoOrMore)
{
    const QList<TodoItem> items {
        item("exactly a week", true, kNow.addSecs(-604800)),
        item("a second short of a week", true, kNow.addSecs(-604799)),
        item("done without time", true),
        item("open and old"),
        item("finished in the future", true, kNow.addDays(3)),
        item("eight days", true, kNow.addDays(-8)),
        item("open but with a finish time", false, kNow.addDays(-30)),
    };
    EXPECT_EQ(titles(TodoLogic::pruned(items, kNow)),
        QStringList({ "a second short of a week", "done without time", "open and old", "finished in the future",
            "open but with a finish time" }));
}

TEST(TodoLogicTest, OrderedPutsStarredThenOpenThenDoneByFinishTime)
{
    const QDateTime ten(QDate(2026, 3, 14), QTime(10, 0), QTimeZone::utc());
    const QList<TodoItem> items {
        item("A"),
        item("B", true, ten),
        item("C", false, std::nullopt, true),
        item("D", true),
        item("E", true, ten.addSecs(3600)),
        item("F"),
        item("G starred but done", true, ten.addSecs(-60), true),
    };
    EXPECT_EQ(titles(TodoLogic::ordered(items)), QStringList({ "C", "A", "F", "E", "B", "G starred but done", "D" }));

    const QList<TodoItem> ties { item("first", true, ten), item("second", true, ten), item("third", true, ten) };
    EXPECT_EQ(titles(TodoLogic::ordered(ties)), QStringList({ "first", "second", "third" }));
}

TEST(TodoLogicTest, ParseStarsOneExclamationMarkAtOneEnd)
{
    using P = TodoLogic::Parsed;
    const QList<std::pair<QString, std::optional<P>>> cases {
        { "!Buy milk", P { "Buy milk", true } },
        { "Buy milk!", P { "Buy milk", true } },
        { "  ! Buy milk  ", P { "Buy milk", true } },
        { "!!Buy milk", P { "!Buy milk", true } },
        { "!Buy milk!", P { "Buy milk!", true } },
        { "Buy! milk", P { "Buy! milk", false } },
        { "Buy milk ", P { "Buy milk", false } },
        { "!", std::nullopt },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "\n!\n", std::nullopt },
        // The starred rest is trimmed of spaces and tabs only, not of line breaks.
        { "!\nBuy", P { "\nBuy", true } },
        { "! \u00A0Buy", P { "Buy", true } },
        { QString(250, u'x'), P { QString(200, u'x'), false } },
        // A "!" carrying a combining mark is not the star mark.
        { QStringLiteral("!\u0301Buy"), P { QStringLiteral("!\u0301Buy"), false } },
        { QString(199, u'x') + QStringLiteral("e\u0301z"), P { QString(199, u'x') + QStringLiteral("e\u0301"), false } },
    };
    for (const auto& [raw, expected] : cases)
        EXPECT_EQ(TodoLogic::parse(raw), expected) << raw.toStdString();
}

TEST(TodoLogicTest, SummaryCountsOpenItems)
{
    EXPECT_EQ(TodoLogic::summary({}), "Nothing on the list");
    EXPECT_EQ(TodoLogic::summary({ item("a", true), item("b", true), item("c", true) }), "All done");
    EXPECT_EQ(TodoLogic::summary({ item("a"), item("b", true), item("c") }), "2 to do");
    EXPECT_EQ(TodoLogic::summary({ item("a") }), "1 to do");
}

} // namespace
