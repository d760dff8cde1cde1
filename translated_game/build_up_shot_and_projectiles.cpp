// The second pool's kinds 16 to 19, each with a five-word state table of the game's data
// (0 the set-up, 1 the flight, 2-4 the hit the hit handling writes): the player's build-up
// shot that charges in place through ten hitboxes by its frame tag and then flies through
// what it hits, the straight shot ended by its first hit, the projectile that falls with no
// speed limit, and the shot sent in one of four table directions. Out of view after the
// frame's movement, each is freed (the build-up shot giving its live count back).
#include "runtime/kit/translated_kit.h"
#include "translated_game/attack_object_addresses.h"
#include "translated_game/attack_object_steps.h"
#include "translated_game/player_addresses.h"
#include "translated_game/second_pool_steps.h"

using namespace kit;
using namespace game;

// ---- Kind 16's frame routine, carried at each of its call returns ----

GAME_ROUTINE(kBuildUpShotFrame, 13)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(3);
        THROWN_DISPATCH(kObjState, kBuildUpShotStates, kBuildUpShotFrameShown);
    ROUTINE_END
}

GAME_ROUTINE(kBuildUpShotFrameShown, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, kBuildUpShotFrameTest);
    ROUTINE_END
}

GAME_ROUTINE(kBuildUpShotFrameTest, 4)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(3);
        JUMP_IF(r[V0] != 0, kBuildUpShotFrameExit);
        FALL_THROUGH(kBuildUpShotFrameGone);
    ROUTINE_END
}

// Out of view: one off the live count, without a lower bound, and freed.
GAME_ROUTINE(kBuildUpShotFrameGone, 7)
{
    ROUTINE_BEGIN
        RUN(2);
        COUNT_OUT_AND_FREE(kStraightShotLive, 2, kBuildUpShotFrameExit);
    ROUTINE_END
}

GAME_ROUTINE(kBuildUpShotFrameExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- Kind 16's states ----

// State 0: its fields, at the player's attach point with the player's facing, animation 51,
// 8 pixels a frame the way it faces and 2 pixels ahead; its sound and its start spark.
GAME_ROUTINE(kBuildUpShotSetUp, 54, 0x80119EA0, 0x80119EAC, 0x80119EBC, 0x80119ECC, 0x80119EDC, 0x80119EE8,
             0x80119EF4)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kBuildUpShotLayer);
        STORE8(r[S0] + kObjSubState, 0);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kBank9);
        RUN(1);
        STORE8(r[S0] + kObjPalette, kBuildUpShotPalette);
        RUN(1);
        STORE8(r[S0] + kObjLife, kShotHitLife);
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kBuildUpShotHitboxes);
        STORE8(r[S0] + kObjHitLock, 0);
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, kBuildUpShotColumn);
        r[V0] = LOAD16U(kBankSlot9);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(1);
        r[V0] = LOAD8U(kPlayerFlipByte);
        STORE8(r[S0] + kObjFlip, r[V0]);
        THROWN_CALL(kAttachToPlayerFrame, 0, 0x80119EA0);
    RESUME(0x80119EA0)
        RUN(1);
        THROWN_CALL(kObjAnimSet, kBuildUpShotAnimCharge, 0x80119EAC);
    RESUME(0x80119EAC)
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80119ECC);
    RESUME(0x80119EBC)
        RUN(1);
        STORE32(r[S0] + kObjVx, kShotFlightSpeed);
        RUN(2);
        r[V1] += kBuildUpShotLead;
        GOTO(0x80119EDC);
    RESUME(0x80119ECC)
        RUN(1);
        STORE32(r[S0] + kObjVx, 0u - kShotFlightSpeed);
        RUN(2);
        r[V1] -= kBuildUpShotLead;
    RESUME(0x80119EDC)
        STORE16(r[S0] + kObjXPixel, r[V1]);
        RUN(2);
        r[A0] = kBuildUpShotSfx;
        CALL(kSfxPlay, 0x80119EE8);
    RESUME(0x80119EE8)
        RUN(1);
        THROWN_CALL(kObjSpawnChildExact, kBuildUpShotSpark, 0x80119EF4);
    RESUME(0x80119EF4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1: charging in place (phase 0), the hitbox following the frame tag until tag 9
// starts the flight's animation; flying (phase 1) 8 pixels a frame with the tag-9 hitbox.
GAME_ROUTINE(kBuildUpShotRun, 36, 0x80119F28, 0x80119F30, 0x80119F58, 0x80119F60, 0x80119F6C, 0x80119F74,
             0x80119F7C, 0x80119F84)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(r[S0] + kBuildUpShotPhase);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80119F6C);
    RESUME(0x80119F28)
        THROWN_CALL(kObjAnimStep, 0, 0x80119F30);
    RESUME(0x80119F30)
        r[V1] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(3);
        STORE32(r[S0] + kObjHitbox, kBuildUpShotHitboxes + 4 * r[V1]);
        RUN(5);
        GOTO_IF(r[V1] != kBuildUpShotLastTag, 0x80119F7C);
    RESUME(0x80119F58)
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kBuildUpShotAnimFly;
        CALL(kObjAnimSet, 0x80119F60);
    RESUME(0x80119F60)
        RUN(2);
        STORE8(r[S0] + kBuildUpShotPhase, 1);
        GOTO(0x80119F7C);
    RESUME(0x80119F6C)
        THROWN_CALL(kObjAnimStep, 0, 0x80119F74);
    RESUME(0x80119F74)
        THROWN_CALL(kObjMoveX, 0, 0x80119F7C);
    RESUME(0x80119F7C)
        THROWN_CALL(kObjFollowLayer0, 0, 0x80119F84);
    RESUME(0x80119F84)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// States 2-4: an effect at the point of impact, then on in flight in the same frame, the hit
