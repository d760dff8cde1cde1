// The delta-time reader, the pitch-bend event, the meta events (tempo, end of track with its
// passes, the follow-on track) and the follow-on start, on records the test lays out, with
// the voice engine stood in; the values are the descriptions' edge cases and the tests' own
// arithmetic.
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

constexpr u32 kV0 = 2;
constexpr u32 kData = 0x80100000;

struct Fixture : WorkTableMachine {
    Fixture() : WorkTableMachine(2, 3) {}
};

TEST(SoundDeltaTime, ReadsTheVariableLengthNumberAsTenTimesIt)
{
    struct Case {
        std::string bytes;
        u32 wait, length;
    } cases[] = {
        {std::string(1, '\0'), 0, 1},      {"\x40", 640, 1},
        {std::string("\x81\x00", 2), 1280, 2}, {"\x80\x05", 50, 2},
        {"\xFF\xFF\xFF\x7F", 0x9FFFFFF6, 4}, {"\x7F\x7F", 1270, 1},
    };
    Fixture f;
    const u32 rec = f.rec(1, 2);
    for (const Case& c : cases) {
        f.g.put_bytes(kData, c.bytes + "\x77");
        f.g.put_word(rec + kTrRead, kData);
        f.g.put_word(rec + kTrElapsed, 1000);
        // Only the arguments' low 16 bits name the sequence and the track.
        ASSERT_EQ(f.g.call(kDeltaTime, {0x10001, 0x20002}), End::Returned);
        EXPECT_EQ(f.g.r[kV0], c.wait);
        EXPECT_EQ(f.g.word(rec + kTrRead), kData + c.length);
        EXPECT_EQ(f.g.word(rec + kTrElapsed), 1000 + c.wait);
    }
}

TEST(SoundMetaEvents, TempoSetsTheBeatsAndTheTickStep)
{
    struct Case {
        u32 rate, resolution, tempo_us;
        u32 beats, divider, step;
    } cases[] = {
        {60, 480, 500000, 120, 0xFFFF, 160}, {60, 96, 700000, 85, 0xFFFF, 23}, {60, 96, 480000, 125, 0xFFFF, 33},
        {60, 24, 6000000, 10, 150, 150},    {240, 480, 500000, 120, 0xFFFF, 40},
        // 10 x R x B at 60 x X (step mode), and just below it (divider mode).
        {60, 36, 6000000, 10, 0xFFFF, 1},   {60, 35, 6000000, 10, 102, 102},
        // A remainder of exactly half a step rounds down; one above it rounds up.
        {60, 135, 15000000, 4, 0xFFFF, 1},  {60, 136, 15000000, 4, 0xFFFF, 2},
        // T = 0: B = -1, so 10 x R x B is 2^32 - 4800: step mode, its low 16 bits kept.
        {60, 480, 0, 0xFFFFFFFF, 0xFFFF, 0x3455},
    };
    Fixture f;
    const u32 rec = f.rec(0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.resolution << " " << c.tempo_us);
        f.g.put_word(kSoundTickRate, c.rate);
        f.g.put_half(rec + kTrResolution, static_cast<u16>(c.resolution));
        // The three tempo bytes, then the delta time of the next event.
        f.g.put_bytes(kData, std::string{static_cast<char>(c.tempo_us >> 16), static_cast<char>(c.tempo_us >> 8),
                                         static_cast<char>(c.tempo_us)} + varlen(3));
        f.g.put_word(rec + kTrRead, kData);
        ASSERT_EQ(f.g.call(kMetaEvent, {0, 1, 0x100 | kMetaTempo}), End::Returned);
        EXPECT_EQ(f.g.word(rec + kTrTempo), c.beats);
        EXPECT_EQ(f.g.half(rec + kTrDivider), c.divider);
        EXPECT_EQ(f.g.half(rec + kTrStep), c.step);
        EXPECT_EQ(f.g.word(rec + kTrWait), 30u);
        EXPECT_EQ(f.g.word(rec + kTrRead), kData + 4);
    }
}

