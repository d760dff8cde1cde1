// The releases of sounding voices: by owner, bank, program and note (layered tones together,
// an earlier release again, the noise voice by switching noise off for all voices), for a
// note of no track, and by track key; each against the key-off bookkeeping worked out here,
// with the SPU writes only the noise voice makes. Their cost; the resume after the
// wrapper's call.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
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

constexpr u32 kV0 = 2;

u32 entry(u32 v)
{
    return kVoiceTable + kVoiceEntryBytes * v;
}

struct Voice {
    u32 v;
    u16 owner, bank, program, note, sample;
    u8 state;
    bool operator==(const Voice&) const = default;
};

// The voice tables as the releases leave them, in the test's own terms.
struct Tables {
    u16 on_lo, on_hi, off_lo, off_hi;
    std::vector<Voice> voices;  // with pitch 0 where released (checked apart)
    bool operator==(const Tables&) const = default;
};

void key_off(Tables& t, Voice& voice)
{
    voice.state = 0;
    voice.sample = 0;
    if (voice.v < 16)
        t.off_lo = static_cast<u16>(t.off_lo | (1u << voice.v));
    else
        t.off_hi = static_cast<u16>(t.off_hi | (1u << (voice.v - 16)));
    t.on_lo = static_cast<u16>(t.on_lo & ~t.off_lo);
    t.on_hi = static_cast<u16>(t.on_hi & ~t.off_hi);
}

void lay(GameMachine& g, const Tables& t, u32 count)
{
    sound::lay_voices(g, 24);
    put_byte(g, kVoiceCount, static_cast<u8>(count));
    // Owned by no case's owner but those listed.
    for (u32 v = 0; v < kSpuVoices; ++v)
        g.put_half(entry(v) + kVeOwner, 0x7777);
    for (const Voice& voice : t.voices) {
        const u32 e = entry(voice.v);
        g.put_half(e + kVeOwner, voice.owner);
        g.put_half(e + kVeBank, voice.bank);
        g.put_half(e + kVeProgram, voice.program);
        g.put_half(e + kVeNote, voice.note);
        g.put_half(e + kVeSample, voice.sample);
        g.put_half(e + kVePitch, 0x1234);
        put_byte(g, e + kVeState, voice.state);
    }
    g.put_word(kKeyOnLow, t.on_lo);
    g.put_word(kKeyOnHigh, t.on_hi);
    g.put_word(kKeyOffLow, t.off_lo);
    g.put_word(kKeyOffHigh, t.off_hi);
}

Tables read(const GameMachine& g, const Tables& before)
{
    Tables t{g.half(kKeyOnLow), g.half(kKeyOnHigh), g.half(kKeyOffLow), g.half(kKeyOffHigh), {}};
    for (const Voice& voice : before.voices) {
        const u32 e = entry(voice.v);
        t.voices.push_back({voice.v, g.half(e + kVeOwner), g.half(e + kVeBank), g.half(e + kVeProgram),
                            g.half(e + kVeNote), g.half(e + kVeSample), byte_at(g, e + kVeState)});
    }
    return t;
}

const std::vector<DeviceWrite> kNoiseOff = {{kSpuConsoleBase + kSpuNoiseLow, 0, 2},
                                            {kSpuConsoleBase + kSpuNoiseHigh, 0, 2}};

struct MatchCase {
    const char* what;
    u32 count;
    Tables before;
    u32 owner, bank, program, note;
    std::vector<u32> released;  // indices into before.voices, sample voices
    std::vector<u32> noise;     // indices of matching noise voices
    u32 last_voice;             // the note parameters' voice number afterwards
};

