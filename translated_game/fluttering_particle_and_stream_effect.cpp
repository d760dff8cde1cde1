// Two effect kinds of bank 4 and 5. The fluttering particle (kind 3) starts with five random
// draws and then either sways between 1.5 pixels a frame each way while it sinks, or is flung
// down, slows and accelerates away sideways with its animation paced; it goes when out of view.
// The stream effect (kind 4) drifts left and floats up in three variants by its parameter: the
// fast one with its sound, the plain one with three random speeds, and the seeding one, which
// puts three stream records in at the screen's right edge and a burst of eight every 16 frames
// for 120 frames; it goes when off screen.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/effect_group_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/pickup_steps.h"

using namespace kit;
using namespace game;

namespace {

// `flutter_particle_init`'s frame: s0 the particle, s1 1 for the rise variant, else 0.
constexpr u32 kFlutterFrame = 32;
// `stream_fx_init`'s frame: s0 the effect, s1 its parameter, s2 the loop index, s4 the record.
constexpr u32 kStreamInitFrame = 40;
// `stream_fx_drift`'s frame: s0 the effect, s1 its parameter and then the record, s2 the index.
constexpr u32 kStreamDriftFrame = 32;

constexpr u32 signed_by(u32 value, bool negative)
{
    return negative ? 0u - value : value;
}

// The first draw's speed: the sway's four times the 15 bits and more, the rise's the 15 bits
// and more; leftward with bit 15.
constexpr u32 flutter_vx(bool rise, u32 r)
{
    const u32 m = rise ? (r & 0x7FFF) + 0x1400 : ((r & 0x7FFF) << 2) + 0x1200;
    return signed_by(m, (r & 0x8000) != 0);
}

// The second: the rise's acceleration with vx, the sway's against it.
constexpr u32 flutter_ax(bool rise, u32 r, u32 vx)
{
    const u32 n = (r & 0xFFF) + (rise ? 0x400 : 0x200);
    const bool left = signed_less(vx, 0);
    return signed_by(n, rise ? left : !left);
}

constexpr u32 flutter_vy(bool rise, u32 r)
{
    const u32 m = r & 0x7FFF;
    if (rise)
        return 0u - 0x6000 - (m << 1);
    return (r & 0x8000) != 0 ? 0u - (m << 2) : m << 1;
}

constexpr u32 flutter_ay(bool rise, u32 r)
{
    return rise ? 0u - (r & 0xFFF) - 0x200 : (r & 0x7FF) + 0x800;
}

// A stream record's parameter from a draw: 1 for the upper half of its low three bits.
constexpr u32 stream_record_param(u32 r)
{
    return (r & 7) >= 4 ? 1 : 0;
}

} // namespace

// A stream record's parameter from the draw in v0, its layer from the loop index in s2 and its
// x past the screen's right edge (9 instructions); its y from the next draw (5).
#define STREAM_RECORD_LOOK(rec)                                                                                \
    RUN(2);                                                                                                    \
    STORE8((rec) + kObjParam, stream_record_param(r[V0]));                                                     \
    RUN(2);                                                                                                    \
    STORE8((rec) + kObjDrawLayer, (r[S2] & 7) + 2);                                                            \
    r[V0] = LOAD16U(kCameraX);                                                                                 \
    RUN(1);                                                                                                    \
    STORE16((rec) + kObjXPixel, r[V0] + kStreamEnterX)

#define STREAM_RECORD_Y(rec)                                                                                   \
    r[V1] = LOAD16U(kCameraY);                                                                                 \
    RUN(3);                                                                                                    \
    STORE16((rec) + kObjYPixel, r[V1] + (r[V0] & 0xFF) - kStreamEnterAbove)

