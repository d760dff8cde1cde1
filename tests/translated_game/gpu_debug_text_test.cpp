// The debug text: the uploads' rectangles and words, the font loaded into VRAM (against the
// tests' own picture of it), the streams opened (their records, pool shares, packets and
// sprite headers), selected, and flushed into glyph sprites: cells, pen moves, colour
// sequences, wrapping, the bottom edge, the background's new size and the chain's order.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "runtime/gpu/gpu.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gpu_machine.h"
#include "tests/translated_game/gpu_oracle.h"
#include "translated_game/gpu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kData = 0x80100000;
constexpr u32 kFontX = 320, kFontY = 256;

u32 stream_record(u32 n)
{
    return kTextStreamTable + kTextStreamBytes * n;
}

class GpuText : public testing::Test {
protected:
    GpuText() { g.set_library_state(0); }
    TextStream stream(u32 n) const { return text_stream_from(g.bytes(stream_record(n), kTextStreamBytes)); }
    u32 open(i16 x, i16 y, i16 w, i16 h, u32 background, u32 capacity)
    {
        EXPECT_EQ(g.call(kGpuStreamOpen, {static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(w),
                                          static_cast<u16>(h)},
                         {background, capacity}),
                  End::Returned);
        return g.r[kV0];
    }
    GpuMachine g;
};

// The rectangle each upload hands the image load, and the word it returns.
TEST_F(GpuText, TheUploadsRectanglesAndWords)
{
    VramRect loaded;
    u32 source = 0;
    biostest::Double load;
    load.action = [&](CPUState* c) {
        loaded = vram_rect_from(g.bytes(c->gpr[4], 8));
        source = c->gpr[5];
    };
    g.m.stand_in(kGpuLoadImage, load);
    struct Case {
        u32 mode, blending, x, y, width, height;
        VramRect rect;
        u32 word;
    } cases[] = {
        {0, 0, 320, 256, 128, 32, {320, 256, 32, 32}, 0x0015},
        {1, 1, 640, 0, 255, 4, {640, 0, 127, 4}, 0x00AA},
        {2, 3, 0, 256, 17, 2, {0, 256, 17, 2}, 0x0170},
        {0, 0, 64, 0, static_cast<u32>(-7), 1, {64, 0, -1, 1}, 0x0001},
        {3, 0, 64, 0, 40, 1, {64, 0, 40, 1}, 0x0181},  // no such mode: the pixel width
    };
    for (const Case& c : cases) {
        ASSERT_EQ(g.call(kGpuUploadImage, {kData, c.mode, c.blending, c.x}, {c.y, c.width, c.height}), End::Returned);
        EXPECT_EQ(loaded, c.rect) << c.mode << " " << c.width;
        EXPECT_EQ(source, kData);
        EXPECT_EQ(g.r[kV0], c.word) << c.mode << " " << c.width;
    }
    for (const auto& [routine, entries] : {std::pair{kGpuUploadClut256, 256}, std::pair{kGpuUploadClut16, 16}}) {
        ASSERT_EQ(g.call(routine, {kData, 256, 480}), End::Returned);
        EXPECT_EQ(loaded, (VramRect{256, 480, static_cast<i16>(entries), 1}));
        EXPECT_EQ(g.r[kV0], 0x7810u);
    }
}

