#include "launchers/LinksLogic.h"

#include <gtest/gtest.h>

namespace {

using Kind = LinkTarget::Kind;

WebAddress address(const QString& text)
{
    return *WebAddress::parse(text);
}

QStringList texts(const QList<WebAddress>& list)
{
    QStringList out;
    for (const WebAddress& a : list)
        out << a.text();
    return out;
}

TEST(SearchEngineTest, RawValuesTitlesAndPrefixes)
{
    struct Case {
        SearchEngine engine;
        const char* raw;
        const char* title;
        const char* tail;
    };
    const Case cases[] = {
        { SearchEngine::DuckDuckGo, "duckduckgo", "DuckDuckGo", "/?q=" },
        { SearchEngine::Google, "google", "Google", "/search?q=" },
        { SearchEngine::Perplexity, "perplexity", "Perplexity", "/search?q=" },
        { SearchEngine::YouTube, "youtube", "YouTube", "/results?search_query=" },
        { SearchEngine::GitHub, "github", "GitHub", "/search?q=" },
    };
    ASSERT_EQ(SearchEngines::allCases().size(), 5);
    for (int i = 0; i < 5; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(SearchEngines::allCases()[i], c.engine);
        EXPECT_EQ(SearchEngines::toRaw(c.engine), c.raw);
        EXPECT_EQ(SearchEngines::fromRaw(c.raw), c.engine);
        EXPECT_EQ(SearchEngines::title(c.engine), c.title);
        const QString prefix = SearchEngines::searchPrefix(c.engine);
        EXPECT_TRUE(prefix.startsWith("https://")) << prefix.toStdString();
        EXPECT_TRUE(prefix.endsWith(c.tail)) << prefix.toStdString();
    }
    for (const char* bad : { "bing", "", "Google", " google" })
        EXPECT_FALSE(SearchEngines::fromRaw(bad).has_value()) << bad;
}

TEST(LinksLogicTest, Resolve)
{
    const QString google = SearchEngines::searchPrefix(SearchEngine::Google);
    const QString ddg = SearchEngines::searchPrefix(SearchEngine::DuckDuckGo);
    struct Case {
        const char* text;
        std::optional<Kind> kind;
        QString address;
    };
    const Case cases[] = {
        { "", std::nullopt, {} },
        { "   \t\n ", std::nullopt, {} },
        { "  Ab.cd/Path \n", Kind::Url, "https://Ab.cd/Path" },
        { "HTTP://Ab.cd", Kind::Url, "HTTP://Ab.cd" },
        { "https://Example.com/A?b=C#D", Kind::Url, "https://Example.com/A?b=C#D" },
        { "localhost:3000/api", Kind::Url, "https://localhost:3000/api" },
        { "file.txt", Kind::Url, "https://file.txt" },
        { "127.0.0.1:8080", Kind::Url, "https://127.0.0.1:8080" },
        { "ab.cd is down", Kind::Search, google + "ab.cd%20is%20down" },
        { "http://ab.cd foo", Kind::Search, google + "http://ab.cd%20foo" },
        { "ab.cd\tx", Kind::Search, google + "ab.cd%09x" },
        { ".hidden", Kind::Search, google + ".hidden" },
        { "trailing.", Kind::Search, google + "trailing." },
        { "plain", Kind::Search, google + "plain" },
        { "a&b+c d", Kind::Search, google + "a%26b%2Bc%20d" },
        { "c#", Kind::Search, google + "c%23" },
        { "naïve", Kind::Search, google + "na%C3%AFve" },
        { "100%", Kind::Search, google + "100%25" },
        { "what?is=this;x:y@z/w", Kind::Search, google + "what?is=this;x:y@z/w" },
        // A scheme without a host, and scheme-like text that is no web address, are searched.
        { "http://", Kind::Search, google + "http://" },
        { "https:///path", Kind::Search, google + "https:///path" },
        { "javascript:alert(1)", Kind::Search, google + "javascript:alert(1)" },
        { "file:///etc/passwd", Kind::Search, google + "file:///etc/passwd" },
        { "///", Kind::Search, google + "///" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto target = LinksLogic::resolve(QString::fromUtf8(c.text), SearchEngine::Google);
        ASSERT_EQ(target.has_value(), c.kind.has_value());
        if (!target)
            continue;
        EXPECT_EQ(target->kind, *c.kind);
        EXPECT_EQ(target->address.text(), c.address);
    }
    EXPECT_EQ(LinksLogic::resolve("x y", SearchEngine::DuckDuckGo)->address.text(), ddg + "x%20y");
}

TEST(LinksLogicTest, AddingPutsTheLinkFirstOnce)
{
    const WebAddress x = address("https://x.com/a");
    const WebAddress y = address("https://y.com");
    const WebAddress z = address("https://z.com");
    EXPECT_EQ(LinksLogic::adding(x, { y, x, z, x }), (QList<WebAddress> { x, y, z }));
    EXPECT_EQ(LinksLogic::adding(x, {}), QList<WebAddress> { x });
    const WebAddress slash = address("https://x.com/a/");
    EXPECT_EQ(LinksLogic::adding(slash, { x }).size(), 2);
    EXPECT_EQ(LinksLogic::adding(address("https://X.com/a"), { x }).size(), 2); // every character counts
}

TEST(LinksLogicTest, SavedLinksReadAndWrite)
{
    const QString raw = "https://a.com/1\n\nnot a url\nfile:///etc/passwd\njavascript:alert(1)\nmailto:a@b.c\n"
                        "HTTP://Keep.Case/X\nhttps://b.com";
    EXPECT_EQ(texts(LinksLogic::readSaved(raw)), (QStringList { "https://a.com/1", "HTTP://Keep.Case/X", "https://b.com" }));
    EXPECT_EQ(LinksLogic::writeSaved(LinksLogic::readSaved(raw)), "https://a.com/1\nHTTP://Keep.Case/X\nhttps://b.com");
    EXPECT_EQ(LinksLogic::writeSaved({}), "");
}

TEST(LinksLogicTest, RowTexts)
{
    struct Case {
        const char* address;
        const char* title;
        const char* subtitle;
    };
    const Case cases[] = {
        { "https://www.example.com/docs/intro", "example.com", "/docs/intro" },
        { "https://example.com/", "example.com", "https://example.com/" },
        { "https://example.com", "example.com", "https://example.com" },
        { "https://user@Www.Example.com:8443/a%20b?q=1#f", "Www.Example.com:8443", "/a b" },
        { "https://wwwx.com/a", "wwwx.com", "/a" },
        // Two servers on one host tell apart by their ports.
        { "http://[::1]:8080/p", "[::1]:8080", "/p" },
        { "http://localhost:3000/", "localhost:3000", "http://localhost:3000/" },
        { "http://www.localhost:80/a", "localhost:80", "/a" },
        { "http://user:secret@host.example/a", "host.example", "/a" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const WebAddress a = address(c.address);
        EXPECT_EQ(LinksLogic::rowTitle(a), c.title);
        EXPECT_EQ(LinksLogic::rowSubtitle(a), c.subtitle);
    }
}

} // namespace
