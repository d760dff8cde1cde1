// The three tile-map layers drawn once a frame: every visible 16 x 16 tile of an enabled layer
// becomes a textured sprite in the current buffer's primitive pool, hung on one of sixteen
// chains per layer (a texture-page slot in depth set A or B, each chain headed by its own
// draw-mode packet), and the chains go into the current ordering table at the entries the
// layer's depth selector names.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 layer_record(u32 k)
{
    return kLayerRecord0 + kLayerRecordBytes * k;
}

// The draw-mode set of layer k, set B or A, for buffer b.
u32 draw_mode_set(u32 k, u32 b, bool set_b)
{
    return kDrawModeArea0 + kDrawModeAreaStride * k + kDrawModeBuffer * b + (set_b ? kDrawModeSetB : 0);
}

} // namespace

// One layer of tile_layers_draw, in 40 instructions (blocks at its start, s, r1; next is the
// next layer's): the enable test (to the
// next layer when clear), the CLUT base by the layer's fade bit and the block map into the
// context, tile_layer_columns with the buffer's two sets, then tile_chains_link.
#define LAYER_PASS(k, s, r1, next)                                                                                     \
        RUN(1);                                                                                                \
        r[V0] = LOAD8U(layer_record(k) + kLayerEnable);                                                        \
        RUN(2);                                                                                                \
        GOTO_IF(r[V0] == 0, next);                                                                      \
    NOT_TAKEN(s)                                                                                     \
        r[V0] = LOAD8U(kFadeFlags);                                                                            \
        RUN(4);                                                                                                \
        STORE16(kTileDrawContext + kTileClutBase, (r[V0] >> (k)) & 1 ? kClutFaded : kClutUnfaded);                    \
        RUN(2);                                                                                                \
        STORE32(kTileDrawContext + kTileMap, kBlockMap + kBlockMapStride * (k));                                      \
        r[V1] = LOAD8S(kFrameIndex);                                                                           \
        RUN(16);                                                                                               \
        r[A0] = layer_record(k);                                                                               \
        r[A1] = draw_mode_set(k, r[V1], false);                                                                \
        r[A2] = draw_mode_set(k, r[V1], true);                                                                 \
        CALL(kTileLayerColumns, r1);                                                                  \
    RESUME(r1)                                                                                        \
        r[A1] = LOAD8U(layer_record(k) + kLayerDepth);                                                         \
        r[V1] = LOAD8S(kFrameIndex);                                                                           \
        RUN(8);                                                                                                \
        r[A0] = kTileDrawContext;                                                                                      \
        r[A2] = draw_mode_set(k, r[V1], false);                                                                \
        r[A3] = draw_mode_set(k, r[V1], true);                                                                 \
        CALL(kTileChainsLink, next);                                                                    \
    RESUME(next)

#define LAYER_PASS_STARTS(s, r1, next) not_taken(s), r1, next

// tile_layers_draw: the draw-mode sets and the pool, then layers 0, 1 and 2 in turn. 24-byte
// frame, ra at +16.
GAME_ROUTINE(kTileLayersDraw, 134, 0x800F96E0, LAYER_PASS_STARTS(0x800F96F0, 0x800F9758, 0x800F9780),
             LAYER_PASS_STARTS(0x800F9790, 0x800F97F8, 0x800F9820), LAYER_PASS_STARTS(0x800F9830, 0x800F9898, 0x800F98C0))
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(6);
        CALL(kTileDrawModesInit, 0x800F96E0);
    RESUME(0x800F96E0)
        LAYER_PASS(0, 0x800F96F0, 0x800F9758, 0x800F9780)
        LAYER_PASS(1, 0x800F9790, 0x800F97F8, 0x800F9820)
        LAYER_PASS(2, 0x800F9830, 0x800F9898, 0x800F98C0)
        RUN(2);
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

#undef LAYER_PASS
#undef LAYER_PASS_STARTS

