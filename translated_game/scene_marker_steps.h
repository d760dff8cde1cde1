// What the scene markers' bodies share: the test that frees a marker, with its spawn entry's
// byte cleared, once it has left the window around the camera.
#pragma once

#include "translated_game/guest_frames.h"

// `obj_on_screen` on the record in s0, returning to `at`; when it reports the record outside,
// `obj_free_clear_link` on it (the block at `free_at`, `at` + 12); both ways go on at `exit`,
// `at` + 20 (seven instructions in three blocks, the last call's return opened).
#define MARKER_FREE_OFF_SCREEN(at, free_at, exit)                                                              \
    RUN(2);                                                                                                    \
    r[A0] = r[S0];                                                                                             \
    CALL(kObjOnScreen, at);                                                                                    \
    RESUME(at)                                                                                                 \
        RUN(3);                                                                                                \
        GOTO_IF((r[V0] & 0xFF) != 0, exit);                                                                    \
    NOT_TAKEN(free_at)                                                                                         \
        RUN(2);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(kObjFreeClearLink, exit);                                                                         \
    RESUME(exit)
