// The menu decorations: a set made into the screen-object pool from its table (a full pool
// loses entries), and the four blink routines run a frame at a time as the screen-object
// update runs them, against the blink pattern and the match and release rules as the menu's
// bytes give them.
#include <gtest/gtest.h>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/selection_menu_fixtures.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/second_pool_addresses.h"
#include "translated_game/selection_menu_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u32 kMenuRecord = 0x80170338;

struct MenuState {
    u8 page = 1;
    i8 focus = 0;
    u8 mask_a = 0, mask_b = 0;
    i8 item = 0;
    u8 special = 0, status = 0;
};

void put_menu(GameMachine& g, const MenuState& m)
{
    put_byte(g, kMenuRecord + 4, m.page);
    put_byte(g, kMenuRecord + 6, static_cast<u8>(m.focus));
    put_byte(g, kMenuRecord + 9, m.mask_a);
    put_byte(g, kMenuRecord + 10, m.mask_b);
    put_byte(g, kMenuRecord + 12, static_cast<u8>(m.item));
    put_byte(g, 0x801D2890, m.special);
    put_byte(g, 0x801B2994, m.status);
}

TEST(MenuDecorationBehaviour, BlinksWhileItMatchesAndShowsSteadilyOtherwise)
{
    struct Case {
        const char* name;
        u32 routine;
        u8 item;
        MenuState menu;
        bool matches;
    };
    const Case cases[] = {
        {"11: focus 4, item index equal", kDecorBlinkItem, 3, {.focus = 4, .item = 3}, true},
        {"11: focus 3", kDecorBlinkItem, 3, {.focus = 3, .item = 3}, false},
        {"11: item index read signed", kDecorBlinkItem, 0x85, {.focus = 4, .item = -123}, false},
        {"12: focus 2, mask B on the item", kDecorBlinkMaskB, 2, {.focus = 2, .mask_b = 0xF4}, true},
        {"12: item 34 as 2", kDecorBlinkMaskB, 34, {.focus = 2, .mask_b = 0x04}, true},
        {"12: two bits", kDecorBlinkMaskB, 2, {.focus = 2, .mask_b = 0x06}, false},
        {"12: item 4 never", kDecorBlinkMaskB, 4, {.focus = 2, .mask_b = 0x00}, false},
        {"12: item 18 never (its bit is past the nibble)", kDecorBlinkMaskB, 18, {.focus = 2, .mask_b = 0x04}, false},
        {"13: item 32 as 0", kDecorBlinkMaskA, 32, {.focus = 1, .mask_a = 0x01}, true},
        {"12: mask A does not count", kDecorBlinkMaskB, 1, {.focus = 2, .mask_a = 0x02}, false},
        {"13: focus 1, mask A on the item", kDecorBlinkMaskA, 0, {.focus = 1, .mask_a = 0x01}, true},
        {"13: the special object in use", kDecorBlinkMaskA, 0, {.focus = 1, .mask_a = 0x01, .special = 1}, false},
        {"13: the status byte set", kDecorBlinkMaskA, 0, {.focus = 1, .mask_a = 0x01, .status = 1}, false},
        {"14: the item on the focus", kDecorBlinkFocus, 5, {.focus = 5}, true},
        {"14: focus read signed", kDecorBlinkFocus, 0xFE, {.focus = -2}, false},
    };
    GameMachine g;
    const u32 decor = 0x8015604C;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuState menu = c.menu;
        menu.page = c.routine == kDecorBlinkFocus ? 0 : 1;  // a page that releases nothing
        put_menu(g, menu);
        put_byte(g, decor + kObjScreenIndex, c.item);
        put_byte(g, decor + kObjBlinkTimer, 1);  // as made
        put_byte(g, decor + kObjHidden, 0);
        put_byte(g, decor + kObjRelease, 0);
        for (u32 k = 0; k < 40; ++k) {
            ASSERT_EQ(g.call(c.routine, {decor}), End::Returned);
            // Matching from creation: hidden on frames 0-3 of every 16.
            const bool hidden = c.matches && k % 16 < 4;
            EXPECT_EQ(byte_at(g, decor + kObjHidden), hidden ? 1 : 0) << "frame " << k;
            EXPECT_EQ(byte_at(g, decor + kObjRelease), 0);
        }
        EXPECT_EQ(byte_at(g, decor + kObjBlinkTimer), c.matches ? 16 - (40 - 1) % 16 : 16);
    }
}

