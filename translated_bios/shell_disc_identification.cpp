// The handlers of the shell's CD-ROM driver that walk the drive from reset to the answer:
// Init twice, GetTN and GetID (answers discarded), Setmode, the volume descriptor at
// logical sector 16 checked for "CD001" version 1, the root directory's first sector read
// at its BCD position, and its records scanned for either boot file name. Each runs in the
// poll's frame (s0 = s2 = the state words' base) and ends in one of the poll's tails. The
// directory scan keeps p in s1, the buffer's end in s3, found in s4 and the identifier
// length in s5 (the poll saved them).
#include "translated_bios/shell_addresses.h"
#include "translated_bios/shell_cd_addresses.h"
#include "translated_bios/shell_kit.h"

using namespace kit;
using namespace virezazi::shell;

namespace {

u32 bcd(u32 v)
{
    return (v / 10) * 16 + v % 10;
}

} // namespace

// Complete, state 1: the second Init. At 0x80031030 the command-send tail.
BIOS_ROUTINE(VireZAZI, 1FC0B514, 9, 0x80031030)
{
    ROUTINE_BEGIN
        k.run(1);
        k.store32(kCdState, 2);
        k.store32(kCdErrors, 0);
        k.store8(kCdIndex, 0);
        r[V1] = kCdInit;
        SHELL_FILL();
    RESUME(0x80031030)
        k.run(1);
        k.store8(kCdCommand, r[V1]);
        JUMP(kCdPollReturn);
    ROUTINE_END
}

// Complete, state 2: GetTN. At 0x80031048 its send, also the poll's state-3 retry.
BIOS_ROUTINE(VireZAZI, 1FC0B538, 8, 0x80031048)
{
    ROUTINE_BEGIN
        k.run(1);
        k.store32(kCdState, 3);
        k.store32(kCdErrors, 0);
        SHELL_FILL();
    RESUME(0x80031048)
        k.store8(kCdIndex, 0);
        k.run(2);
        r[V1] = kCdGetTn;
        JUMP(kCdCommandTail);
    ROUTINE_END
}

// Acknowledged, state 3: GetTN's three bytes dropped, state 4, GetID.
BIOS_ROUTINE(VireZAZI, 1FC0B7EC, 9)
{
    ROUTINE_BEGIN
        k.store8(kCdIndex, 0);
        #pragma GCC unroll 32
        for (int i = 0; i < 3; ++i)
            r[V0] = k.load8u(kCdResponse);
        k.run(1);
        k.store32(kCdState, 4);
        k.run(1);
        JUMP(kCdGetIdSend);
    ROUTINE_END
}

// Complete, state 4: the other seven GetID bytes dropped (t0 counts them), then Setmode
// with 2048-byte data sectors, state 5.
BIOS_ROUTINE(VireZAZI, 1FC0B558, 15, 0x80031068, 0x80031078)
{
    ROUTINE_BEGIN
        k.store8(kCdIndex, 0);
        k.run(3);
        r[T0] = 7;
    RESUME(0x80031068)
        r[V0] = k.load8u(kCdResponse);
        k.run(3);
        r[T0] -= 1;
        if (r[T0] != 0)
            GOTO(0x80031068);
    RESUME(0x80031078)
        k.store8(kCdIndex, 0);
        k.store8(kCdParameter, 0x00);
        k.run(1);
        k.store8(kCdCommand, kCdSetmode);
        k.run(1);
        k.store32(kCdState, 5);
        JUMP(kCdPollReturn);
    ROUTINE_END
}

// Acknowledged, state 5: Setloc to 00:02:16, logical sector 16, state 6.
BIOS_ROUTINE(VireZAZI, 1FC0B810, 13)
{
    ROUTINE_BEGIN
        k.store8(kCdIndex, 0);
        r[V0] = k.load8u(kCdResponse);
        k.store8(kCdIndex, 0);
        k.store8(kCdParameter, 0x00);
        k.run(1);
        k.store8(kCdParameter, 0x02);
        k.run(1);
        k.store8(kCdParameter, 0x16);
        k.run(1);
        k.store8(kCdCommand, kCdSetloc);
        k.run(1);
        k.store32(kCdState, 6);
        JUMP(kCdPollReturn);
    ROUTINE_END
}

