// The front layer's test piece played through the whole voice engine: the sound start-up on
// the SPU model, three banks of the tests' bank format (layered tones, ADPCM samples of the
// tests' own encoder) opened and their samples sent to SPU RAM by the SPU layer, the
// sequences opened and played by the sound tick, 60 times a second from root counter 2's
// interrupt through the interrupt manager while the game waits for vertical blanks, the SPU
// rendered in step with the guest clock. The table is the test's own: the plain player works out the voice-engine
// calls each tick from the sequence bytes, and a small model of the voice engine (first free
// voice, releases by owner, bank, program and note, bends by owner, bank and program, the
// flush sending what the calls queued) works out what the flush of the next tick writes to
// the key registers and to each voice's volume, pitch, start and envelope registers. The SPU's output
// must sound wherever a voice is keyed on, be silent once the last voice is released, and is
// written as a WAV into the test's output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/sound/spu.h"
#include "tests/support/test_support.h"
#include "tests/translated_game/adpcm_codec.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/note_selection.h"
#include "tests/translated_game/sequence_piece.h"
#include "tests/translated_game/sound_engine_fixtures.h"
#include "tests/translated_game/sound_fixtures.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/timing_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kBanks[3] = {0x80130000, 0x80134000, 0x80138000};
constexpr u32 kBankSpu = 0x4000;  // the banks' bodies in SPU RAM (all three share one)
constexpr u32 kTickRate = 60;
constexpr u32 kTicks = 4 * kTickRate;
constexpr u32 kQuietTicks = 20;  // played on after the piece's end
constexpr u16 kEnv1 = 0x000F;    // attack linear at the fastest rate, sustain at the top
constexpr u16 kEnv2 = 0x1FC0;    // sustain held, release linear at the fastest rate

// ---- The bank: four programs, the melody's layered (its upper tone quieter, to the left), the
// pad's to the right, the bank's volume below the top ----

BankTone tone(u8 low, u8 high, u8 center, u16 sample, u8 bend_down, u8 bend_up)
{
    BankTone t;
    t.priority = 50;
    t.low = low;
    t.high = high;
    t.center = center;
    t.sample = sample;
    t.bend_down = bend_down;
    t.bend_up = bend_up;
    t.env1 = kEnv1;
    t.env2 = kEnv2;
    return t;
}

BankHeader piece_bank(const std::string& sample1, const std::string& sample2)
{
    BankHeader h;
    h.programs.resize(4);
    h.programs[0].tones = {tone(0, 127, 60, 1, 0, 0)};
    // The melody's program: a second tone from note 64 up, an octave apart, its own bend range.
    h.programs[1].tones = {tone(0, 127, 60, 1, 2, 2), tone(64, 127, 48, 2, 3, 7)};
    h.programs[1].tones[1].pan = 32;
    h.programs[1].tones[1].volume = 100;
    h.programs[2].tones = {tone(0, 127, 60, 2, 2, 2)};
    h.programs[2].pan = 96;
    h.master_volume = 120;
    h.programs[3].tones = {tone(30, 90, 48, 1, 0, 0)};
    h.last_sample = 2;
    h.sizes = {0, static_cast<u16>(sample1.size() / 8), static_cast<u16>(sample2.size() / 8)};
    return h;
}

// ---- The model of the voice engine ----

// What one flush writes: the key registers' values and, per voice, its volume, pitch, start
// and envelope registers (register offset within the voice -> value).
struct Flush {
    std::map<u32, u32> keys;
    std::map<u32, std::map<u32, u32>> voices;
    bool operator==(const Flush&) const = default;
};

std::string describe(const Flush& f)
{
    std::ostringstream out;
    out << std::hex;
    for (const auto& [reg, value] : f.keys)
        out << " " << reg << "=" << value;
    for (const auto& [v, regs] : f.voices) {
        out << " v" << v << ":";
        for (const auto& [reg, value] : regs)
            out << " " << reg << "=" << value;
    }
    return out.str();
}

class VoiceModel {
public:
    VoiceModel(const GameMachine& g, const BankHeader& bank, const std::array<u16, 3>& starts)
        : g_(g), bank_(bank), starts_(starts)
    {
    }

