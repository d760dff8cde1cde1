/*
 * Resolves the OpenGL functions by name through SDL into a local table and copies it to the shared
 * one once all lookups succeed, so gl() hands out a complete table or null.
 */
#include "launcher/launcher_gl.h"

#include <SDL2/SDL.h>

namespace launcher_gl {

namespace {

Table s_table;
bool s_loaded = false;

template <typename Fn>
bool entry(Fn& slot, const char* name)
{
    slot = reinterpret_cast<Fn>(SDL_GL_GetProcAddress(name));
    return slot != nullptr;
}

} // namespace

bool load()
{
    // The chain stops at the first missing name; the partly filled t is then dropped, and s_loaded
    // hides a table from an earlier load.
    Table t{};
    bool ok = entry(t.GenTextures, "glGenTextures") && entry(t.DeleteTextures, "glDeleteTextures") &&
              entry(t.BindTexture, "glBindTexture") && entry(t.TexParameteri, "glTexParameteri") &&
              entry(t.TexImage2D, "glTexImage2D") && entry(t.PixelStorei, "glPixelStorei") &&
              entry(t.ReadPixels, "glReadPixels") && entry(t.ReadBuffer, "glReadBuffer") &&
              entry(t.Viewport, "glViewport") && entry(t.ClearColor, "glClearColor") && entry(t.Clear, "glClear") &&
              entry(t.Finish, "glFinish");
    s_loaded = ok;
    if (ok)
        s_table = t;
    return ok;
}

const Table* gl()
{
    return s_loaded ? &s_table : nullptr;
}

} // namespace launcher_gl
