// Two code idioms of the game library's SPU layer, written once for its routines.
//
// The delay loop: two words of the routine's frame, the pass counter at sp + `at` and the
// work word after it; the work word starts at 13 and is tripled, the counter counted from 0
// up to 240, each of them loaded and stored back on every pass. Its set-up (three
// instructions) ends the block it stands in; its body is a block of its own at `body`, run
// 240 times; the block after the loop is the caller's (NOT_TAKEN, or the start that
// follows).
//
// The bounded status wait: the status register read and the retry counter cleared; while
// (status & mask) differs from `want`, the counter counted and stored, and the register read
// again while the count is below 5001; the 5001st retry prints the wait's message once and
// the routine goes on as if the status had come. Blocks at w0 (entered from the block before
// it), w1 (the retry), w2 (the read again), w3 (back to the retry), `out` (the message) and
// `done` (the print's return, where the routine goes on either way).
#pragma once

#define SPU_DELAY_SETUP(at)                                                                                \
    RUN(1);                                                                                                \
    STORE32(r[SP] + (at) + 4, kSpuDelaySeed);                                                              \
    STORE32(r[SP] + (at), 0)

#define SPU_DELAY_BODY(at, body)                                                                           \
    LABEL(body)                                                                                            \
        r[V0] = LOAD32(r[SP] + (at) + 4);                                                                  \
        RUN(3);                                                                                            \
        r[V0] *= 3;                                                                                        \
        STORE32(r[SP] + (at) + 4, r[V0]);                                                                  \
        r[V0] = LOAD32(r[SP] + (at));                                                                      \
        RUN(2);                                                                                            \
        r[V0] += 1;                                                                                        \
        STORE32(r[SP] + (at), r[V0]);                                                                      \
        r[V0] = LOAD32(r[SP] + (at));                                                                      \
        RUN(4);                                                                                            \
        GOTO_IF(static_cast<i32>(r[V0]) < static_cast<i32>(kSpuDelayPasses), body);

#define SPU_BOUNDED_WAIT(mask, want, text, w0, w1, w2, w3, out, done)                                      \
    LABEL(w0)                                                                                              \
        RUN(1);                                                                                            \
        r[V1] = LOAD32(kSpuBasePointer);                                                                       \
        r[V0] = LOAD16U(r[V1] + kSpuStatusReg);                                                            \
        RUN(1);                                                                                            \
        STORE32(kSpuWaitCounter, 0);                                                                       \
        RUN(3);                                                                                            \
        r[V0] &= (mask);                                                                                   \
        GOTO_IF(r[V0] == (want), done);                                                                    \
    LABEL(w1)                                                                                              \
        RUN(1);                                                                                            \
        r[A0] = LOAD32(kSpuWaitCounter);                                                                   \
        RUN(2);                                                                                            \
        r[A0] += 1;                                                                                        \
        STORE32(kSpuWaitCounter, r[A0]);                                                                   \
        RUN(3);                                                                                            \
        GOTO_IF(static_cast<i32>(r[A0]) >= static_cast<i32>(kSpuWaitReads), out);                         \
    NOT_TAKEN(w2)                                                                                          \
        r[V0] = LOAD16U(r[V1] + kSpuStatusReg);                                                            \
        RUN(3);                                                                                            \
        r[V0] &= (mask);                                                                                   \
        GOTO_IF(r[V0] == (want), done);                                                                    \
    NOT_TAKEN(w3)                                                                                          \
        RUN(2);                                                                                            \
        GOTO(w1);                                                                                          \
    LABEL(out)                                                                                             \
        RUN(4);                                                                                            \
        r[A0] = kSpuWaitFormat;                                                                            \
        r[A1] = (text);                                                                                    \
        RUN(2);                                                                                            \
        CALL(kPrintfStub, done);                                                                           \
    RESUME(done)
