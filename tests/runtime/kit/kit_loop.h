// A translated loop of the kind games wait in (kit_loop.s): the bounded wait of a
// vertical-sync routine, its polls kept in the stack frame, reading the count the test
// kernel's interrupt handler advances. Its words are mipsel-built at the two addresses its
// translated bodies lie at (kit_loop_routines.cpp): instruction by instruction, and at the
// description level.
#pragma once

#include "runtime/platform/psx_types.h"

namespace kitloop {

inline constexpr u32 kInstructions = 0x800C6000;
inline constexpr u32 kDescription = 0x800C7000;

// Waits of other shapes (kit_wait_shapes.s, translated instruction by instruction in
// kit_wait_shapes_routines.cpp): two whose every pass calls a routine for the count, the
// polls in a RAM word and in a register; the routine they call; a poll of I_STAT with its
// passes counted in a register, and the same poll behind a read of GPUSTAT; a wait whose
// every pass calls a routine for I_STAT, and that routine; two loops that keep their state
// in the scratchpad.
inline constexpr u32 kCallWait = 0x800C8000;
inline constexpr u32 kCallWaitReg = 0x800C806C;
inline constexpr u32 kReadCount = 0x800C80C0;
inline constexpr u32 kIStatWait = 0x800C80D0;
inline constexpr u32 kGpuStatWait = 0x800C8100;
inline constexpr u32 kCallIStatWait = 0x800C8148;
inline constexpr u32 kReadIStat = 0x800C8198;
// The bounded wait with its polls in the scratchpad, and a loop whose pass is one block of
// eighteen loads and stores, most of them the scratchpad's (its pass count kept there too).
inline constexpr u32 kScratchpadWait = 0x800C81A4;
inline constexpr u32 kScratchpadCopy = 0x800C81EC;
// A poll of I_STAT whose pass is two blocks, giving up when the low bits of its count come
// round to 0.
inline constexpr u32 kLowBitsWait = 0x800C8260;
// The bounded wait with a block that reaches no memory (never kept) between its poll and its
// count of the polls: its kept blocks are no loop of kept blocks.
inline constexpr u32 kGapWait = 0x800C8294;
// A wait whose every pass makes a multiply and calls a routine that reads its product and leaves
// the GTE at work, the multiply's latency set by a word's bit 0 (a RAM word's, or root counter
// 1's count of lines), and that routine.
inline constexpr u32 kCallMultWait = 0x800C82F0;
inline constexpr u32 kMultCount = 0x800C834C;

} // namespace kitloop
