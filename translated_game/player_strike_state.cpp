// The strike at the target object: animation 20, the attack box tested against the target on
// every frame whose parameter is non-zero (a hit gives it the contact code 4 and the player's
// facing), the stand with the re-walk window (or the free-move state) on the last entry, then
// the free-move step or the fall test.
#include "runtime/kit/translated_kit.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/player_state_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u8 kAnimStrike = 20;
constexpr u8 kStruck = 4;
constexpr u8 kRewalkFrames = 5;

} // namespace

GAME_ROUTINE(kPlayerStrike, 65, not_taken(0x8010D368), 0x8010D37C, 0x8010D384, not_taken(0x8010D390),
             not_taken(0x8010D3A0), 0x8010D3B4, not_taken(0x8010D3BC), label(0x8010D3D4), not_taken(0x8010D3E4),
             not_taken(0x8010D3F0), label(0x8010D400), label(0x8010D410), label(0x8010D418), not_taken(0x8010D424),
             0x8010D42C, label(0x8010D434), 0x8010D43C)
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        // Sub-state 0 marks the first frame. It becomes 1 before the animation is set, so later
        // frames jump straight to the animation step and don't restart the strike.
        r[V0] = LOAD8U(r[S0] + kPlayerSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010D37C);
    NOT_TAKEN(0x8010D368)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        PLAYER_CALL_WITH(kObjAnimSet, kAnimStrike, 0x8010D37C);
    RESUME(0x8010D37C)
        PLAYER_CALL(kObjAnimStep, 0x8010D384);
    // Read after the animation step, so the parameter belongs to the entry current on this frame.
    // Zero skips the hit test but not the end test below.
    RESUME(0x8010D384)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010D3D4);
    NOT_TAKEN(0x8010D390)
        r[A1] = LOAD32(kTargetObject);
        RUN(3);
        GOTO_IF(r[A1] == 0, 0x8010D3D4);
    NOT_TAKEN(0x8010D3A0)
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kPlayerStrikeBox);
        PLAYER_CALL(kHitboxOverlap, 0x8010D3B4);
    RESUME(0x8010D3B4)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010D3D4);
    // The target is loaded again because a1 may not survive the call. No hit is remembered, so a
    // strike overlapping for three such frames writes the code and facing three times.
    NOT_TAKEN(0x8010D3BC)
        r[V1] = LOAD32(kTargetObject);
        RUN(1);
        STORE8(r[V1] + kTargetContactCode, kStruck);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(1);
        STORE8(r[V1] + kObjFlip, r[V0]);
    LABEL(0x8010D3D4)
        GOTO_UNLESS_LAST_ENTRY(3, 0x8010D418);
    // With the free-move flag set, the player returns to that state and gets no re-walk window.
    // Otherwise state 0 starts with a count of 5.
    NOT_TAKEN(0x8010D3E4)
        r[V0] = LOAD8U(r[S0] + kPlayerFreeMove);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010D400);
    NOT_TAKEN(0x8010D3F0)
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateFreeMove);
        RUN(2);
        GOTO(0x8010D410);
    LABEL(0x8010D400)
        STORE8(r[S0] + kPlayerState, 0);
        RUN(2);
        STORE8(r[S0] + kPlayerRewalk, kRewalkFrames);
    // Both exits clear the two sub-states, so the next state begins from zero.
    LABEL(0x8010D410)
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
    // Reached on every frame, including the one that has just changed the state. The flag picks
    // exactly one of the two calls.
    LABEL(0x8010D418)
        r[V0] = LOAD8U(r[S0] + kPlayerFreeMove);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010D434);
    NOT_TAKEN(0x8010D424)
        PLAYER_CALL(kPlayerFreeMoveStep, 0x8010D42C);
    RESUME(0x8010D42C)
        RUN(2);
        GOTO(0x8010D43C);
    LABEL(0x8010D434)
        PLAYER_CALL(kPlayerTryFall, 0x8010D43C);
    RESUME(0x8010D43C)
        PLAYER_CLOSE();
    ROUTINE_END
}