    // The flush at the start of a tick: levels read back before anything is written (a voice
    // keyed on at an earlier flush and not keyed off since is sounding, one keyed off has
    // reached zero at the fastest release), key-ons dropped for voices also keyed off, the
    // dirty registers, then the masks.
    Flush flush()
    {
        for (Voice& v : voices_)
            v.level_zero = !v.sounding;
        key_on_ &= ~key_off_;
        Flush f;
        for (u32 v = 0; v < kSpuVoices; ++v)
            if (!dirty_[v].empty())
                f.voices[v] = dirty_[v];
        f.keys = {{kSpuKeyOffLow, key_off_ & 0xFFFF}, {kSpuKeyOffHigh, key_off_ >> 16},
                  {kSpuKeyOnLow, key_on_ & 0xFFFF},   {kSpuKeyOnHigh, key_on_ >> 16},
                  {kSpuReverbOnLow, 0},               {kSpuReverbOnHigh, 0}};
        for (u32 v = 0; v < kSpuVoices; ++v) {
            if (key_off_ & (1u << v))
                voices_[v].sounding = false;
            if (key_on_ & (1u << v))
                voices_[v].sounding = true;
            dirty_[v].clear();
        }
        key_on_ = key_off_ = 0;
        return f;
    }

    void apply(const VoiceCall& c)
    {
        const std::vector<u32>& a = c.args;
        if (c.routine == kVoiceNoteOn && a[4] != 0)
            note_on(a[0], a[1], a[2], a[3], a[4], a[5]);
        else if (c.routine == kVoiceNoteOn || c.routine == kVoiceNoteOff)
            release_if([&](const Voice& v) { return same(v, a[0], a[1], a[2]) && v.note == a[3]; });
        else if (c.routine == kVoicePitchBend)
            bend(a[0], a[1], a[2], a[3]);
        else if (c.routine == kVoiceKeyOffOwner)
            release_if([&](const Voice& v) { return v.owner == static_cast<i32>(a[0] & 0xFFFF); });
    }

    bool any_sounding() const
    {
        return std::any_of(std::begin(voices_), std::end(voices_), [](const Voice& v) { return v.sounding; });
    }
    u32 most_voices() const { return most_; }

private:
    struct Voice {
        bool busy = false, sounding = false, level_zero = true;
        i32 owner = -1;
        u32 bank = 0, program = 0, note = 0, tone = 0;
    };
    static bool same(const Voice& v, u32 owner, u32 bank, u32 program)
    {
        return v.owner == static_cast<i32>(owner & 0xFFFF) && v.bank == bank && v.program == program;
    }
    // A voice's volume pair: the bank's, the note's (the channel's volume, 127 after the open,
    // times the velocity), the program's and the tone's volumes, the track's sides (127 both),
    // the tone's, the program's and the note's pans, then the square law.
    std::pair<u32, u32> volumes(u32 velocity, u32 pan, const BankProgram& p, const BankTone& t) const
    {
        const u32 note_volume = (127 * velocity / 127) & 0xFF;
        const u32 base = bank_.master_volume * note_volume * 16383 / 16129;
        const u32 vol = base * p.volume * t.volume / 16129;
        u32 left = vol * 127 / 127, right = vol * 127 / 127;
        for (u32 q : {u32{t.pan}, u32{p.pan}, pan & 0xFF}) {
            if (q < 64)
                right = right * q / 63;
            else
                left = left * (127 - q) / 63;
        }
        return {left * left / 16383, right * right / 16383};
    }
    void note_on(u32 owner, u32 bank, u32 program, u32 note, u32 velocity, u32 pan)
    {
        const std::vector<BankTone>& tones = bank_.programs.at(program).tones;
        for (u32 t = 0; t < tones.size(); ++t) {
            if (note < tones[t].low || note > tones[t].high)
                continue;
            // The first free voice: not keyed on and read silent at the last flush (the piece
            // never holds enough notes to take one by priority).
            u32 v = 0;
            while (v < kSpuVoices && (voices_[v].busy || !voices_[v].level_zero))
                ++v;
            ASSERT_LT(v, kSpuVoices) << "the piece never needs a voice taken";
            voices_[v] = Voice{true, voices_[v].sounding, false, static_cast<i32>(owner & 0xFFFF), bank, program, note, t};
            const auto [left, right] = volumes(velocity, pan, bank_.programs.at(program), tones[t]);
            dirty_[v] = {{kSpuVoiceVolLeft, left},
                         {kSpuVoiceVolRight, right},
                         {kSpuVoicePitchReg, sound::fine_pitch(g_, note, 0, tones[t].center, tones[t].fine)},
                         {kSpuVoiceStartReg, starts_.at(tones[t].sample)},
                         {kSpuVoiceEnvLow, tones[t].env1},
                         {kSpuVoiceEnvHigh, tones[t].env2}};
            key_on_ |= 1u << v;
            key_off_ &= ~key_on_;
            most_ = std::max<u32>(most_, static_cast<u32>(std::count_if(std::begin(voices_), std::end(voices_),
                                                                        [](const Voice& x) { return x.busy; })));
        }
    }
    template <class Match>
    void release_if(Match match)
    {
        for (u32 v = 0; v < kSpuVoices; ++v)
            if (match(voices_[v])) {
                voices_[v].busy = false;
                key_off_ |= 1u << v;
                key_on_ &= ~key_off_;
            }
    }
    // The bent note and its fine offset in 128ths of a semitone, from the tone's range up or
    // down; bends do not add up, each is worked out from the voice's note.
    void bend(u32 owner, u32 bank, u32 program, u32 value)
    {
        const i32 b = static_cast<i32>(value) - 64;
        for (u32 v = 0; v < kSpuVoices; ++v) {
            const Voice& x = voices_[v];
            if (!same(x, owner, bank, program))
                continue;
            const BankTone& t = bank_.programs.at(program).tones.at(x.tone);
            i32 note = static_cast<i32>(x.note), fine = 0;
            if (b > 0) {
                const i32 p = b * t.bend_up, q = p / 63;
                note += q;
                fine = 2 * (p - 63 * q);
            } else if (b < 0) {
                const i32 p = b * t.bend_down, q = p / 64;
                note += q - 1;
                fine = 2 * (p - 64 * q) + 127;
            }
            dirty_[v][kSpuVoicePitchReg] =
                sound::fine_pitch(g_, static_cast<u32>(note), static_cast<u32>(fine), t.center, t.fine);
        }
    }

