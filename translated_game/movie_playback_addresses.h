// Guest addresses of the game's movie playback: the CD-audio volume fades and setting of a
// movie's sound, with the mix record they hand to the CD library and the level they go up to.
// Shared by the routines and their tests.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/machine/psx_types.h"

namespace game {

// ---- The routines ----
#define GAME_ENTRY_kMovieCdVolumeSet GAME_AT(800FDE30)
inline constexpr u32 kMovieCdVolumeSet = GAME_ENTRY(kMovieCdVolumeSet);  // a0 the level (low byte)
#define GAME_ENTRY_kMovieCdFadeIn GAME_AT(800FDEB8)
inline constexpr u32 kMovieCdFadeIn = GAME_ENTRY(kMovieCdFadeIn);
#define GAME_ENTRY_kMovieCdFadeOut GAME_AT(800FDF98)
inline constexpr u32 kMovieCdFadeOut = GAME_ENTRY(kMovieCdFadeOut);

// ---- Their variables ----
inline constexpr u32 kMovieCdMix = 0x80155618;      // 4 bytes: L to L, L to R, R to R, R to L
inline constexpr u32 kMovieCdLevel = 0x80155620;    // byte
inline constexpr u32 kSoundOutputMode = 0x8015B064; // byte, 0 stereo

} // namespace game
