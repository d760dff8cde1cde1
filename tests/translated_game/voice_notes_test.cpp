// The voice engine's note computations on the note parameters and the voice tables: the
// voice pick by priority, the note pitch from the game's pitch table, the sample start and
// envelope, the tone voice's volumes, pan, reverb switch and key-on, the noise voices, and
// the refresh of a track's voices after a channel or program change. Expected values are
// the descriptions' own numbers or worked out here from their integer steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/machine/psx_cycles.h"
#include "runtime/sound/spu.h"
#include "tests/translated_game/adpcm_codec.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/sound_engine_fixtures.h"
#include "tests/translated_game/sound_fixtures.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;
using sound::byte_at;
using sound::put_byte;

constexpr u32 kV0 = 2;
constexpr u32 kHeader = 0x80104000;     // a bank header's first 32 bytes (the master volume)
constexpr u32 kPrograms = 0x80105000;   // a program table: 128 records
constexpr u32 kTones = 0x80106000;      // a tone table
constexpr u32 kTracks = 0x80110000;     // track records of sequence 2
constexpr u32 kLoneTrack = 0x80112000;  // the record `seq_table` word 33 points to
constexpr u32 kBank = 0x80120000;       // an opened bank (the refresh)

u32 entry_of(u32 v)
{
    return kVoiceTable + kVoiceEntryBytes * v;
}

u32 shadow_of(u32 v)
{
    return kVoiceRegShadow + kSpuVoiceBytes * v;
}

// ---- Voice pick ----

struct Voice {
    u8 state = 1;
    u16 level = 0x2000;
    i16 priority = 50;
    u16 age = 10;
};

constexpr Voice kFree{0, 0, 0, 0};

void lay_pick_voices(GameMachine& g, const std::vector<Voice>& voices)
{
    for (u32 v = 0; v < voices.size(); ++v) {
        put_byte(g, entry_of(v) + kVeState, voices[v].state);
        g.put_half(entry_of(v) + kVeEnvLevel, voices[v].level);
        g.put_half(entry_of(v) + kVePriority, static_cast<u16>(voices[v].priority));
        g.put_half(entry_of(v) + kVeAge, voices[v].age);
    }
}

std::vector<Voice> pick_voices(const GameMachine& g, u32 count)
{
    std::vector<Voice> out;
    for (u32 v = 0; v < count; ++v)
        out.push_back({byte_at(g, entry_of(v) + kVeState), g.half(entry_of(v) + kVeEnvLevel),
                       static_cast<i16>(g.half(entry_of(v) + kVePriority)), g.half(entry_of(v) + kVeAge)});
    return out;
}

struct PickCase {
    const char* what;
    u32 count;
    u8 priority;  // the new tone's
    Voice base;   // every voice, then the changes
    std::vector<std::pair<u32, Voice>> changes;
    u32 result;
    bool taken;
};

// The first free voice, else the lowest priority not above the tone's, the quietest among
// equals, the oldest among those, the first scanned last; a taken voice ages every voice, has
// age 0 and the tone's priority; a noise voice taken switches noise off for all 24 voices.
TEST(VoicePick, ByPriorityLevelAndAge)
{
    const Voice busy{};
    const PickCase cases[] = {
        {"all free: voice 0", 24, 50, kFree, {}, 0, true},
        {"no voices: 0, not below the count", 0, 50, busy, {}, 0, false},
        {"a free voice beats a better candidate before it", 24, 50, busy,
         {{3, {1, 0x100, 0, 10}}, {7, kFree}, {9, kFree}}, 7, true},
        {"state 0 with a sounding envelope is busy", 24, 60, busy, {{2, {0, 5, 1, 10}}}, 2, true},
        {"all 24 busy above the tone", 24, 49, busy, {}, 24, false},
        {"the lowest priority, though louder", 24, 50, {1, 0x100, 40, 10}, {{6, {1, 0x7000, 20, 0}}}, 6, true},
        {"equal priorities: the quietest", 24, 50, {1, 0x4000, 50, 5}, {{11, {1, 0x1000, 50, 5}}}, 11, true},
        {"equal levels: the oldest", 24, 50, {1, 0x4000, 50, 5}, {{4, {1, 0x4000, 50, 30}}, {19, {1, 0x4000, 50, 29}}},
         4, true},
        {"equal ages: the first scanned", 24, 50, {1, 0x4000, 50, 5}, {}, 0, true},
        {"an age past 32767 reads negative in the tie-break", 24, 50, {1, 0x100, 50, 100}, {{5, {1, 0x100, 50, 0x8001}}},
         0, true},
        {"a quieter voice takes its age unsigned", 24, 50, {1, 0x4000, 50, 5},
         {{2, {1, 0x100, 50, 0x9000}}, {3, {1, 0x100, 50, 0x7000}}}, 2, true},
        {"the noise voice taken", 24, 50, busy, {{8, {2, 0x3000, 10, 3}}}, 8, true},
        {"a count of 3 scans 3", 3, 50, busy, {{3, kFree}}, 0, true},
    };
    GameMachine g;
    sound::lay_voices(g);
    g.record_calls(kNoiseEnableUpdate);
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Voice> voices(kSoundVoices, c.base);
        for (const auto& [v, voice] : c.changes)
            voices[v] = voice;
        lay_pick_voices(g, voices);
        put_byte(g, kVoiceCount, static_cast<u8>(c.count));
        put_byte(g, kNpPriority, c.priority);
        g.forget_calls();
        ASSERT_EQ(g.call(kNoteVoicePick), End::Returned);
        EXPECT_EQ(g.r[kV0], c.result);
        std::vector<Voice> expected = voices;
        if (c.taken) {
            for (u32 v = 0; v < c.count; ++v)
                expected[v].age = static_cast<u16>(expected[v].age + 1);
            expected[c.result].age = 0;
            expected[c.result].priority = c.priority;
        }
        const std::vector<Voice> after = pick_voices(g, kSoundVoices);
        for (u32 v = 0; v < kSoundVoices; ++v) {
            EXPECT_EQ(after[v].state, expected[v].state) << v;
            EXPECT_EQ(after[v].level, expected[v].level) << v;
            EXPECT_EQ(after[v].priority, expected[v].priority) << v;
            EXPECT_EQ(after[v].age, expected[v].age) << v;
        }
        const bool noise = c.taken && voices[c.result].state == kVoiceNoise;
        ASSERT_EQ(g.calls_of(kNoiseEnableUpdate).size(), noise ? 1u : 0u);
        if (noise) {
            EXPECT_EQ(g.calls_of(kNoiseEnableUpdate)[0].a[0], 0u);
            EXPECT_EQ(g.calls_of(kNoiseEnableUpdate)[0].a[1], 0x00FFFFFFu);
        }
        EXPECT_EQ(g.r[29], kStack);
    }
}

// All 24 voices busy at one priority and level: each pick ages the others, so the voices are
// taken in turn and the one picked first and left alone longest comes round again.
TEST(VoicePick, EqualVoicesTakenInTurn)
{
    GameMachine g;
    sound::lay_voices(g);
    lay_pick_voices(g, std::vector<Voice>(kSoundVoices, {1, 0x3000, 40, 24}));
    put_byte(g, kNpPriority, 40);
    std::vector<u32> picks;
    for (u32 i = 0; i < kSoundVoices + 2; ++i) {
        ASSERT_EQ(g.call(kNoteVoicePick), End::Returned);
        picks.push_back(g.r[kV0]);
    }
    std::vector<u32> expected;
    for (u32 i = 0; i < kSoundVoices + 2; ++i)
        expected.push_back(i % kSoundVoices);
    EXPECT_EQ(picks, expected);
}

