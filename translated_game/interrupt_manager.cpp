// The game library's interrupt and callback manager. Its install takes over the kernel's
// exception exit: the context saved by A0:13h lands, once the kernel has run its own
// handler chains, back in the install at its return address with v0 = 1, on the manager's
// own stack, and the install then calls the dispatcher. The dispatcher acknowledges every
// pending and enabled interrupt one bit at a time, lowest first, calls the handler
// registered for it, walks again while anything enabled is pending, and leaves through the
// kernel's return from exception. Around it: the forwarders through the manager's table, the
// handler registration (with the kernel's own acknowledgement of the vertical blank and the
// root counters switched off while the library owns them), stop and restart, the mask
// routines and the word clears. Every hardware register is reached through its pointer word
// in the game's data, loaded again for every access.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/kernel_call_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 bit_of(u32 n)
{
    return 1u << (n & 31);
}

// 1 when a handler is removed (the kernel acknowledges the line again), 0 when one is set.
constexpr u32 kernel_clears(u32 handler)
{
    return handler == 0 ? 1 : 0;
}

} // namespace

// ---- The forwarders: the entry's word of the table, called with a0-a3 as they came ----
#define FORWARDER_CALL(entry, run)                                                                         \
    RUN(1);                                                                                                \
    r[V0] = LOAD32(kCallbackManagerPtr);                                                                   \
    RUN(1);                                                                                                \
    r[V0] = LOAD32(r[V0] + (entry));                                                                       \
    OPEN_RA_FRAME(24);                                                                                     \
    RUN(run)

#define FORWARDER(hex, resume, entry)                                                                      \
    GAME_ROUTINE(hex, 12, resume)                                                                          \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            FORWARDER_CALL(entry, 2);                                                                      \
            CALL(r[V0], resume);                                                                           \
        RESUME(resume)                                                                                     \
            CLOSE_RA_FRAME(24);                                                                            \
        ROUTINE_END                                                                                        \
    }

FORWARDER(kInstallCallbackManager, 0x800CE10C, kEntryInstall)
FORWARDER(kSetIrqHandler, 0x800CE13C, kEntrySetIrqHandler)
FORWARDER(kSetDmaCallback, 0x800CE16C, kEntrySetDmaCallback)
FORWARDER(kSetVblankSlot, 0x800CE1D0, kEntrySetVblankCallback)
FORWARDER(kStopCallbackManager, 0x800CE200, kEntryStop)
FORWARDER(kRestartCallbackManager, 0x800CE230, kEntryRestart)

