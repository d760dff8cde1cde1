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

i32 sv(u32 v)
{
    return static_cast<i32>(v);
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

// camera_follow's limits. v0 holds the limit and v1 its target (both as loaded, sign-extended),
// t4/t5 the proposal, t6/t7 the player's dx/dy, t8 1 in y-mode 2. `dir` is +1 for a maximum,
// -1 for a minimum. Each rule that changes the limit stores it (its low 16 bits), and the
// next rule that reads it loads it again, so every sum is kept to 16 bits.
//
// The first test (to `next` at the target) and, on the way that moves it, whether it opens
// (else to `closing`); an opening limit's step: 2 in the branch's delay slot, 6 more in y-mode
// 2, stored.
#define LIMIT_OPENS(field, target, dir, test, opens, step, locked, stored, closing, next)                     \
    LABEL(test)                                                                                                \
        r[V0] = LOAD16S(r[A0] + (field));                                                                      \
        r[V1] = LOAD16S(r[A0] + (target));                                                                     \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] == r[V1], next);                                                                         \
    NOT_TAKEN(opens)                                                                                           \
        RUN(3);                                                                                                \
        GOTO_IF(!((dir) * (sv(r[V1]) - sv(r[V0])) > 0), closing);                                              \
    NOT_TAKEN(step)                                                                                            \
        RUN(2);                                                                                                \
        r[V0] += static_cast<u32>((dir) * 2);                                                                  \
        GOTO_IF(r[T8] == 0, stored);                                                                           \
    NOT_TAKEN(locked)                                                                                          \
        RUN(1);                                                                                                \
        r[V0] += static_cast<u32>((dir) * 6);                                                                  \
    LABEL(stored)                                                                                              \
        STORE16(r[A0] + (field), r[V0]);

// The player's movement on the limit's axis (d) added, the limit loaded again first.
#define LIMIT_ADD_SPEED(field, d)                                                                              \
        r[V0] = LOAD16S(r[A0] + (field));                                                                      \
        RUN(2);                                                                                                \
        r[V0] += r[d];                                                                                         \
        STORE16(r[A0] + (field), r[V0]);

// A closing limit: first down to the proposal (pos) when the camera is inside it, then the
// step (2, or 8 in y-mode 2), the player's movement toward the middle unless in y-mode 2, and
// never past the target. It falls through into `next`.
#define LIMIT_CLOSES(field, pos, d, dir, closing, to_camera, step, locked, stored, not_locked, speed, clamp,     \
                     to_target, next)                                                                          \
    LABEL(closing)                                                                                             \
        RUN(3);                                                                                                \
        GOTO_IF(!((dir) * (sv(r[V0]) - sv(r[pos])) > 0), step);                                                \
    NOT_TAKEN(to_camera)                                                                                       \
        STORE16(r[A0] + (field), r[pos]);                                                                      \
    LABEL(step)                                                                                                \
        r[V0] = LOAD16S(r[A0] + (field));                                                                      \
        RUN(3);                                                                                                \
        r[V0] -= static_cast<u32>((dir) * 2);                                                                  \
        GOTO_IF(r[T8] == 0, stored);                                                                           \
    NOT_TAKEN(locked)                                                                                          \
        RUN(1);                                                                                                \
        r[V0] -= static_cast<u32>((dir) * 6);                                                                  \
    LABEL(stored)                                                                                              \
        STORE16(r[A0] + (field), r[V0]);                                                                       \
        RUN(2);                                                                                                \
        GOTO_IF(!((dir) * sv(r[d]) < 0), clamp);                                                               \
    NOT_TAKEN(not_locked)                                                                                      \
        RUN(2);                                                                                                \
        GOTO_IF(r[T8] != 0, clamp);                                                                            \
    NOT_TAKEN(speed)                                                                                           \
        LIMIT_ADD_SPEED(field, d)                                                                              \
    LABEL(clamp)                                                                                               \
        r[V0] = LOAD16S(r[A0] + (field));                                                                      \
        RUN(4);                                                                                                \
        GOTO_IF(!((dir) * (sv(r[V0]) - sv(r[V1])) < 0), next);                                                 \
    NOT_TAKEN(to_target)                                                                                       \
        STORE16(r[A0] + (field), r[V1]);

