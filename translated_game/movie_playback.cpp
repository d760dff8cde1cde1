// The game's movie playback: the two players (the start-up movie and a listed movie inside a
// task, with its skip), the listed start, the stream's start on the disc and the first frame,
// the next frame taken from the ring (300 attempts) with its size rounded to whole columns of
// 16 pixels, the loop's turn that feeds the decoder one frame behind the ring and uploads its
// columns, the stream's and the decoder's callbacks, the stop, the clear of the VRAM area
// movies use and the empty routine that follows it.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/movie_decoder_addresses.h"
#include "translated_game/movie_playback_addresses.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/stream_addresses.h"
#include "translated_game/timing_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The nearest multiple of 16, halves rounding up.
u32 rounded_to_column(u32 pixels)
{
    return (pixels + 8) & 0xFFF0;
}

// A column's width in VRAM units: 24-bit pixels take one and a half units each.
u32 column_units(u32 rgb24)
{
    return rgb24 != 0 ? kMovieColumnUnits24 : kMovieColumnUnits16;
}

} // namespace

// Both display buffers' 24-bit flag (v 1) or back to 16 bits (0).
#define DISPLAY_24(v)                                                                                      \
        STORE8(kFrameRecord0 + kMovieDisplay24, v);                                                        \
        STORE8(kFrameRecord1 + kMovieDisplay24, v);
// A player's stop at `stop`: the movie stopped, the display back to 16 bits, the screen
// cleared; the block after the clear opens at `restored`.
#define PLAYER_STOP(stop, stopped, restored)                                                               \
    LABEL(stop)                                                                                            \
        RUN(2);                                                                                            \
        CALL(kMovieStop, stopped);                                                                         \
    RESUME(stopped)                                                                                        \
        RUN(1);                                                                                            \
        DISPLAY_24(0)                                                                                      \
        RUN(2);                                                                                            \
        CALL(kMovieScreenClear, restored);                                                                 \
    RESUME(restored)

