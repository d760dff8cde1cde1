// The GTE's widescreen adjustment, projection cache, precise NCLIP, precision timeline and
// replay sandbox.
#include "runtime/gpu/gte_precision.h"

#include <cstdlib>
#include <cstring>
#include <numeric>

#include "runtime/gpu/gte_internal.h"
#include "runtime/gpu/gte_services.h"
#include "runtime/gpu/pgxp.h"
#include "runtime/gpu/gpu_hooks.h"
#include "runtime/gpu/ws_hooks.h"

// Adjusts projected x for wide displays and keeps higher-precision copies of projected vertices so
// later steps can recover what the packed 16-bit screen words lose. Projection passes x through
// gte_ws_adjust_x, then hands its results to the note functions, which feed PGXP and a cache
// indexed by screen position. The NCLIP functions derive a winding sign from the precise vertices
// and let a following sign test use it. Speculative sections and the replay sandbox limit which of
// this state may change, so each successful begin needs its matching end. The two active flags are
// derived and must be refreshed whenever their inputs change.
i32 g_gte_ws_active = 0;
i32 g_gte_geom_active = 0;
i32 g_gte_replay_sandbox = 0;

namespace {

// ---- Widescreen ----
i32 s_ws_xnum = 1, s_ws_xden = 1;
i32 s_ws_suppress = 0;
i32 s_ws_far_threshold = 900;
i32 s_ws_dome_on = 0, s_ws_dome_num = 1, s_ws_dome_den = 1;
u32 s_ws_dome_call_sites[32] = {};
u32 s_ws_dome_call_sites_n = 0;
// Nothing in the system records the caller's return address yet; it stays 0 outside the
// sandbox's save and restore.
u32 s_gte_caller_ra = 0;
// The minimum starts at a large sentinel so that the first recorded depth replaces it;
// gte_ws_get_sz_stats hides the sentinel while the sample count is zero.
u32 s_ws_sz_min = 0x7FFFFFFF, s_ws_sz_max = 0, s_ws_sz_n = 0, s_ws_sz_far = 0;

struct ProbeBucket {
    u32 site, count, max_sz;
};
constexpr int kProbeBuckets = 48;
i32 s_dome_probe_on = 0;
i32 s_dome_probe_thr = 4000;
ProbeBucket s_dome_probe[kProbeBuckets] = {};

// ---- Projection cache ----
struct GeomEntry {
    i32 x, y;
    // An entry is valid while this equals s_geom_generation. Zero marks a slot that has not been
    // written, which is why the live generation skips zero.
    u32 generation;
    u32 ambiguous;
};
// Covers signed 11-bit screen coordinates, -1024 to 1023, on both axes. At 16 bytes an entry the
// table takes 64 MiB, so it is allocated on first enable.
constexpr u32 kGeomSide = 2048;
constexpr size_t kGeomEntries = size_t{kGeomSide} * kGeomSide;
i32 s_geom_enabled = 0;
GeomEntry* s_geom_cache = nullptr;
u32 s_geom_generation = 1;
u32 s_geom_lookups = 0, s_geom_hits = 0, s_geom_miss_unrec = 0, s_geom_miss_ambig = 0;

// ---- Precise NCLIP ----
i32 s_nclip_last_native = 0;
u8 s_nclip_last_precise_valid = 0;
i8 s_nclip_last_precise_sign = 0;
u64 s_nclip_precise_hits = 0, s_nclip_fallbacks = 0, s_nclip_disagreements = 0;

// ---- Timeline and sandbox ----
u32 s_speculative_depth = 0;
i32 s_speculative_timeline_invalidated = 0;
u32 s_gte_replay_saved_caller_ra = 0;

// The probe counts as active even with no ratio set, because its samples are taken inside
// gte_ws_adjust_x.
void refresh_ws_active()
{
    g_gte_ws_active = (s_ws_xnum != s_ws_xden) || s_ws_dome_on || s_dome_probe_on;
}

void refresh_geom_active()
{
    g_gte_geom_active = s_geom_enabled && s_geom_cache ? 1 : 0;
}

// Empties the whole cache in constant time by making every stored generation stale. When the
// counter wraps to zero the table is really cleared, otherwise entries left from an early
// generation would look current again.
void geom_generation_bump()
{
    if (++s_geom_generation == 0) {
        if (s_geom_cache)
            std::memset(s_geom_cache, 0, sizeof(GeomEntry) * kGeomEntries);
        s_geom_generation = 1;
    }
}

void record_depth(u32 sz3)
{
    if (sz3 < s_ws_sz_min)
        s_ws_sz_min = sz3;
    if (sz3 > s_ws_sz_max)
        s_ws_sz_max = sz3;
    ++s_ws_sz_n;
}

bool caller_is_dome_site()
{
    if (s_ws_dome_call_sites_n == 0)
        return false;
    // On MIPS a jump-and-link returns to the call address plus 8, past the delay slot. Subtracting
    // 8 gives the call itself, and the mask drops the segment bits, as it does for the configured
    // sites.
    const u32 site = (s_gte_caller_ra - 8) & 0x1FFFFFFF;
    for (u32 i = 0; i < s_ws_dome_call_sites_n; ++i)
        if (s_ws_dome_call_sites[i] == site)
            return true;
    return false;
}

// Keeps a count and the greatest depth per return address. A bucket already holding the address
// wins over an empty one; once all 48 are taken, new addresses are dropped. The raw return address
// is stored, so it needs 8 subtracted before it can serve as a dome site.
void probe_note(u32 sz3)
{
    ProbeBucket* free_bucket = nullptr;
    for (ProbeBucket& b : s_dome_probe) {
        if (b.count != 0 && b.site == s_gte_caller_ra) {
            free_bucket = &b;
            break;
        }
        if (b.count == 0 && !free_bucket)
            free_bucket = &b;
    }
    if (!free_bucket)
        return;
    ++free_bucket->count;
    free_bucket->site = s_gte_caller_ra;
    if (sz3 > free_bucket->max_sz)
        free_bucket->max_sz = sz3;
}

inline i32 clamp_precise(i64 v)
{
    return static_cast<i32>(v < -0x10000000LL ? -0x10000000LL : v > 0x0FFFFFFFLL ? 0x0FFFFFFFLL : v);
}

[[gnu::always_inline]] inline void geom_record(i64 px, i64 py, u32 sxy2)
{
    const i32 sx = static_cast<i16>(sxy2 & 0xFFFF);
    const i32 sy = static_cast<i16>(sxy2 >> 16);
    // Clamped edge values say nothing about where the vertex really is.
    if (sx < -0x3FF || sx > 0x3FE || sy < -0x3FF || sy > 0x3FE)
        return;
    // Adding 1024 moves both coordinates to 0..2047. For example sx 10, sy -4 gives 1020 * 2048 +
    // 1034 = 2089994. The lookup must use the same formula.
    GeomEntry& e = s_geom_cache[static_cast<size_t>(sy + 1024) * kGeomSide + static_cast<size_t>(sx + 1024)];
    const i32 x = static_cast<i32>(px);
    const i32 y = static_cast<i32>(py);
    if (e.generation != s_geom_generation) {
        e = GeomEntry{x, y, s_geom_generation, 0};
    } else if (e.x != x || e.y != y) {
        // Two different precise positions rounded to the same pixel, so neither can be trusted for
        // it. The mark stays until the generation changes, even if the first position is recorded
        // again.
        e.ambiguous = 1;
    }
}

} // namespace

