/*
 * Finds the first occurrence of a marker by comparing two of its bytes at sixteen starting places
 * at once with SSE2 instructions, and the whole needle only where both match. A plain loop covers
 * the starts left over.
 */
#include "ai_usage/TextFind.h"

#include <cstring>
#include <emmintrin.h>

namespace TextFind {

const char* find(const char* text, size_t length, std::string_view needle, size_t a, size_t b)
{
    const size_t n = needle.size();
    if (length < n)
        return nullptr;
    const size_t last = length - n; // the last place the needle can start
    size_t i = 0;
    const __m128i first = _mm_set1_epi8(needle[a]);
    const __m128i second = _mm_set1_epi8(needle[b]);
    // Both a and b must be below n, which keeps the loads inside text. With length 100 and n 10,
    // last is 90: blocks start at 0 to 64, and the loop below takes 80 to 90.
    for (; i + 15 <= last; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + a));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + b));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, first), _mm_cmpeq_epi8(y, second))));
        while (mask) {
            const size_t at = i + size_t(__builtin_ctz(mask));
            if (std::memcmp(text + at, needle.data(), n) == 0)
                return text + at;
            // Clears the lowest set bit, so candidates are tried from left to right and the
            // earliest match is returned.
            mask &= mask - 1;
        }
    }
    for (; i <= last; ++i)
        if (text[i + a] == needle[a] && std::memcmp(text + i, needle.data(), n) == 0)
            return text + i;
    return nullptr;
}

} // namespace TextFind
