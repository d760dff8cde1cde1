// The selection menu walked frame by frame: its runner called as its caller's task would call
// it, each frame ending at the frame's sleep, where the pad word of the next frame is laid. The
// game-mode task runs for the frame after each mode switch. The menu enters (mode 17), opens
// (the selectors, the list position, the panel), waits for its panel and the grid page's
// entry object, walks the grid with both wraps and the unavailable entries 4 and 6 skipped by
// Up, Down and the sideways steps, turns to the option list with R1, walks the list with both
// wraps and steps both choices with both wraps, turns back with Left, confirms entry 7 with
// Start and leaves through its panel, the restore and the close. The record's bytes after every
// frame equal the table worked out by hand from the menu's rules; the sounds, the mode
// switches and the selection applied are those the rules name.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tests/translated_game/selection_menu_fixtures.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/second_pool_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kA0 = 4;

// Frames of equal record bytes.
struct Frames {
    u32 frames;
    MenuBytes bytes;
};

// [active, state, sub-state, step, page, busy, cursor, previous, message, first and second
// selector, availability flag, list position, hold]
constexpr u8 A = 0x51, A4 = 0x54, B = 0xB1, B8 = 0xB8;
// The grid page with the cursor c and the previous cursor p.
constexpr MenuBytes grid(u8 c, u8 p)
{
    return {1, 1, 0, 0, 0, 0, c, p, 0, A, B, 1, 8, 0};
}
// The option list with the cursor c and the two selectors.
constexpr MenuBytes list(u8 c, u8 a, u8 b)
{
    return {1, 1, 1, 0, 1, 0, c, 10, 0, a, b, 1, 8, 0};
}

const std::vector<Frames> kExpected = {
    // The entry step: sub-state 1 from a record left in any state.
    {2, {1, 0, 1, 0, 1, 0, 0x55, 0x66, 0, 0, 0, 0, 0x77, 0}},
    // The opening (the second frame waited for the mode task): cursor = selection 2 + 1, the
    // selectors 0x51 (mask 5, choice 1) and 0xB1, flag 1, no slot (8); the panel busy.
    {4, {1, 1, 0, 0, 0, 1, 3, 0, 1, A, B, 1, 8, 0}},
    // The panel (entry 1 of the pool) ends the busy state at its event 2; the grid's entry
    // object above it, made at the panel's event 1, then clears the message at its own event 1
    // in the same pass.
    {2, grid(3, 0)},
    // Down 3 -> 5 -> 7 -> 9 -> 0 -> 1, Up 1 -> 0 -> 9 -> 7 -> 5 -> 3.
    {1, grid(5, 3)},
    {1, grid(7, 5)},
    {1, grid(9, 7)},
    {1, grid(0, 9)},
    {1, grid(1, 9)},
    {1, grid(0, 1)},
    {1, grid(9, 1)},
    {1, grid(7, 9)},
    {1, grid(5, 7)},
    {1, grid(3, 5)},
    // Right from 3: 4 and 6 unavailable, 2 taken; Down 2 -> 8 past 4 and 6; Left 8 -> 7;
    // Right 7 -> 8; Up 8 -> 2 past 6 and 4; Up to 0; Up to 10 (left from 2); Down to 0;
    // Down to 2 (left from 10).
    {1, grid(2, 2)},
    {1, grid(8, 6)},
    {1, grid(7, 7)},
    {1, grid(8, 8)},
    {1, grid(2, 4)},
    {1, grid(0, 2)},
    {1, grid(10, 2)},
    {1, grid(0, 10)},
    {1, grid(2, 10)},
    // R1: sub-state 2, cursor 0; the page-turn panel busy; page 1 and sub-state 1 at its
    // event 2; busy until the page's panel ends.
    {1, {1, 1, 2, 0, 0, 0, 0, 10, 0, A, B, 1, 8, 0}},
    {2, {1, 1, 2, 0, 0, 1, 0, 10, 0, A, B, 1, 8, 0}},
    {3, {1, 1, 1, 0, 1, 1, 0, 10, 0, A, B, 1, 8, 0}},
    {1, list(0, A, B)},
    // Down to 1; Right 1 -> 4 (2 not in mask 5); Right 4 -> 1 (wrap); Left 1 -> 4 (wrap).
    {1, list(1, A, B)},
    {1, list(1, A4, B)},
    {1, list(1, A, B)},
    {1, list(1, A4, B)},
    // Down to 2; Left 1 -> 8 (wrap, mask 0xB); Down to 3, 4, 0 (wrap); Up to 4 (wrap), Down
    // to 0.
    {1, list(2, A4, B)},
    {1, list(2, A4, B8)},
    {1, list(3, A4, B8)},
    {1, list(4, A4, B8)},
    {1, list(0, A4, B8)},
    {1, list(4, A4, B8)},
    {1, list(0, A4, B8)},
    // Left on position 0: sub-state 2 with the message flag; the page turn back to page 0.
    {1, {1, 1, 2, 0, 1, 0, 0, 10, 1, A4, B8, 1, 8, 0}},
    {2, {1, 1, 2, 0, 1, 1, 0, 10, 1, A4, B8, 1, 8, 0}},
    {3, {1, 1, 0, 0, 0, 1, 0, 10, 1, A4, B8, 1, 8, 0}},
    {1, {1, 1, 0, 0, 0, 0, 0, 10, 0, A4, B8, 1, 8, 0}},
    // Down to 2 (left from 10), Down 2 -> 8, Left 8 -> 7, Start: the next state.
    {1, {1, 1, 0, 0, 0, 0, 2, 10, 0, A4, B8, 1, 8, 0}},
    {1, {1, 1, 0, 0, 0, 0, 8, 6, 0, A4, B8, 1, 8, 0}},
    {1, {1, 1, 0, 0, 0, 0, 7, 7, 0, A4, B8, 1, 8, 0}},
    {1, {1, 2, 0, 0, 0, 0, 7, 7, 0, A4, B8, 1, 8, 0}},
    // Leaving: the panel (busy), its event 1 flips the page, its event 2 ends the busy state,
    // then mode 17 and sub-state 2; the restore waits a frame, then sub-state 3 (mode 16); the
    // close waits a frame.
    {1, {1, 2, 1, 0, 0, 1, 7, 7, 0, A4, B8, 1, 8, 0}},
    {1, {1, 2, 1, 0, 1, 1, 7, 7, 0, A4, B8, 1, 8, 0}},
    {1, {1, 2, 1, 0, 1, 0, 7, 7, 0, A4, B8, 1, 8, 0}},
    {2, {1, 2, 2, 0, 1, 0, 7, 7, 0, A4, B8, 1, 8, 0}},
    {2, {1, 2, 3, 0, 1, 0, 7, 7, 0, A4, B8, 1, 8, 0}},
};
constexpr MenuBytes kClosed = {0, 2, 3, 0, 1, 0, 7, 7, 0, A4, B8, 1, 8, 0};

