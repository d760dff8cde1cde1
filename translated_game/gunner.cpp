// The gunner (a main-pool kind): it stands facing the player, hops, walks back and forth
// turning about at a side contact, and on the tagged frames of its firing animation spawns a
// straight shot ahead of it. Losing the floor sends it into a drop off the ledge (a step
// forward and down, a fall, one bounce and a slide) or a straight fall. The player's shots can
// destroy it: an effect, a burst, a weighted drop, and its stage entry spent.
//
// The routines lie back to back, each range running to the next routine's entry; s0 holds the
// record across calls. Every state change clears +2, so the new handler's first run sets up.
#include "runtime/kit/translated_kit.h"
#include "translated_game/enemy_kind_addresses.h"
#include "translated_game/enemy_kind_steps.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

// A state change: the state byte and +2 cleared (two stores).
#define GUNNER_TO(state)                                                                                       \
    STORE8(r[S0] + kObjState, state);                                                                          \
    STORE8(r[S0] + kObjSubState, 0)

// The frame: the state's handler from the table, the hitbox and damage row of the stance, the
// shots test (a used-up life ends the gunner for good), the touch on the player, the view and
// the release outside the widened window.
GAME_ROUTINE(kGunnerUpdate, 59, 0x8012291C, not_taken(0x80122928), label(0x80122940), label(0x80122950), 0x8012295C,
             not_taken(0x80122968), 0x80122970, 0x8012297C, 0x80122988, 0x80122990, label(0x80122998), 0x801229A0,
             0x801229A8, 0x801229B0, not_taken(0x801229B8), 0x801229C0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        ENEMY_DISPATCH(kObjState, kGunnerStates, 0x8012291C);
    RESUME(0x8012291C)
        r[V0] = LOAD8U(r[S0] + kObjStance);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80122940);
    NOT_TAKEN(0x80122928)
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, kGunnerStandRow);
        RUN(1);
        STORE32(r[S0] + kObjHitbox, kGunnerStandHitbox);
        RUN(2);
        GOTO(0x80122950);
    LABEL(0x80122940)
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, kGunnerHopRow);
        RUN(1);
        STORE32(r[S0] + kObjHitbox, kGunnerHopHitbox);
    LABEL(0x80122950)
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjHitBySecondPool, 0x8012295C);
    RESUME(0x8012295C)
        RUN(3);
        GOTO_IF(r[V0] != kHitDestroyed, 0x80122998);
    NOT_TAKEN(0x80122968)
        THROWN_CALL(kFxSpawnAt, 0, 0x80122970);
    RESUME(0x80122970)
        RUN(1);
        THROWN_CALL(kFxBurstRandom, 0, 0x8012297C);
    RESUME(0x8012297C)
        RUN(1);
        THROWN_CALL(kSpawnWeightedRandom, 0, 0x80122988);
    RESUME(0x80122988)
        THROWN_CALL(kObjFreeMarkLink, 0, 0x80122990);
    RESUME(0x80122990)
        RUN(2);
        GOTO(0x801229C0);
    LABEL(0x80122998)
        THROWN_CALL(kObjHitPlayer, 0, 0x801229A0);
    RESUME(0x801229A0)
        THROWN_CALL(kObjVisibleUpdate, 0, 0x801229A8);
    RESUME(0x801229A8)
        THROWN_CALL(kObjOnScreen, 0, 0x801229B0);
    RESUME(0x801229B0)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801229C0);
    NOT_TAKEN(0x801229B8)
        THROWN_CALL(kObjFreeClearLink, 0, 0x801229C0);
    RESUME(0x801229C0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: the fresh record's fields, standing, animation 3; on to state 1.
GAME_ROUTINE(kGunnerStart, 30, 0x80122A3C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        STORE8(r[A0] + kObjState, kGunnerStateIdle);
        RUN(1);
        STORE8(r[A0] + kObjDrawLayer, kGunnerLayer);
        STORE8(r[A0] + kObjAnimBank, kGunnerBank);
        RUN(1);
        r[V0] = LOAD16U(kBankVramSlotTable + 2 * kGunnerBank);
        STORE16(r[A0] + kObjVramSlot, r[V0]);
        RUN(1);
        STORE8(r[A0] + kObjLife, kGunnerLife);
        RUN(1);
        STORE8(r[A0] + kObjContactDamage, kGunnerDamage);
        STORE8(r[A0] + kObjGroundMode, 0);
        STORE8(r[A0] + kObjHitLock, 0);
        RUN(2);
        STORE32(r[A0] + kObjProbeBox, kGunnerProbeBox);
        STORE8(r[A0] + kObjStance, 1);
        RUN(1);
        r[V0] = LOAD8U(kBankPaletteTable + kGunnerBank);
        STORE8(r[A0] + kObjPalette, r[V0]);
        RUN(3);
        r[A1] = kGunnerAnimIdle;
        CALL(kObjAnimSet, 0x80122A3C);
    RESUME(0x80122A3C)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// State 1: standing for 120 frames facing the player, then the hop; without a floor the
// straight fall (the floor test comes last and wins).
GAME_ROUTINE(kGunnerIdle, 41, not_taken(0x80122A68), 0x80122A7C, label(0x80122A88), 0x80122A9C,
             not_taken(0x80122AA8), label(0x80122AB4), 0x80122ABC, not_taken(0x80122ACC), label(0x80122ADC))
{
    ROUTINE_BEGIN
        ENEMY_OPEN_UNLESS_SET(kObjSubState, 0x80122A88);
    NOT_TAKEN(0x80122A68)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        RUN(1);
        THROWN_CALL(kObjAnimSet, kGunnerAnimIdle, 0x80122A7C);
    RESUME(0x80122A7C)
        RUN(1);
        STORE8(r[S0] + kObjStateTimer, kGunnerIdleFrames);
        STORE8(r[S0] + kObjStance, 1);
    LABEL(0x80122A88)
        r[V0] = LOAD8U(r[S0] + kObjStateTimer);
        RUN(1);
        STORE8(r[S0] + kObjStateTimer, r[V0] - 1);
        THROWN_CALL(kObjFacePlayer, 0, 0x80122A9C);
    RESUME(0x80122A9C)
        r[V0] = LOAD8U(r[S0] + kObjStateTimer);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80122AB4);
    NOT_TAKEN(0x80122AA8)
        RUN(1);
        GUNNER_TO(kGunnerStateHop);
    LABEL(0x80122AB4)
        THROWN_CALL(kObjMapCollide, 0, 0x80122ABC);
    RESUME(0x80122ABC)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(3);
        GOTO_IF((r[V0] & kContactFloor) != 0, 0x80122ADC);
    NOT_TAKEN(0x80122ACC)
        RUN(2);
        GUNNER_TO(kGunnerStateFall);
    LABEL(0x80122ADC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 2: ten frames facing the player, then the state queued in +82; the floor check last.
GAME_ROUTINE(kGunnerPause, 32, not_taken(0x80122B0C), 0x80122B1C, label(0x80122B24), 0x80122B38,
             not_taken(0x80122B44), label(0x80122B54), 0x80122B5C)
{
    ROUTINE_BEGIN
        ENEMY_OPEN_UNLESS_SET(kObjSubState, 0x80122B24);
    NOT_TAKEN(0x80122B0C)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        THROWN_CALL(kObjAnimSet, kGunnerAnimPause, 0x80122B1C);
    RESUME(0x80122B1C)
        RUN(1);
        STORE8(r[S0] + kObjStateTimer, kGunnerPauseFrames);
    LABEL(0x80122B24)
        r[V0] = LOAD8U(r[S0] + kObjStateTimer);
        RUN(1);
        STORE8(r[S0] + kObjStateTimer, r[V0] - 1);
        THROWN_CALL(kObjFacePlayer, 0, 0x80122B38);
    RESUME(0x80122B38)
        r[V0] = LOAD8U(r[S0] + kObjStateTimer);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80122B54);
    NOT_TAKEN(0x80122B44)
        r[V0] = LOAD8U(r[S0] + kObjQueuedState);
        STORE8(r[S0] + kObjSubState, 0);
        RUN(1);
        STORE8(r[S0] + kObjState, r[V0]);
    LABEL(0x80122B54)
        THROWN_CALL(kGunnerFloorCheck, 0, 0x80122B5C);
    RESUME(0x80122B5C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 3: a hop straight up at 2 pixels a frame under a quarter-pixel gravity, in the hop's
// hitbox; landed at the animation's end, the pause with the walk queued.
GAME_ROUTINE(kGunnerHop, 41, not_taken(0x80122B8C), 0x80122B9C, label(0x80122BB4), 0x80122BBC, 0x80122BC4, 0x80122BCC,
             not_taken(0x80122BD8), not_taken(0x80122BE8), label(0x80122C00))
{
    ROUTINE_BEGIN
        ENEMY_OPEN_UNLESS_SET(kObjSubState, 0x80122BB4);
    NOT_TAKEN(0x80122B8C)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        THROWN_CALL(kObjAnimSet, kGunnerAnimHop, 0x80122B9C);
    RESUME(0x80122B9C)
        RUN(1);
        STORE32(r[S0] + kObjVy, kGunnerHopSpeed);
        STORE8(r[S0] + kObjStance, 0);
        RUN(1);
        STORE32(r[S0] + kObjAy, kGunnerGravity);
        STORE32(r[S0] + kObjVx, 0);
    LABEL(0x80122BB4)
        THROWN_CALL(kObjAnimStep, 0, 0x80122BBC);
    RESUME(0x80122BBC)
        THROWN_CALL(kObjMoveGravity, 0, 0x80122BC4);
    RESUME(0x80122BC4)
        THROWN_CALL(kObjMapCollide, 0, 0x80122BCC);
    RESUME(0x80122BCC)
        ENEMY_UNLESS_ANIM_END(0x80122C00);
    NOT_TAKEN(0x80122BD8)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(3);
        GOTO_IF((r[V0] & kContactFloor) == 0, 0x80122C00);
    NOT_TAKEN(0x80122BE8)
        RUN(2);
        GUNNER_TO(kGunnerStatePause);
        RUN(1);
        STORE8(r[S0] + kObjQueuedState, kGunnerStateWalk);
    LABEL(0x80122C00)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 4: animation 5 played once, then state 1; the floor check last.
GAME_ROUTINE(kGunnerSettle, 26, not_taken(0x80122C30), 0x80122C40, 0x80122C48, not_taken(0x80122C54), label(0x80122C60),
             0x80122C68)
{
    ROUTINE_BEGIN
        ENEMY_OPEN_UNLESS_SET(kObjSubState, 0x80122C40);
    NOT_TAKEN(0x80122C30)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        THROWN_CALL(kObjAnimSet, kGunnerAnimSettle, 0x80122C40);
    RESUME(0x80122C40)
        THROWN_CALL(kObjAnimStep, 0, 0x80122C48);
    RESUME(0x80122C48)
        ENEMY_UNLESS_ANIM_END(0x80122C60);
    NOT_TAKEN(0x80122C54)
        RUN(1);
        GUNNER_TO(kGunnerStateIdle);
    LABEL(0x80122C60)
        THROWN_CALL(kGunnerFloorCheck, 0, 0x80122C68);
    RESUME(0x80122C68)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 5's entry: the frame opened, on into the walk's body.
GAME_ROUTINE(kGunnerWalk, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        FALL_THROUGH(kGunnerWalkBody);
    ROUTINE_END
}

// The walk: toward the player at three quarters of a pixel a frame for 60 to 91 frames, then
// the firing state; the floor check comes before the count, the turn at a side contact after.
GAME_ROUTINE(kGunnerWalkBody, 57, not_taken(0x80122C98), 0x80122CA8, 0x80122CB0, 0x80122CD4, label(0x80122CE0), 0x80122CE8,
             0x80122CF0, 0x80122CF8, not_taken(0x80122D10), label(0x80122D24), not_taken(0x80122D34), label(0x80122D50))
{
    ROUTINE_BEGIN
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80122CE0);
    NOT_TAKEN(0x80122C98)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        THROWN_CALL(kObjAnimSet, kGunnerAnimWalk, 0x80122CA8);
    RESUME(0x80122CA8)
        THROWN_CALL(kObjFacePlayer, 0, 0x80122CB0);
    RESUME(0x80122CB0)
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(3);
        STORE32(r[S0] + kObjVx, r[V0] != 0 ? kGunnerWalkSpeed : 0u - kGunnerWalkSpeed);
        STORE32(r[S0] + kObjVy, 0);
        RUN(3);
        CALL(kRngNext, 0x80122CD4);
    RESUME(0x80122CD4)
        RUN(2);
        STORE8(r[S0] + kObjStateTimer, (r[V0] & kGunnerWalkSpread) + kGunnerWalkFrames);
    LABEL(0x80122CE0)
        THROWN_CALL(kObjMove, 0, 0x80122CE8);
    RESUME(0x80122CE8)
        THROWN_CALL(kObjAnimStep, 0, 0x80122CF0);
    RESUME(0x80122CF0)
        THROWN_CALL(kGunnerFloorCheck, 0, 0x80122CF8);
    RESUME(0x80122CF8)
        r[V0] = LOAD8U(r[S0] + kObjStateTimer);
        RUN(1);
        STORE8(r[S0] + kObjStateTimer, r[V0] - 1);
        RUN(3);
        GOTO_IF(((r[V0] - 1) & 0xFF) != 0, 0x80122D24);
    NOT_TAKEN(0x80122D10)
        RUN(1);
        GUNNER_TO(kGunnerStateShoot);
        RUN(2);
        GOTO(0x80122D50);
    LABEL(0x80122D24)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(3);
        GOTO_IF((r[V0] & kContactSides) == 0, 0x80122D50);
    NOT_TAKEN(0x80122D34)
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        r[V1] = LOAD32(r[S0] + kObjVx);
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0] ^ kFlipX);
        RUN(2);
        STORE32(r[S0] + kObjVx, 0u - r[V1]);
    LABEL(0x80122D50)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 6: animation 6 facing the player, a straight shot ahead on every run of a tagged
// frame; at the animation's end the pause with the settle queued; the floor check last.
GAME_ROUTINE(kGunnerShoot, 49, not_taken(0x80122D80), 0x80122D90, 0x80122D98, 0x80122DA0, not_taken(0x80122DAC), 0x80122DEC,
             not_taken(0x80122DF8), label(0x80122E0C), 0x80122E14)
{
    ROUTINE_BEGIN
        ENEMY_OPEN_UNLESS_SET(kObjSubState, 0x80122D98);
    NOT_TAKEN(0x80122D80)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        THROWN_CALL(kObjAnimSet, kGunnerAnimShoot, 0x80122D90);
    RESUME(0x80122D90)
        THROWN_CALL(kObjFacePlayer, 0, 0x80122D98);
    RESUME(0x80122D98)
        THROWN_CALL(kObjAnimStep, 0, 0x80122DA0);
    RESUME(0x80122DA0)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80122DEC);
    NOT_TAKEN(0x80122DAC)
        // Ahead of the gunner the way its flip byte (the whole byte) faces, one pixel up.
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        r[A2] = LOAD16U(r[S0] + kObjXPixel);
        r[A3] = LOAD16U(r[S0] + kObjYPixel);
        RUN(13);
        r[A0] = r[S0];
        r[A1] = r[V0] != 0 ? 64 : 192;
        r[A2] = static_cast<u32>(static_cast<i32>(static_cast<i16>(r[A2])) + (r[V0] != 0 ? kGunnerMuzzle : -kGunnerMuzzle));
        r[A3] = static_cast<u32>(static_cast<i32>(static_cast<i16>(r[A3])) - 1);
        CALL(kObjSpawn, 0x80122DEC);
    RESUME(0x80122DEC)
        ENEMY_UNLESS_ANIM_END(0x80122E0C);
    NOT_TAKEN(0x80122DF8)
        RUN(1);
        GUNNER_TO(kGunnerStatePause);
        RUN(1);
        STORE8(r[S0] + kObjQueuedState, kGunnerStateSettle);
    LABEL(0x80122E0C)
        THROWN_CALL(kGunnerFloorCheck, 0, 0x80122E14);
    RESUME(0x80122E14)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 7: the drop's step of sub-state +2 from its table.
GAME_ROUTINE(kGunnerDrop, 15, 0x80122E54)
{
    DISPATCH_BY(kObjSubState, kGunnerDropSteps, 0x80122E54)
}

// The drop's step 0: animation 2, in the air from now on.
GAME_ROUTINE(kGunnerDropBegin, 16, 0x80122E88, 0x80122E90)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        STORE8(r[S0] + kObjGroundMode, 1);
        THROWN_CALL(kObjAnimSet, kGunnerAnimDrop, 0x80122E88);
    RESUME(0x80122E88)
        THROWN_CALL(kObjMapCollide, 0, 0x80122E90);
    RESUME(0x80122E90)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 1: at the animation's end 8 pixels forward and 16 down (the whole-pixel halves alone),
// falling forward under gravity.
GAME_ROUTINE(kGunnerDropStepOff, 40, 0x80122EB8, not_taken(0x80122EC4), not_taken(0x80122EEC), label(0x80122F04),
             label(0x80122F1C), label(0x80122F28), 0x80122F30)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x80122EB8);
    RESUME(0x80122EB8)
        ENEMY_UNLESS_ANIM_END(0x80122F28);
    NOT_TAKEN(0x80122EC4)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
        RUN(1);
        STORE32(r[S0] + kObjVy, 0u - kGunnerHopSpeed);
        STORE32(r[S0] + kObjAx, 0);
        RUN(1);
        STORE32(r[S0] + kObjAy, kGunnerGravity);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        GOTO_IF((r[V0] & kFlipX) == 0, 0x80122F04);
    NOT_TAKEN(0x80122EEC)
        RUN(1);
        STORE32(r[S0] + kObjVx, kGunnerWalkSpeed);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[V0] + kGunnerStepAhead);
        RUN(1);
        GOTO(0x80122F1C);
    LABEL(0x80122F04)
        RUN(2);
        STORE32(r[S0] + kObjVx, 0u - kGunnerWalkSpeed);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[V0] - kGunnerStepAhead);
    LABEL(0x80122F1C)
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0] + kGunnerStepDown);
    LABEL(0x80122F28)
        THROWN_CALL(kObjMapCollide, 0, 0x80122F30);
    RESUME(0x80122F30)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The fall's speed held at 6 pixels a frame down with the gravity off (blocks of the drop's
