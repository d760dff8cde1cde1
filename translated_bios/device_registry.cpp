// The device registry and the path parser: a path is a device name, optional unit digits
// read as hexadecimal nibbles, a colon and the file part; the device part is looked up by
// name in the device table, which devices join by copying in an 80-byte template and
// leave by name.
//
// The device part is copied into a 32-byte buffer in the parser's frame: a device part of
// more than 31 characters is cut there (the rest of it up to the colon is skipped), so the
// copy never runs past the buffer whatever the guest's path holds.
#include "translated_bios/device_layer_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;
using namespace virezazi::devlayer;

namespace {

constexpr u32 kDevicePartBytes = 32;

} // namespace

// ---- a0 = path, a1 = word for the device record, a2 = word for the unit ----
// v0 = the file part, or -1 when no device has that name. a0 walks the path, t2 the
// buffer (sp + 16), t4 = the buffer's last byte, t5 = the unit, t6 = where the digits
// start; s0/s1 = the two result words, s2 = the file part.
BIOS_ROUTINE(VireZAZI, 1FC043D0, 64, 0xBFC043EC, 0xBFC043FC, 0xBFC04404, 0xBFC04410, 0xBFC04428, 0xBFC04438, 0xBFC04444,
             0xBFC0444C, 0xBFC04454, 0xBFC04460, 0xBFC0446C, 0xBFC04474, 0xBFC04478, 0xBFC04484,
             0xBFC0448C, 0xBFC04490, 0xBFC04498, 0xBFC0449C, 0xBFC044A8, 0xBFC044B4, 0xBFC044B8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 64;
        STORE32(r[SP] + 48, r[S0]);
        STORE32(r[SP] + 52, r[S1]);
        STORE32(r[SP] + 56, r[S2]);
        STORE32(r[SP] + 60, r[RA]);
        RUN(2);
        r[S0] = r[A1];
        r[S1] = r[A2];
    // Leading spaces (0x20 only).
    RESUME(0xBFC043EC)
        r[T0] = LOAD8U(r[A0]);
        RUN(3);
        GOTO_IF(r[T0] != ' ', 0xBFC04404);
    RESUME(0xBFC043FC)
        RUN(2);
        r[A0] += 1;
        GOTO(0xBFC043EC);
    // The device part, up to the colon or the end.
    RESUME(0xBFC04404)
        RUN(3);
        r[T2] = r[SP] + 16;
        r[T4] = r[SP] + 16 + kDevicePartBytes - 1;
        r[T5] = 0;
    RESUME(0xBFC04410)
        r[T0] = LOAD8U(r[A0]);
        RUN(5);
        GOTO_IF(r[T0] == 0 || r[T0] == ':', 0xBFC04438);
    RESUME(0xBFC04428)
        // A full buffer skips the character.
        const bool room = r[T2] < r[T4];
        STORE8_OR_RUN(room, r[T2], r[T0]);
        if (room)
            r[T2] += 1;
        RUN(3);
        r[A0] += 1;
        GOTO(0xBFC04410);
    RESUME(0xBFC04438)
        STORE8(r[T2], 0);
        RUN(2);
        GOTO_IF(r[T0] != 0, 0xBFC0444C);
    // No colon: the whole path names the device, unit 0, the file part the empty end.
    RESUME(0xBFC04444)
        RUN(2);
        r[S2] = r[A0];
        GOTO(0xBFC0449C);
    RESUME(0xBFC0444C)
        RUN(2);
        r[S2] = r[A0] + 1;
        r[T2] = r[SP] + 16;
    // The unit: from the first digit of the device part on.
    RESUME(0xBFC04454)
        r[T0] = LOAD8U(r[T2]);
        RUN(2);
        GOTO_IF(r[T0] == 0, 0xBFC0449C);
    RESUME(0xBFC04460)
        RUN(3);
        GOTO_IF(r[T0] - '0' < 10, 0xBFC04474);
    RESUME(0xBFC0446C)
        RUN(2);
        r[T2] += 1;
        GOTO(0xBFC04454);
    RESUME(0xBFC04474)
        RUN(1);
        r[T6] = r[T2];
    // A digit adds its value, any other character counts as 0.
    RESUME(0xBFC04478)
        r[T0] = LOAD8U(r[T2]);
        RUN(2);
        GOTO_IF(r[T0] == 0, 0xBFC04498);
    RESUME(0xBFC04484)
        RUN(2);
        r[T5] <<= 4;  // in the branch's delay slot
        GOTO_IF(r[T0] - '0' >= 10, 0xBFC04490);
    RESUME(0xBFC0448C)
        RUN(1);
        r[T5] += r[T0] - '0';
    RESUME(0xBFC04490)
        RUN(2);
        r[T2] += 1;  // in the delay slot of the jump
        GOTO(0xBFC04478);
    RESUME(0xBFC04498)
        STORE8(r[T6], 0);
    // The unit is stored whether or not the device is found.
    RESUME(0xBFC0449C)
        STORE32(r[S1], r[T5]);
        RUN(2);
        r[A0] = r[SP] + 16;
        CALL(kFindDevice, 0xBFC044A8);
    RESUME(0xBFC044A8)
        STORE32(r[S0], r[V0]);
        RUN(2);
        const bool found = r[V0] != 0;
        r[V0] = r[S2];  // in the branch's delay slot; not found replaces it
        GOTO_IF(found, 0xBFC044B8);
    RESUME(0xBFC044B4)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    RESUME(0xBFC044B8)
        r[S0] = LOAD32(r[SP] + 48);
        r[S1] = LOAD32(r[SP] + 52);
        r[S2] = LOAD32(r[SP] + 56);
        r[RA] = LOAD32(r[SP] + 60);
        RUN(2);
        r[SP] += 64;
        RETURN();
    ROUTINE_END
}

