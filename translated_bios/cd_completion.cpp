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

// GetID, the commands below 0x1B, the recovery Init and idle; the start-up Init is the
// next piece's test.
BIOS_ROUTINE(VireZAZI, 00000CCC, 13)
{
    ROUTINE_BEGIN
        k.run(3);
        if (r[V0] == kCdGetID)
            JUMP(kCdGetIDTrap);
        k.run(3);
        if (r[V0] < kCdReadS)
            JUMP(0xD80);
        k.run(3);
        if (r[V0] == kCdMarkerRecoveryInit)
            JUMP(kCdReportFailure);
        k.run(3);
        if (r[V0] == kCdIdle)
            JUMP(kCdUnexpectedExit);
        k.run(1);
        r[T0] = kCdMarkerStartupInit;
        FALL_THROUGH(0xD00);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00000D00, 2)
{
    ROUTINE_BEGIN
        k.run(2);
        if (r[V0] == r[T0])
            JUMP(kCdStartupInitDone);
        FALL_THROUGH(kCdIdleAndDone);
    ROUTINE_END
}

// Idle and event 0x20 (0xD08; 0xD0C with v0 already 0xFFFF; 0xD10 without the store), the
// start-up Init's end, the command write, the tests of the commands below 0x1B, the GetID
// trap and the failure report.
BIOS_ROUTINE(VireZAZI, 00000D08, 58, 0xD0C, 0xD10, 0xD20, 0xD40, 0xD74, 0xD80, 0xDC8, 0xDD4)
{
    ROUTINE_BEGIN
        k.run(1);
        r[V0] = kCdIdle;
    RESUME(0xD0C)
        k.store32(kCdCurrentCommand, r[V0]);
    RESUME(0xD10)
        k.run(4);
        r[T1] = kDeliverEventCall;
        r[A1] = kCdEventDone;
        JUMP(kCdDeliverAndExitA1);
    RESUME(0xD20)
        // Stop, Pause or a seek ends a read without DMA or a play in the background.
        r[T0] = k.load32(kCdBackgroundCommand);
        k.run(5);
        if (!ended_by_seek(r[T0]))
            JUMP(kCdIdleAndDone);
        k.run(1);
        k.store32(kCdBackgroundCommand, kCdIdle);
        JUMP(kCdIdleAndDone);
    RESUME(0xD40)
        k.run(1);
        r[V0] = kCdIdle;
        k.store32(kCdCurrentCommand, r[V0]);
        k.run(2);
        k.store32(kCdInitStatus, 1);
        JUMP(kCdHandlerExit);
    RESUME(0xD74)
        k.store8(kCdPort1, r[V0]);
        k.run(2);
        JUMP(kCdHandlerExit);
    RESUME(0xD80)
        k.run(3);
        if (r[V0] == kCdSetSession) {
            r[T0] = k.load8u(kCdIndex);
            k.run(3);
            if ((r[T0] & kCdParamFifoReady) == 0) {
                k.run(2);
                JUMP(kCdRecoveryAndExit);
            }
            k.run(1);
            k.store32(kCdCurrentCommand, kCdMarkerSessionTrack0);
            k.store8(kCdIndex, 0);
            k.store8(kCdPort2, 0);
            k.run(1);
            r[V0] = kCdGetTD;
            k.run(2);
            JUMP(kCdWriteCommandExit);
        }
        k.run(3);
        if (r[V0] >= kCdGetTN) {
            k.run(3);
            if (r[V0] == kCdSeekL)
                GOTO(0xD20);
            k.run(3);
            if (r[V0] == kCdSeekP)
                GOTO(0xD20);
            k.run(2);
            JUMP(kCdIdleAndDone);
        }
        k.run(3);
        if (r[V0] == kCdStop)
            GOTO(0xD20);
        k.run(3);
        if (r[V0] == kCdPause)
            GOTO(0xD20);
        k.run(2);
        JUMP(kCdIdleAndDone);
    RESUME(0xDC8)
        (void)k.load8u(kCdPort1);
        k.store8(0, 0);
        k.brk(0);
    RESUME(0xDD4)
        k.store32(kCdRecoveryPending, 0);
        k.run(1);
        k.store32(kCdCurrentCommand, kCdIdle);
        k.run(4);
        r[T1] = kDeliverEventCall;
        r[A1] = kCdEventFailed;
        JUMP(kCdDeliverAndExitA1);
    ROUTINE_END
}