// fall and the straight fall: nine instructions, the map collision's call the last two).
#define GUNNER_FALL_CAP(at_cap, at_collide, ret)                                                               \
        r[V0] = LOAD32(r[S0] + kObjVy);                                                                        \
        RUN(4);                                                                                                \
        GOTO_IF(!signed_less(r[V0], kGunnerFallLimit), at_collide);                                           \
    NOT_TAKEN(at_cap)                                                                                          \
        STORE32(r[S0] + kObjVy, kGunnerFallLimit);                                                             \
        STORE32(r[S0] + kObjAy, 0);                                                                            \
    LABEL(at_collide)                                                                                          \
        THROWN_CALL(kObjMapCollide, 0, ret);

// Step 2: the fall, capped; on the floor the bounce up at 2 pixels a frame with animation 7.
GAME_ROUTINE(kGunnerDropFall, 33, 0x80122F58, not_taken(0x80122F6C), label(0x80122F74), 0x80122F7C, not_taken(0x80122F8C),
             0x80122FA4, label(0x80122FB4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjMoveGravity, 0x80122F58);
    RESUME(0x80122F58)
        GUNNER_FALL_CAP(0x80122F6C, 0x80122F74, 0x80122F7C)
    RESUME(0x80122F7C)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(3);
        GOTO_IF((r[V0] & kContactFloor) == 0, 0x80122FB4);
    NOT_TAKEN(0x80122F8C)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 3);
        STORE8(r[S0] + kObjByte3, 0);
        RUN(1);
        THROWN_CALL(kObjAnimSet, kGunnerAnimLand, 0x80122FA4);
    RESUME(0x80122FA4)
        RUN(1);
        STORE32(r[S0] + kObjVy, kGunnerHopSpeed);
        RUN(1);
        STORE32(r[S0] + kObjAy, kGunnerGravity);
    LABEL(0x80122FB4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 3: the bounce under gravity until the floor (then at rest, sliding on), and at the end
// of animation 7, landed or not, the pause with the walk queued.
GAME_ROUTINE(kGunnerDropLand, 43, 0x80122FDC, not_taken(0x80122FE8), 0x80122FF4, 0x80122FFC, label(0x80123004), 0x8012300C,
             0x80123014, not_taken(0x80123024), label(0x80123038), not_taken(0x80123044), label(0x80123060))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x80122FDC);
    RESUME(0x80122FDC)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80123004);
    NOT_TAKEN(0x80122FE8)
        RUN(1);
        THROWN_CALL(kObjMove, 0, 0x80122FF4);
    RESUME(0x80122FF4)
        THROWN_CALL(kObjMapCollide, 0, 0x80122FFC);
    RESUME(0x80122FFC)
        RUN(2);
        GOTO(0x80123038);
    LABEL(0x80123004)
        THROWN_CALL(kObjMoveGravity, 0, 0x8012300C);
    RESUME(0x8012300C)
        THROWN_CALL(kObjMapCollide, 0, 0x80123014);
    RESUME(0x80123014)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(3);
        GOTO_IF((r[V0] & kContactFloor) == 0, 0x80123038);
    NOT_TAKEN(0x80123024)
        STORE8(r[S0] + kObjGroundMode, 0);
        STORE32(r[S0] + kObjVy, 0);
        STORE32(r[S0] + kObjAy, 0);
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
    LABEL(0x80123038)
        ENEMY_UNLESS_ANIM_END(0x80123060);
    NOT_TAKEN(0x80123044)
        RUN(1);
        GUNNER_TO(kGunnerStatePause);
        STORE8(r[S0] + kObjByte3, 0);
        RUN(1);
        STORE8(r[S0] + kObjQueuedState, kGunnerStateWalk);
        STORE8(r[S0] + kObjGroundMode, 0);
    LABEL(0x80123060)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 8's entry: a 32-byte frame holding s0 (the record) and ra, on into the body.
