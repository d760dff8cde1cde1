// The player on a ladder: the per-frame handler that lets go on a jump press or when the
// ladder column ends and otherwise runs the climbing sub-state, the grab, the two climbing
// sub-states (1.25 pixels a frame on the up- or down-side animation, twice with stage flag
// 17, the other side's animation restarted at the pose's entry on a change of direction),
// the climb off the top and onto the ladder from above (moved by the animation's parameter
// bytes) and the hold while an action animation runs out.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/player_state_steps.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kClimbUpSpeed = 0x14000;       // 1.25 pixels a frame, vy positive up
constexpr u32 kClimbDownSpeed = 0xFFFEC000;  // -0x14000
constexpr u8 kAnimClimbOffTop = 12, kAnimClimbOnTop = 13, kAnimClimbUp = 14, kAnimClimbDown = 15;

constexpr u8 kSubClimbUp = 1, kSubClimbDown = 2;

// Up or down alone: a word with both counts as neither, so that the two climbing handlers
// never hand over to each other without end.
constexpr bool only_up(u32 held)
{
    return (held & (kPadUp | kPadDown)) == kPadUp;
}
constexpr bool only_down(u32 held)
{
    return (held & (kPadUp | kPadDown)) == kPadDown;
}

// The centre of the 16-pixel tile column.
constexpr u32 column_centre(u32 x)
{
    return (x & 0x1FF0) + 8;
}

} // namespace

// player_ladder: a jump press or no ladder tile lets go into the fall, whose first frame runs
// at once; otherwise the climbing sub-state of +3, then the shot test.
GAME_ROUTINE(kPlayerLadder, 38, not_taken(0x8010C854), not_taken(0x8010C864), 0x8010C888, 0x8010C890,
             label(0x8010C898), 0x8010C8B8)
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        r[V0] = LOAD16U(r[S0] + kPlayerPadPressed);
        RUN(3);
        GOTO_IF((r[V0] & kPadJumps) != 0, 0x8010C898);
    NOT_TAKEN(0x8010C854)
        r[V0] = LOAD8U(r[S0] + kPlayerLadderTile);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8010C898);
    NOT_TAKEN(0x8010C864)
        PLAYER_SUBSTATE_CALL(S0, kPlayerLadderSubstates, 0x8010C888);
    RESUME(0x8010C888)
        PLAYER_CALL(kPlayerShotCheck, 0x8010C890);
    RESUME(0x8010C890)
        RUN(2);
        GOTO(0x8010C8B8);
    LABEL(0x8010C898)
        RUN(1);
        r[V0] = kStateFall;
        STORE8(r[S0] + kPlayerState, r[V0]);
        STORE8(r[S0] + kPlayerOnLadder, 0);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
        STORE32(r[S0] + kObjVy, 0);
        PLAYER_CALL(kPlayerFall, 0x8010C8B8);
    RESUME(0x8010C8B8)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_ladder_grab: airborne and on the ladder, vx 0, x on the column's centre; the
