// What the front sequence's screens repeat: one sprite placed, a kind-41 effect of the
// variant, parameter and place given, a guest call that returns at `ret`, which it opens.
#pragma once

#include "translated_game/sequence_addresses.h"

#define FRONT_FX_SPAWN(variant, parameter, x, y, ret)                                                      \
    RUN(5);                                                                                                \
    r[A0] = (variant);                                                                                     \
    r[A1] = (parameter);                                                                                   \
    r[A2] = (x);                                                                                           \
    r[A3] = (y);                                                                                           \
    CALL(::game::kSeqFxSpawn, ret);                                                                        \
    RESUME(ret)
