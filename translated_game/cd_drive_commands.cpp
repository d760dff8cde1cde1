// The CD drive engine's command issue and its two waits. The issue writes one command with
// its parameter bytes to the controller (after waiting for the previous command to end) and,
// unless told not to, waits for the first response; the completion wait waits for (or looks
// once for) the end of the current command; the readiness wait for a data event. The three
// share one wait pass: the vertical-blank count against the deadline 960 blanks after the
// wait's start, the pass counter against 0x3C0000, and, while the interrupt manager's
// dispatcher runs (so the CD interrupt cannot come), the engine's interrupt handler called
// here until the controller has nothing more, with the two callbacks for its events. A wait
// that runs out prints its report, resets the drive interface and returns -1. Every pass is
// charged as the guest runs it, so a time-out comes after the guest time it took.
#include "runtime/core/translated_kit.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/cd_engine.h"
#include "translated_game/kernel_call_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kNoResult = 0;

u32 table_word(u32 table, u32 index)
{
    return table + 4 * index;
}

} // namespace

// ---- The wait pass, the same in all three routines (its blocks at the same distances) ----

// The first vertical-blank count read: the deadline, the pass counter and the name set;
// `more` instructions follow (register set-up, and for the issue its test of the state).
#define WAIT_START(name, more)                                                                             \
    RUN(1);                                                                                                \
    STORE32(kCdWaitDeadline, r[V0] + kCdWaitBlanks);                                                       \
    STORE32(kCdWaitPolls, 0);                                                                              \
    RUN(2);                                                                                                \
    STORE32(kCdWaitName, name);                                                                            \
    RUN(more)

// The pass's two tests: the deadline (signed, against the count read now) and the pass
// counter (its value before the pass's add, signed, above the limit). Both lead to the
// time-out; a pass within both goes on at `go_on`.
#define WAIT_PASS_TESTS(pass, after_count, polls, time_out, go_on)                                         \
    RESUME(pass)                                                                                           \
        RUN(2);                                                                                            \
        r[A0] = kVsyncCount; /* in the call's delay slot */                                                \
        CALL(kVsync, after_count);                                                                         \
    RESUME(after_count)                                                                                    \
        r[V1] = LOAD32(kCdWaitDeadline);                                                                   \
        RUN(5);                                                                                            \
        GOTO_IF(static_cast<i32>(r[V1]) < static_cast<i32>(r[V0]), time_out);                              \
    RESUME(polls)                                                                                          \
        r[V1] = LOAD32(kCdWaitPolls);                                                                      \
        RUN(1);                                                                                            \
        STORE32(kCdWaitPolls, r[V1] + 1);                                                                  \
        RUN(7);                                                                                            \
        GOTO_IF(static_cast<i32>(r[V1]) <= static_cast<i32>(kCdWaitPassLimit), go_on);

// The time-out: the text, the line (the wait's name, the command's name and the names of
// both states, the last in the frame's word sp+16), the drive interface reset, v0 = -1.
#define WAIT_TIME_OUT(time_out, after_text, after_line, after_reset, exit)                                 \
    RESUME(time_out)                                                                                       \
        RUN(4);                                                                                            \
        r[A0] = kCdTimeOutText;                                                                            \
        CALL(kPutsStub, after_text);                                                                       \
    RESUME(after_text)                                                                                     \
        r[A1] = LOAD32(kCdWaitName);                                                                       \
        r[V0] = LOAD8U(kCdCommand);                                                                        \
        RUN(3);                                                                                            \
        r[A2] = LOAD32(table_word(kCdCommandNames, r[V0]));                                                \
        r[V0] = LOAD8U(kCdSyncState);                                                                      \
        RUN(3);                                                                                            \
        r[A3] = LOAD32(table_word(kCdStateNames, r[V0]));                                                  \
        r[V0] = LOAD8U(kCdReadyState);                                                                     \
        RUN(3);                                                                                            \
        r[V0] = LOAD32(table_word(kCdStateNames, r[V0]));                                                  \
        STORE32(r[SP] + 16, r[V0]);                                                                        \
        RUN(4);                                                                                            \
        r[A0] = kCdTimeOutFormat;                                                                          \
        CALL(kPrintfStub, after_line);                                                                     \
    RESUME(after_line)                                                                                     \
        RUN(2);                                                                                            \
        CALL(kCdDriveReset, after_reset);                                                                  \
    RESUME(after_reset)                                                                                    \
        RUN(2);                                                                                            \
        r[V0] = 0xFFFFFFFF;                                                                                \
        GOTO(exit);