// ---- a0 = name: the first installed entry of that name (A0:17h, the entry's name
// first), else 0 after the two messages and the device list. s0 = entry, s1 = name. ----
BIOS_ROUTINE(VireZAZI, 1FC041D0, 40, 0xBFC041E8, 0xBFC041F8, 0xBFC04208, 0xBFC04210, 0xBFC04218, 0xBFC04228,
             0xBFC04238, 0xBFC04244, 0xBFC0424C, 0xBFC04250, 0xBFC04264)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(2);
        r[S1] = r[A0];
        r[S0] = kDeviceTable;
    RESUME(0xBFC041E8)
        r[A0] = LOAD32(r[S0] + kDevName);
        RUN(3);
        GOTO_IF(r[A0] == 0, 0xBFC04218);
    RESUME(0xBFC041F8)
        RUN(4);
        r[A1] = r[S1];
        r[T2] = kA0Vector;
        r[T1] = kA0Strcmp;
        CALL(kA0Vector, 0xBFC04208);
    RESUME(0xBFC04208)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC04218);
    RESUME(0xBFC04210)
        RUN(2);
        r[V0] = r[S0];
        GOTO(0xBFC04250);
    RESUME(0xBFC04218)
        RUN(4);
        r[S0] += kDeviceBytes;
        GOTO_IF(r[S0] != kDeviceTableEnd, 0xBFC041E8);
    RESUME(0xBFC04228)
        RUN(4);
        r[A0] = kNoDeviceFormat;
        r[A1] = r[S1];
        CALL(kPrintForwarder, 0xBFC04238);
    RESUME(0xBFC04238)
        RUN(3);
        r[A0] = kKnownDevicesText;
        CALL(kPrintForwarder, 0xBFC04244);
    RESUME(0xBFC04244)
        RUN(2);
        CALL(kListDevices, 0xBFC0424C);
    RESUME(0xBFC0424C)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC04250)
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[RA] = LOAD32(r[SP] + 24);
        RUN(2);
        r[SP] += 32;
        RETURN();
    RESUME(0xBFC04264)
        // The words after the return's delay slot (a block start of the guest code): no path
        // runs them.
        RUN(3);
        RETURN();
    ROUTINE_END
}

// ---- Every installed device's name and description through the list format ----
BIOS_ROUTINE(VireZAZI, 1FC04168, 26, 0xBFC04178, 0xBFC04188, 0xBFC041A0, 0xBFC041B0, 0xBFC041C0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
        r[S0] = kDeviceTable;
    RESUME(0xBFC04178)
        r[A1] = LOAD32(r[S0] + kDevName);
        RUN(3);
        GOTO_IF(r[A1] == 0, 0xBFC041A0);
    RESUME(0xBFC04188)
        r[A2] = LOAD32(r[S0] + kDevDescription);
        r[A1] = LOAD32(r[S0] + kDevName);
        RUN(4);
        r[A0] = kListFormat;
        CALL(kPrintForwarder, 0xBFC041A0);
    RESUME(0xBFC041A0)
        RUN(4);
        r[S0] += kDeviceBytes;
        GOTO_IF(r[S0] != kDeviceTableEnd, 0xBFC04178);
    RESUME(0xBFC041B0)
        r[S0] = LOAD32(r[SP] + 16);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 24;
        RETURN();
    RESUME(0xBFC041C0)
        // The words after the return's delay slot (a block start of the guest code): no path
        // runs them.
        RUN(4);
        RETURN();
    ROUTINE_END
}

