// The states through which scene code moves the player: the scripted walk to a target x, the
// hold and the scripted jump. None moves the player itself: each runs the saved action state
// (+142..+144) for one frame through `player_state_run` with a pad word of its own making and
// watches what it did (the x reached, the landing bit, the saved state).
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/player_addresses.h"
#include "translated_game/player_state_steps.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {


constexpr u16 kJumpButton = 0x40;

// The walk's pad word: toward the target, with a jump button while that side is blocked.
constexpr u32 walk_pad(u32 right, u32 contact)
{
    if (right != 0)
        return kPadRight | ((contact & kContactPushedLeft) != 0 ? kJumpButton : 0);
    return kPadLeft | ((contact & kContactPushedRight) != 0 ? kJumpButton : 0);
}

// Whether the walk goes on: short of the target on its side.
constexpr bool still_walking(u32 right, u32 x, u32 target)
{
    return right != 0 ? signed_less(x, target) : signed_less(target, x);
}

} // namespace

// player_state_script_walk: the side fixed on the first frame (right while x < target), the
// saved state run under the walk's pad word, the hold with x on the target once it is reached.
GAME_ROUTINE(kPlayerScriptWalk, 62, not_taken(0x8010D46C), label(0x8010D49C), 0x8010D4E8, not_taken(0x8010D510),
             label(0x8010D534))
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        r[V0] = LOAD8U(r[S0] + kPlayerSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010D49C);
    NOT_TAKEN(0x8010D46C)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        STORE8(r[S0] + kPlayerBurst, 0);
        r[V0] = LOAD16S(r[S0] + kObjXPixel);
        r[V1] = LOAD16S(r[S0] + kPlayerScriptTargetX);
        RUN(6);
        STORE8(r[S0] + kPlayerSubState2, signed_less(r[V0], r[V1]) ? 1 : 0);
    LABEL(0x8010D49C)
        STORE8(r[S0] + kPlayerSettled, 0);
        r[V0] = LOAD8U(r[S0] + kPlayerSubState2);
        r[V1] = LOAD8U(r[S0] + kPlayerContact);
        RUN(14);
        r[A1] = walk_pad(r[V0], r[V1]);
        PLAYER_CALL(kPlayerStateRun, 0x8010D4E8);
    RESUME(0x8010D4E8)
        r[V0] = LOAD8U(r[S0] + kPlayerSubState2);
        r[A0] = LOAD16S(r[S0] + kObjXPixel);
        r[A1] = LOAD16S(r[S0] + kPlayerScriptTargetX);
        RUN(7);
        GOTO_IF(still_walking(r[V0], r[A0], r[A1]), 0x8010D534);
    NOT_TAKEN(0x8010D510)
        RUN(3);
        r[V0] = kStateScriptHold;
        STORE8(r[S0] + kPlayerState, r[V0]);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE16(r[S0] + kObjXPixel, r[A1]);
        r[V0] = LOAD8U(r[S0] + kPlayerScriptFacing);
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0]);
    LABEL(0x8010D534)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_state_script_hold: no burst, vx 0 and the scripted facing, the saved state run with
// no button; settled while the saved state is 0.
GAME_ROUTINE(kPlayerScriptHold, 22, 0x8010D578)
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        STORE8(r[S0] + kPlayerBurst, 0);
        STORE32(r[S0] + kObjVx, 0);
        r[V0] = LOAD8U(r[S0] + kPlayerScriptFacing);
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0]);
        RUN(1);
        r[A1] = 0;
        PLAYER_CALL(kPlayerStateRun, 0x8010D578);
    RESUME(0x8010D578)
        r[V0] = LOAD8U(r[S0] + kPlayerSavedState);
        RUN(3);
        STORE8(r[S0] + kPlayerSettled, r[V0] == 0 ? 1 : 0);
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_state_script_jump: the saved state made the jump's first frame on the first frame;
// the saved state run with the jump button held; the hold on the frame that lands.
GAME_ROUTINE(kPlayerScriptJump, 36, not_taken(0x8010D958), 0x8010D984, label(0x8010D98C), 0x8010D998,
             not_taken(0x8010D9A4), label(0x8010D9B8))
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        r[V0] = LOAD8U(r[S0] + kPlayerSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010D98C);
    NOT_TAKEN(0x8010D958)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        RUN(1);
        r[V0] = kStateJump;
        STORE8(r[S0] + kPlayerSavedState, r[V0]);
        STORE8(r[S0] + kPlayerSavedSubState, 0);
        STORE8(r[S0] + kPlayerSavedSubState2, 0);
        r[V0] = LOAD8U(r[S0] + kPlayerScriptFacing);
        STORE8(r[S0] + kObjFlip, r[V0]);
        PLAYER_CALL_WITH(kPlayerStateRun, kJumpButton, 0x8010D984);
    RESUME(0x8010D984)
        RUN(2);
        GOTO(0x8010D9B8);
    LABEL(0x8010D98C)
        PLAYER_CALL_WITH(kPlayerStateRun, kJumpButton, 0x8010D998);
    RESUME(0x8010D998)
        r[V0] = LOAD8U(r[S0] + kPlayerContact);
        RUN(2);
        GOTO_IF((r[V0] & kContactFloor) == 0, 0x8010D9B8);
    NOT_TAKEN(0x8010D9A4)
        RUN(1);
        r[V0] = kStateScriptHold;
        STORE8(r[S0] + kPlayerState, r[V0]);
        STORE8(r[S0] + kPlayerSubState, 0);
        r[V0] = LOAD8U(r[S0] + kPlayerScriptFacing);
        STORE8(r[S0] + kObjFlip, r[V0]);
    LABEL(0x8010D9B8)
        PLAYER_CLOSE();
    ROUTINE_END
}
