// The plane maps of the menu screens: up to three wrap-around maps of 32 x 32 cells, each cell
// naming its texture cell and palette, all of a plane on one texture page; each enabled plane
// covers the 320 x 256 screen with 16 x 16 sprites scrolled by its position, on one chain
// headed by the first set-A draw-mode packet of the tile layer with its number.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

// Layer k's set-A slot-0 packet for buffer b: the head of plane k's chain.
u32 plane_head(u32 k, u32 b)
{
    return kDrawModeArea0 + kDrawModeAreaStride * k + kDrawModeBuffer * b;
}

} // namespace

// One plane of plane_maps_draw, in 20 instructions (blocks at its start and s; next is the
// next plane's): the enable test (to the next
// plane when clear), then plane_map_draw with the plane's record, head, the scratchpad and map.
#define PLANE_PASS(k, s, next)                                                                                     \
        r[V0] = LOAD8U(kPlaneRecord0 + kPlaneRecordBytes * (k) + kPlaneEnable);                                \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] == 0, next);                                                                      \
    NOT_TAKEN(s)                                                                                     \
        r[V1] = LOAD8S(kFrameIndex);                                                                           \
        RUN(15);                                                                                               \
        r[A0] = kPlaneRecord0 + kPlaneRecordBytes * (k);                                                       \
        r[A1] = plane_head(k, r[V1]);                                                                          \
        r[A2] = kTileDrawContext;                                                                                      \
        r[A3] = kPlaneMaps[k];                                                                                 \
        CALL(kPlaneMapDraw, next);                                                                      \
    RESUME(next)

#define PLANE_PASS_STARTS(s, next) not_taken(s), next

// plane_maps_draw: layers 1 and 2's set-A slot-0 packets rebuilt on page 0x16, the buffer's
// pool started empty, then planes 0, 1 and 2. 32-byte frame: the fifth argument (no texture
// window) at +16, ra at +28.
GAME_ROUTINE(kPlaneMapsDraw, 89, 0x800F9F1C, 0x800F9F3C, label(0x800F9F54), PLANE_PASS_STARTS(0x800F9F64, 0x800F9FA4),
             PLANE_PASS_STARTS(0x800F9FB4, 0x800F9FF4), PLANE_PASS_STARTS(0x800FA004, 0x800FA044))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 16, 0);
        r[V1] = LOAD8S(kFrameIndex);
        RUN(8);
        r[A0] = plane_head(1, r[V1]);
        r[A1] = 0;
        r[A2] = 0;
        r[A3] = kPlanePage;
        CALL(kGpuDrawModeWindowPacket, 0x800F9F1C);
    RESUME(0x800F9F1C)
        r[V1] = LOAD8S(kFrameIndex);
        RUN(7);
        r[A0] = plane_head(2, r[V1]);
        r[A1] = 0;
        r[A2] = 0;
        r[A3] = kPlanePage;
        CALL(kGpuDrawModeWindowPacket, 0x800F9F3C);
    RESUME(0x800F9F3C)
        r[V1] = LOAD8S(kFrameIndex);
        RUN(4);
        STORE32(kTileDrawContext + kTilePoolNext, kPrimPool + kPrimPoolBytes * r[V1]);
    LABEL(0x800F9F54)
        PLANE_PASS(0, 0x800F9F64, 0x800F9FA4)
        PLANE_PASS(1, 0x800F9FB4, 0x800F9FF4)
        PLANE_PASS(2, 0x800FA004, 0x800FA044)
        r[RA] = LOAD32(r[SP] + 28);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

#undef PLANE_PASS
#undef PLANE_PASS_STARTS

