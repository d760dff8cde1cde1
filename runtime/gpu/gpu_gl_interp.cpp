// OpenGL back end, frame blending and the read-outs. When the window refreshes faster than
// the guest draws, each VRAM or wide present captures the new frame and then presents the
// interval up to the next guest frame itself: several pictures, each a cross-fade from the
// previous capture to the current one weighted by where the present falls in the interval,
// on the schedule of runtime/platform/frame_interpolation, sleeping on the guest thread in
// between. There are no motion vectors.
//
// The read-outs are what the diagnostics and the frontend's performance line look at.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "runtime/platform/frame_interpolation.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/host_time.h"
#include "runtime/platform/log.h"
#include "runtime/gpu/gl_render_services.h"
#include "runtime/gpu/gpu_gl_api.h"
#include "runtime/gpu/gpu_gl_internal.h"
#include "runtime/gpu/gpu_gl_renderer.h"
#include "runtime/gpu/gpu_host_hooks.h"
#include "runtime/gpu/ws_hooks.h"

// What the per-present hook publishes: the frame's backdrop counters and the wide state.
int g_bdg_applied = 0;
int g_bdg_prims = 0;
int g_bdg_clearx = -999999;
int g_bdg_cur = 0, g_bdg_base = 0, g_bdg_w = 0, g_bdg_off = 0;