// With no voices the pick runs its entry, the scan's head, the two tests of the choice and
// the return: its instructions less its six loads.
TEST(VoicePick, NoVoicesCostsItsBlocks)
{
    GameMachine g;
    sound::lay_voices(g, 0);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kNoteVoicePick), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kNoteVoicePick, 0x800C9004},
                                           {0x800C90B0, 0x800C90DC},
                                           {0x800C913C, kNoteVoiceStart}}) -
                              6);
}

// The scan in guest cycles, loads untimed, against the pick with no voices: every voice busy
// above the tone's priority is one pass of the scan's head (the count's load), the state's
// test (one load), the priority's test (one load), the equal test and the step back; none is
// taken. All voices free, voice 0 is taken at once and the ageing pass runs once per voice
// (the age's load and the count's, re-read): k voices cost k - 1 such passes more than one,
// and one its blocks.
TEST(VoicePick, ScanAndAgeingPassesCostTheirBlocks)
{
    GameMachine g;
    sound::lay_voices(g);
    g.time_loads(false);
    g.record_calls(kNoiseEnableUpdate);
    put_byte(g, kNpPriority, 50);
    const auto cycles_of = [&](u32 count, const Voice& voice) {
        for (int warm = 0; warm < 2; ++warm) {
            lay_pick_voices(g, std::vector<Voice>(kSoundVoices, voice));
            put_byte(g, kVoiceCount, static_cast<u8>(count));
            EXPECT_EQ(g.call(kNoteVoicePick), End::Returned);
        }
        return g.cycles();
    };
    const u64 none = instructions_of({{kNoteVoicePick, 0x800C9004}, {0x800C90B0, 0x800C90DC}, {0x800C913C, kNoteVoiceStart}}) - 6;
    const u64 scan_pass =
        instructions_of({{0x800C8FF8, 0x800C901C}, {0x800C9030, 0x800C9040}, {0x800C905C, 0x800C9064}, {0x800C90A4, 0x800C90B0}}) - 3;
    const u64 ageing_pass = instructions_of({{0x800C90E0, 0x800C9104}}) - 2;
    for (u32 count : {1u, 2u, 7u, 24u}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(cycles_of(count, Voice{1, 0x2000, 60, 10}), none + count * scan_pass);
        EXPECT_EQ(g.r[kV0], count) << "nothing taken";
        EXPECT_EQ(g.half(entry_of(0) + kVeAge), 10u);
        const u64 one = cycles_of(1, kFree);
        // The free voice 0 taken: the entry and the scan's first pass up to the free voice
        // (the priority, the count, the state and the level), the choice (the count), one
        // ageing pass, the claim (the priority and the state) and the return (two loads).
        EXPECT_EQ(one, instructions_of({{kNoteVoicePick, 0x800C9030}, {0x800C90B0, 0x800C90BC}, {0x800C90CC, 0x800C90E0},
                                        {0x800C9104, 0x800C9128}, {0x800C913C, kNoteVoiceStart}}) -
                           9 + ageing_pass);
        EXPECT_EQ(cycles_of(count, kFree) - one, (count - 1) * ageing_pass);
        EXPECT_EQ(g.r[kV0], 0u);
        EXPECT_EQ(g.half(entry_of(count - 1) + kVeAge), count == 1 ? 0u : 1u);
    }
}

// Interrupted on its return from the noise switch, the pick leaves what it leaves without.
TEST(VoicePick, ResumedAfterTheNoiseSwitch)
{
    GameMachine g;
    sound::lay_voices(g);
    g.record_calls(kNoiseEnableUpdate);
    put_byte(g, kNpPriority, 50);
    std::vector<Voice> voices(kSoundVoices, Voice{});
    voices[13] = {2, 0x100, 5, 7};
    const auto run = [&](size_t) {
        lay_pick_voices(g, voices);
        const End end = g.call(kNoteVoicePick);
        return std::to_string(static_cast<int>(end)) + std::to_string(g.r[kV0]) +
               g.bytes(kVoiceTable, kVoiceEntryBytes * kSoundVoices);
    };
    EXPECT_EQ(check_resumes(g, {0x800C9138}, 1, run), std::vector<u32>{});
}

// ---- Note pitch ----

struct PitchCase {
    const char* what;
    u8 note, centre, fine;
    u32 expected;
};

// n = note + 60 - centre in octaves and semitones toward zero, the fine tune in eighths up to
// step 15, the entry 16 x semitone + step shifted by octave - 5, the low 16 bits kept.
TEST(NotePitch, OctavesSemitonesAndFineSteps)
{
    const std::vector<u16> table = pitch_table_values();
    const auto p = [&](u32 i) { return u32{table[i]}; };
    // Halfwords before the table, read for a negative semitone.
    constexpr u32 kBelowOne = kPitchTable - 2 * 16, kBelowEleven = kPitchTable - 2 * 176;
    const PitchCase cases[] = {
        {"the centre note", 60, 60, 0, p(0)},
        {"an octave up", 72, 60, 0, p(0) << 1u},
        {"an octave down", 48, 60, 0, p(0) >> 1u},
        {"a fifth up, fine 7: step 0", 67, 60, 7, p(16 * 7)},
        {"fine 8: step 1", 65, 60, 8, p(16 * 5 + 1)},
        {"fine 127: step 15", 65, 60, 127, p(16 * 5 + 15)},
        {"fine 200: step 15", 65, 60, 200, p(16 * 5 + 15)},
        {"two octaves and a semitone up", 85, 60, 16, p(16 + 2) << 2u},
        {"four octaves up: past 16 bits", 108, 60, 0, (p(0) << 4u) & 0xFFFF},
        {"three octaves and eleven up", 107, 60, 120, (p(16 * 11 + 15) << 3u) & 0xFFFF},
        {"n = -1: before the table, shifted by five", 0, 61, 0, 0xABCDu >> 5},
        {"n = -11, fine 16: before the table", 0, 71, 16, 0x7E58u >> 5},
        {"n = -12: octave -1, the fine step's entry", 0, 72, 24, p(3) >> 6u},
        {"a centre above the note by 4 octaves", 12, 60, 0, p(0) >> 4u},
    };
    GameMachine g;
    g.put_half(kBelowOne, 0xABCD);
    g.put_half(kBelowEleven + 2 * 2, 0x7E58);
    for (const PitchCase& c : cases) {
        SCOPED_TRACE(c.what);
        put_byte(g, kNpNote, c.note);
        put_byte(g, kNpCenter, c.centre);
        put_byte(g, kNpFineTune, c.fine);
        ASSERT_EQ(g.call(kNotePitch), End::Returned);
        EXPECT_EQ(g.r[kV0], c.expected);
    }
}

// ---- Sample start and envelope ----

u16 slot_value(u32 record, u32 offset)
{
    return static_cast<u16>(0x1000 + 4 * record + offset);
}

void lay_selection(GameMachine& g, u8 block)
{
    g.put_word(kCurProgTable, kPrograms);
    g.put_word(kCurToneTable, kTones);
    g.put_word(kCurBankHeader, kHeader);
    put_byte(g, kCurToneBlock, block);
    for (u32 r = 0; r < 128; ++r) {
        g.put_half(kPrograms + kProgramAttrBytes * r + kPrSampleOdd, slot_value(r, kPrSampleOdd));
        g.put_half(kPrograms + kProgramAttrBytes * r + kPrSampleEven, slot_value(r, kPrSampleEven));
    }
}

