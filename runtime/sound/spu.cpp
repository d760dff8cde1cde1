// The SPU's register file and device row: register reads and writes, the transfers into
// and out of sound RAM (the data port and DMA), the snapshot section and the diagnostic
// views. The voices and the mixer they drive are spu_mixer.cpp.
#include "runtime/sound/spu.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "runtime/machine/snapshot_codec.h"
#include "runtime/disc/crc32.h"
#include "runtime/sound/spu_core_services.h"
#include "runtime/sound/spu_diag_services.h"
#include "runtime/sound/spu_shadow_services.h"
#include "runtime/sound/spu_state.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/device_ports.h"
#include "runtime/sound/spu_device_row.h"
#include "runtime/platform/psx_types.h"

using namespace spu_detail;

namespace {

// Shared scratch for spu_snapshot_part_digests; calls to it must not overlap.
u8 s_digest_buffer[kSpuSnapshotBytes];

// ---- Snapshot encoding -----------------------------------------------------------------

// Bounds of what rendering can leave behind; a section outside them was not written by
// this SPU and would index past its arrays or overflow its sums.
constexpr i32 kMaxReverbInput = 25 * 32768;  // 24 voices and the CD input
constexpr u32 kMaxPitchCounter = 0x8000;    // a break at the block end leaves < 0x5000
constexpr i32 kCounterMax = 0x7FFF;         // envelope and sweep counters between steps
constexpr u32 kBlockAddressBits = 0x7FFF0;  // sound RAM addresses of 16-byte blocks

// The index only labels the sweep for range errors: 0 to 47 are the voices' left and right sweeps,
// 48 and 49 the main pair. The level may take any value of its type, so only the counter is
// bounded.
void sweep_fields(SnapshotCodec& io, SpuSweep& sw, i32 index)
{
    io.field(sw.level);
    io.field(sw.counter, "sweep counter", index, 0, kCounterMax);
}

// The section's fields; the voice's current block is stored before its three history samples.
void section_fields(SnapshotCodec& io, SpuState& st)
{
    // The order of these calls is the section's layout, for writing and loading alike.
    // spu_snapshot_part_digests cuts the section at fixed byte offsets, so a field added, moved or
    // resized shifts what its digests cover.
    io.field(st.regs);
    for (u32 n = 0; n < kSpuVoiceCount; ++n) {
        SpuVoice& v = st.voices[n];
        const i32 voice = i32(n);
        io.field(v.active, "voice active", voice, 0, 1);
        io.bits(v.cur_addr, "voice cur_addr", voice, kBlockAddressBits);
        io.bits(v.repeat_addr, "voice repeat_addr", voice, kBlockAddressBits);
        // The history samples sit in front of the current block in the array, which is why the
        // block starts at kHistory although it is stored first.
        io.array(v.decoded + kHistory, kSamplesPerBlock);
        io.array(v.decoded, kHistory);
        // The upper bound is inclusive: a position equal to kSamplesPerBlock stands just past the
        // last sample of the block.
        io.field(v.position, "voice position", voice, 0, kSamplesPerBlock);
        io.field(v.pitch_counter, "voice pitch_counter", voice, 0, kMaxPitchCounter - 1);
        io.field(v.adpcm_s1);
        io.field(v.adpcm_s2);
        io.field(v.block_flags);
        io.field(v.env_level, "voice env_level", voice, 0, 0x7FFF);
        io.field(v.env_counter, "voice env_counter", voice, 0, kCounterMax);
        io.field(v.env_phase, "voice env_phase", voice, 0, SPU_ENV_RELEASE);
        sweep_fields(io, st.sweep_voice_env[n][0], voice * 2);
        sweep_fields(io, st.sweep_voice_env[n][1], voice * 2 + 1);
    }
    // Bit 0 is masked out because the transfer address is always even: it is set in steps of 8 and
    // moves by 2 or 4.
    io.bits(st.transfer_addr, "transfer_addr", -1, kSpuRamMask & ~1u);
    io.field(st.key_on_count);
    io.bits(st.endx_latch, "endx_latch", -1, (1u << kSpuVoiceCount) - 1);
    io.field(st.kon_latch);
    io.field(st.koff_latch);
    io.field(st.irq_flag, "irq_flag", 0, 1);
    io.field(st.noise_lfsr);
    io.field(st.noise_timer, "noise_timer", 0, 0x1FFFF);
    io.bits(st.rev_cur, "rev_cur", -1, 0x7FFFE);
    io.field(st.rev_phase, "rev_phase", 0, 1);
    io.field(st.rev_in_hold_l, "rev_in_hold_l", -kMaxReverbInput, kMaxReverbInput);
    io.field(st.rev_in_hold_r, "rev_in_hold_r", -kMaxReverbInput, kMaxReverbInput);
    io.field(st.rev_out_l, "rev_out_l", -32768, 32768);
    io.field(st.rev_out_r, "rev_out_r", -32768, 32768);
    io.bits(st.capture_pos, "capture_pos", -1, 0x3FE);
    sweep_fields(io, st.sweep_main_env[0], 2 * kSpuVoiceCount);
    sweep_fields(io, st.sweep_main_env[1], 2 * kSpuVoiceCount + 1);
}

u32 crc_of(const u8* data, size_t size)
{
    return ~crc32_update(0xFFFFFFFFu, data, size);
}
} // namespace

