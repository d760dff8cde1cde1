/*
 * Copies controller state, guest clock and CPU context into fixed rings, then hands those records
 * to debug readers. The diag_ functions write: they claim a ring slot, number it with the ring's
 * sequence, commit it and fill it from the shared drive state. Timing records are built in stages,
 * so diag_timing_open returns a sequence number that the later flag and stamp calls use to find
 * the record again. The cdrom_ functions read the rings out as pointers, copies, JSON or a flat
 * state record. They take no locks, so calls belong on the guest thread.
 */
#include "runtime/cdrom/cdrom_diag.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/machine_state.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_internal.h"
#include "runtime/platform/host_time.h"

namespace cdrom_detail {

// Megabytes of rings: zero-initialised in place, never built on the stack.
CdromDiag g_cdrom_diag;

namespace {

CdromState& cd = g_cdrom;
CdromDiag& dg = g_cdrom_diag;

u32 frame_now()
{
    return u32(s_frame_count);
}

// Host wall time rather than guest cycles, rounded down to milliseconds; the read bursts use it
// beside their frame numbers.
u64 host_ms()
{
    return u64(host_mono_ns() / 1000000);
}

// Turns a sequence number back into its record. A negative number means no record, and the
// comparison with rec->seq rejects a slot that has since been reused: with 4096 entries, record 5
// is gone once record 4101 is written. Callers must handle null.
CdromTimingRecord* timing_slot(i64 seq)
{
    CdromTimingRecord* rec = seq < 0 ? nullptr : dg.timing.at(u64(seq));
    return rec && rec->seq == u64(seq) ? rec : nullptr;
}

} // namespace

// Does not test the tracing flag itself. The slot is not zeroed first, so a field added to the
// entry must also be assigned here, or it keeps the value of the entry that was there before.
void diag_trace_record(char kind, u32 addr, u32 val, u8 w)
{
    CdromTraceEntry& e = *dg.trace.next();
    const SectorSlot& slot = exposed_slot();
    // Read before commit, so the first entry gets number 0 and the number matches the entry's
    // place in the ring.
    e.seq = dg.trace.sequence();
    dg.trace.commit();
    e.addr = addr;
    e.val = val;
    e.func = g_debug_current_func_addr;
    e.pc = g_debug_last_store_pc;
    e.frame = frame_now();
    e.i_stat = g_psx_bus.i_stat;
    e.kind = u8(kind);
    e.w = w;
    e.index = cd.index_reg;
    e.stat = cd.stat_reg;
    e.irq_enable = cd.irq_enable;
    e.irq_flag = cd.irq_flag;
    e.param = u8(cd.param_count);
    e.resp_read = u8(cd.response_read);
    e.resp_count = u8(cd.response_count);
    e.sector_avail = slot_unread(slot) ? 1 : 0;
    e.request = cd.request_reg;
    e.mode = cd.mode_reg;
    e.pending_cmd = cd.pending.cmd;
    e.pending = u8(cd.pending.active);
    e.reading = u8(cd.reading);
    e.read_cmd = cd.read_cmd;
    e.sector_pos = slot.pos;
    e.sector_size = slot.size;
    // 0 when no response is pending; e.pending tells that apart from a response that is due now.
    e.pending_delay = cd.pending.active ? cycles_until(cd.pending.due) : 0;
    e.read_delay = cd.read_delay;
}

// Records a command with the drive state as it stands at the call, so the place of the call
// relative to the state change decides what the entry shows.
void diag_command_history(char kind, u8 cmd, const u8* params, int count)
{
    CdromCommandHistoryEntry& e = *dg.command_history.next();
    // Clearing the reused slot matters because the copy below fills just param_count bytes; the
    // rest of params would otherwise show an older command's bytes.
    e = {};
    e.seq = dg.command_history.sequence();
    dg.command_history.commit();
    e.cycle = cd_now();
    e.frame = frame_now();
    e.func = g_debug_current_func_addr;
    e.pc = g_debug_last_store_pc;
    e.i_stat = g_psx_bus.i_stat;
    e.kind = u8(kind);
    e.cmd = cmd;
    // Clamped to the size of params, which also bounds the copy: a count of 20 becomes 16 and a
    // negative one 0. With null params the count is kept and the bytes stay zero.
    e.param_count = u8(std::clamp(count, 0, 16));
    if (params)
        std::memcpy(e.params, params, e.param_count);
    e.stat = cd.stat_reg;
    e.request = cd.request_reg;
    e.irq_enable = cd.irq_enable;
    e.irq_flag = cd.irq_flag;
    e.mode = cd.mode_reg;
    e.seek_min = cd.seek_min;
    e.seek_sec = cd.seek_sec;
    e.seek_sect = cd.seek_sect;
    e.read_min = u8(cd.read_min);
    e.read_sec = u8(cd.read_sec);
    e.read_sect = u8(cd.read_sect);
    e.read_cmd = cd.read_cmd;
    e.reading = cd.reading ? 1 : 0;
    e.pending_cmd = cd.pending.cmd;
    e.pending_scheduled = cd.pending.active ? 1 : 0;
    e.queued_cmd = cd.queued_cmd.cmd;
    e.queued = cd.queued_cmd.valid ? 1 : 0;
}

// The raw flag and the XA fields come from the last_sector_ state, so that must already describe
// this sector when the call is made. head must point to at least 128 readable bytes, even for a
// sector that was not delivered.
void diag_sector_history(i32 lba, u32 bytes, u8 raw_mode, bool delivered, bool xa_audio, const u8* head)
{
    CdromSectorHistoryEntry& e = *dg.sector_history.next();
    e.seq = dg.sector_history.sequence();
    dg.sector_history.commit();
    e.lba = lba;
    e.bytes = bytes;
    e.frame = frame_now();
    e.mode = cd.mode_reg;
    e.have_raw = cd.last_sector_have_raw;
    e.raw_mode = raw_mode;
    e.xa_file = cd.last_sector_xa_file;
    e.xa_channel = cd.last_sector_xa_channel;
    e.xa_submode = cd.last_sector_xa_submode;
    e.xa_coding = cd.last_sector_xa_coding;
    e.delivered = delivered ? 1 : 0;
    e.xa_audio = xa_audio ? 1 : 0;
    e.skipped = delivered ? 0 : 1;
    e.kept = kCdromSectorHistoryBytes;
    std::memcpy(e.head, head, kCdromSectorHistoryBytes);
}

// Groups sectors into bursts by frame distance. A sector at most 30 frames after the newest
// burst's last one extends it: with last_frame 100, frame 130 joins and frame 131 starts a new
// burst. An extended burst keeps its first frame and time but takes the latest rate and divisor.
void diag_burst_note_sector(int rate, int divisor)
{
    const u32 frame = frame_now();
    const u64 ms = host_ms();
    // Widened to 64 bits so that adding 30 cannot wrap when the frame number is near the top of
    // its range.
    if (CdromBurst* newest = dg.bursts.newest(0); newest && u64(newest->last_frame) + 30 >= frame) {
        newest->last_frame = frame;
        newest->last_tick_ms = ms;
        ++newest->sectors;
        newest->rate = rate;
        newest->divisor = divisor;
        return;
    }
    dg.bursts.append(CdromBurst{frame, frame, ms, ms, 1, rate, divisor});
}

// Starts the timing record of one sector and returns its number, which the caller keeps for the
// flag and stamp calls. Those calls quietly do nothing once the record has been overwritten.
i64 diag_timing_open(i32 lba)
{
    const u64 seq = dg.timing.sequence();
    CdromTimingRecord& rec = *dg.timing.next();
    dg.timing.commit();
    rec = {};
    rec.seq = seq;
    rec.actual_cycle = cd_now();
    // A timing_next_due of 0 means there is no schedule to compare with; using the actual cycle
    // makes the lateness 0, so the sector counts as exact.
    rec.scheduled_cycle = cd.timing_next_due ? cd.timing_next_due : rec.actual_cycle;
    rec.frame = frame_now();
    rec.lba = lba;
    return i64(seq);
}

// Adds flags to those already set and clears none.
void diag_timing_flag(i64 seq, u8 flags)
{
    if (CdromTimingRecord* rec = timing_slot(seq))
        rec->flags |= flags;
}

// The flag and the cycle are written together, since the statistics trust set_cycle only where the
// flag is set.
void diag_timing_stamp_set(i64 seq)
{
    if (CdromTimingRecord* rec = timing_slot(seq)) {
        rec->flags |= kCdTimingInt1Set;
        rec->set_cycle = cd_now();
    }
}

void diag_timing_stamp_raised(i64 seq)
{
    if (CdromTimingRecord* rec = timing_slot(seq)) {
        rec->flags |= kCdTimingInt1Raised;
        rec->raised_cycle = cd_now();
    }
}

// Leaves the bursts, the timing records and the counters alone, so they carry on across this
// reset.
void diag_reset_rings()
{
    dg.trace.clear();
    dg.command_history.clear();
    dg.sector_history.clear();
}

} // namespace cdrom_detail

