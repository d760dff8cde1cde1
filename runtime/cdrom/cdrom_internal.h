// The CD-ROM controller's state record and the few internals its diagnostics file reads.
// Only cdrom.cpp and cdrom_diag.cpp include this.
#pragma once

#include "runtime/platform/psx_types.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/cdrom/cdrom_xa.h"
#include "runtime/disc/iso_reader_c.h"
#include "runtime/platform/diag_ring.h"

namespace cdrom_detail {

inline constexpr int kFifoBytes = 16;
inline constexpr int kSlotCount = 8;
inline constexpr int kSlotBytes = 2340;
inline constexpr int kRawSectorBytes = 2352;
inline constexpr int kUserBytes = 2048;
inline constexpr int kMaxWarmRoutes = 16;
inline constexpr int kMaxWarmRouteEntries = 64;
inline constexpr u8 kNoXaStream = 0xFF;

struct SectorSlot {
    u8 data[kSlotBytes];
    i32 size;  // bytes held
    i32 pos;   // next byte the guest reads
};

struct QueuedCommand {
    u8 cmd;
    u8 params[kFifoBytes];
    i32 count;
    i32 valid;
};

struct PendingResponse {
    u8 cmd;
    i32 active;
    i32 phase;  // set whenever a second response is scheduled, never cleared
    u64 due;
};

struct LidState {
    u64 close_due;
    u8 open;
    u8 shell_latch;
};

struct WarmRoute {
    i32 arm_lba;
    i32 lbas[kMaxWarmRouteEntries];
    i32 count;
    i32 sectors_per_frame;
};

// Everything the drive is, in one record. The diagnostic rings are apart (CdromDiag).
struct CdromState {
    // Registers, FIFOs and interrupts.
    u8 index_reg;
    u8 stat_reg;
    u8 request_reg;
    u8 irq_enable;
    u8 irq_flag;
    u8 param_fifo[kFifoBytes];
    i32 param_count;
    u8 response_fifo[kFifoBytes];
    i32 response_count;
    i32 response_read;
    u64 cdrom_irq_present_due;  // 0 = at once
    i32 cdrom_intc_request_latched;
    u32 cdrom_irq_generation;
    u32 cdrom_intc_latched_generation;
    QueuedCommand queued_cmd;
    PendingResponse pending;
    u8 pending_dataready;
    u8 pending_dataready_stat;
    i32 pending_dataready_slot;
    u64 pending_present_due;  // 0 = not scheduled
    LidState lid;
    i32 lid_irq_pending;

    // Command state.
    u8 mode_reg;
    u8 seek_min;
    u8 seek_sec;
    u8 seek_sect;
    i32 setloc_lba;  // -1 before the first Setloc
    i32 setloc_pending;
    i32 setloc_seek_far;
    u8 filter_file;
    u8 filter_channel;
    u8 cd_muted;

    // Read stream and sector delivery.
    i32 reading;
    u8 read_cmd;
    i32 read_min;
    i32 read_sec;
    i32 read_sect;
    i32 read_delay;  // may go negative, carrying the overshoot
    SectorSlot sector_ring[kSlotCount];
    i32 ring_read;   // slot the data port and DMA see
    i32 ring_write;  // slot written last
    u8 last_sector_buffer[kSlotBytes];
    i32 last_sector_lba;  // -1 after reset
    u32 last_sector_size;
    i32 last_sector_frame;
    u8 last_sector_mode;
    u8 last_sector_have_raw;
    u8 last_sector_raw_mode;
    u8 last_sector_xa_file;
    u8 last_sector_xa_channel;
    u8 last_sector_xa_submode;
    u8 last_sector_xa_coding;
    u64 timing_next_due;  // when the next sector of the stream is due, 0 when none

