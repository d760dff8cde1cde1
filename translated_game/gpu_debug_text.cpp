// The GPU library's debug text: images and colour tables uploaded to VRAM (their
// texture-page and CLUT words returned), the 8 x 8 font loaded, and up to eight text
// streams opened (an area, a background packet, a draw-mode packet heading a chain of glyph
// sprites built once), selected (which also points the library's print routine at the
// formatted print into the stream) and flushed: the buffered characters become sprites, with
// spaces, tabs, line breaks, colour sequences and wrapping at the area's edge, and the chain
// is handed to the queue.
//
// The library's routines lie back to back, each range running to the next routine's entry;
// where a description's steps account for fewer instructions than that, the rest are charged
// with a block every call of the routine runs once.
#include "runtime/core/translated_kit.h"
#include "translated_game/gpu_steps.h"
#include "translated_game/kernel_call_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The upload's width in 16-bit units of an image `pixels` wide: a quarter at 4 bits, a half
// at 8, the pixels themselves at 15 bits. The colour modes above 2 (which the library does
// not support) take the pixel width as 15-bit direct colour does, rather than whatever the
// frame's word held.
constexpr u32 upload_width(u32 mode, u32 pixels)
{
    const i32 w = static_cast<i32>(pixels);
    return static_cast<u32>(mode == 0 ? w / 4 : mode == 1 ? w / 2 : w);
}

// A glyph's cell: lower case takes the upper-case cells; u in bits 0-7, v in bits 8-15.
constexpr u32 glyph_cell(u32 c)
{
    const i32 index = static_cast<i32>(c) - (c >= 0x61 && c <= 0x7A ? 0x40 : 0x20);
    const i32 row = index / 16;
    const i32 column = index - 16 * row;
    return (static_cast<u32>(column * 8) & 0xFF) | (static_cast<u32>(row * 8) & 0xFF) << 8;
}

// A colour sequence's digit: (digit - '0') x 16, cut to 8 bits.
constexpr u32 colour_digit(u32 c)
{
    return ((c - 0x30) * 16) & 0xFF;
}

constexpr u32 kNeutralColour = 0x808080;

} // namespace

// Image upload: a0 data, a1 colour mode, a2 semi-transparency mode, a3 x, sp+16 y, sp+20
// width in pixels, sp+24 height; the rectangle built in the frame and loaded, then v0 = its
// texture-page word (16 bits).
GAME_ROUTINE(kGpuUploadImage, 59, 0x800D2264, 0x800D2278)
{
    ROUTINE_BEGIN
        GPU_FRAME(48, 24, 4);
        RUN(3);
        r[S0] = r[A1];
        r[S1] = r[A2];
        r[S2] = r[A3];
        r[S3] = LOAD32(r[SP] + 64);
        r[V0] = LOAD32(r[SP] + 72);
        STORE16(r[SP] + 16 + kRectX, r[S2]);
        STORE16(r[SP] + 16 + kRectY, r[S3]);
        STORE16(r[SP] + 16 + kRectHeight, r[V0]);
        r[V1] = LOAD32(r[SP] + 68);
        RUN(26);
        r[V1] = upload_width(r[S0], r[V1]);
        STORE16(r[SP] + 16 + kRectWidth, r[V1]);
        RUN(4);
        r[A1] = r[A0];
        r[A0] = r[SP] + 16;
        CALL(kGpuLoadImage, 0x800D2264);
    RESUME(0x800D2264)
        RUN(5);
        r[A0] = r[S0];
        r[A1] = r[S1];
        r[A2] = r[S2];
        r[A3] = r[S3];
        CALL(kGpuTexturePage, 0x800D2278);
    RESUME(0x800D2278)
        RUN(1);
        r[V0] &= 0xFFFF;
        GPU_FRAME_RETURN(48, 24, 4);
    ROUTINE_END
}