TEST(MenuDecorationBehaviour, AfterAPauseInMatchingItShowsFifteenFramesThenHides)
{
    GameMachine g;
    const u32 decor = 0x8015604C;
    put_byte(g, decor + kObjScreenIndex, 5);
    put_byte(g, decor + kObjBlinkTimer, 1);
    put_byte(g, decor + kObjHidden, 0);
    put_menu(g, {.page = 0, .focus = 0});  // no match: shown, timer 16
    ASSERT_EQ(g.call(kDecorBlinkFocus, {decor}), End::Returned);
    EXPECT_EQ(byte_at(g, decor + kObjBlinkTimer), 16);
    put_menu(g, {.page = 0, .focus = 5});
    for (u32 k = 0; k < 20; ++k) {
        ASSERT_EQ(g.call(kDecorBlinkFocus, {decor}), End::Returned);
        EXPECT_EQ(byte_at(g, decor + kObjHidden), (k >= 15 && k < 19) ? 1 : 0) << "frame " << k;
    }
}

TEST(MenuDecorationBehaviour, MarksItselfForReleaseByThePage)
{
    const std::pair<u32, bool> routines[] = {
        {kDecorBlinkItem, false}, {kDecorBlinkMaskB, false}, {kDecorBlinkMaskA, false}, {kDecorBlinkFocus, true}};
    GameMachine g;
    const u32 decor = 0x8015604C;
    for (const auto& [routine, on_other_pages] : routines)
        for (u8 page : {0, 1, 200}) {
            SCOPED_TRACE(testing::Message() << std::hex << routine << " page " << int(page));
            put_menu(g, {.page = page});
            put_byte(g, decor + kObjRelease, 0);
            ASSERT_EQ(g.call(routine, {decor}), End::Returned);
            EXPECT_EQ(byte_at(g, decor + kObjRelease), ((page != 0) == on_other_pages) ? 1 : 0);
        }
}

