// What the CD-ROM controller remembers of its own work, for the debug server's commands,
// the DMA controller's capture, the post-load probe and crash analysis: the event trace,
// the command and sector histories, a copy of the last sector, read bursts, per-sector
// timing records with their statistics, and a state record. Nothing here changes what the
// guest sees. All of it lives in fixed static rings and is touched on the guest thread.
#pragma once

#include "runtime/platform/psx_types.h"

inline constexpr int kCdromTraceEntries = 65536;
inline constexpr int kCdromCommandHistoryEntries = 8192;
inline constexpr int kCdromSectorHistoryEntries = 8192;
inline constexpr int kCdromBurstEntries = 128;
inline constexpr int kCdromTimingEntries = 4096;
inline constexpr int kCdromSectorHistoryBytes = 128;

// One traced register access or controller event (entry = sequence AND 0xFFFF).
struct CdromTraceEntry {
    u64 seq;
    u32 addr;   // port address, or 0 for events
    u32 val;    // value or event argument
    u32 func;   // g_debug_current_func_addr
    u32 pc;     // g_debug_last_store_pc
    u32 frame;  // s_frame_count
    u32 i_stat;
    u8 kind;    // letter, see below
    u8 w;       // access width or an extra value
    u8 index;
    u8 stat;
    u8 irq_enable;
    u8 irq_flag;
    u8 param;
    u8 resp_read;
    u8 resp_count;
    u8 sector_avail;
    u8 request;
    u8 mode;
    u8 pending_cmd;
    u8 pending;
    u8 reading;
    u8 read_cmd;
    i32 sector_pos;
    i32 sector_size;
    i32 pending_delay;
    i32 read_delay;
};

// Trace kinds: R read, W write, Q command queued, C command executed, X second response
// cancelled or XA coding unsupported, I interrupt set, F interrupt raised, f interrupt
// masked, N reset, S sector read, s sector not delivered, A XA sector decoded, a XA sector
// refused by the filter or CD-DA sector played, O sector over unread bytes or forced
// re-insertion, P held data-ready interrupt replaced, w lid closed, D DMA word.

struct CdromCommandHistoryEntry {
    u64 seq;
    u64 cycle;
    u32 frame;
    u32 func;
    u32 pc;
    u32 i_stat;
    u8 kind;  // 'C' executed, 'Q' queued
    u8 cmd;
    u8 param_count;
    u8 params[16];
    u8 stat;
    u8 request;
    u8 irq_enable;
    u8 irq_flag;
    u8 mode;
    u8 seek_min;
    u8 seek_sec;
    u8 seek_sect;
    u8 read_min;
    u8 read_sec;
    u8 read_sect;
    u8 read_cmd;
    u8 reading;
    u8 pending_cmd;
    u8 pending_scheduled;
    u8 queued_cmd;
    u8 queued;
};

struct CdromSectorHistoryEntry {
    u64 seq;
    i32 lba;
    u32 bytes;  // 2048, 2060 or 2340
    u32 frame;
    u8 mode;
    u8 have_raw;
    u8 raw_mode;
    u8 xa_file;
    u8 xa_channel;
    u8 xa_submode;
    u8 xa_coding;
    u8 delivered;
    u8 xa_audio;
    u8 skipped;  // skip reason 1: not delivered
    u16 kept;    // bytes below, 128
    u8 head[kCdromSectorHistoryBytes];
};

struct CdromBurst {
    u32 first_frame;
    u32 last_frame;
    u64 first_tick_ms;
    u64 last_tick_ms;
    u32 sectors;
    i32 rate;     // the warm route's sectors per frame, or the instant budget
    i32 divisor;  // the disc speed divisor; 0 under a warm route
};