struct SampleCase {
    const char* what;
    u16 sample;
    u32 voice;
    u16 env_offset;
    u32 record, offset;  // the start slot
};

// The voice and tone numbers recorded, the level 0x7FFF, the voice's bit cleared in every
// ring word, the start slot of the sample's record ((n - 1) / 2 toward zero; odd +12, even
// +14), both envelope words (the second with the offset) and dirty bits 0x38.
TEST(NoteSampleEnvelope, StartSlotEnvelopeAndRing)
{
    const SampleCase cases[] = {
        {"sample 1", 1, 5, 0, 0, kPrSampleOdd},       {"sample 2", 2, 5, 0, 0, kPrSampleEven},
        {"sample 3", 3, 20, 0, 1, kPrSampleOdd},      {"sample 4", 4, 20, 2, 1, kPrSampleEven},
        {"sample 0", 0, 0, 0, 0, kPrSampleEven},      {"noise (255)", 255, 23, 2, 127, kPrSampleOdd},
        {"sample 100, offset 2", 100, 9, 2, 49, kPrSampleEven},
    };
    constexpr u8 kBlock = 2, kTone = 5;
    constexpr u32 kRecord = kTones + kToneAttrBytes * (16 * kBlock + kTone);
    constexpr u16 kEnv1 = 0x8F1A, kEnv2 = 0xFFFE;
    GameMachine g;
    sound::lay_voices(g);
    lay_selection(g, kBlock);
    g.put_half(kRecord + kToneEnvLow, kEnv1);
    g.put_half(kRecord + kToneEnvHigh, kEnv2);
    put_byte(g, kNpTone, kTone);
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u32> ring;
        for (u32 w = 0; w < kEnvZeroRingWords; ++w) {
            ring.push_back(w % 2 ? 0xFFFFFFFF : 0x00A5A5A5 * (w + 1));
            g.put_word(kEnvZeroRing + 4 * w, ring.back());
        }
        g.m.fill(kVoiceRegShadow, kSpuVoiceBytes * kSoundVoices, 0x5A);
        g.m.fill(kVoiceDirty, kSoundVoices, 0x40);
        g.put_half(kNpVoice, static_cast<u16>(c.voice));
        g.put_half(kNpSample, c.sample);
        g.put_half(kVoiceEnvelopeOffset, c.env_offset);
        ASSERT_EQ(g.call(kNoteSampleEnvelope), End::Returned);
        EXPECT_EQ(g.half(kNpVoiceTimes8), 8 * c.voice);
        EXPECT_EQ(g.half(kNpToneNumber), 16u * kBlock + kTone);
        EXPECT_EQ(g.half(entry_of(c.voice) + kVeEnvLevel), kEnvelopeSounding);
        for (u32 w = 0; w < kEnvZeroRingWords; ++w)
            EXPECT_EQ(g.word(kEnvZeroRing + 4 * w), ring[w] & ~(1u << c.voice)) << w;
        for (u32 v = 0; v < kSoundVoices; ++v) {
            std::string shadow(kSpuVoiceBytes, 0x5A);
            if (v == c.voice) {
                const u16 start = slot_value(c.record, c.offset);
                const u16 env2 = static_cast<u16>(kEnv2 + c.env_offset);
                shadow.replace(kShStart, 6, std::string{static_cast<char>(start & 0xFF), static_cast<char>(start >> 8),
                                                        static_cast<char>(kEnv1 & 0xFF), static_cast<char>(kEnv1 >> 8),
                                                        static_cast<char>(env2 & 0xFF), static_cast<char>(env2 >> 8)});
            }
            EXPECT_EQ(g.bytes(shadow_of(v), kSpuVoiceBytes), shadow) << v;
            EXPECT_EQ(byte_at(g, kVoiceDirty + v), v == c.voice ? 0x78 : 0x40) << v;
        }
        EXPECT_EQ(g.r[29], kStack);
    }
}

// The ring's sixteen words in guest cycles, loads untimed: the entry and the voice's test (one
// load), the two numbers recorded and the level (two loads), sixteen passes each re-reading the
// voice and the ring word (two loads), the start slot and both envelope words (thirteen loads:
// the sample, the program table, the slot, the voice x 8, the voice and its dirty byte, the
// tone table, the block, the tone, the two envelope words, the offset and the dirty byte
// again), and the return. A voice past the table runs the entry and the return alone.
TEST(NoteSampleEnvelope, TheRingsSixteenPassesCostTheirBlocks)
{
    GameMachine g;
    sound::lay_voices(g);
    lay_selection(g, 1);
    g.time_loads(false);
    put_byte(g, kNpTone, 3);
    g.put_half(kNpSample, 5);
    for (u32 voice : {0u, 23u, 24u}) {
        SCOPED_TRACE(voice);
        g.put_half(kNpVoice, static_cast<u16>(voice));
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(kNoteSampleEnvelope), End::Returned);
        const u64 want = voice < kSoundVoices
                             ? instructions_of({{kNoteSampleEnvelope, 0x800C9798}}) - 3 +
                                   kEnvZeroRingWords * (instructions_of({{0x800C9798, 0x800C97BC}}) - 2) +
                                   instructions_of({{0x800C97BC, kNoiseNoteStart}}) - 13
                             : instructions_of({{kNoteSampleEnvelope, 0x800C9760}, {0x800C9844, kNoiseNoteStart}}) - 1;
        EXPECT_EQ(g.cycles(), want);
    }
}

// ---- Volumes: the descriptions' integer steps ----

