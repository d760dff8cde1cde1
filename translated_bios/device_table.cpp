// The device layer's tables and the routines every file service leans on: the start-up
// that prepares the device table and the sixteen file descriptors and installs the
// standard devices, descriptor lookup by number, the allocation of a free descriptor with
// its fatal message, the long jump out of a broken I/O path, and the layer's spare word.
// Also the small routines that work across descriptors: the sweep that sends the poll
// command to every descriptor marked for it, the close-everything exit, the device flag
// query, and the piece-by-piece console output the formatter is given.
#include "translated_bios/device_layer_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;
using namespace virezazi::devlayer;

// ---- Start-up: a0 = console kind ----
BIOS_ROUTINE(VireZAZI, 1FC04080, 51, 0xBFC040B8, 0xBFC040C8, 0xBFC040D0, 0xBFC040E8, 0xBFC040FC, 0xBFC04124,
             label(0xBFC0413C))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        STORE32(kDescriptorTableSizeWord, kDescriptorTableBytes);
        RUN(1);
        STORE32(kDeviceTableWord, kDeviceTable);
        RUN(1);
        STORE32(kDeviceTableEndWord, kDeviceTableEnd);
        STORE32(kDescriptorTableWord, kDescriptorTable);
        STORE32(kConsoleKind, r[A0]);
        RUN(4);
        r[V0] = kDescriptorTable;
        r[V1] = kDescriptorTableEnd;
    // The table cleared byte by byte.
    RESUME(0xBFC040B8)
        STORE8(r[V0], 0);
        RUN(3);
        r[V0] += 1;
        GOTO_IF(r[V0] != r[V1], 0xBFC040B8);
    RESUME(0xBFC040C8)
        RUN(2);
        r[V0] = 0;
        r[V1] = kDescriptorTable + kFdNumber;
    // Each descriptor's own number.
    RESUME(0xBFC040D0)
        STORE32(r[V1], r[V0]);
        RUN(5);
        r[V0] += 1;
        r[V1] += kDescriptorBytes;
        GOTO_IF(r[V0] < kDescriptors, 0xBFC040D0);
    RESUME(0xBFC040E8)
        RUN(2);
        STORE8(kBootStatusPort, 1);
        RUN(2);
        CALL(kConsoleSetup, 0xBFC040FC);  // a0 still holds the console kind
    RESUME(0xBFC040FC)
        RUN(2);
        STORE8(kBootStatusPort, 2);
        STORE32(kSearchDescriptor, 0);
        STORE32(kDeviceLayerWord, 0);
        RUN(5);
        r[T2] = kA0Vector;
        r[T1] = kA0AddCdDevice;
        CALL(kA0Vector, 0xBFC04124);
    // The card device last, as a tail call: its result is the routine's.
    RESUME(0xBFC04124)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(5);
        r[SP] += 24;
        r[T2] = kA0Vector;
        r[T1] = kA0AddCardDevice;
        JUMP(kA0Vector);
    LABEL(0xBFC0413C)
        // The words after the tail call's delay slot: no path runs them.
        RUN(4);
        RETURN();
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC0414C, 4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(kDeviceLayerWord);
        RUN(2);
        RETURN();
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC0415C, 3)
{
    ROUTINE_BEGIN
        RUN(2);
        STORE32(kDeviceLayerWord, r[A0]);
        RETURN();
    ROUTINE_END
}

// ---- a0 = descriptor number: its record, or 0 from 16 on (taken unsigned) ----
BIOS_ROUTINE(VireZAZI, 1FC04304, 11, 0xBFC04310, 0xBFC04328)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V0] = 0;
        GOTO_IF(r[A0] >= kDescriptors, 0xBFC04328);
    RESUME(0xBFC04310)
        RUN(6);
        r[V0] = descriptor_address(r[A0]);
    RESUME(0xBFC04328)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// ---- a0 = value: back into the context the boot saved ----
BIOS_ROUTINE(VireZAZI, 1FC04330, 6, label(0xBFC0433C))
{
    ROUTINE_BEGIN
        RUN(3);
        r[A1] = r[A0];
        r[A0] = kIoAbortContext;
        JUMP(kRestoreRegisters);
    LABEL(0xBFC0433C)
        // The words after the jump's delay slot: no path runs them.
        RUN(3);
        RETURN();
    ROUTINE_END
}

// ---- a1-a3 = the message's arguments: printed, then A0:B2h with 1 as a tail call ----
BIOS_ROUTINE(VireZAZI, 1FC04348, 11, 0xBFC0435C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(3);
        r[A0] = kFatalFormat;
        CALL(kPrintForwarder, 0xBFC0435C);
    RESUME(0xBFC0435C)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(5);
        r[SP] += 24;
        r[T2] = kA0Vector;
        r[T1] = kA0IoAbort;
        r[A0] = 1;
        JUMP(kA0Vector);
    ROUTINE_END
}

