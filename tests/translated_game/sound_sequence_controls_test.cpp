// The sequencer's control handlers: loop markers played through sequences the maker writes
// (opened by the sequence open, stepped by the track step, the controllers reaching the
// handlers through the image's `control_handler_table`), the second pair's low byte with its
// loop count and track callback, the first pair, the controller reset and the switch of tone
// byte +1, with the voice engine stood in.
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

constexpr u32 kData = 0x80100000;
constexpr u8 kSecondLow = 98, kSecondHigh = 99, kFirstLow = 100, kFirstHigh = 101;

// A loop of `count` passes around two notes, then the end of the track: opened in slot 0
// (one pass of its data), stepped until its stop is asked (a sound tick's worth of time a
// step: the resolution and tempo give one sequence tick each).
u32 notes_of_a_loop(u32 count, u32 steps, bool give_count = true)
{
    GameMachine g;
    VoiceEngineDoubles doubles(g, TestBank{});
    lay_out_work_table(g, kWorkArea, 1, 1);
    g.put_word(kSoundTickRate, 60);
    SequenceWriter seq(60, 1000000);  // 60 ticks a beat at 60 beats a minute: a tick a second
    seq.delta(0).control(0, kSecondHigh, 20).delta(0);
    if (give_count)
        seq.control(0, kSecondLow, static_cast<u8>(count)).delta(0);
    seq.note(0, 60, 100).delta(1).running({60, 0}).delta(1).control(0, kSecondHigh, 30).delta(1).end();
    g.put_bytes(kData, seq.data());
    g.put_word(kSeqOpenMask, 0);
    EXPECT_EQ(g.call(kSeqOpen, {kData, 0}), End::Returned);
    const u32 rec = track_record(g, 0, 0);
    g.put_half(rec + kTrPasses, 1);
    g.put_half(rec + kTrLeft, 127);
    for (u32 s = 0; s < steps && (g.word(rec + kTrFlags) & kTrStopAsked) == 0; ++s)
        EXPECT_EQ(g.call(kTrackStep, {0, 0}), End::Returned);
    if (count < 127) {
        EXPECT_NE(g.word(rec + kTrFlags) & kTrStopAsked, 0u) << "the track reached its end";
    }
    return static_cast<u32>(doubles.calls(kVoiceNoteOn).size());
}

TEST(SoundLoopMarkers, TheSectionRunsItsCountOfPasses)
{
    EXPECT_EQ(notes_of_a_loop(3, 200), 3u);
    EXPECT_EQ(notes_of_a_loop(1, 200), 1u);
    EXPECT_EQ(notes_of_a_loop(0, 200), 1u);
    EXPECT_EQ(notes_of_a_loop(5, 200, false), 1u) << "a loop end with no count given does not jump back";
    // 127 repeats without end, and each jump back leaves the wait 0: the loop's start and its
    // note run in the tick of the loop's end, so a pass takes two ticks (60 in 120).
    EXPECT_EQ(notes_of_a_loop(127, 120), 60u);
}

