// The data-entry handler on records the test lays out, with the voice engine on a bank of
// the test's and the tone attribute setter stood in (its own test runs it): the value's
// precedence (a pending loop count, the first pair at exactly two bytes, the second pair),
// the first pair's tone edits, the setter's arguments with the block by value, and the wait.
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

// The track of the fixtures' channel program, with the tone attribute setter stood in.
struct Fixture : ChannelProgramTrack {
    explicit Fixture(u8 tones = kChannelTones) : ChannelProgramTrack(tones) { g.record_calls(kToneAttrSet, 14); }
    void pairs(u8 first_low, u8 first_high, u8 first_count, u8 second_low, u8 second_high, u8 second_count)
    {
        g.put_bytes(rec + kTrFirstLow, {static_cast<char>(first_low), static_cast<char>(first_high),
                                        static_cast<char>(second_low), static_cast<char>(second_high)});
        g.put_bytes(rec + kTrFirstCount, {static_cast<char>(first_count), static_cast<char>(second_count)});
    }
};

TEST(SoundDataEntry, APendingLoopStartTakesTheValueAsItsCount)
{
    Fixture f;
    f.pairs(0, 0, 2, 5, 7, 2);
    f.g.put_bytes(f.rec + kTrLoopSeen, std::string(1, '\1'));
    f.g.put_bytes(f.rec + kTrLoopGiven, std::string(1, '\0'));
    ASSERT_EQ(f.g.call(kDataEntry, {1, 1, 3}), End::Returned);
    EXPECT_EQ(f.byte(kTrLoopCount), 3u);
    EXPECT_EQ(f.byte(kTrLoopGiven), 1u);
    EXPECT_EQ(f.byte(kTrFirstCount), 2u) << "the pairs keep their counts";
    EXPECT_EQ(f.byte(kTrSecondCount), 2u);
    EXPECT_TRUE(f.g.calls_of(kToneAttrSet).empty());
    EXPECT_EQ(f.g.word(f.rec + kTrWait), 50u);
    EXPECT_EQ(f.doubles.calls(kProgramRead).size(), 1u) << "the program is read on every path";
}

TEST(SoundDataEntry, TheFirstPairEditsTheTones)
{
    struct Case {
        const char* what;
        u8 low, high, count;
        u32 value;
        bool levels;     // bytes +12 and +13 set to the value & 0x7F
        u8 count_after;  // of the first pair
        u32 tone_reads;
    } cases[] = {
        {"(0, 0) sets both levels, bit 6 kept", 0, 0, 2, 0xC5, true, 0, kChannelTones},
        {"(1, 0) keeps byte +5", 1, 0, 2, 0x85, false, 0, kChannelTones},
        {"(2, 0) keeps byte +4", 2, 0, 2, 0x85, false, 0, kChannelTones},
        {"(0, 1) touches nothing", 0, 1, 2, 0x85, false, 0, 0},
        {"three bytes make the pair inert", 0, 0, 3, 0x85, false, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.pairs(c.low, c.high, c.count, 5, 7, 2);
        ASSERT_EQ(f.g.call(kDataEntry, {1, 1, c.value}), End::Returned);
        for (u32 t = 0; t < kChannelTones; ++t) {
            std::string want = ChannelProgramTrack::tone_bytes(t);
            if (c.levels)
                want[12] = want[13] = static_cast<char>(c.value & 0x7F);
            EXPECT_EQ(f.doubles.tone(kChannelProgram, t), want) << t;
        }
        EXPECT_EQ(f.doubles.calls(kToneRead).size(), c.tone_reads);
        EXPECT_EQ(f.byte(kTrFirstCount), c.count_after);
        // With the first pair served the second stays armed; an inert first pair serves it.
        EXPECT_EQ(f.byte(kTrSecondCount), c.count == 2 ? 2u : 0u);
        EXPECT_EQ(f.g.calls_of(kToneAttrSet).size(), c.count == 2 ? 0u : 1u);
        EXPECT_EQ(f.g.word(f.rec + kTrWait), 50u);
    }
}

// The second pair: selector 16 every tone, any other one as a tone number; the block by
// value (its first four bytes in a3, the rest in the outgoing words), the number and the
// value's byte after it.
TEST(SoundDataEntry, TheSecondPairCallsTheAttributeSetter)
{
    for (u8 selector : {16, 20}) {
        SCOPED_TRACE(static_cast<int>(selector));
        Fixture f;
        f.pairs(0, 0, 1, 0x0D, selector, 2);
        ASSERT_EQ(f.g.call(kDataEntry, {1, 0x10001, 0x1AB}), End::Returned);
        const auto& calls = f.g.calls_of(kToneAttrSet);
        ASSERT_EQ(calls.size(), selector == 16 ? kChannelTones : 1u);
        for (u32 i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].a[0], kChannelBank);
            EXPECT_EQ(calls[i].a[1], kChannelProgram);
            EXPECT_EQ(calls[i].a[2], selector == 16 ? i : selector);
            EXPECT_EQ(calls[i].stack[12], 0x0Du) << "the attribute number";
            EXPECT_EQ(calls[i].stack[13], 0xABu) << "the value's byte";
        }
        EXPECT_EQ(f.byte(kTrSecondCount), 0u);
        EXPECT_EQ(f.byte(kTrFirstCount), 1u);
        EXPECT_EQ(f.g.word(f.rec + kTrWait), 50u);
    }
}

