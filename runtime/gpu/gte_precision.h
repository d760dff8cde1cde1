// Where the runtime bends the GTE's 3D output without the game knowing: the widescreen
// adjustment of projected X, the projection cache ("geometry correction") that remembers
// every projected vertex at sub-pixel precision under its integer screen position, NCLIP's
// precise second opinion, the precision timeline (invalidation after a state load, nested
// speculation) and the replay sandbox of the native-code comparison.
//
// Guest thread only.
#pragma once

#include "runtime/platform/psx_types.h"

// ---- Widescreen ----
// Squash X by 4·den : 3·num (reduced); 1:1 when either is not positive.
void gte_set_display_aspect(int num, int den);
// Only projections nearer than the far threshold are squashed while set. Returns the flag.
int gte_ws_set_suppress(int on);
void gte_ws_set_far_threshold(int threshold);
int gte_ws_get_far_threshold();
// Far projections are expanded by 3·num / 4·den while on, for aspects wider than 4:3.
void gte_ws_set_dome_expand(int on, int num, int den);
// Guest call sites exempt from the squash (at most 32, physical addresses).
void gte_ws_configure_dome_sites(const u32* sites, int count);
// Depth statistics since the last call, then reset; null pointers are skipped.
void gte_ws_get_sz_stats(u32* min, u32* max, u32* n, u32* far);
// The depth probe: projections at or beyond the threshold are counted per call site.
void gte_dome_probe(int on, int threshold);
int gte_dome_probe_dump(u32* sites, u32* counts, u32* maxima, int capacity);

// ---- Projection cache (geometry correction) ----
void gte_geometry_correction_set(int on);
int gte_geometry_correction_enabled();
u32 gte_geometry_correction_hits();
void gte_geometry_correction_stats(u32* lookups, u32* hits, u32* unrecorded, u32* ambiguous);
// 1 with the exact 16.16 position of the packed screen point sxy when it is known.
int gte_geometry_correction_lookup(u32 sxy, i32* x, i32* y);

// ---- Precise NCLIP ----
// The branch-if-negative decision on a value read from MAC0.
int gte_nclip_precise_bltz(u32 value);
void gte_nclip_precise_stats(u64* hits, u64* fallbacks, u64* disagreements);

// ---- Precision timeline ----
void gte_precision_timeline_invalidate();
void gte_precision_speculative_begin();
void gte_precision_speculative_end();
void gte_precision_tracking_set(int on);
extern "C" {
// After the write_word of every SWC2: the precise shadow of a screen register follows the
// stored word.
void gte_precision_store_word(u32 address, u32 reg);
}
// The precise position and depth of a guest word (perspective texturing); 0 while
// speculative.
int gte_precision_load_word(u32 address, u32 value, i32* x, i32* y, u16* z);
void gte_precision_invalidate_word();

// ---- Replay sandbox ----
// 1 when it opened the sandbox, 0 when it was already open.
int gte_replay_side_effects_begin();
// The restored caller return address when it closed the sandbox, else 0.
u32 gte_replay_side_effects_end();

// ---- State visible to tests and the debug server ----
struct GteWsState {
    i32 xnum, xden;
    i32 suppress;
    i32 far_threshold;
    i32 dome_on, dome_num, dome_den;
    u32 dome_sites_n;
    u32 dome_sites[32];
    u32 caller_ra;
    u32 cache_generation;
    u32 speculative_depth;
};
void gte_precision_get_state(GteWsState* out);