TEST(VoiceRelease, ByOwnerBankProgramAndNote)
{
    const Voice layered_a{2, 0x0101, 3, 5, 60, 7, 1}, layered_b{9, 0x0101, 3, 5, 60, 8, 1};
    const MatchCase cases[] = {
        {"two layered tones: both", 24, {0x0205, 0, 0, 0, {layered_a, layered_b}}, 0x0101, 3, 5, 60, {0, 1}, {}, 9},
        {"another owner: not", 24, {0, 0, 0, 0, {layered_a}}, 0x0102, 3, 5, 60, {}, {}, 0xABCD},
        {"another program: not", 24, {0, 0, 0, 0, {layered_a}}, 0x0101, 3, 4, 60, {}, {}, 0xABCD},
        {"another bank: not", 24, {0, 0, 0, 0, {layered_a}}, 0x0101, 2, 5, 60, {}, {}, 0xABCD},
        {"released before, still matching: again", 24, {0, 0, 0x0004, 0, {{2, 0x0101, 3, 5, 60, 0, 0}}}, 0x0101, 3,
         5, 60, {0}, {}, 2},
        {"voice 17: the high half; every pending key-off loses its key-on", 24,
         {0x0028, 0x0012, 0x0008, 0x0010, {{17, 33, 1, 2, 40, 3, 1}}}, 33, 1, 2, 40, {0}, {}, 17},
        {"arguments narrowed to 16 bits", 24, {0, 0, 0, 0, {{4, 0xFFFF, 0xFFFF, 0xFFFF, 61, 3, 1}}}, 0x3FFFF,
         0x1FFFF, 0xFFFFFFFF, 0x1003D, {0}, {}, 4},
        {"note 0x8000 never matches", 24, {0, 0, 0, 0, {{4, 1, 1, 1, 0x8000, 3, 1}}}, 1, 1, 1, 0x8000, {}, {}, 0xABCD},
        {"the noise voice: noise off, no key-off", 24, {0x0040, 0, 0, 0, {{6, 0x0101, 3, 5, 60, 255, 2}}}, 0x0101, 3,
         5, 60, {}, {0}, 0xABCD},
        {"beyond the voice count: not", 8, {0, 0, 0, 0, {{8, 0x0101, 3, 5, 60, 3, 1}}}, 0x0101, 3, 5, 60, {}, {},
         0xABCD},
        {"no voices managed", 0, {0, 0, 0, 0, {layered_a}}, 0x0101, 3, 5, 60, {}, {}, 0xABCD},
    };
    GameMachine g;
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        lay(g, c.before, c.count);
        g.put_half(kNpVoice, 0xABCD);
        g.forget_calls();
        ASSERT_EQ(g.call(kVoiceNoteOff, {c.owner, c.bank, c.program, c.note}), End::Returned);
        Tables expected = c.before;
        for (u32 i : c.released)
            key_off(expected, expected.voices[i]);
        for (u32 i : c.noise)
            expected.voices[i].state = 0;
        EXPECT_EQ(read(g, c.before), expected);
        EXPECT_EQ(g.r[kV0], c.released.size() + c.noise.size());
        EXPECT_EQ(g.half(kNpVoice), c.last_voice);
        for (u32 i = 0; i < c.before.voices.size(); ++i) {
            const bool hit = std::count(c.released.begin(), c.released.end(), i) + std::count(c.noise.begin(), c.noise.end(), i);
            EXPECT_EQ(g.half(entry(c.before.voices[i].v) + kVePitch), hit ? 0 : 0x1234) << "pitch of " << i;
        }
        EXPECT_EQ(g.device_writes(), c.noise.empty() ? std::vector<DeviceWrite>{} : kNoiseOff);
    }
}

// The note of no track: owner 33 with the bank, program and note narrowed.
TEST(VoiceRelease, ANoteOfNoTrack)
{
    GameMachine g;
    const Tables before{0, 0, 0, 0, {{1, 33, 2, 5, 60, 4, 1}, {2, 0x0002, 2, 5, 60, 4, 1}}};
    lay(g, before, 24);
    ASSERT_EQ(g.call(kBankNoteOff, {0x10002, 0x20005, 0x1003C}), End::Returned);
    Tables expected = before;
    key_off(expected, expected.voices[0]);
    EXPECT_EQ(read(g, before), expected);
    EXPECT_EQ(g.r[kV0], 1u);
}

struct KeyOffCase {
    const char* what;
    u32 count, key;
    Tables before;
    std::vector<u32> released;
    u32 last_voice, result;
};

