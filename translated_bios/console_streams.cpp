// The console behind descriptors 0 and 1: its set-up (the console device replaced, the two
// standard streams opened on it), single characters through any descriptor, and the
// console's character, line and string I/O with the column it keeps for tab stops, a
// small line editor with echo, and the formatted print, whose output reaches the console
// through the piece writer and B0:3Dh. Everything goes through the file calls; no routine
// here touches console hardware.
#include "translated_bios/device_layer_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;
using namespace virezazi::devlayer;

namespace {

constexpr u32 kLineLimit = 125;  // characters a line holds before its terminator

} // namespace

// ---- a0 = console kind: 0 and 1 install a console device and reopen descriptors 0 and 1
// on it; any other only removes the installed one. s0 = the kind. ----
BIOS_ROUTINE(VireZAZI, 1FC04B84, 34, 0xBFC04BB0, 0xBFC04BC4, 0xBFC04BCC, 0xBFC04BD0, 0xBFC04BDC, 0xBFC04BF0,
             0xBFC04BFC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(3);
        r[S0] = r[A0];
        STORE8(kBootStatusPort, 3);
        STORE32(kConsoleColumn, 0);
        RUN(3);
        r[A0] = kConsoleName;
        CALL(kRemoveDevice, 0xBFC04BB0);
    RESUME(0xBFC04BB0)
        RUN(2);
        STORE8(kBootStatusPort, 4);
        RUN(2);
        r[T1] = kA0AddAltConsole;
        GOTO_IF(r[S0] == 0, 0xBFC04BD0);
    RESUME(0xBFC04BC4)
        RUN(2);
        GOTO_IF(r[S0] != 1, 0xBFC04BFC);
    RESUME(0xBFC04BCC)
        RUN(1);
        r[T1] = kA0AddConsole;
    RESUME(0xBFC04BD0)
        RUN(3);
        r[T2] = kA0Vector;
        CALL(kA0Vector, 0xBFC04BDC);
    RESUME(0xBFC04BDC)
        RUN(2);
        STORE8(kBootStatusPort, 5);
        RUN(2);
        CALL(kOpenStandardStreams, 0xBFC04BF0);
    RESUME(0xBFC04BF0)
        RUN(2);
        STORE8(kBootStatusPort, 6);
    RESUME(0xBFC04BFC)
        r[S0] = LOAD32(r[SP] + 16);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- Descriptors 0 and 1 closed, then the console path opened for input and output ----
BIOS_ROUTINE(VireZAZI, 1FC04B2C, 22, 0xBFC04B40, 0xBFC04B4C, 0xBFC04B5C, 0xBFC04B64, 0xBFC04B74)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(3);
        r[A0] = 0;
        CALL(kFileClose, 0xBFC04B40);
    RESUME(0xBFC04B40)
        RUN(3);
        r[A0] = 1;
        CALL(kFileClose, 0xBFC04B4C);
    RESUME(0xBFC04B4C)
        RUN(4);
        r[A0] = kConsolePath;
        r[A1] = kModeRead;
        CALL(kFileOpen, 0xBFC04B5C);
    // An input stream that did not become descriptor 0 ends it here.
    RESUME(0xBFC04B5C)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC04B74);
    RESUME(0xBFC04B64)
        RUN(4);
        r[A0] = kConsolePath;
        r[A1] = kModeWrite;
        CALL(kFileOpen, 0xBFC04B74);
    RESUME(0xBFC04B74)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- a0 = descriptor: one byte read, sign-extended, or -1 ----
BIOS_ROUTINE(VireZAZI, 1FC04CBC, 13, 0xBFC04CD4, 0xBFC04CDC, 0xBFC04CE0, label(0xBFC04CEC))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        RUN(4);
        r[A1] = r[SP] + 16;
        r[A2] = 1;
        CALL(kFileRead, 0xBFC04CD4);
    RESUME(0xBFC04CD4)
        RUN(2);
        const bool failed = static_cast<i32>(r[V0]) <= 0;
        r[V0] = 0xFFFFFFFF;  // in the branch's delay slot; the byte's load replaces it
        GOTO_IF(failed, 0xBFC04CE0);
    RESUME(0xBFC04CDC)
        r[V0] = LOAD8S(r[SP] + 16);
    RESUME(0xBFC04CE0)
        r[RA] = LOAD32(r[SP] + 24);
        RUN(2);
        r[SP] += 32;
        RETURN();
    LABEL(0xBFC04CEC)
        // The word after the return's delay slot: no path runs it.
        RUN(1);
        RETURN();
    ROUTINE_END
}

