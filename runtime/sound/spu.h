// The SPU: 512 KiB of sound RAM, 256 halfword registers at 0x1F801C00-0x1F801DFF, 24
// ADPCM voices with envelopes, noise, reverb and the CD-audio input, rendered lazily
// into 44,100 Hz stereo frames (one per 768 guest cycles) when the audio pump asks.
//
// Everything here runs on the guest thread. A register write takes effect at the next
// rendered sample.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Register layout (guest addresses) ---------------------------------------------

inline constexpr uint32_t kSpuRegBase = 0x1F801C00;
inline constexpr uint32_t kSpuRegEnd = 0x1F801E00;         // register file: base..end-1
inline constexpr uint32_t kSpuVoiceVolBase = 0x1F801E00;   // current voice volumes mirror
inline constexpr uint32_t kSpuVoiceVolEnd = 0x1F801E60;
inline constexpr uint32_t kSpuVoiceCount = 24;
inline constexpr uint32_t kSpuRamBytes = 0x80000;
inline constexpr uint32_t kSpuRamMask = 0x7FFFF;

// Voice n's registers start at kSpuRegBase + 16 n; these are the offsets within them.
inline constexpr uint32_t kSpuVoiceVolL = 0x0;
inline constexpr uint32_t kSpuVoiceVolR = 0x2;
inline constexpr uint32_t kSpuVoicePitch = 0x4;
inline constexpr uint32_t kSpuVoiceStart = 0x6;   // 8-byte units
inline constexpr uint32_t kSpuVoiceAdsr1 = 0x8;
inline constexpr uint32_t kSpuVoiceAdsr2 = 0xA;
inline constexpr uint32_t kSpuVoiceEnvx = 0xC;    // reads the current envelope level
inline constexpr uint32_t kSpuVoiceRepeat = 0xE;  // 8-byte units
constexpr uint32_t spu_voice_reg(uint32_t voice, uint32_t offset)
{
    return kSpuRegBase + 16 * voice + offset;
}

inline constexpr uint32_t kSpuMainVolL = 0x1F801D80;
inline constexpr uint32_t kSpuMainVolR = 0x1F801D82;
inline constexpr uint32_t kSpuRevOutVolL = 0x1F801D84;
inline constexpr uint32_t kSpuRevOutVolR = 0x1F801D86;
inline constexpr uint32_t kSpuKeyOnLo = 0x1F801D88;
inline constexpr uint32_t kSpuKeyOnHi = 0x1F801D8A;
inline constexpr uint32_t kSpuKeyOffLo = 0x1F801D8C;
inline constexpr uint32_t kSpuKeyOffHi = 0x1F801D8E;
inline constexpr uint32_t kSpuPitchModLo = 0x1F801D90;
inline constexpr uint32_t kSpuPitchModHi = 0x1F801D92;
inline constexpr uint32_t kSpuNoiseOnLo = 0x1F801D94;
inline constexpr uint32_t kSpuNoiseOnHi = 0x1F801D96;
inline constexpr uint32_t kSpuReverbOnLo = 0x1F801D98;
inline constexpr uint32_t kSpuReverbOnHi = 0x1F801D9A;
inline constexpr uint32_t kSpuEndxLo = 0x1F801D9C;
inline constexpr uint32_t kSpuEndxHi = 0x1F801D9E;
inline constexpr uint32_t kSpuReverbBase = 0x1F801DA2;  // work-area start, 8-byte units
inline constexpr uint32_t kSpuIrqAddr = 0x1F801DA4;     // 8-byte units
inline constexpr uint32_t kSpuTransferAddr = 0x1F801DA6;  // 8-byte units
inline constexpr uint32_t kSpuTransferData = 0x1F801DA8;
inline constexpr uint32_t kSpuControl = 0x1F801DAA;
inline constexpr uint32_t kSpuTransferCtrl = 0x1F801DAC;
inline constexpr uint32_t kSpuStatus = 0x1F801DAE;
inline constexpr uint32_t kSpuCdVolL = 0x1F801DB0;
inline constexpr uint32_t kSpuCdVolR = 0x1F801DB2;
inline constexpr uint32_t kSpuCurMainVolL = 0x1F801DB8;
inline constexpr uint32_t kSpuCurMainVolR = 0x1F801DBA;

