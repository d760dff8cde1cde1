// The message window at the frame's end: the scroll offset stepped every frame, the text grid
// as one free-size sprite per glyph cell (8x8 and 16x16 glyphs, the scroll offset, glyphs cut
// at the window's top line), then the font's page packet; the frame as a shape's textured
// parts over an opaque flat box. Every packet goes to the head of entry 8, so the page packet
// linked after the glyphs is processed before them, and the box before the parts over it.
// A shape is cut at the 16 parts its area holds (a longer list would run into the next
// buffer's packets). The halfword copy of the range is called by nothing in the game.
#include "runtime/kit/translated_kit.h"
#include "translated_game/renderer_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kGlyphClut = 0x7800;
constexpr u32 kShapeClut = 0x7801;
constexpr u32 kLineBytes = 2 * kTextCells;

} // namespace

// 24-byte frame, ra at +0x10. The scroll steps whether or not the window is shown.
GAME_ROUTINE(kMessageLayerDraw, 28, 0x800FB118, not_taken(0x800FB128), 0x800FB140, not_taken(0x800FB150), 0x800FB164)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 0x10, r[RA]);
        RUN(3);
        r[A0] = kMessageWindow;
        r[A1] = kTextGrid;
        CALL(kMessageScrollStep, 0x800FB118);
    RESUME(0x800FB118)
        r[V0] = LOAD8S(kMessageWindow + kWindowShown);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FB140);
    NOT_TAKEN(0x800FB128)
        r[A2] = LOAD16S(kMessageWindow + kWindowX);
        r[A3] = LOAD16S(kMessageWindow + kWindowY);
        RUN(4);
        r[A0] = kMessageWindow;
        r[A1] = kTextGrid;
        CALL(kMessageTextDraw, 0x800FB140);
    RESUME(0x800FB140)
        r[V0] = LOAD8U(kMessageFrame + kFrameShown);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FB164);
    NOT_TAKEN(0x800FB150)
        r[A0] = LOAD8U(kMessageFrame + kFrameShape);
        r[A1] = LOAD16S(kMessageFrame + kFrameCentreX);
        r[A2] = LOAD16S(kMessageFrame + kFrameCentreY);
        RUN(2);
        CALL(kFrameShapeDraw, 0x800FB164);
    RESUME(0x800FB164)
        r[RA] = LOAD32(r[SP] + 0x10);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// s0 the part, s1 the next quad, s2 and s3 the centre, s4 the shape's entry. 40-byte frame:
