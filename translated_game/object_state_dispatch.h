// The body of an object's state dispatcher: the handler its state or sub-state byte picks from
// a table of routine words in the game's data, called with the record in a0.
#pragma once

#include "translated_game/guest_frames.h"

// The handler of the record's byte `field` from `table`, a0 unchanged; back at `ret`, the
// entry + 44. 24-byte frame, ra at +16; 15 instructions.
#define DISPATCH_BY(field, table, ret)                                                                         \
    ROUTINE_BEGIN                                                                                              \
        OPEN_RA_FRAME(24);                                                                                     \
        r[V0] = LOAD8U(r[A0] + (field));                                                                       \
        RUN(5);                                                                                                \
        r[V0] = (table) + 4 * r[V0];                                                                           \
        r[V0] = LOAD32(r[V0]);                                                                                 \
        RUN(2);                                                                                                \
        CALL(r[V0], ret);                                                                                      \
    RESUME(ret)                                                                                                \
        CLOSE_RA_FRAME(24);                                                                                    \
    ROUTINE_END
