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

// One response byte read and dropped.
#define DISC_DROP_BYTE(i) r[V0] = LOAD8U(kCdResponse);

// Complete, state 1: the second Init. At 0x80031030 the command-send tail.
BIOS_ROUTINE(VireZAZI, 1FC0B514, 9, 0x80031030)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(kCdState, 2);
        STORE32(kCdErrors, 0);
        STORE8(kCdIndex, 0);
        r[V1] = kCdInit;
        RUN(3);
    RESUME(0x80031030)
        RUN(1);
        STORE8(kCdCommand, r[V1]);
        JUMP(kCdPollReturn);
    ROUTINE_END
}

// Complete, state 2: GetTN. At 0x80031048 its send, also the poll's state-3 retry.
BIOS_ROUTINE(VireZAZI, 1FC0B538, 8, 0x80031048)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(kCdState, 3);
        STORE32(kCdErrors, 0);
        RUN(1);
    RESUME(0x80031048)  // lui (the registers' base), sb, j, li v1 in the delay slot
        RUN(1);
        STORE8(kCdIndex, 0);
        RUN(2);
        r[V1] = kCdGetTn;
        JUMP(kCdCommandTail);
    ROUTINE_END
}

// Acknowledged, state 3: GetTN's three bytes dropped, state 4, GetID.
BIOS_ROUTINE(VireZAZI, 1FC0B7EC, 9)
{
    ROUTINE_BEGIN
        // Entered through the table: the registers' base loaded first; the jump and its
        // delay slot last.
        RUN(1);
        STORE8(kCdIndex, 0);
        REPEAT(3, DISC_DROP_BYTE)
        RUN(1);
        STORE32(kCdState, 4);
        RUN(2);
        JUMP(kCdGetIdSend);
    ROUTINE_END
}

// Complete, state 4: the other seven GetID bytes dropped (t0 counts them), then Setmode
// with 2048-byte data sectors, state 5.
BIOS_ROUTINE(VireZAZI, 1FC0B558, 15, 0x80031068, 0x80031078)
{
    ROUTINE_BEGIN
        STORE8(kCdIndex, 0);
        RUN(3);
        r[T0] = 7;
    RESUME(0x80031068)
        r[V0] = LOAD8U(kCdResponse);
        RUN(3);
        r[T0] -= 1;
        GOTO_IF(r[T0] != 0, 0x80031068);
    RESUME(0x80031078)
        STORE8(kCdIndex, 0);
        STORE8(kCdParameter, 0x00);
        RUN(1);
        STORE8(kCdCommand, kCdSetmode);
        RUN(2);  // li, j: the state stored in the jump's delay slot
        STORE32(kCdState, 5);
        JUMP(kCdPollReturn);
    ROUTINE_END
}

// Acknowledged, state 5: Setloc to 00:02:16, logical sector 16, state 6.
BIOS_ROUTINE(VireZAZI, 1FC0B810, 13)
{
    ROUTINE_BEGIN
        STORE8(kCdIndex, 0);
        r[V0] = LOAD8U(kCdResponse);
        STORE8(kCdIndex, 0);
        STORE8(kCdParameter, 0x00);
        RUN(1);
        STORE8(kCdParameter, 0x02);
        RUN(1);
        STORE8(kCdParameter, 0x16);
        RUN(1);
        STORE8(kCdCommand, kCdSetloc);
        RUN(2);  // li, j: the state stored in the jump's delay slot
        STORE32(kCdState, 6);
        JUMP(kCdPollReturn);
    ROUTINE_END
}

// Acknowledged, state 6: state 7, ReadN. At 0x80031358 the state in v0 is stored and
// ReadN sent (the state-10 handler comes here with 11).
BIOS_ROUTINE(VireZAZI, 1FC0B844, 9, 0x80031358)
{
    ROUTINE_BEGIN
        STORE8(kCdIndex, 0);
        r[T0] = LOAD8U(kCdResponse);
        RUN(2);
        r[V0] = 7;
        RUN(1);
    RESUME(0x80031358)
        STORE32(kCdState, r[V0]);
        STORE8(kCdIndex, 0);
        RUN(2);  // j, li v1 in its delay slot
        r[V1] = kCdReadN;
        JUMP(kCdCommandTail);
    ROUTINE_END
}

