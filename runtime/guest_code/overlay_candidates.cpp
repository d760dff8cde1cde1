// Native candidates: every guest function a loaded overlay library provides, with the
// guest ranges it was compiled from, their CRC and its validation state; the indexes that
// find the candidate for a pc (by exact entry, or by a range holding the pc); and the
// dispatch that runs one natively once RAM is proven to hold its bytes.
//
// A candidate is valid while RAM held its bytes at its last check, stale when it did not,
// blacklisted for good once its code was written while it ran. The page write counters
// of its ranges date every check, so a candidate whose pages were not written costs a sum
// of counters and no CRC.
#include <cstring>
#include <unordered_map>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_state.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/overlay_loader.h"
#include "runtime/guest_code/overlay_loader_internal.h"
#include "runtime/guest_code/overlay_posix.h"
#include "runtime/platform/hex_text.h"
#include "runtime/platform/host_env.h"
#include "runtime/machine/machine_hooks.h"

namespace overlay_detail {

namespace {

// Slot of an open-addressed table. first is the head of a chain through next_same_entry, since
// several libraries may provide the same function.
struct IndexSlot {
    u32 entry;  // physical; 0 = empty
    i32 first;
};
// Remembers the last range lookup of a pc. A newly registered candidate advances the generation
// and so voids the slot, because the newcomer might be the better answer.
struct PcCacheSlot {
    u32 pc;
    u32 generation;
    i32 result;
};
// A remembered failure to find native code. It counts only while all three generations are
// unchanged; a code write or a change in the loader makes the next dispatch search again.
struct MissSlot {
    u32 pc;
    u32 code_gen;
    u32 watched_gen;
    u32 loader_gen;
};
struct ActiveFrame {
    i32 candidate;
    u64 epoch;  // the exception delivery epoch when the call began
};
// Buckets are shared by hash and hold one entry at a time.
struct HotBucket {
    u32 entry;
    u64 count;
};
// Follows one pc through the range lookup. candidate is -2 until the first lookup and -1 when
// nothing was found. outcome is 0 not found, 1 failed the second check, 2 run natively, 3 touches
// a device, 4 native execution off or blocked, 5 held back by the comparison mode, and -1 not
// decided yet.
struct Probe {
    u32 pc = 0;
    u32 count = 0;
    u32 found_entry = 0;
    i32 candidate = -2;
    i32 ranges = -1;
    i32 match = -1;
    i32 outcome = -1;
    i32 in_range = 0;
    bool armed = false;
};

IndexSlot s_idx[kEntryIndexSlots];
PageLinks<kRangeLinkCap> s_range_index;
PcCacheSlot s_range_pc_cache[kRangePcSlots];
// Starts at 1 and skips 0 when it wraps, as 0 is what emptied cache slots carry.
u32 s_range_candidate_generation = 1;
MissSlot s_lazy_miss_cache[kLazyMissSlots];
u32 s_lazy_watched_code_gen = 1;
u32 s_lazy_loader_gen = 1;
ActiveFrame s_active_stack[kActiveCap];
int s_active_depth = 0;  // every call in progress; the first kActiveCap are recorded
u32 s_native_block[kNativeBlockCap];
int s_native_block_n = 0;
u64 s_native_block_hits = 0;
// Entry of the innermost native function in progress, 0 when there is none.
u32 s_inprogress = 0;
// -1 means the environment has not been read yet.
i32 s_hot_enabled = -1;
HotBucket s_hot[kHotBuckets];
Probe s_probe;

// Counters.
u64 s_native_dispatches = 0;
u64 s_interp_dispatches = 0;
u64 s_gen_fastpath = 0;
u64 s_stale_blocks = 0;
u32 s_rehashes = 0;
u32 s_rehash_misses = 0;
u32 s_revalidations = 0;
u32 s_invalidations = 0;
u32 s_bl_write_addr = 0;
u32 s_bl_write_size = 0;
u32 s_bl_store_pc = 0;

// Zeroed slots can't match, since the watched and loader generations are kept from being 0.
void clear_miss_cache()
{
    std::memset(s_lazy_miss_cache, 0, sizeof s_lazy_miss_cache);
}

void clear_range_index()
{
    s_range_index.clear();
    for (PcCacheSlot& s : s_range_pc_cache)
        s = PcCacheSlot{0, 0, -1};
}

bool hot_counting()
{
    if (s_hot_enabled < 0)
        s_hot_enabled = host_env_flag("PSX_RUNTIME_PERF_DIAG") ? 1 : 0;
    return s_hot_enabled != 0;
}

u32 crc_of(const OverlayCandidate& c)
{
    return overlay_code_crc(c.range_start, c.range_len, c.nranges);
}

// The computed CRC is handed back on a mismatch too, for the diagnostics.
bool bytes_match(const OverlayCandidate& c, u32* crc_out)
{
    const u32 crc = crc_of(c);
    *crc_out = crc;
    return crc == c.crc && ranges_delay_slots_hashed(c.range_start, c.range_len, c.nranges);
}

void lower_valid_count()
{
    if (g_loader.valid_count > 0)
        --g_loader.valid_count;
}

// The common core of every check; exact: count a revalidation on the exact path.
bool validate(int i, bool exact)
{
    // Settles the state from the cheapest evidence first: blacklisted is final, an unchanged
    // counter sum repeats the last answer, and a CRC is computed only after a write to one of the
    // pages.
    OverlayCandidate& c = g_loader.cand[i];
    if (c.state == kCandBlacklisted)
        return false;
    const i32 sum = static_cast<i32>(cand_pagegen_sum(c));
    if (c.state == kCandValid && sum == c.val_gen) {
        ++s_gen_fastpath;
        return true;
    }
    if (c.state == kCandStale && sum == c.val_gen)
        return false;
    u32 crc;
    const bool match = bytes_match(c, &crc);
    ++s_rehashes;
    g_loader.last_crc = crc;
    // Stored for a mismatch as well, which lets the stale shortcut above answer until the pages
    // are written again.
    c.val_gen = sum;
    if (match) {
        // valid_count moves on a change of state only, so a rehash that confirms a valid candidate
        // leaves it alone.
        if (c.state != kCandValid) {
            ++g_loader.valid_count;
            if (exact)
                ++s_revalidations;
        }
        c.state = kCandValid;
        return true;
    }
    ++s_rehash_misses;
    if (c.state == kCandValid) {
        ++s_invalidations;
        lower_valid_count();
    }
    c.state = kCandStale;
    ++s_stale_blocks;
    return false;
}

// The second check of a candidate found by range: the core without the stale shortcut; a
// mismatch leaves the state as it was.
bool recheck(int i)
{
    OverlayCandidate& c = g_loader.cand[i];
    if (c.state == kCandBlacklisted)
        return false;
    // Usually ends at the comparison below, because overlay_find_by_range has just validated this
    // candidate and stored the same sum.
    const i32 sum = static_cast<i32>(cand_pagegen_sum(c));
    if (c.state == kCandValid && sum == c.val_gen)
        return true;
    u32 crc;
    if (!bytes_match(c, &crc))
        return false;
    if (c.state != kCandValid)
        ++g_loader.valid_count;
    c.state = kCandValid;
    c.val_gen = sum;
    return true;
}

u32 lowest_range_start(const OverlayCandidate& c)
{
    u32 lowest = 0xFFFFFFFFu;
    for (int r = 0; r < c.nranges; ++r)
        lowest = c.range_start[r] < lowest ? c.range_start[r] : lowest;
    return lowest;
}

// Also asks that the entry be the lowest address of the function, so one with code placed below
// its entry isn't resumed by range. validate comes last because it may compute a CRC and change
// the state.
bool range_candidate_matches(int i, u32 p)
{
    const OverlayCandidate& c = g_loader.cand[i];
    if (c.state == kCandBlacklisted || c.nranges <= 0 || !range_contains(c, p) || c.entry != lowest_range_start(c))
        return false;
    return validate(i, false);
}

// Prefers the higher kind, then the later registration.
bool better(int a, int b)
{
    if (b < 0)
        return true;
    if (g_loader.cand[a].kind != g_loader.cand[b].kind)
        return g_loader.cand[a].kind > g_loader.cand[b].kind;
    return a > b;
}

// Finds a function to resume in its middle. Every candidate considered is validated before it is
// ranked, so the result held its bytes in RAM at this lookup.
int overlay_find_by_range(u32 p)
{
    if (!g_loader.active || p >= kRamSize)
        return -1;
    const bool probing = s_probe.armed && s_probe.pc == p;
    PcCacheSlot& slot = s_range_pc_cache[hash_slot(p) & (kRangePcSlots - 1)];
    int best = -1;
    // A remembered hit is validated again, because RAM may have changed without any new
    // registration. A remembered -1 isn't used for the same reason, and leads to a full search.
    if (slot.pc == p && slot.generation == s_range_candidate_generation && slot.result >= 0 &&
        range_candidate_matches(slot.result, p)) {
        best = slot.result;
    } else {
        auto consider = [&](int i) {
            if (range_candidate_matches(i, p) && better(i, best))
                best = i;
        };
        // With an incomplete page index a chain could miss the right function, so all candidates
        // are tried instead.
        if (s_range_index.overflow) {
            for (int i = 0; i < g_loader.cand_n; ++i)
                consider(i);
        } else {
            for (int l = s_range_index.head[p >> kPageShift]; l >= 0; l = s_range_index.links[l].next)
                consider(s_range_index.links[l].item);
        }
        slot = PcCacheSlot{p, s_range_candidate_generation, best};
    }
    if (probing) {
        ++s_probe.count;
        s_probe.candidate = best;
        s_probe.in_range = 0;
        // Counts the functions covering the pc whether or not their bytes match, which tells
        // missing coverage from stale code.
        for (int i = 0; i < g_loader.cand_n; ++i) {
            if (g_loader.cand[i].state != kCandBlacklisted && range_contains(g_loader.cand[i], p))
                ++s_probe.in_range;
        }
        s_probe.found_entry = best >= 0 ? g_loader.cand[best].entry : 0;
        s_probe.ranges = best >= 0 ? g_loader.cand[best].nranges : -1;
        s_probe.match = best >= 0 ? (g_loader.cand[best].state == kCandValid ? 1 : 0) : -1;
        s_probe.outcome = best >= 0 ? -1 : 0;
    }
    return best;
}

void probe_outcome(u32 p, i32 outcome)
{
    if (s_probe.armed && s_probe.pc == p)
        s_probe.outcome = outcome;
}

bool block_listed(u32 address)
{
    for (int i = 0; i < s_native_block_n; ++i) {
        if (s_native_block[i] == address)
            return true;
    }
    return false;
}

// A different entry that lands in the bucket takes it over and starts again at 1, so counts are
// approximate when entries collide.
void hot_note(u32 entry)
{
    HotBucket& b = s_hot[hash_slot(entry >> 2) & (kHotBuckets - 1)];
    if (b.entry == entry) {
        ++b.count;
    } else {
        b.entry = entry;
        b.count = 1;
    }
}

// Linear probing from the hashed slot. An empty slot ends the search, which works because entries
// are not removed one by one; the table is emptied as a whole. Returns -1 if absent, or if the
// table is full on insertion.
int index_slot_for(u32 physical, bool insert)
{
    u32 start = hash_slot(physical) & (kEntryIndexSlots - 1);
    for (u32 k = 0; k < static_cast<u32>(kEntryIndexSlots); ++k) {
        IndexSlot& s = s_idx[(start + k) & (kEntryIndexSlots - 1)];
        if (s.entry == physical)
            return static_cast<int>((start + k) & (kEntryIndexSlots - 1));
        if (s.entry == 0)
            return insert ? static_cast<int>((start + k) & (kEntryIndexSlots - 1)) : -1;
    }
    return -1;
}

// Keeps each chain sorted by falling kind, newest first within a kind, so the first valid
// candidate is also the preferred one. Adding C of kind 1 to A (kind 2) and B (kind 1) gives A, C,
// B.
void index_insert(int i)
{
    OverlayCandidate& c = g_loader.cand[i];
    int slot = index_slot_for(c.entry, true);
    if (slot < 0)
        return;
    IndexSlot& s = s_idx[slot];
    if (s.entry == 0) {
        s.entry = c.entry;
        s.first = i;
        c.next_same_entry = -1;
        return;
    }
    if (g_loader.cand[s.first].kind <= c.kind) {
        c.next_same_entry = s.first;
        s.first = i;
        return;
    }
    OverlayCandidate* cand = g_loader.cand;
    int prev = s.first;
    while (cand[prev].next_same_entry >= 0 && cand[cand[prev].next_same_entry].kind > c.kind)
        prev = cand[prev].next_same_entry;
    c.next_same_entry = cand[prev].next_same_entry;
    cand[prev].next_same_entry = i;
}

void range_link(int i)
{
    const OverlayCandidate& c = g_loader.cand[i];
    for (int r = 0; r < c.nranges; ++r) {
        if (!s_range_index.link(i, c.range_start[r], c.range_len[r]))
            return;
    }
}

// Zero is skipped because it would make emptied slots look current.
void advance_candidate_generation()
{
    if (++s_range_candidate_generation == 0)
        s_range_candidate_generation = 1;
}

// Takes "func_" and eight hex digits, 13 characters in all: func_80012340 gives 0x80012340. Zero
// is refused, as it marks an empty slot in the entry index.
bool parse_export(const std::string& name, u32* value)
{
    if (name.size() != 13 || name.compare(0, 5, "func_") != 0)
        return false;
    return hex_digits_value(name.c_str() + 5, 8, value) && *value != 0;
}

// Decides whether a call is to be compared with the interpreter first. Without a chosen address a
// candidate leaves this mode after enough passes; with one it goes on being compared. Calls made
// inside a comparison are exempt.
bool diff_gate(int i, u32 pc)
{
    return g_loader.diff_mode && pc > 0xFFFF && !g_loader.in_shadow && cand_selected_for_diff(i) &&
           (g_loader.diff_addr != 0 || g_loader.cand[i].diff_passes < static_cast<u32>(kDiffPassesToTrust));
}

int miss(u32 p, bool clean_below)
{
    (void)clean_below;
    // The exact opposite of the dispatcher's clean_below, written out. Misses in unwritten text
    // below the region floor aren't stored, as the dispatcher doesn't consult the cache for them.
    if (p < 0x10000 || p >= g_overlay_region_floor || p >= kRamSize || dirty_ram_is_dirty(p)) {
        s_lazy_miss_cache[(p >> 2) & (kLazyMissSlots - 1)] =
            MissSlot{p, g_dirty_ram_code_gen, s_lazy_watched_code_gen, s_lazy_loader_gen};
    }
    ++s_interp_dispatches;
    return 0;
}

// Runs the function with its frame recorded, so that writes to its code can be noticed meanwhile.
// Returns 1 if the guest function was run, 0 if the interpreter must take it.
int native_call(CPUState* ctx, int i, u32 address)
{
    OverlayCandidate& c = g_loader.cand[i];
    const u32 ring = native_ring_begin(address, c.crc);
    ++g_loader.native_calls_total;
    // Saved because native functions can nest; the outer entry is restored on return.
    const u32 prev_inprogress = s_inprogress;
    s_inprogress = c.entry;
    if (hot_counting())
        hot_note(c.entry);
    // Calls beyond the capacity are counted in the depth but have no frame, so a write to their
    // code isn't detected.
    if (s_active_depth < kActiveCap)
        s_active_stack[s_active_depth] = ActiveFrame{i, psx_exception_setjmp_epoch()};
    ++s_active_depth;
    ++s_native_dispatches;
    call_host_fn(c, ctx);
    overlay_post_dispatch_irq_pump(ctx);
    // The depth can already be 0 if active_trim_after_escape emptied the stack during the call.
    if (s_active_depth > 0)
        --s_active_depth;
    s_inprogress = prev_inprogress;
    native_ring_returned(ring);
    // The function reported that it can't start at this pc. The dispatch is moved from the native
    // to the interpreted count and the caller falls back.
    if (g_loader.native_bad_entry) {
        g_loader.native_bad_entry = 0;
        --s_native_dispatches;
        ++s_interp_dispatches;
        return 0;
    }
    return 1;
}

int exact_use(CPUState* ctx, int i, u32 pc)
{
    OverlayCandidate& c = g_loader.cand[i];
    if (c.device_touch) {
        ++s_interp_dispatches;
        return 0;
    }
    if (diff_gate(i, pc)) {
        // No comparison is started while an exception is being handled; this call is interpreted
        // instead.
        if (psx_get_in_exception()) {
            ++g_loader.diff_gated;
            return 0;
        }
        run_shadow_diff(ctx, i, pc);
        return 1;
    }
    if (!g_loader.native_exec) {
        ++g_loader.would_run_native;
        return 0;
    }
    if (s_native_block_n > 0 && block_listed(c.entry)) {
        ++s_native_block_hits;
        ++g_loader.would_run_native;
        return 0;
    }
    // An entry at the function's start: the pc slot names no resume point.
    ctx->pc = 0;
    return native_call(ctx, i, c.entry);
}

int range_use(CPUState* ctx, int i, u32 pc, u32 p)
{
    OverlayCandidate& c = g_loader.cand[i];
    if (c.device_touch) {
        probe_outcome(p, 3);
        ++s_interp_dispatches;
        return 0;
    }
    if (g_loader.in_shadow && g_loader.shadow_cand == i) {
        // The native side of this candidate's comparison resumes inside it.
        ctx->pc = pc;
        probe_outcome(p, 2);
        return native_call(ctx, i, pc);
    }
    // A comparison starts at the beginning of a function, in exact_use. One entered in its middle
    // is left to the interpreter until its comparisons have passed.
    if (diff_gate(i, pc)) {
        ++g_loader.diff_gated;
        probe_outcome(p, 5);
        return 0;
    }
    // The block list is matched against both the function's entry and the resume address, so
    // either one keeps it interpreted.
    if (!g_loader.native_exec || (s_native_block_n > 0 && (block_listed(c.entry) || block_listed(p)))) {
        if (g_loader.native_exec)
            ++s_native_block_hits;
        ++g_loader.would_run_native;
        probe_outcome(p, 4);
        return 0;
    }
    ctx->pc = pc;
    probe_outcome(p, 2);
    return native_call(ctx, i, pc);
}

} // namespace

// Wraps the host call so that each library's pending cycles go through its own flush function,
// then puts back the outer function's settings.
void call_host_fn(const OverlayCandidate& c, CPUState* ctx)
{
    const i32 phase = g_exec_phase;
    // Flushed before the pointer is switched, so cycles the outer function has gathered are
    // accounted before the inner one runs.
    OverlayFlushFn outer = g_overlay_flush_pending_cycles;
    if (outer != nullptr)
        outer();  // the cycles of an outer native function
    // An owner outside the table gets no flush function, and the access watch is then turned off
    // for the call.
    psx_set_overlay_flush_pending_cycles(c.dll >= 0 && c.dll < kOwnerCap ? g_loader.dll_flush[c.dll] : nullptr);
    psx_plain_access_watch_keep(kPlainWatchOverlayFlush, g_overlay_flush_pending_cycles != nullptr);
    g_exec_phase = 2;
    c.host_fn(ctx);
    if (g_overlay_flush_pending_cycles != nullptr)
        g_overlay_flush_pending_cycles();
    g_exec_phase = phase;
    psx_set_overlay_flush_pending_cycles(outer);
    psx_plain_access_watch_keep(kPlainWatchOverlayFlush, g_overlay_flush_pending_cycles != nullptr);
}

u32 cand_pagegen_sum(const OverlayCandidate& c)
{
    u32 sum = 0;
    for (int r = 0; r < c.nranges; ++r)
        sum += overlay_watch_pagegen_sum(c.range_start[r], c.range_len[r]);
    return sum;
}

bool range_contains(const OverlayCandidate& c, u32 p)
{
    for (int r = 0; r < c.nranges; ++r) {
        if (p >= c.range_start[r] && p - c.range_start[r] < c.range_len[r])
            return true;
    }
    return false;
}

int entry_index_first(u32 physical)
{
    // Zero marks free slots, so searching for it would hit an empty one and wrongly return
    // candidate 0.
    if (physical == 0)
        return -1;
    int slot = index_slot_for(physical, false);
    return slot >= 0 ? s_idx[slot].first : -1;
}

// Also -1 when the innermost call lies beyond the recorded frames.
int active_innermost()
{
    if (s_active_depth <= 0)
        return -1;
    return s_active_depth <= kActiveCap ? s_active_stack[s_active_depth - 1].candidate : -1;
}

// Repairs the stack after control left native functions without returning through native_call.
void active_trim_after_escape(u64 epoch, bool all)
{
    if (all) {
        s_active_depth = 0;
        s_inprogress = 0;
        return;
    }
    int keep = s_active_depth < kActiveCap ? s_active_depth : kActiveCap;
    // Frames begun at or after the escape's epoch are gone. With epochs 3, 5 and 6 and an escape
    // at 5, one frame stays.
    while (keep > 0 && s_active_stack[keep - 1].epoch >= epoch)
        --keep;
    if (keep < s_active_depth && keep < kActiveCap) {
        s_active_depth = keep;
        s_inprogress = keep > 0 ? g_loader.cand[s_active_stack[keep - 1].candidate].entry : 0;
    }
}

void advance_loader_generation()
{
    // After a wrap an old slot could carry a number that comes round again, so the cache is
    // emptied first.
    if (++s_lazy_loader_gen == 0) {
        clear_miss_cache();
        s_lazy_loader_gen = 1;
    }
}

// Pairs exports with manifest entries by the full guest address, before masking. An export without
// a manifest entry is counted and left out, since there would be no ranges to check it by. Returns
// how many were registered.
int register_library_candidates(void* module, const std::vector<std::string>& exports, const ManifestEntry* entries,
                                int count, int owner, u8 kind, u64* dropped)
{
    std::unordered_map<u32, int> by_entry;
    by_entry.reserve(static_cast<size_t>(count) * 2);
    for (int k = 0; k < count; ++k)
        by_entry.emplace(entries[k].entry, k);
    int registered = 0;
    for (const std::string& name : exports) {
        u32 value;
        if (!parse_export(name, &value))
            continue;
        auto found = by_entry.find(value);
        if (found == by_entry.end()) {
            ++g_loader.no_manifest_exports;
            continue;
        }
        // Continues rather than stops, so the counts cover every export that found no room.
        if (g_loader.cand_n >= kCandCap) {
            ++*dropped;
            ++g_loader.candidate_overflow;
            continue;
        }
        const ManifestEntry& e = entries[found->second];
        if (!man_structurally_valid(&e))
            continue;
        auto fn = reinterpret_cast<OverlayEntryFn>(psx_overlay_posix_library_symbol(module, name.c_str()));
        if (fn == nullptr)
            continue;
        // The slot is taken after the last test that can refuse, so the table has no half-filled
        // candidates.
        const int i = g_loader.cand_n++;
        OverlayCandidate& c = g_loader.cand[i];
        c = OverlayCandidate{};
        c.entry = value & kPhysMask;
        c.host_fn = fn;
        c.nranges = e.nranges;
        for (int r = 0; r < e.nranges; ++r) {
            c.range_start[r] = e.range_start[r] & kPhysMask;
            c.range_len[r] = e.range_len[r];
            overlay_watch_set_range(c.range_start[r], c.range_len[r]);
        }
        c.crc = e.crc;
        c.dll = owner;
        c.kind = kind;
        c.next_same_entry = -1;
        // The sum goes with the check that follows. A function whose code isn't in RAM yet starts
        // out stale and is hashed again only after one of its pages was written.
        c.val_gen = static_cast<i32>(cand_pagegen_sum(c));
        u32 crc;
        c.state = bytes_match(c, &crc) ? kCandValid : kCandStale;
        g_loader.last_crc = crc;
        index_insert(i);
        if ((c.entry & 3) == 0 && c.entry < kRamSize)
            exact_entry_bit_set(c.entry);
        range_link(i);
        // Makes range lookups remembered before this candidate existed void.
        advance_candidate_generation();
        if (c.state == kCandValid)
            ++g_loader.valid_count;
        ++registered;
    }
    return registered;
}

void candidates_reset()
{
    // The candidate array isn't wiped: each slot is reset when it is taken again.
    g_loader.cand_n = 0;
    g_loader.valid_count = 0;
    g_loader.native_exec = true;
    g_loader.native_calls_total = g_loader.would_run_native = g_loader.diff_gated = 0;
    g_loader.last_crc = 0;
    g_loader.blacklistings = 0;
    std::memset(s_idx, 0, sizeof s_idx);
    clear_range_index();
    s_range_candidate_generation = 1;
    clear_miss_cache();
    s_lazy_watched_code_gen = 1;
    s_lazy_loader_gen = 1;
    s_active_depth = 0;
    s_native_block_n = 0;
    s_native_block_hits = 0;
    s_inprogress = 0;
    s_hot_enabled = -1;
    std::memset(s_hot, 0, sizeof s_hot);
    s_probe = Probe{};
    s_native_dispatches = s_interp_dispatches = s_gen_fastpath = s_stale_blocks = 0;
    s_rehashes = s_rehash_misses = s_revalidations = s_invalidations = 0;
    s_bl_write_addr = s_bl_write_size = s_bl_store_pc = 0;
}

} // namespace overlay_detail

