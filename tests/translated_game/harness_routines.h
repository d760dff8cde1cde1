// Test-only game routines that prove the game harness (harness_routines.cpp): written with
// the kit as game routines are and registered the same way, from a library the tests link
// whole, at addresses of the game's text where the game itself has no code and no data: its
// uninitialised-data area, which only the program start touches (it zero-fills it).
#pragma once

#include "runtime/platform/psx_types.h"

namespace gametest {

// v0 = a0 + a1 (three instructions).
inline constexpr u32 kFixtureSum = 0x800F0700;
inline constexpr u32 kFixtureSumBytes = 12;
// A guest call of kFixtureSum with the arguments as they came, then v0 + 1; ra kept on the
// stack across the call (ten instructions, one resume point).
inline constexpr u32 kFixtureCaller = 0x800F0740;
inline constexpr u32 kFixtureCallerResume = 0x800F0754;
inline constexpr u32 kFixtureCallerBytes = 40;

} // namespace gametest
