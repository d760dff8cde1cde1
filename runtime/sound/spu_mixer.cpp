// The SPU's voices and mixer: the voice pipeline (ADPCM decode, interpolation, envelopes
// and sweeps, key on and off), the reverb, the mixer with capture and the CD-audio input,
// and the render call that runs them. The per-sample code calls itself within this file,
// so that the compiler keeps it inlined; the register file is spu.cpp.
#include "runtime/sound/spu.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "runtime/sound/spu_core_services.h"
#include "runtime/sound/spu_diag_services.h"
#include "runtime/sound/spu_gauss_table.h"
#include "runtime/sound/spu_render_paths.h"
#include "runtime/sound/spu_shadow_services.h"
#include "runtime/sound/spu_state.h"
#include "runtime/machine/host_shares.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/platform/psx_types.h"

using namespace spu_detail;

namespace spu_detail {

// ---- State -----------------------------------------------------------------------------

SpuState s;
CdInput g_cd;
i16 g_cd_ring[kSpuCdRingFrames][2];
// Two bytes past the end, so that a 4-byte gather of the last halfword stays inside.
u8 spu_ram[kSpuRamBytes + 2];

SpuShadowTapFrame g_shadow_tap[kSpuRenderTapFrames];
bool g_shadow_tap_on;
i32 g_shadow_tap_frame;
} // namespace spu_detail

namespace {

// Dry voice sums of the current call for audio trace tap 3.
i16 s_voice_mix_tap[kSpuRenderTapFrames][2];
const i16 s_zero_frames[256][2] = {};

#if defined(SPU_VECTOR_LANES)
// Whether the processor has AVX2, which the voices eight at a time and the reverb's lanes
// use; both have portable code beside them that gives the same results.
const bool s_vector_available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif
} // namespace

namespace spu_detail {

// Whether the vector lanes (see "Voices eight at a time") still mirror the voices, their
// registers and sweeps. Everything that changes those outside the vector render calls
// voices_changed().
bool g_lanes_current;
} // namespace spu_detail

int32_t g_spu_quiet_reverb_enabled = 1;
uint64_t g_spu_quiet_reverb_steps;
int32_t g_spu_few_voices_apart_enabled = 1;
uint64_t g_spu_few_voices_apart_frames;

namespace {

// ---- Envelope step rule ----------------------------------------------------------------

struct EnvRate {
    u32 rate;      // 0-127
    bool decreasing;
    bool exponential;
    u32 frozen;    // the rate that never moves: 127, or 124 in release
};

enum : u8 { ENV_LINEAR, ENV_EXP_UP, ENV_EXP_DOWN };

// An envelope's rate worked out once: what the counter gains per sample and what the
// level moves by when it fires. An exponential increase has a second pair for levels
// above 0x5FFF; an exponential decrease scales its step by the level when it fires.
struct EnvParams {
    i32 step;
    i32 inc;
    i32 step_hi;
    i32 inc_hi;
    u8 mode;
};

EnvParams env_params(const EnvRate& r)
{
    const u32 rate = r.rate;
    i32 step = r.decreasing ? i32(rate & 3) - 8 : 7 - i32(rate & 3);
    i32 inc = 0x8000;
    if (rate < 44)
        step <<= (47 - rate) >> 2;
    else if (rate >= 48)
        inc = 0x8000 >> ((rate >> 2) - 11);
    // Rates from 48 up never stall, except the frozen one.
    auto unstall = [&](i32 i) { return rate >= 48 && i == 0 && rate != r.frozen ? 1 : i; };

    EnvParams p{step, unstall(inc), step, unstall(inc), ENV_LINEAR};
    if (!r.exponential)
        return p;
    if (r.decreasing) {
        p.mode = ENV_EXP_DOWN;
        return p;
    }
    p.mode = ENV_EXP_UP;
    i32 step_hi = step;
    i32 inc_hi = inc;
    if (rate < 40) {
        step_hi >>= 2;
    } else if (rate < 44) {
        step_hi >>= 1;
        inc_hi = 0x4000;
    } else if (rate < 48) {
        inc_hi = 0x2000;
    } else {
        inc_hi >>= 2;
    }
    p.step_hi = step_hi;
    p.inc_hi = unstall(inc_hi);
    return p;
}

// One step of the envelope rule on (level, counter); returns whether the counter fired.
inline bool env_tick(i32& level, i32& counter, const EnvParams& p)
{
    i32 step = p.step;
    i32 inc = p.inc;
    if (p.mode == ENV_EXP_UP && level > 0x5FFF) {
        step = p.step_hi;
        inc = p.inc_hi;
    }
    const i32 next = counter + inc;
    if (!(next & 0x8000)) {
        counter = next;
        return false;
    }
    counter = 0;
    if (p.mode == ENV_EXP_DOWN)
        step = (step * level) >> 15;
    level = std::clamp(level + step, 0, 0x7FFF);
    return true;
}

EnvParams sweep_params(u16 value)
{
    return env_params({u32(value & SPU_VOL_SWEEP_RATE_MASK), (value & SPU_VOL_SWEEP_DEC) != 0,
                       (value & SPU_VOL_SWEEP_EXP) != 0, 127});
}

// One step of a volume in sweep mode. In negative phase the level is stored negated and
// the rule works on its magnitude.
inline void sweep_env_step(SpuSweep* sweep, const EnvParams& p, bool negative)
{
    i32 level = negative ? -i32(sweep->level) : i32(sweep->level);
    level = std::clamp(level, 0, 0x7FFF);
    env_tick(level, sweep->counter, p);
    sweep->level = i16(negative ? -level : level);
}

// A counter gain that makes the next sample take the full rule: the counter is always
// below 0x8000, so adding this sets bit 15.
constexpr i32 kForceStep = 0x8000;

// The counter gain the rule will use at this level; the level only moves when the
// counter fires, so between fires a step is just this addition.
inline i32 env_inc_at(const EnvParams& p, i32 level)
{
    return p.mode == ENV_EXP_UP && level > 0x5FFF ? p.inc_hi : p.inc;
}

// A volume sweep over a run of samples. The first sample takes the full rule (which also
// brings the stored level into range), later ones only when the counter fires.
struct SweepRun {
    SpuSweep sweep{};
    const EnvParams* params = nullptr;
    bool negative = false;
    i32 inc = kForceStep;

    void begin(const SpuSweep& state, const EnvParams& p, bool neg)
    {
        sweep = state;
        params = &p;
        negative = neg;
        inc = kForceStep;
    }
    void step()
    {
        const i32 next = sweep.counter + inc;
        if (!(next & 0x8000)) {
            sweep.counter = next;
            return;
        }
        sweep_env_step(&sweep, *params, negative);
        inc = env_inc_at(*params, negative ? -i32(sweep.level) : i32(sweep.level));
    }
};

// The four phases of a voice's ADSR envelope.
struct AdsrParams {
    EnvParams phase[4];
    u32 sustain_threshold;
};

AdsrParams adsr_params(u16 adsr1, u16 adsr2)
{
    AdsrParams a;
    a.phase[SPU_ENV_ATTACK] =
        env_params({u32(adsr1 >> SPU_ADSR1_ATTACK_RATE_SHIFT) & 0x7F, false, (adsr1 & SPU_ADSR1_ATTACK_EXP) != 0, 127});
    a.phase[SPU_ENV_DECAY] = env_params({((u32(adsr1) >> SPU_ADSR1_DECAY_SHIFT_SHIFT) & 0xF) * 4, true, true, 127});
    a.phase[SPU_ENV_SUSTAIN] =
        env_params({u32(adsr2 >> SPU_ADSR2_SUSTAIN_RATE_SHIFT) & 0x7F, (adsr2 & SPU_ADSR2_SUSTAIN_DEC) != 0,
                    (adsr2 & SPU_ADSR2_SUSTAIN_EXP) != 0, 127});
    a.phase[SPU_ENV_RELEASE] =
        env_params({u32(adsr2 & SPU_ADSR2_RELEASE_SHIFT_MASK) * 4, true, (adsr2 & SPU_ADSR2_RELEASE_EXP) != 0, 124});
    a.sustain_threshold = (u32(adsr1 & SPU_ADSR1_SUSTAIN_LEVEL_MASK) + 1) * 0x800;
    return a;
}

// What a voice's envelope does between uses of the full rule. While `valid`, a sample
// whose counter fires only moves the level by the phase's step, and the full rule is
// needed again only when the level leaves [lo, hi]: the sustain threshold in decay,
// full level in attack, 0 in release, 0x5FFF where an exponential rise slows down.
struct EnvCursor {
    i32 valid;
    i32 exp_down;
    i32 inc;
    i32 step;
    i32 lo;
    i32 hi;
};

EnvCursor env_cursor(const AdsrParams& adsr, u8 phase, i32 level)
{
    EnvCursor c{};
    // Attack at full level turns to decay, release at 0 ends the voice: both happen at
    // the next step, which must take the full rule.
    if ((phase == SPU_ENV_ATTACK && level == 0x7FFF) || (phase == SPU_ENV_RELEASE && level == 0)) {
        c.valid = false;
        c.inc = kForceStep;
        return c;
    }
    const EnvParams& p = adsr.phase[phase];
    const bool upper = p.mode == ENV_EXP_UP && level > 0x5FFF;
    c.valid = true;
    c.exp_down = p.mode == ENV_EXP_DOWN;
    c.inc = upper ? p.inc_hi : p.inc;
    c.step = upper ? p.step_hi : p.step;
    c.lo = upper ? 0x6000 : 0;
    c.hi = p.mode == ENV_EXP_UP && !upper ? 0x5FFF : 0x7FFF;
    if (phase == SPU_ENV_ATTACK)
        c.hi = std::min(c.hi, 0x7FFE);
    else if (phase == SPU_ENV_DECAY)
        c.lo = i32(adsr.sustain_threshold);
    else if (phase == SPU_ENV_RELEASE)
        c.lo = 1;
    return c;
}

// Envelope and sweep parameters follow from registers, which cannot change while a
// render runs; they are worked out when the registers are written (and after a restore).
// The envelope cursor also depends on the voice's phase and level, so it is kept from
// one render to the next only until something else moves them (`env_kept`).
struct VoiceDerived {
    AdsrParams adsr;
    EnvParams sweep[2];
    EnvCursor env;
    bool env_kept;
};
VoiceDerived s_voice_derived[kSpuVoiceCount];
EnvParams s_main_sweep[2];
} // namespace

namespace spu_detail {

void derive_voice(u32 n)
{
    s_voice_derived[n].env_kept = false;
    s_voice_derived[n].adsr = adsr_params(voice_reg(n, kSpuVoiceAdsr1), voice_reg(n, kSpuVoiceAdsr2));
    s_voice_derived[n].sweep[0] = sweep_params(voice_reg(n, kSpuVoiceVolL));
    s_voice_derived[n].sweep[1] = sweep_params(voice_reg(n, kSpuVoiceVolR));
}

void derive_main()
{
    s_main_sweep[0] = sweep_params(reg(kSpuMainVolL));
    s_main_sweep[1] = sweep_params(reg(kSpuMainVolR));
}

void derive_all()
{
    for (u32 n = 0; n < kSpuVoiceCount; ++n)
        derive_voice(n);
    derive_main();
}

// ---- Key on / key off ------------------------------------------------------------------

void key_on(u32 mask)
{
    for (u32 n = 0; n < kSpuVoiceCount; ++n) {
        if (!(mask & (1u << n)))
            continue;
        SpuVoice& v = s.voices[n];
        v = SpuVoice{};
        v.active = 1;
        v.position = kSamplesPerBlock;
        v.cur_addr = (u32(voice_reg(n, kSpuVoiceStart)) * 8) & 0x7FFF0;
        v.repeat_addr = (u32(voice_reg(n, kSpuVoiceRepeat)) * 8) & 0x7FFF0;
        s_voice_derived[n].env_kept = false;
        s.endx_latch &= ~(1u << n);
        ++s.key_on_count;
        spu_event_record(SPU_EVENT_KEY_ON, n, v.cur_addr);
    }
}

void key_off(u32 mask)
{
    for (u32 n = 0; n < kSpuVoiceCount; ++n) {
        SpuVoice& v = s.voices[n];
        if (!(mask & (1u << n)) || !v.active)
            continue;
        spu_event_record(SPU_EVENT_KEY_OFF, n, v.cur_addr);
        v.env_phase = SPU_ENV_RELEASE;
        v.env_counter = 0;
        s_voice_derived[n].env_kept = false;
    }
}
} // namespace spu_detail

