// The menu screens' drawing and data load on the game machine: which records menu_draw
// queues (record 2 blinking on bit 0x20 of the frame counter), which entry it lights, where it
// puts the cursor, with the camera at the origin; menu_data_load's wait with its byte count
// printed once a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/cd_request_rig.h"
#include "tests/translated_game/front_end_fixtures.h"
#include "tests/translated_game/game_machine.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/global_sequence_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// Steps from the pool's base by its record size and does not check n against the pool's length;
// the tests here go no higher than record 6.
constexpr u32 record(u32 n)
{
    return kPoolFx.base + kPoolFx.record_bytes * n;
}
// Differs from every palette value the cases expect to be written, so a record that still holds it
// was not written by the call.
constexpr u8 kUntouched = 0xEE;
// Records 0 to 6 are prepared and read back. The four palettes of a case cover records 3 to 6, so
// this count and the length of those lists must change together.
constexpr u32 kRecordsSeen = 7;

struct DrawCase {
    const char* what;
    u32 a0;
    u8 select, frame, palette;
    std::vector<u32> queued;  // record numbers
    std::vector<u8> palettes;  // of records 3 to 6 after the call
    // The row is 88 + 32 * select: 88, 120 and 152 for selections 0, 1 and 2, whatever the count.
    u16 cursor_y;
};

// Entry n is record 3 + n, and the lit one gets the bank's palette plus 2 in a byte: 0x30 gives
// 0x32, 0xFF gives 0x01. An entry is written only when its record is below the count, so with a
// count of 5 selection 2 would be record 5 and nothing is lit.
const DrawCase kDrawCases[] = {
    {"title menu, entry 1, record 2 shown", 5, 1, 0, 0x30, {0, 1, 2, 3, 4}, {0x30, 0x32, kUntouched, kUntouched}, 120},
    {"three entries, entry 1, frame 40: record 2 hidden", 6, 1, 40, 0x30, {0, 1, 3, 4, 5},
     {0x30, 0x32, 0x30, kUntouched}, 120},
    {"three entries, entry 2, frame 31: shown", 6, 2, 31, 0x30, {0, 1, 2, 3, 4, 5}, {0x30, 0x30, 0x32, kUntouched}, 152},
    {"frame 63 hides, frame 64 shows again (this is 63)", 6, 0, 63, 0x30, {0, 1, 3, 4, 5},
     {0x32, 0x30, 0x30, kUntouched}, 88},
    {"title menu with selection 2 lights nothing", 5, 2, 64, 0x30, {0, 1, 2, 3, 4}, {0x30, 0x30, kUntouched, kUntouched},
     152},
    {"a count of 3 writes no palette", 3, 0, 0, 0x30, {0, 1, 2}, {kUntouched, kUntouched, kUntouched, kUntouched}, 88},
    {"a count of 0 queues nothing", 0, 1, 0, 0x30, {}, {kUntouched, kUntouched, kUntouched, kUntouched}, 120},
    {"only the count's low byte", 0x106, 0, 0, 0x30, {0, 1, 2, 3, 4, 5}, {0x32, 0x30, 0x30, kUntouched}, 88},
    {"palette 255 lit wraps to 1", 5, 0, 0, 0xFF, {0, 1, 2, 3, 4}, {0x01, 0xFF, kUntouched, kUntouched}, 88},
};

TEST(MenuDraw, QueuesLightsAndPlacesTheCursorByCountSelectionAndFrame)
{
    GameMachine g;
    CallLog log(g, {kDrawListsClear, kObjAnimStep, kObjVisibleUpdate, kObjDrawAll});
    for (const DrawCase& k : kDrawCases) {
        SCOPED_TRACE(k.what);
        log.clear();
        // The machine is shared by all cases, so palettes written by the case before must be
        // covered again.
        for (u32 n = 0; n < kRecordsSeen; ++n)
            put_byte(g, record(n) + kObjPalette, kUntouched);
        put_byte(g, kMenuSelect, k.select);
        put_byte(g, kSeqFrame, k.frame);
        put_byte(g, kBankPaletteTable + kItemBank, k.palette);
        // The view and the cursor's row start at values the call must replace; otherwise the
        // checks at the end could pass without a write.
        g.put_half(kObjViewX, 0x1234);
        g.put_half(kObjViewY, 0x5678);
        g.put_half(record(0) + kObjYPixel, 0x4444);
        ASSERT_EQ(g.call(kMenuDraw, {k.a0}), End::Returned);

        // Record 0 is stepped once even when the count is 0 and nothing is queued. The lists are
        // cleared before any record is queued and drawn after the last one.
        std::vector<LoggedCall> want = {{kDrawListsClear}, {kObjAnimStep, record(0)}};
        for (u32 n : k.queued)
            want.push_back({kObjVisibleUpdate, record(n)});
        want.push_back({kObjDrawAll});
        // Arguments that are not part of the check are zeroed to equal the defaults in the wanted
        // list; a0 stays for the two calls that take a record.
        for (LoggedCall& c : log.log) {
            if (c.callee == kDrawListsClear || c.callee == kObjDrawAll)
                c.a0 = 0;
            c.a1 = c.a2 = 0;
        }
        EXPECT_EQ(log.log, want);
        for (u32 n = 3; n < kRecordsSeen; ++n)
            EXPECT_EQ(byte_of(g, record(n) + kObjPalette), k.palettes[n - 3]) << "record " << n;
        EXPECT_EQ(byte_of(g, record(0) + kObjPalette), kUntouched) << "the cursor keeps its own";
        EXPECT_EQ(g.half(record(0) + kObjYPixel), k.cursor_y);
        EXPECT_EQ(g.half(kObjViewX), 0);
        EXPECT_EQ(g.half(kObjViewY), 0);
    }
}

