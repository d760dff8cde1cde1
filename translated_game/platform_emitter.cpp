// The platform emitter (second-pool kind 5): a record with parameter 0 is thrown from the
// player's frame point at 4 pixels a frame under a gravity of a quarter pixel, lands, and for
// 120 frames releases a rising platform every 6 (the first at once); a record with any other
// parameter is such a platform, rising 4 pixels a frame, lifting the player 2 pixels a frame
// while their boxes meet, and ending after 60 frames, at a ceiling, or on leaving the region
// below the stage line it started in. A hit stops an emitter (vx 0, its hit test left off)
// and re-arms a platform. Only the emitter counts in live counter 5.
//
// The routines lie back to back, each range running to the next routine's entry; the
// instructions the steps leave over are charged with the routine's set-up and exit. s0
// holds the record across calls.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_idioms.h"
#include "translated_game/second_pool_addresses.h"
#include "translated_game/second_pool_steps.h"

using namespace kit;
using namespace game;

// The kind's per-frame routine: the state's routine, then the visibility of a record still in
// use. Releasing is the state routines' business.
GAME_ROUTINE(kEmitterFrame, 24, 0x80117520, not_taken(0x8011752C), 0x80117534)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(2);
        r[V0] = LOAD32(kEmitterStates + 4 * r[V0]);
        RUN(2);
        CALL(r[V0], 0x80117520);
    RESUME(0x80117520)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80117534);
    NOT_TAKEN(0x8011752C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x80117534);
    RESUME(0x80117534)
        RUN(4);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: the fields both forms share, then the emitter's flight from the frame point (vx
// by the whole flip byte, which is then cleared) or the platform's rise with its region test
// and its previous position one pixel below, before its first map collision.
GAME_ROUTINE(kEmitterSetUp, 85, not_taken(0x801175A8), 0x801175D8, 0x801175E0, not_taken(0x801175FC),
             label(0x80117600), 0x80117614, label(0x8011761C), 0x80117670, 0x80117678, 0x80117698)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, 9);
        r[V0] = LOAD16U(kBankSlot9);
        RUN(1);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        STORE8(r[S0] + kObjGroundMode, 1);
        RUN(1);
        STORE8(r[S0] + kObjPalette, kEmitterPalette);
        RUN(1);
        STORE8(r[S0] + kObjLife, 2);
        STORE8(r[S0] + kObjHitLock, 0);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8011761C);
    NOT_TAKEN(0x801175A8)
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kEmitterLayer);
        RUN(2);
        STORE32(r[S0] + kObjProbeBox, kEmitterBox);
        STORE8(r[S0] + kObjByte3, 0);
        STORE8(r[S0] + kObjDamageClass, 0);
        RUN(1);
        STORE32(r[S0] + kObjHitbox, kEmitterHitbox);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kEmitterAnimFlight;
        CALL(kObjAnimSet, 0x801175D8);
    RESUME(0x801175D8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kAttachToPlayerFrame, 0x801175E0);
    RESUME(0x801175E0)
        STORE32(r[S0] + kObjVy, 0);
        RUN(1);
        STORE32(r[S0] + kObjAy, kEmitterGravity);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(3);
        r[V1] = kEmitterSpeed;
        GOTO_IF(r[V0] != 0, 0x80117600);
    NOT_TAKEN(0x801175FC)
        RUN(1);
        r[V1] = 0 - kEmitterSpeed;
    LABEL(0x80117600)
        STORE32(r[S0] + kObjVx, r[V1]);
        STORE8(r[S0] + kObjFlip, 0);
        RUN(3);
        r[A0] = kSfxEmitterThrow;
        CALL(kSfxPlay, 0x80117614);
    RESUME(0x80117614)
        RUN(2);
        GOTO(0x80117698);
    LABEL(0x8011761C)
        RUN(1);
        STORE8(r[S0] + kEmitterCountdown, kPlatformLife);
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, kPlatformColumn);
        RUN(2);
        STORE32(r[S0] + kObjProbeBox, kPlatformBox);
        RUN(1);
        STORE32(r[S0] + kObjHitbox, kPlatformHitbox);
        RUN(1);
        STORE8(r[S0] + kObjByte3, 3);
        STORE8(r[S0] + kObjDrawLayer, kPlatformLayer);
        STORE8(r[S0] + kObjFlip, 0);
        STORE32(r[S0] + kObjVx, 0);
        STORE32(r[S0] + kObjAx, 0);
        RUN(1);
        STORE32(r[S0] + kObjVy, kPlatformRise);
        STORE32(r[S0] + kObjAy, 0);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kPlatformAnimRising;
        CALL(kObjAnimSet, 0x80117670);
    RESUME(0x80117670)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlatformInRegion, 0x80117678);
    RESUME(0x80117678)
        STORE8(r[S0] + kEmitterInRegion, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[S0] + kObjPrevX, r[V0]);
        STORE16(r[S0] + kObjPrevY, r[V1] + 1);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMapCollide, 0x80117698);
    RESUME(0x80117698)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1: the sub-state's routine.