// The pad word newly pressed in each frame (1 the first).
const std::map<u32, u16> kPads = {
    {9, kPadDown},  {10, kPadDown},  {11, kPadDown}, {12, kPadDown},  {13, kPadDown},  {14, kPadUp},
    {15, kPadUp},   {16, kPadUp},    {17, kPadUp},   {18, kPadUp},    {19, kPadRight}, {20, kPadDown},
    {21, kPadLeft}, {22, kPadRight}, {23, kPadUp},   {24, kPadUp},    {25, kPadUp},    {26, kPadDown},
    {27, kPadDown}, {28, kButtonR1}, {35, kPadDown}, {36, kPadRight}, {37, kPadRight}, {38, kPadLeft},
    {39, kPadDown}, {40, kPadLeft},  {41, kPadDown}, {42, kPadDown},  {43, kPadDown},  {44, kPadUp},
    {45, kPadDown}, {46, kPadLeft},  {53, kPadDown}, {54, kPadDown},  {55, kPadLeft},  {56, kButtonStart},
};

std::vector<u32> sounds_expected()
{
    std::vector<u32> s{kMenuPageSound};
    s.insert(s.end(), 19, kMenuCursorSound);
    s.push_back(kMenuPanelSound);
    s.push_back(kMenuPageSound);
    s.insert(s.end(), 11, kMenuCursorSound);
    s.push_back(kMenuPanelSound);
    s.push_back(kMenuPageSound);
    s.insert(s.end(), 3, kMenuCursorSound);
    s.push_back(kMenuPanelSound);
    return s;
}