TEST(MenuDecorationBehaviour, MakesASetIntoTheFreeScreenRecordsOnce)
{
    struct Entry {
        u8 param, layer, item, palette;
        i16 x, y;
    };
    const Entry set0[] = {{11, 1, 0, 3, 10, 20},   {12, 2, 1, 224, -5, 40}, {13, 3, 2, 255, 300, -1},
                          {14, 4, 3, 0, 160, 120}, {15, 5, 4, 100, 1, 2}};
    GameMachine g;
    for (u32 i = 0; i < 5; ++i) {
        const Entry& e = set0[i];
        const u32 at = kMenuDecorSet0 + 8 * i;
        put_byte(g, at, e.param);
        put_byte(g, at + 1, e.layer);
        put_byte(g, at + 2, e.item);
        put_byte(g, at + 3, e.palette);
        g.put_half(at + 4, static_cast<u16>(e.x));
        g.put_half(at + 6, static_cast<u16>(e.y));
    }
    g.put_half(kMenuVramSlot, 0x0707);
    // The pool full but for records 2 and 40: the first two entries find them, the rest are lost.
    for (u32 i = 0; i < kPoolScreen.records; ++i)
        put_byte(g, record_of(kPoolScreen, i), (i == 2 || i == 40) ? 0 : 1);
    put_byte(g, record_of(kPoolScreen, 2) + kObjState, 0);
    g.record_calls(kObjAllocScreen, 0, 0, [&](CPUState* ctx) {
        ctx->gpr[2] = 0;
        for (u32 i = 0; i < kPoolScreen.records; ++i)
            if (byte_at(g, record_of(kPoolScreen, i)) == 0) {
                ctx->gpr[2] = record_of(kPoolScreen, i);
                break;
            }
    });
    ASSERT_EQ(g.call(kMenuDecorCreate, {0x300}), End::Returned);  // low byte 0: set 0
    EXPECT_EQ(g.calls_of(kObjAllocScreen).size(), 5u);  // each entry tries once
    const u32 made[] = {record_of(kPoolScreen, 2), record_of(kPoolScreen, 40)};
    for (u32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Entry& e = set0[i];
        const u32 d = made[i];
        EXPECT_EQ(byte_at(g, d + kObjInUse), 1);
        EXPECT_EQ(byte_at(g, d + kObjParam), e.param);
        EXPECT_EQ(static_cast<i16>(g.half(d + kObjXPixel)), e.x);
        EXPECT_EQ(static_cast<i16>(g.half(d + kObjYPixel)), e.y);
        EXPECT_EQ(byte_at(g, d + kObjFlip), 0);
        EXPECT_EQ(byte_at(g, d + kObjPalette), static_cast<u8>(e.palette + 32));
        EXPECT_EQ(byte_at(g, d + kObjPaletteCopy), static_cast<u8>(e.palette + 32));
        EXPECT_EQ(byte_at(g, d + kObjAnimBank), 17);
        EXPECT_EQ(byte_at(g, d + kObjDrawLayer), e.layer);
        EXPECT_EQ(g.half(d + kObjVramSlot), 0x0707);
        EXPECT_EQ(byte_at(g, d + kObjBlinkTimer), 1);
        EXPECT_EQ(byte_at(g, d + kObjRelease), 0);
        EXPECT_EQ(byte_at(g, d + kObjHidden), 0);
        EXPECT_EQ(byte_at(g, d + kObjScreenIndex), e.item);
        EXPECT_EQ(byte_at(g, d + kObjState), 0);
    }
    // Sets 1 and any other: 40 and 36 tries.
    for (const auto& [set, tries] : {std::pair<u32, size_t>{1, 40}, {2, 36}, {0x1FF, 36}}) {
        g.forget_calls();
        ASSERT_EQ(g.call(kMenuDecorCreate, {set}), End::Returned);
        EXPECT_EQ(g.calls_of(kObjAllocScreen).size(), tries) << set;
    }
}

// The set's entry loop in guest cycles, the screen pool's allocation stood in (at no cost;
// records from 10 up to the case's room, then 0) and loads untimed: the frame and the set's
// choice (30); a pass that makes a record: the allocation's call and test (2 + 2), the record's
// fields (27, eight loads: five of the entry's, the slot code, the palette again, the item),
// the entry's step and the count's test (5); a pass the full pool refuses skips the fields; the
// end (7, four loads).
TEST(MenuDecorationBehaviour, TheSetsEntryPassesCostTheirBlocks)
{
    GameMachine g;
    g.time_loads(false);
    u32 handed = 0, room = 0;
    g.record_calls(kObjAllocScreen, 0, 0, [&](CPUState* ctx) {
        ctx->gpr[2] = handed < room ? record_of(kPoolScreen, 10 + handed) : 0;
        handed += handed < room ? 1 : 0;
    });
    struct Case {
        u32 set, count, room;
    } const cases[] = {
        {0, kMenuDecorCount0, 64}, {0, kMenuDecorCount0, 2}, {1, kMenuDecorCount1, 50}, {7, kMenuDecorCountOther, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.set << " room " << c.room);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            handed = 0;
            room = c.room;
            ASSERT_EQ(g.call(kMenuDecorCreate, {c.set}), End::Returned);
        }
        const u32 made = std::min(c.room, c.count);
        EXPECT_EQ(g.cycles(), 30u + made * (2 + 2 + (27 - 8) + 5) + (c.count - made) * (2 + 2 + 5) + (7 - 4));
        EXPECT_EQ(g.calls_of(kObjAllocScreen).size(), c.count);
        EXPECT_EQ(handed, made);
        EXPECT_EQ(g.r[29], kStack);
    }
}

