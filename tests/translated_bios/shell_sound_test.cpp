// The intro shell's sound pacing on root counter 1 of the machine, with recording doubles
// for the shell's sound code (its start stores the tick period, as it does), the cue
// routines over a table of latch and cue states, and the animation track presets against
// the preset table.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "runtime/machine/memory.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/shell_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::shell;

constexpr u32 kV0 = 2;
constexpr u32 kSp = 29;
constexpr u32 kCounter1 = 0x1F801110;
constexpr u32 kMode1 = 0x1F801114;

// Reads go through the aligned word: bit 1 of the address picks the half, so an address ending in
// 2 gives a shift of 16 and returns the upper 16 bits.
u32 half(const BiosMachine& m, u32 address)
{
    return m.word(address & ~3u) >> (8 * (address & 2)) & 0xFFFF;
}

void put_half(BiosMachine& m, u32 address, u32 value)
{
    // The containing word is read first and merged, so the neighbouring half keeps its value.
    const u32 w = m.word(address & ~3u);
    const u32 shift = 8 * (address & 2);
    m.put_word(address & ~3u, (w & ~(0xFFFFu << shift)) | ((value & 0xFFFF) << shift));
}

TEST(ShellSound, StartBorrowsCounterOneAndStopGivesItBack)
{
    BiosMachine m;
    // Counter 1 gets a mode unlike the one the start sets, so that a missing save or restore would
    // show. The value is read back because the register need not return exactly what was written.
    psx_write_half(kMode1, 0x0058);
    const u32 found = psx_read_half(kMode1);
    Double start = returning();
    // The deadline checked below is built from this period, so the double has to store it while
    // the start routine runs.
    start.action = [](CPUState*) { psx_write_word(kSndPeriod, 100); };
    m.stand_in(kSoundCodeStart, start);
    m.stand_in(kSoundCodeStop, returning());
    ASSERT_EQ(m.call(kSndStart), End::Returned);
    ASSERT_EQ(m.calls_to(kSoundCodeStart).size(), 1u);
    EXPECT_EQ(m.calls_to(kSoundCodeStart)[0].a[0], kSoundDataBlock);
    EXPECT_EQ(m.calls_to(kSoundCodeStart)[0].ra, 0x80032770u);
    EXPECT_EQ(half(m, kTimer1SavedMode), found);
    // The mask keeps the setting bits 0-9 and drops the interrupt and reached flags above them,
    // which change as the counter runs.
    EXPECT_EQ(psx_read_half(kMode1) & 0x3FF, 0x0100u) << "horizontal blanks, counting freely";
    // The difference is taken modulo 16 bits, so it holds when the deadline wraps past 0xFFFF. The
    // counter may move on a little before this read, hence a range of 95 to 100 and not exactly
    // 100.
    const u32 ahead = (half(m, kSndDeadline) - psx_read_half(kCounter1)) & 0xFFFF;
    EXPECT_LE(ahead, 100u);
    EXPECT_GE(ahead, 95u) << "one period past the counter as read";
    EXPECT_EQ(m.r[kSp], kStack);

    ASSERT_EQ(m.call(kSndStop), End::Returned);
    EXPECT_EQ(psx_read_half(kMode1) & 0x3FF, found & 0x3FF);
    ASSERT_EQ(m.calls_to(kSoundCodeStop).size(), 1u);
    // The return address is still the one the test's call supplied, so the stop routine passes
    // control on by a jump, whereas the start made a real call with its own return address.
    EXPECT_EQ(m.calls_to(kSoundCodeStop)[0].ra, kSentinel) << "the sound code's stop returns to the caller";
}

