// The menu's screen objects: the pool's allocation and per-frame pass, one record's step
// (release, hiding, the menu's close), the panel's creation, the set-up of every variant, the
// panels' actions on their animation's event codes and the highlights' palettes, blinks and
// releases.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/translated_game/selection_menu_fixtures.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/second_pool_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// MIPS register numbers used as indices into the machine's registers: results come back in v0, the
// first argument goes in a0.
constexpr u32 kV0 = 2, kA0 = 4;

// ---- The pool ----

TEST(ScreenObjects, TheAllocatorHandsOutEntriesOneTo63)
{
    // Entries are taken without gaps from 1 up, so the expected result is the next record. Entry 0
    // never counts: in use, it doesn't shift the answer, and free with the other 63 taken, it
    // still isn't handed out and the result is 0.
    struct Case {
        const char* what;
        u32 taken; // entries 1 .. taken in use
        bool entry0;
        u32 result;
    } cases[] = {{"an empty pool", 0, false, screen_record(1)},
                 {"entry 0 in use", 0, true, screen_record(1)},
                 {"1-20 taken", 20, false, screen_record(21)},
                 {"all but the last", 62, false, screen_record(63)},
                 {"all 63 taken, entry 0 free", 63, false, 0}};
    for (const Case& c : cases) {
        GameMachine g;
        g.put_bytes(kScreenPool, std::string(kScreenPoolEnd - kScreenPool, '\0'));
        put_byte(g, screen_record(0), c.entry0 ? 1 : 0);
        for (u32 n = 1; n <= c.taken; ++n)
            put_byte(g, screen_record(n), 1);
        ASSERT_EQ(g.call(kObjAllocScreen), End::Returned) << c.what;
        EXPECT_EQ(g.r[kV0], c.result) << c.what;
        if (c.result != 0) {
            // Allocation only finds a record. The caller has to set the in-use byte itself, as the
            // panel's creation does, or the next allocation returns the same record.
            EXPECT_EQ(byte_at(g, c.result), 0) << c.what << ": not marked";
        }
    }
}

TEST(ScreenObjects, TheAllocatorCostsItsBlocksAPass)
{
    const u32 e = kObjAllocScreen;
    // Each block ends at the address where the next begins, so an end is exclusive. At four bytes
    // an instruction, the entry, the test and the step to the next record are four instructions
    // each, and the found exit is two.
    constexpr Block kEntry{0x80113DFC, 0x80113E0C}, kTest{0x80113E0C, 0x80113E1C}, kFound{0x80113E1C, 0x80113E24},
        kNext{0x80113E24, 0x80113E34};
    GameMachine g;
    g.time_loads(false);
    g.put_bytes(kScreenPool, std::string(kScreenPoolEnd - kScreenPool, '\0'));
    put_byte(g, screen_record(1), 1);
    // The expected figure covers a single pass, so the first call only warms the machine up. Both
    // calls follow the same path, since the allocator doesn't mark entry 2 as taken.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(e), End::Returned);
    // Entry 1 taken, entry 2 found: two tests (one load each), one step on.
    EXPECT_EQ(g.cycles(), instructions_of({kEntry, kTest, kNext, kTest, kFound}) - 2);
    EXPECT_EQ(g.r[kV0], screen_record(2));
}

TEST(ScreenObjects, ThePassStepsLiveRecordsInOrderAndNewOnesAboveOnly)
{
    GameMachine g;
    g.put_bytes(kScreenPool, std::string(kScreenPoolEnd - kScreenPool, '\0'));
    // Entry 0 is live here: the pass steps it although the allocator never hands it out. Entry 63
    // checks that the pass reaches the end of the pool.
    for (u32 n : {0u, 5u, 9u, 63u})
        put_byte(g, screen_record(n), 1);
    // Stepping entry 5 takes entries 3 and 7.
    g.record_calls(kScreenObjStep, 0, 0, [&](CPUState* c) {
        // The pass must look at each in-use byte as it gets there, not work from a list made
        // beforehand. Entry 7, taken while 5 is stepped, is still ahead and runs in the same pass;
        // entry 3 is already behind and is left out of it.
        if (c->gpr[kA0] == screen_record(5)) {
            put_byte(g, screen_record(3), 1);
            put_byte(g, screen_record(7), 1);
        }
    });
    ASSERT_EQ(g.call(kScreenObjsUpdate), End::Returned);
    EXPECT_EQ(a0_of(g, kScreenObjStep), (std::vector<u32>{screen_record(0), screen_record(5), screen_record(7),
                                                          screen_record(9), screen_record(63)}));
}

