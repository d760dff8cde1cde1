// Inert stand-ins for what the OpenGL presenter and wide pass use of modules that are not
// linked yet: the host frame's screenshot hand-off and cadence test, the diagnostics
// latency ring, the machine state's overlays and the on-screen display (whose host-input
// library replaces these when it is linked). Each definition is weak, so the owner's own
// definition replaces it as soon as the owner is linked in; a group is deleted here when
// its owner lands. They answer as if their feature were idle: no screenshot pending, no
// overlay shown.
#include "runtime/render/gl_render_services.h"

#define PSX_STAND_IN __attribute__((weak))

namespace {

// No image: null pixels and a size of 0 x 0.
int no_image(const uint32_t** pixels, int* width, int* height)
{
    if (pixels)
        *pixels = nullptr;
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    return 0;
}

} // namespace

// ---- Host frame ----
// The frontend defines these in the program; the many programs that link the renderer
// without the frontend (the core, device and tool tests) keep needing them here.
PSX_STAND_IN int present_shot_take(char*, int) { return 0; }
PSX_STAND_IN void present_shot_done(int) {}
PSX_STAND_IN int psx_present_vsync_owns_cadence() { return 0; }

// ---- Diagnostics ----
PSX_STAND_IN void latency_ring_mark(int) {}

// ---- On-screen display and machine-state overlays ----
PSX_STAND_IN int host_osd_needs_present() { return 0; }
PSX_STAND_IN int host_osd_present_done() { return 0; }

PSX_STAND_IN int host_osd_image(const uint32_t** pixels, int* width, int* height)
{
    return no_image(pixels, width, height);
}

PSX_STAND_IN int host_osd_volume_image(const uint32_t** pixels, int* width, int* height)
{
    return no_image(pixels, width, height);
}

PSX_STAND_IN bool psx_rewind_overlay_image(const uint32_t** pixels, int* width, int* height)
{
    return no_image(pixels, width, height) != 0;
}

PSX_STAND_IN bool psx_savestate_menu_overlay_image(const uint32_t** pixels, int* width, int* height)
{
    return no_image(pixels, width, height) != 0;
}

PSX_STAND_IN float psx_rewind_slide() { return 0.0f; }
