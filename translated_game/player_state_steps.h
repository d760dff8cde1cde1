// What the player's state handlers share in their bodies: most keep the player record in s0
// in a 24-byte frame (s0 at +16, ra at +20) and pass it alone in a0; several call their
// sub-state's routine from a table of the game's data, test the animation's last entry, or
// draw the random sound of a pose cue or a drop.
#pragma once

#include "runtime/platform/psx_types.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"

// A call with a0 = the player record (s0), set in the call's delay slot: two instructions.
#define PLAYER_CALL(callee, ret)                                                                           \
    RUN(2);                                                                                                \
    r[A0] = r[S0];                                                                                         \
    CALL((callee), (ret))

// The same with a1 = `value` set just before it: three instructions.
#define PLAYER_CALL_WITH(callee, value, ret)                                                               \
    RUN(3);                                                                                                \
    r[A1] = (value);                                                                                       \
    r[A0] = r[S0];                                                                                         \
    CALL((callee), (ret))

// The handler's frame opened and s0 = a0: four instructions.
#define PLAYER_OPEN()                                                                                      \
    OPEN_FRAME(24, 1);                                                                                     \
    RUN(1);                                                                                                \
    r[S0] = r[A0]

#define PLAYER_CLOSE() CLOSE_FRAME(24, 1)

// The routine of sub-state +3 from `table` (routine words in the game's data), read afresh and
// called with a0 = the record in register `record`: nine instructions.
#define PLAYER_SUBSTATE_CALL(record, table, ret)                                                           \
    r[V0] = LOAD8U(r[record] + ::game::kPlayerSubState);                                                   \
    RUN(4);                                                                                                \
    r[V0] = (table) + 4 * r[V0];                                                                           \
    r[V0] = LOAD32(r[V0]);                                                                                 \
    RUN(3);                                                                                                \
    r[A0] = r[record];                                                                                     \
    CALL(r[V0], (ret))

// On to `to` unless the animation stands on its script's last entry (+46 negative): the load
// and `run` more instructions.
#define GOTO_UNLESS_LAST_ENTRY(run, to)                                                                    \
    r[V0] = LOAD16S(r[S0] + ::game::kObjFrame);                                                            \
    RUN(run);                                                                                              \
    GOTO_IF(static_cast<i32>(r[V0]) >= 0, to)

namespace game {

// Scripted walk (13) or hold (14): the R3000's unsigned test state - 13 < 2.
constexpr bool scripted_walk_or_hold(u32 state)
{
    return state - kStateScriptWalk < 2;
}

// The sound of a pose cue and of a drop, from a random number: 4 for the low bits 0-7, else 78
// when it is even and 77 when odd.
constexpr u32 player_random_sound(u32 r)
{
    if ((r & 15) < 8)
        return 4;
    return (r & 1) == 0 ? 78 : 77;
}

} // namespace game
