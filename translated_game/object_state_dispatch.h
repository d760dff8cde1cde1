// The body of an object's state dispatcher: the handler its state or sub-state byte picks from
// a table of routine words in the game's data, called with the record in a0; and the frame
// its handlers open.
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

// A handler's frame: 24 bytes, s0 at +16 and ra at +20, the record kept in s0 (4 instructions;
// CLOSE_FRAME(24, 1) closes it).
#define OPEN_OBJECT_FRAME()                                                                                    \
    OPEN_FRAME(24, 1);                                                                                         \
    RUN(1);                                                                                                    \
    r[S0] = r[A0]
