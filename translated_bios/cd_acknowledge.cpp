// The CD-ROM driver's acknowledge side (response type 3, the first response of every
// command) and the track-table query that runs on it. For a plain command code the
// acknowledge jumps through the ROM's per-command table (v1 = 0, a0 = 0x1F800000, a1 = the
// status byte); the driver's composite markers advance their sequences here (Setloc then
// SeekL or SeekP, Setmode then ReadN or ReadS, a read marker then "read started"); what has
// a second response waits for it. GetTN's acknowledge walks the tracks with one GetTD per
// track, each sent from the previous one's acknowledge.
//
// The track table lives at guest address 0, three bytes a track (start minute and second,
// BCD). The query is bounded to the tracks whose entries lie below 0x80, the kernel's
// exception vector: tracks 1-42. A GetTN reply naming a later last track is cut there, so a
// disc's table can never write over the vectors.
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

namespace {

// Bit d of the mask for d = C - 0xE6.
constexpr bool marker_in(u32 c, u32 mask)
{
    return ((mask >> ((c - kCdMarkerReadNEvents) & 31)) & 1) != 0;
}

} // namespace

BIOS_ROUTINE(VireZAZI, 00000DF0, 68, 0xE04, 0xE0C, 0xE1C, 0xE24, 0xE34, 0xE50, 0xE60, not_taken(0xE6C), not_taken(0xE80), 0xE90,
             0xEAC, 0xEBC, 0xEC4, 0xECC, 0xED8, 0xEE0, 0xEEC, 0xEF4, 0xEF8)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(kCdCurrentCommand);
        RUN(4);
        r[A0] = 0x1F800000;
        GOTO_IF(r[V0] == kCdGetlocL, 0xEF4);
    RESUME(0xE04)
        RUN(2);
        GOTO_IF(r[V0] == kCdGetlocP, 0xE90);
    RESUME(0xE0C)
        r[A1] = LOAD8U(kCdPort1);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xEEC);
    RESUME(0xE1C)
        RUN(2);
        GOTO_IF(r[V0] >= 0x1A, 0xE50);
    RESUME(0xE24)
        RUN(4);
        r[T1] = kCdCommandTable + 4 * (r[V0] - 1);
    RESUME(0xE34)
        r[T2] = LOAD32(r[T1]);
        RUN(6);
        r[V1] = 0;
        JUMP(r[T2]);
    RESUME(0xE50)
        RUN(4);
        GOTO_IF(r[V0] >= kCdMarkerReadNEvents, 0xEAC);
    RESUME(0xE60)
        RUN(3);
        JUMP_IF(r[V0] == kCdMarkerResume, kCdResumeAndExit);
    NOT_TAKEN(0xE6C)
        // Setloc before SeekP: SeekP is sent.
        RUN(5);
        const bool seek_p = r[V0] == kCdMarkerSetlocSeekP;
        if (seek_p)
            r[V0] = kCdSeekP;
        JUMP_IF(seek_p, kCdSendSeek);
    NOT_TAKEN(0xE80)
        RUN(4);
        GOTO(0xEEC);
    RESUME(0xE90)
        // GetlocP: the background command becomes current again, the report is read and
        // dropped, and the machine stops.
        r[T0] = LOAD32(kCdBackgroundCommand);
        STORE32(kCdCurrentCommand, r[T0]);
#define CD_GETLOC_P_BYTE(i) (void)LOAD8U(kCdPort1);
        REPEAT(5, CD_GETLOC_P_BYTE)
