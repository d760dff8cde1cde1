// Guest addresses of the game library's controller routines (start, read and stop through
// the kernel's pad driver) and of the two words they keep. Shared by the routines, their
// rows and their tests.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"

namespace game {

#define GAME_ENTRY_kPadStart GAME_AT(800CDE68)
inline constexpr u32 kPadStart = GAME_ENTRY(kPadStart);  // a0 mode word
#define GAME_ENTRY_kPadRead GAME_AT(800CDEB8)
inline constexpr u32 kPadRead = GAME_ENTRY(kPadRead);   // v0 = the pressed buttons, a set bit each
#define GAME_ENTRY_kPadStop GAME_AT(800CDEE8)
inline constexpr u32 kPadStop = GAME_ENTRY(kPadStop);

inline constexpr u32 kPadButtonWord = 0x800F0D3C;  // `pad_button_word`: the driver's, active-low
inline constexpr u32 kPadModeWord = 0x800F53E4;    // `pad_mode_word`: nothing reads it
inline constexpr u32 kPadDriverType = 0x20000001;  // the type word the driver is started with

} // namespace game
