// The string-to-integer conversion: a signed 32-bit value from text in a base from 2 to 36,
// octal and hexadecimal prefixes detected when the base is 0, an optional end pointer and
// the two error words (22 for a bad base, 34 out of range). A leaf: t0 is the accumulator,
// t1 the negative flag, t2 started, t3 the zero prefix taken, t4 the automatic base, t5 the
// character and t6 its digit value; a0 walks the text.
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

BIOS_ROUTINE(VireZAZI, 1FC086E8, 127, 0xBFC086F4, 0xBFC086FC, 0xBFC08714, 0xBFC0871C, 0xBFC0872C, 0xBFC08738,
             0xBFC08744, 0xBFC08750, 0xBFC08758, 0xBFC08764, 0xBFC0876C, 0xBFC08774, 0xBFC0877C, 0xBFC08794,
             0xBFC087A0, 0xBFC087A8, 0xBFC087B0, 0xBFC087B8, 0xBFC087C8, 0xBFC087D8, 0xBFC087E8, 0xBFC087F8,
             0xBFC08804, 0xBFC08824, 0xBFC08838, 0xBFC08848, 0xBFC08850, 0xBFC08858, 0xBFC08860, 0xBFC08868,
             0xBFC0886C, 0xBFC08874, 0xBFC0887C, 0xBFC08880, 0xBFC08888, 0xBFC0888C, 0xBFC08894, 0xBFC088A8,
             0xBFC088BC, 0xBFC088C0, 0xBFC088C8, 0xBFC088DC)
{
    ROUTINE_BEGIN
        // Bases of 37 or more (negative ones too) and base 1 are refused.
        RUN(3);
        r[V0] = r[A2] < 37 ? 1 : 0;
        r[V1] = 1;
        GOTO_IF(r[V0] == 0, 0xBFC088C8);
    RESUME(0xBFC086F4)
        RUN(2);
        GOTO_IF(r[A2] == r[V1], 0xBFC088C8);
    RESUME(0xBFC086FC)
        RUN(6);
        r[T0] = 0;
        r[T1] = 0;
        r[T2] = 0;
        r[T3] = 0;
        r[T4] = 0;
        GOTO_IF(r[A2] != 0, 0xBFC0871C);
    RESUME(0xBFC08714)
        // Base 0: decimal unless a prefix says otherwise.
        RUN(2);
        r[A2] = 10;
        r[T4] = 1;
    RESUME(0xBFC0871C)
        // The scan: the next character, the pointer past it.
        r[T5] = LOAD8S(r[A0]);
        RUN(3);
        r[A0] += 1;
        GOTO_IF(r[T5] == 0, 0xBFC08874);
    RESUME(0xBFC0872C)
        RUN(3);
        r[V1] = 0x20;
        r[V0] = r[T5] - 9;
        GOTO_IF(r[T5] == r[V1], 0xBFC08848);
    RESUME(0xBFC08738)
        RUN(3);
        r[V0] = r[V0] < 5 ? 1 : 0;
        GOTO_IF(r[V0] != 0, 0xBFC08848);
    RESUME(0xBFC08744)
        RUN(3);
        r[V1] = 0x2B;
        const bool plus = r[T5] == r[V1];
        r[V1] = 0x2D;
        GOTO_IF(plus, 0xBFC08858);
    RESUME(0xBFC08750)
        RUN(2);
        GOTO_IF(r[T5] == r[V1], 0xBFC08858);
    RESUME(0xBFC08758)
        RUN(3);
        r[V1] = 0x30;
        GOTO_IF(r[T5] != r[V1], 0xBFC08794);
    RESUME(0xBFC08764)
        // A '0' is the octal prefix only with the automatic base, before any value and once.
        RUN(2);
        GOTO_IF(r[T4] == 0, 0xBFC087C8);
    RESUME(0xBFC0876C)
        RUN(2);
        GOTO_IF(r[T0] != 0, 0xBFC087C8);
    RESUME(0xBFC08774)
        RUN(2);
        GOTO_IF(r[T3] != 0, 0xBFC087C8);
    RESUME(0xBFC0877C)
        RUN(6);
        r[A2] = 8;
        r[T3] = 1;
        r[T2] = 1;
        r[T0] = 0;
        GOTO(0xBFC0871C);
    RESUME(0xBFC08794)
        // A lower-case 'x' right after the octal prefix of the automatic base makes it 16.
        RUN(3);
        r[V1] = 0x78;
        GOTO_IF(r[T5] != r[V1], 0xBFC087C8);
    RESUME(0xBFC087A0)
        RUN(2);
        GOTO_IF(r[T0] != 0, 0xBFC087C8);
    RESUME(0xBFC087A8)
        RUN(2);
        GOTO_IF(r[T3] == 0, 0xBFC087C8);
    RESUME(0xBFC087B0)
        RUN(2);
        GOTO_IF(r[T4] == 0, 0xBFC087C8);
    RESUME(0xBFC087B8)
        RUN(4);
        r[A2] = 16;
        r[T4] = 0;
        r[T2] = 1;
        GOTO(0xBFC0871C);
    RESUME(0xBFC087C8)
        // The digit's value: 0-9, then a-z and A-Z as 10-35; anything else ends the number.
        RUN(4);
        r[V0] = r[T5] - 0x30;
        r[V1] = r[V0] < 10 ? 1 : 0;
        r[T6] = r[V0];
        GOTO_IF(r[V1] != 0, 0xBFC087F8);
    RESUME(0xBFC087D8)
        RUN(4);
        r[V0] = r[T5] - 0x61;
        r[V1] = r[V0] < 26 ? 1 : 0;
        r[T6] = r[V0] + 10;
        GOTO_IF(r[V1] != 0, 0xBFC087F8);
    RESUME(0xBFC087E8)
        RUN(4);
        r[V0] = r[T5] - 0x41;
        r[V1] = r[V0] < 26 ? 1 : 0;
        r[T6] = r[V0] + 10;
        GOTO_IF(r[V1] == 0, 0xBFC08874);
    RESUME(0xBFC087F8)
        RUN(3);
        r[V1] = r[T6] < r[A2] ? 1 : 0;
        GOTO_IF(r[V1] == 0, 0xBFC08874);
    RESUME(0xBFC08804)
        // new = accumulator x base + digit; a wrap below the old value is out of range.
        MULTU(r[T0], r[A2]);
        RUN(2);
        r[V0] = MFLO();
        RUN(4);
        r[V0] += r[T6];
        r[V1] = r[V0] < r[T0] ? 1 : 0;
        GOTO_IF(r[V1] != 0, 0xBFC08894);
    RESUME(0xBFC08824)
        RUN(5);
        r[V1] = r[V0] < 0x7FFFFFFFu ? 1 : 0;
        GOTO_IF(r[V1] == 0, 0xBFC08894);
    RESUME(0xBFC08838)
        RUN(4);
        r[T0] = r[V0];
        r[T2] = 1;
        GOTO(0xBFC0871C);
    RESUME(0xBFC08848)
        // White space is skipped before the number and ends it after.
        RUN(2);
        GOTO_IF(r[T2] != 0, 0xBFC08874);
    RESUME(0xBFC08850)
        RUN(2);
        GOTO(0xBFC0871C);
    RESUME(0xBFC08858)
        // A sign is taken only first.
        RUN(2);
        r[V1] = 0x2D;
        GOTO_IF(r[T2] != 0, 0xBFC08874);
    RESUME(0xBFC08860)
        RUN(2);
        const bool minus = r[T5] == r[V1];
        r[T2] = 1;
        GOTO_IF(!minus, 0xBFC0886C);
    RESUME(0xBFC08868)
        RUN(1);
        r[T1] = 1;
    RESUME(0xBFC0886C)
        RUN(2);
        GOTO(0xBFC0871C);
    RESUME(0xBFC08874)
        // Finish: the end pointer one past the character that ended the scan.
        RUN(2);
        GOTO_IF(r[A1] == 0, 0xBFC08880);
    RESUME(0xBFC0887C)
        STORE32(r[A1], r[A0]);
    RESUME(0xBFC08880)
        RUN(2);
        r[V0] = r[T0];
        GOTO_IF(r[T1] == 0, 0xBFC0888C);
    RESUME(0xBFC08888)
        RUN(1);
        r[V0] = 0 - r[V0];
    RESUME(0xBFC0888C)
        RUN(2);
        RETURN();
    RESUME(0xBFC08894)
        // Out of range: error 34 in both error words, the saturated value.
        RUN(1);
        r[V1] = kErrorRange;
        STORE32(kKernelErrno, r[V1]);
        r[V0] = LOAD32(kErrnoPointerWord);
        RUN(1);
        STORE32(r[V0], r[V1]);
    RESUME(0xBFC088A8)
        RUN(5);
        r[V0] = 0x7FFFFFFFu + r[T1];
        GOTO_IF(r[A1] == 0, 0xBFC088C0);
    RESUME(0xBFC088BC)
        STORE32(r[A1], r[A0]);
    RESUME(0xBFC088C0)
        RUN(2);
        RETURN();
    RESUME(0xBFC088C8)
        // A bad base: error 22 in both error words, 0, the end pointer left alone.
        RUN(1);
        r[V1] = kErrorBadBase;
        STORE32(kKernelErrno, r[V1]);
        r[V0] = LOAD32(kErrnoPointerWord);
        RUN(1);
        STORE32(r[V0], r[V1]);
    RESUME(0xBFC088DC)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}
