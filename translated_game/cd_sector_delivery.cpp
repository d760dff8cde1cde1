// The interrupt-time side of the game's disc reads: the data-ready callback of a direct load
// (each sector straight into the destination; a bad event starts the load over), the
// data-ready callback of a streamed request (the header sector into its copy, every later
// sector to the handler of its part's kind, part after part), the command-completion
// callback, the move of one sector's wanted bytes, and the end of a read.
#include "runtime/kit/translated_kit.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/cd_request_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kReadyNoWait = 1;
constexpr u32 kCodeDataReady = 1;
constexpr u32 kCodeError = 5;
constexpr u32 kSectorWords = 512;

} // namespace

GAME_ROUTINE(kCdSectorTake, 45, not_taken(0x800FC098), 0x800FC0A4, label(0x800FC0B0), 0x800FC0C0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD32(r[S0] + kCdrRemaining);
        RUN(6);
        r[S1] = r[V0] <= kCdSectorBytes ? (r[V0] + 3) >> 2 : kSectorWords;
        // Nothing wanted: no transfer of no words (the DMA controller reads a block of 0
        // words as one of 65536, far past the destination); the sector is dropped whole.
        GOTO_IF(r[S1] == 0, 0x800FC0B0);
    NOT_TAKEN(0x800FC098)
        r[A0] = LOAD32(r[S0] + kCdrDest);
        RUN(2);
        r[A1] = r[S1];
        CALL(kCdTransfer, 0x800FC0A4);
    RESUME(0x800FC0A4)
        RUN(3);
        GOTO_IF(r[S1] == kSectorWords, 0x800FC0C0);
    // What the part does not need is read out of the drive's buffer and dropped.
    LABEL(0x800FC0B0)
        RUN(4);
        r[A0] = kCdDiscardArea;
        r[A1] = kSectorWords - r[S1];
        CALL(kCdTransfer, 0x800FC0C0);
    RESUME(0x800FC0C0)
        r[V0] = LOAD32(r[S0] + kCdrRemaining);
        RUN(9);
        r[V0] -= r[V0] <= kCdSectorBytes ? r[V0] : kCdSectorBytes;
        STORE32(r[S0] + kCdrRemaining, r[V0]);
        r[V1] = LOAD32(r[S0] + kCdrDest);
        RUN(2);
        r[V1] += 4 * r[S1];
        STORE32(r[S0] + kCdrDest, r[V1]);
        RUN(2);
        STORE32(kCdSectorMark, kCdSectorMarkValue);
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kCdDirectSectorCb, 53, not_taken(0x800FB914), 0x800FB938, not_taken(0x800FB944), not_taken(0x800FB950),
             not_taken(0x800FB960), 0x800FB96C, not_taken(0x800FB990), 0x800FB998, 0x800FB9A0, 0x800FB9AC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(3);
        r[S0] = r[A0] & 0xFF;
        r[V0] = LOAD32(kCdReadState);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FB9AC);
    NOT_TAKEN(0x800FB914)
        r[V0] = LOAD32(kCdRequestBlock + kCdrSectorsSeen);
        RUN(1);
        r[V0] += 1;
        STORE32(kCdRequestBlock + kCdrSectorsSeen, r[V0]);
        RUN(6);
        r[A0] = kReadyNoWait;
        r[A1] = kCdRequestBlock + kCdrDriveResult;
        CALL(kCdReadyWaitEntry, 0x800FB938);
    RESUME(0x800FB938)
        RUN(3);
        GOTO_IF(r[V0] != kCodeDataReady, 0x800FB9A0);
    NOT_TAKEN(0x800FB944)
        RUN(3);
        GOTO_IF(r[S0] == kCodeError, 0x800FB9A0);
    NOT_TAKEN(0x800FB950)
        r[V0] = LOAD8U(kCdRequestBlock + kCdrErrorFlags);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800FB9A0);
    NOT_TAKEN(0x800FB960)
        RUN(3);
        r[A0] = kCdRequestBlock;
        CALL(kCdSectorTake, 0x800FB96C);
    RESUME(0x800FB96C)
        r[V0] = LOAD32(kCdBytesLoaded);
        RUN(3);
        r[V0] += kCdSectorBytes;
        STORE32(kCdBytesLoaded, r[V0]);
        r[V0] = LOAD32(kCdRequestBlock + kCdrRemaining);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800FB9AC);
    NOT_TAKEN(0x800FB990)
        RUN(2);
        CALL(kCdReadFinish, 0x800FB998);
    RESUME(0x800FB998)
        RUN(2);
        GOTO(0x800FB9AC);
    // A bad event, or a command that failed under the read: the whole file again.
    RESUME(0x800FB9A0)
        RUN(3);
        r[A0] = kCdRequestBlock;
        CALL(kCdDirectReadBegin, 0x800FB9AC);
    RESUME(0x800FB9AC)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// Every event of a streamed request once it runs: while any error bit is set the events are
