// The routines the sequence runners share: a front-sequence message printed with its
// layout, a record put into its message wait, an effect of kind 41 placed for the front
// sequence's screens, the id list's search, the effect pool's update through the effect
// routine table, a tile layer's reset and the sideways scroll of layers 1 and 2.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/sequence_addresses.h"
#include "translated_game/thrown_object_addresses.h"

using namespace kit;
using namespace game;

// a0 the message (its low byte): the layout byte 2 below message 6, else 3, then the message
// printed with the front sequence's window values; v0 the printer's v0 from its low byte,
// sign-extended. 32-byte frame, ra at +24.
GAME_ROUTINE(kSeqMessagePrint, 25, 0x8011EE00)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        RUN(10);
        r[A1] = r[A0] & 0xFF;
        r[V0] = r[A1] < kSeqLowMessages ? kSeqLayoutLow : kSeqLayoutHigh;
        STORE8(kFrontSeqRecord + kSeqMessageLayout, r[V0]);
        RUN(4);
        r[A0] = kMessageTable;
        r[A2] = kSeqMessageColour;
        r[A3] = kSeqMessageX;
        r[V0] = kSeqMessageY;
        STORE32(r[SP] + 16, r[V0]);
        RUN(2);
        CALL(kMessagePrint, 0x8011EE00);
    RESUME(0x8011EE00)
        RUN(2);
        r[V0] = sext8(r[V0] & 0xFF);
        r[RA] = LOAD32(r[SP] + 24);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kSeqAwaitMessage, 4)
{
    ROUTINE_BEGIN
        STORE8(r[A0] + kSeqReturnState, r[A1]);
        RUN(2);
        r[V0] = kSeqMessageWait;
        STORE8(r[A0] + kSeqState, r[V0]);
        RETURN();
    ROUTINE_END
}

// a0 the variant, a1 the parameter, a2 x, a3 y, kept in s0-s3 across the allocation. A full
// pool changes nothing. 40-byte frame: s0-s3 at +16, ra at +32.
GAME_ROUTINE(kSeqFxSpawn, 45, 0x8011EE54, not_taken(0x8011EE5C), not_taken(0x8011EE9C), label(0x8011EEA8),
             label(0x8011EEB0), label(0x8011EEB4))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 32, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[S3]);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[S3] = r[A3];
        RUN(2);
        CALL(kObjAllocFx, 0x8011EE54);
    RESUME(0x8011EE54)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8011EEB0);
    NOT_TAKEN(0x8011EE5C)
        RUN(1);
        r[T0] = 1;
        STORE8(r[V0] + kObjInUse, r[T0]);
        RUN(1);
        r[T0] = kSeqFxKind;
        STORE8(r[V0] + kObjKind, r[T0]);
        STORE8(r[V0] + kObjParam, r[S0]);
        STORE16(r[V0] + kObjXPixel, r[S2]);
        STORE16(r[V0] + kObjYPixel, r[S3]);
        STORE8(r[V0] + kObjFxParam, r[S1]);
        RUN(1);
        r[T1] = LOAD8U(kFrontSeqRecord + kSeqState);
        STORE8(r[V0] + kObjFxSeqState, r[T1]);
        r[T1] = LOAD8U(kFrontSeqRecord + kSeqCursor);
        STORE8(r[V0] + kObjFxSeqCursor, r[T1]);
        RUN(3);
        GOTO_IF((r[S0] & 0xFF) >= kSeqFxWatchingVariants, 0x8011EEA8);
    NOT_TAKEN(0x8011EE9C)
        RUN(2);
        r[T2] = kFrontSeqRecord + kSeqCursor;
        STORE32(r[V0] + kObjWatchedByte, r[T2]);
    LABEL(0x8011EEA8)
        RUN(2);
        r[V0] = kFrontSeqRecord + kSeqCursor;
        GOTO(0x8011EEB4);
    LABEL(0x8011EEB0)
        RUN(1);
        r[V0] = 1;
    LABEL(0x8011EEB4)
        r[RA] = LOAD32(r[SP] + 32);
        r[S3] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(4);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

// a0 the id: the first empty entry's address, -1 when the id is listed before it, 0 when all
// eight are taken by others.
GAME_ROUTINE(kIdListFind, 20, label(0x8011EEF0), not_taken(0x8011EEFC), not_taken(0x8011EF04), not_taken(0x8011EF10),
             label(0x8011EF18), label(0x8011EF20))
{
    ROUTINE_BEGIN
        RUN(6);
        r[A1] = (r[A0] & 0xFF) + 1;
        r[V1] = kIdList;
        r[A2] = kIdList + kIdListEntries;
    LABEL(0x8011EEF0)
        r[V0] = LOAD8U(r[V1]);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8011EF18);
    NOT_TAKEN(0x8011EEFC)
        RUN(2);
        GOTO_IF(r[V0] == r[A1], 0x8011EF20);
    NOT_TAKEN(0x8011EF04)
        RUN(3);
        r[V1] += 1;
        GOTO_IF(r[V1] != r[A2], 0x8011EEF0);
    NOT_TAKEN(0x8011EF10)
        RUN(2);
        r[V0] = 0;
        RETURN();
    LABEL(0x8011EF18)
        RUN(2);
        r[V0] = r[V1];
        RETURN();
    LABEL(0x8011EF20)
        RUN(2);
        r[V0] = kIdListHasIt;
        RETURN();
    ROUTINE_END
}