// The font load puts the image and its colours into VRAM (the picture the tests make of
// it), keeps their words and forgets every stream; the pool and selection stay.
TEST_F(GpuText, TheFontLoad)
{
    g.m.fill(kTextStreamTable, kTextStreams * kTextStreamBytes, 0x5A);
    g.put_word(kTextStreamCount, 5);
    g.put_word(kTextStreamSelected, 3);
    g.put_word(kTextCharUsed, 77);
    ASSERT_EQ(g.call(kGpuFontLoad, {kFontX, kFontY}), End::Returned);
    ASSERT_EQ(g.call(kGpuSync, {0}), End::Returned);
    EXPECT_EQ(g.half(kDebugFontTpage), 0x0015u);
    EXPECT_EQ(g.half(kDebugFontClut), 0x6014u);
    EXPECT_EQ(g.word(kTextStreamCount), 0u);
    EXPECT_EQ(g.bytes(kTextStreamTable, kTextStreams * kTextStreamBytes), std::string(384, '\0'));
    EXPECT_EQ(g.word(kTextStreamSelected), 3u);
    EXPECT_EQ(g.word(kTextCharUsed), 77u);
    gpu::Picture picture;
    picture.font(kFontX, kFontY);
    for (u32 y = kFontY; y < kFontY + 32; ++y)
        for (u32 x = kFontX; x < kFontX + 32; ++x)
            ASSERT_EQ(gpu_vram_peek(x, y), picture.at(x, y)) << x << " " << y;
    for (u32 k = 0; k < 16; ++k)
        EXPECT_EQ(gpu_vram_peek(kFontX + k, kFontY + 128), picture.at(kFontX + k, kFontY + 128)) << k;
}