// latch cleared so that the next hit test tests it again.
GAME_ROUTINE(kBuildUpShotHit, 16, 0x80119FB0, 0x80119FC4)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        THROWN_CALL(kObjSpawnChild, kShotHitEffect, 0x80119FB0);
    RESUME(0x80119FB0)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjHitLock, 0);
        THROWN_CALL(kBuildUpShotRun, 0, 0x80119FC4);
    RESUME(0x80119FC4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- What kinds 17 to 19 share ----

// The per-frame routine: the state's routine; unless that freed the record, out of view it
// is freed.
#define SHOT_FRAME_BODY(states, r_ran, r_shown, r_test, r_free, r_exit)                                       \
    ROUTINE_BEGIN                                                                                              \
        ATTACK_FRAME_HEAD(states, r_ran, r_shown, r_test, r_free, r_exit)                                     \
        THROWN_CALL(kObjFree, 0, r_exit);                                                                      \
    RESUME(r_exit)                                                                                             \
        CLOSE_FRAME(24, 1);                                                                                    \
    ROUTINE_END

// A frame's three services one after the other, the record kept in s0 from the first call's
// delay slot on.
#define SHOT_THREE_CALLS_BODY(first, second, third, r_second, r_third, r_exit)                                \
    ROUTINE_BEGIN                                                                                              \
        OPEN_FRAME(24, 1);                                                                                     \
        RUN(2);                                                                                                \
        r[S0] = r[A0];                                                                                         \
        CALL(first, r_second);                                                                                 \
    RESUME(r_second)                                                                                           \
        THROWN_CALL(second, 0, r_third);                                                                       \
    RESUME(r_third)                                                                                            \
        THROWN_CALL(third, 0, r_exit);                                                                         \
    RESUME(r_exit)                                                                                             \
        CLOSE_FRAME(24, 1);                                                                                    \
    ROUTINE_END

// The hit of kinds 17 and 19: the impact point replaced by the record's own position, the
// effect there, and freed.
#define SHOT_HIT_AT_ITSELF_BODY(r_spawned, r_exit)                                                             \
    ROUTINE_BEGIN                                                                                              \
        THROWN_OPEN();                                                                                         \
        r[V0] = LOAD16U(r[S0] + kObjXPixel);                                                                   \
        r[V1] = LOAD16U(r[S0] + kObjYPixel);                                                                   \
        STORE16(r[S0] + kObjHotSpotX, r[V0]);                                                                  \
        STORE16(r[S0] + kObjHotSpotY, r[V1]);                                                                  \
        THROWN_CALL(kObjSpawnChild, kShotHitEffect, r_spawned);                                                \
    RESUME(r_spawned)                                                                                          \
        THROWN_CALL(kObjFree, 0, r_exit);                                                                      \
    RESUME(r_exit)                                                                                             \
        CLOSE_FRAME(24, 1);                                                                                    \
    ROUTINE_END

// ---- Kind 17 ----

GAME_ROUTINE(kQuickShotFrame, 30, 0x8011A00C, 0x8011A01C, 0x8011A024, 0x8011A034, 0x8011A03C)
{
    SHOT_FRAME_BODY(kQuickShotStates, 0x8011A00C, 0x8011A01C, 0x8011A024, 0x8011A034, 0x8011A03C)
}

// State 0: its fields, the player's facing, 8 pixels a frame that way from where its creator
// put it; animation 68, never stepped.
GAME_ROUTINE(kQuickShotSetUp, 38, 0x8011A0C8, 0x8011A0CC, 0x8011A0D8)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kQuickShotLayer);
        STORE8(r[S0] + kObjSubState, 0);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kBank9);
        RUN(1);
        r[V0] = LOAD16U(kBankSlot9);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjPalette, kQuickShotPalette);
        RUN(1);
        STORE8(r[S0] + kObjLife, kShotHitLife);
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, kQuickShotColumn);
        STORE8(r[S0] + kObjHitLock, 0);
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kQuickShotHitbox);
        RUN(1);
        r[V0] = LOAD8U(kPlayerFlipByte);
        STORE8(r[S0] + kObjFlip, r[V0]);
        RUN(3);
        r[V1] = kShotFlightSpeed;
        GOTO_IF(r[V0] != 0, 0x8011A0CC);
    RESUME(0x8011A0C8)
        RUN(1);
        r[V1] = 0u - kShotFlightSpeed;
    RESUME(0x8011A0CC)
        STORE32(r[S0] + kObjVx, r[V1]);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kQuickShotAnim;
        CALL(kObjAnimSet, 0x8011A0D8);
    RESUME(0x8011A0D8)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// State 1: straight on along x, carried by layer 0.
