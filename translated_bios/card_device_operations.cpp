// The card device's close and format operations on a file descriptor. Both refuse while the
// port has an asynchronous operation pending; the close then only clears the completion
// words, the format writes a fresh card.
//
// A refused close leaves 16 (busy) in the descriptor's error, as a refused format does: the
// device layer reports that word as the close's failure code, so it must not keep a stale 0.
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cardfs;

// a0 = descriptor: 0 closed, 1 refused (error 16).
BIOS_ROUTINE(VireZAZI, 1FC017D0, 24, 0xBFC017E4, 0xBFC01810, 0xBFC01818, 0xBFC01828)
{
    ROUTINE_BEGIN
        r[V0] = k.load32(r[A0] + kFdUnit);
        k.run(3);
        r[T0] = r[V0];
        if (static_cast<i32>(r[V0]) >= 0)
            GOTO(0xBFC017E4);
        k.run(1);
        r[T0] = r[V0] + 15;
    RESUME(0xBFC017E4)
        k.run(2);
        r[T0] = 4 * static_cast<u32>(static_cast<i32>(r[T0]) >> 4);
        r[T1] = k.load32(kPortState + r[T0]);
        k.run(2);
        r[T2] = kErrBusy;
        if (r[T1] != 0) {
            k.store32(r[A0] + kFdError, r[T2]);
            GOTO(0xBFC01828);
        }
        k.store32(r[A0] + kFdError, r[T2]);
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 20, r[RA]);
        k.store32(r[A0] + kFdError, 0);
        k.run(2);
        CALL(kCardReset, 0xBFC01810);
    RESUME(0xBFC01810)
        k.store32(r[SP] + 16, 0);
        k.run(1);
    RESUME(0xBFC01818)
        r[RA] = k.load32(r[SP] + 20);
        r[V0] = k.load32(r[SP] + 16);
        k.run(2);
        r[SP] += 24;
        RETURN();
    RESUME(0xBFC01828)
        k.run(2);
        r[V0] = 1;
        RETURN();
    ROUTINE_END
}

// a0 = descriptor: 0 formatted (error 0), 1 refused or failed (error 16). s0 = descriptor.
BIOS_ROUTINE(VireZAZI, 1FC019B4, 36, 0xBFC019D8, 0xBFC01A00, 0xBFC01A08, 0xBFC01A18, 0xBFC01A2C, 0xBFC01A34)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 20, r[RA]);
        k.run(1);
        r[S0] = r[A0];
        r[V0] = k.load32(r[A0] + kFdUnit);
        k.run(3);
        r[T0] = r[V0];
        if (static_cast<i32>(r[V0]) >= 0)
            GOTO(0xBFC019D8);
        k.run(1);
        r[T0] = r[V0] + 15;
    RESUME(0xBFC019D8)
        k.run(2);
        r[T0] = 4 * static_cast<u32>(static_cast<i32>(r[T0]) >> 4);
        r[T1] = k.load32(kPortState + r[T0]);
        k.run(3);
        if (r[T1] == 0)
            GOTO(0xBFC01A00);
        k.run(1);
        r[T0] = kErrBusy;
        k.store32(r[S0] + kFdError, r[T0]);
        k.run(2);
        r[V0] = 1;
        GOTO(0xBFC01A34);
    RESUME(0xBFC01A00)
        k.run(2);
        CALL(kCardReset, 0xBFC01A08);
    RESUME(0xBFC01A08)
        r[A0] = k.load32(r[S0] + kFdUnit);
        k.run(3);
        CALL(kCardFormat, 0xBFC01A18);
    RESUME(0xBFC01A18)
        k.run(2);
        r[T0] = kErrBusy;
        if (r[V0] != 0)
            GOTO(0xBFC01A2C);
        k.store32(r[S0] + kFdError, r[T0]);
        k.run(2);
        r[V0] = 1;
        GOTO(0xBFC01A34);
    RESUME(0xBFC01A2C)
        k.store32(r[S0] + kFdError, 0);
        k.run(1);
        r[V0] = 0;
    RESUME(0xBFC01A34)
        r[S0] = k.load32(r[SP] + 16);
        r[RA] = k.load32(r[SP] + 20);
        k.run(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
