#include "platform/linux/IcalNesting.h"

#include <QByteArray>
#include <QList>
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <utility>

using platform::Ical::nestingDepth;

namespace {

// How deep the tree the calendar library makes of text nests, walked without recursion.
int libraryDepth(const QByteArray& text)
{
    icalcomponent* root = icalparser_parse_string(text.constData());
    if (!root)
        return 0;
    int deepest = 0;
    QList<std::pair<icalcomponent*, int>> stack { { root, 1 } };
    while (!stack.isEmpty()) {
        const auto [c, depth] = stack.takeLast();
        deepest = std::max(deepest, depth);
        for (icalcomponent* child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child;
             child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
            stack.append({ child, depth + 1 });
    }
    icalcomponent_free(root);
    return deepest;
}

QByteArray nested(int levels, const QByteArray& begin, const QByteArray& end, const QByteArray& newline = "\r\n")
{
    QByteArray text = "BEGIN:VCALENDAR" + newline + "BEGIN:VEVENT" + newline + "UID:x" + newline;
    for (int i = 0; i < levels; ++i)
        text += begin + newline;
    for (int i = 0; i < levels; ++i)
        text += end + newline;
    return text + "END:VEVENT" + newline + "END:VCALENDAR" + newline;
}

} // namespace

// The depth counted is never less than the depth of the tree the library builds, however the
// lines that open and close components are spelled, folded or cut: a file counted within the
// bound is safe to hand to it. An ordinary file counts as deep as it is.
TEST(IcalNestingTest, CountsNoShallowerThanTheLibraryReads)
{
    const QByteArray ordinary = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTIMEZONE\r\nTZID:Here\r\nBEGIN:STANDARD\r\n"
                                "DTSTART:19700101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
                                "END:VTIMEZONE\r\nBEGIN:VEVENT\r\nUID:a\r\nDESCRIPTION:begin:\\nend:\r\n"
                                "BEGIN:VALARM\r\nACTION:DISPLAY\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    EXPECT_EQ(nestingDepth(ordinary), 3);
    EXPECT_EQ(libraryDepth(ordinary), 3);

    struct Case {
        const char* name;
        QByteArray text;
    };
    // Each opening line followed by a closing one that the library does not take as one.
    const auto openUnclosed = [](const QByteArray& notAnEnd) { return "BEGIN:VALARM\r\n" + notAnEnd; };
    // Lines ended by carriage returns alone, where no line feed follows: the library reads a long
    // one in pieces, each a line of its own.
    QByteArray cutInPieces = "BEGIN:VCALENDAR\r";
    for (int i = 0; i < 20; ++i)
        cutInPieces += QByteArray(79, 'x') + "BEGIN:VALARM\r";
    cutInPieces += QByteArray("END:VALARM\r").repeated(20) + "END:VCALENDAR\r";
    const Case cases[] = {
        { "plain", nested(20, "BEGIN:VALARM", "END:VALARM") },
        { "lower case", nested(20, "begin:valarm", "end:valarm") },
        { "line feeds alone", nested(20, "BEGIN:VALARM", "END:VALARM", "\n") },
        { "carriage returns alone", nested(20, "BEGIN:VALARM", "END:VALARM", "\r") },
        { "folded names", nested(20, "BEG\r\n IN:VALARM", "END:VALARM") },
        { "blanks before the colon", nested(20, "BEGIN \t:VALARM", "END:VALARM") },
        { "parameters", nested(20, "BEGIN;X-A=1:VALARM", "END;X-A=1:VALARM") },
        { "a byte order mark", "\xEF\xBB\xBF" + nested(20, "BEGIN:VALARM", "END:VALARM") },
        { "an escaped colon", nested(20, openUnclosed("END\\:VALARM"), "END:VALARM") },
        { "a carriage return within a line", nested(20, openUnclosed("BEGIN:VALARM\r\nEND:VALARM\rEND:VALARM"), "END:VALARM") },
        { "long lines in pieces", cutInPieces },
    };
    for (const Case& c : cases) {
        const int library = libraryDepth(c.text);
        EXPECT_GE(nestingDepth(c.text), library) << c.name;
        EXPECT_GT(library, platform::Ical::kMaxNesting) << c.name << ": the case shows nothing";
    }

    // What the library never reads counts for nothing.
    EXPECT_EQ(nestingDepth("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n" + QByteArray(1, '\0') + nested(20, "BEGIN:X", "END:X")), 1);
}