// The tone loops in guest cycles, the program's and tones' reads and writes and the setter
// stood in (at no cost) and loads untimed: a tone more costs one pass of its loop, the tone
// count's test (one load) and the tone's read and write with their arguments (bank, channel
// and program: three loads each), for (2, 0) and (1, 0) the byte read between them (one load);
// for selector 16 the count's test, the setter's arguments (three loads) with the block by
// value (two halves, eleven words and a half: fourteen loads).
TEST(SoundDataEntry, EachToneCostsOnePassOfItsLoop)
{
    struct Case {
        const char* what;
        u8 first_low, first_count, second_high, second_count;
        u32 loop, next; // the pass's blocks
        u64 loads;
        u32 edit;       // tone reads and writes a tone (0: setter calls)
    } const cases[] = {
        {"(2, 0)", 2, 2, 7, 1, 0x800C418C, 0x800C41F4, 8, 1},
        {"(1, 0)", 1, 2, 7, 1, 0x800C41F8, 0x800C4260, 8, 1},
        {"(0, 0)", 0, 2, 7, 1, 0x800C4264, 0x800C42CC, 7, 1},
        {"selector 16", 0, 1, 16, 2, 0x800C431C, 0x800C43D0, 1 + 3 + 14, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        u64 cycles[2] = {};
        const u8 tones[2] = {1, 4};
        for (u32 k = 0; k < 2; ++k) {
            Fixture f(tones[k]);
            f.g.time_loads(false);
            const u32 read = f.g.word(f.rec + kTrRead);
            for (int warm = 0; warm < 2; ++warm) {
                f.g.forget_calls();
                f.pairs(c.first_low, 0, c.first_count, 0x0D, c.second_high, c.second_count);
                f.g.put_word(f.rec + kTrRead, read);
                ASSERT_EQ(f.g.call(kDataEntry, {1, 1, 0x33}), End::Returned);
            }
            cycles[k] = f.g.cycles();
            EXPECT_EQ(f.doubles.calls(kToneRead).size(), c.edit * tones[k]);
            EXPECT_EQ(f.doubles.calls(kToneWrite).size(), c.edit * tones[k]);
            EXPECT_EQ(f.g.calls_of(kToneAttrSet).size(), (1 - c.edit) * tones[k]);
            EXPECT_EQ(f.g.word(f.rec + kTrWait), 50u);
        }
        EXPECT_EQ(cycles[1] - cycles[0], 3 * (instructions_of({{c.loop, c.next}}) - c.loads));
    }
}

// Nothing selected: only the wait (a1's halfword, stored and sign-extended, names the
// track for it).
TEST(SoundDataEntry, OtherwiseOnlyTheWait)
{
    Fixture f;
    f.pairs(0, 0, 1, 0, 0, 1);
    ASSERT_EQ(f.g.call(kDataEntry, {1, 0x10001, 7}), End::Returned);
    EXPECT_EQ(f.g.word(f.rec + kTrWait), 50u);
    EXPECT_EQ(f.byte(kTrFirstCount), 1u);
    EXPECT_EQ(f.byte(kTrSecondCount), 1u);
    EXPECT_TRUE(f.doubles.calls(kToneRead).empty());
    const std::vector<biostest::Dispatch> waits = f.g.m.calls_to(kDeltaTime);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].a[1], 1u);
}

} // namespace
