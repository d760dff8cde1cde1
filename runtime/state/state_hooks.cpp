#include "runtime/state/state_hooks.h"

#include "runtime/core/core_hooks.h"
#include "runtime/gpu/gpu_host_hooks.h"
#include "runtime/host_input/host_input_services.h"
#include "runtime/host_input/host_osd_overlays.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/state/psx_rewind.h"
#include "runtime/state/psx_savestate_menu.h"
#include "runtime/state/psx_selfcheck.h"
#include "runtime/state/savestate.h"

void state_install_machine_hooks()
{
    // The machine and the run layer ask for the self-check and poll the requests inside the
    // interrupt check.
    g_machine_hooks.psx_selfcheck_enabled = psx_selfcheck_enabled;
    g_core_hooks.savestate_poll = savestate_poll;
    g_core_hooks.psx_selfcheck_poll = psx_selfcheck_poll;
    g_core_hooks.psx_rewind_poll = psx_rewind_poll;
    // The GPU's OpenGL presenter draws the two overlays over the picture.
    g_gpu_host_hooks.psx_rewind_overlay_image = psx_rewind_overlay_image;
    g_gpu_host_hooks.psx_savestate_menu_overlay_image = psx_savestate_menu_overlay_image;
    g_gpu_host_hooks.psx_rewind_slide = psx_rewind_slide;
    // Host input's on-screen display draws the rewind strip and the slot menu, and its pad
    // sampling feeds the self-check's record.
    HostOsdOverlays& o = g_host_osd_overlays;
    o.rewind_needs_present = psx_rewind_needs_present;
    o.rewind_image = psx_rewind_overlay_image;
    o.rewind_slide = psx_rewind_slide;
    o.slot_menu_needs_present = psx_savestate_menu_needs_present;
    o.slot_menu_image = psx_savestate_menu_overlay_image;
    g_host_input_hooks.psx_selfcheck_note_pad = psx_selfcheck_note_pad;
}