using namespace cdrom_detail;

// Hands out the live ring, not a copy: later events overwrite entries behind the returned pointer.
u64 cdrom_debug_get_trace(const CdromTraceEntry** out)
{
    if (out)
        *out = dg.trace.data();
    return dg.trace.sequence();
}

void cdrom_debug_clear_trace()
{
    dg.trace.clear();
}

void cdrom_debug_set_tracing(bool on)
{
    dg.tracing = on;
    // A traced access notes the countdown as it stands: every sync before one brings the drive on.
    g_cdrom_registers_leaving_row[0] = on ? 0 : kCdromRegistersLeavingRowRead;
    // Zero masks while tracing keep every register out of the early-exit set; switching off
    // restores the constants from cdrom.h.
    g_cdrom_registers_leaving_row[1] = on ? 0 : kCdromRegistersLeavingRowWrite;
}

bool cdrom_debug_tracing()
{
    return dg.tracing;
}

u64 cdrom_debug_get_command_history(const CdromCommandHistoryEntry** out)
{
    if (out)
        *out = dg.command_history.data();
    return dg.command_history.sequence();
}

void cdrom_debug_clear_command_history()
{
    dg.command_history.clear();
}

u64 cdrom_debug_get_sector_history(const CdromSectorHistoryEntry** out)
{
    if (out)
        *out = dg.sector_history.data();
    return dg.sector_history.sequence();
}

