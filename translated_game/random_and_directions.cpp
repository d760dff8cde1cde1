// The game's random numbers and 8-bit directions (256 to the turn, clockwise from straight
// up: 0 up, 64 right, 128 down, 192 left): the generator on `rng_state`, the direction from
// one point to another by octant and quotient, the same between two objects, and a velocity
// from a speed and a direction through the quarter-sine table.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"

using namespace kit;
using namespace game;

// rng_next: t = (3s mod 2^32) >> 16; the new state has t in its high half and the low half of
// s + t in its low half; v0 = that low half, signed.
GAME_ROUTINE(kRngNext, 18)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V1] = LOAD32(kRngState);
        RUN(10);
        r[V0] = (3 * r[V1]) >> 16;
        r[V1] = (r[V0] << 16) | ((r[V1] + r[V0]) & 0xFFFF);
        STORE32(kRngState, r[V1]);
        RUN(5);
        r[V0] = sext16(r[V1]);
        RETURN();
    ROUTINE_END
}

// An octant's quotient (32 x num) / den, a signed division (the compiler's checks around it
// never met: no divisor is 0), then `rest` instructions that form the direction from it.
#define OCTANT(num, den, rest, DIRECTION)                                                                      \
    RUN(1);                                                                                                    \
    DIV(r[num] << 5, r[den]);                                                                                  \
    RUN(10);                                                                                                   \
    r[V0] = MFLO();                                                                                            \
    RUN(rest);                                                                                                 \
    r[V0] = DIRECTION;                                                                                         \
    GOTO(0x801050DC)

// direction_to: (a0, a1) to (a2, a3), each the low half signed. The case by two compares (x
// first), its two differences truncated to 16 bits (t1 horizontal, t2 vertical), then its
// tests in order; the result's low 8 bits.
GAME_ROUTINE(kDirectionTo, 205, not_taken(0x80104DE4), not_taken(0x80104DF0), not_taken(0x80104E18),
             not_taken(0x80104E20), not_taken(0x80104E28), not_taken(0x80104E34), label(0x80104E70), label(0x80104EB0),
             not_taken(0x80104ED8), not_taken(0x80104EE0), not_taken(0x80104EEC), label(0x80104F2C), label(0x80104F68),
             not_taken(0x80104F74), not_taken(0x80104F9C), not_taken(0x80104FA4), not_taken(0x80104FB0),
             label(0x80104FEC), label(0x8010502C), not_taken(0x80105054), not_taken(0x80105060), label(0x801050A0),
             label(0x801050DC))
{
    ROUTINE_BEGIN
        RUN(13);
        r[A0] = sext16(r[A0]);
        r[A1] = sext16(r[A1]);
        r[A2] = sext16(r[A2]);
        r[A3] = sext16(r[A3]);
        GOTO_IF(signed_less(r[A2], r[A0]), 0x80104F68);
    NOT_TAKEN(0x80104DE4)
        RUN(3);
        GOTO_IF(signed_less(r[A1], r[A3]), 0x80104EB0);
    NOT_TAKEN(0x80104DF0)
        // A: up and right, the axes included.
        RUN(10);
        r[T1] = sext16(r[A2] - r[A0]);
        r[T2] = sext16(r[A1] - r[A3]);
        r[V0] = 0;
        GOTO_IF(r[T1] == 0, 0x801050DC);
    NOT_TAKEN(0x80104E18)
        RUN(2);
        r[V0] = 64;
        GOTO_IF(r[T2] == 0, 0x801050DC);
    NOT_TAKEN(0x80104E20)
        RUN(2);
        r[V0] = 32;
        GOTO_IF(r[T1] == r[T2], 0x801050DC);
    NOT_TAKEN(0x80104E28)
        RUN(3);
        GOTO_IF(!signed_less(r[T1], r[T2]), 0x80104E70);
    NOT_TAKEN(0x80104E34)
        OCTANT(T1, T2, 2, r[V0]);
    LABEL(0x80104E70)
        OCTANT(T2, T1, 3, 64 - r[V0]);
    LABEL(0x80104EB0)
        // B: down and right.
        RUN(10);
        r[T1] = sext16(r[A2] - r[A0]);
        r[T2] = sext16(r[A3] - r[A1]);
        r[V0] = 128;
        GOTO_IF(r[T1] == 0, 0x801050DC);
    NOT_TAKEN(0x80104ED8)
        RUN(2);
        r[V0] = 96;
        GOTO_IF(r[T1] == r[T2], 0x801050DC);
    NOT_TAKEN(0x80104EE0)
        RUN(3);
        GOTO_IF(!signed_less(r[T1], r[T2]), 0x80104F2C);
    NOT_TAKEN(0x80104EEC)
        OCTANT(T1, T2, 3, 128 - r[V0]);
    LABEL(0x80104F2C)
        OCTANT(T2, T1, 2, 64 + r[V0]);
    LABEL(0x80104F68)
        RUN(3);
        GOTO_IF(signed_less(r[A3], r[A1]), 0x8010502C);
    NOT_TAKEN(0x80104F74)
        // C: down and left.
        RUN(10);
        r[T1] = sext16(r[A0] - r[A2]);
        r[T2] = sext16(r[A3] - r[A1]);
        r[V0] = 192;
        GOTO_IF(r[T2] == 0, 0x801050DC);
    NOT_TAKEN(0x80104F9C)
        RUN(2);
        r[V0] = 160;
        GOTO_IF(r[T1] == r[T2], 0x801050DC);
    NOT_TAKEN(0x80104FA4)
        RUN(3);
        GOTO_IF(!signed_less(r[T1], r[T2]), 0x80104FEC);
    NOT_TAKEN(0x80104FB0)
        OCTANT(T1, T2, 2, 128 + r[V0]);
    LABEL(0x80104FEC)
        OCTANT(T2, T1, 3, 192 - r[V0]);
    LABEL(0x8010502C)
        // D: up and left.
        RUN(10);
        r[T1] = sext16(r[A0] - r[A2]);
        r[T2] = sext16(r[A1] - r[A3]);
        r[V0] = 224;
        GOTO_IF(r[T1] == r[T2], 0x801050DC);
    NOT_TAKEN(0x80105054)
        RUN(3);
        GOTO_IF(!signed_less(r[T1], r[T2]), 0x801050A0);
    NOT_TAKEN(0x80105060)
        OCTANT(T1, T2, 3, 256 - r[V0]);
    LABEL(0x801050A0)
        OCTANT(T2, T1, 2, 192 + r[V0]);
    LABEL(0x801050DC)
        RUN(2);
        r[V0] &= 0xFF;
        RETURN();
    ROUTINE_END
}

