#pragma once

#include <cstddef>
#include <string_view>

// A fast search for a marker in large log text.
namespace TextFind {

// Where needle first occurs in text, or null. Positions a and b of the needle should hold
// characters that seldom meet at that distance in the text searched: sixteen places at a time are
// then ruled out by two compares.
const char* find(const char* text, size_t length, std::string_view needle, size_t a, size_t b);

} // namespace TextFind
