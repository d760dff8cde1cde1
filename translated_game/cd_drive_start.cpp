// The CD drive's start-up and its interrupt-time driver: the flush of pending responses
// (every one acknowledged, the engine's states idle, index 0, no data request, the common
// delay back), the CD-audio path (the SPU's main volume when silent, its CD input and
// control, the drive's mixing matrix), the hook-up of the driver to the CD-ROM's interrupt
// line through the manager, the full start (the hook-up, the flush's own code, GetStat,
// again with the shell open, Init, Demute and the completion wait) and the driver, which has
// the engine's handler service the drive until nothing is pending and hands each event to
// the data side's callback and then the completion side's, with the index register as the
// interrupt found it.
#include "runtime/core/translated_kit.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/cd_engine.h"
#include "translated_game/kernel_call_addresses.h"

using namespace kit;
using namespace game;

// The flush's steps, in the flush and again in the full start: index 1; while the response
// type reads non-zero, acknowledged and enabled again (no bound: the drive runs out); the
// data states 0 (the second read back from the first), the completion state 2 (the last
// command complete), index 0, no request, the common delay idle. 12, 20 and 22 instructions.
#define CD_FLUSH_STEPS(loop, idle)                                                                         \
        CD_PUT(kCdRegPtr0, 1);                                                                             \
        CD_GET(kCdRegPtr3);                                                                                \
        RUN(4);                                                                                            \
        GOTO_IF((r[V0] & 7) == 0, idle);                                                                   \
    RESUME(loop)                                                                                           \
        CD_PUT(kCdRegPtr0, 1);                                                                             \
        CD_PUT(kCdRegPtr3, 7);                                                                             \
        CD_PUT(kCdRegPtr2, 7);                                                                             \
        CD_GET(kCdRegPtr3);                                                                                \
        RUN(4);                                                                                            \
        GOTO_IF((r[V0] & 7) != 0, loop);                                                                   \
    RESUME(idle)                                                                                           \
        RUN(2);                                                                                            \
        STORE8(kCdEndState, 0);                                                                            \
        r[V0] = LOAD8U(kCdEndState);                                                                       \
        RUN(1);                                                                                            \
        STORE8(kCdReadyState, r[V0]);                                                                      \
        RUN(2);                                                                                            \
        STORE8(kCdSyncState, 2);                                                                           \
        CD_PUT(kCdRegPtr0, 0);                                                                             \
        CD_PUT(kCdRegPtr3, 0);                                                                             \
        RUN(1);                                                                                            \
        r[V1] = LOAD32(kCdDelayRegPtr);                                                                    \
        RUN(2);                                                                                            \
        STORE32(r[V1], kCdDelayIdle)

// The callback slots and the status words cleared (`more` stores first), the manager's
// install called (back at `resume`).
#define CD_CLEAR_AND_INSTALL(resume)                                                                       \
        STORE32(kCdReadyCallback, 0);                                                                      \
        STORE32(kCdSyncCallback, 0);                                                                       \
        STORE32(kCdLastResponse1, 0);                                                                      \
        STORE32(kCdLastStatus, 0);                                                                         \
        RUN(2);                                                                                            \
        CALL(kInstallCallbackManager, resume)

// The driver registered for the CD-ROM's line (five instructions, back at `resume`).
#define CD_REGISTER_DRIVER(resume)                                                                         \
        RUN(5);                                                                                            \
        r[A0] = kCdCdromLine;                                                                              \
        r[A1] = kCdInterruptDriver;                                                                        \
        CALL(kSetIrqHandler, resume)

// A 24-byte frame with ra at +16.
#define CD_FRAME_ENTRY()                                                                                   \
        RUN(1);                                                                                            \
        r[SP] -= 24;                                                                                       \
        STORE32(r[SP] + 16, r[RA])
#define CD_FRAME_EXIT()                                                                                    \
        r[RA] = LOAD32(r[SP] + 16);                                                                        \
        RUN(3);                                                                                            \
        r[SP] += 24;                                                                                       \
        RETURN()