namespace {

// ---- Voice pipeline --------------------------------------------------------------------

struct FilterPair {
    i32 first;
    i32 second;
};
constexpr FilterPair kAdpcmFilters[16] = {
    {0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60},
};

// The interpolation weights regrouped per fraction in the order of the four samples
// they weigh (oldest first), so one fraction's weights sit side by side.
struct Gauss4 {
    alignas(8) i16 w[256][4];
};

Gauss4 make_gauss4()
{
    Gauss4 t;
    for (int f = 0; f < 256; ++f) {
        t.w[f][0] = spu_gauss_table[255 - f];
        t.w[f][1] = spu_gauss_table[511 - f];
        t.w[f][2] = spu_gauss_table[256 + f];
        t.w[f][3] = spu_gauss_table[f];
    }
    return t;
}

const Gauss4 s_gauss4 = make_gauss4();

// The 32-bit sum of four samples times their weights.
inline i32 weigh4(const i16* x, const i16* w)
{
#if defined(__SSE2__)
    const __m128i xs = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(x));
    const __m128i ws = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w));
    const __m128i pairs = _mm_madd_epi16(xs, ws);
    return _mm_cvtsi128_si32(_mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 0x55)));
#else
    return w[0] * x[0] + w[1] * x[1] + w[2] * x[2] + w[3] * x[3];
#endif
}

// Returns true when a block end without repeat cut the envelope.
bool fetch_block(SpuVoice& v, u32 n, u16 ctrl)
{
    bool cut = false;
    if (v.block_flags & SPU_BLOCK_END) {
        v.cur_addr = v.repeat_addr & kSpuRamMask;
        if (v.block_flags & SPU_BLOCK_REPEAT) {
            spu_event_record(SPU_EVENT_LOOP, n, v.repeat_addr);
        } else {
            spu_event_record(SPU_EVENT_END, n, v.repeat_addr);
            v.env_phase = SPU_ENV_RELEASE;
            v.env_level = 0;
            v.env_counter = 0;
            cut = true;
        }
    }
    u32 a = v.cur_addr & kSpuRamMask;
    if (a + 16 > kSpuRamBytes)
        a = 0;
    g_run.place |= 1;
    irq_check_if(ctrl, a, 16);

    const u8* block = &spu_ram[a];
    const u8 header = block[0];
    const u8 flags = block[1];
    const i32 shift = std::min<i32>(header & 0xF, 12);
    const FilterPair f = kAdpcmFilters[header >> 4];

    std::memcpy(v.decoded, v.decoded + kSamplesPerBlock, kHistory * sizeof(i16));
    i32 s1 = v.adpcm_s1;
    i32 s2 = v.adpcm_s2;
    i16* out = v.decoded + kHistory;
    if (f.first == 0 && f.second == 0) {
        // No prediction: a scaled nibble always fits 16 bits.
        for (i32 j = 0; j < 14; ++j) {
            const u8 byte = block[2 + j];
            out[2 * j] = i16((i32(i8(u8(byte << 4))) >> 4 << 12) >> shift);
            out[2 * j + 1] = i16((i32(i8(byte)) >> 4 << 12) >> shift);
        }
        s1 = out[27];
        s2 = out[26];
    } else {
        // (nibble << 12) >> shift is exact for shifts up to 12: nibble << (12 - shift).
        // Each sample waits for the one before; the clamp almost never acts, so it sits
        // behind a branch rather than in that chain. The scaled nibble is a multiple of
        // 64 once moved up by 6, so it is added before the shift (the same floor): the
        // chain from one sample to the next is then a multiply, an add and a shift.
        const i32 up = 12 - shift + 6;
        auto saturate = [](i32 x) {
            if (u32(x + 32768) > 0xFFFF) [[unlikely]]
                x = clamp16(x);
            return x;
        };
        for (i32 j = 0; j < 14; ++j) {
            const u32 byte = block[2 + j];
            const i32 lo = i32(byte << 28) >> 28;
            const i32 hi = i32(byte << 24) >> 28;
            const i32 rest0 = (lo << up) + f.second * s2 + 32;
            const i32 x0 = saturate((f.first * s1 + rest0) >> 6);
            const i32 rest1 = (hi << up) + f.second * s1 + 32;
            const i32 x1 = saturate((f.first * x0 + rest1) >> 6);
            out[2 * j] = i16(x0);
            out[2 * j + 1] = i16(x1);
            s2 = x0;
            s1 = x1;
        }
    }
    v.adpcm_s1 = i16(s1);
    v.adpcm_s2 = i16(s2);

    if (flags & SPU_BLOCK_LOOP_START) {
        v.repeat_addr = a;
        s.regs[n * 8 + (kSpuVoiceRepeat >> 1)] = u16(a >> 3);
    }
    v.block_flags = flags;
    v.position = 0;
    v.cur_addr = (a + 16) & kSpuRamMask;
    if (flags & SPU_BLOCK_END)
        s.endx_latch |= 1u << n;
    return cut;
}

// The noise generator: one step per output sample.
inline void noise_step(u16& lfsr, i32& timer, u16 ctrl)
{
    const i32 step = i32((ctrl & SPU_CTRL_NOISE_STEP_MASK) >> SPU_CTRL_NOISE_STEP_SHIFT) + 4;
    const i32 frequency = 0x20000 >> ((ctrl & SPU_CTRL_NOISE_SHIFT_MASK) >> SPU_CTRL_NOISE_SHIFT_SHIFT);
    timer -= step;
    if (timer < 0) {
        const u16 feedback = ((lfsr >> 15) ^ (lfsr >> 12) ^ (lfsr >> 11) ^ (lfsr >> 10)) & 1;
        lfsr = u16((lfsr << 1) | (feedback ^ 1));
        timer += frequency;
        if (timer < 0)
            timer += frequency;
    }
}

// ---- Reverb ----------------------------------------------------------------------------
//
// The work area runs from its base to the end of sound RAM. Each access of a step lies at
// a fixed distance from the work pointer, wrapping within the area: a tap. The distances
// come from registers that no render call changes, so a call works the taps out once, as
// the address each has while the work pointer stands at the base. As the pointer moves on,
// a tap wraps back to the base where it passes the end of sound RAM; between two such
// wraps (a span, some hundreds of steps with the usual areas) every tap is the pointer
// plus a fixed offset, and a step needs no wrap test.

// The taps in the order a step first meets them; those only written come last. The
// reflections' reads and the combs' are eight apiece, as the vector lanes take them.
enum ReverbTap : u32 {
    kTapSameReflLBack, // "Back": the sample before the reflection's own (2 bytes back)
    kTapSameSrcL,
    kTapSameReflRBack,
    kTapSameSrcR,
    kTapCrossReflLBack,
    kTapCrossSrcR,
    kTapCrossReflRBack,
    kTapCrossSrcL,
    kTapComb1L,
    kTapComb2L,
    kTapComb3L,
    kTapComb4L,
    kTapComb1R,
    kTapComb2R,
    kTapComb3R,
    kTapComb4R,
    kTapApf1LBack, // the all-pass filters' delayed samples (their offset back)
    kTapApf1RBack,
    kTapApf2LBack,
    kTapApf2RBack,
    kTapSameReflL, // written, and so met at all, only with the master enable on
    kTapSameReflR,
    kTapCrossReflL,
    kTapCrossReflR,
    kTapApf1L,
    kTapApf1R,
    kTapApf2L,
    kTapApf2R,
    kReverbTaps,
};
constexpr u32 kReverbReadTaps = kTapSameReflL;

// Where a tap lies from the work pointer: its area register (8-byte units), less what it
// reaches back.
enum class TapBack : u8 { kNone, kSample, kApf1, kApf2 };
struct TapPlace {
    u32 area_reg;
    TapBack back;
};
constexpr TapPlace kTapPlaces[kReverbTaps] = {
    {kSpuRevSameReflL, TapBack::kSample},  {kSpuRevSameSrcL, TapBack::kNone},     {kSpuRevSameReflR, TapBack::kSample},
    {kSpuRevSameSrcR, TapBack::kNone},     {kSpuRevCrossReflL, TapBack::kSample}, {kSpuRevCrossSrcR, TapBack::kNone},
    {kSpuRevCrossReflR, TapBack::kSample}, {kSpuRevCrossSrcL, TapBack::kNone},    {kSpuRevComb1L, TapBack::kNone},
    {kSpuRevComb2L, TapBack::kNone},       {kSpuRevComb3L, TapBack::kNone},       {kSpuRevComb4L, TapBack::kNone},
    {kSpuRevComb1R, TapBack::kNone},       {kSpuRevComb2R, TapBack::kNone},       {kSpuRevComb3R, TapBack::kNone},
    {kSpuRevComb4R, TapBack::kNone},       {kSpuRevApf1L, TapBack::kApf1},        {kSpuRevApf1R, TapBack::kApf1},
    {kSpuRevApf2L, TapBack::kApf2},        {kSpuRevApf2R, TapBack::kApf2},        {kSpuRevSameReflL, TapBack::kNone},
    {kSpuRevSameReflR, TapBack::kNone},    {kSpuRevCrossReflL, TapBack::kNone},   {kSpuRevCrossReflR, TapBack::kNone},
    {kSpuRevApf1L, TapBack::kNone},        {kSpuRevApf1R, TapBack::kNone},        {kSpuRevApf2L, TapBack::kNone},
    {kSpuRevApf2R, TapBack::kNone},
};

// What a render call's reverb steps share.
struct ReverbSetup {
    // Within the span [from, to) of work-pointer places, tap t is at `at[t]` plus the
    // pointer's place.
    alignas(32) i32 at[kReverbTaps];
    i32 from, to;
    u32 tap[kReverbTaps]; // each tap's address with the work pointer at the base
    u32 base;             // work-area start in bytes
    u32 size;             // bytes from there to the end of sound RAM
    bool enable;          // the master enable: steps write the area
    bool irq_armed;       // interrupts on, and the address where the area can meet it
    bool lanes;           // the step's order lets the vector lanes give its results
    bool area_clear;      // the work area was found all zero in this call, and stays so
    i32 in_vol_l, in_vol_r;
    i32 refl, wall;
    alignas(32) i32 comb[8]; // the comb gains, for the left taps and again for the right
    i32 apf1, apf2;
    i32 out_vol_l, out_vol_r;
};

ReverbSetup reverb_setup(u16 ctrl)
{
    ReverbSetup rs;
    rs.base = u32(reg(kSpuReverbBase)) * 8;
    rs.size = kSpuRamBytes - rs.base;
    const i32 size = i32(rs.size);
    for (u32 t = 0; t < kReverbTaps; ++t) {
        const TapPlace& p = kTapPlaces[t];
        i32 d = i32(reg(p.area_reg)) * 8;
        if (p.back == TapBack::kSample)
            d -= 2;
        else if (p.back == TapBack::kApf1)
            d -= i32(reg(kSpuRevApfOffset1)) * 8;
        else if (p.back == TapBack::kApf2)
            d -= i32(reg(kSpuRevApfOffset2)) * 8;
        d %= size;
        if (d < 0)
            d += size;
        rs.tap[t] = rs.base + u32(d);
    }
    rs.from = rs.to = 0; // no span yet
    rs.area_clear = false;
    rs.enable = ctrl & SPU_CTRL_REVERB_MASTER;
    // An interrupt address below the base lies outside the area: no step can meet it.
    rs.irq_armed = (ctrl & SPU_CTRL_IRQ_ENABLE) && reg(kSpuIrqAddr) >= reg(kSpuReverbBase);
    rs.in_vol_l = reg_s16(kSpuRevInVolL);
    rs.in_vol_r = reg_s16(kSpuRevInVolR);
    rs.refl = reg_s16(kSpuRevReflVol);
    rs.wall = reg_s16(kSpuRevWallVol);
    const u32 comb_vol[4] = {kSpuRevCombVol1, kSpuRevCombVol2, kSpuRevCombVol3, kSpuRevCombVol4};
    for (u32 k = 0; k < 4; ++k)
        rs.comb[k] = rs.comb[k + 4] = reg_s16(comb_vol[k]);
    rs.apf1 = reg_s16(kSpuRevApfVol1);
    rs.apf2 = reg_s16(kSpuRevApfVol2);
    rs.out_vol_l = reg_s16(kSpuRevOutVolL);
    rs.out_vol_r = reg_s16(kSpuRevOutVolR);

    // The lanes read all eight reflection taps before the first write, where the step
    // reads a reflection's taps after the writes of those before it. A "back" tap lies 2
    // bytes off the 8-byte grid and never meets a write; a source that is a reflection
    // written earlier in the step would see the write, so then the portable code runs.
    const auto meets = [&](u32 read, std::initializer_list<u32> written) {
        for (const u32 w : written)
            if (rs.tap[read] == rs.tap[w])
                return true;
        return false;
    };
    const bool met = meets(kTapSameSrcR, {kTapSameReflL}) || meets(kTapCrossSrcR, {kTapSameReflL, kTapSameReflR}) ||
                     meets(kTapCrossSrcL, {kTapSameReflL, kTapSameReflR, kTapCrossReflL});
    rs.lanes = !rs.enable || !met;
    return rs;
}

