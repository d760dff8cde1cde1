// The native overlay loader: the tier of the RAM-code dispatcher that runs guest code the
// game placed in RAM as native functions from overlay libraries (overlay_abi.h).
//
// At start-up it indexes the cache (root/<game id>/{gcc,tcc}/linux-x64/<codegen tag>/)
// and its .ranges manifests without mapping anything. When the dispatcher is about to run
// guest code with no trusted static translation, the loader finds a native candidate for
// the pc (by exact entry, or by a range holding the pc), proves from page write counters
// or a CRC-32 of its ranges that RAM still holds the bytes it was compiled from, and calls
// it; otherwise it maps the best library the cache has for the pc, or leaves the code to
// the interpreter. Candidates whose code is written while they run are blacklisted for
// good; with shadow comparison on, a candidate runs natively only after 32 runs that match
// the interpreter exactly, and one that differs once never runs natively again.
//
// Libraries are also handed over while the game runs, in two phases: prepared (mapped) on
// the compiler's publish thread, registered on the guest thread.
//
// Everything runs on the guest thread unless a function says otherwise.
#pragma once

#include <cstddef>

#include "runtime/platform/psx_types.h"

struct CPUState;
struct OverlayServices;

// ---- Start-up ----
// Called once by the start-up worker before the machine starts: checks (creating when
// missing) the private cache root, fills the services table, scans the cache, loads the
// BIOS-resident shards, starts the warm-up and reads the PSX_OVERLAY_* switches. 1 when
// the loader is active afterwards; a root or game id it cannot use leaves it inactive
// (every dispatch then answers 0) with the reason in overlay_loader_last_msg.
int overlay_loader_init(const char* cache_root, const char* game_id, u32 config_hash);
// Back to the state before overlay_loader_init: every table emptied, every library
// released (waits for the warm-up thread). For a machine that starts again, and tests.
void overlay_loader_reset();
// What overlay_loader_active answers, as a flag the interpreter's hot paths read inline. The
// loader's own state flag is this very object, so the two can never disagree.
extern bool g_overlay_loader_on;
inline int overlay_loader_active()
{
    return g_overlay_loader_on ? 1 : 0;
}
const OverlayServices* overlay_loader_services();
// "linux-x64".
const char* overlay_loader_arch_abi();

// ---- Services of the table that are the loader's own ----
// Slot 0: a guest call from native code, noted for the execution probes.
void overlay_dispatch_call_probed(CPUState* ctx, u32 target, u32 return_pc);
// Slot 16: the library refuses the current native call; the dispatcher then counts it as
// interpreted and the interpreter runs the code from the dispatched pc.
void psx_native_bad_entry(CPUState* ctx, u32 owner, u32 pc);

// ---- The dispatcher's tier ----
// 1 when the code at pc ran natively (or under a shadow comparison): the pc slot holds the
// next guest pc. 0: the caller interprets it.
int overlay_loader_dispatch(CPUState* ctx, u32 pc);
// Cheap pre-test: the loader is active and a manifest or candidate names this word.
int overlay_loader_is_candidate(u32 physical);
// A call from interpreted code (a call unit: no interrupt checks inside it). 1 when it ran
// natively.
int overlay_loader_call_native(CPUState* ctx, u32 target);
int overlay_loader_call_unit_depth();
int overlay_unit_defer_enabled();

// ---- Fingerprints of guest calls (PSX_OVERLAY_FP_LOG) ----
struct OverlayRegSnapshot {
    u32 gpr[32];
    u32 hi;
    u32 lo;
};
int overlay_fp_enabled();
void overlay_regs_snap(const CPUState* ctx, OverlayRegSnapshot* out);
// Records one call; returns the CRC of the registers after it.
u32 overlay_fp_log(u32 pc, const OverlayRegSnapshot* before, const CPUState* ctx, int native);
u32 overlay_regs_crc(const OverlayRegSnapshot* snapshot);
// Writes the last min(calls, 65536) records, oldest first, as a JSON array; the number of
// records, or -1 when the file cannot be written.
int overlay_loader_write_fp_file(const char* path);

// ---- Native execution and the block list ----
int overlay_loader_set_native_exec(int on);
int overlay_loader_get_native_exec();
int overlay_loader_native_block_add(u32 address);  // the count, -1 when full
void overlay_loader_native_block_clear();
int overlay_loader_native_block_list(u32* out, int capacity);
u64 overlay_loader_native_block_hits();
u32 overlay_loader_native_inprogress();
u32 overlay_loader_get_inprogress();

// ---- Shadow comparison ----
int overlay_loader_set_diff_mode(int on);
// The diff address (0: every candidate); the low 29 bits are kept.
void overlay_loader_set_diff_addr(u32 address);
void overlay_loader_get_shadow_summary(u64* comparisons, u64* divergences, u32* captured_addr);

