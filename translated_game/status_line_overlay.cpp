// The status-line overlay: up to seven groups of values printed into the selected text
// stream, each behind its own switch byte (the ones the debug menu's switch page toggles):
// the 24 voices' key marks, the records in use in each of the six pools, the player's and
// the camera's positions, two end lines of the frame's timing and the quads of the last
// object drawing. Nothing in the game's image calls it; the switches' defaults leave only
// the pool counts on. The texts are the game's formats.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/debug_screen_addresses.h"
#include "translated_game/debug_screen_steps.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/spu_addresses.h"

using namespace kit;
using namespace game;

// One pool's count: the records whose in-use byte is non-zero (any value), printed with its
// format; s2 the count, t0 the record, t1 the pool's end.
#define POOL_COUNT(pool, format, loop, print, next)                                                        \
        RUN(4);                                                                                            \
        r[T0] = (pool).base;                                                                               \
        r[T1] = (pool).end();                                                                              \
        r[S2] = 0;                                                                                         \
    LABEL(loop)                                                                                            \
        r[V0] = LOAD8U(r[T0]);                                                                             \
        RUN(6);                                                                                            \
        r[S2] += r[V0] != 0 ? 1 : 0;                                                                       \
        r[T0] += (pool).record_bytes;                                                                      \
        GOTO_IF(r[T0] != r[T1], loop);                                                                     \
    NOT_TAKEN(print)                                                                                       \
        RUN(6);                                                                                            \
        r[A0] = (format);                                                                                  \
        r[A1] = r[S2];                                                                                     \
        CALL(kGpuPrint, next);

// status_line: each group whose switch is on, in this order: the 24 voices' key marks, the
// six pools' counts, the player's and the camera's positions, the end line of the frame; the
// drawing's end line and the quad count follow in the next two entries. s0 the voice, s1
// its mask.
GAME_ROUTINE(kStatusLine, 189, not_taken(0x801360C4), label(0x801360D4), 0x801360E8, 0x80136104,
             not_taken(0x80136114), 0x80136120, not_taken(0x80136134), 0x80136140, not_taken(0x80136154),
             label(0x80136164), not_taken(0x80136180), 0x80136198, label(0x801361A8), not_taken(0x801361C4),
             0x801361DC, label(0x801361EC), not_taken(0x80136208), 0x80136220, label(0x80136230),
             not_taken(0x8013624C), 0x80136264, label(0x80136274), not_taken(0x80136290), 0x801362A8,
             label(0x801362B8), not_taken(0x801362D4), 0x801362EC, not_taken(0x80136300), 0x80136320,
             not_taken(0x80136334), 0x80136354, not_taken(0x80136368), 0x80136380)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        r[V0] = LOAD8U(kDebugSwitches + 0);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x80136140);
    NOT_TAKEN(0x801360C4)
        RUN(4);
        r[S0] = 0;
    LABEL(0x801360D4)
        RUN(5);
        r[A0] = 1u << r[S0];
        CALL(kSpuKeyStatus, 0x801360E8);
    // The mark's print passes no value of its own: a1 is what the key status left there.
    RESUME(0x801360E8)
        RUN(7);
        r[A0] = r[V0] != 0 ? kVoiceMarkOn : kVoiceMarkOff;
        CALL(kGpuPrint, 0x80136104);
    RESUME(0x80136104)
        RUN(4);
        GOTO_IF(r[S0] != kVoiceMarkBreakAfter, 0x80136120);
    NOT_TAKEN(0x80136114)
        PRINT_FORMAT(kVoiceMarkBreak, 0x80136120);
    RESUME(0x80136120)
        RUN(5);
        r[S0] += 1;
        GOTO_IF(static_cast<i32>(r[S0]) < 24, 0x801360D4);
    NOT_TAKEN(0x80136134)
        PRINT_FORMAT(kVoiceMarkEnd, 0x80136140);
    RESUME(0x80136140)
        r[V0] = LOAD8U(kDebugSwitches + 1);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x801362EC);
    NOT_TAKEN(0x80136154)
        POOL_COUNT(kPoolP2, kPoolCountFormats + 0, 0x80136164, 0x80136180, 0x80136198)
    RESUME(0x80136198)
        POOL_COUNT(kPoolP3, kPoolCountFormats + 8, 0x801361A8, 0x801361C4, 0x801361DC)
    RESUME(0x801361DC)
        POOL_COUNT(kPoolMain, kPoolCountFormats + 16, 0x801361EC, 0x80136208, 0x80136220)
    RESUME(0x80136220)
        POOL_COUNT(kPoolP4, kPoolCountFormats + 24, 0x80136230, 0x8013624C, 0x80136264)
    RESUME(0x80136264)
        POOL_COUNT(kPoolFx, kPoolCountFormats + 32, 0x80136274, 0x80136290, 0x801362A8)
    RESUME(0x801362A8)
        POOL_COUNT(kPoolSmall, kPoolCountFormats + 40, 0x801362B8, 0x801362D4, 0x801362EC)
    RESUME(0x801362EC)
        r[V0] = LOAD8U(kDebugSwitches + 2);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x80136320);
    NOT_TAKEN(0x80136300)
        RUN(2);
        r[A1] = LOAD16S(kPlayerRecord + kObjXPixel);
        r[A2] = LOAD16S(kPlayerRecord + kObjYPixel);
        RUN(4);
        r[A0] = kPlayerPositionFormat;
        CALL(kGpuPrint, 0x80136320);
    RESUME(0x80136320)
        r[V0] = LOAD8U(kDebugSwitches + 3);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x80136354);
    NOT_TAKEN(0x80136334)
        RUN(2);
        r[A1] = LOAD16S(kLayerRecord0 + kLayerX);
        r[A2] = LOAD16S(kLayerRecord0 + kLayerY);
        RUN(4);
        r[A0] = kCameraPositionFormat;
        CALL(kGpuPrint, 0x80136354);
    RESUME(0x80136354)
        r[V0] = LOAD8U(kDebugSwitches + 4);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x80136380);
    NOT_TAKEN(0x80136368)
        RUN(1);
        r[A1] = LOAD16U(kFrameEndLine);
        RUN(4);
        r[A0] = kFrameEndFormat;
        CALL(kGpuPrint, 0x80136380);
    RESUME(0x80136380)
        r[V0] = LOAD8U(kDebugSwitches + 5);
        RUN(3);
        // The branch's delay slot is the next entry's word; without the switch on to the
        // quad count.
        DELAY_IN_NEXT(RUN(1));
        JUMP_IF(r[V0] == 0, kStatusLineQuads);
    ROUTINE_END
}

