// The CD library's command entry points above the drive engine: a command with up to four
// attempts (the status asked first while the last status says the shell is open, a
// Setloc with the caller's parameter bytes first for a command flagged in the game's table,
// the completion callback kept out of those two and put back before the caller's command
// and after every outcome), in three variants (with a result buffer, written without a wait,
// and followed by the completion wait); the library's state, callback and message-level
// words; the names of commands and states for messages; the forwarders to the two waits.
#include "runtime/kit/translated_kit.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/one_call_routine.h"

using namespace kit;
using namespace game;

// ---- Commands with retries ----
// s0 the command, s1 the parameters, s2 the result buffer, s3 the command's position-first
// word, s4 the completion callback as it was, s5 the attempts left after this one.

// The frame (s0-s`last` from sp+16, ra after them) and what is kept; the attempt counter 3.
#define RETRY_SAVE_S(i) STORE32(r[SP] + 16 + 4 * (i), r[S0 + (i)]);
#define RETRY_LOAD_S(i) r[S0 + (i)] = LOAD32(r[SP] + 16 + 4 * (i));
#define RETRY_PROLOGUE(frame, saved, run)                                                                  \
    RUN(1);                                                                                                \
    r[SP] -= frame;                                                                                        \
    REPEAT(saved, RETRY_SAVE_S)                                                                            \
    STORE32(r[SP] + 16 + 4 * (saved), r[RA]);                                                              \
    r[S4] = LOAD32(kCdSyncCallback);                                                                       \
    RUN(run);                                                                                              \
    r[S0] = r[A0] & 0xFF;                                                                                  \
    r[S1] = r[A1];                                                                                         \
    r[S2] = r[A2];                                                                                         \
    r[S3] = kCdCmdPositionFirst + 4 * r[S0];                                                               \
    r[S5] = kCdRetryAttempts - 1;

// One attempt up to the caller's command: no completion callback; the status asked while the
// shell is open (never before a status command itself); the Setloc first where the table
// says so and parameter bytes came, and a refused Setloc fails the attempt; the callback put
// back and the caller's command issued with `buffer` and `no_wait`.
#define RETRY_ATTEMPT(attempt, status_bit, ask_status, asked, has_word, position, positioned, command,    \
                      issued, failed, buffer, no_wait)                                                     \
    RESUME(attempt)                                                                                        \
        STORE32(kCdSyncCallback, 0);                                                                       \
        RUN(4);                                                                                            \
        GOTO_IF(r[S0] == kCdCmdGetStat, asked);                                                            \
    RESUME(status_bit)                                                                                     \
        r[V0] = LOAD8U(kCdLastStatus);                                                                     \
        RUN(5);                                                                                            \
        GOTO_IF((r[V0] & kCdStatusShellOpen) == 0, asked);                                                 \
    RESUME(ask_status)                                                                                     \
        RUN(4);                                                                                            \
        r[A0] = kCdCmdGetStat;                                                                             \
        r[A1] = 0;                                                                                         \
        r[A2] = 0;                                                                                         \
        r[A3] = 0;                                                                                         \
        CALL(kCdIssue, asked);                                                                             \
    RESUME(asked)                                                                                          \
        RUN(2);                                                                                            \
        GOTO_IF(r[S1] == 0, command);                                                                      \
    RESUME(has_word)                                                                                       \
        r[V0] = LOAD32(r[S3]);                                                                             \
        RUN(3);                                                                                            \
        GOTO_IF(r[V0] == 0, command);                                                                      \
    RESUME(position)                                                                                       \
        RUN(4);                                                                                            \
        r[A0] = kCdCmdSetloc;                                                                              \
        r[A1] = r[S1];                                                                                     \
        r[A2] = buffer;                                                                                    \
        r[A3] = 0;                                                                                         \
        CALL(kCdIssue, positioned);                                                                        \
    RESUME(positioned)                                                                                     \
        RUN(2);                                                                                            \
        GOTO_IF(r[V0] != 0, failed);                                                                       \
    RESUME(command)                                                                                        \
        STORE32(kCdSyncCallback, r[S4]);                                                                   \
        RUN(6);                                                                                            \
        r[A0] = r[S0];                                                                                     \
        r[A1] = r[S1];                                                                                     \
        r[A2] = buffer;                                                                                    \
        r[A3] = no_wait;                                                                                   \
        CALL(kCdIssue, issued);