void cdrom_debug_clear_sector_history()
{
    dg.sector_history.clear();
}

// The slot fields describe the sector exposed to the guest, while the others describe the last
// sector read, so the two may differ.
int cdrom_debug_copy_last_sector(int offset, int length, u8* dst, CdromLastSectorInfo* info)
{
    // Filled before the arguments are checked, so a call with a null dst still gets the info and
    // returns 0.
    if (info) {
        const SectorSlot& slot = exposed_slot();
        info->slot_available = slot_unread(slot) ? 1 : 0;
        info->slot_pos = slot.pos;
        info->slot_size = slot.size;
        info->lba = cd.last_sector_lba;
        info->size = i32(cd.last_sector_size);
        info->frame = cd.last_sector_frame;
        info->mode = cd.last_sector_mode;
        info->have_raw = cd.last_sector_have_raw;
    }
    // Capped at the buffer's size, so a larger recorded size cannot lead the copy past its end.
    const i64 size = std::min<i64>(cd.last_sector_size, kSlotBytes);
    if (!dst || offset < 0 || length <= 0 || offset >= size)
        return 0;
    // Trims the copy at the sector's end: with size 2340, offset 2300 and length 100, 40 bytes are
    // copied.
    const int n = int(std::min<i64>(length, size - offset));
    std::memcpy(dst, cd.last_sector_buffer + offset, size_t(n));
    return n;
}

