// The sound tick with all 24 voices of the voice engine sounding, against the console's
// budget for it: at 60 ticks a second a tick may take
// 33,868,800 / 60 = 564,480 guest cycles. Each row reports the guest cycles one tick takes
// (guest_cycles) and their share of that budget (budget_share), the bend and slide calls
// made before a tick counted in (the sequencer makes them inside it); the host time is the
// benchmark's own. Three shapes of the work a tick does for its voices:
//   - held: 24 notes held, the flush reading the envelopes back and sending the masks;
//   - bent: a pitch bend by their owner before each tick, every voice's pitch sent;
//   - sliding: a volume slide on every voice (from 0 to 127, one up a tick, started again
//     every 100 ticks), each stepped and its volume pair sent at every tick.
// The notes are started through the note set-up on a bank of the tests' format (one tone,
// a looped ADPCM sample of the tests' encoder in SPU RAM); the SPU model is not rendered.
//
// Measured 2026-12-29 (Debian 12, g++ 12, the normal build; the 15-core machine shared, load
// average about 50, so the host times are high): guest cycles a tick held 3,520 (0.62% of
// the budget), bent 11,493 (2.0%), sliding 14,396 (2.6%); CPU time a tick 17 us, 60 us and
// 62 us, against the tick's 16.7 ms.
// What the translated code costs to build at that day's main (scripts/kit-cost --library,
// the same load): translated_game 55 units, 17,860 guest instructions, 618,590 code bytes,
// 34.6 B/instr, 1.60 ms/instr (28.6 s serial compile); of it the sound library's files
// (sound_*, spu_*, voice_*, sequence_*, track_volumes, direct_notes, reverb, sound_banks,
// bank_attributes) 13,465 instructions, 32.5 B/instr, 1.47 ms/instr, the voice engine's
// voice_* files 3,797 instructions, 25.1 B/instr, 1.38 ms/instr; translated_bios 92 units,
// 17,464 instructions, 41.8 B/instr, 2.79 ms/instr; the kit's fixed sample 52.9 and 42.7
// B/instr, 2.61 and 2.12 ms/instr (instruction by instruction, description level).
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/machine/psx_cycles.h"
#include "runtime/sound/spu.h"
#include "tests/translated_game/adpcm_codec.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/sound_engine_fixtures.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kBank = 0x80130000;
constexpr u32 kSampleRam = 0x8010C000;
constexpr u32 kBankSpu = 0x4000;
constexpr u32 kNoTrack = 33;  // the owner of notes outside any sequence
constexpr double kCyclesPerTick = 33868800.0 / 60;

enum class Shape { Held, Bent, Sliding };

// A machine after the start-up with 24 notes keyed on by a first tick.
struct SoundingVoices {
    SoundingVoices()
    {
        spu_init();
        g.call(kSoundStartUp);
        g.call(kVoiceReset, {24});
        const std::string sample = adpcm::encode(adpcm::sine(8 * adpcm::kBlockSamples, 28, 12000), true);
        g.put_bytes(kSampleRam, sample);
        g.put_half(kSpuTransferUnits, kBankSpu / 8);
        g.call(kSpuRamWrite, {kSampleRam, static_cast<u32>(sample.size())});
        psx_advance_cycles(100000);
        BankHeader h;
        BankTone tone;
        tone.priority = 50;
        tone.bend_up = tone.bend_down = 2;
        tone.env1 = 0x000F;
        tone.env2 = 0x1FC0;
        h.programs.push_back(BankProgram{});
        h.programs[0].tones = {tone};
        h.last_sample = 1;
        h.sizes = {0, static_cast<u16>(sample.size() / 8)};
        sound::load_bank(g, 0, kBank, h, kBankSpu);
        for (u32 v = 0; v < kSpuVoices; ++v)
            g.call(kVoiceNoteOn, {kNoTrack, 0, 0, 36 + v}, {100, 64});
        g.call(kSoundTick);
        for (u32 v = 0; v < kSpuVoices; ++v)
            keyed_on += sound::byte_at(g, kVoiceTable + kVoiceEntryBytes * v + kVeState) == kVoiceKeyedOn ? 1 : 0;
    }
    GameMachine g;
    u32 keyed_on = 0;
};

void sound_tick(benchmark::State& state, Shape shape)
{
    SoundingVoices s;
    GameMachine& g = s.g;
    if (s.keyed_on != kSpuVoices) {
        state.SkipWithError("not all 24 voices keyed on");
        return;
    }
    if (shape == Shape::Sliding) {
        for (u32 v = 0; v < kSpuVoices; ++v)
            g.call(kVoiceAutoVolume, {v, 0, 127, 0});
        g.call(kSoundTick);
        u32 sliding = 0;
        for (u32 v = 0; v < kSpuVoices; ++v)
            sliding += g.half(kVoiceTable + kVoiceEntryBytes * v + kVeVolSlideOn) != 0 ? 1 : 0;
        if (sliding != kSpuVoices) {
            state.SkipWithError("the slides did not start on all 24 voices");
            return;
        }
    }
    u64 cycles = 0, ticks = 0;
    u32 bend = 0;
    for (auto _ : state) {
        const u64 start = psx_cycle_count;
        if (shape == Shape::Bent)
            g.call(kVoicePitchBend, {kNoTrack, 0, 0, 32 + (bend++ & 63)});
        if (shape == Shape::Sliding && ticks % 100 == 0)
            for (u32 v = 0; v < kSpuVoices; ++v)
                g.call(kVoiceAutoVolume, {v, 0, 127, 0});
        g.call(kSoundTick);
        cycles += psx_cycle_count - start;
        ++ticks;
    }
    const double per_tick = ticks != 0 ? static_cast<double>(cycles) / static_cast<double>(ticks) : 0;
    state.counters["guest_cycles"] = per_tick;
    state.counters["budget_share"] = per_tick / kCyclesPerTick;
}

BENCHMARK_CAPTURE(sound_tick, held, Shape::Held);
BENCHMARK_CAPTURE(sound_tick, bent, Shape::Bent);
BENCHMARK_CAPTURE(sound_tick, sliding, Shape::Sliding);

} // namespace
