// Guest addresses of the game's movie playback: the taking of a movie's next frame, the
// stream's frame count and the per-column completion test, the screen clear and the empty
// routine after it; the CD-audio volume fades and setting of a movie's sound, with the mix
// record they hand to the CD library and the level they go up to. Shared by the routines and
// their tests.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/machine/psx_types.h"

namespace game {

// ---- The routines ----
#define GAME_ENTRY_kMovieNextFrame GAME_AT(800FD920)
inline constexpr u32 kMovieNextFrame = GAME_ENTRY(kMovieNextFrame);      // v0 0 taken, 1 none came
#define GAME_ENTRY_kMovieFrameCb GAME_AT(800FDC50)
inline constexpr u32 kMovieFrameCb = GAME_ENTRY(kMovieFrameCb);          // the stream's frame callback
#define GAME_ENTRY_kMovieFrameDone GAME_AT(800FDDAC)
inline constexpr u32 kMovieFrameDone = GAME_ENTRY(kMovieFrameDone);      // v0 1 once the frame's last column is up
#define GAME_ENTRY_kMovieScreenClear GAME_AT(800FE058)
inline constexpr u32 kMovieScreenClear = GAME_ENTRY(kMovieScreenClear);
#define GAME_ENTRY_kMovieNothing GAME_AT(800FE0B8)
inline constexpr u32 kMovieNothing = GAME_ENTRY(kMovieNothing);          // returns at once
#define GAME_ENTRY_kMovieCdVolumeSet GAME_AT(800FDE30)
inline constexpr u32 kMovieCdVolumeSet = GAME_ENTRY(kMovieCdVolumeSet);  // a0 the level (low byte)
#define GAME_ENTRY_kMovieCdFadeIn GAME_AT(800FDEB8)
inline constexpr u32 kMovieCdFadeIn = GAME_ENTRY(kMovieCdFadeIn);
#define GAME_ENTRY_kMovieCdFadeOut GAME_AT(800FDF98)
inline constexpr u32 kMovieCdFadeOut = GAME_ENTRY(kMovieCdFadeOut);

// ---- Their variables ----
inline constexpr u32 kMovieFrameCount = 0x801555D4;  // u16
inline constexpr u32 kMovieFrameData = 0x801555E8;   // u32, the frame's bit stream in the ring
inline constexpr u32 kMovieFrameHeader = 0x801555EC; // u32, its stream header
inline constexpr u32 kMovieHeaderWidth = 16;         // u16 of the header, pixels
inline constexpr u32 kMovieHeaderHeight = 18;        // u16
inline constexpr u32 kMovieFrameDoneFlag = 0x80155614; // byte
inline constexpr u32 kMovieFrameAttempts = 300;
inline constexpr u32 kMovieScreenUnits = 480;        // the cleared area's width and height, VRAM units
inline constexpr u32 kMovieCdMix = 0x80155618;      // 4 bytes: L to L, L to R, R to R, R to L
inline constexpr u32 kMovieCdLevel = 0x80155620;    // byte
inline constexpr u32 kSoundOutputMode = 0x8015B064; // byte, 0 stereo

} // namespace game
