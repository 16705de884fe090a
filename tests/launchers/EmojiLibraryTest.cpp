/*
 * Checks the emoji catalogue itself and the rules the picker builds on it. The catalogue tests pin
 * group order, sizes and code points, so a change in the data shows up as a failed row. The search
 * and picker tests then run against that same catalogue instead of a small fixture, which means
 * that names and counts in their expectations must change along with the data. Recently used emoji
 * travel between the picker calls as one string of emoji separated by blanks.
 */
#include "launchers/EmojiLibrary.h"
#include "launchers/EmojiPickerLogic.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Reduces items to their names in the same order, so failures print readable text and order is
// compared too.
QStringList names(const QList<EmojiItem>& items)
{
    QStringList out;
    for (const EmojiItem& i : items)
        out << i.name;
    return out;
}

TEST(EmojiCatalogueTest, GroupsInUnicodeOrderWithTheirSizesAndEnds)
{
    struct Row {
        const char* name;
        const char* icon;
        int count;
        const char* first;
        const char* last;
    };
    // Unicode places 153 in Animals & Nature and 135 in Food & Drink.
    const Row rows[] = {
        { "Smileys & Emotion", "face.smiling", 168, "😀 grinning face", "💤 ZZZ" },
        { "People & Body", "hand.wave", 385, "👋 waving hand", "👣 footprints" },
        { "Animals & Nature", "leaf", 153, "🐵 monkey face", "🍄 mushroom" },
        { "Food & Drink", "fork.knife", 135, "🍇 grapes", "🏺 amphora" },
        { "Travel & Places", "airplane", 218, "🌍 globe showing Europe-Africa", "🌊 water wave" },
        { "Activities", "soccerball", 85, "🎃 jack-o-lantern", "🪢 knot" },
        { "Objects", "lightbulb", 262, "👓 glasses", "🪪 identification card" },
        { "Symbols", "heart", 223, "🏧 ATM sign", "🔲 black square button" },
        { "Flags", "flag", 269, "🏁 chequered flag", "🏴\U000E0067\U000E0062\U000E0077\U000E006C\U000E0073\U000E007F flag: Wales" },
    };
    const QList<EmojiGroup>& groups = EmojiLibrary::groups();
    // Stops the test on a wrong size, since the loop below indexes nine groups.
    ASSERT_EQ(groups.size(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(rows[i].name);
        const EmojiGroup& g = groups[i];
        EXPECT_EQ(g.name, QString::fromUtf8(rows[i].name));
        EXPECT_EQ(g.icon, QString::fromUtf8(rows[i].icon));
        EXPECT_EQ(g.items.size(), rows[i].count);
        // Emoji and name are joined with a blank to match the rows. Checking both ends as well as
        // the count catches a shifted group boundary that leaves the size unchanged.
        EXPECT_EQ(g.items.first().emoji + ' ' + g.items.first().name, QString::fromUtf8(rows[i].first));
        EXPECT_EQ(g.items.last().emoji + ' ' + g.items.last().name, QString::fromUtf8(rows[i].last));
    }
    // The nine counts above add up to 1898, so the flat list has as many items as the groups
    // together.
    EXPECT_EQ(EmojiLibrary::all().size(), 1898);
}

TEST(EmojiCatalogueTest, EmojiAreUniqueFullyQualifiedAndWithoutSkinTones)
{
    QSet<QString> seen;
    for (const EmojiItem& item : EmojiLibrary::all()) {
        EXPECT_FALSE(seen.contains(item.emoji)) << item.emoji.toStdString();
        seen.insert(item.emoji);
        EXPECT_FALSE(item.name.isEmpty());
        // The check needs whole code points, because these emoji lie above U+FFFF and take two
        // units each in a QString. U+1F3FB to U+1F3FF are the five skin tone modifiers.
        for (char32_t c : item.emoji.toUcs4())
            EXPECT_FALSE(c >= 0x1F3FB && c <= 0x1F3FF) << item.name.toStdString();
    }
    // Characters shown as text by default carry the emoji selector, in sequences too.
    struct Case {
        const char* name;
        const char* emoji;
    };
    const Case cases[] = {
        { "red heart", "\u2764\uFE0F" },
        { "keycap: #", "#\uFE0F\u20E3" },
        { "rainbow flag", "\U0001F3F3\uFE0F\u200D\U0001F308" },
        { "heart on fire", "\u2764\uFE0F\u200D\U0001F525" },
        { "grinning face", "\U0001F600" },
    };
    for (const Case& c : cases) {
        // Iterators from separate all() calls are compared here, so all() must return a reference
        // to one and the same list.
        const auto it = std::find_if(EmojiLibrary::all().begin(), EmojiLibrary::all().end(),
            [&](const EmojiItem& i) { return i.name == QString::fromUtf8(c.name); });
        // Ends the test when a name is missing, before the end iterator would be dereferenced
        // below.
        ASSERT_NE(it, EmojiLibrary::all().end()) << c.name;
        EXPECT_EQ(it->emoji, QString::fromUtf8(c.emoji)) << c.name;
    }
}

TEST(EmojiLibraryTest, ParseSkipsBadLinesAndKeepsBlanksInNames)
{
    // The first blank splits emoji from name, so later blanks, even double ones, stay in the name.
    // The empty line and the line without a blank yield no item.
    const QList<EmojiItem> items = EmojiLibrary::parse("😀 grinning face\n\nnoblank\n🏴 flag: Wales  x\n");
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], (EmojiItem { "😀", "grinning face" }));
    EXPECT_EQ(items[1], (EmojiItem { "🏴", "flag: Wales  x" }));
}