namespace spu_detail {

// ---- Events and the interrupt address ---------------------------------------------------

void event_record_now(u8 kind, u32 voice, u32 address)
{
    SpuEvent e{};
    e.frame = u32(s_frame_count);
    e.kind = kind;
    // An event that belongs to no voice is marked 255, and its pitch, envelope and volume fields
    // stay zero.
    e.voice = u8(voice < kSpuVoiceCount ? voice : 255);
    e.address = address;
    if (voice < kSpuVoiceCount) {
        // These are the register values at the moment of appending. An event deferred by a run
        // therefore carries the values found at run_settle, so registers must not change between
        // the two.
        e.pitch = voice_reg(voice, kSpuVoicePitch);
        e.adsr1 = voice_reg(voice, kSpuVoiceAdsr1);
        e.adsr2 = voice_reg(voice, kSpuVoiceAdsr2);
        e.vol_l = voice_reg(voice, kSpuVoiceVolL);
        e.vol_r = voice_reg(voice, kSpuVoiceVolR);
    }
    spu_diag_event_append(e);
}

// Holds the events of an open run until run_settle sorts them by place. It also carries the place
// and unit of an interrupt hit found during the run.
RunOrder g_run;

void spu_event_record(u8 kind, u32 voice, u32 address)
{
    if (g_run.active)
        g_run.events[g_run.event_count++] = {g_run.place, kind, u8(voice), address};
    else
        event_record_now(kind, voice, address);
}

// The unit counts 8 bytes of sound RAM, so the interrupt line receives a byte address: unit 0x200
// is reported as 0x1000.
void raise_irq(u32 unit)
{
    s.irq_flag = 1;
    psx_irq_raise(kSpuIrqLine, i32(unit * 8));
}

void run_begin()
{
    // Every run_begin needs its run_settle; until then spu_event_record only collects and nothing
    // reaches the event log.
    g_run.active = true;
    g_run.place = 0;
    g_run.irq_place = kNoPlace;
    g_run.event_count = 0;
}

void run_settle()
{
    g_run.active = false;
    // The flag stays set until the guest clears it, so a hit while it is still up raises no second
    // interrupt and leaves no event.
    if (g_run.irq_place != kNoPlace && !s.irq_flag) {
        raise_irq(g_run.irq_unit);
        // Appended last but given the place of the hit, so the sort moves it among the fetches
        // where it happened.
        g_run.events[g_run.event_count++] = {g_run.irq_place, SPU_EVENT_IRQ, 255, g_run.irq_unit * 8};
    }
    if (g_run.event_count == 0)
        return;
    // Places are unique (one fetch per voice per frame), so any sort gives the order.
    std::sort(g_run.events, g_run.events + g_run.event_count,
              [](const DeferredEvent& a, const DeferredEvent& b) { return a.place < b.place; });
    for (u32 k = 0; k < g_run.event_count; ++k)
        event_record_now(g_run.events[k].kind, g_run.events[k].voice, g_run.events[k].address);
    g_run.event_count = 0;
}
} // namespace spu_detail