GAME_ROUTINE(kEmitterRunning, 15, 0x801176CC)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kObjByte3);
        RUN(2);
        r[V0] = LOAD32(kEmitterSubStates + 4 * r[V0]);
        RUN(2);
        CALL(r[V0], 0x801176CC);
    RESUME(0x801176CC)
        RUN(3);
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// States 2 and 4: the effect at the hot spot, then back to state 1 (an emitter stopped, a
// platform's hit test open again) and the sub-state at once, a tail jump.
#define EMITTER_HIT(entry, ret_effect, stop, rearm, on)                                                    \
    GAME_ROUTINE(entry, 20, ret_effect, not_taken(stop), label(rearm), label(on))                          \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            OPEN_FRAME(24, 1);                                                                             \
            RUN(3);                                                                                        \
            r[S0] = r[A0];                                                                                 \
            r[A1] = 0;                                                                                     \
            CALL(kObjSpawnChild, ret_effect);                                                              \
        RESUME(ret_effect)                                                                                 \
            RUN(1);                                                                                        \
            STORE8(r[S0] + kObjState, 1);                                                                  \
            r[V0] = LOAD8U(r[S0] + kObjParam);                                                             \
            RUN(2);                                                                                        \
            GOTO_IF(r[V0] != 0, rearm);                                                                    \
        NOT_TAKEN(stop)                                                                                    \
            STORE32(r[S0] + kObjVx, 0);                                                                    \
            RUN(2);                                                                                        \
            GOTO(on);                                                                                      \
        LABEL(rearm)                                                                                       \
            STORE8(r[S0] + kObjHitLock, 0);                                                                \
        LABEL(on)                                                                                          \
            RUN(1);                                                                                        \
            r[A0] = r[S0];                                                                                 \
            r[RA] = LOAD32(r[SP] + 20);                                                                    \
            r[S0] = LOAD32(r[SP] + 16);                                                                    \
            RUN(2);                                                                                        \
            r[SP] += 24;                                                                                   \
            JUMP(kEmitterRunning);                                                                         \
        ROUTINE_END                                                                                        \
    }
EMITTER_HIT(kEmitterStruck, 0x80117700, 0x80117714, 0x80117720, 0x80117724)
EMITTER_HIT(kEmitterDefeated, 0x8011778C, 0x801177A0, 0x801177AC, 0x801177B0)

// State 3: as states 2 and 4 without the effect.
GAME_ROUTINE(kEmitterCode129, 15, not_taken(0x8011774C), label(0x80117758), label(0x8011775C))
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[A0] + kObjState, 1);
        r[V0] = LOAD8U(r[A0] + kObjParam);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80117758);
    NOT_TAKEN(0x8011774C)
        STORE32(r[A0] + kObjVx, 0);
        RUN(2);
        GOTO(0x8011775C);
    LABEL(0x80117758)
        STORE8(r[A0] + kObjHitLock, 0);
    LABEL(0x8011775C)
        RUN(6);
        JUMP(kEmitterRunning);
    ROUTINE_END
}

