// Visibility and the 13 draw lists: the window tests of an object's whole-pixel position
// against the camera (layer 0's scroll position), the visibility update that clears the
// visible flag and, inside its window, sets it and queues the object, the queueing into the
// list of the object's draw layer (a full list drops it without a word) and the lists' reset.
// Every bound is strict and the tests stop at the first that fails: x low, x high, y low,
// y high.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"

using namespace kit;
using namespace game;

// obj_on_screen: camx - 56 < x < camx + 376, camy - 56 < y < camy + 296, the camera signed.
GAME_ROUTINE(kObjOnScreen, 22, not_taken(0x801047E8), not_taken(0x801047F4), not_taken(0x8010480C), label(0x80104818))
{
    ROUTINE_BEGIN
        r[V1] = LOAD16S(r[A0] + kObjXPixel);
        RUN(1);
        r[V0] = LOAD16S(kCameraX);
        RUN(5);
        r[A1] = r[V0] - 56;
        r[V0] += 376;
        GOTO_IF(!signed_less(r[A1], r[V1]), 0x80104818);
    NOT_TAKEN(0x801047E8)
        RUN(3);
        GOTO_IF(!signed_less(r[V1], r[V0]), 0x80104818);
    NOT_TAKEN(0x801047F4)
        r[V1] = LOAD16S(r[A0] + kObjYPixel);
        r[V0] = LOAD16S(kCameraY);
        RUN(4);
        r[A1] = r[V0] - 56;
        r[V0] += 296;
        GOTO_IF(!signed_less(r[A1], r[V1]), 0x80104818);
    NOT_TAKEN(0x8010480C)
        RUN(3);
        r[V0] = signed_less(r[V1], r[V0]) ? 1 : 0;
        RETURN();
    LABEL(0x80104818)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// obj_on_screen_margin: camx - mx < x < camx + 320 + mx and the same with camy, my and 240,
// the margins the low halves of a1 and a2, signed.
GAME_ROUTINE(kObjOnScreenMargin, 27, not_taken(0x8010484C), not_taken(0x8010485C), not_taken(0x80104878),
             label(0x80104884))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V1] = LOAD16S(r[A0] + kObjXPixel);
        r[V0] = LOAD16S(kCameraX);
        RUN(8);
        r[A1] = sext16(r[A1]);
        r[A2] = sext16(r[A2]);
        r[T0] = r[V0] - r[A1];
        r[V0] += r[A1];
        GOTO_IF(!signed_less(r[T0], r[V1]), 0x80104884);
    NOT_TAKEN(0x8010484C)
        RUN(4);
        r[V0] += 320;
        GOTO_IF(!signed_less(r[V1], r[V0]), 0x80104884);
    NOT_TAKEN(0x8010485C)
        r[V1] = LOAD16S(r[A0] + kObjYPixel);
        r[V0] = LOAD16S(kCameraY);
        RUN(5);
        r[T0] = r[V0] - r[A2];
        r[V0] += r[A2];
        GOTO_IF(!signed_less(r[T0], r[V1]), 0x80104884);
    NOT_TAKEN(0x80104878)
        RUN(3);
        r[V0] = signed_less(r[V1], r[V0] + 240) ? 1 : 0;
        RETURN();
    LABEL(0x80104884)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// A visibility update's window on one axis: lo = the camera half (unsigned) less `back`,
// truncated to signed 16 bits; inside when lo < p < lo + span. p in v1, lo + span in v0.
#define WINDOW_LOW(camera, pixel, back, span)                                                                  \
    r[V0] = LOAD16U(camera);                                                                                   \
    r[V1] = LOAD16S(r[A0] + (pixel));                                                                          \
    RUN(4);                                                                                                    \
    r[V0] = sext16(r[V0] - (back));                                                                            \
    r[T0] = signed_less(r[V0], r[V1]) ? 1 : 0;                                                                        \
    r[V0] += (span)

