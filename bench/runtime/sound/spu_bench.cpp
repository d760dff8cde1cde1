// SPU rendering speed: all 24 voices playing looped ADPCM, every voice feeding the
// reverb with the master enable on, CD audio mixed in, rendered in the 735-frame pieces
// a 60 Hz host frame asks for. The figure that matters is "guest_s/s": guest seconds of
// audio rendered per host second (one guest second is 44,100 frames).
//
// Two mixes: a typical one (pitches around a sample's own rate, 0.5x-1.4x, two voices
// with volume sweeps, sustains held or decaying) and a stress one (pitches up to 3.2x,
// so blocks are decoded about twice as often, half the voices sweeping, every sustain
// stepping each sample, a noise voice, and in one variant the interrupt address armed
// so every access is checked). And the reverb alone, on CD audio, with the mixer in its
// portable code and in AVX2 code; and a few voices over an idle reverb.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/sound/spu.h"
#include "runtime/sound/spu_core_services.h"
#include "runtime/sound/spu_diag_services.h"
#include "runtime/sound/spu_render_paths.h"
#include "runtime/sound/spu_shadow.h"
#include "runtime/machine/machine_hooks.h"

// The services the SPU calls, as the quiet stand-ins a benchmark needs.
u64 psx_cycle_count = 0;
u32 g_psx_cyc_batch = 0;
void psx_irq_raise(u32, i32) {}
void audio_trace_event(u16, i32, u32) {}
void audio_trace_pcm(int, const int16_t*, int) {}

namespace {

constexpr int32_t kChunk = 735;

// 64 blocks of pseudo-random nibbles under varied filters and shifts; the last block
// loops back to the first.
void put_sample(uint32_t address)
{
    uint8_t* ram = spu_get_ram();
    uint32_t x = 0x12345678;
    for (uint32_t b = 0; b < 64; ++b) {
        uint8_t* block = ram + address + 16 * b;
        block[0] = uint8_t(((b % 5) << 4) | (4 + b % 6));
        block[1] = b == 0 ? SPU_BLOCK_LOOP_START : (b == 63 ? SPU_BLOCK_END | SPU_BLOCK_REPEAT : 0);
        for (int k = 2; k < 16; ++k) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            block[k] = uint8_t(x >> 8);
        }
    }
}

void program_reverb()
{
    spu_write(kSpuReverbBase, 0xC000);
    const uint16_t rev[32] = {0x0060, 0x0041, 0x7000, 0x5000, 0xC400, 0x2200, 0x1100, 0xB800, 0x5A00, 0x5400,
                              0x0500, 0x0380, 0x0410, 0x0250, 0x0390, 0x0200, 0x0350, 0x01C0, 0x0480, 0x0300,
                              0x02C0, 0x0180, 0x0330, 0x0210, 0x0150, 0x0120, 0x01C0, 0x0140, 0x00C0, 0x0070,
                              0x7000, 0x7000};
    for (uint32_t k = 0; k < 32; ++k)
        spu_write(kSpuRevApfOffset1 + 2 * k, rev[k]);
    spu_write(kSpuRevOutVolL, 0x3000);
    spu_write(kSpuRevOutVolR, 0x3000);
}

enum class Mix { kTypical, kStress };

