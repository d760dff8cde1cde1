// The piece of three sequences the sound front layer's play test and the voice engine's
// end-to-end test both play (notes under status and running status, program changes, pitch
// bends, tempo meta events, a counted loop, the ends of the tracks), and the tests' plain
// player of the sequence format: from the sequence bytes alone it works out, tick by tick,
// the voice-engine calls the sequencer makes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/platform/psx_types.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/sound_fixtures.h"
#include "translated_game/sound_addresses.h"

namespace gametest {

inline constexpr u8 kLoopMarker = 99, kLoopCount = 98;  // the image's table: second pair high, low

// A voice-engine call as the tick made it.
struct VoiceCall {
    u32 routine;
    std::vector<u32> args;
    bool operator==(const VoiceCall&) const = default;
};

inline std::string describe(const std::vector<VoiceCall>& calls)
{
    std::ostringstream out;
    out << std::hex;
    for (const VoiceCall& c : calls) {
        out << " " << c.routine << "(";
        for (u32 a : c.args)
            out << a << ",";
        out << ")";
    }
    return out.str();
}

// ---- The table: a plain player over the sequence bytes ----

class SequencePlayer {
public:
    SequencePlayer(const std::vector<std::string>& sequences, u32 rate) : rate_(rate)
    {
        for (u32 s = 0; s < sequences.size(); ++s)
            tracks_.push_back(open(sequences[s], s));
    }
    // One tick: the calls the sequencer makes of the voice engine.
    std::vector<VoiceCall> tick()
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
        t.pos = game::kSeqHeaderBytes;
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
            calls_.push_back({game::kVoiceNoteOn, {owner, t.bank, t.program[t.channel], note, velocity, t.pan[t.channel]}});
        else
            calls_.push_back({game::kVoiceNoteOff, {owner, t.bank, t.program[t.channel], note}});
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
        if (type == game::kMetaTempo) {
            const u32 us = byte(t) << 16 | byte(t) << 8 | byte(t);
            t.tempo = 60000000 / us;
            set_step(t);
            t.wait = wait(t);
            return;
        }
        ASSERT_EQ(type, game::kMetaEnd);
        ++t.done;
        if (t.done < t.passes) {
            t.wait = 0;
            t.pos = t.loop_start = t.start;
            t.loop_seen = false;
            return;
        }
        // The last pass: the track's voices keyed off, its stop asked (the tick stops it).
        calls_.push_back({game::kVoiceKeyOffOwner, {t.seq}});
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
        calls_.push_back({game::kVoicePitchBend, {t.seq, t.bank, t.program[t.channel], v}});
        t.wait = wait(t);
    }

    u32 rate_;
    std::vector<Track> tracks_;
    std::vector<VoiceCall> calls_;
};

// ---- The piece ----

// The three sequences: a melody, a bass line and a held pad note.
std::vector<std::string> sequence_piece();

// The piece in guest RAM, a work table of 4 x 1 track records at kWorkArea, each sequence
// opened by the sequence open into its slot and set to play once at full track volume (the
// play request is the front layer's later share); the sequences.
std::vector<std::string> open_sequence_piece(GameMachine& g);

// `bytes` sent to SPU RAM at `spu_address` by the SPU layer's transfer (staged in guest RAM)
// and the transfer's time let pass; whether SPU RAM then holds them.
bool upload_to_spu_ram(GameMachine& g, const std::string& bytes, u32 spu_address);

// The SPU model's output in step with the guest clock: each call renders the frames (768
// guest cycles each) from the last one up to the clock.
class SpuOutput {
public:
    SpuOutput();
    void render_to_now();
    const std::vector<i16>& audio() const { return audio_; }

private:
    std::vector<i16> audio_;
    u64 rendered_;
};

} // namespace gametest
