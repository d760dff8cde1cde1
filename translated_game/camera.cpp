// The camera and the per-frame scroll: the driver that records the player's movement of the
// frame and runs the camera update and the two layer steps; the camera update with its x-mode
// proposal (follow the player with a vertical dead zone, or auto-scroll), the limits moved
// toward their targets, the y-mode clamp (plain, or on a slope of 1/3 or 1/4) and the shake.
// Positions and limits are signed 16-bit pixels; every sum is kept to its low 16 bits.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"

using namespace kit;
using namespace game;

namespace {

i32 s16(i32 v)
{
    return static_cast<i16>(static_cast<u16>(v));
}

// One limit moved toward its target by the step s: `dir` is +1 for a maximum, -1 for a
// minimum; `pos` is the camera's proposal on the limit's axis and `d` the player's movement
// on it. In y-mode 2 (`locked`) the x limits ignore the player's speed and do not snap, and a
// closing y limit ignores the speed; an opening y limit still adds it and still snaps.
i32 limit_step(i32 c, i32 t, i32 pos, i32 d, i32 s, bool locked, bool x_axis, i32 dir)
{
    const bool opening = dir > 0 ? c < t : c > t;
    if (opening) {
        c = s16(c + dir * s);
        if (dir * d > 0 && !(x_axis && locked))
            c = s16(c + d);
        if (dir * (c - t) > 0)
            c = t;
        else if (!(x_axis && locked) && dir * (c - pos) > 0)
            c = t;  // the camera does not touch it: on to the target at once
    } else {
        if (dir * (c - pos) > 0)
            c = pos;  // first down to the camera, which it does not move
        c = s16(c - dir * s);
        if (dir * d < 0 && !locked)
            c = s16(c + d);
        if (dir * (c - t) < 0)
            c = t;
    }
    return c;
}

} // namespace

// scroll_offset_update: the player's frame delta, then the camera, layer 1 and layer 2.
// 24-byte frame, ra at +16.
GAME_ROUTINE(kScrollOffsetUpdate, 32, 0x80101E34, 0x80101E44, 0x80101E54)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(2);
        r[V0] = LOAD16U(kPlayerRecord + kObjXPixel);
        r[V1] = LOAD16U(kPlayerRecord + kObjPrevX);
        RUN(2);
        STORE16(kPlayerFrameDx, r[V0] - r[V1]);
        r[V0] = LOAD16U(kPlayerRecord + kObjYPixel);
        r[V1] = LOAD16U(kPlayerRecord + kObjPrevY);
        RUN(2);
        STORE16(kPlayerFrameDy, r[V0] - r[V1]);
        RUN(6);
        r[A0] = kLayerRecord0;
        CALL(kCameraUpdate, 0x80101E34);
    RESUME(0x80101E34)
        RUN(4);
        r[A0] = kLayerRecord1;
        CALL(kLayer1ScrollStep, 0x80101E44);
    RESUME(0x80101E44)
        RUN(4);
        r[A0] = kLayerRecord2;
        CALL(kLayer2ScrollStep, 0x80101E54);
    RESUME(0x80101E54)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// camera_update: the previous position, the x-mode's proposal, the limits, the y-mode's