// ---- The first free descriptor (mode 0), left unmarked; 0 after the message ----
BIOS_ROUTINE(VireZAZI, 1FC04374, 23, 0xBFC04388, 0xBFC04398, 0xBFC043A8, 0xBFC043B8, 0xBFC043C8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(3);
        r[V0] = kDescriptorTable;
        r[V1] = kDescriptorTableEnd;
    RESUME(0xBFC04388)
        r[T0] = LOAD32(r[V0] + kFdMode);
        RUN(3);
        GOTO_IF(r[T0] == 0, 0xBFC043C8);
    RESUME(0xBFC04398)
        RUN(4);
        r[V0] += kDescriptorBytes;
        GOTO_IF(r[V0] < r[V1], 0xBFC04388);
    RESUME(0xBFC043A8)
        RUN(4);
        r[A0] = kFatalText;
        r[A1] = kFatalArgument;
        CALL(kFatalIoError, 0xBFC043B8);
    RESUME(0xBFC043B8)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[V0] = 0;
    RESUME(0xBFC043C8)
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- The poll command 0x6602 to every descriptor whose mode carries 0x1000 ----
// s0 = the number, s1 = the record.
BIOS_ROUTINE(VireZAZI, 1FC044D0, 26, 0xBFC044E8, 0xBFC044FC, 0xBFC04504, 0xBFC04510, 0xBFC04524)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(2);
        r[S0] = 0;
        r[S1] = kDescriptorTable;
    RESUME(0xBFC044E8)
        r[T0] = LOAD32(r[S1] + kFdMode);
        RUN(4);
        r[A1] = kControlPoll;
        r[A2] = 0;
        GOTO_IF((r[T0] & kModePolled) == 0, 0xBFC04510);
    RESUME(0xBFC044FC)
        RUN(2);
    RESUME(0xBFC04504)
        RUN(3);
        r[A0] = r[S0];
        CALL(kFileControl, 0xBFC04510);
    RESUME(0xBFC04510)
        RUN(5);
        r[S0] += 1;
        r[S1] += kDescriptorBytes;
        GOTO_IF(r[S0] < kDescriptors, 0xBFC044E8);
    RESUME(0xBFC04524)
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[RA] = LOAD32(r[SP] + 24);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// ---- a0 = exit code: every descriptor closed, the console set up again, A0:3Ah ----
// s0 = the number, s1 = the exit code.
BIOS_ROUTINE(VireZAZI, 1FC04538, 25, 0xBFC04554, 0xBFC0455C, 0xBFC04570, 0xBFC0457C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(3);
        r[S1] = r[A0];
        r[S0] = 0;
    RESUME(0xBFC04554)
        RUN(2);
        r[A0] = r[S0];
        CALL(kFileClose, 0xBFC0455C);
    RESUME(0xBFC0455C)
        RUN(5);
        r[S0] += 1;
        GOTO_IF(r[S0] < kDescriptors, 0xBFC04554);
    RESUME(0xBFC04570)
        r[A0] = LOAD32(kConsoleKind);
        RUN(2);
        CALL(kConsoleSetup, 0xBFC0457C);
    RESUME(0xBFC0457C)
        RUN(1);
        r[A0] = r[S1];
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[RA] = LOAD32(r[SP] + 24);
        RUN(4);
        r[SP] += 32;
        r[T2] = kA0Vector;
        r[T1] = kA0Exit;
        JUMP(kA0Vector);
    ROUTINE_END
}

// ---- a0 = descriptor number: bit 1 of its device's flags; 0 from 16 on ----
BIOS_ROUTINE(VireZAZI, 1FC0459C, 17, 0xBFC045AC, not_taken(0xBFC045B4), 0xBFC045CC, 0xBFC045D0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        CALL(kDescriptorByNumber, 0xBFC045AC);
    RESUME(0xBFC045AC)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC045CC);
    NOT_TAKEN(0xBFC045B4)
        // The mode is not looked at: a free record answers from whatever its device word
        // still holds.
        r[T0] = LOAD32(r[V0] + kFdDevice);
        RUN(1);
        r[T1] = LOAD32(r[T0] + kDevFlags);
        RUN(3);
        r[V0] = (r[T1] >> 1) & 1;
        GOTO(0xBFC045D0);
    RESUME(0xBFC045CC)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC045D0)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- The formatter's output routine: a0 = text, a1 = count, each byte to B0:3Dh ----
// s0 = the byte; the end address waits in the caller's a0 home word. The unsigned test
// also ends a piece whose end wraps past the top of the address space at once.
BIOS_ROUTINE(VireZAZI, 1FC04668, 22, 0xBFC04680, 0xBFC04694, 0xBFC046A8, 0xBFC046B0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(2);
        r[S0] = r[A0];
        r[T0] = r[A0] + r[A1];
        STORE32(r[SP] + 24, r[T0]);
    RESUME(0xBFC04680)
        r[T0] = LOAD32(r[SP] + 24);
        RUN(4);
        GOTO_IF(!(r[S0] < r[T0]), 0xBFC046B0);
    RESUME(0xBFC04694)
        r[A0] = LOAD8S(r[S0]);
        RUN(4);
        r[S0] += 1;
        r[T2] = kB0Vector;
        r[T1] = kB0Putchar;
        CALL(kB0Vector, 0xBFC046A8);
    RESUME(0xBFC046A8)
        RUN(2);
        GOTO(0xBFC04680);
    RESUME(0xBFC046B0)
        r[S0] = LOAD32(r[SP] + 16);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
