// What the GTE and PGXP call in the GPU; what they ask of the widescreen engine (the
// projections it counts, the precise-NCLIP switch) goes through g_ws_hooks
// (runtime/gpu/ws_hooks.h).
#pragma once

#include "runtime/platform/psx_types.h"
#include "runtime/gpu/gpu.h"          // gpu_pgxp_rederive_enable
#include "runtime/gpu/gpu_services.h"

// ---- GPU primitive execution: gpu_pgxp_rederive_enable (gpu.h) re-derives whether PGXP
// is needed (texture correction, geometry correction, precise NCLIP) and switches it with
// pgxp_set_enabled.
