// The note-on of a sequence track: the tones whose key range holds the note each on a voice
// of the pick's (in tone order), the note volume scaled by the track's channel volume (the
// velocity itself for owner 33), the entries and calls per tone, the result mask or -1, a
// velocity of 0 handed to the release by match; the note-on of no track from two levels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/note_selection.h"
#include "tests/translated_game/sound_engine_fixtures.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using sound::byte_at;
using sound::put_byte;

constexpr u32 kV0 = 2;
constexpr u32 kRefused = 0xFFFFFFFF;
constexpr u32 kSeq2 = 0x80160000;  // sequence 2's track records; track 1 has key 0x0102

u32 entry(u32 v)
{
    return kVoiceTable + kVoiceEntryBytes * v;
}

BankTone ranged(u8 low, u8 high, u16 sample, u8 priority)
{
    BankTone t;
    t.low = low;
    t.high = high;
    t.sample = sample;
    t.priority = priority;
    t.volume = static_cast<u8>(90 + priority);
    return t;
}

// Program 5: three tones (0: 40-70, 1: 80-90, 2: 60-60), tone block 1; track 1 of sequence 2
// on channel 3 with channel volume `channel_volume`.
void lay(GameMachine& g, i16 channel_volume, std::vector<BankTone> tones = {})
{
    if (tones.empty())
        tones = {ranged(40, 70, 0x0107, 1), ranged(80, 90, 8, 2), ranged(60, 60, 0x0209, 3)};
    sound::lay_voices(g, 24);
    sound::lay_selection(g, 5, {static_cast<u8>(tones.size()), 100, 64, 1}, 1, tones, 4);
    g.put_word(kSeqTable + 8, kSeq2);
    put_byte(g, kSeq2 + kTrackBytes + kTrChannel, 3);
    g.put_half(kSeq2 + kTrackBytes + kTrVolume + 2 * 3, static_cast<u16>(channel_volume));
}

// The pick hands out voices from `voices` in turn.
void doubles(GameMachine& g, std::vector<u32> voices, u32 select = 0)
{
    g.forget_calls();
    g.record_calls(kBankProgSelect, 0, select);
    g.record_calls(kVoiceNoteOff, 0, 0x55);
    auto next = std::make_shared<size_t>(0);
    g.record_calls(kNoteVoicePick, 0, 0, [voices, next](CPUState* ctx) {
        ctx->gpr[kV0] = *next < voices.size() ? voices[*next] : 99;
        ++*next;
    });
    g.record_calls(kNoteSampleEnvelope);
    g.record_calls(kNoiseNoteStart);
    g.record_calls(kNotePitch, 0, 0x3456);
    g.record_calls(kNoteVoiceStart);
}