TEST(ShellSound, TickRunsTheSoundCodeOncePerElapsedPeriod)
{
    struct Case {
        const char* what;
        u32 counter, deadline;
        bool due;
    };
    // The outcomes fit a signed 16-bit reading of counter minus deadline, due when it is zero or
    // more: 0xFFF0 - 0x0005 is 0xFFEB, or -21, not due; 0x0004 - 0xFFF0 is 0x0014, or 20, due.
    const Case cases[] = {
        {"deadline equal to the counter", 0x1000, 0x1000, true},
        {"deadline passed", 0x1000, 0x0FF0, true},
        {"deadline ahead", 0x1000, 0x1080, false},
        {"counter wrapped past the deadline's side", 0xFFF0, 0x0005, false},
        {"deadline behind across the wrap", 0x0004, 0xFFF0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        m.stand_in(kSoundCodeTick, returning());
        psx_write_half(kMode1, 0x0100);
        m.put_word(kSndPeriod, 0x40);
        put_half(m, kSndDeadline, c.deadline);
        m.put_word(kSndCue, 2);
        m.put_word(kSndCueTicks, 60);
        m.put_word(kSndCueState, 7);
        // The three copies start out different from the cue, its ticks and its state, so a due
        // tick must rewrite them all and a tick that is not due must leave them all.
        m.put_word(kSndCueCopyTicks, 1);
        m.put_word(kSndCueCopyCue, 1);
        m.put_word(kSndCueCopyState, 1);
        // Writing the mode resets a root counter's count, so the count is set after the mode, and
        // last before the call so that it has little time to move.
        psx_write_half(kCounter1, c.counter);
        ASSERT_EQ(m.call(kSndTick), End::Returned);
        EXPECT_EQ(m.calls_to(kSoundCodeTick).size(), c.due ? 1u : 0u);
        // The deadline advances from its own old value and not from the counter: 0x0FF0 becomes
        // 0x1030 even though the counter stands at 0x1000. Lateness therefore does not add up.
        EXPECT_EQ(half(m, kSndDeadline), c.due ? (c.deadline + 0x40) & 0xFFFF : c.deadline);
        EXPECT_EQ(m.word(kSndCueTicks), c.due ? 59u : 60u) << "a cue at 60 ticks held at 59";
        EXPECT_EQ(m.word(kSndCueCopyTicks), c.due ? 59u : 1u);
        EXPECT_EQ(m.word(kSndCueCopyCue), c.due ? 2u : 1u);
        EXPECT_EQ(m.word(kSndCueCopyState), c.due ? 7u : 1u);
        EXPECT_EQ(m.r[kSp], kStack);
    }
}

TEST(ShellSound, MissedTicksFollowOnePerCall)
{
    BiosMachine m;
    m.stand_in(kSoundCodeTick, returning());
    psx_write_half(kMode1, 0x0100);
    m.put_word(kSndPeriod, 0x100);
    psx_write_half(kCounter1, 0x2000);
    put_half(m, kSndDeadline, 0x1D80);  // three periods and a half behind
    std::vector<u32> deadlines;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(m.call(kSndTick), End::Returned);
        deadlines.push_back(half(m, kSndDeadline));
    }
    // The deadlines 0x1D80, 0x1E80 and 0x1F80 are behind the counter at 0x2000, so three calls
    // each run one tick. At 0x2080 the deadline is ahead, and the last two calls change nothing.
    EXPECT_EQ(deadlines, (std::vector<u32>{0x1E80, 0x1F80, 0x2080, 0x2080, 0x2080}));
    EXPECT_EQ(m.calls_to(kSoundCodeTick).size(), 3u);
    // The copies are written only when one differs.
    m.put_word(kSndCue, 0);
    m.put_word(kSndCueTicks, 60);
    m.put_word(kSndCueCopyTicks, 60);
    m.put_word(kSndCueCopyCue, 0);
    m.put_word(kSndCueCopyState, 0);
    m.put_word(kSndCueState, 0);
    // A deadline equal to the counter makes this call due, so the absence of stores to the copies
    // comes from their matching values and not from a skipped tick.
    put_half(m, kSndDeadline, psx_read_half(kCounter1));
    std::vector<u32> stored;
    m.on_store = [&](u32 address, u32, u32) { stored.push_back(address); };
    ASSERT_EQ(m.call(kSndTick), End::Returned);
    m.on_store = nullptr;
    EXPECT_EQ(m.word(kSndCueTicks), 60u) << "no cue playing: not held";
    for (u32 a : stored)
        EXPECT_TRUE(a != kSndCueCopyTicks && a != kSndCueCopyCue && a != kSndCueCopyState) << std::hex << a;
}