// Open: the next number, the capacity cut to what the pool has left, the record's packets
// and area, every sprite's header and CLUT word; the ninth open fails.
TEST_F(GpuText, OpeningStreams)
{
    ASSERT_EQ(g.call(kGpuFontLoad, {kFontX, kFontY}), End::Returned);
    EXPECT_EQ(open(32, 16, 256, 200, 0, 600), 0u);
    EXPECT_EQ(open(0, 100, 0, 40, 1, 600), 1u);
    EXPECT_EQ(open(8, 8, 64, 64, 2, 600), 2u);
    const TextStream s0 = stream(0), s1 = stream(1), s2 = stream(2);
    EXPECT_EQ(s0.capacity, 600);
    EXPECT_EQ(s1.capacity, 424) << "cut to the pool";
    EXPECT_EQ(s2.capacity, 0);
    EXPECT_EQ(s0.buffer, kTextCharPool);
    EXPECT_EQ(s1.buffer, kTextCharPool + 600);
    EXPECT_EQ(s1.sprites, kTextSpritePool + 16 * 600);
    EXPECT_EQ(s0.area, (VramRect{32, 16, 256, 200}));
    EXPECT_EQ(s0.no_wrap, 0);
    EXPECT_EQ(s1.no_wrap, 1);
    EXPECT_EQ(s0.count, 0);
    // The draw-mode packet for the font's page, with the window {0, 0, 256, 256}.
    EXPECT_EQ(s0.draw_mode, (std::array<u32, 3>{gpu_tag(0, 2), 0xE1000015, 0xE2000000}));
    // No background, an opaque one, a semi-transparent one: black, the area its rectangle.
    EXPECT_EQ(s0.background_code, 0);
    EXPECT_EQ(s0.background_tag, 0u);
    EXPECT_EQ(s1.background_code, 0x60);
    EXPECT_EQ(s1.background_tag >> 24, 3u);
    EXPECT_EQ(s2.background_code, 0x62);
    EXPECT_EQ(s1.red | s1.green | s1.blue, 0);
    EXPECT_EQ(g.bytes(kTextCharPool, 1), std::string(1, '\0'));
    for (u32 i : {0u, 599u, 600u, 1023u}) {
        const u32 sprite = kTextSpritePool + 16 * i;
        EXPECT_EQ(g.word(sprite) >> 24, 3u) << i;
        EXPECT_EQ(g.word(sprite + 4) >> 24, 0x74u) << i;
        EXPECT_EQ(g.half(sprite + kSpriteClut), 0x6014u) << i;
    }
    EXPECT_EQ(g.word(kTextCharUsed), 1024u);
    for (u32 n = 3; n < 8; ++n)
        EXPECT_EQ(open(0, 0, 8, 8, 0, 1), n);
    EXPECT_EQ(open(0, 0, 8, 8, 0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(g.word(kTextStreamCount), 8u);
    // A stream's first open after a font load starts the pools again.
    ASSERT_EQ(g.call(kGpuFontLoad, {kFontX, kFontY}), End::Returned);
    EXPECT_EQ(open(0, 0, 8, 8, 0, 10), 0u);
    EXPECT_EQ(stream(0).buffer, kTextCharPool);
    EXPECT_EQ(g.word(kTextCharUsed), 10u);
}

TEST_F(GpuText, SelectingAStream)
{
    ASSERT_EQ(g.call(kGpuFontLoad, {kFontX, kFontY}), End::Returned);
    open(0, 0, 64, 64, 0, 10);
    struct Case {
        u32 a0;
        u32 selected;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {0xFFFFFFFF, 1}, {0, 0}};
    for (const Case& c : cases) {
        g.put_word(kGpuDebugPrint, 0);
        ASSERT_EQ(g.call(kGpuStreamSelect, {c.a0}), End::Returned);
        EXPECT_EQ(g.word(kTextStreamSelected), c.selected) << c.a0;
        EXPECT_EQ(g.word(kGpuDebugPrint), c.selected == c.a0 ? kGpuPrint : 0u) << c.a0;
    }
}

// The selection's three ways, each its blocks' instructions less the count's load.
TEST_F(GpuText, TheSelectionsWaysCostTheirBlocks)
{
    constexpr Block kEntry{0x800D2474, 0x800D2484}, kAbove{0x800D2484, 0x800D2490}, kSelect{0x800D2490, 0x800D24AC},
        kExit{0x800D24AC, 0x800D24B4};
    ASSERT_EQ(g.call(kGpuFontLoad, {kFontX, kFontY}), End::Returned);
    open(0, 0, 64, 64, 0, 10);
    struct Case {
        u32 a0;
        u64 instructions;
    } cases[] = {
        {0xFFFFFFFF, instructions_of({kEntry, kExit})},
        {2, instructions_of({kEntry, kAbove, kExit})},
        {1, instructions_of({kEntry, kAbove, kSelect, kExit})},
    };
    g.time_loads(false);
    for (const Case& c : cases) {
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(kGpuStreamSelect, {c.a0}), End::Returned);
        EXPECT_EQ(g.cycles(), c.instructions - 1) << c.a0;
    }
}

struct Glyph {
    i16 x, y;
    u8 u, v;
    u8 red, green, blue;
    bool operator==(const Glyph&) const = default;
};

void PrintTo(const Glyph& g, std::ostream* os)
{
    *os << "(" << g.x << "," << g.y << " uv " << +g.u << "," << +g.v << " rgb " << +g.red << "," << +g.green << ","
        << +g.blue << ")";
}

Glyph glyph(i16 x, i16 y, char c, u8 red = 128, u8 green = 128, u8 blue = 128)
{
    const int cell = gpu::cell_of(c);
    return {x, y, static_cast<u8>((cell % 16) * 8), static_cast<u8>((cell / 16) * 8), red, green, blue};
}

// A flush's glyphs, in the order the GPU draws them, from the chain it submits; the
// background packet, when linked, comes first.
TEST_F(GpuText, FlushingTextIntoSprites)
{
    struct Case {
        const char* text;
        i16 w, h;
        u32 capacity;
        std::vector<Glyph> glyphs;  // in the order the text gives them
    } cases[] = {
        {"AB", 256, 200, 50, {glyph(32, 16, 'A'), glyph(40, 16, 'B')}},
        {"a z", 256, 200, 50, {glyph(32, 16, 'A'), glyph(48, 16, 'Z')}},
        {"\tA", 256, 200, 50, {glyph(64, 16, 'A')}},
        {"A\nB", 256, 200, 50, {glyph(32, 16, 'A'), glyph(32, 24, 'B')}},
        {"~c900AB", 256, 200, 50, {glyph(32, 16, 'A', 144, 0, 0), glyph(40, 16, 'B', 144, 0, 0)}},
        {"~c8:0A", 256, 200, 50, {glyph(32, 16, 'A', 128, 160, 0)}},
        {"~xAB", 256, 200, 50, {glyph(32, 16, 'A'), glyph(40, 16, 'B')}},
        {"ABC", 16, 200, 50, {glyph(32, 16, 'A'), glyph(40, 16, 'B'), glyph(32, 24, 'C')}},
        {"ABC", 0, 200, 50, {glyph(32, 16, 'A'), glyph(40, 16, 'B'), glyph(48, 16, 'C')}},
        {"A\nB\nC", 256, 9, 50, {glyph(32, 16, 'A'), glyph(32, 24, 'B')}},
        {"A\nB", 256, 8, 50, {glyph(32, 16, 'A')}},
        {"ABCDE", 256, 200, 3, {glyph(32, 16, 'A'), glyph(40, 16, 'B'), glyph(48, 16, 'C')}},
        {"~c9", 256, 200, 50, {}},
        {"\x01~", 256, 200, 50, {glyph(32, 16, '\x01')}},
    };
    g.record_calls(kGpuDrawChain);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::string(c.text)) << " " << c.w << "x" << c.h);
        ASSERT_EQ(g.call(kGpuFontLoad, {kFontX, kFontY}), End::Returned);
        ASSERT_EQ(open(32, 16, c.w, c.h, 0, c.capacity), 0u);
        const TextStream s = stream(0);
        g.put_bytes(s.buffer, std::string(c.text) + '\0');
        g.put_word(stream_record(0) + kStreamCount, 9);
        g.forget_calls();
        ASSERT_EQ(g.call(kGpuStreamFlush, {0}), End::Returned);
        EXPECT_EQ(g.r[kV0], stream_record(0) + kStreamDrawMode);
        ASSERT_EQ(g.calls_of(kGpuDrawChain).size(), 1u);
        EXPECT_EQ(g.calls_of(kGpuDrawChain)[0].a[0], stream_record(0) + kStreamDrawMode);
        const std::vector<SentPacket> chain =
            packet_chain([&](u32 a) { return g.word(a); }, stream_record(0) + kStreamDrawMode);
        ASSERT_EQ(chain.size(), c.glyphs.size() + 1);
        std::vector<Glyph> drawn;
        for (size_t i = chain.size() - 1; i >= 1; --i) {
            const std::vector<u32>& w = chain[i].words;
            ASSERT_EQ(w.size(), 3u);
            EXPECT_EQ(w[0] >> 24, 0x74u);
            EXPECT_EQ(w[2] >> 16, 0x6014u);
            drawn.push_back({static_cast<i16>(w[1] & 0xFFFF), static_cast<i16>(w[1] >> 16), static_cast<u8>(w[2]),
                             static_cast<u8>(w[2] >> 8), static_cast<u8>(w[0]), static_cast<u8>(w[0] >> 8),
                             static_cast<u8>(w[0] >> 16)});
        }
        EXPECT_EQ(drawn, c.glyphs);
        EXPECT_EQ(stream(0).count, 0);
        EXPECT_EQ(g.bytes(s.buffer, 1), std::string(1, '\0'));
    }
}