void set_up_full_mix(Mix mix, uint16_t extra_control, uint16_t irq_unit)
{
    const bool stress = mix == Mix::kStress;
    spu_init();
    spu_write(kSpuIrqAddr, irq_unit);
    put_sample(0x1000);
    for (uint32_t n = 0; n < kSpuVoiceCount; ++n) {
        const bool sweeping = stress ? (n & 1) != 0 : n % 12 == 5;
        spu_write(spu_voice_reg(n, kSpuVoiceVolL), sweeping ? uint16_t(0x8000 | 40) : 0x1800);
        spu_write(spu_voice_reg(n, kSpuVoiceVolR), 0x1400);
        spu_write(spu_voice_reg(n, kSpuVoicePitch), uint16_t(stress ? 0x0600 + 0x1F3 * n : 0x0800 + 0x0A0 * n));
        spu_write(spu_voice_reg(n, kSpuVoiceStart), 0x1000 / 8);
        spu_write(spu_voice_reg(n, kSpuVoiceAdsr1), uint16_t(0x1000 | (n % 16) << 4 | 0x8));
        // Sustain: the stress mix decays every voice exponentially (a step every
        // sample); the typical one holds a third, decays a third slowly (a step every
        // few samples) and a third exponentially.
        static constexpr uint16_t kTypicalSustain[3] = {0x1FC0, 0x4000 | 0x0D00, 0xC000 | 0x0A00};
        spu_write(spu_voice_reg(n, kSpuVoiceAdsr2), uint16_t((stress ? 0xC000 | 0x0A00 : kTypicalSustain[n % 3]) | 0x0C));
    }
    if (stress)
        spu_write(kSpuNoiseOnLo, 1u << 7);
    spu_write(kSpuReverbOnLo, 0xFFFF);
    spu_write(kSpuReverbOnHi, 0x00FF);
    program_reverb();
    spu_write(kSpuMainVolL, 0x3FFF);
    spu_write(kSpuMainVolR, 0x3FFF);
    spu_write(kSpuCdVolL, 0x3000);
    spu_write(kSpuCdVolR, 0x3000);
    spu_write(kSpuControl, uint16_t(SPU_CTRL_ENABLE | SPU_CTRL_REVERB_MASTER | SPU_CTRL_CD_ENABLE |
                                    SPU_CTRL_CD_REVERB | 0x3400 | extra_control));
    spu_write(kSpuKeyOnLo, 0xFFFF);
    spu_write(kSpuKeyOnHi, 0x00FF);
}

void render_full_mix(benchmark::State& state, Mix mix, uint16_t extra_control = 0, uint16_t irq_unit = 0)
{
    set_up_full_mix(mix, extra_control, irq_unit);
    std::vector<int16_t> cd(size_t(kChunk) * 2);
    for (size_t k = 0; k < cd.size(); ++k)
        cd[k] = int16_t((k * 977) & 0x3FFF);
    std::vector<int16_t> out(size_t(kChunk) * 2);
    int64_t frames = 0;
    for (auto _ : state) {
        spu_cd_audio_push(cd.data(), kChunk);
        spu_render(out.data(), kChunk);
        benchmark::DoNotOptimize(out.data());
        frames += kChunk;
    }
    SpuDebugInfo info;
    spu_debug_info(&info);
    if (info.active_mask != 0xFFFFFF)
        state.SkipWithError("a voice stopped playing");
    state.SetItemsProcessed(frames);
    state.counters["guest_s/s"] = benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate);
}

void BM_SpuRender24VoicesReverb(benchmark::State& state)
{
    render_full_mix(state, Mix::kTypical);
}
BENCHMARK(BM_SpuRender24VoicesReverb);

void BM_SpuRender24VoicesReverbStress(benchmark::State& state)
{
    render_full_mix(state, Mix::kStress);
}
BENCHMARK(BM_SpuRender24VoicesReverbStress);

// The typical mix with the shadow mixer on: the tap, the float re-mix and the verifier.
void BM_SpuRender24VoicesReverbShadow(benchmark::State& state)
{
    spu_shadow_set_enabled(1);
    render_full_mix(state, Mix::kTypical);
    spu_shadow_set_enabled(0);
}
BENCHMARK(BM_SpuRender24VoicesReverbShadow);

// The stress mix with interrupts enabled and the interrupt address at 0x2000, which no
// access reaches (past the sample, below the reverb work area), so every block fetch,
// capture write and reverb access is checked and none ends the checking.
void BM_SpuRender24VoicesReverbStressIrqArmed(benchmark::State& state)
{
    render_full_mix(state, Mix::kStress, SPU_CTRL_IRQ_ENABLE, 0x2000 / 8);
}
BENCHMARK(BM_SpuRender24VoicesReverbStressIrqArmed);