// ---- Inside the GTE ----

i64 gte_ws_adjust_x(i64 x, u32 sz3)
{
    const bool sandbox = g_gte_replay_sandbox != 0;
    const i32 depth = static_cast<i32>(sz3);
    const bool squash = s_ws_xnum != s_ws_xden && g_ws_hooks.present_native_43() == 0;
    bool dome_test = false;
    if (squash && !caller_is_dome_site()) {
        // Without suppression every depth is squeezed. With it, only vertices nearer than the
        // threshold are, and far ones go on to the dome test. At 16:9 and threshold 900, x 100
        // becomes 75 at depth 500, while at depth 1200 with the dome on it becomes 100 * 48 / 36 =
        // 133.
        if (!s_ws_suppress) {
            x = x * s_ws_xnum / s_ws_xden;
        } else {
            if (!sandbox)
                record_depth(sz3);
            if (depth < s_ws_far_threshold) {
                x = x * s_ws_xnum / s_ws_xden;
            } else {
                if (!sandbox)
                    ++s_ws_sz_far;
                dome_test = s_ws_dome_on != 0;
            }
        }
    } else {
        dome_test = true;
    }
    if (dome_test && s_ws_dome_on && s_ws_dome_num != s_ws_dome_den && g_ws_hooks.present_native_43() == 0) {
        if (!sandbox)
            record_depth(sz3);
        if (depth >= s_ws_far_threshold) {
            if (!sandbox)
                ++s_ws_sz_far;
            x = x * s_ws_dome_num / s_ws_dome_den;
        }
    }
    // In the sandbox x is computed exactly as usual, but statistics and probe buckets stay
    // untouched.
    if (!sandbox && s_dome_probe_on && depth >= s_dome_probe_thr)
        probe_note(sz3);
    return x;
}