struct Pair {
    u32 left, right;
    bool operator==(const Pair&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Pair& p)
{
    return os << "(" << p.left << ", " << p.right << ")";
}

// The three pan stages in order, the mono fold, and (for the tone and refresh paths) the
// square law; every product modulo 2^32, every quotient unsigned.
Pair pan_mono_square(Pair v, std::initializer_list<u32> pans, bool mono, bool square)
{
    for (u32 p : pans) {
        if (p < 64)
            v.right = v.right * p / 63;
        else
            v.left = v.left * (127 - p) / 63;
    }
    if (mono)
        v.left = v.right = v.left < v.right ? v.right : v.left;
    if (square)
        v = {v.left * v.left / 16383, v.right * v.right / 16383};
    return v;
}

// ---- Tone voice volume, pan and key-on ----

struct ToneNote {
    u8 master = 127, volume = 127, prog_volume = 127, tone_volume = 127;
    u8 tone_pan = 64, prog_pan = 64, pan = 64;
    u16 owner = kNoTrackOwner;
    u16 track_left = 127, track_right = 127;  // of the owner's record
    u8 mode = 0;
    bool mono = false;
};

void lay_tone_note(GameMachine& g, const ToneNote& n, u32 voice)
{
    put_byte(g, kHeader + kBhMasterVolume, n.master);
    put_byte(g, kNpVolume, n.volume);
    put_byte(g, kNpProgVolume, n.prog_volume);
    put_byte(g, kNpToneVolume, n.tone_volume);
    put_byte(g, kNpTonePan, n.tone_pan);
    put_byte(g, kNpProgPan, n.prog_pan);
    put_byte(g, kNpPan, n.pan);
    put_byte(g, kNpMode, n.mode);
    g.put_half(kNpOwner, n.owner);
    g.put_half(kNpVoice, static_cast<u16>(voice));
    g.put_half(kSoundMonoFlag, n.mono ? 1 : 0);
    // Sequence 2's records from kTracks; word 33 (no sequence) at a record of its own.
    g.put_word(kSeqTable + 4 * 2, kTracks);
    g.put_word(kSeqTable + 4 * kNoTrackOwner, kLoneTrack);
    const u32 record = (n.owner & 0xFF) == 2 ? kTracks + kTrackBytes * (n.owner >> 8) : kLoneTrack;
    g.put_half(record + kTrLeft, n.track_left);
    g.put_half(record + kTrRight, n.track_right);
}

struct ToneCase {
    const char* what;
    ToneNote note;
    Pair written;
};

// The note's volume from the bank master, note, program and tone volumes, the owner's track
// pair (not for owner 33), the three pans, the mono fold and the square law, with the
// descriptions' own results.
TEST(NoteVoiceStart, VolumesAndPans)
{
    constexpr u16 kSeq2Track1 = (1 << 8) | 2;
    ToneNote full;
    ToneNote soft;
    soft.volume = 100;
    ToneNote left_lean;
    left_lean.tone_pan = 32;
    ToneNote left_lean_mono = left_lean;
    left_lean_mono.mono = true;
    ToneNote tracked;
    tracked.owner = kSeq2Track1;
    tracked.track_right = 64;
    ToneNote no_track_volumes;
    no_track_volumes.track_left = no_track_volumes.track_right = 0;
    ToneNote right_mute;
    right_mute.tone_pan = 0;
    right_mute.prog_pan = 100;
    ToneNote right_mute_mono = right_mute;
    right_mute_mono.mono = true;
    ToneNote left_mute;
    left_mute.tone_pan = 127;
    left_mute.pan = 10;
    ToneNote wide_pan;
    wide_pan.pan = 200;
    ToneNote prog_right;
    prog_right.prog_pan = 40;
    prog_right.pan = 90;
    const u32 wide_left = (16383u * static_cast<u32>(127 - 200)) / 63;
    const ToneCase cases[] = {
        {"all full, centred, no track", full, {0x3FFF, 0x3FFF}},
        {"note volume 100", soft, {10157, 10157}},
        {"tone pan 32", left_lean, {16383, 4226}},
        {"tone pan 32, mono", left_lean_mono, {16383, 16383}},
        {"sequence 2 track 1 at 127 and 64", tracked, {16383, 4160}},
        {"owner 33: the track volumes play no part", no_track_volumes, {0x3FFF, 0x3FFF}},
        {"tone pan 0: the right side silent", right_mute, pan_mono_square({16383, 16383}, {0, 100, 64}, false, true)},
        {"tone pan 0, mono: the other side's value", right_mute_mono,
         pan_mono_square({16383, 16383}, {0, 100, 64}, true, true)},
        {"tone pan 127: the left side silent", left_mute, {0, 16383 * 10 / 63 * (16383 * 10 / 63) / 16383}},
        {"a pan above 127 wraps, stored as 16 bits", wide_pan, {(wide_left * wide_left / 16383) & 0xFFFF, 0x3FFF}},
        {"program pan 40 quietens the right, pan 90 the left", prog_right,
         pan_mono_square({16383, 16383}, {64, 40, 90}, false, true)},
    };
    GameMachine g;
    sound::lay_voices(g);
    lay_selection(g, 0);
    constexpr u32 kVoice = 6;
    for (const ToneCase& c : cases) {
        SCOPED_TRACE(c.what);
        lay_tone_note(g, c.note, kVoice);
        g.m.fill(kVoiceRegShadow, kSpuVoiceBytes * kSoundVoices, 0);
        ASSERT_EQ(g.call(kNoteVoiceStart, {0, 0x12345}), End::Returned);
        EXPECT_EQ((Pair{g.half(shadow_of(kVoice) + kShVolLeft), g.half(shadow_of(kVoice) + kShVolRight)}), c.written);
        EXPECT_EQ(g.half(shadow_of(kVoice) + kShPitch), 0x2345);
        EXPECT_EQ(g.r[29], kStack);
    }
}

struct KeyCase {
    const char* what;
    u32 voice;
    u8 mode;
    u32 reverb_before[2], key_on_before[2], key_off_before[2];
    u32 reverb_after[2], key_on_after[2], key_off_after[2];
};

// The voice's entry keyed on with its pitch and dirty bits 0x07; its reverb bit from the
// tone's mode, set or cleared, the other voices' bits kept; its key-on queued, and every
// pending key-off of a voice with a key-on pending withdrawn.
TEST(NoteVoiceStart, EntryReverbAndKeyOn)
{
    const KeyCase cases[] = {
        {"voice 3, reverb on", 3, kToneModeReverb, {0x0001, 0x00}, {0, 0}, {0, 0}, {0x0009, 0x00}, {0x0008, 0}, {0, 0}},
        {"voice 3, reverb cleared", 3, 0x03, {0xFFFF, 0xFF}, {0, 0}, {0, 0}, {0xFFF7, 0xFF}, {0x0008, 0}, {0, 0}},
        {"voice 17, reverb on", 17, 0x0C, {0, 0x01}, {0, 0}, {0, 0}, {0, 0x03}, {0, 0x02}, {0, 0}},
        {"voice 23, reverb cleared", 23, 0, {0x00FF, 0xFF}, {0, 0}, {0, 0}, {0x00FF, 0x7F}, {0, 0x80}, {0, 0}},
        {"pending key-offs withdrawn", 4, 0, {0, 0}, {0x0021, 0x04}, {0x0033, 0x0C}, {0, 0}, {0x0031, 0x04},
         {0x0002, 0x08}},
        {"its own key-off withdrawn", 20, 0, {0, 0}, {0, 0}, {0x0001, 0x10}, {0, 0}, {0, 0x10}, {0x0001, 0}},
    };
    GameMachine g;
    sound::lay_voices(g);
    lay_selection(g, 0);
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        ToneNote n;
        n.mode = c.mode;
        lay_tone_note(g, n, c.voice);
        g.put_word(kReverbOnLow, c.reverb_before[0]);
        g.put_word(kReverbOnHigh, c.reverb_before[1]);
        g.put_word(kKeyOnLow, c.key_on_before[0]);
        g.put_word(kKeyOnHigh, c.key_on_before[1]);
        g.put_word(kKeyOffLow, c.key_off_before[0]);
        g.put_word(kKeyOffHigh, c.key_off_before[1]);
        g.m.fill(kVoiceDirty, kSoundVoices, 0x10);
        g.m.fill(kVoiceTable, kVoiceEntryBytes * kSoundVoices, 0);
        ASSERT_EQ(g.call(kNoteVoiceStart, {0, 0x1A2B}), End::Returned);
        EXPECT_EQ(g.word(kReverbOnLow), c.reverb_after[0]);
        EXPECT_EQ(g.word(kReverbOnHigh), c.reverb_after[1]);
        EXPECT_EQ(g.word(kKeyOnLow), c.key_on_after[0]);
        EXPECT_EQ(g.word(kKeyOnHigh), c.key_on_after[1]);
        EXPECT_EQ(g.word(kKeyOffLow), c.key_off_after[0]);
        EXPECT_EQ(g.word(kKeyOffHigh), c.key_off_after[1]);
        for (u32 v = 0; v < kSoundVoices; ++v) {
            EXPECT_EQ(byte_at(g, kVoiceDirty + v), v == c.voice ? 0x17 : 0x10) << v;
            EXPECT_EQ(g.half(entry_of(v) + kVePitch), v == c.voice ? 0x1A2B : 0) << v;
            EXPECT_EQ(byte_at(g, entry_of(v) + kVeState), v == c.voice ? kVoiceKeyedOn : kVoiceFree) << v;
        }
    }
}

