// The selection menu's own routines one by one: the runner's loop and its end without a sleep,
// the dispatchers, the run-state frame's three kinds of frame, the entry step's sound stops,
// the opening's selectors, list position, saves and palette swap, the grid cursor, the
// sideways step, the option list, the panel-paced steps and the two leave routines; the cost
// of short paths and resumes at the block starts of the long ones.
#include <gtest/gtest.h>

#include <string>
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

// Indices into the machine's register array g.r. r[2] is where a MIPS routine leaves its return
// value, and the sideways step's tests read it from there.
constexpr u32 kV0 = 2, kA0 = 4;

// Stand-in handlers for the tables' entries.
constexpr u32 handler(u32 i)
{
    // The entries lie 16 bytes apart, so handler(3) is 0x80079430. That leaves the addresses
    // distinct, and well below the record the dispatcher test places at 0x80079800.
    return 0x80079400 + 0x10 * i;
}

// ---- The runner ----

TEST(SelectionMenu, TheRunnerCallsOneStateHandlerAFrameUntilTheActiveByteClears)
{
    // The case is only a frame count. One frame covers a close before any sleep; five frames go
    // past the last state change, so state 2 must repeat.
    struct Case {
        const char* what;
        u32 frames; // the handler call that clears the active byte
    } cases[] = {{"closed by the first handler", 1}, {"closed by the fifth", 5}};
    for (const Case& c : cases) {
        GameMachine g;
        put_words(g, kMenuStateTable, {handler(0), handler(1), handler(2)});
        u32 calls = 0;
        std::vector<u32> states;
        // Each handler moves the state on (2 stays); the last one clears the active byte.
        for (u32 i = 0; i < 3; ++i)
            g.record_calls(handler(i), 0, 0, [&, i](CPUState*) {
                // The log records which handler ran, not what the state byte held, so it shows the
                // runner reading the byte afresh from the record on every frame.
                states.push_back(i);
                // States 0 and 1 advance by one and state 2 stays put. Five frames therefore visit
                // 0, 1, 2, 2, 2.
                if (i < 2)
                    put_byte(g, kMenu + kMenuState, static_cast<u8>(i + 1));
                // The count is shared by the three handlers, so the close falls on the c.frames-th
                // call whichever state is running then. Without this write the runner's loop would
                // have nothing to end it.
                if (++calls == c.frames)
                    put_byte(g, kMenu + kMenuActive, 0);
            });
        g.record_calls(kTaskSleep);
        // The first four bytes are active, state, sub-state and step. State 2, sub-state 5 and
        // step 6 are leftovers that the runner has to clear before its first handler call;
        // otherwise the log would begin with 2.
        put_menu(g, {1, 2, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        ASSERT_EQ(g.call(kPause), End::Returned) << c.what;
        std::vector<u32> expected_states;
        for (u32 k = 0; k < c.frames; ++k)
            expected_states.push_back(k < 2 ? k : 2);
        EXPECT_EQ(states, expected_states) << c.what << ": state 0 first, whatever the record held";
        // One sleep, with argument 1, separates two frames. Five frames give four sleeps and a
        // single frame gives none, since the active byte is tested between the handler and the
        // sleep.
        EXPECT_EQ(a0_of(g, kTaskSleep), std::vector<u32>(c.frames - 1, 1)) << c.what << ": no sleep after the close";
        for (u32 i = 0; i < 3; ++i)
            for (u32 a0 : a0_of(g, handler(i)))
                EXPECT_EQ(a0, kMenu) << c.what;
        EXPECT_EQ(byte_at(g, kMenu + kMenuSubState), 0) << c.what;
        EXPECT_EQ(byte_at(g, kMenu + kMenuStep), 0) << c.what;
    }
}

// The four dispatchers share one shape: read an index byte from the record in a0, then call that
// entry of a table with the same record. They differ only in the field and the table, which is why
// one loop covers them.
TEST(SelectionMenu, EachDispatcherCallsTheEntryItsIndexByteSelects)
{
    struct Case {
        u32 dispatcher, field, table;
    } cases[] = {{kMenuEnterDispatch, kMenuSubState, kMenuEnterTable},
                 {kMenuLeaveDispatch, kMenuSubState, kMenuLeaveTable},
                 {kScreenVariantDispatch, kObjParam, kScreenVariantTable},
                 {kScreenIndexDispatch, kObjScreenIndex, kScreenIndexTable}};
    // A record away from kMenu shows that the dispatchers work on the address they are given and
    // not on the menu's fixed one.
    constexpr u32 kRecord = 0x80079800;
    for (const Case& c : cases) {
        GameMachine g;
        put_words(g, c.table, {handler(0), handler(1), handler(2), handler(3)});
        for (u32 i = 0; i < 4; ++i)
            g.record_calls(handler(i));
        // The first entry, the last and one between them, out of order, so that a result left over
        // from the previous index cannot pass for the next.
        for (u8 index : {0, 3, 1}) {
            g.forget_calls();
            // Every byte of the record is 7 before the one field is set. A dispatcher reading a
            // neighbouring byte would pick entry 7, past the four laid entries, and no expected
            // call would be seen.
            g.put_bytes(kRecord, std::string(64, '\x07'));
            put_byte(g, kRecord + c.field, index);
            ASSERT_EQ(g.call(c.dispatcher, {kRecord}), End::Returned);
            // The three unselected handlers are checked too: exactly one call may happen, and its
            // a0 must be the record.
            for (u32 i = 0; i < 4; ++i)
                EXPECT_EQ(a0_of(g, handler(i)), i == index ? std::vector<u32>{kRecord} : std::vector<u32>{})
                    << std::hex << c.dispatcher << " index " << int(index);
        }
    }
}

TEST(SelectionMenu, TheDispatcherCostsItsTwoBlocks)
{
    GameMachine g;
    put_words(g, kMenuEnterTable, {handler(0)});
    g.record_calls(handler(0));
    put_byte(g, kMenu + kMenuSubState, 0);
    g.time_loads(false);
    // The call is made twice and the cycles are read after the second, so the figure is that of a
    // warmed-up run.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kMenuEnterDispatch, {kMenu}), End::Returned);
    // 15 instructions, of which three load (the index, the table word, ra).
    EXPECT_EQ(g.cycles(), instructions_of({{kMenuEnterDispatch, kMenuEnterDispatch + 60}}) - 3);
}

// ---- The run-state frame and the entry step ----

TEST(SelectionMenu, TheRunStateFrameDrawsAsTheDialogAndTheModeTaskAllow)
{
    const std::vector<u32> watched = {kPauseMenuFrame, handler(1),     kDrawListsClear, kScreenObjsUpdate,
                                      kObjDrawAll,    kPlaneMapsDraw, kFrameFinish,    kStatusBarsDraw};
    struct Case {
        const char* what;
        u32 dialog;
        u8 running;
        std::vector<u32> calls;
    } cases[] = {
        {"the dialog takes the input", 1, 0, {kPauseMenuFrame, kObjDrawAll, kPlaneMapsDraw, kStatusBarsDraw}},
        {"a frame of the menu",
         0,
         0,
         {kPauseMenuFrame, handler(1), kDrawListsClear, kScreenObjsUpdate, kObjDrawAll, kPlaneMapsDraw, kFrameFinish,
          kStatusBarsDraw}},
        {"the mode task running",
         0,
         1,
         {kPauseMenuFrame, handler(1), kObjDrawAll, kPlaneMapsDraw, kFrameFinish, kStatusBarsDraw}},
    };
    for (const Case& c : cases) {
        GameMachine g;
        put_words(g, kMenuRunTable, {handler(0), handler(1), handler(2)});
        for (u32 a : watched)
            g.record_calls(a, 0, a == kPauseMenuFrame ? c.dialog : 0);
        // Sub-state 1 selects the middle of three table entries, so a dispatch that ignored the
        // byte and took entry 0 would show up as a missing handler(1).
        put_byte(g, kMenu + kMenuSubState, 1);
        put_byte(g, kModeTaskRunning, c.running);
        ASSERT_EQ(g.call(kMenuRunFrame, {kMenu}), End::Returned) << c.what;
        EXPECT_EQ(g.m.sequence_of(watched), c.calls) << c.what;
        // With the dialog up the handler is not called at all, which the sequence has already
        // shown, so there is no argument to compare.
        if (c.dialog == 0) {
            EXPECT_EQ(a0_of(g, handler(1)), std::vector<u32>{kMenu}) << c.what;
        }
    }
}

// The limit lies between 30 and 31, and both sides of it are tried. 255 must count as above it, so
// the selection is compared as an unsigned byte; read as signed it would be -1 and stop nothing.
TEST(SelectionMenu, TheEntryStepStopsTheHighSoundsAboveSelection30)
{
    struct Case {
        u8 selection;
        std::vector<u32> stopped;
    } cases[] = {
        {30, {}}, {31, {kMenuHighSoundA, kMenuHighSoundB}}, {255, {kMenuHighSoundA, kMenuHighSoundB}}, {0, {}}};
    for (const Case& c : cases) {
        GameMachine g;
        for (u32 a : {kEffectStart, kSfxStop, kObjDrawAll, kTileLayersDraw, kFrameFinish})
            g.record_calls(a);
        put_byte(g, kPlayerSelection, c.selection);
        // The non-zero 9 makes the clearing visible, and sub-state 4 becoming 5 shows that the
        // step adds one to the byte and does not store a fixed value.
        put_byte(g, kPauseMenuActive, 9);
        put_byte(g, kMenu + kMenuSubState, 4);
        ASSERT_EQ(g.call(kMenuEntryStep, {kMenu}), End::Returned);
        EXPECT_EQ(a0_of(g, kSfxStop), c.stopped) << int(c.selection);
        EXPECT_EQ(a0_of(g, kEffectStart), std::vector<u32>{kMenuModeOpen});
        EXPECT_EQ(byte_at(g, kMenu + kMenuSubState), 5);
        EXPECT_EQ(byte_at(g, kPauseMenuActive), 0);
        // The effect is started before the frame is drawn and finished, and this order holds for
        // all four selections, whether or not sounds were stopped.
        EXPECT_EQ(g.m.sequence_of({kEffectStart, kObjDrawAll, kTileLayersDraw, kFrameFinish}),
                  (std::vector<u32>{kEffectStart, kObjDrawAll, kTileLayersDraw, kFrameFinish}));
    }
}

// ---- The opening ----

struct OpeningBytes {
    // Flag n becomes bit n of the first selector's high nibble. Flags {0, 1, 0, 1} give 1010, or
    // 0xA, and with no special record the low nibble is the lowest set flag, 0010, so the selector
    // is 0xA2.
    u8 four[4] = {0, 0, 0, 0};
    // A separate word that gates the first selector. If it is 0 the selector stays 0x00 even with
    // the four flags set; if it is non-zero but no flag is set, the result is 0x00 as well.
    u32 any = 0;
    // When special is set, the low nibble is 1 shifted left by the choice, whatever the flags say.
    // Flags 0 and 1 with choice 2 give 0x34. Only the choice's low five bits count: 35 & 31 is 3,
    // so flag 0 alone gives 0x18.
    u8 special = 0, special_choice = 0;
    // These three flags become bits 1 to 3 of the second selector's high nibble, while bit 0 is
    // set regardless. The third flag alone gives 1001, or 9.
    u8 second[3] = {0, 0, 0};
    // The second selector's low nibble is 1 shifted left by this choice. Choice 3 with three flags
    // gives 0xF8, choice 1 with only the third gives 0x92, and the defaults give 0x11.
    u8 second_choice = 0;
    // The list position is the index of the first non-zero slot, or 8, one past the end, when the
    // eight are empty.
    u8 slots[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // The cursor starts at this value plus one, as a byte: 0 gives 1, 9 gives 10, and 255 wraps to
    // 0, the grid's separate entry.
    u8 selection = 0;
};

// Writes every input of the selectors, zeros included, so a later case on the same machine
// inherits nothing from an earlier one. The resume test depends on that.
void lay_opening(GameMachine& g, const OpeningBytes& o)
{
    g.put_bytes(kFourWayFlags, std::string(reinterpret_cast<const char*>(o.four), 4));
    g.put_word(kFourWayAny, o.any);
    put_byte(g, kObjFixed96 + kObjInUse, o.special);
    put_byte(g, kFixedChoice, o.special_choice);
    g.put_bytes(kSecondFlags, std::string(reinterpret_cast<const char*>(o.second), 3));
    put_byte(g, kChargeLevel, o.second_choice);
    g.put_bytes(kSlotBytes, std::string(reinterpret_cast<const char*>(o.slots), 8));
    put_byte(g, kSelectedVariant, o.selection);
}

// Covers the calls of both paths through the opening: the three draws made while the mode task
// runs, and the create, clear, update and effect calls of the opening proper.
void stand_in_opening(GameMachine& g)
{
    for (u32 a : {kObjDrawAll, kTileLayersDraw, kFrameFinish, kMenuDecorCreate, kMenuPanelCreate, kDrawListsClear,
                  kScreenObjsUpdate, kEffectStart})
        g.record_calls(a);
}

// Each case varies one group of inputs and leaves the rest at their defaults, whose results are
// cursor 1, selectors 0x00 and 0x11, and list position 8. A column that differs from those belongs
// to the input named in the label.
TEST(SelectionMenu, TheOpeningFillsTheSelectorsAndTheListPosition)
{
    struct Case {
        const char* what;
        OpeningBytes in;
        u8 cursor, first, second, list;
    } cases[] = {
        {"no four-way flag", {.any = 1, .special = 1, .special_choice = 2}, 1, 0x00, 0x11, 8},
        {"the flag bytes all 0", {.four = {1, 1, 1, 1}, .any = 0, .special = 1}, 1, 0x00, 0x11, 8},
        {"flags 1 and 3, the first available", {.four = {0, 1, 0, 1}, .any = 0x00000100}, 1, 0xA2, 0x11, 8},
        {"the special record's choice 2",
         {.four = {1, 1, 0, 0}, .any = 0x01000000, .special = 1, .special_choice = 2},
         1,
         0x34,
         0x11,
         8},
        {"its choice masked to 5 bits: 35 is bit 3",
         {.four = {1, 0, 0, 0}, .any = 1, .special = 1, .special_choice = 35},
         1,
         0x18,
         0x11,
         8},
        {"the second selector's flags and choice 3", {.second = {1, 1, 1}, .second_choice = 3}, 1, 0, 0xF8, 8},
        {"only its third flag, choice 1", {.second = {0, 0, 1}, .second_choice = 1}, 1, 0, 0x92, 8},
        {"only the last slot", {.slots = {0, 0, 0, 0, 0, 0, 0, 4}}, 1, 0, 0x11, 7},
        {"the first slot", {.slots = {9, 0, 3, 0, 0, 0, 0, 4}}, 1, 0, 0x11, 0},
        {"selection 255: cursor 0", {.selection = 255}, 0, 0, 0x11, 8},
        {"selection 9: cursor 10", {.selection = 9}, 10, 0, 0x11, 8},
    };
    for (const Case& c : cases) {
        GameMachine g;
        stand_in_opening(g);
        lay_opening(g, c.in);
        // The value 6 must turn up in the twelfth byte of the record, in place of the 0x77 laid
        // below.
        put_byte(g, kMenuFlagCopy, 6);
        // The record begins with leftovers in the fields the opening writes, so a field it failed
        // to set would keep a value such as 0x33 or 0x44 and fail the comparison.
        put_menu(g, {1, 0, 1, 4, 1, 0, 0x33, 0x44, 0, 0x55, 0x66, 0x77, 0x12, 0});
        ASSERT_EQ(g.call(kMenuOpening, {kMenu}), End::Returned) << c.what;
        // The whole record is compared, not just the four varying bytes: state moves from 0 to 1,
        // sub-state, step and previous cursor are cleared, and the message byte ends at 1.
        const MenuBytes want = {1, 1, 0, 0, 0, 0, c.cursor, 0, 1, c.first, c.second, 6, c.list, 0};
        EXPECT_EQ(text_of(menu_bytes(g)), text_of(want)) << c.what;
    }
}

// The opening has to save before it overwrites. If the swap or the clearing came first, the save
// areas would hold the menu's values and the restore on leaving would bring those back in place of
// the scene's.
TEST(SelectionMenu, TheOpeningSavesTheSceneAndSwapsInTheMenuColours)
{
    GameMachine g;
    stand_in_opening(g);
    lay_opening(g, {});
    // Recognisable bytes everywhere the opening reads, saves or clears.
    std::string counts;
    for (u32 i = 0; i < 13; ++i)
        counts += static_cast<char>(0x40 + i);
    g.put_bytes(kDrawListCounts, counts);
    // Each word holds its array's start address plus its index. A copy from the wrong array or
    // shifted by a word therefore reads back as a recognisably different number.
    for (const WordCopy& w : kSavedArrays)
        for (u32 i = 0; i < w.words; ++i)
            g.put_word(w.from + 4 * i, w.from + i);
    // Live and menu colours get separate ranges, 0x1000 and 0x2000 here, 0x3000 and 0x4000 for the
    // low part. After the call the save area must hold the first of each pair and the live palette
    // the second.
    for (u32 i = 0; i < kPaletteHighHalves; ++i) {
        g.put_half(kPaletteHigh + 2 * i, static_cast<u16>(0x1000 + i));
        g.put_half(kMenuPaletteHigh + 2 * i, static_cast<u16>(0x2000 + i));
    }
    for (u32 i = 0; i < kPaletteLowHalves; ++i) {
        g.put_half(kPaletteLow + 2 * i, static_cast<u16>(0x3000 + i));
        g.put_half(kMenuPaletteLow + 2 * i, static_cast<u16>(0x4000 + i));
    }
    g.put_bytes(kScreenPool, std::string(kScreenPoolEnd - kScreenPool, '\x5A'));
    // These small values are all different, so two saves written to each other's places would be
    // caught.
    put_byte(g, kPlayerVisibleByte, 1);
    put_byte(g, kStatusDisplayA, 2);
    put_byte(g, kStatusDisplayB, 3);
    g.put_word(kHudTarget, 0x80123456);
    put_byte(g, kTimedModeActive, 4);
    put_byte(g, kFadeFlags, 0x0F);
    // Starts at 0 so that the opening's own write of 1 can be seen.
    put_byte(g, kPaletteDirty, 0);
    g.put_half(kObjViewX, 0x1111);
    g.put_half(kObjViewY, 0x2222);
    // Three records of eight bytes, filled with 9 to show that every byte is rewritten and not
    // just the ones that end non-zero.
    g.put_bytes(kPlaneRecord0, std::string(24, '\x09'));

    ASSERT_EQ(g.call(kMenuOpening, {kMenu}), End::Returned);

    EXPECT_EQ(g.bytes(kSaveCounts, 13), counts);
    // The from and to addresses come from the same table the restore test uses in the other
    // direction, so both tests cover the same set of arrays.
    for (const WordCopy& w : kSavedArrays)
        for (u32 i = 0; i < w.words; ++i)
            ASSERT_EQ(g.word(w.to + 4 * i), w.from + i) << std::hex << w.to << " word " << std::dec << i;
    for (u32 i = 0; i < kPaletteHighHalves; ++i) {
        ASSERT_EQ(g.half(kPaletteSaveHigh + 2 * i), 0x1000 + i) << i;
        ASSERT_EQ(g.half(kPaletteHigh + 2 * i), 0x2000 + i) << i;
    }
    for (u32 i = 0; i < kPaletteLowHalves; ++i) {
        ASSERT_EQ(g.half(kPaletteSaveLow + 2 * i), 0x3000 + i) << i;
        ASSERT_EQ(g.half(kPaletteLow + 2 * i), 0x4000 + i) << i;
    }
    EXPECT_EQ(g.bytes(kScreenPool, kScreenPoolEnd - kScreenPool), std::string(kScreenPoolEnd - kScreenPool, '\0'));
    EXPECT_EQ(g.bytes(kPlayerVisibleByte, 1), std::string(1, '\0'));
    // The OR is 0 only if the three bytes are each 0, so one line checks the three of them.
    EXPECT_EQ(byte_at(g, kStatusDisplayA) | byte_at(g, kStatusDisplayB) | byte_at(g, kTimedModeActive), 0);
    EXPECT_EQ(g.word(kHudTarget), 0u);
    EXPECT_EQ(byte_at(g, kSaveVisible), 1);
    EXPECT_EQ(byte_at(g, kSaveStatusA), 2);
    EXPECT_EQ(byte_at(g, kSaveStatusB), 3);
    EXPECT_EQ(g.word(kSaveHudTarget), 0x80123456u);
    EXPECT_EQ(byte_at(g, kSaveTimed), 4);
    EXPECT_EQ(byte_at(g, kSaveFade), 0x0F);
    EXPECT_EQ(byte_at(g, kFadeFlags), 0);
    EXPECT_EQ(byte_at(g, kPaletteDirty), 1);
    EXPECT_EQ(g.half(kObjViewX), 0);
    EXPECT_EQ(g.half(kObjViewY), 0);
    // One line for each eight-byte record. The explicit length of 24 is needed because the literal
    // contains zero bytes, and a string built without it would end at the first of them.
    EXPECT_EQ(g.bytes(kPlaneRecord0, 24), std::string("\x01\x02\x00\x00\x00\x00\x16\x00"
                                                        "\x01\x00\x00\x00\x00\x00\x16\x00"
                                                        "\x00\x00\x00\x00\x00\x00\x16\x00",
                                                        24));
    EXPECT_EQ(g.m.sequence_of({kMenuDecorCreate, kMenuPanelCreate, kDrawListsClear, kScreenObjsUpdate, kEffectStart}),
              (std::vector<u32>{kMenuDecorCreate, kMenuPanelCreate, kDrawListsClear, kScreenObjsUpdate, kEffectStart}));
    EXPECT_EQ(a0_of(g, kMenuDecorCreate), std::vector<u32>{0});
    EXPECT_EQ(a0_of(g, kMenuPanelCreate), std::vector<u32>{0});
    EXPECT_EQ(a0_of(g, kEffectStart), std::vector<u32>{kMenuModeShown});
    // On this path the opening does not finish the frame itself, unlike the path taken while the
    // mode task runs.
    EXPECT_TRUE(g.calls_of(kFrameFinish).empty());
}

// While the mode task runs, the opening must leave the record and the palette alone and only draw,
// so that it can be called again on later frames until the task ends. The save has to wait for the
// same moment as the swap.
TEST(SelectionMenu, TheOpeningOnlyDrawsWhileTheModeTaskRuns)
{
    GameMachine g;
    stand_in_opening(g);
    put_byte(g, kModeTaskRunning, 1);
    const MenuBytes before = {1, 0, 1, 4, 1, 0, 0x33, 0x44, 0, 0x55, 0x66, 0x77, 0x12, 0};
    put_menu(g, before);
    // A value the menu colours do not hold here. If the swap ran too early, this half-word would
    // change.
    g.put_half(kPaletteHigh, 0xABCD);
    ASSERT_EQ(g.call(kMenuOpening, {kMenu}), End::Returned);
    EXPECT_EQ(text_of(menu_bytes(g)), text_of(before));
    EXPECT_EQ(g.half(kPaletteHigh), 0xABCD);
    EXPECT_EQ(g.m.sequence_of({kObjDrawAll, kTileLayersDraw, kFrameFinish, kMenuDecorCreate, kEffectStart}),
              (std::vector<u32>{kObjDrawAll, kTileLayersDraw, kFrameFinish}));
}

// The routine is entered again at the addresses where its calls return, and must end with the same
// result as an uninterrupted run. The result is condensed into a string so that one comparison
// covers the record, the palette, the calls and the stack pointer.
TEST(SelectionMenu, TheOpeningResumedAfterEachOfItsCalls)
{
    // One case for each path. The second gives the selectors, the list position (2, from the third
    // slot) and the cursor (5) values other than the defaults, so a lost register would show.
    struct Case {
        u8 running;
        OpeningBytes in;
    } cases[] = {{1, {}}, {0, {.four = {0, 1, 0, 1}, .any = 1, .slots = {0, 0, 3}, .selection = 4}}};
    GameMachine g;
    stand_in_opening(g);
    // One machine serves every run, so run has to lay again whatever the string reports and
    // whatever the routine changes; otherwise a second run would differ for reasons unrelated to
    // resuming.
    const auto run = [&](size_t i) {
        g.forget_calls();
        lay_opening(g, cases[i].in);
        put_byte(g, kModeTaskRunning, cases[i].running);
        put_menu(g, {1, 0, 1, 4, 1, 0, 0x33, 0x44, 0, 0x55, 0x66, 0x77, 0x12, 0});
        g.put_half(kPaletteHigh, 0x1357);
        g.put_half(kMenuPaletteHigh, 0x2468);
        g.put_half(kPaletteSaveHigh, 0);
        const End end = g.call(kMenuOpening, {kMenu});
        return std::to_string(static_cast<int>(end)) + " " + text_of(menu_bytes(g)) + " palette " +
               std::to_string(g.half(kPaletteHigh)) + " saved " + std::to_string(g.half(kPaletteSaveHigh)) + " calls " +
               std::to_string(g.m.sequence_of({kObjDrawAll, kMenuDecorCreate, kMenuPanelCreate, kDrawListsClear,
                                               kScreenObjsUpdate, kEffectStart})
                                  .size()) +
               " sp " + std::to_string(g.r[29]);
    };
    // Eight addresses for eight calls: three draws on the waiting path and five calls in the
    // opening proper. They are fixed code addresses, and have to match the places where those
    // calls return.
    const std::vector<u32> starts{0x8011271C, 0x80112724, 0x8011272C, 0x80112C24,
                                  0x80112C2C, 0x80112C54, 0x80112C5C, 0x80112C64};
    // An empty list is the passing result. A failure lists the starts concerned.
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

// ---- The grid cursor and the sideways step ----

struct GridCase {
    const char* what;
    u16 pad;
    // Entries 1 to 10 form two columns, odd on the left and even on the right, and 0 stands apart
    // from both. The previous cursor tells which column 0 was left from, so Up or Down goes back
    // into it; a previous value of 0 counts as the left column.
    i8 cursor, previous;
    // Inverted against the game's table, where a non-zero byte means available. Entry 0 has no
    // byte in the table and can always be reached.
    u16 unavailable; // bit n: grid entry n unavailable
    i8 cursor_after, previous_after;
    u8 state_after, sub_after;
    u8 selection_after;
    u32 applied, sounds;
    u8 message = 0;
};

// A move steps by two within a column and passes over unavailable entries, storing each one as the
// previous cursor on the way. Down from 1 with 3 and 5 unavailable ends on 7 with previous 5. With
// a whole column unavailable the walk from 0 comes back to 0, and the one sound is still played.
TEST(SelectionMenu, TheGridCursorMovesConfirmsAndSwitchesPages)
{
    const GridCase cases[] = {
        {"Start on the current selection's entry", kButtonStart, 3, 0, 0, 3, 0, 1, 0, 2, 0, 0},
        {"Start on another entry", kButtonStart, 5, 0, 0, 5, 0, 1, 0, 4, 1, 0},
        {"Start on entry 0", kButtonStart, 0, 7, 0, 0, 7, 1, 0, 2, 0, 0},
        {"Cross on entry 0 is no confirm: on to Down", kPadCross | kPadDown, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1},
        {"Cross on entry 4", kPadCross, 4, 0, 0, 4, 0, 1, 0, 3, 1, 0},
        {"Start and Up: only the confirm", kButtonStart | kPadUp, 6, 0, 0, 6, 0, 1, 0, 5, 1, 0},
        {"Up from 1", kPadUp, 1, 0, 0, 0, 1, 0, 0, 2, 0, 1},
        {"Up from 2", kPadUp, 2, 0, 0, 0, 2, 0, 0, 2, 0, 1},
        {"Up from 0, left from 10", kPadUp, 0, 10, 0, 10, 10, 0, 0, 2, 0, 1},
        {"Up from 0, left from 2, 10 and 8 unavailable", kPadUp, 0, 2, (1 << 10) | (1 << 8), 6, 8, 0, 0, 2, 0, 1},
        {"Up from 0, left from 5", kPadUp, 0, 5, 0, 9, 5, 0, 0, 2, 0, 1},
        {"Down from 0, left from 2", kPadDown, 0, 2, 0, 2, 2, 0, 0, 2, 0, 1},
        {"Down from 0, left from 9", kPadDown, 0, 9, 0, 1, 9, 0, 0, 2, 0, 1},
        {"Down from 9", kPadDown, 9, 0, 0, 0, 9, 0, 0, 2, 0, 1},
        {"Down from 10", kPadDown, 10, 0, 0, 0, 10, 0, 0, 2, 0, 1},
        {"Down from 1 past 3 and 5", kPadDown, 1, 0, (1 << 3) | (1 << 5), 7, 5, 0, 0, 2, 0, 1},
        {"Up over a whole unavailable column", kPadUp, 0, 0, 0x7FE, 0, 1, 0, 0, 2, 0, 1},
        {"Down over a whole unavailable column", kPadDown, 0, 0, 0x7FE, 0, 9, 0, 0, 2, 0, 1},
        {"Left on an odd entry", kPadLeft, 3, 0, 0, 3, 0, 0, 0, 2, 0, 0},
        {"Left on entry 0", kPadLeft, 0, 4, 0, 0, 4, 0, 0, 2, 0, 0},
        {"Left from 4", kPadLeft, 4, 0, 0, 3, 3, 0, 0, 2, 0, 1},
        {"Right on an even entry", kPadRight, 4, 0, 0, 4, 0, 0, 0, 2, 0, 0},
        {"Right from 1", kPadRight, 1, 0, 0, 2, 2, 0, 0, 2, 0, 1},
        {"Right from 3, no right-column entry: stays", kPadRight, 3, 0, 0x554, 3, 3, 0, 0, 2, 0, 0},
        {"Right on entry 0: sub-state 2", kPadRight, 0, 6, 0, 0, 6, 0, 2, 2, 0, 0},
        {"R1 on entry 7", kButtonR1, 7, 3, 0, 0, 3, 0, 2, 2, 0, 0},
        {"nothing", 0, 5, 1, 0, 5, 1, 0, 0, 2, 0, 0},
        {"the message flag set: nothing", kButtonStart, 5, 1, 0, 5, 1, 0, 0, 2, 0, 0, 1},
    };
    for (const GridCase& c : cases) {
        GameMachine g;
        g.record_calls(kSelectionApply);
        g.record_calls(kSfxPlay);
        // The table has a stride of four bytes and starts at entry 1, so entry 10 is at offset 36.
        for (u32 n = 1; n <= 10; ++n)
            put_byte(g, kMenuAvailTable + 4 * (n - 1), (c.unavailable >> n) & 1 ? 0 : 1);
        // The selection counts from 0 and the grid from 1, so 2 makes entry 3 the current one.
        // Start there moves to the next state without applying anything; on entry 5 it stores 4
        // and applies it.
        put_byte(g, kSelectedVariant, 2);
        put_menu(g,
                 {1, 0, 0, 5, 0, 0, static_cast<u8>(c.cursor), static_cast<u8>(c.previous), c.message, 0, 0, 0, 0, 0});
        g.put_half(kPad1Pressed, c.pad);
        ASSERT_EQ(g.call(kMenuGrid, {kMenu}), End::Returned) << c.what;
        const MenuBytes m = menu_bytes(g);
        EXPECT_EQ(static_cast<i8>(m[kMenuCursor]), c.cursor_after) << c.what;
        EXPECT_EQ(static_cast<i8>(m[kMenuPrevCursor]), c.previous_after) << c.what;
        EXPECT_EQ(m[kMenuState], c.state_after) << c.what;
        EXPECT_EQ(m[kMenuSubState], c.sub_after) << c.what;
        // The step begins at 5 and is cleared only together with a change of state or sub-state. A
        // plain cursor move must leave it alone.
        const bool cleared = c.state_after != 0 || c.sub_after != 0;
        EXPECT_EQ(m[kMenuStep], cleared ? 0 : 5) << c.what;
        EXPECT_EQ(byte_at(g, kSelectedVariant), c.selection_after) << c.what;
        EXPECT_EQ(g.calls_of(kSelectionApply).size(), c.applied) << c.what;
        EXPECT_EQ(a0_of(g, kSfxPlay), std::vector<u32>(c.sounds, kMenuCursorSound)) << c.what;
    }
}

// The step enters the neighbouring column in the same row and then tries rows at growing distance,
// below before above. From 6 going left that is 5, 7, 3, 9, 1, skipping numbers outside 1 to 10.
// Entering the right or left column is chosen by a step of 1 or -1.
TEST(SelectionMenu, TheSidewaysStepSearchesTheColumnBelowAndAbove)
{
    struct Case {
        const char* what;
        u8 cursor;
        i32 step;
        u16 available; // bit n: grid entry n available
        // The answer is in v0, not in the cursor byte. When the search fails from 3, the cursor
        // byte is left at 12, outside the grid, while v0 and the previous cursor hold the old
        // entry 3; the caller has to store v0 back.
        u32 result;
        u8 left_at, previous;
        u32 sounds;
    } cases[] = {
        {"2 available", 1, 1, 1 << 2, 2, 2, 2, 1},
        {"only 6: 2, 4, then up from 4", 1, 1, 1 << 6, 6, 6, 6, 1},
        {"only 2 from 9: 10, then down from 10 to 2", 9, 1, 1 << 2, 2, 2, 2, 1},
        {"no right column from 3: 4, 6, 2, 8, 10", 3, 1, 0x2AA, 3, 12, 3, 0},
        {"left from 10 onto 9", 10, -1, 1 << 9, 9, 9, 9, 1},
        {"left from 2, only 7: 1, 3, then up 5, 7", 2, -1, 1 << 7, 7, 7, 7, 1},
        {"left from 6, only 1: 5, 7, 3, 9, 1", 6, -1, 1 << 1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        GameMachine g;
        g.record_calls(kSfxPlay);
        for (u32 n = 1; n <= 10; ++n)
            put_byte(g, kMenuAvailTable + 4 * (n - 1), (c.available >> n) & 1);
        put_byte(g, kMenu + kMenuCursor, c.cursor);
        // 0x77 is no grid entry, so the check also proves that the previous cursor is written even
        // when nothing was found.
        put_byte(g, kMenu + kMenuPrevCursor, 0x77);
        // The cast passes -1 as the 32-bit register value 0xFFFFFFFF, the form in which the
        // routine receives a signed argument.
        ASSERT_EQ(g.call(kMenuCursorStep, {kMenu, static_cast<u32>(c.step)}), End::Returned) << c.what;
        EXPECT_EQ(g.r[kV0], c.result) << c.what;
        EXPECT_EQ(byte_at(g, kMenu + kMenuCursor), c.left_at) << c.what;
        EXPECT_EQ(byte_at(g, kMenu + kMenuPrevCursor), c.previous) << c.what;
        EXPECT_EQ(a0_of(g, kSfxPlay), std::vector<u32>(c.sounds, kMenuCursorSound)) << c.what;
    }
}

TEST(SelectionMenu, TheSidewaysStepResumedAtEachBlockStart)
{
    struct Case {
        u8 cursor;
        u32 step;
        u16 available;
    } cases[] = {{1, 1, 1 << 2}, {9, 1, 1 << 2}, {3, 1, 0x2AA}, {6, static_cast<u32>(-1), 1 << 1}};
    GameMachine g;
    g.record_calls(kSfxPlay);
    // The previous-cursor byte need not be laid again here, because the step writes it in each of
    // these four cases.
    const auto run = [&](size_t i) {
        g.forget_calls();
        for (u32 n = 1; n <= 10; ++n)
            put_byte(g, kMenuAvailTable + 4 * (n - 1), (cases[i].available >> n) & 1);
        put_byte(g, kMenu + kMenuCursor, cases[i].cursor);
        const End end = g.call(kMenuCursorStep, {kMenu, cases[i].step});
        return std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) + " " + text_of(menu_bytes(g)) +
               " sounds " + std::to_string(g.calls_of(kSfxPlay).size());
    };
    // The sound's return is the step's one resume point.
    EXPECT_EQ(check_resumes(g, {0x80113FB4}, std::size(cases), run), std::vector<u32>{});
}

TEST(SelectionMenu, TheGridCursorResumedAfterEachOfItsCalls)
{
    // Each pad value takes a different way through the routine: confirm, up, down, left and right.
    struct Case {
        u16 pad;
        u8 cursor;
    } cases[] = {{kButtonStart, 5}, {kPadUp, 5}, {kPadDown, 5}, {kPadLeft, 4}, {kPadRight, 1}};
    GameMachine g;
    g.record_calls(kSelectionApply);
    g.record_calls(kSfxPlay);
    // With only entry 3 unavailable, Up from 5 must skip to 1 and Left from 4 must search on to 5.
    // The resumes are thus tried in the middle of a search and not only on direct moves.
    for (u32 n = 1; n <= 10; ++n)
        put_byte(g, kMenuAvailTable + 4 * (n - 1), n == 3 ? 0 : 1);
    const auto run = [&](size_t i) {
        g.forget_calls();
        put_byte(g, kSelectedVariant, 0);
        put_menu(g, {1, 0, 0, 5, 0, 0, cases[i].cursor, 0, 0, 0, 0, 0, 0, 0});
        g.put_half(kPad1Pressed, cases[i].pad);
        const End end = g.call(kMenuGrid, {kMenu});
        return std::to_string(static_cast<int>(end)) + " " + text_of(menu_bytes(g)) + " selection " +
               std::to_string(byte_at(g, kSelectedVariant)) + " sounds " + std::to_string(g.calls_of(kSfxPlay).size()) +
               " sp " + std::to_string(g.r[29]);
    };
    const std::vector<u32> starts{0x80112D94, 0x80112E00, 0x80112E6C, 0x80112E90, 0x80112ECC};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

// ---- The option list ----

TEST(SelectionMenu, TheOptionListMovesWrapsAndRunsThePositionRoutine)
{
    struct Case {
        const char* what;
        // Up is tested before Down, so pressing both moves up. L1 overrides Start, and Left acts
        // like L1 only on position 0; elsewhere it is left to the position's routine.
        u16 pad;
        // busy stops everything, the position routine included. The message flag blocks only Start
        // and L1: Up and Down still move, and close the window as they do so.
        u8 cursor, busy, message;
        // sub_after 0 has two meanings. If the state has changed it is a real 0; if not, it stands
        // for the untouched starting value 1, as the check below translates it.
        u8 cursor_after, state_after, sub_after, step_after, busy_after, message_after;
        u32 sounds, closes;
        // The routine called is that of the position after the move, in the same frame: Up from 0
        // wraps to 4 and calls the fourth. Position 0 has none, hence 0 for no call.
        u32 position; // the position routine called (0: none)
    } cases[] = {
        {"Up from 0 wraps to 4", kPadUp, 0, 0, 0, 4, 0, 0, 7, 0, 0, 1, 0, 4},
        {"Down from 4 wraps to 0", kPadDown, 4, 0, 0, 0, 0, 0, 7, 0, 0, 1, 0, 0},
        {"Up and Down: up only", kPadUp | kPadDown, 2, 0, 0, 1, 0, 0, 7, 0, 0, 1, 0, 1},
        {"Up closes the message window", kPadUp, 3, 0, 1, 2, 0, 0, 0, 1, 0, 1, 1, 2},
        {"Down closes it", kPadDown, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1, 1, 1},
        {"busy: nothing", kPadUp | kButtonL1, 2, 1, 0, 2, 0, 0, 7, 1, 0, 0, 0, 0},
        {"Start on 0: the next state", kButtonStart, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
        {"Start on 3: the position's own", kButtonStart, 3, 0, 0, 3, 0, 0, 7, 0, 0, 0, 0, 3},
        {"Start with the message flag set", kButtonStart, 0, 0, 1, 0, 0, 0, 7, 0, 1, 0, 0, 0},
        {"L1 on 3", kButtonL1, 3, 0, 0, 0, 0, 2, 0, 0, 1, 0, 0, 0},
        {"Start and L1 on 2", kButtonStart | kButtonL1, 2, 0, 0, 0, 0, 2, 0, 0, 1, 0, 0, 0},
        {"Left on 0", kPadLeft, 0, 0, 0, 0, 0, 2, 0, 0, 1, 0, 0, 0},
        {"Left on 2: the position's own", kPadLeft, 2, 0, 0, 2, 0, 0, 7, 0, 0, 0, 0, 2},
        {"L1 with the message flag set", kButtonL1, 1, 0, 1, 1, 0, 0, 7, 0, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        GameMachine g;
        // Entry 0 of the table is left unset, since position 0 is dealt with in the list routine
        // itself.
        put_words(g, kMenuListTable + 4, {handler(1), handler(2), handler(3), handler(4)});
        for (u32 i = 1; i <= 4; ++i)
            g.record_calls(handler(i));
        g.record_calls(kSfxPlay);
        // The check runs inside the call, because the order matters: both window cursor bytes must
        // already be 0 when the message is closed. Looking at them after the routine returned
        // could not tell which came first.
        g.record_calls(kMessageClose, 0, 0, [&](CPUState*) {
            EXPECT_EQ(byte_at(g, kWindowCursorA) | byte_at(g, kWindowCursorB), 0) << c.what << ": cleared first";
        });
        put_byte(g, kWindowCursorA, 3);
        put_byte(g, kWindowCursorB, 4);
        // Step starts at 7, so a cleared step can be told from an untouched one. Closing the
        // message clears it and also sets the busy byte.
        put_menu(g, {1, 0, 1, 7, 0, c.busy, c.cursor, 0, c.message, 0, 0, 0, 0, 0});
        g.put_half(kPad1Pressed, c.pad);
        ASSERT_EQ(g.call(kMenuList, {kMenu}), End::Returned) << c.what;
        const MenuBytes m = menu_bytes(g);
        EXPECT_EQ(m[kMenuCursor], c.cursor_after) << c.what;
        EXPECT_EQ(m[kMenuState], c.state_after) << c.what;
        EXPECT_EQ(m[kMenuSubState], c.sub_after == 0 && c.state_after == 0 ? 1 : c.sub_after) << c.what;
        EXPECT_EQ(m[kMenuStep], c.step_after) << c.what;
        EXPECT_EQ(m[kMenuBusy], c.busy_after) << c.what;
        EXPECT_EQ(m[kMenuMessage], c.message_after) << c.what;
        EXPECT_EQ(a0_of(g, kSfxPlay), std::vector<u32>(c.sounds, kMenuCursorSound)) << c.what;
        EXPECT_EQ(g.calls_of(kMessageClose).size(), c.closes) << c.what;
        for (u32 i = 1; i <= 4; ++i)
            EXPECT_EQ(a0_of(g, handler(i)), i == c.position ? std::vector<u32>{kMenu} : std::vector<u32>{})
                << c.what << " position " << i;
        // The exits differ widely, with or without a position routine, and every one of them must
        // give back the stack space it took.
        EXPECT_EQ(g.r[29], kStack) << c.what << ": the frame closed";
    }
}

// ---- Panel-paced steps ----

TEST(SelectionMenu, ThePanelStartMakesOnePanelAndThePanelDoneWaitsForIt)
{
    GameMachine g;
    g.record_calls(kMenuPanelCreate, 0, 0, [&](CPUState*) { put_byte(g, kMenu + kMenuBusy, 1); });
    put_byte(g, kMenu + kMenuBusy, 0);
    // The argument is deliberately not the menu record: the start routine has to find the busy
    // byte at its fixed address whatever a0 holds.
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_EQ(g.call(kMenuPanelStart, {0x12345678}), End::Returned);
    // This panel is made with argument 1, whereas the opening makes its own with 0.
    EXPECT_EQ(a0_of(g, kMenuPanelCreate), std::vector<u32>{1});

    put_menu(g, {1, 4, 2, 3, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0});
    ASSERT_EQ(g.call(kMenuPanelDone, {kMenu}), End::Returned);
    EXPECT_EQ(text_of(menu_bytes(g)), text_of({1, 4, 2, 3, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0})) << "busy: no change";
    put_byte(g, kMenu + kMenuBusy, 0);
    ASSERT_EQ(g.call(kMenuPanelDone, {kMenu}), End::Returned);
    // Once the panel is done, state goes from 4 to 5, and sub-state, step and message are cleared
    // so that the next state starts from its first step.
    EXPECT_EQ(text_of(menu_bytes(g)), text_of({1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Busy runs only the first block: 16 bytes, four instructions, less one load, so 3 cycles. Not
// busy runs both: 48 bytes, twelve instructions, less two loads, so 10.
TEST(SelectionMenu, ThePanelDoneCostsItsBlocks)
{
    constexpr Block kTest{kMenuPanelDone, kMenuPanelDone + 16}, kEnd{kMenuPanelDone + 16, kMenuPanelDone + 48};
    GameMachine g;
    g.time_loads(false);
    struct Case {
        u8 busy;
        u64 cycles;
    } cases[] = {{1, instructions_of({kTest}) - 1}, {0, instructions_of({kTest, kEnd}) - 2}};
    for (const Case& c : cases) {
        for (int warm = 0; warm < 2; ++warm) {
            // The busy byte is laid before both runs, so that the measured run takes the same
            // branch as the warm-up.
            put_byte(g, kMenu + kMenuBusy, c.busy);
            ASSERT_EQ(g.call(kMenuPanelDone, {kMenu}), End::Returned);
        }
        EXPECT_EQ(g.cycles(), c.cycles) << int(c.busy);
    }
}

TEST(SelectionMenu, TheLeavingStateMakesItsPanelAndWaitsForIt)
{
    // The order of a full drawing pass. Both leaving steps must make it while leaving the frame
    // finish to others, which is why kFrameFinish is recorded but not listed here.
    const std::vector<u32> drawn = {kDrawListsClear, kScreenObjsUpdate, kObjDrawAll, kPlaneMapsDraw, kStatusBarsDraw};
    GameMachine g;
    for (u32 a : {kSfxPlay, kDrawListsClear, kScreenObjsUpdate, kObjDrawAll, kPlaneMapsDraw, kStatusBarsDraw,
                  kEffectStart, kFrameFinish})
        g.record_calls(a);
    // The pool full: no panel, the busy byte kept at 0.
    for (u32 n = 1; n < 64; ++n)
        put_byte(g, screen_record(n) + kObjInUse, 1);
    put_menu(g, {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(g.call(kMenuLeavePanel, {kMenu}), End::Returned);
    // The sub-state moves on even though no panel could be made. As the busy byte is still 0, the
    // wait that follows passes at once and the menu does not hang on a panel that does not exist.
    EXPECT_EQ(byte_at(g, kMenu + kMenuSubState), 1);
    EXPECT_EQ(byte_at(g, kMenu + kMenuBusy), 0);
    EXPECT_EQ(a0_of(g, kSfxPlay), std::vector<u32>{kMenuPanelSound});
    EXPECT_EQ(g.m.sequence_of(drawn), drawn);
    EXPECT_TRUE(g.calls_of(kFrameFinish).empty());

    // The wait: busy, then clear.
    g.forget_calls();
    // Set by hand, since no panel was made to set it. The wait must keep its sub-state and go on
    // drawing while the byte is non-zero.
    put_byte(g, kMenu + kMenuBusy, 1);
    ASSERT_EQ(g.call(kMenuLeaveWait, {kMenu}), End::Returned);
    EXPECT_EQ(byte_at(g, kMenu + kMenuSubState), 1);
    EXPECT_TRUE(g.calls_of(kEffectStart).empty());
    EXPECT_EQ(g.m.sequence_of(drawn), drawn);
    put_byte(g, kMenu + kMenuBusy, 0);
    ASSERT_EQ(g.call(kMenuLeaveWait, {kMenu}), End::Returned);
    EXPECT_EQ(byte_at(g, kMenu + kMenuSubState), 2);
    // The effect starts only on the frame that finds the byte clear, together with the move to
    // sub-state 2, so a long wait does not start it repeatedly.
    EXPECT_EQ(a0_of(g, kEffectStart), std::vector<u32>{kMenuModeOpen});
    EXPECT_TRUE(g.calls_of(kFrameFinish).empty());
}

// ---- Leaving ----

TEST(SelectionMenu, TheRestoreBringsBackWhatTheOpeningSaved)
{
    GameMachine g;
    const std::vector<u32> watched = {kDrawListsClear, kObjDrawAll, kTileLayersDraw, kFrameFinish,
                                      kEffectStart,    kBgmStop,    kPlaneMapsDraw,  kStatusBarsDraw};
    std::string counts_at_draw;
    for (u32 a : watched)
        g.record_calls(a);
    // The clear zeroes the counts, as draw_lists_clear does; the drawing sees the restored ones.
    g.record_calls(kDrawListsClear, 0, 0, [&](CPUState*) { g.put_bytes(kDrawListCounts, std::string(13, '\0')); });
    // The counts are copied at the moment of drawing. That proves the restore puts them back after
    // the clear and before the draw; done before the clear, they would be zeroed again and the
    // drawing would see empty lists.
    g.record_calls(kObjDrawAll, 0, 0, [&](CPUState*) { counts_at_draw = g.bytes(kDrawListCounts, 13); });
    std::string counts;
    for (u32 i = 0; i < 13; ++i)
        counts += static_cast<char>(0x20 + i);
    g.put_bytes(kSaveCounts, counts);
    // The save areas are filled directly and the opening is not run, so a fault in one routine
    // cannot hide a matching one in the other.
    for (const WordCopy& w : kSavedArrays)
        for (u32 i = 0; i < w.words; ++i)
            g.put_word(w.to + 4 * i, 0x5000 + w.to + i);
    for (u32 i = 0; i < kPaletteHighHalves; ++i)
        g.put_half(kPaletteSaveHigh + 2 * i, static_cast<u16>(0x600 + i));
    for (u32 i = 0; i < kPaletteLowHalves; ++i)
        g.put_half(kPaletteSaveLow + 2 * i, static_cast<u16>(0x900 + i));
    put_byte(g, kSaveVisible, 1);
    put_byte(g, kSaveStatusA, 2);
    put_byte(g, kSaveStatusB, 3);
    g.put_word(kSaveHudTarget, 0x80111111);
    put_byte(g, kSaveTimed, 4);
    put_byte(g, kSaveFade, 0x0B);
    // The view is taken from the camera and not from a saved copy. 0xFF80 has its top bit set, so
    // the half-word must arrive with all 16 bits intact.
    g.put_half(kCameraX, 0x0123);
    g.put_half(kCameraY, 0xFF80);
    g.put_bytes(kPlaneRecord0, std::string(24, '\x01'));
    put_byte(g, kExitDoneFlag, 2); // not 1: the restore
    put_menu(g, {1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});

    ASSERT_EQ(g.call(kMenuRestore, {kMenu}), End::Returned);

    EXPECT_EQ(byte_at(g, kMenu + kMenuSubState), 3);
    // The restore leaves the menu active and only moves to sub-state 3. Clearing the active byte
    // is left to the close routine.
    EXPECT_EQ(byte_at(g, kMenu + kMenuActive), 1);
    EXPECT_EQ(counts_at_draw, counts);
    for (const WordCopy& w : kSavedArrays)
        for (u32 i = 0; i < w.words; ++i)
            ASSERT_EQ(g.word(w.from + 4 * i), 0x5000 + w.to + i) << std::hex << w.from << " word " << std::dec << i;
    for (u32 i = 0; i < kPaletteHighHalves; ++i)
        ASSERT_EQ(g.half(kPaletteHigh + 2 * i), 0x600 + i) << i;
    for (u32 i = 0; i < kPaletteLowHalves; ++i)
        ASSERT_EQ(g.half(kPaletteLow + 2 * i), 0x900 + i) << i;
    EXPECT_EQ(byte_at(g, kPlayerVisibleByte), 1);
    EXPECT_EQ(byte_at(g, kStatusDisplayA), 2);
    EXPECT_EQ(byte_at(g, kStatusDisplayB), 3);
    EXPECT_EQ(g.word(kHudTarget), 0x80111111u);
    EXPECT_EQ(byte_at(g, kTimedModeActive), 4);
    EXPECT_EQ(byte_at(g, kFadeFlags), 0x0B);
    EXPECT_EQ(byte_at(g, kPaletteDirty), 1);
    EXPECT_EQ(g.half(kObjViewX), 0x0123);
    EXPECT_EQ(g.half(kObjViewY), 0xFF80);
    // Only the first byte of each plane record is checked; the opening had set it to 1 in the
    // first two.
    for (u32 k = 0; k < 3; ++k)
        EXPECT_EQ(byte_at(g, kPlaneRecord0 + kPlaneRecordBytes * k), 0) << k;
    // The restore does finish its frame, and neither the music stop nor the plane and status-bar
    // drawing belongs to this path.
    EXPECT_EQ(g.m.sequence_of(watched),
              (std::vector<u32>{kDrawListsClear, kObjDrawAll, kTileLayersDraw, kFrameFinish, kEffectStart}));
    EXPECT_EQ(a0_of(g, kEffectStart), std::vector<u32>{kMenuModeShown});
}

// The mode task is tested before the accept byte: with both set to 1, the routine only draws and
// waits. With the task idle, accept 1 stops the music, clears the active byte and writes scene
// sub-state 3 and step 1, without drawing.
TEST(SelectionMenu, TheRestoreWaitsForTheModeTaskAndEndsOnTheAcceptByte)
{
    struct Case {
        const char* what;
        u8 running, accept;
        std::vector<u32> calls;
        u8 active, sub, request, step;
    } cases[] = {
        {"the mode task running", 1, 1, {kObjDrawAll, kPlaneMapsDraw, kStatusBarsDraw}, 1, 2, 9, 9},
        {"the accept byte 1", 0, 1, {kBgmStop}, 0, 2, 3, 1},
    };
    for (const Case& c : cases) {
        GameMachine g;
        const std::vector<u32> watched = {kDrawListsClear, kObjDrawAll, kTileLayersDraw, kFrameFinish,
                                          kEffectStart,    kBgmStop,    kPlaneMapsDraw,  kStatusBarsDraw};
        for (u32 a : watched)
            g.record_calls(a);
        put_byte(g, kModeTaskRunning, c.running);
        put_byte(g, kExitDoneFlag, c.accept);
        // The value 9 is written by neither path, so the waiting case can show that the scene's
        // request was left alone.
        put_byte(g, kSceneSubstate, 9);
        put_byte(g, kSceneStep, 9);
        // Saved and live colours differ, so a restore on either of these two paths would turn
        // 0x1111 into 0x4444.
        g.put_half(kPaletteSaveHigh, 0x4444);
        g.put_half(kPaletteHigh, 0x1111);
        put_menu(g, {1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        ASSERT_EQ(g.call(kMenuRestore, {kMenu}), End::Returned) << c.what;
        EXPECT_EQ(g.m.sequence_of(watched), c.calls) << c.what;
        EXPECT_EQ(byte_at(g, kMenu + kMenuActive), c.active) << c.what;
        EXPECT_EQ(byte_at(g, kMenu + kMenuSubState), c.sub) << c.what;
        EXPECT_EQ(byte_at(g, kSceneSubstate), c.request) << c.what;
        EXPECT_EQ(byte_at(g, kSceneStep), c.step) << c.what;
        EXPECT_EQ(g.half(kPaletteHigh), 0x1111) << c.what << ": nothing restored";
    }
}

TEST(SelectionMenu, TheRestoreResumedAfterEachOfItsCalls)
{
    // The three ways through the routine: waiting for the mode task, ending on the accept byte,
    // and the full restore.
    struct Case {
        u8 running, accept;
    } cases[] = {{1, 0}, {0, 1}, {0, 0}};
    GameMachine g;
    for (u32 a : {kDrawListsClear, kObjDrawAll, kTileLayersDraw, kFrameFinish, kEffectStart, kBgmStop, kPlaneMapsDraw,
                  kStatusBarsDraw})
        g.record_calls(a);
    const auto run = [&](size_t i) {
        g.forget_calls();
        put_byte(g, kModeTaskRunning, cases[i].running);
        put_byte(g, kExitDoneFlag, cases[i].accept);
        g.put_half(kPaletteSaveLow, 0x0707);
        g.put_half(kPaletteLow, 0);
        // Offset 12 is the last of the 13 counts. Its value in the result string tells whether the
        // count copy ran to its end after a resume.
        put_byte(g, kSaveCounts + 12, 9);
        put_byte(g, kDrawListCounts + 12, 0);
        put_menu(g, {1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        const End end = g.call(kMenuRestore, {kMenu});
        return std::to_string(static_cast<int>(end)) + " " + text_of(menu_bytes(g)) + " palette " +
               std::to_string(g.half(kPaletteLow)) + " count " + std::to_string(byte_at(g, kDrawListCounts + 12)) +
               " calls " +
               std::to_string(g.m.sequence_of({kDrawListsClear, kObjDrawAll, kEffectStart, kBgmStop}).size()) + " sp " +
               std::to_string(g.r[29]);
    };
    // Nine addresses for nine calls: three draws while waiting, the music stop, and the five calls
    // of the restore. The list clear returns well before the other four, because the copies back
    // lie between them.
    const std::vector<u32> starts{0x80113A90, 0x80113A98, 0x80113AA0, 0x80113AD4, 0x80113BE8,
                                  0x80113CF8, 0x80113D00, 0x80113D08, 0x80113D10};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

// 30 and below start nothing, 31 to 254 start the first sound, and 255 starts the second instead.
// The entry step stops both above 30, so only the one that fits the selection comes back. While
// the mode task runs nothing is started and the menu stays active.
TEST(SelectionMenu, TheCloseRestartsTheHighSoundsBySelection)
{
    struct Case {
        u8 running, selection;
        u8 active;
        std::vector<u32> sounds;
    } cases[] = {{0, 30, 0, {}},
                 {0, 31, 0, {kMenuHighSoundA}},
                 {0, 254, 0, {kMenuHighSoundA}},
                 {0, 255, 0, {kMenuHighSoundB}},
                 {1, 255, 1, {}}};
    for (const Case& c : cases) {
        GameMachine g;
        for (u32 a : {kSfxPlay, kObjDrawAll, kTileLayersDraw, kFrameFinish})
            g.record_calls(a);
        put_byte(g, kModeTaskRunning, c.running);
        put_byte(g, kPlayerSelection, c.selection);
        put_menu(g, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        ASSERT_EQ(g.call(kMenuClose, {kMenu}), End::Returned);
        EXPECT_EQ(byte_at(g, kMenu + kMenuActive), c.active) << int(c.selection);
        EXPECT_EQ(a0_of(g, kSfxPlay), c.sounds) << int(c.selection);
        // Drawn and finished in every case, so the closing frame is still shown, as are the frames
        // spent waiting for the mode task.
        EXPECT_EQ(g.m.sequence_of({kObjDrawAll, kTileLayersDraw, kFrameFinish}),
                  (std::vector<u32>{kObjDrawAll, kTileLayersDraw, kFrameFinish}));
    }
}

} // namespace
