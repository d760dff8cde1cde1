// A stage area's tile animation: up to three records, each playing one entry of the area's
// set, that upload successive frames of tile images from the source buffer into VRAM through
// the upload list at the intervals of the entry's timing sequence. The sequence's position
// lives in the entry's cursor, not in the record, so a second set-up of the same area restarts
// the frames but not the timing.
#include "runtime/kit/translated_kit.h"
#include "translated_game/stage_animation_addresses.h"

using namespace kit;
using namespace game;

// tile_anim_setup: the set is the word at (tile_anim_tables[stage]) + 4 x the area's set
// number; for records 0-2 (s1 the index, s2 the set): an unused entry (destination 0) leaves
// its record idle, a used one raises `active` by 1, restarts the frames, loads the countdown
// from the byte under the cursor, keeps the entry and queues frame 0 at once.
GAME_ROUTINE(kTileAnimSetup, 54, label(0x80103300), not_taken(0x8010331C), kTileAnimSetupAfterAdvance, label(0x80103358),
             label(0x8010335C), not_taken(0x8010336C))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S1]);
        STORE32(r[SP] + 20, r[S2]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(1);
        r[V0] = LOAD8U(kStageVars + kStage);
        RUN(1);
        r[V1] = LOAD8U(kStageVars + kStageTileAnimSet);
        RUN(4);
        r[V0] = LOAD32(kTileAnimTables + 4 * r[V0]);
        RUN(3);
        r[S2] = LOAD32(r[V0] + 4 * r[V1]);
        RUN(3);
        r[S1] = 0;
    LABEL(0x80103300)
        RUN(2);
        r[A1] = r[S2] + kTileEntryBytes * r[S1];
        r[V1] = LOAD16U(r[A1] + kTileEntryDest);
        RUN(4);
        r[A0] = kTileAnimRecords + kTileAnimRecordBytes * r[S1];
        GOTO_IF(r[V1] == 0, 0x80103358);
    NOT_TAKEN(0x8010331C)
        r[V0] = LOAD8U(r[A0] + kTileAnimActive);
        r[V1] = LOAD32(r[A1] + kTileEntryCursor);
        RUN(1);
        r[V0] += 1;
        STORE8(r[A0] + kTileAnimActive, r[V0]);
        STORE8(r[A0] + kTileAnimFrameIndex, 0);
        r[V1] = LOAD8U(r[V1]);
        RUN(1);
        STORE8(r[A0] + kTileAnimCountdown, r[V1]);
        RUN(4);
        STORE32(r[A0] + kTileAnimEntryWord, r[A1]);
        CALL(kTileAnimAdvance, kTileAnimSetupAfterAdvance);
    RESUME(kTileAnimSetupAfterAdvance)
        RUN(2);
        GOTO(0x8010335C);
    LABEL(0x80103358)
        STORE8(r[A0] + kTileAnimActive, 0);
    LABEL(0x8010335C)
        RUN(4);
        r[S1] += 1;
        GOTO_IF(r[S1] < kTileAnimRecordCount, 0x80103300);
    NOT_TAKEN(0x8010336C)
        r[RA] = LOAD32(r[SP] + 24);
        r[S2] = LOAD32(r[SP] + 20);
        r[S1] = LOAD32(r[SP] + 16);
        RUN(4);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// tile_anim_step: each active record (s0, up to s1) counted down as a byte; one that reaches
// 0 advances. A countdown of 0 wraps to 255.
GAME_ROUTINE(kTileAnimStep, 33, label(0x801033B4), not_taken(0x801033C4), not_taken(0x801033E0), kTileAnimStepAfterAdvance,
             not_taken(0x801033F8))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 12, r[RA]);
        RUN(7);
        r[S0] = kTileAnimRecords;
        r[S1] = kTileAnimRecords + kTileAnimRecordCount * kTileAnimRecordBytes;
    LABEL(0x801033B4)
        r[V0] = LOAD8U(r[S0] + kTileAnimActive);
        RUN(3);
        GOTO_IF(r[V0] == 0, kTileAnimStepAfterAdvance);
    NOT_TAKEN(0x801033C4)
        r[V0] = LOAD8U(r[S0] + kTileAnimCountdown);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kTileAnimCountdown, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, kTileAnimStepAfterAdvance);
    NOT_TAKEN(0x801033E0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kTileAnimAdvance, kTileAnimStepAfterAdvance);
    RESUME(kTileAnimStepAfterAdvance)
        RUN(4);
        r[S0] += kTileAnimRecordBytes;
        GOTO_IF(r[S0] < r[S1], 0x801033B4);
    NOT_TAKEN(0x801033F8)
        r[RA] = LOAD32(r[SP] + 12);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// tile_anim_advance (a0 the record, v1 its entry): one upload entry for the frame of the
