// What the card menu's screens repeat: the calls into the code module the game loads from the
// disc (a screen opened, its heading, a text at a place of the screen), each a guest call
// that returns at `ret`, and the 52-byte copy of a save entry, word by word.
#pragma once

#include "translated_game/card_menu_addresses.h"
#include "translated_game/guest_frames.h"

#define CARD_SCREEN_OPEN(ret) \
    RUN(2);                   \
    CALL(::game::kModuleScreenOpen, ret)

#define CARD_HEADING(number, ret) \
    RUN(3);                       \
    r[A0] = (number);             \
    CALL(::game::kModuleHeading, ret)

#define CARD_TEXT(text, row, x, y, ret) \
    RUN(6);                             \
    r[A0] = (text);                     \
    r[A1] = (row);                      \
    r[A2] = (x);                        \
    r[A3] = (y);                        \
    CALL(::game::kModuleText, ret)

// One word of the entry at a0 copied to the entry at a1: an unaligned load and store pair
// each (four instructions), as the copy is made for any alignment.
#define CARD_COPY_WORD(i)            \
    RUN(1);                          \
    r[T0] = LOAD32(r[A0] + 4 * (i)); \
    RUN(1);                          \
    STORE32(r[A1] + 4 * (i), r[T0]);

// The shared steps with the record in s0: a prompt opened (its number and kind), the cursor
// moved over a list of n + 2 entries; each a guest call that returns at `ret`.
#define CARD_PROMPT(prompt, kind, ret) \
    RUN(4);                            \
    r[A0] = r[S0];                     \
    r[A1] = (prompt);                  \
    r[A2] = (kind);                    \
    CALL(::game::kMenuPromptOpen, ret)

#define CARD_CURSOR_STEP(n, ret) \
    RUN(3);                      \
    r[A0] = r[S0];               \
    r[A1] = (n);                 \
    CALL(::game::kCardMenuCursorStep, ret)

// A page's countdown, the buttons not read while it runs: on to `test` once it is at 0;
// else one down, and on the frame it reaches 0 the prompt text at (x, y); then to `exit`.
// The blocks start at `counting`, `prompting` and `prompted`.
#define CARD_PAGE_COUNTDOWN(x, y, test, counting, prompting, prompted, exit)                             \
    r[V0] = LOAD8U(r[S0] + ::game::kCardCountdown);                                                      \
    RUN(3);                                                                                              \
    GOTO_IF(r[V0] == 0, test);                                                                           \
    NOT_TAKEN(counting)                                                                                  \
    RUN(1);                                                                                              \
    r[V0] = (r[V0] - 1) & 0xFF;                                                                          \
    STORE8(r[S0] + ::game::kCardCountdown, r[V0]);                                                       \
    RUN(3);                                                                                              \
    GOTO_IF(r[V0] != 0, exit);                                                                           \
    NOT_TAKEN(prompting)                                                                                 \
    CARD_TEXT(::game::kCardPromptText, ::game::kModuleNoRow, x, y, prompted);                                                 \
    RESUME(prompted)                                                                                     \
    RUN(2);                                                                                              \
    GOTO(exit)

// A screen's entry: the frame holding s0 and s1, the record in s0, its mode byte in s1 and
// its phase in v0, for the phase test that follows.
#define CARD_ENTRY_WITH_MODE()                          \
    OPEN_FRAME(32, 2);                                  \
    RUN(1);                                             \
    r[S0] = r[A0];                                      \
    r[S1] = LOAD8U(r[S0] + ::game::kCardMode);          \
    r[V0] = LOAD8U(r[S0] + ::game::kCardPhase);         \
    RUN(3)

// The texts are up: the shown flag set, then (at `idle`) the opening phase ended once the
// mode task has stopped, the call returning at `ret`; then to `exit`.
#define CARD_SHOWN_THEN_IDLE(idle, ret, exit)           \
    RUN(1);                                             \
    STORE8(r[S0] + ::game::kCardShown, 1);              \
    LABEL(idle)                                         \
    RUN(2);                                             \
    r[A0] = r[S0];                                      \
    CALL(::game::kMenuStartWhenModeIdle, ret);          \
    RESUME(ret)                                         \
    RUN(2);                                             \
    GOTO(exit)
