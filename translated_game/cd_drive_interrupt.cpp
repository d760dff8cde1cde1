// The CD drive engine's interrupt handler: at most one controller interrupt per call. It
// reads the cause until two reads agree, takes up to eight response bytes (the rest padded
// with zeros), acknowledges the controller, keeps a copy of the drive status (not for the
// acknowledge of a command whose table entry says its status does not count), prints the
// disk error and an unknown cause, and jumps through the game's table of cause handlers,
// which record the event in the engine's state bytes and result buffers and return the
// event bits. The handler and its five cause handlers are one body: the handler's host
// function enters it at the start and each cause handler's at its own entry. Every register
// access loads the register's address from its pointer word first; s0 counts the response
// bytes and s1 holds the status's error bits for the cause handlers.
#include "runtime/kit/translated_kit.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/cd_engine.h"
#include "translated_game/kernel_call_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kAckAllCauses = 7;
constexpr u32 kIndexOne = 1;

} // namespace

// The eight response bytes from the frame to a result buffer: the destination's test against
// 0 (which never skips: the destinations are fixed), then the loop.
#define COPY_RESPONSE(test, loop, after)                                                                   \
    RESUME(test)                                                                                           \
        RUN(2);                                                                                            \
        GOTO_IF(r[A1] == 0, after);                                                                        \
    CD_COPY_LOOP(loop)

#define COPY_FROM_FRAME(destination) CD_COPY_FROM(r[SP] + kCdIrqFrameResponse, destination)

// The acknowledge's state set (in a block the caller opened), its response copied to the
// sync buffer, then the exit with `bits`.
#define ACK_STATE(value, run, copy_test, copy_loop, done, bits)                                            \
        STORE8(kCdSyncState, value);                                                                       \
        RUN(run);                                                                                          \
        COPY_FROM_FRAME(kCdSyncResult);                                                                    \
    COPY_RESPONSE(copy_test, copy_loop, done)                                                              \
    RESUME(done)                                                                                           \
        EXIT_WITH(bits)

// A state that is 5 when the status had error bits (s1), else `ok`, the response copied to
// `buffer`: the test of s1 (its delay slot sets `ok`; its block opened by the caller), 5,
// the store and the copy.
#define STATE_BY_ERRORS(error, store, state, ok, buffer, copy_test, copy_loop, after)                      \
        RUN(2);                                                                                            \
        r[V0] = ok; /* in the branch's delay slot */                                                       \
        GOTO_IF(r[S1] == 0, store);                                                                        \
    RESUME(error)                                                                                          \
        RUN(1);                                                                                            \
        r[V0] = 5;                                                                                         \
    RESUME(store)                                                                                          \
        STORE8(state, r[V0]);                                                                              \
        RUN(5);                                                                                            \
        COPY_FROM_FRAME(buffer);                                                                           \
    COPY_RESPONSE(copy_test, copy_loop, after)

// Two states set to one value, the first set and read back into the second; the response
// copied to the first's buffer, then to the readiness buffer.
#define TWO_STATES(entry, first, value, second, first_buffer, set_up, first_loop, second_set_up, second_test,  \
                   second_loop, done, bits)                                                                \
    ALIAS_ENTRY(entry)                                                                                     \
        RUN(1);                                                                                            \
        STORE8(first, value);                                                                              \
        r[V0] = LOAD8U(first);                                                                             \
        STORE8(second, r[V0]);                                                                             \
        RUN(9);                                                                                            \
        COPY_FROM_FRAME(first_buffer);                                                                     \
        GOTO_IF(r[A1] == 0, second_set_up);                                                                \
    RESUME(set_up)                                                                                         \
        RUN(1);                                                                                            \
    CD_COPY_LOOP(first_loop)                                                                               \
    RESUME(second_set_up)                                                                                  \
        RUN(4);                                                                                            \
        COPY_FROM_FRAME(kCdReadyResult);                                                                   \
    COPY_RESPONSE(second_test, second_loop, done)                                                          \
    RESUME(done)                                                                                           \
        EXIT_WITH(bits)

// Leaves for the common exit with v0 = the event bits (the jump and its delay slot).
#define EXIT_WITH(bits)                                                                                    \
    RUN(2);                                                                                                \
    r[V0] = bits;                                                                                          \
    GOTO(0x800CFA00);

