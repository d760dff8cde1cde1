// The task-time side of the game's disc reads: the record's start-up, the two ways a read
// starts (a direct load of one file to one address; a streamed request of typed parts), the
// file lookup every start makes, the shared read starts that install the sector callbacks
// and issue Setloc and ReadN, and the drive-status poll. Every drive command is repeated
// until the CD library reports it accepted.
#include "runtime/kit/translated_kit.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/cd_request_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kSeeking = 0x40;  // the drive status's seek-in-progress bit
constexpr u32 kReadyNoWait = 1;
constexpr u32 kStartUpWaitBlanks = 3;

} // namespace

GAME_ROUTINE(kCdStreamInit, 32, 0x800FB730, not_taken(0x800FB744), 0x800FB754, 0x800FB75C, 0x800FB768, 0x800FB77C,
             not_taken(0x800FB788), 0x800FB790)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        r[V0] = 0;
    // One byte store a byte, counting up from the record's first.
    RESUME(0x800FB730)
        STORE8(kCdRequestBlock + r[V0], 0);
        RUN(4);
        r[V0] += 1;
        GOTO_IF(r[V0] < kCdRequestBlockBytes, 0x800FB730);
    NOT_TAKEN(0x800FB744)
        RUN(1);
        STORE8(kCdRequestBlock + kCdrDriveMode, kCdDataMode);
        STORE8(kCdRequestBlock + kCdrErrorFlags, 0);
        STORE8(kCdRequestBlock + kCdrBankPending, 0);
    RESUME(0x800FB754)
        RUN(2);
        CALL(kCdStartUp, 0x800FB75C);
    RESUME(0x800FB75C)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FB754);
    RESUME(0x800FB768)
        RUN(5);
        r[A0] = kCdCmdSetmode;
        r[A1] = kCdRequestBlock + kCdrDriveMode;
        r[A2] = 0;
        CALL(kCdRetry, 0x800FB77C);
    RESUME(0x800FB77C)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FB768);
    NOT_TAKEN(0x800FB788)
        RUN(2);
        r[A0] = kStartUpWaitBlanks;
        CALL(kVsync, 0x800FB790);
    RESUME(0x800FB790)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(4);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The direct load: the drive left to stop seeking, the destination and the file's entry
// taken, the position built and the direct read started; its end is `cd_read_state` 2.
GAME_ROUTINE(kCdFileLoad, 31, 0x800FB7BC, 0x800FB7C8, not_taken(0x800FB7D4), 0x800FB7EC, 0x800FB800, 0x800FB80C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1];
    RESUME(0x800FB7BC)
        RUN(3);
        r[A0] = kCdRequestBlock;
        CALL(kCdDriveStatus, 0x800FB7C8);
    RESUME(0x800FB7C8)
        RUN(3);
        GOTO_IF((r[V0] & kSeeking) != 0, 0x800FB7BC);
    NOT_TAKEN(0x800FB7D4)
        STORE32(kCdRequestBlock + kCdrDest, r[S1]);
        STORE32(kCdRequestBlock + kCdrDestStart, r[S1]);
        RUN(4);
        r[A0] = r[S0];
        r[A1] = kCdRequestBlock;
        CALL(kCdFileLookup, 0x800FB7EC);
    RESUME(0x800FB7EC)
        STORE32(kCdReadState, 0);
        r[A0] = LOAD32(kCdRequestBlock + kCdrStartSector);
        RUN(3);
        r[A1] = kCdRequestBlock;
        CALL(kCdSectorToPosition, 0x800FB800);
    RESUME(0x800FB800)
        RUN(3);
        r[A0] = kCdRequestBlock;
        CALL(kCdDirectReadBegin, 0x800FB80C);
    RESUME(0x800FB80C)
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// The direct read's (re)start. Run again from inside the data-ready callback after a bad
// sector: the load then starts over at the file's first sector, written again from the
// destination the load was given.
GAME_ROUTINE(kCdDirectReadBegin, 51, 0x800FB854, 0x800FB860, not_taken(0x800FB86C), 0x800FB878, not_taken(0x800FB884),
             0x800FB890, 0x800FB89C, 0x800FB8A4, 0x800FB8B4, not_taken(0x800FB8C0), 0x800FB8D0, not_taken(0x800FB8DC))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(1);
        r[S0] = r[A0];
        STORE32(kCdReadState, 0);
        STORE32(kCdBytesLoaded, 0);
        STORE32(r[S0] + kCdrSectorsSeen, 0);
        STORE8(r[S0] + kCdrErrorFlags, 0);
        r[V0] = LOAD32(r[S0] + kCdrSize);
        STORE32(r[S0] + kCdrRemaining, r[V0]);
        r[V1] = LOAD32(r[S0] + kCdrDestStart);
        STORE32(r[S0] + kCdrDest, r[V1]);
        STORE8(r[S0] + kCdrDirectLoad, 1);
    // Every data-ready event still pending from an earlier read collected and dropped.
    RESUME(0x800FB854)
        RUN(3);
        r[A0] = kReadyNoWait;
        r[A1] = r[S0] + kCdrDriveResult;
        CALL(kCdReadyWaitEntry, 0x800FB860);
    RESUME(0x800FB860)
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800FB854);
    NOT_TAKEN(0x800FB86C)
        RUN(3);
        r[A0] = kCdCmdSetmode;
        r[A1] = r[S0] + kCdrDriveMode;
        r[A2] = 0;
        CALL(kCdRetry, 0x800FB878);
    RESUME(0x800FB878)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FB854);
    NOT_TAKEN(0x800FB884)
        CD_READ_START_TAIL(kCdDirectSectorCb, 0x800FB890, 0x800FB89C, 0x800FB8A4, 0x800FB8B4, 0x800FB8C0, 0x800FB8D0,
                           0x800FB8DC)
    ROUTINE_END
}

