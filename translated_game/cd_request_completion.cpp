// The task-time side of a streamed request: the poll every load waits with, the consumer of
// the load queue that hands each filled slot to the handler of its kind (an image tile into
// the VRAM upload list, a piece of a sound-bank body into SPU RAM), and the restart of a read
// that failed. A recovery loses what the queue held; the restarted read delivers the whole
// file again, header first.
#include "runtime/kit/translated_kit.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/sound_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kTileWidth = 64;
constexpr u32 kTileHeight = 16;
constexpr u32 kUploadEntryBytes = 12;
constexpr u32 kSyncLook = 0;
constexpr u32 kSyncWait = 1;
constexpr u32 kBodyFailed = 0xFFFFFFFF;
constexpr u32 kBodyShort = 0xFFFFFFFE;

} // namespace

// Finished when the read had ended before the queue was drained and nothing is left queued;
// the state is sampled first, so a read that ends during the drain is reported at the next
// poll, with its last slots handled.
GAME_ROUTINE(kCdRequestDone, 22, 0x800FC204)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        r[S0] = LOAD32(kCdReadState);
        RUN(5);
        r[A0] = kCdRequestBlock;
        CALL(kCdQueueConsume, 0x800FC204);
    RESUME(0x800FC204)
        r[V1] = LOAD8S(kCdRequestBlock + kCdrQueueBusy);
        RUN(8);
        r[V0] = r[S0] == kCdReadComplete && r[V1] == 0 ? 1 : 0;
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kCdQueueConsume, 72, label(0x800FC29C), not_taken(0x800FC2C8), 0x800FC2F8, label(0x800FC338),
             not_taken(0x800FC354), label(0x800FC358), label(0x800FC368), not_taken(0x800FC378), 0x800FC380)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kCdrErrorFlags);
        RUN(5);
        GOTO_IF(r[V0] != 0, 0x800FC368);
    // Slots in ring order from the read index up to the first empty one.
    LABEL(0x800FC29C)
        r[V0] = LOAD8S(r[S0] + kCdrQueueRead);
        RUN(4);
        r[V1] = LOAD32(r[S0] + kCdrQueueKind + 4 * r[V0]);
        RUN(5);
        GOTO_IF(r[V1] == 0, 0x800FC338);
    NOT_TAKEN(0x800FC2C8)
        RUN(5);
        r[V1] >>= 8;
        r[T0] = LOAD32(kCdSlotHandlers + 4 * r[V1]);
        RUN(6);
        r[A0] = r[S0];
        r[A1] = r[S0] + kCdrQueueParam + 4 * r[V0];
        r[A2] = r[S0] + kCdrQueueKind + 4 * r[V0];
        CALL(r[T0], 0x800FC2F8);
    RESUME(0x800FC2F8)
        r[V0] = LOAD8S(r[S0] + kCdrQueueRead);
        RUN(4);
        STORE32(r[S0] + kCdrQueueKind + 4 * r[V0], 0);
        RUN(4);
        r[V0] = r[V0] + 1 == kCdQueueSlots ? 0 : r[V0] + 1;
        STORE8(r[S0] + kCdrQueueRead, r[V0]);
        r[V0] = LOAD32(r[S0] + kCdrQueueTaken);
        RUN(1);
        r[V0] += 1;
        STORE32(r[S0] + kCdrQueueTaken, r[V0]);
        RUN(2);
        GOTO(0x800FC29C);
    LABEL(0x800FC338)
        r[V0] = LOAD32(r[S0] + kCdrQueueTaken);
        r[V1] = LOAD32(r[S0] + kCdrQueueAdded);
        RUN(5);
        GOTO_IF(r[V0] != r[V1], 0x800FC358);
    NOT_TAKEN(0x800FC354)
        STORE8(r[S0] + kCdrQueueBusy, 0);
    // A slot handler may have failed the read.
    LABEL(0x800FC358)
        r[V0] = LOAD8U(r[S0] + kCdrErrorFlags);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FC380);
    // The read failed: it starts over, nothing more is handled. A direct load is left to its
    // own data-ready callback, which starts it over as the direct load it is (the restart of
    // a streamed request would take the file's first sector for a header).
    LABEL(0x800FC368)
        r[V1] = LOAD8U(r[S0] + kCdrDirectLoad);
        RUN(3);
        GOTO_IF(r[V1] != 0, 0x800FC380);
    NOT_TAKEN(0x800FC378)
        RUN(2);
        r[A0] = r[S0];
        CALL(kCdStreamRecover, 0x800FC380);
    RESUME(0x800FC380)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// One tile for the next vertical blank's uploads; the list's count wraps as a byte, so the