using namespace overlay_detail;

// Returns 1 when the guest function was handled natively and 0 when the caller must interpret. The
// order is exact entry, then a range in CPS mode, then loading a library and searching again.
int overlay_loader_dispatch(CPUState* ctx, u32 pc)
{
    if (!g_loader.active)
        return 0;
    const u32 p = pc & kPhysMask;
    // True for text between 0x10000 and the region floor whose page was not written. No library is
    // loaded on demand for such a pc.
    const bool clean_below = p >= 0x10000 && p < g_overlay_region_floor && p < kRamSize && !dirty_ram_is_dirty(p);
    if (!clean_below) {
        const MissSlot& m = s_lazy_miss_cache[(p >> 2) & (kLazyMissSlots - 1)];
        if (m.pc == p && m.code_gen == g_dirty_ram_code_gen && m.watched_gen == s_lazy_watched_code_gen &&
            m.loader_gen == s_lazy_loader_gen) {
            ++s_interp_dispatches;
            return 0;
        }
    }
    // One successful load per dispatch, so the loop below runs at most twice.
    bool attempted = false;
    auto may_load = [&] {
        return !attempted && !clean_below && !g_loader.load_frozen &&
               !g_machine_hooks.resimulating();
    };
    for (;;) {
        const int first = entry_index_first(p);
        if (first >= 0) {
            // Once an entry has candidates the range search isn't used for it: either one of them
            // is valid, or a library is tried, or the pc is interpreted.
            for (int i = first; i >= 0; i = g_loader.cand[i].next_same_entry) {
                if (validate(i, true))
                    return exact_use(ctx, i, pc);
            }
            if (may_load() && try_load_region(p)) {
                attempted = true;
                continue;
            }
            return miss(p, clean_below);
        }
        if (g_psx_cps_mode) {
            const bool lazy_exact = !clean_below && lazy_has_exact_entry(p);
            int found = overlay_find_by_range(p);
            if (found >= 0 && !recheck(found)) {
                probe_outcome(p, 1);
                found = -1;
            }
            if (found >= 0) {
                // A range match that touches a device would be interpreted anyway, so a library
                // with a function starting exactly at this pc gets its chance first.
                if (g_loader.cand[found].device_touch && lazy_exact && may_load() && try_load_region(p)) {
                    attempted = true;
                    continue;
                }
                return range_use(ctx, found, pc, p);
            }
        }
        if (may_load() && try_load_region(p)) {
            attempted = true;
            continue;
        }
        return miss(p, clean_below);
    }
}