TEST(EmojiLibraryTest, Search)
{
    struct Case {
        const char* query;
        // A function rather than a fixed list, because some queries have one exact answer while
        // for others only a property of the matches is pinned.
        std::function<void(const QStringList&)> check;
    };
    const Case cases[] = {
        { "", [](const QStringList& r) { EXPECT_TRUE(r.isEmpty()); } },
        { "   ", [](const QStringList& r) { EXPECT_TRUE(r.isEmpty()); } },
        { "wales", [](const QStringList& r) { EXPECT_EQ(r, QStringList { "flag: Wales" }); } },
        { "Wales", [](const QStringList& r) { EXPECT_EQ(r, QStringList { "flag: Wales" }); } },
        { "WALES", [](const QStringList& r) { EXPECT_EQ(r, QStringList { "flag: Wales" }); } },
        { "ok", [](const QStringList& r) { EXPECT_TRUE(r.contains("OK hand")); } },
        { "red heart", [](const QStringList& r) {
             EXPECT_TRUE(r.contains("red heart"));
             // Each word of the query must occur somewhere in the name, in either case and in any
             // order.
             for (const QString& n : r)
                 EXPECT_TRUE(n.toLower().contains("red") && n.toLower().contains("heart")) << n.toStdString();
         } },
        { "  heart   red ", [](const QStringList& r) { EXPECT_TRUE(r.contains("red heart")); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        c.check(names(EmojiLibrary::search(c.query)));
    }
    // Every match across groups, in catalogue order.
    const QStringList hearts = names(EmojiLibrary::search("heart"));
    QStringList expected;
    // Rebuilds the expected result with a plain substring test over the whole catalogue, which
    // also fixes the order. "hearts" therefore counts as a match for "heart".
    for (const EmojiItem& i : EmojiLibrary::all())
        if (i.name.toLower().contains("heart"))
            expected << i.name;
    EXPECT_EQ(hearts, expected);
    EXPECT_GT(hearts.size(), 20);
    EXPECT_TRUE(hearts.contains("heart suit")); // Symbols
    EXPECT_TRUE(hearts.contains("smiling face with hearts")); // Smileys
}

TEST(EmojiPickerLogicTest, RecentsSkipUnknownAndPickingMovesToFrontCappedAt24)
{
    // Doubled and trailing blanks produce no items, and text that is not in the catalogue is
    // dropped.
    EXPECT_EQ(names(EmojiPickerLogic::recents("😀  nope 👋 ")), (QStringList { "grinning face", "waving hand" }));
    EXPECT_TRUE(EmojiPickerLogic::recents("").isEmpty());

    const EmojiItem wave = *EmojiLibrary::item("👋");
    // The picked emoji leaves its old place and goes to the front, the others keep their order,
    // and the unknown "nope" is removed from the stored string.
    EXPECT_EQ(EmojiPickerLogic::picking("😀 nope 👋 🍇", wave), "👋 😀 🍇");
    EXPECT_EQ(EmojiPickerLogic::picking("", wave), "👋");

    QString raw;
    // Picks items 0 to 24 in turn. The 25th pick exceeds the limit of 24, so item 24 ends up in
    // front and item 0 falls off the end.
    for (int i = 0; i < 25; ++i)
        raw = EmojiPickerLogic::picking(raw, EmojiLibrary::all()[i]);
    // This split keeps empty parts, so a stray blank in the stored string would also upset the
    // count.
    const QStringList kept = raw.split(' ');
    EXPECT_EQ(kept.size(), 24);
    EXPECT_EQ(kept.first(), EmojiLibrary::all()[24].emoji);
    EXPECT_FALSE(kept.contains(EmojiLibrary::all()[0].emoji)); // the oldest went
}

TEST(EmojiPickerLogicTest, ShownOpeningGroupAndTexts)
{
    using namespace EmojiPickerLogic;
    // A query searches the whole catalogue whatever group is selected, here with no recents at
    // all.
    EXPECT_EQ(names(shown("wales", "Recent", "")), QStringList { "flag: Wales" });
    // Blanks and tabs only: the group or the recents, not a search.
    EXPECT_EQ(shown(" \t ", "Flags", "").size(), 269);
    EXPECT_EQ(names(shown("  ", "Recent", "👋")), QStringList { "waving hand" });
    // An unknown group name gives an empty list, not a fallback group.
    EXPECT_TRUE(shown("", "No such group", "").isEmpty());

    // The threshold is 12: at 11 the picker opens on the first catalogue group although "Recent"
    // was asked for, and from 12 on it opens there.
    EXPECT_EQ(openingGroup(0, "Recent"), "Smileys & Emotion");
    EXPECT_EQ(openingGroup(11, "Recent"), "Smileys & Emotion");
    EXPECT_EQ(openingGroup(12, "Recent"), "Recent");

    EXPECT_EQ(emptyText(""), "Emoji you use show up here.");
    // Blanks are quoted back exactly as typed; only an empty query gets the text about recents.
    EXPECT_EQ(emptyText("  "), "No emoji match \u201C  \u201D.");
    EXPECT_EQ(emptyText("zzz"), "No emoji match \u201Czzz\u201D.");

    // Each word gets a capital and the rest of it turns lower case, so "OK" becomes "Ok".
    EXPECT_EQ(title("OK hand"), "Ok Hand");
    EXPECT_EQ(title("flag: Wales"), "Flag: Wales");
}

} // namespace
