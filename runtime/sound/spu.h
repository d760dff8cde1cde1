// The SPU: 512 KiB of sound RAM, 256 halfword registers at 0x1F801C00-0x1F801DFF, 24
// ADPCM voices with envelopes, noise, reverb and the CD-audio input, rendered lazily
// into 44,100 Hz stereo frames (one per 768 guest cycles) when the audio pump asks.
//
// Everything here runs on the guest thread. A register write takes effect at the next
// rendered sample.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/platform/psx_types.h"

// ---- Register layout (guest addresses) ---------------------------------------------

inline constexpr u32 kSpuRegBase = 0x1F801C00;
inline constexpr u32 kSpuRegEnd = 0x1F801E00;         // register file: base..end-1
inline constexpr u32 kSpuVoiceVolBase = 0x1F801E00;   // current voice volumes mirror
inline constexpr u32 kSpuVoiceVolEnd = 0x1F801E60;
inline constexpr u32 kSpuVoiceCount = 24;
inline constexpr u32 kSpuRamBytes = 0x80000;
inline constexpr u32 kSpuRamMask = 0x7FFFF;

// Voice n's registers start at kSpuRegBase + 16 n; these are the offsets within them.
inline constexpr u32 kSpuVoiceVolL = 0x0;
inline constexpr u32 kSpuVoiceVolR = 0x2;
inline constexpr u32 kSpuVoicePitch = 0x4;
inline constexpr u32 kSpuVoiceStart = 0x6;   // 8-byte units
inline constexpr u32 kSpuVoiceAdsr1 = 0x8;
inline constexpr u32 kSpuVoiceAdsr2 = 0xA;
inline constexpr u32 kSpuVoiceEnvx = 0xC;    // reads the current envelope level
inline constexpr u32 kSpuVoiceRepeat = 0xE;  // 8-byte units
constexpr u32 spu_voice_reg(u32 voice, u32 offset)
{
    return kSpuRegBase + 16 * voice + offset;
}

inline constexpr u32 kSpuMainVolL = 0x1F801D80;
inline constexpr u32 kSpuMainVolR = 0x1F801D82;
inline constexpr u32 kSpuRevOutVolL = 0x1F801D84;
inline constexpr u32 kSpuRevOutVolR = 0x1F801D86;
inline constexpr u32 kSpuKeyOnLo = 0x1F801D88;
inline constexpr u32 kSpuKeyOnHi = 0x1F801D8A;
inline constexpr u32 kSpuKeyOffLo = 0x1F801D8C;
inline constexpr u32 kSpuKeyOffHi = 0x1F801D8E;
inline constexpr u32 kSpuPitchModLo = 0x1F801D90;
inline constexpr u32 kSpuPitchModHi = 0x1F801D92;
inline constexpr u32 kSpuNoiseOnLo = 0x1F801D94;
inline constexpr u32 kSpuNoiseOnHi = 0x1F801D96;
inline constexpr u32 kSpuReverbOnLo = 0x1F801D98;
inline constexpr u32 kSpuReverbOnHi = 0x1F801D9A;
inline constexpr u32 kSpuEndxLo = 0x1F801D9C;
inline constexpr u32 kSpuEndxHi = 0x1F801D9E;
inline constexpr u32 kSpuReverbBase = 0x1F801DA2;  // work-area start, 8-byte units
inline constexpr u32 kSpuIrqAddr = 0x1F801DA4;     // 8-byte units
inline constexpr u32 kSpuTransferAddr = 0x1F801DA6;  // 8-byte units
inline constexpr u32 kSpuTransferData = 0x1F801DA8;
inline constexpr u32 kSpuControl = 0x1F801DAA;
inline constexpr u32 kSpuTransferCtrl = 0x1F801DAC;
inline constexpr u32 kSpuStatus = 0x1F801DAE;
inline constexpr u32 kSpuCdVolL = 0x1F801DB0;
inline constexpr u32 kSpuCdVolR = 0x1F801DB2;
inline constexpr u32 kSpuCurMainVolL = 0x1F801DB8;
inline constexpr u32 kSpuCurMainVolR = 0x1F801DBA;

