// The stack frames of the game library's routines, for bodies written with the kit: a frame
// of `bytes` bytes holding s0 .. s(n - 1) from sp+16 and ra after them. Opening it lowers sp
// and stores them (n + 2 instructions); closing it loads ra and them, runs the three
// instructions that raise sp and return, and returns (n + 4 instructions).
#pragma once

#define GUEST_FRAME_SAVE_S_(i) STORE32(r[SP] + 16 + 4 * (i), r[S0 + (i)]);
#define GUEST_FRAME_LOAD_S_(i) r[S0 + (i)] = LOAD32(r[SP] + 16 + 4 * (i));

#define OPEN_FRAME(bytes, n)                                                                               \
    RUN(1);                                                                                                \
    r[SP] -= (bytes);                                                                                      \
    REPEAT(n, GUEST_FRAME_SAVE_S_)                                                                         \
    STORE32(r[SP] + 16 + 4 * (n), r[RA])

#define CLOSE_FRAME(bytes, n)                                                                              \
    r[RA] = LOAD32(r[SP] + 16 + 4 * (n));                                                                  \
    REPEAT(n, GUEST_FRAME_LOAD_S_)                                                                         \
    RUN(3);                                                                                                \
    r[SP] += (bytes);                                                                                      \
    RETURN()

// The same close with the return and the raise of sp alone after the loads (n + 3
// instructions): nothing waits on the last load there.
#define CLOSE_FRAME_SHORT(bytes, n)                                                                        \
    r[RA] = LOAD32(r[SP] + 16 + 4 * (n));                                                                  \
    REPEAT(n, GUEST_FRAME_LOAD_S_)                                                                         \
    RUN(2);                                                                                                \
    r[SP] += (bytes);                                                                                      \
    RETURN()

// A frame that holds ra alone, at sp+16.
#define OPEN_RA_FRAME(bytes)                                                                               \
    RUN(1);                                                                                                \
    r[SP] -= (bytes);                                                                                      \
    STORE32(r[SP] + 16, r[RA])

#define CLOSE_RA_FRAME(bytes)                                                                              \
    r[RA] = LOAD32(r[SP] + 16);                                                                            \
    RUN(3);                                                                                                \
    r[SP] += (bytes);                                                                                      \
    RETURN()

// A frame whose argument area carries a fifth argument at sp+16: 32 bytes, s0 at +24 and ra
// at +28; opening it takes three instructions, closing it five.
#define OPEN_ARGS_FRAME()                                                                                  \
    RUN(1);                                                                                                \
    r[SP] -= 32;                                                                                           \
    STORE32(r[SP] + 24, r[S0]);                                                                            \
    STORE32(r[SP] + 28, r[RA])

#define CLOSE_ARGS_FRAME()                                                                                 \
    r[RA] = LOAD32(r[SP] + 28);                                                                            \
    r[S0] = LOAD32(r[SP] + 24);                                                                            \
    RUN(3);                                                                                                \
    r[SP] += 32;                                                                                           \
    RETURN()

// A guest call from a block of its own two instructions (the call and its delay slot) that
// returns to the block at `ret`, which it opens.
#define CALL_AT(target, ret)                                                                               \
    RUN(2);                                                                                                \
    CALL(target, ret);                                                                                     \
    RESUME(ret)