// ---- Registers -------------------------------------------------------------------------

void spu_init()
{
    std::memset(spu_ram, 0, sizeof spu_ram);
    s = SpuState{};
#if defined(SPU_VECTOR_LANES)
    g_voices_behind = 0;
#endif
    spu_event_reset();
    spu_cd_audio_reset();
    std::memset(g_shadow_tap, 0, sizeof g_shadow_tap);
    g_shadow_tap_on = false;
    g_shadow_tap_frame = 0;
    // Derived values are computed from the registers, so this has to come after the state has been
    // cleared.
    derive_all();
    voices_changed();
    spu_shadow_reset();
}

void spu_write(u32 address, u32 value_word)
{
    if (address < kSpuRegBase || address >= kSpuRegEnd)
        return;
    // Registers are 16 bits wide: a word store reaches them with its low half.
    const u16 value = u16(value_word);
    g_machine_hooks.audio_trace_event(1, i32(address), value);
    const u32 idx = reg_index(address);
    // Brings the voices' fields up to date before the register changes, so that sound already due
    // is not affected by the new value. voices_changed then follows the store, when the new value
    // can be seen.
    voices_catch_up();
    s.regs[idx] = value;
    voices_changed();

    if (idx < kSpuVoiceCount * 8) {
        // Eight 16-bit registers belong to each voice: index 26 is voice 3, byte offset 4.
        const u32 voice = idx >> 3;
        const u32 offset = (idx & 7) * 2;
        if (offset == kSpuVoiceVolL || offset == kSpuVoiceVolR) {
            SpuSweep& sw = s.sweep_voice_env[voice][offset >> 1];
            // A fixed volume takes effect at once. A sweep keeps the current level and moves on
            // from there, and in both cases its step counter starts again.
            if (!(value & SPU_VOL_SWEEP))
                sw.level = doubled(value);
            sw.counter = 0;
            derive_voice(voice);
        } else if (offset == kSpuVoiceAdsr1 || offset == kSpuVoiceAdsr2) {
            derive_voice(voice);
        } else if (offset == kSpuVoiceRepeat) {
            // The register counts 8-byte units and blocks are 16 bytes long, so the odd unit is
            // dropped: 0x0203 gives 0x1018, masked to 0x1010.
            s.voices[voice].repeat_addr = (u32(value) * 8) & 0x7FFF0;
        }
        // The remaining voice registers, pitch and start address among them, need nothing beyond
        // the store above.
        return;
    }

    const u16 ctrl = reg(kSpuControl);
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
        // The latch remembers both halves, but key_on receives only the bits of this write;
        // passing the whole latch would restart voices keyed by the other half.
        s.kon_latch = (s.kon_latch & 0xFFFF0000u) | value;
        key_on(value);
        break;
    case kSpuKeyOnHi:
        s.kon_latch = (s.kon_latch & 0x0000FFFFu) | (u32(value) << 16);
        // The high register begins at voice 16, so a written 0x0002 becomes bit 17 and keys voice
        // 17.
        key_on(u32(value) << 16);
        break;
    case kSpuKeyOffLo:
        s.koff_latch = (s.koff_latch & 0xFFFF0000u) | value;
        key_off(value);
        break;
    case kSpuKeyOffHi:
        s.koff_latch = (s.koff_latch & 0x0000FFFFu) | (u32(value) << 16);
        key_off(u32(value) << 16);
        break;
    case kSpuReverbBase:
        // Writing the base also moves the running reverb position back to it.
        s.rev_cur = u32(value) * 8;
        break;
    case kSpuIrqAddr:
        // The new interrupt address is tested at once against the pending transfer address, so a
        // match does not wait for the next transfer.
        irq_check_if(ctrl, s.transfer_addr, 2);
        break;
    case kSpuTransferAddr:
        s.transfer_addr = (u32(value) * 8) & 0x7FFF8;
        irq_check_if(ctrl, s.transfer_addr, 2);
        break;
    case kSpuTransferData:
        // Tested before the address advances, so the check covers the two bytes this write stores.
        // The address then wraps at the end of sound RAM.
        irq_check_if(ctrl, s.transfer_addr, 2);
        ram_write16(s.transfer_addr, value);
        s.transfer_addr = (s.transfer_addr + 2) & kSpuRamMask;
        break;
    case kSpuControl:
        // Enabling tests the transfer address immediately. Writing control with the enable bit
        // clear is how the guest acknowledges the interrupt, after which a new hit can raise it
        // again.
        if (value & SPU_CTRL_IRQ_ENABLE)
            spu_irq_check(s.transfer_addr, 2);
        else
            s.irq_flag = 0;
        break;
    default:
        break;
    }
}

