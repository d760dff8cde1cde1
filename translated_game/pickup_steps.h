// What the pickups', the gates' and the burst pieces' bodies share beside their addresses: the
// per-frame call of a state's routine from a table of the game's data, and the falling step
// with its speed held after the move.
#pragma once

#include "translated_game/object_state_dispatch.h"

// The object frame (s0 the record), then the routine the state byte +1 picks from `table`
// (unbounded), called with the record in a0 and back at `ret`: 13 instructions.
#define CALL_STATE_ROUTINE(table, ret)                                                                         \
    OPEN_OBJECT_FRAME();                                                                                       \
    r[V0] = LOAD8U(r[S0] + kObjState);                                                                         \
    RUN(4);                                                                                                    \
    r[V0] = (table) + 4 * r[V0];                                                                               \
    r[V0] = LOAD32(r[V0]);                                                                                     \
    RUN(3);                                                                                                    \
    r[A0] = r[S0];                                                                                             \
    CALL(r[V0], ret)

// The gravity move (back at `moved`), vy held at `limit` after it when it went below (the
// store's block `hold`), and the map collision from `collide`, back at `after`.
#define GRAVITY_MOVE_HELD(moved, hold, collide, after, limit)                                                  \
    r[A0] = r[S0];                                                                                             \
    CALL_AT(kObjMoveGravity, moved)                                                                            \
    r[V1] = LOAD32(r[S0] + kObjVy);                                                                            \
    RUN(4);                                                                                                    \
    r[V0] = (limit);                                                                                           \
    GOTO_IF(!signed_less(r[V1], r[V0]), collide);                                                              \
    RESUME(hold)                                                                                               \
    STORE32(r[S0] + kObjVy, r[V0]);                                                                            \
    RESUME(collide)                                                                                            \
    r[A0] = r[S0];                                                                                             \
    CALL_AT(kObjMapCollide, after)
