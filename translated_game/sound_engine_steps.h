// Code idioms of the game library's sequence, bank and voice routines, written once for
// them: the thin entry points that narrow the game's arguments and call a worker, and the
// divisions by the library's constants.
#pragma once

#include "translated_game/one_call_routine.h"

// NARROWING_ENTRY(entry, instructions, back, run, worker, narrow): a 24-byte frame with ra
// at +16 around the worker's call, the arguments narrowed by `narrow` in `run` instructions
// (the call's own two included); back at `back`, four instructions before the end.
// NARROWING_ENTRY_V0 also narrows the worker's v0 to its low 16 bits sign-extended, in a
// fifth instruction there.
#define NARROWING_ENTRY(entry, instructions, back, run, worker, narrow)                                    \
    ONE_CALL_ROUTINE(entry, instructions, back, worker, run, narrow, 3, )
#define NARROWING_ENTRY_V0(entry, instructions, back, run, worker, narrow)                                 \
    ONE_CALL_ROUTINE(entry, instructions, back, worker, run, narrow, 4, r[V0] = sext16(r[V0]))

// ---- Divisions by the library's constants ----
// The library divides by 127, 63, 16129 (127 x 127) and 16383 with reciprocal multiplies
// whose quotients equal plain integer division, truncating. Unsigned: the high word of the
// product by a 33-bit reciprocal (its low 32 bits here) corrected by an add and a shift;
// signed, by 127: the high word of the signed product by 0x81020409, plus the dividend,
// shifted, less the dividend's sign.
namespace game {

struct Reciprocal {
    u32 multiplier;
    u32 shift;
};
inline constexpr Reciprocal kBy127u{0x02040811, 7};
inline constexpr Reciprocal kBy63u{0x04104105, 6};
inline constexpr Reciprocal kBy16129u{0x040C2051, 14};
inline constexpr Reciprocal kBy16383u{0x00040011, 14};
inline constexpr u32 kBy127s = 0x81020409;

constexpr u32 unsigned_quotient(u32 high, u32 dividend, Reciprocal d)
{
    return (((dividend - high) >> 1) + high) >> (d.shift - 1);
}

// The refresh's signed division by 16129: the quotient of the plain division (the high word
// of its multiply is the guest's, unused here).
constexpr u32 signed_quotient(u32, u32 dividend, i32 divisor)
{
    return static_cast<u32>(static_cast<i32>(dividend) / divisor);
}

constexpr u32 by127_quotient(u32 high, u32 dividend)
{
    return static_cast<u32>((static_cast<i32>(high + dividend) >> 6) - (static_cast<i32>(dividend) >> 31));
}

} // namespace game

// r[dst] = r[x] / d (d one of the Reciprocals), unsigned: the multiply, its high word and the
// correction (six instructions). dst may be x.
#define DIVU_BY(dst, x, d)                                                                                 \
    MULTU(r[x], (d).multiplier);                                                                           \
    r[dst] = ::game::unsigned_quotient(MFHI(), r[x], d);                                                   \
    RUN(4)
// r[dst] = r[x] / 127, signed, truncating toward zero (six instructions). dst may be x.
#define DIV127(dst, x)                                                                                     \
    MULT(r[x], ::game::kBy127s);                                                                           \
    r[dst] = ::game::by127_quotient(MFHI(), r[x]);                                                         \
    RUN(4)
// r[dst] = r[x] / 16129, signed, truncating toward zero (six instructions).
#define DIV16129(dst, x)                                                                                   \
    MULT(r[x], ::game::kBy16129u.multiplier);                                                              \
    r[dst] = ::game::signed_quotient(MFHI(), r[x], 16129);                                                 \
    RUN(4)
