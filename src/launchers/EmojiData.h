#pragma once

#include <array>

// The emoji catalogue compiled into the program, generated at build time from the pinned emoji
// data set: nine groups in Unicode order, each a name, its chip's symbol and its text of
// "emoji name" lines joined by line feeds.
namespace EmojiData {

struct GroupText {
    const char* name;
    const char* icon;
    // UTF-8.
    const char* text;
};

const std::array<GroupText, 9>& groups();

} // namespace EmojiData
