// The HUD through the frame's finish: the four gauges at a table of values (zero, full, over
// full, a count rounded up, a unit of 0), drawn by the software renderer from the frame's page
// packet and compared with the tests' own picture, painted in the reverse of the order the
// description links the packets; the level gauge off at entry 0, an empty decoration list,
// the cursor, the cycles of the list routine and the resume points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/gpu_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/sprite_scene.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/renderer_addresses.h"

namespace {

using namespace gametest;
using namespace gametest::sprites;
using namespace game;

constexpr u32 kTargetRecord = 0x8015B174 + 96 * 5;
constexpr u32 kUnitTable = 0x80171000;
constexpr u16 kBackground = 0x1CE7;

// The bar's image (u 192-207, v 96-111 of page 0x15) varies only across the bar.
u8 bar_index(u32 u)
{
    return static_cast<u8>(1 + (u * 3) % 15);
}

u8 hud_texel(u32 u, u32 v)
{
    return u >= 192 && u < 208 && v >= 96 && v < 112 ? bar_index(u) : texel_index(u, v);
}

void upload_hud_images()
{
    upload_scene_vram();
    upload_texels4(kPageX + 192 / 4, kPageY + 96, 16, 16, [](u32 u, u32) { return bar_index(192 + u); });
}

struct Sprite {
    i32 x, y;
    u32 u, v, clut;
};
struct ListEntry {
    i16 x, y;
    u8 u, v, clut;
};

std::string list_bytes(const std::vector<ListEntry>& list)
{
    std::string out;
    for (const ListEntry& e : list)
        out += le16(static_cast<u16>(e.x)) + le16(static_cast<u16>(e.y)) +
               std::string{static_cast<char>(e.u), static_cast<char>(e.v), static_cast<char>(e.clut), 0};
    return out + std::string(7, '\0') + '\xFF';
}

const std::vector<ListEntry> kLifeList = {{4, 60, 32, 0, 2}, {4, 40, 48, 16, 0}};
const std::vector<ListEntry> kLevelList = {{14, 2, 64, 32, 5}};
const std::vector<ListEntry> kTargetList = {{280, 60, 0, 128, 1}};
const std::vector<ListEntry> kCounterList = {};

struct Hud {
    u8 life;
    u8 selected;   // the level gauge's entry, 0 = none
    u16 level;     // 8.8 at the entry's +2
    i16 unit;
    u8 target_life;
    u8 counter;
    // What the description's arithmetic gives, worked out by hand.
    u32 level_bar, tens, ones;
};

void put_hud(GameMachine& g, const Hud& h, u32 buffer)
{
    put_byte(g, kHudLevelSwitch, 1);
    put_byte(g, kHudLifeSwitch, 1);
    g.put_word(kHudTarget, kTargetRecord);
    put_byte(g, kHudCounterSwitch, 1);
    put_byte(g, kPlayerLife, h.life);
    put_byte(g, kHudSelectedEntry, h.selected);
    g.put_half(kStatusBarEntries + 4 * h.selected + 2, h.level);
    g.put_word(kHudUnitTablePtr, kUnitTable);
    g.put_half(kUnitTable + 2 * h.selected, static_cast<u16>(h.unit));
    g.put_half(kHudLevelIconCluts + 2 * h.selected, 3);
    put_byte(g, kTargetRecord + kObjLife, h.target_life);
    put_byte(g, kHudCounter, h.counter);
    put_byte(g, kHudIconColumn, 9);
    g.put_bytes(kHudLifeList, list_bytes(kLifeList));
    g.put_bytes(kHudLevelList, list_bytes(kLevelList));
    g.put_bytes(kHudTargetList, list_bytes(kTargetList));
    g.put_bytes(kHudCounterList, list_bytes(kCounterList));
    clear_table(g, buffer);
}

// The picture: the packets in the order the description links them, painted from the last.
std::vector<u16> expected(const Hud& h)
{
    struct Item {
        bool bar;
        i32 left, height;
        Sprite s;
    };
    std::vector<Item> linked;
    auto sprite = [&](Sprite s) { linked.push_back({false, 0, 0, s}); };
    auto bar = [&](i32 left, u32 height) { linked.push_back({true, left, static_cast<i32>(height > 40 ? 40 : height), {}}); };
    auto list = [&](const std::vector<ListEntry>& l) {
        for (const ListEntry& e : l)
            sprite({e.x, e.y, e.u, e.v, 0x7801u + e.clut});
    };
    auto digit = [](i32 x, i32 y, u32 d) { return Sprite{x, y, (16 * d) & 0xFF, 80, 0x7801}; };
    if (h.selected != 0) {
        bar(20, h.level_bar);
        sprite(digit(5, 11, h.tens));
        sprite(digit(10, 11, h.ones));
        sprite({26, 13, (16u * h.selected) & 0xFF, 96, 0x7840u + 3});
        list(kLevelList);
    }
    bar(10, h.life);
    sprite({30, 83, 16 * 9, 64, 0x7801});
    list(kLifeList);
    bar(286, h.target_life);
    sprite({289, 83, 240, 160, 0x7847});
    list(kTargetList);
    const u32 c = h.counter >= 100 ? 99 : h.counter;
    sprite(digit(17, 97, c / 10));
    sprite(digit(22, 97, c % 10));
    list(kCounterList);

    std::vector<u16> area(kAreaWidth * kAreaHeight, kBackground);
    auto plot = [&](i32 x, i32 y, u32 clut, u32 index) {
        const u16 colour = palette_colour((clut >> 6) - kPaletteRow, clut & 0x3F, index);
        if (colour != 0 && x >= 0 && y >= 0 && x < static_cast<i32>(kAreaWidth) && y < static_cast<i32>(kAreaHeight))
            area[y * kAreaWidth + x] = colour;
    };
    for (size_t n = linked.size(); n-- > 0;) {
        const Item& it = linked[n];
        if (it.bar) {
            for (i32 y = 76 - it.height; y < 76; ++y)
                for (i32 k = 0; k < 16; ++k)
                    plot(it.left + k, y, 0x7803, bar_index(192 + k));
            continue;
        }
        for (u32 j = 0; j < 16; ++j)
            for (u32 k = 0; k < 16; ++k)
                plot(it.s.x + k, it.s.y + j, it.s.clut, hud_texel(it.s.u + k, it.s.v + j));
    }
    return area;
}

TEST(HudGauges, GaugesAtTheirValuesArePaintedAsTheTestsPicture)
{
    const Hud cases[] = {
        {0, 0, 0, 0x100, 0, 0, 0, 0, 0},                     // all zero, no level gauge
        {20, 2, 0x1480, 0x0200, 40, 7, 21, 1, 1},            // 20.5 over 2.0: 11
        {41, 1, 0x2805, 0x0100, 200, 99, 40, 4, 0},          // 41 clamped with the count from 40.0
        {200, 3, 0x1400, 0x0200, 1, 100, 20, 1, 0},          // 20.0 over 2.0: 10 exactly
        {40, 4, 0x0A00, 0, 39, 255, 10, 0, 0},               // a unit of 0: -1, rounded up to 0
        {1, 9, 0x3F00, 0x0100, 0, 10, 40, 4, 0},             // 63 shown as 40 and counted 40
    };
    GpuMachine g;
    g.record_calls(kMessageLayerDraw);
    upload_hud_images();
    u32 buffer = 0;
    for (const Hud& h : cases) {
        SCOPED_TRACE("life " + std::to_string(h.life) + ", entry " + std::to_string(h.selected) + ", counter " +
                     std::to_string(h.counter));
        buffer ^= 1;
        put_hud(g, h, buffer);
        set_drawing_buffer(buffer, kBackground);
        ASSERT_EQ(g.call(kFrameFinish), End::Returned);
        draw_table(g, buffer);
        const std::vector<u16> got = vram_area(buffer), want = expected(h);
        std::string first;
        EXPECT_EQ(differences(got, want, &first), 0u) << "first at " << first;
        const u32 sprites = (h.selected != 0 ? 3 + kLevelList.size() : 0) + 1 + kLifeList.size() + 1 +
                            kTargetList.size() + 2 + kCounterList.size();
        EXPECT_EQ(g.word(kHudCursor), kHudSpriteArea + kHudSpriteAreaBytes * buffer + kHudSpriteBytes * sprites);
    }
}

TEST(HudGauges, TheLevelGaugeOffAndAnEmptyListLeaveTheCursor)
{
    GameMachine g;
    g.record_calls(kGpuSetTexturedSprite16);
    g.record_calls(kGpuLinkPacket);
    put_hud(g, {}, 0);
    g.put_word(kHudCursor, 0x80152A80);
    ASSERT_EQ(g.call(kHudLevelGaugeDraw), End::Returned);
    EXPECT_EQ(g.word(kHudCursor), 0x80152A80u);
    EXPECT_TRUE(g.calls_of(kGpuLinkPacket).empty()) << "no bar, digit, icon or list";
    ASSERT_EQ(g.call(kHudSpriteListDraw, {kHudCounterList}), End::Returned);
    EXPECT_EQ(g.word(kHudCursor), 0x80152A80u);
    EXPECT_TRUE(g.calls_of(kGpuLinkPacket).empty());

    // A list of two: the header and the link for each, at the cursor and 16 on.
    g.time_loads(false);
    g.call(kHudSpriteListDraw, {kHudLifeList});
    g.put_word(kHudCursor, 0x80152A80);
    g.forget_calls();
    ASSERT_EQ(g.call(kHudSpriteListDraw, {kHudLifeList}), End::Returned);
    EXPECT_EQ(g.word(kHudCursor), 0x80152AA0u);
    const auto& headers = g.calls_of(kGpuSetTexturedSprite16);
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].a[0], 0x80152A80u);
    EXPECT_EQ(headers[1].a[0], 0x80152A90u);
    EXPECT_EQ(g.calls_of(kGpuLinkPacket).at(1).a[0], kFrameRecord0 + kFrameOrderingTable + 4 * kEntryOverlay);
    EXPECT_EQ(g.half(0x80152A90 + 14), 0x7801u) << "the list entry's CLUT offset 0";
    EXPECT_EQ(g.half(0x80152A80 + 14), 0x7803u) << "the list entry's CLUT offset 2";
    // Entry, two passes of the loop (each: header call, words, link, next: 7 loads), return.
    const u64 pass = instructions_of({{0x800FAE04, 0x800FAE6C}}) - 7;
    EXPECT_EQ(g.cycles(), instructions_of({{kHudSpriteListDraw, 0x800FAE04}, {0x800FAE6C, 0x800FAE84}}) - 2 - 3 + 2 * pass);
}