TEST(SequenceNotes, LayeredTonesOnPickedVoices)
{
    struct Case {
        const char* what;
        u32 note;
        std::vector<u32> voices;        // the pick's answers
        std::vector<u32> tones;         // the tones started, in order
        u32 result;
    };
    const Case cases[] = {
        {"tones 0 and 2 cover 60: two voices, tone 0 first", 60, {4, 17}, {0, 2}, (1u << 4) | (1u << 17)},
        {"note_low and note_high match", 80, {2}, {1}, 1u << 2},
        {"the top of tone 0's range", 70, {2}, {0}, 1u << 2},
        {"no tone covers 75: 0", 75, {}, {}, 0},
        {"the second pick fails: -1, the first voice sounds", 60, {4, 24}, {0}, kRefused},
        {"the first pick fails: -1, the second voice sounds", 60, {30, 6}, {2}, kRefused},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lay(g, 127);
        doubles(g, c.voices);
        ASSERT_EQ(g.call(kVoiceNoteOn, {0x0102, 0x10003, 0x20005, c.note}, {100, 0x10040}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.result);
        EXPECT_EQ(g.calls_of(kNoteVoicePick).size(), c.voices.size());
        for (const auto& call : g.calls_of(kNoteVoicePick))
            EXPECT_EQ(call.a[0], 0u);
        ASSERT_EQ(g.calls_of(kNoteVoiceStart).size(), c.tones.size());
        for (const auto& call : g.calls_of(kNoteVoiceStart)) {
            EXPECT_EQ(call.a[0], c.voices.size()) << "the number of matching tones";
            EXPECT_EQ(call.a[1], 0x3456u);
        }
        u32 started = 0;
        for (u32 v : c.voices) {
            if (v >= 24)
                continue;
            SCOPED_TRACE(testing::Message() << "voice " << v);
            const u32 tone = c.tones[started++];
            const u32 e = entry(v);
            EXPECT_EQ(byte_at(g, e + kVeState), 1);
            EXPECT_EQ(g.half(e + kVeAge), 0);
            EXPECT_EQ(g.half(e + kVeOwner), 0x0102);
            EXPECT_EQ(g.half(e + kVeBank), 3);
            EXPECT_EQ(g.half(e + kVeToneBlock), 1);
            EXPECT_EQ(g.half(e + kVeProgram), 5);
            EXPECT_EQ(g.half(e + kVeVelocity), 100);
            EXPECT_EQ(byte_at(g, e + kVePan), 0x40);
            EXPECT_EQ(g.half(e + kVeTone), tone);
            EXPECT_EQ(g.half(e + kVeNote), c.note);
            EXPECT_EQ(g.half(e + kVePriority), tone + 1);
            const u16 samples[] = {7, 8, 9};
            EXPECT_EQ(g.half(e + kVeSample), samples[tone]) << "the sample's low byte";
        }
        EXPECT_EQ(started, c.tones.size());
        EXPECT_EQ(byte_at(g, kNpToneCount), 3);
        EXPECT_EQ(byte_at(g, kNpNote), c.note);
        EXPECT_EQ(byte_at(g, kNpFine), 0);
        EXPECT_EQ(byte_at(g, kNpPan), 0x40);
        EXPECT_EQ(byte_at(g, kNpProgVolume), 100);
        EXPECT_EQ(g.half(kNpOwner), 0x0102);
    }
}

// The note volume byte: channel volume x velocity / 127 for a track's note (toward zero,
// its low byte), the velocity's low byte for owner 33, whose `velocity` field is not written.
TEST(SequenceNotes, NoteVolume)
{
    struct Case {
        const char* what;
        u32 owner;
        i16 channel_volume;
        u32 velocity;
        u8 volume;
        bool velocity_written;
    };
    const Case cases[] = {
        {"127 and 100: 100", 0x0102, 127, 100, 100, true},
        {"64 and 127: 64", 0x0102, 64, 127, 64, true},
        {"a negative channel volume: the negative quotient's low byte", 0x0102, -50, 127, static_cast<u8>(-50), true},
        {"-1 x 100: 0 toward zero", 0x0102, -1, 100, 0, true},
        {"owner 33: the velocity's low byte", 33, 10, 0x123, 0x23, false},
        {"owner 33, velocity 0x100: a note of volume 0", 33, 10, 0x100, 0, false},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lay(g, c.channel_volume);
        doubles(g, {11});
        g.put_half(entry(11) + kVeVelocity, 0x7777);
        ASSERT_EQ(g.call(kVoiceNoteOn, {c.owner, 3, 5, 80}, {c.velocity, 64}), End::Returned);
        EXPECT_EQ(g.r[kV0], 1u << 11);
        EXPECT_EQ(byte_at(g, kNpVolume), c.volume);
        EXPECT_EQ(g.half(entry(11) + kVeVelocity), c.velocity_written ? c.velocity : 0x7777);
        EXPECT_TRUE(g.calls_of(kVoiceNoteOff).empty());
    }
}

// Velocity 0 releases by match (after the selection and the note parameters); a refused
// selection or a tone block outside the bank ends with -1 first.
TEST(SequenceNotes, ReleasesAndRefusals)
{
    GameMachine g;
    lay(g, 127);
    doubles(g, {});
    ASSERT_EQ(g.call(kVoiceNoteOn, {0x10102, 0x10003, 0x20005, 0x1003C}, {0, 64}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0x55u) << "the release's count";
    ASSERT_EQ(g.calls_of(kVoiceNoteOff).size(), 1u);
    const auto& call = g.calls_of(kVoiceNoteOff)[0];
    EXPECT_EQ(call.a[0], 0x0102u);
    EXPECT_EQ(call.a[1], 3u);
    EXPECT_EQ(call.a[2], 5u);
    EXPECT_EQ(call.a[3], 0x003Cu);
    EXPECT_TRUE(g.calls_of(kNoteVoicePick).empty());

    // The selection refused: -1, no release either.
    doubles(g, {}, kRefused);
    g.put_half(kNpOwner, 0);
    ASSERT_EQ(g.call(kVoiceNoteOn, {0x0102, 3, 5, 60}, {0, 64}), End::Returned);
    EXPECT_EQ(g.r[kV0], kRefused);
    EXPECT_TRUE(g.calls_of(kVoiceNoteOff).empty());
    EXPECT_EQ(g.half(kNpOwner), 0) << "nothing written";

    // The tone block at the bank's count: -1 before any release or pick.
    lay(g, 127);
    g.put_half(sound::kSelHeader + kBhToneBlocks, 1);
    doubles(g, {4});
    ASSERT_EQ(g.call(kVoiceNoteOn, {0x0102, 3, 5, 60}, {100, 64}), End::Returned);
    EXPECT_EQ(g.r[kV0], kRefused);
    EXPECT_TRUE(g.calls_of(kNoteVoicePick).empty());
}

// A noise tone: the noise start on its voice, neither the pitch nor the voice start.
TEST(SequenceNotes, NoiseTone)
{
    GameMachine g;
    lay(g, 127, {ranged(0, 127, 0x01FF, 1)});
    doubles(g, {13});
    ASSERT_EQ(g.call(kVoiceNoteOn, {0x0102, 3, 5, 60}, {100, 64}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u << 13);
    ASSERT_EQ(g.calls_of(kNoiseNoteStart).size(), 1u);
    EXPECT_EQ(g.calls_of(kNoiseNoteStart)[0].a[0], 13u);
    EXPECT_TRUE(g.calls_of(kNotePitch).empty());
    EXPECT_TRUE(g.calls_of(kNoteVoiceStart).empty());
}

// The note-on of no track: the levels' volume and pan passed on with owner 33.
TEST(SequenceNotes, NoteOfNoTrack)
{
    struct Case {
        u32 left, right;
        u32 volume, pan;
    };
    const Case cases[] = {
        {100, 50, 100, 32}, {50, 100, 100, 95}, {80, 80, 80, 64}, {0, 0, 0, 64}, {300, 0x1FFFF, 0xFFFF, 127 - 19200 / 65535},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.right);
        g.forget_calls();
        g.record_calls(kVoiceNoteOn, 2, 0x77);
        ASSERT_EQ(g.call(kBankNoteOn, {0x10003, 0x20005, 0x3003C, 0x99}, {c.left, c.right}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0x77u);
        ASSERT_EQ(g.calls_of(kVoiceNoteOn).size(), 1u);
        const auto& call = g.calls_of(kVoiceNoteOn)[0];
        EXPECT_EQ(call.a[0], kNoTrackOwner);
        EXPECT_EQ(call.a[1], 3u);
        EXPECT_EQ(call.a[2], 5u);
        EXPECT_EQ(call.a[3], 0x3Cu);
        EXPECT_EQ(call.stack[0], c.volume);
        EXPECT_EQ(call.stack[1], c.pan);
    }
}

// Interrupted at the returns from its calls, the note-on leaves what it leaves without.
TEST(SequenceNotes, ResumedAfterItsCalls)
{
    GameMachine g;
    const auto run = [&](size_t i) {
        if (i == 1)
            lay(g, 127, {ranged(0, 127, 0x01FF, 1), ranged(0, 127, 5, 2)});
        else
            lay(g, 127);
        doubles(g, {4, 17});
        const End end = i == 2 ? g.call(kVoiceNoteOn, {0x0102, 3, 5, 60}, {0, 64})
                               : g.call(kVoiceNoteOn, {0x0102, 3, 5, 60}, {100, 64});
        return std::to_string(static_cast<int>(end)) + std::to_string(g.r[kV0]) + g.bytes(kVoiceTable, 52 * 24) +
               g.bytes(0x800F53F8, 28);
    };
    EXPECT_EQ(check_resumes(g, {0x800CB8C4, 0x800CB994, 0x800CBAB0, 0x800CBB60, 0x800CBB80, 0x800CBB90, 0x800CBBA0}, 3,
                            run),
              std::vector<u32>{});
}

// The note-on's two loops in guest cycles for a note of no track (owner 33: no channel volume to
// scale), the callees stood in at no cost and loads untimed (a path costs its instructions less
// its loads). Before the loops: the frame with the two stack words and the track's word (loads
// 3) and the selection's call (to 0x800CB8C4), its test (to 0x800CB8CC), the note parameters and
// the owner's test (to 0x800CB8E8), the velocity as the volume (to 0x800CB8F4), the program's
// bytes and the tone block's bound (0x800CB92C to 0x800CB96C, loads 7), the velocity's test (to
// 0x800CB974) and the scan's set (0x800CB99C to 0x800CB9A4). A tone's pass: the count's test (to
// 0x800CB9B4, one load), its record and the low bound's test (to 0x800CB9DC, loads 4), the high
// bound's (to 0x800CB9E8, one load), for a match the lists' stores (to 0x800CBA04, one load), and
// the step (to 0x800CBA10). Then the matches' test (to 0x800CBA1C) and the voices' set (to
// 0x800CBA24); a match's pass: its test (to 0x800CBA30), its tone's bytes and the pick's call (to
// 0x800CBAB0, loads 13), the voice's store and bound (to 0x800CBAC8, one load), for a voice its
// entry (0x800CBAD4 to 0x800CBB14, loads 3; owner 33 writes no velocity), the rest of it and the
// envelope's call (0x800CBB28 to 0x800CBB60, loads 4), the noise test (to 0x800CBB70, one load),
// the pitch's and the voice start's calls (0x800CBB88 to 0x800CBBA0) and the mask's bit (to
// 0x800CBBB0, one load); for no voice the -1 (0x800CBAC8 to 0x800CBAD4); and the step (to
// 0x800CBBBC). Last the result (to 0x800CBBC4) and the close (0x800CBBC8 on, loads ra, fp, s0-s7).
TEST(SequenceNotes, TheToneAndVoicePassesCostTheirBlocks)
{
    // Note 60 against: 40-70 (a match), 80-90 (below its low), 60-60 (a match), 0-59 (above its
    // high), 0-127 (a match).
    const std::vector<BankTone> tones = {ranged(40, 70, 1, 1), ranged(80, 90, 2, 2), ranged(60, 60, 3, 3),
                                         ranged(0, 59, 4, 4), ranged(0, 127, 5, 5)};
    struct Case {
        const char* name;
        u32 count;                // the program's tone count
        std::vector<u32> voices;  // the pick's answers
    } cases[] = {
        {"one tone, matching", 1, {6}},
        {"two tones, one match", 2, {6}},
        {"five tones, three matches", 5, {6, 9, 23}},
        {"three matches, the second pick fails", 5, {6, 24, 23}},
        {"four tones, two matches, both picks fail", 4, {30, 24}},
    };
    GameMachine g;
    g.time_loads(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int run = 0; run < 2; ++run) {  // the second once the cache holds the path
            lay(g, 127, std::vector<BankTone>(tones.begin(), tones.begin() + c.count));
            doubles(g, c.voices);
            ASSERT_EQ(g.call(kVoiceNoteOn, {kNoTrackOwner, 3, 5, 60}, {100, 64}), End::Returned);
        }
        u64 want = instructions_of({{kVoiceNoteOn, 0x800CB8F4}}) - 3 + instructions_of({{0x800CB92C, 0x800CB974}}) - 7 +
                   instructions_of({{0x800CB99C, 0x800CB9A4}});
        const u64 step = instructions_of({{0x800CBA04, 0x800CBA10}});
        const u64 test = instructions_of({{0x800CB9A4, 0x800CB9B4}}) - 1;
        u32 matches = 0;
        for (u32 t = 0; t < c.count; ++t) {
            const bool below = tones[t].low > 60, above = tones[t].high < 60;
            want += test + instructions_of({{0x800CB9B4, 0x800CB9DC}}) - 4 + step;
            if (!below)
                want += instructions_of({{0x800CB9DC, 0x800CB9E8}}) - 1;
            if (!below && !above) {
                want += instructions_of({{0x800CB9E8, 0x800CBA04}}) - 1;
                ++matches;
            }
        }
        want += test + instructions_of({{0x800CBA10, 0x800CBA24}});
        ASSERT_EQ(matches, c.voices.size());
        u32 mask = 0, started = 0;
        bool refused = false;
        for (u32 v : c.voices) {
            want += instructions_of({{0x800CBA24, 0x800CBA30}}) + instructions_of({{0x800CBA30, 0x800CBAB0}}) - 13 +
                    instructions_of({{0x800CBAB0, 0x800CBAC8}}) - 1 + instructions_of({{0x800CBBB0, 0x800CBBBC}});
            if (v < 24) {
                want += instructions_of({{0x800CBAD4, 0x800CBB14}}) - 3 + instructions_of({{0x800CBB28, 0x800CBB70}}) -
                        5 + instructions_of({{0x800CBB88, 0x800CBBB0}}) - 1;
                mask |= 1u << v;
                ++started;
            } else {
                want += instructions_of({{0x800CBAC8, 0x800CBAD4}});
                refused = true;
            }
        }
        want += instructions_of({{0x800CBA24, 0x800CBA30}}) + instructions_of({{0x800CBBBC, 0x800CBBC4}}) +
                instructions_of({{0x800CBBC8, 0x800CBE44}}) - 10;
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(g.r[kV0], refused ? kRefused : mask);
        EXPECT_EQ(g.calls_of(kNoteVoicePick).size(), matches);
        EXPECT_EQ(g.calls_of(kNoteVoiceStart).size(), started);
    }
}

} // namespace