// The start-up movie: movie 2 to its end frame 113, no skip, paced by two vertical syncs and a
// flip request of its own each turn (it never yields). s0 the CD level, then the time limit.
GAME_ROUTINE(kStartupMovie, 78, 0x800FD338, 0x800FD378, not_taken(0x800FD380), label(0x800FD3B0), 0x800FD3B8, 0x800FD3C8, 0x800FD3D4, not_taken(0x800FD3DC), label(0x800FD404), 0x800FD40C, 0x800FD420)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(4);
        r[S0] = r[A0];
        DISPLAY_24(1)
        RUN(2);
        CALL(kMovieScreenClear, 0x800FD338);
    RESUME(0x800FD338)
        RUN(5);
        STORE16(kMovieFrameCount, 2);
        RUN(1);
        STORE16(kMovieEndFrame, kStartupMovieEnd);
        RUN(1);
        STORE8(kMovieRgb24, 1);
        STORE8(kMovieCdLevel, r[S0]);
        STORE8(kFlipRequest, 0);
        STORE8(kMoviePlaying, 1);
        STORE8(kMovieWholeFrame, 0);
        RUN(2);
        r[A0] = kStartupMovieNumber;
        CALL(kMovieStart, 0x800FD378);
    RESUME(0x800FD378)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800FD404);
    NOT_TAKEN(0x800FD380)
        r[V0] = LOAD16U(kMovieEndFrame);
        RUN(8);
        r[S0] = (r[V0] + kMovieLimitFrames) * 4;
        r[V0] = LOAD32(kFrameCounter);
        RUN(1);
        STORE32(kMovieStartTick, r[V0]);
    LABEL(0x800FD3B0)
        RUN(2);
        r[A0] = 0;
        CALL(kVsync, 0x800FD3B8);
    RESUME(0x800FD3B8)
        RUN(1);
        STORE8(kFlipRequest, 1);
        RUN(2);
        r[A0] = 0;
        CALL(kVsync, 0x800FD3C8);
    RESUME(0x800FD3C8)
        STORE8(kFlipRequest, 0);
        RUN(2);
        CALL(kMovieDecodeFrame, 0x800FD3D4);
    RESUME(0x800FD3D4)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800FD404);
    NOT_TAKEN(0x800FD3DC)
        r[V0] = LOAD32(kFrameCounter);
        r[V1] = LOAD32(kMovieStartTick);
        RUN(8);
        GOTO_IF(!(r[S0] < r[V0] - r[V1]), 0x800FD3B0);
    PLAYER_STOP(0x800FD404, 0x800FD40C, 0x800FD420)
        RUN(1);
        STORE8(kMoviePlaying, 0);
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(5);
        r[V0] = 0;
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// A listed movie played inside a task, one vertical sync and one task sleep a turn, skipped
// on the turn the masked held buttons go from none to some. s0 the movie, s1 the time limit,
// s2 the skip mask, s3 the previous sample.
GAME_ROUTINE(kMoviePlayWait, 93, 0x800FD474, 0x800FD49C, not_taken(0x800FD4A4), label(0x800FD4F0), 0x800FD4F8, not_taken(0x800FD500), not_taken(0x800FD528), 0x800FD530, 0x800FD538, not_taken(0x800FD55C), label(0x800FD564), 0x800FD56C, 0x800FD580, 0x800FD590)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 32, r[RA]);
        STORE32(r[SP] + 28, r[S3]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(2);
        r[S0] = r[A0];
        DISPLAY_24(1)
        RUN(2);
        CALL(kMovieScreenClear, 0x800FD474);
    RESUME(0x800FD474)
        // Buttons held before playback count as held.
        RUN(1);
        r[S3] = LOAD16U(kPad1Held);
        RUN(1);
        STORE8(kFlipRequest, 0);
        STORE8(kMovieWholeFrame, 0);
        RUN(1);
        STORE8(kMoviePlaying, 1);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kMovieCdMaxLevel;
        CALL(kMovieStartListed, 0x800FD49C);
    RESUME(0x800FD49C)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800FD564);
    NOT_TAKEN(0x800FD4A4)
        r[V0] = LOAD8U(kMovieSkipNarrow);
        RUN(8);
        r[S2] = r[V0] == 0 ? kMovieSkipWide : kMovieSkipNarrowMask;
        r[S3] &= r[S2];
        r[V0] = LOAD16U(kMovieEndFrame);
        RUN(6);
        r[S1] = (r[V0] + kMovieLimitFrames) * 4;
        r[V0] = LOAD32(kFrameCounter);
        RUN(1);
        STORE32(kMovieStartTick, r[V0]);
    LABEL(0x800FD4F0)
        RUN(2);
        CALL(kMovieDecodeFrame, 0x800FD4F8);
    RESUME(0x800FD4F8)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800FD564);
    NOT_TAKEN(0x800FD500)
        r[V0] = LOAD32(kFrameCounter);
        r[V1] = LOAD32(kMovieStartTick);
        RUN(8);
        GOTO_IF(r[S1] < r[V0] - r[V1], 0x800FD564);
    NOT_TAKEN(0x800FD528)
        RUN(2);
        r[A0] = 0;
        CALL(kVsync, 0x800FD530);
    RESUME(0x800FD530)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, 0x800FD538);
    RESUME(0x800FD538)
        r[V0] = LOAD16U(kPad1Held);
        RUN(8);
        r[V0] &= r[S2];
        GOTO_IF(r[V0] != 0 && r[S3] == 0, 0x800FD564);
    NOT_TAKEN(0x800FD55C)
        RUN(2);
        r[S3] = r[V0];
        GOTO(0x800FD4F0);
    PLAYER_STOP(0x800FD564, 0x800FD56C, 0x800FD580)
        // One flip requested, after the clear.
        RUN(1);
        STORE8(kFlipRequest, 1);
        RUN(2);
        r[A0] = 0;
        CALL(kVsync, 0x800FD590);
    RESUME(0x800FD590)
        STORE8(kFlipRequest, 0);
        STORE8(kMoviePlaying, 0);
        r[RA] = LOAD32(r[SP] + 32);
        r[S3] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[V0] = 0;
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

#undef PLAYER_STOP
#undef DISPLAY_24

// The movie looked up in `movie_list` (a0 compared whole, so no number above 255 matches), its
// parameters set and the movie started. a2 the entry.
GAME_ROUTINE(kMovieStartListed, 39, label(0x800FD5DC), not_taken(0x800FD5EC), not_taken(0x800FD5FC), label(0x800FD604), 0x800FD644)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        STORE8(kMovieCdLevel, r[A1]);
        RUN(5);
        r[V1] = 0;
        r[A2] = kMovieList;
    LABEL(0x800FD5DC)
        r[V0] = LOAD8U(r[A2]);
        RUN(3);
        GOTO_IF(r[V0] == r[A0], 0x800FD604);
    NOT_TAKEN(0x800FD5EC)
        RUN(4);
        r[V1] += 1;
        r[A2] += kMovieListBytes;
        GOTO_IF(r[V1] < kMovieListEntries, 0x800FD5DC);
    NOT_TAKEN(0x800FD5FC)
        RUN(2);
        r[V0] = 1;  // in the jump's delay slot
        GOTO(0x800FD644);
    LABEL(0x800FD604)
        r[V0] = LOAD16U(r[A2] + 2);
        RUN(6);
        r[V0] = r[V0] == 0 ? 1 : r[V0];
        STORE16(kMovieEndFrame, r[V0]);
        RUN(1);
        STORE16(kMovieFrameCount, 1);
        STORE8(kMovieRgb24, 1);
        r[V0] = LOAD8U(r[A2] + 1);
        RUN(1);
        STORE8(kMovieSkipNarrow, r[V0]);
        RUN(2);
        CALL(kMovieStart, 0x800FD644);
    RESUME(0x800FD644)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// A movie started: the ring, the stream's parameters and frame callback, the decoder and its
