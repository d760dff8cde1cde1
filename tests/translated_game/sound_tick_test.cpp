// The sound tick: its lock, the flush first, the slots and tracks it visits and the fixed
// order of the flag tests (the step and the ramps only while playing, then pause, resume and
// stop), with the step and ramps stood in where a case only counts their calls; the two
// volume ramps on the descriptions' examples with the voice engine keeping the volume pair;
// the pause and resume; and a resume at the tick's calls' returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/sound_fixtures.h"
#include "translated_game/sound_addresses.h"

namespace {

using namespace gametest;
using namespace game;


struct Fixture : WorkTableMachine {
    Fixture() : WorkTableMachine(3, 2) {}
};

TEST(SoundTick, TheLockSkipsTheWholeTick)
{
    Fixture f;
    f.g.record_calls(kTrackStepCall);
    f.g.put_word(kSeqOpenMask, 1);
    f.g.put_word(f.rec(0, 0) + kTrFlags, kTrPlaying);
    for (u32 lock : {1u, 0u, 5u}) {
        f.g.forget_calls();
        f.g.put_word(kSoundLock, lock);
        ASSERT_EQ(f.g.call(kSoundTick), End::Returned);
        EXPECT_EQ(f.g.word(kSoundLock), lock == 1 ? 1u : 0u);
        EXPECT_EQ(f.doubles.calls(kVoiceFlush).size(), lock == 1 ? 0u : 1u);
        EXPECT_EQ(f.g.calls_of(kTrackStepCall).size(), lock == 1 ? 0u : 1u);
    }
}

// The tracks the tick visits and what it calls for each, in order, by the flags.
TEST(SoundTick, FlagsActInTheirFixedOrder)
{
    struct Case {
        const char* what;
        u32 flags;
        std::vector<u32> calls;  // in order
        u32 flags_after;
    } cases[] = {
        {"playing: the step", kTrPlaying, {kTrackStepCall}, kTrPlaying},
        {"the ramps of a playing track", kTrPlaying | kTrRampUp | kTrRampDown | kTrTempoRampA | kTrTempoRampB,
         {kTrackStepCall, kVolumeRampUp, kVolumeRampDown, kTempoRamp, kTempoRamp},
         kTrPlaying | kTrRampUp | kTrRampDown | kTrTempoRampA | kTrTempoRampB},
        {"ramps of a track not playing stand still", kTrRampUp | kTrTempoRampA, {}, kTrRampUp | kTrTempoRampA},
        {"pause, then resume", kTrPauseAsked | kTrResumeAsked, {kVoiceKeyOffOwner}, 0},
        {"stepped, then stopped: the whole word 0", kTrPlaying | kTrStopAsked | 0x200, {kTrackStepCall, kTrackStop}, 0},
        {"nothing", 0, {}, 0},
    };
    const std::vector<u32> watched{kTrackStepCall, kVolumeRampUp,     kVolumeRampDown,
                                   kTempoRamp,     kVoiceKeyOffOwner, kTrackStop};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        for (u32 r : {kTrackStepCall, kVolumeRampUp, kVolumeRampDown})
            f.g.record_calls(r);
        f.g.put_word(kSeqOpenMask, 0x2);  // slot 1 only
        f.g.put_word(f.rec(1, 1) + kTrFlags, c.flags);
        f.g.put_word(f.rec(0, 1) + kTrFlags, kTrPlaying);  // a closed slot: not visited
        f.g.put_bytes(f.rec(1, 1) + kTrPlayState, std::string(1, '\7'));
        ASSERT_EQ(f.g.call(kSoundTick), End::Returned);
        EXPECT_EQ(f.g.m.sequence_of(watched), c.calls);
        for (u32 r : c.calls)
            if (r != kVoiceKeyOffOwner) {
                EXPECT_EQ(f.g.m.calls_to(r)[0].a[0], 1u) << "seq";
                EXPECT_EQ(f.g.m.calls_to(r)[0].a[1], 1u) << "track";
            }
        EXPECT_EQ(f.g.word(f.rec(1, 1) + kTrFlags), c.flags_after);
        if (c.flags == (kTrPauseAsked | kTrResumeAsked)) {
            EXPECT_EQ(f.g.bytes(f.rec(1, 1) + kTrPlayState, 1), std::string(1, '\1')) << "paused to 0, then resumed";
        }
    }
}

