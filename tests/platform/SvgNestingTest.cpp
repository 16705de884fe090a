// SVG documents from outside checked before Qt's renderer, which recurses through them, sees them.
#include "platform/SvgNesting.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

using platform::SvgNesting::acceptable;
using platform::SvgNesting::kMaxDepth;

QByteArray svg(const QByteArray& body)
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 24 24">)"
        + body + "</svg>";
}

// Groups nested `levels` deep around one path.
QByteArray nested(int levels)
{
    return QByteArray("<g>").repeated(levels) + R"(<path d="M0 0h24v24H0z"/>)" + QByteArray("</g>").repeated(levels);
}

// Level i draws level i-1 `fan` times; level 0 is a path.
QByteArray fanningUses(int levels, int fan, const char* link = "xlink:href")
{
    QByteArray defs = R"(<path id="l0" d="M0 0h1v1H0z"/>)";
    for (int i = 1; i <= levels; ++i) {
        defs += "<g id=\"l" + QByteArray::number(i) + "\">";
        for (int j = 0; j < fan; ++j)
            defs += "<use " + QByteArray(link) + "=\"#l" + QByteArray::number(i - 1) + "\"/>";
        defs += "</g>";
    }
    return svg("<defs>" + defs + "</defs><use xlink:href=\"#l" + QByteArray::number(levels) + "\"/>");
}

TEST(SvgNestingTest, OnlyDocumentsTheRendererCanDrawPass)
{
    struct Case {
        const char* name;
        QByteArray document;
        bool acceptable;
    };
    const Case cases[] = {
        { "an icon", svg(R"(<defs><linearGradient id="a"><stop offset="0"/></linearGradient></defs>)"
                         R"svg(<g><circle cx="12" cy="12" r="10" fill="url(#a)"/><use xlink:href="#a"/></g>)svg"),
            true },
        // The root and its groups up to the bound, and one more.
        { "nested to the bound", svg(nested(kMaxDepth - 2)), true },
        { "nested past the bound", svg(nested(kMaxDepth)), false },
        { "nested a million deep", svg(nested(1000000)), false },
        // References draw again what they name: they count as nesting, and as elements drawn.
        { "references a few deep", fanningUses(5, 2), true },
        { "references that chain past the bound", fanningUses(kMaxDepth + 1, 1), false },
        { "references that chain past the bound (SVG 2 href)", fanningUses(kMaxDepth + 1, 1, "href"), false },
        { "references that fan out a million times", fanningUses(6, 10), false },
        { "a reference to itself", svg(R"(<g id="a"><use xlink:href="#a"/></g>)"), false },
        { "references in a cycle", svg(R"(<g id="a"><use href="#b"/></g><g id="b"><use href="#a"/></g>)"), false },
        { "a reference to nothing", svg(R"(<use xlink:href="#missing"/>)"), true },
        { "not well-formed", svg("<g><path></g>"), false },
        { "empty", QByteArray(), false },
        { "entities that expand a billion times",
            R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">)"
            R"(<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">)"
            R"(<!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">]><svg xmlns="http://www.w3.org/2000/svg"><text>&e;&e;&e;</text></svg>)",
            false },
        { "compressed (.svgz)", QByteArray("\x1f\x8b\x08\x00", 4) + QByteArray(100, '\0'), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(acceptable(c.document), c.acceptable);
    }
}

} // namespace
