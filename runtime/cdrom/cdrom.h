// The console's CD-ROM controller: the four I/O ports at 0x1F801800-0x1F801803 with their
// FIFOs and interrupt registers, the drive command set, the read stream that delivers
// sectors through the data port and DMA channel 3, XA-ADPCM and CD-DA audio into the SPU's
// CD input, the speed features (disc speed divisor, instant reads, warm routes, post-load
// boost) and the snapshot section. Timing is counted in guest cycles at 33.8688 MHz on the
// machine core's clock; everything runs on the guest thread. The diagnostics records are
// in cdrom_diag.h.
#pragma once

#include "runtime/platform/psx_types.h"

// ---- Timing ------------------------------------------------------------------------------
inline constexpr u32 kCdSectorCyclesSingle = 451584;  // 1/75 s
inline constexpr u32 kCdSectorCyclesDouble = 225792;
inline constexpr u32 kCdFrameCycles = 564480;          // one 60 Hz frame
inline constexpr u32 kCdIrqPresentDelay = 5000;        // set -> visible to the interrupt controller
inline constexpr u32 kCdHeldInt1Delay = 500;           // held INT1 after an acknowledge
inline constexpr u32 kCdLidOpenCycles = 67737600;      // two seconds
inline constexpr u32 kCdIrqLine = 2;

// ---- Status byte (stat_reg) --------------------------------------------------------------
inline constexpr u8 CD_STAT_ERROR = 0x01;
inline constexpr u8 CD_STAT_MOTOR_ON = 0x02;
inline constexpr u8 CD_STAT_SEEK_ERROR = 0x04;
inline constexpr u8 CD_STAT_ID_ERROR = 0x08;
inline constexpr u8 CD_STAT_SHELL_OPEN = 0x10;
inline constexpr u8 CD_STAT_READING = 0x20;
inline constexpr u8 CD_STAT_SEEKING = 0x40;
inline constexpr u8 CD_STAT_PLAYING = 0x80;

// ---- Mode byte (mode_reg, Setmode) ---------------------------------------------------------
inline constexpr u8 CD_MODE_CDDA_AUTOPAUSE = 0x02;
inline constexpr u8 CD_MODE_CDDA_REPORT = 0x04;
inline constexpr u8 CD_MODE_XA_FILTER = 0x08;
inline constexpr u8 CD_MODE_WHOLE_SECTOR = 0x20;
inline constexpr u8 CD_MODE_XA_ADPCM = 0x40;
inline constexpr u8 CD_MODE_DOUBLE_SPEED = 0x80;

// ---- Status port (0x1F801800 read) ---------------------------------------------------------
inline constexpr u8 CD_PORT_INDEX_MASK = 0x03;
inline constexpr u8 CD_PORT_PARAM_EMPTY = 0x08;
inline constexpr u8 CD_PORT_PARAM_NOT_FULL = 0x10;
inline constexpr u8 CD_PORT_RESPONSE_READY = 0x20;
inline constexpr u8 CD_PORT_DATA_READY = 0x40;
inline constexpr u8 CD_PORT_BUSY = 0x80;  // a command waits in the queue

// ---- Request register (port 3, index 0) ----------------------------------------------------
inline constexpr u8 CD_REQUEST_WANT_DATA = 0x80;

// ---- Interrupt acknowledge (port 3, index 1) and volume apply (port 3, index 3) ------------
inline constexpr u8 CD_ACK_FLAGS = 0x1F;
inline constexpr u8 CD_ACK_CLEAR_PARAMS = 0x40;
inline constexpr u8 CD_VOLUME_APPLY = 0x20;

// ---- Interrupt numbers (irq_flag) ------------------------------------------------------------
inline constexpr u8 CD_INT_DATA_READY = 1;
inline constexpr u8 CD_INT_COMPLETE = 2;
inline constexpr u8 CD_INT_ACKNOWLEDGE = 3;
inline constexpr u8 CD_INT_DATA_END = 4;
inline constexpr u8 CD_INT_ERROR = 5;

// ---- Commands ----------------------------------------------------------------------------------
inline constexpr u8 CD_CMD_GETSTAT = 0x01;
inline constexpr u8 CD_CMD_SETLOC = 0x02;
inline constexpr u8 CD_CMD_PLAY = 0x03;
inline constexpr u8 CD_CMD_READN = 0x06;
inline constexpr u8 CD_CMD_MOTORON = 0x07;
inline constexpr u8 CD_CMD_STOP = 0x08;
inline constexpr u8 CD_CMD_PAUSE = 0x09;
inline constexpr u8 CD_CMD_INIT = 0x0A;
inline constexpr u8 CD_CMD_MUTE = 0x0B;
inline constexpr u8 CD_CMD_DEMUTE = 0x0C;
inline constexpr u8 CD_CMD_SETFILTER = 0x0D;
inline constexpr u8 CD_CMD_SETMODE = 0x0E;
inline constexpr u8 CD_CMD_GETPARAM = 0x0F;
inline constexpr u8 CD_CMD_GETLOCL = 0x10;
inline constexpr u8 CD_CMD_GETLOCP = 0x11;
inline constexpr u8 CD_CMD_GETTN = 0x13;
inline constexpr u8 CD_CMD_GETTD = 0x14;
inline constexpr u8 CD_CMD_SEEKL = 0x15;
inline constexpr u8 CD_CMD_SEEKP = 0x16;
inline constexpr u8 CD_CMD_TEST = 0x19;
inline constexpr u8 CD_CMD_GETID = 0x1A;
inline constexpr u8 CD_CMD_READS = 0x1B;
inline constexpr u8 CD_CMD_READTOC = 0x1E;

