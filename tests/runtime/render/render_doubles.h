// Stand-ins for what the renderer asks of modules not built here: the OpenGL back end's
// table and the widescreen engine's backdrop predicate and stretch settings.
#pragma once

struct GrBackend;

namespace render_doubles {

// What gl_backend_get() returns (null: OpenGL unavailable).
extern const GrBackend* gl_table;
// What psx_ws_prim_in_backdrop() answers, and how often it was asked.
extern int backdrop_answer;
extern int backdrop_calls;

// Back to the defaults: no OpenGL table, not a backdrop, stretching allowed at W / D.
void reset();

} // namespace render_doubles
