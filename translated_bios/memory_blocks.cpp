// The byte-wise memory block routines: forward copy, overlap-safe move, three-way compare
// and fill. Every byte goes through the bus, so any guest address works, I/O space included. Counts are unsigned and unchecked:
// a count larger than the blocks walks on through the address space, one charged pass per
// byte, as it does on the console.
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

// Copy: v0 = a0; byte i of the source to byte i of the destination in ascending order (v1
// = i), so a destination just above the source repeats its first bytes.
BIOS_ROUTINE(VireZAZI, 1FC085D8, 11, 0xBFC085E0, 0xBFC085E8, 0xBFC085F0)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = r[A0];
        r[V1] = 0;
    RESUME(0xBFC085E0)
        RUN(2);
        GOTO_IF(r[V1] != r[A2], 0xBFC085F0);
    RESUME(0xBFC085E8)
        RUN(2);
        RETURN();
    RESUME(0xBFC085F0)
        RUN(1);
        r[T0] = LOAD8U(r[A1] + r[V1]);
        RUN(1);
        STORE8(r[A0] + r[V1], r[T0]);
        RUN(1);
        r[V1] += 1;
        GOTO(0xBFC085E0);
    ROUTINE_END
}

// Move: forward when the destination lies below the source, backward from the ends when
// above (t1 = the source's end, a1 and a0 step down from the ends while the source end
// minus a1 is below the count), nothing when they are equal; v0 = the destination.
BIOS_ROUTINE(VireZAZI, 1FC08604, 28, 0xBFC08610, 0xBFC0861C, 0xBFC08624, 0xBFC08634, 0xBFC0863C, 0xBFC0864C,
             0xBFC08654, 0xBFC0865C, 0xBFC08664, label(0xBFC0866C))
{
    ROUTINE_BEGIN
        RUN(3);
        r[V0] = r[A0];
        r[T0] = r[A0] < r[A1] ? 1 : 0;
        GOTO_IF(r[T0] != 0, 0xBFC0864C);
    RESUME(0xBFC08610)
        RUN(3);
        r[T1] = r[A1] + r[A2];
        GOTO_IF(r[A0] == r[A1], 0xBFC08664);
    RESUME(0xBFC0861C)
        RUN(2);
        r[A1] = r[T1];
        r[A0] += r[A2];
    RESUME(0xBFC08624)
        RUN(4);
        r[T0] = r[T1] - r[A1] < r[A2] ? 1 : 0;
        GOTO_IF(r[T0] == 0, 0xBFC08664);
    RESUME(0xBFC08634)
        RUN(2);
        r[A1] -= 1;
        r[A0] -= 1;
    RESUME(0xBFC0863C)
        r[T2] = LOAD8U(r[A1]);
        RUN(1);
        STORE8(r[A0], r[T2]);
        RUN(1);
        GOTO(0xBFC08624);
    RESUME(0xBFC0864C)
        RUN(2);
        r[T0] = 0;
    RESUME(0xBFC08654)
        RUN(2);
        GOTO_IF(r[T0] == r[A2], 0xBFC08664);
    RESUME(0xBFC0865C)
        r[T2] = LOAD8U(r[A1] + r[T0]);
        STORE8(r[A0] + r[T0], r[T2]);
        r[T0] += 1;
        GOTO(0xBFC08654);
    RESUME(0xBFC08664)
        RUN(2);
        RETURN();
    LABEL(0xBFC0866C)
        // The two words after the return's delay slot: no path runs them.
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Compare: bytes zero-extended at a0 + i and a1 + i (t0 = i); -1, 1 or 0.
BIOS_ROUTINE(VireZAZI, 1FC08674, 20, 0xBFC08678, 0xBFC08680, 0xBFC08688, 0xBFC086A4, 0xBFC086AC, 0xBFC086B4,
             0xBFC086BC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[T0] = 0;
    RESUME(0xBFC08678)
        RUN(2);
        GOTO_IF(r[T0] == r[A2], 0xBFC086BC);
    RESUME(0xBFC08680)
        RUN(2);
        r[T1] = r[A0] + r[T0];
        r[T2] = r[A1] + r[T0];
    RESUME(0xBFC08688)
        r[V1] = LOAD8U(r[T1]);
        r[T3] = LOAD8U(r[T2]);
        RUN(5);
        r[T4] = r[V1] < r[T3] ? 1 : 0;
        r[T5] = r[T3] < r[V1] ? 1 : 0;
        GOTO_IF(r[T4] != 0, 0xBFC086B4);
    RESUME(0xBFC086A4)
        RUN(2);
        r[T0] += 1;
        GOTO_IF(r[T5] == 0, 0xBFC08678);
    RESUME(0xBFC086AC)
        RUN(2);
        r[V0] = 1;
        RETURN();
    RESUME(0xBFC086B4)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        RETURN();
    RESUME(0xBFC086BC)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// Fill: the low byte of a1 at every address from a0 up to a0 + a2 (32-bit wrap; a2 holds
// the end, a0 walks); v0 = the destination.
BIOS_ROUTINE(VireZAZI, 1FC086C4, 9, 0xBFC086D0, 0xBFC086D8, 0xBFC086E0)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V0] = r[A0];
        r[A2] = r[A0] + r[A2];
    RESUME(0xBFC086D0)
        RUN(2);
        GOTO_IF(r[A0] != r[A2], 0xBFC086E0);
    RESUME(0xBFC086D8)
        RUN(2);
        RETURN();
    RESUME(0xBFC086E0)
        STORE8(r[A0], r[A1]);
        RUN(1);
        r[A0] += 1;
        GOTO(0xBFC086D0);
    ROUTINE_END
}