// s0-s4 from +0x10, ra at +0x24.
GAME_ROUTINE(kFrameShapeDraw, 115, 0x800FB200, 0x800FB208, 0x800FB2C0, label(0x800FB2E8), 0x800FB300, 0x800FB354)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 0x10, r[S0]);
        STORE32(r[SP] + 0x14, r[S1]);
        STORE32(r[SP] + 0x18, r[S2]);
        STORE32(r[SP] + 0x1C, r[S3]);
        STORE32(r[SP] + 0x20, r[S4]);
        STORE32(r[SP] + 0x24, r[RA]);
        RUN(5);
        r[S2] = sext16(r[A1]);
        r[S3] = sext16(r[A2]);
        r[S4] = kShapeTable + 8 * (r[A0] & 0xFF);
        r[V0] = LOAD8S(kFrameIndex);
        r[S0] = LOAD32(r[S4]);
        RUN(4);
        r[S1] = kShapeQuadArea + kShapeQuadAreaBytes * r[V0];
        r[V0] = LOAD8U(r[S0] + 7);
        RUN(3);
        GOTO_IF(r[V0] == kSpriteListEnd, 0x800FB2E8);
    RESUME(0x800FB200)
        RUN(2);
        r[A0] = r[S1];
        CALL(kGpuSetFlatTexturedQuad, 0x800FB208);
    RESUME(0x800FB208)
        r[T0] = LOAD8U(r[S0] + 4);
        r[T1] = LOAD8U(r[S0] + 5);
        r[T2] = LOAD8U(r[S0] + 7);
        r[T3] = LOAD16S(r[S0] + 0);
        r[T4] = LOAD16S(r[S0] + 2);
        RUN(12);
        {
            const u32 px = sext16(r[S2] + r[T3]), py = sext16(r[S3] + r[T4]);
            const bool flip_x = (r[T2] & 0x40) != 0, flip_y = (r[T2] & 0x80) != 0;
            r[T5] = flip_x ? px + 16 : px;  // left
            r[T6] = flip_x ? px : px + 16;  // right
            r[T7] = flip_y ? py + 16 : py;  // top
            r[T8] = flip_y ? py : py + 16;  // bottom
            r[T0] = (r[T0] - (flip_x ? 1 : 0)) & 0xFF;
            r[T1] = (r[T1] - (flip_y ? 1 : 0)) & 0xFF;
        }
        STORE16(r[S1] + 0x08, r[T5]);
        STORE16(r[S1] + 0x18, r[T5]);
        STORE16(r[S1] + 0x10, r[T6]);
        STORE16(r[S1] + 0x20, r[T6]);
        STORE16(r[S1] + 0x0A, r[T7]);
        STORE16(r[S1] + 0x12, r[T7]);
        STORE16(r[S1] + 0x1A, r[T8]);
        STORE16(r[S1] + 0x22, r[T8]);
        RUN(2);
        STORE8(r[S1] + 0x0C, r[T0]);
        STORE8(r[S1] + 0x1C, r[T0]);
        STORE8(r[S1] + 0x14, r[T0] + 16);
        STORE8(r[S1] + 0x24, r[T0] + 16);
        STORE8(r[S1] + 0x0D, r[T1]);
        STORE8(r[S1] + 0x15, r[T1]);
        STORE8(r[S1] + 0x1D, r[T1] + 16);
        STORE8(r[S1] + 0x25, r[T1] + 16);
        PACKET_COLOUR(r[S1], 128);
        RUN(2);
        STORE16(r[S1] + 0x0E, kShapeClut);
        STORE16(r[S1] + 0x16, kHudPage);
        LINK_AT_ENTRY(kEntryOverlay, r[S1], 0x800FB2C0);
    // On while the list goes on and the buffer's 16 quads last.
    RESUME(0x800FB2C0)
        r[V0] = LOAD8S(kFrameIndex);
        RUN(2);
        r[S1] += kQuadBytes;
        r[S0] += kSpriteEntryBytes;
        r[V1] = LOAD8U(r[S0] + 7);
        RUN(6);
        GOTO_IF(r[V1] != kSpriteListEnd && r[S1] < kShapeQuadArea + kShapeQuadAreaBytes * (r[V0] + 1), 0x800FB200);
    LABEL(0x800FB2E8)
        r[V0] = LOAD8S(kFrameIndex);
        RUN(5);
        r[S1] = kShapeBoxSlot + kShapeBoxBytes * r[V0];
        r[A0] = r[S1];
        CALL(kGpuSetFlatQuad, 0x800FB300);
    RESUME(0x800FB300)
        r[T0] = LOAD16S(r[S4] + 4);
        r[T1] = LOAD16S(r[S4] + 6);
        PACKET_COLOUR(r[S1], 240);
        RUN(4);
        r[T0] = static_cast<u32>(static_cast<i32>(r[T0]) >> 1);
        r[T1] = static_cast<u32>(static_cast<i32>(r[T1]) >> 1);
        STORE16(r[S1] + 0x08, r[S2] - r[T0]);
        STORE16(r[S1] + 0x10, r[S2] - r[T0]);
        STORE16(r[S1] + 0x0C, r[S2] + r[T0]);
        STORE16(r[S1] + 0x14, r[S2] + r[T0]);
        STORE16(r[S1] + 0x0A, r[S3] - r[T1]);
        STORE16(r[S1] + 0x0E, r[S3] - r[T1]);
        STORE16(r[S1] + 0x12, r[S3] + r[T1]);
        STORE16(r[S1] + 0x16, r[S3] + r[T1]);
        LINK_AT_ENTRY(kEntryOverlay, r[S1], 0x800FB354);
    RESUME(0x800FB354)
        r[RA] = LOAD32(r[SP] + 0x24);
        r[S4] = LOAD32(r[SP] + 0x20);
        r[S3] = LOAD32(r[SP] + 0x1C);
        r[S2] = LOAD32(r[SP] + 0x18);
        r[S1] = LOAD32(r[SP] + 0x14);
        r[S0] = LOAD32(r[SP] + 0x10);
        RUN(2);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}
