// Action states 0-5 of the player: standing, the five-frame start of a walk, walking at 1.5
// pixels a frame, the jump's launch and rise, the fall and the landing pose. Each handler does
// its own step and then its fixed row of tests, each of which may overwrite the action state
// +2: the value written last is the state the next frame runs.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"
#include "translated_game/player_state_steps.h"

using namespace kit;
using namespace game;

// A new action state with its first frame next: +2 = state, +3 = 0.
#define SET_STATE(state)                                                                                       \
    STORE8(r[S0] + kPlayerState, (state));                                                                     \
    STORE8(r[S0] + kPlayerSubState, 0)

// The row of tests every ground state runs, each of which may set the action state: the jump,
// the slide, the fall, then the animation's step of the state's base animation `anim` and the
// fire test; the blocks at the five calls' returns.
#define GROUND_TESTS(anim, jumped, slid, fell, stepped, shot)                                                  \
        PLAYER_CALL(kPlayerTryJump, jumped);                                                                \
    RESUME(jumped)                                                                                             \
        PLAYER_CALL(kPlayerSlideTest, slid);                                                                \
    RESUME(slid)                                                                                               \
        PLAYER_CALL(kPlayerTryFall, fell);                                                                  \
    RESUME(fell)                                                                                               \
        PLAYER_CALL_WITH(kPlayerAnimStepByState, anim, stepped);                                                 \
    RESUME(stepped)                                                                                            \
        PLAYER_CALL(kPlayerShotCheck, shot);                                                                \
    RESUME(shot)

namespace {

// The jump sound from one random value: 1 in 12 of 16 cases, else 60 when it is even, else 54.
constexpr u32 jump_sound(u32 random)
{
    return (random & 15) < 12 ? 1 : (random & 1) == 0 ? 60 : 54;
}

} // namespace

// player_stand (state 0). 24-byte frame, s0 (the record) at +16, ra at +20.
GAME_ROUTINE(kPlayerStand, 71, not_taken(0x8010C2D8), 0x8010C2F4, not_taken(0x8010C300), label(0x8010C308),
             not_taken(0x8010C318), 0x8010C320, label(0x8010C33C), 0x8010C344, 0x8010C34C, 0x8010C354, 0x8010C360,
             0x8010C368, not_taken(0x8010C374), 0x8010C37C, not_taken(0x8010C38C), not_taken(0x8010C39C),
             label(0x8010C3A8), 0x8010C3B0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kPlayerSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010C2F4);
    NOT_TAKEN(0x8010C2D8)
        STORE8(r[S0] + kPlayerAirborne, 0);
        STORE32(r[S0] + kObjVy, 0);
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 1);
        PLAYER_CALL_WITH(kPlayerAnimByState, kAnimStand, 0x8010C2F4);
    RESUME(0x8010C2F4)
        r[V0] = LOAD8U(r[S0] + kPlayerRewalk);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010C308);
    NOT_TAKEN(0x8010C300)
        RUN(1);
        STORE8(r[S0] + kPlayerRewalk, r[V0] - 1);
    LABEL(0x8010C308)
        r[V0] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(3);
        GOTO_IF((r[V0] & kPadHorizontal) == 0, 0x8010C33C);
    NOT_TAKEN(0x8010C318)
        PLAYER_CALL(kPlayerFaceInput, 0x8010C320);
    RESUME(0x8010C320)
        // Walking on at once within the re-walk window, else the start of a walk.
        r[V0] = LOAD8U(r[S0] + kPlayerRewalk);
        RUN(4);
        SET_STATE(r[V0] != 0 ? kStateWalk : kStateStep);
    LABEL(0x8010C33C)
        GROUND_TESTS(kAnimStand, 0x8010C344, 0x8010C34C, 0x8010C354, 0x8010C360, 0x8010C368)
        r[V0] = LOAD8U(r[S0] + kPlayerActionStarted);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010C3A8);
    NOT_TAKEN(0x8010C374)
        PLAYER_CALL(kPlayerTryLadder, 0x8010C37C);
    RESUME(0x8010C37C)
        r[V0] = LOAD8U(r[S0] + kObjVerticalProbe);
        RUN(3);
        GOTO_IF(r[V0] != kTileLadderTop, 0x8010C3A8);
    NOT_TAKEN(0x8010C38C)
        r[V0] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(3);
        GOTO_IF((r[V0] & kPadDown) == 0, 0x8010C3A8);
    NOT_TAKEN(0x8010C39C)
        RUN(1);
        SET_STATE(kStateLadderFromTop);
    LABEL(0x8010C3A8)
        PLAYER_CALL(kPlayerFixedObjectContact, 0x8010C3B0);
    RESUME(0x8010C3B0)
        RUN(5);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_step (state 1): the one-pixel nudge on its first frame, by the facing it was entered