// Acknowledged, state 6: state 7, ReadN. At 0x80031358 the state in v0 is stored and
// ReadN sent (the state-10 handler comes here with 11).
BIOS_ROUTINE(VireZAZI, 1FC0B844, 9, 0x80031358)
{
    ROUTINE_BEGIN
        k.store8(kCdIndex, 0);
        r[T0] = k.load8u(kCdResponse);
        k.run(2);
        r[V0] = 7;
        SHELL_FILL();
    RESUME(0x80031358)
        k.store32(kCdState, r[V0]);
        k.store8(kCdIndex, 0);
        k.run(1);
        r[V1] = kCdReadN;
        JUMP(kCdCommandTail);
    ROUTINE_END
}

// Acknowledged, state 10: state 11, ReadN.
BIOS_ROUTINE(VireZAZI, 1FC0B868, 6)
{
    ROUTINE_BEGIN
        k.store8(kCdIndex, 0);
        r[T0] = k.load8u(kCdResponse);
        k.run(2);
        r[V0] = 11;
        JUMP(kCdReadNSend);
    ROUTINE_END
}

// Complete, state 9: the volume descriptor checked byte by byte, the root directory's
// extent L converted to a BCD position of L + 150, Setloc, state 10. Also the identification
// failure (0x800310FC), the retry-timer tail (0x80031104) and the directory-record compare
// (0x800311B8), which compares the identifier with either boot name through A0:18h by its
// length and goes on with the next record.
BIOS_ROUTINE(VireZAZI, 1FC0B594, 115, 0x800310AC, 0x800310BC, 0x800310CC, 0x800310DC, 0x800310EC,
             0x800310FC, 0x80031104, 0x8003110C, 0x80031134, 0x80031138, 0x80031154, 0x80031158,
             0x80031174, 0x80031178, 0x8003118C, 0x80031190, 0x800311A0, 0x800311A4, 0x800311B8,
             0x800311BC, 0x800311F0, 0x80031200, 0x8003120C, 0x80031218, 0x8003121C, 0x80031234,
             0x8003123C, 0x80031244, 0x80031250)
{
    ROUTINE_BEGIN
        r[T0] = k.load8u(kCdSector + 1);
        k.run(5);
        if (r[T0] != 'C')
            GOTO(0x800310FC);
    RESUME(0x800310AC)
        r[T0] = k.load8u(kCdSector + 2);
        k.run(3);
        if (r[T0] != 'D')
            GOTO(0x800310FC);
    RESUME(0x800310BC)
        r[T0] = k.load8u(kCdSector + 3);
        k.run(3);
        if (r[T0] != '0')
            GOTO(0x800310FC);
    RESUME(0x800310CC)
        r[T0] = k.load8u(kCdSector + 4);
        k.run(3);
        if (r[T0] != '0')
            GOTO(0x800310FC);
    RESUME(0x800310DC)
        r[T0] = k.load8u(kCdSector + 5);
        k.run(3);
        if (r[T0] != '1')
            GOTO(0x800310FC);
    RESUME(0x800310EC)
        r[T0] = k.load8u(kCdSector + 6);
        k.run(3);
        if (r[T0] == 1)
            GOTO(0x8003110C);
    RESUME(0x800310FC)  // identification failed: state 1, and the retry timer started
        k.store32(kCdState, 1);
        k.run(1);
        r[V0] = 1;
    RESUME(0x80031104)  // the retry-timer tail
        k.run(1);
        k.store32(kCdWait, r[V0]);
        JUMP(kCdPollReturn);
    RESUME(0x8003110C)  // n = L + 150 in t0; minute, second and sector by division
        r[T0] = k.load16u(kCdSector + 158);
        r[T1] = k.load16u(kCdSector + 160);
        k.run(4);
        r[T0] = (r[T0] | (r[T1] << 16)) + 150;
        r[T9] = 4500;
        k.divu(T0, T9);
        SHELL_FILL();
    RESUME(0x80031134)
        k.mflo(T1);  // minute
    RESUME(0x80031138)
        k.mfhi(T2);  // r
        k.run(1);
        r[T9] = 75;
        k.divu(T2, T9);
        SHELL_FILL();
    RESUME(0x80031154)
        k.mflo(T3);  // second
    RESUME(0x80031158)
        k.mfhi(T4);  // sector
        k.run(1);
        r[T9] = 750;
        k.divu(T2, T9);
        SHELL_FILL();
    RESUME(0x80031174)
        k.mflo(T5);  // tens of the seconds
    RESUME(0x80031178)
        k.run(5);
        r[T1] = bcd(r[T1]);
        r[T4] = bcd(r[T4]);
    RESUME(0x8003118C)
        k.run(1);
        r[T3] = r[T5] * 16 + (r[T3] - r[T5] * 10);
    RESUME(0x80031190)
        k.store8(kCdIndex, 0);
        k.store8(kCdParameter, r[T1]);
        SHELL_FILL();
    RESUME(0x800311A0)
        k.store8(kCdParameter, r[T3]);
    RESUME(0x800311A4)
        k.store8(kCdParameter, r[T4]);
        k.run(1);
        k.store8(kCdCommand, kCdSetloc);
        k.store32(kCdState, 10);
        JUMP(kCdPollReturn);
    RESUME(0x800311B8)  // the record at s1: its identifier length in s5
        r[S5] = k.load8u(r[S1] + 32);
    RESUME(0x800311BC)
        k.run(2);
        if (r[S5] != 9)
            GOTO(0x80031200);
        r[A0] = r[S1] + 33;
        r[A1] = kBootName9;
        r[A2] = 9;
        r[T1] = kStrncmpCall;
        SHELL_FILL();
        CALL(kKernelCallA0, 0x800311F0);
    RESUME(0x800311F0)
        k.run(2);
        r[S4] = r[V0] == 0 ? 1 : 0;
        GOTO(0x8003123C);
    RESUME(0x80031200)
        k.run(2);
        if (r[S5] != 12) {
            r[S4] = 0;
            GOTO(0x8003123C);
        }
        k.run(1);
    RESUME(0x8003120C)
        k.run(3);
        r[A0] = r[S1] + 33;
        r[A1] = kBootName12;
    RESUME(0x80031218)
        k.run(1);
        r[A2] = 12;
    RESUME(0x8003121C)
        k.run(6);
        r[T1] = kStrncmpCall;
        CALL(kKernelCallA0, 0x80031234);
    RESUME(0x80031234)
        k.run(2);
        r[S4] = r[V0] == 0 ? 1 : 0;
    RESUME(0x8003123C)  // the next record
        r[T0] = k.load8u(r[S1]);
        k.run(1);
        r[S1] += r[T0];
    RESUME(0x80031244)
        k.run(3);
        if (r[S1] < r[S3])
            JUMP(kCdScanHead);
    RESUME(0x80031250)
        k.run(2);
        JUMP(kCdScanFinish);
    ROUTINE_END
}

// Complete, state 13: the directory sector scanned from its first record. The loop head
// (0x80031280) ends the scan at a zero record length and stops at the first match; the
// finish (0x80031298) stores state 14 on a match, else identification failed.
BIOS_ROUTINE(VireZAZI, 1FC0B760, 16, 0x80031280, 0x80031290, 0x80031298)
{
    ROUTINE_BEGIN
        k.run(2);
        r[S1] = kCdSector;
        k.run(2);
        r[S3] = kCdSectorEnd;
        k.run(1);
        r[S4] = 0;
        SHELL_FILL();
    RESUME(0x80031280)
        r[T0] = k.load8u(r[S1]);
        k.run(3);
        if (r[T0] == 0)
            GOTO(0x80031298);
        if (r[S4] == 1)
            GOTO(0x80031290);
        JUMP(kCdRecordCompare);
    RESUME(0x80031290)
        k.run(2);
        r[V0] = 14;
        JUMP(kCdStateTail);
    RESUME(0x80031298)
        k.run(2);
        r[V0] = 14;
        if (r[S4] == 1)
            JUMP(kCdStateTail);
        JUMP(kCdIdentifyFailed);
    ROUTINE_END
}
