// Recording doubles for the GPU and widescreen services the GTE calls.
#pragma once

#include "runtime/platform/psx_types.h"

namespace gte_doubles {

extern int ws_project_calls;        // psx_ws_note_gte_project calls
extern int ws_projected_vertices;   // sum of their counts
extern int present_native_43;       // answer of gpu_ws_present_native_43
extern int present_native_43_asks;
extern int precise_nclip;           // answer of gpu_ws_precise_nclip_enabled

void reset();

} // namespace gte_doubles