// ---- a0 = an 80-byte template: copied into the first free entry, the instruction cache
// flushed, the entry's init run; v0 = 1, or 0 with a full table. s0 = template, s1 =
// entry. ----
BIOS_ROUTINE(VireZAZI, 1FC045E0, 34, 0xBFC045F8, 0xBFC04608, 0xBFC04618, 0xBFC04620, 0xBFC04638, 0xBFC04644,
             0xBFC04650, 0xBFC04654)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = kDeviceTable;
    RESUME(0xBFC045F8)
        r[T0] = LOAD32(r[S1] + kDevName);
        RUN(3);
        GOTO_IF(r[T0] == 0, 0xBFC04620);
    RESUME(0xBFC04608)
        RUN(4);
        r[S1] += kDeviceBytes;
        GOTO_IF(r[S1] != kDeviceTableEnd, 0xBFC045F8);
    RESUME(0xBFC04618)
        RUN(2);
        r[V0] = 0;
        GOTO(0xBFC04654);
    RESUME(0xBFC04620)
        RUN(6);
        r[A0] = r[S1];
        r[A1] = r[S0];
        r[A2] = kDeviceBytes;
        r[T2] = kA0Vector;
        r[T1] = kA0Memcpy;
        CALL(kA0Vector, 0xBFC04638);
    RESUME(0xBFC04638)
        RUN(3);
        r[T2] = kA0Vector;
        r[T1] = kA0FlushCache;
        CALL(kA0Vector, 0xBFC04644);
    RESUME(0xBFC04644)
        r[T0] = LOAD32(r[S1] + kOpInit);
        RUN(2);
        CALL(r[T0], 0xBFC04650);
    RESUME(0xBFC04650)
        RUN(1);
        r[V0] = 1;
    RESUME(0xBFC04654)
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[RA] = LOAD32(r[SP] + 24);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// ---- a0 = name: the first entry of that name (A0:17h, the given name first) has its
// shutdown run and its name word cleared; v0 = 1, or 0 when none matches. s0 = entry,
// s1 = name. ----
BIOS_ROUTINE(VireZAZI, 1FC04270, 37, 0xBFC04288, 0xBFC04298, 0xBFC042A8, 0xBFC042B0, 0xBFC042B4, 0xBFC042BC,
             0xBFC042C8, 0xBFC042D8, 0xBFC042DC, label(0xBFC042F0))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(2);
        r[S1] = r[A0];
        r[S0] = kDeviceTable;
    RESUME(0xBFC04288)
        r[A1] = LOAD32(r[S0] + kDevName);
        RUN(3);
        GOTO_IF(r[A1] == 0, 0xBFC042C8);
    RESUME(0xBFC04298)
        RUN(4);
        r[A0] = r[S1];
        r[T2] = kA0Vector;
        r[T1] = kA0Strcmp;
        CALL(kA0Vector, 0xBFC042A8);
    RESUME(0xBFC042A8)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC042C8);
    RESUME(0xBFC042B0)
        r[T0] = LOAD32(r[S0] + kOpShutdown);
    RESUME(0xBFC042B4)
        RUN(2);
        r[A0] = r[S1];
        CALL(r[T0], 0xBFC042BC);
    RESUME(0xBFC042BC)
        STORE32(r[S0] + kDevName, 0);
        RUN(2);
        r[V0] = 1;
        GOTO(0xBFC042DC);
    RESUME(0xBFC042C8)
        RUN(4);
        r[S0] += kDeviceBytes;
        GOTO_IF(r[S0] != kDeviceTableEnd, 0xBFC04288);
    RESUME(0xBFC042D8)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC042DC)
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[RA] = LOAD32(r[SP] + 24);
        RUN(2);
        r[SP] += 32;
        RETURN();
    LABEL(0xBFC042F0)
        // The words after the return's delay slot: no path runs them.
        RUN(5);
        RETURN();
    ROUTINE_END
}
