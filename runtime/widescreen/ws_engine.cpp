// The widescreen engine's configuration, the display geometry every widescreen feature
// shares (displayed width, split-screen local viewport) and the two margins: the cull
// margin by which screen-edge tests are widened and the activation margin used where the
// game decides whether an object near the edge is alive.
#include <algorithm>
#include <numeric>

#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_services.h"
#include "runtime/widescreen/ws_engine.h"
#include "runtime/widescreen/ws_engine_state.h"

// The engine's state, g_ws, is defined beside the GPU (runtime/gpu/ws_state.cpp).

namespace {

constexpr int kMaxGuardPixels = 256;
// The game's screen is 320 pixels wide: its culls widen by the margin on each side of the
// 160-pixel half-width.
constexpr i64 kScreenHalfWidth = 160;
// The split-screen halves must both have been drawn into within this many frames.
constexpr u32 kSplitMaxAge = 8;

struct LocalViewport {
    int base_x, half_w, wide_w, extra;
};

// The split-screen local viewport: the local player's half of a vertical split, widened
// to the display aspect at the display's height. False when it does not apply.
bool local_viewport(LocalViewport* out)
{
    if (!g_ws.local_viewport_cfg || g_ws.mode != 2 || !ws_aspect_wider_than_43())
        return false;
    const GpuState& g = g_gpu;
    if (g.split_recent_left_age > kSplitMaxAge || g.split_recent_right_age > kSplitMaxAge)
        return false;
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    if (info.disabled || info.depth24 || info.width <= 1 || info.height == 0 || (info.width & 1))
        return false;
    const i64 wide = (i64(g_ws.cfg_num) * info.height + g_ws.cfg_den / 2) / g_ws.cfg_den;
    const int half = info.width / 2;
    const int total_extra = int(std::max<i64>(wide, half) - half);
    const int extra = total_extra / 2;
    *out = LocalViewport{info.display_x + (g_ws.local_viewport_slot ? half : 0), half, half + 2 * extra, extra};
    return total_extra > 1 && half < out->wide_w;
}

// Native-wide extra pixels on each side of the displayed picture, whatever the 4:3
// decision says: disp_w * (num/den * 3/4 - 1) / 2, rounded.
int native_wide_side_extra()
{
    LocalViewport v;
    if (local_viewport(&v))
        return v.extra;
    const i64 num = g_ws.cfg_num, den = g_ws.cfg_den;
    return int((4 * den + (3 * num - 4 * den) * ws_disp_w()) / (8 * den));
}

} // namespace

// ---- Configuration ----

void gpu_ws_configure(int num, int den, u32 anchor_addr, u8 hud_sprt, int mode)
{
    g_ws.mode = mode;
    g_ws.cfg_num = num <= 0 ? 4 : num;
    g_ws.cfg_den = den <= 0 ? 3 : den;
    g_ws.xnum = g_ws.xden = 1;
    if (mode == 1) {
        // 2D x distances shrink by (4:3) / (num:den) so the stretched picture keeps shapes.
        const i64 a = 4 * i64(g_ws.cfg_den), b = 3 * i64(g_ws.cfg_num);
        const i64 g = std::gcd(a, b);
        g_ws.xnum = int(a / g);
        g_ws.xden = int(b / g);
    }
    g_ws.anchor_addr = anchor_addr;
    g_ws.hud_sprt = hud_sprt;
    ws_nw_sync_target();
}

void gpu_ws_set_full_2d(int on)
{
    g_ws.full_2d = on != 0;
}

void gpu_ws_set_gte_game_mode(int on)
{
    g_ws.gte_game_mode_cfg = on != 0;
}

void gpu_ws_set_clear_reveal(int on)
{
    g_ws.clear_reveal = on != 0;
}

void gpu_ws_set_auto_ui_squash(int on)
{
    g_ws.ui_prepass_count = 0;
    g_ws.auto_ui_dense = 0;
    g_ws.auto_ui_candidate_count = g_ws.auto_ui_transform_count = 0;
    g_ws.ui_prepass_rank = 0xFFFF;
    g_ws.auto_ui_squash = on != 0;
}

void gpu_ws_set_precise_nclip(int on)
{
    g_ws.precise_nclip_cfg = on != 0;
    // PGXP stays on while texture correction, geometry correction or this needs it.
    gpu_pgxp_rederive_enable();
}

void gpu_ws_set_margin_override(int pixels)
{
    g_ws.margin_override = pixels;
}

void gpu_ws_set_cull_guard_pixels(int pixels)
{
    g_ws.cull_guard_pixels = std::clamp(pixels, 0, kMaxGuardPixels);
}

void gpu_ws_set_activation_guard_pixels(int pixels)
{
    g_ws.activation_guard_pixels = std::clamp(pixels, 0, kMaxGuardPixels);
}

void gpu_ws_set_auto_hooks(int auto_cull, int auto_backdrop)
{
    g_ws.auto_cull_on_cfg = auto_cull != 0;
    g_ws.auto_backdrop_on_cfg = auto_backdrop != 0;
}

int psx_ws_auto_cull_on()
{
    return g_ws.auto_cull_on_cfg;
}

// ---- Display geometry ----

int ws_local_viewport_layout(int* base_x, int* half_w, int* wide_w, int* extra)
{
    LocalViewport v{};
    const bool applies = local_viewport(&v);
    // The out-parameters hold the layout as measured, zeros when the display could not
    // hold a local viewport at all.
    if (base_x)
        *base_x = v.base_x;
    if (half_w)
        *half_w = v.half_w;
    if (wide_w)
        *wide_w = v.wide_w;
    if (extra)
        *extra = v.extra;
    return applies ? 1 : 0;
}

int ws_disp_w()
{
    LocalViewport v;
    if (local_viewport(&v))
        return v.half_w;
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    return info.width;
}

int ws_disp_x()
{
    LocalViewport v;
    return local_viewport(&v) ? v.base_x : 0;
}

int gpu_ws_local_viewport_base_x()
{
    return ws_disp_x();
}

int gpu_ws_local_viewport_width()
{
    LocalViewport v;
    return local_viewport(&v) ? v.wide_w : 0;
}

// ---- Margins and mode tests ----

int ws_nw_offset()
{
    if (g_ws.mode != 2 || gpu_ws_present_native_43() || !ws_aspect_wider_than_43())
        return 0;
    return native_wide_side_extra();
}

int ws_nw_extra()
{
    return 2 * ws_nw_offset();
}

int psx_ws_x_margin()
{
    if (g_ws.margin_override >= 0)
        return g_ws.margin_override;
    // Native-wide keeps its margin on 4:3 frames too: what the game draws beside the 4:3
    // screen still lands in the wide surface.
    if (g_ws.mode == 2 && ws_aspect_wider_than_43())
        return native_wide_side_extra() + g_ws.cull_guard_pixels;
    if (g_ws.xden == g_ws.xnum || gpu_ws_present_native_43())
        return 0;
    // The extra half-width the squashed picture uncovers, in the game's 320-pixel units.
    const i64 xnum = g_ws.xnum, xden = g_ws.xden;
    return int(((xden - xnum) * kScreenHalfWidth + xnum / 2) / xnum) + g_ws.cull_guard_pixels;
}

u32 psx_ws_activation_margin()
{
    const int m = psx_ws_x_margin();
    return m > 0 ? u32(m + g_ws.activation_guard_pixels) : 0;
}

int ws_native_wide_active()
{
    return g_ws.mode == 2 && !gpu_ws_present_native_43() ? 1 : 0;
}