namespace overlay_detail {

// Looks at all recorded calls, not just the innermost, because an outer function will resume in
// code that may have been overwritten.
void active_write_check_impl(u32 address, u32 size)
{
    if (s_active_depth <= 0)
        return;
    const u32 a = address & kPhysMask;
    const int recorded = s_active_depth < kActiveCap ? s_active_depth : kActiveCap;
    for (int k = 0; k < recorded; ++k) {
        OverlayCandidate& c = g_loader.cand[s_active_stack[k].candidate];
        if (c.state == kCandBlacklisted)
            continue;
        bool hit = false;
        for (int r = 0; r < c.nranges && !hit; ++r)
            hit = a < c.range_start[r] + c.range_len[r] && c.range_start[r] < a + size;
        if (!hit)
            continue;
        if (c.state == kCandValid)
            lower_valid_count();
        // Final: validate and recheck both refuse this state, even if the old bytes return.
        c.state = kCandBlacklisted;
        ++g_loader.blacklistings;
        s_bl_write_addr = address;
        s_bl_write_size = size;
        s_bl_store_pc = g_debug_last_store_pc;
        loader_log("blacklist self-mod entry 0x%08X (write 0x%08X)", c.entry, address);
    }
}

void note_code_write_impl()
{
    // Voids every remembered miss at once, since the new code may match a library that didn't fit
    // before.
    if (++s_lazy_watched_code_gen == 0) {
        clear_miss_cache();
        s_lazy_watched_code_gen = 1;
    }
}

// Shifts each stored sum by half the number range, so it no longer equals the unchanged counters
// and the next check computes a CRC. The states themselves are kept.
void resync_validation_impl()
{
    for (int i = 0; i < g_loader.cand_n; ++i) {
        OverlayCandidate& c = g_loader.cand[i];
        c.val_gen = static_cast<i32>(static_cast<u32>(c.val_gen) + 0x80000000u);
    }
}

} // namespace overlay_detail