// tile_layer_columns (a0 record, a1 set A, a2 set B): the sixteen tails reset to their bare
// draw-mode packets, the context from the layer's scroll, then 21 columns of two runs each:
// the tiles down to the end of the current block, then the rest from the next block row.
// 40-byte frame: s0 (columns left) at +16, s1 (the first run's tiles) at +20, s2 (the
// second's) at +24, ra at +28.
GAME_ROUTINE(kTileLayerColumns, 72, label(0x800F98F4), not_taken(0x800F990C), label(0x800F997C), 0x800F99A0,
             0x800F99B8, not_taken(0x800F99DC))
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 3);
        RUN(2);
        r[T0] = 0;
    LABEL(0x800F98F4)
        STORE32(kTileDrawContext + kTileTailsA + 4 * r[T0], r[A1] + kDrawModePacketBytes * r[T0]);
        STORE32(kTileDrawContext + kTileTailsB + 4 * r[T0], r[A2] + kDrawModePacketBytes * r[T0]);
        RUN(4);
        r[T0] += 1;
        GOTO_IF(r[T0] < 8, 0x800F98F4);
    NOT_TAKEN(0x800F990C)
        r[V0] = LOAD16U(r[A0] + kLayerX);
        r[V1] = LOAD16U(r[A0] + kLayerY);
        STORE16(kTileDrawContext + kTileScrollX, r[V0]);
        STORE16(kTileDrawContext + kTileScrollY, r[V1]);
        RUN(2);
        STORE16(kTileDrawContext + kTileColumn, static_cast<u32>(static_cast<i32>(sext16(r[V0])) >> 4));
        RUN(2);
        STORE16(kTileDrawContext + kTileScreenX, 0u - (r[V0] & 15));
        RUN(3);
        r[T1] = (r[V1] >> 4) & 15;
        r[S1] = 16 - r[T1];
        r[S2] = r[T1];
        RUN(15);
        r[S0] = 21;
    LABEL(0x800F997C)
        r[V1] = LOAD16S(kTileDrawContext + kTileScrollY);
        RUN(2);
        STORE16(kTileDrawContext + kTileRow, static_cast<u32>(static_cast<i32>(r[V1]) >> 4));
        RUN(2);
        STORE16(kTileDrawContext + kTileScreenY, 0u - (r[V1] & 15));
        RUN(2);
        r[A0] = kTileDrawContext;
        r[A1] = r[S1];
        CALL(kTileColumnRun, 0x800F99A0);
    RESUME(0x800F99A0)
        r[V0] = LOAD16U(kTileDrawContext + kTileRow);
        RUN(1);
        STORE16(kTileDrawContext + kTileRow, r[V0] + r[S1]);
        RUN(3);
        r[A0] = kTileDrawContext;
        r[A1] = r[S2];
        CALL(kTileColumnRun, 0x800F99B8);
    RESUME(0x800F99B8)
        r[V0] = LOAD16U(kTileDrawContext + kTileColumn);
        RUN(1);
        STORE16(kTileDrawContext + kTileColumn, r[V0] + 1);
        r[V0] = LOAD16U(kTileDrawContext + kTileScreenX);
        RUN(1);
        STORE16(kTileDrawContext + kTileScreenX, r[V0] + 16);
        RUN(3);
        r[S0] -= 1;
        GOTO_IF(r[S0] != 0, 0x800F997C);
    NOT_TAKEN(0x800F99DC)
        CLOSE_FRAME(40, 3);
    ROUTINE_END
}