// A count of 0: the entry, the row and the finish; loads: the selection, then ra and s0-s2.
TEST(MenuDraw, ACountOf0CostsItsBlocks)
{
    GameMachine g;
    for (u32 a : {kDrawListsClear, kObjAnimStep, kObjDrawAll})
        g.record_calls(a);
    g.time_loads(false);
    // The first pass only warms the machine up; the cycles read after the loop are compared with
    // the cost of a single call.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kMenuDraw, {0}), End::Returned);
    // The ranges leave out the blocks that a count of 0 skips. The five loads are counted as
    // instructions there but cost nothing while loads are untimed, hence the 5 taken off.
    EXPECT_EQ(g.cycles(),
              instructions_of({{kMenuDraw, 0x80121BB4}, {0x80121BE4, kMenuDrawNext}, {kMenuDrawFinish, kEndingSequence}}) - 5);
}

struct LoadCase {
    const char* what;
    // Each 0 costs one print and one sleep, so prints equals the number of zeros, and the list
    // must end in a nonzero answer for the wait to finish.
    std::vector<u32> done;  // cd_request_done's answers
    u32 prints;
};

const LoadCase kLoadCases[] = {
    {"already done: no print, no sleep", {1}, 0},
    {"two frames of waiting: two prints, each of the bytes delivered then", {0, 0, 1}, 2},
};

TEST(MenuDataLoad, StartsRequest107AndPrintsTheBytesLoadedOnceAFrameWhileItWaits)
{
    GameMachine g;
    CallLog log(g, {kCdRequestStart, kCdRequestDone, kGpuPrint, kTaskSleep});
    for (const LoadCase& k : kLoadCases) {
        SCOPED_TRACE(k.what);
        log.clear();
        log.results(kCdRequestDone, k.done);
        // The first print sees 2048 and the second 4096, because the count grows only in the sleep
        // that follows each print. The hook refers to this variable, so it is set anew for each
        // case.
        u32 delivered = 2048;
        g.put_word(kCdBytesLoaded, delivered);
        // Each frame of the wait the CD layer delivers another sector.
        log.hooks[kTaskSleep] = [&](CPUState*) { g.put_word(kCdBytesLoaded, delivered += 2048); };
        // Zeroed for each case so that the table addresses checked at the end must come from this
        // call.
        g.put_word(kCdCopyTargets, 0);
        g.put_word(kCdImageTargets, 0);
        ASSERT_EQ(g.call(kMenuDataLoad), End::Returned);
        EXPECT_EQ(g.r[2], 1u);
        // The request is polled once before any waiting, which is why one that is already done
        // neither prints nor sleeps.
        std::vector<LoggedCall> want = {{kCdRequestStart, kMenuRequest}, {kCdRequestDone}};
        for (u32 i = 0; i < k.prints; ++i) {
            want.push_back({kGpuPrint, kMenuLoadFormat, 2048 * (i + 1)});
            want.push_back({kTaskSleep, 1});
            want.push_back({kCdRequestDone});
        }
        for (LoggedCall& c : log.log) {
            if (c.callee == kCdRequestDone)
                c.a0 = 0;
            // Only the print's second argument, the byte count, is compared.
            if (c.callee != kGpuPrint)
                c.a1 = 0;
            c.a2 = 0;
        }
        EXPECT_EQ(log.log, want);
        EXPECT_EQ(g.word(kCdCopyTargets), kTitleChunkTable);
        EXPECT_EQ(g.word(kCdImageTargets), kTitleChunkParams);
    }
}

} // namespace
