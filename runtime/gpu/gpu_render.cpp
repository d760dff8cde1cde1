/*
 * Selects the table behind the gr_ wrappers, setting the pointer and the reported kind together so
 * that they agree.
 */
#include "runtime/gpu/gpu_render.h"

#include "runtime/platform/log.h"
#include "runtime/gpu/gpu_sw_renderer.h"
#include "runtime/gpu/gpu_vk_renderer.h"

const GrBackend* g_b = &SW_BACKEND;

namespace {
// The kind obtained, not the one requested: after a failed Vulkan request this is 0.
int g_effective = GR_KIND_SOFTWARE;
} // namespace

void gr_set_backend(int kind)
{
    if (kind == GR_KIND_OPENGL) {
        if (const GrBackend* table = gl_backend_get()) {
            g_b = table;
            g_effective = GR_KIND_OPENGL;
            psx_log_info("renderer = opengl (%s)", table->name);
            return;
        }
        psx_log_info("renderer = opengl requested but unavailable \u2014 falling back to software");
    } else if (kind == GR_KIND_VULKAN) {
        if (const GrBackend* table = vk_backend_get()) {
            g_b = table;
            g_effective = GR_KIND_VULKAN;
            psx_log_info("renderer = vulkan (%s)", table->name);
            return;
        }
        psx_log_info("renderer = vulkan requested but unavailable \u2014 falling back to software");
    }
    // Software, an unknown kind (say 7) and a failed request all end here, replacing even an
    // active hardware table.
    g_b = &SW_BACKEND;
    g_effective = GR_KIND_SOFTWARE;
}

int gr_backend()
{
    return g_effective;
}

int gr_wide_supported()
{
    // Asked of the current table, so a back-end switch can change the answer.
    return g_b->render_wide_display ? 1 : 0;
}