// s0 the window, s1 the grid, s2 the x origin, s3 the top line, s4 the next packet, s5 the
// line, s6 the cell, s7 the x cursor. 64-byte frame: the fifth argument at +0x10, s0-s7 from
// +0x18, ra at +0x38.
GAME_ROUTINE(kMessageTextDraw, 121, 0x800FB458, 0x800FB460, 0x800FB468, not_taken(0x800FB478), 0x800FB4BC, not_taken(0x800FB4CC),
             label(0x800FB4DC), not_taken(0x800FB4F8), not_taken(0x800FB508), not_taken(0x800FB514), label(0x800FB530), 0x800FB54C,
             label(0x800FB56C), not_taken(0x800FB578), 0x800FB5A0, 0x800FB5C0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 64;
        STORE32(r[SP] + 0x18, r[S0]);
        STORE32(r[SP] + 0x1C, r[S1]);
        STORE32(r[SP] + 0x20, r[S2]);
        STORE32(r[SP] + 0x24, r[S3]);
        STORE32(r[SP] + 0x28, r[S4]);
        STORE32(r[SP] + 0x2C, r[S5]);
        STORE32(r[SP] + 0x30, r[S6]);
        STORE32(r[SP] + 0x34, r[S7]);
        STORE32(r[SP] + 0x38, r[RA]);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = sext16(r[A2]);
        r[S3] = sext16(r[A3]);
        r[V0] = LOAD8S(kFrameIndex);
        RUN(5);
        r[S4] = kTextSpriteArea + kTextSpriteAreaBytes * r[V0];
        r[S5] = 0;
    RESUME(0x800FB458)
        RUN(2);
        r[S6] = 0;
        r[S7] = r[S2];
    // The header is written before the cell is looked at: a slot may get one and stay unlinked.
    RESUME(0x800FB460)
        RUN(2);
        r[A0] = r[S4];
        CALL(kGpuSetTexturedSprite, 0x800FB468);
    RESUME(0x800FB468)
        r[A1] = LOAD16U(r[S1] + kLineBytes * r[S5] + 2 * r[S6]);
        RUN(3);
        GOTO_IF(r[A1] == 0, 0x800FB56C);
    NOT_TAKEN(0x800FB478)
        RUN(5);
        r[T0] = (r[A1] >> 8) == 0 ? 8 : 16;
        r[T1] = (r[A1] >> 8) == 0 ? 0 : 8;
        STORE16(r[S4] + 16, r[T0]);
        STORE16(r[S4] + 18, r[T0]);
        STORE16(r[S4] + 8, r[S7]);
        RUN(3);
        STORE16(r[S4] + 10, r[S3] + 8 * r[S5] - r[T1]);
        r[V0] = LOAD8U(r[S0] + kWindowClut);
        RUN(1);
        STORE16(r[S4] + 14, kGlyphClut + r[V0]);
        RUN(2);
        r[A0] = r[S4];
        CALL(kGlyphUvSet, 0x800FB4BC);
    RESUME(0x800FB4BC)
        r[V0] = LOAD8S(r[S0] + kWindowScrollOn);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FB4DC);
    NOT_TAKEN(0x800FB4CC)
        r[T0] = LOAD16U(r[S4] + 10);
        r[V1] = LOAD8S(r[S0] + kWindowScroll);
        RUN(1);
        STORE16(r[S4] + 10, r[T0] + r[V1]);
    // Unless the glyph reaches below the top line, the line ends and the slot is used again.
    LABEL(0x800FB4DC)
        r[T0] = LOAD16S(r[S4] + 10);
        r[T1] = LOAD16U(r[S4] + 18);
        RUN(5);
        GOTO_IF(!(static_cast<i32>(r[S3]) < static_cast<i32>(r[T0] + r[T1])), 0x800FB56C);
    NOT_TAKEN(0x800FB4F8)
        r[V0] = LOAD8S(r[S0] + kWindowScrollOn);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FB530);
    NOT_TAKEN(0x800FB508)
        RUN(3);
        GOTO_IF(!(static_cast<i32>(r[T0]) < static_cast<i32>(r[S3])), 0x800FB530);
    // The part above the top line cut away: no clip at the other edges.
    NOT_TAKEN(0x800FB514)
        RUN(2);
        r[T2] = r[S3] - r[T0];
        STORE16(r[S4] + 18, r[T1] - r[T2]);
        STORE16(r[S4] + 10, r[S3]);
        r[V0] = LOAD8U(r[S4] + 13);
        RUN(1);
        STORE8(r[S4] + 13, r[V0] + r[T2]);
    LABEL(0x800FB530)
        PACKET_COLOUR(r[S4], 128);
        LINK_AT_ENTRY(kEntryOverlay, r[S4], 0x800FB54C);
    RESUME(0x800FB54C)
        r[V0] = LOAD16U(r[S1] + kLineBytes * r[S5] + 2 * r[S6]);
        RUN(7);
        r[S4] += kGlyphSpriteBytes;
        r[S7] = sext16(r[S7]) + ((r[V0] >> 8) == 0 ? 8 : 12);
        r[S6] += 1;
        GOTO_IF(r[S6] < kTextCells, 0x800FB460);
    LABEL(0x800FB56C)
        RUN(3);
        r[S5] += 1;
        GOTO_IF(r[S5] < kTextLines, 0x800FB458);
    // The font's page, linked after the glyphs so that it is processed before them.
    NOT_TAKEN(0x800FB578)
        PAGE_PACKET_AT_ENTRY_8(kTextDrawMode, kFontPage, 0x800FB5A0, 0x800FB5C0);
    RESUME(0x800FB5C0)
        r[RA] = LOAD32(r[SP] + 0x38);
        r[S7] = LOAD32(r[SP] + 0x34);
        r[S6] = LOAD32(r[SP] + 0x30);
        r[S5] = LOAD32(r[SP] + 0x2C);
        r[S4] = LOAD32(r[SP] + 0x28);
        r[S3] = LOAD32(r[SP] + 0x24);
        r[S2] = LOAD32(r[SP] + 0x20);
        r[S1] = LOAD32(r[SP] + 0x1C);
        r[S0] = LOAD32(r[SP] + 0x18);
        RUN(2);
        r[SP] += 64;
        RETURN();
    ROUTINE_END
}

