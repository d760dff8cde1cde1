// What the player's state handlers share in their bodies: each keeps the player record in s0
// in a 24-byte frame (s0 at +16, ra at +20), and most of their calls pass it alone in a0.
#pragma once

#include "translated_game/guest_frames.h"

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