    // Audio.
    i32 xa_stream_active;
    u8 xa_stream_file;
    u8 xa_stream_channel;
    u8 xa_stream_coding;
    cdrom_xa::AdpcmHistory xa_hist;
    u8 cd_pending_vol[4];
    u8 cd_decode_vol[4];
    i32 cdda_playing;
    i32 cdda_track;
    u32 cdda_lba;
    i32 cdda_delay;
    i32 cdda_data_end_pending;
    u64 cdda_sectors_played;

    // Speed.
    i32 disc_speed_divisor;
    i32 game_divisor;
    i32 instant_max_per_frame;
    i32 accel_block_accum;
    WarmRoute warm_routes[kMaxWarmRoutes];
    i32 warm_routes_count;
    i32 warm_route_configured;
    i32 warm_route_enabled;
    i32 warm_route_armed;
    i32 warm_route_armed_lba;
    i32 warm_route_active;
    i32 warm_route_active_index;
    i32 warm_route_next;
    i32 warm_route_last_lba;
    u64 warm_route_matches;
    u64 warm_route_mismatches;
    u64 warm_route_sectors;
    u64 warm_route_consumer_waits;
    u64 warm_route_consumer_wait_cycles;
    i32 savestate_cd_boost_vblanks;
};

// The diagnostic records (cdrom_diag.cpp fills the rings; the controller bumps counters).
struct CdromDiag {
    DiagRing<CdromTraceEntry, kCdromTraceEntries> trace;
    DiagRing<CdromCommandHistoryEntry, kCdromCommandHistoryEntries> command_history;
    DiagRing<CdromSectorHistoryEntry, kCdromSectorHistoryEntries> sector_history;
    DiagRing<CdromBurst, kCdromBurstEntries> bursts;
    DiagRing<CdromTimingRecord, kCdromTimingEntries> timing;
    // The event trace is taken only while its reader is on (cdrom_debug_set_tracing): it is
    // written on every register access, and its 4 MB would be touched for nobody.
    bool tracing = false;
    i64 timing_irq_seq = -1;      // record whose INT1 is set, -1 none
    i64 timing_pending_seq = -1;  // record whose INT1 is held, -1 none
    // Probe counters since the last timing reset.
    u64 stream_starts;
    u64 read_start_count, read_start_cycles;
    u64 pause_count, pause_cycles;
    u64 seek_count, seek_cycles;
    u64 motor_count, motor_cycles;
    u64 stop_count, stop_cycles;
    u64 timing_reset_seq;
    u64 timing_reset_cycle;
    // Counters.
    u64 dataready_fires;
    u64 int1_pended;
    u64 int1_lost;
    u64 ring_starved;
    u64 ring_dropped;
    u64 accel_consumer_waits;
    u64 accel_consumer_wait_cycles;
};

extern CdromState g_cdrom;
extern iso_handle* g_cdrom_iso;
extern CdromDiag g_cdrom_diag;

u64 cd_now();
inline const SectorSlot& exposed_slot() { return g_cdrom.sector_ring[g_cdrom.ring_read]; }
inline bool slot_unread(const SectorSlot& s) { return s.pos < s.size; }
// Cycles from now until `due` (0 when due is 0 or passed), at most 0x7FFFFFFF.
i32 cycles_until(u64 due);

// Diagnostics hooks the controller calls.
void diag_trace_record(char kind, u32 addr, u32 val, u8 w);
inline void diag_trace(char kind, u32 addr, u32 val, u8 w)
{
    if (g_cdrom_diag.tracing)
        diag_trace_record(kind, addr, val, w);
}
void diag_command_history(char kind, u8 cmd, const u8* params, int count);
void diag_sector_history(i32 lba, u32 bytes, u8 raw_mode, bool delivered, bool xa_audio, const u8* head);
void diag_burst_note_sector(int rate, int divisor);
i64 diag_timing_open(i32 lba);            // returns the record's sequence
void diag_timing_flag(i64 seq, u8 flags);
void diag_timing_stamp_set(i64 seq);      // INT1 set now
void diag_timing_stamp_raised(i64 seq);   // INT1 raised now
void diag_reset_rings();

} // namespace cdrom_detail
