// The CD library's read layer: the wait for the end of a DMA channel 3 transfer with the
// library's shared time-out (one body with five entries: its start, its loop head, the
// second half of its time-out, the result's clear and its test), the sector transfer (the
// drive asked for the sector's data, the bus and common delay set for it, channel 3 enabled
// and given the destination and one block of the words, started once the drive's data FIFO
// has data, waited for to its end), the setting word's store, the end-of-read callback's
// swap, and the multi-sector read: its request, its (re)start from the last position, its
// data callback that the drive's data-ready events drive sector by sector, and its sync,
// which reports progress and restarts a read that failed or stalled.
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

// ---- The multi-sector read ----

namespace {

constexpr u32 kHeader = 16;  // the data callback's 12-byte header buffer

u32 words_for(u32 mode)
{
    switch (mode & 0x30) {
    case 0x00: return 512;  // 2048-byte data after a 12-byte header
    case 0x20: return 585;  // the whole 2340 bytes
    default: return 582;    // the first 2328
    }
}

// The request's deadline passed at count `now` (signed, as the guest compares).
bool past(u32 start, u32 limit, u32 now)
{
    return static_cast<i32>(start + limit) < static_cast<i32>(now);
}

} // namespace

// A drive command with retries: no parameters or `parameters`, no result (four instructions).
#define CD_RETRY(command, parameters, resume)                                                              \
        RUN(4);                                                                                            \
        r[A0] = command;                                                                                   \
        r[A1] = parameters;                                                                                \
        r[A2] = 0;                                                                                         \
        CALL(kCdRetry, resume)
// The vertical-sync count (two instructions).
#define CD_COUNT(resume)                                                                                   \
        RUN(2);                                                                                            \
        r[A0] = kVsyncCount;                                                                               \
        CALL(kVsync, resume)

// From `count_at` the count read, and at `test_at` tested against the request's time limit:
// within it the read goes on at `within`.
#define CD_READ_WITHIN_LIMIT(count_at, test_at, within)                                                    \
    RESUME(count_at)                                                                                       \
        CD_COUNT(test_at);                                                                                 \
    RESUME(test_at)                                                                                        \
        RUN(1);                                                                                            \
        r[V1] = LOAD32(kCdReadStartTime);                                                                  \
        RUN(4);                                                                                            \
        GOTO_IF(!past(r[V1], kCdReadTimeLimit, r[V0]), within);

