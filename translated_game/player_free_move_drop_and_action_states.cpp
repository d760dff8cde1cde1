// The free-move state (facing right from its first frame, moved by the free-move step, with
// the shot test); the drop (the lead-in animation, 8 pixels a frame straight down from its end
// until the landing, the damage taken once on landing, the landing animation into the stand
// with the blink timer at 90); and the action-animation state, whose five sub-states go on
// moving the player as when the action began and, at the animation's end, return it to the
// state that fits.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/player_state_steps.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u8 kIndexFreeMove = 2, kIndexFall = 6;
constexpr u8 kFacingRight = 0x40;
constexpr u8 kAnimDropLeadIn = 76, kAnimDropLanding = 78;
constexpr u32 kDropSpeed = 0xFFF80000;  // -0x80000: 8 pixels a frame down
constexpr u8 kDropBlinkTime = 90;

constexpr u8 kActionFalling = 2;

} // namespace

// player_state_free_move: facing right and airborne on the first frame, then every frame the
// free-move step, the shot test and the animation step.
GAME_ROUTINE(kPlayerFreeMoveState, 26, not_taken(0x8010D9E8), 0x8010DA08, 0x8010DA10, 0x8010DA18, 0x8010DA24)
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        r[V0] = LOAD8U(r[S0] + kPlayerSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010DA08);
    NOT_TAKEN(0x8010D9E8)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        STORE8(r[S0] + kPlayerAirborne, r[V0]);
        RUN(1);
        r[V0] = kFacingRight;
        STORE8(r[S0] + kObjFlip, r[V0]);
        PLAYER_CALL_WITH(kPlayerAnimByState, kIndexFreeMove, 0x8010DA08);
    RESUME(0x8010DA08)
        PLAYER_CALL(kPlayerFreeMoveStep, 0x8010DA10);
    RESUME(0x8010DA10)
        PLAYER_CALL(kPlayerShotCheck, 0x8010DA18);
    RESUME(0x8010DA18)
        PLAYER_CALL_WITH(kPlayerAnimStepByState, kIndexFreeMove, 0x8010DA24);
    RESUME(0x8010DA24)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// player_state_drop: the set-up (then on into the drop phase), the drop phase while +67 is 1,
// the landed phase while it is 0.
GAME_ROUTINE(kPlayerDropState, 100, not_taken(0x8010DA50), 0x8010DA84, 0x8010DA9C, 0x8010DAC4, not_taken(0x8010DAD0),
             0x8010DAD8, not_taken(0x8010DAE4), not_taken(0x8010DAF4), 0x8010DAFC, label(0x8010DB04), 0x8010DB18,
             0x8010DB20, 0x8010DB48, label(0x8010DB78), 0x8010DB80, not_taken(0x8010DB8C), label(0x8010DBB0))
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        r[V0] = LOAD8U(r[S0] + kPlayerSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010DAC4);
    NOT_TAKEN(0x8010DA50)
        RUN(3);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        STORE8(r[S0] + kPlayerAirborne, r[V0]);
        STORE8(r[S0] + kPlayerAnimLockCount, 0);
        STORE8(r[S0] + kPlayerAnimLock, 0);
        STORE8(r[S0] + kPlayerGrapple, 0);
        STORE8(r[S0] + kPlayerActionBusy, 0);
        STORE8(r[S0] + kPlayerBurst, 0);
        PLAYER_CALL_WITH(kObjAnimSet, kAnimDropLeadIn, 0x8010DA84);
    RESUME(0x8010DA84)
        STORE32(r[S0] + kObjVx, 0);
        RUN(2);
        STORE32(r[S0] + kObjVy, kDropSpeed);
        RUN(2);
        CALL(kRngNext, 0x8010DA9C);
    RESUME(0x8010DA9C)
        RUN(10);
        r[A0] = player_random_sound(r[V0]);
        CALL(kSfxPlay, 0x8010DAC4);
    RESUME(0x8010DAC4)
        r[V0] = LOAD8U(r[S0] + kPlayerAirborne);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010DB78);
    NOT_TAKEN(0x8010DAD0)
        PLAYER_CALL(kObjAnimStep, 0x8010DAD8);
    RESUME(0x8010DAD8)
        // The lead-in plays with the player held in place until its end-marked entry.
        GOTO_UNLESS_LAST_ENTRY(2, 0x8010DBB0);
    NOT_TAKEN(0x8010DAE4)
        r[V0] = LOAD8U(r[S0] + kPlayerContact);
        RUN(3);
        GOTO_IF((r[V0] & kContactFloor) != 0, 0x8010DB04);
    NOT_TAKEN(0x8010DAF4)
        PLAYER_CALL(kObjMove, 0x8010DAFC);
    RESUME(0x8010DAFC)
        RUN(2);
        GOTO(0x8010DBB0);
    LABEL(0x8010DB04)
        STORE8(r[S0] + kPlayerAirborne, 0);
        RUN(1);
        PLAYER_CALL_WITH(kObjAnimSet, kAnimDropLanding, 0x8010DB18);
    RESUME(0x8010DB18)
        RUN(2);
        CALL(kRngNext, 0x8010DB20);
    RESUME(0x8010DB20)
        RUN(10);
        r[A0] = player_random_sound(r[V0]);
        CALL(kSfxPlay, 0x8010DB48);
    RESUME(0x8010DB48)
        // The damage, once: the life floored at 0.
        r[V0] = LOAD8U(r[S0] + kObjLife);
        r[V1] = LOAD8U(r[S0] + kPlayerDropDamage);
        RUN(7);
        STORE8(r[S0] + kObjLife, r[V0] < r[V1] ? 0 : r[V0] - r[V1]);
        RUN(2);
        GOTO(0x8010DBB0);
    LABEL(0x8010DB78)
        PLAYER_CALL(kObjAnimStep, 0x8010DB80);
    RESUME(0x8010DB80)
        GOTO_UNLESS_LAST_ENTRY(2, 0x8010DBB0);
    NOT_TAKEN(0x8010DB8C)
        RUN(3);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerHitFlag, r[V0]);
        STORE8(r[S0] + kPlayerState, 0);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerProtectScript, 0);
        RUN(1);
        r[V0] = kDropBlinkTime;
        STORE8(r[S0] + kPlayerBlinkTimer, r[V0]);
    LABEL(0x8010DBB0)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_state_action: the sub-state of +3, a0 passed on.