void gte_projection_note(i64 px, i64 py, u32 sz3, u32 sxy2)
{
    if (g_gte_replay_sandbox)
        return;
    if (g_pgxp_active)
        pgxp_gte_push_sxy(clamp_precise(px), clamp_precise(py), static_cast<u16>(sz3), sxy2);
    // Speculative vertices must not enter the cache, since one could mark a real entry ambiguous.
    if (g_gte_geom_active && s_speculative_depth == 0)
        geom_record(px, py, sxy2);
}

void gte_projection_notes3(const i64* px, const i64* py, const u32* sz3, const u32* sxy)
{
    if (g_gte_replay_sandbox)
        return;
    if (g_pgxp_active) {
        const i32 x[3] = {clamp_precise(px[0]), clamp_precise(px[1]), clamp_precise(px[2])};
        const i32 y[3] = {clamp_precise(py[0]), clamp_precise(py[1]), clamp_precise(py[2])};
        pgxp_gte_push_sxy3(x, y, sz3, sxy);
    }
    if (g_gte_geom_active && s_speculative_depth == 0) {
        for (int i = 0; i < 3; ++i)
            geom_record(px[i], py[i], sxy[i]);
    }
}

void gte_nclip_precise_opinion(i32 mac0, u32 sxy0, u32 sxy1, u32 sxy2)
{
    // Both are set before the early returns, so a triangle without a precise result cannot inherit
    // the sign of the previous one.
    s_nclip_last_native = mac0;
    s_nclip_last_precise_valid = 0;
    if (!g_ws_hooks.precise_nclip_enabled() || s_speculative_depth != 0 || g_gte_replay_sandbox)
        return;
    i32 x[3], y[3];
    const u32 words[3] = {sxy0, sxy1, sxy2};
    for (u32 i = 0; i < 3; ++i) {
        if (!pgxp_get_gte_sxy_checked(i, words[i], 1, &x[i], &y[i])) {
            ++s_nclip_fallbacks;
            return;
        }
    }
    ++s_nclip_precise_hits;
    // Cross product of the edges from vertex 0, widened to 64 bits before subtracting so large
    // coordinates do not overflow. Vertices (0,0), (2,0), (0,2) give 2 * 2 - 0 * 0 = 4, a positive
    // sign.
    const i64 d = (i64{x[1]} - x[0]) * (i64{y[2]} - y[0]) - (i64{y[1]} - y[0]) * (i64{x[2]} - x[0]);
    s_nclip_last_precise_sign = static_cast<i8>(d < 0 ? -1 : d > 0 ? 1 : 0);
    s_nclip_last_precise_valid = 1;
    // A native zero against a nonzero precise sign counts as a disagreement; a precise zero does
    // not.
    if ((s_nclip_last_precise_sign < 0 && mac0 >= 0) || (s_nclip_last_precise_sign > 0 && mac0 <= 0))
        ++s_nclip_disagreements;
}

// ---- Widescreen ----

void gte_set_display_aspect(int num, int den)
{
    if (num > 0 && den > 0) {
        // The factor is 4:3 divided by the display aspect. For 16:9, a is 36 and b is 48, which
        // reduce to 3/4; 4:3 itself gives 1/1 and no squeeze.
        const i64 a = i64{4} * den, b = i64{3} * num;
        const i64 g = std::gcd(a, b);
        s_ws_xnum = static_cast<i32>(a / g);
        s_ws_xden = static_cast<i32>(b / g);
    } else {
        s_ws_xnum = s_ws_xden = 1;
    }
    refresh_ws_active();
}

int gte_ws_set_suppress(int on)
{
    s_ws_suppress = on ? 1 : 0;
    return s_ws_suppress;
}

void gte_ws_set_far_threshold(int threshold)
{
    s_ws_far_threshold = threshold;
}

int gte_ws_get_far_threshold()
{
    return s_ws_far_threshold;
}

