// The CD-ROM driver's remaining response types: the second response (type 2) finishes a
// command and returns the driver to idle with event 0x20, finishes the start-up Init
// (`cd_init_status`) and the recovery Init (event 0x8000), and continues SetSession with
// GetTD of track 0; data end (type 4) ends a read or a play that ran out of data; an error
// (type 5) keeps the two error bytes, answers a command's first error with one recovery
// Init and reports failure with event 0x8000. No command is retried by the driver.
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

namespace {

constexpr bool dma_read(u32 c)
{
    return c == kCdMarkerReadNDma || c == kCdMarkerReadSDma;
}

constexpr bool event_read(u32 c)
{
    return c == kCdMarkerReadNEvents || c == kCdMarkerReadSEvents;
}

// Play, Forward or Backward.
constexpr bool playing(u32 c)
{
    return c - kCdPlay < 3;
}

// A background command that a seek or Stop/Pause ends.
constexpr bool ended_by_seek(u32 b)
{
    return event_read(b) || playing(b);
}

} // namespace

// ---- Second response: the status byte (not used) and the current command in v0 ----

BIOS_ROUTINE(VireZAZI, 00000CC0, 3)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = 0x1F800000;
        (void)LOAD8U(kCdPort1);
        r[V0] = LOAD32(kCdCurrentCommand);
        FALL_THROUGH(0xCCC);
    ROUTINE_END
}

// GetID (the trap), SetSession, the start-up Init; then the commands from GetTN (19) up go
// to their tests in the next body, and Stop and Pause (v0 - 8 below 2) to the end of the
// background command.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00000CCC, 13, 0xCDC, 0xCE4, 0xCEC, 0xCF8, 0xCFC)
{
    ROUTINE_BEGIN
        RUN(4);
        JUMP_IF(r[V0] == kCdGetID, kCdGetIDTrap);
    RESUME(0xCDC)
        RUN(2);
        JUMP_IF(r[V0] == kCdSetSession, kCdSetSessionDone);
    RESUME(0xCE4)
        RUN(2);
        JUMP_IF(r[V0] == kCdMarkerStartupInit, kCdStartupInitDone);
    RESUME(0xCEC)
        OP(sltiu, A0, V0, 19);
        BRANCH_OUT(OP(beq, A0, ZERO), kCdHighCommandTests, OP(nop));
    RESUME(0xCF8)
        OP(addiu, V0, V0, -8);
    RESUME(0xCFC)
        OP(sltiu, V0, V0, 2);
        FALL_THROUGH(0xD00);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00000CCC, BFC1ECC0, BFC1ECCC, BFC1ECD0)

// Stop or Pause (v0 = 1) ends the background command; the rest is done. v1 = 0 (the base
// of the state word's store) in the delay slot.
BIOS_ROUTINE(VireZAZI, 00000D00, 2)
{
    ROUTINE_BEGIN
        BRANCH_OUT(OP(bne, V0, ZERO), kCdEndBackground, OP(move, V1, ZERO));
        FALL_THROUGH(kCdIdleAndDone);
    ROUTINE_END
}