TEST(ScreenObjects, AStepRunsTheStateRoutineThenQueuesOrReleases)
{
    constexpr u32 kState1 = 0x80079600;
    // Two independent decisions are crossed. A record is queued for drawing when neither its
    // release nor its hidden byte is set; it is freed when its release byte is set or the menu is
    // inactive. Only a visible record whose menu has closed gets both.
    struct Case {
        const char* what;
        u8 release, hidden, active;
        bool queued, freed;
    } cases[] = {{"live", 0, 0, 1, true, false},
                 {"hidden", 0, 1, 1, false, false},
                 {"release asked", 1, 0, 1, false, true},
                 {"release asked while hidden", 1, 1, 1, false, true},
                 {"the menu closed: drawn once, freed", 0, 0, 0, true, true},
                 {"the menu closed, hidden", 0, 1, 0, false, true}};
    for (const Case& c : cases) {
        GameMachine g;
        // The table is indexed by the record's state, so state 1 must pick the second word. The
        // first word is an address with no double behind it.
        put_words(g, kScreenStateTable, {0x80079700, kState1});
        std::vector<std::string> order;
        g.record_calls(kState1, 0, 0, [&](CPUState*) { order.push_back("state"); });
        g.record_calls(kObjDrawQueue, 0, 0, [&](CPUState*) { order.push_back("queue"); });
        g.record_calls(kObjFree, 0, 0, [&](CPUState*) { order.push_back("free"); });
        const u32 rec = screen_record(4);
        put_byte(g, rec + kObjState, 1);
        put_byte(g, rec + kObjRelease, c.release);
        put_byte(g, rec + kObjHidden, c.hidden);
        put_byte(g, kMenu + kMenuActive, c.active);
        ASSERT_EQ(g.call(kScreenObjStep, {rec}), End::Returned) << c.what;
        // The state routine comes first in every case, even for a record freed in the same step,
        // so a release that the routine itself asks for can be seen by the tests after it.
        std::vector<std::string> want{"state"};
        if (c.queued)
            want.push_back("queue");
        if (c.freed)
            want.push_back("free");
        // Comparing the whole sequence also fixes that a record both queued and freed is queued
        // first.
        EXPECT_EQ(order, want) << c.what;
        for (u32 a : {kState1, kObjDrawQueue, kObjFree})
            for (u32 a0 : a0_of(g, a))
                EXPECT_EQ(a0, rec) << c.what;
    }
}

TEST(ScreenObjects, ThePanelIsMadeAtItsPlaceAndSetsTheBusyByte)
{
    GameMachine g;
    g.put_bytes(kScreenPool, std::string(kScreenPoolEnd - kScreenPool, '\0'));
    put_byte(g, screen_record(1), 1);
    // Filling the record with 0x77 separates the fields that creation writes from those it leaves:
    // a field expected to be 0 must really have been stored.
    g.put_bytes(screen_record(2), std::string(64, '\x77'));
    put_byte(g, screen_record(2) + kObjInUse, 0);
    // The in-use byte must be 0 for the allocator to pick this entry. The state is preset too, so
    // its check below shows that it remains 0, not that creation writes it.
    put_byte(g, screen_record(2) + kObjState, 0);
    g.put_half(kMenuVramSlot, 0x1234);
    put_byte(g, kMenu + kMenuBusy, 0);
    ASSERT_EQ(g.call(kMenuPanelCreate, {0x102}), End::Returned);
    const u32 r = screen_record(2);
    EXPECT_EQ(g.half(r + kObjXPixel), 188);
    EXPECT_EQ(g.half(r + kObjYPixel), 152);
    EXPECT_EQ(byte_at(g, r + kObjPalette), 32);
    EXPECT_EQ(byte_at(g, r + kObjDrawLayer), 2);
    EXPECT_EQ(byte_at(g, r + kObjInUse), 1);
    EXPECT_EQ(byte_at(g, r + kObjState), 0);
    EXPECT_EQ(byte_at(g, r + kObjParam), 0);
    EXPECT_EQ(byte_at(g, r + kObjFlip), 0);
    EXPECT_EQ(byte_at(g, r + kObjAnimBank), 17);
    EXPECT_EQ(byte_at(g, r + kObjScreenIndex), 2) << "the argument's low byte";
    EXPECT_EQ(byte_at(g, r + kObjRelease), 0);
    EXPECT_EQ(byte_at(g, r + kObjHidden), 0);
    EXPECT_EQ(g.half(r + kObjVramSlot), 0x1234);
    // A reused record keeps its old blink timer, so creation can't be relied on to start a blink
    // from a known value.
    EXPECT_EQ(byte_at(g, r + kObjBlinkTimer), 0x77) << "left as it was";
    EXPECT_EQ(byte_at(g, kMenu + kMenuBusy), 1);

    // The pool full: nothing, the busy byte kept.
    for (u32 n = 1; n < 64; ++n)
        put_byte(g, screen_record(n), 1);
    // Busy is cleared first so that a wrong store would show. With no panel made, no animation
    // would ever reach the event that clears busy again.
    put_byte(g, kMenu + kMenuBusy, 0);
    ASSERT_EQ(g.call(kMenuPanelCreate, {1}), End::Returned);
    EXPECT_EQ(byte_at(g, kMenu + kMenuBusy), 0);
}