void gte_ws_set_dome_expand(int on, int num, int den)
{
    s_ws_dome_on = on ? 1 : 0;
    const i64 wide = i64{4} * den, tall = i64{3} * num;
    // Expansion applies only to displays wider than 4:3. For 16:9, 36 is less than 48, so the
    // factor is 48/36, the inverse of the squeeze; anything narrower falls back to 1/1.
    if (wide > 0 && wide < tall) {
        s_ws_dome_num = static_cast<i32>(tall);
        s_ws_dome_den = static_cast<i32>(wide);
    } else {
        s_ws_dome_num = s_ws_dome_den = 1;
    }
    refresh_ws_active();
}

void gte_ws_configure_dome_sites(const u32* sites, int count)
{
    u32 n = count < 0 ? 0u : count > 32 ? 32u : static_cast<u32>(count);
    if (!sites)
        n = 0;
    for (u32 i = 0; i < n; ++i)
        s_ws_dome_call_sites[i] = sites[i] & 0x1FFFFFFF;
    s_ws_dome_call_sites_n = n;
}

// Reading also resets the statistics, so each call covers the samples since the one before, even
// when some pointers are null.
void gte_ws_get_sz_stats(u32* min, u32* max, u32* n, u32* far)
{
    if (min)
        *min = s_ws_sz_n == 0 ? 0 : s_ws_sz_min;
    if (max)
        *max = s_ws_sz_max;
    if (n)
        *n = s_ws_sz_n;
    if (far)
        *far = s_ws_sz_far;
    s_ws_sz_min = 0x7FFFFFFF;
    s_ws_sz_max = s_ws_sz_n = s_ws_sz_far = 0;
}

void gte_dome_probe(int on, int threshold)
{
    if (threshold > 0)
        s_dome_probe_thr = threshold;
    s_dome_probe_on = on ? 1 : 0;
    // Switching on starts from empty buckets; switching off keeps them so they can still be
    // dumped.
    if (on)
        std::memset(s_dome_probe, 0, sizeof s_dome_probe);
    refresh_ws_active();
}

int gte_dome_probe_dump(u32* sites, u32* counts, u32* maxima, int capacity)
{
    if (capacity < 1)
        return 0;
    int n = 0;
    for (const ProbeBucket& b : s_dome_probe) {
        if (b.count == 0)
            continue;
        if (n == capacity)
            break;
        if (sites)
            sites[n] = b.site;
        if (counts)
            counts[n] = b.count;
        if (maxima)
            maxima[n] = b.max_sz;
        ++n;
    }
    return n;
}

// ---- Projection cache ----

void gte_geometry_correction_set(int on)
{
    s_geom_lookups = s_geom_hits = s_geom_miss_unrec = s_geom_miss_ambig = 0;
    if (on) {
        // The table is kept when correction is turned off and reused later. If allocation fails,
        // correction stays off, which gte_geometry_correction_enabled shows.
        if (!s_geom_cache)
            s_geom_cache = static_cast<GeomEntry*>(std::calloc(kGeomEntries, sizeof(GeomEntry)));
        s_geom_enabled = s_geom_cache ? 1 : 0;
    } else {
        s_geom_enabled = 0;
    }
    refresh_geom_active();
    geom_generation_bump();
    gpu_pgxp_rederive_enable();
}

int gte_geometry_correction_enabled()
{
    return s_geom_enabled;
}

u32 gte_geometry_correction_hits()
{
    return s_geom_hits;
}

void gte_geometry_correction_stats(u32* lookups, u32* hits, u32* unrecorded, u32* ambiguous)
{
    if (lookups)
        *lookups = s_geom_lookups;
    if (hits)
        *hits = s_geom_hits;
    if (unrecorded)
        *unrecorded = s_geom_miss_unrec;
    if (ambiguous)
        *ambiguous = s_geom_miss_ambig;
}

int gte_geometry_correction_lookup(u32 sxy, i32* x, i32* y)
{
    if (s_speculative_depth != 0 || !s_geom_enabled || !s_geom_cache)
        return 0;
    const i32 sx = static_cast<i16>(sxy & 0xFFFF);
    const i32 sy = static_cast<i16>(sxy >> 16);
    // The outermost coordinates pass here although geom_record skips them, so they count as
    // unrecorded. Rejected words are not counted at all, which keeps lookups equal to hits plus
    // both kinds of miss.
    if (sx < -1024 || sx > 1023 || sy < -1024 || sy > 1023)
        return 0;
    ++s_geom_lookups;
    const GeomEntry& e = s_geom_cache[static_cast<size_t>(sy + 1024) * kGeomSide + static_cast<size_t>(sx + 1024)];
    if (e.generation != s_geom_generation) {
        ++s_geom_miss_unrec;
        return 0;
    }
    if (e.ambiguous) {
        ++s_geom_miss_ambig;
        return 0;
    }
    if (x)
        *x = e.x;
    if (y)
        *y = e.y;
    ++s_geom_hits;
    return 1;
}

