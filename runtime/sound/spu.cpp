// The SPU model: registers and voice state, the voice pipeline (ADPCM decode,
// interpolation, envelopes), the mixer with reverb, capture and the CD-audio input,
// transfers, the snapshot section and the diagnostic views.
#include "runtime/sound/spu.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define SPU_VECTOR_VOICES 1
#endif

#include "runtime/core/snapshot_codec.h"
#include "runtime/disc/crc32.h"
#include "runtime/sound/spu_core_services.h"
#include "runtime/sound/spu_diag_services.h"
#include "runtime/sound/spu_gauss_table.h"
#include "runtime/sound/spu_render_paths.h"
#include "runtime/sound/spu_shadow_services.h"

namespace {

// ---- State -----------------------------------------------------------------------------

constexpr uint32_t kSpuIrqLine = 9;
constexpr int32_t kSamplesPerBlock = 28;
constexpr int32_t kHistory = 3;

struct SpuSweep {
    int16_t level;    // 0..0x7FFF, stored negated while the sweep runs in negative phase
    int32_t counter;  // below 0x8000 between steps
};

struct SpuVoice {
    int32_t active;
    uint32_t cur_addr;
    uint32_t repeat_addr;
    // The last three samples of the previous block followed by the 28 of the current
    // one, so the four interpolation taps of position p are decoded[p..p+3].
    int16_t decoded[kHistory + kSamplesPerBlock];
    int32_t position;
    uint32_t pitch_counter;
    int16_t adpcm_s1;
    int16_t adpcm_s2;
    uint8_t block_flags;
    int16_t env_level;
    int32_t env_counter;
    uint8_t env_phase;
};

struct SpuState {
    uint16_t regs[256];
    SpuVoice voices[kSpuVoiceCount];
    SpuSweep sweep_voice_env[kSpuVoiceCount][2];
    SpuSweep sweep_main_env[2];
    uint32_t kon_latch;
    uint32_t koff_latch;
    uint32_t endx_latch;
    uint8_t irq_flag;
    uint32_t transfer_addr;
    uint32_t key_on_count;
    uint16_t noise_lfsr;
    int32_t noise_timer;
    uint32_t rev_cur;
    uint8_t rev_phase;
    int32_t rev_in_hold_l;
    int32_t rev_in_hold_r;
    int32_t rev_out_l;
    int32_t rev_out_r;
    uint32_t capture_pos;
    uint32_t peak;
    uint32_t last_peak;
    uint64_t nonzero_frames;
    uint64_t render_frames;
};

struct CdInput {
    uint32_t read_pos;
    uint32_t write_pos;
    uint32_t frame_count;
    uint64_t push_frames;
    uint64_t overflow_frames;
    uint64_t underflow_frames;
};

SpuState s;
CdInput s_cd;
int16_t s_cd_ring[kSpuCdRingFrames][2];
uint8_t spu_ram[kSpuRamBytes];

SpuShadowTapFrame s_shadow_tap[kSpuRenderTapFrames];
bool s_shadow_tap_on;
int32_t s_shadow_tap_frame;

// Dry voice sums of the current call for audio trace tap 3.
int16_t s_voice_mix_tap[kSpuRenderTapFrames][2];
const int16_t s_zero_frames[256][2] = {};

uint8_t s_digest_buffer[kSpuSnapshotBytes];

// Whether the vector lanes (see "Voices eight at a time") still mirror the voices, their
// registers and sweeps. Everything that changes those outside the vector render calls
// voices_changed().
bool s_lanes_current;

inline void voices_changed()
{
    s_lanes_current = false;
}

// ---- Register helpers ------------------------------------------------------------------

constexpr uint32_t reg_index(uint32_t address)
{
    return (address - kSpuRegBase) >> 1;
}

inline uint16_t reg(uint32_t address)
{
    return s.regs[reg_index(address)];
}

inline int32_t reg_s16(uint32_t address)
{
    return int16_t(s.regs[reg_index(address)]);
}

inline uint16_t voice_reg(uint32_t voice, uint32_t offset)
{
    return s.regs[voice * 8 + (offset >> 1)];
}

inline uint32_t reg_pair32(uint32_t lo_address)
{
    return uint32_t(reg(lo_address)) | (uint32_t(reg(lo_address + 2)) << 16);
}

inline int32_t clamp16(int32_t v)
{
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

inline int64_t clamp16(int64_t v)
{
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

// A fixed volume register counts double: its 15 bits become a 16-bit gain.
inline int16_t doubled(uint16_t value)
{
    return int16_t(uint16_t(value << 1));
}

// The gain a volume register applies now: its sweep level in sweep mode.
inline int32_t effective_volume(uint16_t value, const SpuSweep& sweep)
{
    return (value & SPU_VOL_SWEEP) ? sweep.level : doubled(value);
}

static_assert(std::endian::native == std::endian::little, "sound RAM is read and written as host halfwords");

inline int16_t ram_read16(uint32_t addr)
{
    return int16_t(uint16_t(spu_ram[addr & kSpuRamMask]) | (uint16_t(spu_ram[(addr + 1) & kSpuRamMask]) << 8));
}

inline void ram_write16(uint32_t addr, uint16_t value)
{
    spu_ram[addr & kSpuRamMask] = uint8_t(value);
    spu_ram[(addr + 1) & kSpuRamMask] = uint8_t(value >> 8);
}

// Halfwords at even addresses below 0x80000 (capture buffers, reverb): never split.
inline int16_t ram_read16_even(uint32_t addr)
{
    int16_t v;
    std::memcpy(&v, spu_ram + addr, 2);
    return v;
}

inline void ram_write16_even(uint32_t addr, int16_t value)
{
    std::memcpy(spu_ram + addr, &value, 2);
}

// ---- Events and the interrupt address ---------------------------------------------------

void event_record_now(uint8_t kind, uint32_t voice, uint32_t address)
{
    SpuEvent e{};
    e.frame = uint32_t(s_frame_count);
    e.kind = kind;
    e.voice = uint8_t(voice < kSpuVoiceCount ? voice : 255);
    e.address = address;
    if (voice < kSpuVoiceCount) {
        e.pitch = voice_reg(voice, kSpuVoicePitch);
        e.adsr1 = voice_reg(voice, kSpuVoiceAdsr1);
        e.adsr2 = voice_reg(voice, kSpuVoiceAdsr2);
        e.vol_l = voice_reg(voice, kSpuVoiceVolL);
        e.vol_r = voice_reg(voice, kSpuVoiceVolR);
    }
    spu_diag_event_append(e);
}

// Rendering works through a run of frames one voice at a time. Block events and
// interrupt-address hits met on the way are collected with their place in sample order
// and settled when the run ends, so the event ring and the interrupt come out exactly as
// if every frame had been worked through in turn. A place is frame << 8 | slot << 1 |
// sub: slot 0-23 is a voice's block fetch (sub 0 its event, sub 1 its interrupt check),
// 24 the capture writes, 25 the reverb.
constexpr int32_t kRunFrames = 256;
constexpr uint32_t kSlotCapture = 24;
constexpr uint32_t kSlotReverb = 25;
constexpr uint32_t kNoPlace = 0xFFFFFFFFu;

constexpr uint32_t run_place(int32_t frame, uint32_t slot, uint32_t sub)
{
    return (uint32_t(frame) << 8) | (slot << 1) | sub;
}

struct DeferredEvent {
    uint32_t place;
    uint8_t kind;
    uint8_t voice;
    uint32_t address;
};

struct RunOrder {
    bool active;
    uint32_t place;      // of the access being made now
    uint32_t irq_place;  // of the first access that hit the interrupt address
    uint32_t irq_unit;
    uint32_t event_count;
    // A voice fetches at most one block per frame; one more for the interrupt.
    DeferredEvent events[kSpuVoiceCount * kRunFrames + 1];
};
RunOrder s_run;

void spu_event_record(uint8_t kind, uint32_t voice, uint32_t address)
{
    if (s_run.active)
        s_run.events[s_run.event_count++] = {s_run.place, kind, uint8_t(voice), address};
    else
        event_record_now(kind, voice, address);
}

// The 8-byte unit the interrupt address names, if [address, address + length) touches
// it; else -1. Units compare as 16-bit numbers.
inline int32_t irq_hit(uint32_t address, uint32_t length)
{
    const uint32_t a = address & kSpuRamMask;
    const uint32_t first = a >> 3;
    const uint32_t last = (a + length - 1) >> 3;
    // How many units past the first one the target lies, counted modulo 2^16.
    const uint32_t ahead = uint16_t(reg(kSpuIrqAddr) - first);
    return ahead <= last - first ? int32_t(first + ahead) : -1;
}

void raise_irq(uint32_t unit)
{
    s.irq_flag = 1;
    psx_irq_raise(kSpuIrqLine, int32_t(unit * 8));
}

// Callers check only while control bit 6 is set. Once the flag is up nothing can change
// until the guest acknowledges, so a raised flag ends the check.
inline void spu_irq_check(uint32_t address, uint32_t length)
{
    if (s.irq_flag)
        return;
    if (s_run.active) {
        if (s_run.place < s_run.irq_place) {
            const int32_t unit = irq_hit(address, length);
            if (unit >= 0) {
                s_run.irq_place = s_run.place;
                s_run.irq_unit = uint32_t(unit);
            }
        }
        return;
    }
    const int32_t unit = irq_hit(address, length);
    if (unit >= 0) {
        raise_irq(uint32_t(unit));
        event_record_now(SPU_EVENT_IRQ, 255, uint32_t(unit) * 8);
    }
}

inline void irq_check_if(uint16_t ctrl, uint32_t address, uint32_t length)
{
    if (ctrl & SPU_CTRL_IRQ_ENABLE)
        spu_irq_check(address, length);
}

void run_begin()
{
    s_run.active = true;
    s_run.place = 0;
    s_run.irq_place = kNoPlace;
    s_run.event_count = 0;
}

void run_settle()
{
    s_run.active = false;
    if (s_run.irq_place != kNoPlace && !s.irq_flag) {
        raise_irq(s_run.irq_unit);
        s_run.events[s_run.event_count++] = {s_run.irq_place, SPU_EVENT_IRQ, 255, s_run.irq_unit * 8};
    }
    if (s_run.event_count == 0)
        return;
    // Places are unique (one fetch per voice per frame), so any sort gives the order.
    std::sort(s_run.events, s_run.events + s_run.event_count,
              [](const DeferredEvent& a, const DeferredEvent& b) { return a.place < b.place; });
    for (uint32_t k = 0; k < s_run.event_count; ++k)
        event_record_now(s_run.events[k].kind, s_run.events[k].voice, s_run.events[k].address);
    s_run.event_count = 0;
}

// ---- Envelope step rule ----------------------------------------------------------------

struct EnvRate {
    uint32_t rate;      // 0-127
    bool decreasing;
    bool exponential;
    uint32_t frozen;    // the rate that never moves: 127, or 124 in release
};

enum : uint8_t { ENV_LINEAR, ENV_EXP_UP, ENV_EXP_DOWN };

// An envelope's rate worked out once: what the counter gains per sample and what the
// level moves by when it fires. An exponential increase has a second pair for levels
// above 0x5FFF; an exponential decrease scales its step by the level when it fires.
struct EnvParams {
    int32_t step;
    int32_t inc;
    int32_t step_hi;
    int32_t inc_hi;
    uint8_t mode;
};

EnvParams env_params(const EnvRate& r)
{
    const uint32_t rate = r.rate;
    int32_t step = r.decreasing ? int32_t(rate & 3) - 8 : 7 - int32_t(rate & 3);
    int32_t inc = 0x8000;
    if (rate < 44)
        step <<= (47 - rate) >> 2;
    else if (rate >= 48)
        inc = 0x8000 >> ((rate >> 2) - 11);
    // Rates from 48 up never stall, except the frozen one.
    auto unstall = [&](int32_t i) { return rate >= 48 && i == 0 && rate != r.frozen ? 1 : i; };

    EnvParams p{step, unstall(inc), step, unstall(inc), ENV_LINEAR};
    if (!r.exponential)
        return p;
    if (r.decreasing) {
        p.mode = ENV_EXP_DOWN;
        return p;
    }
    p.mode = ENV_EXP_UP;
    int32_t step_hi = step;
    int32_t inc_hi = inc;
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
inline bool env_tick(int32_t& level, int32_t& counter, const EnvParams& p)
{
    int32_t step = p.step;
    int32_t inc = p.inc;
    if (p.mode == ENV_EXP_UP && level > 0x5FFF) {
        step = p.step_hi;
        inc = p.inc_hi;
    }
    const int32_t next = counter + inc;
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

EnvParams sweep_params(uint16_t value)
{
    return env_params({uint32_t(value & SPU_VOL_SWEEP_RATE_MASK), (value & SPU_VOL_SWEEP_DEC) != 0,
                       (value & SPU_VOL_SWEEP_EXP) != 0, 127});
}

// One step of a volume in sweep mode. In negative phase the level is stored negated and
// the rule works on its magnitude.
inline void sweep_env_step(SpuSweep* sweep, const EnvParams& p, bool negative)
{
    int32_t level = negative ? -int32_t(sweep->level) : int32_t(sweep->level);
    level = std::clamp(level, 0, 0x7FFF);
    env_tick(level, sweep->counter, p);
    sweep->level = int16_t(negative ? -level : level);
}

// A counter gain that makes the next sample take the full rule: the counter is always
// below 0x8000, so adding this sets bit 15.
constexpr int32_t kForceStep = 0x8000;

// The counter gain the rule will use at this level; the level only moves when the
// counter fires, so between fires a step is just this addition.
inline int32_t env_inc_at(const EnvParams& p, int32_t level)
{
    return p.mode == ENV_EXP_UP && level > 0x5FFF ? p.inc_hi : p.inc;
}

// A volume sweep over a run of samples. The first sample takes the full rule (which also
// brings the stored level into range), later ones only when the counter fires.
struct SweepRun {
    SpuSweep sweep{};
    const EnvParams* params = nullptr;
    bool negative = false;
    int32_t inc = kForceStep;

    void begin(const SpuSweep& state, const EnvParams& p, bool neg)
    {
        sweep = state;
        params = &p;
        negative = neg;
        inc = kForceStep;
    }
    void step()
    {
        const int32_t next = sweep.counter + inc;
        if (!(next & 0x8000)) {
            sweep.counter = next;
            return;
        }
        sweep_env_step(&sweep, *params, negative);
        inc = env_inc_at(*params, negative ? -int32_t(sweep.level) : int32_t(sweep.level));
    }
};

// The four phases of a voice's ADSR envelope.
struct AdsrParams {
    EnvParams phase[4];
    uint32_t sustain_threshold;
};

AdsrParams adsr_params(uint16_t adsr1, uint16_t adsr2)
{
    AdsrParams a;
    a.phase[SPU_ENV_ATTACK] =
        env_params({uint32_t(adsr1 >> SPU_ADSR1_ATTACK_RATE_SHIFT) & 0x7F, false, (adsr1 & SPU_ADSR1_ATTACK_EXP) != 0, 127});
    a.phase[SPU_ENV_DECAY] = env_params({((uint32_t(adsr1) >> SPU_ADSR1_DECAY_SHIFT_SHIFT) & 0xF) * 4, true, true, 127});
    a.phase[SPU_ENV_SUSTAIN] =
        env_params({uint32_t(adsr2 >> SPU_ADSR2_SUSTAIN_RATE_SHIFT) & 0x7F, (adsr2 & SPU_ADSR2_SUSTAIN_DEC) != 0,
                    (adsr2 & SPU_ADSR2_SUSTAIN_EXP) != 0, 127});
    a.phase[SPU_ENV_RELEASE] =
        env_params({uint32_t(adsr2 & SPU_ADSR2_RELEASE_SHIFT_MASK) * 4, true, (adsr2 & SPU_ADSR2_RELEASE_EXP) != 0, 124});
    a.sustain_threshold = (uint32_t(adsr1 & SPU_ADSR1_SUSTAIN_LEVEL_MASK) + 1) * 0x800;
    return a;
}

// What a voice's envelope does between uses of the full rule. While `valid`, a sample
// whose counter fires only moves the level by the phase's step, and the full rule is
// needed again only when the level leaves [lo, hi]: the sustain threshold in decay,
// full level in attack, 0 in release, 0x5FFF where an exponential rise slows down.
struct EnvCursor {
    int32_t valid;
    int32_t exp_down;
    int32_t inc;
    int32_t step;
    int32_t lo;
    int32_t hi;
};

EnvCursor env_cursor(const AdsrParams& adsr, uint8_t phase, int32_t level)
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
        c.lo = int32_t(adsr.sustain_threshold);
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

void derive_voice(uint32_t n)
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
    for (uint32_t n = 0; n < kSpuVoiceCount; ++n)
        derive_voice(n);
    derive_main();
}

// ---- Key on / key off ------------------------------------------------------------------

void key_on(uint32_t mask)
{
    for (uint32_t n = 0; n < kSpuVoiceCount; ++n) {
        if (!(mask & (1u << n)))
            continue;
        SpuVoice& v = s.voices[n];
        v = SpuVoice{};
        v.active = 1;
        v.position = kSamplesPerBlock;
        v.cur_addr = (uint32_t(voice_reg(n, kSpuVoiceStart)) * 8) & 0x7FFF0;
        v.repeat_addr = (uint32_t(voice_reg(n, kSpuVoiceRepeat)) * 8) & 0x7FFF0;
        s_voice_derived[n].env_kept = false;
        s.endx_latch &= ~(1u << n);
        ++s.key_on_count;
        spu_event_record(SPU_EVENT_KEY_ON, n, v.cur_addr);
    }
}

void key_off(uint32_t mask)
{
    for (uint32_t n = 0; n < kSpuVoiceCount; ++n) {
        SpuVoice& v = s.voices[n];
        if (!(mask & (1u << n)) || !v.active)
            continue;
        spu_event_record(SPU_EVENT_KEY_OFF, n, v.cur_addr);
        v.env_phase = SPU_ENV_RELEASE;
        v.env_counter = 0;
        s_voice_derived[n].env_kept = false;
    }
}

// ---- Voice pipeline --------------------------------------------------------------------

struct FilterPair {
    int32_t first;
    int32_t second;
};
constexpr FilterPair kAdpcmFilters[16] = {
    {0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60},
};

// The interpolation weights regrouped per fraction in the order of the four samples
// they weigh (oldest first), so one fraction's weights sit side by side.
struct Gauss4 {
    alignas(8) int16_t w[256][4];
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
inline int32_t weigh4(const int16_t* x, const int16_t* w)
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
bool fetch_block(SpuVoice& v, uint32_t n, uint16_t ctrl)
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
    uint32_t a = v.cur_addr & kSpuRamMask;
    if (a + 16 > kSpuRamBytes)
        a = 0;
    s_run.place |= 1;
    irq_check_if(ctrl, a, 16);

    const uint8_t* block = &spu_ram[a];
    const uint8_t header = block[0];
    const uint8_t flags = block[1];
    const int32_t shift = std::min<int32_t>(header & 0xF, 12);
    const FilterPair f = kAdpcmFilters[header >> 4];

    std::memcpy(v.decoded, v.decoded + kSamplesPerBlock, kHistory * sizeof(int16_t));
    int32_t s1 = v.adpcm_s1;
    int32_t s2 = v.adpcm_s2;
    int16_t* out = v.decoded + kHistory;
    if (f.first == 0 && f.second == 0) {
        // No prediction: a scaled nibble always fits 16 bits.
        for (int32_t j = 0; j < 14; ++j) {
            const uint8_t byte = block[2 + j];
            out[2 * j] = int16_t((int32_t(int8_t(uint8_t(byte << 4))) >> 4 << 12) >> shift);
            out[2 * j + 1] = int16_t((int32_t(int8_t(byte)) >> 4 << 12) >> shift);
        }
        s1 = out[27];
        s2 = out[26];
    } else {
        // (nibble << 12) >> shift is exact for shifts up to 12: nibble << (12 - shift).
        // Each sample waits for the one before; the clamp almost never acts, so it sits
        // behind a branch rather than in that chain.
        const int32_t up = 12 - shift;
        auto saturate = [](int32_t x) {
            if (uint32_t(x + 32768) > 0xFFFF) [[unlikely]]
                x = clamp16(x);
            return x;
        };
        for (int32_t j = 0; j < 14; ++j) {
            const uint32_t byte = block[2 + j];
            const int32_t lo = int32_t(byte << 28) >> 28;
            const int32_t hi = int32_t(byte << 24) >> 28;
            const int32_t x0 = saturate((lo << up) + ((f.first * s1 + f.second * s2 + 32) >> 6));
            const int32_t x1 = saturate((hi << up) + ((f.first * x0 + f.second * s1 + 32) >> 6));
            out[2 * j] = int16_t(x0);
            out[2 * j + 1] = int16_t(x1);
            s2 = x0;
            s1 = x1;
        }
    }
    v.adpcm_s1 = int16_t(s1);
    v.adpcm_s2 = int16_t(s2);

    if (flags & SPU_BLOCK_LOOP_START) {
        v.repeat_addr = a;
        s.regs[n * 8 + (kSpuVoiceRepeat >> 1)] = uint16_t(a >> 3);
    }
    v.block_flags = flags;
    v.position = 0;
    v.cur_addr = (a + 16) & kSpuRamMask;
    if (flags & SPU_BLOCK_END)
        s.endx_latch |= 1u << n;
    return cut;
}

// The noise generator: one step per output sample.
inline void noise_step(uint16_t& lfsr, int32_t& timer, uint16_t ctrl)
{
    const int32_t step = int32_t((ctrl & SPU_CTRL_NOISE_STEP_MASK) >> SPU_CTRL_NOISE_STEP_SHIFT) + 4;
    const int32_t frequency = 0x20000 >> ((ctrl & SPU_CTRL_NOISE_SHIFT_MASK) >> SPU_CTRL_NOISE_SHIFT_SHIFT);
    timer -= step;
    if (timer < 0) {
        const uint16_t feedback = ((lfsr >> 15) ^ (lfsr >> 12) ^ (lfsr >> 11) ^ (lfsr >> 10)) & 1;
        lfsr = uint16_t((lfsr << 1) | (feedback ^ 1));
        timer += frequency;
        if (timer < 0)
            timer += frequency;
    }
}

// ---- Reverb ----------------------------------------------------------------------------

struct ReverbArea {
    uint32_t base;     // work-area start in bytes
    int32_t size;      // bytes from there to the end of sound RAM
    int32_t cur;       // the work pointer, relative to the start
    bool irq_watch;    // the interrupt address is armed and not yet hit
};

inline uint32_t rev_addr(const ReverbArea& area, uint32_t area_reg, int32_t k)
{
    int32_t rel = area.cur + int32_t(reg(area_reg)) * 8 + k;
    if (uint32_t(rel) >= uint32_t(area.size)) {
        rel %= area.size;
        if (rel < 0)
            rel += area.size;
    }
    return (area.base + uint32_t(rel)) & 0x7FFFE;
}

// A 2-byte access at an even address lies within one 8-byte unit.
inline void rev_irq(const ReverbArea& area, uint32_t addr)
{
    if (area.irq_watch)
        spu_irq_check(addr, 2);
}

inline int32_t rev_read(const ReverbArea& area, uint32_t area_reg, int32_t k = 0)
{
    const uint32_t addr = rev_addr(area, area_reg, k);
    rev_irq(area, addr);
    return ram_read16_even(addr);
}

inline void rev_write(const ReverbArea& area, uint32_t area_reg, int64_t value)
{
    const uint32_t addr = rev_addr(area, area_reg, 0);
    rev_irq(area, addr);
    ram_write16_even(addr, int16_t(clamp16(value)));
}

inline int32_t mul15(int32_t a, int32_t b)
{
    return (a * b) >> 15;
}

inline int64_t mul15w(int64_t a, int64_t b)
{
    return (a * b) >> 15;
}

// One step of the reverb at 22,050 Hz. With the master enable off the buffer is still
// read (and the interrupt address still watched) but never written.
void reverb_step(int32_t in_l, int32_t in_r, bool enable, uint16_t ctrl)
{
    ReverbArea area;
    area.base = uint32_t(reg(kSpuReverbBase)) * 8;
    area.size = int32_t(kSpuRamBytes - area.base);
    area.cur = int32_t(s.rev_cur) - int32_t(area.base);
    area.irq_watch = (ctrl & SPU_CTRL_IRQ_ENABLE) && !s.irq_flag;

    const int32_t refl = reg_s16(kSpuRevReflVol);
    const int32_t wall = reg_s16(kSpuRevWallVol);

    const int32_t a = rev_read(area, kSpuRevSameReflL, -2);
    const int32_t b = rev_read(area, kSpuRevSameSrcL);
    if (enable) {
        const int32_t lin = mul15(reg_s16(kSpuRevInVolL), in_l);
        const int32_t rin = mul15(reg_s16(kSpuRevInVolR), in_r);
        rev_write(area, kSpuRevSameReflL, a + mul15w(refl, mul15(b, wall) + lin - a));
        const int32_t c = rev_read(area, kSpuRevSameReflR, -2);
        const int32_t d = rev_read(area, kSpuRevSameSrcR);
        rev_write(area, kSpuRevSameReflR, c + mul15w(refl, mul15(d, wall) + rin - c));
        const int32_t e = rev_read(area, kSpuRevCrossReflL, -2);
        const int32_t f = rev_read(area, kSpuRevCrossSrcR);
        rev_write(area, kSpuRevCrossReflL, e + mul15w(refl, lin + mul15(f, wall) - e));
        const int32_t g = rev_read(area, kSpuRevCrossReflR, -2);
        const int32_t h = rev_read(area, kSpuRevCrossSrcL);
        rev_write(area, kSpuRevCrossReflR, g + mul15w(refl, rin + mul15(h, wall) - g));
    } else if (area.irq_watch) {
        // The reads are only observable through the interrupt address.
        rev_read(area, kSpuRevSameReflR, -2);
        rev_read(area, kSpuRevSameSrcR);
        rev_read(area, kSpuRevCrossReflL, -2);
        rev_read(area, kSpuRevCrossSrcR);
        rev_read(area, kSpuRevCrossReflR, -2);
        rev_read(area, kSpuRevCrossSrcL);
    }

    int32_t l = mul15(reg_s16(kSpuRevCombVol1), rev_read(area, kSpuRevComb1L));
    l += mul15(reg_s16(kSpuRevCombVol2), rev_read(area, kSpuRevComb2L));
    l += mul15(reg_s16(kSpuRevCombVol3), rev_read(area, kSpuRevComb3L));
    l += mul15(reg_s16(kSpuRevCombVol4), rev_read(area, kSpuRevComb4L));
    int32_t r = mul15(reg_s16(kSpuRevCombVol1), rev_read(area, kSpuRevComb1R));
    r += mul15(reg_s16(kSpuRevCombVol2), rev_read(area, kSpuRevComb2R));
    r += mul15(reg_s16(kSpuRevCombVol3), rev_read(area, kSpuRevComb3R));
    r += mul15(reg_s16(kSpuRevCombVol4), rev_read(area, kSpuRevComb4R));

    const int32_t o1 = -int32_t(reg(kSpuRevApfOffset1)) * 8;
    const int32_t o2 = -int32_t(reg(kSpuRevApfOffset2)) * 8;
    const int32_t apf1 = reg_s16(kSpuRevApfVol1);
    const int32_t apf2 = reg_s16(kSpuRevApfVol2);
    auto all_pass = [&](int32_t x, uint32_t area_reg, int32_t offset, int32_t vol) {
        x -= mul15(vol, rev_read(area, area_reg, offset));
        if (enable)
            rev_write(area, area_reg, x);
        return rev_read(area, area_reg, offset) + mul15(clamp16(x), vol);
    };
    l = all_pass(l, kSpuRevApf1L, o1, apf1);
    r = all_pass(r, kSpuRevApf1R, o1, apf1);
    l = all_pass(l, kSpuRevApf2L, o2, apf2);
    r = all_pass(r, kSpuRevApf2R, o2, apf2);

    s.rev_out_l = mul15(clamp16(l), reg_s16(kSpuRevOutVolL));
    s.rev_out_r = mul15(clamp16(r), reg_s16(kSpuRevOutVolR));

    s.rev_cur = (s.rev_cur + 2) & 0x7FFFE;
    if (s.rev_cur < area.base)
        s.rev_cur = area.base;
}

// ---- Mixer -----------------------------------------------------------------------------

// One run's voice stage, summed per frame.
struct RunMix {
    int32_t dry_l[kRunFrames];
    int32_t dry_r[kRunFrames];
    int32_t rev_l[kRunFrames];
    int32_t rev_r[kRunFrames];
    int32_t capture[3][kRunFrames];  // voice 1, voice 3, and a scratch row for the rest
    int16_t noise[kRunFrames];  // the generator's value as each frame starts
};
RunMix s_mix;

// One voice's run, tracked frame by frame before it is mixed: where each frame's four
// interpolation taps start in `samples` (the history and every block decoded in the
// run, laid end to end), the fraction, the envelope level before the step, and the
// volumes when they sweep.
struct VoiceTrack {
    // A voice fetches at most one block per frame; reads of four taps stay inside.
    int16_t samples[kHistory + kSamplesPerBlock * (kRunFrames + 1)];
    int32_t index[kRunFrames];
    int32_t frac[kRunFrames];
    int32_t level[kRunFrames];
    int32_t vol_l[kRunFrames];
    int32_t vol_r[kRunFrames];
};
VoiceTrack s_track;

// A voice's envelope over frames 0 .. m-1 of a run: the level each frame scales its
// sample by (before that frame's step), into `levels`. Returns how many frames the voice
// plays: m, or one past the frame whose step ended it.
struct EnvTrack {
    int32_t level;
    int32_t counter;
    uint8_t phase;
    EnvCursor env;
    bool active;
};

int32_t track_envelope(EnvTrack& e, const AdsrParams& adsr, int32_t m, int32_t* levels)
{
    int32_t level = e.level;
    int32_t counter = e.counter;
    uint8_t phase = e.phase;
    // The cursor's fields as plain scalars, so they stay in general registers.
    int32_t valid, exp_down, inc, step, lo, hi;
    auto load = [&](const EnvCursor& c) {
        valid = c.valid;
        exp_down = c.exp_down;
        inc = c.inc;
        step = c.step;
        lo = c.lo;
        hi = c.hi;
    };
    load(e.env);
    int32_t i = 0;
    bool active = true;
    while (i < m && active) {
        levels[i++] = level;
        const int32_t next = counter + inc;
        if (!(next & 0x8000)) {
            counter = next;
        } else if (valid) {
            counter = 0;
            level = std::clamp(level + (exp_down ? (step * level) >> 15 : step), 0, 0x7FFF);
            if (level < lo || level > hi) {
                if (phase == SPU_ENV_DECAY && uint32_t(level) < adsr.sustain_threshold)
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
                if (fired && uint32_t(level) < adsr.sustain_threshold)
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
void run_voice(uint32_t n, int32_t first, int32_t m, uint16_t ctrl, int32_t tap_frames)
{
    SpuVoice& v = s.voices[n];
    VoiceDerived& d = s_voice_derived[n];
    const AdsrParams& adsr = d.adsr;
    const uint16_t reg_l = voice_reg(n, kSpuVoiceVolL);
    const uint16_t reg_r = voice_reg(n, kSpuVoiceVolR);
    const int32_t fixed_l = doubled(reg_l);
    const int32_t fixed_r = doubled(reg_r);
    VoiceTrack& t = s_track;

    int32_t sounding = 0;  // frames the voice plays in this run
    const int16_t* samples = nullptr;
    if (v.active) {
        // Envelope pass: as if no block end cut it short.
        EnvTrack e{v.env_level, v.env_counter, v.env_phase,
                   d.env_kept ? d.env : env_cursor(adsr, v.env_phase, v.env_level), true};
        sounding = track_envelope(e, adsr, m, t.level);

        // Fetch and pitch pass, over the frames the voice plays. A block end without
        // repeat met at frame i cuts the envelope there: that frame plays at level 0,
        // its step is a release step from 0, and the voice ends.
        const uint32_t pitch = voice_reg(n, kSpuVoicePitch) & 0x3FFF;
        int32_t position = v.position;
        uint32_t pitch_counter = v.pitch_counter;
        int32_t block_base = 0;  // where the current block's history starts in the samples
        // Until the first fetch the voice's own block is read in place; the fetch copies
        // it to the run buffer before overwriting it.
        samples = v.decoded;
        for (int32_t i = 0; i < sounding; ++i) {
            if (position >= kSamplesPerBlock) {
                if (samples == v.decoded) {
                    std::memcpy(t.samples, v.decoded, sizeof v.decoded);
                    samples = t.samples;
                }
                s_run.place = run_place(i, n, 0);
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
                            kSamplesPerBlock * sizeof(int16_t));
            }
            t.index[i] = block_base + position;
            t.frac[i] = int32_t((pitch_counter >> 4) & 0xFF);
            if constexpr (kTap) {
                if (first + i < tap_frames) {
                    SpuShadowVoiceTap& tap = s_shadow_tap[first + i].voices[n];
                    const int16_t* samples = v.decoded + kHistory;
                    for (int32_t k = 0; k < 4; ++k)
                        tap.samples[k] = samples[std::clamp(position - 1 + k, 0, kSamplesPerBlock - 1)];
                    tap.fraction = float(pitch_counter) / 4096.0f;
                    tap.env_level = int16_t(t.level[i]);
                    tap.valid = 1;
                }
            }
            // Whole steps beyond the block's end wait in the counter until the next
            // block has been decoded.
            pitch_counter += pitch;
            position += int32_t(pitch_counter >> 12);
            pitch_counter &= 0xFFF;
            if (position > kSamplesPerBlock) {
                pitch_counter += uint32_t(position - kSamplesPerBlock) << 12;
                position = kSamplesPerBlock;
            }
        }

        v.active = e.active ? 1 : 0;
        v.position = position;
        v.pitch_counter = pitch_counter;
        v.env_level = int16_t(e.level);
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
        for (int32_t i = 0; i < m; ++i) {
            int32_t vol_l = fixed_l;
            int32_t vol_r = fixed_r;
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
                    SpuShadowVoiceTap& tap = s_shadow_tap[first + i].voices[n];
                    tap.vol_l_half = int16_t(vol_l >> 1);
                    tap.vol_r_half = int16_t(vol_r >> 1);
                }
            }
        }
        if (sweep_l)
            s.sweep_voice_env[n][0] = sw_l.sweep;
        if (sweep_r)
            s.sweep_voice_env[n][1] = sw_r.sweep;
    }

    // Mixing pass: every frame stands on its own here.
    int32_t* capture = s_mix.capture[n == 1 ? 0 : (n == 3 ? 1 : 2)];
    for (int32_t k = 0; k < sounding; ++k) {
        int32_t value;
        if constexpr (kNoise)
            value = s_mix.noise[k];
        else
            value = weigh4(samples + t.index[k], s_gauss4.w[t.frac[k]]) >> 15;
        const int32_t o = clamp16((value * t.level[k]) >> 15);
        const int32_t l = (o * (kSweep || kTap ? t.vol_l[k] : fixed_l)) >> 15;
        const int32_t r = (o * (kSweep || kTap ? t.vol_r[k] : fixed_r)) >> 15;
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
void run_voice_for(uint32_t n, int32_t first, int32_t m, uint16_t ctrl, uint32_t noise_on, uint32_t reverb_on,
                   int32_t tap_frames)
{
    const bool sweep = (voice_reg(n, kSpuVoiceVolL) | voice_reg(n, kSpuVoiceVolR)) & SPU_VOL_SWEEP;
    if (!kTap && !sweep && !s.voices[n].active)
        return;
    const uint32_t kind = ((reverb_on >> n) & 1) | (sweep ? 2u : 0u) | (((noise_on >> n) & 1) << 2);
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

#if defined(SPU_VECTOR_VOICES)
// ---- Voices eight at a time -------------------------------------------------------------
//
// On processors with AVX2 the voice stage of a run goes through the frames in order and
// works on eight voices per instruction: interpolation by gathers, envelope, pitch and
// mixing in vector lanes. What happens rarely is done for one lane in scalar code:
// block fetches, envelope steps that need the full rule, volume sweeps, the shadow tap.
// The result is the same as the voice-by-voice passes above, bit for bit.

const bool s_vector_available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
bool s_vector_voices = s_vector_available;

struct Lanes {
    alignas(32) int32_t active[kSpuVoiceCount];  // -1 while the voice plays, else 0
    alignas(32) int32_t pos[kSpuVoiceCount];
    alignas(32) int32_t pc[kSpuVoiceCount];
    alignas(32) int32_t level[kSpuVoiceCount];
    alignas(32) int32_t counter[kSpuVoiceCount];
    alignas(32) int32_t valid[kSpuVoiceCount];   // the cursor, as -1/0 masks and values
    alignas(32) int32_t exp_down[kSpuVoiceCount];
    alignas(32) int32_t inc[kSpuVoiceCount];
    alignas(32) int32_t step[kSpuVoiceCount];
    alignas(32) int32_t lo[kSpuVoiceCount];
    alignas(32) int32_t hi[kSpuVoiceCount];
    alignas(32) int32_t pitch[kSpuVoiceCount];
    alignas(32) int32_t vol_l[kSpuVoiceCount];
    alignas(32) int32_t vol_r[kSpuVoiceCount];
    alignas(32) int32_t reverb[kSpuVoiceCount];  // -1 for voices feeding the reverb
    alignas(32) int32_t noise[kSpuVoiceCount];   // -1 for noise voices
    alignas(32) int32_t base[kSpuVoiceCount];    // the voice's samples, in halfwords from voice 0's
    uint8_t phase[kSpuVoiceCount];
};
Lanes s_lanes;
// The sweeping volumes among the lanes, in voice order, left then right.
SweepRun s_lane_sweeps[2 * kSpuVoiceCount];
int32_t* s_lane_sweep_vol[2 * kSpuVoiceCount];
uint32_t s_lane_sweep_voice[2 * kSpuVoiceCount];
uint32_t s_lane_sweep_count;

static_assert(sizeof(SpuVoice) % 2 == 0, "voice records are addressed in halfwords");

void lane_set_cursor(Lanes& L, uint32_t n, const EnvCursor& c)
{
    L.valid[n] = c.valid ? -1 : 0;
    L.exp_down[n] = c.exp_down ? -1 : 0;
    L.inc[n] = c.inc;
    L.step[n] = c.step;
    L.lo[n] = c.lo;
    L.hi[n] = c.hi;
}

EnvCursor lane_cursor(const Lanes& L, uint32_t n)
{
    return EnvCursor{L.valid[n] ? 1 : 0, L.exp_down[n] ? 1 : 0, L.inc[n], L.step[n], L.lo[n], L.hi[n]};
}

// The full envelope rule for one lane, from the state before this sample's step.
void lane_env_full(Lanes& L, uint32_t n, int32_t level, int32_t counter)
{
    const AdsrParams& adsr = s_voice_derived[n].adsr;
    uint8_t phase = L.phase[n];
    if (phase == SPU_ENV_ATTACK && level == 0x7FFF)
        phase = SPU_ENV_DECAY;
    const bool fired = env_tick(level, counter, adsr.phase[phase]);
    if (phase == SPU_ENV_DECAY) {
        if (fired && uint32_t(level) < adsr.sustain_threshold)
            phase = SPU_ENV_SUSTAIN;
    } else if (phase == SPU_ENV_RELEASE && level == 0) {
        L.active[n] = 0;
    }
    L.phase[n] = phase;
    L.level[n] = level;
    L.counter[n] = counter;
    lane_set_cursor(L, n, env_cursor(adsr, phase, level));
}

// A lane whose fast step left its cursor's range: the phase follows, the cursor is new.
void lane_env_range(Lanes& L, uint32_t n)
{
    const AdsrParams& adsr = s_voice_derived[n].adsr;
    const int32_t level = L.level[n];
    uint8_t phase = L.phase[n];
    if (phase == SPU_ENV_DECAY && uint32_t(level) < adsr.sustain_threshold)
        phase = SPU_ENV_SUSTAIN;
    else if (phase == SPU_ENV_RELEASE && level == 0)
        L.active[n] = 0;
    L.phase[n] = phase;
    lane_set_cursor(L, n, env_cursor(adsr, phase, level));
}

void lane_fetch(Lanes& L, uint32_t n, int32_t frame, uint16_t ctrl)
{
    SpuVoice& v = s.voices[n];
    s_run.place = run_place(frame, n, 0);
    L.pos[n] = 0;
    if (fetch_block(v, n, ctrl)) {
        L.level[n] = 0;
        L.counter[n] = 0;
        L.phase[n] = SPU_ENV_RELEASE;
        lane_set_cursor(L, n, env_cursor(s_voice_derived[n].adsr, SPU_ENV_RELEASE, 0));
    }
}

__attribute__((target("avx2"))) inline int32_t hsum8(__m256i x)
{
    __m128i s4 = _mm_add_epi32(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
    s4 = _mm_add_epi32(s4, _mm_shuffle_epi32(s4, 0x4E));
    s4 = _mm_add_epi32(s4, _mm_shuffle_epi32(s4, 0xB1));
    return _mm_cvtsi128_si32(s4);
}

// Loads the lanes from the voices, their registers and their sweeps.
void lanes_load(uint32_t noise_on, uint32_t reverb_on)
{
    Lanes& L = s_lanes;
    const int32_t stride = int32_t(sizeof(SpuVoice) / 2);
    uint32_t sweep_count = 0;
    for (uint32_t n = 0; n < kSpuVoiceCount; ++n) {
        const SpuVoice& v = s.voices[n];
        VoiceDerived& d = s_voice_derived[n];
        L.active[n] = v.active ? -1 : 0;
        L.pos[n] = v.position;
        L.pc[n] = int32_t(v.pitch_counter);
        L.level[n] = v.env_level;
        L.counter[n] = v.env_counter;
        L.phase[n] = v.env_phase;
        lane_set_cursor(L, n, d.env_kept ? d.env : env_cursor(d.adsr, v.env_phase, v.env_level));
        L.pitch[n] = voice_reg(n, kSpuVoicePitch) & 0x3FFF;
        L.reverb[n] = ((reverb_on >> n) & 1) ? -1 : 0;
        L.noise[n] = ((noise_on >> n) & 1) ? -1 : 0;
        L.base[n] = int32_t(n) * stride;
        for (uint32_t side = 0; side < 2; ++side) {
            const uint16_t value = voice_reg(n, side ? kSpuVoiceVolR : kSpuVoiceVolL);
            int32_t* vol = side ? &L.vol_r[n] : &L.vol_l[n];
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
    s_lanes_current = true;
}

// The voice stage of frames first .. first + m - 1 of the call into s_mix, and with kTap
// into the shadow tap for the frames below tap_frames.
template <bool kTap>
__attribute__((target("avx2"))) void run_voices_vector(int32_t first, int32_t m, uint16_t ctrl, uint32_t noise_on,
                                                      uint32_t reverb_on, int32_t tap_frames)
{
    Lanes& L = s_lanes;
    const int16_t* const samples0 = s.voices[0].decoded;

    // The lanes are written back to the voices after every call and stay as they are
    // until something else changes a voice, so a run of calls with nothing in between
    // (one frame per call, as the core's pump renders) loads them once.
    if (!s_lanes_current) {
        lanes_load(noise_on, reverb_on);
    } else {
        // As after a load: each sweep's first sample takes the full rule.
        for (uint32_t k = 0; k < s_lane_sweep_count; ++k)
            s_lane_sweeps[k].inc = kForceStep;
    }
    // Sweeping volumes are stepped in scalar code before each frame.
    SweepRun* const sweeps = s_lane_sweeps;
    int32_t* const* const sweep_vol = s_lane_sweep_vol;
    const uint32_t* const sweep_voice = s_lane_sweep_voice;
    const uint32_t sweep_count = s_lane_sweep_count;

    uint32_t was_active = 0;
    for (uint32_t g = 0; g < kSpuVoiceCount; g += 8)
        was_active |= uint32_t(_mm256_movemask_ps(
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

    for (int32_t i = 0; i < m; ++i) {
        for (uint32_t k = 0; k < sweep_count; ++k) {
            sweeps[k].step();
            *sweep_vol[k] = sweeps[k].sweep.level;
        }
        SpuShadowTapFrame* const tap_frame = kTap && first + i < tap_frames ? &s_shadow_tap[first + i] : nullptr;
        if constexpr (kTap) {
            if (tap_frame) {
                for (uint32_t n = 0; n < kSpuVoiceCount; ++n) {
                    tap_frame->voices[n].vol_l_half = int16_t(L.vol_l[n] >> 1);
                    tap_frame->voices[n].vol_r_half = int16_t(L.vol_r[n] >> 1);
                }
            }
        }
        const __m256i noise_value = _mm256_set1_epi32(s_mix.noise[i]);
        __m256i sum_l = kZero, sum_r = kZero, rev_l = kZero, rev_r = kZero;
        for (uint32_t g = 0; g < kSpuVoiceCount; g += 8) {
            __m256i act = _mm256_load_si256(reinterpret_cast<const __m256i*>(L.active + g));
            if (_mm256_testz_si256(act, act))
                continue;
            // 1. Block fetches, lane by lane in voice order.
            __m256i pos = _mm256_load_si256(reinterpret_cast<const __m256i*>(L.pos + g));
            int fetch = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(act, _mm256_cmpgt_epi32(pos, k27))));
            while (fetch) {
                const uint32_t lane = uint32_t(__builtin_ctz(uint32_t(fetch)));
                fetch &= fetch - 1;
                lane_fetch(L, g + lane, i, ctrl);
            }
            pos = _mm256_load_si256(reinterpret_cast<const __m256i*>(L.pos + g));
            __m256i pc = _mm256_load_si256(reinterpret_cast<const __m256i*>(L.pc + g));
            const __m256i level = _mm256_load_si256(reinterpret_cast<const __m256i*>(L.level + g));
            const __m256i counter = _mm256_load_si256(reinterpret_cast<const __m256i*>(L.counter + g));
            if constexpr (kTap) {
                // What the shadow mixer works from: the taps around the position in the
                // block now decoded, the fraction, the level before this sample's step.
                if (tap_frame) {
                    for (uint32_t lanes = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(act))); lanes;
                         lanes &= lanes - 1) {
                        const uint32_t n = g + uint32_t(__builtin_ctz(lanes));
                        SpuShadowVoiceTap& tap = tap_frame->voices[n];
                        const int16_t* block = s.voices[n].decoded + kHistory;
                        const int32_t p = L.pos[n];
                        if (uint32_t(p - 1) <= uint32_t(kSamplesPerBlock - 4)) {
                            std::memcpy(tap.samples, block + p - 1, sizeof tap.samples);
                        } else {
                            for (int32_t k = 0; k < 4; ++k)
                                tap.samples[k] = block[std::clamp(p - 1 + k, 0, kSamplesPerBlock - 1)];
                        }
                        tap.fraction = float(uint32_t(L.pc[n])) / 4096.0f;
                        tap.env_level = int16_t(L.level[n]);
                        tap.valid = 1;
                    }
                }
            }

            // 2. Sample value. A lane's four taps are 8 bytes in a row, and so are its four
            // weights: plain loads put them side by side (gathers are slow). A silent
            // lane reads a harmless place in its own samples.
            alignas(32) int32_t tap_at[8], weight_at[8];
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
                alignas(32) int32_t level_before[8], counter_before[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(level_before), level);
                _mm256_store_si256(reinterpret_cast<__m256i*>(counter_before), counter);
                while (full) {
                    const uint32_t lane = uint32_t(__builtin_ctz(uint32_t(full)));
                    full &= full - 1;
                    lane_env_full(L, g + lane, level_before[lane], counter_before[lane]);
                }
                while (range) {
                    const uint32_t lane = uint32_t(__builtin_ctz(uint32_t(range)));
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
                alignas(32) int32_t out[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(out), o);
                s_mix.capture[0][i] = out[1];
                s_mix.capture[1][i] = out[3];
            }
        }
        s_mix.dry_l[i] = hsum8(sum_l);
        s_mix.dry_r[i] = hsum8(sum_r);
        s_mix.rev_l[i] = hsum8(rev_l);
        s_mix.rev_r[i] = hsum8(rev_r);
    }

    for (uint32_t n = 0; n < kSpuVoiceCount; ++n) {
        if (!((was_active >> n) & 1))
            continue;
        SpuVoice& v = s.voices[n];
        VoiceDerived& d = s_voice_derived[n];
        v.active = L.active[n] ? 1 : 0;
        v.position = L.pos[n];
        v.pitch_counter = uint32_t(L.pc[n]);
        v.env_level = int16_t(L.level[n]);
        v.env_counter = L.counter[n];
        v.env_phase = L.phase[n];
        d.env = lane_cursor(L, n);
        d.env_kept = true;
    }
    for (uint32_t k = 0; k < sweep_count; ++k)
        s.sweep_voice_env[sweep_voice[k] >> 1][sweep_voice[k] & 1] = sweeps[k].sweep;
}
#endif

// The voice stage of a run works through all its frames before the capture buffers and
// the reverb write theirs. A voice that fetches a block from one of those areas during the
// run must see what the earlier frames wrote there, so such runs are rendered a frame at a
// time. Whether a voice can get there is settled by walking the blocks it may fetch: only
// capture and reverb write sound RAM during a render, so while the walk stays clear of
// them the flags it reads are the ones the voice will meet.
bool block_meets_written_ram(uint32_t a, bool reverb_writes, uint32_t reverb_base)
{
    return a < 0x1000 || (reverb_writes && a + 16 > reverb_base);
}

bool voices_read_written_ram(int32_t m, uint16_t ctrl)
{
    const bool reverb_writes = ctrl & SPU_CTRL_REVERB_MASTER;
    const uint32_t reverb_base = uint32_t(reg(kSpuReverbBase)) * 8;
    for (uint32_t n = 0; n < kSpuVoiceCount; ++n) {
        const SpuVoice& v = s.voices[n];
        if (!v.active)
            continue;
        // At most one fetch per 28 positions the pitch can move in m frames, and one for a
        // block already used up.
        const uint64_t steps = (uint64_t(v.pitch_counter) + uint64_t(voice_reg(n, kSpuVoicePitch) & 0x3FFF) * uint64_t(m)) >> 12;
        uint64_t fetches = (uint64_t(v.position) + steps) / kSamplesPerBlock + 1;
        uint32_t addr = v.cur_addr;
        uint32_t repeat = v.repeat_addr;
        uint8_t flags = v.block_flags;
        for (; fetches > 0; --fetches) {
            const bool cut = (flags & SPU_BLOCK_END) && !(flags & SPU_BLOCK_REPEAT);
            if (flags & SPU_BLOCK_END)
                addr = repeat & kSpuRamMask;
            uint32_t a = addr & kSpuRamMask;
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

template <bool kTap>
void render_loop(int16_t* frames, int32_t count, uint16_t ctrl, bool voices_on, int32_t tap_frames, uint32_t* peak_out)
{
    const uint32_t noise_on = reg_pair32(kSpuNoiseOnLo);
    const uint32_t reverb_on = reg_pair32(kSpuReverbOnLo);
    const uint16_t main_reg_l = reg(kSpuMainVolL);
    const uint16_t main_reg_r = reg(kSpuMainVolR);
    const bool main_sweep_l = main_reg_l & SPU_VOL_SWEEP;
    const bool main_sweep_r = main_reg_r & SPU_VOL_SWEEP;
    const int32_t cd_vol_l = reg_s16(kSpuCdVolL);
    const int32_t cd_vol_r = reg_s16(kSpuCdVolR);
    const bool cd_on = ctrl & SPU_CTRL_CD_ENABLE;
    const bool cd_reverb = ctrl & SPU_CTRL_CD_REVERB;
    const bool reverb_master = ctrl & SPU_CTRL_REVERB_MASTER;
    // The flag can only come up when a run settles.
    const bool irq_watch_call = ctrl & SPU_CTRL_IRQ_ENABLE;
    uint32_t peak = 0;
    SweepRun main_l_sweep, main_r_sweep;
    main_l_sweep.begin(s.sweep_main_env[0], s_main_sweep[0], main_reg_l & SPU_VOL_SWEEP_NEG);
    main_r_sweep.begin(s.sweep_main_env[1], s_main_sweep[1], main_reg_r & SPU_VOL_SWEEP_NEG);

    for (int32_t first = 0, m = 0; first < count; first += m) {
        m = std::min(kRunFrames, count - first);
        if (m > 1 && voices_on && voices_read_written_ram(m, ctrl))
            m = 1;
        run_begin();
        const bool irq_watch = irq_watch_call && !s.irq_flag;

        const size_t bytes = size_t(m) * sizeof(int32_t);
        std::memset(s_mix.dry_l, 0, bytes);
        std::memset(s_mix.dry_r, 0, bytes);
        std::memset(s_mix.rev_l, 0, bytes);
        std::memset(s_mix.rev_r, 0, bytes);
        std::memset(s_mix.capture[0], 0, bytes);
        std::memset(s_mix.capture[1], 0, bytes);
        // The generator moves independently of the voices: its values for the run are
        // known in advance, and a noise voice in frame i plays the one left by frame i-1.
        for (int32_t i = 0; i < m; ++i) {
            s_mix.noise[i] = int16_t(s.noise_lfsr);
            noise_step(s.noise_lfsr, s.noise_timer, ctrl);
        }

        if (voices_on) {
#if defined(SPU_VECTOR_VOICES)
            if (s_vector_voices) {
                run_voices_vector<kTap>(first, m, ctrl, noise_on, reverb_on, tap_frames);
            } else
#endif
            {
                voices_changed();
                for (uint32_t n = 0; n < kSpuVoiceCount; ++n)
                    run_voice_for<kTap>(n, first, m, ctrl, noise_on, reverb_on, tap_frames);
            }
        }

        for (int32_t i = 0; i < m; ++i) {
            const int32_t f = first + i;
            const int32_t main_l = main_sweep_l ? main_l_sweep.sweep.level : doubled(main_reg_l);
            const int32_t main_r = main_sweep_r ? main_r_sweep.sweep.level : doubled(main_reg_r);
            if (main_sweep_l)
                main_l_sweep.step();
            if (main_sweep_r)
                main_r_sweep.step();

            int32_t dry_l = s_mix.dry_l[i];
            int32_t dry_r = s_mix.dry_r[i];
            int32_t rev_in_l = s_mix.rev_l[i];
            int32_t rev_in_r = s_mix.rev_r[i];
            if (f < kSpuRenderTapFrames) {
                s_voice_mix_tap[f][0] = int16_t(clamp16(dry_l));
                s_voice_mix_tap[f][1] = int16_t(clamp16(dry_r));
            }

            // CD audio is taken from the ring (and captured) whether or not it is heard.
            int32_t cd_l = 0, cd_r = 0;
            if (s_cd.frame_count > 0) {
                cd_l = s_cd_ring[s_cd.read_pos][0];
                cd_r = s_cd_ring[s_cd.read_pos][1];
                s_cd.read_pos = s_cd.read_pos + 1 == kSpuCdRingFrames ? 0 : s_cd.read_pos + 1;
                --s_cd.frame_count;
            } else if (cd_on && s_cd.push_frames != 0) {
                ++s_cd.underflow_frames;
            }
            if (cd_on) {
                const int32_t l = (cd_l * cd_vol_l) >> 15;
                const int32_t r = (cd_r * cd_vol_r) >> 15;
                dry_l += l;
                dry_r += r;
                if (cd_reverb) {
                    rev_in_l += l;
                    rev_in_r += r;
                }
            }

            const uint32_t pos = s.capture_pos;
            if (irq_watch) {
                s_run.place = run_place(i, kSlotCapture, 1);
                for (uint32_t area = 0; area < 0x1000; area += 0x400)
                    spu_irq_check(area + pos, 2);
            }
            ram_write16_even(0x000 + pos, int16_t(cd_l));
            ram_write16_even(0x400 + pos, int16_t(cd_r));
            ram_write16_even(0x800 + pos, int16_t(s_mix.capture[0][i]));
            ram_write16_even(0xC00 + pos, int16_t(s_mix.capture[1][i]));
            s.capture_pos = (pos + 2) & 0x3FF;

            int32_t reverb_l, reverb_r;
            if (s.rev_phase == 0) {
                s.rev_in_hold_l = rev_in_l;
                s.rev_in_hold_r = rev_in_r;
                s.rev_phase = 1;
                reverb_l = s.rev_out_l;
                reverb_r = s.rev_out_r;
            } else {
                const int32_t in_l = clamp16((rev_in_l + s.rev_in_hold_l) >> 1);
                const int32_t in_r = clamp16((rev_in_r + s.rev_in_hold_r) >> 1);
                const int32_t old_l = s.rev_out_l;
                const int32_t old_r = s.rev_out_r;
                s_run.place = run_place(i, kSlotReverb, 1);
                reverb_step(in_l, in_r, reverb_master, ctrl);
                reverb_l = (old_l + s.rev_out_l) >> 1;
                reverb_r = (old_r + s.rev_out_r) >> 1;
                s.rev_phase = 0;
            }

            const int32_t out_l = std::min((clamp16(dry_l + reverb_l) * main_l) >> 15, 32767);
            const int32_t out_r = std::min((clamp16(dry_r + reverb_r) * main_r) >> 15, 32767);
            frames[2 * f] = int16_t(out_l);
            frames[2 * f + 1] = int16_t(out_r);

            if (out_l | out_r) {
                ++s.nonzero_frames;
                const uint32_t al = uint32_t(out_l < 0 ? -out_l : out_l);
                const uint32_t ar = uint32_t(out_r < 0 ? -out_r : out_r);
                peak = std::max(peak, std::max(al, ar));
            }

            if constexpr (kTap) {
                if (f < tap_frames) {
                    SpuShadowTapFrame& tap = s_shadow_tap[f];
                    tap.main_l_half = int16_t(main_l >> 1);
                    tap.main_r_half = int16_t(main_r >> 1);
                    tap.spu_enabled = 1;
                }
            }
        }
        run_settle();
    }
    s.sweep_main_env[0] = main_l_sweep.sweep;
    s.sweep_main_env[1] = main_r_sweep.sweep;
    *peak_out = peak;
}

// ---- Snapshot encoding -----------------------------------------------------------------

void sweep_fields(SnapshotCodec& io, SpuSweep& sw)
{
    io.field(sw.level);
    io.field(sw.counter);
}

// The section's fields; the voice's current block is stored before its three history samples.
void section_fields(SnapshotCodec& io, SpuState& st)
{
    io.field(st.regs);
    for (uint32_t n = 0; n < kSpuVoiceCount; ++n) {
        SpuVoice& v = st.voices[n];
        io.field(v.active);
        io.field(v.cur_addr);
        io.field(v.repeat_addr);
        io.array(v.decoded + kHistory, kSamplesPerBlock);
        io.array(v.decoded, kHistory);
        io.field(v.position);
        io.field(v.pitch_counter);
        io.field(v.adpcm_s1);
        io.field(v.adpcm_s2);
        io.field(v.block_flags);
        io.field(v.env_level);
        io.field(v.env_counter);
        io.field(v.env_phase);
        sweep_fields(io, st.sweep_voice_env[n][0]);
        sweep_fields(io, st.sweep_voice_env[n][1]);
    }
    io.field(st.transfer_addr);
    io.field(st.key_on_count);
    io.field(st.endx_latch);
    io.field(st.kon_latch);
    io.field(st.koff_latch);
    io.field(st.irq_flag);
    io.field(st.noise_lfsr);
    io.field(st.noise_timer);
    io.field(st.rev_cur);
    io.field(st.rev_phase);
    io.field(st.rev_in_hold_l);
    io.field(st.rev_in_hold_r);
    io.field(st.rev_out_l);
    io.field(st.rev_out_r);
    io.field(st.capture_pos);
    sweep_fields(io, st.sweep_main_env[0]);
    sweep_fields(io, st.sweep_main_env[1]);
}

bool counter_ok(int32_t counter)
{
    return counter >= 0 && counter < 0x8000;
}

// Bounds of what rendering can leave behind; a section outside them was not written by
// this SPU and would index past its arrays or overflow its sums.
constexpr int32_t kMaxReverbInput = 25 * 32768;  // 24 voices and the CD input
constexpr uint32_t kMaxPitchCounter = 0x8000;    // a break at the block end leaves < 0x5000

bool section_is_sound(const SpuState& st)
{
    for (uint32_t n = 0; n < kSpuVoiceCount; ++n) {
        const SpuVoice& v = st.voices[n];
        if (v.active != 0 && v.active != 1)
            return false;
        if (v.cur_addr > kSpuRamMask || v.repeat_addr > kSpuRamMask)
            return false;
        if (v.position < 0 || v.position > kSamplesPerBlock || v.pitch_counter >= kMaxPitchCounter)
            return false;
        if (v.env_level < 0 || !counter_ok(v.env_counter) || v.env_phase > SPU_ENV_RELEASE)
            return false;
        if (!counter_ok(st.sweep_voice_env[n][0].counter) || !counter_ok(st.sweep_voice_env[n][1].counter))
            return false;
    }
    if (st.transfer_addr > kSpuRamMask || (st.transfer_addr & 1))
        return false;
    if (st.irq_flag > 1 || st.rev_phase > 1)
        return false;
    if (st.noise_timer < 0 || st.noise_timer >= 0x20000)
        return false;
    if (st.rev_cur > 0x7FFFE || (st.rev_cur & 1))
        return false;
    auto in_range = [](int32_t v, int32_t limit) { return v >= -limit && v <= limit; };
    if (!in_range(st.rev_in_hold_l, kMaxReverbInput) || !in_range(st.rev_in_hold_r, kMaxReverbInput))
        return false;
    if (!in_range(st.rev_out_l, 32768) || !in_range(st.rev_out_r, 32768))
        return false;
    if (st.capture_pos > 0x3FE || (st.capture_pos & 1))
        return false;
    if (!counter_ok(st.sweep_main_env[0].counter) || !counter_ok(st.sweep_main_env[1].counter))
        return false;
    return true;
}

uint32_t active_mask()
{
    uint32_t mask = 0;
    for (uint32_t n = 0; n < kSpuVoiceCount; ++n)
        if (s.voices[n].active)
            mask |= 1u << n;
    return mask;
}

uint32_t crc_of(const uint8_t* data, size_t size)
{
    return ~crc32_update(0xFFFFFFFFu, data, size);
}

} // namespace

// ---- Registers -------------------------------------------------------------------------

void spu_init()
{
    std::memset(spu_ram, 0, sizeof spu_ram);
    s = SpuState{};
    spu_event_reset();
    spu_cd_audio_reset();
    std::memset(s_shadow_tap, 0, sizeof s_shadow_tap);
    s_shadow_tap_on = false;
    s_shadow_tap_frame = 0;
    derive_all();
    voices_changed();
    spu_shadow_reset();
}

void spu_write(uint32_t address, uint32_t value_word)
{
    if (address < kSpuRegBase || address >= kSpuRegEnd)
        return;
    // Registers are 16 bits wide: a word store reaches them with its low half.
    const uint16_t value = uint16_t(value_word);
    audio_trace_event(1, int32_t(address), value);
    const uint32_t idx = reg_index(address);
    s.regs[idx] = value;
    voices_changed();

    if (idx < kSpuVoiceCount * 8) {
        const uint32_t voice = idx >> 3;
        const uint32_t offset = (idx & 7) * 2;
        if (offset == kSpuVoiceVolL || offset == kSpuVoiceVolR) {
            SpuSweep& sw = s.sweep_voice_env[voice][offset >> 1];
            if (!(value & SPU_VOL_SWEEP))
                sw.level = doubled(value);
            sw.counter = 0;
            derive_voice(voice);
        } else if (offset == kSpuVoiceAdsr1 || offset == kSpuVoiceAdsr2) {
            derive_voice(voice);
        } else if (offset == kSpuVoiceRepeat) {
            s.voices[voice].repeat_addr = (uint32_t(value) * 8) & 0x7FFF0;
        }
        return;
    }

    const uint16_t ctrl = reg(kSpuControl);
    switch (address) {
    case kSpuMainVolL:
    case kSpuMainVolR: {
        SpuSweep& sw = s.sweep_main_env[address == kSpuMainVolR];
        if (!(value & SPU_VOL_SWEEP))
            sw.level = doubled(value);
        sw.counter = 0;
        derive_main();
        break;
    }
    case kSpuKeyOnLo:
        s.kon_latch = (s.kon_latch & 0xFFFF0000u) | value;
        key_on(value);
        break;
    case kSpuKeyOnHi:
        s.kon_latch = (s.kon_latch & 0x0000FFFFu) | (uint32_t(value) << 16);
        key_on(uint32_t(value) << 16);
        break;
    case kSpuKeyOffLo:
        s.koff_latch = (s.koff_latch & 0xFFFF0000u) | value;
        key_off(value);
        break;
    case kSpuKeyOffHi:
        s.koff_latch = (s.koff_latch & 0x0000FFFFu) | (uint32_t(value) << 16);
        key_off(uint32_t(value) << 16);
        break;
    case kSpuReverbBase:
        s.rev_cur = uint32_t(value) * 8;
        break;
    case kSpuIrqAddr:
        irq_check_if(ctrl, s.transfer_addr, 2);
        break;
    case kSpuTransferAddr:
        s.transfer_addr = (uint32_t(value) * 8) & 0x7FFF8;
        irq_check_if(ctrl, s.transfer_addr, 2);
        break;
    case kSpuTransferData:
        irq_check_if(ctrl, s.transfer_addr, 2);
        ram_write16(s.transfer_addr, value);
        s.transfer_addr = (s.transfer_addr + 2) & kSpuRamMask;
        break;
    case kSpuControl:
        if (value & SPU_CTRL_IRQ_ENABLE)
            spu_irq_check(s.transfer_addr, 2);
        else
            s.irq_flag = 0;
        break;
    default:
        break;
    }
}

uint32_t spu_read(uint32_t address)
{
    if (address >= kSpuVoiceVolBase && address < kSpuVoiceVolEnd) {
        const uint32_t voice = (address - kSpuVoiceVolBase) >> 2;
        const uint32_t side = (address >> 1) & 1;
        const uint16_t value = voice_reg(voice, side ? kSpuVoiceVolR : kSpuVoiceVolL);
        return uint16_t(effective_volume(value, s.sweep_voice_env[voice][side]));
    }
    if (address < kSpuRegBase || address >= kSpuRegEnd)
        return 0;
    const uint32_t idx = reg_index(address);
    const uint16_t raw = s.regs[idx];

    if (idx < kSpuVoiceCount * 8) {
        const uint32_t voice = idx >> 3;
        const uint32_t offset = (idx & 7) * 2;
        if (offset == kSpuVoiceVolL || offset == kSpuVoiceVolR) {
            if (raw & SPU_VOL_SWEEP)
                return uint16_t(s.sweep_voice_env[voice][offset >> 1].level);
            return raw;
        }
        if (offset == kSpuVoiceEnvx)
            return uint16_t(s.voices[voice].env_level);
        return raw;
    }

    switch (address) {
    case kSpuMainVolL:
    case kSpuMainVolR:
        if (raw & SPU_VOL_SWEEP)
            return uint16_t(s.sweep_main_env[address == kSpuMainVolR].level);
        return raw;
    case kSpuCurMainVolL:
    case kSpuCurMainVolR: {
        const bool right = address == kSpuCurMainVolR;
        return uint16_t(effective_volume(reg(right ? kSpuMainVolR : kSpuMainVolL), s.sweep_main_env[right]));
    }
    case kSpuEndxLo:
        return s.endx_latch & 0xFFFF;
    case kSpuEndxHi:
        return (s.endx_latch >> 16) & 0xFF;
    case kSpuStatus: {
        const uint16_t ctrl = reg(kSpuControl);
        uint16_t status = ctrl & SPU_STAT_CTRL_LOW_MASK;
        if (s.irq_flag)
            status |= SPU_STAT_IRQ;
        if (ctrl & SPU_CTRL_STATUS_BIT7)
            status |= SPU_STAT_BIT7;
        if (s.capture_pos & 0x200)
            status |= SPU_STAT_CAPTURE_HALF;
        return status;
    }
    default:
        return raw;
    }
}

uint16_t spu_ctrl_read()
{
    return reg(kSpuControl);
}

// ---- Rendering and the CD-audio input --------------------------------------------------

void spu_render(int16_t* frames, int32_t count)
{
    if (!frames || count <= 0)
        return;
    const uint16_t ctrl = reg(kSpuControl);
    const int32_t n = std::min(count, kSpuRenderTapFrames);
    const bool enabled = ctrl & SPU_CTRL_ENABLE;
    const bool voices_on = enabled && active_mask() != 0;

    s_shadow_tap_on = spu_shadow_enabled();
    s_shadow_tap_frame = s_shadow_tap_on ? n : 0;
    if (s_shadow_tap_on)
        std::memset(s_shadow_tap, 0, size_t(n) * sizeof(SpuShadowTapFrame));

    uint32_t peak = 0;
    if (!enabled) {
        std::memset(frames, 0, size_t(count) * 2 * sizeof(int16_t));
    } else if (s_shadow_tap_on) {
        render_loop<true>(frames, count, ctrl, voices_on, n, &peak);
    } else {
        render_loop<false>(frames, count, ctrl, voices_on, n, &peak);
    }

    s.render_frames += uint64_t(count);
    s.last_peak = peak;
    s.peak = std::max(s.peak, peak);
    if (enabled) {
        for (int32_t done = 0; done < n; done += 256)
            audio_trace_pcm(3, &s_voice_mix_tap[done][0], std::min(256, n - done));
        for (int32_t done = n; done < count; done += 256)
            audio_trace_pcm(3, &s_zero_frames[0][0], std::min(256, count - done));
    }
    spu_shadow_process(frames, count);
    audio_trace_pcm(0, frames, count);
}

void spu_cd_audio_push(const int16_t* frames, int32_t count)
{
    if (!frames || count <= 0)
        return;
    uint32_t kept = uint32_t(count);
    if (kept > kSpuCdRingFrames) {
        s_cd.overflow_frames += kept - kSpuCdRingFrames;
        frames += size_t(kept - kSpuCdRingFrames) * 2;
        kept = kSpuCdRingFrames;
    }
    if (s_cd.frame_count + kept > kSpuCdRingFrames) {
        const uint32_t excess = s_cd.frame_count + kept - kSpuCdRingFrames;
        s_cd.read_pos = (s_cd.read_pos + excess) % kSpuCdRingFrames;
        s_cd.overflow_frames += excess;
        s_cd.frame_count -= excess;
    }
    uint32_t done = 0;
    while (done < kept) {
        const uint32_t run = std::min(kept - done, kSpuCdRingFrames - s_cd.write_pos);
        std::memcpy(&s_cd_ring[s_cd.write_pos][0], frames + size_t(done) * 2, size_t(run) * 2 * sizeof(int16_t));
        s_cd.write_pos = (s_cd.write_pos + run) % kSpuCdRingFrames;
        done += run;
    }
    s_cd.frame_count += kept;
    s_cd.push_frames += kept;
    audio_trace_pcm(1, frames, int(kept));
    audio_trace_event(7, int32_t(psx_get_cycle_count()), s_cd.frame_count);
}

void spu_cd_audio_reset()
{
    std::memset(s_cd_ring, 0, sizeof s_cd_ring);
    s_cd = CdInput{};
}

const SpuShadowTapFrame* spu_shadow_tap_buffer()
{
    return s_shadow_tap;
}

int32_t spu_shadow_tap_count()
{
    return s_shadow_tap_frame;
}

bool spu_vector_voices_available()
{
#if defined(SPU_VECTOR_VOICES)
    return s_vector_available;
#else
    return false;
#endif
}

bool spu_use_vector_voices(bool on)
{
#if defined(SPU_VECTOR_VOICES)
    s_vector_voices = on && s_vector_available;
    voices_changed();
    return s_vector_voices;
#else
    (void)on;
    return false;
#endif
}

// ---- Transfers -------------------------------------------------------------------------

void spu_dma_write(uint32_t word)
{
    const uint32_t a = s.transfer_addr;
    irq_check_if(reg(kSpuControl), a, 4);
    if (a + 3 <= kSpuRamMask) {
        spu_ram[a] = uint8_t(word);
        spu_ram[a + 1] = uint8_t(word >> 8);
        spu_ram[a + 2] = uint8_t(word >> 16);
        spu_ram[a + 3] = uint8_t(word >> 24);
    }
    s.transfer_addr = (a + 4) & kSpuRamMask;
}

uint32_t spu_dma_read()
{
    const uint32_t a = s.transfer_addr;
    irq_check_if(reg(kSpuControl), a, 4);
    uint32_t word = 0;
    if (a + 3 <= kSpuRamMask)
        word = uint32_t(spu_ram[a]) | (uint32_t(spu_ram[a + 1]) << 8) | (uint32_t(spu_ram[a + 2]) << 16) |
               (uint32_t(spu_ram[a + 3]) << 24);
    s.transfer_addr = (a + 4) & kSpuRamMask;
    return word;
}

int spu_dma_ready()
{
    return 1;
}

uint8_t* spu_get_ram()
{
    return spu_ram;
}

uint8_t* spu_get_ram_ptr()
{
    return spu_ram;
}

uint32_t spu_get_ram_bytes()
{
    return kSpuRamBytes;
}

// ---- Snapshot --------------------------------------------------------------------------

bool spu_snapshot_section(SnapshotCodec& io)
{
    SpuState st = s;  // statistics are not in the section and carry over
    section_fields(io, st);
    if (!io.accept(section_is_sound(st)))
        return false;
    if (io.is_loading()) {
        s = st;
        derive_all();
        voices_changed();
    }
    return true;
}

uint32_t spu_snapshot_bytes()
{
    return uint32_t(snapshot_section_bytes(spu_snapshot_section));
}

void spu_snapshot_write(void* out)
{
    if (out)
        snapshot_section_write(spu_snapshot_section, out, kSpuSnapshotBytes);
}

int spu_snapshot_read(const void* data, int32_t size)
{
    return size >= 0 && snapshot_section_read(spu_snapshot_section, data, size_t(size)) ? 1 : 0;
}

void spu_snapshot_part_digests(uint32_t* out3)
{
    if (!out3)
        return;
    snapshot_section_write(spu_snapshot_section, s_digest_buffer, sizeof s_digest_buffer);
    out3[0] = crc_of(s_digest_buffer, 512);
    out3[1] = crc_of(s_digest_buffer + 512, 3056 - 512);
    out3[2] = crc_of(s_digest_buffer + 3056, kSpuSnapshotBytes - 3056);
}

// ---- Inspection ------------------------------------------------------------------------

void spu_debug_info(SpuDebugInfo* out)
{
    if (!out)
        return;
    std::memset(out, 0, sizeof *out);
    out->control = reg(kSpuControl);
    out->active_mask = active_mask();
    out->main_vol_l = int16_t(effective_volume(reg(kSpuMainVolL), s.sweep_main_env[0]) >> 1);
    out->main_vol_r = int16_t(effective_volume(reg(kSpuMainVolR), s.sweep_main_env[1]) >> 1);
    out->cd_vol_l = reg(kSpuCdVolL);
    out->cd_vol_r = reg(kSpuCdVolR);
    out->key_on_count = s.key_on_count;
    out->render_frames = s.render_frames;
    out->nonzero_frames = s.nonzero_frames;
    out->last_peak = s.last_peak;
    out->peak = s.peak;
    out->cd_frame_count = s_cd.frame_count;
    out->cd_push_frames = s_cd.push_frames;
    out->cd_overflow_frames = s_cd.overflow_frames;
    out->cd_underflow_frames = s_cd.underflow_frames;
}

SpuVoiceState* spu_get_voice_state(uint32_t voice, SpuVoiceState* out)
{
    if (!out)
        return out;
    std::memset(out, 0, sizeof *out);
    if (voice >= kSpuVoiceCount)
        return out;
    const SpuVoice& v = s.voices[voice];
    out->active = uint32_t(v.active);
    out->vol_l = voice_reg(voice, kSpuVoiceVolL);
    out->vol_r = voice_reg(voice, kSpuVoiceVolR);
    out->pitch = voice_reg(voice, kSpuVoicePitch);
    out->start = voice_reg(voice, kSpuVoiceStart);
    out->adsr1 = voice_reg(voice, kSpuVoiceAdsr1);
    out->adsr2 = voice_reg(voice, kSpuVoiceAdsr2);
    out->repeat = voice_reg(voice, kSpuVoiceRepeat);
    out->cur_addr = v.cur_addr;
    out->repeat_addr = v.repeat_addr;
    out->block_flags = v.block_flags;
    out->position = uint8_t(v.position);
    out->pitch_counter = uint16_t(v.pitch_counter);
    out->env_level = uint16_t(v.env_level);
    out->env_phase = v.env_phase;
    out->cur_vol_l = int16_t(effective_volume(out->vol_l, s.sweep_voice_env[voice][0]));
    out->cur_vol_r = int16_t(effective_volume(out->vol_r, s.sweep_voice_env[voice][1]));
    return out;
}

void spu_get_global_state(SpuGlobalState* out)
{
    if (!out)
        return;
    std::memset(out, 0, sizeof *out);
    const uint16_t ctrl = reg(kSpuControl);
    out->control = ctrl;
    out->main_vol_l = reg(kSpuMainVolL);
    out->main_vol_r = reg(kSpuMainVolR);
    out->kon = s.kon_latch & 0xFFFFFF;
    out->koff = s.koff_latch & 0xFFFFFF;
    out->pitch_mod = reg_pair32(kSpuPitchModLo);
    out->noise_on = reg_pair32(kSpuNoiseOnLo);
    out->reverb_on = reg_pair32(kSpuReverbOnLo);
    out->endx = s.endx_latch & 0xFFFFFF;
    out->active_mask = active_mask();
    out->irq_flag = s.irq_flag;
    out->reverb_master = (ctrl & SPU_CTRL_REVERB_MASTER) ? 1 : 0;
    out->irq_addr = uint32_t(reg(kSpuIrqAddr)) * 8;
    out->reverb_base = uint32_t(reg(kSpuReverbBase)) * 8;
    out->rev_cur = s.rev_cur;
    out->capture_pos = s.capture_pos;
    out->noise_lfsr = s.noise_lfsr;
    for (uint32_t n = 0; n < kSpuVoiceCount; ++n) {
        if (voice_reg(n, kSpuVoiceVolL) & SPU_VOL_SWEEP)
            out->sweep_l_mask |= 1u << n;
        if (voice_reg(n, kSpuVoiceVolR) & SPU_VOL_SWEEP)
            out->sweep_r_mask |= 1u << n;
    }
    out->main_sweep = ((reg(kSpuMainVolL) & SPU_VOL_SWEEP) ? 1u : 0u) | ((reg(kSpuMainVolR) & SPU_VOL_SWEEP) ? 2u : 0u);
}

uint32_t spu_ram_peek(uint32_t offset, void* dst, uint32_t length)
{
    if (!dst || offset > kSpuRamMask)
        return 0;
    const uint32_t n = std::min(length, kSpuRamBytes - offset);
    std::memcpy(dst, spu_ram + offset, n);
    return n;
}
