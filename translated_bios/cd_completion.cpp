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
        k.run(1);
        r[A0] = 0x1F800000;
        (void)k.load8u(kCdPort1);
        r[V0] = k.load32(kCdCurrentCommand);
        FALL_THROUGH(0xCCC);
    ROUTINE_END
}

// GetID (the trap), SetSession, the start-up Init; then the commands from GetTN (19) up go
// to their tests in the next body, and Stop and Pause (v0 - 8 below 2) to the end of the
// background command.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00000CCC, 13, 0xCDC, 0xCE4, 0xCEC, 0xCF8, 0xCFC)
{
    ROUTINE_BEGIN
        k.run(4);
        if (r[V0] == kCdGetID)
            JUMP(kCdGetIDTrap);
    RESUME(0xCDC)
        k.run(2);
        if (r[V0] == kCdSetSession)
            JUMP(kCdSetSessionDone);
    RESUME(0xCE4)
        k.run(2);
        if (r[V0] == kCdMarkerStartupInit)
            JUMP(kCdStartupInitDone);
    RESUME(0xCEC)
        k.sltiu(A0, V0, 19);
        BRANCH_OUT(k.beq(A0, ZERO), kCdHighCommandTests, k.nop());
    RESUME(0xCF8)
        k.addiu(V0, V0, -8);
    RESUME(0xCFC)
        k.sltiu(V0, V0, 2);
        FALL_THROUGH(0xD00);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00000CCC, BFC1ECC0, BFC1ECCC, BFC1ECD0)

// Stop or Pause (v0 = 1) ends the background command; the rest is done. v1 = 0 (the base
// of the state word's store) in the delay slot.
BIOS_ROUTINE(VireZAZI, 00000D00, 2)
{
    ROUTINE_BEGIN
        BRANCH_OUT(k.bne(V0, ZERO), kCdEndBackground, k.move(V1, ZERO));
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
        k.ori(V0, ZERO, kCdIdle);
    RESUME(0xD0C)
        k.store32(kCdCurrentCommand, r[V0]);
    RESUME(0xD10)
        k.li(T1, kDeliverEventCall);
        J_OUT(kCdDeliverAndExitA1, k.li(A1, kCdEventDone));
    RESUME(0xD1C)
        k.run(2);
        if (r[V0] == kCdSeekL)
            GOTO(0xD48);
    RESUME(0xD24)
        k.run(3);
        if (r[V0] == kCdSeekP)
            GOTO(0xD48);
    RESUME(0xD30)
        k.run(2);
        if (r[V0] == kCdMarkerRecoveryInit)
            GOTO(0xDD4);
    RESUME(0xD38)
        k.run(2);
        if (r[V0] == kCdIdle)
            GOTO(0xDC0);
    RESUME(0xD40)
        k.run(2);
        GOTO(ENTRY);
    RESUME(0xD48)
        // Stop, Pause or a seek ends a read without DMA or a play in the background.
        r[T0] = k.load32(kCdBackgroundCommand);
        k.run(1);
    RESUME(0xD50)
        k.run(5);
        if (!ended_by_seek(r[T0]))
            GOTO(ENTRY);
    RESUME(0xD64)
        k.run(1);
        k.store32(kCdBackgroundCommand, kCdIdle);
        k.run(2);
        GOTO(ENTRY);
    RESUME(0xD74)
        k.store8(kCdPort1, r[V0]);
        k.run(2);
        JUMP(kCdHandlerExit);
    RESUME(0xD80)
        // SetSession: GetTD of track 0 when the parameter FIFO takes it, else the recovery.
        r[T0] = k.load8u(kCdIndex);
        k.run(3);
        if ((r[T0] & kCdParamFifoReady) == 0)
            JUMP(kCdRecoveryAndExit);
    RESUME(0xD90)
        k.run(1);
        k.store32(kCdCurrentCommand, kCdMarkerSessionTrack0);
    RESUME(0xD98)
        k.store8(kCdIndex, 0);
        k.store8(kCdPort2, 0);
        k.run(2);
        r[V0] = kCdGetTD;
        GOTO(0xD74);
    RESUME(0xDA8)
        k.run(1);
        r[V0] = kCdIdle;
        k.store32(kCdCurrentCommand, r[V0]);
        k.run(1);
    RESUME(0xDB4)
        k.store32(kCdInitStatus, 1);
        k.run(2);
        JUMP(kCdHandlerExit);
    RESUME(0xDC0)
        k.run(2);
        JUMP(kCdUnexpectedExit);
    RESUME(0xDC8)
        (void)k.load8u(kCdPort1);
        k.store8(0, 0);
        k.brk(0);
    RESUME(0xDD4)
        k.store32(kCdRecoveryPending, 0);
        k.run(1);
        k.store32(kCdCurrentCommand, kCdIdle);
    RESUME(0xDE0)
        k.run(4);
        r[T1] = kDeliverEventCall;
        r[A1] = kCdEventFailed;
        JUMP(kCdDeliverAndExitA1);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00000D08, BFC1ECE0, BFC1ECE4)

