// The path services that need no open file: the directory search (first file, next file)
// and the format of a device. Each fills a descriptor with the device and unit of the
// path and hands it to the device's operation. The search keeps one descriptor from one
// call to the next, so one search runs at a time.
//
// A next-file call with no search to continue (none started since start-up, or one whose
// descriptor has never been given a device) calls nothing: it answers 0 with error 9.
#include "translated_bios/device_layer_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;
using namespace virezazi::devlayer;

// ---- a0 = path with a name pattern, a1 = directory entry ----
// s2 = the search descriptor; the path and the entry wait in the caller's home words, the
// parsed device and unit at sp + 16 and sp + 20.
BIOS_ROUTINE(VireZAZI, 1FC03F00, 44, 0xBFC03F24, 0xBFC03F2C, 0xBFC03F38, 0xBFC03F40, 0xBFC03F50, 0xBFC03F5C,
             0xBFC03F68, 0xBFC03F8C, 0xBFC03F9C, 0xBFC03FAC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 40, r[A0]);
        STORE32(r[SP] + 44, r[A1]);
        r[S2] = LOAD32(kSearchDescriptor);
        RUN(3);
        GOTO_IF(r[S2] != 0, 0xBFC03F40);
    RESUME(0xBFC03F24)
        RUN(2);
        CALL(kAllocDescriptor, 0xBFC03F2C);
    RESUME(0xBFC03F2C)
        STORE32(kSearchDescriptor, r[V0]);
        RUN(2);
        r[S2] = r[V0];
        GOTO_IF(r[V0] != 0, 0xBFC03F40);
    RESUME(0xBFC03F38)
        RUN(2);
        r[T0] = kErrNoDescriptor;  // in the delay slot of the jump
        GOTO(0xBFC03F9C);
    RESUME(0xBFC03F40)
        r[A0] = LOAD32(r[SP] + 40);
        RUN(3);
        r[A1] = r[SP] + 16;
        r[A2] = r[SP] + 20;
        CALL(kParseDevicePath, 0xBFC03F50);
    RESUME(0xBFC03F50)
        RUN(3);
        GOTO_IF(r[V0] != 0xFFFFFFFF, 0xBFC03F68);
    RESUME(0xBFC03F5C)
        STORE32(r[S2] + kFdMode, 0);
        RUN(2);
        r[T0] = kErrNoDevice;  // in the delay slot of the jump
        GOTO(0xBFC03F9C);
    // The device's first_file with (descriptor, file part, entry); its answer is ours.
    RESUME(0xBFC03F68)
        r[T1] = LOAD32(r[SP] + 20);
        r[T2] = LOAD32(r[SP] + 16);
        STORE32(r[S2] + kFdUnit, r[T1]);
        STORE32(r[S2] + kFdDevice, r[T2]);
        r[T3] = LOAD32(r[T2] + kOpFirstFile);
        r[A2] = LOAD32(r[SP] + 44);
        RUN(3);
        r[A0] = r[S2];
        r[A1] = r[V0];
        CALL(r[T3], 0xBFC03F8C);
    RESUME(0xBFC03F8C)
        r[S2] = LOAD32(r[SP] + 24);
        r[RA] = LOAD32(r[SP] + 28);
        RUN(2);
        r[SP] += 40;
        RETURN();
    RESUME(0xBFC03F9C)
        // Both service failures: the error code (t0) stored, 0 returned.
        RUN(1);
        STORE32(kLastFileError, r[T0]);
        RUN(2);
        r[V0] = 0;  // in the delay slot of the jump
        GOTO(0xBFC03F8C);
    RESUME(0xBFC03FAC)
        // The word after the jump's delay slot (a block start of the guest code): no path runs
        // it.
        RUN(1);
        RETURN();
    ROUTINE_END
}

// ---- a0 = directory entry: the search device's next_file, as a tail call ----
// With no search to continue (no descriptor, or one without a device) the loads that would
// go through it are not made, and the jump goes back to the caller with 0 and error 9.
BIOS_ROUTINE(VireZAZI, 1FC03FB0, 9, label(0xBFC03FCC))
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(kSearchDescriptor);
        RUN(1);
        r[A1] = r[A0];
        r[T1] = r[T0] != 0 ? LOAD32(r[T0] + kFdDevice) : 0;
        r[T2] = r[T1] != 0 ? LOAD32(r[T1] + kOpNextFile) : 0;
        RUN(2);
        const bool none = r[T1] == 0;
        if (none) {
            STORE32(kLastFileError, kErrBadDescriptor);
            r[V0] = 0;
        } else {
            r[A0] = r[T0];
        }
        JUMP(none ? r[RA] : r[T2]);
    LABEL(0xBFC03FCC)
        // The words after the jump's delay slot: no path runs them.
        RUN(2);
        RETURN();
    ROUTINE_END
}

// ---- a0 = path naming a device and unit: 1 = formatted, 0 = failed ----
// s0 = the descriptor (never marked busy); the path waits in the caller's home word.
BIOS_ROUTINE(VireZAZI, 1FC03FD4, 43, 0xBFC03FE8, 0xBFC03FF0, 0xBFC04000, 0xBFC04010, 0xBFC0401C, 0xBFC04030,
             0xBFC0404C, 0xBFC04058, 0xBFC04060, 0xBFC04068, 0xBFC04070)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 24, r[S0]);
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 40, r[A0]);
        RUN(1);
        CALL(kAllocDescriptor, 0xBFC03FE8);
    RESUME(0xBFC03FE8)
        RUN(2);
        r[S0] = r[V0];
        GOTO_IF(r[V0] != 0, 0xBFC04000);
    RESUME(0xBFC03FF0)
        RUN(4);
        r[T0] = kErrNoDescriptor;
        GOTO(0xBFC04068);
    RESUME(0xBFC04000)
        r[A0] = LOAD32(r[SP] + 40);
        RUN(3);
        r[A1] = r[SP] + 16;
        r[A2] = r[SP] + 20;
        CALL(kParseDevicePath, 0xBFC04010);
    RESUME(0xBFC04010)
        RUN(3);
        GOTO_IF(r[V0] != 0xFFFFFFFF, 0xBFC04030);
    RESUME(0xBFC0401C)
        STORE32(r[S0] + kFdMode, 0);
        RUN(4);
        r[T0] = kErrNoDevice;
        GOTO(0xBFC04068);
    RESUME(0xBFC04030)
        r[T1] = LOAD32(r[SP] + 20);
        r[T2] = LOAD32(r[SP] + 16);
        STORE32(r[S0] + kFdUnit, r[T1]);
        STORE32(r[S0] + kFdDevice, r[T2]);
        r[T3] = LOAD32(r[T2] + kOpFormat);
        RUN(2);
        r[A0] = r[S0];
        CALL(r[T3], 0xBFC0404C);
    RESUME(0xBFC0404C)
        STORE32(r[S0] + kFdMode, 0);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC04060);
    RESUME(0xBFC04058)
        RUN(2);
        r[V0] = 1;
        GOTO(0xBFC04070);
    RESUME(0xBFC04060)
        r[T0] = LOAD32(r[S0] + kFdError);
        RUN(1);
    RESUME(0xBFC04068)
        // Every failure: the error code (t0) stored, 0 returned.
        STORE32(kLastFileError, r[T0]);
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC04070)
        r[S0] = LOAD32(r[SP] + 24);
        r[RA] = LOAD32(r[SP] + 28);
        RUN(2);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}