// ---- The data callback: a0 the event kind, a1 its result bytes (s0) ----
GAME_ROUTINE(kCdReadData, 124, 0x800D0BC4, 0x800D0BD8, 0x800D0BF0, 0x800D0BFC, 0x800D0C04, 0x800D0C18, 0x800D0C24,
             0x800D0C30, 0x800D0C44, 0x800D0C74, 0x800D0C7C, 0x800D0C94, 0x800D0C9C, 0x800D0CA4, 0x800D0CBC,
             0x800D0CD0, 0x800D0CE4, 0x800D0CEC, 0x800D0D04, 0x800D0D14, 0x800D0D24, 0x800D0D34, 0x800D0D48,
             0x800D0D68, 0x800D0D7C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kCdReadDataFrame;
        STORE32(r[SP] + 40, r[RA]);
        STORE32(r[SP] + 36, r[S1]);
        STORE32(r[SP] + 32, r[S0]);
        RUN(2);
        r[S0] = r[A1];
        r[A0] &= 0xFF;
        RUN(3);
        GOTO_IF(r[A0] != 1, 0x800D0D7C);
    RESUME(0x800D0BC4)
        RUN(1);
        r[V0] = LOAD32(kCdReadRemaining);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) <= 0, 0x800D0C74);
    RESUME(0x800D0BD8)
        // 2048-byte sectors: the header first, its position against the one expected.
        RUN(1);
        r[V1] = LOAD32(kCdReadSectorWords);
        RUN(4);
        GOTO_IF(r[V1] != 512, 0x800D0C30);
    RESUME(0x800D0BF0)
        RUN(3);
        r[A0] = r[SP] + kHeader;
        r[A1] = 3;
        CALL(kCdTransfer, 0x800D0BFC);
    RESUME(0x800D0BFC)
        RUN(2);
        r[A0] = r[SP] + kHeader;
        CALL(kCdPositionToSector, 0x800D0C04);
    RESUME(0x800D0C04)
        RUN(1);
        r[V1] = LOAD32(kCdReadNextSector);
        RUN(3);
        GOTO_IF(r[V0] == r[V1], 0x800D0C30);
    RESUME(0x800D0C18)
        RUN(3);
        r[A0] = kCdReadHeaderText;
        CALL(kPutsStub, 0x800D0C24);
    RESUME(0x800D0C24)
        RUN(2);
        STORE32(kCdReadRemaining, 0xFFFFFFFF);
    RESUME(0x800D0C30)
        // The sector's words (still moved after a wrong header), then the counts on.
        RUN(1);
        r[A0] = LOAD32(kCdReadDest);
        r[A1] = LOAD32(kCdReadSectorWords);
        RUN(2);
        CALL(kCdTransfer, 0x800D0C44);
    RESUME(0x800D0C44)
        RUN(1);
        r[V0] = LOAD32(kCdReadSectorWords);
        r[V1] = LOAD32(kCdReadDest);
        RUN(2);
        STORE32(kCdReadDest, r[V1] + 4 * r[V0]);
        r[V0] = LOAD32(kCdReadRemaining);
        RUN(1);
        STORE32(kCdReadRemaining, r[V0] - 1);
        r[V0] = LOAD32(kCdReadNextSector);
        RUN(1);
        STORE32(kCdReadNextSector, r[V0] + 1);
    RESUME(0x800D0C74)
        CD_COUNT(0x800D0C7C);
    RESUME(0x800D0C7C)
        RUN(1);
        STORE32(kCdReadLastTime, r[V0]);
        r[V0] = LOAD32(kCdReadRemaining);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x800D0C9C);
    RESUME(0x800D0C94)
        RUN(2);
        r[A0] = 1;
        CALL(kCdReadStart, 0x800D0C9C);
    // Over 1200 counts since the request: the read ends as failed.
    CD_READ_WITHIN_LIMIT(0x800D0C9C, 0x800D0CA4, 0x800D0CD0)
    RESUME(0x800D0CBC)
        RUN(2);
        STORE32(kCdReadRemaining, 0xFFFFFFFF);
        RUN(2);
        GOTO(0x800D0D04);
    RESUME(0x800D0CD0)
        RUN(1);
        r[V0] = LOAD32(kCdReadRemaining);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D0D04);
    CD_READ_WITHIN_LIMIT(0x800D0CE4, 0x800D0CEC, 0x800D0D68)
    RESUME(0x800D0D04)
        // The end: both slots as they were, the drive paused, the end-of-read callback told 2
        // (complete) or 5.
        RUN(1);
        r[A0] = LOAD32(kCdReadSavedSync);
        RUN(2);
        CALL(kCdSetSyncCallback, 0x800D0D14);
    RESUME(0x800D0D14)
        RUN(1);
        r[A0] = LOAD32(kCdReadSavedReady);
        RUN(2);
        CALL(kCdSetReadyCallback, 0x800D0D24);
    RESUME(0x800D0D24)
        CD_RETRY(kCdCmdPause, 0, 0x800D0D34);
    RESUME(0x800D0D34)
        RUN(1);
        r[V0] = LOAD32(kCdReadCallback);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D0D68);
    RESUME(0x800D0D48)
        RUN(1);
        r[V1] = LOAD32(kCdReadRemaining);
        RUN(6);
        r[A0] = r[V1] == 0 ? kCdEventSync : 5u;
        r[A1] = r[S0];
        CALL(r[V0], 0x800D0D68);
    RESUME(0x800D0D68)
        r[RA] = LOAD32(r[SP] + 40);
        r[S1] = LOAD32(r[SP] + 36);
        r[S0] = LOAD32(r[SP] + 32);
        RUN(2);
        r[SP] += kCdReadDataFrame;
        RETURN();
    RESUME(0x800D0D7C)
        // Any kind but data ready: a restart is due.
        RUN(2);
        STORE32(kCdReadRemaining, 0xFFFFFFFF);
        RUN(2);
        GOTO(0x800D0C74);
    ROUTINE_END
}

