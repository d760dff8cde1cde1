// Text translation in VRAM: pre-rendered text the game uploads is replaced by other pixels
// right after the upload, while the source pixels are there.
#include "runtime/config/text_xlate_state.h"
#include "runtime/gpu/gpu_render.h"

namespace text_xlate_detail {

namespace {

bool vram_holds(int x, int y, int w, int h, const std::vector<uint16_t>& pixels)
{
    size_t k = 0;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (gr_vram_read(x + c, y + r) != pixels[k++])
                return false;
    return true;
}

void vram_put(int x, int y, int w, int h, const std::vector<uint16_t>& pixels)
{
    size_t k = 0;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            gr_vram_write(x + c, y + r, pixels[k++]);
}

} // namespace

int vram_patches_apply_locked(int x, int y, int w, int h, bool force)
{
    int applied = 0;
    for (VramPatch& patch : g_vram_patches) {
        // Wholly inside the rectangle; wide arithmetic, so no edge can wrap.
        if (!force && !(int64_t(x) <= patch.x && int64_t(y) <= patch.y &&
                        int64_t(patch.x) + patch.w <= int64_t(x) + w && int64_t(patch.y) + patch.h <= int64_t(y) + h))
            continue;
        if (!vram_holds(patch.x, patch.y, patch.w, patch.h, patch.src))
            continue;
        vram_put(patch.x, patch.y, patch.w, patch.h, patch.dst);
        ++patch.applied;
        ++applied;
    }
    return applied;
}

} // namespace text_xlate_detail

using namespace text_xlate_detail;

void text_xlate_vram_upload(int x, int y, int w, int h)
{
    if (g_vram_patch_n.load(std::memory_order_relaxed) <= 0 || !g_apply_armed.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> lock(g_mtx);
    vram_patches_apply_locked(x, y, w, h, false);
}