// Slots up to `seq_count`, tracks up to `seq_track_count`, both read again as the tick goes.
TEST(SoundTick, VisitsEveryTrackOfEveryOpenSlotOfTheCount)
{
    Fixture f;
    f.g.record_calls(kTrackStepCall);
    f.g.put_word(kSeqOpenMask, 0xFFFFFFFF);
    for (u32 s = 0; s < 3; ++s)
        for (u32 t = 0; t < 2; ++t)
            f.g.put_word(f.rec(s, t) + kTrFlags, kTrPlaying);
    f.g.put_half(kSeqCount, 2);
    ASSERT_EQ(f.g.call(kSoundTick), End::Returned);
    std::vector<std::pair<u32, u32>> visited;
    for (const auto& c : f.g.calls_of(kTrackStepCall))
        visited.push_back({c.a[0], c.a[1]});
    EXPECT_EQ(visited, (std::vector<std::pair<u32, u32>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    f.g.forget_calls();
    f.g.put_half(kSeqCount, 0);
    ASSERT_EQ(f.g.call(kSoundTick), End::Returned);
    EXPECT_TRUE(f.g.calls_of(kTrackStepCall).empty());
    EXPECT_EQ(f.doubles.calls(kVoiceFlush).size(), 1u) << "only the flush";
}

// The tick's slot and track loops in guest cycles, the voice engine stood in (at no cost) and
// loads untimed, every track's flags clear: the frame and the lock (one load), its taking and
// the flush; a slot: the count's test (one load) and the mask's (one load); an open one the
// track count (one load) and per track the count's test (one load) and the four tests that
// run with the flags clear (playing, pause, resume and stop: two loads each) and the step; the
// track count's last test; the slot's step; the last count test, the lock's release and the
// end (ten loads).
TEST(SoundTick, EachSlotAndTrackCostsOnePass)
{
    struct Case {
        u16 slots;
        u32 mask;
        u16 tracks;
    } const cases[] = {{0, 7, 2}, {1, 1, 2}, {3, 5, 2}, {3, 7, 1}, {2, 3, 0}, {3, 0, 2}};
    const u64 head = instructions_of({{kSoundTick, 0x800C4FF0}}) - 1;
    const u64 count_test = instructions_of({{0x800C4FF0, 0x800C5004}}) - 1;
    const u64 mask_test = instructions_of({{0x800C5004, 0x800C501C}}) - 1;
    const u64 open = instructions_of({{0x800C501C, 0x800C5038}}) - 1;
    const u64 track_test = instructions_of({{0x800C5038, 0x800C504C}}) - 1;
    const u64 track = track_test + instructions_of({{0x800C504C, 0x800C5078}}) - 2 +
                      instructions_of({{0x800C5124, 0x800C5140}}) - 2 + instructions_of({{0x800C514C, 0x800C5168}}) - 2 +
                      instructions_of({{0x800C5174, 0x800C5190}}) - 2 + instructions_of({{0x800C51A8, 0x800C51B0}});
    const u64 step = instructions_of({{0x800C51B0, 0x800C51B8}});
    const u64 tail = instructions_of({{0x800C51B8, kSoundTick + 4 * 157}}) - 10;
    Fixture f;
    f.g.time_loads(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slots << " slots, mask " << c.mask << ", " << c.tracks << " tracks");
        f.g.put_half(kSeqCount, c.slots);
        f.g.put_word(kSeqOpenMask, c.mask);
        f.g.put_half(kSeqTrackCount, c.tracks);
        for (int warm = 0; warm < 2; ++warm) {
            f.g.forget_calls();
            f.g.put_word(kSoundLock, 0);
            ASSERT_EQ(f.g.call(kSoundTick), End::Returned);
        }
        u64 want = head + tail + count_test;
        for (u32 slot = 0; slot < c.slots; ++slot) {
            want += count_test + mask_test + step;
            if ((c.mask >> slot & 1) != 0)
                want += open + (c.tracks > 0 ? c.tracks * track + track_test : 0);
        }
        EXPECT_EQ(f.g.cycles(), want);
        EXPECT_EQ(f.g.word(kSoundLock), 0u);
        EXPECT_EQ(f.doubles.calls(kVoiceFlush).size(), 1u);
    }
}

struct Ramp {
    u32 ticks_left, length;
    i16 remainder, rate, amount;
    u16 left, right;
};

// A ramp's record and `ticks` ticks of the ramp routine; the volume pairs and remainders
// after each, and whether its bit is still set.
struct RampResult {
    std::vector<std::pair<u32, u32>> volumes;
    std::vector<i16> remainders;
    bool bit_set;
};

RampResult run_ramp(u32 routine, u32 bit, const Ramp& r, u32 ticks)
{
    Fixture f;
    const u32 rec = f.rec(2, 1);
    f.g.put_word(rec + kTrRampTicksLeft, r.ticks_left);
    f.g.put_word(rec + kTrRampLength, r.length);
    f.g.put_half(rec + kTrRampLeft, static_cast<u16>(r.remainder));
    f.g.put_half(rec + kTrRampRate, static_cast<u16>(r.rate));
    f.g.put_half(rec + kTrRampAmount, static_cast<u16>(r.amount));
    f.g.put_half(rec + kTrLeft, r.left);
    f.g.put_half(rec + kTrRight, r.right);
    f.g.put_word(rec + kTrFlags, kTrPlaying | bit);
    RampResult out;
    for (u32 t = 0; t < ticks; ++t) {
        EXPECT_EQ(f.g.call(routine, {2, 1}), End::Returned);
        out.volumes.push_back({f.g.half(rec + kTrLeft), f.g.half(rec + kTrRight)});
        out.remainders.push_back(static_cast<i16>(f.g.half(rec + kTrRampLeft)));
        EXPECT_EQ(f.g.half(rec + kTrLeftCopy), f.g.half(rec + kTrLeft)) << "the copy after every tick";
        EXPECT_EQ(f.g.half(rec + kTrRightCopy), f.g.half(rec + kTrRight));
    }
    out.bit_set = (f.g.word(rec + kTrFlags) & bit) != 0;
    EXPECT_EQ(f.g.word(rec + kTrRampTicksLeft), r.ticks_left - ticks);
    return out;
}

TEST(SoundVolumeRamps, TheDescriptionsExamples)
{
    using V = std::vector<std::pair<u32, u32>>;
    // Up, interval 3 from 7 ticks left and 2 to go: a rise at 6, copies at 5 and 4, the end at 3.
    RampResult up = run_ramp(kVolumeRampUp, kTrRampUp, {7, 7, 2, 3, 0, 50, 60}, 4);
    EXPECT_EQ(up.volumes, (V{{51, 61}, {51, 61}, {51, 61}, {51, 61}}));
    EXPECT_EQ(up.remainders, (std::vector<i16>{1, 1, 1, 0}));
    EXPECT_FALSE(up.bit_set);
    // Up with a rate of 0: the ticks count down, the volume is only copied, the bit stays.
    RampResult still = run_ramp(kVolumeRampUp, kTrRampUp, {5, 5, 3, 0, 0, 50, 60}, 3);
    EXPECT_EQ(still.volumes, (V{{50, 60}, {50, 60}, {50, 60}}));
    EXPECT_TRUE(still.bit_set);
    // Up in step mode: only the left side would pass 127, so no (127, 127) first; (128, 102)
    // kept as (127, 102).
    RampResult step = run_ramp(kVolumeRampUp, kTrRampUp, {10, 10, 20, -2, 100, 126, 100}, 1);
    EXPECT_EQ(step.volumes, (V{{127, 102}}));
    // Up in step mode past the amount: nothing changes.
    RampResult capped = run_ramp(kVolumeRampUp, kTrRampUp, {5, 10, 20, -2, 4, 10, 10}, 1);
    EXPECT_EQ(capped.volumes, (V{{10, 10}}));
    // Up ending: the remainder below 0 gives (127, 127) and clears the bit.
    RampResult done = run_ramp(kVolumeRampUp, kTrRampUp, {9, 9, 1, -2, 100, 20, 30}, 1);
    EXPECT_EQ(done.volumes, (V{{127, 127}}));
    EXPECT_FALSE(done.bit_set);
    // Up in step mode with both sides passing 127: (127, 127) first; the product 2 past the
    // amount 1 then changes nothing more.
    RampResult both = run_ramp(kVolumeRampUp, kTrRampUp, {10, 10, 20, -2, 1, 126, 125}, 1);
    EXPECT_EQ(both.volumes, (V{{127, 127}}));
    EXPECT_EQ(both.remainders, (std::vector<i16>{18}));
    EXPECT_TRUE(both.bit_set);
    // Down, interval 2 from 9 ticks left: one down at 8 (rem 7, 40 - 7 and 30 - 7 both 1 or
    // more), the copy only at 7; the bit stays.
    RampResult down = run_ramp(kVolumeRampDown, kTrRampDown, {9, 9, 8, 2, 0, 40, 30}, 2);
    EXPECT_EQ(down.volumes, (V{{39, 29}, {39, 29}}));
    EXPECT_EQ(down.remainders, (std::vector<i16>{7, 7}));
    EXPECT_TRUE(down.bit_set);
    // Down, interval 1 with the left at 1: the floor (1, 1) on every change tick.
    RampResult floor = run_ramp(kVolumeRampDown, kTrRampDown, {9, 9, 8, 1, 0, 1, 40}, 2);
    EXPECT_EQ(floor.volumes, (V{{1, 1}, {1, 1}}));
    // Down in step mode, (20, 3) by 5: (15, 0xFFFE), kept as (15, 127).
    RampResult wrap = run_ramp(kVolumeRampDown, kTrRampDown, {10, 10, 20, -5, 100, 20, 3}, 1);
    EXPECT_EQ(wrap.volumes, (V{{15, 127}}));
    // Down ending: the remainder at 0 clears the bit and leaves the volume.
    RampResult over = run_ramp(kVolumeRampDown, kTrRampDown, {10, 10, 5, -5, 100, 20, 30}, 1);
    EXPECT_EQ(over.volumes, (V{{20, 30}}));
    EXPECT_FALSE(over.bit_set);
}

TEST(SoundTrackRequests, PauseKeysOffAndResumeKeysNothing)
{
    Fixture f;
    const u32 rec = f.rec(2, 1);
    f.g.put_word(rec + kTrFlags, 0xFF);
    f.g.put_bytes(rec + kTrPlayState, std::string(1, '\1'));
    ASSERT_EQ(f.g.call(kTrackPause, {0x10002, 1}), End::Returned);
    ASSERT_EQ(f.doubles.calls(kVoiceKeyOffOwner).size(), 1u);
    EXPECT_EQ(f.doubles.calls(kVoiceKeyOffOwner)[0].a[0], 0x0102u);
    EXPECT_EQ(f.g.bytes(rec + kTrPlayState, 1), std::string(1, '\0'));
    EXPECT_EQ(f.g.word(rec + kTrFlags), 0xFFu & ~kTrPauseAsked);
    ASSERT_EQ(f.g.call(kTrackResume, {2, 1}), End::Returned);
    EXPECT_EQ(f.g.bytes(rec + kTrPlayState, 1), std::string(1, '\1'));
    EXPECT_EQ(f.g.word(rec + kTrFlags), 0xFFu & ~(kTrPauseAsked | kTrResumeAsked));
    EXPECT_EQ(f.doubles.calls(kVoiceKeyOffOwner).size(), 1u);
}

// Interrupted at its calls' returns, a tick over tracks with every flag leaves the records
// and the lock as without it.
TEST(SoundTick, ResumedAtEachCallsReturn)
{
    Fixture f;
    const auto run = [&](size_t) {
        f.g.put_word(kSeqOpenMask, 0x7);
        f.g.put_word(kSoundLock, 0);
        for (u32 s = 0; s < 3; ++s)
            for (u32 t = 0; t < 2; ++t) {
                const u32 rec = f.rec(s, t);
                f.g.m.fill(rec, kTrackBytes, 0);
                f.g.put_word(rec + kTrFlags, 0xFF);
                f.g.put_half(rec + kTrLeft, 50);
                f.g.put_half(rec + kTrRight, 60);
                f.g.put_word(rec + kTrRampTicksLeft, 9);
                f.g.put_half(rec + kTrRampLeft, 3);
                f.g.put_half(rec + kTrRampRate, static_cast<u16>(s == 1 ? -1 : 2));
                f.g.put_word(rec + kTrWait, 1000);
                f.g.put_half(rec + kTrStep, 10);
                f.g.put_half(rec + kTrDivider, 0xFFFF);
            }
        const End end = f.g.call(kSoundTick);
        return std::to_string(static_cast<int>(end)) + f.g.bytes(kWorkArea, 6 * kTrackBytes) + f.g.bytes(kSoundLock, 4);
    };
    EXPECT_EQ(check_resumes(f.g, {0x800C4FEC, 0x800C5084, 0x800C50AC, 0x800C50D4, 0x800C50FC, 0x800C5124, 0x800C514C,
                                  0x800C5174, 0x800C519C},
                            1, run),
              std::vector<u32>{});
}

} // namespace
