// An object's sprite as 16x16 textured quads: one packet per piece of its frame, built in
// this buffer's half of `obj_quad_area` and linked into the ordering-table entry the caller
// names as one chain (a single packet by the one-packet insertion). The working values of a
// piece live in the scratchpad's `obj_draw_context`; only the frame's quad count there
// outlives a call. At 512 quads in a frame the loop stops: what the object built so far is
// still linked, and every later object of the frame gets nothing.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_steps.h"

using namespace kit;
using namespace game;

namespace {

// Packet n of the buffer being built.
constexpr u32 quad_at(u32 buffer, u32 n)
{
    return kObjQuadArea + buffer * kObjQuadAreaBytes + n * kObjQuadBytes;
}

// One axis of a piece: placed about the object's position when the object flips it, else
// offset from it; 16 pixels wide (17 with the adjustment below).
constexpr u32 near_edge(bool flipped, u32 screen, u32 offset)
{
    return flipped ? screen - offset - 1 - 15 : screen + offset;
}

} // namespace

// s0 the object, s1 the entry; across the piece loop t4 the palette attribute, t5 the palette
// base, t6 the piece count, t7 the pieces done. 32-byte frame: s0 +0x10, s1 +0x14, ra +0x18.
GAME_ROUTINE(kObjQuadBuild, 209, 0x800F91B8, not_taken(0x800F91C8), label(0x800F939C), not_taken(0x800F93AC),
             not_taken(0x800F93BC), 0x800F93C4, label(0x800F93CC), 0x800F93D0, not_taken(0x800F93F8), 0x800F9404)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 0x10, r[S0]);
        STORE32(r[SP] + 0x14, r[S1]);
        STORE32(r[SP] + 0x18, r[RA]);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1];
        // The object's screen position.
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        r[V1] = LOAD16U(kDrawViewX);
        RUN(1);
        STORE16(kDrawScreenX, r[V0] - r[V1]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        r[V1] = LOAD16U(kDrawViewY);
        RUN(1);
        STORE16(kDrawScreenY, r[V0] - r[V1]);
        // Its frame in its bank.
        r[V0] = LOAD8U(r[S0] + kObjAnimBank);
        RUN(3);
        r[V0] = LOAD32(kSpriteBankOffsets + r[V0] * 4);
        RUN(2);
        r[T1] = kSpriteBankData + r[V0];
        STORE32(kDrawFrameEntry, r[T1]);
        r[V1] = LOAD16U(r[S0] + kObjFrame);
        RUN(3);
        r[T2] = r[T1] + 4 * (r[V1] & 0x7FFF);
        STORE32(kDrawFrameEntry, r[T2]);
        r[V0] = LOAD16U(r[T2]);
        STORE16(kDrawPieceCount, r[V0]);
        r[V1] = LOAD16U(r[T2] + 2);
        RUN(1);
        STORE32(kDrawPiece, r[T1] + r[V1]);
        // The palette base, faded or not (the flags read once an object).
        r[T4] = LOAD8U(r[S0] + kObjPalette);
        RUN(5);
        r[T5] = (r[T4] & 0x0F) + ((r[T4] & 0x30) << 2);
        r[V0] = LOAD8U(kFadeFlags);
        RUN(4);
        r[T5] += (r[V0] & kFadeObjects) != 0 ? kObjClutFaded : kObjClut;
        // Where its first packet goes.
        STORE32(kDrawLastPacket, 0);
        r[V0] = LOAD16U(kDrawQuadCount);
        r[V1] = LOAD8S(kFrameIndex);
        RUN(6);
        r[T0] = quad_at(r[V1], r[V0]);
        STORE32(kDrawFirstPacket, r[T0]);
        r[T6] = LOAD16U(kDrawPieceCount);
        RUN(3);
        r[T7] = 0;
        GOTO_IF(r[T6] == 0, 0x800F939C);
    RESUME(0x800F91B8)
        r[V0] = LOAD16U(kDrawQuadCount);
        RUN(3);
        GOTO_IF(r[V0] >= kObjQuadMost, 0x800F939C);
    NOT_TAKEN(0x800F91C8)
        // The packet, the buffer read again for every piece.
        r[V1] = LOAD8S(kFrameIndex);
        RUN(6);
        r[T0] = quad_at(r[V1], r[V0]);
        STORE32(kDrawLastPacket, r[T0]);
        RUN(1);
        STORE8(r[T0] + 3, 9);
        RUN(1);
        STORE8(r[T0] + 7, 0x2C);
        // The piece's tile and its mirror: its own bits against the object's flips.
        r[T1] = LOAD32(kDrawPiece);
        r[T2] = LOAD16U(r[S0] + kObjVramSlot);
        r[T3] = LOAD16U(r[T1]);
        r[A2] = LOAD8U(r[S0] + kObjFlip);
        RUN(5);
        r[A3] = r[T2] + (r[T3] & kPieceTileMask);
        r[A1] = ((r[T3] >> 8) ^ r[A2]) & 0xFF;
        // The texture page: in 8-bit mode the slot's high byte, two pages a step of bits 8-9.
        RUN(8);
        r[V0] = (r[T4] & 0x80) != 0 ? ((((r[T2] >> 8) + ((r[T3] & 0x300) >> 7)) & 0xFF) | 0x80)
                                    : (r[A3] & 0xFFFF) >> 8;
        STORE16(r[T0] + 0x16, r[V0]);
        // The cell's texels.
        RUN(6);
        u32 ul = (r[A3] & 0x0F) * 16;
        u32 ur = (ul + 15) & 0xFF;
        u32 vt = r[A3] & 0xF0;
        u32 vb = vt + 15;
        STORE8(kDrawUl, ul);
        STORE8(kDrawUr, ur);
        STORE8(kDrawVt, vt);
        STORE8(kDrawVb, vb);
        // Placement by the object's flips alone.
        r[V0] = LOAD16S(kDrawScreenX);
        r[V1] = LOAD8S(r[T1] + 2);
        RUN(6);
        u32 x0 = near_edge((r[A2] & 0x40) != 0, r[V0], r[V1]);
        u32 x1 = x0 + 15;
        STORE16(kDrawX0, x0);
        STORE16(kDrawX1, x1);
        r[V0] = LOAD16S(kDrawScreenY);
        r[V1] = LOAD8S(r[T1] + 3);
        RUN(6);
        u32 y0 = near_edge((r[A2] & 0x80) != 0, r[V0], r[V1]);
        u32 y1 = y0 + 15;
        STORE16(kDrawY0, y0);
        STORE16(kDrawY1, y1);
        // Left-right: one texel and one pixel more, unless that crosses the page edge.
        RUN(7);
        const bool mirror_x = (r[A1] & 0x40) != 0;
        if (mirror_x ? ul != 0 : ur != 255) {
            if (mirror_x)
                ul -= 1;
            else
                ur += 1;
            x1 += 1;
        }
        const u32 left = mirror_x ? x1 : x0;
        const u32 right = mirror_x ? x0 : x1;
        STORE8(kDrawUl, ul);
        STORE8(kDrawUr, ur);
        STORE16(kDrawX1, x1);
        STORE16(r[T0] + 0x08, left);
        STORE16(r[T0] + 0x18, left);
        STORE16(r[T0] + 0x10, right);
        STORE16(r[T0] + 0x20, right);
        STORE8(r[T0] + 0x0C, ul);
        STORE8(r[T0] + 0x1C, ul);
        STORE8(r[T0] + 0x14, ur);
        STORE8(r[T0] + 0x24, ur);
        // Top-bottom, the same way.
        RUN(7);
        const bool mirror_y = (r[A1] & 0x80) != 0;
        if (mirror_y ? vt != 0 : vb != 255) {
            if (mirror_y)
                vt -= 1;
            else
                vb += 1;
            y1 += 1;
        }
        const u32 top = mirror_y ? y1 : y0;
        const u32 bottom = mirror_y ? y0 : y1;
        STORE8(kDrawVt, vt);
        STORE8(kDrawVb, vb);
        STORE16(kDrawY1, y1);
        STORE16(r[T0] + 0x0A, top);
        STORE16(r[T0] + 0x12, top);
        STORE16(r[T0] + 0x1A, bottom);
        STORE16(r[T0] + 0x22, bottom);
        STORE8(r[T0] + 0x0D, vt);
        STORE8(r[T0] + 0x15, vt);
        STORE8(r[T0] + 0x1D, vb);
        STORE8(r[T0] + 0x25, vb);
        // The palette: the fixed one for attribute 0, else the base and the piece's step.
        RUN(6);
        r[V0] = r[T4] == 0 ? kObjClut : r[T5] + ((r[T3] >> 11) & 3);
        STORE16(r[T0] + 0x0E, r[V0]);
        PACKET_COLOUR(r[T0], 128);
        RUN(1);
        STORE32(kDrawPiece, r[T1] + 4);
        r[V0] = LOAD16U(kDrawQuadCount);
        RUN(1);
        STORE16(kDrawQuadCount, r[V0] + 1);
        RUN(1);
        r[T7] += 1;
        r[T6] = LOAD16U(kDrawPieceCount);
        RUN(3);
        GOTO_IF(r[T7] < r[T6], 0x800F91B8);
    LABEL(0x800F939C)
        r[V0] = LOAD32(kDrawLastPacket);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800F9404);
    NOT_TAKEN(0x800F93AC)
        r[A1] = LOAD32(kDrawFirstPacket);
        RUN(3);
        GOTO_IF(r[A1] != r[V0], 0x800F93CC);
    NOT_TAKEN(0x800F93BC)
        RUN(2);
        r[A0] = r[S1];
        CALL(kGpuLinkPacket, 0x800F93C4);
    RESUME(0x800F93C4)
        RUN(2);
        GOTO(0x800F9404);
    // The chain: every packet but the last linked to the one 40 bytes on, its length kept.
    LABEL(0x800F93CC)
        RUN(1);
        r[T0] = r[A1];
    RESUME(0x800F93D0)
        r[V1] = LOAD32(r[T0]);
        RUN(5);
        r[V1] = (r[V1] & 0xFF000000) | ((r[T0] + kObjQuadBytes) & 0x00FFFFFF);
        STORE32(r[T0], r[V1]);
        RUN(3);
        r[T0] += kObjQuadBytes;
        GOTO_IF(r[T0] != r[V0], 0x800F93D0);
    NOT_TAKEN(0x800F93F8)
        RUN(3);
        r[A0] = r[S1];
        r[A2] = r[V0];
        CALL(kGpuLinkChain, 0x800F9404);
    RESUME(0x800F9404)
        r[RA] = LOAD32(r[SP] + 0x18);
        r[S1] = LOAD32(r[SP] + 0x14);
        r[S0] = LOAD32(r[SP] + 0x10);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}