// Idle and event 0x20 (0xD08; 0xD0C with v0 already 0xFFFF and v1 = 0, the state word's
// base, as every path here leaves it; 0xD10 without the store); the tests of the commands
// from GetTN up; the end of a background command; the command write; SetSession's GetTD of
// track 0; the start-up Init's end; the GetID trap and the failure report.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00000D08, 58, 0xD0C, 0xD10, 0xD1C, 0xD24, 0xD30, 0xD38, 0xD40, 0xD48, 0xD50,
                          0xD64, 0xD74, 0xD80, 0xD90, 0xD98, 0xDA8, 0xDB4, 0xDC0, 0xDC8, 0xDD4, 0xDE0)
{
    ROUTINE_BEGIN
        OP(ori, V0, ZERO, kCdIdle);
    RESUME(0xD0C)
        STORE32(kCdCurrentCommand, r[V0]);
    RESUME(0xD10)
        OP(li, T1, kDeliverEventCall);
        J_OUT(kCdDeliverAndExitA1, OP(li, A1, kCdEventDone));
    RESUME(0xD1C)
        RUN(2);
        GOTO_IF(r[V0] == kCdSeekL, 0xD48);
    RESUME(0xD24)
        RUN(3);
        GOTO_IF(r[V0] == kCdSeekP, 0xD48);
    RESUME(0xD30)
        RUN(2);
        GOTO_IF(r[V0] == kCdMarkerRecoveryInit, 0xDD4);
    RESUME(0xD38)
        RUN(2);
        GOTO_IF(r[V0] == kCdIdle, 0xDC0);
    RESUME(0xD40)
        RUN(2);
        GOTO(ENTRY);
    RESUME(0xD48)
        // Stop, Pause or a seek ends a read without DMA or a play in the background.
        r[T0] = LOAD32(kCdBackgroundCommand);
        RUN(1);
    RESUME(0xD50)
        RUN(5);
        GOTO_IF(!ended_by_seek(r[T0]), ENTRY);
    RESUME(0xD64)
        RUN(1);
        STORE32(kCdBackgroundCommand, kCdIdle);
        RUN(2);
        GOTO(ENTRY);
    RESUME(0xD74)
        STORE8(kCdPort1, r[V0]);
        RUN(2);
        JUMP(kCdHandlerExit);
    RESUME(0xD80)
        // SetSession: GetTD of track 0 when the parameter FIFO takes it, else the recovery.
        r[T0] = LOAD8U(kCdIndex);
        RUN(3);
        JUMP_IF((r[T0] & kCdParamFifoReady) == 0, kCdRecoveryAndExit);
    RESUME(0xD90)
        RUN(1);
        STORE32(kCdCurrentCommand, kCdMarkerSessionTrack0);
    RESUME(0xD98)
        STORE8(kCdIndex, 0);
        STORE8(kCdPort2, 0);
        RUN(2);
        r[V0] = kCdGetTD;
        GOTO(0xD74);
    RESUME(0xDA8)
        RUN(1);
        r[V0] = kCdIdle;
        STORE32(kCdCurrentCommand, r[V0]);
        RUN(1);
    RESUME(0xDB4)
        STORE32(kCdInitStatus, 1);
        RUN(2);
        JUMP(kCdHandlerExit);
    RESUME(0xDC0)
        RUN(2);
        JUMP(kCdUnexpectedExit);
    RESUME(0xDC8)
        (void)LOAD8U(kCdPort1);
        STORE8(0, 0);
        OP(brk, 0);
    RESUME(0xDD4)
        STORE32(kCdRecoveryPending, 0);
        RUN(1);
        STORE32(kCdCurrentCommand, kCdIdle);
    RESUME(0xDE0)
        RUN(4);
        r[T1] = kDeliverEventCall;
        r[A1] = kCdEventFailed;
        JUMP(kCdDeliverAndExitA1);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00000D08, BFC1ECE0, BFC1ECE4)

