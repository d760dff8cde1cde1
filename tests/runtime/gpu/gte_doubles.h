// Recording doubles for the GPU and widescreen services the GTE calls.
#pragma once

#include "runtime/platform/psx_types.h"

namespace gte_doubles {

extern int ws_project_calls;        // g_ws_hooks.note_gte_project calls
extern int ws_projected_vertices;   // sum of their counts
extern int present_native_43;       // answer of g_ws_hooks.present_native_43
extern int present_native_43_asks;
extern int precise_nclip;           // answer of g_ws_hooks.precise_nclip_enabled

void reset();

} // namespace gte_doubles
