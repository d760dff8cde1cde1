// What the built-in mod plugins set in the frontend, above the mods: the disc speed, the
// load acceleration and the bezel artwork. The frontend fills the record at start-up
// (frontend_install_hooks); unfilled, every setter refuses (answers 0).
#pragma once

#include "runtime/platform/psx_types.h"

struct ModFrontendHooks {
    int (*psx_mod_set_disc_speed)(u32 divisor, u32 instant_budget);
    int (*psx_mod_set_load_acceleration)(u32 multiplier, u32 release_frames);
    int (*psx_mod_set_bezel_artwork)(const char* path);
};

extern ModFrontendHooks g_mod_frontend_hooks;

// The inert record: every setter refuses.
ModFrontendHooks mod_frontend_hooks_none();
