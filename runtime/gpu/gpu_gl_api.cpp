#include "runtime/gpu/gpu_gl_api.h"

#include <SDL.h>

#include "runtime/gpu/gpu_gl_internal.h"

namespace gl {

#define DZ_GL_DEFINE_POINTER(name) decltype(&::name) name = nullptr;
DZ_GL_BASE_FUNCTIONS(DZ_GL_DEFINE_POINTER)
DZ_GL_REQUIRED_FUNCTIONS(DZ_GL_DEFINE_POINTER)
DZ_GL_OPTIONAL_FUNCTIONS(DZ_GL_DEFINE_POINTER)
#undef DZ_GL_DEFINE_POINTER

GlProcLookup g_proc_lookup = &SDL_GL_GetProcAddress;

namespace {

template <class Pointer>
bool lookup(Pointer& slot, const char* name)
{
    slot = reinterpret_cast<Pointer>(g_proc_lookup ? g_proc_lookup(name) : nullptr);
    return slot != nullptr;
}

} // namespace

// Every name is looked up even after a miss, so a failed load leaves no half-filled
// group behind that could be mistaken for a complete one: the caller clears it.
#define DZ_GL_LOOKUP(name) ok = lookup(name, #name) && ok;

bool load_base_functions()
{
    bool ok = true;
    DZ_GL_BASE_FUNCTIONS(DZ_GL_LOOKUP)
    return ok;
}

bool load_required_functions()
{
    bool ok = true;
    DZ_GL_REQUIRED_FUNCTIONS(DZ_GL_LOOKUP)
    return ok;
}

void load_optional_functions()
{
    bool ok = true;
    DZ_GL_OPTIONAL_FUNCTIONS(DZ_GL_LOOKUP)
    (void)ok;
}

#undef DZ_GL_LOOKUP

void unload_functions()
{
#define DZ_GL_CLEAR(name) name = nullptr;
    DZ_GL_BASE_FUNCTIONS(DZ_GL_CLEAR)
    DZ_GL_REQUIRED_FUNCTIONS(DZ_GL_CLEAR)
    DZ_GL_OPTIONAL_FUNCTIONS(DZ_GL_CLEAR)
#undef DZ_GL_CLEAR
}

} // namespace gl
