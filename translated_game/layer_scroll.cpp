// The scroll of tile layers 1 and 2: each layer's step saves its position and calls the
// handler its mode byte picks from the layer's table; a handler places the layer from the
// camera (layer 0) by a ratio and the layer's base, drifts it and wraps it in a span, or holds
// it at its base. Quotients truncate toward zero; positions keep their low 16 bits.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/guest_frames.h"

using namespace kit;
using namespace game;

namespace {

// The ratio terms of the handlers that shift (or take the camera as it is).
i32 c1(i32 c) { return c; }
i32 c1of2(i32 c) { return c / 2; }
i32 c1of4(i32 c) { return c / 4; }
i32 c1of8(i32 c) { return c / 8; }
i32 c1of16(i32 c) { return c / 16; }
i32 c1of32(i32 c) { return c / 32; }
i32 c5of4(i32 c) { return (5 * c) / 4; }

} // namespace

// One axis of a handler whose term shifts: the camera coordinate, the base, `fill` more
// instructions, the position's store.
#define AXIS_SHIFTED(camera, base, field, term, fill)                                                           \
    r[V0] = LOAD16S(camera);                                                                                   \
    r[V1] = LOAD16U(r[A0] + (base));                                                                           \
    RUN(fill);                                                                                                 \
    STORE16(r[A0] + (field), r[V1] + static_cast<u32>(term(static_cast<i32>(r[V0]))));

// One axis whose term divides by a multiply: v = times * c, its signed product with `magic`
// into HI and LO, the high word shifted right by `shift`, one more when v is negative.
#define AXIS_MULTIPLIED(camera, base, field, times, magic, shift, fill_a, fill_b)                               \
    r[V0] = LOAD16S(camera);                                                                                   \
    RUN(fill_a);                                                                                               \
    r[V0] *= (times);                                                                                          \
    r[T0] = (magic);                                                                                           \
    MULT(r[V0], r[T0]);                                                                                        \
    r[V1] = LOAD16U(r[A0] + (base));                                                                           \
    r[T0] = MFHI();                                                                                            \
    RUN(fill_b);                                                                                               \
    r[T0] = static_cast<u32>((static_cast<i32>(r[T0]) >> (shift)) - (static_cast<i32>(r[V0]) >> 31));          \
    STORE16(r[A0] + (field), r[V1] + r[T0]);

#define X_SHIFTED(term, fill) AXIS_SHIFTED(kCameraX, kLayerBaseX, kLayerX, term, fill)
#define Y_SHIFTED(term, fill) AXIS_SHIFTED(kCameraY, kLayerBaseY, kLayerY, term, fill)
#define X_THIRD(times, fill) AXIS_MULTIPLIED(kCameraX, kLayerBaseX, kLayerX, times, 0x55555556, 0, 2, fill)
#define Y_THIRD(times, fill) AXIS_MULTIPLIED(kCameraY, kLayerBaseY, kLayerY, times, 0x55555556, 0, 2, fill)
#define X_TWO_FIFTHS(fill) AXIS_MULTIPLIED(kCameraX, kLayerBaseX, kLayerX, 2, 0x66666667, 1, 3, fill)
#define Y_TWO_FIFTHS(fill) AXIS_MULTIPLIED(kCameraY, kLayerBaseY, kLayerY, 2, 0x66666667, 1, 3, fill)

// A parallax handler: the x axis, then the y axis, whose store sits in the return's delay slot.
// The axes are given as a macro name and its arguments, so that their operations expand inside
// the body, after its start.
#define PARALLAX(entry, instructions, x_axis, x_args, y_axis, y_args)                                          \
    GAME_ROUTINE(entry, instructions)                                                                          \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            x_axis x_args                                                                                      \
            y_axis y_args                                                                                      \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

// A layer's step: x and y into the previous position, then the table's handler for the mode
// byte with a0 the record. 24-byte frame, ra at +16.
#define SCROLL_STEP(entry, table, resume)                                                                      \
    GAME_ROUTINE(entry, 18, resume)                                                                            \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OPEN_RA_FRAME(24);                                                                                 \
            r[V0] = LOAD16U(r[A0] + kLayerX);                                                                  \
            r[V1] = LOAD8U(r[A0] + kLayerMode);                                                                \
            r[T0] = LOAD16U(r[A0] + kLayerY);                                                                  \
            STORE16(r[A0] + kLayerPrevX, r[V0]);                                                               \
            STORE16(r[A0] + kLayerPrevY, r[T0]);                                                               \
            RUN(3);                                                                                            \
            r[V1] = LOAD32((table) + 4 * r[V1]);                                                               \
            RUN(3);                                                                                            \
            CALL(r[V1], resume);                                                                               \
        RESUME(resume)                                                                                         \
            CLOSE_RA_FRAME(24);                                                                                \
        ROUTINE_END                                                                                            \
    }