// Inside the manager's dispatcher the handler is called here: the index kept (in IDX), the
// handler until it returns 0, after each event the readiness callback (bit 4) and then the
// completion callback (bit 2) with their state and result buffer, the index written back.
// Outside it the pass goes straight to `done`, the routine's own test.
#define WAIT_DRIVE_HANDLER(go_on, go_on_2, ask, asked, keep_index, handler, handled, ready_bit, ready_slot,  \
                           ready_call, ready_back, sync_bit, sync_slot, sync_call, sync_back, restore, done,  \
                           EV, IDX)                                                                        \
    RESUME(go_on)                                                                                          \
        RUN(1);                                                                                            \
    RESUME(go_on_2)                                                                                        \
        RUN(2);                                                                                            \
    RESUME(ask)                                                                                            \
        RUN(2);                                                                                            \
        CALL(kReadInInterrupt, asked);                                                                     \
    RESUME(asked)                                                                                          \
        RUN(2);                                                                                            \
        GOTO_IF(r[V0] == 0, done);                                                                         \
    RESUME(keep_index)                                                                                     \
        r[V0] = LOAD32(kCdRegPtr0);                                                                        \
        r[V0] = LOAD8U(r[V0]);                                                                             \
        RUN(4);                                                                                            \
        r[IDX] = r[V0] & 3;                                                                                \
    RESUME(handler)                                                                                        \
        RUN(2);                                                                                            \
        CALL(kCdIrqHandler, handled);                                                                      \
    RESUME(handled)                                                                                        \
        RUN(3);                                                                                            \
        r[EV] = r[V0];                                                                                     \
        GOTO_IF(r[V0] == 0, restore);                                                                      \
    CALLBACK_FOR(ready_bit, ready_slot, ready_call, ready_back, kCdEventReady, kCdReadyCallback,            \
                 kCdReadyState, kCdReadyResult, sync_bit, EV)                                              \
    RESUME(ready_back)                                                                                     \
        RUN(1);                                                                                            \
    CALLBACK_FOR(sync_bit, sync_slot, sync_call, sync_back, kCdEventSync, kCdSyncCallback, kCdSyncState,    \
                 kCdSyncResult, handler, EV)                                                               \
    RESUME(sync_back)                                                                                      \
        RUN(2);                                                                                            \
        GOTO(handler);                                                                                     \
    RESUME(restore)                                                                                        \
        r[V0] = LOAD32(kCdRegPtr0);                                                                        \
        RUN(1);                                                                                            \
        STORE8(r[V0], r[IDX]);                                                                             \
        RUN(1);

// A wait's frame word (s registers from `first`, ra after them).
#define SAVE_S(i) STORE32(r[SP] + kSaved + 4 * (i), r[S0 + (i)]);
#define LOAD_S(i) r[S0 + (i)] = LOAD32(r[SP] + kSaved + 4 * (i));

// ---- The two waits: a0 mode, a1 result buffer; s1 the mode, s2 the buffer ----
namespace {
constexpr u32 kSaved = 24;  // s registers from sp+24, then ra
} // namespace

// The frame with s0 on `saved` registers and ra; the mode and buffer kept; the first count.
#define WAIT_ENTRY(frame, saved, after_count)                                                              \
    RUN(1);                                                                                                \
    r[SP] -= frame;                                                                                        \
    REPEAT(saved, SAVE_S)                                                                                  \
    STORE32(r[SP] + kSaved + 4 * (saved), r[RA]);                                                          \
    RUN(4);                                                                                                \
    r[S1] = r[A0];                                                                                         \
    r[S2] = r[A1];                                                                                         \
    r[A0] = kVsyncCount;                                                                                   \
    CALL(kVsync, after_count);
