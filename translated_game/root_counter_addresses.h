// Guest addresses of the game library's root-counter routines (set-up of a counter's target
// and mode, read and reset of its count, its interrupt enabled and disabled) and of the
// pointer words and interrupt-bit table in the game's data through which they reach the
// hardware. Shared by the routines and their tests.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"

namespace game {

// ---- Routines ----
#define GAME_ENTRY_kRcntSetUp GAME_AT(800D67F4)
inline constexpr u32 kRcntSetUp = GAME_ENTRY(kRcntSetUp);       // a0 counter, a1 target, a2 flags
inline constexpr u32 kRcntSetUpBytes = 160;
#define GAME_ENTRY_kRcntReadCount GAME_AT(800D6894)
inline constexpr u32 kRcntReadCount = GAME_ENTRY(kRcntReadCount);   // a0 counter
inline constexpr u32 kRcntReadCountBytes = 56;
#define GAME_ENTRY_kRcntEnableIrq GAME_AT(800D68CC)
inline constexpr u32 kRcntEnableIrq = GAME_ENTRY(kRcntEnableIrq);   // a0 counter
inline constexpr u32 kRcntEnableIrqBytes = 52;
#define GAME_ENTRY_kRcntDisableIrq GAME_AT(800D6900)
inline constexpr u32 kRcntDisableIrq = GAME_ENTRY(kRcntDisableIrq);  // a0 counter
inline constexpr u32 kRcntDisableIrqBytes = 52;
#define GAME_ENTRY_kRcntResetCount GAME_AT(800D6934)
inline constexpr u32 kRcntResetCount = GAME_ENTRY(kRcntResetCount);  // a0 counter
inline constexpr u32 kRcntResetCountBytes = 56;

// ---- Data of the game image (read only) ----
inline constexpr u32 kIntcRegsPtr = 0x800DB164;     // `intc_regs_ptr`: status word +0, mask word +4
inline constexpr u32 kRcntRegsPtr = 0x800DB168;     // `rcnt_regs_ptr`: counter n at +16n
inline constexpr u32 kRcntIrqBits = 0x800DB16C;     // `rcnt_irq_bits`: three words
inline constexpr u32 kRcntCounters = 3;

// Offsets in the blocks those pointers name.
inline constexpr u32 kIntcStatus = 0;
inline constexpr u32 kIntcMask = 4;
inline constexpr u32 kRcntStride = 16;
inline constexpr u32 kRcntCount = 0;   // half-words
inline constexpr u32 kRcntMode = 4;
inline constexpr u32 kRcntTarget = 8;

// A counter specifier: the counter number in its low 16 bits (callers pass 0xF2000000 | n).
inline constexpr u32 kRcntSpecifier = 0xF2000000;
inline constexpr u32 kRcntNumberMask = 0xFFFF;

// ---- The mode word the set-up builds ----
inline constexpr u32 kRcntModeBase = 0x48;            // reset at the target, repeated interrupt
inline constexpr u32 kRcntModeSync = 0x01;            // counters 0 and 1, flag 0x10
inline constexpr u32 kRcntModeTargetIrq = 0x10;       // flag 0x1000
inline constexpr u32 kRcntModeClockSource = 0x100;    // counters 0 and 1, flag bit 0 clear
inline constexpr u32 kRcntMode2ClockSource = 0x248;   // counter 2, flag bit 0 clear
inline constexpr u32 kRcntFlagSync = 0x10;
inline constexpr u32 kRcntFlagSystemClock = 0x1;
inline constexpr u32 kRcntFlagTargetIrq = 0x1000;

} // namespace game