// Accepted (v0 0): on at `ok` with v0 = 1; refused: the count down, another attempt while
// one is left.
#define RETRY_OUTCOME(issued, failed, ok, attempt)                                                         \
    RESUME(issued)                                                                                         \
        RUN(2);                                                                                            \
        const bool accepted = r[V0] == 0;                                                                  \
        r[V0] = 1; /* in the branch's delay slot */                                                        \
        GOTO_IF(accepted, ok);                                                                             \
    RESUME(failed)                                                                                         \
        RUN(4);                                                                                            \
        r[S5] -= 1;                                                                                        \
        GOTO_IF(r[S5] != 0xFFFFFFFF, attempt);

// After the fourth refusal the callback goes back and v0 = 0, on into the exit.
#define RETRY_GIVE_UP(at)                                                                                  \
    RESUME(at)                                                                                             \
        STORE32(kCdSyncCallback, r[S4]);                                                                   \
        RUN(3);                                                                                            \
        r[V0] = 0;

#define RETRY_EPILOGUE(frame, saved)                                                                       \
    REPEAT(saved, RETRY_LOAD_S)                                                                            \
    r[RA] = LOAD32(r[SP] + 16 + 4 * (saved));                                                              \
    RUN(3);                                                                                                \
    r[SP] += frame;                                                                                        \
    RETURN();

// With the result buffer; v0 = 1 once the command was accepted.
GAME_ROUTINE(kCdRetry, 78, 0x800CEF40, 0x800CEF54, 0x800CEF6C, 0x800CEF7C, 0x800CEF84, 0x800CEF94, 0x800CEFA4,
             0x800CEFAC, 0x800CEFC8, 0x800CEFD0, 0x800CEFE0, 0x800CEFF0)
{
    ROUTINE_BEGIN
        RETRY_PROLOGUE(kCdRetryFrame, 8, 11)
    RETRY_ATTEMPT(0x800CEF40, 0x800CEF54, 0x800CEF6C, 0x800CEF7C, 0x800CEF84, 0x800CEF94, 0x800CEFA4, 0x800CEFAC,
                  0x800CEFC8, 0x800CEFD0, r[S2], 0)
    RETRY_OUTCOME(0x800CEFC8, 0x800CEFD0, 0x800CEFF0, 0x800CEF40)
    RETRY_GIVE_UP(0x800CEFE0)
    RESUME(0x800CEFF0)
        RETRY_EPILOGUE(kCdRetryFrame, 8)
    ROUTINE_END
}

// Without a result buffer, the caller's command written with the no-wait flag.
GAME_ROUTINE(kCdRetryNoWait, 75, 0x800CF070, 0x800CF084, 0x800CF09C, 0x800CF0AC, 0x800CF0B4, 0x800CF0C4, 0x800CF0D4,
             0x800CF0DC, 0x800CF0F8, 0x800CF100, 0x800CF110, 0x800CF120)
{
    ROUTINE_BEGIN
        RETRY_PROLOGUE(kCdRetryShortFrame, 7, 10)
    RETRY_ATTEMPT(0x800CF070, 0x800CF084, 0x800CF09C, 0x800CF0AC, 0x800CF0B4, 0x800CF0C4, 0x800CF0D4, 0x800CF0DC,
                  0x800CF0F8, 0x800CF100, 0, 1)
    RETRY_OUTCOME(0x800CF0F8, 0x800CF100, 0x800CF120, 0x800CF070)
    RETRY_GIVE_UP(0x800CF110)
    RESUME(0x800CF120)
        RETRY_EPILOGUE(kCdRetryShortFrame, 7)
    ROUTINE_END
}