TEST(SoundMetaEvents, EndOfTrackRewindsForItsPassesThenStops)
{
    struct Case {
        const char* what;
        u16 passes, done;
        bool stops;
        u32 done_after;
    } cases[] = {
        {"without end", 0, 0xFFFF, false, 0},
        {"the first of two passes", 2, 0, false, 1},
        {"the second of two", 2, 1, true, 2},
        {"passes already past the count", 1, 5, true, 6},
    };
    Fixture f;
    const u32 rec = f.rec(1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.g.forget_calls();
        f.g.put_half(rec + kTrPasses, c.passes);
        f.g.put_half(rec + kTrPassesDone, c.done);
        f.g.put_word(rec + kTrStart, kData + 0x40);
        f.g.put_word(rec + kTrLoopStart, 0x1234);
        f.g.put_word(rec + kTrRead, kData + 0x80);
        f.g.put_word(rec + kTrElapsed, 999);
        f.g.put_word(rec + kTrWait, 77);
        f.g.put_half(rec + kTrStep, 0xFFF0);
        f.g.put_bytes(rec + kTrLoopSeen, std::string(1, '\1'));
        f.g.put_word(rec + kTrFlags, kTrPlaying | kTrPauseAsked | kTrResumeAsked | kTrRampUp);
        f.g.put_bytes(rec + kTrPlayState, std::string(1, '\1'));
        ASSERT_EQ(f.g.call(kMetaEvent, {1, 0, kMetaEnd}), End::Returned);
        EXPECT_EQ(f.g.half(rec + kTrPassesDone), c.done_after);
        if (!c.stops) {
            EXPECT_EQ(f.g.word(rec + kTrRead), kData + 0x40) << "back at the start";
            EXPECT_EQ(f.g.word(rec + kTrWait), 0u);
            EXPECT_EQ(f.g.word(rec + kTrElapsed), 0u);
            EXPECT_EQ(f.g.bytes(rec + kTrLoopSeen, 1), std::string(1, '\0'));
            EXPECT_EQ(f.g.word(rec + kTrLoopStart), c.passes == 0 ? 0x1234u : kData + 0x40);
            EXPECT_EQ(f.g.word(rec + kTrFlags), kTrPlaying | kTrPauseAsked | kTrResumeAsked | kTrRampUp);
            EXPECT_TRUE(f.doubles.calls(kVoiceKeyOffOwner).empty());
            continue;
        }
        EXPECT_EQ(f.g.word(rec + kTrRead), kData + 0x80) << "left past the type byte";
        EXPECT_EQ(f.g.word(rec + kTrWait), 0xFFFFFFF0u) << "the tick step, sign-extended";
        EXPECT_EQ(f.g.word(rec + kTrLoopStart), kData + 0x40);
        EXPECT_EQ(f.g.word(rec + kTrFlags), kTrRampUp | kTrEnded | kTrStopAsked);
        EXPECT_EQ(f.g.bytes(rec + kTrPlayState, 1), std::string(1, '\0'));
        ASSERT_EQ(f.doubles.calls(kVoiceKeyOffOwner).size(), 1u);
        EXPECT_EQ(f.doubles.calls(kVoiceKeyOffOwner)[0].a[0], 0x0001u) << "the owner: track << 8 | seq";
    }
}

// The last end of a track that names a follow-on track starts it (its record rewound to one
// pass and playing) and keys the ended track's voices off twice.
TEST(SoundMetaEvents, TheLastEndStartsTheFollowOnTrack)
{
    Fixture f;
    const u32 rec = f.rec(1, 1), next = f.rec(0, 2);
    f.g.put_half(rec + kTrPasses, 1);
    f.g.put_half(rec + kTrPassesDone, 0);
    f.g.put_bytes(rec + kTrFollowSeq, std::string(1, '\0'));
    f.g.put_bytes(rec + kTrFollowTrack, std::string(1, '\2'));
    f.g.put_word(next + kTrFlags, 0x3FF);
    f.g.put_half(next + kTrPasses, 9);
    f.g.put_half(next + kTrPassesDone, 7);
    f.g.put_word(next + kTrStart, kData + 0x20);
    f.g.put_word(next + kTrWait, 55);
    f.g.put_word(next + kTrElapsed, 66);
    f.g.put_half(rec + kTrStep, 0x0123);
    ASSERT_EQ(f.g.call(kMetaEvent, {1, 1, kMetaEnd}), End::Returned);
    const std::vector<biostest::Dispatch> starts = f.g.m.calls_to(kFollowOnStart);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].a[0], 0u) << "the follow-on slot";
    EXPECT_EQ(starts[0].a[1], 2u) << "the follow-on track";
    const u32 cleared = kTrFollowBit | kTrResumeAsked | kTrPauseAsked | kTrStopAsked | kTrEnded;
    EXPECT_EQ(f.g.word(next + kTrFlags), (0x3FFu & ~cleared) | kTrPlaying);
    EXPECT_EQ(f.g.half(next + kTrPasses), 1u);
    EXPECT_EQ(f.g.half(next + kTrPassesDone), 0u);
    EXPECT_EQ(f.g.bytes(next + kTrPlayState, 1), std::string(1, '\1'));
    EXPECT_EQ(f.g.word(next + kTrRead), kData + 0x20);
    EXPECT_EQ(f.g.word(next + kTrWait), 55u) << "the wait as it was";
    EXPECT_EQ(f.g.word(next + kTrElapsed), 66u);
    ASSERT_EQ(f.doubles.calls(kVoiceKeyOffOwner).size(), 2u);
    for (const auto& call : f.doubles.calls(kVoiceKeyOffOwner))
        EXPECT_EQ(call.a[0], 0x0101u) << "the ended track's owner";
    EXPECT_EQ(f.g.word(rec + kTrWait), 0x0123u);
    EXPECT_EQ(f.g.bytes(rec + kTrPlayState, 1), std::string(1, '\0'));
}

