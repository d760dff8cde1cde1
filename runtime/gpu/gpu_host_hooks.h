// The GPU's upward calls, from its presenters and its VRAM uploads: the frontend's
// screenshot hand-off and present cadence, host input's on-screen display, machine state's
// overlays, the latency ring, the text translation's VRAM patches, and whether the OpenGL
// renderer may read VRAM back at all. The GPU names none of
// those libraries; each owner's start-up fills its entries (the frontend, machine state,
// diagnostics), and a test fills the ones it wants doubled. Unfilled, an entry answers as
// its feature would while off: no screenshot is pending, nothing is drawn over the picture,
// nothing is recorded.
#pragma once

#include "runtime/platform/psx_types.h"

struct GpuHostHooks {
    // ---- The frontend: the host frame's screenshot hand-off and present cadence ----
    int (*present_shot_take)(char* buffer, int size);
    int (*present_shot_pending)();
    void (*present_shot_done)(int ok);
    int (*psx_present_vsync_owns_cadence)();
    // ---- On-screen display (host input) ----
    int (*host_osd_needs_present)();
    int (*host_osd_present_done)();
    int (*host_osd_image)(const u32** pixels, int* width, int* height);
    int (*host_osd_volume_image)(const u32** pixels, int* width, int* height);
    // ---- Machine state's overlays (no image when not shown) ----
    bool (*psx_rewind_overlay_image)(const u32** pixels, int* width, int* height);
    bool (*psx_savestate_menu_overlay_image)(const u32** pixels, int* width, int* height);
    float (*psx_rewind_slide)();
    // ---- Diagnostics: the latency ring's stages of a present ----
    void (*latency_ring_mark)(int stage);
    // ---- Text translation: a VRAM upload the GPU finished (its patches may apply) ----
    void (*text_xlate_vram_upload)(int x, int y, int w, int h);
    // ---- The run's constraint: 1 while the OpenGL renderer must not read VRAM back (the
    // CPU copy must stay equal on every machine); the dirty flag is dropped instead ----
    int (*gpu_readbacks_barred)();
};

extern GpuHostHooks g_gpu_host_hooks;

// The inert record: what every entry answers while its owner has not filled it.
GpuHostHooks gpu_host_hooks_none();