// Colour-table upload: a0 colours, a1 x, a2 y; the rectangle {x, y, `entries`, 1} loaded,
// then v0 = its CLUT word (16 bits).
#define CLUT_UPLOAD(entry, loaded, worded, entries)                                                        \
    GAME_ROUTINE(entry, 26, loaded, worded)                                                                \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            GPU_FRAME(40, 24, 2);                                                                          \
            RUN(2);                                                                                        \
            r[S0] = r[A1];                                                                                 \
            r[S1] = r[A2];                                                                                 \
            STORE16(r[SP] + 16 + kRectX, r[A1]);                                                           \
            STORE16(r[SP] + 16 + kRectY, r[A2]);                                                           \
            RUN(1);                                                                                        \
            STORE16(r[SP] + 16 + kRectWidth, entries);                                                     \
            RUN(1);                                                                                        \
            STORE16(r[SP] + 16 + kRectHeight, 1);                                                          \
            RUN(5);                                                                                        \
            r[A1] = r[A0];                                                                                 \
            r[A0] = r[SP] + 16;                                                                            \
            CALL(kGpuLoadImage, loaded);                                                                   \
        RESUME(loaded)                                                                                     \
            RUN(3);                                                                                        \
            r[A0] = r[S0];                                                                                 \
            r[A1] = r[S1];                                                                                 \
            CALL(kGpuClut, worded);                                                                        \
        RESUME(worded)                                                                                     \
            RUN(1);                                                                                        \
            r[V0] &= 0xFFFF;                                                                               \
            GPU_FRAME_RETURN(40, 24, 2);                                                                   \
        ROUTINE_END                                                                                        \
    }
CLUT_UPLOAD(kGpuUploadClut256, 0x800D22DC, 0x800D22E8, 256)
CLUT_UPLOAD(kGpuUploadClut16, 0x800D2344, 0x800D2350, 16)