inline constexpr u8 kCdTimingDataDelivered = 0x01;
inline constexpr u8 kCdTimingDuringDma = 0x02;
inline constexpr u8 kCdTimingInt1Held = 0x04;
inline constexpr u8 kCdTimingHeldLost = 0x08;
inline constexpr u8 kCdTimingInt1Set = 0x10;
inline constexpr u8 kCdTimingInt1Raised = 0x20;

struct CdromTimingRecord {
    u64 seq;
    u64 scheduled_cycle;
    u64 actual_cycle;
    u64 set_cycle;     // INT1 set for it
    u64 raised_cycle;  // that INT1 raised to the interrupt controller
    u32 frame;
    i32 lba;
    u8 flags;
};

struct CdromLastSectorInfo {
    i32 slot_available;
    i32 slot_pos;
    i32 slot_size;
    i32 lba;
    i32 size;
    i32 frame;
    u8 mode;
    u8 have_raw;
};

struct CdromDebugState {
    u64 trace_seq;
    u8 index_reg;
    u8 stat_reg;
    u8 request_reg;
    u8 irq_enable;
    u8 irq_flag;
    u8 mode_reg;
    u8 seek_min;
    u8 seek_sec;
    u8 seek_sect;
    u8 pending_cmd;
    u8 queued_cmd;
    u8 queued_valid;
    u8 queued_count;
    i32 disc_present;
    i32 param_count;
    i32 response_read;
    i32 response_count;
    i32 sector_pos;
    i32 sector_available;
    i32 sector_size;
    i32 reading;
    i32 read_min;
    i32 read_sec;
    i32 read_sect;
    u8 read_cmd;
    u8 filter_file;
    u8 filter_channel;
    u8 cd_muted;
    i32 read_delay;
    i32 irq_present_delay;
    i32 pending_active;
    i32 pending_delay;
    i32 pending_phase;
    i32 disc_speed_divisor;
    u32 i_stat;
    i32 last_sector_lba;
    i32 last_sector_size;
    i32 last_sector_frame;
    u8 last_sector_mode;
    u8 last_sector_have_raw;
    u64 read_hold_cycles;  // always 0
    u64 read_hold_events;  // always 0
    u64 int1_pended;
    u64 int1_lost;
    u64 ring_starved;
    u64 ring_dropped;
    u64 accel_consumer_waits;
    u64 accel_consumer_wait_cycles;
    u8 pending_dataready;
};

// The rings: each getter stores the ring's address through `out` (when not null) and
// returns the number of entries ever written; the clears zero ring and count.
u64 cdrom_debug_get_trace(const CdromTraceEntry** out);
void cdrom_debug_clear_trace();
// The event trace is taken only while a reader of it is on (the debug server, while it
// runs); off at start, as the program runs with none. The other records are always taken.
void cdrom_debug_set_tracing(bool on);
bool cdrom_debug_tracing();
u64 cdrom_debug_get_command_history(const CdromCommandHistoryEntry** out);
void cdrom_debug_clear_command_history();
u64 cdrom_debug_get_sector_history(const CdromSectorHistoryEntry** out);
void cdrom_debug_clear_sector_history();

// Fills info (when not null) and copies up to length bytes of the last sector from offset;
// returns the bytes copied, 0 for a null destination or an offset past the sector.
int cdrom_debug_copy_last_sector(int offset, int length, u8* dst, CdromLastSectorInfo* info);

// Newest first, at most capacity and 128; returns the number copied.
int cdrom_get_bursts(CdromBurst* out, int capacity);
u32 cdrom_get_burst_total();

u64 cdrom_timing_total();
// 1 with the record copied when seq is among the newest 4096 and still present.
int cdrom_timing_record(u64 seq, CdromTimingRecord* out);
void cdrom_timing_reset();
// JSON members without braces; returns the length written (0 for no buffer).
int cdrom_timing_stats_json(char* buffer, int size);

u64 cdrom_get_dataready_fires();
// Fills and returns the record; null for a null argument.
CdromDebugState* cdrom_debug_snapshot(CdromDebugState* out);
