// The CD library's read layer, its transfers: the wait for the end of a DMA channel 3
// transfer with the library's shared time-out (one body with five entries: its start, its
// loop head, the second half of its time-out, the result's clear and its test), the sector
// transfer (the drive asked for the sector's data, the bus and common delay set for it,
// channel 3 enabled and given the destination and one block of the words, started once the
// drive's data FIFO has data, waited for to its end), the setting word's store and the
// end-of-read callback's swap.
#include "runtime/core/translated_kit.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/cd_engine.h"
#include "translated_game/kernel_call_addresses.h"

using namespace kit;
using namespace game;

namespace {

u32 table_word(u32 table, u32 index)
{
    return table + 4 * index;
}

} // namespace

// ---- The DMA wait: a0 mode; s2 the mode, s0 and s1 the deadline's and the pass counter's
// addresses, s3 the pass limit; v0 = 0 idle, 1 busy (mode non-zero), -1 timed out ----
GAME_ALIAS_BODY(kCdDmaWaitBody, 91, (kCdDmaWaitPass, kCdDmaWaitTimeOut, kCdDmaWaitGoOn, kCdDmaWaitTest), 0x800D0868, 0x800D08AC, 0x800D08C0,
                0x800D08D8, 0x800D08E4, 0x800D094C, 0x800D0954, 0x800D0968, 0x800D0988, 0x800D0990, 0x800D0994)
{
    ALIAS_BODY_BEGIN
        RUN(1);
        r[SP] -= kCdDmaWaitFrame;
        STORE32(r[SP] + 40, r[RA]);
        STORE32(r[SP] + 36, r[S3]);
        STORE32(r[SP] + 32, r[S2]);
        STORE32(r[SP] + 28, r[S1]);
        STORE32(r[SP] + 24, r[S0]);
        RUN(3);
        r[S2] = r[A0];
        r[A0] = kVsyncCount;  // in the call's delay slot
        CALL(kVsync, 0x800D0868);
    RESUME(0x800D0868)
        // The shared time-out words: the deadline 960 blanks on, no pass yet, this wait's name.
        RUN(2);
        STORE32(kCdWaitDeadline, r[V0] + kCdWaitBlanks);
        STORE32(kCdWaitPolls, 0);
        RUN(2);
        STORE32(kCdWaitName, kCdDmaWaitName);
        RUN(8);
        r[S0] = kCdWaitDeadline;
        r[S1] = kCdWaitPolls;
        r[S3] = kCdWaitPassLimit;
    ALIAS_ENTRY(0x800D08A4)
        // A pass: timed out when the deadline is below the count (signed) or the passes made
        // before this one are above the limit; the words read afresh every pass.
        RUN(2);
        r[A0] = kVsyncCount;
        CALL(kVsync, 0x800D08AC);
    RESUME(0x800D08AC)
        r[V1] = LOAD32(r[S0]);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[V1]) < static_cast<i32>(r[V0]), 0x800D08D8);
    RESUME(0x800D08C0)
        r[V1] = LOAD32(r[S1]);
        RUN(1);
        STORE32(r[S1], r[V1] + 1);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V1]) <= static_cast<i32>(r[S3]), 0x800D095C);
    RESUME(0x800D08D8)
        RUN(3);
        r[A0] = kCdTimeOutText;
        CALL(kPutsStub, 0x800D08E4);
    RESUME(0x800D08E4)
        // The line: the wait's name, the last command's name, both states' names (the last
        // in the frame's sp+16).
        RUN(1);
        r[A1] = LOAD32(kCdWaitName);
        RUN(1);
        r[V0] = LOAD8U(kCdCommand);
        RUN(3);
        r[A2] = LOAD32(table_word(kCdCommandNames, r[V0]));
        RUN(1);
        r[V0] = LOAD8U(kCdSyncState);
        RUN(3);
        r[A3] = LOAD32(table_word(kCdStateNames, r[V0]));
        RUN(1);
        r[V0] = LOAD8U(kCdReadyState);
        RUN(3);
        r[V0] = LOAD32(table_word(kCdStateNames, r[V0]));
        RUN(1);
        STORE32(r[SP] + 16, r[V0]);
        RUN(2);
    ALIAS_ENTRY(0x800D0944)
        RUN(2);
        r[A0] = kCdTimeOutFormat;
        CALL(kPrintfStub, 0x800D094C);
    RESUME(0x800D094C)
        RUN(2);
        CALL(kCdDriveReset, 0x800D0954);
    RESUME(0x800D0954)
        RUN(2);
        r[V0] = 0xFFFFFFFF;  // in the jump's delay slot
        GOTO(0x800D0960);
    ALIAS_ENTRY(0x800D095C)
        RUN(1);
        r[V0] = 0;
    ALIAS_ENTRY(0x800D0960)
        // A result already set (the time-out's) is returned at once; else the channel's busy
        // bit: clear gives 0, set waits on (mode 0) or gives 1.
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800D0994);
    RESUME(0x800D0968)
        RUN(1);
        r[V1] = LOAD32(kCdDma3ControlPtr);
        RUN(1);
        r[V1] = LOAD32(r[V1]);
        RUN(4);
        GOTO_IF((r[V1] & kCdDmaBusy) == 0, 0x800D0994);
    RESUME(0x800D0988)
        RUN(2);
        GOTO_IF(r[S2] == 0, 0x800D08A4);
    RESUME(0x800D0990)
        RUN(1);
        r[V0] = 1;
    RESUME(0x800D0994)
        r[RA] = LOAD32(r[SP] + 40);
        r[S3] = LOAD32(r[SP] + 36);
        r[S2] = LOAD32(r[SP] + 32);
        r[S1] = LOAD32(r[SP] + 28);
        r[S0] = LOAD32(r[SP] + 24);
        RUN(2);
        r[SP] += kCdDmaWaitFrame;
        RETURN();
    ROUTINE_END
}

