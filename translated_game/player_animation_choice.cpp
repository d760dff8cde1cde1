// The player's animation from an action handler's base choice: the item flag replaces every
// choice by one of the two item animations, and while the firing lock is on the animation is
// the one after the base (its firing variant). The step counts the lock down and, when it
// ends, restarts the base animation at the entry the firing variant had reached.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kItemBase = 34, kItemOther = 2, kItemKeeps = 8;

constexpr u32 item_base(u32 base)
{
    return base == kItemKeeps ? kItemBase : kItemOther;
}

} // namespace

// player_anim_by_state: a1 the base choice, kept in +105; obj_anim_set's result returned.
GAME_ROUTINE(kPlayerAnimByState, 21, not_taken(0x80110360), label(0x80110370), 0x80110388)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kPlayerItemFlag);
        RUN(4);
        r[A1] &= 0xFF;
        GOTO_IF(r[V0] == 0, 0x80110370);
    NOT_TAKEN(0x80110360)
        RUN(4);
        r[A1] = item_base(r[A1]);
    LABEL(0x80110370)
        STORE8(r[A0] + kPlayerAnimBase, r[A1]);
        r[V0] = LOAD8U(r[A0] + kPlayerAnimLock);
        RUN(4);
        r[A1] = r[V0] != 0 ? (r[A1] + 1) & 0xFF : r[A1];
        CALL(kObjAnimSet, 0x80110388);
    RESUME(0x80110388)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// player_anim_step_by_state: the lock counted down; at 0 it is cleared and the base
// animation restarted at entry +50 before the step. s0 the player, s1 the base.
GAME_ROUTINE(kPlayerAnimStepByState, 35, not_taken(0x801103C0), label(0x801103C8), not_taken(0x801103D4),
             not_taken(0x801103EC), 0x80110404, 0x8011040C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 2);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1] & 0xFF;
        r[V0] = LOAD8U(r[S0] + kPlayerItemFlag);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x801103C8);
    NOT_TAKEN(0x801103C0)
        RUN(2);
        r[S1] = item_base(r[S1]);
    LABEL(0x801103C8)
        r[V0] = LOAD8U(r[S0] + kPlayerAnimLock);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80110404);
    NOT_TAKEN(0x801103D4)
        r[V0] = LOAD8U(r[S0] + kPlayerAnimLockCount);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kPlayerAnimLockCount, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80110404);
    NOT_TAKEN(0x801103EC)
        STORE8(r[S0] + kPlayerAnimLock, 0);
        r[A2] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(4);
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL(kObjAnimSetAt, 0x80110404);
    RESUME(0x80110404)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8011040C);
    RESUME(0x8011040C)
        CLOSE_FRAME(24, 2);
    ROUTINE_END
}
