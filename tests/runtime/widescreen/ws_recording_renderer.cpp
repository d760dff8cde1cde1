/*
 * Puts a recording copy of the active renderer table in place for as long as the object lives. A
 * call from the engine or the GPU enters one of the replaced entries, which logs it in the
 * object's vectors and passes it on with the same arguments. The entries are plain functions
 * without an object, so they find the recorder and the table behind it through two file-level
 * pointers, and one recorder is active at a time.
 */
#include "tests/runtime/widescreen/ws_recording_renderer.h"

#include <algorithm>

namespace ws_test {

namespace {

RecordingRenderer* s_active = nullptr;
const GrBackend* s_inner = nullptr;

void note_wide(WideCall::Kind kind, int a, int b)
{
    s_active->wide.push_back(WideCall{kind, a, b});
}

void note_rect(int x, int w)
{
    // The right end is x + w, one past the last pixel, whereas a triangle's right end is its
    // largest vertex x.
    s_active->drawn.push_back(DrawnX{x, x + w});
}

void note_triangle(int x0, int x1, int x2)
{
    s_active->drawn.push_back(DrawnX{std::min({x0, x1, x2}), std::max({x0, x1, x2})});
}

} // namespace

// The table starts as a full copy, so entries that are not replaced below keep calling the earlier
// renderer directly.
RecordingRenderer::RecordingRenderer() : previous_(g_b), table_(*g_b)
{
    // Both pointers must be set before the table is made active at the end, since the entries use
    // them without a check.
    s_active = this;
    s_inner = previous_;
    table_.wide_configure = [](int width, int margin) {
        note_wide(WideCall::kConfigure, width, margin);
        // The wide-surface entries may be null in the table behind, so each is tested before the
        // call; the drawing entries are called as they are and must exist.
        if (s_inner->wide_configure)
            s_inner->wide_configure(width, margin);
    };
    table_.wide_set_target = [](int base) -> void* {
        note_wide(WideCall::kTarget, base, 0);
        return s_inner->wide_set_target ? s_inner->wide_set_target(base) : nullptr;
    };
    table_.wide_disable_target = [] {
        note_wide(WideCall::kDisable, 0, 0);
        if (s_inner->wide_disable_target)
            s_inner->wide_disable_target();
    };
    table_.wide_clear_margins = [](int base, int y, int h, uint16_t color, int sides) {
        note_wide(WideCall::kClearMargins, base, sides);
        if (s_inner->wide_clear_margins)
            s_inner->wide_clear_margins(base, y, h, color, sides);
    };
    table_.draw_flat_rect = [](int x, int y, int w, int h, uint16_t c) {
        note_rect(x, w);
        s_inner->draw_flat_rect(x, y, w, h, c);
    };
    table_.draw_textured_rect = [](int x, int y, int w, int h, int u, int v, uint16_t cx, uint16_t cy,
                                   uint16_t page) {
        note_rect(x, w);
        s_inner->draw_textured_rect(x, y, w, h, u, v, cx, cy, page);
    };
    table_.draw_textured_rect_scaled = [](int x, int y, int w, int h, int u0, int v0, int u1, int v1, uint16_t cx,
                                          uint16_t cy, uint16_t page) {
        note_rect(x, w);
        s_inner->draw_textured_rect_scaled(x, y, w, h, u0, v0, u1, v1, cx, cy, page);
    };
    table_.draw_flat_triangle = [](int x0, int y0, int x1, int y1, int x2, int y2, uint16_t c) {
        note_triangle(x0, x1, x2);
        s_inner->draw_flat_triangle(x0, y0, x1, y1, x2, y2, c);
    };
    table_.draw_textured_triangle = [](int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1, int x2,
                                       int y2, int u2, int v2, uint16_t cx, uint16_t cy, uint16_t page) {
        note_triangle(x0, x1, x2);
        s_inner->draw_textured_triangle(x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, cx, cy, page);
    };
    table_.draw_shaded_textured_triangle = [](int x0, int y0, int u0, int v0, uint32_t c0, int x1, int y1, int u1,
                                              int v1, uint32_t c1, int x2, int y2, int u2, int v2, uint32_t c2,
                                              uint16_t cx, uint16_t cy, uint16_t page, int raw) {
        note_triangle(x0, x1, x2);
        s_inner->draw_shaded_textured_triangle(x0, y0, u0, v0, c0, x1, y1, u1, v1, c1, x2, y2, u2, v2, c2, cx, cy,
                                               page, raw);
    };
    g_b = &table_;
}

RecordingRenderer::~RecordingRenderer()
{
    // The earlier table goes back first, so no call can reach a recording entry once the active
    // pointer is null.
    g_b = previous_;
    s_active = nullptr;
}

} // namespace ws_test