TEST(HudGauges, EveryBlockStartResumes)
{
    const std::vector<Hud> cases = {{20, 2, 0x1480, 0x0200, 40, 7, 21, 1, 1}, {0, 0, 0, 1, 0, 100, 0, 0, 0}};
    const std::vector<u32> starts = {0x800FA904, 0x800FA910, 0x800FA950, 0x800FA960, 0x800FAEFC, 0x800FAF88,
                                     0x800FAF94, 0x800FAFC8, 0x800FAFDC, 0x800FB010, 0x800FA6E4, 0x800FA770,
                                     0x800FA784, 0x800FA7B8, 0x800FA7C8, 0x800FAC44, 0x800FAC80, 0x800FAC94,
                                     0x800FACD0, 0x800FACE0, 0x800FAE04, 0x800FAE0C, 0x800FAE54, 0x800FAA94,
                                     0x800FAB20, 0x800FAB30, 0x800FAB64, 0x800FAB74};
    GameMachine h;
    h.record_calls(kMessageLayerDraw);
    const std::vector<u32> missed = check_resumes(h, starts, cases.size(), [&](size_t i) {
        put_hud(h, cases[i], 0);
        h.call(kFrameFinish);
        return h.bytes(kHudSpriteArea, kHudSpriteAreaBytes) + h.bytes(kGaugeLifePacket, 40) +
               h.bytes(kGaugeLevelPacket, 40) + h.bytes(kGaugeTargetPacket, 40);
    });
    EXPECT_TRUE(missed.empty());
}

} // namespace
