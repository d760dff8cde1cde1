// The message window: the text grid's glyphs (both sizes, the scroll offset stepped each frame,
// the cut at the top line, a 0 cell or an invisible glyph ending its line), the font's page
// packet, the frame's shape over its box at several sizes and mirrors, drawn by the software
// renderer against the tests' own picture; the glyph coordinates, the scroll step, the
// halfword copy, the 16-part cut of a shape, the cycles of a glyph and the resume points.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gpu_machine.h"
#include "tests/translated_game/gpu_oracle.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/sprite_scene.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/renderer_addresses.h"

namespace {

using namespace gametest;
using namespace gametest::sprites;
using namespace game;

// The page's place decides its number in the page packet: 448 / 64 = 7, plus 16 for the lower half
// at y 256, gives the 0x17 checked below.
constexpr u32 kFontX = 448, kFontY = 256;
constexpr u32 kPartLists = 0x80172000;  // shape s's parts at +0x100 s
// Not 0, so a pixel left alone differs from both a drawn colour of 0 and blank memory, and painted
// pixels can be counted.
constexpr u16 kBackground = 0x14A5;

u8 font_texel(u32 u, u32 v)
{
    // About half of the 32 hash values become texel 0, so glyphs have holes that let the frame
    // show through: (8, 0) gives 40 & 31 = 8, while (4, 0) gives 20 and so 0. The product term
    // varies the pattern from cell to cell, so a wrong u or v shows.
    const u32 h = (u * 5 + v * 3 + (u >> 2) * (v >> 3)) & 0x1F;
    return static_cast<u8>(h < 16 ? h : 0);
}

void upload_window_images()
{
    upload_scene_vram();
    // The font is loaded after the scene's images, so nothing of theirs can overwrite its page.
    upload_texels4(kFontX, kFontY, 256, 256, font_texel);
}

// A 16x16 piece of the frame: dx and dy run from the frame's centre to its top left corner, and
// flags 0x40 and 0x80 mirror it in x and y.
struct Part {
    i16 dx, dy;
    u8 u, v, flags;
};

struct Shape {
    std::vector<Part> parts;
    i16 width, height;
};

// The defaults give a shown window with no text, no scroll and a hidden frame; a test sets only
// what it is about.
struct Window {
    u8 shown = 1, clut = 2, step = 0;
    i8 scroll_on = 0, scroll = 0;
    i16 x = 40, top = 150;
    std::vector<std::vector<u16>> lines;  // up to 10 of up to 20 cells
    u8 frame_shown = 0, shape = 0;
    i16 cx = 160, cy = 120;
};

// Writes all the state a draw starts from, then clears the ordering table of `buffer`; the tests
// call it before each draw, so nothing carries over from the case before.
void put_window(GameMachine& g, const Window& w, const std::vector<Shape>& shapes, u32 buffer)
{
    std::string grid;
    // Every cell is written, with 0 past the given text, so that short lines end and an earlier
    // case's longer text cannot remain.
    for (u32 n = 0; n < kTextLines; ++n)
        for (u32 i = 0; i < kTextCells; ++i)
            grid += le16(n < w.lines.size() && i < w.lines[n].size() ? w.lines[n][i] : 0);
    g.put_bytes(kTextGrid, grid);
    std::string window(0x18, '\0');
    window[kWindowShown] = static_cast<char>(w.shown);
    window[kWindowClut] = static_cast<char>(w.clut);
    window[kWindowScrollStep] = static_cast<char>(w.step);
    window[kWindowScrollOn] = static_cast<char>(w.scroll_on);
    window[kWindowScroll] = static_cast<char>(w.scroll);
    window.replace(kWindowX, 2, le16(static_cast<u16>(w.x)));
    window.replace(kWindowY, 2, le16(static_cast<u16>(w.top)));
    g.put_bytes(kMessageWindow, window);
    g.put_bytes(kMessageFrame, std::string{static_cast<char>(w.frame_shown), 0, static_cast<char>(w.shape), 0} +
                                   le16(static_cast<u16>(w.cx)) + le16(static_cast<u16>(w.cy)));
    for (u32 s = 0; s < shapes.size(); ++s) {
        std::string parts;
        for (const Part& p : shapes[s].parts)
            parts += le16(static_cast<u16>(p.dx)) + le16(static_cast<u16>(p.dy)) +
                     std::string{static_cast<char>(p.u), static_cast<char>(p.v), 0x33, static_cast<char>(p.flags)};
        // The list ends with an eight-byte entry holding 0xFF in the flags' place, so a shape of
        // no parts still has a list. A list has 0x100 bytes: at most 31 parts with this entry.
        parts += std::string(7, '\0') + '\xFF';
        g.put_bytes(kPartLists + 0x100 * s, parts);
        g.put_bytes(kShapeTable + 8 * s, le32(kPartLists + 0x100 * s) + le16(static_cast<u16>(shapes[s].width)) +
                                             le16(static_cast<u16>(shapes[s].height)));
    }
    clear_table(g, buffer);
}

// The picture, from the description: the box, the parts over it (the first on top), the
// glyphs over both (the first on top).
std::vector<u16> expected(const Window& w, const std::vector<Shape>& shapes)
{
    std::vector<u16> area(kAreaWidth * kAreaHeight, kBackground);
    // Colour 0 is transparent and leaves what is beneath; pixels outside the area are dropped,
    // which lets callers pass places across its edges.
    auto plot = [&](i32 x, i32 y, u16 colour) {
        if (colour != 0 && x >= 0 && y >= 0 && x < static_cast<i32>(kAreaWidth) && y < static_cast<i32>(kAreaHeight))
            area[y * kAreaWidth + x] = colour;
    };
    if (w.frame_shown != 0) {
        const Shape& s = shapes[w.shape];
        // Halving drops the odd pixel: a width of 33 gives a half of 16, so around cx 160 the box
        // covers x 144 to 175, 32 pixels.
        const i32 hw = s.width >> 1, hh = s.height >> 1;
        for (i32 y = w.cy - hh; y < w.cy + hh; ++y)
            for (i32 x = w.cx - hw; x < w.cx + hw; ++x)
                plot(x, y, gpu::rgb15(240, 240, 240));
        // Painted from the last part back to the first, so the first ends on top. Parts after the
        // sixteenth are left out.
        for (size_t n = std::min<size_t>(s.parts.size(), 16); n-- > 0;) {
            const Part& p = s.parts[n];
            for (u32 j = 0; j < 16; ++j)
                for (u32 k = 0; k < 16; ++k) {
                    // A mirrored part reads its 16 texels backwards: with u 16 and flag 0x40, k =
                    // 0 reads texel 31 and k = 15 reads texel 16.
                    const u32 u = (p.flags & 0x40) ? p.u + 15 - k : p.u + k;
                    const u32 v = (p.flags & 0x80) ? p.v + 15 - j : p.v + j;
                    // k and j are unsigned, so a negative place wraps in the sum and becomes
                    // negative again when converted to plot's i32. The masks keep u and v inside
                    // the 256-texel page.
                    plot(w.cx + p.dx + k, w.cy + p.dy + j, palette_colour(0, 1, texel_index(u & 0xFF, v & 0xFF)));
                }
        }
    }
    if (w.shown == 0)
        return area;
    struct Glyph {
        i32 x, y, size;
        u32 u, v;
    };
    std::vector<Glyph> glyphs;
    // The step is added before the offset is used, as the draw does, and the sum is cut to a
    // signed byte: -10 + 4 gives -6.
    const i32 top = w.top, offset = w.scroll_on ? static_cast<i8>(w.scroll + w.step) : 0;
    for (u32 n = 0; n < w.lines.size(); ++n) {
        i32 x = w.x;
        for (u16 c : w.lines[n]) {
            if (c == 0)
                break;
            const bool big = (c >> 8) != 0;
            // A nonzero high byte selects the 16x16 font. Small glyphs count from 65: code 0x20
            // gives (32 - 65) & 0xFF = 223, so u = 31 * 8 = 248 and v = 6 * 8 = 48.
            const u32 k = c & 0xFF, j = (k - 65) & 0xFF;
            // A big glyph starts 8 pixels higher, so its bottom edge meets that of the small ones
            // on its line. Its v wraps too: 0xFE gives 0xF0 + 32 = 0x110, cut to 16.
            const Glyph gl{x, top + 8 * static_cast<i32>(n) - (big ? 8 : 0) + offset, big ? 16 : 8,
                           big ? (k & 15) * 16 : (j & 31) * 8, big ? ((k & 0xF0) + 32) & 0xFF : (j >> 5) * 8};
            if (!(top < gl.y + gl.size))
                break;
            glyphs.push_back(gl);
            // A big glyph advances 12 though it is 16 wide, so the next one overlaps its last four
            // columns and the painting order matters.
            x += big ? 12 : 8;
        }
    }
    for (size_t n = glyphs.size(); n-- > 0;) {
        const Glyph& gl = glyphs[n];
        for (i32 j = 0; j < gl.size; ++j) {
            if (w.scroll_on && gl.y + j < top)
                continue;  // cut at the top line
            for (i32 k = 0; k < gl.size; ++k)
                plot(gl.x + k, gl.y + j, palette_colour(0, w.clut, font_texel(gl.u + k, gl.v + j)));
        }
    }
    return area;
}

// The first shape has each of the four mirrorings and an odd width, the second is a bare box, and
// the third has an odd height and a gap between a part and its mirror image.
const std::vector<Shape> kShapes = {
    {{{-16, -16, 0, 0, 0x00}, {0, -16, 16, 0, 0x40}, {-16, 0, 32, 16, 0x80}, {0, 0, 48, 16, 0xC0}}, 33, 40},
    {{}, 128, 64},
    {{{-40, -8, 64, 32, 0x00}, {24, -8, 64, 32, 0x40}}, 96, 17},
};

TEST(MessageWindowDrawing, WindowsAtTheirSizesArePaintedAsTheTestsPicture)
{
    std::vector<Window> cases(5);
    // The 0 in the third line hides the 0x0045 after it, and the big 0x0120 between small glyphs
    // tests both advances.
    cases[0].lines = {{0x0041, 0x0042, 0x0120, 0x0043}, {0x0141, 0x0142, 0x0143}, {0x0044, 0, 0x0045}};
    cases[0].frame_shown = 1;
    cases[1] = cases[0];  // scroll on: lifted by -10 + 4, line 0 cut at the top line
    cases[1].scroll_on = 1;
    cases[1].scroll = -10;
    cases[1].step = 4;
    cases[1].shape = 2;
    cases[2].shown = 0;  // the frame alone, a shape of no parts: its box
    cases[2].frame_shown = 1;
    cases[2].shape = 1;
    cases[3].lines = {{0x0050, 0x0051}, {0x0052}};  // scroll on, offset -20: line 0 ends at once
    cases[3].scroll_on = 1;
    cases[3].scroll = -20;
    cases[3].lines.push_back({0x0160, 0x0020, 0x0161});
    cases[4].top = 20;  // scroll off: a 16x16 glyph of line 0 stands whole above the top line
    cases[4].lines = {{0x01FE, 0x0040, 0x0041}};
    cases[4].frame_shown = 1;
    cases[4].cx = 300;  // across the area's right edge
    GpuMachine g;
    upload_window_images();
    u32 buffer = 0;
    for (size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE("case " + std::to_string(n));
        const Window& w = cases[n];
        // Alternates between 1 and 0, so both buffers' tables and packet areas are drawn from.
        buffer ^= 1;
        put_window(g, w, kShapes, buffer);
        set_drawing_buffer(buffer, kBackground);
        ASSERT_EQ(g.call(kMessageLayerDraw), End::Returned);
        // One draw adds the step once, and only with scroll on; otherwise the stored offset must
        // stay as it was.
        EXPECT_EQ(static_cast<i8>(g.bytes(kMessageWindow + kWindowScroll, 1)[0]),
                  w.scroll_on ? static_cast<i8>(w.scroll + w.step) : w.scroll);
        draw_table(g, buffer);
        const std::vector<u16> got = vram_area(buffer), want = expected(w, kShapes);
        std::string first;
        EXPECT_EQ(differences(got, want, &first), 0u) << "first at " << first;
        const auto changed = std::count_if(want.begin(), want.end(), [](u16 c) { return c != kBackground; });
        // Keeps a case from passing on two empty pictures: the expected one must itself paint more
        // than 40 pixels.
        EXPECT_GT(changed, 40);
    }
}

TEST(MessageWindowDrawing, GlyphsTheirPlacesAndThePagePacket)
{
    GameMachine g;
    Window w;
    w.lines = {{0x0041, 0x0020, 0x0141, 0x0042}, {}, {0x0040}};
    w.clut = 7;
    put_window(g, w, kShapes, 1);
    const u32 area = kTextSpriteArea + kTextSpriteAreaBytes;
    // A filler over ten 20-byte slots, so any write beyond the expected sprites can be seen.
    g.put_bytes(area, std::string(200, '\x5A'));
    ASSERT_EQ(g.call(kMessageLayerDraw), End::Returned);
    struct Expect {
        i16 x, y;
        u8 u, v;
        u16 size;
    } sprites[] = {{40, 150, 0, 0, 8}, {48, 150, 248, 48, 8}, {56, 142, 16, 96, 16}, {68, 150, 8, 0, 8},
                   {40, 166, 248, 56, 8}};
    for (u32 i = 0; i < 5; ++i) {
        const std::string p = g.bytes(area + 20 * i, 20);
        SCOPED_TRACE("sprite " + std::to_string(i));
        // Four words follow the packet's tag, which makes the 20 bytes of a slot.
        EXPECT_EQ(p[3], 4);
        EXPECT_EQ(static_cast<u8>(p[7]), 0x64);
        EXPECT_EQ(static_cast<i16>(read_le16(p, 8)), sprites[i].x);
        EXPECT_EQ(static_cast<i16>(read_le16(p, 10)), sprites[i].y);
        EXPECT_EQ(static_cast<u8>(p[12]), sprites[i].u);
        EXPECT_EQ(static_cast<u8>(p[13]), sprites[i].v);
        // The palette's place packed for the GPU: row 480 in the high bits (480 << 6 = 0x7800)
        // plus palette 7, in units of 16 pixels.
        EXPECT_EQ(read_le16(p, 14), 0x7807);
        EXPECT_EQ(read_le16(p, 16), sprites[i].size);
        EXPECT_EQ(read_le16(p, 18), sprites[i].size);
        EXPECT_EQ(static_cast<u8>(p[4]), 128);
    }
    // The slot after the last glyph got its header and no more.
    EXPECT_EQ(g.bytes(area + 100, 20).substr(8), std::string(12, '\x5A'));
    // Entry 8 from its head: the page packet, then the glyphs from the last to the first.
    const u32 entry8 = kFrameRecord0 + kFrameRecordBytes + kFrameOrderingTable + 4 * kEntryOverlay;
    // The low 24 bits of a tag give the next packet's address. The walk ends at the following
    // table entry, and the limit of 10 stops it if the links form a loop.
    std::vector<u32> chain;
    for (u32 p = g.word(entry8) & 0xFFFFFF; p != ((entry8 + 4) & 0xFFFFFF) && chain.size() < 10;
         p = g.word(0x80000000 | p) & 0xFFFFFF)
        chain.push_back(0x80000000 | p);
    const u32 mode = kTextDrawMode + kDrawModeBytes;
    // Sprites carry no texture page of their own, so the page packet must come before them. The
    // first glyph comes last and is therefore drawn on top.
    EXPECT_EQ(chain, (std::vector<u32>{mode, area + 80, area + 60, area + 40, area + 20, area}));
    EXPECT_EQ(g.word(mode + 4), 0xE1000017u) << "page 23";
    EXPECT_EQ(g.word(mode + 8), 0u);
}

TEST(MessageWindowDrawing, TheScrollStepTheCopyAndTheShapesCut)
{
    GameMachine g;
    struct Step {
        i8 on, offset;
        u8 step;
        // Any nonzero switch counts as on, -1 included. Sums wrap as signed bytes: 126 + 5 = 131
        // reads as -125, and a step of 0xFC moves -4 to -8.
        i8 after;
    } steps[] = {{0, 5, 3, 5}, {1, 5, 3, 8}, {-1, 126, 5, -125}, {1, -4, 0xFC, -8}};
    for (const Step& s : steps) {
        Window w;
        w.scroll_on = s.on;
        w.scroll = s.offset;
        w.step = s.step;
        w.shown = 0;
        put_window(g, w, kShapes, 0);
        ASSERT_EQ(g.call(kMessageScrollStep, {kMessageWindow}), End::Returned);
        EXPECT_EQ(static_cast<i8>(g.bytes(kMessageWindow + kWindowScroll, 1)[0]), s.after);
    }
    struct Copy {
        // Only the low 16 bits of the count matter: 0x10000 copies nothing and 0x10003 copies
        // three halfwords, six bytes.
        u32 count, copied;
    } copies[] = {{0, 0}, {3, 3}, {0x10000, 0}, {0x10003, 3}};
    for (const Copy& c : copies) {
        g.put_bytes(0x80173000, "abcdefghij");
        g.put_bytes(0x80173100, std::string(10, '.'));
        ASSERT_EQ(g.call(kHalfwordCopy, {0x80173000, 0x80173100, c.count}), End::Returned);
        EXPECT_EQ(g.bytes(0x80173100, 10), std::string("abcdefghij").substr(0, 2 * c.copied) + std::string(10 - 2 * c.copied, '.'))
            << c.count;
    }
    // Twenty parts: sixteen drawn, the other buffer's quads untouched.
    std::vector<Shape> many = {{std::vector<Part>(20, Part{0, 0, 0, 0, 0}), 32, 32}};
    Window w;
    // The text is hidden so that its sprites and page packet add no links to the count below.
    w.shown = 0;
    w.frame_shown = 1;
    put_window(g, w, many, 0);
    // The second buffer's quads directly follow the first's, so a draw into buffer 0 that ran past
    // its own area would overwrite this filler.
    g.put_bytes(kShapeQuadArea + kShapeQuadAreaBytes, std::string(kShapeQuadAreaBytes, '\x5A'));
    g.record_calls(kGpuLinkPacket);
    g.forget_calls();
    ASSERT_EQ(g.call(kMessageLayerDraw), End::Returned);
    EXPECT_EQ(g.calls_of(kGpuLinkPacket).size(), 17u) << "sixteen parts and the box";
    EXPECT_EQ(g.bytes(kShapeQuadArea + kShapeQuadAreaBytes, kShapeQuadAreaBytes), std::string(kShapeQuadAreaBytes, '\x5A'));
}

TEST(MessageWindowDrawing, AGlyphsCyclesAndTheResumePoints)
{
    GameMachine g;
    for (u32 routine : {kGpuSetTexturedSprite, kGpuLinkPacket, kGpuDrawModeWindowPacket, kGlyphUvSet})
        g.record_calls(routine);
    auto run = [&g](u32 glyphs) {
        Window w;
        w.lines = {std::vector<u16>(glyphs, 0x0041)};
        put_window(g, w, kShapes, 0);
        EXPECT_EQ(g.call(kMessageTextDraw, {kMessageWindow, kTextGrid, 40, 150}), End::Returned);
        return g.cycles();
    };
    g.time_loads(false);
    // This run's cycles are discarded, so a cost that only a first call pays stays out of the
    // difference below.
    run(1);
    // One more 8x8 glyph of a window without scroll: the cell from its header to the next
    // (the scroll's adding and the cut skipped), eight loads.
    const u64 pass = instructions_of({{0x800FB460, 0x800FB4CC}, {0x800FB4DC, 0x800FB508}, {0x800FB530, 0x800FB56C}}) - 8;
    // Subtracting two runs cancels the entry, the exit and the closing 0 cell, leaving one glyph.
    // The three ranges hold 27 + 11 + 15 = 53 instructions, less 8: 45.
    EXPECT_EQ(run(3) - run(2), pass);
}

// The routines of the window called for real (the GPU library's too), resumed at every block
// start the cases reach.
TEST(MessageWindowDrawing, EveryBlockStartResumes)
{
    GameMachine g;

    // Between them the cases reach text with a frame under scroll, a line that ends at its first
    // glyph, and a frame without text.
    std::vector<Window> cases(3);
    cases[0].lines = {{0x0041, 0x0141}, {}, {0x0042}};
    cases[0].scroll_on = 1;
    cases[0].scroll = -3;
    cases[0].frame_shown = 1;
    cases[1].scroll_on = 1;
    cases[1].scroll = -30;
    cases[1].lines = {{0x0041}};
    cases[2].frame_shown = 1;
    cases[2].shape = 2;
    const std::vector<u32> missed = check_resumes(
        g,
        {0x800FB118, 0x800FB140, 0x800FB164, 0x800FB200, 0x800FB208, 0x800FB2C0, 0x800FB300, 0x800FB354, 0x800FB458,
         0x800FB460, 0x800FB468, 0x800FB4BC, 0x800FB54C, 0x800FB5A0, 0x800FB5C0, 0x800FB6FC},
        cases.size(), [&](size_t i) {
            // The state is rebuilt on every run, and the call list emptied, so that runs of the
            // same case can be compared.
            put_window(g, cases[i], kShapes, 0);
            g.forget_calls();
            g.call(kMessageLayerDraw);
            g.call(kHalfwordCopy, {kTextGrid, 0x80173000, 4});
            std::string out;
            for (const auto& c : g.calls_of(kGpuLinkPacket))
                out += std::to_string(c.a[1]) + " ";
            // The returned string is the run's result: the sprites, the quads and the eight bytes
            // copied. A difference outside these would go unnoticed.
            return out + g.bytes(kTextSpriteArea, 100) + g.bytes(kShapeQuadArea, 120) + g.bytes(0x80173000, 8);
        });
    EXPECT_TRUE(missed.empty());
}

} // namespace
