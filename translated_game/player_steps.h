// What the bodies of the player routines share beside their addresses.
#pragma once

// A call of a player routine with a0 = the record the routine keeps in s0 (the jal, and the
// move in its delay slot).
#define CALL_ON_PLAYER(routine, back)                                                                          \
    RUN(2);                                                                                                    \
    r[A0] = r[S0];                                                                                             \
    CALL(routine, back)
