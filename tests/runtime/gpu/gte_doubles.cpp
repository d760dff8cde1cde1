/*
 * Installs three functions in g_ws_hooks during static initialisation, so that what the GTE
 * reports to or asks of the widescreen engine lands on plain counters and preset answers. Tests
 * set the answers and read the counters directly; reset() zeroes both but leaves the hooks
 * installed.
 */
#include "tests/runtime/gpu/gte_doubles.h"

#include "runtime/gpu/ws_hooks.h"

namespace gte_doubles {

int ws_project_calls = 0;
int ws_projected_vertices = 0;
int present_native_43 = 0;
int present_native_43_asks = 0;
int precise_nclip = 0;

void reset()
{
    ws_project_calls = ws_projected_vertices = 0;
    present_native_43 = present_native_43_asks = 0;
    precise_nclip = 0;
}

void psx_ws_note_gte_project(int count)
{
    ++ws_project_calls;
    ws_projected_vertices += count;
}

int gpu_ws_present_native_43()
{
    ++present_native_43_asks;
    return present_native_43;
}

int gpu_ws_precise_nclip_enabled()
{
    return precise_nclip;
}

// The GTE reaches them through the widescreen engine's hooks record.
[[maybe_unused]] const bool s_hooks_filled = [] {
    g_ws_hooks.note_gte_project = psx_ws_note_gte_project;
    g_ws_hooks.present_native_43 = gpu_ws_present_native_43;
    g_ws_hooks.precise_nclip_enabled = gpu_ws_precise_nclip_enabled;
    return true;
}();

} // namespace gte_doubles