// The span of work-pointer places around `cur` (0 <= cur < size) in which no tap wraps.
void reverb_span(ReverbSetup& rs, i32 cur)
{
    rs.from = 0;
    rs.to = i32(rs.size);
    for (u32 t = 0; t < kReverbTaps; ++t) {
        // The place at which the tap passes the end of sound RAM.
        const i32 wrap = i32(kSpuRamBytes - rs.tap[t]);
        if (cur < wrap) {
            rs.at[t] = i32(rs.tap[t]);
            rs.to = std::min(rs.to, wrap);
        } else {
            rs.at[t] = i32(rs.tap[t]) - i32(rs.size);
            rs.from = std::max(rs.from, wrap);
        }
    }
}

inline i32 mul15(i32 a, i32 b)
{
    return (a * b) >> 15;
}

inline i64 mul15w(i64 a, i64 b)
{
    return (a * b) >> 15;
}

inline i32 rev_read(const ReverbSetup& rs, const u8* here, u32 tap)
{
    i16 v;
    std::memcpy(&v, here + rs.at[tap], 2);
    return v;
}

inline void rev_store(const ReverbSetup& rs, u8* here, u32 tap, i16 value)
{
    std::memcpy(here + rs.at[tap], &value, 2);
}

inline void rev_write(const ReverbSetup& rs, u8* here, u32 tap, i64 value)
{
    rev_store(rs, here, tap, i16(clamp16(value)));
}

// The reflections (written with the master enable on), then the combs summed into l and
// r. Two taps can be one address, so each read comes after the writes it follows in the
// step. Without the master enable only the interrupt address could see the reflections'
// reads, and the step checks that.
inline void reflect_and_comb(const ReverbSetup& rs, u8* here, i32 in_l, i32 in_r, i32& l, i32& r)
{
    if (rs.enable) {
        const i32 lin = mul15(rs.in_vol_l, in_l);
        const i32 rin = mul15(rs.in_vol_r, in_r);
        const i32 a = rev_read(rs, here, kTapSameReflLBack);
        const i32 b = rev_read(rs, here, kTapSameSrcL);
        rev_write(rs, here, kTapSameReflL, a + mul15w(rs.refl, mul15(b, rs.wall) + lin - a));
        const i32 c = rev_read(rs, here, kTapSameReflRBack);
        const i32 d = rev_read(rs, here, kTapSameSrcR);
        rev_write(rs, here, kTapSameReflR, c + mul15w(rs.refl, mul15(d, rs.wall) + rin - c));
        const i32 e = rev_read(rs, here, kTapCrossReflLBack);
        const i32 f = rev_read(rs, here, kTapCrossSrcR);
        rev_write(rs, here, kTapCrossReflL, e + mul15w(rs.refl, lin + mul15(f, rs.wall) - e));
        const i32 g = rev_read(rs, here, kTapCrossReflRBack);
        const i32 h = rev_read(rs, here, kTapCrossSrcL);
        rev_write(rs, here, kTapCrossReflR, g + mul15w(rs.refl, rin + mul15(h, rs.wall) - g));
    }
    l = r = 0;
    for (u32 k = 0; k < 4; ++k) {
        l += mul15(rs.comb[k], rev_read(rs, here, kTapComb1L + k));
        r += mul15(rs.comb[k], rev_read(rs, here, kTapComb1R + k));
    }
}

#if defined(SPU_VECTOR_LANES)
// Taps first .. first + 7 of the step at `cur`, a lane each: the halfword at the tap's
// address (the gather takes the next one too, and drops it).
__attribute__((target("avx2"))) inline __m256i rev_gather8(const ReverbSetup& rs, u32 first, i32 cur)
{
    const __m256i at =
        _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(rs.at + first)), _mm256_set1_epi32(cur));
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(spu_ram), at, 1);
    return _mm256_srai_epi32(_mm256_slli_epi32(words, 16), 16);
}

// The same in vector lanes, where rs.lanes says the order allows: the reflections' eight
// reads in one gather (back and source taps side by side in each pair of lanes) and the
// four reflections worked at once, then the eight combs in one gather.
__attribute__((target("avx2"))) inline void reflect_and_comb_lanes(const ReverbSetup& rs, u8* here, i32 cur, i32 in_l,
                                                                   i32 in_r, i32& l, i32& r)
{
    if (rs.enable) {
        const i64 lin = mul15(rs.in_vol_l, in_l);
        const i64 rin = mul15(rs.in_vol_r, in_r);
        // Lanes 2k and 2k+1: reflection k's back and source samples.
        const __m256i taps = rev_gather8(rs, kTapSameReflLBack, cur);
        const __m256i wall = _mm256_srai_epi32(_mm256_mullo_epi32(taps, _mm256_set1_epi32(rs.wall)), 15);
        // The sources' part moved down onto the back samples' lanes, where the sums are
        // made; the odd lanes are not used from here on.
        const __m256i input = _mm256_setr_epi64x(lin, rin, lin, rin);
        const __m256i diff = _mm256_sub_epi32(_mm256_add_epi32(_mm256_srli_epi64(wall, 32), input), taps);
        // A 64-bit product, as the difference can take 18 bits; its bits 15-46 are the
        // step, whichever way the shift fills the top.
        const __m256i step = _mm256_srli_epi64(_mm256_mul_epi32(diff, _mm256_set1_epi32(rs.refl)), 15);
        // Clamped to 16 bits by the pack: reflection k in halfword 2k of its 128-bit half.
        const __m256i sum = _mm256_add_epi32(taps, step);
        const __m256i out = _mm256_packs_epi32(sum, sum);
        rev_store(rs, here, kTapSameReflL, i16(_mm256_extract_epi16(out, 0)));
        rev_store(rs, here, kTapSameReflR, i16(_mm256_extract_epi16(out, 2)));
        rev_store(rs, here, kTapCrossReflL, i16(_mm256_extract_epi16(out, 8)));
        rev_store(rs, here, kTapCrossReflR, i16(_mm256_extract_epi16(out, 10)));
    }
    const __m256i combs =
        _mm256_srai_epi32(_mm256_mullo_epi32(rev_gather8(rs, kTapComb1L, cur),
                                             _mm256_load_si256(reinterpret_cast<const __m256i*>(rs.comb))),
                          15);
    // Lanes 0-3 the left combs, 4-7 the right.
    __m128i sums = _mm_hadd_epi32(_mm256_castsi256_si128(combs), _mm256_extracti128_si256(combs, 1));
    sums = _mm_hadd_epi32(sums, sums);
    l = _mm_cvtsi128_si32(sums);
    r = _mm_extract_epi32(sums, 1);
}
#endif

// One step of the reverb at 22,050 Hz. With the master enable off the area is still read
// (and the interrupt address still watched) but never written. kLanes takes the
// reflections and combs from the vector lanes, in code built for AVX2 and chosen where
// rs.lanes says (mix_run below).
template <bool kLanes>
__attribute__((always_inline)) inline void reverb_step_with(ReverbSetup& rs, i32 in_l, i32 in_r)
{
    // The work pointer's place in the area. It lies below the base after the base has
    // moved above it, until this step puts it back.
    i32 cur = i32(s.rev_cur) - i32(rs.base);
    if (cur < rs.from || cur >= rs.to) {
        if (u32(cur) >= rs.size) {
            cur %= i32(rs.size);
            if (cur < 0)
                cur += i32(rs.size);
        }
        reverb_span(rs, cur);
    }
    // Every access of a step has the step's place in the run, and a 2-byte access can only
    // meet the address's own unit, so the taps may be checked in any order.
    if (rs.irq_armed && !s.irq_flag) {
        const u32 met = rs.enable ? kReverbTaps : kReverbReadTaps;
        for (u32 t = 0; t < met; ++t)
            spu_irq_check(u32(rs.at[t] + cur), 2);
    }
    // Tap t of this step is at here + rs.at[t], a place in sound RAM for every tap.
    u8* const here = spu_ram + cur;

    i32 l, r;
#if defined(SPU_VECTOR_LANES)
    if constexpr (kLanes)
        reflect_and_comb_lanes(rs, here, cur, in_l, in_r, l, r);
    else
#endif
        reflect_and_comb(rs, here, in_l, in_r, l, r);

    auto all_pass = [&](i32 x, u32 back, u32 own, i32 vol) __attribute__((always_inline))
    {
        const i32 y = clamp16(x - mul15(vol, rev_read(rs, here, back)));
        if (rs.enable)
            rev_store(rs, here, own, i16(y));
        return rev_read(rs, here, back) + mul15(y, vol);
    };
    l = all_pass(l, kTapApf1LBack, kTapApf1L, rs.apf1);
    r = all_pass(r, kTapApf1RBack, kTapApf1R, rs.apf1);
    l = all_pass(l, kTapApf2LBack, kTapApf2L, rs.apf2);
    r = all_pass(r, kTapApf2RBack, kTapApf2R, rs.apf2);

    s.rev_out_l = mul15(clamp16(l), rs.out_vol_l);
    s.rev_out_r = mul15(clamp16(r), rs.out_vol_r);

    s.rev_cur = (s.rev_cur + 2) & 0x7FFFE;
    if (s.rev_cur < rs.base)
        s.rev_cur = rs.base;
}

// ---- Mixer -----------------------------------------------------------------------------

// One run's voice stage, summed per frame.
struct RunMix {
    i32 dry_l[kRunFrames];
    i32 dry_r[kRunFrames];
    i32 rev_l[kRunFrames];
    i32 rev_r[kRunFrames];
    i32 capture[3][kRunFrames];  // voice 1, voice 3, and a scratch row for the rest
    i16 noise[kRunFrames];  // the generator's value as each frame starts
    // The mixer's passes: CD audio from the ring, the main volumes, the reverb's output.
    i32 cd_l[kRunFrames];
    i32 cd_r[kRunFrames];
    i32 main_l[kRunFrames];
    i32 main_r[kRunFrames];
    i32 wet_l[kRunFrames];
    i32 wet_r[kRunFrames];
};
RunMix s_mix;

// One voice's run, tracked frame by frame before it is mixed: where each frame's four
// interpolation taps start in `samples` (the history and every block decoded in the
// run, laid end to end), the fraction, the envelope level before the step, and the
// volumes when they sweep.
struct VoiceTrack {
    // A voice fetches at most one block per frame; reads of four taps stay inside.
    i16 samples[kHistory + kSamplesPerBlock * (kRunFrames + 1)];
    i32 index[kRunFrames];
    i32 frac[kRunFrames];
    i32 level[kRunFrames];
    i32 vol_l[kRunFrames];
    i32 vol_r[kRunFrames];
};
VoiceTrack s_track;

#if defined(SPU_VECTOR_LANES)
// Whether the voices go eight at a time (see "Voices eight at a time" below). Runs that
// take few voices off the lanes mix them eight frames at a time then (mix_frames8).
bool s_vector_voices = s_vector_available;

__attribute__((target("avx2"))) inline __m256i load8(const i32* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline void add8(i32* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_add_epi32(load8(p), v));
}

// The mixing pass of run_voice below over frames 0 .. 8 * (frames / 8) - 1, eight at a
// time: the same sums, bit for bit. Returns how many frames it mixed.
template <bool kReverb, bool kSweep>
__attribute__((target("avx2"))) i32 mix_frames8(const i16* samples, i32 frames, i32 fixed_l, i32 fixed_r,
                                                i32* capture)
{
    const VoiceTrack& t = s_track;
    const __m256i kMax = _mm256_set1_epi32(32767);
    const __m256i kMin = _mm256_set1_epi32(-32768);
    const __m256i fixed_lv = _mm256_set1_epi32(fixed_l);
    const __m256i fixed_rv = _mm256_set1_epi32(fixed_r);
    const long long* const taps = reinterpret_cast<const long long*>(samples);
    const long long* const weights = reinterpret_cast<const long long*>(s_gauss4.w);
    i32 k = 0;
    for (; k + 8 <= frames; k += 8) {
        const __m256i index = load8(t.index + k);
        const __m256i frac = load8(t.frac + k);
        // Frame j's four taps and four weights are 8 bytes each: frames 0-3, then 4-7.
        const __m256i lo = _mm256_madd_epi16(_mm256_i32gather_epi64(taps, _mm256_castsi256_si128(index), 2),
                                             _mm256_i32gather_epi64(weights, _mm256_castsi256_si128(frac), 8));
        const __m256i hi = _mm256_madd_epi16(_mm256_i32gather_epi64(taps, _mm256_extracti128_si256(index, 1), 2),
                                             _mm256_i32gather_epi64(weights, _mm256_extracti128_si256(frac, 1), 8));
        // Pair sums come out as frames 0 1 4 5 | 2 3 6 7; put them back in order.
        const __m256i value = _mm256_srai_epi32(_mm256_permute4x64_epi64(_mm256_hadd_epi32(lo, hi), 0xD8), 15);
        const __m256i o = _mm256_max_epi32(
            _mm256_min_epi32(_mm256_srai_epi32(_mm256_mullo_epi32(value, load8(t.level + k)), 15), kMax), kMin);
        const __m256i l = _mm256_srai_epi32(_mm256_mullo_epi32(o, kSweep ? load8(t.vol_l + k) : fixed_lv), 15);
        const __m256i r = _mm256_srai_epi32(_mm256_mullo_epi32(o, kSweep ? load8(t.vol_r + k) : fixed_rv), 15);
        add8(s_mix.dry_l + k, l);
        add8(s_mix.dry_r + k, r);
        if constexpr (kReverb) {
            add8(s_mix.rev_l + k, l);
            add8(s_mix.rev_r + k, r);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(capture + k), o);
    }
    return k;
}
#endif

