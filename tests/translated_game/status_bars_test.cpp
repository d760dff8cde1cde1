// The menu screens' bars: the life bar and the level bars at a table of values (zero, full,
// over full), the hide bytes, the highlight, entry 0 always full and a level of 0 drawing
// nothing; the packets by the description's own numbers and the bars drawn by the software
// renderer against the tests' own picture (the bar images vary only across the bar, so that a
// stretched image has one right answer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gpu_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/sprite_scene.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/renderer_addresses.h"

namespace {

using namespace gametest;
using namespace gametest::sprites;
using namespace game;

constexpr u32 kBarRow = 483;  // CLUT 0x78C0-0x78C6
constexpr u16 kBackground = 0x0C63;

// The bars' images in page 0x16: the life cell (u 0xE0-0xEF, v 0x80-0x8F) by its column, the
// level cell (v 0x90-0x9F) by its row; never index 0.
u8 life_index(u32 u)
{
    return static_cast<u8>(1 + (u & 15) % 15);
}
u8 level_index(u32 v)
{
    return static_cast<u8>(15 - (v & 15) % 15);
}

void upload_bar_images()
{
    upload_texels4(384 + 0xE0 / 4, 256 + 0x80, 16, 32,
                   [](u32 u, u32 v) { return v < 0x10 ? life_index(0xE0 + u) : level_index(0x80 + v); });
    std::vector<u16> row;
    for (u32 column = 0; column < 16; ++column)
        for (u32 i = 0; i < 16; ++i)
            row.push_back(palette_colour(3, column, i));
    upload_vram(0, kBarRow, 256, 1, row);
}

struct Entry {
    u8 shown, level;
};

struct Bars {
    u8 life;
    std::vector<Entry> entries;  // up to 10
    u8 hide_a = 0, hide_b = 0;
    i8 highlight = 0;
};

void put_bars(GameMachine& g, const Bars& b, u32 buffer)
{
    put_byte(g, kPlayerLife, b.life);
    for (u32 i = 0; i < 10; ++i) {
        const Entry e = i < b.entries.size() ? b.entries[i] : Entry{0, 0};
        g.put_bytes(kStatusBarEntries + 4 * i, std::string{static_cast<char>(e.shown), 0x11, 0x22, static_cast<char>(e.level)});
    }
    put_byte(g, kStatusBarHideA, b.hide_a);
    put_byte(g, kStatusBarHideB, b.hide_b);
    put_byte(g, kStatusBarHighlight, static_cast<u8>(b.highlight));
    clear_table(g, buffer);
}

// The picture, from the description: the life bar 16 wide on y = 124, L rows high; a level
// bar 2N wide at its column and row, 16 high.
std::vector<u16> expected(const Bars& b)
{
    std::vector<u16> area(kAreaWidth * kAreaHeight, kBackground);
    const u32 life = b.life > 40 ? 40 : b.life;
    for (u32 y = 124 - life; y < 124; ++y)
        for (u32 k = 0; k < 16; ++k)
            area[y * kAreaWidth + 32 + k] = palette_colour(3, 0, life_index(0xE0 + k));
    if (b.hide_a != 0 || b.hide_b != 0)
        return area;
    for (u32 i = 0; i < b.entries.size(); ++i) {
        if (b.entries[i].shown == 0)
            continue;
        const u32 n = i == 0 ? 40 : b.entries[i].level > 40 ? 40 : b.entries[i].level;
        const u32 left = i % 2 ? 218 : 102, top = 93 + 24 * (i / 2);
        const u32 column = static_cast<i32>(i) == b.highlight - 1 ? 6 : 5;
        for (u32 j = 0; j < 16; ++j)
            for (u32 k = 0; k < 2 * n; ++k)
                area[(top + j) * kAreaWidth + left + k] = palette_colour(3, column, level_index(0x90 + j));
    }
    return area;
}

TEST(StatusBars, BarsAtTheirValuesArePaintedAsTheTestsPicture)
{
    const std::vector<Entry> mixed = {{1, 0}, {1, 10}, {1, 40}, {1, 41}, {1, 255}, {1, 0}, {0, 20}, {1, 1}, {1, 20}, {9, 39}};
    const Bars cases[] = {
        {0, mixed, 0, 0, 3},
        {25, mixed, 0, 0, 0},
        {40, mixed, 0, 0, 1},
        {41, mixed, 0, 0, 10},
        {200, {{0, 0}, {1, 40}}, 0, 0, -1},
        {25, mixed, 1, 0, 3},
        {25, mixed, 0, 0x80, 3},
    };
    GpuMachine g;
    upload_bar_images();
    u32 buffer = 0;
    for (const Bars& b : cases) {
        SCOPED_TRACE("life " + std::to_string(b.life) + ", highlight " + std::to_string(b.highlight) + ", hide " +
                     std::to_string(b.hide_a) + "/" + std::to_string(b.hide_b));
        buffer ^= 1;
        put_bars(g, b, buffer);
        set_drawing_buffer(buffer, kBackground);
        ASSERT_EQ(g.call(kStatusBarsDraw), End::Returned);
        draw_table(g, buffer);
        const std::vector<u16> got = vram_area(buffer), want = expected(b);
        std::string first;
        EXPECT_EQ(differences(got, want, &first), 0u) << "first at " << first;
    }
}

TEST(StatusBars, PacketsAndTheirEntries)
{
    GameMachine g;
    // Marked packets show which slots a frame leaves alone.
    for (u32 b = 0; b < 2; ++b) {
        g.put_bytes(kLifeBarPacket + 40 * b, std::string(40, '\x5A'));
        g.put_bytes(kLevelBarPackets + 400 * b, std::string(400, '\x5A'));
    }
    put_bars(g, {25, {{1, 0}, {0, 5}, {1, 7}, {1, 10}, {0, 0}, {1, 0}}, 0, 0, 3}, 1);
    ASSERT_EQ(g.call(kStatusBarsDraw), End::Returned);
    const TexturedQuad life = textured_quad_from(g.bytes(kLifeBarPacket + 40, 40));
    EXPECT_EQ(life.command, 0x2C);
    EXPECT_EQ(life.tag >> 24, 9u);
    EXPECT_EQ(life.clut, 0x78C0);
    EXPECT_EQ(life.page, 0x16);
    EXPECT_EQ((std::vector<i16>{life.x[0], life.x[1], life.y[0], life.y[2]}), (std::vector<i16>{32, 48, 99, 124}));
    EXPECT_EQ((std::vector<u8>{life.u[0], life.u[1], life.v[0], life.v[2], life.r}),
              (std::vector<u8>{0xE0, 0xF0, 0x80, 0x8F, 0x80}));
    const TexturedQuad e3 = textured_quad_from(g.bytes(kLevelBarPackets + 400 + 120, 40));
    EXPECT_EQ((std::vector<i16>{e3.x[0], e3.x[1], e3.x[2], e3.x[3], e3.y[0], e3.y[1], e3.y[2], e3.y[3]}),
              (std::vector<i16>{218, 238, 218, 238, 117, 117, 133, 133}));
    EXPECT_EQ((std::vector<u8>{e3.u[0], e3.u[1], e3.v[0], e3.v[2]}), (std::vector<u8>{0xE0, 0xEF, 0x90, 0xA0}));
    EXPECT_EQ(e3.clut, 0x78C5);
    const TexturedQuad e0 = textured_quad_from(g.bytes(kLevelBarPackets + 400, 40));
    EXPECT_EQ(e0.x[1] - e0.x[0], 80) << "entry 0 full whatever its level";
    EXPECT_EQ(textured_quad_from(g.bytes(kLevelBarPackets + 400 + 80, 40)).clut, 0x78C6) << "highlight 3: entry 2";
    EXPECT_EQ(g.bytes(kLevelBarPackets + 400 + 40, 40), std::string(40, '\x5A')) << "entry 1 not shown";
    EXPECT_EQ(g.bytes(kLevelBarPackets + 400 + 200, 40), std::string(40, '\x5A')) << "entry 5 at level 0";
    EXPECT_EQ(g.bytes(kLevelBarPackets, 400), std::string(400, '\x5A')) << "buffer 0 left alone";
    EXPECT_EQ(g.bytes(kLifeBarPacket, 40), std::string(40, '\x5A'));
    // Entry 8 holds the life bar; entry 3 the level bars, the last linked first.
    const u32 table = kFrameRecord0 + kFrameRecordBytes + kFrameOrderingTable;
    EXPECT_EQ(g.word(table + 4 * 8) & 0xFFFFFF, (kLifeBarPacket + 40) & 0xFFFFFF);
    std::vector<u32> level;
    for (u32 p = g.word(table + 12) & 0xFFFFFF; p != ((table + 16) & 0xFFFFFF); p = g.word(0x80000000 | p) & 0xFFFFFF)
        level.push_back(((0x80000000 | p) - kLevelBarPackets - 400) / 40);
    EXPECT_EQ(level, (std::vector<u32>{3, 2, 0}));
}

TEST(StatusBars, CyclesWithTheBarsHiddenAndTheResumePoints)
{
    GameMachine g;
    g.record_calls(kGpuSetFlatTexturedQuad);
    g.record_calls(kGpuLinkPacket);
    put_bars(g, {30, {}, 1, 0, 0}, 0);
    g.time_loads(false);
    ASSERT_EQ(g.call(kStatusBarsDraw), End::Returned);
    ASSERT_EQ(g.call(kStatusBarsDraw), End::Returned);
    // The life bar and the first hide test (four loads: the buffer, the life, the frame record,
    // the hide byte), then the return (four).
    EXPECT_EQ(g.cycles(), instructions_of({{kStatusBarsDraw, 0x800FA3B8}, {0x800FA4DC, 0x800FA4F4}}) - 4 - 4);
    g.time_loads(true);
    const std::vector<Bars> cases = {{10, {{1, 0}, {1, 3}, {0, 0}, {1, 0}}, 0, 0, 2}, {0, {}, 0, 1, 0}};
    const std::vector<u32> missed = check_resumes(
        g, {0x800FA300, 0x800FA3A8, 0x800FA3CC, 0x800FA424, 0x800FA4D0}, cases.size(), [&](size_t i) {
            g.forget_calls();
            put_bars(g, cases[i], 0);
            g.call(kStatusBarsDraw);
            return g.bytes(kLifeBarPacket, 40) + g.bytes(kLevelBarPackets, 160) +
                   std::to_string(g.calls_of(kGpuLinkPacket).size());
        });
    EXPECT_TRUE(missed.empty());
}

} // namespace