// A visibility update: the flag cleared (24-byte frame, ra at +16), the window's four tests
// (lo below `back` the camera, `span` wide on both axes) leaving at `out` on the first that
// fails, then the flag set to 1 and the object queued (the store in the call's delay slot);
// `out` is also the call's return. `SET_UP` forms what the window needs in the entry block
// of `set_up_run` instructions.
#define VISIBLE_UPDATE(entry, length, set_up_run, SET_UP, back, span, x_high, y_low, y_high, call, out)       \
    GAME_ROUTINE(entry, length, not_taken(x_high), not_taken(y_low), not_taken(y_high), not_taken(call), out)  \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RUN(1);                                                                                            \
            r[SP] -= 24;                                                                                       \
            STORE32(r[SP] + 16, r[RA]);                                                                        \
            STORE8(r[A0] + kObjVisible, 0);                                                                    \
            RUN(set_up_run);                                                                                   \
            SET_UP;                                                                                            \
            WINDOW_LOW(kCameraX, kObjXPixel, back, span);                                                      \
            RUN(2);                                                                                            \
            GOTO_IF(r[T0] == 0, out);                                                                          \
        NOT_TAKEN(x_high)                                                                                      \
            RUN(3);                                                                                            \
            GOTO_IF(!signed_less(r[V1], r[V0]), out);                                                                 \
        NOT_TAKEN(y_low)                                                                                       \
            RUN(1);                                                                                            \
            WINDOW_LOW(kCameraY, kObjYPixel, back, span);                                                      \
            RUN(2);                                                                                            \
            GOTO_IF(r[T0] == 0, out);                                                                          \
        NOT_TAKEN(y_high)                                                                                      \
            RUN(3);                                                                                            \
            GOTO_IF(!signed_less(r[V1], r[V0]), out);                                                                 \
        NOT_TAKEN(call)                                                                                        \
            RUN(1);                                                                                            \
            STORE8(r[A0] + kObjVisible, 1);                                                                    \
            CALL(kObjDrawQueue, out);                                                                          \
        RESUME(out)                                                                                            \
            r[RA] = LOAD32(r[SP] + 16);                                                                        \
            RUN(3);                                                                                            \
            r[SP] += 24;                                                                                       \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

// obj_visible_update: camx - 32 < x < camx + 352 and the same span of 384 on y, the camera
// read unsigned.
VISIBLE_UPDATE(kObjVisibleUpdate, 33, 1, (void)0, 32, 384, 0x80104A98, 0x80104AA4, 0x80104AC8, 0x80104AD4,
               0x80104ADC)

// obj_visible_update_margin: lo = camera - a1, the span 320 + 2m on both axes (m = the low
// half of a1, signed).
VISIBLE_UPDATE(kObjVisibleUpdateMargin, 38, 6, r[A3] = 2 * sext16(r[A1]) + 320, r[A1], r[A3], 0x80104B30,
               0x80104B3C, 0x80104B60, 0x80104B6C, 0x80104B74)

// obj_draw_queue: into list +38 (255 for 12) when its count is below its capacity, both
// signed bytes: the address stored at the count's slot, then the count raised.
GAME_ROUTINE(kObjDrawQueue, 32, not_taken(0x80104B98), label(0x80104B9C), not_taken(0x80104BC8), label(0x80104BFC))
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(r[A0] + kObjDrawLayer);
        RUN(4);
        r[V0] = kDrawLayerLast;
        GOTO_IF(r[V1] != r[V0], 0x80104B9C);
    NOT_TAKEN(0x80104B98)
        RUN(1);
        r[V1] = kDrawLists - 1;
    LABEL(0x80104B9C)
        RUN(2);
        r[V0] = LOAD8S(kDrawListCounts + r[V1]);
        RUN(2);
        r[A2] = LOAD8S(kDrawListCaps + r[V1]);
        RUN(5);
        GOTO_IF(!signed_less(r[V0], r[A2]), 0x80104BFC);
    NOT_TAKEN(0x80104BC8)
        RUN(3);
        r[A1] = LOAD32(kDrawListPtrs + 4 * r[V1]);
        RUN(3);
        STORE32(r[A1] + 4 * r[V0], r[A0]);
        RUN(3);
        STORE8(kDrawListCounts + r[V1], r[V0] + 1);
        RUN(1);
        r[V0] += 1;
    LABEL(0x80104BFC)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// draw_lists_clear: the 13 counts set to 0 in ascending order; the arrays are not touched.
GAME_ROUTINE(kDrawListsClear, 12, label(0x80104C14), not_taken(0x80104C2C))
{
    ROUTINE_BEGIN
        RUN(4);
        r[V1] = kDrawListCounts;
        r[V0] = 0;
    LABEL(0x80104C14)
        RUN(1);
        STORE8(r[V1] + r[V0], 0);
        RUN(4);
        r[V0] += 1;
        GOTO_IF(r[V0] < kDrawLists, 0x80104C14);
    NOT_TAKEN(0x80104C2C)
        RUN(2);
        RETURN();
    ROUTINE_END
}
