// The pickup's life cycle: its per-frame routine (the state routine, then off the camera's
// window freed with its spawn entry cleared, blinking through its last 60 frames), its start
// (the variant's look and boxes, thrown up to one side, popped up when made at run time or
// left resting where the stage placed it), and the three steps every collection routine runs:
// the fall with one half-speed bounce, the expiry of a pickup made at run time, and the touch
// test against a visible, living player. Also the exit of the routine before the pickups.
#include "runtime/kit/translated_kit.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/pickup_addresses.h"
#include "translated_game/pickup_steps.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

// The converging flash's exit, which each of its states jumps to.
GAME_ROUTINE(kConvergeFlashExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// pickup_frame: the state routine by +1 (unbounded); a record it freed is left alone; off the
// window it goes with its spawn entry cleared; from a timer below 60 it is drawn on even
// values only.
GAME_ROUTINE(kPickupFrame, 42, 0x8012891C, 0x8012892C, 0x80128934, 0x8012893C, 0x80128944, 0x8012894C, 0x80128960,
             0x80128974, 0x8012897C)
{
    ROUTINE_BEGIN
        CALL_STATE_ROUTINE(kPickupStates, 0x8012891C);
    RESUME(0x8012891C)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012897C);
    RESUME(0x8012892C)
        r[A0] = r[S0];
        CALL_AT(kObjOnScreen, 0x80128934)
        RUN(2);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x8012894C);
    RESUME(0x8012893C)
        r[A0] = r[S0];
        CALL_AT(kObjFreeClearLink, 0x80128944)
        RUN(2);
        GOTO(0x8012897C);
    RESUME(0x8012894C)
        r[V0] = LOAD8U(r[S0] + kPickupTimer);
        RUN(4);
        GOTO_IF(r[V0] >= kPickupBlinkFrom, 0x80128974);
    RESUME(0x80128960)
        r[V0] = LOAD8U(r[S0] + kPickupTimer);
        RUN(4);
        GOTO_IF((r[V0] & 1) != 0, 0x8012897C);
    RESUME(0x80128974)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012897C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// pickup_start (state 0): the timer, the collection state, the palette (2 for variant 4), then
// variant 6's own look or every other variant's; v0 carries the palette, v1 the slot code
// and a1 the animation number into the host functions after it.
GAME_ROUTINE(kPickupStart, 45, 0x801289C4, 0x801289C8, 0x801289DC, 0x80128A20)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(1);
        STORE8(r[S0] + kPickupTimer, kPickupTime);
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        STORE8(r[S0] + kObjState, r[V1] + 1);
        RUN(3);
        r[V0] = 4;
        GOTO_IF(r[V1] != 4, 0x801289C8);
    RESUME(0x801289C4)
        RUN(1);
        r[V0] = 2;
    RESUME(0x801289C8)
        STORE8(r[S0] + kObjPalette, r[V0]);
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        GOTO_IF(r[V1] != 6, 0x80128A20);
    RESUME(0x801289DC)
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kPickupVariant6Bank);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kPickupLayer);
        RUN(1);
        STORE8(r[S0] + kObjPalette, kPickupVariant6Palette);
        STORE8(r[S0] + kObjFlip, 0);
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kPickupBox6);
        STORE32(r[S0] + kObjProbeBox, kPickupBox6);
        RUN(1);
        r[V1] = LOAD16U(kPickupBank6Slot);
        RUN(1);
        STORE16(r[S0] + kObjVramSlot, r[V1]);
        RUN(2);
        r[A1] = kPickupVariant6Anim;
        JUMP(kPickupStartAnim);
    RESUME(0x80128A20)
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, 2);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kPickupLayer);
        STORE8(r[S0] + kObjFlip, 0);
        RUN(1);
        r[V1] = LOAD16U(kBankSlot2);
        RUN(2);
        FALL_THROUGH(kPickupStartSlot);
    ROUTINE_END
}

GAME_ROUTINE(kPickupStartSlot, 3)
{
    ROUTINE_BEGIN
        STORE16(r[S0] + kObjVramSlot, r[V1]);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(1);
        FALL_THROUGH(kPickupStartBoxes);
    ROUTINE_END
}

// Both box words at the variant's 5-byte record, the animation number from its byte (v0 the
// variant).
GAME_ROUTINE(kPickupStartBoxes, 12)
{
    ROUTINE_BEGIN
        RUN(4);
        r[V1] = kPickupBoxes + kPickupBoxBytes * r[V0];
        STORE32(r[S0] + kObjHitbox, r[V1]);
        STORE32(r[S0] + kObjProbeBox, r[V1]);
        RUN(2);
        r[A1] = LOAD8U(kPickupAnims + r[V0]);
        RUN(3);
        FALL_THROUGH(kPickupStartAnim);
    ROUTINE_END
}

