// What the native overlay loader's modules share among themselves (never included outside
// runtime/guest_code/overlay_*.cpp): the candidate table and its indexes, the cache index
// with the lazy manifest index, the loaded libraries, the shadow comparison's state the
// dispatcher consults, and the interrupt-check settings the comparison overrides.
//
// Everything here runs on the guest thread (or on the start-up worker during init), except
// the warm-up slots, which the warm-up thread shares through atomics.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "runtime/platform/psx_types.h"
#include "runtime/guest_code/overlay_abi.h"
#include "runtime/guest_code/overlay_loader.h"
#include "runtime/guest_code/overlay_manifest.h"

struct CPUState;


namespace overlay_detail {

inline constexpr u32 kRamPages = kRamSize >> kPageShift;

inline constexpr int kCandCap = 32768;
inline constexpr int kEntryIndexSlots = 65536;
inline constexpr int kRangeLinkCap = 262144;
inline constexpr int kRangePcSlots = 16384;
inline constexpr int kLazyMissSlots = 16384;
inline constexpr int kActiveCap = 64;
inline constexpr int kNativeBlockCap = 64;
inline constexpr int kOwnerCap = 4096;
inline constexpr int kLoadedPathCap = 4096;
inline constexpr size_t kPathMax = 767;
inline constexpr int kLoadedPairCap = 4096;
inline constexpr int kCacheIdxCap = 4096;
inline constexpr int kMaxLoadedDlls = 4096;
inline constexpr int kLazyCap = 65536;
inline constexpr int kLazyLinkCap = 524288;
inline constexpr int kCheckedCap = 256;
inline constexpr int kNativeRingEntries = 16384;
inline constexpr int kHotBuckets = 256;
inline constexpr int kDiffPassesToTrust = 32;
inline constexpr size_t kRootMax = 511;
inline constexpr size_t kGameIdMax = 63;

inline u32 hash_slot(u32 value)
{
    return value * 0x9E3779B1u;
}

// Per 4 KiB page of the 2 MiB of RAM, the list of the items (candidates, lazy manifest
// entries) whose code ranges touch it; an item is linked at most once per page, and the
// links run out at kCap.
template <int kCap>
struct PageLinks {
    struct Link {
        i32 item;
        i32 next;
    };
    i32 head[kRamPages];
    i32 tail[kRamPages];
    Link links[kCap];
    int count = 0;
    bool overflow = false;