// Select: 0 <= a0 <= the number of streams (signed) selects stream a0 and points the print
// routine at the formatted print into the streams; any other a0 changes nothing.
GAME_ROUTINE(kGpuStreamSelect, 16, not_taken(0x800D2484), not_taken(0x800D2490), label(0x800D24AC))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(kTextStreamCount);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[A0]) < 0, 0x800D24AC);
    NOT_TAKEN(0x800D2484)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[A0]) > static_cast<i32>(r[V0]), 0x800D24AC);
    NOT_TAKEN(0x800D2490)
        RUN(1);
        STORE32(kTextStreamSelected, r[A0]);
        RUN(4);
        STORE32(kGpuDebugPrint, kGpuPrint);
    LABEL(0x800D24AC)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Font load: a0 x, a1 y. Its 16 colours 128 lines below, then its 128 x 32 4-bit image (the
// CLUT and texture-page words kept); every stream is gone.
GAME_ROUTINE(kGpuFontLoad, 41, 0x800D24F0, 0x800D2524, 0x800D2544)
{
    ROUTINE_BEGIN
        GPU_FRAME(40, 28, 2);
        RUN(11);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[A0] = kDebugFontClutData;
        r[A1] = r[S0];
        r[A2] = r[S1] + kFontClutLine;
        CALL(kGpuUploadClut16, 0x800D24F0);
    RESUME(0x800D24F0)
        RUN(1);
        STORE16(kDebugFontClut, r[V0]);
        STORE32(r[SP] + 16, r[S1]);
        RUN(1);
        STORE32(r[SP] + 20, kFontWidth);
        RUN(1);
        STORE32(r[SP] + 24, kFontHeight);
        RUN(6);
        r[A0] = kDebugFontImage;
        r[A1] = 0;
        r[A2] = 0;
        r[A3] = r[S0];
        CALL(kGpuUploadImage, 0x800D2524);
    RESUME(0x800D2524)
        RUN(1);
        STORE16(kDebugFontTpage, r[V0]);
        STORE32(kTextStreamCount, 0);
        RUN(5);
        r[A0] = kTextStreamTable;
        r[A1] = 0;
        r[A2] = kTextStreams * kTextStreamBytes;
        CALL(kMemsetStub, 0x800D2544);
    RESUME(0x800D2544)
        GPU_FRAME_RETURN(40, 28, 2);
    ROUTINE_END
}

// Open: a0 x, a1 y, a2 width, a3 height (s1-s4), sp+16 background mode (s5), sp+20 capacity
// (s6); the record in s0. The capacity is cut to what the pool has left; the draw-mode
// packet for the font's page, the background (black; semi-transparent for mode 2) and every
// sprite's header and CLUT word are built here. v0 = the stream's number, or -1 when eight
// are open.
GAME_ROUTINE(kGpuStreamOpen, 174, not_taken(0x800D2694), not_taken(0x800D269C), label(0x800D26A4),
             not_taken(0x800D26D4), label(0x800D26DC), 0x800D2714, not_taken(0x800D271C), 0x800D2724, 0x800D2744,
             not_taken(0x800D278C), label(0x800D27A0), 0x800D27A8, label(0x800D27C4), label(0x800D27E4),
             label(0x800D27E8))
{
    ROUTINE_BEGIN
        GPU_FRAME(64, 32, 7);
        RUN(63);
        r[S1] = r[A0];
        r[S2] = r[A1];
        r[S3] = r[A2];
        r[S4] = r[A3];
        r[S5] = LOAD32(r[SP] + 80);
        r[S6] = LOAD32(r[SP] + 84);
        RUN(1);
        r[V0] = LOAD32(kTextStreamCount);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= static_cast<i32>(kTextStreams), 0x800D27E4);
    NOT_TAKEN(0x800D2694)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800D26A4);
    NOT_TAKEN(0x800D269C)
        RUN(1);
        STORE32(kTextCharUsed, 0);
    LABEL(0x800D26A4)
        r[V0] = LOAD32(kTextStreamCount);
        RUN(5);
        r[S0] = gpu_stream_record(r[V0]);
        STORE32(r[S0] + kStreamNoWrap, r[S3] == 0 ? 1 : 0);
        r[V0] = LOAD32(kTextCharUsed);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[V0] + r[S6]) <= static_cast<i32>(kTextPoolChars), 0x800D26DC);
    NOT_TAKEN(0x800D26D4)
        RUN(2);
        r[S6] = kTextPoolChars - r[V0];
    LABEL(0x800D26DC)
        STORE16(r[SP] + 24 + kRectX, 0);
        STORE16(r[SP] + 24 + kRectY, 0);
        RUN(1);
        STORE16(r[SP] + 24 + kRectWidth, 256);
        STORE16(r[SP] + 24 + kRectHeight, 256);
        RUN(1);
        STORE32(r[SP] + 16, r[SP] + 24);
        RUN(1);
        r[A3] = LOAD16U(kDebugFontTpage);
        RUN(5);
        r[A0] = r[S0] + kStreamDrawMode;
        r[A1] = 0;
        r[A2] = 0;
        CALL(kGpuDrawModeWindowPacket, 0x800D2714);
    RESUME(0x800D2714)
        RUN(2);
        GOTO_IF(r[S5] == 0, 0x800D2744);
    NOT_TAKEN(0x800D271C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kGpuSetRectangle, 0x800D2724);
    RESUME(0x800D2724)
        STORE8(r[S0] + 4, 0);
        STORE8(r[S0] + 5, 0);
        STORE8(r[S0] + 6, 0);
        RUN(5);
        r[A0] = r[S0];
        r[A1] = r[S5] == 2 ? 1 : 0;
        CALL(kGpuSetSemiTransparent, 0x800D2744);
    RESUME(0x800D2744)
        STORE16(r[S0] + kStreamX, r[S1]);
        STORE16(r[S0] + kStreamY, r[S2]);
        STORE16(r[S0] + kStreamWidth, r[S3]);
        STORE16(r[S0] + kStreamHeight, r[S4]);
        STORE32(r[S0] + kStreamCapacity, r[S6]);
        STORE32(r[S0] + kStreamCount, 0);
        r[V0] = LOAD32(kTextCharUsed);
        RUN(3);
        STORE32(r[S0] + kStreamBuffer, kTextCharPool + r[V0]);
        RUN(4);
        STORE32(r[S0] + kStreamSprites, kTextSpritePool + kTextSpriteBytes * r[V0]);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[S6]) <= 0, 0x800D27C4);
    NOT_TAKEN(0x800D278C)
        r[V0] = LOAD32(r[S0] + kStreamBuffer);
        STORE8(r[V0], 0);
        r[S1] = LOAD32(r[S0] + kStreamSprites);
        RUN(2);
        r[S2] = r[S6];
    LABEL(0x800D27A0)
        RUN(2);
        r[A0] = r[S1];
        CALL(kGpuSetTexturedSprite8, 0x800D27A8);
    RESUME(0x800D27A8)
        RUN(1);
        r[V0] = LOAD16U(kDebugFontClut);
        STORE16(r[S1] + kSpriteClut, r[V0]);
        RUN(4);
        r[S1] += kTextSpriteBytes;
        r[S2] -= 1;
        GOTO_IF(r[S2] != 0, 0x800D27A0);
    LABEL(0x800D27C4)
        r[V0] = LOAD32(kTextCharUsed);
        RUN(1);
        STORE32(kTextCharUsed, r[V0] + r[S6]);
        r[V0] = LOAD32(kTextStreamCount);
        RUN(1);
        STORE32(kTextStreamCount, r[V0] + 1);
        RUN(2);
        GOTO(0x800D27E8);
    LABEL(0x800D27E4)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    LABEL(0x800D27E8)
        GPU_FRAME_RETURN(64, 32, 7);
    ROUTINE_END
}