namespace gl {

namespace {

// Indexed by s_interp_cur and s_interp_prev. The names are 0 until interp_create_textures runs,
// and storage comes only with the first capture, which knows the size.
unsigned s_interp_tex[kInterpTextures] = {};

uint64_t sdl_counter()
{
    return SDL_GetPerformanceCounter();
}

uint64_t sdl_frequency()
{
    return SDL_GetPerformanceFrequency();
}

void host_sleep(uint32_t ms)
{
    // Widened to 64 bits before the multiplication: the cap of 1,000,000 ms gives 10^12 ns, which
    // 32 bits cannot hold.
    host_sleep_ns(int64_t(std::min<uint32_t>(ms, 1000000)) * 1000000);
}

} // namespace

// The waits, the schedule and the cadence message all take their time from here, so a swapped
// clock must supply a counter and a frequency in the same unit.
InterpClock g_interp_clock = {&sdl_counter, &sdl_frequency, &host_sleep};

namespace {

int s_interp_enabled = 0;
int s_interp_suspended = 0;
// How many captures can be used: 0 none, 1 only the current one, 2 a previous and a current one.
int s_interp_valid = 0;
// Capture size in texels, already multiplied by the internal scale.
int s_interp_w = 0, s_interp_h = 0;
// Texture indices of the newest capture and the one before. With a single capture both are 0, so
// the cross-fade blends that picture with itself and shows it unchanged.
int s_interp_cur = 0, s_interp_prev = 0;
int s_interp_linear = 0;
int s_interp_force_4_3 = 0;
int s_interp_source_path = -1;
int s_interp_blend_mode = 0;
double s_interp_source_hz = 0.0, s_interp_target_hz = 0.0, s_interp_host_hz = 0.0;
FrameInterpolationSchedule s_interp_schedule = {};
// Running totals that interp_cancel leaves alone; the cadence message works on differences between
// them.
uint64_t s_interp_captures = 0, s_interp_swaps = 0;
int s_interp_diag = 0;
int s_bdg_clearx = -999999;

// The cadence message's window: counter, swaps and captures when it last printed.
bool s_cadence_started = false;
uint64_t s_cadence_at = 0, s_cadence_swaps = 0, s_cadence_captures = 0;

// Sleeps whole milliseconds while more than one remains, then spins on the counter.
void wait_until(uint64_t t, uint64_t frequency)
{
    // A time of 0 means there is nothing to wait for, and a frequency of 0 would divide by zero
    // below.
    if (t == 0 || frequency == 0)
        return;
    for (;;) {
        const uint64_t now = g_interp_clock.counter();
        if (now >= t)
            return;
        // Sleeping one millisecond less than what remains leaves room for a late wake-up. At
        // 1,000,000 ticks/s with 5,400 ticks left, ms is 5 and the sleep 4; about 1.4 ms then
        // remain, ms is 1, and the loop spins to the end.
        const uint64_t ms = (t - now) * 1000 / frequency;
        if (ms > 1)
            g_interp_clock.sleep_ms(uint32_t(std::min<uint64_t>(ms - 1, 1000000)));
    }
}

// One blended picture at factor alpha: previous capture on unit 0, current on unit 1.
void draw_blended(float alpha)
{
    int dw, dh;
    drawable_size(&dw, &dh);
    const WinRect fit = fit_picture(dw, dh, s_interp_force_4_3 != 0);
    // Back to front: the clear, then the bezel, then the picture over both. The clear sets the
    // viewport to the whole drawable, so the viewport is narrowed to the fitted rectangle only
    // afterwards.
    clear_window_around(fit, dw, dh);
    present_bezel_around(fit, dw, dh);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(fit.x, fit.y, fit.w, fit.h);
    const GLint filter = s_interp_linear ? GL_LINEAR : GL_NEAREST;
    const unsigned textures[2] = {s_interp_tex[s_interp_prev], s_interp_tex[s_interp_cur]};
    // The filter is set on every draw because the textures are created with nearest filtering and
    // the last capture decides whether smoothing is wanted.
    for (int unit = 0; unit < 2; ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, textures[unit]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    const InterpProgram& p = g_state.interp_prog;
    glUseProgram(p.id);
    glUniform1i(p.prev, 0);
    glUniform1i(p.curr, 1);
    glUniform1f(p.alpha, alpha);
    glUniform1i(p.blend_mode, s_interp_blend_mode);
    glUniform4f(p.uv_rect, 0.0f, 0.0f, 1.0f, 1.0f);
    present_set_scanline(p.scanline, float(s_interp_h), float(s_interp_h), float(fit.h));
    glBindVertexArray(g_state.present_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
    // Unit 1 is still active here. It is unbound first, then unit 0 is selected and unbound,
    // because interp_capture and other code bind textures without choosing a unit.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    pres_record(GL_PRES_BLENDED, 0, 0, s_interp_w, s_interp_h, fit);
    gl_swap_with_osd();
    ++s_interp_swaps;
}

void cadence_message(uint64_t now, uint64_t frequency)
{
    // A counter that went back (another clock) starts the window again.
    if (!s_cadence_started || now < s_cadence_at) {
        // The first call only opens the window, since there is no earlier count to compare with.
        s_cadence_started = true;
        s_cadence_at = now;
        s_cadence_swaps = s_interp_swaps;
        s_cadence_captures = s_interp_captures;
        return;
    }
    // At least five seconds per message. The window is not moved while the diagnostic is off, so
    // the first message after it is turned on averages over the whole time since the window
    // opened.
    if (!s_interp_diag || frequency == 0 || now - s_cadence_at < 5 * frequency)
        return;
    // For example, 300 captures and 600 swaps in 5 seconds print as 60.00 captures/s and 120.00
    // presents/s.
    const double seconds = double(now - s_cadence_at) / double(frequency);
    std::printf("durezavor: GL temporal-blend cadence: %.2f captures/s, %.2f presents/s (single context)\n",
                double(s_interp_captures - s_cadence_captures) / seconds,
                double(s_interp_swaps - s_cadence_swaps) / seconds);
    std::fflush(stdout);
    s_cadence_at = now;
    s_cadence_swaps = s_interp_swaps;
    s_cadence_captures = s_interp_captures;
}

} // namespace

bool interp_active()
{
    return g_state.ctx && s_interp_enabled && !s_interp_suspended;
}

void interp_cancel()
{
    s_interp_valid = 0;
    // A zero size and path -1 match no real capture, so the next one takes the reallocation branch
    // in interp_capture and also resets both indices.
    s_interp_w = s_interp_h = 0;
    s_interp_source_path = -1;
    frame_interpolation_schedule_reset(&s_interp_schedule);
}

void interp_create_textures()
{
    glGenTextures(kInterpTextures, s_interp_tex);
    for (unsigned tex : s_interp_tex) {
        glBindTexture(GL_TEXTURE_2D, tex);
        set_nearest_clamp();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void forget_interp_objects()
{
    // The names are dropped without glDeleteTextures; use this only when the context that owned
    // them is gone or going.
    std::fill(std::begin(s_interp_tex), std::end(s_interp_tex), 0u);
    interp_cancel();
}

void interp_capture(unsigned fbo, int x, int y, int w, int h, int smooth, int force_4_3, int path)
{
    const int s = g_state.scale;
    // The rectangle arrives in native pixels and the target holds S texels for each. At scale 4, a
    // 320 x 240 frame at x 320 is copied as 1280 x 960 from x 1280.
    const int cw = w * s, ch = h * s;
    // A new size, source path or aspect drops both captures: the old textures would not fit the
    // copy, or the fade would mix pictures that do not belong together.
    if (cw != s_interp_w || ch != s_interp_h || path != s_interp_source_path ||
        (force_4_3 != 0) != (s_interp_force_4_3 != 0)) {
        s_interp_w = cw;
        s_interp_h = ch;
        s_interp_valid = s_interp_cur = s_interp_prev = 0;
        for (unsigned tex : s_interp_tex) {
            glBindTexture(GL_TEXTURE_2D, tex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, cw, ch, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Fills slot 0, then slot 1, then overwrites the older capture each time. From empty the slots
    // run 0, 1, 0, 1, and the newest picture is never the one overwritten, as it becomes the
    // previous one.
    const int slot = s_interp_valid == 0 ? 0 : s_interp_valid == 1 ? 1 - s_interp_cur : s_interp_prev;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindTexture(GL_TEXTURE_2D, s_interp_tex[slot]);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x * s, y * s, cw, ch);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (s_interp_valid == 0) {
        s_interp_valid = 1;
    } else {
        // Must come before s_interp_cur takes the new slot below, or both indices would name the
        // same picture.
        s_interp_prev = s_interp_cur;
        s_interp_valid = 2;
    }
    ++s_interp_captures;
    s_interp_linear = smooth != 0;
    s_interp_cur = slot;
    s_interp_force_4_3 = force_4_3 != 0;
    s_interp_source_path = path;
}

void interp_present_source_interval()
{
    const uint64_t frequency = g_interp_clock.frequency();
    // When the schedule does not start, nothing is presented or waited for here.
    if (!frame_interpolation_schedule_begin(&s_interp_schedule, g_interp_clock.counter(), frequency,
                                            s_interp_source_hz, s_interp_target_hz))
        return;
    uint64_t t = 0;
    float alpha = 0.0f;
    // Each step yields a due time and the blend factor for that moment. The guest thread stays in
    // this loop until the interval has been presented.
    while (frame_interpolation_schedule_next(&s_interp_schedule, g_interp_clock.counter(), &t, &alpha)) {
        wait_until(t, frequency);
        g_gpu_host_hooks.latency_ring_mark(2);
        // Tested again for every picture: if blending stops or the captures are dropped during the
        // interval, the remaining times are still waited out but nothing is drawn.
        if (interp_active() && s_interp_valid > 0)
            draw_blended(alpha);
        g_gpu_host_hooks.latency_ring_mark(3);
    }
    // Waits out the rest of the interval after the last picture, so that this call paces the guest
    // and not just the presents.
    wait_until(frame_interpolation_schedule_end(&s_interp_schedule), frequency);
    cadence_message(g_interp_clock.counter(), frequency);
}

void gl_perf_present_enter()
{
    // Each counter is copied and then zeroed, so the published numbers cover only the time since
    // the previous present. Calling this twice for one frame would publish zeros.
    g_bdg_applied = int(g_state.bdg_applied);
    g_state.bdg_applied = 0;
    g_bdg_prims = int(g_state.bdg_prims);
    g_state.bdg_prims = 0;
    g_bdg_clearx = s_bdg_clearx;
    s_bdg_clearx = -999999;
    g_bdg_cur = g_state.wide_cur != 0;
    g_bdg_base = g_state.wide_cur_base;
    g_bdg_w = g_state.wide_w;
    g_bdg_off = g_state.wide_off;
    g_ws_hooks.dbg_gate_frame_snapshot();
}

// The card's raw VRAM texture brought up to date over a rectangle (already inside VRAM),
// with the coherence record of the read, and then read.
void read_native(int x, int y, int w, int h, uint16_t* out, int kind)
{
    // Order matters: batched primitives and queued CPU writes must reach the card before the pack,
    // or the raw texture would miss them.
    flush_batches();
    flush_pending_uploads();
    // The pack region is inclusive, hence the -1: x 10 with width 4 covers columns 10 to 13.
    // Adding the whole rectangle makes the pack cover it even where nothing was marked dirty.
    grow_pack_region(x, y, x + w - 1, y + h - 1);
    pack_flush();
    coh_record(kind, x, y, x + w - 1, y + h - 1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g_state.raw_fbo);
    // Rows are tightly packed 16-bit words. With GL's default alignment of 4, a 3-pixel row of 6
    // bytes would be padded to 8 and the read would run past the caller's buffer; the default is
    // restored afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glReadPixels(x, y, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, out);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

} // namespace gl

using namespace gl;

// ---------------------------------------------------------------------------------------
// Blending configuration

void gl_renderer_set_interpolation(int enable, double host_hz, double target_hz, double source_hz, int mode)
{
    // Without a positive target the host's refresh rate is used, and the result is never below the
    // source rate. A host at 50 Hz with a 60 Hz source gives a target of 60.
    double target = target_hz > 0.0 ? target_hz : host_hz;
    target = std::max(target, source_hz);
    const int on = enable && source_hz >= 1.0 && source_hz <= 1000.0 && source_hz <= target && target <= 1000.0;
    s_interp_diag = host_env_flag("PSX_GL_INTERP_DIAG") ? 1 : 0;
    // Rates are kept as 0 while off, so repeated calls with different rates do not count as a
    // change until blending is turned on.
    const double new_source = on ? source_hz : 0.0, new_target = on ? target : 0.0;
    // Only a real change drops the captures; calling again with the same settings leaves a running
    // blend undisturbed.
    if (on != s_interp_enabled || new_source != s_interp_source_hz || new_target != s_interp_target_hz)
        interp_cancel();
    s_interp_enabled = on;
    s_interp_host_hz = host_hz;
    s_interp_blend_mode = mode == 1 ? 1 : 0;
    s_interp_source_hz = new_source;
    s_interp_target_hz = new_target;
    if (on)
        psx_log_info("GL temporal frame blending enabled: %.1f presents/s from %.3f guest frames/s on the render "
                     "thread (%s blend; no motion vectors)",
                     target, source_hz, s_interp_blend_mode ? "change-adaptive" : "linear");
    else
        psx_log_info("GL temporal frame blending disabled (host %.1f Hz)", host_hz);
}

void gl_renderer_set_interpolation_suspended(int suspended)
{
    // Reduced to 0 or 1 so that two different nonzero values are not taken for a change, which
    // would drop the captures.
    const int flag = suspended != 0;
    if (flag != s_interp_suspended)
        interp_cancel();
    s_interp_suspended = flag;
}

int gl_renderer_interpolation_owns_cadence()
{
    // While this is 1, interp_present_source_interval waits out the guest frame itself, so a
    // caller that also paced the frame would wait twice.
    return interp_active() ? 1 : 0;
}

void gl_renderer_interpolation_diag(int* enabled, int* suspended, int* valid, double* host_hz, double* target_hz,
                                    uint64_t* swaps)
{
    // Every output is optional. While blending is off the target reads 0, but the host rate keeps
    // the last value given.
    if (enabled)
        *enabled = s_interp_enabled;
    if (suspended)
        *suspended = s_interp_suspended;
    if (valid)
        *valid = s_interp_valid;
    if (host_hz)
        *host_hz = s_interp_host_hz;
    if (target_hz)
        *target_hz = s_interp_target_hz;
    if (swaps)
        *swaps = s_interp_swaps;
}

// ---------------------------------------------------------------------------------------
// Read-outs

void gl_renderer_runtime_diag(GlRuntimeDiag* out)
{
    if (!out)
        return;
    out->upload_flushes = g_state.rt_up_diag[0];
    out->upload_rects = g_state.rt_up_diag[1];
    out->upload_pixels = g_state.rt_up_diag[2];
    out->convert_ticks = g_state.rt_up_diag[3];
    out->upload_ticks = g_state.rt_up_diag[4];
    out->blit_ticks = g_state.rt_up_diag[5];
}

uint64_t gl_renderer_perf_prim_split(double* textured_fraction)
{
    const uint64_t prims = g_state.scene_prims;
    // Guards the division when no primitives were counted; 300 textured out of 1200 give 0.25.
    if (textured_fraction)
        *textured_fraction = prims ? double(g_state.scene_prims_tex) / double(prims) : 0.0;
    return prims;
}

int gl_renderer_perf_aggregate(int /*filter*/, void* record, size_t size)
{
    // Clears the caller's record so that it does not read stale bytes; the result is 0 for every
    // filter.
    if (record && size)
        std::memset(record, 0, size);
    return 0;
}

void gl_renderer_diag(int* gpu_dirty, GlUploadSummary* uploads, GlPackSummary* pack)
{
    if (gpu_dirty)
        *gpu_dirty = g_state.gpu_dirty;
    // Reports the queue without flushing it: the number of rectangles and the one box around them.
    // (0,0)-(15,15) and (100,50)-(131,81) give (0,0)-(131,81), corners inclusive; an empty queue
    // gives all zeros.
    if (uploads) {
        *uploads = GlUploadSummary{g_state.up_nrects, 0, 0, 0, 0};
        if (g_state.up_nrects) {
            Rect box = g_state.up_rects[0];
            for (int i = 1; i < g_state.up_nrects; ++i) {
                const Rect& r = g_state.up_rects[i];
                box = Rect{std::min(box.x0, r.x0), std::min(box.y0, r.y0), std::max(box.x1, r.x1),
                           std::max(box.y1, r.y1)};
            }
            uploads->x0 = box.x0;
            uploads->y0 = box.y0;
            uploads->x1 = box.x1;
            uploads->y1 = box.y1;
        }
    }
    if (pack) {
        const Rect& p = g_state.pack_dirty;
        *pack = g_state.pack_dirty_valid ? GlPackSummary{1, p.x0, p.y0, p.x1, p.y1}
                                           : GlPackSummary{0, 0, 0, 0, 0};
    }
}

int gl_renderer_fbo_peek(int x, int y, int w, int h, uint16_t* out)
{
    // read_native does no bounds checks, so the rectangle must be wholly inside VRAM here. The
    // caller's buffer needs room for w * h words.
    if (!g_state.raster_ok || !g_state.ctx || !out || x < 0 || y < 0 || w <= 0 || h <= 0 ||
        x + w > kGpuVramWidth || y + h > kGpuVramHeight)
        return 0;
    read_native(x, y, w, h, out, kCohPeek);
    return 1;
}

int gl_renderer_vram_diff(uint32_t* count, int32_t box[4], int32_t positions[16], uint32_t values[8])
{
    if (!g_state.raster_ok || !g_state.ctx || !g_state.vram)
        return 0;
    std::unique_ptr<uint16_t[]> card(new (std::nothrow) uint16_t[size_t(kGpuVramWidth) * kGpuVramHeight]);
    if (!card)
        return 0;
    // Queued uploads are flushed by this read, so CPU writes still waiting do not show up as
    // differences. The CPU copy itself is compared as it stands, without a read-back first.
    read_native(0, 0, kGpuVramWidth, kGpuVramHeight, card.get(), kCohDiff);
    uint32_t n = 0;
    // Starts inverted so that the first difference sets all four edges. If the copies match, the
    // caller receives this inverted box, recognisable by its -1 corner.
    int32_t b[4] = {kGpuVramWidth, kGpuVramHeight, -1, -1};
    int samples = 0;
    for (int y = 0; y < kGpuVramHeight; ++y) {
        const uint16_t* cpu = g_state.vram + size_t(y) * kGpuVramWidth;
        const uint16_t* gpu = card.get() + size_t(y) * kGpuVramWidth;
        for (int x = 0; x < kGpuVramWidth; ++x) {
            if (cpu[x] == gpu[x])
                continue;
            ++n;
            b[0] = std::min(b[0], x);
            b[1] = std::min(b[1], y);
            b[2] = std::max(b[2], x);
            b[3] = std::max(b[3], y);
            // Samples are spread out instead of taken from one run of neighbours: the 1st, 978th,
            // 1955th difference and so on, up to the eighth at number 6840.
            if (samples < 8 && n % 977 == 1) {
                if (positions) {
                    positions[2 * samples] = x;
                    positions[2 * samples + 1] = y;
                }
                // CPU word in the high half, card word in the low half: 0x7FFF against 0x0000 is
                // stored as 0x7FFF0000.
                if (values)
                    values[samples] = uint32_t(cpu[x]) << 16 | gpu[x];
                // Counted even when both arrays are null, so the return value does not depend on
                // what the caller asked for.
                ++samples;
            }
        }
    }
    if (count)
        *count = n;
    if (box)
        std::copy(b, b + 4, box);
    // One more than the number of samples, which keeps 0 for failure: 1 means the comparison ran
    // and found no difference, 9 means all eight samples were filled.
    return samples + 1;
}