// A voice's envelope over frames 0 .. m-1 of a run: the level each frame scales its
// sample by (before that frame's step), into `levels`. Returns how many frames the voice
// plays: m, or one past the frame whose step ended it.
struct EnvTrack {
    i32 level;
    i32 counter;
    u8 phase;
    EnvCursor env;
    bool active;
};

i32 track_envelope(EnvTrack& e, const AdsrParams& adsr, i32 m, i32* levels)
{
    i32 level = e.level;
    i32 counter = e.counter;
    u8 phase = e.phase;
    // The cursor's fields as plain scalars, so they stay in general registers.
    i32 valid, exp_down, inc, step, lo, hi;
    auto load = [&](const EnvCursor& c) {
        valid = c.valid;
        exp_down = c.exp_down;
        inc = c.inc;
        step = c.step;
        lo = c.lo;
        hi = c.hi;
    };
    load(e.env);
    i32 i = 0;
    bool active = true;
    while (i < m && active) {
        // The frames before the counter next fires keep the level: the counter is below
        // 0x8000 and gains `inc` (at most 0x8000) a frame.
        const i32 calm = inc > 0 ? std::min((0x7FFF - counter) / inc, m - i) : m - i;
        std::fill(levels + i, levels + i + calm, level);
        counter += calm * inc;
        i += calm;
        if (i == m)
            break;
        levels[i++] = level;
        const i32 next = counter + inc;
        if (!(next & 0x8000)) {
            counter = next;
        } else if (valid) {
            counter = 0;
            level = std::clamp(level + (exp_down ? (step * level) >> 15 : step), 0, 0x7FFF);
            if (level < lo || level > hi) {
                if (phase == SPU_ENV_DECAY && u32(level) < adsr.sustain_threshold)
                    phase = SPU_ENV_SUSTAIN;
                else if (phase == SPU_ENV_RELEASE && level == 0)
                    active = false;
                load(env_cursor(adsr, phase, level));
            }
        } else {
            if (phase == SPU_ENV_ATTACK && level == 0x7FFF)
                phase = SPU_ENV_DECAY;
            const bool fired = env_tick(level, counter, adsr.phase[phase]);
            if (phase == SPU_ENV_DECAY) {
                if (fired && u32(level) < adsr.sustain_threshold)
                    phase = SPU_ENV_SUSTAIN;
            } else if (phase == SPU_ENV_RELEASE && level == 0) {
                active = false;
            }
            load(env_cursor(adsr, phase, level));
        }
    }
    e.level = level;
    e.counter = counter;
    e.phase = phase;
    e.env = EnvCursor{valid, exp_down, inc, step, lo, hi};
    e.active = active;
    return i;
}

// Voice n over frames first .. first + m - 1 of the call: its volume sweeps step in
// every frame, its pipeline runs while it plays. The work is done in passes that each
// keep their few variables in registers: the envelope, then block fetches and pitch,
// then the sweeps, then the mix. The mixing pass is specialised for what the voice uses
// (reverb, sweeping volumes, noise) so the common case carries nothing it does not need.
template <bool kTap, bool kReverb, bool kSweep, bool kNoise>
void run_voice(u32 n, i32 first, i32 m, u16 ctrl, i32 tap_frames)
{
    SpuVoice& v = s.voices[n];
    VoiceDerived& d = s_voice_derived[n];
    const AdsrParams& adsr = d.adsr;
    const u16 reg_l = voice_reg(n, kSpuVoiceVolL);
    const u16 reg_r = voice_reg(n, kSpuVoiceVolR);
    const i32 fixed_l = doubled(reg_l);
    const i32 fixed_r = doubled(reg_r);
    VoiceTrack& t = s_track;

    i32 sounding = 0;  // frames the voice plays in this run
    const i16* samples = nullptr;
    if (v.active) {
        // Envelope pass: as if no block end cut it short.
        EnvTrack e{v.env_level, v.env_counter, v.env_phase,
                   d.env_kept ? d.env : env_cursor(adsr, v.env_phase, v.env_level), true};
        sounding = track_envelope(e, adsr, m, t.level);

        // Fetch and pitch pass, over the frames the voice plays. A block end without
        // repeat met at frame i cuts the envelope there: that frame plays at level 0,
        // its step is a release step from 0, and the voice ends.
        const u32 pitch = voice_reg(n, kSpuVoicePitch) & 0x3FFF;
        i32 position = v.position;
        u32 pitch_counter = v.pitch_counter;
        i32 block_base = 0;  // where the current block's history starts in the samples
        // Until the first fetch the voice's own block is read in place; the fetch copies
        // it to the run buffer before overwriting it.
        samples = v.decoded;
        for (i32 i = 0; i < sounding; ++i) {
            if constexpr (!kTap) {
                // Inside a block, with no whole step waiting in the counter, the position
                // and the counter are one count that gains the pitch each frame; it leaves
                // the block once it reaches 28 samples (an overshoot waits in the counter,
                // as below).
                if (position < kSamplesPerBlock && pitch_counter < 0x1000) {
                    constexpr u32 kEnd = u32(kSamplesPerBlock) << 12;
                    const u32 count = u32(position) << 12 | pitch_counter;
                    const i32 left = sounding - i;
                    const i32 inside = pitch == 0 ? left : std::min(i32((kEnd - count + pitch - 1) / pitch), left);
                    for (i32 k = 0; k < inside; ++k) {
                        const u32 c = count + u32(k) * pitch;
                        t.index[i + k] = block_base + i32(c >> 12);
                        t.frac[i + k] = i32((c >> 4) & 0xFF);
                    }
                    const u32 after = count + u32(inside) * pitch;
                    position = after >= kEnd ? kSamplesPerBlock : i32(after >> 12);
                    pitch_counter = after >= kEnd ? after - kEnd : after & 0xFFF;
                    i += inside;
                    if (i == sounding)
                        break;
                }
            }
            if (position >= kSamplesPerBlock) {
                if (samples == v.decoded) {
                    std::memcpy(t.samples, v.decoded, sizeof v.decoded);
                    samples = t.samples;
                }
                g_run.place = run_place(i, n, 0);
                position = 0;
                if (fetch_block(v, n, ctrl)) {
                    t.level[i] = 0;
                    e.level = 0;
                    e.counter = 0;
                    e.phase = SPU_ENV_RELEASE;
                    env_tick(e.level, e.counter, adsr.phase[SPU_ENV_RELEASE]);
                    e.env = env_cursor(adsr, e.phase, e.level);
                    e.active = false;
                    sounding = i + 1;
                }
                block_base += kSamplesPerBlock;
                std::memcpy(t.samples + block_base + kHistory, v.decoded + kHistory,
                            kSamplesPerBlock * sizeof(i16));
            }
            t.index[i] = block_base + position;
            t.frac[i] = i32((pitch_counter >> 4) & 0xFF);
            if constexpr (kTap) {
                if (first + i < tap_frames) {
                    SpuShadowVoiceTap& tap = g_shadow_tap[first + i].voices[n];
                    const i16* samples = v.decoded + kHistory;
                    for (i32 k = 0; k < 4; ++k)
                        tap.samples[k] = samples[std::clamp(position - 1 + k, 0, kSamplesPerBlock - 1)];
                    tap.fraction = float(pitch_counter) / 4096.0f;
                    tap.env_level = i16(t.level[i]);
                    tap.valid = 1;
                }
            }
            // Whole steps beyond the block's end wait in the counter until the next
            // block has been decoded.
            pitch_counter += pitch;
            position += i32(pitch_counter >> 12);
            pitch_counter &= 0xFFF;
            if (position > kSamplesPerBlock) {
                pitch_counter += u32(position - kSamplesPerBlock) << 12;
                position = kSamplesPerBlock;
            }
        }

        v.active = e.active ? 1 : 0;
        v.position = position;
        v.pitch_counter = pitch_counter;
        v.env_level = i16(e.level);
        v.env_counter = e.counter;
        v.env_phase = e.phase;
        d.env = e.env;
        d.env_kept = true;
    }

    // Sweep pass: the volumes step in every frame, playing or not.
    if constexpr (kSweep || kTap) {
        const bool sweep_l = reg_l & SPU_VOL_SWEEP;
        const bool sweep_r = reg_r & SPU_VOL_SWEEP;
        SweepRun sw_l, sw_r;
        if (sweep_l)
            sw_l.begin(s.sweep_voice_env[n][0], d.sweep[0], reg_l & SPU_VOL_SWEEP_NEG);
        if (sweep_r)
            sw_r.begin(s.sweep_voice_env[n][1], d.sweep[1], reg_r & SPU_VOL_SWEEP_NEG);
        for (i32 i = 0; i < m; ++i) {
            i32 vol_l = fixed_l;
            i32 vol_r = fixed_r;
            if (sweep_l) {
                sw_l.step();
                vol_l = sw_l.sweep.level;
            }
            if (sweep_r) {
                sw_r.step();
                vol_r = sw_r.sweep.level;
            }
            t.vol_l[i] = vol_l;
            t.vol_r[i] = vol_r;
            if constexpr (kTap) {
                if (first + i < tap_frames) {
                    SpuShadowVoiceTap& tap = g_shadow_tap[first + i].voices[n];
                    tap.vol_l_half = i16(vol_l >> 1);
                    tap.vol_r_half = i16(vol_r >> 1);
                }
            }
        }
        if (sweep_l)
            s.sweep_voice_env[n][0] = sw_l.sweep;
        if (sweep_r)
            s.sweep_voice_env[n][1] = sw_r.sweep;
    }

    // Mixing pass: every frame stands on its own here.
    i32* capture = s_mix.capture[n == 1 ? 0 : (n == 3 ? 1 : 2)];
    i32 mixed = 0;
#if defined(SPU_VECTOR_LANES)
    if constexpr (!kTap && !kNoise) {
        if (s_vector_voices)
            mixed = mix_frames8<kReverb, kSweep>(samples, sounding, fixed_l, fixed_r, capture);
    }
#endif
    for (i32 k = mixed; k < sounding; ++k) {
        i32 value;
        if constexpr (kNoise)
            value = s_mix.noise[k];
        else
            value = weigh4(samples + t.index[k], s_gauss4.w[t.frac[k]]) >> 15;
        const i32 o = clamp16((value * t.level[k]) >> 15);
        const i32 l = (o * (kSweep || kTap ? t.vol_l[k] : fixed_l)) >> 15;
        const i32 r = (o * (kSweep || kTap ? t.vol_r[k] : fixed_r)) >> 15;
        s_mix.dry_l[k] += l;
        s_mix.dry_r[k] += r;
        if constexpr (kReverb) {
            s_mix.rev_l[k] += l;
            s_mix.rev_r[k] += r;
        }
        capture[k] = o;
    }
}