#undef CD_GETLOC_P_BYTE
        GOTO(0xEF8);
    RESUME(0xEAC)
        RUN(4);
        JUMP_IF(r[V0] > 0xFE, kCdHighMarkerTests);
    RESUME(0xEBC)
        RUN(2);
        JUMP_IF(marker_in(r[V0], 0x00210021), kCdReadStartedExit);
    RESUME(0xEC4)
        RUN(2);
        JUMP_IF(marker_in(r[V0], 0x01000100), kCdStartRead);
    RESUME(0xECC)
        RUN(3);
        GOTO_IF(r[V0] != kCdMarkerSetlocSeekL, 0xEE0);
    RESUME(0xED8)
        RUN(2);
        r[V0] = kCdSeekL;
        JUMP(kCdSendSeek);
    RESUME(0xEE0)
        RUN(3);
        JUMP(kCdHandlerExit);
    RESUME(0xEEC)
        RUN(2);
        JUMP(kCdHandlerExit);
    RESUME(0xEF4)
        (void)LOAD8U(kCdPort1);
    RESUME(0xEF8)
        STORE8(0, 0);
        OP(brk, 0);
        LEAVE_AS_IS();
    ROUTINE_END
}

// SeekL or SeekP (v0): the code is stored as the current command, then written to the
// command register (bank 0) by the command write. The jump's delay slot is 0xF0C, where
// the tests of the markers from 0xFF up begin (v1 = 0xF14); it runs on both ways.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00000F00, 4, 0xF0C)
{
    ROUTINE_BEGIN
        STORE32(kCdCurrentCommand, r[V0]);
        STORE8(kCdIndex, 0);
        RUN(1);
        r[V1] = kCdMarkerSessionTrack0;
        JUMP(kCdWriteCommandExit);
    RESUME(0xF0C)
        OP(li, V1, kCdMarkerSessionTrack0);
        FALL_THROUGH(0xF10);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00000F00, BFC1EEE0)

// Values of 0xFF and more: GetTD of track 0 after SetSession never gets here on its own
// (the trap); idle means an acknowledge nobody waits for (event 0x200); the rest exits.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00000F10, 6, 0xF18, 0xF20)
{
    ROUTINE_BEGIN
        BRANCH_OUT(OP(beq, V0, V1), kCdSessionTrap, OP(ori, V1, ZERO, kCdIdle));
    RESUME(0xF18)
        BRANCH_OUT(OP(beq, V0, V1), kCdUnexpectedExitT1, OP(li, T1, kDeliverEventCall));
    RESUME(0xF20)
        J_OUT(kCdHandlerExit, OP(nop));
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00000F10, BFC1EEEC, BFC1EEF4)

// ---- Entries of the per-command table ----

BIOS_ROUTINE(VireZAZI, 00000F28, 2)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8S(1);
        OP(brk, 0);
        LEAVE_AS_IS();
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00000F30, 4)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(kCdReadStarted, 1);
        RUN(2);
        JUMP(kCdDoneKeepCommand);
    ROUTINE_END
}

// Getstat: the status byte to the caller's address, then idle and event 0x20.
BIOS_ROUTINE(VireZAZI, 00000F40, 4)
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(kCdStatusResultAddress);
        STORE8(r[T0], r[A1]);
        RUN(2);
        JUMP(kCdIdleAndDone);
    ROUTINE_END
}

BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00000F50, 4, 0xF58)
{
    ROUTINE_BEGIN
        RUN(2);
        CALL(kCdResumeBackground, 0xF58);
    RESUME(0xF58)
        RUN(2);
        JUMP(kCdHandlerExit);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00000F50, BFC1EF2C)