// Reverb parameters. "Area" registers are 8-byte offsets into the work area, "volume"
// registers signed gains with 0x7FFF about 1.0.
inline constexpr u32 kSpuRevApfOffset1 = 0x1F801DC0;
inline constexpr u32 kSpuRevApfOffset2 = 0x1F801DC2;
inline constexpr u32 kSpuRevReflVol = 0x1F801DC4;
inline constexpr u32 kSpuRevCombVol1 = 0x1F801DC6;
inline constexpr u32 kSpuRevCombVol2 = 0x1F801DC8;
inline constexpr u32 kSpuRevCombVol3 = 0x1F801DCA;
inline constexpr u32 kSpuRevCombVol4 = 0x1F801DCC;
inline constexpr u32 kSpuRevWallVol = 0x1F801DCE;
inline constexpr u32 kSpuRevApfVol1 = 0x1F801DD0;
inline constexpr u32 kSpuRevApfVol2 = 0x1F801DD2;
inline constexpr u32 kSpuRevSameReflL = 0x1F801DD4;
inline constexpr u32 kSpuRevSameReflR = 0x1F801DD6;
inline constexpr u32 kSpuRevComb1L = 0x1F801DD8;
inline constexpr u32 kSpuRevComb1R = 0x1F801DDA;
inline constexpr u32 kSpuRevComb2L = 0x1F801DDC;
inline constexpr u32 kSpuRevComb2R = 0x1F801DDE;
inline constexpr u32 kSpuRevSameSrcL = 0x1F801DE0;
inline constexpr u32 kSpuRevSameSrcR = 0x1F801DE2;
inline constexpr u32 kSpuRevCrossReflL = 0x1F801DE4;
inline constexpr u32 kSpuRevCrossReflR = 0x1F801DE6;
inline constexpr u32 kSpuRevComb3L = 0x1F801DE8;
inline constexpr u32 kSpuRevComb3R = 0x1F801DEA;
inline constexpr u32 kSpuRevComb4L = 0x1F801DEC;
inline constexpr u32 kSpuRevComb4R = 0x1F801DEE;
inline constexpr u32 kSpuRevCrossSrcL = 0x1F801DF0;
inline constexpr u32 kSpuRevCrossSrcR = 0x1F801DF2;
inline constexpr u32 kSpuRevApf1L = 0x1F801DF4;
inline constexpr u32 kSpuRevApf1R = 0x1F801DF6;
inline constexpr u32 kSpuRevApf2L = 0x1F801DF8;
inline constexpr u32 kSpuRevApf2R = 0x1F801DFA;
inline constexpr u32 kSpuRevInVolL = 0x1F801DFC;
inline constexpr u32 kSpuRevInVolR = 0x1F801DFE;

// Control register bits.
inline constexpr u16 SPU_CTRL_ENABLE = 0x8000;
inline constexpr u16 SPU_CTRL_NOISE_SHIFT_MASK = 0x3C00;  // bits 10-13
inline constexpr unsigned SPU_CTRL_NOISE_SHIFT_SHIFT = 10;
inline constexpr u16 SPU_CTRL_NOISE_STEP_MASK = 0x0300;   // bits 8-9
inline constexpr unsigned SPU_CTRL_NOISE_STEP_SHIFT = 8;
inline constexpr u16 SPU_CTRL_REVERB_MASTER = 0x0080;
inline constexpr u16 SPU_CTRL_IRQ_ENABLE = 0x0040;
inline constexpr u16 SPU_CTRL_STATUS_BIT7 = 0x0020;      // mirrored into status bit 7
inline constexpr u16 SPU_CTRL_CD_REVERB = 0x0004;
inline constexpr u16 SPU_CTRL_CD_ENABLE = 0x0001;

// Status register bits (built on read).
inline constexpr u16 SPU_STAT_CTRL_LOW_MASK = 0x003F;
inline constexpr u16 SPU_STAT_IRQ = 0x0040;
inline constexpr u16 SPU_STAT_BIT7 = 0x0080;
inline constexpr u16 SPU_STAT_CAPTURE_HALF = 0x0800;

// Volume registers: bit 15 clear is a fixed volume (bits 0-14, doubled); set is a sweep.
inline constexpr u16 SPU_VOL_SWEEP = 0x8000;
inline constexpr u16 SPU_VOL_SWEEP_EXP = 0x4000;
inline constexpr u16 SPU_VOL_SWEEP_DEC = 0x2000;
inline constexpr u16 SPU_VOL_SWEEP_NEG = 0x1000;
inline constexpr u16 SPU_VOL_SWEEP_RATE_MASK = 0x007F;

