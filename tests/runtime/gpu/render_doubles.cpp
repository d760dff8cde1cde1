/*
 * Keeps the backdrop answer and call count in plain globals that tests set and read, and installs
 * the predicate during static initialisation.
 */
#include "tests/runtime/gpu/render_doubles.h"

#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/ws_hooks.h"
#include "runtime/gpu/ws_render_services.h"

namespace render_doubles {
const GrBackend* gl_table = nullptr;
int backdrop_answer = 0;
int backdrop_calls = 0;

void reset()
{
    gl_table = nullptr;
    backdrop_answer = 0;
    backdrop_calls = 0;
    // Engine globals outlive a test, so a changed stretch would carry into the next one.
    g_ws_bd_stretch_on = 1;
    g_ws_bd_stretch_pct = 0;
}

namespace {
int prim_in_backdrop()
{
    ++backdrop_calls;
    return backdrop_answer;
}

// The renderers reach it through the widescreen engine's hooks record.
[[maybe_unused]] const bool s_hooks_filled = [] {
    // Set once; reset() leaves the hook installed.
    g_ws_hooks.prim_in_backdrop = prim_in_backdrop;
    return true;
}();
} // namespace
} // namespace render_doubles
