// What the third pool's kinds share: a frame routine that runs the record's state routine
// only while a guest byte holds, and frees the record once the byte reads 0; the opening of
// the self-contained kinds, which set themselves up while their state byte is 0; and the
// flier in one of sixteen directions, which the effect pool has again with its own palette.
#pragma once

#include "translated_game/guest_frames.h"
#include "translated_game/thrown_object_steps.h"

// The record in s0, and on at `running` once its state byte is set (eight instructions).
#define SET_UP_ONCE(running)                                                                                   \
    THROWN_OPEN();                                                                                             \
    r[V0] = LOAD8U(r[S0] + kObjState);                                                                         \
    RUN(3);                                                                                                    \
    GOTO_IF(r[V0] != 0, running)

// The byte's test with the frame opened in the branch's delay slot (five instructions), the
// free (two), the jump to the close (two), the state's routine from `states` (nine), the
// close (four).
#define GATED_STATE_FRAME(gate, states, r_free, r_freed, r_run, r_exit)                                       \
    ROUTINE_BEGIN                                                                                              \
        RUN(1);                                                                                                \
        r[V0] = LOAD8U(gate);                                                                                  \
        RUN(2);                                                                                                \
        r[SP] -= 24;                                                                                           \
        STORE32(r[SP] + 16, r[RA]);                                                                            \
        GOTO_IF(r[V0] != 0, r_run);                                                                            \
    RESUME(r_free)                                                                                             \
        RUN(2);                                                                                                \
        CALL(kObjFree, r_freed);                                                                               \
    RESUME(r_freed)                                                                                            \
        RUN(2);                                                                                                \
        GOTO(r_exit);                                                                                          \
    RESUME(r_run)                                                                                              \
        r[V0] = LOAD8U(r[A0] + kObjState);                                                                     \
        RUN(4);                                                                                                \
        r[V0] = LOAD32((states) + 4 * r[V0]);                                                                  \
        RUN(3);                                                                                                \
        CALL(r[V0], r_exit);                                                                                   \
    RESUME(r_exit)                                                                                             \
        CLOSE_RA_FRAME(24);                                                                                    \
    ROUTINE_END

// The flier: set up once (state 1, bank, its slot, palette, flip 0, the animation, the speed
// in direction 16 x the parameter byte, layer 0), then every frame moved, stepped, offered for
// drawing and freed once out of view after its move. The block starts are the routine's own,
// from its set-up on (42 instructions with the opening).
#define SIXTEEN_WAY_FLIER(bank, slot, palette, anim, speed, set_up, after_anim, after_dir, running, moved,      \
                          stepped, tested, out, exit)                                                          \
    ROUTINE_BEGIN                                                                                              \
        SET_UP_ONCE(running);                                                                                  \
    RESUME(set_up)                                                                                             \
        RUN(1);                                                                                                \
        STORE8(r[S0] + kObjState, 1);                                                                          \
        RUN(1);                                                                                                \
        STORE8(r[S0] + kObjAnimBank, bank);                                                                    \
        RUN(1);                                                                                                \
        r[V0] = LOAD16U(slot);                                                                                 \
        STORE16(r[S0] + kObjVramSlot, r[V0]);                                                                  \
        STORE8(r[S0] + kObjPalette, palette);                                                                  \
        STORE8(r[S0] + kObjFlip, 0);                                                                           \
        THROWN_CALL(kObjAnimSet, anim, after_anim);                                                            \
    RESUME(after_anim)                                                                                         \
        r[A2] = LOAD8U(r[S0] + kObjParam);                                                                     \
        RUN(4);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        r[A1] = speed;                                                                                         \
        r[A2] = (r[A2] << 4) & 0xFF;                                                                           \
        CALL(kObjSetVelocityDir, after_dir);                                                                   \
    RESUME(after_dir)                                                                                          \
        STORE8(r[S0] + kObjDrawLayer, 0);                                                                      \
    RESUME(running)                                                                                            \
        THROWN_CALL(kObjMove, 0, moved);                                                                       \
    RESUME(moved)                                                                                              \
        THROWN_CALL(kObjAnimStep, 0, stepped);                                                                 \
    RESUME(stepped)                                                                                            \
        THROWN_CALL(kObjVisibleUpdate, 0, tested);                                                             \
    RESUME(tested)                                                                                             \
        r[V0] = LOAD8U(r[S0] + kObjVisible);                                                                   \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] != 0, exit);                                                                             \
    RESUME(out)                                                                                                \
        THROWN_CALL(kObjFree, 0, exit);                                                                        \
    RESUME(exit)                                                                                               \
        CLOSE_FRAME(24, 1);                                                                                    \
    ROUTINE_END