// A drive command through the issue with no parameters, no result buffer, waiting for the
// acknowledge (five instructions, back at `resume`).
#define CD_ISSUE_PLAIN(command, resume)                                                                    \
        RUN(5);                                                                                            \
        r[A0] = command;                                                                                   \
        r[A1] = 0;                                                                                         \
        r[A2] = 0;                                                                                         \
        r[A3] = 0;                                                                                         \
        CALL(kCdIssue, resume)

// ---- The flush; its v0 is no result ----
GAME_ROUTINE(kCdDriveReset, 56, 0x800D0464, 0x800D04B4)
{
    ROUTINE_BEGIN
        CD_FLUSH_STEPS(0x800D0464, 0x800D04B4);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// ---- The CD-audio path; v0 = 0, index 3 left selected ----
GAME_ROUTINE(kCdAudioPathSetUp, 55, not_taken(0x800D0530), not_taken(0x800D0540), 0x800D0554)
{
    ROUTINE_BEGIN
        // The main volume only when both current halves read silent.
        RUN(1);
        r[V1] = LOAD32(kCdSpuBasePtr);
        RUN(1);
        r[V0] = LOAD16U(r[V1] + 0x1B8);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800D0554);
    NOT_TAKEN(0x800D0530)
        r[V0] = LOAD16U(r[V1] + 0x1BA);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800D0554);
    NOT_TAKEN(0x800D0540)
        RUN(2);
        STORE16(r[V1] + 0x180, 0x3FFF);
        STORE16(r[V1] + 0x182, 0x3FFF);
        RUN(1);
    RESUME(0x800D0554)
        // The CD input's volumes, the SPU on and unmuted with CD audio in.
        RUN(1);
        r[V1] = LOAD32(kCdSpuBasePtr);
        RUN(2);
        STORE16(r[V1] + 0x1B0, 0x3FFF);
        STORE16(r[V1] + 0x1B2, 0x3FFF);
        RUN(2);
        STORE16(r[V1] + 0x1AA, 0xC001);
        // The matrix: left to left 0x80 and left to right 0 at index 2, right to right 0x80
        // and right to left 0 at index 3, then applied.
        CD_PUT(kCdRegPtr0, 2);
        CD_PUT(kCdRegPtr2, 0x80);
        CD_PUT(kCdRegPtr3, 0);
        CD_PUT(kCdRegPtr0, 3);
        CD_PUT(kCdRegPtr1, 0x80);
        CD_PUT(kCdRegPtr2, 0);
        CD_PUT(kCdRegPtr3, 0x20);
        RUN(2);
        r[V0] = 0;  // in the return's delay slot
        RETURN();
    ROUTINE_END
}

// ---- The hook-up: the slots and status cleared, the manager installed, the driver
// registered; v0 the registration's ----
GAME_ROUTINE(kCdLightReset, 18, 0x800D062C, 0x800D0640)
{
    ROUTINE_BEGIN
        CD_FRAME_ENTRY();
        RUN(1);
        CD_CLEAR_AND_INSTALL(0x800D062C);
    RESUME(0x800D062C)
        CD_REGISTER_DRIVER(0x800D0640);
    RESUME(0x800D0640)
        CD_FRAME_EXIT();
    ROUTINE_END
}