// down-side climb when down is held, else the up side.
GAME_ROUTINE(kPlayerLadderGrab, 25, 0x8010C91C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        r[V0] = 1;
        STORE8(r[S0] + kPlayerAirborne, r[V0]);
        STORE8(r[S0] + kPlayerOnLadder, r[V0]);
        STORE32(r[S0] + kObjVx, 0);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(2);
        STORE16(r[S0] + kObjXPixel, column_centre(r[V1]));
        r[V0] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(3);
        r[V1] = (r[V0] & kPadDown) != 0 ? kAnimClimbDown : kAnimClimbUp;
        r[V0] = (r[V0] & kPadDown) != 0 ? kSubClimbDown : kSubClimbUp;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        PLAYER_CALL_WITH(kObjAnimSet, r[V1], 0x8010C91C);
    RESUME(0x8010C91C)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_ladder_climb_up: down turns to the down side in the same frame; up climbs (twice
// with stage flag 17) and, with nothing 10 pixels above, climbs off the top.
GAME_ROUTINE(kPlayerLadderClimbUp, 53, not_taken(0x8010C950), 0x8010C960, 0x8010C970, label(0x8010C978),
             not_taken(0x8010C984), 0x8010C994, 0x8010C99C, not_taken(0x8010C9A8), 0x8010C9B0, 0x8010C9B8,
             0x8010C9CC, not_taken(0x8010C9D4), label(0x8010C9F0))
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        r[V0] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(3);
        GOTO_IF(!only_down(r[V0]), 0x8010C978);
    NOT_TAKEN(0x8010C950)
        r[A2] = LOAD8U(r[S0] + kObjFrameParam);
        PLAYER_CALL_WITH(kObjAnimSetAt, kAnimClimbDown, 0x8010C960);
    RESUME(0x8010C960)
        RUN(1);
        r[V0] = kSubClimbDown;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        PLAYER_CALL(kPlayerLadderClimbDown, 0x8010C970);
    RESUME(0x8010C970)
        RUN(2);
        GOTO(0x8010C9F0);
    LABEL(0x8010C978)
        RUN(3);
        GOTO_IF(!only_up(r[V0]), 0x8010C9F0);
    NOT_TAKEN(0x8010C984)
        RUN(1);
        STORE32(r[S0] + kObjVy, kClimbUpSpeed);
        PLAYER_CALL(kObjMove, 0x8010C994);
    RESUME(0x8010C994)
        PLAYER_CALL(kObjAnimStep, 0x8010C99C);
    RESUME(0x8010C99C)
        r[V0] = LOAD8U(kStageFlagFastLadder);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010C9B8);
    NOT_TAKEN(0x8010C9A8)
        PLAYER_CALL(kObjMove, 0x8010C9B0);
    RESUME(0x8010C9B0)
        PLAYER_CALL(kObjAnimStep, 0x8010C9B8);
    RESUME(0x8010C9B8)
        r[A0] = LOAD16S(r[S0] + kObjXPixel);
        r[A1] = LOAD16S(r[S0] + kObjYPixel);
        RUN(3);
        r[A1] -= 10;
        CALL(kMapTileAttr, 0x8010C9CC);
    RESUME(0x8010C9CC)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010C9F0);
    NOT_TAKEN(0x8010C9D4)
        RUN(1);
        r[V0] = kStateClimbOffTop;
        STORE8(r[S0] + kPlayerState, r[V0]);
        STORE8(r[S0] + kPlayerSubState, 0);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        RUN(2);
        STORE16(r[S0] + kObjYPixel, (r[V0] & 0x1FF0) + 6);
    LABEL(0x8010C9F0)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_ladder_climb_down: up turns to the up side in the same frame; down climbs (twice
// with stage flag 17); down or no direction ends the climb on the ground.
GAME_ROUTINE(kPlayerLadderClimbDown, 49, not_taken(0x8010CA24), 0x8010CA34, 0x8010CA44, label(0x8010CA4C),
             not_taken(0x8010CA58), 0x8010CA68, 0x8010CA70, not_taken(0x8010CA7C), 0x8010CA84, 0x8010CA8C,
             not_taken(0x8010CAA0), label(0x8010CAB4))
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        r[V0] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(3);
        GOTO_IF(!only_up(r[V0]), 0x8010CA4C);
    NOT_TAKEN(0x8010CA24)
        r[A2] = LOAD8U(r[S0] + kObjFrameParam);
        PLAYER_CALL_WITH(kObjAnimSetAt, kAnimClimbUp, 0x8010CA34);
    RESUME(0x8010CA34)
        RUN(1);
        r[V0] = kSubClimbUp;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        PLAYER_CALL(kPlayerLadderClimbUp, 0x8010CA44);
    RESUME(0x8010CA44)
        RUN(2);
        GOTO(0x8010CAB4);
    LABEL(0x8010CA4C)
        RUN(3);
        GOTO_IF(!only_down(r[V0]), 0x8010CA8C);
    NOT_TAKEN(0x8010CA58)
        RUN(1);
        STORE32(r[S0] + kObjVy, kClimbDownSpeed);
        PLAYER_CALL(kObjMove, 0x8010CA68);
    RESUME(0x8010CA68)
        PLAYER_CALL(kObjAnimStep, 0x8010CA70);
    RESUME(0x8010CA70)
        r[V0] = LOAD8U(kStageFlagFastLadder);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010CA8C);
    NOT_TAKEN(0x8010CA7C)
        PLAYER_CALL(kObjMove, 0x8010CA84);
    RESUME(0x8010CA84)
        PLAYER_CALL(kObjAnimStep, 0x8010CA8C);
    RESUME(0x8010CA8C)
        r[V0] = LOAD8U(r[S0] + kPlayerContact);
        RUN(4);
        GOTO_IF((r[V0] & kContactFloor) == 0, 0x8010CAB4);
    NOT_TAKEN(0x8010CAA0)
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateStand);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerAirborne, 0);
        STORE8(r[S0] + kPlayerOnLadder, 0);
    LABEL(0x8010CAB4)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_ladder_exit_top: animation 12, the player raised by each frame's parameter, standing