// Reverb parameters. "Area" registers are 8-byte offsets into the work area, "volume"
// registers signed gains with 0x7FFF about 1.0.
inline constexpr uint32_t kSpuRevApfOffset1 = 0x1F801DC0;
inline constexpr uint32_t kSpuRevApfOffset2 = 0x1F801DC2;
inline constexpr uint32_t kSpuRevReflVol = 0x1F801DC4;
inline constexpr uint32_t kSpuRevCombVol1 = 0x1F801DC6;
inline constexpr uint32_t kSpuRevCombVol2 = 0x1F801DC8;
inline constexpr uint32_t kSpuRevCombVol3 = 0x1F801DCA;
inline constexpr uint32_t kSpuRevCombVol4 = 0x1F801DCC;
inline constexpr uint32_t kSpuRevWallVol = 0x1F801DCE;
inline constexpr uint32_t kSpuRevApfVol1 = 0x1F801DD0;
inline constexpr uint32_t kSpuRevApfVol2 = 0x1F801DD2;
inline constexpr uint32_t kSpuRevSameReflL = 0x1F801DD4;
inline constexpr uint32_t kSpuRevSameReflR = 0x1F801DD6;
inline constexpr uint32_t kSpuRevComb1L = 0x1F801DD8;
inline constexpr uint32_t kSpuRevComb1R = 0x1F801DDA;
inline constexpr uint32_t kSpuRevComb2L = 0x1F801DDC;
inline constexpr uint32_t kSpuRevComb2R = 0x1F801DDE;
inline constexpr uint32_t kSpuRevSameSrcL = 0x1F801DE0;
inline constexpr uint32_t kSpuRevSameSrcR = 0x1F801DE2;
inline constexpr uint32_t kSpuRevCrossReflL = 0x1F801DE4;
inline constexpr uint32_t kSpuRevCrossReflR = 0x1F801DE6;
inline constexpr uint32_t kSpuRevComb3L = 0x1F801DE8;
inline constexpr uint32_t kSpuRevComb3R = 0x1F801DEA;
inline constexpr uint32_t kSpuRevComb4L = 0x1F801DEC;
inline constexpr uint32_t kSpuRevComb4R = 0x1F801DEE;
inline constexpr uint32_t kSpuRevCrossSrcL = 0x1F801DF0;
inline constexpr uint32_t kSpuRevCrossSrcR = 0x1F801DF2;
inline constexpr uint32_t kSpuRevApf1L = 0x1F801DF4;
inline constexpr uint32_t kSpuRevApf1R = 0x1F801DF6;
inline constexpr uint32_t kSpuRevApf2L = 0x1F801DF8;
inline constexpr uint32_t kSpuRevApf2R = 0x1F801DFA;
inline constexpr uint32_t kSpuRevInVolL = 0x1F801DFC;
inline constexpr uint32_t kSpuRevInVolR = 0x1F801DFE;

// Control register bits.
inline constexpr uint16_t SPU_CTRL_ENABLE = 0x8000;
inline constexpr uint16_t SPU_CTRL_NOISE_SHIFT_MASK = 0x3C00;  // bits 10-13
inline constexpr unsigned SPU_CTRL_NOISE_SHIFT_SHIFT = 10;
inline constexpr uint16_t SPU_CTRL_NOISE_STEP_MASK = 0x0300;   // bits 8-9
inline constexpr unsigned SPU_CTRL_NOISE_STEP_SHIFT = 8;
inline constexpr uint16_t SPU_CTRL_REVERB_MASTER = 0x0080;
inline constexpr uint16_t SPU_CTRL_IRQ_ENABLE = 0x0040;
inline constexpr uint16_t SPU_CTRL_STATUS_BIT7 = 0x0020;      // mirrored into status bit 7
inline constexpr uint16_t SPU_CTRL_CD_REVERB = 0x0004;
inline constexpr uint16_t SPU_CTRL_CD_ENABLE = 0x0001;

// Status register bits (built on read).
inline constexpr uint16_t SPU_STAT_CTRL_LOW_MASK = 0x003F;
inline constexpr uint16_t SPU_STAT_IRQ = 0x0040;
inline constexpr uint16_t SPU_STAT_BIT7 = 0x0080;
inline constexpr uint16_t SPU_STAT_CAPTURE_HALF = 0x0800;

// Volume registers: bit 15 clear is a fixed volume (bits 0-14, doubled); set is a sweep.
inline constexpr uint16_t SPU_VOL_SWEEP = 0x8000;
inline constexpr uint16_t SPU_VOL_SWEEP_EXP = 0x4000;
inline constexpr uint16_t SPU_VOL_SWEEP_DEC = 0x2000;
inline constexpr uint16_t SPU_VOL_SWEEP_NEG = 0x1000;
inline constexpr uint16_t SPU_VOL_SWEEP_RATE_MASK = 0x007F;