// GetTD: the entry of track T - 1 from its minute and second; the next GetTD (parameter T
// in BCD, the quotient and remainder of T / 10, whose divide-by-zero guard's BREAK at
// 0xFD4 the branch jumps over) unless T is past the last track. a0 = the I/O base. The
// table starts at address 0 with no bound of its own: an entry is written only below the
// exception vectors at 0x80, so the tracks after the 42nd of a disc leave them alone.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00000F60, 36, not_taken(0xF98), 0xFA0, 0xFB4, 0xFD4, 0xFD8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = 0x1F800000;
        r[T0] = LOAD8U(kCdTocTrack);
        r[T1] = LOAD8U(kCdPort1);
        r[T2] = LOAD8U(kCdPort1);
        RUN(3);
        r[T3] = 3 * r[T0];
        // An entry past the table's end is neither written nor charged.
        const bool inside = r[T3] - 2 < kCdTrackTableEnd;
        if (inside)
            STORE8(r[T3] - 3, r[T1]);
        if (inside)
            STORE8(r[T3] - 2, r[T2]);
        r[T1] = LOAD8U(kCdLastTrack);
        RUN(4);
        r[T4] = 10;
        JUMP_IF(r[T1] < r[T0], kCdIdleAndDone);
    NOT_TAKEN(0xF98)
        RUN(2);
    RESUME(0xFA0)
        r[T2] = LOAD8U(kCdIndex);
        RUN(4);
        JUMP_IF((r[T2] & kCdParamFifoReady) == 0, kCdRecoveryAndExit);
    RESUME(0xFB4)
        OP(divu, T0, T4);
        STORE8(kCdIndex, 0);
        RUN(1);
        r[T1] = r[T0] + 1;
        STORE8(kCdTocTrack, r[T1]);
        RUN(2);
        BRANCH(OP(bne, T4, ZERO), 0xFD8, OP(nop));
    RESUME(0xFD4)
        OP(brk, 0x1C00);
    RESUME(0xFD8)
        OP(mflo, A1);
        OP(sll, A1, A1, 4);
        OP(mfhi, V0);
        OP(addu, V0, V0, A1);
        OP(sb, V0, A0, 0x1802);
        OP(li, V0, kCdGetTD);
        FALL_THROUGH(0xFF0);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00000F60, BFC1EFA8, BFC1EFAC)

BIOS_ROUTINE(VireZAZI, 00000FF0, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(kCdCurrentCommand, r[V0]);
        JUMP(kCdWriteCommandExit);
    ROUTINE_END
}

// A response nobody may get: one byte read, byte 0 stored at address 0, BREAK.
BIOS_ROUTINE(VireZAZI, 00000FF8, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = 0x1F800000;
        (void)LOAD8U(kCdPort1);
        FALL_THROUGH(0x1000);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001000, 1)
{
    ROUTINE_BEGIN
        STORE8(0, 0);
        FALL_THROUGH(0x1004);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001004, 1)
{
    ROUTINE_BEGIN
        OP(brk, 0);
        LEAVE_AS_IS();
    ROUTINE_END
}

// ---- GetTN: first and last track (BCD in a2 and a3, binary in t3 and t5), both cut to
// the table's last track ----

BIOS_ROUTINE(VireZAZI, 00001008, 2)
{
    ROUTINE_BEGIN
        r[A2] = LOAD8U(kCdPort1);
        RUN(1);
        r[T0] = r[A2] >> 4;
        FALL_THROUGH(0x1010);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001010, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[T1] = r[T0] * 10;
        FALL_THROUGH(0x1018);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001018, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[T2] = r[A2] & 0xF;
        FALL_THROUGH(0x101C);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 0000101C, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[T3] = r[T1] + r[T2];
        if (r[T3] > kCdTrackTableLastTrack)
            r[T3] = kCdTrackTableLastTrack;
        FALL_THROUGH(0x1020);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001020, 4)
{
    ROUTINE_BEGIN
        STORE8(kCdFirstTrack, r[T3]);
        r[A3] = LOAD8U(kCdPort1);
        RUN(2);
        r[T0] = r[A3] >> 4;
        FALL_THROUGH(0x1030);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001030, 3)
{
    ROUTINE_BEGIN
        RUN(3);
        r[T1] = r[T0] * 10;
        FALL_THROUGH(0x103C);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 0000103C, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[T2] = r[A3] & 0xF;
        FALL_THROUGH(0x1040);
    ROUTINE_END
}

// The last track, cut to the last one whose entry stays below the exception vector.
BIOS_ROUTINE(VireZAZI, 00001040, 8)
{
    ROUTINE_BEGIN
        RUN(2);
        r[T5] = r[T1] + r[T2];
        if (r[T5] > kCdTrackTableLastTrack)
            r[T5] = kCdTrackTableLastTrack;
        STORE8(kCdLastTrack, r[T5]);
        r[T4] = LOAD8U(kCdIndex);
        RUN(4);
        FALL_THROUGH(0x1060);
    ROUTINE_END
}