// column callback, the CD-audio input, the drive idle, filtered to the movie's audio, placed
// within S - 99 .. S + 4 of its first sector S (128 seeks at most) and streaming; then the
// first frame taken, the column geometry set from it and the frame expanded into buffer 0.
// s0 the movie, s1 the seeks left, s2 S; the position at sp+24, the report's result at sp+32.
GAME_ROUTINE(kMovieStart, 179, 0x800FD6AC, 0x800FD6BC, 0x800FD6F0, 0x800FD6F8, 0x800FD718, 0x800FD724, 0x800FD734, 0x800FD744, 0x800FD74C, label(0x800FD75C), 0x800FD768, label(0x800FD774), 0x800FD77C, label(0x800FD784), 0x800FD794, not_taken(0x800FD79C), 0x800FD7D0, 0x800FD7E0, not_taken(0x800FD7E8), 0x800FD7F0, label(0x800FD7F8), 0x800FD808, not_taken(0x800FD810), 0x800FD818, not_taken(0x800FD848), label(0x800FD850), 0x800FD858, 0x800FD860, not_taken(0x800FD868), 0x800FD8EC, 0x800FD8FC, label(0x800FD904), label(0x800FD908))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 56;
        STORE32(r[SP] + 52, r[RA]);
        STORE32(r[SP] + 48, r[S2]);
        STORE32(r[SP] + 44, r[S1]);
        STORE32(r[SP] + 40, r[S0]);
        RUN(5);
        r[S0] = r[A0];
        STORE32(kMovieRingBase, kMovieRing);
        RUN(2);
        STORE32(kMovieRlBuffers + 0, kMovieRlBuffer0);
        RUN(2);
        STORE32(kMovieRlBuffers + 4, kMovieRlBuffer1);
        RUN(2);
        STORE32(kMovieImageBuffer, kMovieImage);
        RUN(2);
        CALL(kStreamStop, 0x800FD6AC);
    RESUME(0x800FD6AC)
        RUN(1);
        r[A0] = LOAD32(kMovieRingBase);
        RUN(2);
        r[A1] = kMovieRingSlots;
        CALL(kStreamRingSetUp, 0x800FD6BC);
    RESUME(0x800FD6BC)
        RUN(1);
        r[A0] = LOAD8U(kMovieRgb24);
        RUN(2);
        r[A1] = LOAD16U(kMovieFrameCount);
        RUN(6);
        r[A2] = 0xFFFFFFFF;
        r[A3] = kMovieFrameCb;
        STORE32(r[SP] + 16, 0);
        RUN(1);
        CALL(kStreamParameters, 0x800FD6F0);
    RESUME(0x800FD6F0)
        RUN(2);
        CALL(kStreamReset, 0x800FD6F8);
    RESUME(0x800FD6F8)
        RUN(1);
        STORE8(kMovieRlIndex, 0);
        RUN(1);
        STORE8(kMovieUnused, 0);
        RUN(1);
        STORE8(kMovieFrameDoneFlag, 0);
        RUN(2);
        r[A0] = kMovieResetFull;
        CALL(kMovieReset, 0x800FD718);
    RESUME(0x800FD718)
        RUN(3);
        r[A0] = kMovieSliceCb;
        CALL(kMovieOutputCallback, 0x800FD724);
    RESUME(0x800FD724)
        // CD-audio mixing on, its input at 127 on both sides, and the volume faded out.
        RUN(4);
        r[A0] = 0;
        r[A1] = 0;
        r[A2] = 1;
        CALL(kSpuInputSwitch, 0x800FD734);
    RESUME(0x800FD734)
        RUN(4);
        r[A0] = 0;
        r[A1] = kMovieCdMaxLevel;
        r[A2] = kMovieCdMaxLevel;
        CALL(kSpuInputVolume, 0x800FD744);
    RESUME(0x800FD744)
        RUN(2);
        CALL(kMovieCdFadeOut, 0x800FD74C);
    RESUME(0x800FD74C)
        RUN(2);
        STORE8(kMovieCdFilter + 0, 1);
        STORE8(kMovieCdFilter + 1, 1);
    LABEL(0x800FD75C)
        // The drive idle, reset until it answers (no bound).
        RUN(3);
        r[A0] = 0;
        r[A1] = 0;
        CALL(kCdSyncWaitEntry, 0x800FD768);
    RESUME(0x800FD768)
        RUN(3);
        GOTO_IF(r[V0] == 2, 0x800FD784);
    LABEL(0x800FD774)
        RUN(2);
        r[A0] = 0;
        CALL(kCdReset, 0x800FD77C);
    RESUME(0x800FD77C)
        RUN(2);
        GOTO_EITHER(r[V0] == 0, 0x800FD774, 0x800FD75C);
    LABEL(0x800FD784)
        RUN(4);
        r[A0] = kCdCmdSetFilter;
        r[A1] = kMovieCdFilter;
        r[A2] = 0;
        CALL(kCdRetryComplete, 0x800FD794);
    RESUME(0x800FD794)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800FD904);
    NOT_TAKEN(0x800FD79C)
        RUN(6);
        r[S2] = LOAD32(kCdFileTable + kCdFileEntryBytes * r[S0]);
        RUN(6);
        r[S1] = kMovieSeeks;
        r[A0] = r[S2];
        r[A1] = r[SP] + 24;
        CALL(kCdSectorToPosition, 0x800FD7D0);
    RESUME(0x800FD7D0)
        RUN(4);
        r[A0] = kCdCmdSeekL;
        r[A1] = r[SP] + 24;
        r[A2] = 0;
        CALL(kCdRetryComplete, 0x800FD7E0);
    RESUME(0x800FD7E0)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800FD904);
    NOT_TAKEN(0x800FD7E8)
        RUN(2);
        r[A0] = kMovieStreamMode;
        CALL(kStreamStart, 0x800FD7F0);
    RESUME(0x800FD7F0)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800FD904);
    LABEL(0x800FD7F8)
        // Where the head is, asked until the drive answers (no bound).
        RUN(4);
        r[A0] = kCdCmdGetlocP;
        r[A1] = 0;
        r[A2] = r[SP] + 32;
        CALL(kCdRetryComplete, 0x800FD808);
    RESUME(0x800FD808)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800FD7F8);
    NOT_TAKEN(0x800FD810)
        RUN(2);
        r[A0] = r[SP] + 32 + 5;
        CALL(kCdPositionToSector, 0x800FD818);
    RESUME(0x800FD818)
        RUN(12);
        r[S1] -= 1;
        GOTO_IF(static_cast<i32>(r[S2] - 100) < static_cast<i32>(r[V0]) &&
                    static_cast<i32>(r[V0]) < static_cast<i32>(r[S2] + 5),
                0x800FD850);
    NOT_TAKEN(0x800FD848)
        RUN(2);
        GOTO_EITHER(r[S1] != 0, 0x800FD7D0, 0x800FD904);
    LABEL(0x800FD850)
        RUN(2);
        CALL(kMovieCdFadeIn, 0x800FD858);
    RESUME(0x800FD858)
        RUN(2);
        CALL(kMovieNextFrame, 0x800FD860);
    RESUME(0x800FD860)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800FD904);
    NOT_TAKEN(0x800FD868)
        // The column's size for the whole movie, from this first frame's height.
        RUN(1);
        STORE16(kMovieSliceRect + 0, 0);
        r[V0] = LOAD8U(kMovieRgb24);
        RUN(6);
        STORE16(kMovieSliceRect + 4, column_units(r[V0]));
        r[V1] = LOAD32(kMovieFrameHeader);
        RUN(1);
        r[V1] = LOAD16U(r[V1] + kMovieHeaderHeight);
        RUN(1);
        STORE16(kMovieSliceRect + 6, r[V1]);
        RUN(10);
        r[V1] = static_cast<u32>(static_cast<i32>(static_cast<i16>(r[V1])) * (r[V0] != 0 ? 12 : 8));
        STORE32(kMovieSliceWords, r[V1]);
        r[A0] = LOAD32(kMovieFrameData);
        r[V0] = LOAD8U(kMovieRlIndex);
        RUN(2);
        r[A1] = LOAD32(kMovieRlBuffers + 4 * r[V0]);
        RUN(2);
        CALL(kVlcDecode, 0x800FD8EC);
    RESUME(0x800FD8EC)
        RUN(1);
        r[A0] = LOAD32(kMovieFrameData);
        RUN(2);
        CALL(kStreamRelease, 0x800FD8FC);
    RESUME(0x800FD8FC)
        RUN(2);
        r[V0] = 0;  // in the jump's delay slot
        GOTO(0x800FD908);
    LABEL(0x800FD904)
        RUN(1);
        r[V0] = 1;
    LABEL(0x800FD908)
        r[RA] = LOAD32(r[SP] + 52);
        r[S2] = LOAD32(r[SP] + 48);
        r[S1] = LOAD32(r[SP] + 44);
        r[S0] = LOAD32(r[SP] + 40);
        RUN(2);
        r[SP] += 56;
        RETURN();
    ROUTINE_END
}

