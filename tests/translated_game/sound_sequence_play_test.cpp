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

#include "runtime/core/psx_cycles.h"
#include "runtime/sound/spu.h"
#include "tests/support/test_support.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/sound_fixtures.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kA0 = 4, kA1 = 5, kA2 = 6, kA3 = 7, kSp = 29;
constexpr u32 kSequences[3] = {0x80100000, 0x80104000, 0x80108000};
constexpr u32 kSampleRam = 0x8010C000;
constexpr u32 kSampleUnits = 0x800;  // SPU RAM byte address 0x4000
constexpr u32 kTickRate = 60;
constexpr u64 kCyclesPerTick = 33868800 / kTickRate;
constexpr u32 kTicks = 4 * kTickRate;
constexpr u32 kSpuVoiceBase = 0x1F801C00, kKeyOn = 0x1F801D88, kKeyOff = 0x1F801D8C;
constexpr u8 kLoopMarker = 99, kLoopCount = 98;  // the image's table: second pair high, low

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

// A voice-engine call as the tick made it.
struct Call {
    u32 routine;
    std::vector<u32> args;
    bool operator==(const Call&) const = default;
};

std::string describe(const std::vector<Call>& calls)
{
    std::ostringstream out;
    out << std::hex;
    for (const Call& c : calls) {
        out << " " << c.routine << "(";
        for (u32 a : c.args)
            out << a << ",";
        out << ")";
    }
    return out.str();
}

void apply(StandInVoices& voices, const Call& c)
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

// ---- The table: a plain player over the sequence bytes ----

class Player {
public:
    Player(const std::vector<std::string>& sequences, u32 rate) : rate_(rate)
    {
        for (u32 s = 0; s < sequences.size(); ++s)
            tracks_.push_back(open(sequences[s], s));
    }
    // One tick: the calls the sequencer makes of the voice engine.
    std::vector<Call> tick()
    {
        calls_.clear();
        for (Track& t : tracks_)
            if (t.playing)
                step(t);
        return calls_;
    }
    bool playing() const
    {
        return std::any_of(tracks_.begin(), tracks_.end(), [](const Track& t) { return t.playing; });
    }

private:
    struct Track {
        std::string data;
        u32 seq = 0, bank = 0;
        size_t pos = 0, start = 0, loop_start = 0;
        i32 wait = 0, step = 0;
        u32 resolution = 0, tempo = 0;
        u8 status = 0, channel = 0;
        u8 program[16] = {}, pan[16] = {};
        u8 second_low = 0, second_high = 0, second_count = 0;
        bool loop_seen = false, loop_given = false;
        u8 loop_count = 0;
        u16 passes = 1, done = 0;
        bool playing = true;
    };