// ---- The full start: v0 = 0 when the drive completed it, -1 otherwise ----
GAME_ROUTINE(kCdFullReset, 120, 0x800D066C, 0x800D0680, 0x800D06A4, 0x800D06B8, 0x800D06E8, 0x800D0738, 0x800D07A4,
             not_taken(0x800D07BC), 0x800D07D0, 0x800D07E4, not_taken(0x800D07EC), 0x800D0800, not_taken(0x800D0808),
             0x800D0814, 0x800D0824, 0x800D0828)
{
    ROUTINE_BEGIN
        // The banner and the state table's address.
        CD_FRAME_ENTRY();
        RUN(3);
        r[A0] = kCdStartText;
        CALL(kPutsStub, 0x800D066C);
    RESUME(0x800D066C)
        RUN(5);
        r[A0] = kCdStartFormat;
        r[A1] = kCdStateTable;
        CALL(kPrintfStub, 0x800D0680);
    RESUME(0x800D0680)
        // The last command and the mode first, then the hook-up's clears.
        RUN(1);
        STORE8(kCdCommand, 0);
        STORE8(kCdMode, 0);
        CD_CLEAR_AND_INSTALL(0x800D06A4);
    RESUME(0x800D06A4)
        CD_REGISTER_DRIVER(0x800D06B8);
    RESUME(0x800D06B8)
        CD_FLUSH_STEPS(0x800D06E8, 0x800D0738);
        // GetStat, its result not looked at; again when it found the shell open.
        CD_ISSUE_PLAIN(kCdCmdGetStat, 0x800D07A4);
    RESUME(0x800D07A4)
        RUN(1);
        r[V0] = LOAD32(kCdLastStatus);
        RUN(4);
        GOTO_IF((r[V0] & kCdStatusShellOpen) == 0, 0x800D07D0);
    NOT_TAKEN(0x800D07BC)
        CD_ISSUE_PLAIN(kCdCmdGetStat, 0x800D07D0);
    RESUME(0x800D07D0)
        CD_ISSUE_PLAIN(kCdCmdInit, 0x800D07E4);
    RESUME(0x800D07E4)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800D0824);
    NOT_TAKEN(0x800D07EC)
        CD_ISSUE_PLAIN(kCdCmdDemute, 0x800D0800);
    RESUME(0x800D0800)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800D0824);
    NOT_TAKEN(0x800D0808)
        // The completion wait, blocking, no copy: only 2 (complete) is a start.
        RUN(3);
        r[A0] = 0;
        r[A1] = 0;
        CALL(kCdSyncWait, 0x800D0814);
    RESUME(0x800D0814)
        RUN(4);
        const bool complete = r[V0] == kCdEventSync;
        r[V0] = 0;  // in the branch's delay slot
        GOTO_IF(complete, 0x800D0828);
    RESUME(0x800D0824)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    RESUME(0x800D0828)
        CD_FRAME_EXIT();
    ROUTINE_END
}

// ---- The interrupt-time driver: s0 the index found, s1 the handler's event bits ----
GAME_ROUTINE(kCdInterruptDriver, 50, 0x800D0AE8, 0x800D0AF0, 0x800D0AFC, 0x800D0B04, 0x800D0B18, 0x800D0B2C,
             0x800D0B34, 0x800D0B48, 0x800D0B5C, 0x800D0B64)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kCdInterruptDriverFrame;
        STORE32(r[SP] + 24, r[RA]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 16, r[S0]);
        CD_GET(kCdRegPtr0);
        RUN(2);
        r[S0] = r[V0] & 3;
    RESUME(0x800D0AE8)
        // Serviced until the drive has nothing pending.
        RUN(2);
        CALL(kCdIrqHandler, 0x800D0AF0);
    RESUME(0x800D0AF0)
        RUN(3);
        r[S1] = r[V0];
        GOTO_IF(r[V0] == 0, 0x800D0B64);
    // A data-side event (4, or 6 for an error) to the data callback first, then a
    // completion-side one (2, or 6), its slot read after the data callback ran.
    CALLBACK_FOR(0x800D0AFC, 0x800D0B04, 0x800D0B18, 0x800D0B2C, kCdEventReady, kCdReadyCallback, kCdReadyState,
                 kCdReadyResult, 0x800D0B2C, S1)
    CALLBACK_FOR(0x800D0B2C, 0x800D0B34, 0x800D0B48, 0x800D0B5C, kCdEventSync, kCdSyncCallback, kCdSyncState,
                 kCdSyncResult, 0x800D0AE8, S1)
    RESUME(0x800D0B5C)
        RUN(2);
        GOTO(0x800D0AE8);
    RESUME(0x800D0B64)
        // The index as the interrupt found it.
        RUN(1);
        r[V0] = LOAD32(kCdRegPtr0);
        RUN(1);
        STORE8(r[V0], r[S0]);
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += kCdInterruptDriverFrame;
        RETURN();
    ROUTINE_END
}