// Acknowledged, state 10: state 11, ReadN.
BIOS_ROUTINE(VireZAZI, 1FC0B868, 6)
{
    ROUTINE_BEGIN
        // lui (the registers' base), sb, lbu, nop, j, li v0 in the delay slot
        RUN(1);
        STORE8(kCdIndex, 0);
        r[T0] = LOAD8U(kCdResponse);
        RUN(3);
        r[V0] = 11;
        JUMP(kCdReadNSend);
    ROUTINE_END
}

// Complete, state 9: the volume descriptor checked byte by byte, the root directory's
// extent L converted to a BCD position of L + 150, Setloc, state 10. Also the identification
// failure (0x800310FC), the retry-timer tail (0x80031104) and the directory-record compare
// (0x800311B8), which compares the identifier with either boot name through A0:18h by its
// length and goes on with the next record.
BIOS_ROUTINE(VireZAZI, 1FC0B594, 115, 0x800310AC, 0x800310BC, 0x800310CC, 0x800310DC, 0x800310EC, 0x800310FC,
             0x80031104, 0x8003110C, 0x80031134, 0x80031138, 0x80031154, 0x80031158, 0x80031174, 0x80031178, 0x8003118C,
             0x80031190, 0x800311A0, 0x800311A4, 0x800311B8, 0x800311BC, not_taken(0x800311C4), 0x800311F0, 0x80031200,
             0x8003120C, 0x80031218, 0x8003121C, 0x80031234, 0x8003123C, 0x80031244, 0x80031250, label(0x80031258))
{
    ROUTINE_BEGIN
        r[T0] = LOAD8U(kCdSector + 1);
        RUN(5);
        GOTO_IF(r[T0] != 'C', 0x800310FC);
    RESUME(0x800310AC)
        r[T0] = LOAD8U(kCdSector + 2);
        RUN(3);
        GOTO_IF(r[T0] != 'D', 0x800310FC);
    RESUME(0x800310BC)
        r[T0] = LOAD8U(kCdSector + 3);
        RUN(3);
        GOTO_IF(r[T0] != '0', 0x800310FC);
    RESUME(0x800310CC)
        r[T0] = LOAD8U(kCdSector + 4);
        RUN(3);
        GOTO_IF(r[T0] != '0', 0x800310FC);
    RESUME(0x800310DC)
        r[T0] = LOAD8U(kCdSector + 5);
        RUN(3);
        GOTO_IF(r[T0] != '1', 0x800310FC);
    RESUME(0x800310EC)
        r[T0] = LOAD8U(kCdSector + 6);
        RUN(3);
        GOTO_IF(r[T0] == 1, 0x8003110C);
    RESUME(0x800310FC)  // identification failed: state 1, and the retry timer started
        STORE32(kCdState, 1);
        RUN(1);
        r[V0] = 1;
    RESUME(0x80031104)  // the retry-timer tail
        RUN(1);
        STORE32(kCdWait, r[V0]);
        JUMP(kCdPollReturn);
    RESUME(0x8003110C)  // n = L + 150 in t0; minute, second and sector by division
        r[T0] = LOAD16U(kCdSector + 158);
        r[T1] = LOAD16U(kCdSector + 160);
        RUN(4);
        r[T0] = (r[T0] | (r[T1] << 16)) + 150;
        r[T9] = 4500;
        OP(divu, T0, T9);
        RUN(3);
    RESUME(0x80031134)
        OP(mflo, T1);  // minute
    RESUME(0x80031138)
        OP(mfhi, T2);  // r
        RUN(1);
        r[T9] = 75;
        OP(divu, T2, T9);
        RUN(4);
    RESUME(0x80031154)
        OP(mflo, T3);  // second
    RESUME(0x80031158)
        OP(mfhi, T4);  // sector
        RUN(1);
        r[T9] = 750;
        OP(divu, T2, T9);
        RUN(4);
    RESUME(0x80031174)
        OP(mflo, T5);  // tens of the seconds
    RESUME(0x80031178)
        RUN(5);
        r[T1] = bcd(r[T1]);
        r[T4] = bcd(r[T4]);
    RESUME(0x8003118C)
        RUN(1);
        r[T3] = r[T5] * 16 + (r[T3] - r[T5] * 10);
    RESUME(0x80031190)
        STORE8(kCdIndex, 0);
        STORE8(kCdParameter, r[T1]);
        RUN(2);
    RESUME(0x800311A0)
        STORE8(kCdParameter, r[T3]);
    RESUME(0x800311A4)
        STORE8(kCdParameter, r[T4]);
        RUN(1);
        STORE8(kCdCommand, kCdSetloc);
        RUN(1);  // j: the state stored in its delay slot
        STORE32(kCdState, 10);
        JUMP(kCdPollReturn);
    RESUME(0x800311B8)  // the record at s1: its identifier length in s5
        r[S5] = LOAD8U(r[S1] + 32);
    RESUME(0x800311BC)
        RUN(2);
        GOTO_IF(r[S5] != 9, 0x80031200);
    NOT_TAKEN(0x800311C4)
        r[A0] = r[S1] + 33;
        r[A1] = kBootName9;
        r[A2] = 9;
        r[T1] = kStrncmpCall;
        RUN(11);
        CALL(kKernelCallA0, 0x800311F0);
    RESUME(0x800311F0)
        RUN(4);
        r[S4] = r[V0] == 0 ? 1 : 0;
        GOTO(0x8003123C);
    RESUME(0x80031200)  // any other length: not found, the next record
        RUN(3);
        const bool other_length = r[S5] != 12;
        r[S4] = other_length ? 0 : r[S4];
        GOTO_IF(other_length, 0x8003123C);
    RESUME(0x8003120C)
        RUN(3);
        r[A0] = r[S1] + 33;
        r[A1] = kBootName12;
    RESUME(0x80031218)
        RUN(1);
        r[A2] = 12;
    RESUME(0x8003121C)
        RUN(6);
        r[T1] = kStrncmpCall;
        CALL(kKernelCallA0, 0x80031234);
    RESUME(0x80031234)
        RUN(2);
        r[S4] = r[V0] == 0 ? 1 : 0;
    RESUME(0x8003123C)  // the next record
        r[T0] = LOAD8U(r[S1]);
        RUN(1);
        r[S1] += r[T0];
    RESUME(0x80031244)
        RUN(3);
        JUMP_IF(r[S1] < r[S3], kCdScanHead);
    RESUME(0x80031250)
        RUN(2);
        JUMP(kCdScanFinish);
    LABEL(0x80031258)
        // The two words after the jump's delay slot: no path runs them.
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Complete, state 13: the directory sector scanned from its first record. The loop head
// (0x80031280) ends the scan at a zero record length and stops at the first match; the
// finish (0x80031298) stores state 14 on a match, else identification failed.
BIOS_ROUTINE(VireZAZI, 1FC0B760, 16, 0x80031280, 0x80031290, 0x80031298)
{
    ROUTINE_BEGIN
        RUN(2);
        r[S1] = kCdSector;
        RUN(2);
        r[S3] = kCdSectorEnd;
        RUN(1);
        r[S4] = 0;
        RUN(3);
    RESUME(0x80031280)  // a record and nothing found yet: compare it
        r[T0] = LOAD8U(r[S1]);
        RUN(3);
        JUMP_IF(r[T0] != 0 && r[S4] != 1, kCdRecordCompare);
    RESUME(0x80031290)  // found: state 14; at the end of the records on to the finish
        RUN(2);
        r[V0] = 14;
        JUMP_IF(r[T0] != 0, kCdStateTail);
    RESUME(0x80031298)  // the finish: state 14 when found, else identification failed
        RUN(2);
        r[V0] = 14;
        JUMP(r[S4] == 1 ? kCdStateTail : kCdIdentifyFailed);
    ROUTINE_END
}