int cdrom_get_bursts(CdromBurst* out, int capacity)
{
    if (!out || capacity <= 0)
        return 0;
    const int n = int(std::min<u32>(dg.bursts.size(), u32(capacity)));
    for (int i = 0; i < n; ++i)
        out[i] = *dg.bursts.newest(u32(i));
    return n;
}

u32 cdrom_get_burst_total()
{
    return u32(dg.bursts.sequence());
}

u64 cdrom_timing_total()
{
    return dg.timing.sequence();
}

// A null out makes this a test of whether the record is still held.
int cdrom_timing_record(u64 seq, CdromTimingRecord* out)
{
    // Record numbers are handled as signed values with negatives meaning none, so a larger number
    // is refused before the cast.
    if (seq > u64(INT64_MAX))
        return 0;
    const CdromTimingRecord* rec = timing_slot(i64(seq));
    if (!rec)
        return 0;
    if (out)
        *out = *rec;
    return 1;
}

// Zeroes the latency totals but keeps the ring: it notes the current record number and cycle, and
// the statistics count from there. Sectors in progress can therefore still stamp their records.
void cdrom_timing_reset()
{
    dg.stream_starts = 0;
    dg.read_start_count = dg.read_start_cycles = 0;
    dg.pause_count = dg.pause_cycles = 0;
    dg.seek_count = dg.seek_cycles = 0;
    dg.motor_count = dg.motor_cycles = 0;
    dg.stop_count = dg.stop_cycles = 0;
    dg.timing_reset_seq = dg.timing.sequence();
    dg.timing_reset_cycle = cd_now();
}