// Picks the voice loop made for what voice n uses.
template <bool kTap>
void run_voice_for(u32 n, i32 first, i32 m, u16 ctrl, u32 noise_on, u32 reverb_on,
                   i32 tap_frames)
{
    const bool sweep = (voice_reg(n, kSpuVoiceVolL) | voice_reg(n, kSpuVoiceVolR)) & SPU_VOL_SWEEP;
    if (!kTap && !sweep && !s.voices[n].active)
        return;
    const u32 kind = ((reverb_on >> n) & 1) | (sweep ? 2u : 0u) | (((noise_on >> n) & 1) << 2);
    switch (kind) {
    case 0: run_voice<kTap, false, false, false>(n, first, m, ctrl, tap_frames); break;
    case 1: run_voice<kTap, true, false, false>(n, first, m, ctrl, tap_frames); break;
    case 2: run_voice<kTap, false, true, false>(n, first, m, ctrl, tap_frames); break;
    case 3: run_voice<kTap, true, true, false>(n, first, m, ctrl, tap_frames); break;
    case 4: run_voice<kTap, false, false, true>(n, first, m, ctrl, tap_frames); break;
    case 5: run_voice<kTap, true, false, true>(n, first, m, ctrl, tap_frames); break;
    case 6: run_voice<kTap, false, true, true>(n, first, m, ctrl, tap_frames); break;
    default: run_voice<kTap, true, true, true>(n, first, m, ctrl, tap_frames); break;
    }
}

#if defined(SPU_VECTOR_LANES)
// ---- Voices eight at a time -------------------------------------------------------------
//
// On processors with AVX2 the voice stage of a run goes through the frames in order and
// works on eight voices per instruction: interpolation, envelope, pitch and
// mixing in vector lanes. What happens rarely is done for one lane in scalar code:
// block fetches, envelope steps that need the full rule, volume sweeps, the shadow tap.
// The result is the same as the voice-by-voice passes above, bit for bit.

struct Lanes {
    alignas(32) i32 active[kSpuVoiceCount];  // -1 while the voice plays, else 0
    alignas(32) i32 pos[kSpuVoiceCount];
    alignas(32) i32 pc[kSpuVoiceCount];
    alignas(32) i32 level[kSpuVoiceCount];
    alignas(32) i32 counter[kSpuVoiceCount];
    alignas(32) i32 valid[kSpuVoiceCount];   // the cursor, as -1/0 masks and values
    alignas(32) i32 exp_down[kSpuVoiceCount];
    alignas(32) i32 inc[kSpuVoiceCount];
    alignas(32) i32 step[kSpuVoiceCount];
    alignas(32) i32 lo[kSpuVoiceCount];
    alignas(32) i32 hi[kSpuVoiceCount];
    alignas(32) i32 pitch[kSpuVoiceCount];
    alignas(32) i32 vol_l[kSpuVoiceCount];
    alignas(32) i32 vol_r[kSpuVoiceCount];
    alignas(32) i32 reverb[kSpuVoiceCount];  // -1 for voices feeding the reverb
    alignas(32) i32 noise[kSpuVoiceCount];   // -1 for noise voices
    alignas(32) i32 base[kSpuVoiceCount];    // the voice's samples, in halfwords from voice 0's
    u8 phase[kSpuVoiceCount];
};
Lanes s_lanes;
// The sweeping volumes among the lanes, in voice order, left then right.
SweepRun s_lane_sweeps[2 * kSpuVoiceCount];
i32* s_lane_sweep_vol[2 * kSpuVoiceCount];
u32 s_lane_sweep_voice[2 * kSpuVoiceCount];
u32 s_lane_sweep_count;

static_assert(sizeof(SpuVoice) % 2 == 0, "voice records are addressed in halfwords");

// The cursor, the phase and whether the voice plays change only in the scalar steps below,
// and go straight to the voice and its derived record too, so that the write-back after a
// call has only the fields every sample moves.
void lane_set_cursor(Lanes& L, u32 n, const EnvCursor& c)
{
    s_voice_derived[n].env = c;
    s_voice_derived[n].env_kept = true;
    L.valid[n] = c.valid ? -1 : 0;
    L.exp_down[n] = c.exp_down ? -1 : 0;
    L.inc[n] = c.inc;
    L.step[n] = c.step;
    L.lo[n] = c.lo;
    L.hi[n] = c.hi;
}

// The full envelope rule for one lane, from the state before this sample's step.
void lane_env_full(Lanes& L, u32 n, i32 level, i32 counter)
{
    const AdsrParams& adsr = s_voice_derived[n].adsr;
    u8 phase = L.phase[n];
    if (phase == SPU_ENV_ATTACK && level == 0x7FFF)
        phase = SPU_ENV_DECAY;
    const bool fired = env_tick(level, counter, adsr.phase[phase]);
    if (phase == SPU_ENV_DECAY) {
        if (fired && u32(level) < adsr.sustain_threshold)
            phase = SPU_ENV_SUSTAIN;
    } else if (phase == SPU_ENV_RELEASE && level == 0) {
        L.active[n] = 0;
        s.voices[n].active = 0;
    }
    L.phase[n] = phase;
    s.voices[n].env_phase = phase;
    L.level[n] = level;
    L.counter[n] = counter;
    lane_set_cursor(L, n, env_cursor(adsr, phase, level));
}

// A lane whose fast step left its cursor's range: the phase follows, the cursor is new.
void lane_env_range(Lanes& L, u32 n)
{
    const AdsrParams& adsr = s_voice_derived[n].adsr;
    const i32 level = L.level[n];
    u8 phase = L.phase[n];
    if (phase == SPU_ENV_DECAY && u32(level) < adsr.sustain_threshold) {
        phase = SPU_ENV_SUSTAIN;
    } else if (phase == SPU_ENV_RELEASE && level == 0) {
        L.active[n] = 0;
        s.voices[n].active = 0;
    }
    L.phase[n] = phase;
    s.voices[n].env_phase = phase;
    lane_set_cursor(L, n, env_cursor(adsr, phase, level));
}

void lane_fetch(Lanes& L, u32 n, i32 frame, u16 ctrl)
{
    SpuVoice& v = s.voices[n];
    g_run.place = run_place(frame, n, 0);
    L.pos[n] = 0;
    if (fetch_block(v, n, ctrl)) {
        L.level[n] = 0;
        L.counter[n] = 0;
        L.phase[n] = SPU_ENV_RELEASE;
        lane_set_cursor(L, n, env_cursor(s_voice_derived[n].adsr, SPU_ENV_RELEASE, 0));
    }
}

// The lanes of a, b, c and d summed, as lanes 0-3.
__attribute__((target("avx2"))) inline __m128i hsum8x4(__m256i a, __m256i b, __m256i c, __m256i d)
{
    const __m256i sums = _mm256_hadd_epi32(_mm256_hadd_epi32(a, b), _mm256_hadd_epi32(c, d));
    return _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
}

} // namespace

namespace spu_detail {

// The fields every sample moves (position, pitch counter, envelope level and counter)
// are left in the lanes after a vector call, for the voices in this mask; whatever reads
// or changes a voice outside the vector render first brings them back (voices_catch_up).
// The core's pump renders a frame per call, and most calls follow one another with nothing
// in between.
u32 g_voices_behind;

void voices_catch_up()
{
    const Lanes& L = s_lanes;
    for (u32 behind = g_voices_behind; behind; behind &= behind - 1) {
        const u32 n = u32(__builtin_ctz(behind));
        SpuVoice& v = s.voices[n];
        v.position = L.pos[n];
        v.pitch_counter = u32(L.pc[n]);
        v.env_level = i16(L.level[n]);
        v.env_counter = L.counter[n];
    }
    g_voices_behind = 0;
}
} // namespace spu_detail

namespace {

// Loads the lanes from the voices, their registers and their sweeps.
void lanes_load(u32 noise_on, u32 reverb_on)
{
    Lanes& L = s_lanes;
    const i32 stride = i32(sizeof(SpuVoice) / 2);
    u32 sweep_count = 0;
    for (u32 n = 0; n < kSpuVoiceCount; ++n) {
        const SpuVoice& v = s.voices[n];
        VoiceDerived& d = s_voice_derived[n];
        L.active[n] = v.active ? -1 : 0;
        L.pos[n] = v.position;
        L.pc[n] = i32(v.pitch_counter);
        L.level[n] = v.env_level;
        L.counter[n] = v.env_counter;
        L.phase[n] = v.env_phase;
        lane_set_cursor(L, n, d.env_kept ? d.env : env_cursor(d.adsr, v.env_phase, v.env_level));
        L.pitch[n] = voice_reg(n, kSpuVoicePitch) & 0x3FFF;
        L.reverb[n] = ((reverb_on >> n) & 1) ? -1 : 0;
        L.noise[n] = ((noise_on >> n) & 1) ? -1 : 0;
        L.base[n] = i32(n) * stride;
        for (u32 side = 0; side < 2; ++side) {
            const u16 value = voice_reg(n, side ? kSpuVoiceVolR : kSpuVoiceVolL);
            i32* vol = side ? &L.vol_r[n] : &L.vol_l[n];
            *vol = doubled(value);
            if (value & SPU_VOL_SWEEP) {
                s_lane_sweeps[sweep_count].begin(s.sweep_voice_env[n][side], d.sweep[side], value & SPU_VOL_SWEEP_NEG);
                s_lane_sweep_vol[sweep_count] = vol;
                s_lane_sweep_voice[sweep_count] = n * 2 + side;
                ++sweep_count;
            }
        }
    }
    s_lane_sweep_count = sweep_count;
    g_lanes_current = true;
}

// The voice stage of frames first .. first + m - 1 of the call into s_mix, and with kTap
// into the shadow tap for the frames below tap_frames.
template <bool kTap>
__attribute__((target("avx2"))) void run_voices_vector(i32 first, i32 m, u16 ctrl, u32 noise_on,
                                                      u32 reverb_on, i32 tap_frames)
{
    Lanes& L = s_lanes;
    const i16* const samples0 = s.voices[0].decoded;

    // The lanes are written back to the voices after every call and stay as they are
    // until something else changes a voice, so a run of calls with nothing in between
    // (one frame per call, as the core's pump renders) loads them once.
    if (!g_lanes_current) {
        lanes_load(noise_on, reverb_on);
    } else {
        // As after a load: each sweep's first sample takes the full rule.
        for (u32 k = 0; k < s_lane_sweep_count; ++k)
            s_lane_sweeps[k].inc = kForceStep;
    }
    // Sweeping volumes are stepped in scalar code before each frame.
    SweepRun* const sweeps = s_lane_sweeps;
    i32* const* const sweep_vol = s_lane_sweep_vol;
    const u32* const sweep_voice = s_lane_sweep_voice;
    const u32 sweep_count = s_lane_sweep_count;

    u32 was_active = 0;
    for (u32 g = 0; g < kSpuVoiceCount; g += 8)
        was_active |= u32(_mm256_movemask_ps(
                          _mm256_castsi256_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(L.active + g)))))
                      << g;

    const __m256i k27 = _mm256_set1_epi32(27);
    const __m256i k28 = _mm256_set1_epi32(kSamplesPerBlock);
    const __m256i kFF = _mm256_set1_epi32(0xFF);
    const __m256i kFFF = _mm256_set1_epi32(0xFFF);
    const __m256i kBit15 = _mm256_set1_epi32(0x8000);
    const __m256i kMax = _mm256_set1_epi32(0x7FFF);
    const __m256i kMin16 = _mm256_set1_epi32(-32768);
    const __m256i kZero = _mm256_setzero_si256();

    for (i32 i = 0; i < m; ++i) {
        for (u32 k = 0; k < sweep_count; ++k) {
            sweeps[k].step();
            *sweep_vol[k] = sweeps[k].sweep.level;
        }
        SpuShadowTapFrame* const tap_frame = kTap && first + i < tap_frames ? &g_shadow_tap[first + i] : nullptr;
        const __m256i noise_value = _mm256_set1_epi32(s_mix.noise[i]);
        __m256i sum_l = kZero, sum_r = kZero, rev_l = kZero, rev_r = kZero;
        for (u32 g = 0; g < kSpuVoiceCount; g += 8) {
            __m256i act = _mm256_load_si256(reinterpret_cast<const __m256i*>(L.active + g));
            if (_mm256_testz_si256(act, act)) {
                if constexpr (kTap) {
                    if (tap_frame) {
                        for (u32 n = g; n < g + 8; ++n) {
                            SpuShadowVoiceTap& tap = tap_frame->voices[n];
                            std::memset(&tap, 0, sizeof tap);
                            tap.vol_l_half = i16(L.vol_l[n] >> 1);
                            tap.vol_r_half = i16(L.vol_r[n] >> 1);
                        }
                    }
                }
                if (g == 0) {
                    s_mix.capture[0][i] = 0;
                    s_mix.capture[1][i] = 0;
                }
                continue;
            }
            // 1. Block fetches, lane by lane in voice order.
            __m256i pos = _mm256_load_si256(reinterpret_cast<const __m256i*>(L.pos + g));
            int fetch = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(act, _mm256_cmpgt_epi32(pos, k27))));
            while (fetch) {
                const u32 lane = u32(__builtin_ctz(u32(fetch)));
                fetch &= fetch - 1;
                lane_fetch(L, g + lane, i, ctrl);
            }
            pos = _mm256_load_si256(reinterpret_cast<const __m256i*>(L.pos + g));
            __m256i pc = _mm256_load_si256(reinterpret_cast<const __m256i*>(L.pc + g));
            const __m256i level = _mm256_load_si256(reinterpret_cast<const __m256i*>(L.level + g));
            const __m256i counter = _mm256_load_si256(reinterpret_cast<const __m256i*>(L.counter + g));
            if constexpr (kTap) {
                // What the shadow mixer works from: the taps around the position in the
                // block now decoded, the fraction, the level before this sample's step, the
                // volumes. Every byte of each voice's record is written here (a silent
                // voice's are zero but for its volumes), so the tap is not cleared first.
                if (tap_frame) {
                    const __m256 fraction = _mm256_and_ps(
                        _mm256_mul_ps(_mm256_cvtepi32_ps(pc), _mm256_set1_ps(1.0f / 4096.0f)), _mm256_castsi256_ps(act));
                    const __m256i k16 = _mm256_set1_epi32(0xFFFF);
                    const __m256i vol_l = _mm256_srai_epi32(
                        _mm256_load_si256(reinterpret_cast<const __m256i*>(L.vol_l + g)), 1);
                    const __m256i vol_r = _mm256_srai_epi32(
                        _mm256_load_si256(reinterpret_cast<const __m256i*>(L.vol_r + g)), 1);
                    // env_level | vol_l_half << 16, vol_r_half | valid << 16 (the pad byte 0).
                    const __m256i lo = _mm256_or_si256(_mm256_and_si256(_mm256_and_si256(level, act), k16),
                                                       _mm256_slli_epi32(vol_l, 16));
                    const __m256i hi = _mm256_or_si256(_mm256_and_si256(vol_r, k16),
                                                       _mm256_and_si256(act, _mm256_set1_epi32(0x10000)));
                    // The four taps are block[p-1 .. p+2] with the indexes clamped to the
                    // block: the 8 bytes at block[idx], idx = clamp(p-1, 0, 24), moved by
                    // d = p-1-idx samples (-1 at p = 0, 1 and 2 at p = 26, 27) with the edge
                    // sample repeated into the places left. A silent lane reads a harmless
                    // place and keeps none of it.
                    const __m256i k1 = _mm256_set1_epi32(1);
                    const __m256i wanted = _mm256_sub_epi32(pos, k1);
                    const __m256i idx = _mm256_max_epi32(_mm256_min_epi32(wanted, _mm256_set1_epi32(24)), kZero);
                    const __m256i at = _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(L.base + g)),
                                                        _mm256_add_epi32(_mm256_set1_epi32(kHistory), _mm256_and_si256(idx, act)));
                    const __m256i moved = _mm256_sub_epi32(wanted, idx);
                    const __m256i repeat_last = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,
                                                                 6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
                    __m256i taps4[2];  // voices 0-3 and 4-7 of the group, 8 bytes each
                    alignas(32) i32 read_at[8];
                    _mm256_store_si256(reinterpret_cast<__m256i*>(read_at), at);
                    auto read8 = [&](int k) {
                        long long q;
                        std::memcpy(&q, samples0 + read_at[k], 8);
                        return q;
                    };