// ---- Bus and device service (the machine core calls these) -----------------------------------
// Guest accesses to 0x1F801800-0x1F801803; a write uses the low byte. Other addresses read 0.
u32 cdrom_read(u32 address);
void cdrom_write(u32 address, u32 value);
// The device tick with the cycles elapsed since the previous call.
void cdrom_advance(u32 cycles);
// Whether an advance with nothing under way but a read's countdown to its next sector and a
// response not yet due (or nothing at all) only counts down, without the whole advance's steps
// (on by default; off for the tests that compare both ways), and how many advances did.
extern i32 g_cdrom_advance_countdown_enabled;
extern u64 g_cdrom_advances_counted_down;
// Cycles until the next drive event for the event horizon; 0xFFFFFFFF for none or while
// bit 2 of the interrupt mask is clear.
u32 cdrom_cycles_to_irq(u32 interrupt_mask);
// 1 while advancing the drive up to its next event would do nothing (no command, read, audio
// stream or lid change under way, or only a command whose response is due later): the device
// service may then leave it behind the clock until that event.
int cdrom_idle();
// How many more reads of the register at address would read what the last one read and change
// nothing but the trace of reads, until the drive's next event or a write (0: none; ~0: any).
u64 cdrom_read_repeats(u32 address);
// 1 when writing value to the register at address changes nothing but the trace of writes.
int cdrom_write_repeats(u32 address, u32 value);
// 1 when a read of the register at address, or a write of value there, moves none of the
// drive's events and nothing its advance acts on: the status, the flags or enable, the index.
int cdrom_read_keeps_events(u32 address);
int cdrom_write_keeps_events(u32 address, u32 value);
// The registers among those whose access reads nothing of where the drive's countdowns stand,
// bit i for kCdromBase + i, reads in [0] and writes in [1] (the row's registers_leaving_row):
// the status and the flags or enable read, the index written; none while the register trace
// records (its entries note the read's countdown). While the drive may lag its advance short
// of its next event only counts down, so the sync before such an access may leave the drive
// where it stands.
extern u8 g_cdrom_registers_leaving_row[2];
inline constexpr u8 kCdromRegistersLeavingRowRead = 0x09;
inline constexpr u8 kCdromRegistersLeavingRowWrite = 0x01;
// cdrom_advance(33868).
void cdrom_tick();

// Resets the controller; with a path, (re)opens that disc image (a failure leaves no disc).
void cdrom_init(const char* path);
// 1 when an image is open and the lid is closed.
int cdrom_has_disc();

// ---- DMA channel 3 ---------------------------------------------------------------------------------
int cdrom_dma_ready();
// The words the DMA may read before cdrom_dma_ready() turns 0 (0 when it is 0 now).
u32 cdrom_dma_words_ready();
u32 cdrom_dma_read();
// Up to `most` words as that many cdrom_dma_read() calls would give them, into out, while
// each of those reads would find a whole word in the exposed sector; returns how many (0
// where a single read would not, so that its caller takes that read's own way).
u32 cdrom_dma_read_words(u32* out, u32 most);
int cdrom_dma_sector_word_count();

// ---- Queries -----------------------------------------------------------------------------------------
int cdrom_get_setloc_lba();      // -1 before the first Setloc
int cdrom_get_delivered_lba();   // the last sector read, -1 after reset
int cdrom_data_read_active();    // a read runs and no XA stream
int cdrom_fmv_stream_pending();  // an XA stream, or a read with mode bits 6, 5 or 3
int cdrom_xa_stream_active();

// The host's debug action: opens the lid for two seconds and closes it again.
void debug_force_cd_reinsert();

// ---- Speed ------------------------------------------------------------------------------------------
// Divisor 1 = console timing, N > 1 = timings divided by N, 0 = instant (a sector budget per frame).
void cdrom_set_game_speed(int divisor);  // applied by cdrom_notify_game_started
int cdrom_notify_game_started();         // returns the divisor now in force
void cdrom_set_speed(int divisor);       // at once
void cdrom_set_instant_rate(int sectors_per_frame);  // clamped to 1-4096
int cdrom_get_instant_rate();
void cdrom_register_warm_route(int arm_lba, const i32* lbas, u32 count, int sectors_per_frame);
void cdrom_warm_route_set_enabled(int enabled);
// JSON members without braces; returns the formatted length (the size for no buffer).
int cdrom_warm_route_stats_json(char* buffer, int size);
void cdrom_accelerate_after_savestate();
void cdrom_savestate_boost_vblank();
int cdrom_savestate_cd_wait_active();
int cdrom_savestate_boost_vblanks_remaining();
int cdrom_load_in_progress();
void cdrom_resync_deadlines_after_restore();
// The drive as the run layer's load acceleration asks it (cdrom_load_in_progress and
// cdrom_cycles_to_irq): starts filled with them; a rig that stands in for the drive fills
// its own.
struct CdromEntries {
    int (*load_in_progress)();
    u32 (*cycles_to_irq)(u32 interrupt_mask);
};
extern CdromEntries g_cdrom_entries;

// ---- Snapshot section (id 11 in the machine state container) ----------------------------------------
class SnapshotCodec;
inline constexpr u32 kCdromSnapshotBytes = 4931;
bool cdrom_snapshot_section(SnapshotCodec& io);
u32 cdrom_snapshot_bytes();
void cdrom_snapshot_write(u8* out);  // kCdromSnapshotBytes; nothing for null
// 1 on success; 0 (nothing changed) for a wrong size or a body whose counts, positions or
// flags are out of range.
int cdrom_snapshot_read(const u8* data, u32 size);
