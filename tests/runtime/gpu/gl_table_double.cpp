// The OpenGL table as the software-only tests see it: whatever render_doubles::gl_table
// says (null: OpenGL unavailable). The OpenGL tests link the real back end instead.
#include "runtime/gpu/gpu_render.h"
#include "tests/runtime/gpu/render_doubles.h"

const GrBackend* gl_backend_get()
{
    return render_doubles::gl_table;
}