// The streamed request: the drive left to stop seeking, the request's flags and tag
// cleared, the file's entry taken, the position built and the streamed read started.
GAME_ROUTINE(kCdRequestStart, 31, 0x800FB9D0, 0x800FB9DC, not_taken(0x800FB9E8), 0x800FBA08, 0x800FBA18, 0x800FBA24)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(1);
        r[S0] = r[A0];
    RESUME(0x800FB9D0)
        RUN(3);
        r[A0] = kCdRequestBlock;
        CALL(kCdDriveStatus, 0x800FB9DC);
    RESUME(0x800FB9DC)
        RUN(3);
        GOTO_IF((r[V0] & kSeeking) != 0, 0x800FB9D0);
    NOT_TAKEN(0x800FB9E8)
        STORE32(kCdReadState, 0);
        STORE32(kCdStreamTag, 0);
        STORE8(kCdRequestBlock + kCdrBankPending, 0);
        STORE8(kCdRequestBlock + kCdrErrorFlags, 0);
        RUN(4);
        r[A0] = r[S0];
        r[A1] = kCdRequestBlock;
        CALL(kCdFileLookup, 0x800FBA08);
    RESUME(0x800FBA08)
        r[A0] = LOAD32(kCdRequestBlock + kCdrStartSector);
        RUN(3);
        r[A1] = kCdRequestBlock;
        CALL(kCdSectorToPosition, 0x800FBA18);
    RESUME(0x800FBA18)
        RUN(3);
        r[A0] = kCdRequestBlock;
        CALL(kCdStreamReadBegin, 0x800FBA24);
    RESUME(0x800FBA24)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(4);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The streamed read's (re)start: only the counters reset (the queue's indices, its slot
// words and the error flags are the caller's), the drive left to stop seeking, pending
// events drained, the callbacks installed, then the state set and Setloc and ReadN issued.
GAME_ROUTINE(kCdStreamReadBegin, 55, 0x800FBA68, 0x800FBA74, 0x800FBA80, 0x800FBA8C, not_taken(0x800FBA98), 0x800FBAA4,
             not_taken(0x800FBAB0), 0x800FBABC, 0x800FBAC8, 0x800FBAD0, 0x800FBAE0, not_taken(0x800FBAEC), 0x800FBAFC,
             not_taken(0x800FBB08))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(1);
        r[S0] = r[A0];
        STORE32(r[S0] + kCdrSectorsSeen, 0);
        STORE8(r[S0] + kCdrQueueBusy, 0);
        STORE32(r[S0] + kCdrQueueTaken, 0);
        STORE32(r[S0] + kCdrQueueAdded, 0);
        STORE32(kCdBytesLoaded, 0);
        STORE32(kCdReadState, 0);
        STORE8(r[S0] + kCdrDirectLoad, 0);
    RESUME(0x800FBA68)
        RUN(3);
        r[A0] = r[S0];
        CALL(kCdDriveStatus, 0x800FBA74);
    RESUME(0x800FBA74)
        RUN(3);
        GOTO_IF((r[V0] & kSeeking) != 0, 0x800FBA68);
    RESUME(0x800FBA80)
        RUN(3);
        r[A0] = kReadyNoWait;
        r[A1] = 0;
        CALL(kCdReadyWaitEntry, 0x800FBA8C);
    RESUME(0x800FBA8C)
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800FBA80);
    NOT_TAKEN(0x800FBA98)
        RUN(3);
        r[A0] = kCdCmdSetmode;
        r[A1] = r[S0] + kCdrDriveMode;
        r[A2] = 0;
        CALL(kCdRetry, 0x800FBAA4);
    RESUME(0x800FBAA4)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FBA68);
    NOT_TAKEN(0x800FBAB0)
        CD_READ_START_TAIL(kCdStreamSectorCb, 0x800FBABC, 0x800FBAC8, 0x800FBAD0, 0x800FBAE0, 0x800FBAEC, 0x800FBAFC,
                           0x800FBB08)
    ROUTINE_END
}

// The file's entry copied into the record: size, word 2, first sector, in that order. The
// file number is used whole, as the game passes it.
GAME_ROUTINE(kCdFileLookup, 15)
{
    ROUTINE_BEGIN
        RUN(7);
        r[V1] = kCdFileTable + kCdFileEntryBytes * r[A0];
        r[V0] = LOAD32(r[V1] + 4);
        STORE32(r[A1] + kCdrSize, r[V0]);
        r[V0] = LOAD32(r[V1] + 8);
        STORE32(r[A1] + kCdrFileWord2, r[V0]);
        r[V0] = LOAD32(r[V1]);
        STORE32(r[A1] + kCdrStartSector, r[V0]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The drive's status byte, asked with the status command until the library has it.
GAME_ROUTINE(kCdDriveStatus, 16, 0x800FC128, 0x800FC13C, not_taken(0x800FC148))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
    RESUME(0x800FC128)
        RUN(5);
        r[A0] = kCdCmdGetStat;
        r[A1] = 0;
        r[A2] = kCdRequestBlock + kCdrDriveResult;
        CALL(kCdRetryComplete, 0x800FC13C);
    RESUME(0x800FC13C)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FC128);
    NOT_TAKEN(0x800FC148)
        r[V0] = LOAD8U(kCdRequestBlock + kCdrDriveResult);
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
