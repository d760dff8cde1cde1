// The pose state, which holds the player still and plays animation 30 and, on the cues other
// code writes into +3, animation 31 with a random sound or animation 32; and the swim below
// the stage's surface line: the per-frame handler (its sub-state, the facing, the swim motion,
// the stroke, the ladder, the jump out at the surface, the ground, the shot test) and its three
// sub-states (5 frames of start, the stroke while its timer runs, 5 frames of settling into the
// fall).
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/player_addresses.h"
#include "translated_game/player_state_steps.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u8 kAnimPose = 30, kAnimCue1 = 31, kAnimCue2 = 32;
constexpr u8 kSwimSettleFrames = 5;
constexpr u8 kIndexSwimSlow = 23, kIndexSwimStroke = 21, kIndexJump = 4, kIndexStand = 2, kIndexFall = 6;

constexpr i32 kSurfaceExitDepth = 8;

} // namespace

// player_state_pose: the sub-state of +3, then one animation step.
GAME_ROUTINE(kPlayerPose, 20, 0x8010D5D4, 0x8010D5DC)
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        PLAYER_SUBSTATE_CALL(S0, kPlayerPoseSubstates, 0x8010D5D4);
    RESUME(0x8010D5D4)
        PLAYER_CALL(kObjAnimStep, 0x8010D5DC);
    RESUME(0x8010D5DC)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_pose_init: once (+4 still 0), the flags cleared and animation 30.
GAME_ROUTINE(kPlayerPoseInit, 19, not_taken(0x8010D604), 0x8010D62C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kPlayerSubState2);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010D62C);
    NOT_TAKEN(0x8010D604)
        RUN(1);
        r[V0] = 1;
        STORE8(r[A0] + kPlayerSubState2, r[V0]);
        STORE8(r[A0] + kPlayerAirborne, r[V0]);
        STORE8(r[A0] + kPlayerActionBusy, 0);
        STORE8(r[A0] + kPlayerGrapple, 0);
        STORE8(r[A0] + kPlayerBurst, 0);
        STORE8(r[A0] + kPlayerAnimLock, 0);
        STORE8(r[A0] + kPlayerLowPosture, 0);
        RUN(2);
        r[A1] = kAnimPose;
        CALL(kObjAnimSet, 0x8010D62C);
    RESUME(0x8010D62C)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// player_pose_cue1: back to sub-state 0, animation 31, a random sound.
GAME_ROUTINE(kPlayerPoseCue1, 23, 0x8010D65C, 0x8010D664, 0x8010D684)
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        STORE8(r[S0] + kPlayerSubState, 0);
        PLAYER_CALL_WITH(kObjAnimSet, kAnimCue1, 0x8010D65C);
    RESUME(0x8010D65C)
        RUN(2);
        CALL(kRngNext, 0x8010D664);
    RESUME(0x8010D664)
        RUN(8);
        r[A0] = player_random_sound(r[V0]);
        CALL(kSfxPlay, 0x8010D684);
    RESUME(0x8010D684)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_pose_cue2: back to sub-state 0, animation 32.
GAME_ROUTINE(kPlayerPoseCue2, 9, 0x8010D6AC)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        STORE8(r[A0] + kPlayerSubState, 0);
        RUN(2);
        r[A1] = kAnimCue2;
        CALL(kObjAnimSet, 0x8010D6AC);
    RESUME(0x8010D6AC)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// player_state_swim: in this order the sub-state, the facing, the swim motion, the stroke,
// the ladder test, the jump out within 8 pixels below the surface line (up held and a jump
// newly pressed), the stand on the ground, the shot test; the last write of +2 stands.
GAME_ROUTINE(kPlayerSwim, 61, 0x8010D6F0, 0x8010D6F8, 0x8010D700, 0x8010D708, 0x8010D710, not_taken(0x8010D72C),
             not_taken(0x8010D73C), not_taken(0x8010D74C), 0x8010D768, not_taken(0x8010D77C), 0x8010D794,
             0x8010D79C)
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        PLAYER_SUBSTATE_CALL(S0, kPlayerSwimSubstates, 0x8010D6F0);
    RESUME(0x8010D6F0)
        PLAYER_CALL(kPlayerFaceInput, 0x8010D6F8);
    RESUME(0x8010D6F8)
        PLAYER_CALL(kPlayerSwimMotion, 0x8010D700);
    RESUME(0x8010D700)
        PLAYER_CALL(kPlayerTryStroke, 0x8010D708);
    RESUME(0x8010D708)
        PLAYER_CALL(kPlayerTryLadder, 0x8010D710);
    RESUME(0x8010D710)
        r[V0] = LOAD16S(r[S0] + kObjYPixel);
        r[V1] = LOAD16S(kSurfaceLineY);
        RUN(5);
        GOTO_IF(!signed_less(r[V0], r[V1] + kSurfaceExitDepth), 0x8010D768);
    NOT_TAKEN(0x8010D72C)
        r[V0] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(3);
        GOTO_IF((r[V0] & kPadUp) == 0, 0x8010D768);
    NOT_TAKEN(0x8010D73C)
        r[V0] = LOAD16U(r[S0] + kPlayerPadPressed);
        RUN(3);
        GOTO_IF((r[V0] & kPadJumps) == 0, 0x8010D768);
    NOT_TAKEN(0x8010D74C)
        RUN(1);
        r[V0] = kStateJump;
        STORE8(r[S0] + kPlayerState, r[V0]);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
        PLAYER_CALL_WITH(kPlayerAnimByState, kIndexJump, 0x8010D768);
    RESUME(0x8010D768)
        r[V0] = LOAD8U(r[S0] + kPlayerContact);
        RUN(4);
        GOTO_IF((r[V0] & kContactFloor) == 0, 0x8010D794);
    NOT_TAKEN(0x8010D77C)
        STORE8(r[S0] + kPlayerState, 0);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
        PLAYER_CALL_WITH(kPlayerAnimByState, kIndexStand, 0x8010D794);
    RESUME(0x8010D794)
        PLAYER_CALL(kPlayerShotCheck, 0x8010D79C);
    RESUME(0x8010D79C)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_swim_start: 5 frames of the slow swimming animation, then the stroke sub-state.