#define WAIT_EXIT(frame, saved)                                                                            \
    REPEAT(saved, LOAD_S)                                                                                  \
    r[RA] = LOAD32(r[SP] + kSaved + 4 * (saved));                                                          \
    RUN(3);                                                                                                \
    r[SP] += frame;                                                                                        \
    RETURN();

// A data state of the readiness wait: 0 goes on at `none`; else consumed, its result copied
// when there is a buffer (`run` the consume's instructions, `set_up` the copy's), the state
// read returned (kept in s4).
#define READY_TAKE(state, result, test, take, run, set_up_at, set_up, loop, back, none, exit)              \
    RESUME(test)                                                                                           \
        r[V1] = LOAD8U(state);                                                                             \
        RUN(4);                                                                                            \
        r[S4] = r[V1];                                                                                     \
        GOTO_IF(r[V1] == 0, none);                                                                         \
    RESUME(take)                                                                                           \
        STORE8(state, 0);                                                                                  \
        RUN(run);                                                                                          \
        CD_COPY_FROM(result, r[S2]);                                                                       \
        GOTO_IF(r[S2] == kNoResult, back);                                                                 \
    RESUME(set_up_at)                                                                                      \
        RUN(set_up);                                                                                       \
    CD_COPY_LOOP(loop)                                                                                     \
    RESUME(back)                                                                                           \
        RUN(2);                                                                                            \
        r[V0] = r[S4]; /* in the jump's delay slot */                                                      \
        GOTO(exit);

GAME_ROUTINE(kCdSyncWait, 160, 0x800CFA4C, 0x800CFA84, 0x800CFA8C, 0x800CFAA4, 0x800CFACC, 0x800CFADC, 0x800CFB30,
             0x800CFB38, 0x800CFB40, 0x800CFB44, 0x800CFB4C, 0x800CFB54, 0x800CFB5C, 0x800CFB74, 0x800CFB7C,
             0x800CFB88, 0x800CFB90, 0x800CFBA4, 0x800CFBB8, 0x800CFBBC, 0x800CFBC4, 0x800CFBD8, 0x800CFBEC,
             0x800CFBF4, 0x800CFC04, 0x800CFC1C, 0x800CFC24, 0x800CFC40, 0x800CFC44, 0x800CFC5C, 0x800CFC64,
             0x800CFC6C)
{
    ROUTINE_BEGIN
        WAIT_ENTRY(kCdSyncWaitFrame, 7, 0x800CFA4C)
    RESUME(0x800CFA4C)
        WAIT_START(kCdSyncWaitName, 8);
    WAIT_PASS_TESTS(0x800CFA84, 0x800CFA8C, 0x800CFAA4, 0x800CFACC, 0x800CFB40)
    WAIT_TIME_OUT(0x800CFACC, 0x800CFADC, 0x800CFB30, 0x800CFB38, 0x800CFC6C)
    WAIT_DRIVE_HANDLER(0x800CFB40, 0x800CFB44, 0x800CFB4C, 0x800CFB54, 0x800CFB5C, 0x800CFB74, 0x800CFB7C,
                       0x800CFB88, 0x800CFB90, 0x800CFBA4, 0x800CFBB8, 0x800CFBBC, 0x800CFBC4, 0x800CFBD8,
                       0x800CFBEC, 0x800CFBF4, 0x800CFC04, S0, S3)
    RESUME(0x800CFC04)
        // Complete (2) or failed (5): consumed as 2, the response copied, the state read
        // returned (kept in s4).
        r[V1] = LOAD8U(kCdSyncState);
        RUN(5);
        r[S4] = r[V1];
        GOTO_IF(r[V1] == 2, 0x800CFC24);
    RESUME(0x800CFC1C)
        RUN(2);
        GOTO_IF(r[V1] != 5, 0x800CFC64);
    RESUME(0x800CFC24)
        STORE8(kCdSyncState, 2);
        RUN(6);
        CD_COPY_FROM(kCdSyncResult, r[S2]);
        GOTO_IF(r[S2] == kNoResult, 0x800CFC5C);
    RESUME(0x800CFC40)
        RUN(1);
    CD_COPY_LOOP(0x800CFC44)
    RESUME(0x800CFC5C)
        RUN(2);
        r[V0] = r[S4];  // in the jump's delay slot
        GOTO(0x800CFC6C);
    RESUME(0x800CFC64)
        // Still running: 0 when only looking, else another pass.
        RUN(2);
        const bool waits = r[S1] == 0;
        r[V0] = 0;  // in the branch's delay slot
        GOTO_IF(waits, 0x800CFA84);
    RESUME(0x800CFC6C)
        WAIT_EXIT(kCdSyncWaitFrame, 7)
    ROUTINE_END
}