// s0 the failures so far.
GAME_ROUTINE(kMovieNextFrame, 42, label(0x800FD930), 0x800FD944, not_taken(0x800FD94C), not_taken(0x800FD95C),
             0x800FD964, label(0x800FD96C), label(0x800FD9A4), label(0x800FD9B0))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(1);
        r[S0] = 0;
    LABEL(0x800FD930)
        RUN(5);
        r[A0] = kMovieFrameData;
        r[A1] = kMovieFrameHeader;
        CALL(kStreamTake, 0x800FD944);
    RESUME(0x800FD944)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800FD96C);
    NOT_TAKEN(0x800FD94C)
        RUN(4);
        r[S0] += 1;
        GOTO_IF(r[S0] >= kMovieFrameAttempts, 0x800FD9A4);
    NOT_TAKEN(0x800FD95C)
        RUN(2);
        r[A0] = 0;
        CALL(kVsync, 0x800FD964);
    RESUME(0x800FD964)
        RUN(2);
        GOTO(0x800FD930);
    LABEL(0x800FD96C)
        r[V1] = LOAD32(kMovieFrameHeader);
        RUN(1);
        r[V0] = LOAD16U(r[V1] + kMovieHeaderWidth);
        RUN(3);
        STORE16(r[V1] + kMovieHeaderWidth, rounded_to_column(r[V0]));
        r[V0] = LOAD16U(r[V1] + kMovieHeaderHeight);
        RUN(3);
        STORE16(r[V1] + kMovieHeaderHeight, rounded_to_column(r[V0]));
        RUN(2);
        r[V0] = 0;  // in the jump's delay slot
        GOTO(0x800FD9B0);
    LABEL(0x800FD9A4)
        RUN(3);
        r[V0] = 1;
    LABEL(0x800FD9B0)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(4);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// One turn of the playback: the frame expanded last turn fed to the decoder and its columns