u32 overlay_loader_native_inprogress()
{
    return s_inprogress;
}

u32 overlay_loader_get_inprogress()
{
    return s_inprogress;
}

int overlay_loader_set_native_exec(int on)
{
    g_loader.native_exec = on != 0;
    return g_loader.native_exec ? 1 : 0;
}

int overlay_loader_get_native_exec()
{
    return g_loader.native_exec ? 1 : 0;
}

// Returns the length of the list, unchanged for an address already in it, or -1 when there is no
// room.
int overlay_loader_native_block_add(u32 address)
{
    const u32 a = address & kPhysMask;
    if (block_listed(a))
        return s_native_block_n;
    if (s_native_block_n >= kNativeBlockCap)
        return -1;
    s_native_block[s_native_block_n++] = a;
    return s_native_block_n;
}

void overlay_loader_native_block_clear()
{
    s_native_block_n = 0;
    s_native_block_hits = 0;
}

// Returns the full length even when capacity is smaller, so a null out can be used to ask for the
// size.
int overlay_loader_native_block_list(u32* out, int capacity)
{
    for (int i = 0; out != nullptr && i < s_native_block_n && i < capacity; ++i)
        out[i] = s_native_block[i];
    return s_native_block_n;
}

u64 overlay_loader_native_block_hits()
{
    return s_native_block_hits;
}

