// The debug menu's driver pass by pass (the wait, the flush, the page routine the page byte
// names, the cursor box; Select newly pressed leaves before any page runs; pages out of the
// table run nothing; a page change takes effect in the next pass), its resume points; the
// cursor box in the current buffer's packet linked into the ordering table; the slot-value
// step over the Part's edges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/debug_screen_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/timing_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kPageRoutines[kDebugPages] = {kDebugPageList,  kDebugSwitchPage, kDebugRecordView,
                                            kDebugSoundPage, kDebugFlagPage,   kDebugSlotPage};

// The driver with doubles at the wait, the flush, the pages and the cursor box. The wait's
// double plays the vertical blank: it keeps the frame-ready byte it finds and writes the
// second pad's newly pressed word of the pass that follows (Select once the script ends).
struct Menu {
    GameMachine g;
    std::vector<u16> presses;
    // What each page routine leaves in the page byte (-1: nothing).
    int next_page[kDebugPages] = {-1, -1, -1, -1, -1, -1};
    std::vector<u8> ready_at_wait;
    u32 pass = 0;

    Menu()
    {
        for (u32 i = 0; i < kDebugPages; ++i)
            g.put_word(kDebugMenuPageTable + 4 * i, kDebugMenuSite0 + kDebugMenuSiteBytes * i);
        g.record_calls(kVsync, 0, 0, [this](CPUState*) {
            ready_at_wait.push_back(byte_at(g, kFlipRequest));
            g.put_half(kPad2Pressed, pass < presses.size() ? presses[pass] : kPadSelect);
            ++pass;
        });
        g.record_calls(kGpuStreamFlush);
        g.record_calls(kDebugCursorBox);
        for (u32 i = 0; i < kDebugPages; ++i)
            g.record_calls(kPageRoutines[i], 0, 0, [this, i](CPUState*) {
                if (next_page[i] >= 0)
                    put_byte(g, kDebugPage, static_cast<u8>(next_page[i]));
            });
    }

    // The calls of a run, as names: W(ait), F(lush), the page's digit, B(ox).
    std::string run()
    {
        pass = 0;
        ready_at_wait.clear();
        g.forget_calls();
        EXPECT_EQ(g.call(kDebugMenu), End::Returned);
        std::vector<u32> watched{kVsync, kGpuStreamFlush, kDebugCursorBox};
        watched.insert(watched.end(), std::begin(kPageRoutines), std::end(kPageRoutines));
        std::string out;
        for (u32 a : g.m.sequence_of(watched)) {
            if (a == kVsync)
                out += 'W';
            else if (a == kGpuStreamFlush)
                out += 'F';
            else if (a == kDebugCursorBox)
                out += 'B';
            for (u32 i = 0; i < kDebugPages; ++i)
                if (a == kPageRoutines[i])
                    out += static_cast<char>('0' + i);
        }
        return out;
    }
};

