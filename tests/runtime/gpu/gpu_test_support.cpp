/*
 * Stands between the GPU code and everything it calls, so that a test can send GP0 words and
 * compare the resulting renderer calls as text. Words enter through gpu_write_gp0, the GPU calls
 * the table in g_b, and the drawing slots of that table append one string per call to `rec`.
 * Neighbours are reached through hook records instead; their doubles answer from plain globals in
 * gpu_doubles, which a test sets beforehand and reads afterwards. Static initialisers fill the
 * hook records once, while the fixture's SetUp puts the globals, the GPU state and the log back
 * before a test body runs.
 */
#include "tests/runtime/gpu/gpu_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/machine/interrupts.h"
#include "runtime/core/core_hooks.h"
#include "runtime/core/vblank_listeners.h"
#include "runtime/diag/trace/diag_services.h"
#include "runtime/gpu/color_lut.h"
#include "runtime/gpu/gpu_diag.h"
#include "runtime/gpu/gpu_pgxp_services.h"
#include "runtime/gpu/gpu_services.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/gpu/gpu_hooks.h"
#include "runtime/gpu/gpu_host_hooks.h"
#include "runtime/gpu/ws_hooks.h"
#include "runtime/widescreen/ws_install.h"

namespace gpu_test {

Recorder rec;

// Tests compare these strings exactly, so the format has no spaces, and an empty list gives
// "init()". Arguments are widened to long long, so an unsigned word such as 0x80000000 is logged
// as 2147483648 and not as a negative number.
std::string call(const char* name, std::initializer_list<long long> args)
{
    std::string s = name;
    s += '(';
    bool first = true;
    for (long long a : args) {
        if (!first)
            s += ',';
        s += std::to_string(a);
        first = false;
    }
    return s + ')';
}

void Recorder::clear()
{
    calls.clear();
    vram_reads = 0;
    last_upload.clear();
}

// Compares whole strings, so just the all-zero announcements are dropped: a triangle announced
// with a non-zero flag or coordinate stays in the result. The order of the remaining calls is
// kept.
std::vector<std::string> Recorder::drawn() const
{
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c != "set_precise_triangle(0,0,0,0,0,0,0)" && c != "set_perspective_triangle(0,0,0,0)")
            out.push_back(c);
    return out;
}

// Writes the words one at a time and sets no source address for them.
void send(std::initializer_list<uint32_t> words)
{
    for (uint32_t w : words)
        gpu_write_gp0(w);
}

void send(const std::vector<uint32_t>& words)
{
    for (uint32_t w : words)
        gpu_write_gp0(w);
}

namespace {

void log(const char* name, std::initializer_list<long long> args)
{
    rec.calls.push_back(call(name, args));
}

// %g keeps six significant digits and drops trailing zeros: 1.0f is logged as "1" and 0.5f as
// "0.5". Recorder::drawn relies on zeros coming out as plain "0". Values that differ only beyond
// the sixth digit give the same text.
std::string float_call(const char* name, int valid, float a, float b, float c)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s(%d,%g,%g,%g)", name, valid, double(a), double(b), double(c));
    return buf;
}

