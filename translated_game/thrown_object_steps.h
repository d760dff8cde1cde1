// What the bodies of the objects that keep their record in s0 share (the thrown objects first,
// the enemies, the metered object, the special record and others since): the frame, a call
// with the record in a0, the call of the routine its state or sub-state byte selects in a
// table of the game's data, and a live count lowered without a test.
#pragma once

#include "translated_game/guest_frames.h"

// The record in s0 from the frame's opening on (four instructions).
#define THROWN_OPEN()                                                                                          \
    OPEN_FRAME(24, 1);                                                                                         \
    RUN(1);                                                                                                    \
    r[S0] = r[A0]

// The frame opened, the record kept in s0 in the delay slot of a call of `target` with it in
// a0 (five instructions).
#define THROWN_OPEN_CALL(target, ret)                                                                          \
    OPEN_FRAME(24, 1);                                                                                         \
    RUN(2);                                                                                                    \
    r[S0] = r[A0];                                                                                             \
    CALL(target, ret)

// A call with the record in a0 and `a1` (two instructions).
#define THROWN_CALL(target, a1, ret)                                                                           \
    RUN(2);                                                                                                    \
    r[A0] = r[S0];                                                                                             \
    r[A1] = (a1);                                                                                              \
    CALL(target, ret)

// The routine of the record's byte at `field` in the table at `table` (six instructions).
#define THROWN_DISPATCH(field, table, ret)                                                                     \
    r[V0] = LOAD8U(r[S0] + (field));                                                                           \
    RUN(2);                                                                                                    \
    r[V0] = LOAD32((table) + 4 * r[V0]);                                                                       \
    THROWN_CALL(r[V0], 0, ret)

// One off a live count, 8-bit (0 leaves 255) (three instructions).
#define THROWN_COUNT_DOWN(count)                                                                               \
    r[V0] = LOAD8U(count);                                                                                     \
    RUN(1);                                                                                                    \
    STORE8(count, r[V0] - 1)