// ---- Data end: t0 the background command, v0 the current one (0xFFFF once a read with
// DMA is ended here) ----
BIOS_ROUTINE(VireZAZI, 00001128, 61, 0x113C, 0x1148, 0x1158, 0x1160, 0x1174, 0x1188, 0x1198, 0x11A0, 0x11A8,
             not_taken(0x11B0), 0x11B8, 0x11C0, 0x11C8, not_taken(0x11D4), 0x11D8, not_taken(0x11E0),
             0x11EC, 0x11F8, 0x1200, 0x1208, 0x1210)
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(kCdBackgroundCommand);
        RUN(4);
        GOTO_IF(r[T0] == kCdMarkerReadNDma, 0x1160);
    RESUME(0x113C)
        RUN(3);
        GOTO_IF(r[T0] == kCdMarkerReadSDma, 0x1160);
    RESUME(0x1148)
        r[V0] = LOAD32(kCdCurrentCommand);
        RUN(3);
        GOTO_IF(r[V0] == kCdMarkerReadNDma, 0x1160);
    RESUME(0x1158)
        RUN(2);
        GOTO_IF(r[V0] != kCdMarkerReadSDma, 0x11A8);
    RESUME(0x1160)
        // Transfers still outstanding: event 0x80.
        r[T1] = LOAD32(kCdDmaRemaining);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[T1]) <= 0, 0x1188);
    RESUME(0x1174)
        RUN(5);
        r[A0] = kCdEventClass;
        r[A1] = kCdEventDataEnd;
        r[T2] = kB0Vector;
        r[T1] = kDeliverEventCall;
        CALL(kB0Vector, 0x1188);
    RESUME(0x1188)
        r[V0] = LOAD32(kCdCurrentCommand);
        RUN(3);
        GOTO_IF(r[V0] == kCdMarkerReadNDma, 0x11B8);
    RESUME(0x1198)
        RUN(2);
        GOTO_IF(r[V0] == kCdMarkerReadSDma, 0x11B8);
    RESUME(0x11A0)
        RUN(1);
        STORE32(kCdBackgroundCommand, kCdIdle);
    RESUME(0x11A8)
        RUN(2);
        GOTO_IF(event_read(r[V0]), 0x11F8);
    NOT_TAKEN(0x11B0)
        RUN(2);
        GOTO(0x11C0);
    RESUME(0x11B8)
        RUN(1);
        r[V0] = kCdIdle;
        STORE32(kCdCurrentCommand, r[V0]);
    RESUME(0x11C0)
        r[T0] = LOAD32(kCdBackgroundCommand);
        RUN(1);
    RESUME(0x11C8)
        RUN(3);
        GOTO_IF(!event_read(r[T0]), 0x11D8);
    NOT_TAKEN(0x11D4)
        STORE32(kCdBackgroundCommand, kCdIdle);
    RESUME(0x11D8)
        RUN(2);
        GOTO_IF(!playing(r[V0]), 0x1200);
    NOT_TAKEN(0x11E0)
        RUN(3);
        r[A0] = kCdEventClass;
        r[A1] = kCdEventDataEnd;
        r[T2] = kB0Vector;
        r[T1] = kDeliverEventCall;
        CALL(kB0Vector, 0x11EC);
    RESUME(0x11EC)
        RUN(1);
        STORE32(kCdCurrentCommand, kCdIdle);
        RUN(1);
        JUMP(kCdHandlerExit);
    RESUME(0x11F8)
        // A read without DMA ended by the data end: idle, and an unexpected response.
        RUN(1);
        STORE32(kCdCurrentCommand, kCdIdle);
        GOTO(0x1208);
    RESUME(0x1200)
        RUN(2);
    RESUME(0x1208)
        RUN(2);
        r[T1] = kDeliverEventCall;
    RESUME(0x1210)
        RUN(3);
        r[A1] = kCdEventUnexpected;
        JUMP(kCdDeliverAndExitA1);
    ROUTINE_END
}

// ---- Error: status and code kept; one recovery Init per failure ----
BIOS_ROUTINE(VireZAZI, 0000121C, 40, 0x124C, 0x1254, 0x1264, not_taken(0x1274), 0x128C, 0x1294, 0x12A0, 0x12B0,
             0x12B4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = 0x1F800000;
        r[T0] = LOAD8U(kCdPort1);
        STORE8(kCdErrorStatus, r[T0]);
        r[T0] = LOAD8U(kCdPort1);
        STORE8(kCdErrorCode, r[T0]);
        r[V0] = LOAD32(kCdCurrentCommand);
        RUN(6);
        GOTO_IF(r[V0] != kCdGetID, 0x1254);
    RESUME(0x124C)
        STORE8(0, 0);
        OP(brk, 0);
    RESUME(0x1254)
        RUN(4);
        GOTO_IF(r[V0] == kCdMarkerStartupInit, 0x12A0);
    RESUME(0x1264)
        r[T1] = LOAD32(kCdRecoveryPending);
        RUN(3);
        GOTO_IF(r[T1] != 0, 0x1294);
    NOT_TAKEN(0x1274)
        RUN(1);
        STORE32(kCdRecoveryPending, 1);
        STORE32(kCdBackgroundCommand, kCdIdle);
        STORE8(kCdIndex, 0);
        RUN(1);
        STORE8(kCdPort1, kCdCommandInit);
    RESUME(0x128C)
        STORE32(kCdCurrentCommand, kCdMarkerRecoveryInit);
        RUN(1);
        JUMP(kCdHandlerExit);
    RESUME(0x1294)
        // The recovery Init itself failed: give up, event 0x8000.
        RUN(1);
        STORE32(kCdBackgroundCommand, kCdIdle);
        RUN(1);
        JUMP(kCdReportFailure);
    RESUME(0x12A0)
        RUN(1);
        STORE32(kCdInitStatus, 2);
        RUN(2);
        JUMP(kCdHandlerExit);
    RESUME(0x12B0)
        RUN(1);
        r[V0] = 1;
    RESUME(0x12B4)
        RUN(2);
        RETURN();
    ROUTINE_END
}
