// What the bodies of the main pool's enemy kinds share (the record kept in s0 in a 24-byte
// frame, s0 at +16 and ra at +20): a call with the record in a0, the first-run test of a
// set-up byte, the end-marked frame's test, a countdown that acts on the value it reads, and
// the end of the flyers' frame after the player's shots test (a flash on any hit; a used-up
// life throws an effect, a weighted drop and a burst and frees the record with its stage
// entry open again; else the touch on the player).
#pragma once

#include "translated_game/enemy_kind_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/thrown_object_steps.h"

// The call with the record in a0 and `a1` is THROWN_CALL (thrown_object_steps.h).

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
        THROWN_CALL(kFxSpawnAt, 0, after_fx);                                                                   \
    RESUME(after_fx)                                                                                           \
        RUN(1);                                                                                                \
        THROWN_CALL(kSpawnWeightedRandom, 0, after_drop);                                                       \
    RESUME(after_drop)                                                                                         \
        RUN(1);                                                                                                \
        THROWN_CALL(kFxBurstRandom, 0, after_burst);                                                            \
    RESUME(after_burst)                                                                                        \
        THROWN_CALL(kObjFreeClearLink, 0, after_free);                                                          \
    RESUME(after_free)                                                                                         \
        RUN(2);                                                                                                \
        GOTO(after_touch);                                                                                     \
    LABEL(touch)                                                                                               \
        THROWN_CALL(kObjHitPlayer, 0, after_touch);                                                             \
    RESUME(after_touch)

// The routine of the record's byte `field` from the table of routine words at `table`, called
// with the record in a0 and back at `ret` (eight instructions).
#define ENEMY_DISPATCH(field, table, ret)                                                                      \
        r[V0] = LOAD8U(r[S0] + (field));                                                                       \
        RUN(2);                                                                                                \
        r[V0] = LOAD32((table) + 4 * r[V0]);                                                                   \
        RUN(4);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(r[V0], ret)

// The frame opened, the record in s0, and on at `later` when its byte `field` (a set-up flag)
// is already set (seven instructions).
#define ENEMY_OPEN_UNLESS_SET(field, later)                                                                    \
        OPEN_FRAME(24, 1);                                                                                     \
        RUN(1);                                                                                                \
        r[S0] = r[A0];                                                                                         \
        r[V0] = LOAD8U(r[S0] + (field));                                                                       \
        RUN(2);                                                                                                \
        GOTO_IF(r[V0] != 0, later)

// On at `not_end` unless the current frame is the script's end-marked one (three
// instructions).
#define ENEMY_UNLESS_ANIM_END(not_end)                                                                         \
        r[V0] = LOAD16S(r[S0] + kObjFrame);                                                                    \
        RUN(2);                                                                                                \
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, not_end)

// A countdown byte read, stored less one, and on at `on` while the value read was not 0
// (five instructions).
#define ENEMY_COUNT(field, on)                                                                                 \
        r[V0] = LOAD8U(r[S0] + (field));                                                                       \
        RUN(1);                                                                                                \
        STORE8(r[S0] + (field), r[V0] - 1);                                                                    \
        RUN(2);                                                                                                \
        GOTO_IF(r[V0] != 0, on)

// The countdown +80; at its end the sub-state `next` with its set-up flag cleared; the frame
// closed (13 instructions).
#define ENEMY_COUNT_THEN(next, on, exit_at)                                                                    \
        ENEMY_COUNT(kObjCountdown, exit_at);                                                                   \
    NOT_TAKEN(on)                                                                                              \
        RUN(1);                                                                                                \
        STORE8(r[S0] + kObjSubState, next);                                                                    \
        STORE8(r[S0] + kObjByte3, 0);                                                                          \
    LABEL(exit_at)                                                                                             \
        CLOSE_FRAME(24, 1);