#pragma GCC unroll 2
                    for (int half = 0; half < 2; ++half) {
                        const __m256i d = _mm256_cvtepi32_epi64(half ? _mm256_extracti128_si256(moved, 1)
                                                                     : _mm256_castsi256_si128(moved));
                        const __m256i keep = _mm256_cvtepi32_epi64(half ? _mm256_extracti128_si256(act, 1)
                                                                        : _mm256_castsi256_si128(act));
                        // Plain loads: a gather costs several times as much.
                        const int k0 = 4 * half;
                        const __m256i q = _mm256_set_epi64x(read8(k0 + 3), read8(k0 + 2), read8(k0 + 1), read8(k0));
                        const __m256i back = _mm256_cmpgt_epi64(_mm256_setzero_si256(), d);  // d = -1
                        const __m256i right = _mm256_slli_epi64(_mm256_andnot_si256(back, d), 4);  // 16 * d
                        const __m256i left = _mm256_and_si256(back, _mm256_set1_epi64x(16));
                        const __m256i shifted = _mm256_sllv_epi64(_mm256_srlv_epi64(q, right), left);
                        const __m256i fill = _mm256_or_si256(
                            _mm256_andnot_si256(_mm256_srlv_epi64(_mm256_set1_epi64x(-1), right), _mm256_shuffle_epi8(q, repeat_last)),
                            _mm256_and_si256(back, _mm256_and_si256(q, _mm256_set1_epi64x(0xFFFF))));
                        taps4[half] = _mm256_and_si256(keep, _mm256_or_si256(shifted, fill));
                    }
                    static_assert(offsetof(SpuShadowVoiceTap, fraction) == 8 &&
                                      offsetof(SpuShadowVoiceTap, env_level) == 12 && sizeof(SpuShadowVoiceTap) == 20,
                                  "a voice's record is written as 16 + 4 bytes");
                    // The records are put together in registers: the first 16 bytes of voices k
                    // and k + 4 (taps, fraction, env_level and vol_l_half) in the two halves of
                    // one vector, each stored whole, then the last 4 bytes of each.
                    const __m256i frac_lo_a = _mm256_unpacklo_epi32(_mm256_castps_si256(fraction), lo);  // 0 1 | 4 5
                    const __m256i frac_lo_b = _mm256_unpackhi_epi32(_mm256_castps_si256(fraction), lo);  // 2 3 | 6 7
                    const __m256i taps_a = _mm256_permute2x128_si256(taps4[0], taps4[1], 0x20);  // 0 1 | 4 5
                    const __m256i taps_b = _mm256_permute2x128_si256(taps4[0], taps4[1], 0x31);  // 2 3 | 6 7
                    const __m256i head[4] = {
                        _mm256_unpacklo_epi64(taps_a, frac_lo_a), _mm256_unpackhi_epi64(taps_a, frac_lo_a),
                        _mm256_unpacklo_epi64(taps_b, frac_lo_b), _mm256_unpackhi_epi64(taps_b, frac_lo_b)};
                    u8* const rec0 = reinterpret_cast<u8*>(&tap_frame->voices[g]);
                    constexpr u32 kRec = sizeof(SpuShadowVoiceTap);
#pragma GCC unroll 4
                    for (u32 k = 0; k < 4; ++k) {
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(rec0 + k * kRec), _mm256_castsi256_si128(head[k]));
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(rec0 + (k + 4) * kRec),
                                         _mm256_extracti128_si256(head[k], 1));
                    }
                    const __m128i tail_a = _mm256_castsi256_si128(hi);
                    const __m128i tail_b = _mm256_extracti128_si256(hi, 1);
                    auto put_tail = [rec0](u32 lane, i32 word) { std::memcpy(rec0 + lane * kRec + 16, &word, 4); };
                    put_tail(0, _mm_cvtsi128_si32(tail_a));
                    put_tail(1, _mm_extract_epi32(tail_a, 1));
                    put_tail(2, _mm_extract_epi32(tail_a, 2));
                    put_tail(3, _mm_extract_epi32(tail_a, 3));
                    put_tail(4, _mm_cvtsi128_si32(tail_b));
                    put_tail(5, _mm_extract_epi32(tail_b, 1));
                    put_tail(6, _mm_extract_epi32(tail_b, 2));
                    put_tail(7, _mm_extract_epi32(tail_b, 3));
                }
            }

            // 2. Sample value. A lane's four taps are 8 bytes in a row, and so are its four
            // weights: plain loads put them side by side (gathers are slow). A silent
            // lane reads a harmless place in its own samples.
            alignas(32) i32 tap_at[8], weight_at[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(tap_at),
                               _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(L.base + g)),
                                                _mm256_min_epi32(pos, k27)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(weight_at), _mm256_and_si256(_mm256_srli_epi32(pc, 4), kFF));
            auto taps = [&](int k) {
                long long q;
                std::memcpy(&q, samples0 + tap_at[k], 8);
                return q;
            };
            auto weights = [&](int k) {
                long long q;
                std::memcpy(&q, s_gauss4.w[weight_at[k]], 8);
                return q;
            };
            const __m256i lo4 = _mm256_madd_epi16(_mm256_set_epi64x(taps(3), taps(2), taps(1), taps(0)),
                                                  _mm256_set_epi64x(weights(3), weights(2), weights(1), weights(0)));
            const __m256i hi4 = _mm256_madd_epi16(_mm256_set_epi64x(taps(7), taps(6), taps(5), taps(4)),
                                                  _mm256_set_epi64x(weights(7), weights(6), weights(5), weights(4)));
            // Pair sums come out as lanes 0 1 4 5 | 2 3 6 7; put them back in order.
            const __m256i sums = _mm256_permute4x64_epi64(_mm256_hadd_epi32(lo4, hi4), 0xD8);
            __m256i value = _mm256_srai_epi32(sums, 15);
            value = _mm256_blendv_epi8(value, noise_value,
                                       _mm256_load_si256(reinterpret_cast<const __m256i*>(L.noise + g)));

            // 3. Envelope.
            __m256i o = _mm256_srai_epi32(_mm256_mullo_epi32(value, level), 15);
            o = _mm256_and_si256(_mm256_max_epi32(_mm256_min_epi32(o, _mm256_set1_epi32(32767)), kMin16), act);

            // 5. Envelope step: the counter, and the level where the counter fires.
            const __m256i next = _mm256_add_epi32(counter, _mm256_load_si256(reinterpret_cast<const __m256i*>(L.inc + g)));
            const __m256i fire = _mm256_cmpeq_epi32(_mm256_and_si256(next, kBit15), kBit15);
            const __m256i valid = _mm256_load_si256(reinterpret_cast<const __m256i*>(L.valid + g));
            const __m256i fast = _mm256_and_si256(_mm256_and_si256(fire, valid), act);
            const __m256i base_step = _mm256_load_si256(reinterpret_cast<const __m256i*>(L.step + g));
            const __m256i exp_step = _mm256_srai_epi32(_mm256_mullo_epi32(base_step, level), 15);
            const __m256i step = _mm256_blendv_epi8(
                base_step, exp_step, _mm256_load_si256(reinterpret_cast<const __m256i*>(L.exp_down + g)));
            const __m256i stepped = _mm256_max_epi32(_mm256_min_epi32(_mm256_add_epi32(level, step), kMax), kZero);
            const __m256i new_level = _mm256_blendv_epi8(level, stepped, fast);
            const __m256i new_counter =
                _mm256_blendv_epi8(counter, _mm256_andnot_si256(fire, next), act);
            _mm256_store_si256(reinterpret_cast<__m256i*>(L.level + g), new_level);
            _mm256_store_si256(reinterpret_cast<__m256i*>(L.counter + g), new_counter);
            const __m256i out_of_range = _mm256_and_si256(
                fast, _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(L.lo + g)), new_level),
                                      _mm256_cmpgt_epi32(new_level, _mm256_load_si256(reinterpret_cast<const __m256i*>(L.hi + g)))));
            int full = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(valid, _mm256_and_si256(fire, act))));
            int range = _mm256_movemask_ps(_mm256_castsi256_ps(out_of_range));
            if (full | range) {
                alignas(32) i32 level_before[8], counter_before[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(level_before), level);
                _mm256_store_si256(reinterpret_cast<__m256i*>(counter_before), counter);
                while (full) {
                    const u32 lane = u32(__builtin_ctz(u32(full)));
                    full &= full - 1;
                    lane_env_full(L, g + lane, level_before[lane], counter_before[lane]);
                }
                while (range) {
                    const u32 lane = u32(__builtin_ctz(u32(range)));
                    range &= range - 1;
                    lane_env_range(L, g + lane);
                }
            }

            // 6. Pitch advance, for the voices that played this sample.
            pc = _mm256_add_epi32(pc, _mm256_load_si256(reinterpret_cast<const __m256i*>(L.pitch + g)));
            __m256i new_pos = _mm256_add_epi32(pos, _mm256_srli_epi32(pc, 12));
            pc = _mm256_and_si256(pc, kFFF);
            const __m256i over = _mm256_cmpgt_epi32(new_pos, k28);
            pc = _mm256_add_epi32(pc, _mm256_and_si256(over, _mm256_slli_epi32(_mm256_sub_epi32(new_pos, k28), 12)));
            new_pos = _mm256_min_epi32(new_pos, k28);
            _mm256_store_si256(reinterpret_cast<__m256i*>(L.pos + g), _mm256_blendv_epi8(pos, new_pos, act));
            _mm256_store_si256(reinterpret_cast<__m256i*>(L.pc + g),
                               _mm256_blendv_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(L.pc + g)), pc, act));

            // Mix.
            const __m256i l = _mm256_srai_epi32(
                _mm256_mullo_epi32(o, _mm256_load_si256(reinterpret_cast<const __m256i*>(L.vol_l + g))), 15);
            const __m256i r = _mm256_srai_epi32(
                _mm256_mullo_epi32(o, _mm256_load_si256(reinterpret_cast<const __m256i*>(L.vol_r + g))), 15);
            const __m256i rv = _mm256_load_si256(reinterpret_cast<const __m256i*>(L.reverb + g));
            sum_l = _mm256_add_epi32(sum_l, l);
            sum_r = _mm256_add_epi32(sum_r, r);
            rev_l = _mm256_add_epi32(rev_l, _mm256_and_si256(l, rv));
            rev_r = _mm256_add_epi32(rev_r, _mm256_and_si256(r, rv));
            if (g == 0) {
                alignas(32) i32 out[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(out), o);
                s_mix.capture[0][i] = out[1];
                s_mix.capture[1][i] = out[3];
            }
        }
        const __m128i sums = hsum8x4(sum_l, sum_r, rev_l, rev_r);
        s_mix.dry_l[i] = _mm_cvtsi128_si32(sums);
        s_mix.dry_r[i] = _mm_extract_epi32(sums, 1);
        s_mix.rev_l[i] = _mm_extract_epi32(sums, 2);
        s_mix.rev_r[i] = _mm_extract_epi32(sums, 3);
    }

    g_voices_behind |= was_active;
    for (u32 k = 0; k < sweep_count; ++k)
        s.sweep_voice_env[sweep_voice[k] >> 1][sweep_voice[k] & 1] = sweeps[k].sweep;
}
#endif