// The VRAM pointer is ignored; the slots below that touch pixels ask gpu_get_vram() at each call.
void r_init(uint16_t*) { log("init", {}); }
void r_set_scale(int) {}
// Scale and texture filter are fixed answers, and their setters change nothing and leave no log
// entry.
int r_scale() { return 1; }
void r_set_texture_filter(int) {}
int r_texture_filter() { return 0; }
void r_semi(int e, int m) { log("set_semi_transparency", {e, m}); }
void r_mask(int s, int c) { log("set_mask_bits", {s, c}); }
void r_window(uint32_t w) { log("set_texture_window", {w}); }
void r_mod(int r, int g, int b, int raw) { log("set_color_modulation", {r, g, b, raw}); }
// Answers 1 whatever `v` is, as r_perspective does.
int r_precise(int v, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    log("set_precise_triangle", {v, x0, y0, x1, y1, x2, y2});
    return 1;
}
int r_perspective(int v, float a, float b, float c)
{
    // Appended directly because log() takes integers, which would cut off the fractions.
    rec.calls.push_back(float_call("set_perspective_triangle", v, a, b, c));
    return 1;
}
void r_fill(int x, int y, int w, int h, uint16_t c) { log("fill_rect", {x, y, w, h, c}); }
void r_copy(int sx, int sy, int dx, int dy, int w, int h) { log("copy_rect", {sx, sy, dx, dy, w, h}); }
void r_flat_tri(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t c)
{
    log("draw_flat_triangle", {x0, y0, x1, y1, x2, y2, c});
}
void r_gouraud(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2, int y2, uint16_t c2)
{
    log("draw_gouraud_triangle", {x0, y0, c0, x1, y1, c1, x2, y2, c2});
}
void r_tex_tri(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1, int x2, int y2, int u2, int v2,
               uint16_t cx, uint16_t cy, uint16_t page)
{
    log("draw_textured_triangle", {x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, cx, cy, page});
}
void r_shaded_tex_tri(int x0, int y0, int u0, int v0, uint32_t c0, int x1, int y1, int u1, int v1, uint32_t c1,
                      int x2, int y2, int u2, int v2, uint32_t c2, uint16_t cx, uint16_t cy, uint16_t page, int raw)
{
    log("draw_shaded_textured_triangle",
        {x0, y0, u0, v0, c0, x1, y1, u1, v1, c1, x2, y2, u2, v2, c2, cx, cy, page, raw});
}
void r_flat_rect(int x, int y, int w, int h, uint16_t c) { log("draw_flat_rect", {x, y, w, h, c}); }
void r_tex_rect(int x, int y, int w, int h, int u, int v, uint16_t cx, uint16_t cy, uint16_t page)
{
    log("draw_textured_rect", {x, y, w, h, u, v, cx, cy, page});
}
void r_tex_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1, uint16_t cx, uint16_t cy,
                       uint16_t page)
{
    log("draw_textured_rect_scaled", {x, y, w, h, u0, v0, u1, v1, cx, cy, page});
}
void r_line(int x0, int y0, int x1, int y1, uint16_t c) { log("draw_line", {x0, y0, x1, y1, c}); }
void r_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1)
{
    log("draw_shaded_line", {x0, y0, c0, x1, y1, c1});
}
// Produces no pixels and is not logged; the table uses it for both the normal and the hires
// display slot.
int r_display(uint32_t*, int, int, int, int, int) { return 0; }
// Writes into the GPU's VRAM without a log entry. The masks wrap coordinates at 1024 columns and
// 512 rows: x 1030, y 514 becomes column 6, row 2, index 2 * 1024 + 6 = 2054.
void r_vram_write(int x, int y, uint16_t v) { gpu_get_vram()[(y & 511) * 1024 + (x & 1023)] = v; }
uint16_t r_vram_read(int x, int y)
{
    // Reads are counted apart from the log, so a readback does not disturb a comparison of calls.
    ++rec.vram_reads;
    return gpu_get_vram()[(y & 511) * 1024 + (x & 1023)];
}
// Logs the rectangle alone and keeps the pixels in last_upload, replacing those of the upload
// before. `src` must hold w * h pixels without gaps between rows. Nothing is written to VRAM here.
void r_transfer_in(int x, int y, int w, int h, const uint16_t* src)
{
    log("vram_transfer_in", {x, y, w, h});
    rec.last_upload.assign(src, src + size_t(w) * size_t(h));
}
void r_transfer_out(int, int, int, int, uint16_t*) {}
void r_draw_area(int x1, int y1, int x2, int y2) { log("set_draw_area", {x1, y1, x2, y2}); }
void r_get_draw_area(int32_t*, int32_t*, int32_t*, int32_t*) {}
void r_offset(int x, int y) { log("set_draw_offset", {x, y}); }
void r_wide_configure(int w, int m) { log("wide_configure", {w, m}); }
// Logs the request and hands back no surface.
void* r_wide_set_target(int base)
{
    log("wide_set_target", {base});
    return nullptr;
}
void r_wide_disable_target() { log("wide_disable_target", {}); }
void r_wide_clear(int base, int y, int h, uint16_t c) { log("wide_clear", {base, y, h, c}); }
void r_wide_clear_margins(int base, int y, int h, uint16_t c, int sides)
{
    log("wide_clear_margins", {base, y, h, c, sides});
}
int r_wide_display(uint32_t*, int, int, int, int) { return 0; }
int r_wide_dump(uint32_t*, int, int32_t*, int32_t*, int) { return 0; }

} // namespace