    void clear()
    {
        for (u32 p = 0; p < kRamPages; ++p)
            head[p] = tail[p] = -1;
        count = 0;
        overflow = false;
    }
    // Links the item into every page the range [start, start + length) touches (the last
    // page capped at the end of RAM); false once the links ran out.
    bool link(i32 item, u32 start, u32 length)
    {
        if (start >= kRamSize || length == 0)
            return true;
        const u32 first = start >> kPageShift;
        u32 last = (start + length - 1) >> kPageShift;
        last = last > kRamPages - 1 ? kRamPages - 1 : last;
        for (u32 page = first; page <= last; ++page) {
            const i32 t = tail[page];
            if (t >= 0 && links[t].item == item)
                continue;  // already linked into this page
            if (count >= kCap) {
                overflow = true;
                return false;
            }
            const int l = count++;
            links[l] = Link{item, -1};
            if (t >= 0)
                links[t].next = l;
            else
                head[page] = l;
            tail[page] = l;
        }
        return true;
    }
};

// ---- Loader messages ----
// The loader's last message (256 bytes, C formatting, cut when longer; never printed).
void loader_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
const char* last_msg();
void bad_entry_reset();

// ---- Libraries ----
void fill_services_table();
// Maps a library under the trust rules; null with the reason in *why.
void* map_library(const std::string& path, std::string* why);
// load_one_dll: >0 candidates registered, 0 rejected or nothing registered, -1 a duplicate
// of a pair already loaded. module: a library a prepared publication already mapped.
int load_one_dll(const std::string& path, void* module);
bool path_is_loaded(const std::string& path);
int loaded_path_count();
void libraries_reset();

// ---- Candidates ----
enum : i32 { kCandValid = 0, kCandStale = 1, kCandBlacklisted = 2 };

struct OverlayCandidate {
    u32 entry;  // physical
    OverlayEntryFn host_fn;
    u32 range_start[kManifestMaxRanges];  // physical
    u32 range_len[kManifestMaxRanges];
    i32 nranges;
    u32 crc;
    i32 val_gen;
    i32 state;
    i32 dll;
    u8 kind;
    i32 next_same_entry;
    u32 diff_passes;
    u32 device_touch;
};

// Registers the exports of a mapped library (step 17 of a load); returns the candidates
// registered and adds the dropped ones to *dropped.
int register_library_candidates(void* module, const std::vector<std::string>& exports, const ManifestEntry* entries,
                                int count, int owner, u8 kind, u64* dropped);
// First candidate of a physical entry, -1 when none.
int entry_index_first(u32 physical);
// Calls a candidate's function as every native call does: the outer library's cycles
// flushed first, this library's flush hook and the native phase set around it.
void call_host_fn(const OverlayCandidate& c, CPUState* ctx);
bool range_contains(const OverlayCandidate& c, u32 physical);
// The innermost native call in progress (-1 when none).
int active_innermost();
void candidates_reset();
void advance_loader_generation();
// After an escape out of native frames: the calls made since the delivery frame of
// `epoch` was armed (all of them when all is set) are gone.
void active_trim_after_escape(u64 epoch, bool all);
u32 cand_pagegen_sum(const OverlayCandidate& c);

// ---- Cache index and lazy manifest index ----
struct ImageWarmSlot {
    std::atomic<i32> state{0};  // 0 idle, 1 queued, 2 mapped, 3 cancelled, -1 failed
    std::atomic<void*> module{nullptr};
};

struct CacheIndexEntry {
    u32 region = 0;
    u32 name_tag = 0;
    u64 mtime = 0;
    i32 funcs = 0;
    i32 indexed = 0;
    u8 kind = 0;
    u8 has_manifest = 0;
    u8 load_failed = 0;
    i32 bios_resident = 0;
    i32 suppressed = 0;
    std::string path;
    std::shared_ptr<ImageWarmSlot> warm = std::make_shared<ImageWarmSlot>();
};
int cache_index_find(const std::string& path);
void scan_cache_dir();
int load_bios_resident_shards();
int try_load_region(u32 physical_pc);
int cache_entry_suppress_for_shortfall(int index, int needed);
bool lazy_has_exact_entry(u32 physical);
void exact_entry_bit_set(u32 physical);
u32 recover_region(u32 physical_pc);
void cache_reset();
void warm_seed_boot_text();
void warm_wait_idle();

// ---- Shadow comparison and diagnostics rings ----
int cand_selected_for_diff(int candidate);
void run_shadow_diff(CPUState* ctx, int candidate, u32 pc);
// One native call: its ring slot (returned later with native_ring_returned).
u32 native_ring_begin(u32 address, u32 crc);
void native_ring_returned(u32 slot);
void shadow_reset();

// ---- Interrupt checks of native code ----
struct IrqSettings {
    bool suppress = false;
    u32 rate_limit = 0;
    u64 calls = 0;
    u64 suppressed = 0;
    bool no_cdrom = false;
    bool defer_cdrom = false;
    bool post_pump = false;
    u32 budget = 0;
    u64 last_check_cycle = ~0ull;
};
void overlay_post_dispatch_irq_pump(CPUState* ctx);
// The call units a long jump left (see active_trim_after_escape).
void units_trim_after_escape(u64 epoch, bool all);

// ---- The loader's shared state ----
// What several of the loader's modules read and write, in one record: g_loader, defined in
// overlay_loader.cpp, its members grouped by the module that keeps them. State that only
// one module uses stays file-local in that module. The large tables have no initialisers, so
// the record stays in zero-filled storage instead of adding megabytes of data to the program.
struct LoaderState {
    // Start-up and control (overlay_loader.cpp).
    bool& active = g_overlay_loader_on;  // the flag overlay_loader_active reads
    bool load_frozen = false;
    std::string canonical_root;          // the trusted, canonical form every load checks
    std::atomic<bool> canonical_root_ready{false};
    std::string game_id;
    u32 config_hash = 0;
    IrqSettings irq;

    // Libraries (overlay_library.cpp, overlay_services.cpp).
    OverlayServices callbacks{};
    OverlayFlushFn dll_flush[kOwnerCap];
    int ndlls = 0;
    u64 candidate_overflow = 0;  // candidates dropped for want of slots
    u32 no_manifest_exports = 0;
    i32 native_bad_entry = 0;

    // Candidates (overlay_candidates.cpp).
    OverlayCandidate cand[kCandCap];
    int cand_n = 0;
    int valid_count = 0;
    bool native_exec = true;
    u64 native_calls_total = 0;
    u64 would_run_native = 0;
    u64 diff_gated = 0;
    u32 last_crc = 0;
    u32 blacklistings = 0;

    // Cache index and lazy manifest index (overlay_cache.cpp).
    std::vector<CacheIndexEntry> cache_idx;
    bool warm_enabled = true;
    int checked_n = 0;
    u32 checked[kCheckedCap];
    bool file_found = false;
    std::atomic<i64> warm_start_ns{0};

    // Shadow comparison (overlay_shadow.cpp).
    bool diff_mode = false;
    u32 diff_addr = 0;
    bool in_shadow = false;
    int shadow_cand = -1;
};
extern LoaderState g_loader;

// ---- What the machine core calls (through the hooks record the loader installs) ----
// The code pages reach the loader through the machine's hooks (machine_hooks.h), the
// interrupt check and the scheduler through the run layer's (core_hooks.h), which
// overlay_loader_init fills with these.
void note_code_write_impl();
void active_write_check_impl(u32 address, u32 size);
void resync_validation_impl();
void escape_fixup_impl(u64 epoch);
int thread_switch_bail_impl();
void scheduler_escape_fixup_impl();

// ---- JSON into a caller's buffer: as much as fits, never past the end ----
class JsonOut {
public:
    JsonOut(char* text, size_t capacity) : text_(text), capacity_(text != nullptr ? capacity : 0)
    {
        if (capacity_ > 0)
            text_[0] = '\0';
    }
    void add(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // More than `margin` characters remain.
    bool room(size_t margin) const { return capacity_ > length_ && capacity_ - length_ > margin; }
    int length() const { return static_cast<int>(length_); }

private:
    char* text_;
    size_t capacity_;
    size_t length_ = 0;
};

} // namespace overlay_detail