// ---- The readiness wait ----
GAME_ROUTINE(kCdReadyWait, 179, 0x800CFCD0, 0x800CFD0C, 0x800CFD14, 0x800CFD2C, 0x800CFD54, 0x800CFD64, 0x800CFDB8,
             0x800CFDC0, 0x800CFDC8, 0x800CFDCC, 0x800CFDD4, 0x800CFDDC, 0x800CFDE4, 0x800CFDFC, 0x800CFE04,
             0x800CFE10, 0x800CFE18, 0x800CFE2C, 0x800CFE40, 0x800CFE44, 0x800CFE4C, 0x800CFE60, 0x800CFE74,
             0x800CFE7C, 0x800CFE8C, 0x800CFEA0, 0x800CFEB4, 0x800CFEBC, 0x800CFED4, 0x800CFEDC, 0x800CFEF0,
             0x800CFF08, 0x800CFF0C, 0x800CFF24, 0x800CFF2C, 0x800CFF34)
{
    ROUTINE_BEGIN
        WAIT_ENTRY(kCdReadyWaitFrame, 8, 0x800CFCD0)
    RESUME(0x800CFCD0)
        WAIT_START(kCdReadyWaitName, 9);
    WAIT_PASS_TESTS(0x800CFD0C, 0x800CFD14, 0x800CFD2C, 0x800CFD54, 0x800CFDC8)
    WAIT_TIME_OUT(0x800CFD54, 0x800CFD64, 0x800CFDB8, 0x800CFDC0, 0x800CFF34)
    WAIT_DRIVE_HANDLER(0x800CFDC8, 0x800CFDCC, 0x800CFDD4, 0x800CFDDC, 0x800CFDE4, 0x800CFDFC, 0x800CFE04,
                       0x800CFE10, 0x800CFE18, 0x800CFE2C, 0x800CFE40, 0x800CFE44, 0x800CFE4C, 0x800CFE60,
                       0x800CFE74, 0x800CFE7C, 0x800CFE8C, S0, S3)
    // A data end first, its own result copied; then any other data event.
    READY_TAKE(kCdEndState, kCdEndResult, 0x800CFE8C, 0x800CFEA0, 4, 0x800CFEB4, 2, 0x800CFEBC, 0x800CFED4,
               0x800CFEDC, 0x800CFF34)
    READY_TAKE(kCdReadyState, kCdReadyResult, 0x800CFEDC, 0x800CFEF0, 5, 0x800CFF08, 1, 0x800CFF0C, 0x800CFF24,
               0x800CFF2C, 0x800CFF34)
    RESUME(0x800CFF2C)
        RUN(2);
        const bool waits = r[S1] == 0;
        r[V0] = 0;  // in the branch's delay slot
        GOTO_IF(waits, 0x800CFD0C);
    RESUME(0x800CFF34)
        WAIT_EXIT(kCdReadyWaitFrame, 8)
    ROUTINE_END
}

// ---- The command issue: a0 command (low byte), a1 parameters, a2 result buffer, a3 no-wait ----
// s3 the command, s5 the parameters, s7 the result buffer, s0 the flag, s1 the parameter
// bytes written, s4 the handler's events, s6 the kept index.
namespace {
constexpr u32 kIssueSaved = 40;  // s0-s7, then ra at +72
} // namespace

