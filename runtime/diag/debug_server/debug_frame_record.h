// The debug server's per-frame recorder (frame history, display copies, fingerprints), FMV
// quiet, the JSON writers for an event-control-block snapshot and a memory-card
// transaction, and the server's PNG output.
//
// The recorder advances the debug frame counter itself, so it is meant for a frame hook
// that does not already advance it; the host frame does, and so it does not call it.
#pragma once

#include <cstddef>
#include <string>

#include "runtime/platform/psx_types.h"

// ---- Frame history: the record and its ring are in debug_history.h ----
#include "runtime/diag/debug_server/debug_history.h"

// ---- Display ring (64 slots; slot = frame number & 63) ----
inline constexpr u32 kDisplayRingSlots = 64;
inline constexpr u32 kDisplayMaxW = 640;
inline constexpr u32 kDisplayMaxH = 256;
struct DisplayRingSlot {
    u32 frame;
    u16 width, height;
    u8 depth24;
    u8 valid;
    u16* display;  // width x height pixels, row after row (at most 640 x 256)
    u16* vram;     // the whole 1024 x 512 VRAM
};

// ---- Fingerprint ring (32,768 records) ----
inline constexpr u32 kFingerprintRecords = 32768;
inline constexpr u64 kFingerprintHashSeed = 0x14650FB0739D0383ull;
struct FingerprintRecord {
    u32 frame;
    u64 write_hash, pc_hash, write_count, io_hash, io_count, stack_hash, stack_count;
    u64 cycles;
};

// Server start: the frame history and fingerprint rings are allocated (once) and the
// recorder's counters start from 0.
void debug_frame_record_start();
// Records one frame: nothing without the rings or a registered CPU; only counting while
// FMV quiet is on.
void debug_server_record_frame();
// The record of `frame`, or null when the ring does not hold it.
const FrameHistoryRecord* debug_frame_history_get(u64 frame);
const DisplayRingSlot* debug_display_ring_slot(u32 slot);
u64 debug_fingerprint_total();
// Record i of the ring (0..32,767), null before the ring exists.
const FingerprintRecord* debug_fingerprint_at(u32 index);
// Memory snapshot slot 0-3: 128 bytes read at addr into each recorded frame while active.
void debug_frame_snapshot_set(int slot, bool active, u32 addr);
// Slot 0-3 as set; false for another slot.
bool debug_frame_snapshot_get(int slot, bool* active, u32* addr);

// A function entered, as translated code notes it itself (g_psx_last_fn_entry).
void debug_server_log_call_entry_fn(u32 pc);

// ---- FMV quiet ----
// Quiet is permitted unless PSX_DEBUG_FMV_QUIET begins with "0" (read once); the new flag.
int debug_server_set_fmv_quiet(int on);
int debug_server_fmv_quiet();

// ---- JSON writers ----
// One event-control-block snapshot as taken by the event commands.
struct EvcbSnapshotEntry {
    u32 cls, status, spec, mode, fhandler;
};
struct EvcbSnapshot {
    u64 seq;
    u64 fn_entry_seq;
    bool exit;  // tag "exit", else "entry"
    u32 evcb_base;
    u32 evcb_total_bytes;
    u32 entry_count;
    u32 a0, a1, v0;
    u32 counter_7514;
    u32 flag_755a, flag_75c0;
    u32 frame;
    const EvcbSnapshotEntry* entries;  // entry_count of them
};
void emit_evcb_snapshot_json(std::string& out, const EvcbSnapshot& snapshot);

// One memory-card transaction as the card commands record it.
struct CardTxn {
    u32 txn_seq;
    u32 slot;
    u8 cmd;
    u16 sector;
    u32 bytes;
    u32 acks;
    u32 start_byte_seq, end_byte_seq;
    u32 start_func, end_func;
    u32 end_reason;  // 0 open, 1 success, 2-6 the abort kinds
    u32 terminal_state;
    u8 tx[256];
    u8 rx[256];
};
const char* card_txn_end_reason_name(u32 reason);
void emit_card_txn_json(std::string& out, const CardTxn& txn, bool live);

// ---- PNG output ----
// Writes width x height RGB pixels as a PNG named `name` in the output folder (the
// program's one PNG writer); false for a name that is not a plain file name or when the
// write fails. path: where it went.
bool debug_server_write_png(const char* name, const u8* rgb, u32 width, u32 height, std::string* path);