TEST(SelectionMenuWalk, GridAndOptionListFrameByFrame)
{
    GameMachine g;
    lay_menu_tables(g);
    // The panel's scripts: event 1 on its second entry, event 2 on its third; the grid entry
    // object's: event 1 at once, then a held frame.
    const std::vector<AnimEntry> panel = {{0, 2, 0}, {1, 1, 1}, {0x8002, 1, 2}, {1, 0, 0}};
    const std::vector<AnimEntry> quick = {{0, 1, 0}, {1, 1, 1}, {0x8002, 1, 2}, {1, 0, 0}};
    const std::vector<AnimEntry> entry = {{0, 1, 1}, {0x8001, 10, 0}, {1, 0, 0}};
    lay_bank17(g, {{0, panel}, {1, quick}, {2, quick}, {4, entry}, {6, entry}});

    put_menu(g, {1, 7, 8, 9, 1, 0, 0x55, 0x66, 0, 0, 0, 0, 0x77, 0});
    put_byte(g, kSelectedVariant, 2);
    for (u32 n = 1; n <= 10; ++n)
        put_byte(g, kMenuAvailTable + 4 * (n - 1), n == 4 || n == 6 ? 0 : 1);
    g.put_bytes(kFourWayFlags, std::string("\x01\x00\x01\x00", 4));
    g.put_word(kFourWayAny, 0x00010000);
    put_byte(g, kObjFixed96 + kObjInUse, 0);
    g.put_bytes(kSecondFlags, std::string("\x01\x00\x01", 3));
    put_byte(g, kChargeLevel, 0);
    put_byte(g, kMenuFlagCopy, 1);
    g.put_bytes(kSlotBytes, std::string(8, '\0'));
    put_byte(g, kPlayerSelection, 5);
    put_byte(g, kExitDoneFlag, 0);
    put_byte(g, kExitRequest, 0);
    put_byte(g, kModeTaskRunning, 0);
    g.put_half(kPaletteHigh, 0x1234);
    g.put_half(kMenuPaletteHigh, 0x7C00);
    put_byte(g, kFadeFlags, 5);

    for (u32 callee : {kObjDrawAll, kTileLayersDraw, kFrameFinish, kPlaneMapsDraw, kStatusBarsDraw, kSfxPlay, kSfxStop,
                       kBgmStop, kMessageClose, kMessagePrint, kSelectionApply, kPauseMenuFrame})
        g.record_calls(callee);
    // The game-mode task runs through the frame after its switch.
    u32 mode_frames = 0;
    g.record_calls(kEffectStart, 0, 0, [&](CPUState*) {
        put_byte(g, kModeTaskRunning, 1);
        mode_frames = 2;
    });
    // Decoration set 1 (the grid page's) holds one entry object for entry 1.
    g.record_calls(kMenuDecorCreate, 0, 0, [&](CPUState* c) {
        if (c->gpr[kA0] != 1)
            return;
        for (u32 n = 1; n < 64; ++n) {
            const u32 r = screen_record(n);
            if (byte_at(g, r + kObjInUse) != 0)
                continue;
            g.put_bytes(r, std::string(64, '\0'));
            put_byte(g, r + kObjInUse, 1);
            put_byte(g, r + kObjParam, 5);
            put_byte(g, r + kObjDrawLayer, 1);
            put_byte(g, r + kObjScreenIndex, 1);
            put_byte(g, r + kObjPalette, 33);
            put_byte(g, r + kObjAnimBank, 17);
            return;
        }
    });
    std::vector<MenuBytes> seen;
    u32 frame = 0;
    g.record_calls(kTaskSleep, 0, 0, [&](CPUState*) {
        seen.push_back(menu_bytes(g));
        if (mode_frames > 0 && --mode_frames == 0)
            put_byte(g, kModeTaskRunning, 0);
        ++frame;
        const auto pad = kPads.find(frame + 1);
        g.put_half(kPad1Pressed, pad == kPads.end() ? 0 : pad->second);
        if (frame > 200)
            g.m.stop();
    });
    g.put_half(kPad1Pressed, 0);

    ASSERT_EQ(g.call(kPause, {}, {}, 4000), End::Returned);

    std::vector<MenuBytes> expected;
    for (const Frames& run : kExpected)
        expected.insert(expected.end(), run.frames, run.bytes);
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(text_of(seen[i]), text_of(expected[i])) << "after frame " << i + 1;
    EXPECT_EQ(text_of(menu_bytes(g)), text_of(kClosed)) << "the closing frame, without a sleep";

    // Entry 7 chosen: selection 6, applied once.
    EXPECT_EQ(byte_at(g, kSelectedVariant), 6);
    EXPECT_EQ(g.calls_of(kSelectionApply).size(), 1u);
    EXPECT_EQ(a0_of(g, kEffectStart), (std::vector<u32>{kMenuModeOpen, kMenuModeShown, kMenuModeOpen, kMenuModeShown}));
    EXPECT_EQ(a0_of(g, kSfxPlay), sounds_expected());
    EXPECT_TRUE(g.calls_of(kSfxStop).empty()) << "selection 5 keeps sounds 25 and 26";
    // The second choice's index copied out; the scene's palette, fade and overlays restored.
    EXPECT_EQ(byte_at(g, kChargeLevel), 3);
    EXPECT_EQ(g.half(kPaletteHigh), 0x1234);
    EXPECT_EQ(byte_at(g, kFadeFlags), 5);
    EXPECT_EQ(byte_at(g, kPaletteDirty), 1);
    for (u32 k = 0; k < 3; ++k)
        EXPECT_EQ(byte_at(g, kPlaneRecord0 + kPlaneRecordBytes * k), 0) << k;
}

} // namespace
