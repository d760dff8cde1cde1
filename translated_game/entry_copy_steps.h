// The steps of the 52-byte copy of a save entry, as the game's routines make it: 16 bytes at a
// time from a1 to a0, in words when both are aligned, else with partial-word loads and stores,
// then the last word in the partial form.
#pragma once

// One 16-byte step of a copy from a1 to a0 with unaligned word loads and stores.
#define UNALIGNED_STEP_LOADS()                                                                                 \
    OP(lwl, T0, A1, 3);                                                                                        \
    OP(lwr, T0, A1, 0);                                                                                        \
    OP(lwl, T1, A1, 7);                                                                                        \
    OP(lwr, T1, A1, 4);                                                                                        \
    OP(lwl, T2, A1, 11);                                                                                       \
    OP(lwr, T2, A1, 8);                                                                                        \
    OP(lwl, T3, A1, 15);                                                                                       \
    OP(lwr, T3, A1, 12);
#define UNALIGNED_STEP_STORES()                                                                                \
    OP(swl, T0, A0, 3);                                                                                        \
    OP(swr, T0, A0, 0);                                                                                        \
    OP(swl, T1, A0, 7);                                                                                        \
    OP(swr, T1, A0, 4);                                                                                        \
    OP(swl, T2, A0, 11);                                                                                       \
    OP(swr, T2, A0, 8);                                                                                        \
    OP(swl, T3, A0, 15);                                                                                       \
    OP(swr, T3, A0, 12);
#define WORD_STEP()                                                                                            \
    r[T0] = LOAD32(r[A1] + 0);                                                                                 \
    r[T1] = LOAD32(r[A1] + 4);                                                                                 \
    r[T2] = LOAD32(r[A1] + 8);                                                                                 \
    r[T3] = LOAD32(r[A1] + 12);                                                                                \
    STORE32(r[A0] + 0, r[T0]);                                                                                 \
    STORE32(r[A0] + 4, r[T1]);                                                                                 \
    STORE32(r[A0] + 8, r[T2]);                                                                                 \
    STORE32(r[A0] + 12, r[T3]);
// The last word, in the unaligned form, which moves the same bytes when both are aligned.
#define LAST_WORD()                                                                                            \
    OP(lwl, T0, A1, 3);                                                                                        \
    OP(lwr, T0, A1, 0);                                                                                        \
    OP(swl, T0, A0, 3);                                                                                        \
    OP(swr, T0, A0, 0);
#define BOTH_ALIGNED() (((r[A0] | r[A1]) & 3) == 0)