TEST(ShellSound, CueRoutines)
{
    struct Case {
        const char* what;
        u32 routine, latch, cue, ticks;
        u32 latch_after, request;  // request 0: none
    };
    // Refresh asks for 2 only with the latch set and a cue playing; off clears the latch but asks
    // for 3 whatever the latch was. For both, cue 1 counts only past 30 ticks, while cues 2 and 3
    // count even at 0. Stop asks for 4 even with no cue.
    const Case cases[] = {
        {"refresh, latch clear", kSndCueRefresh, 0, 2, 0, 0, 0},
        {"refresh, no cue", kSndCueRefresh, 1, 0, 99, 1, 0},
        {"refresh, cue 1 at 30", kSndCueRefresh, 1, 1, 30, 1, 0},
        {"refresh, cue 1 at 31", kSndCueRefresh, 1, 1, 31, 1, 2},
        {"refresh, cue 3", kSndCueRefresh, 1, 3, 0, 1, 2},
        {"on, latch clear", kSndCueOn, 0, 0, 0, 1, 2},
        {"on, latch set", kSndCueOn, 1, 2, 0, 1, 0},
        {"off, cue 1 at 30", kSndCueOff, 1, 1, 30, 0, 0},
        {"off, cue 1 at 31", kSndCueOff, 1, 1, 31, 0, 3},
        {"off, no cue", kSndCueOff, 1, 0, 50, 0, 0},
        {"off, cue 2", kSndCueOff, 0, 2, 0, 0, 3},
        {"stop, no cue", kSndCueStop, 1, 0, 0, 0, 4},
        {"stop, cue 1 at 0", kSndCueStop, 0, 1, 0, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        m.put_word(kSndCueLatch, c.latch);
        m.put_word(kSndCue, c.cue);
        m.put_word(kSndCueTicks, c.ticks);
        m.put_word(kSndCuePending, 0);
        // 0x99 is none of the request numbers in the table, so it shows that a routine left the
        // request alone.
        m.put_word(kSndCueRequest, 0x99);
        std::vector<u32> order;
        m.on_store = [&](u32 address, u32, u32) { order.push_back(address); };
        ASSERT_EQ(m.call(c.routine), End::Returned);
        EXPECT_EQ(m.word(kSndCueLatch), c.latch_after);
        EXPECT_EQ(m.word(kSndCuePending), c.request != 0 ? 1u : 0u);
        EXPECT_EQ(m.word(kSndCueRequest), c.request != 0 ? c.request : 0x99u);
        EXPECT_EQ(m.word(kSndCueTicks), c.ticks);
        // The last two stores must be the pending flag and then the number; code that relies on
        // this order would break if they were swapped.
        if (c.request != 0) {
            ASSERT_GE(order.size(), 2u);
            EXPECT_EQ(order[order.size() - 2], kSndCuePending) << "pending before the number";
            EXPECT_EQ(order.back(), kSndCueRequest);
        }
        if (c.routine == kSndCueOn) {
            EXPECT_EQ(m.r[kV0], 1u);
        }
    }
    // On twice in a row requests once.
    BiosMachine m;
    m.put_word(kSndCueLatch, 0);
    ASSERT_EQ(m.call(kSndCueOn), End::Returned);
    // The latch stays set from the first call. Pending is cleared by hand so that a second request
    // would be visible.
    m.put_word(kSndCuePending, 0);
    ASSERT_EQ(m.call(kSndCueOn), End::Returned);
    EXPECT_EQ(m.word(kSndCuePending), 0u);
}

// ---- Track presets ----

constexpr u32 kTargets = 0x80100000;

struct Table {
    std::vector<u8> bytes;
    void put(u32 offset, u32 width, u32 value)
    {
        // Bytes go low first and anything above the width is dropped, so -8040 with width 2 is
        // stored as 0x98, 0xE0.
        for (u32 i = 0; i < width; ++i)
            bytes[offset + i] = static_cast<u8>(value >> (8 * i));
    }
};

// The table after a preset, from the preset table: the common part, then the preset's own.
Table expected_after(const Table& before, u32 preset, u32 step, const u32 (&targets)[7])
{
    // Starting from a copy means that every byte not set below is expected to be unchanged.
    Table t = before;
    // Records are 24 bytes. Record 6 is left out of the common part, and record 2 keeps its old
    // word at offset 16 unless preset 3 or 4 sets it.
    for (u32 r = 0; r < 6; ++r) {
        t.put(24 * r + 0, 4, targets[r]);
        t.put(24 * r + 12, 4, 0);
        if (r != 2)
            t.put(24 * r + 16, 4, step);
    }
    // The shift is done on the signed value so that a negative step would keep its sign; 0x44444
    // gives 0x11111.
    const u32 q = static_cast<u32>(static_cast<i32>(step) >> 2);
    if (preset == 3 || preset == 4) {
        const u32 v = preset == 3 ? 0xFFFFFFFF : 0;
        for (u32 off : {4u, 28u, 52u}) {
            t.put(off, 2, v);
            t.put(off + 2, 1, v);
        }
        // These are offset 16 of records 2, 1 and 0, replacing the full step written by the loop
        // above, so this has to come after it.
        for (u32 off : {64u, 40u, 16u})
            t.put(off, 4, q);
        if (preset == 3) {
            t.put(160, 4, q);
            for (u32 off : {136u, 112u, 88u})
                t.put(off, 4, 0);
        }
    } else if (preset == 1) {
        t.put(4, 2, 0x5B24), t.put(28, 2, static_cast<u32>(-8040)), t.put(6, 1, 0), t.put(30, 1, static_cast<u32>(-101));
        t.put(76, 4, 0x3000), t.put(100, 4, 0x2AAA), t.put(124, 4, 0x2000);
    } else if (preset == 2) {
        t.put(4, 2, 0x123C), t.put(28, 2, static_cast<u32>(-25380)), t.put(30, 1, static_cast<u32>(-100)), t.put(6, 1, 0);
        t.put(76, 4, 0), t.put(100, 4, 0x0AAA), t.put(124, 4, 0);
    } else {
        // Preset 0 and numbers outside 1-4 share this branch, as the test checks with 5 and
        // 0xFFFFFFFF.
        t.put(4, 2, 0x4000), t.put(6, 1, 91), t.put(28, 2, static_cast<u32>(-9060)), t.put(30, 1, static_cast<u32>(-38));
        t.put(76, 4, 0x3000), t.put(100, 4, 0x2AAA), t.put(124, 4, 0x2000);
    }
    return t;
}

TEST(ShellTrackPresets, EachPresetRestartsTheTracksAndSetsItsEnds)
{
    const u32 targets[7] = {0x00AABBCC, 0x00112233, 0x00445566, 0x01000000, 0xFFF00000, 0x00002AAA, 0x12345678};
    for (u32 preset : {0u, 1u, 2u, 3u, 4u, 5u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(preset);
        BiosMachine m;
        Table before{std::vector<u8>(168)};
        // The fill runs from 0x30 to 0xD7 without repeating a byte, so a stray or misplaced write
        // shows up in the comparison.
        for (u32 i = 0; i < 168; ++i)
            before.bytes[i] = static_cast<u8>(0x30 + i);
        for (u32 r = 0; r < 7; ++r) {
            // Offset 8 holds a pointer to the track's target. A preset loads the word found there
            // into offset 0, so each target needs its own address and value.
            before.put(24 * r + 8, 4, kTargets + 4 * r);
            m.put_word(kTargets + 4 * r, targets[r]);
        }
        m.put_bytes(kTrackTable, std::string(before.bytes.begin(), before.bytes.end()));
        m.put_word(kTrackSpeed, 0x00044444);
        ASSERT_EQ(m.call(kTrackPreset, {preset}), End::Returned);
        const Table want = expected_after(before, preset, 0x00044444, targets);
        EXPECT_EQ(m.bytes(kTrackTable, 168), std::string(want.bytes.begin(), want.bytes.end()));
        EXPECT_EQ(m.bytes(kTrackTable + 144, 16), std::string(before.bytes.begin() + 144, before.bytes.begin() + 160))
            << "record 6's start, end, target and position untouched";
        // The speeds are checked again as plain numbers, so that they do not rest on the
        // arithmetic in expected_after alone.
        if (preset == 3) {
            for (u32 off : {160u, 64u, 40u, 16u})
                EXPECT_EQ(m.word(kTrackTable + off), 0x00011111u);
            for (u32 off : {136u, 112u, 88u})
                EXPECT_EQ(m.word(kTrackTable + off), 0u);
        }
    }
}

} // namespace