u32 spu_read(u32 address)
{
    voices_catch_up();
    // Current volumes are calculated on each read and not taken from the register file, so they
    // are handled before the general range check. Four bytes serve one voice: offset 0x0E is voice
    // 3, right side.
    if (address >= kSpuVoiceVolBase && address < kSpuVoiceVolEnd) {
        const u32 voice = (address - kSpuVoiceVolBase) >> 2;
        const u32 side = (address >> 1) & 1;
        const u16 value = voice_reg(voice, side ? kSpuVoiceVolR : kSpuVoiceVolL);
        return u16(effective_volume(value, s.sweep_voice_env[voice][side]));
    }
    if (address < kSpuRegBase || address >= kSpuRegEnd)
        return 0;
    const u32 idx = reg_index(address);
    const u16 raw = s.regs[idx];

    if (idx < kSpuVoiceCount * 8) {
        const u32 voice = idx >> 3;
        const u32 offset = (idx & 7) * 2;
        if (offset == kSpuVoiceVolL || offset == kSpuVoiceVolR) {
            // In sweep mode the stored word holds the sweep's settings, so the moving level is
            // returned instead; a fixed volume reads back as written.
            if (raw & SPU_VOL_SWEEP)
                return u16(s.sweep_voice_env[voice][offset >> 1].level);
            return raw;
        }
        // The envelope level comes from the running voice and not from whatever was last stored in
        // the register.
        if (offset == kSpuVoiceEnvx)
            return u16(s.voices[voice].env_level);
        return raw;
    }

    switch (address) {
    case kSpuMainVolL:
    case kSpuMainVolR:
        if (raw & SPU_VOL_SWEEP)
            return u16(s.sweep_main_env[address == kSpuMainVolR].level);
        return raw;
    case kSpuCurMainVolL:
    case kSpuCurMainVolR: {
        const bool right = address == kSpuCurMainVolR;
        return u16(effective_volume(reg(right ? kSpuMainVolR : kSpuMainVolL), s.sweep_main_env[right]));
    }
    case kSpuEndxLo:
        return s.endx_latch & 0xFFFF;
    case kSpuEndxHi:
        // Only 24 voices exist, so the high half carries 8 bits.
        return (s.endx_latch >> 16) & 0xFF;
    case kSpuStatus: {
        const u16 ctrl = reg(kSpuControl);
        // The low status bits mirror the control register; the others are added from live state.
        u16 status = ctrl & SPU_STAT_CTRL_LOW_MASK;
        if (s.irq_flag)
            status |= SPU_STAT_IRQ;
        if (ctrl & SPU_CTRL_STATUS_BIT7)
            status |= SPU_STAT_BIT7;
        // The capture position runs through 0x400 bytes, so bit 0x200 tells the halves apart:
        // 0x1FE is in the first, 0x200 in the second.
        if (s.capture_pos & 0x200)
            status |= SPU_STAT_CAPTURE_HALF;
        return status;
    }
    default:
        return raw;
    }
}

// Non-zero lets register reads leave pending events in place; 0 makes spu_read_keeps_events
// refuse, and such reads are not counted.
i32 g_spu_reads_keep_events_enabled = 1;
u64 g_spu_reads_kept_events = 0;