// ---- Set-up by variant ----

struct SetupCase {
    const char* what;
    u8 variant, index;
    // The number is wider than a byte because variant 1 passes on sums above 255: twice the index
    // plus 7 gives 15 for index 4 and 407 for index 200.
    i32 animation; // -1: none started
    // The defaults describe a record left alone: 20 is the palette the test puts in beforehand.
    // The choice byte repeats the animation number for variants 11, 12 and 14 and for variant 13's
    // four-way flag; the palette copy is filled only by variant 11.
    u8 palette = 20, release = 0, choice = 0, copy = 0;
};

TEST(ScreenObjects, TheSetUpChoosesAnAnimationOrAReleaseByVariant)
{
    // Game bytes: cursor 3, flag +11 0, entries 2 and 5 unavailable, digit byte 12, value -7,
    // slots {0, 5, 0, 13, 0, 4, 0, 0}, palette offsets by slot value, four-way flags and bytes.
    const SetupCase cases[] = {
        {"0: argument 0", 0, 0, 0},
        {"0: argument 2", 0, 2, 1},
        {"1", 1, 4, 15},
        {"1: a plain sum", 1, 200, 407},
        {"2 under the cursor: palette down", 2, 3, 2, 19},
        {"2 elsewhere", 2, 4, 2},
        {"3, entry 3, flag 0", 3, 3, 51},
        {"3, entry 2", 3, 2, 13},
        {"4 under the cursor", 4, 3, 23, 21},
        {"4, entry 1", 4, 1, 91},
        {"4 unavailable: released, animated", 4, 2, 93, 20, 1},
        {"5 available", 5, 1, 4},
        {"5 unavailable", 5, 5, 4, 20, 1},
        {"6: the digit byte held to 9", 6, 0, 48},
        {"6: tens of -7", 6, 1, 39},
        {"6: units of -7", 6, 2, 32},
        {"7", 7, 9, 2},
        {"8", 8, 0, 2},
        {"9", 9, 1, 2},
        {"10", 10, 0, 49},
        {"11: slot 1 holds 5", 11, 1, 67, 23, 0, 67, 23},
        {"11: an empty slot", 11, 0, -1, 20, 1},
        {"12: index 0", 12, 0, 85, 20, 0, 85},
        {"12: 13 in slot 3", 12, 3, 75, 20, 0, 75},
        {"12: no slot holds 12", 12, 2, -1, 20, 1},
        {"12: 250 + 10 is no byte: slot 5's 4 does not match", 12, 250, -1, 20, 1},
        {"13: the four-way flag", 13, 1, 82, 20, 0, 82},
        {"13: the flag byte", 13, 2, 89, 12},
        {"13: neither", 13, 3, -1, 20, 1},
        {"14 available", 14, 3, 55, 20, 0, 55},
        {"14 unavailable", 14, 2, -1, 20, 1},
        {"15: nothing beyond the state", 15, 1, -1},
        {"255", 255, 1, -1},
    };
    // Some expected numbers can be derived from the game bytes. Variant 6 adds a digit to 39: 12
    // held to 9 gives 48, the tens of -7 give 39 + 0, and the units keep their sign, 39 - 7 = 32.
    // Variants 11 and 12 add the slot's value to 62: 5 gives 67 and 13 gives 75.
    for (const SetupCase& c : cases) {
        GameMachine g;
        g.record_calls(kObjAnimSet);
        put_byte(g, kMenu + kMenuCursor, 3);
        put_byte(g, kMenu + kMenuAvailFlag, 0);
        // Entries are numbered from 1 and lie four bytes apart, so entry n is at 4 * (n - 1). An
        // unavailable entry is released in variants 4, 5 and 14, but 4 and 5 still start their
        // animation.
        for (u32 n = 1; n <= 10; ++n)
            put_byte(g, kMenuAvailTable + 4 * (n - 1), n == 2 || n == 5 ? 0 : 1);
        put_byte(g, kHudIconColumn, 12);
        // Stored as the halfword 0xFFF9; the setup must read it as signed for the digits to come
        // out as 0 and -7.
        g.put_half(kDigitValue, static_cast<u16>(-7));
        // Variant 12 looks for index + 10 among these values, so index 3 finds the 13. Index 250
        // gives 260, which would match the 4 if it were cut to a byte. Index 0 gets its animation
        // although no slot holds 10. The explicit length is needed because the string contains
        // zero bytes.
        g.put_bytes(kSlotBytes, std::string("\x00\x05\x00\x0D\x00\x04\x00\x00", 8));
        // The offset is looked up by the slot's value, not its position: slot 1 holds 5, whose
        // offset 3 turns palette 20 into 23.
        put_byte(g, kSlotPaletteOffsets + 5, 3);
        // Variant 13 uses its index in both tables: index 1 is set in this one, index 2 in the
        // next, and index 3 in neither, which leads to a release.
        g.put_bytes(kFourWayFlags, std::string("\x00\x01\x00\x00", 4));
        g.put_bytes(kFourWayAny, std::string("\x00\x00\x01\x00", 4));
        const u32 r = screen_record(6);
        g.put_bytes(r, std::string(64, '\0'));
        // State 4 must come out as 5, and the two bytes holding 9 must come out as 0, so none of
        // the three can pass just by being left alone.
        put_byte(g, r + kObjState, 4);
        put_byte(g, r + kObjSubState, 9);
        put_byte(g, r + kObjByte3, 9);
        put_byte(g, r + kObjParam, c.variant);
        put_byte(g, r + kObjScreenIndex, c.index);
        put_byte(g, r + kObjPalette, 20);
        ASSERT_EQ(g.call(kScreenObjSetup, {r}), End::Returned) << c.what;
        EXPECT_EQ(byte_at(g, r + kObjState), 5) << c.what;
        EXPECT_EQ(byte_at(g, r + kObjSubState), 0) << c.what;
        EXPECT_EQ(byte_at(g, r + kObjByte3), 0) << c.what;
        EXPECT_EQ(byte_at(g, r + kObjPalette), c.palette) << c.what;
        EXPECT_EQ(byte_at(g, r + kObjRelease), c.release) << c.what;
        EXPECT_EQ(byte_at(g, r + kObjAnimChoice), c.choice) << c.what;
        EXPECT_EQ(byte_at(g, r + kObjPaletteCopy), c.copy) << c.what;
        const auto& calls = g.calls_of(kObjAnimSet);
        // A negative animation means that no start may happen at all, not that a start with some
        // special number is expected.
        if (c.animation < 0) {
            EXPECT_TRUE(calls.empty()) << c.what;
        } else {
            ASSERT_EQ(calls.size(), 1u) << c.what;
            EXPECT_EQ(calls[0].a[0], r) << c.what;
            EXPECT_EQ(calls[0].a[1], static_cast<u32>(c.animation)) << c.what;
        }
    }
}