// Summarises the records since the last timing reset that the ring still holds, and adds the
// running latency totals, which do not depend on the ring.
int cdrom_timing_stats_json(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    const u64 total = dg.timing.sequence();
    const u64 records = total - std::min(dg.timing_reset_seq, total);
    // Starts at the later of the reset mark and the oldest record the ring can hold. With a mark
    // of 1000 and a total of 6000, the oldest is 1904: 5000 records, first 1904, 904 dropped.
    const u64 first = std::max(dg.timing_reset_seq, total > u64(kCdromTimingEntries) ? total - kCdromTimingEntries : 0);
    const u64 dropped = first - std::min(first, std::min(dg.timing_reset_seq, total));

    u64 considered = 0, exact = 0, early = 0, late = 0, late_sum = 0, late_max = 0;
    u64 bins[5] = {};
    u64 armed = 0, arm_sum = 0, arm_max = 0;
    u64 exposed = 0, exposure_sum = 0, exposure_max = 0, over_sector = 0;
    u64 pended = 0, lost = 0, dma_refills = 0;
    u64 min_scheduled = UINT64_MAX, max_actual = 0;
    for (u64 seq = first; seq < total; ++seq) {
        const CdromTimingRecord* rec = timing_slot(i64(seq));
        // Sectors without the delivered flag are left out here, so data_sectors can be smaller
        // than records minus dropped.
        if (!rec || !(rec->flags & kCdTimingDataDelivered))
            continue;
        ++considered;
        // The unsigned difference is reinterpreted as signed, so a sector that came before its
        // schedule gives a negative number.
        const i64 lateness = i64(rec->actual_cycle - rec->scheduled_cycle);
        if (lateness == 0)
            ++exact;
        else if (lateness < 0)
            ++early;
        else
            ++late;
        // Early sectors enter neither the sum nor the bins. Exact ones add 0 to the sum, which is
        // why the average divides by the late count alone.
        if (lateness >= 0) {
            const u64 l = u64(lateness);
            late_sum += l;
            late_max = std::max(late_max, l);
            // The upper bounds are inclusive: 64 cycles late falls in bin 1, 65 in bin 2, and
            // above 5000 in bin 4.
            bins[l == 0 ? 0 : l <= 64 ? 1 : l <= 1024 ? 2 : l <= 5000 ? 3 : 4]++;
        }
        // Without the flag set_cycle is still 0, and the subtraction would wrap to a huge delay.
        if (rec->flags & kCdTimingInt1Set) {
            ++armed;
            const u64 d = rec->set_cycle - rec->actual_cycle;
            arm_sum += d;
            arm_max = std::max(arm_max, d);
        }
        if (rec->flags & kCdTimingInt1Raised) {
            ++exposed;
            const u64 d = rec->raised_cycle - rec->actual_cycle;
            exposure_sum += d;
            exposure_max = std::max(exposure_max, d);
            // The limit is the single-speed sector time, 451584 cycles, whatever speed the read
            // ran at.
            if (d > kCdSectorCyclesSingle)
                ++over_sector;
        }
        if (rec->flags & kCdTimingInt1Held)
            ++pended;
        if (rec->flags & kCdTimingHeldLost)
            ++lost;
        if (rec->flags & kCdTimingDuringDma)
            ++dma_refills;
        min_scheduled = std::min(min_scheduled, rec->scheduled_cycle);
        max_actual = std::max(max_actual, rec->actual_cycle);
    }
    // From the earliest schedule to the latest arrival. With no sector counted, min_scheduled
    // still holds its start value, so the span is given as 0.
    const u64 span = considered ? max_actual - std::min(min_scheduled, max_actual) : 0;
    const u64 now = cd_now();
    // Gives 0 instead of wrapping if the clock stands below the cycle noted at the reset.
    const u64 window = now - std::min(dg.timing_reset_cycle, now);
    const u64 latency_upper =
        dg.read_start_cycles + dg.pause_cycles + dg.seek_cycles + dg.motor_cycles + dg.stop_cycles;
    using ull = unsigned long long;
    // The arguments must follow the names in the format in order, each cast to match %llu.
    const int n = std::snprintf(
        buffer, size_t(size),
        "\"stream_starts\":%llu,\"records\":%llu,\"dropped\":%llu,\"data_sectors\":%llu,"
        "\"schedule_exact\":%llu,\"schedule_early\":%llu,\"schedule_late\":%llu,"
        "\"late_cycles_avg\":%llu,\"late_cycles_max\":%llu,\"late_bins\":[%llu,%llu,%llu,%llu,%llu],"
        "\"irq_armed\":%llu,\"arm_delay_avg\":%llu,\"arm_delay_max\":%llu,"
        "\"intc_exposed\":%llu,\"exposure_delay_avg\":%llu,\"exposure_delay_max\":%llu,"
        "\"exposure_over_1x_sector\":%llu,\"pended\":%llu,\"lost\":%llu,\"dma_refills\":%llu,"
        "\"data_span_cycles\":%llu,\"window_cycles\":%llu,\"read_start_count\":%llu,\"read_start_cycles\":%llu,"
        "\"pause_count\":%llu,\"pause_cycles\":%llu,\"seek_count\":%llu,\"seek_cycles\":%llu,"
        "\"motor_count\":%llu,\"motor_cycles\":%llu,\"stop_count\":%llu,\"stop_cycles\":%llu,"
        "\"latency_upper_cycles\":%llu",
        ull(dg.stream_starts), ull(records), ull(dropped), ull(considered), ull(exact), ull(early), ull(late),
        ull(late ? late_sum / late : 0), ull(late_max), ull(bins[0]), ull(bins[1]), ull(bins[2]), ull(bins[3]),
        ull(bins[4]), ull(armed), ull(armed ? arm_sum / armed : 0), ull(arm_max), ull(exposed),
        ull(exposed ? exposure_sum / exposed : 0), ull(exposure_max), ull(over_sector), ull(pended), ull(lost),
        ull(dma_refills), ull(span), ull(window), ull(dg.read_start_count), ull(dg.read_start_cycles),
        ull(dg.pause_count), ull(dg.pause_cycles), ull(dg.seek_count), ull(dg.seek_cycles), ull(dg.motor_count),
        ull(dg.motor_cycles), ull(dg.stop_count), ull(dg.stop_cycles), ull(latency_upper));
    if (n < 0)
        return 0;
    // snprintf returns the length it needed, not what fitted: 1500 characters into a 1024-byte
    // buffer report 1023, and the text is cut there.
    return std::min(n, size - 1);
}