// with; walking after five frames, standing as soon as no direction is held. Its frame as
// player_stand's.
GAME_ROUTINE(kPlayerStep, 65, not_taken(0x8010C3F4), 0x8010C408, label(0x8010C428), 0x8010C430,
             not_taken(0x8010C444), label(0x8010C450), not_taken(0x8010C460), label(0x8010C468), 0x8010C470,
             0x8010C478, 0x8010C480, 0x8010C48C, 0x8010C494, 0x8010C49C, 0x8010C4A4, 0x8010C4AC)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kPlayerSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010C428);
    NOT_TAKEN(0x8010C3F4)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 1);
        PLAYER_CALL_WITH(kPlayerAnimByState, kAnimStep, 0x8010C408);
    RESUME(0x8010C408)
        RUN(1);
        STORE8(r[S0] + kPlayerStepTimer, kPlayerStepFrames);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(3);
        STORE16(r[S0] + kObjXPixel, r[V0] != 0 ? r[V1] + 1 : r[V1] - 1);
    LABEL(0x8010C428)
        PLAYER_CALL(kPlayerFaceInput, 0x8010C430);
    RESUME(0x8010C430)
        r[V0] = LOAD8U(r[S0] + kPlayerStepTimer);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kPlayerStepTimer, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010C450);
    NOT_TAKEN(0x8010C444)
        RUN(1);
        SET_STATE(kStateWalk);
    LABEL(0x8010C450)
        r[V0] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(3);
        GOTO_IF((r[V0] & kPadHorizontal) != 0, 0x8010C468);
    NOT_TAKEN(0x8010C460)
        SET_STATE(kStateStand);
    LABEL(0x8010C468)
        GROUND_TESTS(kAnimStep, 0x8010C470, 0x8010C478, 0x8010C480, 0x8010C48C, 0x8010C494)
        PLAYER_CALL(kPlayerTryLadder, 0x8010C49C);
    RESUME(0x8010C49C)
        PLAYER_CALL(kPlayerTargetContact, 0x8010C4A4);
    RESUME(0x8010C4A4)
        PLAYER_CALL(kPlayerFixedObjectContact, 0x8010C4AC);
    RESUME(0x8010C4AC)
        RUN(7);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_walk (state 2): its frame (as player_stand's) and +3 into v0, on into the body.
GAME_ROUTINE(kPlayerWalk, 5)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kPlayerSubState);
        FALL_THROUGH(kPlayerWalkBody);
    ROUTINE_END
}