// ---- Noise voices ----

struct NoiseCase {
    const char* what;
    ToneNote note;  // the master and note volumes play no part
    u8 key, centre;
    u32 voice;
    u16 control_before, control_after;
    Pair written;
};

// Volumes from the owner's track (read for owner 33 too), program and tone volumes, the pans
// and the mono fold, without the square law; the noise clock from note - centre modulo 64
// in the control register; pitch 10, state 2; the reverb bit; the key-on; and the
// noise-enable registers holding this voice alone; the device writes in order.
TEST(NoiseNoteStart, VolumesClockAndSpuWrites)
{
    constexpr u16 kSeq2Track1 = (1 << 8) | 2;
    ToneNote full;
    full.master = 0;
    full.volume = 0;
    ToneNote right_half = full;
    right_half.owner = kSeq2Track1;
    right_half.track_right = 64;
    ToneNote quieter = full;
    quieter.prog_volume = 100;
    quieter.tone_volume = 90;
    ToneNote lone_track = full;  // owner 33's word 33 record
    lone_track.track_left = 100;
    ToneNote panned = full;
    panned.tone_pan = 32;
    panned.mono = true;
    panned.mode = kToneModeReverb;
    ToneNote right_pans = full;
    right_pans.prog_pan = 20;
    right_pans.pan = 40;
    const NoiseCase cases[] = {
        {"all full: the note's centre gives clock 0", full, 60, 60, 4, 0xFFFF, 0xC0FF, {16383, 16383}},
        {"right track volume 64: no square law", right_half, 70, 60, 4, 0xC0FF, 0xCAFF, {16383, 8256}},
        {"program 100, tone 90", quieter, 50, 60, 18, 0x8000, 0xB600, {9141, 9141}},
        {"owner 33 reads word 33's record", lone_track, 60, 60, 0, 0x0000, 0x0000,
         {129u * 100 * 127 / 127 * 127 / 127, 16383}},
        {"tone pan 32, mono", panned, 61, 60, 23, 0x1234, 0x0134, pan_mono_square({16383, 16383}, {32, 64, 64}, true, false)},
        {"program pan 20 and pan 40: the right twice", right_pans, 60, 60, 4, 0xFFFF, 0xC0FF,
         pan_mono_square({16383, 16383}, {64, 20, 40}, false, false)},
    };
    GameMachine g;
    sound::lay_voices(g);
    for (const NoiseCase& c : cases) {
        SCOPED_TRACE(c.what);
        lay_tone_note(g, c.note, c.voice);
        put_byte(g, kNpNote, c.key);
        put_byte(g, kNpCenter, c.centre);
        g.put_word(kReverbOnLow, 0);
        g.put_word(kReverbOnHigh, 0);
        g.m.fill(kVoiceDirty, kSoundVoices, 0);
        spu_write(kSpuConsoleBase + kSpuControlReg, c.control_before);
        g.forget_calls();
        ASSERT_EQ(g.call(kNoiseNoteStart, {0x300 | c.voice}), End::Returned);
        const u32 lo = c.voice < 16 ? 1u << c.voice : 0, hi = c.voice < 16 ? 0 : 1u << (c.voice - 16);
        EXPECT_EQ(physical_writes(g), (std::vector<DeviceWrite>{spu_write16(kSpuControlReg, c.control_after),
                                                                spu_write16(kSpuNoiseLow, lo),
                                                                spu_write16(kSpuNoiseHigh, hi)}));
        EXPECT_EQ((Pair{g.half(shadow_of(c.voice) + kShVolLeft), g.half(shadow_of(c.voice) + kShVolRight)}), c.written);
        EXPECT_EQ(byte_at(g, kVoiceDirty + c.voice), kDirtyVolume);
        EXPECT_EQ(g.half(entry_of(c.voice) + kVePitch), 10u);
        EXPECT_EQ(byte_at(g, entry_of(c.voice) + kVeState), kVoiceNoise);
        EXPECT_EQ(g.word(kReverbOnLow), (c.note.mode & kToneModeReverb) ? lo : 0);
        EXPECT_EQ(g.word(kReverbOnHigh), (c.note.mode & kToneModeReverb) ? hi : 0);
        EXPECT_EQ(g.word(kKeyOnLow) & lo, lo);
        EXPECT_EQ(g.word(kKeyOnHigh) & hi, hi);
        EXPECT_EQ(g.r[29], kStack);
    }
    spu_write(kSpuConsoleBase + kSpuControlReg, kSpuControlOn);
}

struct DowngradeCase {
    const char* what;
    u32 count;
    u8 before, after;  // every other voice's state
};

// Both noise starts keep bit 0 of every other voice's state below the count (the old noise
// voice becomes free, a keyed-on or odd state stays 1) and make theirs 2; the direct start
// stores its volumes' low 16 bits and age 0, and leaves the clock and the reverb bits.
TEST(NoiseVoiceStart, DowngradeAndDirectVolumes)
{
    const DowngradeCase cases[] = {
        {"the old noise voice freed", 24, 2, 0}, {"keyed-on voices stay", 24, 1, 1}, {"state 3 keeps 1", 24, 3, 1},
        {"state 6 becomes 0", 24, 6, 0},          {"count 0: nothing downgraded", 0, 2, 2},
    };
    constexpr u32 kVoice = 8;  // its reverb bit set in 0x5555
    for (u32 entry : {kNoiseNoteStart, kNoiseVoiceStart}) {
        GameMachine g;
        sound::lay_voices(g);
        ToneNote n;
        for (const DowngradeCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (entry == kNoiseVoiceStart ? " (direct)" : " (note)"));
            lay_tone_note(g, n, kVoice);
            for (u32 v = 0; v < kSoundVoices; ++v) {
                put_byte(g, entry_of(v) + kVeState, c.before);
                g.put_half(entry_of(v) + kVeAge, 77);
            }
            put_byte(g, kVoiceCount, static_cast<u8>(c.count));
            g.put_word(kReverbOnLow, 0x5555);
            spu_write(kSpuConsoleBase + kSpuControlReg, 0xC000);
            g.forget_calls();
            ASSERT_EQ(g.call(entry, {kVoice, 0x12345, 0xFEDCBA}), End::Returned);
            for (u32 v = 0; v < kSoundVoices; ++v)
                EXPECT_EQ(byte_at(g, entry_of(v) + kVeState), v == kVoice ? kVoiceNoise : v < c.count ? c.after : c.before) << v;
            if (entry == kNoiseVoiceStart) {
                EXPECT_EQ(g.half(shadow_of(kVoice) + kShVolLeft), 0x2345);
                EXPECT_EQ(g.half(shadow_of(kVoice) + kShVolRight), 0xDCBA);
                EXPECT_EQ(g.half(entry_of(kVoice) + kVeAge), 0);
                EXPECT_EQ(g.word(kReverbOnLow), 0x5555u);
                EXPECT_EQ(physical_writes(g), (std::vector<DeviceWrite>{spu_write16(kSpuNoiseLow, 1u << kVoice),
                                                                        spu_write16(kSpuNoiseHigh, 0)}));
            } else {
                EXPECT_EQ(g.half(entry_of(kVoice) + kVeAge), 77);
                EXPECT_EQ(g.word(kReverbOnLow), 0x5555u & ~(1u << kVoice));
            }
            EXPECT_EQ(g.half(entry_of(kVoice) + kVePitch), 10u);
        }
    }
    spu_write(kSpuConsoleBase + kSpuControlReg, kSpuControlOn);
}