    u8 byte(Track& t) { return static_cast<u8>(t.data.at(t.pos++)); }
    i32 wait(Track& t)
    {
        u32 d = byte(t);
        if (d & 0x80) {
            d &= 0x7F;
            u8 b;
            do {
                b = byte(t);
                d = (d << 7) + (b & 0x7F);
            } while (b & 0x80);
        }
        return static_cast<i32>(10 * d);
    }
    void set_step(Track& t)
    {
        const u32 rb = t.resolution * t.tempo, x = rate_;
        EXPECT_GE(10 * rb, 60 * x) << "the piece plays in step mode";
        const u32 q = 10 * rb / (60 * x), r = 10 * rb % (60 * x);
        t.step = static_cast<i32>(r > 30 * x ? q + 1 : q);
    }
    Track open(const std::string& data, u32 seq)
    {
        Track t;
        t.data = data;
        t.seq = seq;
        t.bank = seq;
        t.resolution = static_cast<u8>(data[8]) << 8 | static_cast<u8>(data[9]);
        const u32 us = static_cast<u8>(data[10]) << 16 | static_cast<u8>(data[11]) << 8 | static_cast<u8>(data[12]);
        const u32 q = 60000000 / us, r = 60000000 % us;
        t.tempo = (us >> 1) < r ? q + 1 : q;  // the open rounds, an exact half down
        for (u32 c = 0; c < 16; ++c) {
            t.program[c] = static_cast<u8>(c);
            t.pan[c] = 64;
        }
        t.pos = kSeqHeaderBytes;
        t.wait = wait(t);
        t.start = t.loop_start = t.pos;
        set_step(t);
        return t;
    }
    void step(Track& t)
    {
        const i32 d = t.wait - t.step;
        if (d > 0) {
            t.wait = d;
            return;
        }
        i32 acc = t.wait;
        for (;;) {
            event(t);
            if (t.wait == 0)
                continue;
            acc += t.wait;
            if (acc < t.step)
                continue;
            t.wait = acc - t.step;
            return;
        }
    }
    void note(Track& t, u8 note, u8 velocity)
    {
        const u32 owner = t.seq;
        if (velocity != 0)
            calls_.push_back({kVoiceNoteOn, {owner, t.bank, t.program[t.channel], note, velocity, t.pan[t.channel]}});
        else
            calls_.push_back({kVoiceNoteOff, {owner, t.bank, t.program[t.channel], note}});
    }
    void control(Track& t, u8 controller, u8 value)
    {
        if (controller == kLoopCount) {
            if (t.loop_seen && !t.loop_given) {
                t.loop_count = value;
                t.loop_given = true;
            } else if (t.second_high != 30 && t.second_high != 20) {
                t.second_low = value;
                ++t.second_count;
            }
            t.wait = wait(t);
            return;
        }
        ASSERT_EQ(controller, kLoopMarker) << "the piece's controllers";
        if (value == 20) {
            t.second_high = 20;
            t.loop_seen = true;
            t.wait = wait(t);
            t.loop_start = t.pos;
        } else if (value == 30) {
            t.second_high = 30;
            if (t.loop_count == 0) {
                t.loop_given = false;
                t.wait = wait(t);
            } else {
                --t.loop_count;
                t.wait = wait(t);
                if (t.loop_count != 0)
                    t.pos = t.loop_start;
                else
                    t.loop_given = false;
            }
        }
    }
    void meta(Track& t, u8 type)
    {
        if (type == kMetaTempo) {
            const u32 us = byte(t) << 16 | byte(t) << 8 | byte(t);
            t.tempo = 60000000 / us;
            set_step(t);
            t.wait = wait(t);
            return;
        }
        ASSERT_EQ(type, kMetaEnd);
        ++t.done;
        if (t.done < t.passes) {
            t.wait = 0;
            t.pos = t.loop_start = t.start;
            t.loop_seen = false;
            return;
        }
        // The last pass: the track's voices keyed off, its stop asked (the tick stops it).
        calls_.push_back({kVoiceKeyOffOwner, {t.seq}});
        t.wait = t.step;
        t.playing = false;
    }
    void event(Track& t)
    {
        u8 b = byte(t);
        if (b & 0x80) {
            t.channel = b & 0x0F;
            const u8 kind = b & 0xF0;
            if (kind == 0x90) {
                t.status = 0x90;
                const u8 n = byte(t), v = byte(t);
                t.wait = wait(t);
                note(t, n, v);
            } else if (kind == 0xB0) {
                t.status = 0xB0;
                const u8 c = byte(t), v = byte(t);
                control(t, c, v);
            } else if (kind == 0xC0) {
                t.status = 0xC0;
                t.program[t.channel] = byte(t);
                t.wait = wait(t);
            } else if (kind == 0xE0) {
                t.status = 0xE0;
                ++t.pos;  // the first data byte, not read
                bend(t);
            } else if (kind == 0xF0) {
                t.status = 0xFF;
                meta(t, byte(t));
            }
            return;
        }
        if (t.status == 0x90) {
            const u8 v = byte(t);
            t.wait = wait(t);
            note(t, b, v);
        } else if (t.status == 0xB0) {
            control(t, b, byte(t));
        } else if (t.status == 0xC0) {
            t.program[t.channel] = b;
            t.wait = wait(t);
        } else if (t.status == 0xE0) {
            bend(t);
        } else if (t.status == 0xFF) {
            meta(t, b);
        }
    }
    void bend(Track& t)
    {
        const u8 v = byte(t);
        calls_.push_back({kVoicePitchBend, {t.seq, t.bank, t.program[t.channel], v}});
        t.wait = wait(t);
    }

    u32 rate_;
    std::vector<Track> tracks_;
    std::vector<Call> calls_;
};

// ---- The piece ----

