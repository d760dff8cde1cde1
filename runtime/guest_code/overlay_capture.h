// Overlay capture: the evidence the overlay generator turns into native libraries. Guest
// RAM is snapshotted together with the entry and executed-pc bitmaps the dispatcher and the
// interpreter keep, and written as a JSON array of code windows:
//   - autocapture: a tick once per host frame samples how much has been interpreted and,
//     when there is enough, copies RAM, writes it on a worker thread and asks the code
//     provider to compile it;
//   - preservation: before a CD-ROM DMA block overwrites RAM holding interpreted code, that
//     code is snapshotted and written by a second worker thread;
//   - shutdown or a manual request: one snapshot written on the calling thread;
//   - every CD-ROM DMA block written after the game has started is kept by address.
// Each snapshot replaces the latest capture file atomically, is kept in a content-addressed
// history folder beside it ("<capture>.d") and, with the durable history on, recorded in
// the append-only "overlay_captures.addendum.jsonl". The history folder and the addendum
// are capped, so a long session cannot fill the disk.
//
// Configuration may come from any thread before the machine runs; the tick, the DMA hooks
// and the final write run on the guest thread.
#pragma once

#include "runtime/platform/psx_types.h"

// ---- Configuration ----
// 1, or 0 when the path is longer than 767 bytes (the old path stays). Null or empty:
// "overlay_captures.json". Starts the preserve writer.
int overlay_capture_set_path(const char* path);
// "<dir>/overlay_captures.json" ("." when null); 0 when that would be too long.
int overlay_capture_set_out_dir(const char* dir);
int overlay_capture_init(const char* dir);
void overlay_capture_set_enabled(int on);
void overlay_capture_configure_history(int on, const char* persist_dir, const char* game_id);
void overlay_autocapture_set_enabled(int on);

// ---- Run-time hooks ----
void overlay_capture_before_dma(u32 address, u32 length);
void overlay_capture_on_dma(u32 address, u32 length, const u8* bytes);
void overlay_autocapture_tick();
void overlay_capture_write_json();

// ---- Shutdown (in this order) ----
void overlay_autocapture_shutdown();
void overlay_capture_wait_pending();
// Back to the state of a fresh process: threads joined, every snapshot and DMA block
// freed, the default path, everything off. For a machine that starts again, and tests.
void overlay_capture_reset();

// ---- Queries (every output may be null) ----
int overlay_capture_count();
void overlay_autocapture_get_status(int* enabled, u32* triggers, u64* last_delta);
u64 overlay_autocapture_last_insns_delta();
void overlay_autocapture_get_futility(u32* backoff, u32* futile);
const char* overlay_autocapture_gate_name();
u64 overlay_autocapture_ms_since_sample();
void overlay_autocapture_get_gates(int* capture_active, int* writer_state, int* job_present, u32* job_attempts,
                                   u64* provider_signature, u32* provider_attempts);
u32 overlay_capture_get_region_crc(u32 address, u32 size);

// ---- For the tests and the debug server ----
// The capture path in use.
const char* overlay_capture_path();
// The latest committed sequence number and the history counters.
u64 overlay_capture_latest_commit_seq();
void overlay_capture_history_counters(u32* sequence, u64* last_signature);