GAME_ALIAS_BODY(kCdIrqHandler, 350, (kCdCauseAcknowledge, kCdCauseComplete, kCdCauseDataReady, kCdCauseDataEnd, kCdCauseDiskError),
                0x800CF4EC, 0x800CF4F4, 0x800CF504, 0x800CF518, 0x800CF51C, 0x800CF53C, 0x800CF560, 0x800CF564,
                0x800CF56C, 0x800CF574, 0x800CF588, 0x800CF5CC, 0x800CF5F4, 0x800CF60C, 0x800CF620, 0x800CF638,
                0x800CF658, 0x800CF66C, 0x800CF67C, 0x800CF690, 0x800CF6C8, 0x800CF6E0,
                0x800CF700, 0x800CF71C, 0x800CF724, 0x800CF73C, 0x800CF744, 0x800CF76C, 0x800CF788, 0x800CF790,
                0x800CF7A8, 0x800CF7B0, 0x800CF7D0, 0x800CF7D8, 0x800CF7F0,
                0x800CF800, 0x800CF804, 0x800CF81C, 0x800CF824, 0x800CF83C,
                0x800CF84C, 0x800CF858, 0x800CF85C, 0x800CF864, 0x800CF868, 0x800CF880, 0x800CF888, 0x800CF8A0,
                0x800CF8FC, 0x800CF900, 0x800CF918, 0x800CF928, 0x800CF930, 0x800CF948,
                0x800CF984, 0x800CF988, 0x800CF9A0, 0x800CF9B0, 0x800CF9B8, 0x800CF9D0,
                0x800CF9D8, 0x800CF9E8, 0x800CF9FC, 0x800CFA00)
{
    ALIAS_BODY_BEGIN
        // The frame; index 1; the cause from the flag register; no error bits yet. No cause:
        // back with 0.
        RUN(1);
        r[SP] -= kCdIrqFrame;
        STORE32(r[SP] + 40, r[RA]);
        STORE32(r[SP] + 36, r[S1]);
        STORE32(r[SP] + 32, r[S0]);
        RUN(1);
        CD_WRITE(kCdRegPtr0, kIndexOne);
        r[V0] = LOAD32(kCdRegPtr3);
        r[V0] = LOAD8U(r[V0]);
        RUN(1);
        r[V0] &= 7;
        STORE8(r[SP] + kCdIrqFrameCause, r[V0]);
        RUN(8);
        r[S1] = 0;
        const bool none = r[V0] == 0;
        r[V0] = 0;  // in the branch's delay slot
        GOTO_IF(none, 0x800CFA00);
    RESUME(0x800CF4EC)
        // The cause settles: reads until one equals the cause kept before it (in a0).
        RUN(1);
        r[A0] = LOAD8U(r[SP] + kCdIrqFrameCause);  // in the jump's delay slot
        GOTO(0x800CF504);
    RESUME(0x800CF4F4)
        r[V0] = LOAD32(kCdRegPtr3);
        r[A0] = LOAD8U(r[V0]);
        RUN(1);
        r[A0] &= 7;
        STORE8(r[SP] + kCdIrqFrameCause, r[A0]);
    RESUME(0x800CF504)
        r[V0] = LOAD32(kCdRegPtr3);
        r[V0] = LOAD8U(r[V0]);
        RUN(3);
        r[V0] &= 7;
        GOTO_IF(r[V0] != r[A0], 0x800CF4F4);
    RESUME(0x800CF518)
        RUN(1);
        r[S0] = 0;
    RESUME(0x800CF51C)
        // The response: a byte while the controller has one, at most eight.
        r[V0] = LOAD32(kCdRegPtr0);
        r[V0] = LOAD8U(r[V0]);
        RUN(6);
        GOTO_IF((r[V0] & 0x20) == 0, 0x800CF560);
    RESUME(0x800CF53C)
        r[V0] = LOAD32(kCdRegPtr1);
        r[V0] = LOAD8U(r[V0]);
        RUN(1);
        r[V1] = r[SP] + r[S0];
        STORE8(r[V1] + kCdIrqFrameResponse, r[V0]);
        RUN(5);
        r[S0] += 1;
        GOTO_IF(static_cast<i32>(r[S0]) < 8, 0x800CF51C);
    RESUME(0x800CF560)
        // The rest of the eight bytes zero (s0 stays the count read).
        RUN(1);
        r[V0] = static_cast<i32>(r[S0]) < 8 ? 1u : 0u;
    RESUME(0x800CF564)
        RUN(2);
        r[V1] = r[S0];  // in the branch's delay slot
        GOTO_IF(static_cast<i32>(r[S0]) >= 8, 0x800CF588);
    RESUME(0x800CF56C)
        RUN(2);
        r[V0] = r[SP] + r[V1];
    RESUME(0x800CF574)
        STORE8(r[V0] + kCdIrqFrameResponse, 0);
        RUN(4);
        r[V1] += 1;
        GOTO_IF(static_cast<i32>(r[V1]) < 8, 0x800CF56C);
    RESUME(0x800CF588)
        // Acknowledge: index 1, every cause flag cleared, every cause enabled.
        RUN(1);
        CD_WRITE(kCdRegPtr0, kIndexOne);
        RUN(1);
        CD_WRITE(kCdRegPtr3, kAckAllCauses);
        CD_WRITE(kCdRegPtr2, kAckAllCauses);
        r[V0] = LOAD8U(r[SP] + kCdIrqFrameCause);
        RUN(8);
        GOTO_IF(r[V0] != 3, 0x800CF5F4);
    RESUME(0x800CF5CC)
        // An acknowledge keeps the status only for a command whose entry says so.
        r[V0] = LOAD8U(kCdCommand);
        RUN(3);
        r[V0] = LOAD32(kCdCmdAckStatus + 4 * r[V0]);
        RUN(5);
        GOTO_IF(r[V0] == 0, 0x800CF658);
    RESUME(0x800CF5F4)
        // The status copy: the shell counted when it opens, the error bits, both words.
        r[A0] = LOAD8U(r[SP] + kCdIrqFrameResponse);
        r[V0] = LOAD32(kCdLastStatus);
        RUN(4);
        GOTO_IF((r[V0] & kCdStatusShellOpen) != 0, 0x800CF638);
    RESUME(0x800CF60C)
        RUN(5);
        GOTO_IF((r[A0] & kCdStatusShellOpen) == 0, 0x800CF638);
    RESUME(0x800CF620)
        r[V0] = LOAD32(kCdShellOpenCount);
        RUN(1);
        STORE32(kCdShellOpenCount, r[V0] + 1);
        RUN(3);
    RESUME(0x800CF638)
        r[V0] = LOAD8U(r[SP] + kCdIrqFrameResponse);
        RUN(1);
        r[S1] = r[V0] & kCdStatusErrorBits;
        STORE32(kCdLastStatus, r[V0]);
        r[V0] = LOAD8U(r[SP] + kCdIrqFrameResponse + 1);
        STORE32(kCdLastResponse1, r[V0]);
        RUN(3);
    RESUME(0x800CF658)
        r[V0] = LOAD8U(r[SP] + kCdIrqFrameCause);
        RUN(4);
        GOTO_IF(r[V0] != 5, 0x800CF6C8);
    RESUME(0x800CF66C)
        // A disk error is printed, and with a message level its command and status.
        RUN(4);
        r[A0] = kCdDiskErrorText;
        CALL(kPutsStub, 0x800CF67C);
    RESUME(0x800CF67C)
        r[V0] = LOAD32(kCdDebugLevel);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[V0]) < 1, 0x800CF6C8);
    RESUME(0x800CF690)
        r[V0] = LOAD8U(kCdCommand);
        RUN(3);
        r[A1] = LOAD32(kCdCommandNames + 4 * r[V0]);
        r[A2] = LOAD32(kCdLastStatus);
        r[A3] = LOAD32(kCdLastResponse1);
        RUN(7);
        r[A0] = kCdDiskErrorFormat;
        CALL(kPrintfStub, 0x800CF6C8);
    RESUME(0x800CF6C8)
        // A cause outside 1-5 (unsigned test of cause - 1) is reported; the others jump
        // through the table.
        r[V0] = LOAD8U(r[SP] + kCdIrqFrameCause);
        RUN(5);
        r[V1] = r[V0] - 1;
        GOTO_IF(r[V1] >= kCdCauses, 0x800CF9D8);
    RESUME(0x800CF6E0)
        RUN(3);
        r[V0] = LOAD32(kCdCauseTable + 4 * r[V1]);
        RUN(2);
        JUMP(r[V0]);

    // ---- Cause 3, acknowledge ----
    ALIAS_ENTRY(kCdCauseAcknowledge)
        RUN(2);
        GOTO_IF(r[S1] == 0, 0x800CF744);
    RESUME(0x800CF700)
    ACK_STATE(5, 6, 0x800CF71C, 0x800CF724, 0x800CF73C, kCdEventSync)
    RESUME(0x800CF744)
        r[V0] = LOAD8U(kCdCommand);
        RUN(3);
        r[V0] = LOAD32(kCdCmdHasComplete + 4 * r[V0]);
        RUN(5);
        GOTO_IF(r[V0] == 0, 0x800CF7B0);
    RESUME(0x800CF76C)
    ACK_STATE(3, 6, 0x800CF788, 0x800CF790, 0x800CF7A8, kCdEventAckFirst)
    RESUME(0x800CF7B0)
    ACK_STATE(2, 7, 0x800CF7D0, 0x800CF7D8, 0x800CF7F0, kCdEventSync)

    // ---- Cause 2, command complete ----
    ALIAS_ENTRY(kCdCauseComplete)
    STATE_BY_ERRORS(0x800CF800, 0x800CF804, kCdSyncState, 2, kCdSyncResult, 0x800CF81C, 0x800CF824,
                    0x800CF83C)
    RESUME(0x800CF83C)
        EXIT_WITH(kCdEventSync)

    // ---- Cause 1, data ready: a one-byte response's error bits do not count ----
    ALIAS_ENTRY(kCdCauseDataReady)
        RUN(2);
        GOTO_IF(r[S1] == 0, 0x800CF85C);
    RESUME(0x800CF84C)
        RUN(3);
        GOTO_IF(r[S0] != 1, 0x800CF85C);
    RESUME(0x800CF858)
        RUN(1);
        r[S1] = 0;
    RESUME(0x800CF85C)
    STATE_BY_ERRORS(0x800CF864, 0x800CF868, kCdReadyState, 1, kCdReadyResult, 0x800CF880, 0x800CF888, 0x800CF8A0)
    RESUME(0x800CF8A0)
        // Index 0 and the request register cleared: the sector buffer offered is dropped.
        RUN(4);
        CD_WRITE(kCdRegPtr0, 0);
        CD_WRITE(kCdRegPtr3, 0);
        EXIT_WITH(kCdEventReady)

    // ---- Cause 4, data end: both data states 4, the response in both buffers ----
    TWO_STATES(kCdCauseDataEnd, kCdEndState, 4, kCdReadyState, kCdEndResult, 0x800CF8FC, 0x800CF900, 0x800CF918,
               0x800CF928, 0x800CF930, 0x800CF948, kCdEventReady)

    // ---- Cause 5, disk error: both states 5, the response in both buffers ----
    TWO_STATES(kCdCauseDiskError, kCdReadyState, 5, kCdSyncState, kCdSyncResult, 0x800CF984, 0x800CF988, 0x800CF9A0,
               0x800CF9B0, 0x800CF9B8, 0x800CF9D0, kCdEventSync | kCdEventReady)

    // ---- A cause outside 1-5: both messages, every state as it was, 0 ----
    RESUME(0x800CF9D8)
        RUN(4);
        r[A0] = kCdUnknownCauseText;
        CALL(kPutsStub, 0x800CF9E8);
    RESUME(0x800CF9E8)
        r[A1] = LOAD8U(r[SP] + kCdIrqFrameCause);
        RUN(4);
        r[A0] = kCdUnknownCauseFormat;
        CALL(kPrintfStub, 0x800CF9FC);
    RESUME(0x800CF9FC)
        RUN(1);
        r[V0] = 0;
    RESUME(0x800CFA00)
        // The common exit: ra, s1 and s0 back, the frame freed, v0 as the way here left it.
        r[RA] = LOAD32(r[SP] + 40);
        r[S1] = LOAD32(r[SP] + 36);
        r[S0] = LOAD32(r[SP] + 32);
        RUN(3);
        r[SP] += kCdIrqFrame;
        RETURN();
    ROUTINE_END
}