// A set made and run a frame at a time by the menus' own screen-object update (its set-up by
// parameter, then these routines through the variant table; a released record freed before
// drawing): the one decoration the selection points at blinks in its draw list, the others
// show, the page decides which group goes.
TEST(MenuDecorationBehaviour, ASetRunByTheScreenObjectUpdateBlinksAndLeavesByThePage)
{
    struct Entry {
        u8 param, layer, item;
    };
    const Entry set0[] = {{11, 1, 2}, {12, 2, 0}, {13, 3, 1}, {14, 4, 5}, {14, 5, 6}};
    GameMachine g;
    BehaviourRunner run(g);
    lay_menu_tables(g);
    put_words(g, kScreenVariantTable + 4 * 11, {kDecorBlinkItem, kDecorBlinkMaskB, kDecorBlinkMaskA, kDecorBlinkFocus});
    std::map<u32, std::vector<AnimEntry>> still;
    for (u32 n = 0; n < 128; ++n)
        still[n] = {{static_cast<u16>(0x1100 + n), 0, 0}};
    lay_bank17(g, still);
    for (u32 i = 0; i < 5; ++i) {
        const u32 at = kMenuDecorSet0 + 8 * i;
        put_byte(g, at, set0[i].param);
        put_byte(g, at + 1, set0[i].layer);
        put_byte(g, at + 2, set0[i].item);
        put_byte(g, at + 3, 0);
        g.put_half(at + 4, static_cast<u16>(20 * i));
        g.put_half(at + 6, 50);
    }
    // What the set-ups of the four parameters want to keep them: a slot value, a four-way
    // flag, the entries' availability.
    put_byte(g, kSlotBytes + 2, 1);
    put_byte(g, kFourWayFlags + 1, 1);
    put_byte(g, kMenuAvailTable + 4 * (5 - 1), 1);
    put_byte(g, kMenuAvailTable + 4 * (6 - 1), 1);
    constexpr u32 kLists = 0x80044000;
    for (u32 layer = 0; layer < 13; ++layer) {
        g.put_word(kDrawListPtrs + 4 * layer, kLists + 0x40 * layer);
        put_byte(g, kDrawListCaps + layer, 8);
    }
    put_menu(g, {.page = 1, .focus = 4, .item = 2});
    put_byte(g, kMenuRecord, 1);  // the menu active
    ASSERT_EQ(g.call(kMenuDecorCreate, {0}), End::Returned);
    u32 made[5];
    for (u32 i = 0; i < 5; ++i)
        made[i] = record_of(kPoolScreen, i);

    constexpr u32 kPageZero = 20;
    std::vector<std::vector<bool>> drawn;  // by frame, by entry
    run.after_pools([&](u32 frame) {
        if (frame == kPageZero)
            put_byte(g, kMenuRecord + 4, 0);
        g.put_bytes(kDrawListCounts, std::string(13, '\0'));  // as the screen clears them each frame
        EXPECT_EQ(g.call(kScreenObjsUpdate), End::Returned);
        std::vector<bool> seen(5, false);
        for (u32 i = 0; i < 5; ++i) {
            const u32 layer = set0[i].layer;
            for (u32 n = 0; n < byte_at(g, kDrawListCounts + layer); ++n)
                seen[i] = seen[i] || g.word(kLists + 0x40 * layer + 4 * n) == made[i];
        }
        drawn.push_back(seen);
    });
    ASSERT_TRUE(run.run({{24, 0}})) << run.failure();

    for (u32 f = 0; f < 24; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        // Frame 0 sets them up and draws them all; the blinking starts the frame after.
        const bool gone_by_page = f >= kPageZero;
        EXPECT_EQ(drawn[f][0], f == 0 || (!gone_by_page && (f - 1) % 16 >= 4));
        EXPECT_EQ(drawn[f][1], !gone_by_page);
        EXPECT_EQ(drawn[f][2], !gone_by_page);
        EXPECT_EQ(drawn[f][3], f == 0);  // parameter 14 goes on any page but 0
        EXPECT_EQ(drawn[f][4], f == 0);
    }
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(byte_at(g, made[i] + kObjInUse), 0) << i;
}

} // namespace
} // namespace gametest
