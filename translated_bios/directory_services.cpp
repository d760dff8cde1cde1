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
BIOS_ROUTINE(VireZAZI, 1FC03F00, 44, 0xBFC03F24, 0xBFC03F2C, 0xBFC03F48, 0xBFC03F58, 0xBFC03F64, 0xBFC03F78,
             0xBFC03F9C)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 40;
        k.store32(r[SP] + 24, r[S2]);
        k.store32(r[SP] + 28, r[RA]);
        k.store32(r[SP] + 40, r[A0]);
        k.store32(r[SP] + 44, r[A1]);
        r[S2] = k.load32(kSearchDescriptor);
        k.run(3);
        if (r[S2] != 0)
            GOTO(0xBFC03F48);
    RESUME(0xBFC03F24)
        k.run(2);
        CALL(kAllocDescriptor, 0xBFC03F2C);
    RESUME(0xBFC03F2C)
        k.store32(kSearchDescriptor, r[V0]);
        k.run(2);
        r[S2] = r[V0];
        if (r[V0] != 0)
            GOTO(0xBFC03F48);
        k.run(1);
        k.store32(kLastFileError, kErrNoDescriptor);
        k.run(2);
        r[V0] = 0;
        GOTO(0xBFC03F9C);
    RESUME(0xBFC03F48)
        r[A0] = k.load32(r[SP] + 40);
        k.run(3);
        r[A1] = r[SP] + 16;
        r[A2] = r[SP] + 20;
        CALL(kParseDevicePath, 0xBFC03F58);
    RESUME(0xBFC03F58)
        k.run(3);
        if (r[V0] != 0xFFFFFFFF)
            GOTO(0xBFC03F78);
    RESUME(0xBFC03F64)
        k.run(1);
        k.store32(kLastFileError, kErrNoDevice);
        k.store32(r[S2] + kFdMode, 0);
        k.run(2);
        r[V0] = 0;
        GOTO(0xBFC03F9C);
    // The device's first_file with (descriptor, file part, entry); its answer is ours.
    RESUME(0xBFC03F78)
        r[T1] = k.load32(r[SP] + 20);
        r[T2] = k.load32(r[SP] + 16);
        k.store32(r[S2] + kFdUnit, r[T1]);
        k.store32(r[S2] + kFdDevice, r[T2]);
        r[T3] = k.load32(r[T2] + kOpFirstFile);
        r[A2] = k.load32(r[SP] + 44);
        k.run(3);
        r[A0] = r[S2];
        r[A1] = r[V0];
        CALL(r[T3], 0xBFC03F9C);
    RESUME(0xBFC03F9C)
        r[S2] = k.load32(r[SP] + 24);
        r[RA] = k.load32(r[SP] + 28);
        k.run(2);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

// ---- a0 = directory entry: the search device's next_file, as a tail call ----
BIOS_ROUTINE(VireZAZI, 1FC03FB0, 9)
{
    ROUTINE_BEGIN
        r[T0] = k.load32(kSearchDescriptor);
        k.run(1);
        r[A1] = r[A0];
        if (r[T0] == 0) {
            k.store32(kLastFileError, kErrBadDescriptor);
            r[V0] = 0;
            RETURN();
        }
        r[T1] = k.load32(r[T0] + kFdDevice);
        if (r[T1] == 0) {
            k.store32(kLastFileError, kErrBadDescriptor);
            r[V0] = 0;
            RETURN();
        }
        r[T2] = k.load32(r[T1] + kOpNextFile);
        k.run(2);
        r[A0] = r[T0];
        JUMP(r[T2]);
    ROUTINE_END
}

// ---- a0 = path naming a device and unit: 1 = formatted, 0 = failed ----
// s0 = the descriptor (never marked busy); the path waits in the caller's home word.
BIOS_ROUTINE(VireZAZI, 1FC03FD4, 43, 0xBFC03FE8, 0xBFC04000, 0xBFC04010, 0xBFC0401C, 0xBFC04030, 0xBFC0404C,
             0xBFC04060, 0xBFC04070)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 40;
        k.store32(r[SP] + 24, r[S0]);
        k.store32(r[SP] + 28, r[RA]);
        k.store32(r[SP] + 40, r[A0]);
        k.run(1);
        CALL(kAllocDescriptor, 0xBFC03FE8);
    RESUME(0xBFC03FE8)
        k.run(2);
        r[S0] = r[V0];
        if (r[V0] != 0)
            GOTO(0xBFC04000);
        k.run(1);
        k.store32(kLastFileError, kErrNoDescriptor);
        k.run(2);
        r[V0] = 0;
        GOTO(0xBFC04070);
    RESUME(0xBFC04000)
        r[A0] = k.load32(r[SP] + 40);
        k.run(3);
        r[A1] = r[SP] + 16;
        r[A2] = r[SP] + 20;
        CALL(kParseDevicePath, 0xBFC04010);
    RESUME(0xBFC04010)
        k.run(3);
        if (r[V0] != 0xFFFFFFFF)
            GOTO(0xBFC04030);
    RESUME(0xBFC0401C)
        k.run(1);
        k.store32(kLastFileError, kErrNoDevice);
        k.store32(r[S0] + kFdMode, 0);
        k.run(2);
        r[V0] = 0;
        GOTO(0xBFC04070);
    RESUME(0xBFC04030)
        r[T1] = k.load32(r[SP] + 20);
        r[T2] = k.load32(r[SP] + 16);
        k.store32(r[S0] + kFdUnit, r[T1]);
        k.store32(r[S0] + kFdDevice, r[T2]);
        r[T3] = k.load32(r[T2] + kOpFormat);
        k.run(2);
        r[A0] = r[S0];
        CALL(r[T3], 0xBFC0404C);
    RESUME(0xBFC0404C)
        k.store32(r[S0] + kFdMode, 0);
        k.run(2);
        if (r[V0] != 0)
            GOTO(0xBFC04060);
        k.run(2);
        r[V0] = 1;
        GOTO(0xBFC04070);
    RESUME(0xBFC04060)
        r[T0] = k.load32(r[S0] + kFdError);
        k.run(1);
        k.store32(kLastFileError, r[T0]);
        k.run(1);
        r[V0] = 0;
    RESUME(0xBFC04070)
        r[S0] = k.load32(r[SP] + 24);
        r[RA] = k.load32(r[SP] + 28);
        k.run(2);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}