// ADSR1: attack mode and rate, decay shift, sustain level.
inline constexpr uint16_t SPU_ADSR1_ATTACK_EXP = 0x8000;
inline constexpr unsigned SPU_ADSR1_ATTACK_RATE_SHIFT = 8;   // 7 bits
inline constexpr unsigned SPU_ADSR1_DECAY_SHIFT_SHIFT = 4;   // 4 bits
inline constexpr uint16_t SPU_ADSR1_SUSTAIN_LEVEL_MASK = 0x000F;
// ADSR2: sustain mode, direction and rate, release mode and shift.
inline constexpr uint16_t SPU_ADSR2_SUSTAIN_EXP = 0x8000;
inline constexpr uint16_t SPU_ADSR2_SUSTAIN_DEC = 0x4000;
inline constexpr unsigned SPU_ADSR2_SUSTAIN_RATE_SHIFT = 6;  // 7 bits
inline constexpr uint16_t SPU_ADSR2_RELEASE_EXP = 0x0020;
inline constexpr uint16_t SPU_ADSR2_RELEASE_SHIFT_MASK = 0x001F;

// ADPCM block flags (second byte of a 16-byte block).
inline constexpr uint8_t SPU_BLOCK_END = 0x01;
inline constexpr uint8_t SPU_BLOCK_REPEAT = 0x02;
inline constexpr uint8_t SPU_BLOCK_LOOP_START = 0x04;

// Envelope phases.
inline constexpr uint8_t SPU_ENV_ATTACK = 0;
inline constexpr uint8_t SPU_ENV_DECAY = 1;
inline constexpr uint8_t SPU_ENV_SUSTAIN = 2;
inline constexpr uint8_t SPU_ENV_RELEASE = 3;

// ---- Registers and the machine's start-up --------------------------------------------

// Clears sound RAM, registers, voices, sweeps, the event ring, the CD-audio input and
// every counter; resets the shadow mixer.
void spu_init();

// The guest's store; the register takes the low 16 bits of the value. Addresses outside
// 0x1F801C00-0x1F801DFF are ignored.
void spu_write(uint32_t address, uint32_t value);

// The guest's halfword load (zero-extended). 0 outside the register file and the
// current-volume mirror at 0x1F801E00-0x1F801E5F.
uint32_t spu_read(uint32_t address);

// The raw control register; bit 6 (interrupt enable) tells the core whether it must
// pump audio at every 768-cycle boundary.
uint16_t spu_ctrl_read();

// ---- Rendering and the CD-audio input -----------------------------------------------

inline constexpr int32_t kSpuRenderTapFrames = 2048;  // frames the diagnostic taps see
inline constexpr uint32_t kSpuCdRingFrames = 352800;  // 8 s at 44,100 Hz

// Renders `count` stereo frames (left first) into `frames`. Null or count <= 0 does
// nothing.
void spu_render(int16_t* frames, int32_t count);

// Decoded 44,100 Hz stereo audio from the CD-ROM model. A push larger than the ring
// keeps its newest frames; a full ring drops its oldest.
void spu_cd_audio_push(const int16_t* frames, int32_t count);

// Empties the CD-audio input and zeroes its counters.
void spu_cd_audio_reset();

// ---- Shadow tap (read by the shadow mixer after each render) -------------------------

struct SpuShadowVoiceTap {
    int16_t samples[4];   // samples[p-1], [p], [p+1], [p+2] of the block, indexes clamped
    float fraction;       // pitch_counter / 4096
    int16_t env_level;    // before this sample's envelope step
    int16_t vol_l_half;   // effective volumes, halved
    int16_t vol_r_half;
    uint8_t valid;        // 1 for an active voice
};
static_assert(sizeof(SpuShadowVoiceTap) == 20);

struct SpuShadowTapFrame {
    SpuShadowVoiceTap voices[kSpuVoiceCount];
    int16_t main_l_half;
    int16_t main_r_half;
    int32_t spu_enabled;
};
static_assert(sizeof(SpuShadowTapFrame) == 488);

// The frames of the last render call (at most 2,048), filled only while the shadow
// mixer is enabled; the count is 0 otherwise.
const SpuShadowTapFrame* spu_shadow_tap_buffer();
int32_t spu_shadow_tap_count();

// ---- Transfers -------------------------------------------------------------------------

// DMA channel 4, one word per call, at the transfer address (which then advances by 4).
// A word that would run past the end of sound RAM is dropped on write and reads 0.
void spu_dma_write(uint32_t word);
uint32_t spu_dma_read();
int spu_dma_ready();

