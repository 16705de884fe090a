#include "clipboard/ClipFilter.h"
#include "clipboard/ClipLogic.h"
#include "clipboard/ClipboardRules.h"
#include "productivity/NotesLogic.h"

#include <QTimeZone>
#include <gmock/gmock.h>

namespace {

ClipItem clip(const QString& name, std::optional<bool> pinned = std::nullopt)
{
    ClipItem item;
    item.id = QUuid::createUuid();
    item.text = name;
    item.source = "Test";
    item.pinned = pinned;
    return item;
}

QStringList names(const QList<ClipItem>& items)
{
    QStringList out;
    for (const auto& item : items)
        out << item.text.value_or("");
    return out;
}

QList<ClipItem> numbered(int count, std::optional<bool> pinned = std::nullopt)
{
    QList<ClipItem> items;
    for (int i = 0; i < count; ++i)
        items << clip(QString::number(i), pinned);
    return items;
}

TEST(ClipboardRules, ParseSerializeAndToggle)
{
    const auto ids = ClipboardRules::parse(" app.b,,  ,app.a,app.b\t,App.c");
    EXPECT_EQ(ids, (QSet<QString> { "app.a", "app.b", "App.c" }));
    EXPECT_EQ(ClipboardRules::serialize(ids), "App.c,app.a,app.b");
    // Line breaks are not trimmed.
    EXPECT_EQ(ClipboardRules::parse("a\n, b"), (QSet<QString> { "a\n", "b" }));
    EXPECT_EQ(ClipboardRules::serialize({}), "");

    struct Case {
        QString id, raw, expected;
    };
    for (const Case& c : std::vector<Case> {
             { "app.three", "app.two,app.one", "app.one,app.three,app.two" },
             { "app.one", "app.two, app.one", "app.two" },
             { "app.one", "app.one", "" },
             { "app.x", " b ,a,,a", "a,app.x,b" },
         })
        EXPECT_EQ(ClipboardRules::toggled(c.id, c.raw), c.expected) << c.id.toStdString() << " in " << c.raw.toStdString();
}

TEST(ClipLogic, TrimmedKeepsPinnedAndDropsOldestFirst)
{
    auto items = numbered(151);
    items.last().pinned = true;
    const auto out = ClipLogic::trimmed(items, 150);
    ASSERT_EQ(out.size(), 150);
    EXPECT_EQ(out.last().text, "150");
    EXPECT_EQ(out[148].text, "148");

    const auto allPinned = numbered(151, true);
    EXPECT_EQ(ClipLogic::trimmed(allPinned, 150), allPinned);

    // A stored false is no pin.
    auto falsePinned = numbered(3, false);
    EXPECT_EQ(names(ClipLogic::trimmed(falsePinned, 2)), (QStringList { "0", "1" }));

    // More pinned clips than the maximum: every unpinned one goes, order kept.
    QList<ClipItem> mixed { clip("a", true), clip("b"), clip("c", true), clip("d") };
    EXPECT_EQ(names(ClipLogic::trimmed(mixed, 1)), (QStringList { "a", "c" }));
    EXPECT_EQ(names(ClipLogic::trimmed(mixed, 4)), (QStringList { "a", "b", "c", "d" }));
}

TEST(ClipLogic, OrderedIsAStablePartition)
{
    const QList<ClipItem> items { clip("A"), clip("B", true), clip("C", false), clip("D", true) };
    EXPECT_EQ(names(ClipLogic::ordered(items)), (QStringList { "B", "D", "A", "C" }));
}

TEST(ClipLogic, ShortAge)
{
    const QDateTime now(QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc());
    struct Case {
        qint64 ageMs;
        QString expected;
    };
    for (const Case& c : std::vector<Case> {
             { 59900, "now" }, { 60000, "1m" }, { 3599000, "59m" }, { 3600000, "1h" }, { 86399000, "23h" },
             { 86400000, "1d" }, { 10 * 86400000LL, "10d" }, { -3600000, "now" }, { 0, "now" }, { 119999, "1m" } })
        EXPECT_EQ(ClipLogic::shortAge(now.addMSecs(-c.ageMs), now), c.expected) << c.ageMs;
}

TEST(ClipLogic, ColorForms)
{
    struct Case {
        QString text;
        std::optional<ClipColor> expected;
    };
    const std::vector<Case> cases {
        { "#FFF", ClipColor { 1, 1, 1 } },
        { "  #00ff80\n", ClipColor { 0, 1, 128 / 255.0 } },
        { "#abcd", std::nullopt },
        { "#12345", std::nullopt },
        { "#", std::nullopt },
        { "#ggg", std::nullopt },
        { "#+12345", std::nullopt },
        { "#-12345", std::nullopt },
        { "#aabbccdd", std::nullopt },
        { "RGB( 255 , 128 , 0 )", ClipColor { 1, 128 / 255.0, 0 } },
        { "rgb(1.5,0,0)", ClipColor { 1.5 / 255, 0, 0 } },
        { "rgb(1e2,+2,0)", ClipColor { 100 / 255.0, 2 / 255.0, 0 } },
        { "rgb(255,128)", std::nullopt },
        { "rgb(256,0,0)", std::nullopt },
        { "rgb(-1,0,0)", std::nullopt },
        { "rgb(nan,0,0)", std::nullopt },
        { "rgb(1x,0,0)", std::nullopt },
        { "rgba(1,2,3)", std::nullopt },
        { "rgb(1,2,3", std::nullopt },
        { "rgb(1,,2,3)", ClipColor { 1 / 255.0, 2 / 255.0, 3 / 255.0 } },
        { "red", std::nullopt },
        { "color #fff here", std::nullopt },
    };
    for (const Case& c : cases) {
        const auto got = ClipLogic::color(c.text);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text.toStdString();
        if (got) {
            EXPECT_DOUBLE_EQ(got->red, c.expected->red) << c.text.toStdString();
            EXPECT_DOUBLE_EQ(got->green, c.expected->green) << c.text.toStdString();
            EXPECT_DOUBLE_EQ(got->blue, c.expected->blue) << c.text.toStdString();
        }
    }
}

TEST(ClipLogic, ComputedValuesDependOnKind)
{
    ClipItem link = clip("#fff");
    link.kind = ClipItem::Kind::Link;
    EXPECT_FALSE(link.colorValue());
    EXPECT_FALSE(link.wordCount());
    EXPECT_EQ(clip("#fff").colorValue(), (ClipColor { 1, 1, 1 }));

    ClipItem image;
    image.kind = ClipItem::Kind::Image;
    EXPECT_FALSE(image.wordCount());
    EXPECT_FALSE(image.colorValue());
    ClipItem noText;
    EXPECT_FALSE(noText.wordCount());

    EXPECT_EQ(clip("   ").wordCount(), 0);
    EXPECT_EQ(clip(" two\u2028words\u00A0here\n").wordCount(), 3);
    // The notes' rule: a combining mark after a space joins the space, so it starts no word.
    const QString mark = QString::fromUtf8("a \u0301 b");
    EXPECT_EQ(clip(mark).wordCount(), NotesLogic::wordCount(mark));
    EXPECT_EQ(clip(mark).wordCount(), 2);
}

TEST(ClipLogic, BlankSetsAndCharacters)
{
    // A no-break space is a space separator; a line break only counts for the wider set.
    EXPECT_EQ(ClipLogic::trimSpacesAndTabs("\u00A0\t a\n "), "a\n");
    EXPECT_EQ(ClipLogic::trimWhiteSpace("\u2029\r\n\u0085 a b\u3000"), "a b");
    EXPECT_EQ(ClipLogic::trimWhiteSpace(" \n "), "");
    // An accented letter written as two code points and a flag are one character each.
    EXPECT_EQ(ClipLogic::characterCount(QString::fromUtf8("e\u0301\U0001F1EC\U0001F1E7a")), 3);
}

TEST(ClipFilter, RawValuesAndAdmission)
{
    QStringList titles;
    for (ClipFilter f : ClipFilters::allCases()) {
        titles << ClipFilters::title(f);
        EXPECT_EQ(ClipFilters::fromRaw(ClipFilters::toRaw(f)), f);
    }
    EXPECT_EQ(titles, (QStringList { "All", "Pinned", "Text", "Links", "Images", "Files" }));
    EXPECT_FALSE(ClipFilters::fromRaw("All"));

    ClipItem pinnedFile = clip("x", true);
    pinnedFile.kind = ClipItem::Kind::File;
    EXPECT_TRUE(ClipFilters::admits(ClipFilter::Pinned, pinnedFile));
    EXPECT_TRUE(ClipFilters::admits(ClipFilter::Files, pinnedFile));
    EXPECT_FALSE(ClipFilters::admits(ClipFilter::Text, pinnedFile));
    EXPECT_FALSE(ClipFilters::admits(ClipFilter::Pinned, clip("y", false)));
}

} // namespace
