/*
 * Binds each entry of the record to its real function at compile time and hands out fresh copies
 * of that binding, so callers work through g_state_entries and a changed entry can be put back.
 */
#include "runtime/state/state_entries.h"

#include "runtime/state/psx_rewind.h"
#include "runtime/state/psx_savestate_menu.h"
#include "runtime/state/psx_selfcheck.h"
#include "runtime/state/savestate.h"

namespace {

constexpr StateEntries s_real = {
    .savestate_request_save = savestate_request_save,
    .savestate_request_load = savestate_request_load,
    .savestate_slot_exists = savestate_slot_exists,
    .psx_savestate_menu_set_state = psx_savestate_menu_set_state,
    .psx_savestate_menu_note_slots_changed = psx_savestate_menu_note_slots_changed,
    .psx_rewind_toggle = psx_rewind_toggle,
    .psx_rewind_is_open = psx_rewind_is_open,
    .psx_rewind_note_frame = psx_rewind_note_frame,
    .psx_rewind_present_tick = psx_rewind_present_tick,
    .psx_rewind_nav_held = psx_rewind_nav_held,
    .psx_selfcheck_flush_load = psx_selfcheck_flush_load,
    .psx_selfcheck_replay_input = psx_selfcheck_replay_input,
    .psx_selfcheck_mash_override = psx_selfcheck_mash_override,
    .psx_selfcheck_finish_frame = psx_selfcheck_finish_frame,
    .psx_selfcheck_resim_active = psx_selfcheck_resim_active,
    .psx_selfcheck_input_locked = psx_selfcheck_input_locked,
};

} // namespace

// constinit fills the record before any dynamic initialiser runs, so start-up code in other files
// never sees null entries.
constinit StateEntries g_state_entries = s_real;

StateEntries state_entries_real()
{
    return s_real;
}