// With the result buffer, then the completion wait: v0 = 1 only when it says complete (2);
// four refusals give 0 without a wait.
GAME_ROUTINE(kCdRetryComplete, 81, 0x800CF19C, 0x800CF1B0, 0x800CF1C8, 0x800CF1D8, 0x800CF1E0, 0x800CF1F0, 0x800CF200,
             0x800CF208, 0x800CF224, 0x800CF22C, 0x800CF23C, 0x800CF244, 0x800CF24C, 0x800CF254, 0x800CF260,
             0x800CF264)
{
    ROUTINE_BEGIN
        RETRY_PROLOGUE(kCdRetryShortFrame, 7, 10)
    RETRY_ATTEMPT(0x800CF19C, 0x800CF1B0, 0x800CF1C8, 0x800CF1D8, 0x800CF1E0, 0x800CF1F0, 0x800CF200, 0x800CF208,
                  0x800CF224, 0x800CF22C, r[S2], 0)
    RETRY_OUTCOME(0x800CF224, 0x800CF22C, 0x800CF244, 0x800CF19C)
    RESUME(0x800CF23C)
        RUN(1);
        STORE32(kCdSyncCallback, r[S4]);  // in the jump's delay slot
        GOTO(0x800CF260);
    RESUME(0x800CF244)
        RUN(2);
        r[A0] = 0;
        r[A1] = r[S2];
    RESUME(0x800CF24C)
        RUN(2);
        CALL(kCdSyncWait, 0x800CF254);
    RESUME(0x800CF254)
        RUN(3);
        const bool complete = r[V0] == 2;
        r[V0] = 1;  // in the branch's delay slot
        GOTO_IF(complete, 0x800CF264);
    RESUME(0x800CF260)
        RUN(1);
        r[V0] = 0;
    RESUME(0x800CF264)
        RETRY_EPILOGUE(kCdRetryShortFrame, 7)
    ROUTINE_END
}

// ---- State, callbacks and message level (leaf routines) ----

// v0 = a byte of the library's state, zero-extended.
#define STATE_BYTE(entry, address)                                                                         \
    GAME_ROUTINE(entry, 4)                                                                                 \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(1);                                                                                        \
            r[V0] = LOAD8U(address);                                                                       \
            RUN(2);                                                                                        \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }
STATE_BYTE(kCdGetStatus, kCdLastStatus)
STATE_BYTE(kCdGetMode, kCdMode)
STATE_BYTE(kCdGetCommand, kCdCommand)

// v0 = the address of the last Setloc's parameter bytes.
GAME_ROUTINE(kCdGetSetlocAddress, 4)
{
    ROUTINE_BEGIN
        RUN(4);
        r[V0] = kCdLastSetloc;
        RETURN();
    ROUTINE_END
}

// The word's old value loaded first, then a0 stored; v0 = the old value.
#define SETTER(entry, address)                                                                             \
    GAME_ROUTINE(entry, 6)                                                                                 \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(1);                                                                                        \
            r[V0] = LOAD32(address);                                                                       \
            STORE32(address, r[A0]);                                                                       \
            RUN(3);                                                                                        \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }
SETTER(kCdSetDebugLevel, kCdDebugLevel)
SETTER(kCdSetSyncCallback, kCdSyncCallback)
SETTER(kCdSetReadyCallback, kCdReadyCallback)

// A name by the low byte of a0: the table's word below `known`, else the unknown name.
#define NAME_LOOKUP(entry, table, known, in_range, unknown, done)                                          \
    GAME_ROUTINE(entry, 13, in_range, unknown, done)                                                       \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(4);                                                                                        \
            r[A0] &= 0xFF;                                                                                 \
            GOTO_IF(r[A0] >= known, unknown);                                                              \
        RESUME(in_range)                                                                                   \
            RUN(4);                                                                                        \
            r[V0] = LOAD32(table + 4 * r[A0]); /* in the jump's delay slot */                              \
            GOTO(done);                                                                                    \
        RESUME(unknown)                                                                                    \
            RUN(2);                                                                                        \
            r[V0] = kCdUnknownName;                                                                        \
        RESUME(done)                                                                                       \
            RUN(2);                                                                                        \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }
NAME_LOOKUP(kCdCommandName, kCdCommandNames, kCdCommandNamesKnown, 0x800CEE20, 0x800CEE34, 0x800CEE3C)
NAME_LOOKUP(kCdStateName, kCdStateNames, kCdStateNamesKnown, 0x800CEE54, 0x800CEE68, 0x800CEE70)

// ---- The wait forwarders: a0-a3 as they came ----
FORWARDER(kCdSyncWaitEntry, 0x800CEE88, kCdSyncWait)
FORWARDER(kCdReadyWaitEntry, 0x800CEEA8, kCdReadyWait)