// dropped uncounted until the request is restarted. A part kind past the three handlers has
// no handler: its sectors are read out and dropped so that the request goes on to its other
// parts (the word there belongs to the next table, and is no handler of a part).
GAME_ROUTINE(kCdStreamSectorCb, 138, not_taken(0x800FBB48), 0x800FBB58, not_taken(0x800FBB64), label(0x800FBB70),
             not_taken(0x800FBB7C), label(0x800FBB88), not_taken(0x800FBB98), not_taken(0x800FBBA8), 0x800FBBD0,
             label(0x800FBC30), not_taken(0x800FBC50), 0x800FBC68, not_taken(0x800FBC78), label(0x800FBCAC),
             label(0x800FBCBC), not_taken(0x800FBCF8), 0x800FBD00, label(0x800FBD1C), 0x800FBD38)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(5);
        r[S0] = r[A0] & 0xFF;
        r[V0] = LOAD32(kCdReadState);
        RUN(3);
        GOTO_IF(r[V0] != kCdReadRunning, 0x800FBD00);
    NOT_TAKEN(0x800FBB48)
        RUN(4);
        r[A0] = kReadyNoWait;
        r[A1] = 0;
        CALL(kCdReadyWaitEntry, 0x800FBB58);
    RESUME(0x800FBB58)
        RUN(3);
        GOTO_IF(r[V0] == kCodeDataReady, 0x800FBB70);
    NOT_TAKEN(0x800FBB64)
        r[V0] = LOAD8U(kCdRequestBlock + kCdrErrorFlags);
        RUN(1);
        r[V0] |= kCdErrReadyPoll;
        STORE8(kCdRequestBlock + kCdrErrorFlags, r[V0]);
    LABEL(0x800FBB70)
        RUN(3);
        GOTO_IF(r[S0] != kCodeError, 0x800FBB88);
    NOT_TAKEN(0x800FBB7C)
        r[V0] = LOAD8U(kCdRequestBlock + kCdrErrorFlags);
        RUN(1);
        r[V0] |= kCdErrReadyCode;
        STORE8(kCdRequestBlock + kCdrErrorFlags, r[V0]);
    LABEL(0x800FBB88)
        r[V0] = LOAD8U(kCdRequestBlock + kCdrErrorFlags);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800FBD00);
    NOT_TAKEN(0x800FBB98)
        r[V0] = LOAD32(kCdRequestBlock + kCdrSectorsSeen);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800FBC30);
    // The header sector: the whole of it into its copy, then the count, the tag and the
    // first part's pair read through the header cursor.
    NOT_TAKEN(0x800FBBA8)
        RUN(4);
        STORE32(kCdRequestBlock + kCdrHeaderNext, kCdHeaderCopy);
        RUN(5);
        r[A0] = kCdHeaderCopy;
        r[A1] = kSectorWords;
        CALL(kCdTransfer, 0x800FBBD0);
    RESUME(0x800FBBD0)
        r[V1] = LOAD32(kCdRequestBlock + kCdrHeaderNext);
        r[V0] = LOAD32(r[V1]);
        RUN(1);
        r[V1] += 4;
        STORE32(kCdRequestBlock + kCdrHeaderNext, r[V1]);
        STORE32(kCdRequestBlock + kCdrPartCount, r[V0]);
        r[V1] = LOAD32(kCdRequestBlock + kCdrHeaderNext);
        r[V0] = LOAD32(r[V1]);
        RUN(1);
        r[V1] += 4;
        STORE32(kCdRequestBlock + kCdrHeaderNext, r[V1]);
        STORE32(kCdStreamTag, r[V0]);
        r[V1] = LOAD32(kCdRequestBlock + kCdrHeaderNext);
        r[V0] = LOAD32(r[V1]);
        RUN(1);
        r[V1] += 4;
        STORE32(kCdRequestBlock + kCdrHeaderNext, r[V1]);
        STORE32(kCdRequestBlock + kCdrPartKind, r[V0]);
        r[V1] = LOAD32(kCdRequestBlock + kCdrHeaderNext);
        r[V0] = LOAD32(r[V1]);
        RUN(1);
        r[V1] += 4;
        STORE32(kCdRequestBlock + kCdrHeaderNext, r[V1]);
        r[A1] = r[V0];
        STORE32(kCdRequestBlock + kCdrPartIndex, 0);
        RUN(4);
        GOTO(0x800FBCAC);
    LABEL(0x800FBC30)
        r[V0] = LOAD32(kCdRequestBlock + kCdrPartKind);
        RUN(4);
        r[V0] >>= 8;
        RUN(3);
        GOTO_IF(r[V0] >= kCdPartKinds, 0x800FBD1C);
    NOT_TAKEN(0x800FBC50)
        r[V0] = LOAD32(kCdPartHandlers + 4 * r[V0]);
        RUN(5);
        r[A0] = kCdRequestBlock;
        CALL(r[V0], 0x800FBC68);
    RESUME(0x800FBC68)
        r[V0] = LOAD32(kCdRequestBlock + kCdrRemaining);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800FBCBC);
    // The part is finished: the next pair from the header.
    NOT_TAKEN(0x800FBC78)
        r[V1] = LOAD32(kCdRequestBlock + kCdrHeaderNext);
        r[V0] = LOAD32(r[V1]);
        STORE32(kCdRequestBlock + kCdrPartKind, r[V0]);
        r[A1] = LOAD32(r[V1] + 4);
        RUN(3);
        r[V1] += 8;
        STORE32(kCdRequestBlock + kCdrHeaderNext, r[V1]);
        r[V0] = LOAD32(kCdRequestBlock + kCdrPartIndex);
        RUN(3);
        r[V0] += 1;
        STORE32(kCdRequestBlock + kCdrPartIndex, r[V0]);
    // A part begins with its size in a1.
    LABEL(0x800FBCAC)
        RUN(1);
        STORE8(kCdRequestBlock + kCdrNewPart, 1);
        STORE32(kCdRequestBlock + kCdrSize, r[A1]);
        STORE32(kCdRequestBlock + kCdrRemaining, r[A1]);
    LABEL(0x800FBCBC)
        r[V0] = LOAD32(kCdRequestBlock + kCdrSectorsSeen);
        RUN(3);
        r[V0] += 1;
        STORE32(kCdRequestBlock + kCdrSectorsSeen, r[V0]);
        r[V0] = LOAD32(kCdBytesLoaded);
        RUN(3);
        r[V0] += kCdSectorBytes;
        STORE32(kCdBytesLoaded, r[V0]);
        r[V0] = LOAD32(kCdRequestBlock + kCdrPartIndex);
        r[V1] = LOAD32(kCdRequestBlock + kCdrPartCount);
        RUN(3);
        GOTO_IF(r[V0] != r[V1], 0x800FBD00);
    NOT_TAKEN(0x800FBCF8)
        RUN(2);
        CALL(kCdReadFinish, 0x800FBD00);
    RESUME(0x800FBD00)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(5);
        r[SP] += 24;
        RETURN();
    LABEL(0x800FBD1C)
        RUN(3);
        STORE32(kCdRequestBlock + kCdrDest, kCdDiscardArea);
        RUN(3);
        r[A0] = kCdRequestBlock;
        CALL(kCdSectorTake, 0x800FBD38);
    RESUME(0x800FBD38)
        RUN(2);
        GOTO(0x800FBC68);
    ROUTINE_END
}