// With no voices to downgrade the direct noise start runs its entry, the stores, the loop's
// head and the key-on and noise masks: its instructions less its eight loads (the dirty byte,
// the count, the four mask words and the register block's address twice).
TEST(NoiseVoiceStart, NoVoicesCostsItsBlocks)
{
    GameMachine g;
    sound::lay_voices(g, 0);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kNoiseVoiceStart, {5, 0x100, 0x200}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kNoiseVoiceStart, 0x800C9E3C}, {0x800C9E60, 0x800C9EB0}}) - 8);
}

// The downgrade loop of both noise starts in guest cycles, loads untimed, against the same
// start with no voices: each voice below the count is one pass of the loop's head (the
// count's load) and its body (the state's load), the head's last test left out.
TEST(NoiseVoiceStart, DowngradePassesCostTheirBlocks)
{
    struct Case {
        u32 entry;
        u32 head, body, after;
    } const cases[] = {{kNoiseNoteStart, 0x800C9C54, 0x800C9C60, 0x800C9C84},
                       {kNoiseVoiceStart, 0x800C9E30, 0x800C9E3C, 0x800C9E60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        GameMachine g;
        sound::lay_voices(g);
        g.time_loads(false);
        lay_tone_note(g, ToneNote{}, 4);
        const auto cycles_of = [&](u32 count) {
            for (int warm = 0; warm < 2; ++warm) {
                for (u32 v = 0; v < kSoundVoices; ++v)
                    put_byte(g, entry_of(v) + kVeState, 3);
                put_byte(g, kVoiceCount, static_cast<u8>(count));
                EXPECT_EQ(g.call(c.entry, {4, 0x100, 0x200}), End::Returned);
            }
            return g.cycles();
        };
        const u64 none = cycles_of(0);
        const u64 pass = instructions_of({{c.head, c.body}, {c.body, c.after}}) - 2;
        for (u32 count : {1u, 3u, 24u}) {
            SCOPED_TRACE(count);
            EXPECT_EQ(cycles_of(count) - none, count * pass);
            for (u32 v = 0; v < kSoundVoices; ++v)
                EXPECT_EQ(byte_at(g, entry_of(v) + kVeState), v == 4 ? kVoiceNoise : v < count ? 1 : 3) << v;
        }
    }
    spu_write(kSpuConsoleBase + kSpuControlReg, kSpuControlOn);
}

// ---- Volume refresh ----

// Programs 0-4, each with two tones; every volume and pan its own, so that a record read
// from the wrong place shows.
constexpr u8 kProgVolume[] = {127, 120, 110, 100, 90};
constexpr u8 kProgPan[] = {64, 50, 32, 70, 100};
constexpr u8 kToneVolume[] = {127, 120, 113, 106, 99, 92, 85, 78, 71, 64};
constexpr u8 kTonePan[] = {64, 20, 90, 64, 110, 10, 64, 80, 45, 100};

BankHeader refresh_bank()
{
    BankHeader h;
    for (u32 p = 0; p < 5; ++p) {
        BankProgram program;
        program.volume = kProgVolume[p];
        program.pan = kProgPan[p];
        for (u32 t = 0; t < 2; ++t) {
            BankTone tone;
            tone.volume = kToneVolume[2 * p + t];
            tone.pan = kTonePan[2 * p + t];
            program.tones.push_back(tone);
        }
        h.programs.push_back(program);
    }
    h.sizes = {0x10};
    return h;
}

struct HeldVoice {
    u32 voice;
    u16 owner, bank, program, tone, block, velocity;
};

struct RefreshCase {
    const char* what;
    u32 key, bank, program, volume, pan;
    bool mono;
    std::vector<HeldVoice> voices;
    u32 count;
    std::vector<u32> set;  // the voices given new volumes
};

// Every voice of the key, bank and program gets its volumes afresh (velocity x channel
// volume, bank master, program and tone volumes, the track pair, the tone, program and
// channel pans, the mono fold, the square law) and dirty bits 0x03; the others keep theirs.
TEST(VoiceVolumeRefresh, TheTracksVoicesOfAProgram)
{
    constexpr u16 kKey = (1 << 8) | 2;  // sequence 2, track 1
    constexpr u16 kTrackLeft = 127, kTrackRight = 100;
    const RefreshCase cases[] = {
        {"one voice, channel pan 32", kKey, 3, 0, 127, 32, false, {{5, kKey, 3, 0, 0, 0, 100}}, 1, {5}},
        {"two voices held, one of another program", kKey, 3, 1, 90, 64, false,
         {{2, kKey, 3, 1, 0, 1, 127}, {7, kKey, 3, 1, 1, 1, 64}, {8, kKey, 3, 2, 0, 2, 127}}, 2, {2, 7}},
        {"another track, bank or program: none", kKey, 3, 1, 90, 64, false,
         {{2, kKey + 1, 3, 1, 0, 1, 127}, {3, kKey, 4, 1, 0, 1, 127}, {4, kKey, 3, 0, 0, 1, 127}}, 0, {}},
        {"program 3, block 2, tone 1: records 49, 1, 3 and 2", kKey, 3, 3, 127, 64, false,
         {{10, kKey, 3, 3, 1, 2, 120}}, 1, {10}},
        {"tone pan 20 and mono", kKey, 3, 0, 127, 64, true, {{0, kKey, 3, 0, 1, 0, 127}}, 1, {0}},
        {"channel volume 0", kKey, 3, 4, 0, 64, false, {{23, kKey, 3, 4, 1, 4, 127}}, 1, {23}},
        {"a refused bank", kKey, 16, 0, 127, 64, false, {{5, kKey, 16, 0, 0, 0, 127}}, 0, {}},
    };
    GameMachine g;
    sound::lay_spu_layer(g);
    sound::lay_fresh_block_table(g);
    g.m.fill(kBankState, kBankSlots, 0);
    ASSERT_EQ(sound::load_bank(g, 3, kBank, refresh_bank(), 0x2000), 3u);
    g.put_word(kSeqTable + 4 * 2, kTracks);
    g.put_half(kTracks + kTrackBytes + kTrLeft, kTrackLeft);
    g.put_half(kTracks + kTrackBytes + kTrRight, kTrackRight);
    for (const RefreshCase& c : cases) {
        SCOPED_TRACE(c.what);
        sound::lay_voices(g);
        g.m.fill(kVoiceRegShadow, kSpuVoiceBytes * kSoundVoices, 0x77);
        g.m.fill(kVoiceDirty, kSoundVoices, 0x40);
        g.put_half(kSoundMonoFlag, c.mono ? 1 : 0);
        g.put_half(kNpOwner, 0);
        for (const HeldVoice& h : c.voices) {
            g.put_half(entry_of(h.voice) + kVeOwner, h.owner);
            g.put_half(entry_of(h.voice) + kVeBank, h.bank);
            g.put_half(entry_of(h.voice) + kVeProgram, h.program);
            g.put_half(entry_of(h.voice) + kVeTone, h.tone);
            g.put_half(entry_of(h.voice) + kVeToneBlock, h.block);
            g.put_half(entry_of(h.voice) + kVeVelocity, h.velocity);
        }
        ASSERT_EQ(g.call(kVoiceVolumes, {0xAB0000 | c.key, 0x10000 | c.bank, 0x20000 | c.program, 0x30000 | c.volume},
                         {0xFF00 | c.pan}),
                  End::Returned);
        EXPECT_EQ(g.r[kV0], c.count);
        EXPECT_EQ(g.half(kNpOwner), c.key);
        for (u32 v = 0; v < kSoundVoices; ++v) {
            const HeldVoice* held = nullptr;
            for (const HeldVoice& h : c.voices)
                if (h.voice == v)
                    held = &h;
            const bool set = std::find(c.set.begin(), c.set.end(), v) != c.set.end();
            Pair expected{0x7777, 0x7777};
            if (set) {
                const u32 n = held->velocity * c.volume / 127;
                const u32 b = 127 * 16383 * n / 16129;
                const u32 vol = kToneVolume[2 * c.program + held->tone] * (kProgVolume[c.program] * b) / 16129;
                expected = pan_mono_square({kTrackLeft * vol / 127, kTrackRight * vol / 127},
                                           {kTonePan[held->tone], kProgPan[held->block], c.pan}, c.mono, true);
            }
            EXPECT_EQ((Pair{g.half(shadow_of(v) + kShVolLeft), g.half(shadow_of(v) + kShVolRight)}), expected) << v;
            EXPECT_EQ(byte_at(g, kVoiceDirty + v), set ? 0x43 : 0x40) << v;
        }
    }
}

// The voice scan in guest cycles, loads untimed, the selection stood in (at no cost, result
// 0): a voice of another track is one pass of the owner's test (one load) and the step (the
// count's load, re-read); one of another program also runs the program's test (one load
// more), one of another bank the bank's (one more). 24 voices cost their 23 passes more than
// one voice of another track; none is given volumes.
TEST(VoiceVolumeRefresh, TheScansPassesCostTheirTests)
{
    constexpr u16 kKey = (1 << 8) | 2;
    constexpr u32 kOwnerTest = 0x800CC8F4, kProgramTest = 0x800CC90C, kBankTest = 0x800CC918,
                  kVoiceSet = 0x800CC924, kStep = 0x800CCBA4, kEnd = 0x800CCBB8;
    GameMachine g;
    sound::lay_voices(g);
    g.record_calls(kBankProgSelect);
    g.time_loads(false);
    g.put_word(kSeqTable + 4 * 2, kTracks);
    g.m.fill(kVoiceDirty, kSoundVoices, 0x40);
    for (u32 v = 0; v < kSoundVoices; ++v) {
        g.put_half(entry_of(v) + kVeOwner, v % 3 == 0 ? kKey + 1 : kKey);
        g.put_half(entry_of(v) + kVeProgram, v % 3 == 1 ? 2 : 1);
        g.put_half(entry_of(v) + kVeBank, v % 3 == 2 ? 4 : 3);
    }
    const auto cycles_of = [&](u32 count) {
        put_byte(g, kVoiceCount, static_cast<u8>(count));
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            EXPECT_EQ(g.call(kVoiceVolumes, {kKey, 3, 1, 127}, {64}), End::Returned);
        }
        EXPECT_EQ(g.r[kV0], 0u);
        EXPECT_EQ(g.calls_of(kBankProgSelect).size(), 1u);
        return g.cycles();
    };
    const u64 one = cycles_of(1);
    u64 passes = 0;
    for (u32 v = 1; v < kSoundVoices; ++v) {
        const u32 tests_end = v % 3 == 0 ? kProgramTest : v % 3 == 1 ? kBankTest : kVoiceSet;
        passes += instructions_of({{kOwnerTest, tests_end}, {kStep, kEnd}}) - (2 + v % 3);
    }
    EXPECT_EQ(cycles_of(kSoundVoices) - one, passes);
    for (u32 v = 0; v < kSoundVoices; ++v)
        EXPECT_EQ(byte_at(g, kVoiceDirty + v), 0x40) << v;
}