// With a background and a width, the flush links the background first and gives it the
// extent of the text just drawn; without a background nothing is linked but the glyphs.
TEST_F(GpuText, TheBackgroundTakesTheTextsExtent)
{
    g.record_calls(kGpuDrawChain);
    ASSERT_EQ(g.call(kGpuFontLoad, {kFontX, kFontY}), End::Returned);
    ASSERT_EQ(open(32, 16, 256, 200, 1, 50), 0u);
    ASSERT_EQ(open(32, 16, 0, 200, 1, 50), 1u);
    for (u32 n : {0u, 1u}) {
        g.put_bytes(stream(n).buffer, std::string("AB\nC") + '\0');
        ASSERT_EQ(g.call(kGpuStreamFlush, {n}), End::Returned);
        const std::vector<SentPacket> chain =
            packet_chain([&](u32 a) { return g.word(a); }, stream_record(n) + kStreamDrawMode);
        ASSERT_EQ(chain.size(), 5u);
        EXPECT_EQ(chain[1].address, stream_record(n)) << "the background right behind the draw mode";
        EXPECT_EQ(chain[1].words[0], 0x60000000u);
        const VramRect area = stream(n).area;
        EXPECT_EQ(area, n == 0 ? (VramRect{32, 16, 16, 16}) : (VramRect{32, 16, 0, 200}));
    }
}