// The walk's body: vx set every frame while a direction is held (left wins), then the move;
// no direction: standing with the re-walk window open.
GAME_ROUTINE(kPlayerWalkBody, 50, not_taken(0x8010C4F8), 0x8010C510, label(0x8010C514), 0x8010C51C,
             not_taken(0x8010C52C), 0x8010C544, label(0x8010C54C), label(0x8010C55C), 0x8010C564, 0x8010C56C,
             0x8010C574, 0x8010C580, 0x8010C588, 0x8010C590, 0x8010C598, 0x8010C5A0)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010C514);
    NOT_TAKEN(0x8010C4F8)
        STORE8(r[S0] + kPlayerAirborne, 0);
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 1);
        PLAYER_CALL_WITH(kPlayerAnimByState, kAnimWalk, 0x8010C510);
    RESUME(0x8010C510)
        STORE32(r[S0] + kObjVy, 0);
    LABEL(0x8010C514)
        PLAYER_CALL(kPlayerFaceInput, 0x8010C51C);
    RESUME(0x8010C51C)
        r[V0] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(3);
        GOTO_IF((r[V0] & kPadHorizontal) == 0, 0x8010C54C);
    NOT_TAKEN(0x8010C52C)
        RUN(3);
        STORE32(r[S0] + kObjVx, (r[V0] & kPadLeft) != 0 ? kPlayerWalkLeft : kPlayerWalkRight);
        PLAYER_CALL(kObjMove, 0x8010C544);
    RESUME(0x8010C544)
        RUN(2);
        GOTO(0x8010C55C);
    LABEL(0x8010C54C)
        SET_STATE(kStateStand);
        RUN(1);
        STORE8(r[S0] + kPlayerRewalk, kPlayerRewalkFrames);
    LABEL(0x8010C55C)
        GROUND_TESTS(kAnimWalk, 0x8010C564, 0x8010C56C, 0x8010C574, 0x8010C580, 0x8010C588)
        PLAYER_CALL(kPlayerTryLadder, 0x8010C590);
    RESUME(0x8010C590)
        PLAYER_CALL(kPlayerTargetContact, 0x8010C598);
    RESUME(0x8010C598)
        PLAYER_CALL(kPlayerFixedObjectContact, 0x8010C5A0);
    RESUME(0x8010C5A0)
        RUN(1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_jump (state 3): on its first frame airborne, the launch speed (the high jump's with
// +138), animation 4 and the jump sound; every frame the rising step, whose end is the fall.
// Its frame as player_stand's.
GAME_ROUTINE(kPlayerJump, 56, not_taken(0x8010C5D4), 0x8010C608, 0x8010C610, 0x8010C634, 0x8010C63C,
             not_taken(0x8010C644), label(0x8010C650), 0x8010C65C, 0x8010C664, 0x8010C66C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kPlayerSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010C634);
    NOT_TAKEN(0x8010C5D4)
        RUN(1);
        STORE8(r[S0] + kPlayerAirborne, 1);
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, r[V0] + 1);
        r[V1] = LOAD8U(r[S0] + kPlayerHighJump);
        RUN(4);
        STORE32(r[S0] + kObjVy, r[V1] != 0 ? kPlayerHighJumpSpeed : kPlayerJumpSpeed);
        PLAYER_CALL_WITH(kPlayerAnimByState, kAnimJump, 0x8010C608);
    RESUME(0x8010C608)
        RUN(2);
        CALL(kRngNext, 0x8010C610);
    RESUME(0x8010C610)
        RUN(9);
        r[A0] = jump_sound(r[V0]);
        CALL(kSfxPlay, 0x8010C634);
    RESUME(0x8010C634)
        PLAYER_CALL(kPlayerAirStep, 0x8010C63C);
    RESUME(0x8010C63C)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010C650);
    NOT_TAKEN(0x8010C644)
        RUN(1);
        SET_STATE(kStateFall);
    LABEL(0x8010C650)
        PLAYER_CALL_WITH(kPlayerAnimStepByState, kAnimJump, 0x8010C65C);
    RESUME(0x8010C65C)
        PLAYER_CALL(kPlayerShotCheck, 0x8010C664);
    RESUME(0x8010C664)
        PLAYER_CALL(kPlayerTryLadder, 0x8010C66C);
    RESUME(0x8010C66C)
        RUN(6);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_fall (state 4): animation 6 on its first frame; on landing walking on when a