// The animation set, then the launch by +4: 0 to the still case, 1 to the right (the jump's
// delay slot finishes the speed), any other value to the left.
GAME_ROUTINE(kPickupStartAnim, 11, 0x80128A88, 0x80128A98, 0x80128AA0)
{
    ROUTINE_BEGIN
        r[A0] = r[S0];
        CALL_AT(kObjAnimSet, 0x80128A88)
        r[V1] = LOAD8U(r[S0] + kPickupLaunch);
        RUN(3);
        JUMP_IF(r[V1] == 0, kPickupStartStill);
    RESUME(0x80128A98)
        RUN(2);
        JUMP_IF(r[V1] != 1, kPickupStartLeft);
    RESUME(0x80128AA0)
        RUN(3);
        r[V0] = kPickupLaunchVx;
        JUMP(kPickupStartVx);
    ROUTINE_END
}

// The right launch's delay-slot word entered on its own: its or, then the left speed over it.
GAME_ROUTINE(kPickupStartRightSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] |= kPickupLaunchVx & 0xFFFF;
        FALL_THROUGH(kPickupStartLeft);
    ROUTINE_END
}

GAME_ROUTINE(kPickupStartLeft, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = 0u - kPickupLaunchVx;
        FALL_THROUGH(kPickupStartVx);
    ROUTINE_END
}

// A launch: vx as chosen, then the falling set-up with 4 pixels a frame upwards.
GAME_ROUTINE(kPickupStartVx, 3)
{
    ROUTINE_BEGIN
        STORE32(r[S0] + kObjVx, r[V0]);
        RUN(2);
        r[V1] = kPickupLaunchVy;
        JUMP(kPickupStartFalling);
    ROUTINE_END
}

// +4 = 0: no sideways speed; placed by the stage it rests, made at run time it pops up at 3
// pixels a frame.
GAME_ROUTINE(kPickupStartStill, 5, 0x80128AD0)
{
    ROUTINE_BEGIN
        STORE32(r[S0] + kObjVx, 0);
        r[V0] = LOAD32(r[S0] + kObjSpawnLink);
        RUN(2);
        JUMP_IF(r[V0] != 0, kPickupStartResting);
    RESUME(0x80128AD0)
        RUN(1);
        r[V1] = kPickupPopVy;
        FALL_THROUGH(kPickupStartFalling);
    ROUTINE_END
}

// Falling: vy from v1, gravity, airborne.
GAME_ROUTINE(kPickupStartFalling, 6)
{
    ROUTINE_BEGIN
        STORE32(r[S0] + kObjVy, r[V1]);
        RUN(1);
        STORE32(r[S0] + kObjAy, kPickupGravity);
        RUN(2);
        STORE8(r[S0] + kPickupAirborne, 1);
        JUMP(kPickupStartExit);
    ROUTINE_END
}

GAME_ROUTINE(kPickupStartResting, 3)
{
    ROUTINE_BEGIN
        STORE32(r[S0] + kObjVy, 0);
        STORE32(r[S0] + kObjAy, 0);
        STORE8(r[S0] + kPickupAirborne, 0);
        FALL_THROUGH(kPickupStartExit);
    ROUTINE_END
}

