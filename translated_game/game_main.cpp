// The game's main and the root task. Main marks the first start, runs the one-time start-up,
// arms slot 0 with the root task and loops once per frame for ever: wait for the queued
// drawing, ask for the flip, wait for the vertical blank, check the soft-reset chord, serve
// the four task slots in order (a start-pending slot gets a fresh thread and runs, a sleeper
// whose wait runs out is resumed, a state-4 slot is resumed every frame), fade the palettes,
// keep the frame's line count. Every task runs inside the walk's ChangeThread calls; the walk
// reads `task_current` again after each of them. The root task seeds the random numbers,
// sets the options (the defaults on the first start, the options routine after a soft
// reset), plays the start-up movie on the first start or sleeps two frames, clears the boot
// sequence's bytes and chains slot 0 to the boot sequence.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/program_start_addresses.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kGameMain, 103, kMainAfterFirstCall, kMainAfterStartup, kMainAfterTaskStart, label(kMainLoop), kMainAfterDrawSync, kMainAfterVsync,
             kMainAfterResetCheck, label(kMainWalkSlot), not_taken(0x800F7D1C), not_taken(0x800F7D28), not_taken(0x800F7D34),
             kMainAfterEveryFrameChange, label(0x800F7D48), kMainAfterStartEnter, kMainAfterOpen, kMainAfterStartLeave, kMainAfterStartChange, label(0x800F7D8C),
             not_taken(0x800F7DA8), kMainWalkNext, not_taken(0x800F7DDC), kMainAfterFade, kMainAfterLineCount, label(0x800F7DFC))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(3);
        CALL(kMainFirstCall, kMainAfterFirstCall);
    RESUME(kMainAfterFirstCall)
        RUN(2);
        STORE8(kBootFlag, 1);
        RUN(3);
        STORE32(kBootFlagPtr, kBootFlag);
        RUN(2);
        CALL(kSystemStartup, kMainAfterStartup);
    RESUME(kMainAfterStartup)
        RUN(4);
        r[A0] = 0;
        r[A1] = kTaskRoot;
        CALL(kTaskStart, kMainAfterTaskStart);
    RESUME(kMainAfterTaskStart)
        RUN(1);
        STORE8(kResetHoldCount, 0);
        RUN(1);
        STORE8(kTimingMeterOn, 0);
    LABEL(kMainLoop)
        RUN(2);
        r[A0] = 0;
        CALL(kGpuSyncFront, kMainAfterDrawSync);
    RESUME(kMainAfterDrawSync)
        RUN(2);
        STORE8(kFlipRequest, 1);
        RUN(2);
        r[A0] = 0;
        CALL(kVsync, kMainAfterVsync);
    RESUME(kMainAfterVsync)
        RUN(2);
        CALL(kSoftResetCheck, kMainAfterResetCheck);
    RESUME(kMainAfterResetCheck)
        RUN(3);
        STORE32(kTaskCurrent, kTaskTable);
    // ---- The slot walk: the record at `task_current`, by its state ----
    LABEL(kMainWalkSlot)
        RUN(1);
        r[S0] = LOAD32(kTaskCurrent);
        RUN(1);
        r[V0] = LOAD16U(r[S0] + kTaskState);
        RUN(4);
        GOTO_IF(r[V0] == kTaskStartPending, 0x800F7D48);
    NOT_TAKEN(0x800F7D1C)
        RUN(3);
        GOTO_IF(r[V0] == kTaskSleeping, 0x800F7D8C);
    NOT_TAKEN(0x800F7D28)
        RUN(3);
        GOTO_IF(r[V0] != kTaskEveryFrame, kMainWalkNext);
    NOT_TAKEN(0x800F7D34)
        r[A0] = LOAD32(r[S0] + kTaskThread);
        RUN(2);
        CALL(kChangeThreadStub, kMainAfterEveryFrameChange);
    RESUME(kMainAfterEveryFrameChange)
        RUN(2);
        GOTO(kMainWalkNext);
    // Start pending: a thread opened at the entry with the slot's stack top and global
    // pointer, state 16, and the new task run.
    LABEL(0x800F7D48)
        RUN(2);
        CALL(kEnterCriticalSection, kMainAfterStartEnter);
    RESUME(kMainAfterStartEnter)
        r[A0] = LOAD32(r[S0] + kTaskEntry);
        r[A1] = LOAD32(r[S0] + kTaskStackTop);
        r[A2] = LOAD32(r[S0] + kTaskGlobalPointer);
        RUN(2);
        CALL(kOpenThreadStub, kMainAfterOpen);
    RESUME(kMainAfterOpen)
        STORE32(r[S0] + kTaskThread, r[V0]);
        RUN(2);
        CALL(kLeaveCriticalSection, kMainAfterStartLeave);
    RESUME(kMainAfterStartLeave)
        RUN(1);
        STORE16(r[S0] + kTaskState, kTaskRunning);
        r[A0] = LOAD32(r[S0] + kTaskThread);
        RUN(2);
        CALL(kChangeThreadStub, kMainAfterStartChange);
    RESUME(kMainAfterStartChange)
        RUN(2);
        GOTO(kMainWalkNext);
    // Sleeping: the wait counted down (modulo 65536); at 0 the task is resumed.
    LABEL(0x800F7D8C)
        r[V0] = LOAD16U(r[S0] + kTaskWait);
        RUN(3);
        r[V0] = (r[V0] - 1) & 0xFFFF;
        STORE16(r[S0] + kTaskWait, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] != 0, kMainWalkNext);
    NOT_TAKEN(0x800F7DA8)
        r[A0] = LOAD32(r[S0] + kTaskThread);
        RUN(2);
        CALL(kChangeThreadStub, kMainWalkNext);
    RESUME(kMainWalkNext)
        RUN(1);
        r[V0] = LOAD32(kTaskCurrent);
        RUN(2);
        r[V0] += kTaskRecordBytes;
        STORE32(kTaskCurrent, r[V0]);
        RUN(5);
        GOTO_IF(r[V0] < kTaskWalkEnd, kMainWalkSlot);
    NOT_TAKEN(0x800F7DDC)
        RUN(2);
        CALL(kPaletteFadeApply, kMainAfterFade);
    RESUME(kMainAfterFade)
        RUN(2);
        r[A0] = 1;
        CALL(kVsync, kMainAfterLineCount);
    RESUME(kMainAfterLineCount)
        RUN(1);
        STORE16(kFrameEndLine, r[V0]);
        RUN(2);
        GOTO(kMainLoop);
    // The frame's release after the loop: no way leads here.
    LABEL(0x800F7DFC)
        RUN(3);
        RETURN();
    ROUTINE_END
}