// An x limit opening: the step, the player's speed outward unless in y-mode 2, the target at
// most; then, unless in y-mode 2, the target at once when the camera is off the limit.
#define X_LIMIT(field, target, dir, a00, a05, a08, a10, a11, a14, a16, a20, a25, a27, a29, a34, a36, a39, a40,  \
                a44, a45, a48, a50, a54, a59, next)                                                            \
    LIMIT_OPENS(field, target, dir, a00, a05, a08, a10, a11, a36, next)                                        \
        RUN(2);                                                                                                \
        GOTO_IF(!((dir) * sv(r[T6]) > 0), a20);                                                                \
    NOT_TAKEN(a14)                                                                                             \
        RUN(2);                                                                                                \
        GOTO_IF(r[T8] != 0, a20);                                                                              \
    NOT_TAKEN(a16)                                                                                             \
        LIMIT_ADD_SPEED(field, T6)                                                                             \
    LABEL(a20)                                                                                                 \
        r[V0] = LOAD16S(r[A0] + (field));                                                                      \
        RUN(4);                                                                                                \
        GOTO_IF(!((dir) * (sv(r[V0]) - sv(r[V1])) > 0), a27);                                                  \
    NOT_TAKEN(a25)                                                                                             \
        RUN(1);                                                                                                \
        STORE16(r[A0] + (field), r[V1]);                                                                       \
        GOTO(next);                                                                                            \
    LABEL(a27)                                                                                                 \
        RUN(2);                                                                                                \
        GOTO_IF(r[T8] != 0, next);                                                                             \
    NOT_TAKEN(a29)                                                                                             \
        r[V0] = LOAD16S(r[A0] + (field));                                                                      \
        RUN(4);                                                                                                \
        GOTO_IF(!((dir) * (sv(r[V0]) - sv(r[T4])) > 0), next);                                                 \
    NOT_TAKEN(a34)                                                                                             \
        RUN(1);                                                                                                \
        STORE16(r[A0] + (field), r[V1]);                                                                       \
        GOTO(next);                                                                                            \
    LIMIT_CLOSES(field, T4, T6, dir, a36, a39, a40, a44, a45, a48, a50, a54, a59, next)

#define X_LIMIT_STARTS(a00, a05, a08, a10, a11, a14, a16, a20, a25, a27, a29, a34, a36, a39, a40, a44, a45, a48,  \
                       a50, a54, a59)                                                                          \
    label(a00), not_taken(a05), not_taken(a08), not_taken(a10), label(a11), not_taken(a14), not_taken(a16),      \
        label(a20), not_taken(a25), label(a27), not_taken(a29), not_taken(a34), label(a36), not_taken(a39),      \
        label(a40), not_taken(a44), label(a45), not_taken(a48), not_taken(a50), label(a54), not_taken(a59)

// A y limit opening: the step, the player's speed outward whatever the y-mode; then the target
// when passed, or at once when the camera is off the limit, whatever the y-mode.
#define Y_LIMIT(field, target, dir, a00, a05, a08, a10, a11, a14, a18, a23, a26, a28, a31, a32, a36, a37, a40,  \
                a42, a46, a51, next)                                                                           \
    LIMIT_OPENS(field, target, dir, a00, a05, a08, a10, a11, a28, next)                                        \
        RUN(2);                                                                                                \
        GOTO_IF(!((dir) * sv(r[T7]) > 0), a18);                                                                \
    NOT_TAKEN(a14)                                                                                             \
        LIMIT_ADD_SPEED(field, T7)                                                                             \
    LABEL(a18)                                                                                                 \
        r[V0] = LOAD16S(r[A0] + (field));                                                                      \
        RUN(4);                                                                                                \
        GOTO_IF((dir) * (sv(r[V0]) - sv(r[V1])) > 0, a26);                                                     \
    NOT_TAKEN(a23)                                                                                             \
        RUN(3);                                                                                                \
        GOTO_IF(!((dir) * (sv(r[V0]) - sv(r[T5])) > 0), next);                                                 \
    LABEL(a26)                                                                                                 \
        RUN(1);                                                                                                \
        STORE16(r[A0] + (field), r[V1]);                                                                       \
        GOTO(next);                                                                                            \
    LIMIT_CLOSES(field, T5, T7, dir, a28, a31, a32, a36, a37, a40, a42, a46, a51, next)

#define Y_LIMIT_STARTS(a00, a05, a08, a10, a11, a14, a18, a23, a26, a28, a31, a32, a36, a37, a40, a42, a46, a51)  \
    label(a00), not_taken(a05), not_taken(a08), not_taken(a10), label(a11), not_taken(a14), label(a18),          \
        not_taken(a23), label(a26), label(a28), not_taken(a31), label(a32), not_taken(a36), label(a37),          \
        not_taken(a40), not_taken(a42), label(a46), not_taken(a51)