GAME_ROUTINE(kPickupStartExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// pickup_fall_step: the animation, then airborne the gravity move with vy held at -6 pixels a
// frame after it, the map, and on a floor the first landing's bounce at 2 pixels a frame with
// half the sideways speed (rounded toward zero) or the second landing's rest; resting it only
// watches its floor (v0 carries the contact byte into the host function after it).
GAME_ROUTINE(kPickupFallStep, 44, 0x80128E7C, 0x80128E8C, 0x80128E94, 0x80128EA8, 0x80128EAC, 0x80128EB4, 0x80128EC8,
             0x80128ED8, 0x80128EE8, 0x80128F0C, 0x80128F14)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x80128E7C);
    RESUME(0x80128E7C)
        r[V0] = LOAD8U(r[S0] + kPickupAirborne);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80128F0C);
    RESUME(0x80128E8C)
        GRAVITY_MOVE_HELD(0x80128E94, 0x80128EA8, 0x80128EAC, 0x80128EB4, kPickupFallLimit)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(4);
        JUMP_IF((r[V0] & kContactFloor) == 0, kPickupFallExit);
    RESUME(0x80128EC8)
        r[V0] = LOAD8U(r[S0] + kPickupBounced);
        RUN(1);
        r[V1] = kPickupBounceVy;
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80128EE8);
    RESUME(0x80128ED8)
        STORE8(r[S0] + kPickupBounced, 0);
        STORE8(r[S0] + kPickupAirborne, 0);
        RUN(1);
        STORE32(r[S0] + kObjVx, 0);
        JUMP(kPickupFallExit);
    RESUME(0x80128EE8)
        r[V0] = LOAD32(r[S0] + kObjVx);
        STORE32(r[S0] + kObjVy, r[V1]);
        RUN(1);
        STORE8(r[S0] + kPickupBounced, 1);
        RUN(3);
        r[V0] = static_cast<u32>(static_cast<i32>(r[V0] + (r[V0] >> 31)) >> 1);
        RUN(1);
        STORE32(r[S0] + kObjVx, r[V0]);
        JUMP(kPickupFallExit);
    // Resting: the map under it, the contact byte read on the way into the next host function.
    RESUME(0x80128F0C)
        r[A0] = r[S0];
        CALL_AT(kObjMapCollide, 0x80128F14)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        FALL_THROUGH(kPickupFallRest);
    ROUTINE_END
}

// Still on its floor it stays; without one it starts to fall straight down, a bounce to come.
GAME_ROUTINE(kPickupFallRest, 10, 0x80128F28)
{
    ROUTINE_BEGIN
        RUN(4);
        r[V1] = kPickupGravity;
        JUMP_IF((r[V0] & kContactFloor) != 0, kPickupFallExit);
    RESUME(0x80128F28)
        STORE32(r[S0] + kObjAy, r[V1]);
        RUN(1);
        STORE8(r[S0] + kPickupAirborne, 1);
        STORE8(r[S0] + kPickupBounced, 0);
        STORE32(r[S0] + kObjVy, 0);
        STORE32(r[S0] + kObjVx, 0);
        FALL_THROUGH(kPickupFallExit);
    ROUTINE_END
}

GAME_ROUTINE(kPickupFallExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// pickup_expire_step: a pickup placed by the stage never expires; one made at run time counts
// its timer down (stored, then read back) and is freed when it reaches 0. ra alone at sp+16.
GAME_ROUTINE(kPickupExpireStep, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        FALL_THROUGH(kPickupExpireBody);
    ROUTINE_END
}

GAME_ROUTINE(kPickupExpireBody, 16, 0x80128F6C, 0x80128F8C, 0x80128F94)
{
    ROUTINE_BEGIN
        STORE32(r[SP] + 16, r[RA]);
        r[V0] = LOAD32(r[A0] + kObjSpawnLink);
        RUN(3);
        JUMP_IF(r[V0] != 0, kPickupExpireExit);
    RESUME(0x80128F6C)
        r[V0] = LOAD8U(r[A0] + kPickupTimer);
        RUN(2);
        STORE8(r[A0] + kPickupTimer, r[V0] - 1);
        r[V0] = LOAD8U(r[A0] + kPickupTimer);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80128F94);
    RESUME(0x80128F8C)
        CALL_AT(kObjFree, 0x80128F94)
        RUN(1);
        FALL_THROUGH(kPickupExpireExit);
    ROUTINE_END
}

GAME_ROUTINE(kPickupExpireExit, 3)
{
    ROUTINE_BEGIN
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// pickup_touch_player: 1 when the player is visible, has life left and its hitbox overlaps the
// pickup's; the pickup's own in-use byte is not looked at.
GAME_ROUTINE(kPickupTouchPlayer, 22, 0x80129208, 0x8012921C, 0x80129224, 0x8012922C, 0x80129230)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[V0] = LOAD8U(kPlayerRecord + kObjVisible);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x8012922C);
    RESUME(0x80129208)
        RUN(1);
        r[V0] = LOAD8U(kPlayerLife);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012922C);
    RESUME(0x8012921C)
        RUN(2);
        r[A1] = kPlayerRecord;
        CALL(kHitboxOverlap, 0x80129224);
    RESUME(0x80129224)
        RUN(2);
        r[V0] = r[V0] != 0 ? 1 : 0;
        GOTO(0x80129230);
    RESUME(0x8012922C)
        RUN(1);
        r[V0] = 0;
    RESUME(0x80129230)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