// Starts from an empty probe, so counts of an earlier pc don't carry over.
void overlay_loader_cps_probe_set(u32 pc)
{
    s_probe = Probe{};
    s_probe.pc = pc & kPhysMask;
    s_probe.armed = true;
}

void overlay_loader_cps_probe_get(u32* pc, u32* count, u32* found_entry, i32* candidate, i32* ranges, i32* match,
                                  i32* outcome, i32* in_range)
{
    if (pc)
        *pc = s_probe.pc;
    if (count)
        *count = s_probe.count;
    if (found_entry)
        *found_entry = s_probe.found_entry;
    if (candidate)
        *candidate = s_probe.candidate;
    if (ranges)
        *ranges = s_probe.ranges;
    if (match)
        *match = s_probe.match;
    if (outcome)
        *outcome = s_probe.outcome;
    if (in_range)
        *in_range = s_probe.in_range;
}

void overlay_loader_get_counters(int* libraries, u32* invalidations, u32* no_manifest, u64* native_dispatches,
                                 u64* interpreted_dispatches, u64* stale_blocks, u32* last_store_pc,
                                 u32* last_write_address, u32* last_write_size, int* libraries_again,
                                 u32* revalidations)
{
    if (libraries)
        *libraries = g_loader.ndlls;
    if (invalidations)
        *invalidations = s_invalidations;
    if (no_manifest)
        *no_manifest = g_loader.no_manifest_exports;
    if (native_dispatches)
        *native_dispatches = s_native_dispatches;
    if (interpreted_dispatches)
        *interpreted_dispatches = s_interp_dispatches;
    if (stale_blocks)
        *stale_blocks = s_stale_blocks;
    if (last_store_pc)
        *last_store_pc = s_bl_store_pc;
    if (last_write_address)
        *last_write_address = s_bl_write_addr;
    if (last_write_size)
        *last_write_size = s_bl_write_size;
    if (libraries_again)
        *libraries_again = g_loader.ndlls;
    if (revalidations)
        *revalidations = s_revalidations;
}

