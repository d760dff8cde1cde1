/*
 * Supplies the default record of host callbacks, in which an entry answers zero or false, or does
 * nothing. The global record starts as a copy of it, so a call through an entry nobody has filled
 * needs no null test.
 */
#include "runtime/gpu/gpu_host_hooks.h"

namespace {

// No image: null pixels and a size of 0 x 0.
constexpr void no_image(const u32** pixels, int* width, int* height)
{
    // Each output is tested separately, so a caller may pass null for one it does not need.
    if (pixels)
        *pixels = nullptr;
    if (width)
        *width = 0;
    if (height)
        *height = 0;
}

constexpr GpuHostHooks s_none = {
    .present_shot_take = [](char*, int) -> int { return 0; },
    .present_shot_pending = []() -> int { return 0; },
    .present_shot_done = [](int) -> void {},
    .psx_present_vsync_owns_cadence = []() -> int { return 0; },
    .host_osd_needs_present = []() -> int { return 0; },
    .host_osd_present_done = []() -> int { return 0; },
    .host_osd_image = [](const u32** pixels, int* width, int* height) -> int {
        no_image(pixels, width, height);
        return 0;
    },
    .host_osd_volume_image = [](const u32** pixels, int* width, int* height) -> int {
        no_image(pixels, width, height);
        return 0;
    },
    .psx_rewind_overlay_image = [](const u32** pixels, int* width, int* height) -> bool {
        no_image(pixels, width, height);
        return false;
    },
    .psx_savestate_menu_overlay_image = [](const u32** pixels, int* width, int* height) -> bool {
        no_image(pixels, width, height);
        return false;
    },
    .psx_rewind_slide = []() -> float { return 0.0f; },
    .latency_ring_mark = [](int) -> void {},
    .text_xlate_vram_upload = [](int, int, int, int) -> void {},
    .gpu_readbacks_barred = []() -> int { return 0; },
};

} // namespace

// Constant initialization fills the record before dynamic initializers run, so entries set during
// start-up are not overwritten by these defaults.
constinit GpuHostHooks g_gpu_host_hooks = s_none;

GpuHostHooks gpu_host_hooks_none()
{
    return s_none;
}