// ADSR1: attack mode and rate, decay shift, sustain level.
inline constexpr u16 SPU_ADSR1_ATTACK_EXP = 0x8000;
inline constexpr unsigned SPU_ADSR1_ATTACK_RATE_SHIFT = 8;   // 7 bits
inline constexpr unsigned SPU_ADSR1_DECAY_SHIFT_SHIFT = 4;   // 4 bits
inline constexpr u16 SPU_ADSR1_SUSTAIN_LEVEL_MASK = 0x000F;
// ADSR2: sustain mode, direction and rate, release mode and shift.
inline constexpr u16 SPU_ADSR2_SUSTAIN_EXP = 0x8000;
inline constexpr u16 SPU_ADSR2_SUSTAIN_DEC = 0x4000;
inline constexpr unsigned SPU_ADSR2_SUSTAIN_RATE_SHIFT = 6;  // 7 bits
inline constexpr u16 SPU_ADSR2_RELEASE_EXP = 0x0020;
inline constexpr u16 SPU_ADSR2_RELEASE_SHIFT_MASK = 0x001F;

// ADPCM block flags (second byte of a 16-byte block).
inline constexpr u8 SPU_BLOCK_END = 0x01;
inline constexpr u8 SPU_BLOCK_REPEAT = 0x02;
inline constexpr u8 SPU_BLOCK_LOOP_START = 0x04;

// Envelope phases.
inline constexpr u8 SPU_ENV_ATTACK = 0;
inline constexpr u8 SPU_ENV_DECAY = 1;
inline constexpr u8 SPU_ENV_SUSTAIN = 2;
inline constexpr u8 SPU_ENV_RELEASE = 3;

// ---- Registers and the machine's start-up --------------------------------------------

// Clears sound RAM, registers, voices, sweeps, the event ring, the CD-audio input and
// every counter; resets the shadow mixer.
void spu_init();

// The guest's store; the register takes the low 16 bits of the value. Addresses outside
// 0x1F801C00-0x1F801DFF are ignored.
void spu_write(u32 address, u32 value);

// The guest's halfword load (zero-extended). 0 outside the register file and the
// current-volume mirror at 0x1F801E00-0x1F801E5F.
u32 spu_read(u32 address);

// The raw control register; bit 6 (interrupt enable) tells the core whether it must
// pump audio at every 768-cycle boundary.
u16 spu_ctrl_read();

// ---- Rendering and the CD-audio input -----------------------------------------------

inline constexpr i32 kSpuRenderTapFrames = 2048;  // frames the diagnostic taps see
inline constexpr u32 kSpuCdRingFrames = 352800;  // 8 s at 44,100 Hz

// Renders `count` stereo frames (left first) into `frames`. Null or count <= 0 does
// nothing.
void spu_render(i16* frames, i32 count);

// Decoded 44,100 Hz stereo audio from the CD-ROM model. A push larger than the ring
// keeps its newest frames; a full ring drops its oldest.
void spu_cd_audio_push(const i16* frames, i32 count);

// Empties the CD-audio input and zeroes its counters.
void spu_cd_audio_reset();

// ---- Shadow tap (read by the shadow mixer after each render) -------------------------

struct SpuShadowVoiceTap {
    i16 samples[4];   // samples[p-1], [p], [p+1], [p+2] of the block, indexes clamped
    float fraction;       // pitch_counter / 4096
    i16 env_level;    // before this sample's envelope step
    i16 vol_l_half;   // effective volumes, halved
    i16 vol_r_half;
    u8 valid;        // 1 for an active voice
};
static_assert(sizeof(SpuShadowVoiceTap) == 20);

struct SpuShadowTapFrame {
    SpuShadowVoiceTap voices[kSpuVoiceCount];
    i16 main_l_half;
    i16 main_r_half;
    i32 spu_enabled;
};
static_assert(sizeof(SpuShadowTapFrame) == 488);

// The frames of the last render call (at most 2,048), filled only while the shadow
// mixer is enabled; the count is 0 otherwise.
const SpuShadowTapFrame* spu_shadow_tap_buffer();
i32 spu_shadow_tap_count();

// ---- Transfers -------------------------------------------------------------------------