// The voice stage of a run works through all its frames before the capture buffers and
// the reverb write theirs. A voice that fetches a block from one of those areas during the
// run must see what the earlier frames wrote there, so such runs are rendered a frame at a
// time. Whether a voice can get there is settled by walking the blocks it may fetch: only
// capture and reverb write sound RAM during a render, so while the walk stays clear of
// them the flags it reads are the ones the voice will meet.
bool block_meets_written_ram(u32 a, bool reverb_writes, u32 reverb_base)
{
    return a < 0x1000 || (reverb_writes && a + 16 > reverb_base);
}

bool voices_read_written_ram(i32 m, u16 ctrl)
{
    voices_catch_up();
    const bool reverb_writes = ctrl & SPU_CTRL_REVERB_MASTER;
    const u32 reverb_base = u32(reg(kSpuReverbBase)) * 8;
    for (u32 n = 0; n < kSpuVoiceCount; ++n) {
        const SpuVoice& v = s.voices[n];
        if (!v.active)
            continue;
        // At most one fetch per 28 positions the pitch can move in m frames, and one for a
        // block already used up.
        const u64 steps = (u64(v.pitch_counter) + u64(voice_reg(n, kSpuVoicePitch) & 0x3FFF) * u64(m)) >> 12;
        u64 fetches = (u64(v.position) + steps) / kSamplesPerBlock + 1;
        u32 addr = v.cur_addr;
        u32 repeat = v.repeat_addr;
        u8 flags = v.block_flags;
        for (; fetches > 0; --fetches) {
            const bool cut = (flags & SPU_BLOCK_END) && !(flags & SPU_BLOCK_REPEAT);
            if (flags & SPU_BLOCK_END)
                addr = repeat & kSpuRamMask;
            u32 a = addr & kSpuRamMask;
            if (a + 16 > kSpuRamBytes)
                a = 0;
            if (block_meets_written_ram(a, reverb_writes, reverb_base))
                return true;
            if (cut)
                break;  // the voice ends at this fetch
            flags = spu_ram[a + 1];
            if (flags & SPU_BLOCK_LOOP_START)
                repeat = a;
            addr = (a + 16) & kSpuRamMask;
        }
    }
    return false;
}

// The voices playing: while the vector lanes mirror the voices, their masks say it in a
// few instructions (the core's pump asks this once per frame).
u32 playing_mask()
{
#if defined(SPU_VECTOR_LANES)
    if (g_lanes_current) {
        u32 mask = 0;
        for (u32 k = 0; k < kSpuVoiceCount; k += 4)
            mask |= u32(_mm_movemask_ps(_mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(s_lanes.active + k)))))
                    << k;
        return mask;
    }
#endif
    return active_mask();
}

// Frames from .. from + n - 1 of a run into the capture buffers: 1 KiB rings of CD left,
// CD right, voice 1 and voice 3 in the first 4 KiB of sound RAM.
inline void capture_frames(i32 from, i32 n, bool irq_watch)
{
    constexpr u32 kRingBytes = 0x400;
    u32 pos = s.capture_pos;
    if (irq_watch) {
        for (i32 i = 0; i < n; ++i) {
            g_run.place = run_place(from + i, kSlotCapture, 1);
            for (u32 ring = 0; ring < 4 * kRingBytes; ring += kRingBytes)
                spu_irq_check(ring + ((pos + 2 * u32(i)) & (kRingBytes - 1)), 2);
        }
    }
    const i32* const rows[4] = {s_mix.cd_l + from, s_mix.cd_r + from, s_mix.capture[0] + from, s_mix.capture[1] + from};
    // In pieces that end where the rings wrap.
    for (i32 done = 0; done < n;) {
        const i32 piece = std::min(n - done, i32(kRingBytes - pos) / 2);
        for (u32 b = 0; b < 4; ++b) {
            const i32* const src = rows[b] + done;
            u8* const dst = spu_ram + b * kRingBytes + pos;
            for (i32 k = 0; k < piece; ++k) {
                const i16 v = i16(src[k]);
                std::memcpy(dst + 2 * k, &v, 2);
            }
        }
        done += piece;
        pos = (pos + 2 * u32(piece)) & (kRingBytes - 1);
    }
    s.capture_pos = pos;
}

// Whether sound RAM's bytes from `from` (8-byte aligned) to its end are all zero: in 2 KiB
// pieces, 64 bytes at a time, so that a live area is found out early.
__attribute__((always_inline)) inline bool ram_clear_to_end(u32 from)
{
    auto word = [](u32 a) __attribute__((always_inline)) {
        u64 w;
        std::memcpy(&w, spu_ram + a, 8);
        return w;
    };
    u64 head = 0;
    u32 a = from;
    for (; a % 64 != 0; a += 8)
        head |= word(a);
    if (head != 0)
        return false;
    for (; a < kSpuRamBytes; a += 2048) {
        const u32 end = std::min(a + 2048, kSpuRamBytes);
        u64 bits[8] = {};
        for (u32 b = a; b < end; b += 64)
            for (u32 k = 0; k < 8; ++k)
                bits[k] |= word(b + 8 * k);
        if ((bits[0] | bits[1] | bits[2] | bits[3] | bits[4] | bits[5] | bits[6] | bits[7]) != 0)
            return false;
    }
    return true;
}

// Whether the reverb's steps over frames 0 .. m-1 of a run would leave everything as it
// is: sound RAM, the interrupt, and an output of zero (see spu_render_paths.h). The work
// area lies wholly above the capture buffers here, so nothing else writes it in the run.
__attribute__((always_inline)) inline bool reverb_quiet(ReverbSetup& rs, i32 m)
{
    if (!g_spu_quiet_reverb_enabled || (rs.irq_armed && !s.irq_flag) || (s.rev_out_l | s.rev_out_r) != 0)
        return false;
    // Nothing written and nothing heard: whatever the area holds.
    if (!rs.enable && (rs.out_vol_l | rs.out_vol_r) == 0)
        return true;
    // The first frame steps on the input it held from the frame before.
    if (s.rev_phase != 0 && (s.rev_in_hold_l | s.rev_in_hold_r) != 0)
        return false;
    i32 input = 0;
    for (i32 i = 0; i < m; ++i)
        input |= s_mix.rev_l[i] | s_mix.rev_r[i];
    if (input != 0)
        return false;
    if (!rs.area_clear) {
        if (!ram_clear_to_end(rs.base))
            return false;
        rs.area_clear = true;
    }
    return true;
}

// What the quiet steps leave: the work pointer `steps` steps on, the phase and the held
// input as the frames leave them, no output.
__attribute__((always_inline)) inline void reverb_rest(const ReverbSetup& rs, i32 m)
{
    const u32 phase = s.rev_phase;
    const u32 steps = (u32(m) + phase) / 2;
    if (steps > 0) {
        // The first step brings a pointer below the base up to it; from there the pointer
        // goes round the area's even places.
        u32 cur = (s.rev_cur + 2) & 0x7FFFE;
        if (cur < rs.base)
            cur = rs.base;
        const u32 places = rs.size / 2;
        s.rev_cur = rs.base + 2 * (((cur - rs.base) / 2 + (steps - 1)) % places);
    }
    // The last frame that holds its input for the next step.
    const i32 last_hold = (phase + u32(m) - 1) % 2 == 0 ? m - 1 : m - 2;
    if (last_hold >= 0) {
        s.rev_in_hold_l = s_mix.rev_l[last_hold];
        s.rev_in_hold_r = s_mix.rev_r[last_hold];
    }
    s.rev_phase = u8((phase + u32(m)) & 1);
    std::fill(s_mix.wet_l, s_mix.wet_l + m, 0);
    std::fill(s_mix.wet_r, s_mix.wet_r + m, 0);
    g_spu_quiet_reverb_steps += steps;
}

// The capture buffers and the reverb over frames 0 .. m-1 of a run, into s_mix.wet_l and
// wet_r. Both write sound RAM: a work area over the capture buffers meets both, and then
// they go frame by frame together. The reverb steps every second frame, on the mean of
// two frames' input, and its output is the mean of its last two steps'.
template <bool kLanes>
__attribute__((always_inline)) inline void capture_and_reverb(ReverbSetup& rs, i32 m, bool irq_watch)
{
    const bool apart = rs.base >= 0x1000;
    if (apart)
        capture_frames(0, m, irq_watch);
    if (apart && reverb_quiet(rs, m)) {
        reverb_rest(rs, m);
        return;
    }
    // Steps that may write the area leave it to be looked at again.
    rs.area_clear = rs.area_clear && !rs.enable;
    for (i32 i = 0; i < m; ++i) {
        if (!apart)
            capture_frames(i, 1, irq_watch);
        if (s.rev_phase == 0) {
            s.rev_in_hold_l = s_mix.rev_l[i];
            s.rev_in_hold_r = s_mix.rev_r[i];
            s.rev_phase = 1;
            s_mix.wet_l[i] = s.rev_out_l;
            s_mix.wet_r[i] = s.rev_out_r;
        } else {
            const i32 in_l = clamp16((s_mix.rev_l[i] + s.rev_in_hold_l) >> 1);
            const i32 in_r = clamp16((s_mix.rev_r[i] + s.rev_in_hold_r) >> 1);
            const i32 old_l = s.rev_out_l;
            const i32 old_r = s.rev_out_r;
            g_run.place = run_place(i, kSlotReverb, 1);
            reverb_step_with<kLanes>(rs, in_l, in_r);
            s_mix.wet_l[i] = (old_l + s.rev_out_l) >> 1;
            s_mix.wet_r[i] = (old_r + s.rev_out_r) >> 1;
            s.rev_phase = 0;
        }
    }
}

// What the mixer's passes of a render call share.
struct MixCall {
    i16* frames;
    i32 tap_frames;
    u16 main_reg_l, main_reg_r;
    bool main_sweep_l, main_sweep_r;
    SweepRun main_l_sweep, main_r_sweep;
    i32 cd_vol_l, cd_vol_r;
    bool cd_on, cd_reverb;
    ReverbSetup reverb;
    u32 peak;
};

