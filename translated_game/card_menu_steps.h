// What the card menu's screens repeat: the calls into the code module the game loads from the
// disc (a screen opened, its heading, a text at a place of the screen), each a guest call
// that returns at `ret`, and the 52-byte copy of a save entry, word by word.
#pragma once

#include "translated_game/card_menu_addresses.h"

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
