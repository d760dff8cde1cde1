/*
 * Supplies the default record whose setters all answer 0; the global starts as a copy of it.
 */
#include "runtime/mods/mod_frontend_hooks.h"

namespace {

constexpr ModFrontendHooks s_none = {
    .psx_mod_set_disc_speed = [](u32, u32) -> int { return 0; },
    .psx_mod_set_load_acceleration = [](u32, u32) -> int { return 0; },
    .psx_mod_set_bezel_artwork = [](const char*) -> int { return 0; },
};

} // namespace

// Constant initialisation makes the record usable before any start-up constructor runs.
constinit ModFrontendHooks g_mod_frontend_hooks = s_none;

ModFrontendHooks mod_frontend_hooks_none()
{
    return s_none;
}