#undef SAVE_S
#undef LOAD_S
#define SAVE_S(i) STORE32(r[SP] + kIssueSaved + 4 * (i), r[S0 + (i)]);
#define LOAD_S(i) r[S0 + (i)] = LOAD32(r[SP] + kIssueSaved + 4 * (i));
// A parameter byte to the last-Setloc copy.
#define KEEP_SETLOC(i)                                                                                     \
    r[V0] = LOAD8U(r[S5] + (i));                                                                           \
    STORE8(kCdLastSetloc + (i), r[V0]);

GAME_ROUTINE(kCdIssue, 274, 0x800CFFAC, 0x800CFFD0, 0x800CFFF0, 0x800CFFF8, 0x800D000C, 0x800D0028, 0x800D0030,
             0x800D0038, 0x800D0048, 0x800D004C, 0x800D006C, 0x800D009C, 0x800D00A4, 0x800D00CC, 0x800D00D4,
             0x800D00FC, 0x800D0118, 0x800D0120, 0x800D0158, 0x800D0168, 0x800D0170, 0x800D0188, 0x800D01B0,
             0x800D01C0, 0x800D0214, 0x800D021C, 0x800D0224, 0x800D0228, 0x800D0230, 0x800D0238, 0x800D0240,
             0x800D0258, 0x800D0260, 0x800D026C, 0x800D0274, 0x800D0288, 0x800D029C, 0x800D02A0, 0x800D02A8,
             0x800D02BC, 0x800D02D0, 0x800D02D8, 0x800D02E8, 0x800D02F8, 0x800D0314, 0x800D0324, 0x800D0330,
             0x800D0340, 0x800D0348, 0x800D0360, 0x800D037C)
{
    ROUTINE_BEGIN
        r[V1] = LOAD32(kCdDebugLevel);
        RUN(1);
        r[SP] -= kCdIssueFrame;
        REPEAT(8, SAVE_S)
        STORE32(r[SP] + 72, r[RA]);
        RUN(7);
        r[S3] = r[A0] & 0xFF;
        r[S5] = r[A1];
        r[S7] = r[A2];
        r[S0] = r[A3];
        GOTO_IF(static_cast<i32>(r[V1]) < 2, 0x800CFFD0);
    RESUME(0x800CFFAC)
        // Level 2: every command traced by name.
        RUN(3);
        r[A1] = LOAD32(table_word(kCdCommandNames, r[S3]));
        RUN(5);
        r[A0] = kCdTraceFormat;
        CALL(kPrintfStub, 0x800CFFD0);
    RESUME(0x800CFFD0)
        // A command that takes parameters is refused without them (-2), the controller not
        // touched; at level 1 its name is printed.
        RUN(3);
        r[V0] = LOAD32(table_word(kCdCmdParamCount, r[S3]));
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x800D0030);
    RESUME(0x800CFFF0)
        RUN(2);
        GOTO_IF(r[S5] != 0, 0x800D0030);
    RESUME(0x800CFFF8)
        r[V0] = LOAD32(kCdDebugLevel);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[V0]) < 1, 0x800D0028);
    RESUME(0x800D000C)
        RUN(3);
        r[A1] = LOAD32(table_word(kCdCommandNames, r[S3]));
        RUN(3);
        r[A0] = kCdMissingParamsFormat;
        CALL(kPrintfStub, 0x800D0028);
    RESUME(0x800D0028)
        RUN(2);
        r[V0] = kCdIssueMissingParameters;
        GOTO(0x800D037C);
    RESUME(0x800D0030)
        // The previous command's end waited for (its result not looked at).
        RUN(2);
        r[A0] = 0;
        r[A1] = kNoResult;
        CALL(kCdSyncWait, 0x800D0038);
    RESUME(0x800D0038)
        RUN(4);
        GOTO_IF(r[S3] != kCdCmdSetloc, 0x800D006C);
    RESUME(0x800D0048)
        RUN(1);
    RESUME(0x800D004C)
        REPEAT(4, KEEP_SETLOC)
    RESUME(0x800D006C)
        // No response yet; the data state too for a command that clears it.
        STORE8(kCdSyncState, 0);
        RUN(3);
        r[V0] = LOAD32(table_word(kCdCmdClearsReady, r[S3]));
        RUN(7);
        GOTO_IF(r[V0] == 0, 0x800D00A4);
    RESUME(0x800D009C)
        STORE8(kCdReadyState, 0);
        RUN(1);
    RESUME(0x800D00A4)
        // Index 0, then the parameter bytes while fewer than the table's count (read again
        // after each byte) are written.
        CD_WRITE(kCdRegPtr0, 0);
        RUN(3);
        r[S1] = 0;
        r[V0] = LOAD32(table_word(kCdCmdParamCount, r[S3]));
        RUN(4);
        GOTO_IF(static_cast<i32>(r[V0]) <= 0, 0x800D00FC);
    RESUME(0x800D00CC)
        RUN(2);
    RESUME(0x800D00D4)
        r[A0] = LOAD8U(r[S5] + r[S1]);
        CD_WRITE(kCdRegPtr2, r[A0]);
        RUN(1);
        r[S1] += 1;
        r[V0] = LOAD32(table_word(kCdCmdParamCount, r[S3]));
        RUN(5);
        GOTO_IF(static_cast<i32>(r[S1]) < static_cast<i32>(r[V0]), 0x800D00D4);
    RESUME(0x800D00FC)
        // The command kept, then written: it starts. With the no-wait flag, done.
        STORE8(kCdCommand, r[S3]);
        CD_WRITE(kCdRegPtr1, r[S3]);
        RUN(4);
        const bool no_wait = r[S0] != 0;
        r[V0] = 0;  // in the branch's delay slot
        GOTO_IF(no_wait, 0x800D037C);
    RESUME(0x800D0118)
        RUN(2);
        r[A0] = kVsyncCount;
        CALL(kVsync, 0x800D0120);
    RESUME(0x800D0120)
        // The wait for the first response, unless it has come already.
        WAIT_START(kCdIssueName, 1);
        r[V0] = LOAD8U(kCdSyncState);
        RUN(6);
        GOTO_IF(r[V0] != 0, 0x800D02F8);
    RESUME(0x800D0158)
        RUN(4);
    WAIT_PASS_TESTS(0x800D0168, 0x800D0170, 0x800D0188, 0x800D01B0, 0x800D0224)
    WAIT_TIME_OUT(0x800D01B0, 0x800D01C0, 0x800D0214, 0x800D021C, 0x800D037C)
    WAIT_DRIVE_HANDLER(0x800D0224, 0x800D0228, 0x800D0230, 0x800D0238, 0x800D0240, 0x800D0258, 0x800D0260,
                       0x800D026C, 0x800D0274, 0x800D0288, 0x800D029C, 0x800D02A0, 0x800D02A8, 0x800D02BC,
                       0x800D02D0, 0x800D02D8, 0x800D02E8, S4, S6)
    RESUME(0x800D02E8)
        r[V0] = LOAD8U(kCdSyncState);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D0158);
    RESUME(0x800D02F8)
        // A Setmode that completed at once keeps its mode byte.
        r[V1] = LOAD8U(kCdSyncState);
        RUN(6);
        GOTO_IF(r[V1] != 2, 0x800D0330);
    RESUME(0x800D0314)
        RUN(4);
        GOTO_IF(r[S3] != kCdCmdSetmode, 0x800D0330);
    RESUME(0x800D0324)
        r[V0] = LOAD8U(r[S5]);
        STORE8(kCdMode, r[V0]);
        RUN(1);
    RESUME(0x800D0330)
        RUN(4);
        CD_COPY_FROM(kCdSyncResult, r[S7]);
        GOTO_IF(r[S7] == kNoResult, 0x800D0360);
    RESUME(0x800D0340)
        RUN(2);
    CD_COPY_LOOP(0x800D0348)
    RESUME(0x800D0360)
        // -1 for an error response, else 0.
        r[V1] = LOAD8U(kCdSyncState);
        RUN(6);
        r[V0] = r[V1] == 5 ? 0xFFFFFFFFu : 0u;
    RESUME(0x800D037C)
        REPEAT(8, LOAD_S)
        r[RA] = LOAD32(r[SP] + 72);
        RUN(3);
        r[SP] += kCdIssueFrame;
        RETURN();
    ROUTINE_END
}
