// The GPU's and GTE's calls into the precision layer's per-primitive services: its vertex
// lookups and the PGXP switch. The GPU calls them through this record, which starts filled
// with the real services; a test fills an entry with its double instead of replacing the
// function at link time. What the GPU asks of the widescreen engine goes through the
// engine's own record (ws_hooks.h).
#pragma once

#include "runtime/platform/psx_types.h"

struct GpuHooks {
    // ---- GTE precision layer and PGXP ----
    int (*gte_geometry_correction_enabled)();
    int (*gte_precision_load_word)(u32 address, u32 value, i32* x, i32* y, u16* z);
    int (*pgxp_get_precise_vertex)(u32 address, u32 value, i32 sx, i32 sy, i32* x, i32* y, u16* z);
    void (*pgxp_set_enabled)(int on);
};

extern GpuHooks g_gpu_hooks;

// The record with the real services (what g_gpu_hooks starts as).
GpuHooks gpu_hooks_real();