// delivered into the buffer not on show, the frame just taken expanded into the other
// run-level buffer, then the end test. s1 the column count; whole frames: s0 the column
// pointer, s2 the pass's limit, s3 the columns the pass has still to upload.
GAME_ROUTINE(kMovieDecodeFrame, 162, 0x800FD9F0, not_taken(0x800FD9F8), 0x800FDA00, 0x800FDA38, not_taken(0x800FDAA0), 0x800FDAC0, 0x800FDAF4, 0x800FDB08, not_taken(0x800FDB10), not_taken(0x800FDB24), label(0x800FDB38), not_taken(0x800FDB54), 0x800FDB5C, label(0x800FDB64), label(0x800FDB70), not_taken(0x800FDB78), 0x800FDB90, label(0x800FDBBC), not_taken(0x800FDBC8), label(0x800FDBD0), 0x800FDBD8, label(0x800FDBE0), not_taken(0x800FDBFC), not_taken(0x800FDC1C), label(0x800FDC24), label(0x800FDC2C), label(0x800FDC30))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 36, r[RA]);
        STORE32(r[SP] + 32, r[S3]);
        STORE32(r[SP] + 28, r[S2]);
        STORE32(r[SP] + 24, r[S1]);
        STORE32(r[SP] + 20, r[S0]);
        RUN(4);
        CALL(kMovieNextFrame, 0x800FD9F0);
    RESUME(0x800FD9F0)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800FDC2C);
    NOT_TAKEN(0x800FD9F8)
        RUN(2);
        r[A0] = kMovieResetKeepTables;
        CALL(kMovieReset, 0x800FDA00);
    RESUME(0x800FDA00)
        // The decoder fed the frame expanded on the previous turn.
        RUN(2);
        r[V0] = LOAD8U(kMovieRlIndex);
        RUN(4);
        r[A0] = LOAD32(kMovieRlBuffers + 4 * r[V0]);
        RUN(2);
        r[A1] = LOAD8U(kMovieRgb24);
        RUN(3);
        CALL(kMovieSend, 0x800FDA38);
    RESUME(0x800FDA38)
        // Its columns go into the buffer not on show, from x 0 at that buffer's y.
        RUN(1);
        r[V0] = LOAD8U(kFrameIndex);
        RUN(3);
        r[V0] = static_cast<u32>(static_cast<i32>(static_cast<i8>(r[V0] ^ 1)));
        STORE16(kMovieSliceRect + 0, 0);
        RUN(4);
        r[V0] = LOAD16U(kFrameRecord0 + 2 + kFrameRecordBytes * r[V0]);
        RUN(1);
        STORE16(kMovieSliceRect + 2, r[V0]);
        RUN(1);
        STORE8(kMovieFrameDoneFlag, 0);
        r[V0] = LOAD32(kMovieImageBuffer);
        RUN(1);
        STORE32(kMovieOutPtr, r[V0]);
        r[V1] = LOAD32(kMovieFrameHeader);
        RUN(1);
        r[V0] = LOAD16U(r[V1] + kMovieHeaderWidth);
        RUN(2);
        r[S1] = r[V0] >> 4;
        STORE32(kMovieSlicesLeft, r[S1]);
        // A frame of no columns would leave the count to wrap under the first delivery and the
        // wait below without an end: its delivery and the wait are skipped.
        RUN(2);
        GOTO_IF(r[S1] == 0, 0x800FDAC0);
    NOT_TAKEN(0x800FDAA0)
        r[A0] = LOAD32(kMovieImageBuffer);
        r[A1] = LOAD32(kMovieSliceWords);
        RUN(6);
        CALL(kMovieReceive, 0x800FDAC0);
    RESUME(0x800FDAC0)
        // The frame just taken expanded into the other buffer, its slots released.
        RUN(1);
        r[V0] = LOAD8U(kMovieRlIndex);
        RUN(1);
        r[V0] ^= 1;
        STORE8(kMovieRlIndex, r[V0]);
        RUN(2);
        r[A1] = LOAD32(kMovieRlBuffers + 4 * r[V0]);
        RUN(3);
        r[A0] = LOAD32(kMovieFrameData);
        RUN(2);
        CALL(kVlcDecode, 0x800FDAF4);
    RESUME(0x800FDAF4)
        RUN(2);
        r[A0] = LOAD32(kMovieFrameData);
        RUN(2);
        CALL(kStreamRelease, 0x800FDB08);
    RESUME(0x800FDB08)
        RUN(2);
        GOTO_IF(r[S1] == 0, 0x800FDBE0);
    NOT_TAKEN(0x800FDB10)
        RUN(1);
        r[V0] = LOAD8U(kMovieWholeFrame);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FDBD0);
    NOT_TAKEN(0x800FDB24)
        // Whole frames: two passes of N >> 1 columns side by side, the first once at most 10
        // columns are still to come, the second once at most 2 are.
        r[S0] = LOAD32(kMovieImageBuffer);
        RUN(4);
        r[S2] = kMovieWholeFirstLimit;
    LABEL(0x800FDB38)
        r[V0] = LOAD32(kMovieSlicesLeft);
        RUN(6);
        GOTO_IF(!(r[S2] < r[V0]), 0x800FDB64);
    NOT_TAKEN(0x800FDB54)
        RUN(2);
        r[A0] = 1;
        CALL(kGpuSyncFront, 0x800FDB5C);
    RESUME(0x800FDB5C)
        RUN(2);
        GOTO(0x800FDB38);
    LABEL(0x800FDB64)
        RUN(3);
        r[S3] = r[S1] >> 1;
    LABEL(0x800FDB70)
        RUN(2);
        GOTO_IF(r[S3] == 0, 0x800FDBBC);
    NOT_TAKEN(0x800FDB78)
        RUN(6);
        r[A0] = kMovieSliceRect;
        r[A1] = r[S0];
        CALL(kGpuLoadImage, 0x800FDB90);
    RESUME(0x800FDB90)
        r[V0] = LOAD8U(kMovieRgb24);
        r[V1] = LOAD16U(kMovieSliceRect + 0);
        RUN(3);
        STORE16(kMovieSliceRect + 0, r[V1] + column_units(r[V0]));
        r[V0] = LOAD32(kMovieSliceWords);
        RUN(4);
        r[S0] += 4 * r[V0];
        r[S3] -= 1;
        GOTO(0x800FDB70);
    LABEL(0x800FDBBC)
        RUN(3);
        GOTO_IF(r[S2] == kMovieWholeSecondLimit, 0x800FDBE0);
    NOT_TAKEN(0x800FDBC8)
        RUN(2);
        r[S2] = kMovieWholeSecondLimit;
        GOTO(0x800FDB38);
    LABEL(0x800FDBD0)
        // Per column: until the callback has uploaded the frame's last column.
        RUN(2);
        CALL(kMovieFrameDone, 0x800FDBD8);
    RESUME(0x800FDBD8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800FDBD0);
    LABEL(0x800FDBE0)
        // The end: the frame's own number or the frames counted reaching the end frame.
        r[V1] = LOAD32(kMovieFrameHeader);
        r[A0] = LOAD16U(kMovieEndFrame);
        RUN(1);
        r[V0] = LOAD32(r[V1] + kMovieHeaderNumber);
        RUN(3);
        GOTO_IF(!(r[V0] < r[A0]), 0x800FDC24);
    NOT_TAKEN(0x800FDBFC)
        r[V0] = LOAD16U(kMovieFrameCount);
        RUN(7);
        GOTO_IF(!(r[V0] < r[A0]), 0x800FDC24);
    NOT_TAKEN(0x800FDC1C)
        RUN(2);
        r[V0] = 0;  // in the jump's delay slot
        GOTO(0x800FDC30);
    LABEL(0x800FDC24)
        RUN(2);
        r[V0] = 1;
        GOTO(0x800FDC30);
    LABEL(0x800FDC2C)
        RUN(1);
        r[V0] = 2;
    LABEL(0x800FDC30)
        r[RA] = LOAD32(r[SP] + 36);
        r[S3] = LOAD32(r[SP] + 32);
        r[S2] = LOAD32(r[SP] + 28);
        r[S1] = LOAD32(r[SP] + 24);
        r[S0] = LOAD32(r[SP] + 20);
        RUN(3);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kMovieFrameCb, 8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD16U(kMovieFrameCount);
        RUN(2);
        STORE16(kMovieFrameCount, r[V0] + 1);
        RUN(3);
        RETURN();
    ROUTINE_END
}

