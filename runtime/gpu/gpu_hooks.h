// The GPU's and GTE's calls into their neighbours' per-primitive services: the widescreen
// engine's decisions and the precision layer's vertex lookups. The GPU calls them through
// this record, which starts filled with the real services; a test fills an entry with its
// double instead of replacing the function at link time.
#pragma once

#include "runtime/platform/psx_types.h"

struct GpuHooks {
    // ---- Widescreen engine ----
    int (*gpu_ws_present_native_43)();
    int (*gpu_ws_precise_nclip_enabled)();
    void (*psx_ws_note_gte_project)(int count);
    int (*psx_ws_prim_is_tagged)();
    int (*ws_nw_offset)();
    int (*ws_nw_hud_shift)(int x, int width);
    void (*ws_nw_hud_shift_vertices)(i32 xs[3]);
    void (*ws_nw_sync_target)();
    int (*ws_sprt_fixed_transform)(i32* x, i32 y, i32 size);
    int (*ws_tagged_anchor)(i32* anchor);
    // ---- GTE precision layer and PGXP ----
    int (*gte_geometry_correction_enabled)();
    int (*gte_precision_load_word)(u32 address, u32 value, i32* x, i32* y, u16* z);
    int (*pgxp_get_precise_vertex)(u32 address, u32 value, i32 sx, i32 sy, i32* x, i32* y, u16* z);
    void (*pgxp_set_enabled)(int on);
};

extern GpuHooks g_gpu_hooks;

// The record with the real services (what g_gpu_hooks starts as).
GpuHooks gpu_hooks_real();