// The first two of a pace's animation steps, from the record's pace byte `pace` (s0 the
// record): one at pace 0 (its block `step0`, back at `after0`), one below 2 (`step1`, back at
// `after1`); the byte loaded again into v1 for the tests that follow.
#define PACED_STEPS(pace, step0, after0, step1, after1)                                                       \
    r[V1] = LOAD8U(r[S0] + (pace));                                                                            \
    RUN(3);                                                                                                    \
    GOTO_IF(r[V1] != 0, after0);                                                                               \
    RESUME(step0)                                                                                              \
    r[A0] = r[S0];                                                                                             \
    CALL_AT(kObjAnimStep, after0)                                                                              \
    r[V1] = LOAD8U(r[S0] + (pace));                                                                            \
    RUN(2);                                                                                                    \
    GOTO_IF(r[V1] >= 2, after1);                                                                               \
    RESUME(step1)                                                                                              \
    r[A0] = r[S0];                                                                                             \
    CALL_AT(kObjAnimStep, after1)                                                                              \
    r[V1] = LOAD8U(r[S0] + (pace));                                                                            \
    RUN(1)

// ---- flutter_particle_update (effect kind 3) ----

GAME_ROUTINE(kFlutterUpdate, 11)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        r[V0] = LOAD32(kFlutterStates + 4 * r[V0]);
        RUN(2);
        FALL_THROUGH(kFlutterUpdateCall);
    ROUTINE_END
}

GAME_ROUTINE(kFlutterUpdateCall, 15, 0x8012B000, 0x8012B008, 0x8012B018, 0x8012B020)
{
    ROUTINE_BEGIN
        r[A0] = r[S0];
        RUN(2);
        CALL(r[V0], 0x8012B000);
    RESUME(0x8012B000)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012B008)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012B020);
    RESUME(0x8012B018)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8012B020)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- flutter_particle_init (state 0) ----

GAME_ROUTINE(kFlutterInit, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kFlutterFrame;
        FALL_THROUGH(kFlutterInitVariant);
    ROUTINE_END
}

// Parameter 2 rises (state 2); any other sways (state 1).
GAME_ROUTINE(kFlutterInitVariant, 16, 0x8012B058, 0x8012B05C)
{
    ROUTINE_BEGIN
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(1);
        r[S0] = r[A0];
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[V0] = kFlutterSway;
        GOTO_IF(r[V1] != kFlutterRiseParam, 0x8012B05C);
    RESUME(0x8012B058)
        RUN(1);
        r[V0] = kFlutterRise;
    RESUME(0x8012B05C)
        STORE8(r[S0] + kObjState, r[V0]);
        RUN(2);
        r[S1] = r[V0] - kFlutterSway;
        STORE8(r[S0] + kObjAnimBank, kFlutterBank);
        r[V1] = LOAD16U(kFlutterSlot);
        STORE16(r[S0] + kObjVramSlot, r[V1]);
        RUN(1);
        FALL_THROUGH(kFlutterInitMotion);
    ROUTINE_END
}

