// The task services: a task slot armed with an entry, the calling task put to sleep for some
// frames, ended, or replaced by a new entry in its slot; any slot killed, or all four. A task
// runs on a BIOS thread of its own and gives the processor back to the main thread only with
// ChangeThread(main) in these services; every OpenThread and CloseThread is bracketed by a
// critical section. Nothing checks a slot number, and a slot's thread word is closed whenever
// its state is not free, also while it is start pending (its previous thread, closed already).
// The record in use and the entry are kept in s0 and s1 across the kernel calls.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/kernel_call_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 slot_record(u32 slot)
{
    return kTaskTable + kTaskRecordBytes * slot;
}

} // namespace

// From the enter's return: CloseThread with the thread word of the record in `reg`, then
// the leave (its return is the next block).
#define CLOSE_SLOT_THREAD(reg, after_enter, after_close, after_leave)                                      \
    RESUME(after_enter)                                                                                    \
        r[A0] = LOAD32(r[reg] + kTaskThread);                                                              \
        RUN(2);                                                                                            \
        CALL(kCloseThreadStub, after_close);                                                               \
    RESUME(after_close)                                                                                    \
        RUN(2);                                                                                            \
        CALL(kLeaveCriticalSection, after_leave);

// task_start(a0 slot, a1 entry): on a busy slot, the caller's own slot chains (no return),
// another's thread is closed; then state 2 and the entry.
GAME_ROUTINE(kTaskStart, 49, not_taken(0x800F7E5C), not_taken(0x800F7E70), kTaskStartAfterChain, label(0x800F7E80), kTaskStartAfterEnter,
             kTaskStartAfterClose, kTaskStartArm)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(1);
        r[S1] = r[A1];
        RUN(12);
        r[S0] = slot_record(r[A0]);
        r[V0] = LOAD16U(r[S0] + kTaskState);
        RUN(3);
        GOTO_IF(r[V0] == kTaskFree, kTaskStartArm);
    NOT_TAKEN(0x800F7E5C)
        RUN(1);
        r[V0] = LOAD32(kTaskCurrent);
        RUN(3);
        GOTO_IF(r[V0] != r[S0], 0x800F7E80);
    NOT_TAKEN(0x800F7E70)
        RUN(2);
        r[A0] = r[S1];
        CALL(kTaskChain, kTaskStartAfterChain);
    RESUME(kTaskStartAfterChain)
        RUN(2);
        GOTO(kTaskStartArm);
    LABEL(0x800F7E80)
        RUN(2);
        CALL(kEnterCriticalSection, kTaskStartAfterEnter);
    CLOSE_SLOT_THREAD(S0, kTaskStartAfterEnter, kTaskStartAfterClose, kTaskStartArm)
    RESUME(kTaskStartArm)
        RUN(1);
        STORE16(r[S0] + kTaskState, kTaskStartPending);
        STORE32(r[S0] + kTaskEntry, r[S1]);
        RUN(4);
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// task_sleep(a0 frames): the wait, state 1, back to the main thread; the walk resumes the
// task after its ChangeThread when the wait runs out.
GAME_ROUTINE(kTaskSleep, 13, kTaskSleepAfterChange)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        r[V0] = LOAD32(kTaskCurrent);
        RUN(1);
        STORE16(r[V0] + kTaskWait, r[A0]);
        STORE16(r[V0] + kTaskState, kTaskSleeping);
        RUN(2);
        r[A0] = kMainThread;
        CALL(kChangeThreadStub, kTaskSleepAfterChange);
    RESUME(kTaskSleepAfterChange)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// task_exit: state 0, the thread closed, back to the main thread for good.
GAME_ROUTINE(kTaskExit, 22, kTaskExitAfterEnter, kTaskExitAfterClose, kTaskExitAfterLeave, kTaskExitAfterChange)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
        r[S0] = LOAD32(kTaskCurrent);
        RUN(1);
        STORE16(r[S0] + kTaskState, kTaskFree);
        RUN(2);
        CALL(kEnterCriticalSection, kTaskExitAfterEnter);
    CLOSE_SLOT_THREAD(S0, kTaskExitAfterEnter, kTaskExitAfterClose, kTaskExitAfterLeave)
    RESUME(kTaskExitAfterLeave)
        RUN(3);
        r[A0] = kMainThread;
        CALL(kChangeThreadStub, kTaskExitAfterChange);
    RESUME(kTaskExitAfterChange)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// task_kill(a0 slot): a busy slot freed and its thread closed; a free slot left alone.
GAME_ROUTINE(kTaskKill, 27, not_taken(0x800F7F8C), kTaskKillAfterEnter, kTaskKillAfterClose, kTaskKillDone)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(6);
        r[S0] = slot_record(r[A0]);
        r[V0] = LOAD16U(r[S0] + kTaskState);
        RUN(3);
        GOTO_IF(r[V0] == kTaskFree, kTaskKillDone);
    NOT_TAKEN(0x800F7F8C)
        STORE16(r[S0] + kTaskState, kTaskFree);
        RUN(2);
        CALL(kEnterCriticalSection, kTaskKillAfterEnter);
    CLOSE_SLOT_THREAD(S0, kTaskKillAfterEnter, kTaskKillAfterClose, kTaskKillDone)
    RESUME(kTaskKillDone)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(4);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// task_kill_all: slots 0, 1, 2, 3 in this order.
GAME_ROUTINE(kTaskKillAll, 15, kTaskKillAllAfter0, kTaskKillAllAfter1, kTaskKillAllAfter2, kTaskKillAllAfter3)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        r[A0] = 0;
        CALL(kTaskKill, kTaskKillAllAfter0);
    RESUME(kTaskKillAllAfter0)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskKill, kTaskKillAllAfter1);
    RESUME(kTaskKillAllAfter1)
        RUN(2);
        r[A0] = 2;
        CALL(kTaskKill, kTaskKillAllAfter2);
    RESUME(kTaskKillAllAfter2)
        RUN(2);
        r[A0] = 3;
        CALL(kTaskKill, kTaskKillAllAfter3);
    RESUME(kTaskKillAllAfter3)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(4);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// task_chain(a0 entry): the calling task's thread closed, its slot start pending at the new
// entry, back to the main thread for good.
GAME_ROUTINE(kTaskChain, 27, kTaskChainAfterEnter, kTaskChainAfterClose, kTaskChainAfterLeave, kTaskChainAfterChange)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(3);
        r[S0] = r[A0];
        CALL(kEnterCriticalSection, kTaskChainAfterEnter);
    RESUME(kTaskChainAfterEnter)
        RUN(1);
        r[V0] = LOAD32(kTaskCurrent);
        RUN(1);
        r[A0] = LOAD32(r[V0] + kTaskThread);
        RUN(2);
        CALL(kCloseThreadStub, kTaskChainAfterClose);
    RESUME(kTaskChainAfterClose)
        RUN(2);
        CALL(kLeaveCriticalSection, kTaskChainAfterLeave);
    RESUME(kTaskChainAfterLeave)
        RUN(1);
        r[V1] = LOAD32(kTaskCurrent);
        RUN(1);
        STORE16(r[V1] + kTaskState, kTaskStartPending);
        STORE32(r[V1] + kTaskEntry, r[S0]);
        RUN(3);
        r[A0] = kMainThread;
        CALL(kChangeThreadStub, kTaskChainAfterChange);
    RESUME(kTaskChainAfterChange)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
