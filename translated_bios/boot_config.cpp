// The boot configuration file's number keys (thread count, event count, stack top); the
// boot line and the reading of the file are the boot sequence's own.
#include "translated_bios/boot_loader_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

// One number key of the configuration text: the key at the start of the text or of a
// line, white space and the equals sign, then a hexadecimal number ended by white space or
// the end of the text, stored where a0 points and printed. Anything else stores nothing.
// The comparison changes only v0, v1 and a3, the white-space test only v0, v1 and a0, so
// the parser keeps its state in the argument and temporary registers across them.
BIOS_ROUTINE(VireZAZI, 1FC06AE4, 82, 0xBFC06AF4, 0xBFC06B04, 0xBFC06B14, 0xBFC06B1C, 0xBFC06B24, 0xBFC06B34,
             0xBFC06B3C, 0xBFC06B44, 0xBFC06B4C, 0xBFC06B50, 0xBFC06B64, 0xBFC06B6C,
             0xBFC06B74, 0xBFC06B7C, 0xBFC06B88, 0xBFC06B94, 0xBFC06B9C, 0xBFC06BA4,
             0xBFC06BAC, 0xBFC06BB4, 0xBFC06BC0, 0xBFC06BD0, 0xBFC06BD8, 0xBFC06BEC,
             0xBFC06C04, 0xBFC06C1C)
{
    ROUTINE_BEGIN
        // The destination in t3; n, the key's length, in a2.
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(2);
        r[T3] = r[A0];
        r[A2] = 0;
    RESUME(0xBFC06AF4)
        RUN(1);
        r[V0] = LOAD8U(r[A1] + r[A2]);
        RUN(2);
        const bool more = r[V0] != 0;
        if (more)
            r[A2] += 1;  // in the branch's delay slot, counted only while the key goes on
        GOTO_IF(more, 0xBFC06AF4);
    RESUME(0xBFC06B04)
        // The key is looked for at the start of the text and after every line end (t0, t2).
        RUN(4);
        r[A0] = kConfigText;
        r[T0] = 10;
        r[T2] = 13;
    RESUME(0xBFC06B14)
        RUN(2);
        CALL(kBootBoundedCompare, 0xBFC06B1C);
    RESUME(0xBFC06B1C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06B4C);
    RESUME(0xBFC06B24)
        r[V1] = LOAD8U(r[A0]);
        RUN(3);
        GOTO_IF(r[V1] == 0, 0xBFC06C1C);
    RESUME(0xBFC06B34)
        r[A0] += 1;
        RUN(2);
        GOTO_IF(r[V1] == r[T0], 0xBFC06B14);
    RESUME(0xBFC06B3C)
        RUN(2);
        GOTO_IF(r[V1] == r[T2], 0xBFC06B14);
    RESUME(0xBFC06B44)
        RUN(2);
        GOTO(0xBFC06B24);
    RESUME(0xBFC06B4C)
        // White space, then the equals sign (the end of the text counts as one).
        RUN(1);
        r[A3] = r[A0] + r[A2];
    RESUME(0xBFC06B50)
        r[T0] = LOAD8U(r[A3]);
        RUN(4);
        r[A3] += 1;
        GOTO_IF(r[T0] == 0 || r[T0] == '=', 0xBFC06B7C);
    RESUME(0xBFC06B64)
        RUN(2);
        r[A0] = r[T0];
        CALL(kIsSpace, 0xBFC06B6C);
    RESUME(0xBFC06B6C)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC06B50);
    RESUME(0xBFC06B74)
        RUN(2);
        GOTO(0xBFC06C1C);
    RESUME(0xBFC06B7C)
        // Hexadecimal digits into a2 (t1: a digit seen; t4: the case mask).
        RUN(3);
        r[A2] = 0;
        r[T1] = 0;
        r[T4] = 0xDF;
    RESUME(0xBFC06B88)
        r[T0] = LOAD8U(r[A3]);
        RUN(2);
        GOTO_IF(r[T0] == 0, 0xBFC06C04);
    RESUME(0xBFC06B94)
        RUN(2);
        r[A0] = r[T0];
        CALL(kIsSpace, 0xBFC06B9C);
    RESUME(0xBFC06B9C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06BB4);
    RESUME(0xBFC06BA4)
        RUN(2);
        GOTO_IF(r[T1] != 0, 0xBFC06C04);
    RESUME(0xBFC06BAC)
        RUN(2);
        r[A3] += 1;
        GOTO(0xBFC06B88);
    RESUME(0xBFC06BB4)
        RUN(3);
        GOTO_IF(r[T0] - '0' < 10, 0xBFC06BD8);
    RESUME(0xBFC06BC0)
        RUN(1);
        r[T2] = r[T0] & r[T4];
        RUN(3);
        GOTO_IF(r[T2] - 'A' < 6, 0xBFC06BEC);
    RESUME(0xBFC06BD0)
        RUN(2);
        GOTO(0xBFC06C1C);
    RESUME(0xBFC06BD8)
        RUN(5);
        r[A2] = (r[A2] << 4) + (r[T0] - '0');
        r[T1] = 1;
        r[A3] += 1;
        GOTO(0xBFC06B88);
    RESUME(0xBFC06BEC)
        RUN(6);
        r[A2] = (r[A2] << 4) + ((r[T0] | 0x20) - 87);
        r[T1] = 1;
        r[A3] += 1;
        GOTO(0xBFC06B88);
    RESUME(0xBFC06C04)
        // Stored, then printed (a tail call: the print returns to the parser's caller) with the
        // key still in a1.
        STORE32(r[T3], r[A2]);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(4);
        r[SP] += 24;
        r[A0] = kKeyValueFormat;
        JUMP(kFormattedPrint);
    RESUME(0xBFC06C1C)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