void overlay_loader_get_reload_debug(int* valid_count, u32* blacklistings, int* candidates, int* libraries,
                                     u32* last_crc, u32* rehashes, u32* rehash_misses, u32* last_crc_again)
{
    if (valid_count)
        *valid_count = g_loader.valid_count;
    if (blacklistings)
        *blacklistings = g_loader.blacklistings;
    if (candidates)
        *candidates = g_loader.cand_n;
    if (libraries)
        *libraries = g_loader.ndlls;
    if (last_crc)
        *last_crc = g_loader.last_crc;
    if (rehashes)
        *rehashes = s_rehashes;
    if (rehash_misses)
        *rehash_misses = s_rehash_misses;
    if (last_crc_again)
        *last_crc_again = g_loader.last_crc;
}

// Returns the busiest entry since the last call and zeroes the counts, so each call covers its own
// interval. Gives 0 while counting is off or nothing ran.
int overlay_loader_take_hot_native(u32* entry, u64* count)
{
    u32 best_entry = 0;
    u64 best = 0;
    if (hot_counting()) {
        for (HotBucket& b : s_hot) {
            if (b.count > best) {
                best = b.count;
                best_entry = b.entry;
            }
            b.count = 0;
        }
    }
    if (entry)
        *entry = best_entry;
    if (count)
        *count = best;
    return best != 0 ? 1 : 0;
}

// The number of candidates currently held valid, not of all that were registered.
int overlay_loader_registered_count()
{
    return g_loader.valid_count;
}

u64 overlay_loader_gen_fastpath()
{
    return s_gen_fastpath;
}

int overlay_loader_range_link_count()
{
    return s_range_index.count;
}

int overlay_loader_range_index_overflow()
{
    return s_range_index.overflow ? 1 : 0;
}