// tile_column_run (a0 context, a1 tiles): up to a1 tiles down one column of one block, each
// non-empty entry a sprite from the pool linked behind the tail of its slot's chain in set A
// or B; the screen y moves 16 down for every entry. 40-byte frame: s0 (the entry address) at
// +16, s1 (tiles left) at +20, s2 (the entry) at +24, s3 (the sprite) at +28, s4 (the
// context) at +32, ra at +36.
GAME_ROUTINE(kTileColumnRun, 116, label(0x800F9A70), not_taken(0x800F9A7C), 0x800F9A94, 0x800F9AA0, 0x800F9B90,
             label(0x800F9BA4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 5);
        r[T0] = LOAD16S(r[A0] + kTileColumn);
        r[T1] = LOAD16U(r[A0] + kTileRow);
        r[T2] = LOAD32(r[A0] + kTileMap);
        // Block columns are not wrapped (a column off the map reads the bytes beside it); block
        // rows wrap at 32.
        r[T3] = LOAD8U(r[T2] + 32 * ((r[T1] >> 4) & 31) + static_cast<u32>(static_cast<i32>(r[T0]) >> 4));
        RUN(19);
        r[S0] = kBlockStore + kBlockBytes * r[T3] + 2 * (16 * (r[T1] & 15) + (r[T0] & 15));
        r[S1] = r[A1];
        r[S4] = r[A0];
        GOTO_IF(r[S1] == 0, 0x800F9BA4);
    LABEL(0x800F9A70)
        r[S2] = LOAD16U(r[S0]);
        RUN(2);
        GOTO_IF(r[S2] == kTileEmpty, 0x800F9B90);
    NOT_TAKEN(0x800F9A7C)
        r[S3] = LOAD32(r[S4] + kTilePoolNext);
        RUN(1);
        STORE32(r[S4] + kTilePoolNext, r[S3] + kTileSpriteBytes);
        RUN(3);
        r[A0] = r[S3];
        CALL(kGpuSetTexturedSprite16, 0x800F9A94);
    RESUME(0x800F9A94)
        RUN(3);
        r[A0] = r[S3];
        r[A1] = (r[S2] & kTileSemiTransparent) != 0 ? 1 : 0;
        CALL(kGpuSetSemiTransparent, 0x800F9AA0);
    RESUME(0x800F9AA0)
        RUN(2);
        r[T0] = kTileDescTable + 4 * (r[S2] & kTileIndexMask);
        STORE8(r[S3] + 4, kSpriteGrey);
        STORE8(r[S3] + 5, kSpriteGrey);
        STORE8(r[S3] + 6, kSpriteGrey);
        r[V0] = LOAD16U(r[S4] + kTileScreenX);
        STORE16(r[S3] + 8, r[V0]);
        r[V0] = LOAD16U(r[S4] + kTileScreenY);
        STORE16(r[S3] + 10, r[V0]);
        r[V0] = LOAD8U(r[T0]);
        RUN(3);
        STORE8(r[S3] + 12, (r[V0] & 0x0F) << 4);
        STORE8(r[S3] + 13, r[V0] & 0xF0);
        r[V0] = LOAD8U(r[T0] + 2);
        r[V1] = LOAD16U(r[S4] + kTileClutBase);
        RUN(6);
        STORE16(r[S3] + 14, r[V1] + (r[V0] & 0x0F) + ((r[V0] & 0x30) << 2));
        r[V0] = LOAD8U(r[T0] + 1);
        RUN(30);
        r[T1] = r[S4] + ((r[S2] & kTileSetB) != 0 ? kTileTailsB : kTileTailsA) + 4 * (r[V0] & 7);
        r[A0] = LOAD32(r[T1]);
        STORE32(r[T1], r[S3]);
        RUN(3);
        r[A1] = r[S3];
        CALL(kGpuSetLink, 0x800F9B90);
    RESUME(0x800F9B90)
        r[V0] = LOAD16U(r[S4] + kTileScreenY);
        RUN(1);
        STORE16(r[S4] + kTileScreenY, r[V0] + 16);
        RUN(2);
        r[S0] += 32;
        r[S1] -= 1;
        GOTO_IF(r[S1] != 0, 0x800F9A70);
    LABEL(0x800F9BA4)
        CLOSE_FRAME(40, 5);
    ROUTINE_END
}

// One draw-mode packet of tile_draw_modes_init's pass over slot s0: layer k's set A or B of
// the current buffer, with the slot's page s1 + s0.
#define MODE_PACKET(k, set_b, resume)                                                                          \
        r[V1] = LOAD8S(kFrameIndex);                                                                           \
        RUN(16);                                                                                               \
        r[A0] = draw_mode_set(k, r[V1], set_b) + kDrawModePacketBytes * r[S0];                                 \
        r[A1] = 0;                                                                                             \
        r[A2] = 0;                                                                                             \
        r[A3] = r[S1] + r[S0];                                                                                 \
        CALL(kGpuDrawModeWindowPacket, resume);                                                                \
    RESUME(resume)

