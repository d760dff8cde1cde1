// Waits bench_machine runs translated on the game harness (guest/translated_waits.s, their
// bodies in translated_waits_routines.cpp), laid in the game's text where no routine of the
// game lies: a wait whose every pass calls a routine for the blank count and counts itself
// in a RAM word (0x801C8000); the routine it calls; an I_STAT poll with its passes counted
// in a register; the same poll behind a read of GPUSTAT.
#pragma once

#include "runtime/platform/psx_types.h"

namespace benchwaits {

inline constexpr u32 kCallWait = 0x801C0000;
inline constexpr u32 kBlankCount = 0x801C0074;
inline constexpr u32 kIStatWait = 0x801C0084;
inline constexpr u32 kGpuStatWait = 0x801C00BC;
inline constexpr u32 kCallWaitPolls = 0x801C8000;

} // namespace benchwaits
