/*
 * Keeps the real precision functions in one constant record, starts the live record as a copy of
 * it, and returns further copies on request.
 */
#include "runtime/gpu/gpu_hooks.h"

#include "runtime/gpu/gte_precision.h"
#include "runtime/gpu/pgxp.h"

namespace {

constexpr GpuHooks s_real = {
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
