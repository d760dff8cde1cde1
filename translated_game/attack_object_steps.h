// What the bodies of the player's later attack objects share: the frame routine's run from
// the state's routine (its table by the state byte) to the visibility test, s0 the record.
#pragma once

#include "translated_game/thrown_object_steps.h"

// The state's routine; unless it freed the record, the visibility update, and on a visible
// record on to `r_exit`; the block at `r_gone` (opened here) is the record out of view.
#define ATTACK_FRAME_HEAD(states, r_ran, r_shown, r_test, r_gone, r_exit)                                     \
        THROWN_OPEN();                                                                                         \
        RUN(3);                                                                                                \
        THROWN_DISPATCH(kObjState, states, r_ran);                                                             \
    RESUME(r_ran)                                                                                              \
        r[V0] = LOAD8U(r[S0] + kObjInUse);                                                                     \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] == 0, r_exit);                                                                           \
    RESUME(r_shown)                                                                                            \
        THROWN_CALL(kObjVisibleUpdate, 0, r_test);                                                             \
    RESUME(r_test)                                                                                             \
        r[V0] = LOAD8U(r[S0] + kObjVisible);                                                                   \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] != 0, r_exit);                                                                           \
    RESUME(r_gone)