// ---- Data end: t0 the background command, v0 the current one (0xFFFF once a read with
// DMA is ended here) ----
BIOS_ROUTINE(VireZAZI, 00001128, 61, 0x1160, 0x1188, 0x11A8, 0x11B8, 0x11C0,
             0x11D0, 0x11EC)
{
    ROUTINE_BEGIN
        r[T0] = k.load32(kCdBackgroundCommand);
        k.run(6);
        if (dma_read(r[T0]))
            GOTO(0x1160);
        r[V0] = k.load32(kCdCurrentCommand);
        k.run(6);
        if (!dma_read(r[V0]))
            GOTO(0x11A8);
    RESUME(0x1160)
        // Transfers still outstanding: event 0x80.
        r[T1] = k.load32(kCdDmaRemaining);
        k.run(3);
        if (static_cast<i32>(r[T1]) <= 0)
            GOTO(0x1188);
        k.run(6);
        r[A0] = kCdEventClass;
        r[A1] = kCdEventDataEnd;
        r[T2] = kB0Vector;
        r[T1] = kDeliverEventCall;
        CALL(kB0Vector, 0x1188);
    RESUME(0x1188)
        r[V0] = k.load32(kCdCurrentCommand);
        k.run(6);
        if (dma_read(r[V0]))
            GOTO(0x11B8);
        k.store32(kCdBackgroundCommand, kCdIdle);
    RESUME(0x11A8)
        k.run(2);
        if (event_read(r[V0])) {
            k.run(1);
            k.store32(kCdCurrentCommand, kCdIdle);
            JUMP(kCdUnexpectedExit);
        }
        k.run(2);
        GOTO(0x11C0);
    RESUME(0x11B8)
        k.run(1);
        r[V0] = kCdIdle;
        k.store32(kCdCurrentCommand, r[V0]);
    RESUME(0x11C0)
        r[T0] = k.load32(kCdBackgroundCommand);
        k.run(2);
        if (!event_read(r[T0]))
            GOTO(0x11D0);
        k.store32(kCdBackgroundCommand, kCdIdle);
    RESUME(0x11D0)
        k.run(2);
        if (!playing(r[V0]))
            JUMP(kCdUnexpectedExit);
        k.run(5);
        r[A0] = kCdEventClass;
        r[A1] = kCdEventDataEnd;
        r[T2] = kB0Vector;
        r[T1] = kDeliverEventCall;
        CALL(kB0Vector, 0x11EC);
    RESUME(0x11EC)
        k.run(1);
        k.store32(kCdCurrentCommand, kCdIdle);
        k.run(2);
        JUMP(kCdHandlerExit);
    ROUTINE_END
}

// ---- Error: status and code kept; one recovery Init per failure ----
BIOS_ROUTINE(VireZAZI, 0000121C, 40, 0x12B0, 0x12B4)
{
    ROUTINE_BEGIN
        k.run(1);
        r[A0] = 0x1F800000;
        r[T0] = k.load8u(kCdPort1);
        k.store8(kCdErrorStatus, r[T0]);
        r[T0] = k.load8u(kCdPort1);
        k.store8(kCdErrorCode, r[T0]);
        r[V0] = k.load32(kCdCurrentCommand);
        k.run(3);
        if (r[V0] == kCdGetID) {
            k.store8(0, 0);
            k.brk(0);
        }
        k.run(3);
        if (r[V0] == kCdMarkerStartupInit) {
            k.run(1);
            k.store32(kCdInitStatus, 2);
            k.run(2);
            JUMP(kCdHandlerExit);
        }
        r[T1] = k.load32(kCdRecoveryPending);
        k.run(3);
        if (r[T1] != 0) {
            // The recovery Init itself failed: give up, event 0x8000.
            k.run(1);
            k.store32(kCdBackgroundCommand, kCdIdle);
            k.run(2);
            JUMP(kCdReportFailure);
        }
        k.run(1);
        k.store32(kCdRecoveryPending, 1);
        k.store32(kCdBackgroundCommand, kCdIdle);
        k.store8(kCdIndex, 0);
        k.run(1);
        k.store8(kCdPort1, kCdCommandInit);
        k.run(1);
        k.store32(kCdCurrentCommand, kCdMarkerRecoveryInit);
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