// ---- Panels ----

// A panel routine run with the event code its animation step (or start) leaves.
struct PanelRig {
    // The doubles below capture this object's address and write through it, so a rig must stay
    // where it was built: a copy's doubles would still write to the first rig's machine.
    GameMachine g;
    u32 rec = screen_record(3);
    u8 step_event = 0;  // what a step leaves in +50
    u8 start_event = 0; // what a start leaves in +50
    PanelRig()
    {
        for (u32 a : {kSfxPlay, kMenuDecorCreate, kMessagePrint})
            g.record_calls(a, 1);
        // The step overwrites the record's event code. An event put in the record before a call
        // therefore only matters to a routine that reads it before stepping, or that doesn't step
        // at all.
        g.record_calls(kObjAnimStep, 0, 0, [this](CPUState*) { put_byte(g, rec + kObjFrameParam, step_event); });
        g.record_calls(kObjAnimSet, 0, 0, [this](CPUState*) { put_byte(g, rec + kObjFrameParam, start_event); });
        g.put_bytes(rec, std::string(64, '\0'));
        put_byte(g, rec + kObjInUse, 1);
    }
};

TEST(ScreenObjects, ThePageContentsPanelActsOnItsEvents)
{
    struct Case {
        const char* what;
        u8 hold, page, event;
        u32 steps;
        std::vector<u32> sets, sounds;
        u8 busy, release;
    } cases[] = {
        {"held: nothing", 1, 0, 1, 0, {}, {}, 1, 0},
        {"event 1 on page 0: set 1", 0, 0, 1, 1, {1}, {kMenuPageSound}, 1, 0},
        {"event 1 on page 1: set 2", 0, 1, 1, 1, {2}, {kMenuPageSound}, 1, 0},
        {"event 2", 0, 0, 2, 1, {}, {}, 0, 1},
        {"another event", 0, 0, 3, 1, {}, {}, 1, 0},
    };
    for (const Case& c : cases) {
        PanelRig p;
        p.step_event = c.event;
        // The event is also in the record before the call, so the held case shows that a waiting
        // event 1 is ignored, with no step, no sound and no decoration.
        put_byte(p.g, p.rec + kObjFrameParam, c.event);
        // The fourteen values are the menu's bytes in order: the page is at offset 4, busy at 5
        // and the hold at 13. Busy starts at 1 so that event 2 can be seen clearing it.
        put_menu(p.g, {1, 1, 2, 0, c.page, 1, 0, 0, 0, 0, 0, 0, 0, c.hold});
        ASSERT_EQ(p.g.call(kPageContents, {p.rec}), End::Returned) << c.what;
        EXPECT_EQ(p.g.calls_of(kObjAnimStep).size(), c.steps) << c.what;
        EXPECT_EQ(a0_of(p.g, kMenuDecorCreate), c.sets) << c.what;
        EXPECT_EQ(a0_of(p.g, kSfxPlay), c.sounds) << c.what;
        EXPECT_EQ(byte_at(p.g, kMenu + kMenuBusy), c.busy) << c.what;
        EXPECT_EQ(byte_at(p.g, p.rec + kObjRelease), c.release) << c.what;
    }
}