uint8_t* spu_get_ram();
uint8_t* spu_get_ram_ptr();
uint32_t spu_get_ram_bytes();

// ---- Snapshot --------------------------------------------------------------------------

class SnapshotCodec;
inline constexpr uint32_t kSpuSnapshotBytes = 3120;
bool spu_snapshot_section(SnapshotCodec& io);

uint32_t spu_snapshot_bytes();
// Writes the 3,120-byte state section; null writes nothing.
void spu_snapshot_write(void* out);
// Restores the state section: 0 (state unchanged) unless the size is 3,120, the
// pointer is not null and every position, phase, counter and index in it is one the
// SPU can reach; 1 on success. Sound RAM is its own section, copied by the caller.
int spu_snapshot_read(const void* data, int32_t size);
// CRC-32 of the section's registers (bytes 0-511), voices (512-3055) and the rest.
void spu_snapshot_part_digests(uint32_t* out3);

// ---- Inspection ------------------------------------------------------------------------

struct SpuEvent {
    uint64_t seq;
    uint32_t frame;
    uint8_t kind;     // SPU_EVENT_*
    uint8_t voice;    // 255 for an interrupt
    uint16_t pitch;
    uint32_t address;
    uint16_t adsr1;
    uint16_t adsr2;
    uint16_t vol_l;
    uint16_t vol_r;
    uint8_t zero[4];
};
static_assert(sizeof(SpuEvent) == 32);

inline constexpr uint8_t SPU_EVENT_KEY_ON = 1;
inline constexpr uint8_t SPU_EVENT_KEY_OFF = 2;
inline constexpr uint8_t SPU_EVENT_END = 3;
inline constexpr uint8_t SPU_EVENT_LOOP = 4;
inline constexpr uint8_t SPU_EVENT_IRQ = 5;
inline constexpr uint32_t kSpuEventRingSize = 1u << 20;

struct SpuDebugInfo {
    uint32_t control;
    uint32_t active_mask;
    int16_t main_vol_l;   // effective volume >> 1
    int16_t main_vol_r;
    uint16_t cd_vol_l;
    uint16_t cd_vol_r;
    uint32_t key_on_count;
    uint64_t render_frames;
    uint64_t nonzero_frames;
    uint32_t last_peak;
    uint32_t peak;
    uint32_t cd_frame_count;
    uint64_t cd_push_frames;
    uint64_t cd_overflow_frames;
    uint64_t cd_underflow_frames;
};
static_assert(sizeof(SpuDebugInfo) == 80);

struct SpuVoiceState {
    uint32_t active;
    uint16_t vol_l, vol_r, pitch, start, adsr1, adsr2, repeat;  // raw registers
    uint32_t cur_addr;
    uint32_t repeat_addr;
    uint8_t block_flags;
    uint8_t position;
    uint16_t pitch_counter;
    uint16_t env_level;
    uint8_t env_phase;
    int16_t cur_vol_l;   // effective volumes
    int16_t cur_vol_r;
};
static_assert(sizeof(SpuVoiceState) == 40);

struct SpuGlobalState {
    uint16_t control;
    uint16_t main_vol_l, main_vol_r;
    uint32_t kon, koff, pitch_mod, noise_on, reverb_on, endx, active_mask;
    uint16_t irq_flag;
    uint16_t reverb_master;
    uint32_t irq_addr;      // bytes
    uint32_t reverb_base;   // bytes
    uint32_t rev_cur;
    uint32_t capture_pos;
    uint16_t noise_lfsr;
    uint32_t sweep_l_mask;
    uint32_t sweep_r_mask;
    uint32_t main_sweep;    // bit 0 left, bit 1 right
};
static_assert(sizeof(SpuGlobalState) == 72);

void spu_debug_info(SpuDebugInfo* out);
SpuVoiceState* spu_get_voice_state(uint32_t voice, SpuVoiceState* out);
void spu_get_global_state(SpuGlobalState* out);
// Copies min(length, 0x80000 - offset) bytes; 0 for a null destination or an offset
// past the end.
uint32_t spu_ram_peek(uint32_t offset, void* dst, uint32_t length);

// Takes the event into the ring, numbered (spu_diag.cpp).
void spu_diag_event_append(const SpuEvent& event);
uint64_t spu_event_total();
// Copies the newest min(count, total, ring size) events, oldest first.
uint32_t spu_event_get(SpuEvent* out, uint32_t count);
void spu_event_reset();
