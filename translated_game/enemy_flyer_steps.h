// What the walker kind's two flyers share: a call with the record (s0) in a0, and the end of
// their frame after the player's shots test: a flash on any hit; a used-up life throws an
// effect, a weighted drop and a burst and frees the record with its stage entry open again;
// else the touch on the player.
#pragma once

#include "translated_game/enemy_kind_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/spawn_addresses.h"

// A call with the record in a0 and `a1` (two instructions).
#define FLYER_CALL(target, a1, ret)                                                                            \
    RUN(2);                                                                                                    \
    r[A0] = r[S0];                                                                                             \
    r[A1] = (a1);                                                                                              \
    CALL(target, ret)

// From the shots test's return on (v0 its answer) to the touch's return, `after_touch`, the
// next block: 25 instructions.
#define FLYER_HIT_OUTCOME(destroyed, after_fx, after_drop, after_burst, after_free, touch, after_touch)        \
        RUN(1);                                                                                                \
        r[V1] = r[V0] & 0xFF;                                                                                  \
        STORE8_OR_RUN(r[V1] != 0, r[S0] + kObjPalette, 0);                                                     \
        RUN(3);                                                                                                \
        GOTO_IF(r[V1] != kHitDestroyed, touch);                                                                \
    NOT_TAKEN(destroyed)                                                                                       \
        RUN(1);                                                                                                \
        FLYER_CALL(kFxSpawnAt, 0, after_fx);                                                                   \
    RESUME(after_fx)                                                                                           \
        RUN(1);                                                                                                \
        FLYER_CALL(kSpawnWeightedRandom, 0, after_drop);                                                       \
    RESUME(after_drop)                                                                                         \
        RUN(1);                                                                                                \
        FLYER_CALL(kFxBurstRandom, 0, after_burst);                                                            \
    RESUME(after_burst)                                                                                        \
        FLYER_CALL(kObjFreeClearLink, 0, after_free);                                                          \
    RESUME(after_free)                                                                                         \
        RUN(2);                                                                                                \
        GOTO(after_touch);                                                                                     \
    LABEL(touch)                                                                                               \
        FLYER_CALL(kObjHitPlayer, 0, after_touch);                                                             \
    RESUME(after_touch)

// A countdown byte read, stored less one, and on at `on` while the value read was not 0; else
// the sub-state `next` with its set-up flag cleared, and the frame closed (13 instructions).
#define FLYER_COUNT_THEN(next, on, exit_at)                                                                    \
        r[V0] = LOAD8U(r[S0] + kObjCountdown);                                                                 \
        RUN(1);                                                                                                \
        STORE8(r[S0] + kObjCountdown, r[V0] - 1);                                                              \
        RUN(2);                                                                                                \
        GOTO_IF(r[V0] != 0, exit_at);                                                                          \
    NOT_TAKEN(on)                                                                                              \
        RUN(1);                                                                                                \
        STORE8(r[S0] + kObjSubState, next);                                                                    \
        STORE8(r[S0] + kObjByte3, 0);                                                                          \
    LABEL(exit_at)                                                                                             \
        CLOSE_FRAME(24, 1);