GAME_ROUTINE(kQuickShotFlight, 12, 0x8011A0FC, 0x8011A104)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjMoveX, 0x8011A0FC);
    RESUME(0x8011A0FC)
        THROWN_CALL(kObjFollowLayer0, 0, 0x8011A104);
    RESUME(0x8011A104)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

GAME_ROUTINE(kQuickShotHit, 17, 0x8011A140, 0x8011A148)
{
    SHOT_HIT_AT_ITSELF_BODY(0x8011A140, 0x8011A148)
}

// ---- Kind 18 ----

GAME_ROUTINE(kDropShotFrame, 30, 0x8011A190, 0x8011A1A0, 0x8011A1A8, 0x8011A1B8, 0x8011A1C0)
{
    SHOT_FRAME_BODY(kDropShotStates, 0x8011A190, 0x8011A1A0, 0x8011A1A8, 0x8011A1B8, 0x8011A1C0)
}

// State 0: its fields, at rest where its creator put it, facing as the creator left it, with
// 0x3000 of gravity; animation 67.
GAME_ROUTINE(kDropShotSetUp, 32, 0x8011A244)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kDropShotLayer);
        STORE8(r[S0] + kObjSubState, 0);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kBank9);
        r[V0] = LOAD16U(kBankSlot9);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjPalette, kDropShotPalette);
        STORE8(r[S0] + kObjLife, kShotHitLife);
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, kDropShotColumn);
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kDropShotHitbox);
        STORE8(r[S0] + kObjHitLock, 0);
        STORE32(r[S0] + kObjVx, 0);
        STORE32(r[S0] + kObjVy, 0);
        RUN(1);
        STORE32(r[S0] + kObjAy, kDropShotGravity);
        THROWN_CALL(kObjAnimSet, kDropShotAnim, 0x8011A244);
    RESUME(0x8011A244)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// State 1: animated, falling faster every frame, carried by layer 0.
