/*
 * Parses a text of address pairs, "lo,hi;lo,hi", into a flat array and returns how many pairs it
 * stored. Blanks may surround numbers; a blank text gives 0, a malformed one -1 and one pair too
 * many -2.
 */
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "runtime/diag/trace/trace_rings.h"

namespace {

const char* skip_blank(const char* p)
{
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// One number with automatic base; null on a syntax error (no digits, a sign, overflow).
const char* number(const char* p, u32* out)
{
    p = skip_blank(p);
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return nullptr;
    errno = 0;
    char* end = nullptr;
    // Base 0 reads "0x10" as 16 and "010" as 8. It would also accept "-1" and wrap it, hence the
    // digit test first.
    const unsigned long long v = std::strtoull(p, &end, 0);
    if (end == p || errno == ERANGE || v > 0xFFFFFFFFull)
        return nullptr;
    *out = u32(v) & 0x1FFFFFFF;
    return end;
}

} // namespace

int psx_debug_parse_trace_ranges(const char* text, u32* pairs, int capacity)
{
    if (text == nullptr || pairs == nullptr || capacity < 0)
        return -1;
    const char* p = skip_blank(text);
    if (*p == '\0')
        return 0;
    int stored = 0;
    for (;;) {
        u32 lo = 0;
        u32 hi = 0;
        p = number(p, &lo);
        if (p == nullptr)
            return -1;
        p = skip_blank(p);
        if (*p != ',')
            return -1;
        p = number(p + 1, &hi);
        // Compared after masking: 0x9FFFFFFF,0xA0000000 becomes 0x1FFFFFFF,0 and is refused.
        if (p == nullptr || lo >= hi)
            return -1;
        if (stored >= capacity)
            return -2;
        pairs[2 * stored] = lo;
        pairs[2 * stored + 1] = hi;
        ++stored;
        p = skip_blank(p);
        if (*p == '\0')
            return stored;
        if (*p != ';')
            return -1;
        // Another pair must follow, so a trailing ';' ends in -1.
        ++p;
    }
}