// The mixer over frames first .. first + m - 1 of the call, once the voices have made
// their sums: the dry voice mix for audio trace tap 3, the CD audio, the main volumes,
// the captures and the reverb, then the output. Each pass is a plain loop; kAvx2 builds
// them for AVX2 (mix_run_vector), where the compiler works them eight frames at a time,
// and lets the reverb take its vector lanes.
template <bool kTap, bool kAvx2>
__attribute__((always_inline)) inline void mix_run(MixCall& mc, i32 first, i32 m, bool irq_watch)
{
    for (i32 i = 0; i < std::min(m, kSpuRenderTapFrames - first); ++i) {
        s_voice_mix_tap[first + i][0] = i16(clamp16(s_mix.dry_l[i]));
        s_voice_mix_tap[first + i][1] = i16(clamp16(s_mix.dry_r[i]));
    }

    // CD audio is taken from the ring (and captured) whether or not it is heard. What the
    // ring lacks is silence, counted as an underflow once audio has come.
    const i32 from_ring = std::min(m, i32(g_cd.frame_count));
    for (i32 i = 0; i < from_ring;) {
        const i32 piece = std::min(from_ring - i, i32(kSpuCdRingFrames - g_cd.read_pos));
        const i16(*const ring)[2] = g_cd_ring + g_cd.read_pos;
        for (i32 k = 0; k < piece; ++k) {
            s_mix.cd_l[i + k] = ring[k][0];
            s_mix.cd_r[i + k] = ring[k][1];
        }
        i += piece;
        g_cd.read_pos += u32(piece);
        if (g_cd.read_pos == kSpuCdRingFrames)
            g_cd.read_pos = 0;
    }
    g_cd.frame_count -= u32(from_ring);
    for (i32 i = from_ring; i < m; ++i)
        s_mix.cd_l[i] = s_mix.cd_r[i] = 0;
    if (mc.cd_on && g_cd.push_frames != 0)
        g_cd.underflow_frames += u64(m - from_ring);
    // The frames the ring lacked add nothing.
    if (mc.cd_on) {
        for (i32 i = 0; i < from_ring; ++i) {
            const i32 l = (s_mix.cd_l[i] * mc.cd_vol_l) >> 15;
            const i32 r = (s_mix.cd_r[i] * mc.cd_vol_r) >> 15;
            s_mix.dry_l[i] += l;
            s_mix.dry_r[i] += r;
            if (mc.cd_reverb) {
                s_mix.rev_l[i] += l;
                s_mix.rev_r[i] += r;
            }
        }
    }

    // The main volumes each frame is scaled by, a sweep stepping after it.
    auto main_volumes = [m](i32* out, bool sweeping, SweepRun& sweep, u16 value) {
        if (!sweeping) {
            std::fill(out, out + m, i32(doubled(value)));
            return;
        }
        for (i32 i = 0; i < m; ++i) {
            out[i] = sweep.sweep.level;
            sweep.step();
        }
    };
    main_volumes(s_mix.main_l, mc.main_sweep_l, mc.main_l_sweep, mc.main_reg_l);
    main_volumes(s_mix.main_r, mc.main_sweep_r, mc.main_r_sweep, mc.main_reg_r);

#if defined(SPU_VECTOR_LANES)
    if constexpr (kAvx2) {
        if (mc.reverb.lanes)
            capture_and_reverb<true>(mc.reverb, m, irq_watch);
        else
            capture_and_reverb<false>(mc.reverb, m, irq_watch);
    } else
#endif
        capture_and_reverb<false>(mc.reverb, m, irq_watch);

    u32 nonzero = 0;
    u32 peak = mc.peak;
    for (i32 i = 0; i < m; ++i) {
        const i32 f = first + i;
        const i32 out_l = std::min((clamp16(s_mix.dry_l[i] + s_mix.wet_l[i]) * s_mix.main_l[i]) >> 15, 32767);
        const i32 out_r = std::min((clamp16(s_mix.dry_r[i] + s_mix.wet_r[i]) * s_mix.main_r[i]) >> 15, 32767);
        mc.frames[2 * f] = i16(out_l);
        mc.frames[2 * f + 1] = i16(out_r);
        nonzero += (out_l | out_r) != 0;
        peak = std::max(peak, u32(std::max(std::abs(out_l), std::abs(out_r))));

        if constexpr (kTap) {
            if (f < mc.tap_frames) {
                SpuShadowTapFrame& tap = g_shadow_tap[f];
                tap.main_l_half = i16(s_mix.main_l[i] >> 1);
                tap.main_r_half = i16(s_mix.main_r[i] >> 1);
                tap.spu_enabled = 1;
            }
        }
    }
    mc.peak = peak;
    s.nonzero_frames += nonzero;
}

template <bool kTap>
void mix_run_portable(MixCall& mc, i32 first, i32 m, bool irq_watch)
{
    mix_run<kTap, false>(mc, first, m, irq_watch);
}

#if defined(SPU_VECTOR_LANES)
bool s_vector_mixer = s_vector_available;

template <bool kTap>
__attribute__((target("avx2"))) void mix_run_vector(MixCall& mc, i32 first, i32 m, bool irq_watch)
{
    mix_run<kTap, true>(mc, first, m, irq_watch);
}
#endif

#if defined(SPU_VECTOR_LANES)
// Whether the voice-by-voice passes render the voices of a run for less than the lanes
// would: they cost about 48 host instructions a frame for each voice playing, the lanes
// about 160 for each group of eight with a voice playing, and 36 besides. A short run
// stays in the lanes: the passes' setting out would cost what they save. Asked only with
// the lanes in use, so on a processor with AVX2 and with it the population count.
__attribute__((target("popcnt"))) bool few_voices_playing(i32 m)
{
    if (!g_spu_few_voices_apart_enabled || m < 16)
        return false;
    const u32 playing = playing_mask();
    const u32 groups = ((playing & 0xFF) != 0) + ((playing & 0xFF00) != 0) + ((playing & 0xFF0000) != 0);
    if (3 * u32(std::popcount(playing)) > 1 + 10 * groups)
        return false;
    g_spu_few_voices_apart_frames += u64(m);
    return true;
}
#endif

template <bool kTap>
void render_loop(i16* frames, i32 count, u16 ctrl, bool voices_on, i32 tap_frames, u32* peak_out)
{
    const u32 noise_on = reg_pair32(kSpuNoiseOnLo);
    const u32 reverb_on = reg_pair32(kSpuReverbOnLo);
    MixCall mc;
    mc.frames = frames;
    mc.tap_frames = tap_frames;
    mc.main_reg_l = reg(kSpuMainVolL);
    mc.main_reg_r = reg(kSpuMainVolR);
    mc.main_sweep_l = mc.main_reg_l & SPU_VOL_SWEEP;
    mc.main_sweep_r = mc.main_reg_r & SPU_VOL_SWEEP;
    mc.main_l_sweep.begin(s.sweep_main_env[0], s_main_sweep[0], mc.main_reg_l & SPU_VOL_SWEEP_NEG);
    mc.main_r_sweep.begin(s.sweep_main_env[1], s_main_sweep[1], mc.main_reg_r & SPU_VOL_SWEEP_NEG);
    mc.cd_vol_l = reg_s16(kSpuCdVolL);
    mc.cd_vol_r = reg_s16(kSpuCdVolR);
    mc.cd_on = ctrl & SPU_CTRL_CD_ENABLE;
    mc.cd_reverb = ctrl & SPU_CTRL_CD_REVERB;
    mc.reverb = reverb_setup(ctrl);
    mc.peak = 0;
    // The flag can only come up when a run settles. The capture writes stay in the first
    // 4 KiB, 512 units, so an interrupt address above them never sees one.
    const bool irq_watch_call = (ctrl & SPU_CTRL_IRQ_ENABLE) && reg(kSpuIrqAddr) < 0x1000 / 8;

    for (i32 first = 0, m = 0; first < count; first += m) {
        m = std::min(kRunFrames, count - first);
        if (m > 1 && voices_on && voices_read_written_ram(m, ctrl))
            m = 1;
        run_begin();
        const bool irq_watch = irq_watch_call && !s.irq_flag;

        // The portable passes add into the sums and captures; the vector voices set every
        // frame's.
        bool sums_set = false;
#if defined(SPU_VECTOR_LANES)
        const bool vector_voices = s_vector_voices && !(!kTap && voices_on && few_voices_playing(m));
        sums_set = voices_on && vector_voices;
#endif
        if (!sums_set) {
            const size_t bytes = size_t(m) * sizeof(i32);
            std::memset(s_mix.dry_l, 0, bytes);
            std::memset(s_mix.dry_r, 0, bytes);
            std::memset(s_mix.rev_l, 0, bytes);
            std::memset(s_mix.rev_r, 0, bytes);
            std::memset(s_mix.capture[0], 0, bytes);
            std::memset(s_mix.capture[1], 0, bytes);
        }
        // The generator moves independently of the voices: its values for the run are
        // known in advance, and a noise voice in frame i plays the one left by frame i-1.
        // With no noise voice and no step of the generator due in the run, only its timer
        // moves.
        const i32 noise_drop = i32((ctrl & SPU_CTRL_NOISE_STEP_MASK) >> SPU_CTRL_NOISE_STEP_SHIFT) + 4;
        if (noise_on == 0 && s.noise_timer - noise_drop * m >= 0) {
            s.noise_timer -= noise_drop * m;
        } else {
            for (i32 i = 0; i < m; ++i) {
                s_mix.noise[i] = i16(s.noise_lfsr);
                noise_step(s.noise_lfsr, s.noise_timer, ctrl);
            }
        }

        if (voices_on) {
#if defined(SPU_VECTOR_LANES)
            if (vector_voices) {
                run_voices_vector<kTap>(first, m, ctrl, noise_on, reverb_on, tap_frames);
            } else
#endif
            {
                voices_catch_up();
                voices_changed();
                for (u32 n = 0; n < kSpuVoiceCount; ++n)
                    run_voice_for<kTap>(n, first, m, ctrl, noise_on, reverb_on, tap_frames);
            }
        }

#if defined(SPU_VECTOR_LANES)
        if (s_vector_mixer)
            mix_run_vector<kTap>(mc, first, m, irq_watch);
        else
#endif
            mix_run_portable<kTap>(mc, first, m, irq_watch);
        run_settle();
    }
    s.sweep_main_env[0] = mc.main_l_sweep.sweep;
    s.sweep_main_env[1] = mc.main_r_sweep.sweep;
    *peak_out = mc.peak;
}

} // namespace

namespace spu_detail {

u32 active_mask()
{
    u32 mask = 0;
    for (u32 n = 0; n < kSpuVoiceCount; ++n)
        if (s.voices[n].active)
            mask |= 1u << n;
    return mask;
}
} // namespace spu_detail

// ---- Rendering -------------------------------------------------------------------------

void spu_render(i16* frames, i32 count)
{
    if (!frames || count <= 0)
        return;
    const HostShareScope share(HostShare::spu);
    const u16 ctrl = reg(kSpuControl);
    const i32 n = std::min(count, kSpuRenderTapFrames);
    const bool enabled = ctrl & SPU_CTRL_ENABLE;
    const bool voices_on = enabled && playing_mask() != 0;

    g_shadow_tap_on = spu_shadow_enabled();
    g_shadow_tap_frame = g_shadow_tap_on ? n : 0;
    // The vector voices write every byte of the tap's voice records, the mixer loop the rest
    // of each frame's; otherwise the tap starts cleared.
    bool tap_filled = false;
#if defined(SPU_VECTOR_LANES)
    tap_filled = s_vector_voices && voices_on;
#endif
    if (g_shadow_tap_on && !tap_filled)
        std::memset(g_shadow_tap, 0, size_t(n) * sizeof(SpuShadowTapFrame));

    u32 peak = 0;
    if (!enabled) {
        std::memset(frames, 0, size_t(count) * 2 * sizeof(i16));
    } else if (g_shadow_tap_on) {
        render_loop<true>(frames, count, ctrl, voices_on, n, &peak);
    } else {
        render_loop<false>(frames, count, ctrl, voices_on, n, &peak);
    }

    s.render_frames += u64(count);
    s.last_peak = peak;
    s.peak = std::max(s.peak, peak);
    if (enabled) {
        for (i32 done = 0; done < n; done += 256)
            g_machine_hooks.audio_trace_pcm(3, &s_voice_mix_tap[done][0], std::min(256, n - done));
        for (i32 done = n; done < count; done += 256)
            g_machine_hooks.audio_trace_pcm(3, &s_zero_frames[0][0], std::min(256, count - done));
    }
    spu_shadow_process(frames, count);
    g_machine_hooks.audio_trace_pcm(0, frames, count);
}

const SpuShadowTapFrame* spu_shadow_tap_buffer()
{
    return g_shadow_tap;
}

i32 spu_shadow_tap_count()
{
    return g_shadow_tap_frame;
}

bool spu_vector_voices_available()
{
#if defined(SPU_VECTOR_LANES)
    return s_vector_available;
#else
    return false;
#endif
}

bool spu_use_vector_voices(bool on)
{
#if defined(SPU_VECTOR_LANES)
    voices_catch_up();
    s_vector_voices = on && s_vector_available;
    voices_changed();
    return s_vector_voices;
#else
    (void)on;
    return false;
#endif
}

bool spu_vector_mixer_available()
{
    return spu_vector_voices_available();
}

bool spu_use_vector_mixer(bool on)
{
#if defined(SPU_VECTOR_LANES)
    s_vector_mixer = on && s_vector_available;
    return s_vector_mixer;
#else
    (void)on;
    return false;
#endif
}
