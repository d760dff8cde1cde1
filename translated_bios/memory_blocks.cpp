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
        k.run(2);
        r[V0] = r[A0];
        r[V1] = 0;
    RESUME(0xBFC085E0)
        k.run(2);
        if (r[V1] != r[A2])
            GOTO(0xBFC085F0);
    RESUME(0xBFC085E8)
        k.run(2);
        RETURN();
    RESUME(0xBFC085F0)
        k.run(1);
        r[T0] = k.load8u(r[A1] + r[V1]);
        k.run(1);
        k.store8(r[A0] + r[V1], r[T0]);
        k.run(1);
        r[V1] += 1;
        GOTO(0xBFC085E0);
    ROUTINE_END
}

// Move: forward when the destination lies below the source, backward from the ends when
// above (t1 = the source's end, a1 and a0 step down from the ends while the source end
// minus a1 is below the count), nothing when they are equal; v0 = the destination.
BIOS_ROUTINE(VireZAZI, 1FC08604, 28, 0xBFC08610, 0xBFC0861C, 0xBFC08624, 0xBFC08634, 0xBFC0863C, 0xBFC0864C,
             0xBFC08654, 0xBFC0865C, 0xBFC08664)
{
    ROUTINE_BEGIN
        k.run(3);
        r[V0] = r[A0];
        r[T0] = r[A0] < r[A1] ? 1 : 0;
        if (r[T0] != 0)
            GOTO(0xBFC0864C);
    RESUME(0xBFC08610)
        k.run(3);
        r[T1] = r[A1] + r[A2];
        if (r[A0] == r[A1])
            GOTO(0xBFC08664);
    RESUME(0xBFC0861C)
        k.run(2);
        r[A1] = r[T1];
        r[A0] += r[A2];
    RESUME(0xBFC08624)
        k.run(4);
        r[T0] = r[T1] - r[A1] < r[A2] ? 1 : 0;
        if (r[T0] == 0)
            GOTO(0xBFC08664);
    RESUME(0xBFC08634)
        k.run(2);
        r[A1] -= 1;
        r[A0] -= 1;
    RESUME(0xBFC0863C)
        r[T2] = k.load8u(r[A1]);
        k.run(1);
        k.store8(r[A0], r[T2]);
        k.run(1);
        GOTO(0xBFC08624);
    RESUME(0xBFC0864C)
        k.run(2);
        r[T0] = 0;
    RESUME(0xBFC08654)
        k.run(2);
        if (r[T0] == r[A2])
            GOTO(0xBFC08664);
    RESUME(0xBFC0865C)
        r[T2] = k.load8u(r[A1] + r[T0]);
        k.store8(r[A0] + r[T0], r[T2]);
        r[T0] += 1;
        GOTO(0xBFC08654);
    RESUME(0xBFC08664)
        k.run(2);
        RETURN();
    ROUTINE_END
}

// Compare: bytes zero-extended at a0 + i and a1 + i (t0 = i); -1, 1 or 0.
BIOS_ROUTINE(VireZAZI, 1FC08674, 20, 0xBFC08678, 0xBFC08680, 0xBFC08688, 0xBFC086A4, 0xBFC086AC, 0xBFC086B4,
             0xBFC086BC)
{
    ROUTINE_BEGIN
        k.run(1);
        r[T0] = 0;
    RESUME(0xBFC08678)
        k.run(2);
        if (r[T0] == r[A2])
            GOTO(0xBFC086BC);
    RESUME(0xBFC08680)
        k.run(2);
        r[T1] = r[A0] + r[T0];
        r[T2] = r[A1] + r[T0];
    RESUME(0xBFC08688)
        r[V1] = k.load8u(r[T1]);
        r[T3] = k.load8u(r[T2]);
        k.run(5);
        r[T4] = r[V1] < r[T3] ? 1 : 0;
        r[T5] = r[T3] < r[V1] ? 1 : 0;
        if (r[T4] != 0)
            GOTO(0xBFC086B4);
    RESUME(0xBFC086A4)
        k.run(2);
        r[T0] += 1;
        if (r[T5] == 0)
            GOTO(0xBFC08678);
    RESUME(0xBFC086AC)
        k.run(2);
        r[V0] = 1;
        RETURN();
    RESUME(0xBFC086B4)
        k.run(2);
        r[V0] = 0xFFFFFFFF;
        RETURN();
    RESUME(0xBFC086BC)
        k.run(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// Fill: the low byte of a1 at every address from a0 up to a0 + a2 (32-bit wrap; a2 holds
// the end, a0 walks); v0 = the destination.
BIOS_ROUTINE(VireZAZI, 1FC086C4, 9, 0xBFC086D0, 0xBFC086D8, 0xBFC086E0)
{
    ROUTINE_BEGIN
        k.run(3);
        r[V0] = r[A0];
        r[A2] = r[A0] + r[A2];
    RESUME(0xBFC086D0)
        k.run(2);
        if (r[A0] != r[A2])
            GOTO(0xBFC086E0);
    RESUME(0xBFC086D8)
        k.run(2);
        RETURN();
    RESUME(0xBFC086E0)
        k.store8(r[A0], r[A1]);
        k.run(1);
        r[A0] += 1;
        GOTO(0xBFC086D0);
    ROUTINE_END
}