// No voice plays: CD audio (a loud, busy signal) through the reverb, master enable on.
// Argument 1 runs the mixer and the reverb in their AVX2 code (the reverb's reflections and
// combs in vector lanes), 0 in their portable code.
void BM_SpuRenderReverbOnly(benchmark::State& state)
{
    const bool avx2 = state.range(0) != 0;
    if (avx2 && !spu_vector_mixer_available()) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    spu_use_vector_mixer(avx2);
    spu_init();
    program_reverb();
    spu_write(kSpuMainVolL, 0x3FFF);
    spu_write(kSpuMainVolR, 0x3FFF);
    spu_write(kSpuCdVolL, 0x7000);
    spu_write(kSpuCdVolR, 0x7000);
    spu_write(kSpuControl, SPU_CTRL_ENABLE | SPU_CTRL_REVERB_MASTER | SPU_CTRL_CD_ENABLE | SPU_CTRL_CD_REVERB);
    std::vector<int16_t> cd(size_t(kChunk) * 2);
    uint32_t x = 0x9E3779B9;
    for (int16_t& v : cd) {
        x = x * 1664525u + 1013904223u;
        v = int16_t(x >> 16);
    }
    std::vector<int16_t> out(size_t(kChunk) * 2);
    int64_t frames = 0;
    for (auto _ : state) {
        spu_cd_audio_push(cd.data(), kChunk);
        spu_render(out.data(), kChunk);
        benchmark::DoNotOptimize(out.data());
        frames += kChunk;
    }
    spu_use_vector_mixer(spu_vector_mixer_available());
    state.SetItemsProcessed(frames);
    state.counters["guest_s/s"] = benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpuRenderReverbOnly)->ArgName("avx2")->Arg(0)->Arg(1);

// What a game's music and effects most often ask: a few voices (argument: how many, in one
// group of eight), none feeding the reverb, whose work area lies clear with the master
// enable on and its output heard; CD audio enabled and none coming.
void BM_SpuRenderFewVoicesIdleReverb(benchmark::State& state)
{
    const uint32_t voices = uint32_t(state.range(0));
    set_up_full_mix(Mix::kTypical, 0, 0);
    spu_write(kSpuKeyOffLo, 0xFFFF);
    spu_write(kSpuKeyOffHi, 0x00FF);
    spu_write(kSpuReverbOnLo, 0);
    spu_write(kSpuReverbOnHi, 0);
    spu_write(kSpuControl, SPU_CTRL_ENABLE | SPU_CTRL_REVERB_MASTER | SPU_CTRL_CD_ENABLE | 0x3400);
    for (uint32_t n = 0; n < kSpuVoiceCount; ++n)
        spu_write(spu_voice_reg(n, kSpuVoiceVolL), 0x1800);  // fixed volumes: no sweep steps
    std::vector<int16_t> out(size_t(kChunk) * 2);
    spu_render(out.data(), kChunk);  // the voices keyed off fall silent
    std::memset(spu_get_ram() + 0xC000 * 8, 0, 0x80000 - 0xC000 * 8);
    spu_write(kSpuKeyOnLo, uint16_t((1u << voices) - 1));
    int64_t frames = 0;
    for (auto _ : state) {
        spu_render(out.data(), kChunk);
        benchmark::DoNotOptimize(out.data());
        frames += kChunk;
    }
    SpuDebugInfo info;
    spu_debug_info(&info);
    if (info.active_mask != (1u << voices) - 1)
        state.SkipWithError("the voices asked for are not the ones playing");
    state.SetItemsProcessed(frames);
    state.counters["guest_s/s"] = benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpuRenderFewVoicesIdleReverb)->ArgName("voices")->Arg(1)->Arg(3);

// The core's mid-frame pump renders one frame per 768-cycle boundary while the SPU
// interrupt is enabled: the cost of a call per frame.
void BM_SpuRenderOneFramePerCall(benchmark::State& state)
{
    set_up_full_mix(Mix::kTypical, SPU_CTRL_IRQ_ENABLE, 0x2000 / 8);
    int16_t cd[2] = {100, -100};
    int16_t out[2];
    int64_t frames = 0;
    for (auto _ : state) {
        spu_cd_audio_push(cd, 1);
        spu_render(out, 1);
        benchmark::DoNotOptimize(out);
        ++frames;
    }
    state.SetItemsProcessed(frames);
    state.counters["guest_s/s"] = benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpuRenderOneFramePerCall);

} // namespace

// These doubles answer through the machine's hooks, as the owners' functions would.
namespace {
[[maybe_unused]] const bool s_hooks_filled = [] {
    g_machine_hooks.audio_trace_event = audio_trace_event;
    g_machine_hooks.audio_trace_pcm = audio_trace_pcm;
    return true;
}();
} // namespace
