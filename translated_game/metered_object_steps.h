// What the metered object's bodies share: calls with the record (kept in s0) or a constant in
// a0, the state routine that runs the step of its sub-state and then its visibility, and a
// record byte counted down.
#pragma once

#include "translated_game/object_state_dispatch.h"
#include "translated_game/thrown_object_steps.h"  // the frame opened with its first call

// A call with the record as a0 (jal, a0 = s0 in its delay slot).
#define CALL_OBJ(target, ret)                                                                              \
    RUN(2);                                                                                                \
    r[A0] = r[S0];                                                                                         \
    CALL(target, ret)

// The same with a1 set as well (three instructions).
#define CALL_OBJ_A1(target, a1, ret)                                                                       \
    RUN(3);                                                                                                \
    r[A0] = r[S0];                                                                                         \
    r[A1] = (a1);                                                                                          \
    CALL(target, ret)

// A call with a0 a constant.
#define CALL_A0(target, a0, ret)                                                                           \
    RUN(2);                                                                                                \
    r[A0] = (a0);                                                                                          \
    CALL(target, ret)

// A state routine: the step of the sub-state from `table`, back at `ret`, then the visibility
// with `margin`, back at `shown`. 21 instructions.
#define STEP_AND_SHOW(table, ret, margin, shown)                                                           \
    ROUTINE_BEGIN                                                                                          \
        OPEN_OBJECT_FRAME();                                                                               \
        r[V0] = LOAD8U(r[S0] + kObjSubState);                                                              \
        RUN(5);                                                                                            \
        r[V0] = LOAD32((table) + 4 * r[V0]);                                                               \
        RUN(2);                                                                                            \
        CALL(r[V0], ret);                                                                                  \
    RESUME(ret)                                                                                            \
        CALL_OBJ_A1(kObjVisibleUpdateMargin, margin, shown);                                               \
    RESUME(shown)                                                                                          \
        CLOSE_FRAME(24, 1);                                                                                \
    ROUTINE_END

// A byte of the record lowered by one (8 bits), the new value in v0 (three instructions).
#define COUNT_DOWN(field)                                                                                  \
    r[V0] = LOAD8U(r[S0] + (field));                                                                       \
    RUN(1);                                                                                                \
    r[V0] = (r[V0] - 1) & 0xFF;                                                                            \
    STORE8(r[S0] + (field), r[V0])

// A byte of the record raised by one (8 bits), the new value in v0 (three instructions).
#define COUNT_UP(field)                                                                                    \
    r[V0] = LOAD8U(r[S0] + (field));                                                                       \
    RUN(1);                                                                                                \
    r[V0] = (r[V0] + 1) & 0xFF;                                                                            \
    STORE8(r[S0] + (field), r[V0])

// A refill step: `step` called first (back at `ret`), then the life raised on every even count
// of +88 until it reads 40, when the next sub-state begins with `count` to count. 29
// instructions; `odd`, `short_of` and `done` are the block starts after the two tests and the
// close.
#define FILL_LIFE(step, ret, odd, short_of, done, count)                                                   \
    ROUTINE_BEGIN                                                                                          \
        THROWN_OPEN_CALL(step, ret);                                                                       \
    RESUME(ret)                                                                                            \
        COUNT_UP(kMeteredCount);                                                                           \
        RUN(3);                                                                                            \
        GOTO_IF((r[V0] & 1) != 0, done);                                                                   \
    NOT_TAKEN(odd)                                                                                         \
        COUNT_UP(kObjLife);                                                                                \
        RUN(4);                                                                                            \
        GOTO_IF(r[V0] != kMeteredLifeFull, done);                                                          \
    NOT_TAKEN(short_of)                                                                                    \
        RUN(1);                                                                                            \
        STORE8(r[S0] + kObjSubState, 4);                                                                   \
        STORE8(r[S0] + kObjByte3, 0);                                                                      \
        RUN(2);                                                                                            \
        STORE8(r[S0] + kMeteredCount, (count));                                                            \
    LABEL(done)                                                                                            \
        CLOSE_FRAME(24, 1);                                                                                \
    ROUTINE_END
