#include "tests/runtime/gpu/gte_doubles.h"

#include "runtime/gpu/gte_services.h"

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

} // namespace gte_doubles

void psx_ws_note_gte_project(int count)
{
    ++gte_doubles::ws_project_calls;
    gte_doubles::ws_projected_vertices += count;
}

int gpu_ws_present_native_43()
{
    ++gte_doubles::present_native_43_asks;
    return gte_doubles::present_native_43;
}

int gpu_ws_precise_nclip_enabled()
{
    return gte_doubles::precise_nclip;
}

