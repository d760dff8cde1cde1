// Guest addresses of the game library's controller routines (start, read and stop through
// the kernel's pad driver) and of the two words they keep. Shared by the routines, their
// rows and their tests.
#pragma once

#include "runtime/core/psx_types.h"

namespace game {

inline constexpr u32 kPadStart = 0x800CDE68;  // a0 mode word
inline constexpr u32 kPadRead = 0x800CDEB8;   // v0 = the pressed buttons, a set bit each
inline constexpr u32 kPadStop = 0x800CDEE8;

inline constexpr u32 kPadButtonWord = 0x800F0D3C;  // `pad_button_word`: the driver's, active-low
inline constexpr u32 kPadModeWord = 0x800F53E4;    // `pad_mode_word`: nothing reads it
inline constexpr u32 kPadDriverType = 0x20000001;  // the type word the driver is started with

} // namespace game
