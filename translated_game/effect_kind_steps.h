// What the bodies of the effect kinds share beside their addresses: the fragment of kinds 5
// and 12 that offers the record for drawing and frees it, with its spawn link cleared, when it
// is off screen; the opening of the set-ups of kinds 57 and 61 after their frame: the bank's
// look (the bank, its VRAM slot and palette byte from the per-bank tables) and the four-byte
// set-up entry of the record's subtype, with its layer, its byte for +56 and the animation
// started.
#pragma once

#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"

// The drawing window (back at `shown`), the screen test (back at `tested`), and off screen the
// release from the block `release`, which returns to `exit`, the next entry; on screen straight
// to `exit`. s0 the record; 8 instructions.
#define SHOWN_OR_RELEASED(shown, tested, release, exit)                                                       \
        r[A0] = r[S0];                                                                                         \
        CALL_AT(kObjVisibleUpdate, shown)                                                                      \
        r[A0] = r[S0];                                                                                         \
        CALL_AT(kObjOnScreen, tested)                                                                          \
        RUN(2);                                                                                                \
        JUMP_IF((r[V0] & 0xFF) != 0, exit);                                                                    \
    RESUME(release)                                                                                            \
        RUN(2);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(kObjFreeClearLink, exit)

// The bank's look and the entry at `table` + 4 x (+7 AND `mask`), v1 left at the entry; back
// from `obj_anim_set` at `ret`, the next block. 19 instructions.
#define FX_SET_UP_FROM_ENTRY(bank, slot, palette, table, mask, index_field, ret)                               \
    RUN(1);                                                                                                    \
    STORE8(r[S0] + kObjAnimBank, (bank));                                                                      \
    RUN(1);                                                                                                    \
    r[V0] = LOAD16U(slot);                                                                                     \
    STORE16(r[S0] + kObjVramSlot, r[V0]);                                                                      \
    RUN(1);                                                                                                    \
    r[V1] = LOAD8U(palette);                                                                                   \
    STORE8(r[S0] + kObjPalette, r[V1]);                                                                        \
    r[V0] = LOAD8U(r[S0] + kObjParam);                                                                         \
    RUN(3);                                                                                                    \
    r[V1] = (table) + 4 * (r[V0] & (mask));                                                                    \
    r[V0] = LOAD8U(r[V1] + 1);                                                                                 \
    STORE8(r[S0] + kObjDrawLayer, r[V0]);                                                                      \
    r[V0] = LOAD8U(r[V1] + 3);                                                                                 \
    STORE8(r[S0] + (index_field), r[V0]);                                                                      \
    r[A1] = LOAD8U(r[V1] + 0);                                                                                 \
    r[A0] = r[S0];                                                                                             \
    CALL_AT(kObjAnimSet, ret)