// Designated initialisers must follow the order in which GrBackend declares its members, and a
// member left out would be null or its default. A new slot therefore goes in at its declared
// place.
const GrBackend kRecordingBackend = {
    .name = "recording",
    .init = r_init,
    .set_scale = r_set_scale,
    .scale = r_scale,
    .set_texture_filter = r_set_texture_filter,
    .texture_filter = r_texture_filter,
    .set_semi_transparency = r_semi,
    .set_mask_bits = r_mask,
    .set_texture_window = r_window,
    .set_color_modulation = r_mod,
    .set_precise_triangle = r_precise,
    .set_perspective_triangle = r_perspective,
    .fill_rect = r_fill,
    .copy_rect = r_copy,
    .draw_flat_triangle = r_flat_tri,
    .draw_gouraud_triangle = r_gouraud,
    .draw_textured_triangle = r_tex_tri,
    .draw_shaded_textured_triangle = r_shaded_tex_tri,
    .draw_flat_rect = r_flat_rect,
    .draw_textured_rect = r_tex_rect,
    .draw_textured_rect_scaled = r_tex_rect_scaled,
    .draw_line = r_line,
    .draw_shaded_line = r_shaded_line,
    .render_display = r_display,
    .render_display_hires = r_display,
    .vram_write = r_vram_write,
    .vram_read = r_vram_read,
    .vram_transfer_in = r_transfer_in,
    .vram_transfer_out = r_transfer_out,
    .set_draw_area = r_draw_area,
    .get_draw_area = r_get_draw_area,
    .set_draw_offset = r_offset,
    .wide_configure = r_wide_configure,
    .wide_set_target = r_wide_set_target,
    .wide_disable_target = r_wide_disable_target,
    .wide_clear = r_wide_clear,
    .wide_clear_margins = r_wide_clear_margins,
    .render_wide_display = r_wide_display,
    .wide_dump_full = r_wide_dump,
};

} // namespace gpu_test

namespace gpu_doubles {
int native_43 = 0;
int nw_offset = 0;
int hud_shift = 0;
int tagged = 0;
int anchor_valid = 0;
int32_t anchor = 0;
int sprt_fixed_width = 0;
int sync_target_calls = 0;
int geometry_correction = 0;
std::map<uint32_t, std::pair<int32_t, int32_t>> precise;
std::vector<uint32_t> precise_queries;
std::map<uint32_t, uint16_t> depth;
std::vector<int> pgxp_enable_calls;
std::vector<std::vector<int>> text_uploads;
int mod_vblanks = 0;
int netplay_active = 0;
std::vector<std::vector<long long>> event_ring;

// Clears both the answers and the records, so no value set by one test reaches the next. The hook
// records are not touched; they stay filled for the whole run.
void reset()
{
    native_43 = nw_offset = hud_shift = tagged = anchor_valid = anchor = sprt_fixed_width = 0;
    sync_target_calls = geometry_correction = 0;
    precise.clear();
    precise_queries.clear();
    depth.clear();
    pgxp_enable_calls.clear();
    text_uploads.clear();
    mod_vblanks = netplay_active = 0;
    event_ring.clear();
}
} // namespace gpu_doubles

// ---- The doubles ----
namespace gpu_doubles {

int gpu_ws_present_native_43() { return native_43; }
int psx_ws_prim_is_tagged() { return tagged; }
int ws_nw_offset() { return nw_offset; }
int ws_nw_hud_shift(int, int) { return hud_shift; }
// Moves all three x values by the amount ws_nw_hud_shift answers: with hud_shift 10, {0, 16, 32}
// becomes {10, 26, 42}.
void ws_nw_hud_shift_vertices(i32 xs[3])
{
    for (int k = 0; k < 3; ++k)
        xs[k] += hud_shift;
}
// Leaves *a as it was when no anchor is set.
int ws_tagged_anchor(i32* a)
{
    if (anchor_valid)
        *a = anchor;
    return anchor_valid;
}
// Returns the preset answer and does not change the value behind the pointer.
int ws_sprt_fixed_transform(i32*, i32, i32) { return sprt_fixed_width; }
void ws_nw_sync_target() { ++sync_target_calls; }
int gte_geometry_correction_enabled() { return geometry_correction; }
int pgxp_get_precise_vertex(u32 address, u32, i32 sx, i32 sy, i32* x, i32* y, u16* z)
{
    // Recorded before the lookup, so misses are kept too, with repeats and in order.
    precise_queries.push_back(address);
    *z = 0;
    auto it = precise.find(address);
    // A miss returns 0 but still fills the outputs with the integer position in 16.16: sx 10 gives
    // 655360. A hit returns 2 with the stored pair. The depth is 0 either way.
    if (it == precise.end()) {
        *x = sx * 65536;
        *y = sy * 65536;
        return 0;
    }
    *x = it->second.first;
    *y = it->second.second;
    return 2;
}
// Unlike the vertex lookup, a miss leaves all the outputs untouched. A hit zeroes x and y, since
// the map holds a depth alone.
int gte_precision_load_word(u32 address, u32, i32* x, i32* y, u16* z)
{
    auto it = depth.find(address);
    if (it == depth.end())
        return 0;
    *x = *y = 0;
    *z = it->second;
    return 1;
}
void pgxp_set_enabled(int on) { pgxp_enable_calls.push_back(on); }

// The GPU reaches them through its hooks records: the widescreen engine's, filled with the
// real engine first as start-up fills it, and the precision layer's.
[[maybe_unused]] const bool s_gpu_hooks_filled = [] {
    // Has to come before the assignments, which replace single entries; the entries not named
    // below keep what this call installed.
    widescreen_install_hooks();
    WsHooks& w = g_ws_hooks;
    w.present_native_43 = gpu_ws_present_native_43;
    w.prim_is_tagged = psx_ws_prim_is_tagged;
    w.nw_offset = ws_nw_offset;
    w.nw_hud_shift = ws_nw_hud_shift;
    w.nw_hud_shift_vertices = ws_nw_hud_shift_vertices;
    w.tagged_anchor = ws_tagged_anchor;
    w.sprt_fixed_transform = ws_sprt_fixed_transform;
    w.nw_sync_target = ws_nw_sync_target;
    GpuHooks& h = g_gpu_hooks;
    h.gte_geometry_correction_enabled = gte_geometry_correction_enabled;
    h.pgxp_get_precise_vertex = pgxp_get_precise_vertex;
    h.gte_precision_load_word = gte_precision_load_word;
    h.pgxp_set_enabled = pgxp_set_enabled;
    // The value exists so that the lambda runs as an initialiser, before main and thus before a
    // fixture is set up.
    return true;
}();

} // namespace gpu_doubles
using namespace gpu_doubles;