// Sub-state 0, the emitter in flight: gravity with the fall limited to 6 pixels a frame, the
// map, a side contact stopping it, a floor contact starting the landing; out of sight in the
// frame before, counted out and freed (on the landing frame too).
GAME_ROUTINE(kEmitterFlight, 47, 0x801177D8, not_taken(0x801177EC), label(0x801177F0), 0x801177F8,
             not_taken(0x80117808), label(0x8011780C), not_taken(0x8011781C), 0x80117830, label(0x80117838),
             not_taken(0x80117844), 0x80117858)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjMoveGravity, 0x801177D8);
    RESUME(0x801177D8)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(4);
        GOTO_IF(!signed_less(r[V0], kEmitterFallLimit), 0x801177F0);
    NOT_TAKEN(0x801177EC)
        STORE32(r[S0] + kObjVy, kEmitterFallLimit);
    LABEL(0x801177F0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMapCollide, 0x801177F8);
    RESUME(0x801177F8)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(3);
        GOTO_IF((r[V0] & 0x30) == 0, 0x8011780C);
    NOT_TAKEN(0x80117808)
        STORE32(r[S0] + kObjVx, 0);
    LABEL(0x8011780C)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(3);
        GOTO_IF((r[V0] & 0x80) == 0, 0x80117838);
    NOT_TAKEN(0x8011781C)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kEmitterAnimLanding;
        CALL(kObjAnimSet, 0x80117830);
    RESUME(0x80117830)
        RUN(1);
        STORE8(r[S0] + kObjHitLock, 1);
    LABEL(0x80117838)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80117858);
    NOT_TAKEN(0x80117844)
        COUNT_OUT_AND_FREE(kPlatformEmitterLive, 2, 0x80117858);
    RESUME(0x80117858)
        RUN(5);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 1, the landing: at the script's end frame the releasing starts (120 frames, the
// first platform in this frame's next one, sound 37).
GAME_ROUTINE(kEmitterLanding, 24, 0x80117894, not_taken(0x801178A0), 0x801178B4, 0x801178CC)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x80117894);
    RESUME(0x80117894)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x801178CC);
    NOT_TAKEN(0x801178A0)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 2);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kEmitterAnimReleasing;
        CALL(kObjAnimSet, 0x801178B4);
    RESUME(0x801178B4)
        RUN(1);
        STORE8(r[S0] + kEmitterCountdown, kEmitterReleaseFrames);
        RUN(1);
        STORE8(r[S0] + kEmitterInterval, 1);
        RUN(2);
        r[A0] = kSfxEmitterRelease;
        CALL(kSfxPlay, 0x801178CC);
    RESUME(0x801178CC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 2, releasing: a platform 16 pixels above it every 6 frames (a full pool skips
// one, the interval restarts all the same); at the end of its time, or off the on-screen
// window, counted out and freed.
GAME_ROUTINE(kEmitterReleasing, 56, 0x801178F4, not_taken(0x80117908), 0x80117910, not_taken(0x80117918),
             label(0x80117944), label(0x8011794C), not_taken(0x80117960), 0x80117968, label(0x80117970),
             0x80117984)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x801178F4);
    RESUME(0x801178F4)
        r[V0] = LOAD8U(r[S0] + kEmitterInterval);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kEmitterInterval, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8011794C);
    NOT_TAKEN(0x80117908)
        RUN(2);
        CALL(kObjAllocP2, 0x80117910);
    RESUME(0x80117910)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80117944);
    NOT_TAKEN(0x80117918)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, 5);
        STORE8(r[V0] + kObjParam, 1);
        STORE8(r[V0] + kObjHitLock, 1);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[V0] + kObjYPixel, r[V1] - kPlatformSpawnAbove);
    LABEL(0x80117944)
        RUN(1);
        STORE8(r[S0] + kEmitterInterval, kEmitterIntervalFrames);
    LABEL(0x8011794C)
        r[V0] = LOAD8U(r[S0] + kEmitterCountdown);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kEmitterCountdown, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80117970);
    NOT_TAKEN(0x80117960)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjOnScreen, 0x80117968);
    RESUME(0x80117968)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80117984);
    LABEL(0x80117970)
        COUNT_OUT_AND_FREE(kPlatformEmitterLive, 2, 0x80117984);
    RESUME(0x80117984)
        RUN(10);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 3, the platform rising: its life, a ceiling, or leaving the region it started in
