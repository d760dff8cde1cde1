// Movement in 16.16 fixed point, one step a frame: the velocity added to the position,
// optionally after the acceleration was added to the velocity (the step then uses the new
// velocity). Vertical velocity and acceleration count upward while screen y grows downward,
// so vy is subtracted from y and ay from vy. All sums wrap at 32 bits. Also the horizontal
// proximity test of two objects.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"

using namespace kit;
using namespace game;

// obj_move: x += vx, y -= vy; x stored first.
GAME_ROUTINE(kObjMove, 9)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0] + kObjX);
        r[V1] = LOAD32(r[A0] + kObjVx);
        r[A1] = LOAD32(r[A0] + kObjY);
        r[A2] = LOAD32(r[A0] + kObjVy);
        RUN(2);
        STORE32(r[A0] + kObjX, r[V0] + r[V1]);
        RUN(1);
        STORE32(r[A0] + kObjY, r[A1] - r[A2]);
        RETURN();
    ROUTINE_END
}

// obj_move_accel: vx += ax, vy -= ay, then the move with the new velocities; vx, vy, x, y.
GAME_ROUTINE(kObjMoveAccel, 17)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0] + kObjVx);
        r[V1] = LOAD32(r[A0] + kObjAx);
        r[A1] = LOAD32(r[A0] + kObjVy);
        r[A2] = LOAD32(r[A0] + kObjAy);
        RUN(3);
        r[V0] += r[V1];
        r[A1] -= r[A2];
        STORE32(r[A0] + kObjVx, r[V0]);
        STORE32(r[A0] + kObjVy, r[A1]);
        r[V1] = LOAD32(r[A0] + kObjX);
        r[A2] = LOAD32(r[A0] + kObjY);
        RUN(3);
        STORE32(r[A0] + kObjX, r[V1] + r[V0]);
        RUN(1);
        STORE32(r[A0] + kObjY, r[A2] - r[A1]);
        RETURN();
    ROUTINE_END
}

// obj_move_accel_x: vx += ax, then x with the new vx and y with vy as it is (not written);
// vx, y, x.
GAME_ROUTINE(kObjMoveAccelX, 12)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0] + kObjVx);
        r[V1] = LOAD32(r[A0] + kObjAx);
        r[A1] = LOAD32(r[A0] + kObjX);
        r[A2] = LOAD32(r[A0] + kObjY);
        r[A3] = LOAD32(r[A0] + kObjVy);
        RUN(1);
        r[V0] += r[V1];
        STORE32(r[A0] + kObjVx, r[V0]);
        RUN(1);
        STORE32(r[A0] + kObjY, r[A2] - r[A3]);
        RUN(2);
        STORE32(r[A0] + kObjX, r[A1] + r[V0]);
        RETURN();
    ROUTINE_END
}

// obj_move_gravity: vy -= ay, then x += vx and y -= the new vy; vy, x, y.
GAME_ROUTINE(kObjMoveGravity, 13)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0] + kObjVy);
        r[V1] = LOAD32(r[A0] + kObjAy);
        r[A1] = LOAD32(r[A0] + kObjX);
        r[A2] = LOAD32(r[A0] + kObjVx);
        r[A3] = LOAD32(r[A0] + kObjY);
        RUN(1);
        r[V0] -= r[V1];
        STORE32(r[A0] + kObjVy, r[V0]);
        RUN(1);
        STORE32(r[A0] + kObjX, r[A1] + r[A2]);
        RUN(3);
        STORE32(r[A0] + kObjY, r[A3] - r[V0]);
        RETURN();
    ROUTINE_END
}

// obj_move_x and obj_move_y: one axis.
GAME_ROUTINE(kObjMoveX, 6)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0] + kObjX);
        r[V1] = LOAD32(r[A0] + kObjVx);
        RUN(3);
        STORE32(r[A0] + kObjX, r[V0] + r[V1]);
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kObjMoveY, 6)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0] + kObjY);
        r[V1] = LOAD32(r[A0] + kObjVy);
        RUN(3);
        STORE32(r[A0] + kObjY, r[V0] - r[V1]);
        RETURN();
    ROUTINE_END
}

// obj_near_x: the distance of the two whole-pixel x halves (unsigned, subtracted, negated when
// bit 15 is set) against a2, both as signed 16-bit values: 1 when strictly smaller.
GAME_ROUTINE(kObjNearX, 14, not_taken(0x80104D4C), label(0x80104D50))
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[A0] + kObjXPixel);
        r[V1] = LOAD16U(r[A1] + kObjXPixel);
        RUN(5);
        r[V0] -= r[V1];
        r[A2] <<= 16;
        GOTO_IF((r[V0] & 0x8000) == 0, 0x80104D50);
    NOT_TAKEN(0x80104D4C)
        RUN(1);
        r[V0] = 0 - r[V0];
    LABEL(0x80104D50)
        RUN(6);
        r[A2] = sra32(r[A2], 16);
        r[V0] = static_cast<i32>(sext16(r[V0])) < static_cast<i32>(r[A2]) ? 1 : 0;
        RETURN();
    ROUTINE_END
}
