// Stretches of code the stage-select screen's later sub-mode handlers share (translated_game/
// stage_intro.cpp, stage_interlude.cpp and select_later_submodes.cpp): the step's handler
// called from a table, the 24-byte frame that keeps the record in s0, the poll of the effect
// task's running byte, and layer 1's scroll down its map. Each expands inside a kit body; the
// block starts are the routine's own.
#pragma once

#include "translated_game/camera_addresses.h"
#include "translated_game/game_mode_addresses.h"

// A whole handler: the routine at entry `step` of `table` called with the record (a0) as it
// came, its result handed back; `after` the call's return.
#define SUBMODE_CALL_BY_STEP(table, after)                                                                   \
    ROUTINE_BEGIN                                                                                          \
        RUN(1);                                                                                            \
        r[SP] -= 24;                                                                                       \
        STORE32(r[SP] + 16, r[RA]);                                                                        \
        r[V0] = LOAD8U(r[A0] + ::game::kSubmodeStep);                                                      \
        RUN(3);                                                                                            \
        r[V0] = (table) + 4 * r[V0];                                                                       \
        r[V0] = LOAD32(r[V0]);                                                                             \
        RUN(4);                                                                                            \
        CALL(r[V0], after);                                                                                \
    RESUME(after)                                                                                          \
        r[RA] = LOAD32(r[SP] + 16);                                                                        \
        RUN(3);                                                                                            \
        r[SP] += 24;                                                                                       \
        RETURN();                                                                                          \
    ROUTINE_END

// The frame: s0 (+16) and ra (+20) kept, the record in s0 (four instructions).
#define SUBMODE_FRAME_ENTER()                                                                              \
        RUN(1);                                                                                            \
        r[SP] -= 24;                                                                                       \
        STORE32(r[SP] + 16, r[S0]);                                                                        \
        STORE32(r[SP] + 20, r[RA]);                                                                        \
        RUN(1);                                                                                            \
        r[S0] = r[A0];

// Its return: ra and s0 back, `tail` more instructions (the return and its delay slot among them).
#define SUBMODE_FRAME_LEAVE(tail)                                                                          \
        r[RA] = LOAD32(r[SP] + 20);                                                                        \
        r[S0] = LOAD32(r[SP] + 16);                                                                        \
        RUN(tail);                                                                                         \
        r[SP] += 24;                                                                                       \
        RETURN();

// On to `busy` while a screen effect runs (five instructions).
#define SUBMODE_WHILE_EFFECT_RUNS(busy)                                                                    \
        RUN(1);                                                                                            \
        r[V0] = LOAD8U(::game::kEffectRunningByte);                                                        \
        RUN(3);                                                                                            \
        GOTO_IF(r[V0] != 0, busy);

// Layer 1 four pixels down its map, from 1020 back to 256: on to `past` unless it landed on
// 1024; `wrap` the block that puts it back.
#define SUBMODE_LAYER1_SCROLL(wrap, past)                                                                  \
        RUN(1);                                                                                            \
        r[V0] = LOAD16U(::game::kLayerRecord1 + ::game::kLayerY);                                          \
        RUN(2);                                                                                            \
        r[V0] += ::game::kInterludeScrollStep;                                                             \
        STORE16(::game::kLayerRecord1 + ::game::kLayerY, r[V0]);                                           \
        RUN(5);                                                                                            \
        GOTO_IF(static_cast<i16>(r[V0]) != ::game::kInterludeScrollEnd, past);                             \
    NOT_TAKEN(wrap)                                                                                        \
        RUN(1);                                                                                            \
        STORE16(::game::kLayerRecord1 + ::game::kLayerY, ::game::kInterludeScrollStart);
