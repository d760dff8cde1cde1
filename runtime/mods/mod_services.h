// What the mod code uses of its neighbours. The machine core's guest memory and code-page
// marks and the GTE/GPU precision switches come from their own headers; the front end's
// setters that the built-in plugins call are declared here. The front end defines them and
// fills the mods' record with them (mod_frontend_hooks.h, which the plugins call through); unfilled, the
// hooks refuse quietly (as a front end would that takes no mod settings); the mod tests
// fill them with recording doubles.
#pragma once

#include <cstdint>

// psx_write_byte: the host-side store into guest memory of a main-executable write.
#include "runtime/machine/memory.h"
// dirty_ram_mark_executable_range: tells the dispatcher those RAM pages hold changed code.
#include "runtime/machine/code_pages.h"
// gte_geometry_correction_set, gpu_texture_correction_set, pgxp_set_cpu_mode.
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/gpu/pgxp.h"

extern "C" {

// ---- Front end ------------------------------------------------------------------------
// Divided CD timing (divisor 1-1024, budget 0) or instant loading (divisor 0, budget
// 1-256); 1 accepted, 0 refused with the front end's own message.
int psx_mod_set_disc_speed(uint32_t divisor, uint32_t instant_budget);
// Load wall-clock multiplier (0 uncapped, at most 1024) and release frames (at most 60).
int psx_mod_set_load_acceleration(uint32_t multiplier, uint32_t release_frames);
// Stores the bezel artwork path and selects the OpenGL renderer.
int psx_mod_set_bezel_artwork(const char* path);

}