GAME_ROUTINE(kGunnerFall, 4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        RUN(1);
        r[S0] = r[A0];
        STORE32(r[SP] + 24, r[RA]);
        FALL_THROUGH(kGunnerFallBody);
    ROUTINE_END
}

// The straight fall from rest, capped at 6 pixels a frame; on the floor, the hop.
GAME_ROUTINE(kGunnerFallBody, 39, not_taken(0x80123094), 0x801230A4, label(0x801230BC), 0x801230C4, not_taken(0x801230D8),
             label(0x801230E0), 0x801230E8, not_taken(0x801230F8), label(0x80123108))
{
    ROUTINE_BEGIN
        STORE32(r[SP] + 20, r[S1]);
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801230BC);
    NOT_TAKEN(0x80123094)
        RUN(1);
        r[S1] = 1;
        STORE8(r[S0] + kObjSubState, r[S1]);
        THROWN_CALL(kObjAnimSet, kGunnerAnimIdle, 0x801230A4);
    RESUME(0x801230A4)
        STORE32(r[S0] + kObjVx, 0);
        STORE32(r[S0] + kObjAx, 0);
        STORE32(r[S0] + kObjVy, 0);
        RUN(1);
        STORE32(r[S0] + kObjAy, kGunnerGravity);
        STORE8(r[S0] + kObjGroundMode, 1);
    LABEL(0x801230BC)
        THROWN_CALL(kObjMoveGravity, 0, 0x801230C4);
    RESUME(0x801230C4)
        GUNNER_FALL_CAP(0x801230D8, 0x801230E0, 0x801230E8)
    RESUME(0x801230E8)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(3);
        GOTO_IF((r[V0] & kContactFloor) == 0, 0x80123108);
    NOT_TAKEN(0x801230F8)
        RUN(1);
        GUNNER_TO(kGunnerStateHop);
        STORE8(r[S0] + kObjGroundMode, 0);
    LABEL(0x80123108)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// The floor check the ground states run last: without floor contact, the drop.
GAME_ROUTINE(kGunnerFloorCheck, 17, 0x80123134, not_taken(0x80123144), label(0x80123150))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjMapCollide, 0x80123134);
    RESUME(0x80123134)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(3);
        GOTO_IF((r[V0] & kContactFloor) != 0, 0x80123150);
    NOT_TAKEN(0x80123144)
        RUN(1);
        GUNNER_TO(kGunnerStateDrop);
    LABEL(0x80123150)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