// The seven option defaults copied in ascending order.
#define ROOT_COPY_OPTION(i)                                                                                \
    r[V0] = LOAD16U(kBootOptionDefaults + 2 * (i));                                                        \
    STORE16(kOptionBlock + 2 * (i), r[V0]);

GAME_ROUTINE(kTaskRoot, 56, not_taken(0x800F7BBC), kTaskRootAfterOptions, label(0x800F7BCC), label(0x800F7C0C),
             not_taken(0x800F7C28), kTaskRootAfterSleep, label(0x800F7C38), kTaskRootAfterMovie, kTaskRootAfterChain)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        STORE32(kRngState, kRngSeed);
        RUN(1);
        r[V0] = LOAD32(kBootFlagPtr);
        RUN(1);
        r[V0] = LOAD8U(r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800F7BCC);
    NOT_TAKEN(0x800F7BBC)
        RUN(2);
        CALL(kOptionsInit, kTaskRootAfterOptions);
    RESUME(kTaskRootAfterOptions)
        RUN(2);
        GOTO(0x800F7C0C);
    LABEL(0x800F7BCC)
        RUN(2);
        REPEAT(7, ROOT_COPY_OPTION)
    LABEL(0x800F7C0C)
        RUN(1);
        r[V0] = LOAD32(kBootFlagPtr);
        RUN(1);
        r[V0] = LOAD8U(r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800F7C38);
    NOT_TAKEN(0x800F7C28)
        RUN(2);
        r[A0] = 2;
        CALL(kTaskSleep, kTaskRootAfterSleep);
    RESUME(kTaskRootAfterSleep)
        RUN(2);
        GOTO(kTaskRootAfterMovie);
    LABEL(0x800F7C38)
        RUN(2);
        r[A0] = kStartupMovieLength;
        CALL(kStartupMovie, kTaskRootAfterMovie);
    RESUME(kTaskRootAfterMovie)
        RUN(1);
        STORE8(kRootClearedBytes[0], 0);
        STORE8(kRootClearedBytes[1], 0);
        STORE8(kRootClearedBytes[2], 0);
        STORE8(kRootClearedBytes[3], 0);
        RUN(3);
        r[A0] = kSceneTask;
        CALL(kTaskChain, kTaskRootAfterChain);
    // The chain never returns.
    RESUME(kTaskRootAfterChain)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
