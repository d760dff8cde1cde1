// The Vulkan kind: it can be requested but has no table in this build. Its presentation
// entry points exist so the frontend's Vulkan branches link; they do nothing.
#pragma once

#include <cstdint>

struct GrBackend;

// Null: there is no Vulkan table.
const GrBackend* vk_backend_get();

// 0: no context was made (window is the frontend's SDL window).
int vk_renderer_init_context(void* window);
void vk_renderer_shutdown();
// 0: nothing presented.
int vk_renderer_present_vram(int x, int y, int w, int h, int smooth, int force_43);
int vk_renderer_present_wide(int base, int y, int h, int smooth);
void vk_renderer_present_cpu(const uint32_t* pixels, int w, int h, int smooth, int force_43,
                             int content_width);
void vk_renderer_present_blank();
void vk_renderer_sync_cpu();
void vk_renderer_restage_vram_after_savestate();
void vk_renderer_set_present_mode(int mode);

// The debug server's "vk_perf" text: "[]" and a NUL when capacity > 2 (returns 2),
// otherwise nothing written and 0.
int vk_perf_json(char* buffer, int capacity, int count);