// The step-6 branch's delay slot: nothing, then on into the timing line.
GAME_ROUTINE(kStatusLineSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kStatusLineTiming);
    ROUTINE_END
}

// The drawing's end line; its print returns into the quad count.
GAME_ROUTINE(kStatusLineTiming, 6)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A1] = LOAD16U(kDrawEndLine);
        RUN(4);
        r[A0] = kTimingFormat;
        CALL(kGpuPrint, kStatusLineQuads);
    ROUTINE_END
}

// The quad count of the last object drawing, then the frame closed.
GAME_ROUTINE(kStatusLineQuads, 18, not_taken(0x801363C0), 0x801363D8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD8U(kDebugSwitches + 6);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x801363D8);
    NOT_TAKEN(0x801363C0)
        RUN(1);
        r[A1] = LOAD16U(kObjQuadsLastFrame);
        RUN(4);
        r[A0] = kQuadCountFormat;
        CALL(kGpuPrint, 0x801363D8);
    RESUME(0x801363D8)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// status_line_defaults: the pool counts on, the other six groups off, stored in switch order.
GAME_ROUTINE(kStatusLineDefaults, 17)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = 1;
        STORE8(kDebugSwitches + 0, 0);
        STORE8(kDebugSwitches + 1, r[V0]);
        STORE8(kDebugSwitches + 2, 0);
        STORE8(kDebugSwitches + 3, 0);
        STORE8(kDebugSwitches + 4, 0);
        STORE8(kDebugSwitches + 5, 0);
        RUN(8);
        STORE8(kDebugSwitches + 6, 0);
        RETURN();
    ROUTINE_END
}
