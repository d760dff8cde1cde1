// The menu decorations: a set made into the screen-object pool from its table (a full pool
// loses entries), and the four blink routines run a frame at a time as the screen-object
// update runs them, against the blink pattern and the match and release rules as the menu's
// bytes give them.
#include <gtest/gtest.h>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/second_pool_addresses.h"
#include "translated_game/selection_menu_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u32 kMenuRecord = 0x80170338;

struct MenuBytes {
    u8 page = 1;
    i8 focus = 0;
    u8 mask_a = 0, mask_b = 0;
    i8 item = 0;
    u8 special = 0, status = 0;
};

void put_menu(GameMachine& g, const MenuBytes& m)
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
        MenuBytes menu;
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
        MenuBytes menu = c.menu;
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

} // namespace
} // namespace gametest