// ---- Interrupt checks of native code (services slots 1 and 2) ----
void overlay_ci_wrapper(CPUState* ctx);
void overlay_ci_at_wrapper(CPUState* ctx, u32 pc);
void overlay_loader_set_irq_suppress(int on, u32 rate_limit);
void overlay_loader_get_irq_suppress(int* on, u32* rate_limit, u64* suppressed);
void overlay_loader_get_ci_skip_diag(u64* unit, u64* suppressed, u64* nothing_pending, u64* masked, u64* no_delivery,
                                     u64* entered);

// ---- Libraries published while the game runs ----
struct PreparedLibrary;
// On the publish thread: checks the path (inside the cache root, a library name, the trust
// rules) and maps it. Null when refused.
PreparedLibrary* overlay_loader_prepare_published(const char* path);
// On the guest thread: registers it (the result of the load) or releases it (0). The record
// is freed in every case.
int overlay_loader_commit_published(PreparedLibrary* prepared);
void overlay_loader_discard_prepared(PreparedLibrary* prepared);

// ---- The cache ----
// Accepts the library names "XXXXXXXX_YYYYYYYY.so" and "XXXXXXXX_YYYYYYYY_ZZZZZZZZ.so" (hex
// digits in either case): 1 with the region base (first) and the name tag (second).
int psx_overlay_cache_name_parse(const char* name, u32* first, u32* second);

// ---- Control ----
void overlay_loader_rescan();
void overlay_loader_clear_lazy_miss();
void overlay_loader_set_load_freeze(int frozen);
int overlay_loader_load_frozen();
void overlay_loader_check_cache();

// ---- Status and counters (any output may be null) ----
void overlay_loader_get_status(int* active, int* valid_count, int* checked_count, char* root, size_t root_capacity,
                               char* game_id, size_t game_id_capacity, u32* checked, int checked_capacity,
                               int* listed, u32* last_crc, int* file_found);
const char* overlay_loader_last_msg();
void overlay_loader_bad_entry_stats(u32* owner, u32* pc, u64* count);
void overlay_loader_get_counters(int* libraries, u32* invalidations, u32* no_manifest, u64* native_dispatches,
                                 u64* interpreted_dispatches, u64* stale_blocks, u32* last_store_pc,
                                 u32* last_write_address, u32* last_write_size, int* libraries_again,
                                 u32* revalidations);
void overlay_loader_get_reload_debug(int* valid_count, u32* blacklistings, int* candidates, int* libraries,
                                     u32* last_crc, u32* rehashes, u32* rehash_misses, u32* last_crc_again);
// The hottest native entry since the last call (PSX_RUNTIME_PERF_DIAG); 0 when off.
int overlay_loader_take_hot_native(u32* entry, u64* count);
int overlay_loader_registered_count();
u64 overlay_loader_gen_fastpath();
int overlay_loader_range_link_count();
int overlay_loader_range_index_overflow();
int overlay_loader_lazy_manifest_count();
int overlay_loader_lazy_manifest_overflow();
u64 overlay_loader_candidate_overflow();
u32 overlay_loader_pair_aliases();
void overlay_loader_get_load_timing(u64* total_us, u64* max_us, u64* last_us);
// Warm-up jobs not finished yet, and libraries the warm-up mapped.
void overlay_loader_get_warm_counts(int* pending, int* loaded);
// 1 when a cache entry with both numbers is complete and all of its code matches RAM.
int overlay_loader_has_cached_crc(u32 region, u32 name_tag);
// The candidate probe for one pc.
void overlay_loader_cps_probe_set(u32 pc);
void overlay_loader_cps_probe_get(u32* pc, u32* count, u32* found_entry, i32* candidate, i32* ranges, i32* match,
                                  i32* outcome, i32* in_range);

// ---- JSON dumps into a caller's buffer; each returns the length written ----
int overlay_loader_dump_shadow(char* text, size_t capacity);
int overlay_loader_dump_shadow_detail(char* text, size_t capacity);
int overlay_loader_dump_native_ring(char* text, size_t capacity);
int overlay_loader_dump_candidates(char* text, size_t capacity);
int overlay_loader_dump_candidates_at(u32 address, char* text, size_t capacity);
int overlay_loader_dump_lazy_at(u32 pc, char* text, size_t capacity);

// ---- Called by the bus, the code pages and the interrupt check ----
// overlay_loader_active_write_check, overlay_loader_note_code_write,
// overlay_loader_resync_validation_after_restore, overlay_loader_shadow_escape_fixup,
// overlay_loader_shadow_native_thread_switch_bail and
// overlay_loader_shadow_scheduler_escape_fixup through the machine's and the run layer's
// hooks (machine_hooks.h, core_hooks.h); g_overlay_flush_pending_cycles and g_call_unit_depth are
// declared in runtime/machine/machine_state.h.
