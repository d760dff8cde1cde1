// Software wide surfaces: in native-wide mode every primitive is also drawn into a
// surface that shadows one display buffer and extends M native columns beyond it on each
// side. Surface column c, row r shows VRAM position (B - M + c / S, r / S), B being the
// buffer's base. At most four surfaces exist, one per base, allocated on first use.
#include <algorithm>
#include <cstdlib>

#include "runtime/gpu/gpu_sw_internal.h"
#include "runtime/gpu/gpu_sw_renderer.h"

namespace sw {

void wide_free_all()
{
    for (int i = 0; i < 4; ++i) {
        std::free(g_state.wide_surf[i]);
        g_state.wide_surf[i] = nullptr;
        g_state.wide_base[i] = -1;
    }
    g_state.wide_cur = nullptr;
}

} // namespace sw

using namespace sw;

namespace {

inline int surface_width()
{
    return g_state.wide_w * g_state.scale;
}

inline int surface_height()
{
    return kGpuVramHeight * g_state.scale;
}

// The slot whose surface has this base, or -1.
int find_slot(int base)
{
    for (int i = 0; i < 4; ++i)
        if (g_state.wide_surf[i] && g_state.wide_base[i] == base)
            return i;
    return -1;
}

// The surface of a base, allocating one in the first free slot when allow_new is set.
uint16_t* slot_surface(int base, bool allow_new)
{
    if (g_state.wide_w <= 0)
        return nullptr;
    if (int slot = find_slot(base); slot >= 0)
        return g_state.wide_surf[slot];
    if (!allow_new)
        return nullptr;
    for (int i = 0; i < 4; ++i) {
        if (g_state.wide_surf[i])
            continue;
        auto* surface = static_cast<uint16_t*>(
            std::calloc(size_t(surface_width()) * size_t(surface_height()), sizeof(uint16_t)));
        if (!surface)
            return nullptr;
        g_state.wide_surf[i] = surface;
        g_state.wide_base[i] = base;
        return surface;
    }
    return nullptr;
}

// Surface rows [S·y, S·(y + h)) within the surface.
void surface_rows(int y, int h, int& first, int& end)
{
    const int64_t s = g_state.scale;
    first = int(std::max<int64_t>(0, s * y));
    end = int(std::min<int64_t>(surface_height(), s * (int64_t(y) + h)));
}

inline uint32_t* dst_row(uint32_t* dst, int pitch, int row)
{
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + size_t(row) * size_t(pitch));
}

inline void convert_row(uint32_t* out, const uint16_t* in, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = sw_argb_from_15(in[i]);
}

} // namespace

uint16_t* wide_surf_for(int base)
{
    return slot_surface(base, true);
}

int sw_wide_width()
{
    return g_state.wide_w;
}

void sw_wide_configure(int width, int margin)
{
    if (width <= 0) {
        wide_free_all();
        g_state.wide_w = 0;
        g_state.wide_off = 0;
        return;
    }
    // Wider than any widened display (at most twice VRAM's width) would only make the
    // surfaces huge; the width is cut there.
    width = std::min(width, kSwWideMaxWidth);
    if (width != g_state.wide_w) {
        wide_free_all();
        g_state.wide_w = width;
    }
    g_state.wide_off = margin;
}

void* sw_wide_set_target(int base)
{
    g_state.wide_cur = slot_surface(base, true);
    g_state.wide_cur_base = base;
    return g_state.wide_cur;
}

void sw_wide_disable_target()
{
    g_state.wide_cur = nullptr;
}

void sw_wide_clear(int base, int y, int h, uint16_t color)
{
    uint16_t* surface = wide_surf_for(base);
    if (!surface)
        return;
    int first, end;
    surface_rows(y, h, first, end);
    const size_t width = size_t(surface_width());
    for (int r = first; r < end; ++r)
        std::fill_n(surface + size_t(r) * width, width, color);
}

void sw_wide_clear_margins(int base, int y, int h, uint16_t color, int sides)
{
    uint16_t* surface = wide_surf_for(base);
    if (!surface)
        return;
    const int s = g_state.scale;
    const int margin = s * g_state.wide_off;
    const int width = surface_width();
    if (margin <= 0 || 2 * margin >= width)
        return;
    int first, end;
    surface_rows(y, h, first, end);
    for (int r = first; r < end; ++r) {
        uint16_t* row = surface + size_t(r) * size_t(width);
        if (sides & 1)
            std::fill_n(row, margin, color);
        if (sides & 2)
            std::fill_n(row + width - margin, margin, color);
    }
}

int sw_render_wide_display(uint32_t* dst, int pitch, int base, int y, int h)
{
    const uint16_t* surface = slot_surface(base, false);
    const int s = g_state.scale;
    if (!surface || !dst || h <= 0 || pitch < 4)
        return 0;
    // The picture is never taller than the surface, and a row never runs past pitch bytes.
    const int rows = std::min(h, kGpuVramHeight) * s;
    const int width = std::min(surface_width(), pitch / 4);
    const int height = surface_height();
    for (int k = 0; k < rows; ++k) {
        const int r = int(std::clamp<int64_t>(int64_t(s) * y + k, 0, height - 1));
        convert_row(dst_row(dst, pitch, k), surface + size_t(r) * size_t(surface_width()), width);
    }
    return width * rows;
}

int sw_wide_dump_full(uint32_t* dst, int capacity, int32_t* out_width, int32_t* out_height, int base)
{
    const uint16_t* surface = slot_surface(base, false);
    if (!surface || !dst)
        return 0;
    const int64_t count = int64_t(surface_width()) * surface_height();
    if (capacity < count)
        return 0;
    convert_row(dst, surface, int(count));
    if (out_width)
        *out_width = surface_width();
    if (out_height)
        *out_height = surface_height();
    return int(count);
}