std::vector<std::string> piece()
{
    // A melody: a program, a loop of three notes (one bent while it sounds) played three times, a
    // faster tempo, two more notes, the end.
    SequenceWriter melody(96, 500000);
    melody.delta(0).program(0, 1).delta(0).control(0, kLoopMarker, 20).delta(0).control(0, kLoopCount, 3).delta(0);
    melody.note(0, 60, 100).delta(40).running({60, 0}).delta(8);
    melody.running({64, 90}).delta(20).bend(0, 0, 96).delta(20).running({0, 64}).delta(1).note(0, 64, 0).delta(8);
    melody.note(0, 67, 110).delta(40).running({67, 0}).delta(8).control(0, kLoopMarker, 30).delta(0);
    melody.tempo(400000).delta(0).note(0, 72, 120).delta(30).running({72, 0}).delta(0).running({76, 100}).delta(60);
    melody.running({76, 0});
    melody.delta(10).end();
    // A bass line on channel 1 under running status, a program change on the way, its own
    // tempo change.
    SequenceWriter bass(96, 500000);
    bass.delta(10).note(1, 36, 80).delta(90).running({36, 0}).delta(0).running({43, 80}).delta(90).running({43, 0});
    bass.delta(0).program(1, 3).delta(0).tempo(450000).delta(0).note(1, 41, 90).delta(120).running({41, 0});
    bass.delta(5).end();
    // A held note bent under running status, then released.
    SequenceWriter pad(96, 500000);
    pad.delta(30).program(2, 2).delta(0).note(2, 55, 60).delta(10);
    pad.bend(2, 0, 70).delta(10).running({0, 80}).delta(10).running({0, 90}).delta(10).running({0, 100}).delta(10);
    pad.running({0, 64}).delta(60);
    pad.note(2, 55, 0).delta(5).end();
    return {melody.data(), bass.data(), pad.data()};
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
    std::vector<std::vector<Call>> calls(kTicks + 1);
    const auto record = [&](u32 routine, u32 n, bool stack) {
        g.record_calls(routine, stack ? 2 : 0, 0, [&, routine, n, stack](CPUState* c) {
            Call call{routine, {}};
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
    const std::string sample = sample_bytes();
    g.put_bytes(kSampleRam, sample);
    g.put_half(kSpuTransferUnits, kSampleUnits);
    ASSERT_EQ(g.call(kSpuRamWrite, {kSampleRam, static_cast<u32>(sample.size())}), End::Returned);
    psx_advance_cycles(100000);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(spu_get_ram()) + 8 * kSampleUnits, sample.size()), sample);
    ASSERT_EQ(g.call(kTickMode, {0x1000}), End::Returned);
    ASSERT_EQ(g.word(kSoundTickRate), kTickRate);
    lay_out_work_table(g, kWorkArea, 4, 1);
    const std::vector<std::string> sequences = piece();
    for (u32 s = 0; s < sequences.size(); ++s) {
        g.put_bytes(kSequences[s], sequences[s]);
        ASSERT_EQ(g.call(kSeqOpen, {kSequences[s], s}), End::Returned);
        ASSERT_EQ(g.r[2], s);
        // Played once (the play request is the front layer's later share).
        const u32 rec = track_record(g, s, 0);
        g.put_half(rec + kTrPasses, 1);
        g.put_half(rec + kTrLeft, 127);
        g.put_half(rec + kTrRight, 127);
        g.put_word(rec + kTrFlags, kTrPlaying);
    }
    ASSERT_EQ(g.call(kSpuMainVolume, {127, 127}), End::Returned);

    // Four seconds: one tick a frame, the SPU rendered up to the guest clock before each of
    // its writes so that every write takes effect at its own time.
    std::vector<i16> audio;
    u64 rendered = psx_cycle_count;
    const auto render_to_now = [&] {
        const u64 frames = (psx_cycle_count - rendered) / 768;
        if (frames == 0)
            return;
        const size_t at = audio.size();
        audio.resize(at + 2 * frames);
        spu_render(&audio[at], static_cast<i32>(frames));
        rendered += frames * 768;
    };
    std::vector<std::vector<Write>> writes(kTicks + 1);
    g.m.on_store = [&](u32 address, u32 value, u32 width) {
        const u32 p = address & 0x1FFFFFFF;
        if (p < 0x1F801C00 || p >= 0x1F801E00)
            return;
        render_to_now();
        if (width == 2)
            writes[tick].push_back({p, value});
    };
    for (tick = 1; tick <= kTicks; ++tick) {
        const u64 start = psx_cycle_count;
        ASSERT_EQ(g.call(kSoundTick), End::Returned);
        psx_advance_cycles(kCyclesPerTick - (psx_cycle_count - start));
        render_to_now();
    }
    g.m.on_store = nullptr;
    tick = kTicks;

    // The table: the player's calls each tick, flushed by the stand-in at the next tick.
    Player table(sequences, kTickRate);
    StandInVoices expected_voices;
    std::vector<Call> previous;
    u32 notes = 0, bends = 0;
    for (u32 t = 1; t <= kTicks; ++t) {
        for (const Call& c : previous)
            apply(expected_voices, c);
        const std::vector<Write> flushed = expected_voices.flush();
        const std::vector<Call> made = table.tick();
        ASSERT_EQ(describe(calls[t]), describe(made)) << "tick " << t;
        ASSERT_EQ(describe(writes[t]), describe(flushed)) << "tick " << t;
        previous = made;
        for (const Call& c : made) {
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