// entry always lies inside the list.
GAME_ROUTINE(kCdSlotImage, 26)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(kVramUploadCount);
        RUN(6);
        r[V1] = kVramUploadList + kUploadEntryBytes * r[V0];
        r[T0] = LOAD16U(r[A1]);
        STORE16(r[V1] + 4, r[T0]);
        r[T0] = LOAD16U(r[A1] + 2);
        STORE16(r[V1] + 6, r[T0]);
        RUN(1);
        STORE16(r[V1] + 8, kTileWidth);
        RUN(1);
        STORE16(r[V1] + 10, kTileHeight);
        RUN(1);
        STORE8(kVramUploadCount, (r[V0] + 1) & 0xFF);
        r[T0] = LOAD8S(r[A0] + kCdrQueueRead);
        RUN(5);
        STORE32(r[V1], kCdSlotBuffers + kCdSectorBytes * r[T0]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// One piece of a bank's body into SPU RAM, after the previous piece's transfer has ended
// (the body's first piece waits for nothing). The last piece waits for its own transfer
// before the bank is no longer pending.
GAME_ROUTINE(kCdSlotBank, 70, not_taken(0x800FC42C), label(0x800FC438), 0x800FC440, label(0x800FC450), 0x800FC490,
             not_taken(0x800FC4B0), 0x800FC4C0, 0x800FC4C8, not_taken(0x800FC4D8), label(0x800FC4E4),
             not_taken(0x800FC4F0), label(0x800FC4FC))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[V0] = LOAD32(r[S1]);
        RUN(3);
        GOTO_IF(r[V0] != kCdBankFirstPiece, 0x800FC438);
    NOT_TAKEN(0x800FC42C)
        STORE32(r[S1], 0);
        RUN(2);
        GOTO(0x800FC450);
    LABEL(0x800FC438)
        RUN(2);
        r[A0] = kSyncLook;
        CALL(kSpuTransferSyncEntry, 0x800FC440);
    RESUME(0x800FC440)
        RUN(4);
        GOTO_IF((r[V0] & 0xFFFF) == 0, 0x800FC438);
    // s1 becomes the piece's bytes, s2 the address of the game's bank-number variable.
    LABEL(0x800FC450)
        r[V0] = LOAD32(r[S0] + kCdrBankBytes);
        RUN(3);
        r[S1] = r[V0] > kCdSectorBytes ? kCdSectorBytes : r[V0];
        r[V1] = LOAD32(r[S2]);
        RUN(4);
        r[V1] = kCdBankRecords + kCdBankRecordBytes * (r[V1] & 0xFF);
        r[S2] = LOAD32(r[V1] + kCdBankNumberAt);
        r[A2] = LOAD16S(r[S2]);
        r[V0] = LOAD8S(r[S0] + kCdrQueueRead);
        RUN(4);
        r[A0] = kCdSlotBuffers + kCdSectorBytes * r[V0];
        r[A1] = r[S1];
        CALL(kBankBodyTransferPiece, 0x800FC490);
    RESUME(0x800FC490)
        RUN(2);
        r[V1] = sext16(r[V0]);
        r[V0] = LOAD32(r[S0] + kCdrBankBytes);
        RUN(1);
        r[V0] -= r[S1];
        STORE32(r[S0] + kCdrBankBytes, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800FC4E4);
    NOT_TAKEN(0x800FC4B0)
        r[A0] = LOAD16S(r[S2]);
        RUN(3);
        GOTO_IF(r[V1] != r[A0], 0x800FC4E4);
    RESUME(0x800FC4C0)
        RUN(2);
        r[A0] = kSyncLook;
        CALL(kSpuTransferSyncEntry, 0x800FC4C8);
    RESUME(0x800FC4C8)
        RUN(4);
        GOTO_IF((r[V0] & 0xFFFF) == 0, 0x800FC4C0);
    NOT_TAKEN(0x800FC4D8)
        STORE8(r[S0] + kCdrBankPending, 0);
        RUN(2);
        GOTO(0x800FC4FC);
    LABEL(0x800FC4E4)
        RUN(3);
        GOTO_IF(r[V1] != kBodyFailed, 0x800FC4FC);
    NOT_TAKEN(0x800FC4F0)
        r[V0] = LOAD8U(r[S0] + kCdrErrorFlags);
        RUN(1);
        r[V0] |= kCdErrBankOpen;
        STORE8(r[S0] + kCdrErrorFlags, r[V0]);
    LABEL(0x800FC4FC)
        r[RA] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kCdSlotCopy, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

// A failed streamed request back to the start of a read: the callbacks removed, a bank body
// still pending flushed (and the bank closed when the flush completes it), every slot freed
// and the read started again. The read index is set to the write index, so that the consumer
// meets the restarted read's first slot where the handlers put it.
GAME_ROUTINE(kCdStreamRecover, 75, 0x800FC53C, 0x800FC544, not_taken(0x800FC568), 0x800FC588, 0x800FC598,
             not_taken(0x800FC5B0), 0x800FC5B8, label(0x800FC5BC), 0x800FC5C0, not_taken(0x800FC5D8), 0x800FC5F4,
             label(0x800FC608), not_taken(0x800FC614), 0x800FC620, label(0x800FC628), not_taken(0x800FC634), 0x800FC640)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(1);
        r[S0] = r[A0];
        STORE32(kCdReadState, 0);
        RUN(2);
        r[A0] = 0;
        CALL(kCdSetReadyCallback, 0x800FC53C);
    RESUME(0x800FC53C)
        RUN(2);
        r[A0] = 0;
        CALL(kCdSetSyncCallback, 0x800FC544);
    RESUME(0x800FC544)
        r[V0] = LOAD32(r[S0] + kCdrRestartCount);
        RUN(1);
        r[V0] += 1;
        STORE32(r[S0] + kCdrRestartCount, r[V0]);
        r[V0] = LOAD8S(r[S0] + kCdrBankPending);
        RUN(5);
        GOTO_IF(r[V0] == 0, 0x800FC5BC);
    // What is left of the body, from the slot buffers' start, ends the library's transfer.
    NOT_TAKEN(0x800FC568)
        r[A1] = LOAD32(r[S0] + kCdrBankBytes);
        r[A2] = LOAD8S(r[S0] + kCdrBankNumber);
        RUN(6);
        r[A0] = kCdSlotBuffers;
        CALL(kBankBodyTransferPiece, 0x800FC588);
    RESUME(0x800FC588)
        RUN(4);
        r[S1] = sext16(r[V0]);
        r[A0] = kSyncWait;
        CALL(kSpuTransferSyncEntry, 0x800FC598);
    RESUME(0x800FC598)
        r[A0] = LOAD8S(r[S0] + kCdrBankNumber);
        RUN(5);
        GOTO_IF(r[S1] != r[A0], 0x800FC608);
    NOT_TAKEN(0x800FC5B0)
        RUN(2);
        CALL(kBankClose, 0x800FC5B8);
    RESUME(0x800FC5B8)
        STORE8(r[S0] + kCdrBankPending, 0);
    LABEL(0x800FC5BC)
        RUN(1);
        r[V0] = 0;
    RESUME(0x800FC5C0)
        STORE32(r[S0] + kCdrQueueParam + 4 * r[V0], 0);
        STORE32(r[S0] + kCdrQueueKind + 4 * r[V0], 0);
        RUN(4);
        r[V0] += 1;
        GOTO_IF(r[V0] < kCdQueueSlots, 0x800FC5C0);
    NOT_TAKEN(0x800FC5D8)
        r[V0] = LOAD8S(r[S0] + kCdrQueueWrite);
        STORE8(r[S0] + kCdrQueueRead, r[V0]);
        STORE8(r[S0] + kCdrErrorFlags, 0);
        RUN(4);
        r[A0] = r[S0];
        CALL(kCdStreamReadBegin, 0x800FC5F4);
    RESUME(0x800FC5F4)
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    // The flush did not complete the body: said on the console, the bank left open.
    LABEL(0x800FC608)
        RUN(3);
        GOTO_IF(r[S1] != kBodyFailed, 0x800FC628);
    NOT_TAKEN(0x800FC614)
        RUN(3);
        r[A0] = kCdFlushFailedText;
        CALL(kPrintfStub, 0x800FC620);
    RESUME(0x800FC620)
        RUN(2);
        GOTO(0x800FC5B8);
    LABEL(0x800FC628)
        RUN(3);
        GOTO_IF(r[S1] != kBodyShort, 0x800FC5B8);
    NOT_TAKEN(0x800FC634)
        RUN(3);
        r[A0] = kCdFlushShortText;
        CALL(kPrintfStub, 0x800FC640);
    RESUME(0x800FC640)
        RUN(2);
        GOTO(0x800FC5B8);
    ROUTINE_END
}
