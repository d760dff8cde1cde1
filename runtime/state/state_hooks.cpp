#include "runtime/state/state_hooks.h"

#include "runtime/host_input/host_input_services.h"
#include "runtime/host_input/host_osd_overlays.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/state/psx_rewind.h"
#include "runtime/state/psx_savestate_menu.h"
#include "runtime/state/psx_selfcheck.h"
#include "runtime/state/savestate.h"

void state_install_machine_hooks()
{
    MachineHooks& h = g_machine_hooks;
    h.psx_selfcheck_enabled = psx_selfcheck_enabled;
    h.savestate_poll = savestate_poll;
    h.psx_selfcheck_poll = psx_selfcheck_poll;
    h.psx_rewind_poll = psx_rewind_poll;
    h.savestate_request_save = savestate_request_save;
    h.savestate_request_load = savestate_request_load;
    h.savestate_slot_exists = savestate_slot_exists;
    h.psx_savestate_menu_set_state = psx_savestate_menu_set_state;
    h.psx_savestate_menu_note_slots_changed = psx_savestate_menu_note_slots_changed;
    h.psx_rewind_toggle = psx_rewind_toggle;
    h.psx_rewind_is_open = psx_rewind_is_open;
    h.psx_rewind_note_frame = psx_rewind_note_frame;
    h.psx_rewind_present_tick = psx_rewind_present_tick;
    h.psx_rewind_nav_held = psx_rewind_nav_held;
    h.psx_selfcheck_flush_load = psx_selfcheck_flush_load;
    h.psx_selfcheck_replay_input = psx_selfcheck_replay_input;
    h.psx_selfcheck_mash_override = psx_selfcheck_mash_override;
    h.psx_selfcheck_finish_frame = psx_selfcheck_finish_frame;
    h.psx_selfcheck_resim_active = psx_selfcheck_resim_active;
    h.psx_selfcheck_input_locked = psx_selfcheck_input_locked;
    h.psx_rewind_overlay_image = psx_rewind_overlay_image;
    h.psx_savestate_menu_overlay_image = psx_savestate_menu_overlay_image;
    h.psx_rewind_slide = psx_rewind_slide;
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