// ---- The sector transfer: a0 destination, a1 words (below 0x10000); v0 = 0 ----
GAME_ROUTINE(kCdSectorTransfer, 56, 0x800D0A3C, 0x800D0A50, 0x800D0A64, 0x800D0A78)
{
    ROUTINE_BEGIN
        // The sector's data wanted, the bus and the common delay set for the transfer.
        CD_PUT(kCdRegPtr0, 0);
        CD_PUT(kCdRegPtr3, 0x80);
        RUN(1);
        r[V1] = LOAD32(kCdBusConfigPtr);
        RUN(2);
        STORE32(r[V1], kCdBusConfigTransfer);
        RUN(1);
        r[V1] = LOAD32(kCdDelayRegPtr);
        RUN(1);
        STORE32(r[V1], kCdDelayTransfer);
        // Channel 3 enabled, its address and one block of a1 words.
        RUN(1);
        r[V1] = LOAD32(kCdDmaControlPtr);
        RUN(1);
        r[V0] = LOAD32(r[V1]);
        RUN(2);
        STORE32(r[V1], r[V0] | kCdDpcrChannel3);
        RUN(1);
        r[V1] = LOAD32(kCdDma3AddressPtr);
        RUN(1);
        STORE32(r[V1], r[A0]);
        RUN(1);
        r[V1] = LOAD32(kCdDma3BlockPtr);
        RUN(2);
        STORE32(r[V1], r[A1] | kCdDmaOneBlock);
        RUN(1);
        r[V1] = LOAD32(kCdRegPtr0);
    RESUME(0x800D0A3C)
        // Until the drive's data FIFO has data (no bound: the drive delivers it).
        r[V0] = LOAD8U(r[V1]);
        RUN(4);
        GOTO_IF((r[V0] & kCdDataFifoNotEmpty) == 0, 0x800D0A3C);
    RESUME(0x800D0A50)
        RUN(1);
        r[V1] = LOAD32(kCdDma3ControlPtr);
        RUN(1);
        STORE32(r[V1], kCdDmaStartToMemory);
        RUN(1);
    RESUME(0x800D0A64)
        // Until the controller ends the transfer.
        r[V0] = LOAD32(r[V1]);
        RUN(4);
        GOTO_IF((r[V0] & kCdDmaBusy) != 0, 0x800D0A64);
    RESUME(0x800D0A78)
        RUN(1);
        r[V1] = LOAD32(kCdDelayRegPtr);
        RUN(1);
        STORE32(r[V1], kCdDelayIdle);
        RUN(2);
        r[V0] = 0;  // in the return's delay slot
        RETURN();
    ROUTINE_END
}

// ---- The setting word: a0 stored, v0 as it was ----
GAME_ROUTINE(kCdSetSettingWord, 4)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(kCdSettingWord, r[A0]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// ---- The end-of-read callback: a0 the new one; v0 the previous ----
GAME_ROUTINE(kCdSetReadCallback, 5)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(kCdReadCallback);
        STORE32(kCdReadCallback, r[A0]);
        RUN(2);
        RETURN();
    ROUTINE_END
}