// Another meta type is ignored: the read position stays on the byte after the type, and the
// wait is not read.
TEST(SoundMetaEvents, OtherTypesAreIgnored)
{
    Fixture f;
    const u32 rec = f.rec(0, 0);
    f.g.put_word(rec + kTrRead, kData + 3);
    f.g.put_word(rec + kTrWait, 123);
    ASSERT_EQ(f.g.call(kMetaEvent, {0, 0, 0x01}), End::Returned);
    EXPECT_EQ(f.g.word(rec + kTrRead), kData + 3);
    EXPECT_EQ(f.g.word(rec + kTrWait), 123u);
}

// A pitch bend: the byte at the read position (the second data byte) to the voice engine
// with the owner, the bank and the channel's program; then the next wait.
TEST(SoundPitchBend, TheSecondDataByteGoesToTheVoiceEngine)
{
    Fixture f;
    const u32 rec = f.rec(1, 2);
    f.g.put_bytes(kData, "\x55" + varlen(2));
    f.g.put_word(rec + kTrRead, kData);
    f.g.put_half(rec + kTrBank, 0xFFFE);
    f.g.put_bytes(rec + kTrChannel, std::string(1, '\3'));
    f.g.put_bytes(rec + kTrProgram + 3, std::string(1, '\x2A'));
    ASSERT_EQ(f.g.call(kPitchBend, {1, 2}), End::Returned);
    ASSERT_EQ(f.doubles.calls(kVoicePitchBend).size(), 1u);
    const GameMachine::GuestCall& c = f.doubles.calls(kVoicePitchBend)[0];
    EXPECT_EQ(std::vector<u32>(c.a, c.a + 4), (std::vector<u32>{0x0201, 0xFFFFFFFE, 0x2A, 0x55}));
    EXPECT_EQ(f.g.word(rec + kTrWait), 20u);
    EXPECT_EQ(f.g.word(rec + kTrRead), kData + 2);
}

// The reader's passes in guest cycles, loads untimed (a path costs its instructions less its
// loads): the record, the first byte's read and the zero test (0x800C4CF0 to 0x800C4D3C, loads the
// table word, the position and the byte); 0 returns at once (0x800C4DA0 on); else bit 7's test (to
// 0x800C4D48) and for a continuation the first byte's bits (to 0x800C4D4C) and a pass per byte
// after it (to 0x800C4D78, loads the position and the byte); then the wait, the elapsed time's sum
// and the return (to 0x800C4DA0, loads the elapsed time).
TEST(SoundDeltaTime, TheContinuationPassesCostTheirBlock)
{
    struct Case {
        std::string bytes;
        u32 passes;  // bytes after the first
    } cases[] = {
        {std::string(1, '\0'), 0}, {"\x40", 0}, {std::string("\x81\x00", 2), 1}, {"\xFF\xFF\x7F", 2},
        {"\x80\x80\x80\x80\x80\x01", 5},
    };
    Fixture f;
    f.g.time_loads(false);
    const u32 rec = f.rec(1, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passes);
        f.g.put_bytes(kData, c.bytes + "\x77");
        for (int run = 0; run < 2; ++run) {  // the second once the cache holds the path
            f.g.put_word(rec + kTrRead, kData);
            ASSERT_EQ(f.g.call(kDeltaTime, {1, 2}), End::Returned);
        }
        u64 want = instructions_of({{kDeltaTime, 0x800C4D3C}}) - 3;
        if (c.bytes[0] == 0) {
            want += instructions_of({{0x800C4DA0, 0x800C4DA8}});
        } else {
            want += instructions_of({{0x800C4D3C, 0x800C4D48}}) + instructions_of({{0x800C4D78, 0x800C4DA0}}) - 1;
            if (c.passes > 0)
                want += instructions_of({{0x800C4D48, 0x800C4D4C}}) +
                        c.passes * (instructions_of({{0x800C4D4C, 0x800C4D78}}) - 2);
        }
        EXPECT_EQ(f.g.cycles(), want);
        EXPECT_EQ(f.g.word(rec + kTrRead), kData + 1 + c.passes);
    }
}

} // namespace