// ---- The (re)start: a0 non-zero a restart (s0); the mode byte m at sp+24 ----
GAME_ROUTINE(kCdReadStart, 102, 0x800D0DDC, 0x800D0DE4, 0x800D0DEC, 0x800D0DF8, 0x800D0E00, 0x800D0E0C, 0x800D0E18,
             0x800D0E24, 0x800D0E2C, 0x800D0E44, 0x800D0E4C, 0x800D0E58, 0x800D0E68, 0x800D0E70, 0x800D0E80,
             0x800D0E88, 0x800D0E9C, 0x800D0EA4, 0x800D0EBC, 0x800D0ECC, 0x800D0ED4, 0x800D0EE4, 0x800D0EEC,
             0x800D0EF8, 0x800D0F0C, 0x800D0F28, 0x800D0F40, 0x800D0F4C)
{
    ROUTINE_BEGIN
        // Both slots emptied (the request kept what they held).
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        r[A0] = 0;
        CALL(kCdSetSyncCallback, 0x800D0DDC);
    RESUME(0x800D0DDC)
        RUN(2);
        r[A0] = 0;
        CALL(kCdSetReadyCallback, 0x800D0DE4);
    RESUME(0x800D0DE4)
        RUN(2);
        CALL(kCdGetStatus, 0x800D0DEC);
    RESUME(0x800D0DEC)
        RUN(3);
        GOTO_IF((r[V0] & kCdStatusShellOpen) == 0, 0x800D0E44);
    RESUME(0x800D0DF8)
        // The shell open: its message once in 64 counts, the status asked, the time limit
        // moved to now, nothing to come.
        CD_COUNT(0x800D0E00);
    RESUME(0x800D0E00)
        RUN(3);
        GOTO_IF((r[V0] & 63) != 0, 0x800D0E18);
    RESUME(0x800D0E0C)
        RUN(3);
        r[A0] = kCdReadShellText;
        CALL(kPutsStub, 0x800D0E18);
    RESUME(0x800D0E18)
        RUN(3);
        r[A0] = kCdCmdGetStat;
        r[A1] = 0;
        CALL(kCdRetryNoWait, 0x800D0E24);
    RESUME(0x800D0E24)
        CD_COUNT(0x800D0E2C);
    RESUME(0x800D0E2C)
        RUN(1);
        STORE32(kCdReadStartTime, r[V0]);
        RUN(1);
        STORE32(kCdReadRemaining, 0xFFFFFFFF);
        RUN(2);
        r[V0] = 0xFFFFFFFF;  // in the jump's delay slot
        GOTO(0x800D0F4C);
    RESUME(0x800D0E44)
        RUN(2);
        GOTO_IF(r[S0] == 0, 0x800D0E9C);
    RESUME(0x800D0E4C)
        // A restart: its message, the drive paused and placed at the last position again.
        RUN(3);
        r[A0] = kCdReadRestartText;
        CALL(kPutsStub, 0x800D0E58);
    RESUME(0x800D0E58)
        CD_RETRY(kCdCmdPause, 0, 0x800D0E68);
    RESUME(0x800D0E68)
        RUN(2);
        CALL(kCdGetSetlocAddress, 0x800D0E70);
    RESUME(0x800D0E70)
        CD_RETRY(kCdCmdSetloc, r[V0], 0x800D0E80);
    RESUME(0x800D0E80)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800D0E9C);
    RESUME(0x800D0E88)
        // A command refused: nothing to come.
        RUN(2);
        STORE32(kCdReadRemaining, 0xFFFFFFFF);
        RUN(2);
        r[V0] = 0xFFFFFFFF;  // in the jump's delay slot
        GOTO(0x800D0F4C);
    RESUME(0x800D0E9C)
        RUN(2);
        CALL(kCdInterfaceReset, 0x800D0EA4);
    RESUME(0x800D0EA4)
        // The mode set when the drive's differs, and always on a restart.
        RUN(1);
        r[V0] = LOAD32(kCdReadMode);
        RUN(1);
        STORE8(r[SP] + 24, r[V0]);
        RUN(2);
        CALL(kCdGetMode, 0x800D0EBC);
    RESUME(0x800D0EBC)
        r[V1] = LOAD8U(r[SP] + 24);
        RUN(3);
        GOTO_IF(r[V0] != r[V1], 0x800D0ED4);
    RESUME(0x800D0ECC)
        RUN(2);
        GOTO_IF(r[S0] == 0, 0x800D0EEC);
    RESUME(0x800D0ED4)
        CD_RETRY(kCdCmdSetmode, r[SP] + 24, 0x800D0EE4);
    RESUME(0x800D0EE4)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800D0E88);
    RESUME(0x800D0EEC)
        // From the last position's sector; the data callback in its slot; ReadN.
        RUN(3);
        r[A0] = kCdLastSetloc;
        CALL(kCdPositionToSector, 0x800D0EF8);
    RESUME(0x800D0EF8)
        RUN(1);
        STORE32(kCdReadNextSector, r[V0]);
        RUN(3);
        r[A0] = kCdReadData;
        CALL(kCdSetReadyCallback, 0x800D0F0C);
    RESUME(0x800D0F0C)
        RUN(1);
        r[V0] = LOAD32(kCdReadBase);
        RUN(1);
        STORE32(kCdReadDest, r[V0]);
        RUN(3);
        r[A0] = kCdCmdReadN;
        r[A1] = 0;
        CALL(kCdRetryNoWait, 0x800D0F28);
    RESUME(0x800D0F28)
        // The command issued before the count is set.
        RUN(1);
        r[V0] = LOAD32(kCdReadTotal);
        RUN(1);
        STORE32(kCdReadRemaining, r[V0]);
        CD_COUNT(0x800D0F40);
    RESUME(0x800D0F40)
        RUN(1);
        STORE32(kCdReadLastTime, r[V0]);
        r[V0] = LOAD32(kCdReadRemaining);
    RESUME(0x800D0F4C)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// ---- The request: a0 sectors, a1 destination, a2 drive mode ----