// The vertical-blank callback of slot 0: the callback moves to a1, a0 = the slot (the
// call's delay slot).
GAME_ROUTINE(kSetVblankCallback, 13, 0x800CE1A0)
{
    ROUTINE_BEGIN
        FORWARDER_CALL(kEntrySetVblankCallback, 3);
        r[A1] = r[A0];
        r[A0] = 0;
        CALL(r[V0], 0x800CE1A0);
    RESUME(0x800CE1A0)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// v0 = `in_interrupt`, zero-extended.
GAME_ROUTINE(kReadInInterrupt, 4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD16U(kManagerState + kInInterrupt);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// v0 = I_MASK, zero-extended.
GAME_ROUTINE(kReadIMask, 6)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(kIMaskPtr);
        RUN(1);
        r[V0] = LOAD16U(r[V0]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// v0 = I_MASK as it was; the low 16 bits of a0 written to it (the store in the return's
// delay slot).
GAME_ROUTINE(kSwapIMask, 7)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V1] = LOAD32(kIMaskPtr);
        RUN(1);
        r[V0] = LOAD16U(r[V1]);
        r[V1] = LOAD32(kIMaskPtr);
        RUN(1);
        STORE16(r[V1], r[A0]);
        RETURN();
    ROUTINE_END
}

// I_MASK written 0, then read back and written to I_STAT: every interrupt masked, and every
// pending one acknowledged (eight instructions).
#define MASK_AND_ACKNOWLEDGE_ALL()                                                                         \
    r[V0] = LOAD32(kIMaskPtr);                                                                             \
    RUN(1);                                                                                                \
    STORE16(r[V0], 0);                                                                                     \
    r[V0] = LOAD32(kIMaskPtr);                                                                             \
    r[V1] = LOAD32(kIStatPtr);                                                                             \
    r[V0] = LOAD16U(r[V0]);                                                                                \
    RUN(1);                                                                                                \
    STORE16(r[V1], r[V0])

// The frame of install, stop and restart: s0 and ra, s0 = the state block, v0 = `installed`.
#define STATE_PROLOGUE()                                                                                   \
    OPEN_FRAME(24, 1);                                                                                     \
    RUN(2);                                                                                                \
    r[S0] = kManagerState;                                                                                 \
    r[V0] = LOAD16U(r[S0] + kInstalled);                                                                   \
    RUN(3)

// ---- Install ----
// s0 = the state block. On the first return from A0:13h v0 is 0 and the install goes on;
// the kernel's exception exit comes back to the same point with v0 = 1, on the handler
// stack, and the dispatcher runs (it leaves through B0:17h and never returns here).
GAME_ROUTINE(kManagerInstall, 55, 0x800CE2A8, 0x800CE2E4, 0x800CE2EC, 0x800CE2F4, 0x800CE2FC, 0x800CE314, 0x800CE320,
             0x800CE330, 0x800CE340, 0x800CE348, 0x800CE34C)
{
    ROUTINE_BEGIN
        STATE_PROLOGUE();
        const bool installed = r[V0] != 0;
        r[V0] = 0;  // in the branch's delay slot
        GOTO_IF(installed, 0x800CE34C);
    RESUME(0x800CE2A8)
        // Every interrupt masked and acknowledged, every DMA channel off.
        RUN(1);
        MASK_AND_ACKNOWLEDGE_ALL();
        r[V0] = LOAD32(kDpcrPtr);
        RUN(2);
        r[V1] = kDpcrAllOff;
        STORE32(r[V0], r[V1]);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kManagerStateWords;
        CALL(kWordClearInstall, 0x800CE2E4);
    RESUME(0x800CE2E4)
        RUN(2);
        r[A0] = kExitContextRecord;
        CALL(kSaveContextStub, 0x800CE2EC);
    RESUME(0x800CE2EC)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800CE2FC);
    RESUME(0x800CE2F4)
        RUN(2);
        CALL(kManagerDispatch, 0x800CE2FC);
    RESUME(0x800CE2FC)
        RUN(5);
        r[V0] = kHandlerStackTop;
        r[A0] = kExitContextRecord;
        STORE32(kExitContextSp, r[V0]);  // in the call's delay slot
        CALL(kCustomExitStub, 0x800CE314);
    RESUME(0x800CE314)
        RUN(2);
        STORE16(r[S0] + kInstalled, 1);  // in the call's delay slot: the set-up registers through it
        CALL(kVblankSetUp, 0x800CE320);
    RESUME(0x800CE320)
        RUN(1);
        r[V1] = LOAD32(kCallbackManagerPtr);
        RUN(1);
        STORE32(r[V1] + kEntrySetVblankCallback, r[V0]);
        CALL(kDmaSetUp, 0x800CE330);
    RESUME(0x800CE330)
        RUN(1);
        r[V1] = LOAD32(kCallbackManagerPtr);
        RUN(1);
        STORE32(r[V1] + kEntrySetDmaCallback, r[V0]);
        CALL(kCdRemoveStub, 0x800CE340);
    RESUME(0x800CE340)
        RUN(2);
        CALL(kLeaveCriticalSection, 0x800CE348);
    RESUME(0x800CE348)
        RUN(1);
        r[V0] = r[S0];
    RESUME(0x800CE34C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- Dispatcher ----
// pending = `enabled_mask` & I_STAT & I_MASK, its three half-words read in that order.
#define READ_PENDING(into)                                                                                 \
    r[into] = LOAD16U(r[S0] + kEnabledMask);                                                               \
    r[V0] = LOAD32(kIStatPtr);                                                                             \
    RUN(1);                                                                                                \
    r[into] &= LOAD16U(r[V0]);                                                                             \
    r[V0] = LOAD32(kIMaskPtr);                                                                             \
    RUN(1);                                                                                                \
    r[into] &= LOAD16U(r[V0])

// s0 = the state block, s1 = pending, s2 = the interrupt number of the walk, s3 and s4 =
// I_STAT and I_MASK as the stray test read them.
GAME_ROUTINE(kManagerDispatch, 122, 0x800CE394, 0x800CE3B4, 0x800CE3BC, 0x800CE3F8, 0x800CE400, 0x800CE408, 0x800CE40C,
             0x800CE418, 0x800CE420, 0x800CE440, 0x800CE448, 0x800CE45C, 0x800CE48C, 0x800CE4B4, 0x800CE4D8,
             0x800CE4F0, 0x800CE50C, 0x800CE514, 0x800CE524)
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 5);
        RUN(2);
        r[S0] = kManagerState;
        r[V0] = LOAD16U(r[S0] + kInstalled);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800CE3BC);
    RESUME(0x800CE394)
        // Reached while not installed: the message with I_STAT, and back from the exception.
        RUN(3);
        r[A0] = kUnexpectedIrqFormat;
        r[V0] = LOAD32(kIStatPtr);
        RUN(1);
        r[A1] = LOAD16U(r[V0]);
        RUN(2);
        CALL(kPrintfStub, 0x800CE3B4);
    RESUME(0x800CE3B4)
        RUN(2);
        CALL(kReturnFromExceptionStub, 0x800CE3BC);
    RESUME(0x800CE3BC)
        RUN(1);
        STORE16(r[S0] + kInInterrupt, 1);
        RUN(1);
        READ_PENDING(S1);
        RUN(5);
        GOTO_IF(r[S1] == 0, 0x800CE48C);
    RESUME(0x800CE3F8)
        // A walk from interrupt 0.
        RUN(2);
        r[S2] = 0;
    RESUME(0x800CE400)
        RUN(2);
        GOTO_IF(r[S2] >= kIrqCount, 0x800CE45C);
    RESUME(0x800CE408)
        RUN(1);
        r[V0] = (r[S1] >> r[S2]) & 0xFFFF;
    RESUME(0x800CE40C)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800CE45C);
    RESUME(0x800CE418)
        RUN(2);
        GOTO_IF((r[V0] & 1) == 0, 0x800CE448);
    RESUME(0x800CE420)
        // This bit alone acknowledged, then its handler (if any) called.
        RUN(1);
        r[V1] = LOAD32(kIStatPtr);
        RUN(1);
        STORE16(r[V1], ~bit_of(r[S2]));
        r[V0] = LOAD32(r[S0] + kHandlers + 4 * r[S2]);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800CE448);
    RESUME(0x800CE440)
        RUN(2);
        CALL(r[V0], 0x800CE448);
    RESUME(0x800CE448)
        RUN(5);
        r[S2] += 1;
        GOTO(0x800CE400);
    RESUME(0x800CE45C)
        // After a walk: what has come meanwhile is served by another.
        RUN(1);
        READ_PENDING(S1);
        RUN(4);
        GOTO_IF(r[S1] != 0, 0x800CE3F8);
    RESUME(0x800CE48C)
        // An interrupt enabled in I_MASK that no handler serves stays pending: the runs that end
        // so are counted, and the run after 2049 of them prints and acknowledges everything.
        r[V0] = LOAD32(kIStatPtr);
        RUN(1);
        r[S3] = LOAD16U(r[V0]);
        r[V0] = LOAD32(kIMaskPtr);
        RUN(1);
        r[S4] = LOAD16U(r[V0]);
        RUN(4);
        GOTO_IF((r[S3] & r[S4]) == 0, 0x800CE50C);
    RESUME(0x800CE4B4)
        RUN(1);
        r[V0] = LOAD32(kStrayIrqCount);
        RUN(2);
        STORE32(kStrayIrqCount, r[V0] + 1);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[V0]) < static_cast<i32>(kStrayReportAt), 0x800CE514);
    RESUME(0x800CE4D8)
        RUN(4);
        r[A0] = kStrayIrqFormat;
        r[A1] = r[S3];
        r[A2] = r[S4];
        RUN(2);
        CALL(kPrintfStub, 0x800CE4F0);
    RESUME(0x800CE4F0)
        RUN(1);
        STORE32(kStrayIrqCount, 0);
        r[V0] = LOAD32(kIStatPtr);
        RUN(1);
        STORE16(r[V0], 0);
        RUN(2);
        GOTO(0x800CE514);
    RESUME(0x800CE50C)
        RUN(1);
        STORE32(kStrayIrqCount, 0);
    RESUME(0x800CE514)
        RUN(1);
        STORE16(r[S0] + kInInterrupt, 0);
        RUN(2);
        CALL(kReturnFromExceptionStub, 0x800CE524);
    RESUME(0x800CE524)
        // Only if the kernel's return from exception came back.
        CLOSE_FRAME(40, 5);
    ROUTINE_END
}