// The 8x8 set: 32 a row from code 65, codes below wrapping to the end; the 16x16 set: 16 a
// row from v = 32, codes 0xE0-0xFF wrapping to v = 0.
GAME_ROUTINE(kGlyphUvSet, 18, not_taken(0x800FB688), label(0x800FB6AC))
{
    ROUTINE_BEGIN
        RUN(3);
        GOTO_IF((r[A1] & 0xFF00) != 0, 0x800FB6AC);
    NOT_TAKEN(0x800FB688)
        RUN(5);
        r[V0] = (r[A1] - 65) & 0xFF;
        STORE8(r[A0] + 12, (r[V0] & 31) * 8);
        RUN(1);
        STORE8(r[A0] + 13, (r[V0] & 0xE0) >> 2);
        RUN(1);
        RETURN();
    LABEL(0x800FB6AC)
        RUN(3);
        STORE8(r[A0] + 12, (r[A1] & 15) * 16);
        RUN(1);
        STORE8(r[A0] + 13, ((r[A1] & 0xF0) + 32) & 0xFF);
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kMessageScrollStep, 10, not_taken(0x800FB6D4), label(0x800FB6E4))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8S(r[A0] + kWindowScrollOn);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FB6E4);
    NOT_TAKEN(0x800FB6D4)
        r[V0] = LOAD8U(r[A0] + kWindowScroll);
        r[V1] = LOAD8U(r[A0] + kWindowScrollStep);
        RUN(1);
        STORE8(r[A0] + kWindowScroll, r[V0] + r[V1]);
    LABEL(0x800FB6E4)
        RUN(2);
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kHalfwordCopy, 12, 0x800FB6FC, label(0x800FB718))
{
    ROUTINE_BEGIN
        RUN(3);
        r[A2] &= 0xFFFF;
        GOTO_IF(r[A2] == 0, 0x800FB718);
    RESUME(0x800FB6FC)
        r[V0] = LOAD16U(r[A0]);
        RUN(1);
        STORE16(r[A1], r[V0]);
        RUN(4);
        r[A0] += 2;
        r[A1] += 2;
        r[A2] -= 1;
        GOTO_IF(r[A2] != 0, 0x800FB6FC);
    LABEL(0x800FB718)
        RUN(2);
        RETURN();
    ROUTINE_END
}