// ---- a0 = character, a1 = descriptor: file_write of its low byte ----
BIOS_ROUTINE(VireZAZI, 1FC04CF0, 11, 0xBFC04D0C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        STORE8(r[SP] + 16, r[A0]);
        RUN(4);
        r[A0] = r[A1];
        r[A1] = r[SP] + 16;
        r[A2] = 1;
        CALL(kFileWrite, 0xBFC04D0C);
    RESUME(0xBFC04D0C)
        r[RA] = LOAD32(r[SP] + 24);
        RUN(3);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// ---- One byte from descriptor 0, bit 7 cleared; the read's answer is not looked at ----
BIOS_ROUTINE(VireZAZI, 1FC04DA0, 11, 0xBFC04DB8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        RUN(4);
        r[A0] = 0;
        r[A1] = r[SP] + 16;
        r[A2] = 1;
        CALL(kFileRead, 0xBFC04DB8);
    RESUME(0xBFC04DB8)
        r[V0] = LOAD8U(r[SP] + 16);
        r[RA] = LOAD32(r[SP] + 24);
        RUN(3);
        r[V0] &= 0x7F;
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// ---- a0 = character to descriptor 1: TAB as spaces to the next multiple of 8, LF as a
// single CR, anything else written and counted. s0 = the character. ----
BIOS_ROUTINE(VireZAZI, 1FC04D1C, 33, 0xBFC04D38, 0xBFC04D3C, 0xBFC04D60, 0xBFC04D70, 0xBFC04D78, 0xBFC04D88,
             0xBFC04D90, 0xBFC04D98)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(4);
        r[S0] = r[A0];
        GOTO_IF(r[A0] == '\t', 0xBFC04D70);
    RESUME(0xBFC04D38)
        RUN(1);
        GOTO_IF(r[A0] == '\n', 0xBFC04D90);
    // The column counts before the write, whatever it answers.
    RESUME(0xBFC04D3C)
        r[T1] = LOAD32(kConsoleColumn);
        RUN(1);
        STORE32(kConsoleColumn, r[T1] + 1);
        STORE8(r[SP] + 24, r[S0]);
        RUN(5);
        r[A0] = 1;
        r[A1] = r[SP] + 24;
        r[A2] = 1;
        CALL(kFileWrite, 0xBFC04D60);
    RESUME(0xBFC04D60)
        r[S0] = LOAD32(r[SP] + 16);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 32;
        RETURN();
    RESUME(0xBFC04D70)
        RUN(2);
        r[A0] = ' ';
        CALL(kConsolePutChar, 0xBFC04D78);
    RESUME(0xBFC04D78)
        r[T1] = LOAD32(kConsoleColumn);
        RUN(3);
        r[V0] = r[T1] & 7;
        GOTO_IF(r[V0] != 0, 0xBFC04D70);
    RESUME(0xBFC04D88)
        RUN(2);
        GOTO(0xBFC04D60);
    RESUME(0xBFC04D90)
        RUN(2);
        r[A0] = '\r';
        CALL(kConsolePutChar, 0xBFC04D98);
    RESUME(0xBFC04D98)
        RUN(1);
        STORE32(kConsoleColumn, 0);
        GOTO(0xBFC04D60);
    ROUTINE_END
}

// ---- a0 = buffer (126 bytes or more): a line from the console with echo, NUL-ended ----
// s0 = the buffer, s1 = the cursor, s2 = the limit (buffer + 125), s3 = the key.
BIOS_ROUTINE(VireZAZI, 1FC04DCC, 84, 0xBFC04DF0, 0xBFC04DF8, 0xBFC04E08, 0xBFC04E14, 0xBFC04E20, 0xBFC04E28,
             0xBFC04E30, 0xBFC04E38, 0xBFC04E40, 0xBFC04E4C, 0xBFC04E58, 0xBFC04E64, 0xBFC04E6C, 0xBFC04E78,
             0xBFC04E80, 0xBFC04E8C, 0xBFC04E98, 0xBFC04EA0, 0xBFC04EA8, 0xBFC04EB4, 0xBFC04EC4, 0xBFC04ECC,
             0xBFC04ED4, 0xBFC04EE0, 0xBFC04EFC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[S3]);
        STORE32(r[SP] + 32, r[RA]);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A0];
        r[S2] = r[A0] + kLineLimit;
    RESUME(0xBFC04DF0)
        RUN(2);
        CALL(kConsoleGetChar, 0xBFC04DF8);
    RESUME(0xBFC04DF8)
        RUN(4);
        r[S3] = r[V0];
        GOTO_IF(r[S3] == 8, 0xBFC04E14);
    RESUME(0xBFC04E08)
        RUN(3);
        GOTO_IF(r[S3] != 127, 0xBFC04E40);
    // BS or DEL past the start: rubbed out on the screen and in the buffer.
    RESUME(0xBFC04E14)
        RUN(3);
        GOTO_IF(!(r[S0] < r[S1]), 0xBFC04E40);
    RESUME(0xBFC04E20)
        RUN(2);
        r[A0] = 8;
        CALL(kConsolePutChar, 0xBFC04E28);
    RESUME(0xBFC04E28)
        RUN(2);
        r[A0] = ' ';
        CALL(kConsolePutChar, 0xBFC04E30);
    RESUME(0xBFC04E30)
        RUN(2);
        r[A0] = 8;
        CALL(kConsolePutChar, 0xBFC04E38);
    RESUME(0xBFC04E38)
        RUN(2);
        r[S1] -= 1;
        GOTO(0xBFC04DF0);
    // TAB is stored as a space.
    RESUME(0xBFC04E40)
        RUN(3);
        GOTO_IF(r[S3] != '\t', 0xBFC04E58);
    RESUME(0xBFC04E4C)
        RUN(3);
        r[S3] = ' ';
        GOTO(0xBFC04EA8);
    RESUME(0xBFC04E58)
        RUN(3);
        GOTO_IF(r[S3] == '\n', 0xBFC04ECC);
    RESUME(0xBFC04E64)
        RUN(2);
        GOTO_IF(r[S3] == '\r', 0xBFC04ECC);
    // 22 takes the next key as it is, line ends included.
    RESUME(0xBFC04E6C)
        RUN(3);
        GOTO_IF(r[S3] != 22, 0xBFC04E8C);
    RESUME(0xBFC04E78)
        RUN(2);
        CALL(kConsoleGetChar, 0xBFC04E80);
    RESUME(0xBFC04E80)
        RUN(3);
        r[S3] = r[V0];
        GOTO(0xBFC04EA8);
    RESUME(0xBFC04E8C)
        RUN(3);
        GOTO_IF(r[S3] >= ' ', 0xBFC04EA8);
    // Another control key, or a full line: BEL.
    RESUME(0xBFC04E98)
        RUN(2);
        r[A0] = 7;
        CALL(kConsolePutChar, 0xBFC04EA0);
    RESUME(0xBFC04EA0)
        RUN(2);
        GOTO(0xBFC04DF0);
    RESUME(0xBFC04EA8)
        RUN(3);
        GOTO_IF(!(r[S1] < r[S2]), 0xBFC04E98);
    RESUME(0xBFC04EB4)
        STORE8(r[S1], r[S3]);
        RUN(3);
        r[A0] = r[S3];
        r[S1] += 1;
        CALL(kConsolePutChar, 0xBFC04EC4);
    RESUME(0xBFC04EC4)
        RUN(2);
        GOTO(0xBFC04DF0);
    RESUME(0xBFC04ECC)
        RUN(2);
        r[A0] = '\r';
        CALL(kConsolePutChar, 0xBFC04ED4);
    RESUME(0xBFC04ED4)
        STORE8(r[S1], 0);
        STORE32(kConsoleColumn, 0);
        RUN(1);
        r[V0] = r[S0];
    RESUME(0xBFC04EE0)
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[S2] = LOAD32(r[SP] + 24);
        r[S3] = LOAD32(r[SP] + 28);
        r[RA] = LOAD32(r[SP] + 32);
        RUN(2);
        r[SP] += 40;
        RETURN();
    RESUME(0xBFC04EFC)
        // The words after the return's delay slot (a block start of the guest code): no path
        // runs them.
        RUN(8);
        RETURN();
    ROUTINE_END
}