// Interrupt n (4-6): its number tested, then C0:0Ah for root counter n - 4 (the counter's
// number set in the test's delay slot, which runs either way).
#define COUNTER_CASE(number, test, call, run, next, n)                                                     \
    RESUME(number)                                                                                         \
        RUN(1);                                                                                            \
        r[V0] = n;                                                                                         \
    RESUME(test)                                                                                           \
        RUN(2);                                                                                            \
        r[A0] = (n) - 4;                                                                                   \
        GOTO_IF(r[S0] != r[V0], next);                                                                     \
    RESUME(call)                                                                                           \
        RUN(run);                                                                                          \
        r[A1] = kernel_clears(r[S1]);                                                                      \
        CALL(kRcntAcknowledgeStub, next);

// ---- Handler registration: a0 = the interrupt, a1 = the handler or 0; v0 = the old one ----
// s0 = a0, s1 = a1, s2 = the state block, s3 = the old handler, s4 = I_MASK as read. I_MASK
// stays 0 while the tables change. The kernel's own acknowledgement of the vertical blank
// (its pad driver and root counter 3) and of root counters 0-2 follows the handlers of
// interrupts 0 and 4-6.
GAME_ROUTINE(kManagerSetIrqHandler, 85, 0x800CE58C, 0x800CE59C, 0x800CE5B8, 0x800CE5D8, 0x800CE600, 0x800CE608, 0x800CE614,
             0x800CE620, 0x800CE624, 0x800CE62C, 0x800CE638, 0x800CE63C, 0x800CE644, 0x800CE650, 0x800CE654,
             0x800CE65C, 0x800CE664, 0x800CE678)
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 5);
        RUN(6);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = kManagerState;
        r[S3] = LOAD32(r[S2] + kHandlers + 4 * r[S0]);
        RUN(3);
        r[V0] = r[S3];  // in the branch's delay slot
        GOTO_IF(r[S3] == r[S1], 0x800CE678);
    RESUME(0x800CE58C)
        r[V0] = LOAD16U(r[S2] + kInstalled);
        RUN(3);
        const bool not_installed = r[V0] == 0;
        r[V0] = r[S3];
        GOTO_IF(not_installed, 0x800CE678);
    RESUME(0x800CE59C)
        r[V0] = LOAD32(kIMaskPtr);
        RUN(1);
        r[S4] = LOAD16U(r[V0]);
        r[V1] = LOAD32(kIMaskPtr);
        STORE16(r[V1], 0);
        RUN(2);
        GOTO_IF(r[S1] == 0, 0x800CE5D8);
    RESUME(0x800CE5B8)
        RUN(1);
        STORE32(r[S2] + kHandlers + 4 * r[S0], r[S1]);
        r[V1] = LOAD16U(r[S2] + kEnabledMask);
        RUN(2);
        r[V0] = bit_of(r[S0]);
        STORE16(r[S2] + kEnabledMask, r[V1] | r[V0]);
        RUN(2);
        r[S4] |= r[V0];
        GOTO(0x800CE600);
    RESUME(0x800CE5D8)
        RUN(2);
        STORE32(r[S2] + kHandlers + 4 * r[S0], 0);
        r[V1] = LOAD16U(r[S2] + kEnabledMask);
        RUN(3);
        r[V0] = ~bit_of(r[S0]);
        STORE16(r[S2] + kEnabledMask, r[V1] & r[V0]);
        RUN(2);
        r[S4] &= r[V0];
    RESUME(0x800CE600)
        RUN(2);
        GOTO_IF(r[S0] != 0, 0x800CE620);
    RESUME(0x800CE608)
        RUN(3);
        r[A0] = kernel_clears(r[S1]);
        CALL(kPadChangeClearStub, 0x800CE614);
    RESUME(0x800CE614)
        RUN(3);
        r[A0] = 3;
        r[A1] = kernel_clears(r[S1]);
        CALL(kRcntAcknowledgeStub, 0x800CE620);
    COUNTER_CASE(0x800CE620, 0x800CE624, 0x800CE62C, 3, 0x800CE638, 4)
    COUNTER_CASE(0x800CE638, 0x800CE63C, 0x800CE644, 3, 0x800CE650, 5)
    COUNTER_CASE(0x800CE650, 0x800CE654, 0x800CE65C, 2, 0x800CE664, 6)
    RESUME(0x800CE664)
        r[V0] = LOAD32(kIMaskPtr);
        RUN(1);
        STORE16(r[V0], r[S4]);
        RUN(2);
        r[V0] = r[S3];
    RESUME(0x800CE678)
        CLOSE_FRAME(40, 5);
    ROUTINE_END
}