// The palette, then the five draws in order: vx, ax (and the rise's facing), vy, ay (and the
// rise's 24 frames of gravity alone), the sway's mirroring or the rise's pace; the animation.
GAME_ROUTINE(kFlutterInitMotion, 93, 0x8012B088, 0x8012B098, 0x8012B0A4, 0x8012B0B8, 0x8012B0C4, 0x8012B0D4,
             0x8012B0E0, 0x8012B0E8, 0x8012B0F8, 0x8012B104, 0x8012B108, 0x8012B110, 0x8012B120, 0x8012B12C,
             0x8012B138, 0x8012B148, 0x8012B160, 0x8012B16C, 0x8012B180, 0x8012B188, 0x8012B1A0, 0x8012B1BC,
             0x8012B1C4, 0x8012B1D4)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(kFlutterPalette);
        STORE8(r[S0] + kObjPalette, r[V0]);
        CALL_AT(kRngNext, 0x8012B088)
        RUN(4);
        r[V1] = flutter_vx(r[S1] != 0, r[V0]);
    RESUME(0x8012B098)
        RUN(3);
    RESUME(0x8012B0A4)
        RUN(4);
        STORE32(r[S0] + kObjVx, r[V1]);
    RESUME(0x8012B0B8)
        RUN(3);
    RESUME(0x8012B0C4)
        RUN(4);
        CALL(kRngNext, 0x8012B0D4);
    RESUME(0x8012B0D4)
        r[V1] = LOAD32(r[S0] + kObjVx);
        RUN(2);
        r[V0] = flutter_ax(r[S1] != 0, r[V0], r[V1]);
    RESUME(0x8012B0E0)
        RUN(2);
        r[V1] = signed_less(0, r[V1]) ? kFlipX : 0;
    RESUME(0x8012B0E8)
        STORE32(r[S0] + kObjAx, r[V0]);
        RUN(2);
        STORE8_OR_RUN(r[S1] != 0, r[S0] + kObjFlip, r[V1]);
    RESUME(0x8012B0F8)
        RUN(3);
    RESUME(0x8012B104)
        RUN(1);
    RESUME(0x8012B108)
        CALL_AT(kRngNext, 0x8012B110)
        RUN(4);
        r[V1] = flutter_vy(r[S1] != 0, r[V0]);
    RESUME(0x8012B120)
        RUN(2);
        STORE32(r[S0] + kObjVy, r[V1]);
    RESUME(0x8012B12C)
        RUN(3);
    RESUME(0x8012B138)
        RUN(4);
        CALL(kRngNext, 0x8012B148);
    RESUME(0x8012B148)
        RUN(5);
        STORE32(r[S0] + kObjAy, flutter_ay(r[S1] != 0, r[V0]));
    RESUME(0x8012B160)
        RUN(2);
        STORE8_OR_RUN(r[S1] != 0, r[S0] + kFlutterDrop, kFlutterDropFrames);
    RESUME(0x8012B16C)
        RUN(5);
        CALL(kRngNext, 0x8012B180);
    RESUME(0x8012B180)
        RUN(2);
        r[V1] = r[S1] != 0 ? r[V0] & 3 : r[V0] & 0xC0;
    RESUME(0x8012B188)
        RUN(5);
        STORE8(r[S0] + (r[S1] != 0 ? kFlutterPace : kObjFlip), r[V1]);
    RESUME(0x8012B1A0)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(6);
        r[A0] = r[S0];
        r[A1] = r[V0] + 2;
    RESUME(0x8012B1BC)
        RUN(2);
    RESUME(0x8012B1C4)
        RUN(4);
        CALL(kObjAnimSet, 0x8012B1D4);
    RESUME(0x8012B1D4)
        CLOSE_FRAME(kFlutterFrame, 2);
    ROUTINE_END
}

// ---- flutter_particle_sway (state 1) ----

// The move, then the sink held at 2 pixels a frame for good and the sideways speed turned at
// 1.5 pixels a frame either way.
GAME_ROUTINE(kFlutterSwayStep, 34, 0x8012B200, 0x8012B214, 0x8012B21C, 0x8012B234, 0x8012B248, 0x8012B258,
             0x8012B260)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjMoveAccel, 0x8012B200);
    RESUME(0x8012B200)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(4);
        GOTO_IF(!signed_less(r[V0], static_cast<u32>(kFlutterSinkMost)), 0x8012B21C);
    RESUME(0x8012B214)
        STORE32(r[S0] + kObjVy, static_cast<u32>(kFlutterSinkMost));
        STORE32(r[S0] + kObjAy, 0);
    RESUME(0x8012B21C)
        r[V1] = LOAD32(r[S0] + kObjVx);
        r[V0] = LOAD32(r[S0] + kObjAx);
        RUN(4);
        GOTO_IF(!signed_less(static_cast<u32>(kFlutterSwayMost), r[V1]), 0x8012B248);
    RESUME(0x8012B234)
        RUN(1);
        STORE32(r[S0] + kObjVx, static_cast<u32>(kFlutterSwayMost));
        RUN(2);
        STORE32(r[S0] + kObjAx, 0u - r[V0]);
        GOTO(0x8012B258);
    RESUME(0x8012B248)
        RUN(2);
        r[V0] = 0u - r[V0];
        r[A1] = static_cast<u32>(-kFlutterSwayMost);
        STORE32_OR_RUN(signed_less(r[V1], r[A1]), r[S0] + kObjVx, r[A1]);
        STORE32_OR_RUN(signed_less(r[V1], r[A1]), r[S0] + kObjAx, r[V0]);
    RESUME(0x8012B258)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012B260)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- flutter_particle_rise (state 2) ----