GAME_ROUTINE(kCdCommandDoneCb, 12, not_taken(0x800FC170), label(0x800FC184))
{
    ROUTINE_BEGIN
        RUN(5);
        GOTO_IF((r[A0] & 0xFF) != kCodeError, 0x800FC184);
    NOT_TAKEN(0x800FC170)
        r[V0] = LOAD8U(kCdRequestBlock + kCdrErrorFlags);
        RUN(3);
        r[V0] |= kCdErrCommand;
        STORE8(kCdRequestBlock + kCdrErrorFlags, r[V0]);
    LABEL(0x800FC184)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The state goes to 2 only once both callback slots are empty, so that a poller that sees it
// can start the next read.
GAME_ROUTINE(kCdReadFinish, 21, 0x800FC1A0, 0x800FC1B0, not_taken(0x800FC1BC), 0x800FC1C4, 0x800FC1CC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        STORE32(kCdReadState, 0);
    RESUME(0x800FC1A0)
        RUN(4);
        r[A0] = kCdCmdPause;
        r[A1] = 0;
        r[A2] = 0;
        CALL(kCdRetryComplete, 0x800FC1B0);
    RESUME(0x800FC1B0)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FC1A0);
    NOT_TAKEN(0x800FC1BC)
        RUN(2);
        r[A0] = 0;
        CALL(kCdSetReadyCallback, 0x800FC1C4);
    RESUME(0x800FC1C4)
        RUN(2);
        r[A0] = 0;
        CALL(kCdSetSyncCallback, 0x800FC1CC);
    RESUME(0x800FC1CC)
        RUN(1);
        STORE32(kCdReadState, kCdReadComplete);
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
