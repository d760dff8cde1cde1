// A generator whose sequence is fixed on every platform (std distributions are not), for the
// randomised GPU tests.
#pragma once

#include <cstdint>

struct Rng {
    uint64_t s;
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return uint32_t(s >> 16);
    }
    int in(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }
    bool one_in(int n) { return next() % uint32_t(n) == 0; }
};