// Gravity alone for the first 24 frames, then both accelerations; the animation stepped once
// for each of pace = 0, < 2, < 3, < 4.
GAME_ROUTINE(kFlutterRiseStep, 50, 0x8012B294, 0x8012B29C, 0x8012B2A4, 0x8012B2AC, 0x8012B2BC, 0x8012B2CC,
             0x8012B2D4, 0x8012B2E0, 0x8012B2E8, 0x8012B2F0, 0x8012B304, 0x8012B30C, 0x8012B320, 0x8012B328)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kFlutterDrop);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012B2A4);
    RESUME(0x8012B294)
        r[A0] = r[S0];
        CALL_AT(kObjMoveAccel, 0x8012B29C)
        RUN(2);
        GOTO(0x8012B2BC);
    RESUME(0x8012B2A4)
        r[A0] = r[S0];
        CALL_AT(kObjMoveGravity, 0x8012B2AC)
        r[V0] = LOAD8U(r[S0] + kFlutterDrop);
        RUN(2);
        STORE8(r[S0] + kFlutterDrop, r[V0] - 1);
    RESUME(0x8012B2BC)
        PACED_STEPS(kFlutterPace, 0x8012B2CC, 0x8012B2D4, 0x8012B2E0, 0x8012B2E8);
    RESUME(0x8012B2F0)
        RUN(5);
        GOTO_IF(r[V1] >= 3, 0x8012B30C);
    RESUME(0x8012B304)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012B30C)
        r[V1] = LOAD8U(r[S0] + kFlutterPace);
        RUN(4);
        GOTO_IF(r[V1] >= 4, 0x8012B328);
    RESUME(0x8012B320)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012B328)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- stream_fx_update (effect kind 4) ----

// The state's routine, the draw and the on-screen test; off screen the effect goes.
GAME_ROUTINE(kStreamUpdate, 19, 0x8012B370, 0x8012B378, 0x8012B380)
{
    ROUTINE_BEGIN
        CALL_STATE_ROUTINE(kStreamStates, 0x8012B370);
    RESUME(0x8012B370)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012B378)
        r[A0] = r[S0];
        CALL_AT(kObjOnScreen, 0x8012B380)
        // The branch with its delay slot, the next entry's word.
        RUN(2);
        JUMP_IF((r[V0] & 0xFF) != 0, kStreamUpdateExit);
        FALL_THROUGH(kStreamUpdateFree);
    ROUTINE_END
}

// The branch's delay slot, entered on its own: nothing, on into the free.
GAME_ROUTINE(kStreamUpdateSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kStreamUpdateFree);
    ROUTINE_END
}

GAME_ROUTINE(kStreamUpdateFree, 2)
{
    ROUTINE_BEGIN
        r[A0] = r[S0];
        RUN(2);
        CALL(kObjFree, kStreamUpdateExit);
    ROUTINE_END
}