GAME_ROUTINE(kPlayerActionAnim, 15, 0x8010DBF0)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        PLAYER_SUBSTATE_CALL(A0, kPlayerActionSubstates, 0x8010DBF0);
    RESUME(0x8010DBF0)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// player_action_ground: no motion; the stand at the animation's end.
GAME_ROUTINE(kPlayerActionAnimGround, 17, 0x8010DC18, not_taken(0x8010DC24), label(0x8010DC30))
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        PLAYER_CALL(kObjAnimStep, 0x8010DC18);
    RESUME(0x8010DC18)
        GOTO_UNLESS_LAST_ENTRY(2, 0x8010DC30);
    NOT_TAKEN(0x8010DC24)
        STORE8(r[S0] + kPlayerState, 0);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerActionBusy, 0);
    LABEL(0x8010DC30)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_action_rise: the rising step, the falling sub-state once the rise is over; the fall
// at the animation's end.
GAME_ROUTINE(kPlayerActionAnimRise, 27, 0x8010DC5C, not_taken(0x8010DC64), label(0x8010DC6C), 0x8010DC74,
             not_taken(0x8010DC80), 0x8010DC9C, label(0x8010DCA0))
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        PLAYER_CALL(kPlayerAirStep, 0x8010DC5C);
    RESUME(0x8010DC5C)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010DC6C);
    NOT_TAKEN(0x8010DC64)
        RUN(1);
        r[V0] = kActionFalling;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
    LABEL(0x8010DC6C)
        PLAYER_CALL(kObjAnimStep, 0x8010DC74);
    RESUME(0x8010DC74)
        GOTO_UNLESS_LAST_ENTRY(2, 0x8010DCA0);
    NOT_TAKEN(0x8010DC80)
        RUN(1);
        r[V0] = kStateFall;
        STORE8(r[S0] + kPlayerState, r[V0]);
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        PLAYER_CALL_WITH(kPlayerAnimByState, kIndexFall, 0x8010DC9C);
    RESUME(0x8010DC9C)
        STORE8(r[S0] + kPlayerActionBusy, 0);
    LABEL(0x8010DCA0)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// player_action_fall: the falling step, the ground sub-state on landing; the fall at the
// animation's end, even in the frame of the landing.
GAME_ROUTINE(kPlayerActionAnimFall, 28, 0x8010DCC8, not_taken(0x8010DCD0), label(0x8010DCD8), 0x8010DCE0,
             not_taken(0x8010DCEC), 0x8010DD08, label(0x8010DD0C))
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        PLAYER_CALL(kPlayerFallStep, 0x8010DCC8);
    RESUME(0x8010DCC8)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010DCD8);
    NOT_TAKEN(0x8010DCD0)
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerAirborne, 0);
    LABEL(0x8010DCD8)
        PLAYER_CALL(kObjAnimStep, 0x8010DCE0);
    RESUME(0x8010DCE0)
        GOTO_UNLESS_LAST_ENTRY(2, 0x8010DD0C);
    NOT_TAKEN(0x8010DCEC)
        RUN(1);
        r[V0] = kStateFall;
        STORE8(r[S0] + kPlayerState, r[V0]);
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        PLAYER_CALL_WITH(kPlayerAnimByState, kIndexFall, 0x8010DD08);
    RESUME(0x8010DD08)
        STORE8(r[S0] + kPlayerActionBusy, 0);
    LABEL(0x8010DD0C)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_action_ladder: no motion; back on the ladder's grab at the animation's end.
GAME_ROUTINE(kPlayerActionAnimLadder, 17, 0x8010DD38, not_taken(0x8010DD44), label(0x8010DD54))
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        PLAYER_CALL(kObjAnimStep, 0x8010DD38);
    RESUME(0x8010DD38)
        GOTO_UNLESS_LAST_ENTRY(2, 0x8010DD54);
    NOT_TAKEN(0x8010DD44)
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateLadder);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerActionBusy, 0);
    LABEL(0x8010DD54)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// player_action_free_move: the free-move step and the animation; the free-move state at its
// end.
GAME_ROUTINE(kPlayerActionAnimFreeMove, 19, 0x8010DD7C, 0x8010DD84, not_taken(0x8010DD90), label(0x8010DDA0))
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        PLAYER_CALL(kPlayerFreeMoveStep, 0x8010DD7C);
    RESUME(0x8010DD7C)
        PLAYER_CALL(kObjAnimStep, 0x8010DD84);
    RESUME(0x8010DD84)
        GOTO_UNLESS_LAST_ENTRY(2, 0x8010DDA0);
    NOT_TAKEN(0x8010DD90)
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateFreeMove);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerActionBusy, 0);
    LABEL(0x8010DDA0)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}