// Flush: a0 an open stream's number, else the selected stream (0 when it is not open). The
// record in s0; the pen in s1 (x) and s2 (y), the read position in s3, the units left in
// s4, the next sprite in s5, the colour in s6 (red in the low byte), the widest line in s7,
// the right edge at sp+16 and the bottom at sp+20. v0 = the draw-mode packet (record + 16).
GAME_ROUTINE(kGpuStreamFlush, 201, not_taken(0x800D284C), label(0x800D2864), label(0x800D288C), 0x800D2924,
             not_taken(0x800D2930), not_taken(0x800D2938), not_taken(0x800D2944), not_taken(0x800D2950),
             not_taken(0x800D295C), not_taken(0x800D2968), 0x800D29C0, label(0x800D29C8), not_taken(0x800D29D4),
             label(0x800D29E0), label(0x800D2A00), label(0x800D2A10), label(0x800D2A18), label(0x800D2A20),
             not_taken(0x800D2A2C), not_taken(0x800D2A38), not_taken(0x800D2A44), not_taken(0x800D2A50),
             not_taken(0x800D2A5C), label(0x800D2A88), label(0x800D2A90), not_taken(0x800D2A9C), 0x800D2AA8,
             not_taken(0x800D2AB4), label(0x800D2ADC), 0x800D2AE4, not_taken(0x800D2AF4), label(0x800D2AFC),
             label(0x800D2B04), label(0x800D2B08))
{
    ROUTINE_BEGIN
        GPU_FRAME(64, 24, 8);
        RUN(1);
        r[V0] = LOAD32(kTextStreamCount);
        RUN(3);
        GOTO_IF(!(r[A0] < r[V0]), 0x800D2864);
    NOT_TAKEN(0x800D284C)
        RUN(4);
        r[S0] = gpu_stream_record(r[A0]);
        RUN(2);
        GOTO(0x800D288C);
    LABEL(0x800D2864)
        RUN(1);
        r[V0] = LOAD32(kTextStreamSelected);
        RUN(4);
        r[S0] = gpu_stream_record(r[V0]);
        r[V1] = LOAD32(r[S0] + kStreamBuffer);
        RUN(3);
        r[V0] = 0;
        GOTO_IF(r[V1] == 0, 0x800D2B04);
    LABEL(0x800D288C)
        r[S1] = LOAD16S(r[S0] + kStreamX);
        r[S2] = LOAD16S(r[S0] + kStreamY);
        r[V0] = LOAD16S(r[S0] + kStreamWidth);
        r[V1] = LOAD16S(r[S0] + kStreamHeight);
        RUN(2);
        STORE32(r[SP] + 16, r[S1] + r[V0]);
        RUN(1);
        STORE32(r[SP] + 20, r[S2] + r[V1]);
        RUN(23);
        r[S6] = kNeutralColour;
        RUN(1);
        r[S7] = 0;
        r[S4] = LOAD32(r[S0] + kStreamCapacity);
        r[S5] = LOAD32(r[S0] + kStreamSprites);
        r[S3] = LOAD32(r[S0] + kStreamBuffer);
        RUN(2);
        r[A0] = r[S0] + kStreamDrawMode;
        CALL(kGpuEndPacket, 0x800D2924);
    RESUME(0x800D2924)
        r[V0] = LOAD8U(r[S3]);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800D2A90);
    NOT_TAKEN(0x800D2930)
        RUN(2);
        GOTO_IF(r[S4] == 0, 0x800D2A90);
    NOT_TAKEN(0x800D2938)
        RUN(3);
        GOTO_IF(r[V0] == 0x20, 0x800D2A10);
    NOT_TAKEN(0x800D2944)
        RUN(3);
        GOTO_IF(r[V0] == 0x09, 0x800D2A18);
    NOT_TAKEN(0x800D2950)
        RUN(3);
        GOTO_IF(r[V0] == 0x0A, 0x800D29E0);
    NOT_TAKEN(0x800D295C)
        RUN(3);
        GOTO_IF(r[V0] == 0x7E, 0x800D2A20);
    NOT_TAKEN(0x800D2968)
        RUN(12);
        r[T0] = glyph_cell(r[V0]);
        STORE8(r[S5] + kSpriteU, r[T0]);
        STORE8(r[S5] + kSpriteV, r[T0] >> 8);
        STORE16(r[S5] + kSpriteX, r[S1]);
        STORE16(r[S5] + kSpriteY, r[S2]);
        STORE8(r[S5] + 4, r[S6]);
        STORE8(r[S5] + 5, r[S6] >> 8);
        STORE8(r[S5] + 6, r[S6] >> 16);
        RUN(3);
        r[A0] = r[S0] + kStreamDrawMode;
        r[A1] = r[S5];
        CALL(kGpuLinkPacket, 0x800D29C0);
    RESUME(0x800D29C0)
        RUN(2);
        r[S5] += kTextSpriteBytes;
        r[S1] += kFontCell;
    LABEL(0x800D29C8)
        r[V0] = LOAD32(r[SP] + 16);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[S1]) < static_cast<i32>(r[V0]), 0x800D2A00);
    NOT_TAKEN(0x800D29D4)
        r[V0] = LOAD32(r[S0] + kStreamNoWrap);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800D2A00);
    LABEL(0x800D29E0)
        RUN(3);
        r[S7] = static_cast<i32>(r[S1]) > static_cast<i32>(r[S7]) ? r[S1] : r[S7];
        r[S1] = LOAD16S(r[S0] + kStreamX);
        RUN(1);
        r[S2] += kFontCell;
        r[V0] = LOAD32(r[SP] + 20);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[S2]) >= static_cast<i32>(r[V0]), 0x800D2A90);
    LABEL(0x800D2A00)
        RUN(4);
        r[S3] += 1;
        r[S4] -= 1;
        GOTO(0x800D2924);
    LABEL(0x800D2A10)
        RUN(2);
        r[S1] += kFontCell;
        GOTO(0x800D29C8);
    LABEL(0x800D2A18)
        RUN(2);
        r[S1] += 4 * kFontCell;
        GOTO(0x800D29C8);
    LABEL(0x800D2A20)
        r[T2] = LOAD8U(r[S3] + 1);
        RUN(2);
        GOTO_IF(r[T2] == 0, 0x800D2A90);
    NOT_TAKEN(0x800D2A2C)
        RUN(3);
        GOTO_IF(r[T2] != 0x63, 0x800D2A88);
    NOT_TAKEN(0x800D2A38)
        r[T2] = LOAD8U(r[S3] + 2);
        RUN(2);
        GOTO_IF(r[T2] == 0, 0x800D2A90);
    NOT_TAKEN(0x800D2A44)
        r[T3] = LOAD8U(r[S3] + 3);
        RUN(2);
        GOTO_IF(r[T3] == 0, 0x800D2A90);
    NOT_TAKEN(0x800D2A50)
        r[T4] = LOAD8U(r[S3] + 4);
        RUN(2);
        GOTO_IF(r[T4] == 0, 0x800D2A90);
    NOT_TAKEN(0x800D2A5C)
        RUN(9);
        r[S6] = colour_digit(r[T2]) | colour_digit(r[T3]) << 8 | colour_digit(r[T4]) << 16;
        RUN(2);
        r[S3] += 4;
        GOTO(0x800D2A00);
    LABEL(0x800D2A88)
        RUN(2);
        r[S3] += 1;
        GOTO(0x800D2A00);
    LABEL(0x800D2A90)
        r[V0] = LOAD8U(r[S0] + kStreamBackgroundCode);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800D2ADC);
    NOT_TAKEN(0x800D2A9C)
        RUN(3);
        r[A0] = r[S0] + kStreamDrawMode;
        r[A1] = r[S0];
        CALL(kGpuLinkPacket, 0x800D2AA8);
    RESUME(0x800D2AA8)
        r[V0] = LOAD32(r[S0] + kStreamNoWrap);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800D2ADC);
    NOT_TAKEN(0x800D2AB4)
        RUN(3);
        r[S7] = static_cast<i32>(r[S1]) > static_cast<i32>(r[S7]) ? r[S1] : r[S7];
        r[V0] = LOAD16S(r[S0] + kStreamX);
        RUN(1);
        STORE16(r[S0] + kStreamWidth, r[S7] - r[V0]);
        r[V1] = LOAD16S(r[S0] + kStreamY);
        RUN(2);
        STORE16(r[S0] + kStreamHeight, r[S2] - r[V1] + kFontCell);
    LABEL(0x800D2ADC)
        RUN(2);
        r[A0] = r[S0] + kStreamDrawMode;
        CALL(kGpuDrawChain, 0x800D2AE4);
    RESUME(0x800D2AE4)
        STORE32(r[S0] + kStreamCount, 0);
        r[V0] = LOAD32(r[S0] + kStreamCapacity);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) <= 0, 0x800D2AFC);
    NOT_TAKEN(0x800D2AF4)
        r[V0] = LOAD32(r[S0] + kStreamBuffer);
        STORE8(r[V0], 0);
    LABEL(0x800D2AFC)
        RUN(2);
        r[V0] = r[S0] + kStreamDrawMode;
        GOTO(0x800D2B08);
    LABEL(0x800D2B04)
        RUN(1);
        r[V0] = 0;
    LABEL(0x800D2B08)
        GPU_FRAME_RETURN(64, 24, 8);
    ROUTINE_END
}