// camera_follow: the four current limits (x max, x min, y max, y min, in that order) moved
// toward their targets, 8 pixels a frame in y-mode 2 and 2 otherwise. 192-byte frame, unused.
GAME_ROUTINE(kCameraFollow, 237,
             X_LIMIT_STARTS(0x80102030, 0x80102044, 0x80102050, 0x80102058, 0x8010205C, 0x80102068, 0x80102070,
                            0x80102080, 0x80102094, 0x8010209C, 0x801020A4, 0x801020B8, 0x801020C0, 0x801020CC,
                            0x801020D0, 0x801020E0, 0x801020E4, 0x801020F0, 0x801020F8, 0x80102108, 0x8010211C),
             X_LIMIT_STARTS(0x80102120, 0x80102134, 0x80102140, 0x80102148, 0x8010214C, 0x80102158, 0x80102160,
                            0x80102170, 0x80102184, 0x8010218C, 0x80102194, 0x801021A8, 0x801021B0, 0x801021BC,
                            0x801021C0, 0x801021D0, 0x801021D4, 0x801021E0, 0x801021E8, 0x801021F8, 0x8010220C),
             Y_LIMIT_STARTS(0x80102210, 0x80102224, 0x80102230, 0x80102238, 0x8010223C, 0x80102248, 0x80102258,
                            0x8010226C, 0x80102278, 0x80102280, 0x8010228C, 0x80102290, 0x801022A0, 0x801022A4,
                            0x801022B0, 0x801022B8, 0x801022C8, 0x801022DC),
             Y_LIMIT_STARTS(0x801022E0, 0x801022F4, 0x80102300, 0x80102308, 0x8010230C, 0x80102318, 0x80102328,
                            0x8010233C, 0x80102348, 0x80102350, 0x8010235C, 0x80102360, 0x80102370, 0x80102374,
                            0x80102380, 0x80102388, 0x80102398, 0x801023AC),
             label(0x801023B0))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 192;
        r[V0] = LOAD8U(r[A0] + kLayerYMode);
        RUN(1);
        r[T6] = LOAD16S(kPlayerFrameDx);
        RUN(1);
        r[T7] = LOAD16S(kPlayerFrameDy);
        r[T4] = LOAD16S(r[A0] + kLayerX);
        r[T5] = LOAD16S(r[A0] + kLayerY);
        RUN(2);
        r[T8] = r[V0] == 2 ? 1 : 0;
    X_LIMIT(kLayerXMax, kLayerTargetXMax, 1, 0x80102030, 0x80102044, 0x80102050, 0x80102058, 0x8010205C, 0x80102068,
            0x80102070, 0x80102080, 0x80102094, 0x8010209C, 0x801020A4, 0x801020B8, 0x801020C0, 0x801020CC,
            0x801020D0, 0x801020E0, 0x801020E4, 0x801020F0, 0x801020F8, 0x80102108, 0x8010211C, 0x80102120)
    X_LIMIT(kLayerXMin, kLayerTargetXMin, -1, 0x80102120, 0x80102134, 0x80102140, 0x80102148, 0x8010214C, 0x80102158,
            0x80102160, 0x80102170, 0x80102184, 0x8010218C, 0x80102194, 0x801021A8, 0x801021B0, 0x801021BC,
            0x801021C0, 0x801021D0, 0x801021D4, 0x801021E0, 0x801021E8, 0x801021F8, 0x8010220C, 0x80102210)
    Y_LIMIT(kLayerYMax, kLayerTargetYMax, 1, 0x80102210, 0x80102224, 0x80102230, 0x80102238, 0x8010223C, 0x80102248,
            0x80102258, 0x8010226C, 0x80102278, 0x80102280, 0x8010228C, 0x80102290, 0x801022A0, 0x801022A4,
            0x801022B0, 0x801022B8, 0x801022C8, 0x801022DC, 0x801022E0)
    Y_LIMIT(kLayerYMin, kLayerTargetYMin, -1, 0x801022E0, 0x801022F4, 0x80102300, 0x80102308, 0x8010230C, 0x80102318,
            0x80102328, 0x8010233C, 0x80102348, 0x80102350, 0x8010235C, 0x80102360, 0x80102370, 0x80102374,
            0x80102380, 0x80102388, 0x80102398, 0x801023AC, 0x801023B0)
    LABEL(0x801023B0)
        RUN(3);
        r[SP] += 192;
        RETURN();
    ROUTINE_END
}

#undef LIMIT_OPENS
#undef LIMIT_ADD_SPEED
#undef LIMIT_CLOSES
#undef X_LIMIT
#undef X_LIMIT_STARTS
#undef Y_LIMIT
#undef Y_LIMIT_STARTS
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
