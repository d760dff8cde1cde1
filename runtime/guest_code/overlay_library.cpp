// Loading one overlay library: the manifest beside it, the checks before it is trusted,
// its initialisation with the services table and the registration of its exports; and
// the records of what is loaded (owners, paths, library/manifest pairs).
#include <cstring>
#include <unordered_set>

#include "runtime/guest_code/overlay_loader.h"
#include "runtime/guest_code/overlay_loader_internal.h"
#include "runtime/guest_code/overlay_path_canon.h"
#include "runtime/guest_code/overlay_posix.h"
#include "runtime/platform/host_time.h"

namespace overlay_detail {

namespace {

// Counts libraries that passed the export checks but repeated a pair already registered; they take
// no owner number and add no candidates.
u32 s_pair_aliases = 0;

// The identity of a completely registered pair. All four fields must match for a later library to
// count as a duplicate, so an equal pair_id alone is not enough.
struct LoadedPair {
    u64 pair_id;
    std::vector<ManifestEntry> entries;
    u8 kind;
    i32 provenance;
};

// Indexed by owner number, in step with g_loader.dll_flush. A slot is null while no library is
// registered under that number.
void* s_dll_module[kOwnerCap];
std::vector<LoadedPair> s_loaded_pairs;
std::vector<std::string> s_loaded_paths;
// Holds the same paths as s_loaded_paths for quick lookup. Both are filled together, and a path
// that arrives once the list has reached kLoadedPathCap enters neither.
std::unordered_set<std::string> s_loaded_path_set;
u64 s_load_us_total = 0;
u64 s_load_us_max = 0;
u64 s_load_us_last = 0;

bool ends_with(const std::string& s, const char* tail)
{
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The comparison depends on order: the same entries listed in another sequence count as different.
bool same_entries(const std::vector<ManifestEntry>& a, const std::vector<ManifestEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const ManifestEntry &x = a[i], &y = b[i];
        if (x.entry != y.entry || x.crc != y.crc || x.present != y.present || x.nranges != y.nranges)
            return false;
        for (int r = 0; r < x.nranges; ++r) {
            // Range starts are compared under kPhysMask, so two manifests that name the same range
            // with different bits outside the mask still match. Lengths must be equal as they
            // stand.
            if ((x.range_start[r] & kPhysMask) != (y.range_start[r] & kPhysMask) || x.range_len[r] != y.range_len[r])
                return false;
        }
    }
    return true;
}

int loaded_pair_find(u8 kind, i32 provenance, u64 pair_id, const std::vector<ManifestEntry>& entries)
{
    for (size_t i = 0; i < s_loaded_pairs.size(); ++i) {
        const LoadedPair& p = s_loaded_pairs[i];
        if (p.kind == kind && p.provenance == provenance && p.pair_id == pair_id && same_entries(p.entries, entries))
            return static_cast<int>(i);
    }
    return -1;
}

void release(void* module)
{
    psx_overlay_posix_library_close(module);
}

} // namespace

// Returns null and fills why on every failure; why is left alone on success. The acquire load
// pairs with the release store in overlay_loader_init, so a thread that sees the flag set also
// sees the finished canonical_root string.
void* map_library(const std::string& path, std::string* why)
{
    if (!g_loader.canonical_root_ready.load(std::memory_order_acquire)) {
        *why = "refusing overlay library " + path + ": no trusted cache root";
        return nullptr;
    }
    OverlayTrustedFile file;
    std::string reason;
    if (!psx_overlay_posix_open_trusted(g_loader.canonical_root, path, &file, &reason)) {
        *why = "refusing overlay library " + reason;
        return nullptr;
    }
    void* module = psx_overlay_posix_library_open(file, &reason);
    // The file is closed whether or not the open succeeded, and before the module is checked, so
    // neither outcome leaks the descriptor.
    psx_overlay_posix_close_file(&file);
    if (module == nullptr)
        *why = "dlopen(" + path + ") failed: " + reason;
    return module;
}

bool path_is_loaded(const std::string& path)
{
    return s_loaded_path_set.count(path) != 0;
}

int loaded_path_count()
{
    return static_cast<int>(s_loaded_paths.size());
}

// Takes over the module, which may be null to have it mapped here. The result is the number of
// candidates registered, -1 for a duplicate whose first copy serves, or 0 for a refusal. With 0 or
// -1 the module has been released, so the caller must not close it again.
int load_one_dll(const std::string& path, void* module)
{
    if (path.size() > kPathMax) {
        // A cut name would be another file: refused whole.
        loader_log("overlay path longer than %zu characters refused: %.200s", kPathMax, path.c_str());
        release(module);
        return 0;
    }
    // 1. The compiler kind, from the path or the cache index.
    u8 kind = path_component_eq(path.c_str(), "gcc") ? 2 : path_component_eq(path.c_str(), "tcc") ? 1 : 0;
    // The index outranks the path: a library below a "gcc" directory starts as kind 2, but becomes
    // kind 1 if its index entry says so.
    const int ci = cache_index_find(path);
    if (ci >= 0)
        kind = g_loader.cache_idx[ci].kind;
    // 2-3. The manifest.
    const i64 started = host_mono_ns();
    const std::string manifest_path = ends_with(path, kOverlayLibrarySuffix)
                                          ? path.substr(0, path.size() - std::strlen(kOverlayLibrarySuffix)) +
                                                kOverlayManifestSuffix
                                          : path;
    ParsedManifest m;
    if (!parse_manifest(manifest_path.c_str(), &m) || m.entries.empty()) {
        loader_log("no/empty manifest %s \xE2\x80\x94 DLL left to interpreter", manifest_path.c_str());
        release(module);
        return 0;
    }
    const int count = static_cast<int>(m.entries.size());
    // A provenance of -1 counts as unknown. Such a pair is neither matched against the loaded ones
    // nor remembered, even when its pair_id is set.
    const bool pair_known = m.has_pair && m.provenance != -1;
    const bool duplicate = pair_known && loaded_pair_find(kind, m.provenance, m.pair_id, m.entries) >= 0;
    // 4. Room in the candidate table.
    if (!duplicate && ci >= 0) {
        int need = count;
        // With the table already full, the need comes from the index instead of the manifest: with
        // indexed 0 and funcs 12 it is 12, and with both 0 it is 1. An entry suppressed earlier is
        // turned away without a second shortfall report.
        if (g_loader.cand_n >= kCandCap) {
            const CacheIndexEntry& e = g_loader.cache_idx[ci];
            if (e.suppressed) {
                release(module);
                return 0;
            }
            need = e.indexed != 0 ? e.indexed : e.funcs != 0 ? e.funcs : 1;
        }
        if (cache_entry_suppress_for_shortfall(ci, need)) {
            release(module);
            return 0;
        }
    }
    // 5-6. Owner and mapping.
    const int owner = g_loader.ndlls;
    // Mapping waits until the manifest and the room in the table have been checked, so a library
    // refused on those grounds is not mapped by this function.
    if (module == nullptr) {
        std::string why;
        module = map_library(path, &why);
        if (module == nullptr) {
            loader_log("%s", why.c_str());
            return 0;
        }
    }
    // 7-11. The exports every library must have.
    auto abi = reinterpret_cast<OverlayAbiFn>(psx_overlay_posix_library_symbol(module, "overlay_abi"));
    // A library without the export reads as version 0 and fails the same comparison as one built
    // for another version.
    const u32 abi_value = abi != nullptr ? abi() : 0;
    if (abi_value != kOverlayAbiVersion) {
        loader_log("ABI/flavor mismatch in %s: dll=0x%X runtime=0x%X \xE2\x80\x94 rejecting without pathname deletion",
                   path.c_str(), abi_value, kOverlayAbiVersion);
        release(module);
        return 0;
    }
    auto pair_fn = reinterpret_cast<OverlayPairIdFn>(psx_overlay_posix_library_symbol(module, "overlay_pair_id"));
    // Export and manifest must agree both ways: with the export, the manifest needs a pair and the
    // same number; without it, the manifest must not claim one.
    if (pair_fn != nullptr ? !m.has_pair || pair_fn() != m.pair_id : m.has_pair) {
        loader_log("DLL/manifest pair mismatch in %s -- rejecting without deleting (publication may be in progress)",
                   path.c_str());
        release(module);
        return 0;
    }
    auto init = reinterpret_cast<OverlayInitFn>(psx_overlay_posix_library_symbol(module, "overlay_init"));
    if (init == nullptr) {
        loader_log("no overlay_init in %s", path.c_str());
        release(module);
        return 0;
    }
    // An entry of 0x80012340 must be exported as func_80012340. One missing name rejects the whole
    // library, and this happens before overlay_init has run.
    for (const ManifestEntry& e : m.entries) {
        char name[32];
        std::snprintf(name, sizeof name, "func_%08X", e.entry);
        if (psx_overlay_posix_library_symbol(module, name) == nullptr) {
            loader_log("manifest/export mismatch in %s: missing %s -- rejecting whole DLL", path.c_str(), name);
            release(module);
            return 0;
        }
    }
    auto flush = reinterpret_cast<OverlayFlushFn>(psx_overlay_posix_library_symbol(module, "overlay_flush_cycles"));
    if (flush == nullptr) {
        loader_log("no ABI-v11 cycle flush export in %s", path.c_str());
        release(module);
        return 0;
    }
    int result;
    u64 dropped = 0;
    // The copy has passed the same export checks as a first load before it is dropped, and its
    // overlay_init is not called.
    if (duplicate) {
        // 12. The first copy's candidates serve.
        ++s_pair_aliases;
        loader_log("validated duplicate overlay pair in %s -- reusing canonical candidate bundle", path.c_str());
        release(module);
        result = -1;
    } else {
        // 13-15.
        if (owner >= kOwnerCap) {
            loader_log("overlay DLL owner table full for %s", path.c_str());
            release(module);
            return 0;
        }
        // A pair is taken whole or not at all: with 10 free slots and 12 manifest entries nothing
        // is registered, and candidate_overflow grows by 12.
        if (kCandCap - g_loader.cand_n < count) {
            g_loader.candidate_overflow += static_cast<u64>(count);
            loader_log("*** CANDIDATE TABLE SHORTFALL (%d): rejecting complete %s pair (%d manifest candidates); "
                       "native coverage is falling back to the interpreter",
                       kCandCap, path.c_str(), count);
            release(module);
            return 0;
        }
        std::vector<std::string> exports;
        if (!psx_overlay_posix_library_exports(module, &exports)) {
            loader_log("no export dir in %s", path.c_str());
            release(module);
            return 0;
        }
        // 16-17. A library that writes the last store pc gets its address.
        init(&g_loader.callbacks);
        if (auto bind = reinterpret_cast<OverlayBindStorePcFn>(
                psx_overlay_posix_library_symbol(module, "overlay_bind_store_pc")))
            bind(&g_debug_last_store_pc);
        // Both owner slots are filled before the registration and emptied again below if it yields
        // no candidate.
        g_loader.dll_flush[owner] = flush;
        s_dll_module[owner] = module;
        if (exports.empty())
            loader_log("loaded %s -> %d candidates (%u no-manifest)", path.c_str(), 0,
                       g_loader.no_manifest_exports);
        // A pair is remembered only when result equals count. After a partial registration a
        // second copy is not treated as a duplicate, since the first could not serve all its
        // entries.
        result = register_library_candidates(module, exports, m.entries.data(), count, owner, kind, &dropped);
        // 18. Remember a complete pair so that a second copy of it is recognised.
        if (pair_known && count >= 1 && result == count && static_cast<int>(s_loaded_pairs.size()) < kLoadedPairCap &&
            loaded_pair_find(kind, m.provenance, m.pair_id, m.entries) < 0)
            s_loaded_pairs.push_back(LoadedPair{m.pair_id, m.entries, kind, m.provenance});
        // 19-20.
        if (dropped == 0)
            loader_log("loaded %s -> %d candidates (%u no-manifest)", path.c_str(), result,
                       g_loader.no_manifest_exports);
        else
            loader_log("*** CANDIDATE TABLE FULL (%d): loaded %s -> %d registered, %llu dropped; native coverage is "
                       "falling back to the interpreter. Raise CAND_CAP.",
                       kCandCap, path.c_str(), result, static_cast<unsigned long long>(dropped));
        // No candidate was registered, so the library can be unmapped. The owner slots are cleared
        // first so that they do not point into it.
        if (result == 0) {
            g_loader.dll_flush[owner] = nullptr;
            s_dll_module[owner] = nullptr;
            release(module);
        }
    }
    // 21. Timing.
    const u64 us = static_cast<u64>(host_mono_ns() - started) / 1000;
    s_load_us_total += us;
    s_load_us_max = us > s_load_us_max ? us : s_load_us_max;
    s_load_us_last = us;
    // 22.
    if (result != 0) {
        advance_loader_generation();
        if (static_cast<int>(s_loaded_paths.size()) < kLoadedPathCap && s_loaded_path_set.insert(path).second)
            s_loaded_paths.push_back(path);
        if (result > 0)
            ++g_loader.ndlls;
    }
    return result;
}

// Unmaps the code that candidates and flush pointers lead to, so the candidates must be cleared
// first, as overlay_loader_reset does. It walks the whole owner table and does not depend on
// ndlls.
void libraries_reset()
{
    for (int i = 0; i < kOwnerCap; ++i) {
        release(s_dll_module[i]);
        s_dll_module[i] = nullptr;
        g_loader.dll_flush[i] = nullptr;
    }
    g_loader.ndlls = 0;
    s_pair_aliases = 0;
    g_loader.candidate_overflow = 0;
    g_loader.no_manifest_exports = 0;
    s_loaded_pairs.clear();
    s_loaded_paths.clear();
    s_loaded_path_set.clear();
    s_load_us_total = s_load_us_max = s_load_us_last = 0;
}

} // namespace overlay_detail

using namespace overlay_detail;

u32 overlay_loader_pair_aliases()
{
    return s_pair_aliases;
}

u64 overlay_loader_candidate_overflow()
{
    return g_loader.candidate_overflow;
}

// Times are in microseconds, and a null pointer skips that value.
void overlay_loader_get_load_timing(u64* total_us, u64* max_us, u64* last_us)
{
    if (total_us)
        *total_us = s_load_us_total;
    if (max_us)
        *max_us = s_load_us_max;
    if (last_us)
        *last_us = s_load_us_last;
}