GAME_ROUTINE(kDropShotFall, 14, 0x8011A268, 0x8011A270, 0x8011A278)
{
    SHOT_THREE_CALLS_BODY(kObjAnimStep, kObjMoveGravity, kObjFollowLayer0, 0x8011A268, 0x8011A270, 0x8011A278)
}

// States 2-4: an effect at its own position, and freed.
GAME_ROUTINE(kDropShotHit, 12, 0x8011A2A0, 0x8011A2A8)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kFxSpawnAt, 0x8011A2A0);
    RESUME(0x8011A2A0)
        THROWN_CALL(kObjFree, 0, 0x8011A2A8);
    RESUME(0x8011A2A8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- Kind 19 ----

GAME_ROUTINE(kAimedShotFrame, 30, 0x8011A2F0, 0x8011A300, 0x8011A308, 0x8011A318, 0x8011A320)
{
    SHOT_FRAME_BODY(kAimedShotStates, 0x8011A2F0, 0x8011A300, 0x8011A308, 0x8011A318, 0x8011A320)
}

// State 0: bank 44's slot and palette, unflipped, speed 0x600 in the direction its parameter
// picks from the table, its first step taken in this frame; animation 11.
GAME_ROUTINE(kAimedShotSetUp, 43, 0x8011A3B0, 0x8011A3B8, 0x8011A3C0, 0x8011A3CC)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kAimedShotLayer);
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjSubState, 0);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kAimedShotBank);
        RUN(1);
        r[V0] = LOAD16U(kAimedShotSlot);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjLife, kShotHitLife);
        STORE8(r[S0] + kObjHitLock, 0);
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kAimedShotHitbox);
        STORE8(r[S0] + kObjDamageClass, kAimedShotColumn);
        STORE8(r[S0] + kObjFlip, 0);
        r[V0] = LOAD8U(kAimedShotPaletteByte);
        STORE8(r[S0] + kObjPalette, r[V0]);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        r[A2] = LOAD8U(kAimedShotDirections + r[V0]);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kAimedShotSpeed;
        CALL(kObjSetVelocityDir, 0x8011A3B0);
    RESUME(0x8011A3B0)
        THROWN_CALL(kObjMove, 0, 0x8011A3B8);
    RESUME(0x8011A3B8)
        THROWN_CALL(kObjFollowLayer0, 0, 0x8011A3C0);
    RESUME(0x8011A3C0)
        RUN(1);
        THROWN_CALL(kObjAnimSet, kAimedShotAnim, 0x8011A3CC);
    RESUME(0x8011A3CC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1: animated, on in its direction, carried by layer 0.
GAME_ROUTINE(kAimedShotFlight, 14, 0x8011A3F4, 0x8011A3FC, 0x8011A404)
{
    SHOT_THREE_CALLS_BODY(kObjAnimStep, kObjMove, kObjFollowLayer0, 0x8011A3F4, 0x8011A3FC, 0x8011A404)
}

GAME_ROUTINE(kAimedShotHit, 17, 0x8011A440, 0x8011A448)
{
    SHOT_HIT_AT_ITSELF_BODY(0x8011A440, 0x8011A448)
}