// on its last entry.
GAME_ROUTINE(kPlayerLadderExitTop, 35, not_taken(0x8010D1D0), 0x8010D1E4, 0x8010D1EC, not_taken(0x8010D1F8),
             label(0x8010D208), not_taken(0x8010D218), label(0x8010D22C))
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        r[V0] = LOAD8U(r[S0] + kPlayerSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010D1E4);
    NOT_TAKEN(0x8010D1D0)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        PLAYER_CALL_WITH(kObjAnimSet, kAnimClimbOffTop, 0x8010D1E4);
    RESUME(0x8010D1E4)
        PLAYER_CALL(kObjAnimStep, 0x8010D1EC);
    RESUME(0x8010D1EC)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010D208);
    NOT_TAKEN(0x8010D1F8)
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(2);
        STORE16(r[S0] + kObjYPixel, r[V1] - r[V0]);
    LABEL(0x8010D208)
        GOTO_UNLESS_LAST_ENTRY(3, 0x8010D22C);
    NOT_TAKEN(0x8010D218)
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateStand);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerAirborne, 0);
        STORE8(r[S0] + kPlayerOnLadder, 0);
    LABEL(0x8010D22C)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_ladder_enter_top: x on the column's centre and animation 13, the player lowered by
// each frame's parameter, the grab on its last entry.
GAME_ROUTINE(kPlayerLadderEnterTop, 39, not_taken(0x8010D25C), 0x8010D280, 0x8010D288, not_taken(0x8010D294),
             label(0x8010D2A4), not_taken(0x8010D2B4), label(0x8010D2C8))
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        r[V0] = LOAD8U(r[S0] + kPlayerSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010D280);
    NOT_TAKEN(0x8010D25C)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(2);
        STORE16(r[S0] + kObjXPixel, column_centre(r[V0]));
        PLAYER_CALL_WITH(kObjAnimSet, kAnimClimbOnTop, 0x8010D280);
    RESUME(0x8010D280)
        PLAYER_CALL(kObjAnimStep, 0x8010D288);
    RESUME(0x8010D288)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010D2A4);
    NOT_TAKEN(0x8010D294)
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(2);
        STORE16(r[S0] + kObjYPixel, r[V1] + r[V0]);
    LABEL(0x8010D2A4)
        GOTO_UNLESS_LAST_ENTRY(3, 0x8010D2C8);
    NOT_TAKEN(0x8010D2B4)
        RUN(1);
        r[V0] = kStateLadder;
        STORE8(r[S0] + kPlayerState, r[V0]);
        STORE8(r[S0] + kPlayerSubState, 0);
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerAirborne, r[V0]);
    LABEL(0x8010D2C8)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_ladder_hold: x on the column's centre, the animation stepped, the countdown +108 run
// out into the grab; the shot test every frame.
GAME_ROUTINE(kPlayerLadderHold, 28, 0x8010D304, not_taken(0x8010D320), label(0x8010D330), 0x8010D338)
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(2);
        STORE16(r[S0] + kObjXPixel, column_centre(r[V0]));
        PLAYER_CALL(kObjAnimStep, 0x8010D304);
    RESUME(0x8010D304)
        r[V0] = LOAD8U(r[S0] + kPlayerAnimLockCount);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kPlayerAnimLockCount, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8010D330);
    NOT_TAKEN(0x8010D320)
        STORE8(r[S0] + kPlayerAnimLock, 0);
        RUN(1);
        r[V0] = kStateLadder;
        STORE8(r[S0] + kPlayerState, r[V0]);
        STORE8(r[S0] + kPlayerSubState, 0);
    LABEL(0x8010D330)
        PLAYER_CALL(kPlayerShotCheck, 0x8010D338);
    RESUME(0x8010D338)
        PLAYER_CLOSE();
    ROUTINE_END
}