// The decoder has delivered a column: the stream's deferred sector handled first, then the
// count down; whole frames start the next column behind it, per column the column just
// delivered is uploaded and the next delivered into the same buffer, the last one marking the
// frame done.
GAME_ROUTINE(kMovieSliceCb, 79, not_taken(0x800FDC9C), 0x800FDCA4, label(0x800FDCAC), not_taken(0x800FDCD4), not_taken(0x800FDCDC), 0x800FDD00, label(0x800FDD08), not_taken(0x800FDD10), 0x800FDD28, 0x800FDD60, label(0x800FDD70), 0x800FDD88, label(0x800FDD94))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(3);
        r[V0] = LOAD32(kStreamDeferred);
        RUN(5);
        GOTO_IF(r[V0] == 0, 0x800FDCAC);
    NOT_TAKEN(0x800FDC9C)
        RUN(2);
        CALL(kStreamSectorReady, 0x800FDCA4);
    RESUME(0x800FDCA4)
        RUN(1);
        STORE32(kStreamDeferred, 0);
    LABEL(0x800FDCAC)
        RUN(1);
        r[V1] = LOAD32(kMovieSlicesLeft);
        RUN(2);
        r[V1] -= 1;
        STORE32(kMovieSlicesLeft, r[V1]);
        RUN(1);
        r[V0] = LOAD8U(kMovieWholeFrame);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FDD08);
    NOT_TAKEN(0x800FDCD4)
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x800FDD94);
    NOT_TAKEN(0x800FDCDC)
        RUN(1);
        r[V0] = LOAD32(kMovieOutPtr);
        r[A1] = LOAD32(kMovieSliceWords);
        RUN(3);
        r[A0] = r[V0] + 4 * r[A1];
        STORE32(kMovieOutPtr, r[A0]);
        RUN(2);
        CALL(kMovieReceive, 0x800FDD00);
    RESUME(0x800FDD00)
        RUN(2);
        GOTO(0x800FDD94);
    LABEL(0x800FDD08)
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x800FDD70);
    NOT_TAKEN(0x800FDD10)
        RUN(2);
        r[A1] = LOAD32(kMovieOutPtr);
        RUN(3);
        r[A0] = kMovieSliceRect;
        CALL(kGpuLoadImage, 0x800FDD28);
    RESUME(0x800FDD28)
        RUN(1);
        r[V0] = LOAD8U(kMovieRgb24);
        r[V1] = LOAD16U(kMovieSliceRect + 0);
        RUN(5);
        STORE16(kMovieSliceRect + 0, r[V1] + column_units(r[V0]));
        RUN(1);
        r[A0] = LOAD32(kMovieOutPtr);
        r[A1] = LOAD32(kMovieSliceWords);
        RUN(2);
        CALL(kMovieReceive, 0x800FDD60);
    RESUME(0x800FDD60)
        RUN(1);
        STORE8(kMovieFrameDoneFlag, 0);
        RUN(2);
        GOTO(0x800FDD94);
    LABEL(0x800FDD70)
        RUN(2);
        r[A1] = LOAD32(kMovieOutPtr);
        RUN(3);
        r[A0] = kMovieSliceRect;
        CALL(kGpuLoadImage, 0x800FDD88);
    RESUME(0x800FDD88)
        RUN(2);
        STORE8(kMovieFrameDoneFlag, 1);
    LABEL(0x800FDD94)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(5);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kMovieFrameDone, 4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD8U(kMovieFrameDoneFlag);
        RUN(2);
        r[V0] = r[V0] != 0 ? 1 : 0;  // in the return's delay slot
        RETURN();
    ROUTINE_END
}