// The description's worked example, with its numbers: velocity 100 on a full channel, full
// bank, program and tone, a full track pair, centred tone and program, channel pan 32.
TEST(VoiceVolumeRefresh, TheWorkedExample)
{
    GameMachine g;
    sound::lay_spu_layer(g);
    sound::lay_fresh_block_table(g);
    g.m.fill(kBankState, kBankSlots, 0);
    ASSERT_EQ(sound::load_bank(g, 3, kBank, refresh_bank(), 0x2000), 3u);
    sound::lay_voices(g);
    g.put_word(kSeqTable + 4 * 2, kTracks);
    g.put_half(kTracks + kTrackBytes + kTrLeft, 127);
    g.put_half(kTracks + kTrackBytes + kTrRight, 127);
    g.put_half(kSoundMonoFlag, 0);
    g.put_half(entry_of(1) + kVeOwner, 0x102);
    g.put_half(entry_of(1) + kVeBank, 3);
    g.put_half(entry_of(1) + kVeVelocity, 100);
    g.put_half(entry_of(1) + kVeTone, 0);
    ASSERT_EQ(g.call(kVoiceVolumes, {0x102, 3, 0, 127}, {32}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u);
    EXPECT_EQ(g.half(shadow_of(1) + kShVolLeft), 10157);
    EXPECT_EQ(g.half(shadow_of(1) + kShVolRight), 2620);
}

// Interrupted on its return from the selection, the refresh sets what it sets without.
TEST(VoiceVolumeRefresh, ResumedAfterTheSelection)
{
    GameMachine g;
    sound::lay_spu_layer(g);
    sound::lay_fresh_block_table(g);
    g.m.fill(kBankState, kBankSlots, 0);
    ASSERT_EQ(sound::load_bank(g, 3, kBank, refresh_bank(), 0x2000), 3u);
    g.put_word(kSeqTable + 4 * 2, kTracks);
    const auto run = [&](size_t) {
        sound::lay_voices(g);
        g.put_half(entry_of(4) + kVeOwner, 0x102);
        g.put_half(entry_of(4) + kVeBank, 3);
        g.put_half(entry_of(4) + kVeProgram, 2);
        g.put_half(entry_of(4) + kVeVelocity, 90);
        g.put_half(entry_of(4) + kVeTone, 0);
        const End end = g.call(kVoiceVolumes, {0x102, 3, 2, 100}, {40});
        return std::to_string(static_cast<int>(end)) + std::to_string(g.r[kV0]) +
               g.bytes(kVoiceRegShadow, kSpuVoiceBytes * kSoundVoices) + g.bytes(kVoiceDirty, kSoundVoices);
    };
    EXPECT_EQ(check_resumes(g, {0x800CC8B8}, 1, run), std::vector<u32>{});
}

// ---- Voice numbers past the table ----

struct RefusalCase {
    const char* what;
    u32 entry;
    u32 voice;       // in the note parameters, or a0
    bool in_params;  // the voice from the note parameters (else a0)
};

// Ours: a voice number of 24 or more would put a routine's stores past the voice tables into
// the library's other records, so the routine writes nothing at all (and no SPU register);
// its callers drop a tone whose pick fails, so the game never asks for one.
TEST(VoiceNotes, VoiceNumbersPastTheTableWriteNothing)
{
    const RefusalCase cases[] = {
        {"sample start and envelope, voice 24", kNoteSampleEnvelope, 24, true},
        {"sample start and envelope, voice -1", kNoteSampleEnvelope, 0xFFFF, true},
        {"tone voice start, voice 24", kNoteVoiceStart, 24, true},
        {"tone voice start, voice 0x7FFF", kNoteVoiceStart, 0x7FFF, true},
        {"noise note, voice 24", kNoiseNoteStart, 24, false},
        {"noise note, voice 255", kNoiseNoteStart, 0x1FF, false},
        {"direct noise voice, voice 40", kNoiseVoiceStart, 40, false},
    };
    GameMachine g;
    sound::lay_voices(g);
    lay_selection(g, 0);
    lay_tone_note(g, ToneNote{}, 0);
    constexpr u32 kFrom = 0x800F0500, kTo = 0x800F5480;  // the voice tables and the masks about them
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        g.put_half(kNpVoice, static_cast<u16>(c.in_params ? c.voice : 3));
        const std::string before = g.bytes(kFrom, kTo - kFrom);
        const std::string masks = g.bytes(kKeyOffLow, 8);
        g.forget_calls();
        ASSERT_EQ(g.call(c.entry, {c.in_params ? 0 : c.voice, 0x1234, 0x4321}), End::Returned);
        EXPECT_EQ(g.bytes(kFrom, kTo - kFrom), before);
        EXPECT_EQ(g.bytes(kKeyOffLow, 8), masks);
        EXPECT_EQ(physical_writes(g), std::vector<DeviceWrite>{});
        EXPECT_EQ(g.r[29], kStack);
    }
}

