// Guest addresses of the game's movie playback: the taking of a movie's next frame, the
// stream's frame count and the per-column completion test, the screen clear and the empty
// routine after it; the CD-audio volume fades and setting of a movie's sound, with the mix
// record they hand to the CD library and the level they go up to. Shared by the routines and
// their tests.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/cd_request_addresses.h"  // `cd_file_table`, `sound_output_mode`

namespace game {

// ---- The routines ----
#define GAME_ENTRY_kStartupMovie GAME_AT(800FD30C)
inline constexpr u32 kStartupMovie = GAME_ENTRY(kStartupMovie);          // a0 the CD level; v0 0
#define GAME_ENTRY_kMoviePlayWait GAME_AT(800FD444)
inline constexpr u32 kMoviePlayWait = GAME_ENTRY(kMoviePlayWait);        // a0 movie number; v0 0
#define GAME_ENTRY_kMovieStartListed GAME_AT(800FD5B8)
inline constexpr u32 kMovieStartListed = GAME_ENTRY(kMovieStartListed);  // a0 movie number, a1 CD level; v0 0 started
#define GAME_ENTRY_kMovieStart GAME_AT(800FD654)
inline constexpr u32 kMovieStart = GAME_ENTRY(kMovieStart);              // a0 movie number; v0 0 streaming, 1 failed
#define GAME_ENTRY_kMovieNextFrame GAME_AT(800FD920)
inline constexpr u32 kMovieNextFrame = GAME_ENTRY(kMovieNextFrame);      // v0 0 taken, 1 none came
#define GAME_ENTRY_kMovieDecodeFrame GAME_AT(800FD9C8)
inline constexpr u32 kMovieDecodeFrame = GAME_ENTRY(kMovieDecodeFrame);  // v0 0 on, 1 the end, 2 no frame came
#define GAME_ENTRY_kMovieFrameCb GAME_AT(800FDC50)
inline constexpr u32 kMovieFrameCb = GAME_ENTRY(kMovieFrameCb);          // the stream's frame callback
#define GAME_ENTRY_kMovieSliceCb GAME_AT(800FDC70)
inline constexpr u32 kMovieSliceCb = GAME_ENTRY(kMovieSliceCb);          // the decoder's output-completion callback
#define GAME_ENTRY_kMovieFrameDone GAME_AT(800FDDAC)
inline constexpr u32 kMovieFrameDone = GAME_ENTRY(kMovieFrameDone);      // v0 1 once the frame's last column is up
#define GAME_ENTRY_kMovieScreenClear GAME_AT(800FE058)
inline constexpr u32 kMovieScreenClear = GAME_ENTRY(kMovieScreenClear);
#define GAME_ENTRY_kMovieNothing GAME_AT(800FE0B8)
inline constexpr u32 kMovieNothing = GAME_ENTRY(kMovieNothing);          // returns at once
#define GAME_ENTRY_kMovieStop GAME_AT(800FDDBC)
inline constexpr u32 kMovieStop = GAME_ENTRY(kMovieStop);
#define GAME_ENTRY_kMovieCdVolumeSet GAME_AT(800FDE30)
inline constexpr u32 kMovieCdVolumeSet = GAME_ENTRY(kMovieCdVolumeSet);  // a0 the level (low byte)
#define GAME_ENTRY_kMovieCdFadeIn GAME_AT(800FDEB8)
inline constexpr u32 kMovieCdFadeIn = GAME_ENTRY(kMovieCdFadeIn);
#define GAME_ENTRY_kMovieCdFadeOut GAME_AT(800FDF98)
inline constexpr u32 kMovieCdFadeOut = GAME_ENTRY(kMovieCdFadeOut);

// ---- Their variables ----
inline constexpr u32 kMovieRingBase = 0x801555CC;    // u32
inline constexpr u32 kMovieEndFrame = 0x801555D0;    // u16
inline constexpr u32 kMovieFrameCount = 0x801555D4;  // u16
inline constexpr u32 kMovieRlBuffers = 0x801555D8;   // two u32: the run-level buffers
inline constexpr u32 kMovieImageBuffer = 0x801555E0; // u32
inline constexpr u32 kMovieFrameData = 0x801555E8;   // u32, the frame's bit stream in the ring
inline constexpr u32 kMovieFrameHeader = 0x801555EC; // u32, its stream header
inline constexpr u32 kMovieHeaderWidth = 16;         // u16 of the header, pixels
inline constexpr u32 kMovieHeaderHeight = 18;        // u16
inline constexpr u32 kMovieHeaderNumber = 8;         // u32 of the header, the frame's number
inline constexpr u32 kMovieSliceRect = 0x801555F0;   // 4 x i16: x, y, w, h
inline constexpr u32 kMovieSlicesLeft = 0x801555F8;  // u32
inline constexpr u32 kMovieSliceWords = 0x801555FC;  // u32
inline constexpr u32 kMovieOutPtr = 0x80155600;      // u32
inline constexpr u32 kMovieRgb24 = 0x80155608;       // byte
inline constexpr u32 kMovieRlIndex = 0x8015560C;     // byte
inline constexpr u32 kMovieUnused = 0x80155610;      // byte, cleared by the start only
inline constexpr u32 kMovieFrameDoneFlag = 0x80155614; // byte
inline constexpr u32 kMovieWholeFrame = 0x80155624;  // byte
inline constexpr u32 kMovieColumnUnits24 = 24;       // a column's width in VRAM units, 24-bit output
inline constexpr u32 kMovieColumnUnits16 = 16;
inline constexpr u32 kMovieWholeFirstLimit = 10;     // columns still in delivery before each pass
inline constexpr u32 kMovieWholeSecondLimit = 2;
inline constexpr u32 kMovieFrameAttempts = 300;
inline constexpr u32 kMovieScreenUnits = 480;        // the cleared area's width and height, VRAM units
inline constexpr u32 kMovieCdFilter = 0x8015561C;   // 2 bytes: file 1, channel 1
inline constexpr u32 kMovieSkipNarrow = 0x80155628; // byte
inline constexpr u32 kMovieStartTick = 0x8015562C;  // u32
inline constexpr u32 kMovieCdMix = 0x80155618;      // 4 bytes: L to L, L to R, R to R, R to L
inline constexpr u32 kMovieCdLevel = 0x80155620;    // byte

// ---- The game image's tables ----
inline constexpr u32 kMovieList = 0x801378F4;       // 5 entries: number, skip byte, u16 end frame
inline constexpr u32 kMovieListEntries = 5;
inline constexpr u32 kMovieListBytes = 4;

// ---- Values ----
inline constexpr u32 kMovieRing = 0x80010000;
inline constexpr u32 kMovieRingSlots = 28;
inline constexpr u32 kMovieRlBuffer0 = 0x80048000;
inline constexpr u32 kMovieRlBuffer1 = 0x80058000;
inline constexpr u32 kMovieImage = 0x80068000;
inline constexpr u32 kMovieStreamMode = 0x1C8;      // double speed, XA filter, XA playback; the ring's sectors
inline constexpr u32 kMovieSeeks = 128;
inline constexpr u32 kMovieCdMaxLevel = 127;
inline constexpr u32 kMovieDisplay24 = 109;         // byte of a display-buffer record: 24-bit display
inline constexpr u32 kMovieSkipWide = 0x09FF;       // Start, Select, the shoulder and face buttons
inline constexpr u32 kMovieSkipNarrowMask = 0x0840; // Start and Cross
inline constexpr u32 kMoviePauseAttempts = 10002;
inline constexpr u32 kStartupMovieNumber = 2;
inline constexpr u32 kStartupMovieEnd = 113;
inline constexpr u32 kMovieLimitFrames = 45;        // the time limit: (end frame + 45) x 4 ticks
// The drive commands the start issues through the CD library (the console's numbers).
inline constexpr u32 kCdCmdSetFilter = 13;
inline constexpr u32 kCdCmdGetlocP = 17;
inline constexpr u32 kCdCmdSeekL = 21;

} // namespace game
