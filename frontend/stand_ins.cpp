// Inert stand-ins for what the frontend and the linked subsystems call in owners that are
// not part of the program yet: machine state's slots, rewind browser, self-check, pad record
// and overlays (no slot exists, nothing is recorded or shown). Each is weak, so
// the owner's own definition replaces it when the owner is linked; a group is deleted when
// its owner lands.
#include <cstdint>

#include "frontend/host_frame_services.h"

#define PSX_STAND_IN __attribute__((weak))

// ---- Machine state ----
PSX_STAND_IN int savestate_request_save(int)
{
    return 0;
}
PSX_STAND_IN int savestate_request_load(int)
{
    return 0;
}
PSX_STAND_IN int savestate_slot_exists(int)
{
    return 0;
}
PSX_STAND_IN void psx_savestate_menu_set_state(int, int) {}
PSX_STAND_IN void psx_savestate_menu_note_slots_changed() {}
PSX_STAND_IN void psx_rewind_toggle() {}
PSX_STAND_IN int psx_rewind_is_open()
{
    return 0;
}
PSX_STAND_IN void psx_rewind_note_frame() {}
PSX_STAND_IN void psx_rewind_present_tick(uint32_t) {}
PSX_STAND_IN void psx_rewind_nav_held(int, int, int, int, uint32_t) {}
PSX_STAND_IN void psx_selfcheck_flush_load() {}
PSX_STAND_IN int psx_selfcheck_replay_input()
{
    return 0;
}
PSX_STAND_IN int psx_selfcheck_mash_override(uint16_t*)
{
    return 0;
}
PSX_STAND_IN void psx_selfcheck_finish_frame(int) {}
PSX_STAND_IN int psx_selfcheck_resim_active()
{
    return 0;
}
PSX_STAND_IN int psx_selfcheck_input_locked()
{
    return 0;
}
PSX_STAND_IN void psx_selfcheck_note_pad(int, uint16_t, uint8_t, uint8_t, uint8_t, uint8_t, int) {}
PSX_STAND_IN bool psx_rewind_needs_present()
{
    return false;
}
PSX_STAND_IN bool psx_savestate_menu_needs_present()
{
    return false;
}
PSX_STAND_IN bool psx_rewind_overlay_image(const uint32_t**, int*, int*)
{
    return false;
}
PSX_STAND_IN bool psx_savestate_menu_overlay_image(const uint32_t**, int*, int*)
{
    return false;
}
PSX_STAND_IN float psx_rewind_slide()
{
    return 0.0f;
}
