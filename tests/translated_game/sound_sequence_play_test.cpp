// A short piece of three sequences the sequence-file maker writes (notes under status and
// running status, program changes, pitch bends, tempo meta events, a counted loop, the ends
// of the tracks), started by the sound start-up on the SPU model, its sample uploaded into
// SPU RAM by the SPU layer, each sequence opened by the sequence open and played by the sound
// tick once a frame for four seconds of guest time. The voice engine under the front layer is
// stood in by a small one of the test's that writes the SPU's voice registers at its flush.
// Every voice-engine call of every tick, and every SPU write that flushes them, is compared
// with a table the test works out from the sequence bytes (a plain player of the format and
// the sequencer's rules, with the same stand-in voice engine); the SPU's output, rendered in
// step with the guest clock, must be non-silent and never clip, and is written as a WAV into
// the test's output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/machine/psx_cycles.h"
#include "runtime/sound/spu.h"
#include "tests/support/test_support.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/sequence_piece.h"
#include "tests/translated_game/sound_fixtures.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kA0 = 4, kA1 = 5, kA2 = 6, kA3 = 7, kSp = 29;
constexpr u32 kSampleUnits = 0x800;  // SPU RAM byte address 0x4000
constexpr u32 kTickRate = 60;
constexpr u64 kCyclesPerTick = 33868800 / kTickRate;
constexpr u32 kTicks = 4 * kTickRate;
constexpr u32 kSpuVoiceBase = 0x1F801C00, kKeyOn = 0x1F801D88, kKeyOff = 0x1F801D8C;

// ---- The sample: one looped wave of four ADPCM blocks (filter 0, shift 0) ----

std::string sample_bytes()
{
    std::string out;
    for (u32 block = 0; block < 4; ++block) {
        out.push_back(0);  // shift 0, filter 0
        out.push_back(static_cast<char>(block == 0 ? 0x04 : block == 3 ? 0x03 : 0x00));  // loop start; end + repeat
        for (u32 i = 0; i < 28; i += 2) {
            const auto nibble = [&](u32 n) {
                const double phase = 2 * M_PI * (28 * block + n) / 112.0;
                return static_cast<u8>(static_cast<int>(std::lround(6 * std::sin(phase))) & 0xF);
            };
            out.push_back(static_cast<char>(nibble(i) | nibble(i + 1) << 4));
        }
    }
    return out;
}

// ---- The stand-in voice engine: voices keyed by owner and note, flushed to the SPU ----

struct Write {
    u32 address, value;
    bool operator==(const Write&) const = default;
};

std::string describe(const std::vector<Write>& writes)
{
    std::ostringstream out;
    out << std::hex;
    for (const Write& w : writes)
        out << " " << w.address << "=" << w.value;
    return out.str();
}

