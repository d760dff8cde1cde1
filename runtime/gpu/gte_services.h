// What the GTE and PGXP call in the GPU and the widescreen engine (runtime/gpu/ws_*).
#pragma once

#include "runtime/platform/psx_types.h"
#include "runtime/gpu/gpu.h"          // gpu_pgxp_rederive_enable
#include "runtime/gpu/gpu_services.h" // gpu_ws_present_native_43 (the widescreen engine)

// ---- Widescreen engine ----
// Adds count (1 for RTPS, 3 for RTPT) to the vertices projected this frame.
void psx_ws_note_gte_project(int count);
// Nonzero: NCLIP should compute its precise sign and count fallbacks.
int gpu_ws_precise_nclip_enabled();

// ---- GPU primitive execution: gpu_pgxp_rederive_enable (gpu.h) re-derives whether PGXP
// is needed (texture correction, geometry correction, precise NCLIP) and switches it with
// pgxp_set_enabled.