// obj_direction_to: from the first object's whole-pixel x and y to the second's. 24-byte
// frame, ra at +16.
GAME_ROUTINE(kObjDirectionTo, 15, 0x8010510C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        r[T0] = LOAD16S(r[A0] + kObjXPixel);
        r[T1] = LOAD16S(r[A0] + kObjYPixel);
        r[A2] = LOAD16S(r[A1] + kObjXPixel);
        r[A3] = LOAD16S(r[A1] + kObjYPixel);
        RUN(4);
        r[A0] = r[T0];
        r[A1] = r[T1];
        CALL(kDirectionTo, 0x8010510C);
    RESUME(0x8010510C)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(4);
        r[V0] &= 0xFF;
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// One velocity component of obj_set_velocity_dir from the direction in a2 (the index i in
// t0): the table entry at 64 - i when bit 6 is set, times the speed (unsigned) >> 7, negated
// when bit 7 is set, stored at `field`.
#define VELOCITY_INDEX()                                                                                       \
    RUN(2);                                                                                                    \
    r[V1] = 64 - r[T0]
#define VELOCITY_MAGNITUDE(negate, stored)                                                                     \
    RUN(3);                                                                                                    \
    r[V1] = LOAD16U(kQuarterSineTable + 2 * r[V1]);                                                            \
    RUN(1);                                                                                                    \
    MULTU(r[V1], r[A1]);                                                                                       \
    RUN(2);                                                                                                    \
    r[V1] = MFLO() >> 7;                                                                                       \
    RUN(4);                                                                                                    \
    GOTO_IF((r[A2] & 0x80) == 0, stored);                                                                      \
    NOT_TAKEN(negate)                                                                                          \
        RUN(1);                                                                                                \
        r[V1] = 0 - r[V1];

// obj_set_velocity_dir: vx = speed x sin(d), vy = speed x cos(d) (d + 64 for the second), in
// the table's scale over 128; vx stored first.
GAME_ROUTINE(kObjSetVelocityDir, 46, not_taken(0x8010513C), label(0x80105144), not_taken(0x80105178), label(0x8010517C),
             not_taken(0x80105190), label(0x80105198), not_taken(0x801051CC), label(0x801051D0))
{
    ROUTINE_BEGIN
        RUN(7);
        r[A1] &= 0xFFFF;
        r[T0] = r[A2] & 63;
        r[V1] = r[T0];
        GOTO_IF((r[A2] & 0x40) == 0, 0x80105144);
    NOT_TAKEN(0x8010513C)
        VELOCITY_INDEX();
    LABEL(0x80105144)
        VELOCITY_MAGNITUDE(0x80105178, 0x8010517C)
    LABEL(0x8010517C)
        STORE32(r[A0] + kObjVx, r[V1]);
        RUN(4);
        r[A2] += 64;
        r[V1] = r[T0];
        GOTO_IF((r[A2] & 0x40) == 0, 0x80105198);
    NOT_TAKEN(0x80105190)
        VELOCITY_INDEX();
    LABEL(0x80105198)
        VELOCITY_MAGNITUDE(0x801051CC, 0x801051D0)
    LABEL(0x801051D0)
        RUN(1);
        STORE32(r[A0] + kObjVy, r[V1]);
        RETURN();
    ROUTINE_END
}