class StandInVoices {
public:
    void note_on(u32 owner, u32 bank, u32 program, u32 note, u32 velocity, u32 pan)
    {
        const u32 v = free_voice();
        Voice& x = voices_[v];
        x = Voice{true, owner, bank, program, note, base_pitch(note, program)};
        const u32 volume = velocity * 0x3FFF / 127;
        pending_[v] = {volume * (127 - std::min(pan, 127u)) / 127, volume * std::min(pan + 1, 127u) / 127,
                       x.pitch, kSampleUnits, 0x000F, 0x000A};
        key_on_ |= 1u << v;
        key_off_ &= ~(1u << v);
    }
    void note_off(u32 owner, u32 bank, u32 program, u32 note)
    {
        for (u32 v = 0; v < kSpuVoices; ++v)
            if (voices_[v].used && voices_[v].owner == owner && voices_[v].bank == bank && voices_[v].program == program &&
                voices_[v].note == note)
                release(v);
    }
    void bend(u32 owner, u32 bank, u32 program, u32 value)
    {
        for (u32 v = 0; v < kSpuVoices; ++v)
            if (voices_[v].used && voices_[v].owner == owner && voices_[v].bank == bank && voices_[v].program == program) {
                const double p = voices_[v].pitch * std::pow(2.0, (static_cast<double>(value) - 64) / 384.0);
                bent_[v] = static_cast<u32>(std::min(std::lround(p), 0x3FFFl));
            }
    }
    void key_off_owner(u32 owner)
    {
        for (u32 v = 0; v < kSpuVoices; ++v)
            if (voices_[v].used && voices_[v].owner == (owner & 0xFFFF))
                release(v);
    }
    // The flush: each changed voice's registers, then key-off and key-on (both low and high).
    std::vector<Write> flush()
    {
        std::vector<Write> out;
        for (const auto& [v, r] : pending_) {
            const u32 base = kSpuVoiceBase + 16 * v;
            for (u32 i = 0; i < 6; ++i)
                out.push_back({base + 2 * i, r[i] & 0xFFFF});
        }
        for (const auto& [v, pitch] : bent_)
            if (pending_.count(v) == 0)
                out.push_back({kSpuVoiceBase + 16 * v + 4, pitch});
        if (key_off_ != 0) {
            out.push_back({kKeyOff, key_off_ & 0xFFFF});
            out.push_back({kKeyOff + 2, key_off_ >> 16});
        }
        if (key_on_ != 0) {
            out.push_back({kKeyOn, key_on_ & 0xFFFF});
            out.push_back({kKeyOn + 2, key_on_ >> 16});
        }
        pending_.clear();
        bent_.clear();
        key_on_ = key_off_ = 0;
        return out;
    }

private:
    struct Voice {
        bool used = false;
        u32 owner = 0, bank = 0, program = 0, note = 0, pitch = 0;
    };
    static u32 base_pitch(u32 note, u32 program)
    {
        const double p = 4096.0 * std::pow(2.0, (static_cast<double>(note) - 60 + 12.0 * (program % 2)) / 12.0);
        return static_cast<u32>(std::min(std::lround(p), 0x3FFFl));
    }
    u32 free_voice() const
    {
        for (u32 v = 0; v < kSpuVoices; ++v)
            if (!voices_[v].used)
                return v;
        return kSpuVoices - 1;
    }
    void release(u32 v)
    {
        voices_[v].used = false;
        key_off_ |= 1u << v;
        key_on_ &= ~(1u << v);
    }
    Voice voices_[kSpuVoices];
    std::map<u32, std::array<u32, 6>> pending_;
    std::map<u32, u32> bent_;
    u32 key_on_ = 0, key_off_ = 0;
};


void apply(StandInVoices& voices, const VoiceCall& c)
{
    const std::vector<u32>& a = c.args;
    if (c.routine == kVoiceNoteOn)
        voices.note_on(a[0], a[1], a[2], a[3], a[4], a[5]);
    else if (c.routine == kVoiceNoteOff)
        voices.note_off(a[0], a[1], a[2], a[3]);
    else if (c.routine == kVoicePitchBend)
        voices.bend(a[0], a[1], a[2], a[3]);
    else if (c.routine == kVoiceKeyOffOwner)
        voices.key_off_owner(a[0]);
}


