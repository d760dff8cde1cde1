// Stage lists: short lists of tile runs written into the working tile blocks through a
// layer's block map, moved by an offset. A run goes right or down from its first tile, one
// block-map lookup per 16-tile segment up to the block's edge; the writers test nothing, so a
// list must end with its end mark and its numbers lie within their tables.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_mode_addresses.h"

using namespace kit;
using namespace game;

// stage_list_apply_origin (a0 list): the list at no offset.
GAME_ROUTINE(kStageListApplyOrigin, 10, kStageListOriginAfterApply)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(4);
        r[A0] &= 0xFFFF;
        r[A1] = 0;
        r[A2] = 0;
        CALL(kStageListApply, kStageListOriginAfterApply);
    RESUME(kStageListOriginAfterApply)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// stage_list_apply (a0 list, a1 dx, a2 dy): the list of the current stage (s0 its entry, s1 and
// s2 the offsets' signed low halves); each entry's first tile ((x + dx) >> 4, (y + dy) >> 4)
// and its map from the flags, a horizontal or a vertical run by flags bit 2.
GAME_ROUTINE(kStageListApply, 58, label(0x80102F58), not_taken(0x80102F98), kStageListAfterHorizontal, label(0x80102FA8),
             kStageListAfterVertical, label(0x80102FC4))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(1);
        r[V0] = LOAD8U(kStageVars + kStage);
        RUN(4);
        r[V0] = LOAD32(kStageListTable + 4 * r[V0]);
        RUN(3);
        r[S0] = LOAD32(r[V0] + 4 * (r[A0] & 0xFFFF));
        RUN(5);
        r[S1] = sext16(r[A1] & 0xFFFF);
        r[S2] = sext16(r[A2] & 0xFFFF);
        r[V0] = LOAD16U(r[S0] + kListRun);
        RUN(3);
        GOTO_IF(r[V0] == kListEnd, 0x80102FC4);
    LABEL(0x80102F58)
        r[V0] = LOAD16S(r[S0] + kListX);
        r[V1] = LOAD16S(r[S0] + kListY);
        RUN(4);
        r[A2] = sra32(r[V0] + r[S1], 4);
        r[A3] = sra32(r[V1] + r[S2], 4);
        r[V0] = LOAD8U(r[S0] + kListFlags);
        RUN(5);
        r[A1] = LOAD32(kBlockMapTable + 4 * (r[V0] & 3));
        RUN(3);
        r[A0] = r[S0];
        GOTO_IF((r[V0] & kListHorizontal) == 0, 0x80102FA8);
    NOT_TAKEN(0x80102F98)
        RUN(2);
        CALL(kTileRunHorizontal, kStageListAfterHorizontal);
    RESUME(kStageListAfterHorizontal)
        RUN(2);
        GOTO(kStageListAfterVertical);
    LABEL(0x80102FA8)
        RUN(2);
        CALL(kTileRunVertical, kStageListAfterVertical);
    RESUME(kStageListAfterVertical)
        RUN(1);
        r[S0] += kListEntryBytes;
        r[V0] = LOAD16U(r[S0] + kListRun);
        RUN(3);
        GOTO_IF(r[V0] != kListEnd, 0x80102F58);
    LABEL(0x80102FC4)
        r[RA] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// The tile a run's segment starts at: block `map[32 x block row + block column]` (t2 the
// block row's offset, the column the signed low half of the tile column >> 4), tile (c, r).
#define SEGMENT_START(column, tile_c, tile_r)                                                                  \
    r[V0] = LOAD8U(r[A1] + r[T2] + sra32(sext16((column) & 0xFFFF), 4));                                      \
    RUN(9);                                                                                                    \
    r[T5] = kBlockStore + kBlockBytes * r[V0] + 2 * (16 * (tile_r) + (tile_c));