// clamp, the shake. 24-byte frame, the caller's s0 at +16 (the record held in it), ra at +20.
GAME_ROUTINE(kCameraUpdate, 34, 0x80101EA4, 0x80101EAC, 0x80101ED0, 0x80101ED8)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD16U(r[S0] + kLayerX);
        r[V1] = LOAD16U(r[S0] + kLayerY);
        STORE16(r[S0] + kLayerPrevX, r[V0]);
        STORE16(r[S0] + kLayerPrevY, r[V1]);
        r[V0] = LOAD8U(r[S0] + kLayerMode);
        RUN(3);
        r[V0] = LOAD32(kCameraXModeTable + 4 * r[V0]);
        RUN(3);
        r[A0] = r[S0];
        CALL(r[V0], 0x80101EA4);
    RESUME(0x80101EA4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kCameraFollow, 0x80101EAC);
    RESUME(0x80101EAC)
        r[V0] = LOAD8U(r[S0] + kLayerYMode);
        RUN(3);
        r[V0] = LOAD32(kCameraYModeTable + 4 * r[V0]);
        RUN(4);
        r[A0] = r[S0];
        CALL(r[V0], 0x80101ED0);
    RESUME(0x80101ED0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kCameraShake, 0x80101ED8);
    RESUME(0x80101ED8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// camera_track_player (x-mode 0): nothing in y-mode 2; else x = player x - 160 and y kept
// within the dead zone [top, bottom] of (player y - camera y), the bottom winning.
GAME_ROUTINE(kCameraTrackPlayer, 31, not_taken(0x80101EFC), not_taken(0x80101F20), label(0x80101F2C),
             not_taken(0x80101F40), label(0x80101F60))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kLayerYMode);
        RUN(3);
        GOTO_IF(r[V0] == 2, 0x80101F60);
    NOT_TAKEN(0x80101EFC)
        r[V0] = LOAD16U(kPlayerRecord + kObjXPixel);
        RUN(1);
        STORE16(r[A0] + kLayerX, r[V0] - kPlayerViewCentre);
        r[T0] = LOAD16S(kPlayerRecord + kObjYPixel);
        r[V1] = LOAD16S(r[A0] + kLayerY);
        r[T1] = LOAD16S(r[A0] + kLayerDeadTop);
        RUN(3);
        GOTO_IF(!(static_cast<i32>(r[T0] - r[V1]) < static_cast<i32>(r[T1])), 0x80101F2C);
    NOT_TAKEN(0x80101F20)
        RUN(2);
        r[V1] = r[T0] - r[T1];
        STORE16(r[A0] + kLayerY, r[V1]);
    LABEL(0x80101F2C)
        r[V1] = LOAD16S(r[A0] + kLayerY);
        r[T1] = LOAD16S(r[A0] + kLayerDeadBottom);
        RUN(3);
        GOTO_IF(!(static_cast<i32>(r[T0] - r[V1]) > static_cast<i32>(r[T1])), 0x80101F60);
    NOT_TAKEN(0x80101F40)
        RUN(7);
        STORE16(r[A0] + kLayerY, r[T0] - r[T1]);
    LABEL(0x80101F60)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// camera_autoscroll (x-mode 1): the position moved by the record's velocity.
GAME_ROUTINE(kCameraAutoscroll, 9)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[A0] + kLayerX);
        r[V1] = LOAD16U(r[A0] + kLayerVx);
        RUN(1);
        STORE16(r[A0] + kLayerX, r[V0] + r[V1]);
        r[V0] = LOAD16U(r[A0] + kLayerY);
        r[V1] = LOAD16U(r[A0] + kLayerVy);
        RUN(2);
        STORE16(r[A0] + kLayerY, r[V0] + r[V1]);
        RETURN();
    ROUTINE_END
}

// camera_shake: the horizontal count into v0, on into camera_shake_body.
GAME_ROUTINE(kCameraShake, 1)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16S(r[A0] + kLayerShakeH);
        FALL_THROUGH(kCameraShakeBody);
    ROUTINE_END
}

// One count of the shake, in v0: to `done` when 0; else down by one and, on an odd frame of
// play, the coordinate 2 pixels on (blocks at `counting` and `moving`).
#define SHAKE_AXIS(count, coordinate, counting, moving, done)                                                  \
        GOTO_IF(r[V0] == 0, done);                                                                             \
    NOT_TAKEN(counting)                                                                                        \
        STORE16(r[A0] + (count), r[V0] - 1);                                                                   \
        r[V1] = LOAD32(kPlayFrameCounter);                                                                     \
        RUN(3);                                                                                                \
        GOTO_IF((r[V1] & 1) == 0, done);                                                                       \
    NOT_TAKEN(moving)                                                                                          \
        r[V0] = LOAD16U(r[A0] + (coordinate));                                                                 \
        RUN(4);                                                                                                \
        STORE16(r[A0] + (coordinate), r[V0] + 2);