void text_xlate_vram_upload(int x, int y, int w, int h) { text_uploads.push_back({x, y, w, h}); }
void mod_runtime_on_vblank() { ++mod_vblanks; }
i32 session_active() { return netplay_active; }
// Keeps kind, argument and value in that order, and reports success with 1.
int event_ring_record_aux(u16 kind, u8 argument, u32 value)
{
    event_ring.push_back({kind, argument, value});
    return 1;
}

// ---- The fixture ----

void GpuFixture::SetUp()
{
    // The recording table goes in first, so that renderer calls made by the steps below land in
    // it.
    g_b = &gpu_test::kRecordingBackend;
    gpu_doubles::reset();
    g_ws.mode = 0;
    g_ws.xnum = g_ws.xden = 1;
    g_ws.anchor_addr = 0;
    g_ws.hud_sprt = 0;
    g_ws.nw_backdrop = g_ws.clear_reveal = g_ws.precise_nclip_cfg = 0;
    g_ws.census_on = 1;
    // As the program starts: no reader of the command record and the census; the tests that
    // read them turn them on as the debug server does.
    gpu_diag_set_recording(false);
    gpu_diag_power_on();
    // Released before the assignment below overwrites the whole state and with it this pointer.
    color_lut_destroy(g_gpu.screen_lut);
    g_gpu = gpu_power_on_state();
    s_frame_count = 0;
    debug_cpu_ptr = nullptr;
    i_stat = 0;
    gpu_init();
    // Opens the drawing area from (0,0) to (1023,511). The shift binds before the OR, so the
    // second argument is 511 * 1024 + 1023 = 0x7FFFF.
    gpu_test::send({gpu_test::cmd(0xE3), gpu_test::cmd(0xE4, 1023 | 511 << 10)});
    // Comes after gpu_init and the area commands, so their calls are not in the log when the test
    // body starts; the sync counter is zeroed again for the same reason.
    gpu_test::rec.clear();
    gpu_doubles::sync_target_calls = 0;
}

// A test may point debug_cpu_ptr at its own CPU state or swap the renderer; neither may outlast
// it.
void GpuFixture::TearDown()
{
    debug_cpu_ptr = nullptr;
    g_b = &gpu_test::kRecordingBackend;
}

// These doubles answer through the machine's hooks, as the owners' functions would.
namespace {
[[maybe_unused]] const bool s_hooks_filled = [] {
    g_gpu_host_hooks.text_xlate_vram_upload = text_xlate_vram_upload;
    g_machine_hooks.event_ring_record_aux = event_ring_record_aux;
    psx_vblank_listener_set(PsxVblankListener::mods, mod_runtime_on_vblank);
    // One answer serves three hooks: setting netplay_active makes the run deterministic, holds the
    // host frame and bars readbacks together.
    g_machine_hooks.deterministic_run = session_active;
    g_core_hooks.host_frame_held = session_active;
    g_gpu_host_hooks.gpu_readbacks_barred = session_active;
    return true;
}();
} // namespace
