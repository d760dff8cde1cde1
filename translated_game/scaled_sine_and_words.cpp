// A multiplier times the sine of an 8-bit direction from the quarter-wave table, with an
// optional compression of the table index, and a 32-bit word stored and loaded one byte at a
// time, low byte first, at any address.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

// sin_scaled: idx = the direction's low 6 bits, mirrored (64 - q) in the second and fourth
// quarters; an index scale s (a2's signed low byte) makes it (idx x (64 - s)) >> 6, shifted
// logically; the entry negated for directions 0-127, times 2 x the signed low half of a1.
// HI and LO keep the last product.
GAME_ROUTINE(kSinScaled, 29, not_taken(0x80109908), label(0x80109920))
{
    ROUTINE_BEGIN
        RUN(8);
        r[V1] = r[A0] & 0x3F;
        if (r[A0] & 0x40)
            r[V1] = 64 - r[V1];
        r[A2] = sext8(r[A2] & 0xFF);
        GOTO_IF(r[A2] == 0, 0x80109920);
    NOT_TAKEN(0x80109908)
        RUN(2);
        r[T0] = 64 - r[A2];
        r[V1] &= 0xFF;
        MULT(r[V1], r[T0]);
        RUN(1);
        r[V1] = MFLO();
        RUN(1);
        r[V1] >>= 6;
    LABEL(0x80109920)
        RUN(4);
        r[V1] = kQuarterSineTable + 2 * (r[V1] & 0xFF);
        r[V1] = LOAD16U(r[V1]);
        RUN(6);
        if (!(r[A0] & 0x80))
            r[V1] = 0 - r[V1];
        r[A1] = sra32(r[A1] << 16, 15);
        MULT(r[V1], r[A1]);
        r[V0] = MFLO();
        RUN(2);
        RETURN();
    ROUTINE_END
}

// word_store_le: bytes 0 to 3 of a0 at a1 to a1 + 3, in ascending order.
GAME_ROUTINE(kWordStoreLe, 10)
{
    ROUTINE_BEGIN
        STORE8(r[A1], r[A0]);
        RUN(2);
        STORE8(r[A1] + 1, r[A0] >> 8);
        RUN(2);
        STORE8(r[A1] + 2, r[A0] >> 16);
        RUN(2);
        STORE8(r[A1] + 3, r[A0] >> 24);
        RETURN();
    ROUTINE_END
}

// word_load_le: the bytes at a0 to a0 + 3, unsigned, byte 0 lowest.
GAME_ROUTINE(kWordLoadLe, 13)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0]);
        r[V1] = LOAD8U(r[A0] + 1);
        r[A1] = LOAD8U(r[A0] + 2);
        r[A2] = LOAD8U(r[A0] + 3);
        RUN(9);
        r[V0] |= r[V1] << 8 | r[A1] << 16 | r[A2] << 24;
        RETURN();
    ROUTINE_END
}