GAME_ROUTINE(kPlayerSwimStart, 31, not_taken(0x8010D7CC), 0x8010D7E8, 0x8010D7F4, not_taken(0x8010D80C),
             label(0x8010D818))
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        r[V0] = LOAD8U(r[S0] + kPlayerSubState2);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010D7E8);
    NOT_TAKEN(0x8010D7CC)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerSubState2, r[V0]);
        RUN(1);
        r[V0] = kSwimSettleFrames;
        STORE8(r[S0] + kPlayerTimer, r[V0]);
        PLAYER_CALL_WITH(kPlayerAnimByState, kIndexSwimSlow, 0x8010D7E8);
    RESUME(0x8010D7E8)
        PLAYER_CALL_WITH(kPlayerAnimStepByState, kIndexSwimSlow, 0x8010D7F4);
    RESUME(0x8010D7F4)
        r[V0] = LOAD8U(r[S0] + kPlayerTimer);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kPlayerTimer, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8010D818);
    NOT_TAKEN(0x8010D80C)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        STORE8(r[S0] + kPlayerSubState2, 0);
    LABEL(0x8010D818)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_swim_stroke: the stroke animation while the stroke timer runs, then the settling.
GAME_ROUTINE(kPlayerSwimStroke, 25, not_taken(0x8010D848), 0x8010D85C, 0x8010D868, not_taken(0x8010D870),
             label(0x8010D87C))
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        r[V0] = LOAD8U(r[S0] + kPlayerSubState2);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010D85C);
    NOT_TAKEN(0x8010D848)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerSubState2, r[V0]);
        PLAYER_CALL_WITH(kPlayerAnimByState, kIndexSwimStroke, 0x8010D85C);
    RESUME(0x8010D85C)
        PLAYER_CALL_WITH(kPlayerAnimStepByState, kIndexSwimStroke, 0x8010D868);
    RESUME(0x8010D868)
        r[V0] = LOAD8U(r[S0] + kPlayerStrokeTimer);
        RUN(1);
        GOTO_IF(r[V0] != 0, 0x8010D87C);
    NOT_TAKEN(0x8010D870)
        RUN(1);
        r[V0] = 2;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        STORE8(r[S0] + kPlayerSubState2, 0);
    LABEL(0x8010D87C)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_swim_settle: 5 frames of the slow swimming animation, not stepped, then the fall; a
// stroke meanwhile goes back to the stroke sub-state, run in the same frame.
GAME_ROUTINE(kPlayerSwimSettle, 43, not_taken(0x8010D8AC), 0x8010D8C8, not_taken(0x8010D8D4), 0x8010D8E8,
             label(0x8010D8F0), not_taken(0x8010D908), 0x8010D91C, label(0x8010D928))
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        r[V0] = LOAD8U(r[S0] + kPlayerSubState2);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010D8C8);
    NOT_TAKEN(0x8010D8AC)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerSubState2, r[V0]);
        RUN(1);
        r[V0] = kSwimSettleFrames;
        STORE8(r[S0] + kPlayerTimer, r[V0]);
        PLAYER_CALL_WITH(kPlayerAnimByState, kIndexSwimSlow, 0x8010D8C8);
    RESUME(0x8010D8C8)
        r[V0] = LOAD8U(r[S0] + kPlayerStrokeTimer);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010D8F0);
    NOT_TAKEN(0x8010D8D4)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        STORE8(r[S0] + kPlayerSubState2, 0);
        PLAYER_CALL(kPlayerSwimStroke, 0x8010D8E8);
    RESUME(0x8010D8E8)
        RUN(2);
        GOTO(0x8010D928);
    LABEL(0x8010D8F0)
        r[V0] = LOAD8U(r[S0] + kPlayerTimer);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kPlayerTimer, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8010D928);
    NOT_TAKEN(0x8010D908)
        RUN(1);
        r[V0] = kStateFall;
        STORE8(r[S0] + kPlayerState, r[V0]);
        PLAYER_CALL_WITH(kPlayerAnimByState, kIndexFall, 0x8010D91C);
    RESUME(0x8010D91C)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
    LABEL(0x8010D928)
        PLAYER_CLOSE();
    ROUTINE_END
}
