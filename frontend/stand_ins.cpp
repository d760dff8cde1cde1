// Inert stand-ins for what the frontend and the linked subsystems call in owners that are
// not part of the program yet, or not part of a test program: machine state's slots, rewind
// browser, self-check, pad record and overlays (the frontend's own tests run without machine
// state: no slot exists, nothing is recorded or shown; the program links runtime/state
// whole, which replaces them) and the diagnostics' latency ring, audio trace, freeze
// watchdog and exit origin (nothing recorded). Each is weak, so the owner's own definition
// replaces it when the owner is linked; a group is deleted when its owner lands.
#include <cstdint>

#include "frontend/host_frame_services.h"

#define PSX_STAND_IN __attribute__((weak))

// ---- Machine state ----
struct CPUState;
PSX_STAND_IN void savestate_set_disc_scope(int) {}
PSX_STAND_IN void savestate_configure(const char*, uint32_t, uint32_t, const char*, uint32_t) {}
PSX_STAND_IN void psx_rewind_set_enabled(int) {}
PSX_STAND_IN void psx_rewind_set_interval(unsigned) {}
PSX_STAND_IN void psx_rewind_set_depth(unsigned) {}
PSX_STAND_IN void psx_rewind_configure(uint32_t, uint32_t) {}
PSX_STAND_IN void psx_rewind_shutdown() {}
PSX_STAND_IN void psx_selfcheck_init(CPUState*, uint32_t, uint32_t) {}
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
PSX_STAND_IN int psx_rewind_toggle()
{
    return 0;
}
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

// ---- Diagnostics ----
PSX_STAND_IN void latency_ring_frame_begin() {}
PSX_STAND_IN void latency_ring_mark(int) {}
PSX_STAND_IN void latency_ring_restamp_input() {}
PSX_STAND_IN void audio_trace_note_frame(uint64_t) {}
PSX_STAND_IN void starvation_watchdog_heartbeat() {}
PSX_STAND_IN void psx_crash_trace_set_exit_origin(const char*) {}
