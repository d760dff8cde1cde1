// The SPU's shared state and what its files share: the registers, the voices, sound RAM
// and the CD-audio ring, the register helpers, and the interrupt-address check that the
// register file, the transfers and the mixer all make. spu.cpp holds the register file,
// the events, the transfers and the CD-audio input, spu_mixer.cpp the voices, envelopes,
// reverb and mixer; nothing outside this folder includes this header.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define SPU_VECTOR_LANES 1
#endif

#include "runtime/sound/spu.h"
#include "runtime/sound/spu_core_services.h"
#include "runtime/sound/spu_diag_services.h"
#include "runtime/sound/spu_shadow_services.h"
#include "runtime/platform/psx_types.h"

namespace spu_detail {

// ---- State -----------------------------------------------------------------------------

constexpr u32 kSpuIrqLine = 9;
constexpr i32 kSamplesPerBlock = 28;
constexpr i32 kHistory = 3;

struct SpuSweep {
    i16 level;    // 0..0x7FFF, stored negated while the sweep runs in negative phase
    i32 counter;  // below 0x8000 between steps
};

struct SpuVoice {
    i32 active;
    u32 cur_addr;
    u32 repeat_addr;
    // The last three samples of the previous block followed by the 28 of the current
    // one, so the four interpolation taps of position p are decoded[p..p+3].
    i16 decoded[kHistory + kSamplesPerBlock];
    i32 position;
    u32 pitch_counter;
    i16 adpcm_s1;
    i16 adpcm_s2;
    u8 block_flags;
    i16 env_level;
    i32 env_counter;
    u8 env_phase;
};

struct SpuState {
    u16 regs[256];
    SpuVoice voices[kSpuVoiceCount];
    SpuSweep sweep_voice_env[kSpuVoiceCount][2];
    SpuSweep sweep_main_env[2];
    u32 kon_latch;
    u32 koff_latch;
    u32 endx_latch;
    u8 irq_flag;
    u32 transfer_addr;
    u32 key_on_count;
    u16 noise_lfsr;
    i32 noise_timer;
    u32 rev_cur;
    u8 rev_phase;
    i32 rev_in_hold_l;
    i32 rev_in_hold_r;
    i32 rev_out_l;
    i32 rev_out_r;
    u32 capture_pos;
    u32 peak;
    u32 last_peak;
    u64 nonzero_frames;
    u64 render_frames;
};

struct CdInput {
    u32 read_pos;
    u32 write_pos;
    u32 frame_count;
    u64 push_frames;
    u64 overflow_frames;
    u64 underflow_frames;
};

// Defined in spu_mixer.cpp.
extern SpuState s;
extern CdInput g_cd;
extern i16 g_cd_ring[kSpuCdRingFrames][2];
// Two bytes past the end, so that a 4-byte gather of the last halfword stays inside.
extern u8 spu_ram[kSpuRamBytes + 2];

extern SpuShadowTapFrame g_shadow_tap[kSpuRenderTapFrames];
extern bool g_shadow_tap_on;
extern i32 g_shadow_tap_frame;


// Whether the vector lanes (see "Voices eight at a time") still mirror the voices, their
// registers and sweeps. Everything that changes those outside the vector render calls
// voices_changed().
extern bool g_lanes_current;

inline void voices_changed()
{
    g_lanes_current = false;
}

// ---- Register helpers ------------------------------------------------------------------

constexpr u32 reg_index(u32 address)
{
    return (address - kSpuRegBase) >> 1;
}

inline u16 reg(u32 address)
{
    return s.regs[reg_index(address)];
}

inline i32 reg_s16(u32 address)
{
    return i16(s.regs[reg_index(address)]);
}

inline u16 voice_reg(u32 voice, u32 offset)
{
    return s.regs[voice * 8 + (offset >> 1)];
}

inline u32 reg_pair32(u32 lo_address)
{
    return u32(reg(lo_address)) | (u32(reg(lo_address + 2)) << 16);
}

inline i32 clamp16(i32 v)
{
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

inline i64 clamp16(i64 v)
{
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

// A fixed volume register counts double: its 15 bits become a 16-bit gain.
inline i16 doubled(u16 value)
{
    return i16(u16(value << 1));
}

// The gain a volume register applies now: its sweep level in sweep mode.
inline i32 effective_volume(u16 value, const SpuSweep& sweep)
{
    return (value & SPU_VOL_SWEEP) ? sweep.level : doubled(value);
}

static_assert(std::endian::native == std::endian::little, "sound RAM is read and written as host halfwords");

inline void ram_write16(u32 addr, u16 value)
{
    spu_ram[addr & kSpuRamMask] = u8(value);
    spu_ram[(addr + 1) & kSpuRamMask] = u8(value >> 8);
}

// ---- Events and the interrupt address ---------------------------------------------------
// The functions are spu.cpp's; the check is inline, for the mixer's per-block and capture
// calls.

void event_record_now(u8 kind, u32 voice, u32 address);
void spu_event_record(u8 kind, u32 voice, u32 address);
void run_begin();
void run_settle();

// Rendering works through a run of frames one voice at a time. Block events and
// interrupt-address hits met on the way are collected with their place in sample order
// and settled when the run ends, so the event ring and the interrupt come out exactly as
// if every frame had been worked through in turn. A place is frame << 8 | slot << 1 |
// sub: slot 0-23 is a voice's block fetch (sub 0 its event, sub 1 its interrupt check),
// 24 the capture writes, 25 the reverb.
constexpr i32 kRunFrames = 256;
constexpr u32 kSlotCapture = 24;
constexpr u32 kSlotReverb = 25;
constexpr u32 kNoPlace = 0xFFFFFFFFu;

constexpr u32 run_place(i32 frame, u32 slot, u32 sub)
{
    return (u32(frame) << 8) | (slot << 1) | sub;
}

struct DeferredEvent {
    u32 place;
    u8 kind;
    u8 voice;
    u32 address;
};

struct RunOrder {
    bool active;
    u32 place;      // of the access being made now
    u32 irq_place;  // of the first access that hit the interrupt address
    u32 irq_unit;
    u32 event_count;
    // A voice fetches at most one block per frame; one more for the interrupt.
    DeferredEvent events[kSpuVoiceCount * kRunFrames + 1];
};
extern RunOrder g_run;

// The 8-byte unit the interrupt address names, if [address, address + length) touches
// it; else -1. Units compare as 16-bit numbers.
inline i32 irq_hit(u32 address, u32 length)
{
    const u32 a = address & kSpuRamMask;
    const u32 first = a >> 3;
    const u32 last = (a + length - 1) >> 3;
    // How many units past the first one the target lies, counted modulo 2^16.
    const u32 ahead = u16(reg(kSpuIrqAddr) - first);
    return ahead <= last - first ? i32(first + ahead) : -1;
}

void raise_irq(u32 unit);

// Callers check only while control bit 6 is set. Once the flag is up nothing can change
// until the guest acknowledges, so a raised flag ends the check.
inline void spu_irq_check(u32 address, u32 length)
{
    if (s.irq_flag)
        return;
    if (g_run.active) {
        if (g_run.place < g_run.irq_place) {
            const i32 unit = irq_hit(address, length);
            if (unit >= 0) {
                g_run.irq_place = g_run.place;
                g_run.irq_unit = u32(unit);
            }
        }
        return;
    }
    const i32 unit = irq_hit(address, length);
    if (unit >= 0) {
        raise_irq(u32(unit));
        event_record_now(SPU_EVENT_IRQ, 255, u32(unit) * 8);
    }
}

inline void irq_check_if(u16 ctrl, u32 address, u32 length)
{
    if (ctrl & SPU_CTRL_IRQ_ENABLE)
        spu_irq_check(address, length);
}

// ---- What the mixer's file does for the register file -----------------------------------

void derive_voice(u32 n);
void derive_main();
void derive_all();
void key_on(u32 mask);
void key_off(u32 mask);
u32 active_mask();
#if defined(SPU_VECTOR_LANES)
extern u32 g_voices_behind;
void voices_catch_up();
#else
inline void voices_catch_up() {}
#endif

} // namespace spu_detail
