// What the third pool's kinds share: a frame routine that runs the record's state routine
// only while a guest byte holds, and frees the record once the byte reads 0; the opening of
// the self-contained kinds, which set themselves up while their state byte is 0.
#pragma once

#include "translated_game/guest_frames.h"
#include "translated_game/thrown_object_steps.h"

// The record in s0, and on at `running` once its state byte is set (eight instructions).
#define SET_UP_ONCE(running)                                                                                   \
    THROWN_OPEN();                                                                                             \
    r[V0] = LOAD8U(r[S0] + kObjState);                                                                         \
    RUN(3);                                                                                                    \
    GOTO_IF(r[V0] != 0, running)

// The byte's test with the frame opened in the branch's delay slot (five instructions), the
// free (two), the jump to the close (two), the state's routine from `states` (nine), the
// close (four).
#define GATED_STATE_FRAME(gate, states, r_free, r_freed, r_run, r_exit)                                       \
    ROUTINE_BEGIN                                                                                              \
        RUN(1);                                                                                                \
        r[V0] = LOAD8U(gate);                                                                                  \
        RUN(2);                                                                                                \
        r[SP] -= 24;                                                                                           \
        STORE32(r[SP] + 16, r[RA]);                                                                            \
        GOTO_IF(r[V0] != 0, r_run);                                                                            \
    RESUME(r_free)                                                                                             \
        RUN(2);                                                                                                \
        CALL(kObjFree, r_freed);                                                                               \
    RESUME(r_freed)                                                                                            \
        RUN(2);                                                                                                \
        GOTO(r_exit);                                                                                          \
    RESUME(r_run)                                                                                              \
        r[V0] = LOAD8U(r[A0] + kObjState);                                                                     \
        RUN(4);                                                                                                \
        r[V0] = LOAD32((states) + 4 * r[V0]);                                                                  \
        RUN(3);                                                                                                \
        CALL(r[V0], r_exit);                                                                                   \
    RESUME(r_exit)                                                                                             \
        CLOSE_RA_FRAME(24);                                                                                    \
    ROUTINE_END