// tile_run_horizontal (a0 entry, a1 map, a2 tx, a3 ty): t0 the run's tiles, t1 the tiles left,
// t6 this segment's count up to the block's right edge, t5 the destination.
GAME_ROUTINE(kTileRunHorizontal, 43, not_taken(0x80102FE8), label(0x80103010), label(0x80103058), not_taken(0x80103070),
             label(0x80103080))
{
    ROUTINE_BEGIN
        r[T1] = LOAD8U(r[A0] + kListCount);
        RUN(2);
        GOTO_IF(r[T1] == 0, 0x80103080);
    NOT_TAKEN(0x80102FE8)
        r[V0] = LOAD16U(r[A0] + kListRun);
        RUN(4);
        r[T0] = LOAD32(kTileRunTable + 4 * r[V0]);
        RUN(4);
        r[T2] = kBlockMapRow * ((r[A3] >> 4) & 31);
        r[T3] = r[A3] & 15;
    LABEL(0x80103010)
        RUN(8);
        r[T4] = r[A2] & 15;
        r[T6] = r[T4] + r[T1] <= 16 ? r[T1] : 16 - r[T4];
        r[T7] = r[T6];
        SEGMENT_START(r[A2], r[T4], r[T3])
    LABEL(0x80103058)
        r[V0] = LOAD16U(r[T0]);
        RUN(2);
        r[T0] += 2;
        STORE16(r[T5], r[V0]);
        RUN(2);
        r[T7] -= 1;
        r[T5] += 2;
        GOTO_IF(r[T7] != 0, 0x80103058);
    NOT_TAKEN(0x80103070)
        RUN(4);
        r[A2] += r[T6];
        r[T1] -= r[T6];
        GOTO_IF(static_cast<i32>(r[T1]) > 0, 0x80103010);
    LABEL(0x80103080)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// tile_run_vertical: the same down the block column (t3 fixed), the tile row's block and row
// in the block taken again for each segment, the destination one tile row (32 bytes) on a tile.
GAME_ROUTINE(kTileRunVertical, 43, not_taken(0x80103094), label(0x801030BC), label(0x80103104), not_taken(0x8010311C),
             label(0x8010312C))
{
    ROUTINE_BEGIN
        r[T1] = LOAD8U(r[A0] + kListCount);
        RUN(2);
        GOTO_IF(r[T1] == 0, 0x8010312C);
    NOT_TAKEN(0x80103094)
        r[V0] = LOAD16U(r[A0] + kListRun);
        RUN(4);
        r[T0] = LOAD32(kTileRunTable + 4 * r[V0]);
        RUN(4);
        r[T3] = r[A2];
        r[T4] = r[A2] & 15;
    LABEL(0x801030BC)
        RUN(8);
        r[T8] = r[A3] & 15;
        r[T6] = r[T8] + r[T1] <= 16 ? r[T1] : 16 - r[T8];
        r[T7] = r[T6];
        r[T2] = kBlockMapRow * ((r[A3] >> 4) & 31);
        SEGMENT_START(r[T3], r[T4], r[T8])
    LABEL(0x80103104)
        r[V0] = LOAD16U(r[T0]);
        RUN(2);
        r[T0] += 2;
        STORE16(r[T5], r[V0]);
        RUN(2);
        r[T7] -= 1;
        r[T5] += 2 * 16;
        GOTO_IF(r[T7] != 0, 0x80103104);
    NOT_TAKEN(0x8010311C)
        RUN(4);
        r[A3] += r[T6];
        r[T1] -= r[T6];
        GOTO_IF(static_cast<i32>(r[T1]) > 0, 0x801030BC);
    LABEL(0x8010312C)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// map_tile_set (a0 x, a1 y, a2 tile): on layer 0's map, the block at bits 8-15 of x taken as a
// signed value plus 32 x the block row of y.
GAME_ROUTINE(kMapTileSet, 20)
{
    ROUTINE_BEGIN
        RUN(7);
        r[V0] = sra32(r[A0] << 16, 24) + ((r[A1] & 0x1F00) >> 3);
        r[V0] = LOAD8U(kBlockMap + r[V0]);
        RUN(10);
        r[V1] = kBlockStore + kBlockBytes * r[V0] + 2 * (((r[A0] & 0xF0) >> 4) + (r[A1] & 0xF0));
        RUN(1);
        STORE16(r[V1], r[A2]);
        RETURN();
    ROUTINE_END
}