// The drift-and-wrap handler (mode 3 of both layers): x moved by `moved` (the camera's
// movement of the frame, loaded by the macro `camera_loads` names, for layer 1; nothing for
// layer 2) plus the
// drift, y to the base; then one correction at most: the subtraction above the upper bound
// (which ends the handler) or the addition below the lower one, the corrected x not compared
// again. Blocks: the move and the upper test, the subtraction, the lower test, the addition,
// the return.
#define AUTO_WRAP(entry, instructions, fill, camera_loads, moved, b1, b2, b3, b4)                                          \
    GAME_ROUTINE(entry, instructions, not_taken(b1), label(b2), not_taken(b3), label(b4))                                                                           \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            camera_loads()                                                                                     \
            r[V0] = LOAD16U(r[A0] + kLayerX);                                                                  \
            r[V1] = LOAD16U(r[A0] + kLayerDrift);                                                              \
            RUN(fill);                                                                                         \
            STORE16(r[A0] + kLayerX, r[V0] + (moved) + r[V1]);                                                 \
            r[V1] = LOAD16U(r[A0] + kLayerBaseY);                                                              \
            STORE16(r[A0] + kLayerY, r[V1]);                                                                   \
            r[V0] = LOAD16S(r[A0] + kLayerX);                                                                  \
            r[V1] = LOAD16S(r[A0] + kLayerWrapUpper);                                                          \
            RUN(3);                                                                                            \
            GOTO_IF(!(static_cast<i32>(r[V0]) > static_cast<i32>(r[V1])), b2);                       \
        NOT_TAKEN(b1)                                                                                          \
            r[V1] = LOAD16U(r[A0] + kLayerWrapSubtract);                                                       \
            RUN(2);                                                                                            \
            STORE16(r[A0] + kLayerX, r[V0] - r[V1]);                                                           \
            RETURN();                                                                                          \
        LABEL(b2)                                                                                     \
            r[V1] = LOAD16S(r[A0] + kLayerWrapLower);                                                          \
            RUN(3);                                                                                            \
            GOTO_IF(!(static_cast<i32>(r[V0]) < static_cast<i32>(r[V1])), b4);                       \
        NOT_TAKEN(b3)                                                                                 \
            r[V1] = LOAD16U(r[A0] + kLayerWrapAdd);                                                            \
            RUN(1);                                                                                            \
            STORE16(r[A0] + kLayerX, r[V0] + r[V1]);                                                           \
        LABEL(b4)                                                                                     \
            RUN(2);                                                                                            \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

// The camera's x and its x before this frame's update, for layer 1's drift; none for layer 2's.
#define CAMERA_MOVEMENT_LOADS()                                                                                \
    r[T0] = LOAD16S(kCameraX);                                                                                 \
    r[T1] = LOAD16S(kCameraPrevX);
#define NO_LOADS()

// ---- Layer 1 ----
SCROLL_STEP(kLayer1ScrollStep, kLayer1ModeTable, 0x80102550)
PARALLAX(kLayer1X1of2Y1of2, 23, X_SHIFTED, (c1of2, 8), Y_SHIFTED, (c1of2, 9))
PARALLAX(kLayer1X1Y1, 13, X_SHIFTED, (c1, 3), Y_SHIFTED, (c1, 4))
PARALLAX(kLayer1X2of3Y2of3, 24, X_THIRD, (2, 5), Y_THIRD, (2, 5))
AUTO_WRAP(kLayer1AutoWrap, 35, 10, CAMERA_MOVEMENT_LOADS, r[T0] - r[T1], 0x801026A8, 0x801026B8, 0x801026C8, 0x801026D4)
PARALLAX(kLayer1X1of3Y1of2, 25, X_THIRD, (1, 6), Y_SHIFTED, (c1of2, 9))
PARALLAX(kLayer1X5of4Y5of4, 25, X_SHIFTED, (c5of4, 9), Y_SHIFTED, (c5of4, 10))
PARALLAX(kLayer1X1of2Y1, 18, X_SHIFTED, (c1of2, 6), Y_SHIFTED, (c1, 6))

// layer1_scroll_x1_y2of3 (mode 7), in six stretches each with its own entry, each running on the
// guest registers as they stand and falling through into the next: x = cx + bx; y = by plus
// twice the quotient cy / 3 (the quotient doubled, not 2 * cy divided).
GAME_ROUTINE(kLayer1X1Y2of3, 7)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(kCameraX);
        r[V1] = LOAD16U(r[A0] + kLayerBaseX);
        RUN(4);
        r[A1] = 0x55550000;
        STORE16(r[A0] + kLayerX, r[V0] + r[V1]);
        r[V1] = 0x801D0000;
        FALL_THROUGH(kLayer1X1Y2of3CyLoad);
    ROUTINE_END
}