// ---- Stop: the mask and DPCR kept, every interrupt masked and acknowledged, every channel
// disabled, the kernel's default exit back; the critical section is left entered ----
GAME_ROUTINE(kManagerStop, 43, 0x800CE6C0, 0x800CE6C8, 0x800CE72C, 0x800CE734)
{
    ROUTINE_BEGIN
        STATE_PROLOGUE();
        const bool not_installed = r[V0] == 0;
        r[V0] = 0;  // in the branch's delay slot
        GOTO_IF(not_installed, 0x800CE734);
    RESUME(0x800CE6C0)
        RUN(2);
        CALL(kEnterCriticalSection, 0x800CE6C8);
    RESUME(0x800CE6C8)
        r[V0] = LOAD32(kIMaskPtr);
        RUN(1);
        r[V0] = LOAD16U(r[V0]);
        STORE16(r[S0] + kSavedIMask, r[V0]);
        r[V0] = LOAD32(kDpcrPtr);
        RUN(1);
        r[V0] = LOAD32(r[V0]);
        STORE32(r[S0] + kSavedDpcr, r[V0]);
        MASK_AND_ACKNOWLEDGE_ALL();
        r[V0] = LOAD32(kDpcrPtr);
        RUN(1);
        r[V0] = LOAD32(r[V0]);
        RUN(2);
        r[V0] &= kDpcrEnablesCleared;
        r[V1] = LOAD32(kDpcrPtr);
        STORE32(r[V1], r[V0]);
        RUN(2);
        CALL(kDefaultExitStub, 0x800CE72C);
    RESUME(0x800CE72C)
        RUN(1);
        STORE16(r[S0] + kInstalled, 0);
        r[V0] = r[S0];
    RESUME(0x800CE734)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- Restart: the exit context saved by the install, the mask and DPCR the stop kept ----
GAME_ROUTINE(kManagerRestart, 34, 0x800CE76C, 0x800CE774, 0x800CE7B0, 0x800CE7B8, 0x800CE7BC)
{
    ROUTINE_BEGIN
        STATE_PROLOGUE();
        GOTO_IF(r[V0] != 0, 0x800CE7B8);
    RESUME(0x800CE76C)
        RUN(2);
        r[A0] = kExitContextRecord;
        CALL(kCustomExitStub, 0x800CE774);
    RESUME(0x800CE774)
        RUN(1);
        STORE16(r[S0] + kInstalled, 1);
        r[V0] = LOAD16U(r[S0] + kSavedIMask);
        r[V1] = LOAD32(kIMaskPtr);
        RUN(1);
        STORE16(r[V1], r[V0]);
        r[V0] = LOAD32(r[S0] + kSavedDpcr);
        r[V1] = LOAD32(kDpcrPtr);
        RUN(1);
        STORE32(r[V1], r[V0]);
        RUN(5);
        CALL(kLeaveCriticalSection, 0x800CE7B0);
    RESUME(0x800CE7B0)
        RUN(2);
        r[V0] = r[S0];
        GOTO(0x800CE7BC);
    RESUME(0x800CE7B8)
        RUN(1);
        r[V0] = 0;
    RESUME(0x800CE7BC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- Word clear (three identical copies): a1 words of 0 from a0, the count run from a1 - 1
// down to -1 in an 8-byte frame that holds nothing ----
#define WORD_CLEAR(hex, count, loop, done)                                                                 \
    GAME_ROUTINE(hex, 11, count, loop, done)                                                               \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(3);                                                                                        \
            r[SP] -= 8;                                                                                    \
            const bool none = r[A1] == 0;                                                                  \
            r[A1] -= 1; /* in the branch's delay slot */                                                   \
            GOTO_IF(none, done);                                                                           \
        RESUME(count)                                                                                      \
            RUN(1);                                                                                        \
            r[V0] = 0xFFFFFFFF;                                                                            \
        RESUME(loop)                                                                                       \
            STORE32(r[A0], 0);                                                                             \
            RUN(3);                                                                                        \
            r[A1] -= 1;                                                                                    \
            r[A0] += 4;                                                                                    \
            GOTO_IF(r[A1] != r[V0], loop);                                                                 \
        RESUME(done)                                                                                       \
            RUN(3);                                                                                        \
            r[SP] += 8;                                                                                    \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

WORD_CLEAR(kWordClearInstall, 0x800CE7DC, 0x800CE7E0, 0x800CE7F0)
WORD_CLEAR(kWordClearVblank, 0x800CE904, 0x800CE908, 0x800CE918)
WORD_CLEAR(kWordClearDma, 0x800CEBAC, 0x800CEBB0, 0x800CEBC0)
