// The kit's fixed sample: the thirteen string and character routines of the kernel's small
// library written twice, once instruction by instruction (kit_sample_instructions.cpp) and
// once at the description level (kit_sample_descriptions.cpp), as ROM bodies of the test
// backend. Both sets must give the same results; scripts/kit-cost measures what each costs
// to compile and how much host code it makes per guest instruction.
#pragma once

#include "runtime/platform/psx_types.h"

namespace kitsample {

// One routine: its entry in each set (the description-level copy lies kDescriptionOffset
// higher) and its length in instructions.
struct Routine {
    const char* name;
    u32 entry;
    u32 instructions;
};

inline constexpr u32 kDescriptionOffset = 0x1000;

inline constexpr u32 kToUpper = 0xBFC05800;   // a0 -> v0
inline constexpr u32 kToLower = 0xBFC05820;   // a0 -> v0
inline constexpr u32 kMemChr = 0xBFC0583C;    // a0 address, a1 value, a2 count -> v0
inline constexpr u32 kStrCat = 0xBFC05870;    // a0 destination, a1 source -> v0 = a0
inline constexpr u32 kStrCpy = 0xBFC058A8;    // a0 destination, a1 source -> v0 = a0
inline constexpr u32 kStrNCpy = 0xBFC058C8;   // a0 destination, a1 source, a2 n -> v0 = a0
inline constexpr u32 kStrChr = 0xBFC05904;    // a0 string, a1 character -> v0
inline constexpr u32 kStrRChr = 0xBFC05930;   // a0 string, a1 character -> v0
inline constexpr u32 kStrLen = 0xBFC05960;    // a0 string -> v0
inline constexpr u32 kStrNCat = 0xBFC05988;   // a0 destination, a1 source, a2 n -> v0 = a0
inline constexpr u32 kStrCmp = 0xBFC059D4;    // a0, a1 -> v0
inline constexpr u32 kStrNCmp = 0xBFC059FC;   // a0, a1, a2 n -> v0
inline constexpr u32 kStrStr = 0xBFC05A38;    // a0 string, a1 string sought -> v0

inline constexpr Routine kRoutines[] = {
    {"toupper", kToUpper, 8},   {"tolower", kToLower, 7},  {"memchr", kMemChr, 13},   {"strcat", kStrCat, 14},
    {"strcpy", kStrCpy, 8},     {"strncpy", kStrNCpy, 15}, {"strchr", kStrChr, 11},   {"strrchr", kStrRChr, 12},
    {"strlen", kStrLen, 10},    {"strncat", kStrNCat, 19}, {"strcmp", kStrCmp, 10},   {"strncmp", kStrNCmp, 15},
    {"strstr", kStrStr, 22},
};

// Guest instructions in each set.
inline constexpr u32 kSampleInstructions = 164;

} // namespace kitsample
