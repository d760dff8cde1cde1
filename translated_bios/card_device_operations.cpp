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
BIOS_ROUTINE(VireZAZI, 1FC017D0, 24, 0xBFC017E0, 0xBFC017E4, not_taken(0xBFC017FC), 0xBFC01810, 0xBFC01818, 0xBFC01828)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0] + kFdUnit);
        RUN(3);
        r[T0] = r[V0];
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0xBFC017E4);
    RESUME(0xBFC017E0)
        RUN(1);
        r[T0] = r[V0] + 15;
    RESUME(0xBFC017E4)
        RUN(2);
        r[T0] = 4 * static_cast<u32>(static_cast<i32>(r[T0]) >> 4);
        r[T1] = LOAD32(kPortState + r[T0]);
        RUN(2);
        r[T2] = kErrBusy;
        STORE32(r[A0] + kFdError, r[T2]);  // the branch's delay slot
        GOTO_IF(r[T1] != 0, 0xBFC01828);
    NOT_TAKEN(0xBFC017FC)
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[A0] + kFdError, 0);
        RUN(2);
        CALL(kCardReset, 0xBFC01810);
    RESUME(0xBFC01810)
        STORE32(r[SP] + 16, 0);
        RUN(1);
    RESUME(0xBFC01818)
        r[RA] = LOAD32(r[SP] + 20);
        r[V0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    RESUME(0xBFC01828)
        RUN(2);
        r[V0] = 1;
        RETURN();
    ROUTINE_END
}

// a0 = descriptor: 0 formatted (error 0), 1 refused or failed (error 16). s0 = descriptor.
BIOS_ROUTINE(VireZAZI, 1FC019B4, 36, 0xBFC019D4, 0xBFC019D8, not_taken(0xBFC019F0), 0xBFC01A00, 0xBFC01A08,
             0xBFC01A18, not_taken(0xBFC01A20), 0xBFC01A2C, 0xBFC01A34)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD32(r[A0] + kFdUnit);
        RUN(3);
        r[T0] = r[V0];
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0xBFC019D8);
    RESUME(0xBFC019D4)
        RUN(1);
        r[T0] = r[V0] + 15;
    RESUME(0xBFC019D8)
        RUN(2);
        r[T0] = 4 * static_cast<u32>(static_cast<i32>(r[T0]) >> 4);
        r[T1] = LOAD32(kPortState + r[T0]);
        RUN(3);
        GOTO_IF(r[T1] == 0, 0xBFC01A00);
    NOT_TAKEN(0xBFC019F0)
        RUN(1);
        r[T0] = kErrBusy;
        STORE32(r[S0] + kFdError, r[T0]);
        RUN(2);
        r[V0] = 1;
        GOTO(0xBFC01A34);
    RESUME(0xBFC01A00)
        RUN(2);
        CALL(kCardReset, 0xBFC01A08);
    RESUME(0xBFC01A08)
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(3);
        CALL(kCardFormat, 0xBFC01A18);
    RESUME(0xBFC01A18)
        RUN(2);
        r[T0] = kErrBusy;
        GOTO_IF(r[V0] != 0, 0xBFC01A2C);
    NOT_TAKEN(0xBFC01A20)
        STORE32(r[S0] + kFdError, r[T0]);
        RUN(2);
        r[V0] = 1;
        GOTO(0xBFC01A34);
    RESUME(0xBFC01A2C)
        STORE32(r[S0] + kFdError, 0);
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC01A34)
        r[S0] = LOAD32(r[SP] + 16);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
