// Stand-ins for what the renderer asks of modules not built here: the widescreen engine's
// backdrop predicate (its stretch settings are the engine's own, reset here), and
// (gl_table_double.cpp, software-only tests) the OpenGL back end's table.
#pragma once

struct GrBackend;

namespace render_doubles {

// What gl_backend_get() returns (null: OpenGL unavailable).
extern const GrBackend* gl_table;
// What g_ws_hooks.prim_in_backdrop() answers, and how often it was asked.
extern int backdrop_answer;
extern int backdrop_calls;

// Back to the defaults: no OpenGL table, not a backdrop, stretching allowed at W / D.
void reset();

} // namespace render_doubles