// tile_draw_modes_init: the buffer's pool started empty, then for each slot 0-7 its packets
// in layer 0 A, 0 B, 1 A, 1 B, 2 A, 2 B, with the page t + 0x18 + slot (t from the page table
// by the stage's variant). 32-byte frame: the fifth argument (no texture window) at +16, s0
// (the slot) at +20, s1 (t + 0x18) at +24, ra at +28.
GAME_ROUTINE(kTileDrawModesInit, 130, label(0x800F9C10), 0x800F9C54, 0x800F9C98, 0x800F9CDC, 0x800F9D20, 0x800F9D64,
             0x800F9DA8, not_taken(0x800F9DB8))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 20, r[S0]);
        STORE32(r[SP] + 24, r[S1]);
        STORE32(r[SP] + 28, r[RA]);
        r[V1] = LOAD8S(kFrameIndex);
        RUN(3);
        STORE32(kTileDrawContext + kTilePoolNext, kPrimPool + kPrimPoolBytes * r[V1]);
        r[V0] = LOAD8U(kTilePageVariant);
        RUN(2);
        r[V0] = LOAD8U(kTilePageTable + r[V0]);
        RUN(4);
        r[S1] = r[V0] + kTilePageFirst;
        r[S0] = 0;
        STORE32(r[SP] + 16, 0);
    LABEL(0x800F9C10)
        MODE_PACKET(0, false, 0x800F9C54)
        MODE_PACKET(0, true, 0x800F9C98)
        MODE_PACKET(1, false, 0x800F9CDC)
        MODE_PACKET(1, true, 0x800F9D20)
        MODE_PACKET(2, false, 0x800F9D64)
        MODE_PACKET(2, true, 0x800F9DA8)
        RUN(4);
        r[S0] += 1;
        GOTO_IF(r[S0] < 8, 0x800F9C10);
    NOT_TAKEN(0x800F9DB8)
        r[RA] = LOAD32(r[SP] + 28);
        r[S1] = LOAD32(r[SP] + 24);
        r[S0] = LOAD32(r[SP] + 20);
        RUN(3);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

#undef MODE_PACKET

// tile_chains_link (a0 context, a1 selector, a2 set A, a3 set B): for slot 0-7 the set-A chain
// (its packet to its tail) behind its entry, then the set-B chain behind its entry; a selector
// past 2 inserts nothing. 48-byte frame: s0 (the slot) at +16, s1 and s2 (the sets) at +20 and
// +24, s3 and s4 (the entries) at +28 and +32, s5 (the context) at +36, ra at +40.
GAME_ROUTINE(kTileChainsLink, 69, label(0x800F9E70), 0x800F9E90, 0x800F9EB0, label(0x800F9EBC))
{
    ROUTINE_BEGIN
        OPEN_FRAME(48, 6);
        RUN(32);
        r[V0] = r[A1] & 0xFF;
        r[S1] = r[A2];
        r[S2] = r[A3];
        r[S5] = r[A0];
        r[S0] = 0;
        r[S3] = r[V0] <= 2 ? kTileDepthEntries[r[V0]][0] : 0;
        r[S4] = r[V0] <= 2 ? kTileDepthEntries[r[V0]][1] : 0;
        GOTO_IF(r[V0] > 2, 0x800F9EBC);
    LABEL(0x800F9E70)
        r[T0] = LOAD32(kFrameCurrent);
        r[A2] = LOAD32(r[S5] + kTileTailsA + 4 * r[S0]);
        RUN(6);
        r[A0] = r[T0] + kFrameOrderingTable + 4 * r[S3];
        r[A1] = r[S1] + kDrawModePacketBytes * r[S0];
        CALL(kGpuLinkChain, 0x800F9E90);
    RESUME(0x800F9E90)
        r[T0] = LOAD32(kFrameCurrent);
        r[A2] = LOAD32(r[S5] + kTileTailsB + 4 * r[S0]);
        RUN(6);
        r[A0] = r[T0] + kFrameOrderingTable + 4 * r[S4];
        r[A1] = r[S2] + kDrawModePacketBytes * r[S0];
        CALL(kGpuLinkChain, 0x800F9EB0);
    RESUME(0x800F9EB0)
        RUN(3);
        r[S0] += 1;
        GOTO_IF(r[S0] < 8, 0x800F9E70);
    LABEL(0x800F9EBC)
        CLOSE_FRAME(48, 6);
    ROUTINE_END
}

// renderer_nop: returns at once.
GAME_ROUTINE(kRendererNop, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}
