// HUD squash. In squash mode the whole 4:3 picture is stretched across the wide window, so
// every 2D element would come out too wide. Each HUD primitive's x coordinates are pulled
// back toward an anchor by the squash ratio, so the element keeps its shape and stays at
// its screen edge. The anchor comes from a sprite tag (ws_sprite_tags.cpp), else from the
// ordering-table pre-pass's group of the primitive (ws_ui_prepass.cpp), else (fixed-size
// sprites, when the game asks for it) from the screen third the sprite lies in.
#include <algorithm>

#include "runtime/widescreen/ws_engine.h"
#include "runtime/widescreen/ws_engine_state.h"

namespace {

struct Bounds {
    i32 x0, y0, w, h;
};

Bounds bounds_of(const i32 xs[4], const i32 ys[4])
{
    const auto [x0, x1] = std::minmax_element(xs, xs + 4);
    const auto [y0, y1] = std::minmax_element(ys, ys + 4);
    return Bounds{*x0, *y0, *x1 - *x0, *y1 - *y0};
}

// The pre-pass item of the primitive being drawn, when the automatic UI squash may move a
// box of these bounds (disp_w: the width the size tests measure against). Counts a
// candidate.
const WsUiItem* auto_ui_item(const Bounds& b, int disp_w)
{
    if (ws_ui_box_too_big(b.x0, b.y0, b.w, b.h, ws_local_base_x(), disp_w, ws_display_height_or_240()))
        return nullptr;
    const u32 src = ws_current_src();
    if (!g_ws.auto_ui_squash || !ws_squash_active() || src == kWsNoSource)
        return nullptr;
    const WsUiItem* item = ws_ui_item_for(src & 0x1FFFFC);
    if (item)
        ++g_ws.auto_ui_candidate_count;
    return item;
}

} // namespace

// ---- Transforms ----

// ws_axis_aligned_quad, the test of a quad that forms a box, is the GPU's own
// (runtime/gpu/gpu_services.h).

void ws_auto_ui_transform_quad(i32 xs[4], i32 ys[4])
{
    if (psx_ws_prim_is_tagged() || !ws_axis_aligned_quad(xs, ys))
        return;
    const WsUiItem* item = auto_ui_item(bounds_of(xs, ys), ws_hud_reference_width());
    if (!item)
        return;
    for (int k = 0; k < 4; ++k)
        xs[k] = ws_squash_x(xs[k], item->anchor);
    ++g_ws.auto_ui_transform_count;
}

int ws_auto_ui_transform_rect(i32* x, i32 y, i32* w, i32 h)
{
    if (!x || !w || *w <= 0 || psx_ws_prim_is_tagged())
        return 0;
    const WsUiItem* item = auto_ui_item(Bounds{*x, y, *w, h}, ws_disp_w());
    if (!item)
        return 0;
    *x = ws_squash_x(*x, item->anchor);
    *w = ws_squash_width(*w);
    ++g_ws.auto_ui_transform_count;
    return 1;
}

int ws_sprt_fixed_transform(i32* x, i32 y, i32 size)
{
    if (!x)
        return 0;
    i32 anchor = 0;
    if (ws_squash_active() && ws_tag_lookup(&anchor)) {
        *x = ws_squash_x(*x, anchor);
        return ws_squash_width(size);
    }
    i32 w = size;
    if (ws_auto_ui_transform_rect(x, y, &w, size))
        return w;
    if (!g_ws.hud_sprt)
        return 0;
    // The screen third the sprite lies in.
    const int base = ws_local_base_x(), disp_w = ws_disp_w();
    const i64 c = 6 * (i64(*x) - base) + 3 * i64(size);
    if (c < 2 * i64(disp_w))
        anchor = base;
    else if (c > 4 * i64(disp_w))
        anchor = base + disp_w;
    else
        anchor = base + disp_w / 2;
    *x = ws_squash_x(*x, anchor);
    return ws_squash_width(size);
}