// ---- A bank from its file to the voices ----

// A bank file of the tests' making (two tones of program 0 on two ADPCM samples of the tests'
// coder) loaded in one call: the header opened with its body's block from the allocator and
// the body moved into SPU RAM by the SPU layer's DMA, byte for byte. Then 26 notes, each set
// up in the note parameters as a note-on does and run through the pick, the sample start
// and envelope, the pitch and the voice start: the first 24 take the free voices in turn,
// then every voice sounds (level 0x7FFF, one priority) and the oldest is taken again. Each
// voice's register shadow, what the flush sends to the SPU, against the table worked out
// here: the sample's start in SPU RAM, its envelope words, the note's pitch and volumes.
TEST(VoiceNotes, ABankFromItsFileToTheVoices)
{
    constexpr u32 kFile = 0x80130000;
    const std::string sample1 = adpcm::encode(adpcm::sine(4 * adpcm::kBlockSamples, 28, 12000));
    const std::string sample2 = adpcm::encode(adpcm::sine(8 * adpcm::kBlockSamples, 50, 20000), true);
    ASSERT_EQ(sample1.size(), 64u);
    ASSERT_EQ(sample2.size(), 128u);
    BankHeader h;
    BankProgram program;
    for (u32 t = 0; t < 2; ++t) {
        BankTone tone;
        tone.priority = 40;
        tone.pan = t == 0 ? 64 : 32;
        tone.sample = static_cast<u16>(1 + t);
        tone.env1 = static_cast<u16>(0x80FF - t);
        tone.env2 = static_cast<u16>(0x1FC0 + t);
        program.tones.push_back(tone);
    }
    h.programs.push_back(program);
    h.last_sample = 2;
    h.sizes = {0, static_cast<u16>(sample1.size() / 8), static_cast<u16>(sample2.size() / 8)};
    const std::string body = sample1 + sample2;
    const u32 body_bytes = static_cast<u32>(body.size());

    GameMachine g;
    ASSERT_EQ(g.call(kSpuHardwareSetUp, {1}), End::Returned);
    sound::lay_spu_layer(g);
    sound::lay_fresh_block_table(g);
    sound::lay_voices(g);
    g.m.fill(kBankState, kBankSlots, 0);
    g.put_bytes(kFile, bank_header_bytes(h) + body);
    std::memset(spu_get_ram() + kSpuRamFirstBlock, 0, 512);
    ASSERT_EQ(g.call(kBankLoad, {kFile}), End::Returned);
    ASSERT_EQ(g.r[kV0], 0u);
    psx_advance_cycles(100000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(spu_get_ram()) + kSpuRamFirstBlock, body.size() + 16),
              body + std::string(16, '\0'));
    const std::vector<SpuBlock> blocks = sound::block_table(g, 2);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].word, kSpuRamFirstBlock);
    EXPECT_EQ(blocks[0].size, body_bytes);
    EXPECT_EQ(blocks[1].word, kSpuBlockTerminatorBit | (kSpuRamFirstBlock + body_bytes));
    EXPECT_EQ(blocks[1].size, game::kSpuRamBytes - kSpuRamFirstBlock - body_bytes);
    g.put_word(kSpuTransferDone, 1);

    ASSERT_EQ(g.call(kBankProgSelect, {0, 0}), End::Returned);
    ASSERT_EQ(g.r[kV0], 0u);
    const u16 starts[] = {kSpuRamFirstBlock / 8, static_cast<u16>((kSpuRamFirstBlock + sample1.size()) / 8)};
    const std::vector<u16> pitches = pitch_table_values();
    g.put_half(kSoundMonoFlag, 0);
    g.put_half(kVoiceEnvelopeOffset, 2);
    for (u32 i = 0; i < kSoundVoices + 2; ++i) {
        SCOPED_TRACE(testing::Message() << "note " << i);
        const u32 t = i % 2;
        const BankTone& tone = h.programs[0].tones[t];
        const u8 note = static_cast<u8>(60 + i);
        // What a note-on copies into the note parameters.
        put_byte(g, kNpNote, note);
        put_byte(g, kNpVolume, 127);
        put_byte(g, kNpPan, 64);
        put_byte(g, kNpProgVolume, program.volume);
        put_byte(g, kNpProgPan, program.pan);
        put_byte(g, kNpTone, static_cast<u8>(t));
        put_byte(g, kNpToneVolume, tone.volume);
        put_byte(g, kNpTonePan, tone.pan);
        put_byte(g, kNpPriority, tone.priority);
        put_byte(g, kNpCenter, tone.center);
        put_byte(g, kNpFineTune, tone.fine);
        put_byte(g, kNpMode, tone.mode);
        g.put_half(kNpOwner, kNoTrackOwner);
        g.put_half(kNpSample, tone.sample);
        ASSERT_EQ(g.call(kNoteVoicePick), End::Returned);
        const u32 v = g.r[kV0];
        EXPECT_EQ(v, i % kSoundVoices) << "the free voices in turn, then the oldest";
        g.put_half(kNpVoice, static_cast<u16>(v));
        ASSERT_EQ(g.call(kNoteSampleEnvelope), End::Returned);
        ASSERT_EQ(g.call(kNotePitch), End::Returned);
        const u32 pitch = g.r[kV0];
        ASSERT_EQ(g.call(kNoteVoiceStart, {0, pitch}), End::Returned);

        const u32 n = note + 60u - tone.center;
        const u32 expected_pitch = (u32{pitches[16 * (n % 12)]} << (n / 12 - 5)) & 0xFFFF;
        const Pair volumes = t == 0 ? Pair{0x3FFF, 0x3FFF} : Pair{16383, 4226};
        const u16 env2 = static_cast<u16>(tone.env2 + 2);
        const u16 expected[6] = {static_cast<u16>(volumes.left), static_cast<u16>(volumes.right),
                                 static_cast<u16>(expected_pitch), starts[t], tone.env1, env2};
        for (u32 w = 0; w < 6; ++w)
            EXPECT_EQ(g.half(shadow_of(v) + 2 * w), expected[w]) << "shadow halfword " << w;
        EXPECT_EQ(byte_at(g, entry_of(v) + kVeState), kVoiceKeyedOn);
        EXPECT_EQ(g.half(entry_of(v) + kVeEnvLevel), kEnvelopeSounding);
        EXPECT_EQ(g.half(entry_of(v) + kVeAge), 0);
    }
    EXPECT_EQ(g.word(kKeyOnLow), 0xFFFFu);
    EXPECT_EQ(g.word(kKeyOnHigh), 0xFFu);
}

} // namespace