TEST(SoundSecondPairLow, LoopCountParameterNumberAndCallback)
{
    constexpr u32 kCallback = 0x800F0800;
    struct Case {
        const char* what;
        u8 loop_seen, loop_given, high;
        bool callback_set;
        u8 count_after, given_after, low_after, received_after;
        bool called;
    } cases[] = {
        {"a loop count while a start is pending", 1, 0, 20, false, 0x85, 1, 0x11, 5, false},
        {"a parameter number", 0, 0, 7, false, 9, 0, 0x85, 6, false},
        {"not while the high byte is 30", 1, 1, 30, false, 9, 1, 0x11, 5, false},
        {"nor 20", 0, 0, 20, false, 9, 0, 0x11, 5, false},
        {"high byte 40 and a callback", 0, 0, 40, true, 9, 0, 0x85, 6, true},
        {"high byte 40 without one", 0, 0, 40, false, 9, 0, 0x85, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        VoiceEngineDoubles doubles(g, TestBank{});
        lay_out_work_table(g, kWorkArea, 2, 2);
        g.record_calls(kCallback);
        const u32 rec = track_record(g, 1, 1);
        g.put_bytes(kData, varlen(4));
        g.put_word(rec + kTrRead, kData);
        g.put_bytes(rec + kTrLoopGiven, std::string(1, static_cast<char>(c.loop_given)));
        g.put_bytes(rec + kTrSecondLow, {'\x11', static_cast<char>(c.high)});
        g.put_bytes(rec + kTrLoopSeen, {static_cast<char>(c.loop_seen), '\x09'});
        g.put_bytes(rec + kTrSecondCount, std::string(1, '\5'));
        g.m.fill(kTrackCallbackTable, kTrackCallbackBytes, 0);
        if (c.callback_set)
            g.put_word(kTrackCallbackTable + 64 * 1 + 4 * 1, kCallback);
        ASSERT_EQ(g.call(kSecondPairLow, {1, 1, 0x185}), End::Returned);
        EXPECT_EQ(static_cast<u8>(g.bytes(rec + kTrLoopCount, 1)[0]), c.count_after);
        EXPECT_EQ(static_cast<u8>(g.bytes(rec + kTrLoopGiven, 1)[0]), c.given_after);
        EXPECT_EQ(static_cast<u8>(g.bytes(rec + kTrSecondLow, 1)[0]), c.low_after);
        EXPECT_EQ(static_cast<u8>(g.bytes(rec + kTrSecondCount, 1)[0]), c.received_after);
        EXPECT_EQ(g.word(rec + kTrWait), 40u);
        ASSERT_EQ(g.calls_of(kCallback).size(), c.called ? 1u : 0u);
        if (c.called) {
            EXPECT_EQ(std::vector<u32>(g.calls_of(kCallback)[0].a, g.calls_of(kCallback)[0].a + 3),
                      (std::vector<u32>{1, 1, 0x85}));
        }
    }
}

// The high byte as a plain parameter number (any low byte but 20 and 30): kept with the pair's
// count up by one, the loop fields untouched, then the wait; 20 and 30 by the low byte alone.
TEST(SoundSecondPairHigh, AnyOtherByteIsTheParameterNumber)
{
    struct Case {
        const char* what;
        u32 value;
        u8 high_after, count_after, seen_after;
    } const cases[] = {
        {"7", 0x07, 7, 6, 0},
        {"0x107: its low byte", 0x107, 7, 6, 0},
        {"0x114: 20 by its low byte, the loop start", 0x114, 20, 5, 1},
        {"21", 21, 21, 6, 0},
        {"0x94: bit 7 kept, no loop start", 0x94, 0x94, 6, 0},
        {"0", 0, 0, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        VoiceEngineDoubles doubles(g, TestBank{});
        lay_out_work_table(g, kWorkArea, 2, 2);
        const u32 rec = track_record(g, 1, 0);
        g.put_bytes(kData, varlen(3));
        g.put_word(rec + kTrRead, kData);
        g.put_bytes(rec + kTrSecondLow, {'\x11', '\x22'});
        g.put_bytes(rec + kTrSecondCount, std::string(1, '\5'));
        g.put_bytes(rec + kTrLoopSeen, std::string(1, '\0'));
        g.put_bytes(rec + kTrLoopCount, std::string(1, '\x09'));
        g.put_word(rec + kTrLoopStart, 0x12345678);
        ASSERT_EQ(g.call(kSecondPairHigh, {1, 0, c.value}), End::Returned);
        EXPECT_EQ(static_cast<u8>(g.bytes(rec + kTrSecondHigh, 1)[0]), c.high_after);
        EXPECT_EQ(static_cast<u8>(g.bytes(rec + kTrSecondLow, 1)[0]), 0x11u);
        EXPECT_EQ(static_cast<u8>(g.bytes(rec + kTrSecondCount, 1)[0]), c.count_after);
        EXPECT_EQ(static_cast<u8>(g.bytes(rec + kTrLoopSeen, 1)[0]), c.seen_after);
        EXPECT_EQ(static_cast<u8>(g.bytes(rec + kTrLoopCount, 1)[0]), 9u);
        EXPECT_EQ(g.word(rec + kTrLoopStart), c.seen_after != 0 ? kData + 1 : 0x12345678u);
        EXPECT_EQ(g.word(rec + kTrWait), 30u);
        EXPECT_EQ(g.word(rec + kTrRead), kData + 1);
        const std::vector<biostest::Dispatch> waits = g.m.calls_to(kDeltaTime);
        ASSERT_EQ(waits.size(), 1u);
        EXPECT_EQ(waits[0].a[0], 1u);
        EXPECT_EQ(waits[0].a[1], 0u);
    }
}

TEST(SoundFirstPair, EachByteAndItsCount)
{
    GameMachine g;
    VoiceEngineDoubles doubles(g, TestBank{});
    lay_out_work_table(g, kWorkArea, 1, 1);
    const u32 rec = track_record(g, 0, 0);
    g.put_bytes(kData, varlen(2) + varlen(3));
    g.put_word(rec + kTrRead, kData);
    ASSERT_EQ(g.call(kFirstPairLow, {0, 0, 0x133}), End::Returned);
    EXPECT_EQ(g.word(rec + kTrWait), 20u);
    ASSERT_EQ(g.call(kFirstPairHigh, {0, 0, 0x44}), End::Returned);
    EXPECT_EQ(g.word(rec + kTrWait), 30u);
    EXPECT_EQ(g.bytes(rec + kTrFirstLow, 2), "\x33\x44");
    EXPECT_EQ(g.bytes(rec + kTrFirstCount, 1), std::string(1, '\2'));
}

// The reset: reverb off and the envelope offset 0 first, then the channel's program, the
// first pair, volume and pan; the counts and the loop fields kept.
TEST(SoundControllerReset, ResetsTheChannelAndTheFirstPair)
{
    GameMachine g;
    VoiceEngineDoubles doubles(g, TestBank{});
    lay_out_work_table(g, kWorkArea, 1, 1);
    const u32 rec = track_record(g, 0, 0);
    g.m.fill(rec, kTrackBytes, 0x5C);
    g.put_bytes(kData, varlen(6));
    g.put_word(rec + kTrRead, kData);
    g.put_bytes(rec + kTrChannel, std::string(1, '\x0B'));
    const std::string before = g.bytes(rec, kTrackBytes);
    ASSERT_EQ(g.call(kControllerReset, {0, 0}), End::Returned);
    EXPECT_EQ(g.m.sequence_of({kReverbOff, kEnvelopeOffsetZero, kDeltaTime}),
              (std::vector<u32>{kReverbOff, kEnvelopeOffsetZero, kDeltaTime}));
    std::string want = before;
    want.replace(kTrRead, 4, le32(kData + 1));
    want.replace(kTrProgram + 11, 1, "\x0B");
    want.replace(kTrFirstLow, 2, std::string(2, '\0'));
    want.replace(kTrVolume + 22, 2, le16(127));
    want.replace(kTrPan + 11, 1, "\x40");
    want.replace(kTrWait, 4, le32(60));
    want.replace(kTrElapsed, 4, le32(0x5C5C5C5C + 60));
    EXPECT_EQ(g.bytes(rec, kTrackBytes), want);
}

TEST(SoundToneByte1, TheValueSwitchesEveryToneOfTheProgram)
{
    struct Case {
        u32 value;
        u8 byte1;  // 0xEE: as it was
    } cases[] = {{63, 2}, {64, 0}, {127, 0}, {128, 0xEE}, {255, 0xEE}, {0x140, 0}};
    for (const Case& c : cases) {
        TestBank bank;
        bank.bank = 2;
        bank.programs[5] = std::string(1, '\3') + std::string(15, '\x77');
        for (u32 t = 0; t < 3; ++t)
            bank.tones[{5, t}] = std::string(1, static_cast<char>(t)) + std::string(31, '\xEE');
        GameMachine g;
        VoiceEngineDoubles doubles(g, bank);
        lay_out_work_table(g, kWorkArea, 1, 1);
        const u32 rec = track_record(g, 0, 0);
        g.put_bytes(kData, varlen(1));
        g.put_word(rec + kTrRead, kData);
        g.put_half(rec + kTrBank, 2);
        g.put_bytes(rec + kTrChannel, std::string(1, '\4'));
        g.put_bytes(rec + kTrProgram + 4, std::string(1, '\5'));
        ASSERT_EQ(g.call(kToneByte1, {0, 0, c.value}), End::Returned);
        for (u32 t = 0; t < 3; ++t) {
            std::string want = std::string(1, static_cast<char>(t)) + std::string(31, '\xEE');
            want[1] = static_cast<char>(c.byte1);
            EXPECT_EQ(doubles.tone(5, t), want) << c.value << " tone " << t;
        }
        EXPECT_EQ(doubles.calls(kToneRead).size(), 3u);
        EXPECT_EQ(g.word(rec + kTrWait), 10u);
    }
}

// The switch in guest cycles, the voice engine stood in (at no cost) and loads untimed: a tone
// more costs one pass, the tone count's test (one load), the tone's read and write with their
// arguments (bank, channel and program: three loads each) and byte +1 read between them.
TEST(SoundToneByte1, EachToneCostsOnePass)
{
    u64 cycles[2] = {};
    const u32 tones[2] = {2, 5};
    for (u32 k = 0; k < 2; ++k) {
        TestBank bank;
        bank.bank = 2;
        bank.programs[5] = std::string(1, static_cast<char>(tones[k])) + std::string(15, '\x77');
        for (u32 t = 0; t < tones[k]; ++t)
            bank.tones[{5, t}] = std::string(32, '\xEE');
        GameMachine g;
        VoiceEngineDoubles doubles(g, bank);
        lay_out_work_table(g, kWorkArea, 1, 1);
        g.time_loads(false);
        const u32 rec = track_record(g, 0, 0);
        g.put_bytes(kData, varlen(1));
        g.put_half(rec + kTrBank, 2);
        g.put_bytes(rec + kTrChannel, std::string(1, '\4'));
        g.put_bytes(rec + kTrProgram + 4, std::string(1, '\5'));
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            g.put_word(rec + kTrRead, kData);
            ASSERT_EQ(g.call(kToneByte1, {0, 0, 10}), End::Returned);
        }
        cycles[k] = g.cycles();
        EXPECT_EQ(doubles.calls(kToneWrite).size(), tones[k]);
        for (u32 t = 0; t < tones[k]; ++t)
            EXPECT_EQ(static_cast<u8>(doubles.tone(5, t)[1]), 2u) << t;
    }
    EXPECT_EQ(cycles[1] - cycles[0], 3 * (instructions_of({{0x800C3B80, 0x800C3C24}}) - 8));
}

} // namespace