namespace {

// A register read moves nothing but the voices' fields the vector render left in its lanes
// (brought back, the same values): no event, no other device. What it reads moves only at the
// guest's writes, the DMA's (made whole at its start) and the sample event's renders, which a
// sync has made wherever the clock passed them: the rows left behind would change none of it.
bool spu_read_keeps_events(u32)
{
    if (g_spu_reads_keep_events_enabled == 0)
        return false;
    ++g_spu_reads_kept_events;
    return true;
}

} // namespace

u16 spu_ctrl_read()
{
    return reg(kSpuControl);
}

// ---- The CD-audio input ----------------------------------------------------------------

void spu_cd_audio_push(const i16* frames, i32 count)
{
    if (!frames || count <= 0)
        return;
    u32 kept = u32(count);
    // A push larger than the whole ring keeps only its newest frames, and the skipped ones count
    // as overflow.
    if (kept > kSpuCdRingFrames) {
        g_cd.overflow_frames += kept - kSpuCdRingFrames;
        frames += size_t(kept - kSpuCdRingFrames) * 2;
        kept = kSpuCdRingFrames;
    }
    // When the ring lacks room the oldest queued frames give way: with 10 free slots, a push of 30
    // moves the read position on by 20 and then stores all 30.
    if (g_cd.frame_count + kept > kSpuCdRingFrames) {
        const u32 excess = g_cd.frame_count + kept - kSpuCdRingFrames;
        g_cd.read_pos = (g_cd.read_pos + excess) % kSpuCdRingFrames;
        g_cd.overflow_frames += excess;
        g_cd.frame_count -= excess;
    }
    u32 done = 0;
    while (done < kept) {
        // A run stops at the end of the ring, so a push that crosses it is copied in two pieces.
        const u32 run = std::min(kept - done, kSpuCdRingFrames - g_cd.write_pos);
        std::memcpy(&g_cd_ring[g_cd.write_pos][0], frames + size_t(done) * 2, size_t(run) * 2 * sizeof(i16));
        g_cd.write_pos = (g_cd.write_pos + run) % kSpuCdRingFrames;
        done += run;
    }
    g_cd.frame_count += kept;
    g_cd.push_frames += kept;
    g_machine_hooks.audio_trace_pcm(1, frames, int(kept));
    g_machine_hooks.audio_trace_event(7, i32(psx_get_cycle_count()), g_cd.frame_count);
}

void spu_cd_audio_reset()
{
    // Only the slots pushed since the last clear can hold anything: the pushes write on from
    // slot 0, push_frames of them (every slot once they wrapped). The CD-ROM model resets
    // here at every seek, pause and read start, mostly with little or nothing pushed.
    const u64 written = std::min<u64>(g_cd.push_frames, kSpuCdRingFrames);
    std::memset(g_cd_ring, 0, size_t(written) * sizeof g_cd_ring[0]);
    // Cleared last, because the number of slots to wipe comes from push_frames.
    g_cd = CdInput{};
}

// ---- Transfers -------------------------------------------------------------------------

void spu_dma_write(u32 word)
{
    const u32 a = s.transfer_addr;
    // The check covers all four bytes of the word, where the data port checks two.
    irq_check_if(reg(kSpuControl), a, 4);
    // A word that would run over the end of sound RAM is not stored, yet the address still
    // advances and wraps, so the words after it keep their positions.
    if (a + 3 <= kSpuRamMask) {
        spu_ram[a] = u8(word);
        spu_ram[a + 1] = u8(word >> 8);
        spu_ram[a + 2] = u8(word >> 16);
        spu_ram[a + 3] = u8(word >> 24);
    }
    s.transfer_addr = (a + 4) & kSpuRamMask;
}

u32 spu_dma_read()
{
    const u32 a = s.transfer_addr;
    irq_check_if(reg(kSpuControl), a, 4);
    // Stays 0 for a word that would cross the end of sound RAM; the address advances all the same.
    u32 word = 0;
    if (a + 3 <= kSpuRamMask)
        word = u32(spu_ram[a]) | (u32(spu_ram[a + 1]) << 8) | (u32(spu_ram[a + 2]) << 16) |
               (u32(spu_ram[a + 3]) << 24);
    s.transfer_addr = (a + 4) & kSpuRamMask;
    return word;
}