// Every record of the effect pool in use: its position kept as the frame's start, then its
// kind's routine from `fx_routine_table` with a0 = the record, v0 = the routine and v1 = the
// record's x (whole pixels, unsigned), which a kind may read on entry. The index lives in
// memory and is read back after each record, so a routine that writes it changes how many
// records are visited; s0 walks the records 64 bytes at a time regardless. 24-byte frame, s0
// at +16, ra at +20.
GAME_ROUTINE(kFxUpdateAll, 46, label(0x8011EF70), not_taken(0x8011EF7C), 0x8011EFA8, not_taken(0x8011EFD0))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(14);
        r[S0] = kPoolFx.base;
        STORE8(kFxUpdateIndex, 0);
    LABEL(0x8011EF70)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8011EFA8);
    NOT_TAKEN(0x8011EF7C)
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[S0] + kObjPrevX, r[V1]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[S0] + kObjPrevY, r[V0]);
        r[V0] = LOAD8U(r[S0] + kObjKind);
        RUN(3);
        r[V0] = LOAD32(kKindTableFx + 4 * r[V0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(r[V0], 0x8011EFA8);
    RESUME(0x8011EFA8)
        RUN(1);
        r[V0] = LOAD8U(kFxUpdateIndex);
        RUN(1);
        STORE8(kFxUpdateIndex, r[V0] + 1);
        RUN(2);
        r[S0] += kPoolFx.record_bytes;
        r[V0] = LOAD8U(kFxUpdateIndex);
        RUN(3);
        GOTO_IF(r[V0] < kPoolFx.records, 0x8011EF70);
    NOT_TAKEN(0x8011EFD0)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// a0 the layer, a1 its parameter byte: enabled in scroll mode 1 at 256, 256 with its steps 1.
GAME_ROUTINE(kTileLayerReset, 17)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = 1;
        STORE8(r[A0] + kLayerEnable, r[V0]);
        STORE8(r[A0] + kLayerMode, r[V0]);
        RUN(2);
        r[V1] = 256;
        STORE16(r[A0] + kLayerY, r[V1]);
        STORE16(r[A0] + kLayerX, r[V1]);
        STORE16(r[A0] + kLayerTargetYMin, r[V1]);
        STORE16(r[A0] + kLayerTargetXMin, r[V1]);
        STORE16(r[A0] + kLayerTargetYMax, r[V1]);
        STORE16(r[A0] + kLayerTargetXMax, r[V1]);
        STORE8(r[A0] + kLayerDepth, r[A1]);
        STORE16(r[A0] + kLayerVy, r[V0]);
        STORE16(r[A0] + kLayerVx, r[V0]);
        STORE16(r[A0] + kLayerBaseY, 0);
        RUN(1);
        STORE16(r[A0] + kLayerBaseX, 0);
        RETURN();
    ROUTINE_END
}

// Layer 1 by its step (1 and 2 in turn), back to 256 plus its low four bits past 1536; layer
// 2 by one, back to 256 at exactly 2560.
GAME_ROUTINE(kLayersAutoScroll, 33, not_taken(0x8011F068), label(0x8011F078), not_taken(0x8011F098),
             label(0x8011F0A0))
{
    ROUTINE_BEGIN
        RUN(6);
        r[V0] = LOAD16U(kLayerRecord1 + kLayerX);
        r[V1] = LOAD16U(kLayerRecord1 + kLayerVx);
        RUN(3);
        r[A0] = (r[V0] + r[V1]) & 0xFFFF;
        STORE16(kLayerRecord1 + kLayerVx, r[V1] ^ kLayerStepToggle);
        STORE16(kLayerRecord1 + kLayerX, r[A0]);
        RUN(4);
        GOTO_IF(static_cast<i16>(r[A0]) <= kLayer1XWrap, 0x8011F078);
    NOT_TAKEN(0x8011F068)
        RUN(3);
        STORE16(kLayerRecord1 + kLayerX, (r[A0] & 15) + kLayerXRestart);
    LABEL(0x8011F078)
        RUN(1);
        r[V0] = LOAD16U(kLayerRecord2 + kLayerX);
        RUN(1);
        r[V0] = (r[V0] + 1) & 0xFFFF;
        STORE16(kLayerRecord2 + kLayerX, r[V0]);
        RUN(4);
        GOTO_IF(static_cast<i16>(r[V0]) != kLayer2XWrap, 0x8011F0A0);
    NOT_TAKEN(0x8011F098)
        RUN(1);
        STORE16(kLayerRecord2 + kLayerX, kLayerXRestart);
    LABEL(0x8011F0A0)
        RUN(2);
        RETURN();
    ROUTINE_END
}