GAME_ROUTINE(kLayer1X1Y2of3CyLoad, 3)
{
    ROUTINE_BEGIN
        r[V1] = LOAD16U(r[V1] + (kCameraY & 0xFFFF));
        RUN(2);
        r[A1] |= 0x5556;
        r[V1] <<= 16;
        FALL_THROUGH(kLayer1X1Y2of3Multiply);
    ROUTINE_END
}

GAME_ROUTINE(kLayer1X1Y2of3Multiply, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = static_cast<u32>(static_cast<i32>(r[V1]) >> 16);
        MULT(r[V0], r[A1]);
        FALL_THROUGH(kLayer1X1Y2of3Sign);
    ROUTINE_END
}

GAME_ROUTINE(kLayer1X1Y2of3Sign, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V1] = static_cast<u32>(static_cast<i32>(r[V1]) >> 31);
        FALL_THROUGH(kLayer1X1Y2of3High);
    ROUTINE_END
}

GAME_ROUTINE(kLayer1X1Y2of3High, 1)
{
    ROUTINE_BEGIN
        r[V0] = MFHI();
        FALL_THROUGH(kLayer1X1Y2of3Store);
    ROUTINE_END
}

GAME_ROUTINE(kLayer1X1Y2of3Store, 7)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] -= r[V1];
        r[V1] = LOAD16U(r[A0] + kLayerBaseY);
        RUN(4);
        r[V0] = static_cast<u32>(static_cast<i32>(r[V0] << 16) >> 15);
        STORE16(r[A0] + kLayerY, r[V1] + r[V0]);
        RETURN();
    ROUTINE_END
}

PARALLAX(kLayer1X2of5Y2of5, 26, X_TWO_FIFTHS, (5), Y_TWO_FIFTHS, (5))
PARALLAX(kLayer1X1of4Y1of4, 21, X_SHIFTED, (c1of4, 7), Y_SHIFTED, (c1of4, 8))
PARALLAX(kLayer1X1of8Y1of8, 21, X_SHIFTED, (c1of8, 7), Y_SHIFTED, (c1of8, 8))
PARALLAX(kLayer1X1of4Y1of3, 24, X_SHIFTED, (c1of4, 7), Y_THIRD, (1, 7))

// ---- Layer 2 ----
SCROLL_STEP(kLayer2ScrollStep, kLayer2ModeTable, 0x801029E8)
PARALLAX(kLayer2X1of4Y1of4, 21, X_SHIFTED, (c1of4, 7), Y_SHIFTED, (c1of4, 8))
PARALLAX(kLayer2X1Y1, 13, X_SHIFTED, (c1, 3), Y_SHIFTED, (c1, 4))
PARALLAX(kLayer2X1of32Y1of32, 21, X_SHIFTED, (c1of32, 7), Y_SHIFTED, (c1of32, 8))
AUTO_WRAP(kLayer2AutoWrap, 29, 6, NO_LOADS, 0, 0x80102B14, 0x80102B24, 0x80102B34, 0x80102B40)
PARALLAX(kLayer2X1of4Y1of2, 22, X_SHIFTED, (c1of4, 8), Y_SHIFTED, (c1of2, 8))
PARALLAX(kLayer2X1of2Y1of2, 23, X_SHIFTED, (c1of2, 8), Y_SHIFTED, (c1of2, 9))
PARALLAX(kLayer2X1of4Y1of16, 21, X_SHIFTED, (c1of4, 7), Y_SHIFTED, (c1of16, 8))
PARALLAX(kLayer2X5of4Y5of4, 25, X_SHIFTED, (c5of4, 9), Y_SHIFTED, (c5of4, 10))
PARALLAX(kLayer2X1of4Y1of32, 21, X_SHIFTED, (c1of4, 7), Y_SHIFTED, (c1of32, 8))
PARALLAX(kLayer2X1of3Y1of3, 26, X_THIRD, (1, 6), Y_THIRD, (1, 6))
PARALLAX(kLayer2X1of4Y1of8, 21, X_SHIFTED, (c1of4, 7), Y_SHIFTED, (c1of8, 8))

// layer2_scroll_fixed (mode 11): the base position, the camera not read.
GAME_ROUTINE(kLayer2Fixed, 5)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[A0] + kLayerBaseX);
        r[V1] = LOAD16U(r[A0] + kLayerBaseY);
        STORE16(r[A0] + kLayerX, r[V0]);
        RUN(1);
        STORE16(r[A0] + kLayerY, r[V1]);
        RETURN();
    ROUTINE_END
}

PARALLAX(kLayer2X5of4Y1, 19, X_SHIFTED, (c5of4, 7), Y_SHIFTED, (c1, 6))
PARALLAX(kLayer2X1of4Y1of3, 24, X_SHIFTED, (c1of4, 7), Y_THIRD, (1, 7))