// direction is held, else the landing pose with the re-walk window open. Its frame as
// player_stand's.
GAME_ROUTINE(kPlayerFall, 44, not_taken(0x8010C6B4), 0x8010C6CC, 0x8010C6D4, not_taken(0x8010C6DC),
             not_taken(0x8010C6EC), label(0x8010C6F8), label(0x8010C708), 0x8010C714, 0x8010C71C, 0x8010C724,
             0x8010C72C, 0x8010C734)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kPlayerSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010C6CC);
    NOT_TAKEN(0x8010C6B4)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 1);
        STORE8(r[S0] + kPlayerAirborne, 1);
        PLAYER_CALL_WITH(kPlayerAnimByState, kAnimFall, 0x8010C6CC);
    RESUME(0x8010C6CC)
        PLAYER_CALL(kPlayerFallStep, 0x8010C6D4);
    RESUME(0x8010C6D4)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010C708);
    NOT_TAKEN(0x8010C6DC)
        STORE8(r[S0] + kPlayerSubState, 0);
        r[V0] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(2);
        GOTO_IF((r[V0] & kPadHorizontal) == 0, 0x8010C6F8);
    NOT_TAKEN(0x8010C6EC)
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateWalk);
        RUN(1);
        GOTO(0x8010C708);
    LABEL(0x8010C6F8)
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateLand);
        RUN(1);
        STORE8(r[S0] + kPlayerRewalk, kPlayerRewalkFrames);
    LABEL(0x8010C708)
        PLAYER_CALL_WITH(kPlayerAnimStepByState, kAnimFall, 0x8010C714);
    RESUME(0x8010C714)
        PLAYER_CALL(kPlayerShotCheck, 0x8010C71C);
    RESUME(0x8010C71C)
        PLAYER_CALL(kPlayerTryStroke, 0x8010C724);
    RESUME(0x8010C724)
        PLAYER_CALL(kPlayerTryLadder, 0x8010C72C);
    RESUME(0x8010C72C)
        PLAYER_CALL(kPlayerTargetJump, 0x8010C734);
    RESUME(0x8010C734)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_land (state 5): on the ground, animation 8; standing at its last frame, but a held
// direction (tested after) walks on, at once within the re-walk window. Its frame as
// player_stand's.
GAME_ROUTINE(kPlayerLand, 59, not_taken(0x8010C764), 0x8010C780, 0x8010C788, not_taken(0x8010C794),
             label(0x8010C79C), not_taken(0x8010C7A8), label(0x8010C7B0), not_taken(0x8010C7C0), label(0x8010C7D4),
             0x8010C7DC, 0x8010C7E4, 0x8010C7EC, 0x8010C7F8, 0x8010C800, 0x8010C808)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kPlayerSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010C780);
    NOT_TAKEN(0x8010C764)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 1);
        STORE8(r[S0] + kPlayerAirborne, 0);
        STORE32(r[S0] + kObjVy, 0);
        PLAYER_CALL_WITH(kPlayerAnimByState, kAnimLand, 0x8010C780);
    RESUME(0x8010C780)
        PLAYER_CALL(kPlayerFaceInput, 0x8010C788);
    RESUME(0x8010C788)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8010C79C);
    NOT_TAKEN(0x8010C794)
        SET_STATE(kStateStand);
    LABEL(0x8010C79C)
        r[V0] = LOAD8U(r[S0] + kPlayerRewalk);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010C7B0);
    NOT_TAKEN(0x8010C7A8)
        RUN(1);
        STORE8(r[S0] + kPlayerRewalk, r[V0] - 1);
    LABEL(0x8010C7B0)
        r[V0] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(3);
        GOTO_IF((r[V0] & kPadHorizontal) == 0, 0x8010C7D4);
    NOT_TAKEN(0x8010C7C0)
        r[V0] = LOAD8U(r[S0] + kPlayerRewalk);
        RUN(2);
        SET_STATE(r[V0] != 0 ? kStateWalk : kStateStep);
    LABEL(0x8010C7D4)
        GROUND_TESTS(kAnimLand, 0x8010C7DC, 0x8010C7E4, 0x8010C7EC, 0x8010C7F8, 0x8010C800)
        PLAYER_CALL(kPlayerTryLadder, 0x8010C808);
    RESUME(0x8010C808)
        RUN(6);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