GAME_ROUTINE(kStreamUpdateExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- stream_fx_init (state 0) ----

// The look with one draw for the palette; then by variant: fast (bit 7) with sound 95,
// seeding (bit 6) with its three records and sound 88, or plain with three draws; then the
// pace's draw and the animation.
GAME_ROUTINE(kStreamInit, 126, 0x8012B3F0, 0x8012B420, 0x8012B448, 0x8012B450, 0x8012B45C, 0x8012B488, 0x8012B490,
             0x8012B49C, 0x8012B4AC, 0x8012B4DC, 0x8012B4F0, 0x8012B500, 0x8012B508, 0x8012B510, 0x8012B518,
             0x8012B540, 0x8012B550, 0x8012B55C, 0x8012B564, 0x8012B578)
{
    ROUTINE_BEGIN
        OPEN_FRAME(kStreamInitFrame, 5);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(1);
        STORE8(r[S0] + kObjState, r[V0] + 1);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kStreamBank);
        r[V0] = LOAD16U(kStreamSlot);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        r[S1] = LOAD8U(r[S0] + kObjParam);
        RUN(1);
        CALL_AT(kRngNext, 0x8012B3F0)
        r[V1] = LOAD8U(kStreamPalette);
        RUN(6);
        STORE8(r[S0] + kObjPalette, r[V1] + ((r[S1] & kStreamAnimMask) << 2) + (r[V0] & 3));
        STORE8(r[S0] + kObjFlip, 0);
        RUN(3);
        GOTO_IF((r[S1] & kStreamFast) == 0, 0x8012B450);
    // Fast.
    RESUME(0x8012B420)
        STORE32(r[S0] + kObjVx, 0u - 0x30000);
        RUN(1);
        STORE32(r[S0] + kObjAy, 0u - 0x1000);
        STORE32(r[S0] + kObjVy, 0);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, 8);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kSfxStreamFast;
        CALL_AT(kSfxPlayPanned, 0x8012B448)
        RUN(2);
        GOTO(0x8012B55C);
    RESUME(0x8012B450)
        RUN(3);
        GOTO_IF((r[S1] & kStreamSeeding) == 0, 0x8012B510);
    // Seeding: the look, the countdown and three records.
    RESUME(0x8012B45C)
        STORE32(r[S0] + kObjVx, 0u - 0x20000);
        RUN(1);
        STORE32(r[S0] + kObjAy, 0u - 0x200);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, 6);
        STORE32(r[S0] + kObjVy, 0);
        RUN(1);
        STORE8(r[S0] + kStreamSeedLeft, kStreamSeedFrames);
        RUN(3);
        r[S2] = 0;
    RESUME(0x8012B488)
        CALL_AT(kObjAllocFx, 0x8012B490)
        RUN(3);
        r[S4] = r[V0];
        GOTO_IF(r[V0] == 0, 0x8012B4F0);
    RESUME(0x8012B49C)
        STORE8(r[S4] + kObjInUse, 1);
        STORE8(r[S4] + kObjKind, kFxKindStream);
        CALL_AT(kRngNext, 0x8012B4AC)
        STREAM_RECORD_LOOK(r[S4]);
        RUN(1);
        CALL_AT(kRngNext, 0x8012B4DC)
        STREAM_RECORD_Y(r[S4]);
    RESUME(0x8012B4F0)
        RUN(4);
        r[S2] += 1;
        r[A0] = r[S0];
        GOTO_IF(signed_less(r[S2], kStreamSeedRecords), 0x8012B488);
    RESUME(0x8012B500)
        RUN(2);
        r[A1] = kSfxStreamSeeding;
        CALL(kSfxPlayPanned, 0x8012B508);
    RESUME(0x8012B508)
        RUN(2);
        GOTO(0x8012B55C);
    // Plain: three draws, leftward, downward, and the float.
    RESUME(0x8012B510)
        CALL_AT(kRngNext, 0x8012B518)
        RUN(4);
        STORE32(r[S0] + kObjVx, 0u - (((r[V0] << 8) & 0x7FFFF) + 0x1F000));
        RUN(5);
        CALL(kRngNext, 0x8012B540);
    RESUME(0x8012B540)
        RUN(1);
        STORE32(r[S0] + kObjVy, 0u - (r[V0] & 0x7FFF));
        CALL_AT(kRngNext, 0x8012B550)
        RUN(2);
        STORE32(r[S0] + kObjAy, 0u - (r[V0] & 0xFFF));
    RESUME(0x8012B55C)
        CALL_AT(kRngNext, 0x8012B564)
        RUN(1);
        STORE8(r[S0] + kStreamPace, r[V0] & 3);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = r[S1] & kStreamAnimMask;
        CALL(kObjAnimSet, 0x8012B578);
    RESUME(0x8012B578)
        CLOSE_FRAME(kStreamInitFrame, 5);
    ROUTINE_END
}

