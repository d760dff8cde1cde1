// The noise voice's entry points: the pick asked as for a tone of priority 127 (its a0 a
// value it does not read), the noise start on the voice it finds with every argument
// narrowed, nothing more when it finds none; the end of the noise voice (state and pitch 0,
// the noise-enable pair 0, no key-off).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/sound_engine_fixtures.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;
using sound::byte_at;
using sound::put_byte;

u32 entry(u32 v)
{
    return kVoiceTable + kVoiceEntryBytes * v;
}

TEST(NoiseVoiceEntries, On)
{
    struct Case {
        const char* what;
        u32 routine;
        u32 args[4];
        u32 picked;
        bool started;
        u32 start[5];  // the noise start's a0-a3 and its stack word
    };
    const Case cases[] = {
        {"left and right narrowed, the two others passed",
         kNoiseVoiceOn,
         {0x1234, 0x10050, 0x20007, 9},
         3,
         true,
         {3, 0x1234, 0x50, 7, 9}},
        {"the fixed entry's two values",
         kNoiseVoiceOnFixed,
         {0x11, 0x22, 0x33, 0x44},
         23,
         true,
         {23, 0x11, 0x22, 0x80FF, 0x5FC8}},
        {"no voice: the pick gives the count", kNoiseVoiceOn, {1, 2, 3, 4}, 24, false, {}},
        {"the pick's low byte only", kNoiseVoiceOnFixed, {1, 2}, 0x105, true, {5, 1, 2, 0x80FF, 0x5FC8}},
        {"a low byte of 0x80: beyond the count", kNoiseVoiceOn, {1, 2, 3, 4}, 0x180, false, {}},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sound::lay_voices(g, 24);
        put_byte(g, kNpPriority, 3);
        g.forget_calls();
        g.record_calls(kNoteVoicePick, 0, c.picked);
        g.record_calls(kNoiseVoiceStart, 1);
        ASSERT_EQ(g.call(c.routine, {c.args[0], c.args[1], c.args[2], c.args[3]}), End::Returned);
        EXPECT_EQ(byte_at(g, kNpPriority), 127);
        ASSERT_EQ(g.calls_of(kNoteVoicePick).size(), 1u);
        EXPECT_EQ(g.calls_of(kNoteVoicePick)[0].a[0], 255u);
        EXPECT_EQ(g.half(kNpVoice), c.picked & 0xFF);
        if (!c.started) {
            EXPECT_TRUE(g.calls_of(kNoiseVoiceStart).empty());
            continue;
        }
        ASSERT_EQ(g.calls_of(kNoiseVoiceStart).size(), 1u);
        const auto& call = g.calls_of(kNoiseVoiceStart)[0];
        for (u32 i = 0; i < 4; ++i)
            EXPECT_EQ(call.a[i], c.start[i]) << "a" << i;
        EXPECT_EQ(call.stack[0], c.start[4]);
    }
}

TEST(NoiseVoiceEntries, Off)
{
    struct Case {
        const char* what;
        u32 count;
        std::vector<u32> noise;  // voices in state 2
        std::vector<u32> ended;
    };
    const Case cases[] = {
        {"no noise voice: nothing written", 24, {}, {}},
        {"voice 20", 24, {20}, {20}},
        {"two of them; one beyond the count", 10, {2, 12}, {2}},
        {"no voices", 0, {2}, {}},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sound::lay_voices(g, 24);
        put_byte(g, kVoiceCount, static_cast<u8>(c.count));
        put_byte(g, entry(1) + kVeState, kVoiceKeyedOn);
        g.put_half(entry(1) + kVePitch, 0x500);
        for (u32 v : c.noise) {
            put_byte(g, entry(v) + kVeState, kVoiceNoise);
            g.put_half(entry(v) + kVePitch, 10);
            g.put_half(entry(v) + kVeSample, 255);
        }
        ASSERT_EQ(g.call(kNoiseVoiceOff), End::Returned);
        std::vector<DeviceWrite> expected;
        for (size_t i = 0; i < c.ended.size(); ++i) {
            expected.push_back({kSpuConsoleBase + kSpuNoiseLow, 0, 2});
            expected.push_back({kSpuConsoleBase + kSpuNoiseHigh, 0, 2});
        }
        EXPECT_EQ(g.device_writes(), expected);
        for (u32 v : c.noise) {
            const bool ended = std::find(c.ended.begin(), c.ended.end(), v) != c.ended.end();
            EXPECT_EQ(byte_at(g, entry(v) + kVeState), ended ? 0 : kVoiceNoise) << v;
            EXPECT_EQ(g.half(entry(v) + kVePitch), ended ? 0 : 10) << v;
            EXPECT_EQ(g.half(entry(v) + kVeSample), 255) << v;
        }
        EXPECT_EQ(byte_at(g, entry(1) + kVeState), kVoiceKeyedOn);
        EXPECT_EQ(g.half(entry(1) + kVePitch), 0x500);
        EXPECT_EQ(g.word(kKeyOffLow) | g.word(kKeyOffHigh), 0u) << "no key-off";
    }
}

// The end's passes in guest cycles, loads untimed (a path costs its instructions less its
// loads): the count's read and test (0x800CB07C to 0x800CB08C), then per voice the entry's state
// read and test (to 0x800CB0AC), for a noise voice its end (to 0x800CB0C4, loads the register
// base twice), and the step with the count read again (to 0x800CB0DC); last the return's block
// (to 0x800CB134).
TEST(NoiseVoiceEntries, TheEndsPassesCostTheirBlocks)
{
    struct Case {
        u32 count;
        std::vector<u32> noise; // voices in state 2 below the count
    } cases[] = {{0, {}}, {1, {}}, {1, {0}}, {24, {}}, {24, {3, 20, 23}}, {7, {0, 1, 2, 3, 4, 5, 6}}};
    GameMachine g;
    g.time_loads(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " voices, " << c.noise.size() << " in the noise state");
        for (int run = 0; run < 2; ++run) { // the second once the cache holds the path
            sound::lay_voices(g, 24);
            put_byte(g, kVoiceCount, static_cast<u8>(c.count));
            for (u32 v : c.noise)
                put_byte(g, entry(v) + kVeState, kVoiceNoise);
            ASSERT_EQ(g.call(kNoiseVoiceOff), End::Returned);
        }
        const u64 want = instructions_of({{kNoiseVoiceOff, 0x800CB08C}}) - 1 +
                         c.count * (instructions_of({{0x800CB08C, 0x800CB0AC}}) - 1 +
                                    instructions_of({{0x800CB0C4, 0x800CB0DC}}) - 1) +
                         c.noise.size() * (instructions_of({{0x800CB0AC, 0x800CB0C4}}) - 2) +
                         instructions_of({{0x800CB0DC, 0x800CB134}});
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(g.device_writes().size(), 2 * c.noise.size());
        for (u32 v : c.noise)
            EXPECT_EQ(byte_at(g, entry(v) + kVeState), 0) << v;
    }
}

} // namespace