// ---- a0 = string, or 0 for the null-string text: each byte through the character
// output, no line end added. s0 = the cursor. ----
BIOS_ROUTINE(VireZAZI, 1FC04F1C, 18, 0xBFC04F34, 0xBFC04F3C, not_taken(0xBFC04F48), 0xBFC04F50, 0xBFC04F54)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(3);
        r[S0] = r[A0];
        GOTO_IF(r[A0] != 0, 0xBFC04F3C);
    RESUME(0xBFC04F34)
        RUN(2);
        r[S0] = kNullText;
    RESUME(0xBFC04F3C)
        r[A0] = LOAD8S(r[S0]);
        RUN(2);
        GOTO_IF(r[A0] == 0, 0xBFC04F54);
    NOT_TAKEN(0xBFC04F48)
        RUN(2);
        r[S0] += 1;
        CALL(kConsolePutChar, 0xBFC04F50);
    RESUME(0xBFC04F50)
        RUN(1);
        GOTO(0xBFC04F3C);
    RESUME(0xBFC04F54)
        r[S0] = LOAD32(r[SP] + 16);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- a0 = format, the arguments in a1-a3 and on: the formatter's result ----
// a1-a3 go to the caller's home words, so that every argument after the format lies in
// consecutive words from the entry's sp + 4 on.
BIOS_ROUTINE(VireZAZI, 1FC04F64, 16, 0xBFC04F94)
{
    ROUTINE_BEGIN
        STORE32(r[SP] + 4, r[A1]);
        STORE32(r[SP] + 8, r[A2]);
        STORE32(r[SP] + 12, r[A3]);
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(7);
        r[A2] = r[A0];
        r[A0] = kConsoleWriteBuffer;
        r[A1] = 0;
        r[A3] = r[SP] + 24 + 4;
        CALL(kFormatEngine, 0xBFC04F94);
    RESUME(0xBFC04F94)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
