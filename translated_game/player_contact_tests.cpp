// The player's contact with the two special objects: the target object (while variant 1 has a
// projectile out) is told how the player touched it, or that the player jumped off it; the
// fixed object record, while it is in use as kind 0 with its byte +4 set, sends the player
// into action state 23. The cheap tests come first, so the hitbox overlap is asked only when
// everything else allows the contact.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kTouchedStill = 1, kTouchedMovingRight = 2, kTouchedMovingLeft = 3, kJumpedOff = 6;
constexpr u32 kStateFixedObject = 23;

constexpr u32 contact_code(u32 airborne, u32 vx)
{
    return airborne != 0                   ? kTouchedStill
           : static_cast<i32>(vx) < 0     ? kTouchedMovingLeft
           : static_cast<i32>(vx) > 0     ? kTouchedMovingRight
                                          : kTouchedStill;
}

} // namespace

// player_target_contact: a0 = player. 24-byte frame, s0 the player. The code is written every
// frame the overlap lasts.
GAME_ROUTINE(kPlayerTargetContact, 35, not_taken(0x80110C04), not_taken(0x80110C10), 0x80110C18,
             not_taken(0x80110C20), label(0x80110C64))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(kVariantLiveCount1);
        RUN(2);
        r[S0] = r[A0];
        GOTO_IF(r[V0] == 0, 0x80110C64);
    NOT_TAKEN(0x80110C04)
        r[A1] = LOAD32(kTargetObject);
        RUN(2);
        GOTO_IF(r[A1] == 0, 0x80110C64);
    NOT_TAKEN(0x80110C10)
        RUN(2);
        r[A0] = r[S0];
        CALL(kHitboxOverlap, 0x80110C18);
    RESUME(0x80110C18)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80110C64);
    NOT_TAKEN(0x80110C20)
        r[V0] = LOAD8U(r[S0] + kPlayerAirborne);
        r[V1] = LOAD32(r[S0] + kObjVx);
        RUN(12);
        r[A0] = contact_code(r[V0], r[V1]);
        r[A1] = LOAD32(kTargetObject);
        RUN(1);
        STORE8(r[A1] + kTargetContactCode, r[A0]);
    LABEL(0x80110C64)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_target_jump: a0 = player. 24-byte frame, s0 the player. In the air with a jump button
// held (newly pressed or not), touching the target starts the high jump off it.
GAME_ROUTINE(kPlayerTargetJump, 44, not_taken(0x80110C90), not_taken(0x80110C9C), not_taken(0x80110CA8),
             not_taken(0x80110CB4), not_taken(0x80110CC4), 0x80110CD0, not_taken(0x80110CD8), label(0x80110D14))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(r[A0] + kPlayerActionStarted);
        RUN(2);
        r[S0] = r[A0];
        GOTO_IF(r[V0] != 0, 0x80110D14);
    NOT_TAKEN(0x80110C90)
        r[V0] = LOAD8U(kVariantLiveCount1);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80110D14);
    NOT_TAKEN(0x80110C9C)
        r[V0] = LOAD32(kTargetObject);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80110D14);
    NOT_TAKEN(0x80110CA8)
        r[V0] = LOAD8U(r[S0] + kPlayerAirborne);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80110D14);
    NOT_TAKEN(0x80110CB4)
        r[V0] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(3);
        GOTO_IF((r[V0] & kPadJumps) == 0, 0x80110D14);
    NOT_TAKEN(0x80110CC4)
        r[A1] = LOAD32(kTargetObject);
        RUN(2);
        r[A0] = r[S0];
        CALL(kHitboxOverlap, 0x80110CD0);
    RESUME(0x80110CD0)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80110D14);
    NOT_TAKEN(0x80110CD8)
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateJump);
        RUN(1);
        STORE8(r[S0] + kPlayerHighJump, 1);
        STORE8(r[S0] + kPlayerSubState, 0);
        r[V1] = LOAD32(kTargetObject);
        RUN(8);
        STORE8(r[V1] + kTargetContactCode, kJumpedOff);
    LABEL(0x80110D14)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_fixed_object_contact: a0 = player. 24-byte frame, s0 the player.
GAME_ROUTINE(kPlayerFixedObjectContact, 35, not_taken(0x80110D40), not_taken(0x80110D4C), not_taken(0x80110D58),
             0x80110D64, not_taken(0x80110D6C), label(0x80110DA0))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(kObjFixed96 + kObjInUse);
        RUN(2);
        r[S0] = r[A0];
        GOTO_IF(r[V0] == 0, 0x80110DA0);
    NOT_TAKEN(0x80110D40)
        r[V0] = LOAD8U(kObjFixed96 + kObjKind);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80110DA0);
    NOT_TAKEN(0x80110D4C)
        r[V0] = LOAD8U(kObjFixed96 + kObjByte4);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80110DA0);
    NOT_TAKEN(0x80110D58)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kObjFixed96;
        CALL(kHitboxOverlap, 0x80110D64);
    RESUME(0x80110D64)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80110DA0);
    NOT_TAKEN(0x80110D6C)
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateFixedObject);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
        RUN(6);
        STORE8(r[S0] + kPlayerProtectScript, 1);
        STORE8(r[S0] + kPlayerGrapple, 0);
        STORE8(r[S0] + kPlayerActionBusy, 0);
    LABEL(0x80110DA0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