TEST(DebugMenuDriver, PassesAndTheWayOut)
{
    struct Case {
        const char* what;
        std::vector<u16> presses;
        int page0_leaves;  // what the page list leaves in the page byte
        std::string calls;
    };
    const Case cases[] = {
        {"Select at once: no page runs", {kPadSelect}, -1, "WF"},
        {"Select with Square: the page does not see it", {kPadSelect | kPadSquare}, -1, "WF"},
        {"two passes of page 0", {0, 0}, -1, "WF0BWF0BWF"},
        {"page 6: the flush and the box go on", {0, 0, 0}, 6, "WF0BWFBWFBWF"},
        {"page 127", {0, 0}, 127, "WF0BWFBWF"},
        {"page 200, negative read signed", {0, 0}, 200, "WF0BWFBWF"},
        {"page 3 chosen: it runs from the next pass", {kPadUp, 0}, 3, "WF0BWF3BWF"},
        {"a button other than Select never leaves", {0xFEFF}, -1, "WF0BWF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Menu m;
        m.presses = c.presses;
        m.next_page[0] = c.page0_leaves;
        EXPECT_EQ(m.run(), c.calls);
        for (u8 ready : m.ready_at_wait)
            EXPECT_EQ(ready, 1) << "the buffer handed over at each wait";
        EXPECT_EQ(byte_at(m.g, kFlipRequest), 0);
        for (const auto& w : m.g.calls_of(kVsync))
            EXPECT_EQ(w.a[0], 0u);
        for (const auto& f : m.g.calls_of(kGpuStreamFlush))
            EXPECT_EQ(f.a[0], 0xFFFFFFFFu);
    }
}

TEST(DebugMenuDriver, EntryResetsTheCursorButKeepsTheSwitches)
{
    Menu m;
    const std::string switches("\x01\x00\x02\x00\x00\x01\x00", kDebugSwitchCount);
    m.g.put_bytes(kDebugSwitches, switches);
    put_byte(m.g, kDebugPage, 4);
    put_byte(m.g, kDebugCursor, 9);
    put_byte(m.g, kDebugValue, 7);
    put_byte(m.g, kDebugBoxColumn, 5);
    put_byte(m.g, kDebugBoxRow, 6);
    // Select held from before the menu: only a new press leaves.
    m.g.put_half(kPad2Held, kPadSelect);
    m.presses = {0};
    EXPECT_EQ(m.run(), "WF0BWF");
    EXPECT_EQ(m.g.bytes(kDebugSwitches, kDebugSwitchCount), switches);
    EXPECT_EQ(byte_at(m.g, kDebugPage), 0);
    EXPECT_EQ(byte_at(m.g, kDebugCursor), 0);
    EXPECT_EQ(byte_at(m.g, kDebugValue), 0);
    EXPECT_EQ(byte_at(m.g, kDebugBoxColumn), 0);
    EXPECT_EQ(byte_at(m.g, kDebugBoxRow), 1);
}

TEST(DebugMenuDriver, EveryCallSiteAndResumePoint)
{
    // Each page hands over to the next, so that all six call sites run.
    Menu m;
    for (int i = 0; i < static_cast<int>(kDebugPages); ++i)
        m.next_page[i] = (i + 1) % static_cast<int>(kDebugPages);
    m.presses = {0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(m.run(), "WF0BWF1BWF2BWF3BWF4BWF5BWF0BWF");
    const std::vector<u32> unreached = check_resumes(
        m.g,
        {kDebugMenuPass, kDebugMenuAfterVsync, kDebugMenuAfterFlush, 0x80134F2C, 0x80134F3C, 0x80134F4C, 0x80134F5C,
         0x80134F6C, kDebugMenuCursorBox, kDebugMenuAfterBox},
        1, [&](size_t) { return m.run() + std::to_string(byte_at(m.g, kDebugPage)); });
    EXPECT_TRUE(unreached.empty()) << unreached.size() << " block starts unreached";
}

// ---- Cursor box ----

constexpr u32 kBuffers = 0x80070000;  // two frame buffer records
constexpr u32 kBufferBytes = 0x100;

TEST(DebugCursorBox, ARedTileOnTheCursorCellOfTheCurrentBuffer)
{
    struct Case {
        u8 buffer, column, row;
    };
    const Case cases[] = {{0, 0, 1}, {1, 3, 7}, {0, 255, 255}, {1, 31, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "buffer " << int(c.buffer) << " cell " << int(c.column) << ","
                                        << int(c.row));
        GameMachine g;
        g.put_bytes(kCursorBoxPackets, std::string(2 * kCursorBoxPacketBytes, '\x5A'));
        const u32 buffer = kBuffers + kBufferBytes * c.buffer;
        const u32 entry = buffer + kFrameTable;
        g.put_word(entry, 0x00FFFFFF);  // an empty table entry's end mark
        g.put_word(kFrameCurrent, buffer);
        put_byte(g, kFrameIndex, c.buffer);
        put_byte(g, kDebugBoxColumn, c.column);
        put_byte(g, kDebugBoxRow, c.row);
        ASSERT_EQ(g.call(kDebugCursorBox), End::Returned);

        const u32 packet = kCursorBoxPackets + kCursorBoxPacketBytes * c.buffer;
        const u32 other = kCursorBoxPackets + kCursorBoxPacketBytes * (1 - c.buffer);
        EXPECT_EQ(g.word(packet), 0x02000000u | 0x00FFFFFFu) << "two words, linked to the entry's old end";
        EXPECT_EQ(g.word(entry), packet & 0x00FFFFFF) << "linked behind the first entry";
        EXPECT_EQ(g.word(packet + 4), 0x700000FFu) << "red, an opaque 8 x 8 tile";
        EXPECT_EQ(g.half(packet + 8), static_cast<u16>(c.column * 8 + 24));
        EXPECT_EQ(g.half(packet + 10), static_cast<u16>(c.row * 8 + 16));
        EXPECT_EQ(g.bytes(other, kCursorBoxPacketBytes), std::string(kCursorBoxPacketBytes, '\x5A'));
    }
}

// ---- Slot-value step ----

TEST(SlotValueStep, TheNextNumberNoSlotHolds)
{
    struct Case {
        const char* what;
        std::string list;  // the eight slot bytes
        u32 value, step, next;
    };
    const std::string none(8, '\0');
    const Case cases[] = {
        {"down from 1: empty", none, 1, 255, 0},
        {"down from 4 with 1-3 held", std::string("\x01\x02\x03", 3) + std::string(5, '\0'), 4, 255, 0},
        {"down from 10 with 9 held", std::string("\x09") + std::string(7, '\0'), 10, 255, 8},
        {"down from 0: 255 is out of range", none, 0, 255, 0},
        {"up from 17", none, 17, 1, 0},
        {"up from 15 with 16 and 17 held", std::string("\x10\x11") + std::string(6, '\0'), 15, 1, 0},
        {"up from 0: the smallest free", std::string("\x01\x02\x04\x00\x00\x00\x00\x00", 8), 0, 1, 3},
        {"up from 3 past 4 and 5", std::string("\x03\x04\x05\x00\x00\x00\x00\x00", 8), 3, 1, 6},
        {"its own value held does not stop it", std::string("\x05") + std::string(7, '\0'), 5, 1, 6},
        {"a byte outside 1-17 blocks nothing", std::string("\x12\xC8\x00\x07\x00\x00\x00\x00", 8), 6, 1, 8},
        {"the last slot byte is compared", std::string(7, '\0') + "\x09", 8, 1, 10},
        {"only the low byte of the sum counts", none, 0x1FF, 1, 0},
        {"the low byte of a sum past 255", none, 0x103, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        g.put_bytes(kProgressRecord, std::string(2, '\x33') + c.list + std::string(2, '\x44'));
        ASSERT_EQ(g.call(kSlotValueStep, {c.value, c.step}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.next);
        EXPECT_EQ(g.bytes(kProgressRecord, 12), std::string(2, '\x33') + c.list + std::string(2, '\x44'));
    }
}

TEST(SlotValueStep, AFreeNumberCostsOnePassOverTheList)
{
    GameMachine g;
    g.put_bytes(kSlotBytes, std::string(8, '\0'));
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kSlotValueStep, {5, 1}), End::Returned);
    EXPECT_EQ(g.r[kV0], 6u);
    // The tests before the list, eight compares, the return; a list byte loaded each pass.
    EXPECT_EQ(g.cycles(), instructions_of({{kSlotValueStep, 0x80136888}}) +
                              8 * instructions_of({{0x80136888, 0x801368A8}}) +
                              instructions_of({{0x801368A8, 0x801368B0}}) - 8);
}

} // namespace
