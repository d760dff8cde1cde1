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
BIOS_ROUTINE(VireZAZI, 1FC06AE4, 82, 0xBFC06AF4, 0xBFC06B04, 0xBFC06B0C, 0xBFC06B18, 0xBFC06B20, 0xBFC06B28,
             0xBFC06B34, 0xBFC06B3C, 0xBFC06B44, 0xBFC06B4C, 0xBFC06B54, 0xBFC06B60, 0xBFC06B68, 0xBFC06B70,
             0xBFC06B78, 0xBFC06B80, 0xBFC06B8C, 0xBFC06B98, 0xBFC06BA0, 0xBFC06BA8, 0xBFC06BB0, 0xBFC06BB8,
             0xBFC06BC0, 0xBFC06BC8, 0xBFC06BD0, 0xBFC06BDC, 0xBFC06BE4, 0xBFC06BEC, 0xBFC06C00, 0xBFC06C08,
             0xBFC06C20)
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
        GOTO_IF(r[V0] == 0, 0xBFC06B0C);
    RESUME(0xBFC06B04)
        RUN(2);
        r[A2] += 1;  // in the delay slot of the jump
        GOTO(0xBFC06AF4);
    RESUME(0xBFC06B0C)
        // The key is looked for at the start of the text and after every line end (t0, t2).
        RUN(3);
        r[A0] = kConfigText;
        r[T0] = 10;
        r[T2] = 13;
    RESUME(0xBFC06B18)
        RUN(2);
        CALL(kBootBoundedCompare, 0xBFC06B20);
    RESUME(0xBFC06B20)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06B4C);
    RESUME(0xBFC06B28)
        r[V1] = LOAD8U(r[A0]);
        RUN(2);
        GOTO_IF(r[V1] == 0, 0xBFC06C20);
    RESUME(0xBFC06B34)
        r[A0] += 1;
        RUN(2);
        GOTO_IF(r[V1] == r[T0], 0xBFC06B18);
    RESUME(0xBFC06B3C)
        RUN(2);
        GOTO_IF(r[V1] == r[T2], 0xBFC06B18);
    RESUME(0xBFC06B44)
        RUN(2);
        GOTO(0xBFC06B28);
    RESUME(0xBFC06B4C)
        // White space, then the equals sign (held in a2; the end of the text counts as one).
        RUN(2);
        r[A3] = r[A0] + r[A2];
        r[A2] = '=';
    RESUME(0xBFC06B54)
        r[T0] = LOAD8U(r[A3]);
        RUN(2);
        r[A3] += 1;  // in the branch's delay slot
        GOTO_IF(r[T0] == r[A2], 0xBFC06B80);
    RESUME(0xBFC06B60)
        RUN(2);
        GOTO_IF(r[T0] == 0, 0xBFC06B80);
    RESUME(0xBFC06B68)
        RUN(2);
        r[A0] = r[T0];
        CALL(kIsSpace, 0xBFC06B70);
    RESUME(0xBFC06B70)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC06B54);
    RESUME(0xBFC06B78)
        RUN(2);
        GOTO(0xBFC06C20);
    RESUME(0xBFC06B80)
        // Hexadecimal digits into a2 (t1: a digit seen; t4: the case mask).
        RUN(3);
        r[A2] = 0;
        r[T1] = 0;
        r[T4] = 0xDF;
    RESUME(0xBFC06B8C)
        r[T0] = LOAD8U(r[A3]);
        RUN(2);
        GOTO_IF(r[T0] == 0, 0xBFC06C08);
    RESUME(0xBFC06B98)
        RUN(2);
        r[A0] = r[T0];
        CALL(kIsSpace, 0xBFC06BA0);
    RESUME(0xBFC06BA0)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC06BB8);
    RESUME(0xBFC06BA8)
        RUN(2);
        GOTO_IF(r[T1] != 0, 0xBFC06C08);
    RESUME(0xBFC06BB0)
        RUN(2);
        r[A3] += 1;
        GOTO(0xBFC06B8C);
    RESUME(0xBFC06BB8)
        // 0-9 ...
        RUN(2);
        GOTO_IF(r[T0] < '0', 0xBFC06BD0);
    RESUME(0xBFC06BC0)
        RUN(2);
        GOTO_IF(r[T0] > '9', 0xBFC06BD0);
    RESUME(0xBFC06BC8)
        RUN(2);
        r[T0] -= '0';  // in the delay slot of the jump
        GOTO(0xBFC06BEC);
    RESUME(0xBFC06BD0)
        // ... A-F and a-f, tested with bit 5 cleared.
        RUN(1);
        r[T2] = r[T0] & r[T4];
        RUN(2);
        GOTO_IF(r[T2] < 'A', 0xBFC06C00);
    RESUME(0xBFC06BDC)
        RUN(2);
        GOTO_IF(r[T2] > 'F', 0xBFC06C00);
    RESUME(0xBFC06BE4)
        RUN(2);
        r[T0] = (r[T0] | 0x20) - 87;
    RESUME(0xBFC06BEC)
        RUN(5);
        r[A2] = (r[A2] << 4) + r[T0];
        r[T1] = 1;
        r[A3] += 1;
        GOTO(0xBFC06B8C);
    RESUME(0xBFC06C00)
        RUN(2);
        GOTO(0xBFC06C20);
    RESUME(0xBFC06C08)
        // Stored, then printed (a tail call: the print returns to the parser's caller) with the
        // key still in a1.
        STORE32(r[T3], r[A2]);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(4);
        r[SP] += 24;
        r[A0] = kKeyValueFormat;
        JUMP(kFormattedPrint);
    RESUME(0xBFC06C20)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 24;  // in the delay slot of the return
        RETURN();
    ROUTINE_END
}
