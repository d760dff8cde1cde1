#include "runtime/gpu/gpu_hooks.h"

#include "runtime/gpu/gpu_services.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/gpu/gte_services.h"
#include "runtime/gpu/pgxp.h"

namespace {

constexpr GpuHooks s_real = {
    .gpu_ws_present_native_43 = gpu_ws_present_native_43,
    .gpu_ws_precise_nclip_enabled = gpu_ws_precise_nclip_enabled,
    .psx_ws_note_gte_project = psx_ws_note_gte_project,
    .psx_ws_prim_is_tagged = psx_ws_prim_is_tagged,
    .ws_nw_offset = ws_nw_offset,
    .ws_nw_hud_shift = ws_nw_hud_shift,
    .ws_nw_hud_shift_vertices = ws_nw_hud_shift_vertices,
    .ws_nw_sync_target = ws_nw_sync_target,
    .ws_sprt_fixed_transform = ws_sprt_fixed_transform,
    .ws_tagged_anchor = ws_tagged_anchor,
    .gte_geometry_correction_enabled = gte_geometry_correction_enabled,
    .gte_precision_load_word = gte_precision_load_word,
    .pgxp_get_precise_vertex = pgxp_get_precise_vertex,
    .pgxp_set_enabled = pgxp_set_enabled,
};

} // namespace

constinit GpuHooks g_gpu_hooks = s_real;

GpuHooks gpu_hooks_real()
{
    return s_real;
}