TEST(SoundSequencePlay, APieceOfThreeSequencesPlaysForSecondsAsTheTableSays)
{
    const std::string dir = DUREZAVOR_SOUND_OUT_DIR;
    std::filesystem::create_directories(dir);
    spu_init();
    GameMachine g;

    // The voice engine of the test's: calls recorded per tick and applied to its voices; the
    // flush writes the SPU's registers through the bus.
    StandInVoices voices;
    u32 tick = 0;
    std::vector<std::vector<VoiceCall>> calls(kTicks + 1);
    const auto record = [&](u32 routine, u32 n, bool stack) {
        g.record_calls(routine, stack ? 2 : 0, 0, [&, routine, n, stack](CPUState* c) {
            VoiceCall call{routine, {}};
            for (u32 i = 0; i < n; ++i)
                call.args.push_back(c->gpr[kA0 + i]);
            if (stack)
                for (u32 i = 0; i < 2; ++i)
                    call.args.push_back(g.word(c->gpr[kSp] + 16 + 4 * i));
            calls[tick].push_back(call);
            apply(voices, call);
        });
    };
    record(kVoiceNoteOn, 4, true);
    record(kVoiceNoteOff, 4, false);
    record(kVoicePitchBend, 4, false);
    record(kVoiceKeyOffOwner, 1, false);
    g.record_calls(kVoiceFlush, 0, 0, [&](CPUState* c) {
        for (const Write& w : voices.flush())
            c->write_half(w.address, w.value);
    });
    for (u32 r : {kVoiceReset, kVoiceVolumes, kTrackStop})
        g.record_calls(r);

    // The start-up, the sample into SPU RAM, 60 ticks a second, the work table, the openings.
    ASSERT_EQ(g.call(kSoundStartUp), End::Returned);
    ASSERT_TRUE(upload_to_spu_ram(g, sample_bytes(), 8 * kSampleUnits));
    ASSERT_EQ(g.call(kTickMode, {0x1000}), End::Returned);
    ASSERT_EQ(g.word(kSoundTickRate), kTickRate);
    const std::vector<std::string> sequences = open_sequence_piece(g);
    ASSERT_EQ(g.call(kSpuMainVolume, {127, 127}), End::Returned);

    // Four seconds: one tick a frame, the SPU rendered up to the guest clock before each of
    // its writes so that every write takes effect at its own time.
    SpuOutput spu;
    std::vector<std::vector<Write>> writes(kTicks + 1);
    g.m.on_store = [&](u32 address, u32 value, u32 width) {
        const u32 p = address & 0x1FFFFFFF;
        if (p < 0x1F801C00 || p >= 0x1F801E00)
            return;
        spu.render_to_now();
        if (width == 2)
            writes[tick].push_back({p, value});
    };
    for (tick = 1; tick <= kTicks; ++tick) {
        const u64 start = psx_cycle_count;
        ASSERT_EQ(g.call(kSoundTick), End::Returned);
        psx_advance_cycles(kCyclesPerTick - (psx_cycle_count - start));
        spu.render_to_now();
    }
    g.m.on_store = nullptr;
    tick = kTicks;

    // The table: the player's calls each tick, flushed by the stand-in at the next tick.
    SequencePlayer table(sequences, kTickRate);
    StandInVoices expected_voices;
    std::vector<VoiceCall> previous;
    u32 notes = 0, bends = 0;
    for (u32 t = 1; t <= kTicks; ++t) {
        for (const VoiceCall& c : previous)
            apply(expected_voices, c);
        const std::vector<Write> flushed = expected_voices.flush();
        const std::vector<VoiceCall> made = table.tick();
        ASSERT_EQ(describe(calls[t]), describe(made)) << "tick " << t;
        ASSERT_EQ(describe(writes[t]), describe(flushed)) << "tick " << t;
        previous = made;
        for (const VoiceCall& c : made) {
            notes += c.routine == kVoiceNoteOn ? 1 : 0;
            bends += c.routine == kVoicePitchBend ? 1 : 0;
        }
    }
    EXPECT_FALSE(table.playing()) << "the piece ended within the four seconds";
    EXPECT_EQ(notes, 3u * 3 + 2 + 3 + 1) << "the loop's three notes three times, two after it, three bass notes, one held";
    EXPECT_EQ(bends, 2u * 3 + 5) << "the loop's two bends three times, the held note's five";
    for (u32 s = 0; s < sequences.size(); ++s)
        EXPECT_EQ(g.word(track_record(g, s, 0) + kTrFlags), 0u) << "sequence " << s << " stopped";

    // The sound: there, and never at the rails.
    const std::vector<i16>& audio = spu.audio();
    ASSERT_GT(audio.size(), 2u * 44100 * 3);
    double sum = 0;
    i32 peak = 0;
    for (i16 s : audio) {
        sum += static_cast<double>(s) * s;
        peak = std::max(peak, std::abs(static_cast<i32>(s)));
    }
    const double rms = std::sqrt(sum / static_cast<double>(audio.size()));
    EXPECT_GT(rms, 300.0);
    EXPECT_GT(peak, 2000);
    EXPECT_LT(peak, 32767) << "clipped";
    test_support::write_wav(dir + "/sequence_piece.wav", audio);
}

} // namespace