// camera_shake_body: each running count (horizontal in v0, then vertical) down by one, and on
// an odd frame of play the camera 2 pixels right or down.
GAME_ROUTINE(kCameraShakeBody, 30, not_taken(0x80101F98), not_taken(0x80101FAC), label(0x80101FC4),
             not_taken(0x80101FD0), not_taken(0x80101FE4), label(0x80101FFC))
{
    ROUTINE_BEGIN
        RUN(2);
        SHAKE_AXIS(kLayerShakeH, kLayerX, 0x80101F98, 0x80101FAC, 0x80101FC4)
    LABEL(0x80101FC4)
        r[V0] = LOAD16S(r[A0] + kLayerShakeV);
        RUN(2);
        SHAKE_AXIS(kLayerShakeV, kLayerY, 0x80101FD0, 0x80101FE4, 0x80101FFC)
    LABEL(0x80101FFC)
        RUN(3);
        RETURN();
    ROUTINE_END
}

// One limit of camera_follow: skipped when it equals its target, else moved and stored.
// t4/t5 hold the proposal, t6/t7 the player's dx/dy, t8 whether the y-mode is 2.
#define FOLLOW_LIMIT(field, target, pos, d, x_axis, dir, moved_at, next, fill)                                            \
    r[V0] = LOAD16S(r[A0] + (field));                                                                          \
    r[V1] = LOAD16S(r[A0] + (target));                                                                         \
    RUN(3);                                                                                                    \
    GOTO_IF(r[V0] == r[V1], next);                                                                             \
    NOT_TAKEN(moved_at)                                                                                        \
        RUN(fill);                                                                                             \
        r[V0] = static_cast<u32>(limit_step(static_cast<i32>(r[V0]), static_cast<i32>(r[V1]),                    \
                                            static_cast<i32>(r[pos]), static_cast<i32>(r[d]), r[T8] ? 8 : 2,    \
                                            r[T8] != 0, x_axis, dir));                                          \
        STORE16(r[A0] + (field), r[V0]);

// camera_follow: the four current limits (x max, x min, y max, y min, in that order) moved
// toward their targets, 8 pixels a frame in y-mode 2 and 2 otherwise. 192-byte frame, unused.
GAME_ROUTINE(kCameraFollow, 237, label(0x8010202C), not_taken(0x80102040), label(0x80102110), not_taken(0x80102124),
             label(0x801021F4), not_taken(0x80102208), label(0x801022D0), not_taken(0x801022E4), label(0x801023B0))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 192;
        r[V0] = LOAD8U(r[A0] + kLayerYMode);
        r[T6] = LOAD16S(kPlayerFrameDx);
        r[T7] = LOAD16S(kPlayerFrameDy);
        r[T4] = LOAD16S(r[A0] + kLayerX);
        r[T5] = LOAD16S(r[A0] + kLayerY);
        RUN(3);
        r[T8] = r[V0] == 2 ? 1 : 0;
    LABEL(0x8010202C)
        FOLLOW_LIMIT(kLayerXMax, kLayerTargetXMax, T4, T6, true, 1, 0x80102040, 0x80102110, 51)
    LABEL(0x80102110)
        FOLLOW_LIMIT(kLayerXMin, kLayerTargetXMin, T4, T6, true, -1, 0x80102124, 0x801021F4, 51)
    LABEL(0x801021F4)
        FOLLOW_LIMIT(kLayerYMax, kLayerTargetYMax, T5, T7, false, 1, 0x80102208, 0x801022D0, 49)
    LABEL(0x801022D0)
        FOLLOW_LIMIT(kLayerYMin, kLayerTargetYMin, T5, T7, false, -1, 0x801022E4, 0x801023B0, 50)
    LABEL(0x801023B0)
        RUN(3);
        r[SP] += 192;
        RETURN();
    ROUTINE_END
}

#undef FOLLOW_LIMIT
#undef SHAKE_AXIS

// The x half of the clamp, shared by the three y-mode handlers: x to at most the current x
// max, then to at least the current x min (the minimum wins); v0 is left the clamped x.
#define CLAMP_X(b1, b2, b3, b4)                                                                                           \
        r[V0] = LOAD16S(r[A0] + kLayerX);                                                                      \
        r[V1] = LOAD16S(r[A0] + kLayerXMax);                                                                   \
        RUN(3);                                                                                                \
        GOTO_IF(!(static_cast<i32>(r[V0]) > static_cast<i32>(r[V1])), b2);                                    \
    NOT_TAKEN(b1)                                                                                              \
        RUN(1);                                                                                                \
        r[V0] = r[V1];                                                                                         \
        STORE16(r[A0] + kLayerX, r[V1]);                                                                       \
    LABEL(b2)                                                                                                  \
        r[V1] = LOAD16S(r[A0] + kLayerXMin);                                                                   \
        RUN(3);                                                                                                \
        GOTO_IF(!(static_cast<i32>(r[V0]) < static_cast<i32>(r[V1])), b4);                                    \
    NOT_TAKEN(b3)                                                                                              \
        r[V0] = r[V1];                                                                                         \
        STORE16(r[A0] + kLayerX, r[V1]);                                                                       \
    LABEL(b4)