// ---- stream_fx_drift (state 1) ----

// The move, the animation stepped for pace = 0, < 2, < 4, then the seeding countdown: a burst
// whenever it reaches a multiple of 16.
GAME_ROUTINE(kStreamDrift, 45, 0x8012B5B8, 0x8012B5C8, 0x8012B5D0, 0x8012B5DC, 0x8012B5E4, 0x8012B5EC, 0x8012B600,
             0x8012B608, 0x8012B61C, 0x8012B62C, 0x8012B648)
{
    ROUTINE_BEGIN
        OPEN_FRAME(kStreamDriftFrame, 3);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjMoveGravity, 0x8012B5B8);
    RESUME(0x8012B5B8)
        PACED_STEPS(kStreamPace, 0x8012B5C8, 0x8012B5D0, 0x8012B5DC, 0x8012B5E4);
    RESUME(0x8012B5EC)
        r[S1] = LOAD8U(r[S0] + kObjParam);
        RUN(4);
        GOTO_IF(r[V1] >= 4, 0x8012B608);
    RESUME(0x8012B600)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012B608)
        r[V0] = LOAD8U(r[S0] + kStreamSeedLeft);
        RUN(4);
        JUMP_IF((r[S1] & kStreamSeeding) == 0, kStreamDriftExit);
    RESUME(0x8012B61C)
        RUN(4);
        JUMP_IF(r[V0] == 0, kStreamDriftExit);
    RESUME(0x8012B62C)
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kStreamSeedLeft, r[V0]);
        RUN(5);
        JUMP_IF((r[V0] & 15) != 0, kStreamDriftExit);
    RESUME(0x8012B648)
        RUN(2);
        r[S2] = 0;
        FALL_THROUGH(kStreamBurst);
    ROUTINE_END
}

// A burst record: a full pool skips it.
GAME_ROUTINE(kStreamBurst, 18, 0x8012B658, 0x8012B664, 0x8012B674)
{
    ROUTINE_BEGIN
        RUN(2);
        CALL(kObjAllocFx, 0x8012B658);
    RESUME(0x8012B658)
        RUN(3);
        r[S1] = r[V0];
        JUMP_IF(r[V0] == 0, kStreamBurstNext);
    RESUME(0x8012B664)
        STORE8(r[S1] + kObjInUse, 1);
        STORE8(r[S1] + kObjKind, kFxKindStream);
        CALL_AT(kRngNext, 0x8012B674)
        STREAM_RECORD_LOOK(r[S1]);
        FALL_THROUGH(kStreamBurstPlace);
    ROUTINE_END
}

GAME_ROUTINE(kStreamBurstPlace, 8, 0x8012B6A4)
{
    ROUTINE_BEGIN
        RUN(3);
        CALL(kRngNext, 0x8012B6A4);
    RESUME(0x8012B6A4)
        STREAM_RECORD_Y(r[S1]);
        FALL_THROUGH(kStreamBurstNext);
    ROUTINE_END
}

GAME_ROUTINE(kStreamBurstNext, 4)
{
    ROUTINE_BEGIN
        RUN(4);
        r[S2] += 1;
        JUMP_IF(signed_less(r[S2], kStreamBurstRecords), kStreamBurst);
        FALL_THROUGH(kStreamDriftExit);
    ROUTINE_END
}

GAME_ROUTINE(kStreamDriftExit, 7)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(kStreamDriftFrame, 3);
    ROUTINE_END
}