    const GameMachine& g_;
    const BankHeader& bank_;
    std::array<u16, 3> starts_;
    Voice voices_[kSpuVoices];
    std::map<u32, u32> dirty_[kSpuVoices];
    u32 key_on_ = 0, key_off_ = 0, most_ = 0;
};

TEST(VoiceEnginePiece, TheTestPieceThroughTheWholeVoiceEngineTickByTick)
{
    const std::string dir = DUREZAVOR_SOUND_OUT_DIR;
    std::filesystem::create_directories(dir);
    spu_init();
    GameMachine g;

    // The start-up, the voice engine's reset for all 24 voices, the samples into SPU RAM
    // through the SPU layer, the three banks opened on them, 60 ticks a second.
    ASSERT_EQ(g.call(kSoundStartUp), End::Returned);
    ASSERT_EQ(g.call(kVoiceReset, {24}), End::Returned);
    const std::string sample1 = adpcm::encode(adpcm::sine(8 * adpcm::kBlockSamples, 28, 12000), true);
    const std::string sample2 = adpcm::encode(adpcm::sine(8 * adpcm::kBlockSamples, 56, 9000), true);
    ASSERT_TRUE(upload_to_spu_ram(g, sample1 + sample2, kBankSpu));
    const BankHeader bank = piece_bank(sample1, sample2);
    for (u32 b = 0; b < 3; ++b)
        ASSERT_EQ(sound::load_bank(g, b, kBanks[b], bank, kBankSpu), b);
    g.put_half(kVoiceEnvelopeOffset, 0);
    g.put_half(kSoundMonoFlag, 0);
    // 60 ticks a second from counter 2 at twice the rate, every second interrupt.
    ASSERT_EQ(g.call(kTickMode, {kTickRate}), End::Returned);
    ASSERT_EQ(g.word(kSoundTickRate), kTickRate);
    const std::vector<std::string> sequences = open_sequence_piece(g);
    ASSERT_EQ(g.call(kSpuMainVolume, {127, 127}), End::Returned);

    // The ticks, from counter 2's interrupt through the interrupt manager while the game
    // waits for vertical blanks: the SPU rendered up to the guest clock at each tick's start
    // and before each of its writes; each flush's writes of the key registers and of the
    // voices' volume, pitch, start and envelope registers kept, a flush ending with its
    // write of the upper reverb mask.
    constexpr u32 kAll = kTicks + kQuietTicks;
    std::vector<size_t> flush_end(kAll + 3, 0);
    SpuOutput spu;
    u32 flushes = 0;
    std::vector<Flush> seen(kAll + 3);
    g.m.on_store = [&](u32 address, u32 value, u32 width) {
        const u32 p = address & 0x1FFFFFFF;
        // The SPU model runs only as far as it is rendered: brought up to the clock when the
        // tick takes its busy word, before the flush reads the envelope levels back.
        if (p == (kSoundLock & 0x1FFFFFFF))
            spu.render_to_now();
        if (p < kSpuConsoleBase || p >= kSpuConsoleBase + 0x200 || flushes > kAll + 1)
            return;
        spu.render_to_now();
        const u32 off = p - kSpuConsoleBase;
        if (width != 2)
            return;
        Flush& now = seen[flushes + 1];
        if (off >= kSpuKeyOnLow && off <= kSpuReverbOnHigh && (off < kSpuPitchModLow || off > kSpuNoiseHigh))
            now.keys[off] = value;
        else if (off < kSpuVoiceBytes * kSpuVoices && off % kSpuVoiceBytes <= kSpuVoiceEnvHigh)
            now.voices[off / kSpuVoiceBytes][off % kSpuVoiceBytes] = value;
        if (off == kSpuReverbOnHigh)
            flush_end[++flushes] = spu.audio().size();
    };
    ASSERT_EQ(g.call(kTickSetUpCounter), End::Returned);
    for (u32 field = 0; flushes <= kAll && field < 2 * kAll; ++field)
        ASSERT_EQ(g.call(kVsync, {0}), End::Returned);
    ASSERT_GT(flushes, kAll) << "the counter's interrupt kept the tick going";
    g.m.on_store = nullptr;

    // The table: the player's calls of each tick applied to the model after the tick's flush.
    const std::array<u16, 3> starts = {0, static_cast<u16>(kBankSpu / 8),
                                       static_cast<u16>((kBankSpu + sample1.size()) / 8)};
    VoiceModel model(g, bank, starts);
    SequencePlayer table(sequences, kTickRate);
    u32 last_sounding = 0, key_ons = 0, bent = 0;
    std::vector<bool> sounding(kAll + 1, false);
    for (u32 t = 1; t <= kAll; ++t) {
        const Flush expected = model.flush();
        ASSERT_EQ(describe(seen[t]), describe(expected)) << "tick " << t;
        for (u32 m = expected.keys.at(kSpuKeyOnLow) | expected.keys.at(kSpuKeyOnHigh) << 16; m != 0; m &= m - 1)
            ++key_ons;
        for (const auto& [v, regs] : expected.voices)
            bent += regs.size() == 1 ? 1 : 0;
        sounding[t] = model.any_sounding();
        if (sounding[t])
            last_sounding = t;
        for (const VoiceCall& c : table.tick())
            model.apply(c);
    }
    EXPECT_FALSE(table.playing()) << "the piece ended within the four seconds";
    // The loop's three notes three times (the two from note 64 up on both tones), the two
    // after it (both on both tones), three bass notes, one held.
    EXPECT_EQ(key_ons, 3u * 5 + 4 + 3 + 1);
    EXPECT_GT(bent, 6u) << "bends reached sounding voices without a key-on";
    EXPECT_GE(model.most_voices(), 3u) << "the piece holds notes of several tracks at once";
    ASSERT_LT(last_sounding + 2, kAll) << "the quiet ticks follow the last release";

    // The sound: there in every tick some voice was keyed on through, silent from the tick
    // after the last key-off on.
    const std::vector<i16>& audio = spu.audio();
    const auto window_peak = [&](u32 t) {
        i32 peak = 0;
        for (size_t i = flush_end[t]; i < flush_end[t + 1]; ++i)
            peak = std::max(peak, std::abs(static_cast<i32>(audio[i])));
        return peak;
    };
    for (u32 t = 1; t + 1 <= kAll; ++t) {
        SCOPED_TRACE(testing::Message() << "tick " << t);
        if (sounding[t] && sounding[t + 1]) {
            EXPECT_GT(window_peak(t), 500) << "a keyed-on voice sounds";
        }
        if (t > last_sounding + 1) {
            EXPECT_EQ(window_peak(t), 0) << "silence after the releases";
        }
    }
    test_support::write_wav(dir + "/voice_engine_piece.wav", audio);
}

} // namespace
