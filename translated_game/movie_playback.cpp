// The game's movie playback: the next frame taken from the stream ring (up to 300 attempts, a
// vertical blank waited between them) with its width and height rounded to whole columns of
// 16 pixels, the stream's frame callback counting frames, the per-column completion test, the
// clear of the VRAM area movies use, and the empty routine that follows it.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/movie_playback_addresses.h"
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

} // namespace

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
        CALL(kGpuVramFill, 0x800FE0A0);
    RESUME(0x800FE0A0)
        RUN(2);
        r[A0] = 0;
        CALL(kDrawSync, 0x800FE0A8);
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
