#include "clipboard/ClipTabLogic.h"

#include <QTimeZone>
#include <gmock/gmock.h>

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc());

ClipItem make(ClipItem::Kind kind, std::optional<QString> text, QString source = "Notes", qint64 ageSeconds = 5)
{
    ClipItem item;
    item.id = QUuid::createUuid();
    item.kind = kind;
    item.text = std::move(text);
    item.source = std::move(source);
    item.date = kNow.addSecs(-ageSeconds);
    return item;
}

ClipItem files(QStringList paths)
{
    ClipItem item = make(ClipItem::Kind::File, std::nullopt, "Files");
    item.paths = std::move(paths);
    return item;
}

TEST(ClipTabLogic, Titles)
{
    ClipItem noPaths = make(ClipItem::Kind::File, std::nullopt);
    struct Case {
        ClipItem item;
        QString expected;
    };
    for (const Case& c : std::vector<Case> {
             { make(ClipItem::Kind::Text, "\n  two words \t"), "two words" },
             { make(ClipItem::Kind::Text, std::nullopt), "" },
             { make(ClipItem::Kind::Image, std::nullopt), "Image" },
             { files({ "/home/u/a.txt", "/home/u/b.txt", "/tmp/c" }), "a.txt + 2 more" },
             { files({ "/home/u/report.pdf" }), "report.pdf" },
             { files({}), "File" },
             { noPaths, "File" },
         })
        EXPECT_EQ(ClipTabLogic::title(c.item), c.expected);
}

TEST(ClipTabLogic, TooltipDetailLine)
{
    ClipItem image = make(ClipItem::Kind::Image, std::nullopt, "Paint", 3 * 3600 + 5);
    image.imageSize = "640 × 480";
    struct Case {
        ClipItem item;
        QString expected;
    };
    for (const Case& c : std::vector<Case> {
             { make(ClipItem::Kind::Text, "two words"), "Notes · just now · 2 words" },
             { make(ClipItem::Kind::Text, "one", "Notes", 59), "Notes · just now · 1 word" },
             { make(ClipItem::Kind::Text, "  "), "Notes · just now · 0 words" },
             { make(ClipItem::Kind::Link, "https://example.org/", "Web", 90), "Web · 1 min. ago · 20 chars" },
             { make(ClipItem::Kind::Text, "x", "Notes", -3600), "Notes · just now · 1 word" },
             { image, "Paint · 3 hr. ago · 640 × 480" },
             { make(ClipItem::Kind::Text, "later", "Notes", 2 * 86400 + 60), "Notes · 2 days ago · 1 word" },
         })
        EXPECT_EQ(ClipTabLogic::subtitle(c.item, kNow, "en_US"), c.expected);
}

TEST(ClipTabLogic, FilterAndSearch)
{
    ClipItem pinnedOld = make(ClipItem::Kind::Text, "Pinned note", "Notes", 86400);
    pinnedOld.pinned = true;
    ClipItem image = make(ClipItem::Kind::Image, std::nullopt, "Paint");
    const QList<ClipItem> items { make(ClipItem::Kind::Text, "Alpha"), make(ClipItem::Kind::Link, "https://x.org"),
        image, files({ "/home/u/Projects/plan.txt" }), make(ClipItem::Kind::Text, "about a link"), pinnedOld };
    auto titles = [&](const QString& filter, const QString& query) {
        QStringList out;
        for (const auto& item : ClipTabLogic::filtered(items, filter, query))
            out << ClipTabLogic::title(item);
        return out;
    };
    struct Case {
        QString filter, query;
        QStringList expected;
    };
    for (const Case& c : std::vector<Case> {
             { "all", "", { "Pinned note", "Alpha", "https://x.org", "Image", "plan.txt", "about a link" } },
             { "bogus", "", { "Pinned note", "Alpha", "https://x.org", "Image", "plan.txt", "about a link" } },
             { "all", " \t ", { "Pinned note", "Alpha", "https://x.org", "Image", "plan.txt", "about a link" } },
             { "all", "zzz", {} },
             { "all", "LINK", { "https://x.org", "about a link" } },
             { "all", "ima", { "Image" } },
             { "all", "projects", { "plan.txt" } },
             { "all", "paint", { "Image" } },
             { "pinned", "", { "Pinned note" } },
             { "text", "", { "Pinned note", "Alpha", "about a link" } },
             { "links", "", { "https://x.org" } },
             { "images", "", { "Image" } },
             { "files", "u/pro", { "plan.txt" } },
         })
        EXPECT_EQ(titles(c.filter, c.query), c.expected) << c.filter.toStdString() << " / " << c.query.toStdString();
}

TEST(ClipTabLogic, EmptyTexts)
{
    EXPECT_EQ(ClipTabLogic::emptyText(true, "zzz"), "Everything you copy shows up here.");
    EXPECT_EQ(ClipTabLogic::emptyText(false, " zzz"), "Nothing matches \u201C zzz\u201D.");
    EXPECT_EQ(ClipTabLogic::emptyText(false, ""), "Nothing matches \u201C\u201D.");
}

TEST(ClipTabLogic, RunningAppsMenu)
{
    using platform::RunningApp;
    const QList<RunningApp> running { { "org.zed.Zed", "zed" }, { "firefox-esr", "Firefox" },
        { "com.orvinta.Orvinta", "Orvinta" }, { "firefox-esr", "Firefox again" }, { "no.name", std::nullopt },
        { std::nullopt, "No id" }, { "org.gnome.Nautilus", "Files" } };
    const auto apps = ClipTabLogic::runningApps(running, "com.orvinta.Orvinta", "gone.app, org.zed.Zed", "en_US");
    QStringList shown;
    for (const auto& app : apps)
        shown << app.id + "=" + app.name;
    EXPECT_EQ(shown,
        (QStringList { "org.gnome.Nautilus=Files", "firefox-esr=Firefox", "gone.app=gone.app", "no.name=no.name",
            "org.zed.Zed=zed" }));
}

} // namespace

namespace {

// What a card shows of a title is its start, taken without reading the whole clip: trimmed as
// the title is, cut at a whole character, and saying whether more follows.
TEST(ClipTabLogicTest, TitleStartIsTheTitlesStart)
{
    auto text = [](const QString& t) {
        ClipItem item;
        item.kind = ClipItem::Kind::Text;
        item.text = t;
        return item;
    };
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    struct Case {
        const char* name;
        ClipItem item;
        qsizetype max;
        ClipTabLogic::TitleStart expected;
    };
    ClipItem image;
    image.kind = ClipItem::Kind::Image;
    const Case cases[] = {
        { "short, trimmed", text(" \n hello \u2028"), 10, { "hello", false } },
        { "exactly the bound", text("  12345  "), 5, { "12345", false } },
        { "cut", text("\n123456789"), 5, { "12345", true } },
        { "never half a character", text("1234" + emoji + "5"), 5, { "1234", true } },
        { "blank", text(" \t\n"), 5, { "", false } },
        { "another kind", image, 5, { "Image", false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClipTabLogic::titleStart(c.item, c.max), c.expected);
        if (!c.expected.cut) {
            EXPECT_EQ(c.expected.text, ClipTabLogic::title(c.item));
        }
    }
}

} // namespace