// plane_map_draw (a0 record, a1 head, a2 scratchpad, a3 map): the head rebuilt on the plane's
// page, then rows while the screen y is at most 255 and in each row cells while the screen x
// is at most 319, the map wrapping every 32 cells both ways; a non-empty cell is an opaque
// sprite linked behind the chain's tail. The chain goes behind the selector's entry (none past
// 2), and the pool pointer is stored back either way. 56-byte frame: the fifth argument at
// +16, s0 (record), s1 (head), s2 (map), s3 (tail), s4 (pool), s5 (column), s6 (screen x), s7
// (map row) at +20..+48, ra at +52.
GAME_ROUTINE(kPlaneMapDraw, 160, 0x800FA09C, label(0x800FA0E0), not_taken(0x800FA0F0), label(0x800FA108),
             not_taken(0x800FA114), not_taken(0x800FA134), 0x800FA140, 0x800FA14C, 0x800FA1EC, label(0x800FA1F8),
             label(0x800FA220), not_taken(0x800FA258), 0x800FA2A0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 56;
        STORE32(r[SP] + 20, r[S0]);
        STORE32(r[SP] + 24, r[S1]);
        STORE32(r[SP] + 28, r[S2]);
        STORE32(r[SP] + 32, r[S3]);
        STORE32(r[SP] + 36, r[S4]);
        STORE32(r[SP] + 40, r[S5]);
        STORE32(r[SP] + 44, r[S6]);
        STORE32(r[SP] + 48, r[S7]);
        STORE32(r[SP] + 52, r[RA]);
        STORE32(r[SP] + 16, 0);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A3];
        r[V0] = LOAD8U(r[S0] + kPlaneTexPage);
        RUN(4);
        r[A0] = r[S1];
        r[A1] = 0;
        r[A2] = 0;
        r[A3] = r[V0];
        CALL(kGpuDrawModeWindowPacket, 0x800FA09C);
    RESUME(0x800FA09C)
        r[V0] = LOAD16U(r[S0] + kPlaneScrollX);
        r[V1] = LOAD16U(r[S0] + kPlaneScrollY);
        STORE16(kTileDrawContext + kTileScreenX, 0u - (r[V0] & 15));
        STORE16(kTileDrawContext + kTileScreenY, 0u - (r[V1] & 15));
        STORE16(kTileDrawContext + kTileColumn, (r[V0] >> 4) & 31);
        STORE16(kTileDrawContext + kTileRow, (r[V1] >> 4) & 31);
        r[S4] = LOAD32(kTileDrawContext + kTilePoolNext);
        RUN(10);
        r[S3] = r[S1];
    LABEL(0x800FA0E0)
        r[V0] = LOAD16S(kTileDrawContext + kTileScreenY);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) > 255, 0x800FA220);
    NOT_TAKEN(0x800FA0F0)
        r[S5] = LOAD16U(kTileDrawContext + kTileColumn);
        r[S6] = LOAD16S(kTileDrawContext + kTileScreenX);
        r[V0] = LOAD16U(kTileDrawContext + kTileRow);
        RUN(3);
        r[S7] = r[V0] & 31;
    LABEL(0x800FA108)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[S6]) > 319, 0x800FA1F8);
    NOT_TAKEN(0x800FA114)
        RUN(5);
        r[T0] = r[S2] + 2 * (32 * r[S7] + (r[S5] & 31));
        r[V0] = LOAD8U(r[T0]);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800FA1EC);
    NOT_TAKEN(0x800FA134)
        RUN(3);
        r[S4] += kTileSpriteBytes;
        r[A0] = r[S4] - kTileSpriteBytes;
        CALL(kGpuSetTexturedSprite16, 0x800FA140);
    RESUME(0x800FA140)
        RUN(3);
        r[A0] = r[S4] - kTileSpriteBytes;
        r[A1] = 0;
        CALL(kGpuSetSemiTransparent, 0x800FA14C);
    RESUME(0x800FA14C)
        r[T1] = r[S4] - kTileSpriteBytes;
        STORE8(r[T1] + 4, kSpriteGrey);
        STORE8(r[T1] + 5, kSpriteGrey);
        STORE8(r[T1] + 6, kSpriteGrey);
        r[V0] = LOAD16S(kTileDrawContext + kTileScreenY);
        STORE16(r[T1] + 8, r[S6]);
        STORE16(r[T1] + 10, r[V0]);
        RUN(5);
        r[T0] = r[S2] + 2 * (32 * r[S7] + (r[S5] & 31));
        r[V0] = LOAD8U(r[T0]);
        RUN(3);
        STORE8(r[T1] + 12, (r[V0] & 0x0F) << 4);
        STORE8(r[T1] + 13, r[V0] & 0xF0);
        r[V0] = LOAD8U(r[T0] + 1);
        RUN(4);
        STORE16(r[T1] + 14, kClutUnfaded + (r[V0] & 0x0F) + ((r[V0] & 0x30) << 2));
        RUN(17);
        r[A0] = r[S3];
        r[A1] = r[T1];
        r[S3] = r[T1];
        CALL(kGpuSetLink, 0x800FA1EC);
    RESUME(0x800FA1EC)
        RUN(3);
        r[S6] += 16;
        r[S5] += 1;
        GOTO(0x800FA108);
    LABEL(0x800FA1F8)
        r[V0] = LOAD16U(kTileDrawContext + kTileRow);
        RUN(1);
        STORE16(kTileDrawContext + kTileRow, r[V0] + 1);
        r[V0] = LOAD16U(kTileDrawContext + kTileScreenY);
        RUN(1);
        STORE16(kTileDrawContext + kTileScreenY, r[V0] + 16);
        RUN(4);
        GOTO(0x800FA0E0);
    LABEL(0x800FA220)
        r[V0] = LOAD8U(r[S0] + kPlaneDepth);
        RUN(13);
        GOTO_IF(r[V0] > 2, 0x800FA2A0);
    NOT_TAKEN(0x800FA258)
        r[T0] = LOAD32(kFrameCurrent);
        RUN(17);
        r[A0] = r[T0] + kFrameOrderingTable + 4 * kPlaneDepthEntries[r[V0]];
        r[A1] = r[S1];
        r[A2] = r[S3];
        CALL(kGpuLinkChain, 0x800FA2A0);
    RESUME(0x800FA2A0)
        STORE32(kTileDrawContext + kTilePoolNext, r[S4]);
        r[RA] = LOAD32(r[SP] + 52);
        r[S7] = LOAD32(r[SP] + 48);
        r[S6] = LOAD32(r[SP] + 44);
        r[S5] = LOAD32(r[SP] + 40);
        r[S4] = LOAD32(r[SP] + 36);
        r[S3] = LOAD32(r[SP] + 32);
        r[S2] = LOAD32(r[SP] + 28);
        r[S1] = LOAD32(r[SP] + 24);
        r[S0] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 56;
        RETURN();
    ROUTINE_END
}
