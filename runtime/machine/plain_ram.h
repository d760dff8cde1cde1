// Where a load reads main RAM as it lies: the one test the bus, the timed loads, the lean
// run and the translated-routine kit's kept blocks all make, so that a load answers the
// same on every path. Light, for the headers translated code includes.
#pragma once

#include "runtime/platform/psx_types.h"

inline constexpr u32 kRamMask = 0x1FFFFF;
inline constexpr u32 kRamDecodeMask = 0x1F800000;  // bits 23-28 clear: RAM (mirrored)
inline constexpr u32 kKseg2Start = 0xC0000000;

// RAM is the decode bits clear (the 2 MiB mirrored through the first 8 MiB) in KUSEG's
// first gigabyte, KSEG0 or KSEG1: bit 30 clear. From 0x40000000 KUSEG, and KSEG2, hold no
// RAM mirror (on the console a load there is a bus error; KSEG2's one register is the
// cache-control word), so a load there is never plain RAM.
inline constexpr u32 kNoRamBit = 0x40000000;
inline constexpr u32 kRamPlainMask = kRamDecodeMask | kNoRamBit;

// The bits of address that keep a load from reading plain RAM, its low `low_bits` (which
// an aligned access has clear) with them: 0 when it reads RAM at address & kRamMask. A
// number rather than a flag, so that a fast path tests it in one go with its other
// conditions.
[[gnu::always_inline]] constexpr u32 psx_plain_ram_miss(u32 address, u32 low_bits = 0)
{
    return address & (kRamPlainMask | low_bits);
}