int spu_dma_ready()
{
    // Each DMA word is moved completely within its call, so there is never a busy period to
    // report.
    return 1;
}

u8* spu_get_ram()
{
    // This is the live memory: access through the pointer skips the interrupt check and leaves the
    // transfer address alone.
    return spu_ram;
}

u8* spu_get_ram_ptr()
{
    return spu_ram;
}

u32 spu_get_ram_bytes()
{
    return kSpuRamBytes;
}

// ---- Snapshot --------------------------------------------------------------------------

bool spu_snapshot_section(SnapshotCodec& io)
{
    // Voice fields may lag behind in the vector lanes; without this the section would store old
    // values.
    voices_catch_up();
    // Works on a copy, so a load that fails a range check leaves the running SPU as it was.
    SpuState st = s;  // statistics are not in the section and carry over
    section_fields(io, st);
    if (!io.accept(true))
        return false;
    if (io.is_loading()) {
        s = st;
        // Derived values are not part of the section and must be rebuilt from the loaded registers
        // before anything renders.
        derive_all();
        voices_changed();
    }
    return true;
}

u32 spu_snapshot_bytes()
{
    // Measured by running the same section function, so the size follows its fields.
    return u32(snapshot_section_bytes(spu_snapshot_section));
}

void spu_snapshot_write(void* out)
{
    // The caller's buffer must have room for kSpuSnapshotBytes.
    if (out)
        snapshot_section_write(spu_snapshot_section, out, kSpuSnapshotBytes);
}

int spu_snapshot_read(const void* data, i32 size)
{
    // A negative size is refused first, since converting it to size_t would turn it into a huge
    // length.
    return size >= 0 && snapshot_section_read(spu_snapshot_section, data, size_t(size)) ? 1 : 0;
}

void spu_snapshot_part_digests(u32* out3)
{
    if (!out3)
        return;
    snapshot_section_write(spu_snapshot_section, s_digest_buffer, sizeof s_digest_buffer);
    // The three ranges, 0 to 511, 512 to 3055 and 3056 to the end, cover the section without gaps,
    // so a differing digest shows which part diverged.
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
    // Sweep levels are kept at twice the register value, so the halving returns to the register's
    // scale. The current volumes in spu_get_voice_state are not halved.
    out->main_vol_l = i16(effective_volume(reg(kSpuMainVolL), s.sweep_main_env[0]) >> 1);
    out->main_vol_r = i16(effective_volume(reg(kSpuMainVolR), s.sweep_main_env[1]) >> 1);
    out->cd_vol_l = reg(kSpuCdVolL);
    out->cd_vol_r = reg(kSpuCdVolR);
    out->key_on_count = s.key_on_count;
    out->render_frames = s.render_frames;
    out->nonzero_frames = s.nonzero_frames;
    out->last_peak = s.last_peak;
    out->peak = s.peak;
    out->cd_frame_count = g_cd.frame_count;
    out->cd_push_frames = g_cd.push_frames;
    out->cd_overflow_frames = g_cd.overflow_frames;
    out->cd_underflow_frames = g_cd.underflow_frames;
}

