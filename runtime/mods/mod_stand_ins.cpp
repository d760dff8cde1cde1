// Inert stand-ins for the front-end setters the built-in plugins call. Each is weak: the
// program links the front end's own definitions (frontend/frontend_services.cpp); the
// programs that link the mod library without the front end (its fuzzers) keep these. They
// refuse every value: nothing changes.
#include "runtime/mods/mod_services.h"

#define PSX_STAND_IN __attribute__((weak))

PSX_STAND_IN int psx_mod_set_disc_speed(uint32_t, uint32_t) { return 0; }
PSX_STAND_IN int psx_mod_set_load_acceleration(uint32_t, uint32_t) { return 0; }
PSX_STAND_IN int psx_mod_set_bezel_artwork(const char*) { return 0; }
