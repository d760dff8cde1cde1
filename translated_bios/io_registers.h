// The console's I/O registers that several BIOS areas drive, at the addresses their code
// writes them (the interrupt registers through the uncached segment, as the ROM does), and
// the CD-ROM commands more than one area sends. The area headers take them from here, so
// each is written once.
#pragma once

#include "runtime/platform/psx_types.h"

namespace virezazi {

inline constexpr u32 kGp0 = 0x1F801810;
inline constexpr u32 kGp1 = 0x1F801814;  // GPU status when read
inline constexpr u32 kIStat = 0xBF801070;
inline constexpr u32 kIMask = 0xBF801074;
inline constexpr u32 kDpcr = 0x1F8010F0;
inline constexpr u32 kCdBusDelay = 0x1F801018;
inline constexpr u32 kCdIndex = 0x1F801800;  // write: bank; read: status

// CD-ROM commands.
inline constexpr u32 kCdSetloc = 0x02;
inline constexpr u32 kCdReadN = 0x06;
inline constexpr u32 kCdPause = 0x09;
inline constexpr u32 kCdSetmode = 0x0E;

} // namespace virezazi