// record's index (source 128 x (first + tiles x index) into the buffer; x 512 + 64 x bits
// 8-11 + 4 x bits 0-3 of the destination, y 256 + bits 4-7; 4 x tiles wide, 16 high), its
// fields stored before the count is raised; then the cursor moves one byte on, where a loop
// mark (bit 7) sends it back by its low 7 bits and restarts the frames, and the countdown is
// the byte the cursor stands on.
GAME_ROUTINE(kTileAnimAdvance, 77, not_taken(0x80103510), label(0x80103528), label(0x80103530))
{
    ROUTINE_BEGIN
        r[V1] = LOAD32(r[A0] + kTileAnimEntryWord);
        RUN(1);
        r[T0] = LOAD8U(kVramUploadCount);
        RUN(5);
        r[T1] = kVramUploadList + kVramRequestBytes * r[T0];
        r[T2] = LOAD16U(r[V1] + kTileEntryDest);
        r[T3] = LOAD8U(r[V1] + kTileEntryTiles);
        r[T4] = LOAD8U(r[V1] + kTileEntryFirst);
        r[T5] = LOAD8U(r[A0] + kTileAnimFrameIndex);
        RUN(1);
        MULT(r[T3], r[T5]);
        RUN(14);
        r[T6] = kTileAnimVramX + 64 * ((r[T2] >> 8) & 15) + 4 * (r[T2] & 15);
        r[T7] = kTileAnimVramY + (r[T2] & 0xF0);
        r[T8] = 4 * r[T3];
        r[V0] = MFLO();
        RUN(9);
        r[T9] = kTileAnimSource + kTileImageBytes * r[T4] + kTileImageBytes * r[V0];
        STORE16(r[T1] + 10, 16);
        RUN(1);
        STORE16(r[T1] + 6, r[T7]);
        RUN(1);
        STORE16(r[T1] + 4, r[T6]);
        RUN(1);
        STORE16(r[T1] + 8, r[T8]);
        RUN(1);
        STORE32(r[T1], r[T9]);
        RUN(2);
        STORE8(kVramUploadCount, r[T0] + 1);
        r[V0] = LOAD32(r[V1] + kTileEntryCursor);
        RUN(3);
        r[V0] += 1;
        STORE32(r[V1] + kTileEntryCursor, r[V0]);
        r[A1] = LOAD8U(r[V0]);
        RUN(9);
        GOTO_IF((r[A1] & 0x80) == 0, 0x80103528);
    NOT_TAKEN(0x80103510)
        RUN(2);
        r[V0] -= r[A1] & 0x7F;
        STORE32(r[V1] + kTileEntryCursor, r[V0]);
        STORE8(r[A0] + kTileAnimFrameIndex, 0);
        RUN(2);
        GOTO(0x80103530);
    LABEL(0x80103528)
        RUN(1);
        STORE8(r[A0] + kTileAnimFrameIndex, r[T5] + 1);
    LABEL(0x80103530)
        r[V1] = LOAD8U(r[V0]);
        RUN(2);
        STORE8(r[A0] + kTileAnimCountdown, r[V1]);
        RETURN();
    ROUTINE_END
}