TEST(ScreenObjects, ThePageTurnSwitchesPageAndOverlaysAtEvent2)
{
    PanelRig p;
    // Three overlay records of eight bytes, the first byte of each being its on flag. The page
    // turn must switch the second off and the third on, and leave the first alone.
    p.g.put_bytes(kPlaneRecord0, std::string("\x01\x00\x00\x00\x00\x00\x00\x00"
                                               "\x01\x00\x00\x00\x00\x00\x00\x00"
                                               "\x00\x00\x00\x00\x00\x00\x00\x00",
                                               24));
    put_menu(p.g, {1, 1, 2, 5, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    put_byte(p.g, p.rec + kObjScreenIndex, 1);
    // Event 1 on two frames: the sound each time.
    p.step_event = 1;
    // Nothing remembers that the event was handled: two frames at event 1 give two sounds, and the
    // page stays as it is until event 2.
    for (int frame = 0; frame < 2; ++frame)
        ASSERT_EQ(p.g.call(kPageTurn, {p.rec}), End::Returned);
    EXPECT_EQ(a0_of(p.g, kSfxPlay), (std::vector<u32>{kMenuPanelSound, kMenuPanelSound}));
    EXPECT_EQ(byte_at(p.g, kMenu + kMenuPage), 0);
    p.step_event = 2;
    ASSERT_EQ(p.g.call(kPageTurn, {p.rec}), End::Returned);
    // Event 2 turns page 0 into 1, takes the third byte from 2 to 1 and clears the fourth. Busy
    // stays set, because the panel goes on with animation 0 instead of being released.
    EXPECT_EQ(text_of(menu_bytes(p.g)), text_of({1, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(byte_at(p.g, kPlaneRecord0), 1) << "the first overlay untouched";
    EXPECT_EQ(byte_at(p.g, kPlaneRecord0 + kPlaneRecordBytes), 0);
    EXPECT_EQ(byte_at(p.g, kPlaneRecord0 + 2 * kPlaneRecordBytes), 1);
    EXPECT_EQ(byte_at(p.g, p.rec + kObjScreenIndex), 0);
    ASSERT_EQ(p.g.calls_of(kObjAnimSet).size(), 1u);
    EXPECT_EQ(p.g.calls_of(kObjAnimSet)[0].a[1], 0u);
    EXPECT_EQ(byte_at(p.g, p.rec + kObjRelease), 0);
}

TEST(ScreenObjects, ThePageToggleFlipsOnEveryEvent1Frame)
{
    PanelRig p;
    put_menu(p.g, {1, 2, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    p.step_event = 1;
    std::vector<u8> pages;
    // The flip isn't latched either: three frames at event 1 give pages 1, 0, 1. An animation
    // meant to turn the page once must show event 1 for an odd number of frames.
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(p.g.call(kPageToggle, {p.rec}), End::Returned);
        pages.push_back(byte_at(p.g, kMenu + kMenuPage));
    }
    EXPECT_EQ(pages, (std::vector<u8>{1, 0, 1}));
    EXPECT_EQ(byte_at(p.g, kMenu + kMenuBusy), 1);
    p.step_event = 2;
    ASSERT_EQ(p.g.call(kPageToggle, {p.rec}), End::Returned);
    EXPECT_EQ(byte_at(p.g, kMenu + kMenuBusy), 0);
    EXPECT_EQ(byte_at(p.g, kMenu + kMenuPage), 1);
    EXPECT_EQ(byte_at(p.g, p.rec + kObjRelease), 0) << "never released";
    // The animation-only routine steps and does nothing else.
    p.g.forget_calls();
    // The double still leaves event 2 in the record, but this routine doesn't act on it.
    ASSERT_EQ(p.g.call(kAnimationOnly, {p.rec}), End::Returned);
    EXPECT_EQ(a0_of(p.g, kObjAnimStep), std::vector<u32>{p.rec});
}

TEST(ScreenObjects, TheDescriptionPanelPrintsTheListSlotsMessage)
{
    struct Case {
        // While busy, the panel steps its animation; event 1 then prints, clears busy and starts
        // animation 50. Whether busy or not, it ends by asking for release if the page is 0 or the
        // record's event is 2. That test reads the event after the start, which is why a start
        // that leaves 2 releases the panel in the same frame.
        const char* what;
        u8 busy, page, event, start_event;
        u32 steps, prints;
        u8 busy_after, release;
    } cases[] = {
        {"busy, event 1 on page 1", 1, 1, 1, 0, 1, 1, 0, 0},
        {"busy, event 1 on page 1, animation 50 at event 2", 1, 1, 1, 2, 1, 1, 0, 1},
        {"busy, event 1 on page 0", 1, 0, 1, 0, 1, 1, 0, 1},
        {"not busy: standing, event 0 on page 0", 0, 0, 0, 0, 0, 0, 0, 1},
        {"not busy, event 2 on page 1", 0, 1, 2, 0, 0, 0, 0, 1},
        {"busy, event 0 on page 1", 1, 1, 0, 0, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        PanelRig p;
        p.step_event = c.event;
        p.start_event = c.start_event;
        // The cases that aren't busy make no step, so the event they react to has to be in the
        // record already.
        put_byte(p.g, p.rec + kObjFrameParam, c.event);
        p.g.put_bytes(kSlotBytes, std::string("\x00\x00\x07\x00\x00\x00\x00\x00", 8));
        // The list position, at offset 12, is 2 and so selects slot 2, which holds 7. Messages
        // count from 0 and slot values from 1, hence message 6.
        put_menu(p.g, {1, 1, 1, 0, c.page, c.busy, 0, 0, 0, 0, 0, 0, 2, 0});
        ASSERT_EQ(p.g.call(kDescriptionPanel, {p.rec}), End::Returned) << c.what;
        EXPECT_EQ(p.g.calls_of(kObjAnimStep).size(), c.steps) << c.what;
        const auto& prints = p.g.calls_of(kMessagePrint);
        ASSERT_EQ(prints.size(), c.prints) << c.what;
        if (c.prints) {
            EXPECT_EQ(prints[0].a[0], kMessageTable) << c.what;
            EXPECT_EQ(prints[0].a[1], 6u) << c.what << ": slot 2's value 7, less 1";
            EXPECT_EQ(prints[0].a[2], 13u) << c.what;
            EXPECT_EQ(prints[0].a[3], 92u) << c.what;
            // The MIPS calling convention passes four arguments in registers, so the fifth, 32, is
            // read from the stack.
            EXPECT_EQ(prints[0].stack, std::vector<u32>{32}) << c.what;
            ASSERT_EQ(p.g.calls_of(kObjAnimSet).size(), 1u) << c.what;
            EXPECT_EQ(p.g.calls_of(kObjAnimSet)[0].a[1], 50u) << c.what;
        }
        EXPECT_EQ(byte_at(p.g, kMenu + kMenuBusy), c.busy_after) << c.what;
        EXPECT_EQ(byte_at(p.g, p.rec + kObjRelease), c.release) << c.what;
        // Register 29 is the stack pointer, which must be back at its starting value whether or
        // not the print was reached.
        EXPECT_EQ(p.g.r[29], kStack) << c.what;
    }
}

// ---- Highlights ----

TEST(ScreenObjects, TheStaticMarksShowWhetherTheMenuPointsAtThem)
{
    // The five routines share one rule and differ in the menu byte they compare, in how they read
    // it, in their two palettes, in the page that releases them and in whether busy stops them.
    struct Member {
        u32 routine;
        bool busy_test;
        u32 value_field; // the record byte compared
        bool masked;     // its low nibble only
        u8 on, off;
        u8 release_page; // the page on which it asks for release
    } members[] = {{kCursorMarkA, true, kMenuCursor, false, 39, 40, 1},
                   {kCursorMarkB, true, kMenuCursor, false, 37, 36, 1},
                   {kSelectorMarkA, false, kMenuSelectorA, true, 39, 40, 0},
                   {kSelectorMarkB, false, kMenuSelectorB, true, 39, 40, 0},
                   {kSlotMark, false, kMenuListPos, false, 39, 40, 0}};
    // Value 0x23 against index 3 separates the two readings: its low nibble is 3 and matches, the
    // whole byte is 35 and doesn't. Value 0xFF against index 255 must never match, since it reads
    // as -1 or 15 while the index is unsigned.
    struct Case {
        u8 value, index, busy, page;
    } cases[] = {{3, 3, 0, 0}, {3, 4, 0, 1}, {0x23, 3, 0, 0}, {0xFF, 255, 0, 0}, {3, 3, 1, 1}, {3, 4, 1, 0}};
    for (const Member& m : members)
        for (const Case& c : cases) {
            PanelRig p;
            put_menu(p.g, {1, 1, 0, 0, c.page, c.busy, 0, 0, 0, 0, 0, 0, 0, 0});
            // Written after the menu bytes are laid down, which would otherwise overwrite it.
            put_byte(p.g, kMenu + m.value_field, c.value);
            put_byte(p.g, p.rec + kObjScreenIndex, c.index);
            // Palette 7 is neither an on nor an off value, so it survives only if the routine
            // leaves the palette alone.
            put_byte(p.g, p.rec + kObjPalette, 7);
            ASSERT_EQ(p.g.call(m.routine, {p.rec}), End::Returned);
            const std::string what = std::to_string(m.routine) + " value " + std::to_string(c.value) + " index " +
                                     std::to_string(c.index) + " busy " + std::to_string(c.busy);
            // The oracle: the value as the member reads it (signed, or its low nibble).
            const i32 value = m.masked ? (c.value & 0x0F) : static_cast<i8>(c.value);
            const bool stands = m.busy_test && c.busy != 0;
            const u8 palette = stands ? 7 : (value == c.index ? m.on : m.off);
            EXPECT_EQ(byte_at(p.g, p.rec + kObjPalette), palette) << what;
            EXPECT_EQ(p.g.calls_of(kObjAnimStep).size(), stands ? 0u : 1u) << what;
            // Release depends on the page alone. A cursor mark standing still because the menu is
            // busy must still ask for release on page 1.
            const bool released = m.release_page == 1 ? c.page != 0 : c.page == 0;
            EXPECT_EQ(byte_at(p.g, p.rec + kObjRelease), released ? 1 : 0) << what;
        }
}

// The blink as the highlights' rule gives it: lit for the first 30 chosen frames, then 12 dim
// and 18 lit in turn; dim, with the blink reset, on an unchosen frame.
std::vector<u8> blink_oracle(const std::vector<bool>& chosen, u8 lit, u8 dim)
{
    std::vector<u8> out;
    u32 since = 0; // chosen frames in a row, this one included
    for (bool ch : chosen) {
        if (!ch) {
            since = 0;
            out.push_back(dim);
            continue;
        }
        ++since;
        if (since <= 30) {
            out.push_back(lit);
        } else {
            // Traced: chosen frame 31 gives k = 0, dim, up to frame 42 at k = 11; frames 43 to 60
            // are lit, and frame 61 is dim again.
            const u32 k = (since - 31) % 30; // 0-11 dim, 12-29 lit
            out.push_back(k < 12 ? dim : lit);
        }
    }
    return out;
}

TEST(ScreenObjects, ThePageTabAndTheBlinkingEntryBlinkWhileChosen)
{
    // Chosen for 100 frames, away for 2, back for 40.
    std::vector<bool> chosen(100, true);
    // Frame 100 falls in a dim stretch, as (100 - 31) % 30 is 9. After the two frames away, the
    // blink must start over with 30 lit frames, so a blink that merely paused would be caught; the
    // last 10 of the 40 are dim again.
    chosen.insert(chosen.end(), 2, false);
    chosen.insert(chosen.end(), 40, true);
    struct Member {
        u32 routine;
        u8 index, lit, dim;
        bool tab;
    } members[] = {
        {kPageTab, 1, 45, 44, true}, {kBlinkingEntry, 5, 53, 52, false}, {kBlinkingEntry, 60, 17, 16, false}};
    for (const Member& m : members) {
        PanelRig p;
        put_byte(p.g, p.rec + kObjScreenIndex, m.index);
        std::vector<u8> seen;
        for (bool ch : chosen) {
            // The tab is chosen when the page equals its index. The blinking entry is chosen when
            // the menu byte at offset 6 equals its index, and its page is kept at 1 because page 0
            // would release it.
            if (m.tab)
                put_menu(p.g, {1, 1, 0, 0, static_cast<u8>(ch ? m.index : 0), 0, 0, 0, 0, 0, 0, 0, 0, 0});
            else
                put_menu(p.g, {1, 1, 0, 0, 1, 0, static_cast<u8>(ch ? m.index : m.index + 1), 0, 0, 0, 0, 0, 0, 0});
            ASSERT_EQ(p.g.call(m.routine, {p.rec}), End::Returned);
            seen.push_back(byte_at(p.g, p.rec + kObjPalette));
        }
        EXPECT_EQ(seen, blink_oracle(chosen, m.lit, m.dim)) << m.routine << " index " << int(m.index);
        // The animation steps once a frame, chosen or not; only the palette follows the choice.
        EXPECT_EQ(p.g.calls_of(kObjAnimStep).size(), chosen.size());
        EXPECT_EQ(byte_at(p.g, p.rec + kObjRelease), 0);
    }
}

TEST(ScreenObjects, ThePageTabIsNeverChosenWhileTheMenuLeaves)
{
    // The tab is chosen only with state 1, cursor 0 and the page equal to its index; each of the
    // other cases breaks one of these. Palette 45 marks the chosen case, which is checked by its
    // timer.
    struct Case {
        u8 state, cursor, page, index;
        u8 palette;
    } cases[] = {{2, 0, 1, 1, 44}, {1, 0, 1, 1, 45}, {1, 3, 1, 1, 44}, {1, 0, 0, 1, 44}, {1, 0xFF, 1, 1, 44}};
    for (const Case& c : cases) {
        PanelRig p;
        put_byte(p.g, p.rec + kObjScreenIndex, c.index);
        // The record starts in the middle of a blink, so a reset can be told from a blink that
        // never began, and the chosen case can be seen counting from 5 to 4.
        put_byte(p.g, p.rec + kObjSubState, 1);
        put_byte(p.g, p.rec + kObjBlinkTimer, 5);
        put_menu(p.g, {1, c.state, 0, 0, c.page, 0, c.cursor, 0, 0, 0, 0, 0, 0, 0});
        ASSERT_EQ(p.g.call(kPageTab, {p.rec}), End::Returned);
        if (c.palette == 44) {
            EXPECT_EQ(byte_at(p.g, p.rec + kObjPalette), 44) << int(c.state) << " " << int(c.cursor);
            EXPECT_EQ(byte_at(p.g, p.rec + kObjSubState), 0) << "the blink reset";
        } else {
            EXPECT_EQ(byte_at(p.g, p.rec + kObjBlinkTimer), 4) << "counting down";
        }
    }
}

TEST(ScreenObjects, TheBlinkingEntryIsReleasedOnPage0)
{
    PanelRig p;
    // The cursor is on 2 and the record's index is 0, so the release comes from the page and not
    // from being chosen.
    put_menu(p.g, {1, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(p.g.call(kBlinkingEntry, {p.rec}), End::Returned);
    EXPECT_EQ(byte_at(p.g, p.rec + kObjRelease), 1);
}

TEST(ScreenObjects, TheAnimatedEntryCountsItsArrivalsAndRestartsWhenLeft)
{
    struct Frame {
        // The routine decides by the event left in the record from the frame before: a chosen
        // entry with event 1 starts animation 6 instead of stepping. The doubles reset the event
        // to 0, so each frame supplies its own.
        u8 cursor, event_on_entry, busy, page;
        // What follows: the calls, +2, +3, the message flag, the release.
        std::vector<u32> calls;
        u8 arrivals, marked, message, release;
    };
    // Index 4; the message flag starts set.
    const std::vector<Frame> frames = {
        {4, 1, 1, 0, {}, 0, 0, 1, 0},              // busy: stands
        {4, 0, 0, 0, {kObjAnimStep}, 0, 1, 1, 0},  // chosen, no event
        {4, 1, 0, 0, {kObjAnimSet}, 1, 1, 0, 0},   // chosen at event 1: animation 6
        {4, 1, 0, 0, {kObjAnimSet}, 2, 1, 0, 0},   // again on the next event-1 frame
        {3, 0, 0, 0, {kObjAnimSetAt}, 0, 1, 0, 0}, // the choice lost: animation 4 at 8
        {3, 1, 0, 0, {kObjAnimStep}, 0, 1, 0, 0},  // not chosen, event 1: message cleared
        {3, 0, 0, 1, {kObjAnimStep}, 0, 1, 0, 1},  // page 1: released
    };
    // One rig serves all the frames, so the arrival count and the mark carry over from each frame
    // to the next, and the order of the table matters.
    PanelRig p;
    put_byte(p.g, p.rec + kObjScreenIndex, 4);
    put_menu(p.g, {1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0});
    size_t i = 0;
    for (const Frame& f : frames) {
        p.g.forget_calls();
        put_byte(p.g, kMenu + kMenuCursor, f.cursor);
        put_byte(p.g, kMenu + kMenuBusy, f.busy);
        put_byte(p.g, kMenu + kMenuPage, f.page);
        put_byte(p.g, p.rec + kObjFrameParam, f.event_on_entry);
        // Frame 2 has already cleared the message flag. It is set again so that frame 5 can show
        // an unchosen entry clearing it too.
        if (i == 5)
            put_byte(p.g, kMenu + kMenuMessage, 1);
        ASSERT_EQ(p.g.call(kAnimatedEntry, {p.rec}), End::Returned);
        EXPECT_EQ(p.g.m.sequence_of({kObjAnimStep, kObjAnimSet, kObjAnimSetAt}), f.calls) << "frame " << i;
        EXPECT_EQ(byte_at(p.g, p.rec + kObjSubState), f.arrivals) << "frame " << i;
        EXPECT_EQ(byte_at(p.g, p.rec + kObjByte3), f.marked) << "frame " << i;
        EXPECT_EQ(byte_at(p.g, kMenu + kMenuMessage), f.message) << "frame " << i;
        EXPECT_EQ(byte_at(p.g, p.rec + kObjRelease), f.release) << "frame " << i;
        if (!p.g.calls_of(kObjAnimSet).empty()) {
            EXPECT_EQ(p.g.calls_of(kObjAnimSet)[0].a[1], 6u);
        }
        if (!p.g.calls_of(kObjAnimSetAt).empty()) {
            // Losing the choice restarts animation 4 at position 8 and sets the arrivals back to
            // 0, while the mark at +3 stays set.
            EXPECT_EQ(p.g.calls_of(kObjAnimSetAt)[0].a[1], 4u);
            EXPECT_EQ(p.g.calls_of(kObjAnimSetAt)[0].a[2], 8u);
        }
        ++i;
    }
}

} // namespace