// ---- Data end: t0 the background command, v0 the current one (0xFFFF once a read with
// DMA is ended here) ----
BIOS_ROUTINE(VireZAZI, 00001128, 61, 0x113C, 0x1148, 0x1158, 0x1160, 0x1174, 0x1188, 0x1198, 0x11A0, 0x11A8,
             0x11B8, 0x11C0, 0x11C8, 0x11D8, 0x11EC, 0x11F8, 0x1200, 0x1208, 0x1210)
{
    ROUTINE_BEGIN
        r[T0] = k.load32(kCdBackgroundCommand);
        k.run(4);
        if (r[T0] == kCdMarkerReadNDma)
            GOTO(0x1160);
    RESUME(0x113C)
        k.run(3);
        if (r[T0] == kCdMarkerReadSDma)
            GOTO(0x1160);
    RESUME(0x1148)
        r[V0] = k.load32(kCdCurrentCommand);
        k.run(3);
        if (r[V0] == kCdMarkerReadNDma)
            GOTO(0x1160);
    RESUME(0x1158)
        k.run(2);
        if (r[V0] != kCdMarkerReadSDma)
            GOTO(0x11A8);
    RESUME(0x1160)
        // Transfers still outstanding: event 0x80.
        r[T1] = k.load32(kCdDmaRemaining);
        k.run(4);
        if (static_cast<i32>(r[T1]) <= 0)
            GOTO(0x1188);
    RESUME(0x1174)
        k.run(5);
        r[A0] = kCdEventClass;
        r[A1] = kCdEventDataEnd;
        r[T2] = kB0Vector;
        r[T1] = kDeliverEventCall;
        CALL(kB0Vector, 0x1188);
    RESUME(0x1188)
        r[V0] = k.load32(kCdCurrentCommand);
        k.run(3);
        if (r[V0] == kCdMarkerReadNDma)
            GOTO(0x11B8);
    RESUME(0x1198)
        k.run(2);
        if (r[V0] == kCdMarkerReadSDma)
            GOTO(0x11B8);
    RESUME(0x11A0)
        k.run(1);
        k.store32(kCdBackgroundCommand, kCdIdle);
    RESUME(0x11A8)
        k.run(2);
        if (event_read(r[V0]))
            GOTO(0x11F8);
        k.run(2);
        GOTO(0x11C0);
    RESUME(0x11B8)
        k.run(1);
        r[V0] = kCdIdle;
        k.store32(kCdCurrentCommand, r[V0]);
    RESUME(0x11C0)
        r[T0] = k.load32(kCdBackgroundCommand);
        k.run(1);
    RESUME(0x11C8)
        k.run(3);
        if (!event_read(r[T0]))
            GOTO(0x11D8);
        k.store32(kCdBackgroundCommand, kCdIdle);
    RESUME(0x11D8)
        k.run(2);
        if (!playing(r[V0]))
            GOTO(0x1200);
        k.run(3);
        r[A0] = kCdEventClass;
        r[A1] = kCdEventDataEnd;
        r[T2] = kB0Vector;
        r[T1] = kDeliverEventCall;
        CALL(kB0Vector, 0x11EC);
    RESUME(0x11EC)
        k.run(1);
        k.store32(kCdCurrentCommand, kCdIdle);
        k.run(1);
        JUMP(kCdHandlerExit);
    RESUME(0x11F8)
        // A read without DMA ended by the data end: idle, and an unexpected response.
        k.run(1);
        k.store32(kCdCurrentCommand, kCdIdle);
        GOTO(0x1208);
    RESUME(0x1200)
        k.run(2);
    RESUME(0x1208)
        k.run(2);
        r[T1] = kDeliverEventCall;
    RESUME(0x1210)
        k.run(3);
        r[A1] = kCdEventUnexpected;
        JUMP(kCdDeliverAndExitA1);
    ROUTINE_END
}

// ---- Error: status and code kept; one recovery Init per failure ----
BIOS_ROUTINE(VireZAZI, 0000121C, 40, 0x124C, 0x1254, 0x1264, 0x128C, 0x1294, 0x12A0, 0x12B0, 0x12B4)
{
    ROUTINE_BEGIN
        k.run(1);
        r[A0] = 0x1F800000;
        r[T0] = k.load8u(kCdPort1);
        k.store8(kCdErrorStatus, r[T0]);
        r[T0] = k.load8u(kCdPort1);
        k.store8(kCdErrorCode, r[T0]);
        r[V0] = k.load32(kCdCurrentCommand);
        k.run(6);
        if (r[V0] != kCdGetID)
            GOTO(0x1254);
    RESUME(0x124C)
        k.store8(0, 0);
        k.brk(0);
    RESUME(0x1254)
        k.run(4);
        if (r[V0] == kCdMarkerStartupInit)
            GOTO(0x12A0);
    RESUME(0x1264)
        r[T1] = k.load32(kCdRecoveryPending);
        k.run(3);
        if (r[T1] != 0)
            GOTO(0x1294);
        k.run(1);
        k.store32(kCdRecoveryPending, 1);
        k.store32(kCdBackgroundCommand, kCdIdle);
        k.store8(kCdIndex, 0);
        k.run(1);
        k.store8(kCdPort1, kCdCommandInit);
    RESUME(0x128C)
        k.store32(kCdCurrentCommand, kCdMarkerRecoveryInit);
        k.run(1);
        JUMP(kCdHandlerExit);
    RESUME(0x1294)
        // The recovery Init itself failed: give up, event 0x8000.
        k.run(1);
        k.store32(kCdBackgroundCommand, kCdIdle);
        k.run(1);
        JUMP(kCdReportFailure);
    RESUME(0x12A0)
        k.run(1);
        k.store32(kCdInitStatus, 2);
        k.run(2);
        JUMP(kCdHandlerExit);
    RESUME(0x12B0)
        k.run(1);
        r[V0] = 1;
    RESUME(0x12B4)
        k.run(2);
        RETURN();
    ROUTINE_END
}