// DMA channel 4, one word per call, at the transfer address (which then advances by 4).
// A word that would run past the end of sound RAM is dropped on write and reads 0.
void spu_dma_write(u32 word);
u32 spu_dma_read();
int spu_dma_ready();

u8* spu_get_ram();
u8* spu_get_ram_ptr();
u32 spu_get_ram_bytes();

// ---- Snapshot --------------------------------------------------------------------------

class SnapshotCodec;
inline constexpr u32 kSpuSnapshotBytes = 3120;
bool spu_snapshot_section(SnapshotCodec& io);

u32 spu_snapshot_bytes();
// Writes the 3,120-byte state section; null writes nothing.
void spu_snapshot_write(void* out);
// Restores the state section: 0 (state unchanged) unless the size is 3,120, the
// pointer is not null and every position, phase, counter and index in it is one the
// SPU can reach; 1 on success. Sound RAM is its own section, copied by the caller.
int spu_snapshot_read(const void* data, i32 size);
// CRC-32 of the section's registers (bytes 0-511), voices (512-3055) and the rest.
void spu_snapshot_part_digests(u32* out3);

// ---- Inspection ------------------------------------------------------------------------

struct SpuEvent {
    u64 seq;
    u32 frame;
    u8 kind;     // SPU_EVENT_*
    u8 voice;    // 255 for an interrupt
    u16 pitch;
    u32 address;
    u16 adsr1;
    u16 adsr2;
    u16 vol_l;
    u16 vol_r;
    u8 zero[4];
};
static_assert(sizeof(SpuEvent) == 32);

inline constexpr u8 SPU_EVENT_KEY_ON = 1;
inline constexpr u8 SPU_EVENT_KEY_OFF = 2;
inline constexpr u8 SPU_EVENT_END = 3;
inline constexpr u8 SPU_EVENT_LOOP = 4;
inline constexpr u8 SPU_EVENT_IRQ = 5;
inline constexpr u32 kSpuEventRingSize = 1u << 20;

struct SpuDebugInfo {
    u32 control;
    u32 active_mask;
    i16 main_vol_l;   // effective volume >> 1
    i16 main_vol_r;
    u16 cd_vol_l;
    u16 cd_vol_r;
    u32 key_on_count;
    u64 render_frames;
    u64 nonzero_frames;
    u32 last_peak;
    u32 peak;
    u32 cd_frame_count;
    u64 cd_push_frames;
    u64 cd_overflow_frames;
    u64 cd_underflow_frames;
};
static_assert(sizeof(SpuDebugInfo) == 80);

struct SpuVoiceState {
    u32 active;
    u16 vol_l, vol_r, pitch, start, adsr1, adsr2, repeat;  // raw registers
    u32 cur_addr;
    u32 repeat_addr;
    u8 block_flags;
    u8 position;
    u16 pitch_counter;
    u16 env_level;
    u8 env_phase;
    i16 cur_vol_l;   // effective volumes
    i16 cur_vol_r;
};
static_assert(sizeof(SpuVoiceState) == 40);

struct SpuGlobalState {
    u16 control;
    u16 main_vol_l, main_vol_r;
    u32 kon, koff, pitch_mod, noise_on, reverb_on, endx, active_mask;
    u16 irq_flag;
    u16 reverb_master;
    u32 irq_addr;      // bytes
    u32 reverb_base;   // bytes
    u32 rev_cur;
    u32 capture_pos;
    u16 noise_lfsr;
    u32 sweep_l_mask;
    u32 sweep_r_mask;
    u32 main_sweep;    // bit 0 left, bit 1 right
};
static_assert(sizeof(SpuGlobalState) == 72);

void spu_debug_info(SpuDebugInfo* out);
SpuVoiceState* spu_get_voice_state(u32 voice, SpuVoiceState* out);
void spu_get_global_state(SpuGlobalState* out);
// Copies min(length, 0x80000 - offset) bytes; 0 for a null destination or an offset
// past the end.
u32 spu_ram_peek(u32 offset, void* dst, u32 length);

// Takes the event into the ring, numbered (spu_diag.cpp).
void spu_diag_event_append(const SpuEvent& event);
u64 spu_event_total();
// Copies the newest min(count, total, ring size) events, oldest first.
u32 spu_event_get(SpuEvent* out, u32 count);
void spu_event_reset();