#define CLAMP_X_STARTS(b1, b2, b3, b4) not_taken(b1), label(b2), not_taken(b3), label(b4)

// camera_clamp (y-modes 0 and 2): x, then y, each to its current limits.
GAME_ROUTINE(kCameraClamp, 31, CLAMP_X_STARTS(0x801023D0, 0x801023D8, 0x801023E8, 0x801023EC), not_taken(0x80102400), label(0x80102408),
             not_taken(0x80102418), label(0x8010241C))
{
    ROUTINE_BEGIN
        CLAMP_X(0x801023D0, 0x801023D8, 0x801023E8, 0x801023EC)
        r[V0] = LOAD16S(r[A0] + kLayerY);
        r[V1] = LOAD16S(r[A0] + kLayerYMax);
        RUN(3);
        GOTO_IF(!(static_cast<i32>(r[V0]) > static_cast<i32>(r[V1])), 0x80102408);
    NOT_TAKEN(0x80102400)
        RUN(1);
        r[V0] = r[V1];
        STORE16(r[A0] + kLayerY, r[V1]);
    LABEL(0x80102408)
        r[V1] = LOAD16S(r[A0] + kLayerYMin);
        RUN(3);
        GOTO_IF(!(static_cast<i32>(r[V0]) < static_cast<i32>(r[V1])), 0x8010241C);
    NOT_TAKEN(0x80102418)
        STORE16(r[A0] + kLayerY, r[V1]);
    LABEL(0x8010241C)
        RUN(7);
        RETURN();
    ROUTINE_END
}

// camera_clamp_slope3 (y-mode 1): x clamped, y = x / 3 + the slope base (the quotient as the
// high word of x * 0x55555556, one more for a negative x); HI and LO keep the product.
GAME_ROUTINE(kCameraClampSlope3, 30, CLAMP_X_STARTS(0x8010244C, 0x80102454, 0x80102464, 0x80102468))
{
    ROUTINE_BEGIN
        CLAMP_X(0x8010244C, 0x80102454, 0x80102464, 0x80102468)
        r[V0] = LOAD16S(r[A0] + kLayerX);
        RUN(2);
        r[T0] = 0x55555556;
        MULT(r[V0], r[T0]);
        RUN(1);
        r[V0] = static_cast<u32>(static_cast<i32>(r[V0]) >> 31);
        r[V1] = MFHI();
        RUN(1);
        r[V1] -= r[V0];
        r[T0] = LOAD16U(r[A0] + kLayerSlopeBase);
        RUN(9);
        STORE16(r[A0] + kLayerY, r[V1] + r[T0]);
        RETURN();
    ROUTINE_END
}

// camera_clamp_slope4 (y-mode 3): x clamped, y = x / 4 + the slope base (3 added to a
// negative x before the shift).
GAME_ROUTINE(kCameraClampSlope4, 26, CLAMP_X_STARTS(0x801024C4, 0x801024CC, 0x801024DC, 0x801024E0))
{
    ROUTINE_BEGIN
        CLAMP_X(0x801024C4, 0x801024CC, 0x801024DC, 0x801024E0)
        r[V0] = LOAD16S(r[A0] + kLayerX);
        RUN(4);
        r[V0] = static_cast<u32>(static_cast<i32>(r[V0]) / 4);
        r[T0] = LOAD16U(r[A0] + kLayerSlopeBase);
        RUN(7);
        STORE16(r[A0] + kLayerY, r[V0] + r[T0]);
        RETURN();
    ROUTINE_END
}

#undef CLAMP_X
#undef CLAMP_X_STARTS