// The selected stream is flushed for a number outside the open ones; when it is not open,
// the flush gives 0 and does nothing.
TEST_F(GpuText, FlushingTheSelectedStream)
{
    g.record_calls(kGpuDrawChain);
    ASSERT_EQ(g.call(kGpuFontLoad, {kFontX, kFontY}), End::Returned);
    ASSERT_EQ(open(0, 0, 64, 64, 0, 10), 0u);
    ASSERT_EQ(open(0, 0, 64, 64, 0, 10), 1u);
    ASSERT_EQ(g.call(kGpuStreamSelect, {1}), End::Returned);
    ASSERT_EQ(g.call(kGpuStreamFlush, {0xFFFFFFFF}), End::Returned);
    EXPECT_EQ(g.r[kV0], stream_record(1) + kStreamDrawMode);
    ASSERT_EQ(g.call(kGpuStreamSelect, {2}), End::Returned);
    g.forget_calls();
    ASSERT_EQ(g.call(kGpuStreamFlush, {7}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_TRUE(g.calls_of(kGpuDrawChain).empty());
}

// Interrupted at each of its block starts with rows and resumed there, a flush builds the
// same sprites and background.
TEST_F(GpuText, TheFlushResumedAtItsBlockStarts)
{
    g.record_calls(kGpuDrawChain);
    const char* texts[] = {"AB\nC", "~c900x y"};
    const auto run = [&](size_t i) {
        g.call(kGpuFontLoad, {kFontX, kFontY});
        open(32, 16, 256, 200, 1, 50);
        g.put_bytes(stream(0).buffer, std::string(texts[i]) + '\0');
        const End end = g.call(kGpuStreamFlush, {0});
        return std::to_string(static_cast<int>(end)) + g.bytes(stream_record(0), kTextStreamBytes) +
               g.bytes(kTextSpritePool, 16 * 4);
    };
    EXPECT_EQ(check_resumes(g, {0x800D2924, 0x800D29C0, 0x800D2AA8, 0x800D2AE4}, std::size(texts), run),
              std::vector<u32>{});
}

// Interrupted at each of its block starts with rows and resumed there, an open leaves the
// same record, sprite headers and pool words: the three background modes, and a capacity
// the pool cuts.
TEST_F(GpuText, TheOpenResumedAtItsBlockStarts)
{
    struct Case {
        u32 background, capacity;
    } cases[] = {{0, 20}, {1, 600}, {2, 2000}};
    const auto run = [&](size_t i) {
        g.call(kGpuFontLoad, {kFontX, kFontY});
        open(8, 8, 64, 64, 0, 1000);
        const u32 n = open(32, 16, 256, 200, cases[i].background, cases[i].capacity);
        return std::to_string(n) + g.bytes(stream_record(1), kTextStreamBytes) +
               g.bytes(kTextSpritePool + 16 * 1000, 16 * 3) + g.bytes(kTextCharUsed, 4) +
               g.bytes(kTextStreamCount, 4);
    };
    EXPECT_EQ(check_resumes(g, {0x800D2714, 0x800D2724, 0x800D2744, 0x800D27A8}, std::size(cases), run),
              std::vector<u32>{});
}

} // namespace
