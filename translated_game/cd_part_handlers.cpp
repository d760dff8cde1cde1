// The handlers of a streamed request's parts, one per kind, called by the streamed data-ready
// callback for every data sector of a part: a copy straight to the address the caller's table
// gives, and the producers of the load queue (image tiles with their VRAM position, pieces
// of a sound-bank body after the bank's header is opened). A full queue or a bank that does
// not open fails the request; no transfer to VRAM or SPU RAM happens here.
#include "runtime/kit/translated_kit.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/cd_request_steps.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kTableIndex = 0x7F;    // the copy and image tables' index in the kind word
constexpr u32 kBankIndex = 0xFF;
constexpr u32 kTileLines = 16;
constexpr u32 kTilePixels = 64;
constexpr u32 kColumnLast = 240;     // the last tile's line in a column of 256
constexpr u32 kHalfBit = 0x100;

} // namespace

GAME_ROUTINE(kCdPartCopy, 21, not_taken(0x800FBD58), label(0x800FBD80), 0x800FBD88)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        r[V0] = LOAD8S(r[A0] + kCdrNewPart);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FBD80);
    NOT_TAKEN(0x800FBD58)
        r[V0] = LOAD32(kCdCopyTargets);
        r[V1] = LOAD32(r[A0] + kCdrPartKind);
        RUN(5);
        r[V1] = 4 * (r[V1] & kTableIndex);
        r[V0] = LOAD32(r[V0] + r[V1]);
        STORE32(r[A0] + kCdrDest, r[V0]);
        STORE8(r[A0] + kCdrNewPart, 0);
    LABEL(0x800FBD80)
        RUN(2);
        CALL(kCdSectorTake, 0x800FBD88);
    RESUME(0x800FBD88)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kCdPartImage, 92, not_taken(0x800FBDCC), label(0x800FBDE0), not_taken(0x800FBE00), label(0x800FBE40),
             0x800FBE94, not_taken(0x800FBED4), label(0x800FBEEC), label(0x800FBEF4))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(1);
        r[S0] = r[A0];
        CD_QUEUE_ROOM(6, 0x800FBDCC, 0x800FBDE0, 0x800FBEF4)
        r[V0] = LOAD8S(r[S0] + kCdrNewPart);
        RUN(5);
        GOTO_IF(r[V0] == 0, 0x800FBE40);
    // The part's first tile: its position from the caller's table.
    NOT_TAKEN(0x800FBE00)
        r[V0] = LOAD32(kCdImageTargets);
        r[V1] = LOAD32(r[S0] + kCdrPartKind);
        RUN(7);
        r[V0] += 4 * (r[V1] & kTableIndex);
        r[A1] = LOAD16U(r[V0]);
        r[A2] = LOAD16U(r[V0] + 2);
        STORE16(kCdImageX, r[A1]);
        STORE16(kCdImageY, r[A2]);
        RUN(1);
        r[A2] &= kHalfBit;
        STORE16(kCdImageYBase, r[A2]);
        STORE8(r[S0] + kCdrNewPart, 0);
    // The slot's buffer, its position and its kind word, then the sector into the buffer.
    LABEL(0x800FBE40)
        r[V0] = LOAD8S(r[S0] + kCdrQueueWrite);
        RUN(6);
        r[V1] = kCdSlotBuffers + kCdSectorBytes * r[V0];
        STORE32(r[S0] + kCdrDest, r[V1]);
        r[A1] = LOAD16U(kCdImageY);
        r[A2] = LOAD16U(kCdImageX);
        RUN(6);
        r[V1] = r[A1] << 16 | r[A2];
        STORE32(r[S0] + kCdrQueueParam + 4 * r[V0], r[V1]);
        r[V1] = LOAD32(r[S0] + kCdrPartKind);
        STORE32(r[S0] + kCdrQueueKind + 4 * r[V0], r[V1]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kCdSectorTake, 0x800FBE94);
    RESUME(0x800FBE94)
        r[V0] = LOAD8S(r[S0] + kCdrQueueWrite);
        RUN(6);
        r[V0] = r[V0] + 1 == kCdQueueSlots ? 0 : r[V0] + 1;
        STORE8(r[S0] + kCdrQueueWrite, r[V0]);
        r[A1] = LOAD16U(kCdImageY);
        r[A2] = LOAD16U(kCdImageYBase);
        RUN(6);
        GOTO_IF(r[A1] != r[A2] + kColumnLast, 0x800FBEEC);
    // The column's last tile: the next one starts the next column at the half's top.
    NOT_TAKEN(0x800FBED4)
        STORE16(kCdImageY, r[A2]);
        r[V0] = LOAD16U(kCdImageX);
        RUN(1);
        r[V0] += kTilePixels;
        STORE16(kCdImageX, r[V0]);
        RUN(2);
        GOTO(0x800FBEF4);
    LABEL(0x800FBEEC)
        RUN(1);
        r[A1] += kTileLines;
        STORE16(kCdImageY, r[A1]);
    LABEL(0x800FBEF4)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// At the part's first sector the bank is booked (its number stored where its record says, the