SpuVoiceState* spu_get_voice_state(u32 voice, SpuVoiceState* out)
{
    if (!out)
        return out;
    std::memset(out, 0, sizeof *out);
    // A voice number out of range gives an all-zero record, which reads like an inactive voice.
    if (voice >= kSpuVoiceCount)
        return out;
    voices_catch_up();
    const SpuVoice& v = s.voices[voice];
    out->active = u32(v.active);
    out->vol_l = voice_reg(voice, kSpuVoiceVolL);
    out->vol_r = voice_reg(voice, kSpuVoiceVolR);
    out->pitch = voice_reg(voice, kSpuVoicePitch);
    out->start = voice_reg(voice, kSpuVoiceStart);
    out->adsr1 = voice_reg(voice, kSpuVoiceAdsr1);
    out->adsr2 = voice_reg(voice, kSpuVoiceAdsr2);
    // The raw register in 8-byte units, whereas repeat_addr below is a byte address that the
    // running voice may have changed since.
    out->repeat = voice_reg(voice, kSpuVoiceRepeat);
    out->cur_addr = v.cur_addr;
    out->repeat_addr = v.repeat_addr;
    out->block_flags = v.block_flags;
    out->position = u8(v.position);
    out->pitch_counter = u16(v.pitch_counter);
    out->env_level = u16(v.env_level);
    out->env_phase = v.env_phase;
    out->cur_vol_l = i16(effective_volume(out->vol_l, s.sweep_voice_env[voice][0]));
    out->cur_vol_r = i16(effective_volume(out->vol_r, s.sweep_voice_env[voice][1]));
    return out;
}

void spu_get_global_state(SpuGlobalState* out)
{
    if (!out)
        return;
    std::memset(out, 0, sizeof *out);
    const u16 ctrl = reg(kSpuControl);
    out->control = ctrl;
    out->main_vol_l = reg(kSpuMainVolL);
    out->main_vol_r = reg(kSpuMainVolR);
    // The latch keeps all 32 written bits; the mask leaves the 24 that stand for voices.
    out->kon = s.kon_latch & 0xFFFFFF;
    out->koff = s.koff_latch & 0xFFFFFF;
    out->pitch_mod = reg_pair32(kSpuPitchModLo);
    out->noise_on = reg_pair32(kSpuNoiseOnLo);
    out->reverb_on = reg_pair32(kSpuReverbOnLo);
    out->endx = s.endx_latch & 0xFFFFFF;
    out->active_mask = active_mask();
    out->irq_flag = s.irq_flag;
    out->reverb_master = (ctrl & SPU_CTRL_REVERB_MASTER) ? 1 : 0;
    // Registers hold addresses in 8-byte units; they are reported in bytes to match rev_cur.
    out->irq_addr = u32(reg(kSpuIrqAddr)) * 8;
    out->reverb_base = u32(reg(kSpuReverbBase)) * 8;
    out->rev_cur = s.rev_cur;
    out->capture_pos = s.capture_pos;
    out->noise_lfsr = s.noise_lfsr;
    for (u32 n = 0; n < kSpuVoiceCount; ++n) {
        if (voice_reg(n, kSpuVoiceVolL) & SPU_VOL_SWEEP)
            out->sweep_l_mask |= 1u << n;
        if (voice_reg(n, kSpuVoiceVolR) & SPU_VOL_SWEEP)
            out->sweep_r_mask |= 1u << n;
    }
    // Bit 0 is set when the left main volume is in sweep mode, bit 1 for the right, so 3 means
    // both.
    out->main_sweep = ((reg(kSpuMainVolL) & SPU_VOL_SWEEP) ? 1u : 0u) | ((reg(kSpuMainVolR) & SPU_VOL_SWEEP) ? 2u : 0u);
}

u32 spu_ram_peek(u32 offset, void* dst, u32 length)
{
    if (!dst || offset > kSpuRamMask)
        return 0;
    // The offset was checked above, so the subtraction cannot wrap. A request past the end is
    // shortened: 16 bytes asked for 4 before the end returns 4.
    const u32 n = std::min(length, kSpuRamBytes - offset);
    std::memcpy(dst, spu_ram + offset, n);
    return n;
}

namespace {
// The machine's bus and clock reach the SPU through its row of the device table, DMA and
// the interrupt controller through its ports: both filled here whenever this module is part
// of the program.
[[maybe_unused]] const bool s_ports_filled = [] {
    psx_device_register(spu_device_row<spu_read, spu_write, spu_read_keeps_events>());
    // These stores run during static initialisation, so g_device_ports must not have a constructor
    // that could run later and wipe them.
    g_device_ports.spu_dma_read = spu_dma_read;
    g_device_ports.spu_dma_write = spu_dma_write;
    g_device_ports.spu_ctrl_read = spu_ctrl_read;
    return true;
}();
} // namespace