// end it (and that frame lifts nobody); otherwise, with the player's four blocking bytes
// clear, a push-out contact lifts the player 2 pixels and stops its fall.
GAME_ROUTINE(kPlatformRising, 81, 0x801179D4, 0x801179DC, not_taken(0x801179F0), 0x801179F8,
             not_taken(0x80117A08), not_taken(0x80117A14), 0x80117A1C, label(0x80117A28), not_taken(0x80117A34),
             not_taken(0x80117A40), not_taken(0x80117A4C), not_taken(0x80117A58), 0x80117A68,
             not_taken(0x80117A70), not_taken(0x80117A90), label(0x80117A9C), 0x80117AB0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x801179D4);
    RESUME(0x801179D4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMove, 0x801179DC);
    RESUME(0x801179DC)
        r[V0] = LOAD8U(r[S0] + kEmitterCountdown);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kEmitterCountdown, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80117A9C);
    NOT_TAKEN(0x801179F0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMapCollide, 0x801179F8);
    RESUME(0x801179F8)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(3);
        GOTO_IF((r[V0] & 0x40) != 0, 0x80117A9C);
    NOT_TAKEN(0x80117A08)
        r[V0] = LOAD8U(r[S0] + kEmitterInRegion);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80117A28);
    NOT_TAKEN(0x80117A14)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlatformInRegion, 0x80117A1C);
    RESUME(0x80117A1C)
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) == 0, 0x80117A9C);
    LABEL(0x80117A28)
        r[V0] = LOAD8U(kPlayerRecord + kPlayerFrameFlag);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80117AB0);
    NOT_TAKEN(0x80117A34)
        r[V0] = LOAD8U(kPlayerRecord + kPlayerLiftBlock);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80117AB0);
    NOT_TAKEN(0x80117A40)
        r[V0] = LOAD8U(kPlayerRecord + kPlayerByte103);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80117AB0);
    NOT_TAKEN(0x80117A4C)
        r[V0] = LOAD8U(kPlayerRecord + kPlayerOnLadder);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80117AB0);
    NOT_TAKEN(0x80117A58)
        RUN(4);
        r[A0] = kPlayerRecord;
        r[A1] = r[S0];
        CALL(kSolidPushOut, 0x80117A68);
    RESUME(0x80117A68)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80117AB0);
    NOT_TAKEN(0x80117A70)
        RUN(1);
        STORE8(kPlayerRecord + kPlayerFrameFlag, 1);
        r[V0] = LOAD16U(kPlayerRecord + kObjYPixel);
        RUN(1);
        STORE16(kPlayerRecord + kObjYPixel, r[V0] - kPlatformLift);
        r[V0] = LOAD32(kPlayerRecord + kObjVy);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x80117AB0);
    NOT_TAKEN(0x80117A90)
        STORE32(kPlayerRecord + kObjVy, 0);
        RUN(2);
        GOTO(0x80117AB0);
    LABEL(0x80117A9C)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 4);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kPlatformAnimEnding;
        CALL(kObjAnimSet, 0x80117AB0);
    RESUME(0x80117AB0)
        RUN(16);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 4, the platform ending: freed at its script's end frame; no counter.
GAME_ROUTINE(kPlatformEnding, 16, 0x80117B18, not_taken(0x80117B24), 0x80117B2C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x80117B18);
    RESUME(0x80117B18)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x80117B2C);
    NOT_TAKEN(0x80117B24)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80117B2C);
    RESUME(0x80117B2C)
        RUN(1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The region test: 1 at or below the stage line plus 8, else 1 when the tile 8 pixels above
// the object has attribute 2.
GAME_ROUTINE(kPlatformInRegion, 20, not_taken(0x80117B58), 0x80117B74, label(0x80117B8C))
{
    ROUTINE_BEGIN
        r[T0] = LOAD16S(r[A0] + kObjYPixel);
        r[T1] = LOAD16S(kSurfaceLineY);
        RUN(3);
        r[V0] = 1;
        GOTO_IF(!signed_less(r[T0], r[T1] + kRegionBelowLine), 0x80117B8C);
    NOT_TAKEN(0x80117B58)
        OPEN_RA_FRAME(24);
        r[T2] = LOAD16S(r[A0] + kObjXPixel);
        r[T0] = LOAD16S(r[A0] + kObjYPixel);
        RUN(3);
        r[A1] = r[T0] - kRegionBelowLine;
        r[A0] = r[T2];
        CALL(kMapTileAttr, 0x80117B74);
    RESUME(0x80117B74)
        RUN(2);
        r[V0] = r[V0] == kRegionTile ? 1 : 0;
        CLOSE_RA_FRAME(24);
    LABEL(0x80117B8C)
        RUN(2);
        RETURN();
    ROUTINE_END
}