// ---- Precise NCLIP ----

int gte_nclip_precise_bltz(u32 value)
{
    // The precise sign stands in only when the tested value equals the last native result; any
    // other value gets the plain sign-bit test. With native 3 and precise sign -1 the branch is
    // taken.
    if (s_nclip_last_precise_valid && static_cast<i32>(value) == s_nclip_last_native)
        return s_nclip_last_precise_sign == -1 ? 1 : 0;
    return static_cast<int>(value >> 31);
}

void gte_nclip_precise_stats(u64* hits, u64* fallbacks, u64* disagreements)
{
    if (hits)
        *hits = s_nclip_precise_hits;
    if (fallbacks)
        *fallbacks = s_nclip_fallbacks;
    if (disagreements)
        *disagreements = s_nclip_disagreements;
}

// ---- Precision timeline ----

void gte_precision_timeline_invalidate()
{
    pgxp_invalidate_all();
    // While speculating, the cache bump is put off until the outermost end; PGXP is invalidated at
    // once either way.
    if (s_speculative_depth != 0)
        s_speculative_timeline_invalidated = 1;
    else
        geom_generation_bump();
}

void gte_precision_speculative_begin()
{
    if (s_speculative_depth++ == 0)
        s_speculative_timeline_invalidated = 0;
    pgxp_suppress_begin();
}

void gte_precision_speculative_end()
{
    // An unmatched end is ignored, so the depth cannot wrap below zero and PGXP suppression is not
    // released without a begin.
    if (s_speculative_depth == 0)
        return;
    pgxp_suppress_end();
    if (--s_speculative_depth == 0 && s_speculative_timeline_invalidated) {
        geom_generation_bump();
        s_speculative_timeline_invalidated = 0;
    }
}

void gte_precision_tracking_set(int on)
{
    g_gpu_hooks.pgxp_set_enabled(on);
}

extern "C" void gte_precision_store_word(u32 address, u32 reg)
{
    // Registers 12 to 15 are the GTE's screen coordinate FIFO, the ones that carry a projected
    // position.
    if (g_gte_replay_sandbox || reg < 12 || reg > 15)
        return;
    pgxp_store_gte_reg(address, reg);
}

int gte_precision_load_word(u32 address, u32 value, i32* x, i32* y, u16* z)
{
    if (s_speculative_depth != 0)
        return 0;
    return pgxp_load_precise_word(address, value, x, y, z);
}

void gte_precision_invalidate_word() {}

// ---- Replay sandbox ----

int gte_replay_side_effects_begin()
{
    if (g_gte_replay_sandbox)
        return 0;
    g_gte_replay_sandbox = 1;
    s_gte_replay_saved_caller_ra = s_gte_caller_ra;
    pgxp_suppress_begin();
    return 1;
}

u32 gte_replay_side_effects_end()
{
    if (!g_gte_replay_sandbox)
        return 0;
    pgxp_suppress_end();
    s_gte_caller_ra = s_gte_replay_saved_caller_ra;
    g_gte_replay_sandbox = 0;
    return s_gte_caller_ra;
}

void gte_precision_get_state(GteWsState* out)
{
    if (!out)
        return;
    out->xnum = s_ws_xnum;
    out->xden = s_ws_xden;
    out->suppress = s_ws_suppress;
    out->far_threshold = s_ws_far_threshold;
    out->dome_on = s_ws_dome_on;
    out->dome_num = s_ws_dome_num;
    out->dome_den = s_ws_dome_den;
    out->dome_sites_n = s_ws_dome_call_sites_n;
    // Copies all 32 slots, but only the first dome_sites_n are in use; later ones may hold sites
    // from a longer earlier list.
    std::memcpy(out->dome_sites, s_ws_dome_call_sites, sizeof s_ws_dome_call_sites);
    out->caller_ra = s_gte_caller_ra;
    out->cache_generation = s_geom_generation;
    out->speculative_depth = s_speculative_depth;
}