// Every voice of the track, its owner kept; the result the voice count; the whole pending
// key-off withdrawn from the key-on masks.
TEST(VoiceRelease, ByTrackKey)
{
    const KeyOffCase cases[] = {
        {"voices 3 and 18", 24, 0x0102,
         {0x0118, 0x00C4, 0x0010, 0x0040, {{3, 0x0102, 1, 1, 1, 5, 1}, {18, 0x0102, 1, 1, 1, 5, 1}, {4, 0x0103, 1, 1, 1, 5, 1}}},
         {0, 1}, 18, 24},
        {"bits above 16 of the key ignored; a released voice again", 24, 0x10102,
         {0, 0, 0, 0, {{0, 0x0102, 1, 1, 1, 0, 0}}}, {0}, 0, 24},
        {"the reset's owner -1", 20, 0xFFFF, {0, 0, 0, 0, {{19, 0xFFFF, 0, 0, 0, 255, 0}}}, {0}, 19, 20},
        {"no voices: 0 at once", 0, 0x0102, {0, 0, 0, 0, {{3, 0x0102, 1, 1, 1, 5, 1}}}, {}, 0xABCD, 0},
    };
    GameMachine g;
    for (const KeyOffCase& c : cases) {
        SCOPED_TRACE(c.what);
        lay(g, c.before, c.count);
        g.put_half(kNpVoice, 0xABCD);
        ASSERT_EQ(g.call(kVoiceKeyOffOwner, {c.key}), End::Returned);
        Tables expected = c.before;
        for (u32 i : c.released)
            key_off(expected, expected.voices[i]);
        EXPECT_EQ(read(g, c.before), expected);
        EXPECT_EQ(g.half(kNpVoice), c.last_voice);
        EXPECT_EQ(g.r[kV0], c.result);
    }
}

// A release by match with no match over n voices costs the entry, n passes of the note test
// and the end; each pass of the track key-off the same way.
TEST(VoiceRelease, PassesCostTheirBlocks)
{
    GameMachine g;
    lay(g, {}, 24);
    g.time_loads(false);
    const auto cost = [&](u32 routine, u32 count, u32 key) {
        put_byte(g, kVoiceCount, static_cast<u8>(count));
        for (int warm = 0; warm < 2; ++warm)
            EXPECT_EQ(g.call(routine, {key, 1, 1, 99}), End::Returned);
        return g.cycles();
    };
    // Release by match: a pass is the note test and the loop's end (loads: the note, the count).
    const u64 match_pass = instructions_of({{0x800CBE6C, 0x800CBE88}, {0x800CBF40, 0x800CBF54}}) - 2;
    EXPECT_EQ(cost(kVoiceNoteOff, 5, 7) - cost(kVoiceNoteOff, 4, 7), match_pass);
    EXPECT_EQ(cost(kVoiceNoteOff, 1, 7),
              instructions_of({{kVoiceNoteOff, 0x800CBE6C}, {0x800CBF54, 0x800CC034}}) + match_pass - 1);
    // Track key-off, owner 7 on none of the voices (the reset's -1).
    const u64 owner_pass = instructions_of({{0x800CC3F8, 0x800CC414}, {0x800CC474, 0x800CC488}}) - 2;
    EXPECT_EQ(cost(kVoiceKeyOffOwner, 9, 7) - cost(kVoiceKeyOffOwner, 8, 7), owner_pass);
}

// Interrupted at the return from its call, the wrapper still returns the worker's count.
TEST(VoiceRelease, WrapperResumedAfterItsCall)
{
    GameMachine g;
    const Tables before{0, 0, 0, 0, {{1, 33, 2, 5, 60, 4, 1}}};
    const auto run = [&](size_t) {
        lay(g, before, 24);
        const End end = g.call(kBankNoteOff, {2, 5, 60});
        return std::to_string(static_cast<int>(end)) + std::to_string(g.r[kV0]) + g.bytes(kVoiceTable, 52 * 24) +
               g.bytes(kKeyOffLow, 8);
    };
    EXPECT_EQ(check_resumes(g, {0x800CC144}, 1, run), std::vector<u32>{});
}

} // namespace