// pending count raised) before its header is opened, so a failed open leaves both done.
GAME_ROUTINE(kCdPartBank, 89, not_taken(0x800FBF38), label(0x800FBF4C), not_taken(0x800FBF84), 0x800FBFC8,
             not_taken(0x800FBFD8), label(0x800FBFEC), 0x800FBFF4, label(0x800FC008), 0x800FC02C, label(0x800FC054))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(1);
        r[S0] = r[A0];
        CD_QUEUE_ROOM(4, 0x800FBF38, 0x800FBF4C, 0x800FC054)
        r[V0] = LOAD32(r[S0] + kCdrPartKind);
        RUN(7);
        r[S1] = kCdBankRecords + kCdBankRecordBytes * (r[V0] & kBankIndex);
        r[V0] = LOAD8S(r[S0] + kCdrNewPart);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FC008);
    NOT_TAKEN(0x800FBF84)
        STORE8(r[S0] + kCdrNewPart, 0);
        r[V0] = LOAD32(r[S0] + kCdrRemaining);
        STORE32(r[S0] + kCdrBankBytes, r[V0]);
        r[V0] = LOAD16U(r[S1]);
        STORE8(r[S0] + kCdrBankNumber, r[V0]);
        r[V1] = LOAD32(r[S1] + kCdBankNumberAt);
        STORE16(r[V1], r[V0]);
        r[V1] = LOAD8U(r[S0] + kCdrBankPending);
        RUN(3);
        r[V1] += 1;
        STORE8(r[S0] + kCdrBankPending, r[V1]);
        r[A0] = LOAD32(r[S1] + kCdBankHeaderAt);
        r[A2] = LOAD32(r[S1] + kCdBankSpuAt);
        r[A1] = LOAD16S(r[S1]);
        RUN(2);
        CALL(kBankOpenAt, 0x800FBFC8);
    RESUME(0x800FBFC8)
        RUN(4);
        GOTO_IF(sext16(r[V0]) != 0xFFFFFFFF, 0x800FBFEC);
    NOT_TAKEN(0x800FBFD8)
        r[V0] = LOAD8U(r[S0] + kCdrErrorFlags);
        RUN(1);
        r[V0] |= kCdErrBankOpen;
        STORE8(r[S0] + kCdrErrorFlags, r[V0]);
        RUN(2);
        GOTO(0x800FC054);
    LABEL(0x800FBFEC)
        RUN(2);
        r[A0] = 0;
        CALL(kSpuTransferMethod, 0x800FBFF4);
    // The body's first slot is marked, so that the consumer does not wait for a transfer
    // before it.
    RESUME(0x800FBFF4)
        r[V0] = LOAD8S(r[S0] + kCdrQueueWrite);
        RUN(3);
        STORE32(r[S0] + kCdrQueueParam + 4 * r[V0], kCdBankFirstPiece);
    LABEL(0x800FC008)
        r[V0] = LOAD8S(r[S0] + kCdrQueueWrite);
        RUN(5);
        r[V1] = kCdSlotBuffers + kCdSectorBytes * r[V0];
        STORE32(r[S0] + kCdrDest, r[V1]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kCdSectorTake, 0x800FC02C);
    RESUME(0x800FC02C)
        r[V0] = LOAD8S(r[S0] + kCdrQueueWrite);
        r[V1] = LOAD32(r[S0] + kCdrPartKind);
        RUN(2);
        STORE32(r[S0] + kCdrQueueKind + 4 * r[V0], r[V1]);
        RUN(4);
        r[V0] = r[V0] + 1 == kCdQueueSlots ? 0 : r[V0] + 1;
        STORE8(r[S0] + kCdrQueueWrite, r[V0]);
    LABEL(0x800FC054)
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}
