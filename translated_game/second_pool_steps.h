// Steps the second pool's kind routines and the objects beside them share, for bodies
// written with the kit (s0 the record).
#pragma once

#include "translated_game/object_addresses.h"
#include "translated_game/thrown_object_steps.h"  // the live count lowered

// A live counter lowered by one (no test at 0), then the record freed; `run` instructions
// with the call, back at `ret`.
#define COUNT_OUT_AND_FREE(counter, run, ret)                                                              \
    THROWN_COUNT_DOWN(counter);                                                                            \
    RUN(run);                                                                                              \
    r[A0] = r[S0];                                                                                         \
    CALL(kObjFree, ret)

// A record offered for drawing while the object `owner` is visible: a block that goes on at
// `out` when it is not, the visibility update (`call`, back at `ret`), and on to `out`.
#define VISIBLE_WITH(owner, call, ret, out)                                                                \
        r[V0] = LOAD8U((owner) + kObjVisible);                                                             \
        RUN(2);                                                                                            \
        GOTO_IF(r[V0] == 0, out);                                                                          \
    NOT_TAKEN(call)                                                                                        \
        RUN(2);                                                                                            \
        r[A0] = r[S0];                                                                                     \
        CALL(kObjVisibleUpdate, ret);                                                                      \
    RESUME(ret)
