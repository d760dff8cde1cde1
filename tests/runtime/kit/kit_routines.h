// Game routines written with the kit for its own tests (kit_routines.cpp).
#pragma once

#include "runtime/platform/psx_types.h"

namespace kitgame {

// fib(a0): v0 = fib(n) by recursion with a guest stack frame (ra, s0, s1). It logs n
// through the A0 stub at its entry and gets the base case's result through the C0 stub.
inline constexpr u32 kFib = 0x800C1000;
inline constexpr u32 kFibAfterLog = 0x800C1020;     // return address of the A0 call
inline constexpr u32 kFibBase = 0x800C102C;         // the branch not taken: n < 2
inline constexpr u32 kFibAfterCopy = 0x800C103C;    // return address of the C0 call
inline constexpr u32 kFibRecurse = 0x800C1044;      // the branch taken
inline constexpr u32 kFibAfterFirst = 0x800C1050;   // return address of fib(n - 1)
inline constexpr u32 kFibAfterSecond = 0x800C1060;  // return address of fib(n - 2)
inline constexpr u32 kFibReturn = 0x800C1064;       // epilogue, target of the base case's branch
inline constexpr u32 kFibInstructions = 30;

// Two guest threads taking turns through the B0 change-thread call. The main thread logs
// 0x1000 | round and switches to the worker for a0 rounds; the worker logs 0x2000 | round
// and switches back until its a0 rounds are done, then its code ends.
inline constexpr u32 kMainThread = 0x800C2000;
inline constexpr u32 kWorkerThread = 0x800C2100;

// Six instructions from the third word of a cache line, then a return: a probe of the
// kit's instruction charging and cache fetches.
inline constexpr u32 kTimingProbe = 0x800C3008;

// Three blocks: what a precise-slicing run is told about each.
inline constexpr u32 kSliceProbe = 0x800C3100;
inline constexpr u32 kSliceProbeSecond = 0x800C3110;
inline constexpr u32 kSliceProbeThird = 0x800C3118;

// A function whose last instruction flows into the next one, which sets v1 = 7.
inline constexpr u32 kFallsThrough = 0x800C4000;
inline constexpr u32 kFallTarget = 0x800C4008;

// A thread that switches to the TCB after its own (current + 0xC0) and returns when it
// runs again.
inline constexpr u32 kChainThread = 0x800C5000;

} // namespace kitgame