GAME_ROUTINE(kCdReadRequest, 38, 0x800D0FD0, 0x800D0FE0, 0x800D0FF0, 0x800D1000, 0x800D100C, 0x800D101C, 0x800D1024)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        STORE32(kCdReadMode, r[A2]);
        RUN(2);
        STORE32(kCdReadSectorWords, words_for(r[A2]));
        RUN(1);
        STORE32(kCdReadMode, r[A2] | kCdReadWholeSector);
        STORE32(kCdReadBase, r[A1]);
        STORE32(kCdReadTotal, r[A0]);
        RUN(2);
        r[A0] = 0;
        CALL(kCdSetSyncCallback, 0x800D0FD0);
    RESUME(0x800D0FD0)
        RUN(1);
        STORE32(kCdReadSavedSync, r[V0]);
        RUN(2);
        r[A0] = 0;
        CALL(kCdSetReadyCallback, 0x800D0FE0);
    RESUME(0x800D0FE0)
        RUN(1);
        STORE32(kCdReadSavedReady, r[V0]);
        CD_COUNT(0x800D0FF0);
    RESUME(0x800D0FF0)
        RUN(1);
        STORE32(kCdReadStartTime, r[V0]);
        RUN(2);
        CALL(kCdGetStatus, 0x800D1000);
    RESUME(0x800D1000)
        // A drive reading, seeking or playing paused first, waited for.
        RUN(3);
        GOTO_IF((r[V0] & 0xE0) == 0, 0x800D101C);
    RESUME(0x800D100C)
        RUN(4);
        r[A0] = kCdCmdPause;
        r[A1] = 0;
        r[A2] = 0;
        CALL(kCdRetryComplete, 0x800D101C);
    RESUME(0x800D101C)
        RUN(2);
        r[A0] = 0;
        CALL(kCdReadStart, 0x800D1024);
    RESUME(0x800D1024)
        RUN(1);
        r[V0] = static_cast<i32>(r[V0]) > 0 ? 1u : 0u;
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- The sync: a0 mode (s0), a1 result address (s1); s2 the result ----
GAME_ROUTINE(kCdReadSync, 51, 0x800D10C0, 0x800D10C8, 0x800D10E0, 0x800D10E8, 0x800D10FC, 0x800D1104, 0x800D111C,
             0x800D112C, 0x800D1134, 0x800D113C, 0x800D1148, 0x800D1154)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1];
    CD_READ_WITHIN_LIMIT(0x800D10C0, 0x800D10C8, 0x800D10E8)
    RESUME(0x800D10E0)
        RUN(2);
        r[S2] = 0xFFFFFFFF;  // in the jump's delay slot
        GOTO(0x800D113C);
    RESUME(0x800D10E8)
        RUN(1);
        r[V0] = LOAD32(kCdReadRemaining);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) < 0, 0x800D112C);
    RESUME(0x800D10FC)
        // No data event for more than 60 counts: stalled.
        CD_COUNT(0x800D1104);
    RESUME(0x800D1104)
        RUN(1);
        r[V1] = LOAD32(kCdReadLastTime);
        RUN(4);
        GOTO_IF(past(r[V1], kCdReadStallLimit, r[V0]), 0x800D112C);
    RESUME(0x800D111C)
        RUN(1);
        r[S2] = LOAD32(kCdReadRemaining);
        RUN(2);
        GOTO(0x800D113C);
    RESUME(0x800D112C)
        RUN(2);
        r[A0] = 1;
        CALL(kCdReadStart, 0x800D1134);
    RESUME(0x800D1134)
        RUN(1);
        r[S2] = LOAD32(kCdReadTotal);
    RESUME(0x800D113C)
        RUN(3);
        GOTO_IF(r[S0] == 0 && static_cast<i32>(r[S2]) > 0, 0x800D10C0);
    RESUME(0x800D1148)
        RUN(3);
        r[A0] = 1;
        r[A1] = r[S1];
        CALL(kCdReadyWaitEntry, 0x800D1154);
    RESUME(0x800D1154)
        RUN(1);
        r[V0] = r[S2];
        r[RA] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}
