// The overlays machine state draws over the picture through the on-screen display: the
// rewind strip along the bottom edge and the save-state slot menu over the whole frame.
// Machine state sits above host input, so the display reaches them through this record,
// which machine state fills at start-up (state_install_hooks). Unfilled, neither overlay
// is shown: no present is asked for, no image is answered and the strip stays hidden.
#pragma once

#include "runtime/platform/psx_types.h"

struct HostOsdOverlays {
    // ---- The rewind strip ----
    bool (*rewind_needs_present)();
    // The strip's picture; false and no image while the strip is not shown.
    bool (*rewind_image)(const u32** pixels, int* width, int* height);
    // How far the strip has slid in, 0 (hidden) to 1 (whole strip shown).
    float (*rewind_slide)();
    // ---- The save-state slot menu ----
    bool (*slot_menu_needs_present)();
    bool (*slot_menu_image)(const u32** pixels, int* width, int* height);
};

extern HostOsdOverlays g_host_osd_overlays;

// The record with neither overlay shown (what g_host_osd_overlays starts as).
HostOsdOverlays host_osd_overlays_none();