// The movie's end: the CD audio faded out, the decoder's callback removed, the drive paused
// (10,002 attempts at most, then on whatever came), a vertical sync, then the drive's two
// callbacks removed and the stream stopped. s0 the pause attempts left.
GAME_ROUTINE(kMovieStop, 29, 0x800FDDD0, 0x800FDDD8, label(0x800FDDE0), 0x800FDDF0, not_taken(0x800FDE00), 0x800FDE08, 0x800FDE10, 0x800FDE18, 0x800FDE20)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(2);
        CALL(kMovieCdFadeOut, 0x800FDDD0);
    RESUME(0x800FDDD0)
        RUN(2);
        r[A0] = 0;
        CALL(kMovieOutputCallback, 0x800FDDD8);
    RESUME(0x800FDDD8)
        RUN(2);
        r[S0] = kMoviePauseAttempts;
    LABEL(0x800FDDE0)
        RUN(4);
        r[A0] = kCdCmdPause;
        r[A1] = 0;
        r[A2] = 0;
        CALL(kCdRetryComplete, 0x800FDDF0);
    RESUME(0x800FDDF0)
        RUN(4);
        r[S0] -= 1;
        GOTO_IF(r[V0] == 0 && r[S0] != 0, 0x800FDDE0);
    NOT_TAKEN(0x800FDE00)
        RUN(2);
        r[A0] = 0;
        CALL(kVsync, 0x800FDE08);
    RESUME(0x800FDE08)
        RUN(2);
        r[A0] = 0;
        CALL(kCdSetDmaCallback, 0x800FDE10);
    RESUME(0x800FDE10)
        RUN(2);
        r[A0] = 0;
        CALL(kCdSetReadyCallback, 0x800FDE18);
    RESUME(0x800FDE18)
        RUN(2);
        CALL(kStreamStop, 0x800FDE20);
    RESUME(0x800FDE20)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The background bytes the vertical blank copies cleared; x 0, y 0, 480 by 480 filled black
// (in 24-bit colour a line of 320 pixels takes 480 units) and waited for.
GAME_ROUTINE(kMovieScreenClear, 24, 0x800FE0A0, 0x800FE0A8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        RUN(1);
        STORE8(kBackRed, 0);
        RUN(1);
        STORE8(kBackGreen, 0);
        RUN(1);
        STORE8(kBackBlue, 0);
        RUN(1);
        STORE16(r[SP] + 16, 0);
        STORE16(r[SP] + 18, 0);
        STORE16(r[SP] + 20, kMovieScreenUnits);
        STORE16(r[SP] + 22, kMovieScreenUnits);
        RUN(5);
        r[A0] = r[SP] + 16;
        r[A1] = 0;
        r[A2] = 0;
        r[A3] = 0;
        CALL(kGpuFillRect, 0x800FE0A0);
    RESUME(0x800FE0A0)
        RUN(2);
        r[A0] = 0;
        CALL(kGpuSyncFront, 0x800FE0A8);
    RESUME(0x800FE0A8)
        r[RA] = LOAD32(r[SP] + 24);
        RUN(3);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kMovieNothing, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}