// The end of GetTN (the first GetTD, or the recovery when the parameter FIFO is not
// ready), and the shared tails of the acknowledge: resume a background command, read
// started, and the start of a read after Setmode.
BIOS_ROUTINE(VireZAZI, 00001060, 36, 0x106C, 0x1070, 0x1078, 0x1080, 0x10A8, 0x10B0, 0x10B8, 0x10C4, 0x10E0,
             0x10E8, 0x10EC)
{
    ROUTINE_BEGIN
        RUN(3);
        GOTO_IF((r[T4] & kCdParamFifoReady) != 0, 0x1080);
    RESUME(0x106C)
        STORE8(kCdTocTrack, r[T3]);
    RESUME(0x1070)
        RUN(2);
        CALL(kCdStartRecoveryInit, 0x1078);
    RESUME(0x1078)
        RUN(2);
        JUMP(kCdHandlerExit);
    RESUME(0x1080)
        STORE8(kCdIndex, 0);
        RUN(1);
        r[T0] = r[T3] + 1;
        STORE8(kCdTocTrack, r[T0]);
        STORE8(kCdPort2, r[A2]);
        RUN(1);
        r[V0] = kCdGetTD;
        STORE32(kCdCurrentCommand, r[V0]);
        RUN(4);
        JUMP(kCdWriteCommandExit);
    RESUME(0x10A8)
        RUN(2);
        CALL(kCdResumeBackground, 0x10B0);
    RESUME(0x10B0)
        RUN(2);
        JUMP(kCdHandlerExit);
    RESUME(0x10B8)
        RUN(2);
        STORE32(kCdReadStarted, 1);
        JUMP(kCdHandlerExit);
    RESUME(0x10C4)
        STORE8(kCdIndex, 0);
        r[T1] = LOAD32(kCdReadMode);
        RUN(5);
        JUMP_IF((r[T1] & kCdReadModeReadS) != 0, kCdStartReadS);
    RESUME(0x10E0)
        // ReadN's marker: 0xF6 after Setmode with DMA, else 0xE6; the command follows.
        RUN(2);
        r[T0] = kCdMarkerReadNDma;
        GOTO_IF(r[V0] == kCdMarkerSetmodeDma, 0x10EC);
    RESUME(0x10E8)
        RUN(1);
        r[T0] = kCdMarkerReadNEvents;
    RESUME(0x10EC)
        STORE32(kCdCurrentCommand, r[T0]);
        FALL_THROUGH(0x10F0);
    ROUTINE_END
}

// The read command written (ReadN from 0x10F0, ReadS from 0x110C: v1 the code, v0 the I/O
// base), then the exit; ReadS's marker (0xFB after Setmode with DMA, else 0xEB); the trap
// for an acknowledge of GetTD of track 0 after SetSession (a0 = the I/O base).
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 000010F0, 14, 0x10F8, 0x1100, 0x1108, 0x110C, 0x111C)
{
    ROUTINE_BEGIN
        OP(li, V1, kCdReadN);
        OP(lui, V0, 0x1F80);
    RESUME(0x10F8)
        J_OUT(kCdHandlerExit, OP(sb, V1, V0, 0x1801));
    RESUME(0x1100)
        RUN(2);
        r[T0] = kCdMarkerReadSEvents;
        GOTO_IF(r[V0] != kCdMarkerSetmodeDma, 0x110C);
    RESUME(0x1108)
        OP(li, T0, kCdMarkerReadSDma);
    RESUME(0x110C)
        OP(sw, T0, ZERO, static_cast<i32>(kCdCurrentCommand));
        OP(li, V1, kCdReadS);
        B(0x10F8, OP(lui, V0, 0x1F80));
    RESUME(0x111C)
        OP(lbu, V0, A0, 0x1801);
        OP(sb, ZERO, ZERO, 0);
        OP(brk, 0);
        LEAVE_AS_IS();
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 000010F0, BFC1F0CC, BFC1F0F0)
