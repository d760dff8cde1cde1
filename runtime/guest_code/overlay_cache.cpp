// The overlay cache on disk and what the loader knows of it without mapping anything: the
// index of library files, the lazy index of their manifests (which guest entries and
// pages each library covers), the choice and loading of the best library for a guest pc
// that has no candidate yet, the BIOS-resident shards loaded at start, the suppression of
// libraries that would not fit in the candidate table, and the background warm-up that
// maps likely libraries ahead of their first use.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "runtime/machine/code_pages.h"
#include "runtime/guest_code/overlay_loader.h"
#include "runtime/guest_code/overlay_loader_internal.h"
#include "runtime/guest_code/overlay_posix.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/hex_text.h"
#include "runtime/platform/host_files.h"
#include "runtime/platform/host_time.h"
#include "runtime/platform/log.h"

// Raised once for each job before the worker starts and lowered once when that job is settled.
// warm_wait_idle polls it down to zero, so a path that skipped the decrement would leave it
// waiting forever.
std::atomic<i32> g_overlay_image_warm_pending{0};
// Counts images handed over by the worker. Dropping a mapping later doesn't lower it; cache_reset
// sets it back to zero.
std::atomic<i32> g_overlay_image_warm_loaded{0};

namespace overlay_detail {

namespace {

constexpr size_t kShortName = 20;  // XXXXXXXX_YYYYYYYY.so
constexpr size_t kLongName = 29;   // XXXXXXXX_YYYYYYYY_ZZZZZZZZ.so
constexpr u32 kBootTextRegion = 0x00010000;

// One manifest function, linked into two lists at once: by the hash of its entry and by its
// library. The links are positions in s_lazy_man, with -1 as the end. bundle is a position in
// cache_idx, so these entries hold only while that vector keeps its order.
struct LazyManifestEntry {
    i32 bundle;
    ManifestEntry man;
    // Sum of the page write counters at the last CRC; it means nothing while state is 0xFF.
    i32 val_gen;
    u8 state;  // 0xFF unchecked, 0 valid, 1 stale
    i32 next_hash;
    i32 next_bundle;
};

LazyManifestEntry s_lazy_man[kLazyCap];
int s_lazy_man_n = 0;
// The size fits the 16-bit mask in lazy_bucket. An empty chain is -1, which lazy_clear fills in; a
// zero would name entry 0.
i32 s_lazy_hash_head[65536];
std::vector<i32> s_bundle_head;
PageLinks<kLazyLinkCap> s_lazy_pages;
bool s_lazy_overflow = false;  // the entries or the page links ran out
// One bit per RAM word, set where a guest function is known to start, either in a manifest or
// among the registered candidates.
u32 s_exact_entry_bitmap[kRamSize / 4 / 32];
// Set when the candidate table was found completely full and the warm mappings were given up. It
// also keeps warm_seed_boot_text from queueing more until cache_reset.
bool s_capacity_drop_done = false;
std::atomic<bool> s_warm_stop{false};

bool ends_with(const std::string& s, const char* tail)
{
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The path must end in the library suffix: the tail is cut by length and not compared.
std::string with_suffix(const std::string& library, const char* suffix)
{
    return library.substr(0, library.size() - std::strlen(kOverlayLibrarySuffix)) + suffix;
}

// Names the directory by everything that shapes the generated code, so a change of version,
// generator, configuration or flags reads from a different directory and doesn't mix libraries.
std::string codegen_tag()
{
    char tag[64];
    std::snprintf(tag, sizeof tag, "cg%u_%08x_gc%08x_f%u", kOverlayCodegenVersion, kOverlayGeneratorTag,
                  g_loader.config_hash, kOverlayCodegenFlags);
    return tag;
}

std::string compiler_dir(const char* compiler)
{
    return g_loader.canonical_root + "/" + g_loader.game_id + "/" + compiler + "/" + kOverlayArchTag;
}

// Kind 2 stands for gcc and other values for tcc. The larger number is also the preferred one
// wherever kinds are compared.
std::string cache_dir(u8 kind)
{
    return compiler_dir(kind == 2 ? "gcc" : "tcc") + "/" + codegen_tag();
}

// The mark is looked for in a companion file beside the library, and only within the head that is
// read, so a marker further down doesn't count.
bool bios_resident(const std::string& path)
{
    std::string head = psx_overlay_posix_read_head(with_suffix(path, kOverlayResidentSuffix), 255);
    return head.find(kOverlayResidentMarker) != std::string::npos;
}

// Looser than psx_overlay_cache_name_parse, as it tests the length and the underscores but not the
// hex digits. The sweep can therefore meet files that have no place in the index.
bool preflight_name(const std::string& name)
{
    if (!ends_with(name, kOverlayLibrarySuffix))
        return false;
    if (name.size() == kShortName)
        return name[8] == '_';
    return name.size() == kLongName && name[8] == '_' && name[17] == '_';
}

void exact_bitmap_clear()
{
    std::memset(s_exact_entry_bitmap, 0, sizeof s_exact_entry_bitmap);
}

// Sizes the per-library heads from cache_idx, so it has to run after the index has its final
// length and order.
void lazy_clear()
{
    s_lazy_man_n = 0;
    std::fill(std::begin(s_lazy_hash_head), std::end(s_lazy_hash_head), -1);
    s_bundle_head.assign(g_loader.cache_idx.size(), -1);
    s_lazy_pages.clear();
    s_lazy_overflow = false;
}

u32 lazy_bucket(u32 physical)
{
    return hash_slot(physical) & 0xFFFF;
}

bool lazy_contains(const LazyManifestEntry& l, u32 p)
{
    for (int r = 0; r < l.man.nranges; ++r) {
        // Comparing the distance from the start avoids computing start plus length, which could
        // wrap.
        u32 s = l.man.range_start[r] & kPhysMask;
        if (p >= s && p - s < l.man.range_len[r])
            return true;
    }
    return false;
}

u32 lazy_pagegen_sum(const ManifestEntry& m)
{
    u32 sum = 0;
    for (int r = 0; r < m.nranges; ++r)
        sum += overlay_watch_pagegen_sum(m.range_start[r] & kPhysMask, m.range_len[r]);
    return sum;
}

// Whether RAM holds the entry's code now; the page counters skip the CRC while its pages
// are unwritten.
int lazy_man_matches(int li)
{
    // Works like the candidates' own check, but on a library that need not be mapped. The state
    // and the counter sum are kept in the entry, so repeated lookups of the same unwritten code
    // cost no CRC.
    LazyManifestEntry& l = s_lazy_man[li];
    if (!man_structurally_valid(&l.man)) {
        l.state = 1;
        return 0;
    }
    const i32 sum = static_cast<i32>(lazy_pagegen_sum(l.man));
    // The fresh state 0xFF passes neither shortcut, so the first call hashes even when val_gen and
    // the sum are both 0.
    if (l.state == 1 && sum == l.val_gen)
        return 0;
    if (l.state == 0 && sum == l.val_gen)
        return 1;
    const u32 crc = overlay_code_crc(l.man.range_start, l.man.range_len, l.man.nranges);
    g_loader.last_crc = crc;
    l.val_gen = sum;
    if (crc != l.man.crc) {
        l.state = 1;
        return 0;
    }
    // An equal CRC isn't enough: the delay slot test on the same ranges must pass too. If it
    // fails, the entry stays stale until the counters move.
    const int ok = ranges_delay_slots_hashed(l.man.range_start, l.man.range_len, l.man.nranges);
    l.state = ok ? 0 : 1;
    return ok;
}

// funcs is what the manifest lists and indexed what reached the lazy table. With 5 listed and one
// of them not present, indexed is 4 and the library doesn't qualify here, though it can still win
// as the pick for its region.
bool bundle_complete_and_matching(int ci)
{
    const CacheIndexEntry& e = g_loader.cache_idx[ci];
    if (e.funcs <= 0 || e.funcs != e.indexed)
        return false;
    for (int li = s_bundle_head[ci]; li >= 0; li = s_lazy_man[li].next_bundle) {
        if (!lazy_man_matches(li))
            return false;
    }
    return true;
}

// A failed or suppressed library stays out for as long as its index entry keeps the flag.
bool entry_loadable(const CacheIndexEntry& e)
{
    return !e.load_failed && !e.suppressed && !path_is_loaded(e.path);
}

// A strict order: higher kind, then newer file, then greater path. Paths in the index are
// distinct, so two libraries don't tie and the pick doesn't depend on the order in which lists are
// walked.
bool better_library(int a, int b)
{
    if (b < 0)
        return true;
    const CacheIndexEntry &x = g_loader.cache_idx[a], &y = g_loader.cache_idx[b];
    if (x.kind != y.kind)
        return x.kind > y.kind;
    if (x.mtime != y.mtime)
        return x.mtime > y.mtime;
    return std::strcmp(x.path.c_str(), y.path.c_str()) > 0;
}

// Slot states are 0 idle, 1 queued, 2 mapped, 3 cancelled and -1 failed. A queued job is only
// marked, and the worker puts the slot back; a mapped image is claimed by the exchange, so one
// side alone closes the handle.
void drop_warm_mapping(CacheIndexEntry& e)
{
    i32 queued = 1;
    // Cancelling has to come first. If the worker finishes just before this exchange, the slot is
    // already 2 and the next exchange collects it; in the reverse order that image would be left
    // mapped.
    e.warm->state.compare_exchange_strong(queued, 3);
    i32 mapped = 2;
    if (e.warm->state.compare_exchange_strong(mapped, 0)) {
        void* module = e.warm->module.exchange(nullptr);
        psx_overlay_posix_library_close(module);
    }
}

void log_loaded_table_full(const std::string& path)
{
    loader_log("*** LOADED-DLL TABLE FULL (%d): refusing %s -- its region stays interpreted. Raise MAX_LOADED_DLLS.",
               kMaxLoadedDlls, path.c_str());
}

// ---- Indexing ----

void index_directory(u8 kind)
{
    const std::string dir = cache_dir(kind);
    for (const OverlayDirEntry& d : psx_overlay_posix_list_dir(dir)) {
        u32 region, tag;
        // Links are indexed too: every load refuses them with a message.
        if (d.is_dir || !psx_overlay_cache_name_parse(d.name.c_str(), &region, &tag))
            continue;
        const std::string path = dir + "/" + d.name;
        // A path already listed is passed over, so a repeated scan adds new files and keeps the
        // flags of known ones.
        if (path.size() > kPathMax || cache_index_find(path) >= 0)
            continue;
        if (static_cast<int>(g_loader.cache_idx.size()) >= kCacheIdxCap) {
            loader_log("*** CACHE INDEX FULL (%d): further DLLs in %s are being IGNORED \xE2\x80\x94 their regions will "
                       "run interpreted. Raise CACHE_IDX_CAP.",
                       kCacheIdxCap, dir.c_str());
            // The capacity is shared by both compiler kinds, so whichever directory is indexed
            // first gets the room.
            return;
        }
        CacheIndexEntry e;
        e.region = region;
        e.name_tag = tag;
        e.mtime = d.mtime_ns;
        e.kind = kind;
        e.path = path;
        e.bios_resident = bios_resident(path) ? 1 : 0;
        g_loader.cache_idx.push_back(std::move(e));
    }
}

// Maps every library of a directory once and asks its ABI, until one sweep finds nothing
// stale; the marker file then spares later scans the work.
void abi_preflight_sweep(u8 kind)
{
    // A library counts as current when it exports overlay_abi and that function returns this
    // build's version. The version is part of the marker's name, so a build with another ABI
    // doesn't find the marker and sweeps again.
    const std::string dir = cache_dir(kind);
    char marker_name[32];
    std::snprintf(marker_name, sizeof marker_name, "/.abi_%08x.ok", kOverlayAbiVersion);
    const std::string marker = dir + marker_name;
    struct stat st;
    if (lstat(marker.c_str(), &st) == 0)
        return;
    int rejected = 0, kept = 0;
    for (const OverlayDirEntry& d : psx_overlay_posix_list_dir(dir)) {
        if (d.is_dir || !preflight_name(d.name))
            continue;
        const std::string path = dir + "/" + d.name;
        std::string why;
        void* module = map_library(path, &why);
        auto abi = reinterpret_cast<OverlayAbiFn>(psx_overlay_posix_library_symbol(module, "overlay_abi"));
        const bool ok = abi != nullptr && abi() == kOverlayAbiVersion;
        psx_overlay_posix_library_close(module);
        if (ok) {
            ++kept;
            continue;
        }
        ++rejected;
        int ci = cache_index_find(path);
        // The last entry takes the place of the removed one, which changes positions in the index.
        // Hence the lazy lists, which refer to those positions, are built after both sweeps.
        if (ci >= 0) {
            if (ci != static_cast<int>(g_loader.cache_idx.size()) - 1)
                g_loader.cache_idx[ci] = std::move(g_loader.cache_idx.back());
            g_loader.cache_idx.pop_back();
        }
    }
    // No marker is written after a rejection, so the next scan repeats the sweep.
    if (rejected > 0) {
        loader_log("abi preflight: rejected %d stale DLL(s), kept %d in %s", rejected, kept, dir.c_str());
        return;
    }
    // A missing directory also gets here with nothing rejected; the marker is for a real directory
    // only.
    struct stat dir_st;
    if (lstat(dir.c_str(), &dir_st) == 0 && S_ISDIR(dir_st.st_mode))
        host_write_file_atomic(marker, "", 0, nullptr, HostLinks::replace);
}

void warn_on_cgtag_mismatch(const char* compiler)
{
    // Called when the index came out empty. It looks at sibling directories whose name starts with
    // cg but differs from the expected tag, and reports those that hold at least one library.
    const std::string parent = compiler_dir(compiler);
    const std::string expected = codegen_tag();
    for (const OverlayDirEntry& d : psx_overlay_posix_list_dir(parent)) {
        if (!d.is_dir || d.name.compare(0, 2, "cg") != 0 || d.name == expected)
            continue;
        bool has_library = false;
        for (const OverlayDirEntry& f : psx_overlay_posix_list_dir(parent + "/" + d.name))
            has_library = has_library || (f.name.find('_') != std::string::npos && ends_with(f.name, kOverlayLibrarySuffix));
        if (!has_library)
            continue;
        loader_log("*** OVERLAY CACHE HASH MISMATCH: this build reads %s/%s but shards exist under %s/%s. The autocompile "
                   "is writing to a DIFFERENT codegen/config hash than this runtime reads -> ALL overlays run "
                   "INTERPRETED (slow). Fix overlay_autocompile_cmd's --dezedurira/--runtime-include to match THIS "
                   "build's framework.",
                   compiler, expected.c_str(), compiler, d.name.c_str());
    }
}

// Can stop halfway when a table runs out. A library with 10 functions of which 6 fitted keeps
// funcs 10 and indexed 6, which bars it wherever a complete library is asked for.
void index_manifest(int ci)
{
    CacheIndexEntry& e = g_loader.cache_idx[ci];
    e.funcs = e.indexed = 0;
    e.has_manifest = 0;
    if (!ends_with(e.path, kOverlayLibrarySuffix))
        return;
    ParsedManifest m;
    if (!parse_manifest(with_suffix(e.path, kOverlayManifestSuffix).c_str(), &m))
        return;
    e.has_manifest = 1;
    e.funcs = static_cast<i32>(m.entries.size());
    for (const ManifestEntry& me : m.entries) {
        if (s_lazy_overflow)
            return;
        if (!me.present || me.nranges < 1)
            continue;
        // The bit is set before the capacity test, so a function that finds no room in the lazy
        // table is still reported by overlay_loader_is_candidate.
        const u32 entry = me.entry & kPhysMask;
        if ((entry & 3) == 0 && entry < kRamSize)
            exact_entry_bit_set(entry);
        if (s_lazy_man_n >= kLazyCap) {
            s_lazy_overflow = true;
            return;
        }
        const int li = s_lazy_man_n++;
        LazyManifestEntry& l = s_lazy_man[li];
        l.bundle = ci;
        l.man = me;
        l.val_gen = 0;
        l.state = 0xFF;
        const u32 bucket = lazy_bucket(entry);
        // New entries go to the front of both chains, so libraries later in the index are met
        // first.
        l.next_hash = s_lazy_hash_head[bucket];
        s_lazy_hash_head[bucket] = li;
        l.next_bundle = s_bundle_head[ci];
        s_bundle_head[ci] = li;
        // Counted before the page links. If those run out on the last function, the library still
        // counts as complete, since exact lookups go through the hash chain and not through the
        // pages.
        ++e.indexed;
        for (int r = 0; r < me.nranges; ++r) {
            const u32 start = me.range_start[r] & kPhysMask;
            // Watched from here on, before the library is mapped, because lazy_man_matches goes by
            // the page counters of these ranges.
            overlay_watch_set_range(start, me.range_len[r]);
            if (!s_lazy_pages.link(li, start, me.range_len[r])) {
                s_lazy_overflow = true;
                return;
            }
        }
    }
}

// ---- Warm-up ----

struct WarmJob {
    // Shared with the index entry, so the slot outlives the removal of that entry while the worker
    // runs. With the path copied as well, the worker doesn't touch cache_idx.
    std::shared_ptr<ImageWarmSlot> slot;
    std::string path;
};

void warm_main(std::vector<WarmJob> jobs)
{
    // On Linux a thread id given here lowers the priority of that thread alone and leaves the
    // emulation threads as they are.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
    // Sleeps in steps of 10 ms, so a stop request cuts the wait short.
    while (host_mono_ns() < g_loader.warm_start_ns.load() && !s_warm_stop.load())
        host_sleep_ns(10000000);
    for (WarmJob& job : jobs) {
        if (!s_warm_stop.load() && job.slot->state.load() == 1) {
            std::string why;
            void* module = map_library(job.path, &why);
            if (module != nullptr) {
                // Stored before the state becomes 2, so whoever claims a mapped slot finds the
                // handle in it.
                job.slot->module.store(module);
                i32 queued = 1;
                if (job.slot->state.compare_exchange_strong(queued, 2)) {
                    ++g_overlay_image_warm_loaded;
                } else {
                    // The job was cancelled while the library was being mapped. The worker still
                    // owns the handle, closes it and returns the slot to idle.
                    job.slot->module.store(nullptr);
                    psx_overlay_posix_library_close(module);
                    job.slot->state.store(0);
                }
            } else {
                i32 queued = 1;
                // A failed mapping leaves -1, which seeding doesn't pick up again; a job cancelled
                // in the meantime goes back to idle instead.
                if (!job.slot->state.compare_exchange_strong(queued, -1))
                    job.slot->state.store(0);
            }
        } else {
            i32 cancelled = 3;
            job.slot->state.compare_exchange_strong(cancelled, 0);
        }
        // The last step of a job, after the slot is settled. A count of zero therefore tells
        // cache_reset that the worker is done with the slots.
        --g_overlay_image_warm_pending;
    }
}

} // namespace

// ---- Names and the index ----

int cache_index_find(const std::string& path)
{
    for (size_t i = 0; i < g_loader.cache_idx.size(); ++i) {
        if (g_loader.cache_idx[i].path == path)
            return static_cast<int>(i);
    }
    return -1;
}

// Address 0x84 is word 33, which is bit 1 of bitmap word 1. Unaligned addresses and those outside
// RAM have no bit and are ignored.
void exact_entry_bit_set(u32 physical)
{
    if ((physical & 3) != 0 || physical >= kRamSize)
        return;
    const u32 word = physical >> 2;
    s_exact_entry_bitmap[word >> 5] |= 1u << (word & 31);
}

bool lazy_has_exact_entry(u32 physical)
{
    // Different addresses can share a bucket, so the whole address is compared. A hit says nothing
    // about RAM holding the code now.
    for (int li = s_lazy_hash_head[lazy_bucket(physical)]; li >= 0; li = s_lazy_man[li].next_hash) {
        if ((s_lazy_man[li].man.entry & kPhysMask) == physical)
            return true;
    }
    return false;
}

void scan_cache_dir()
{
    index_directory(2);
    abi_preflight_sweep(2);
    index_directory(1);
    abi_preflight_sweep(1);
    // Repeated for all entries because those kept from an earlier scan may have gained or lost
    // their mark since.
    for (CacheIndexEntry& e : g_loader.cache_idx)
        e.bios_resident = bios_resident(e.path) ? 1 : 0;
    exact_bitmap_clear();
    lazy_clear();
    for (size_t ci = 0; ci < g_loader.cache_idx.size(); ++ci)
        index_manifest(static_cast<int>(ci));
    // Clearing the bitmap also dropped the bits of candidates already registered, so they are set
    // again.
    for (int i = 0; i < g_loader.cand_n; ++i)
        exact_entry_bit_set(g_loader.cand[i].entry);
    if (g_loader.cache_idx.empty()) {
        warn_on_cgtag_mismatch("gcc");
        warn_on_cgtag_mismatch("tcc");
    }
    if (host_env_flag("PSX_OVERLAY_CACHE_INVENTORY")) {
        psx_log_line(true, "", "overlay cache scan: %d shared library file(s) indexed [arch=%s]",
                     static_cast<int>(g_loader.cache_idx.size()), kOverlayArchTag);
        for (size_t i = 0; i < g_loader.cache_idx.size(); ++i) {
            const CacheIndexEntry& e = g_loader.cache_idx[i];
            const size_t slash = e.path.rfind('/');
            psx_log_line(true, "", "  [%d] %s (region=0x%08X, functions=%d%s)", static_cast<int>(i),
                         e.path.c_str() + (slash == std::string::npos ? 0 : slash + 1), e.region, e.indexed,
                         e.bios_resident ? ", BIOS-resident" : "");
        }
        std::fflush(stderr);
    }
}

// Finds the start of the run of dirty pages that leads up to p. With p on page 40, pages 39 and 38
// dirty and 37 not, the answer is page 38. The walk stays within the band p lies in: below
// 0x10000, up to the region floor, or above it. The page of p itself isn't tested.
u32 recover_region(u32 p)
{
    u32 page = (p & kPhysMask) >> kPageShift;
    u32 floor_page;
    if (p < 0x10000)
        floor_page = 0;
    else if (p >= g_overlay_region_floor)
        floor_page = g_overlay_region_floor >> kPageShift;
    else
        floor_page = 16;
    while (page > floor_page) {
        const u32 below = page - 1;
        if (((dirty_ram_get_bitmap_word(below >> 5) >> (below & 31)) & 1) == 0)
            break;
        page = below;
    }
    return page << kPageShift;
}

// Returns 1 once a library was loaded with at least one candidate, after which the dispatcher
// looks the pc up again.
int try_load_region(u32 p)
{
    const u32 region = recover_region(p);
    bool listed = false;
    for (int i = 0; i < g_loader.checked_n; ++i)
        listed = listed || g_loader.checked[i] == region;
    if (!listed && g_loader.checked_n < kCheckedCap)
        g_loader.checked[g_loader.checked_n++] = region;

    // A library that fails is marked before the next round, so the next pick is a different one
    // and the index size bounds the rounds.
    for (size_t attempt = 0; attempt < g_loader.cache_idx.size(); ++attempt) {
        // Two contests run side by side: the best library named for the recovered region, and the
        // best one of any region whose every function matches RAM.
        int region_pick = -1, bundle_pick = -1;
        auto compete = [&](int li) {
            const int ci = s_lazy_man[li].bundle;
            if (g_loader.cache_idx[ci].region == region && better_library(ci, region_pick))
                region_pick = ci;
            if (bundle_complete_and_matching(ci) && better_library(ci, bundle_pick))
                bundle_pick = ci;
        };
        for (int li = s_lazy_hash_head[lazy_bucket(p)]; li >= 0; li = s_lazy_man[li].next_hash) {
            const LazyManifestEntry& l = s_lazy_man[li];
            if ((l.man.entry & kPhysMask) == p && entry_loadable(g_loader.cache_idx[l.bundle]) &&
                lazy_man_matches(li))
                compete(li);
        }
        // Functions that merely hold p in a range are tried when the exact pass gave no library
        // for this region. The page heads cover RAM only, hence the bound on p.
        if (region_pick < 0 && p < kRamSize) {
            for (int k = s_lazy_pages.head[p >> kPageShift]; k >= 0; k = s_lazy_pages.links[k].next) {
                const int li = s_lazy_pages.links[k].item;
                const LazyManifestEntry& l = s_lazy_man[li];
                if ((l.man.entry & kPhysMask) == p || g_loader.cache_idx[l.bundle].region != region ||
                    !entry_loadable(g_loader.cache_idx[l.bundle]) || !lazy_contains(l, p))
                    continue;
                if (lazy_man_matches(li))
                    compete(li);
            }
        }
        int chosen = bundle_pick;
        const std::vector<CacheIndexEntry>& idx = g_loader.cache_idx;
        // A full match wins unless the region's library is of a higher kind: a complete tcc
        // library loses to a gcc one for the region, but between equal kinds the complete one is
        // taken. Testing chosen first keeps a negative bundle_pick from being used as an index.
        if (chosen < 0 || (region_pick >= 0 && idx[region_pick].kind > idx[bundle_pick].kind))
            chosen = region_pick;
        if (chosen < 0)
            return 0;
        CacheIndexEntry& e = g_loader.cache_idx[chosen];
        if (!entry_loadable(e) || e.funcs <= 0)
            return 0;
        i32 queued = 1;
        // Stops a warm-up that has not finished yet. An image already mapped is kept through the
        // load and released afterwards.
        e.warm->state.compare_exchange_strong(queued, 3);
        g_loader.file_found = true;
        if (g_loader.ndlls >= kMaxLoadedDlls) {
            log_loaded_table_full(e.path);
            e.load_failed = 1;
            continue;
        }
        // Copied because the reference into the index need not survive the load.
        const std::string path = e.path;
        if (load_one_dll(path, nullptr) > 0) {
            drop_warm_mapping(g_loader.cache_idx[chosen]);
            return 1;
        }
        // The index may have been reordered meanwhile: find the entry by its path.
        const int again = cache_index_find(path);
        if (again >= 0) {
            g_loader.cache_idx[again].load_failed = 1;
            drop_warm_mapping(g_loader.cache_idx[again]);
        }
    }
    return 0;
}

int load_bios_resident_shards()
{
    int loaded = 0, candidates = 0;
    for (size_t i = 0; i < g_loader.cache_idx.size(); ++i) {
        CacheIndexEntry& e = g_loader.cache_idx[i];
        // Only completely indexed libraries are preloaded. RAM isn't compared here, as each
        // candidate is checked on registration and again before it runs.
        if (!e.bios_resident || e.funcs <= 0 || e.funcs != e.indexed || e.suppressed || path_is_loaded(e.path))
            continue;
        if (g_loader.ndlls >= kMaxLoadedDlls) {
            log_loaded_table_full(e.path);
            continue;
        }
        const std::string path = e.path;
        int r = load_one_dll(path, nullptr);
        if (r > 0) {
            ++loaded;
            candidates += r;
        }
    }
    if (loaded > 0)
        loader_log("preloaded %d exact-guarded BIOS resident shard(s), %d candidates", loaded, candidates);
    return loaded;
}

// Returns 1 when the library must not be loaded. With 10 free slots, 10 needed candidates fit and
// give 0, while 12 suppress the whole library rather than registering part of it. A second call
// for a suppressed one doesn't count the overflow again.
int cache_entry_suppress_for_shortfall(int index, int needed)
{
    if (index < 0 || index >= static_cast<int>(g_loader.cache_idx.size()) || needed <= 0)
        return 0;
    CacheIndexEntry& e = g_loader.cache_idx[index];
    if (e.suppressed)
        return 1;
    const int free_slots = kCandCap - g_loader.cand_n;
    if (free_slots >= needed)
        return 0;
    // With no slot left no library can add a candidate, so every warm image is released, once.
    // With a few slots left, only this library's image goes.
    if (free_slots == 0 && !s_capacity_drop_done) {
        for (CacheIndexEntry& other : g_loader.cache_idx)
            drop_warm_mapping(other);
        s_capacity_drop_done = true;
    } else {
        drop_warm_mapping(e);
    }
    g_loader.candidate_overflow += static_cast<u64>(needed);
    e.suppressed = 1;
    loader_log("*** CANDIDATE TABLE SHORTFALL (%d): suppressing %s (%d manifest candidates, %d slots remain); native "
               "coverage is falling back to the interpreter",
               kCandCap, e.path.c_str(), needed, free_slots);
    return 1;
}

void warm_seed_boot_text()
{
    std::vector<WarmJob> jobs;
    for (CacheIndexEntry& e : g_loader.cache_idx) {
        // Limited to small libraries, 1 to 8 functions, of the boot text region.
        if (e.region != kBootTextRegion || e.suppressed || e.funcs < 1 || e.funcs > 8)
            continue;
        jobs.push_back(WarmJob{e.warm, e.path});
    }
    if (!g_loader.warm_enabled || s_capacity_drop_done || g_loader.cand_n >= kCandCap || jobs.empty())
        return;
    std::vector<WarmJob> queued;
    for (WarmJob& job : jobs) {
        i32 idle = 0;
        // The exchange claims idle slots; those queued, mapped, cancelled or failed are left
        // alone.
        if (job.slot->state.compare_exchange_strong(idle, 1)) {
            queued.push_back(job);
            ++g_overlay_image_warm_pending;
        }
    }
    if (queued.empty())
        return;
    s_warm_stop.store(false);
    try {
        std::thread(warm_main, queued).detach();
    } catch (...) {
        // If the thread can't be started, nobody else would settle these jobs, so the slots and
        // the count are put back here. That is why the thread got a copy of the list.
        for (WarmJob& job : queued) {
            job.slot->state.store(0);
            --g_overlay_image_warm_pending;
        }
    }
}

// The worker is detached and can't be joined, so this polls the count. A mapping in progress is
// finished first; jobs after it are skipped.
void warm_wait_idle()
{
    s_warm_stop.store(true);
    while (g_overlay_image_warm_pending.load() > 0)
        host_sleep_ns(1000000);
}

void cache_reset()
{
    // Must come first: a running worker could still store a handle into a slot that the loop below
    // has already emptied.
    warm_wait_idle();
    for (CacheIndexEntry& e : g_loader.cache_idx) {
        void* module = e.warm->module.exchange(nullptr);
        psx_overlay_posix_library_close(module);
    }
    g_loader.cache_idx.clear();
    lazy_clear();
    exact_bitmap_clear();
    s_capacity_drop_done = false;
    g_loader.checked_n = 0;
    g_loader.file_found = false;
    g_loader.warm_enabled = true;
    g_overlay_image_warm_loaded.store(0);
}

} // namespace overlay_detail

using namespace overlay_detail;

// Reads "00010000_00001234.so" as 0x00010000 and 0x00001234. In the long form the third field must
// be valid hex but isn't returned. The outputs are left untouched when the name is refused.
int psx_overlay_cache_name_parse(const char* name, u32* first, u32* second)
{
    if (name == nullptr)
        return 0;
    const size_t n = std::strlen(name);
    const size_t suffix = std::strlen(kOverlayLibrarySuffix);
    if ((n != kShortName && n != kLongName) || std::strcmp(name + n - suffix, kOverlayLibrarySuffix) != 0)
        return 0;
    u32 a, b, c;
    if (!hex_digits_value(name, 8, &a) || name[8] != '_' || !hex_digits_value(name + 9, 8, &b))
        return 0;
    if (n == kLongName && (name[17] != '_' || !hex_digits_value(name + 18, 8, &c)))
        return 0;
    if (first)
        *first = a;
    if (second)
        *second = b;
    return 1;
}

// A quick hint from the bitmap, not a promise: the bit stays set when the code in RAM has changed
// or the candidate is blacklisted.
int overlay_loader_is_candidate(u32 physical)
{
    if (!g_loader.active || (physical & 3) != 0 || physical >= kRamSize)
        return 0;
    const u32 word = physical >> 2;
    return (s_exact_entry_bitmap[word >> 5] >> (word & 31)) & 1;
}

void overlay_loader_get_warm_counts(int* pending, int* loaded)
{
    if (pending)
        *pending = g_overlay_image_warm_pending.load();
    if (loaded)
        *loaded = g_overlay_image_warm_loaded.load();
}

int overlay_loader_lazy_manifest_count()
{
    return s_lazy_man_n;
}

int overlay_loader_lazy_manifest_overflow()
{
    return s_lazy_overflow ? 1 : 0;
}

int overlay_loader_has_cached_crc(u32 region, u32 name_tag)
{
    for (size_t ci = 0; ci < g_loader.cache_idx.size(); ++ci) {
        const CacheIndexEntry& e = g_loader.cache_idx[ci];
        if (e.region != region || e.name_tag != name_tag || !e.has_manifest || e.load_failed || e.funcs <= 0 ||
            e.funcs != e.indexed)
            continue;
        bool all = true;
        // Hashes RAM afresh instead of calling lazy_man_matches, so this query leaves the cached
        // states and counter sums as they were.
        for (int li = s_bundle_head[ci]; li >= 0 && all; li = s_lazy_man[li].next_bundle) {
            const ManifestEntry& m = s_lazy_man[li].man;
            all = overlay_code_crc(m.range_start, m.range_len, m.nranges) == m.crc &&
                  ranges_delay_slots_hashed(m.range_start, m.range_len, m.nranges);
        }
        if (all)
            return 1;
    }
    return 0;
}

int overlay_loader_dump_lazy_at(u32 pc, char* text, size_t capacity)
{
    JsonOut out(text, capacity);
    const u32 p = pc & kPhysMask;
    out.add("{\"recovered_region\":\"0x%08X\",\"entries\":[", recover_region(p));
    bool first = true;
    for (int li = s_lazy_hash_head[lazy_bucket(p)]; li >= 0; li = s_lazy_man[li].next_hash) {
        const LazyManifestEntry& l = s_lazy_man[li];
        if ((l.man.entry & kPhysMask) != p)
            continue;
        // Stops ahead of an entry that might not fit, so the list ends between two objects.
        if (!out.room(320))
            break;
        const CacheIndexEntry& e = g_loader.cache_idx[l.bundle];
        const size_t slash = e.path.rfind('/');
        const u32 live = overlay_code_crc(l.man.range_start, l.man.range_len, l.man.nranges);
        out.add("%s{\"li\":%d,\"ci\":%d,\"region\":\"0x%08X\",\"file\":\"%s\",\"funcs\":%d,\"indexed\":%d,\"loaded\":%d,"
                "\"crc\":\"0x%08X\",\"live\":\"0x%08X\",\"match\":%d,\"contains\":%d}",
                first ? "" : ",", li, l.bundle, e.region, e.path.c_str() + (slash == std::string::npos ? 0 : slash + 1),
                e.funcs, e.indexed, path_is_loaded(e.path) ? 1 : 0, l.man.crc, live, live == l.man.crc ? 1 : 0,
                lazy_contains(l, p) || (l.man.entry & kPhysMask) == p ? 1 : 0);
        first = false;
    }
    out.add("]}");
    return out.length();
}
