/*
 * Answers for the Vulkan back end without keeping state: a null table, zero from the init and
 * present calls that return a value, and empty bodies for the rest.
 */
#include "runtime/gpu/gpu_vk_renderer.h"

const GrBackend* vk_backend_get()
{
    return nullptr;
}

int vk_renderer_init_context(void*)
{
    return 0;
}

void vk_renderer_shutdown() {}

int vk_renderer_present_vram(int, int, int, int, int, int)
{
    return 0;
}

int vk_renderer_present_wide(int, int, int, int)
{
    return 0;
}

void vk_renderer_present_cpu(const uint32_t*, int, int, int, int, int) {}
void vk_renderer_present_blank() {}
void vk_renderer_sync_cpu() {}
void vk_renderer_restage_vram_after_savestate() {}
void vk_renderer_set_present_mode(int) {}

int vk_perf_json(char* buffer, int capacity, int)
{
    // Capacity 3 is the least accepted: two brackets and the NUL, which the returned length leaves
    // out.
    if (!buffer || capacity <= 2)
        return 0;
    buffer[0] = '[';
    buffer[1] = ']';
    buffer[2] = '\0';
    return 2;
}
