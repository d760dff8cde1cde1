// Comparing names and keys (console ids, ini sections and keys, hex digests) without
// regard to the case of ASCII letters: the same answer in every locale, and bytes outside
// A-Z compared as they are.
#pragma once

// 1 when the texts are equal ignoring the case of A-Z, else 0. Two nulls are equal; a
// null and a text are not.
inline int lps_streq_ci(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return 0;
        if (!x)
            return 1;
    }
}
