// The inert answers of host input's hooks into the frontend and machine state.
#include "runtime/host_input/host_input_services.h"
#include "runtime/host_input/host_osd_overlays.h"
#include "runtime/platform/psx_types.h"

namespace {

// No image: null pixels and a size of 0 x 0.
bool no_image(const u32** pixels, int* width, int* height)
{
    if (pixels)
        *pixels = nullptr;
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    return false;
}

constexpr HostOsdOverlays s_no_overlays = {
    .rewind_needs_present = []() { return false; },
    .rewind_image = no_image,
    .rewind_slide = []() { return 0.0f; },
    .slot_menu_needs_present = []() { return false; },
    .slot_menu_image = no_image,
};

} // namespace

constinit HostOsdOverlays g_host_osd_overlays = s_no_overlays;

HostOsdOverlays host_osd_overlays_none()
{
    return s_no_overlays;
}

HostInputHooks g_host_input_hooks = {
    .exe_dir_from_argv = [](const char*) { return std::string(); },
    .psx_start_consumer_enabled = []() { return 0; },
    .psx_start_consumer_offline_frame = []() -> u32 { return 0; },
    .psx_start_consumer_note = [](int, u32, u16) {},
    .psx_selfcheck_note_pad = [](int, u16, u8, u8, u8, u8, int) {},
    .ports_fed_by_session = []() { return 0; },
};