u64 cdrom_get_dataready_fires()
{
    return dg.dataready_fires;
}

// Flattens the drive state, the exposed slot and the diagnostic counters into one record. It is
// cleared first, so fields not assigned here, such as read_hold_cycles, read 0.
CdromDebugState* cdrom_debug_snapshot(CdromDebugState* out)
{
    if (!out)
        return nullptr;
    const SectorSlot& slot = exposed_slot();
    *out = {};
    out->trace_seq = dg.trace.sequence();
    out->index_reg = cd.index_reg;
    out->stat_reg = cd.stat_reg;
    out->request_reg = cd.request_reg;
    out->irq_enable = cd.irq_enable;
    out->irq_flag = cd.irq_flag;
    out->mode_reg = cd.mode_reg;
    out->seek_min = cd.seek_min;
    out->seek_sec = cd.seek_sec;
    out->seek_sect = cd.seek_sect;
    out->pending_cmd = cd.pending.cmd;
    out->queued_cmd = cd.queued_cmd.cmd;
    out->queued_valid = u8(cd.queued_cmd.valid);
    out->queued_count = u8(cd.queued_cmd.count);
    // An open image counts as present only with the lid closed, so a forced re-insertion shows no
    // disc while the lid is open.
    out->disc_present = g_cdrom_iso && !cd.lid.open ? 1 : 0;
    out->param_count = cd.param_count;
    out->response_read = cd.response_read;
    out->response_count = cd.response_count;
    out->sector_pos = slot.pos;
    out->sector_available = slot_unread(slot) ? 1 : 0;
    out->sector_size = slot.size;
    out->reading = cd.reading;
    out->read_min = cd.read_min;
    out->read_sec = cd.read_sec;
    out->read_sect = cd.read_sect;
    out->read_cmd = cd.read_cmd;
    out->filter_file = cd.filter_file;
    out->filter_channel = cd.filter_channel;
    out->cd_muted = cd.cd_muted;
    out->read_delay = cd.read_delay;
    out->irq_present_delay = cycles_until(cd.cdrom_irq_present_due);
    out->pending_active = cd.pending.active;
    out->pending_delay = cd.pending.active ? cycles_until(cd.pending.due) : 0;
    out->pending_phase = cd.pending.phase;
    out->disc_speed_divisor = cd.disc_speed_divisor;
    out->i_stat = g_psx_bus.i_stat;
    out->last_sector_lba = cd.last_sector_lba;
    out->last_sector_size = i32(cd.last_sector_size);
    out->last_sector_frame = cd.last_sector_frame;
    out->last_sector_mode = cd.last_sector_mode;
    out->last_sector_have_raw = cd.last_sector_have_raw;
    out->int1_pended = dg.int1_pended;
    out->int1_lost = dg.int1_lost;
    out->ring_starved = dg.ring_starved;
    out->ring_dropped = dg.ring_dropped;
    out->accel_consumer_waits = dg.accel_consumer_waits;
    out->accel_consumer_wait_cycles = dg.accel_consumer_wait_cycles;
    out->pending_dataready = cd.pending_dataready;
    return out;
}
