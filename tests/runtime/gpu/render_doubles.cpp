#include "tests/runtime/gpu/render_doubles.h"

#include "runtime/gpu/gpu_render.h"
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
    g_ws_bd_stretch_on = 1;
    g_ws_bd_stretch_pct = 0;
}
} // namespace render_doubles

int psx_ws_prim_in_backdrop()
{
    ++render_doubles::backdrop_calls;
    return render_doubles::backdrop_answer;
}
