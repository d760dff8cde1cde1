/*
 * Turns the guest's display area into a host picture once per present_frame call. The call
 * refreshes the widescreen projection, reads the display state, settles a plan and logs it in the
 * history ring. The OpenGL renderer then presents from its own framebuffer, or compose fills the
 * shared staging buffer, which is handed to OpenGL or uploaded to the SDL texture. Compose may
 * downgrade the plan, so smoothing and placement must come after it. Paused and held presents
 * repeat the last picture without composing anew.
 */
#include "frontend/present_paths.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "frontend/host_frame_services.h"
#include "frontend/host_frame_state.h"
#include "frontend/host_time.h"
#include "netplay/netplay_config.h"
#include "frontend/present_cadence.h"
#include "frontend/runtime_options.h"
#include "frontend/screenshot.h"
#include "netplay/psx_netplay.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_services.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/gpu/mdec.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"
#include "runtime/gpu/gpu_gl_renderer.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/widescreen/ws_engine.h"
#include "runtime/host_input/host_osd.h"
#include "runtime/diag/trace/diag_entries.h"
#include "runtime/state/state_entries.h"

// -1 equals no real mode (0 to 2), so the next refresh applies the projection even when the aspect
// is unchanged.
int g_ws_projection_mode = -1;
int g_ws_projection_num = 4;
int g_ws_projection_den = 3;

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// Clears the bit that each channel's right shift pushes into the top of the channel below it.
constexpr uint32_t kHalfMask = 0x7F7F7Fu;
constexpr size_t kFrameBlendMaxPixels = 0x50000;
constexpr int kBlackPadPixels = 2560;

PresentRingEntry s_pres_ring[kPresentRingEntries];
uint64_t s_pres_ring_total = 0;

// `valid` means a picture is stored, `armed` that it has since been shown again unchanged, and
// `logged` that the activation message is out. The stored pixels are the unmixed ones.
struct Smooth60State {
    std::vector<uint32_t> pixels;
    uint64_t hash = 0;
    int width = 0, height = 0;
    bool valid = false, armed = false, logged = false;
};
Smooth60State g_smooth_60_state;

// The SDL path's remembered present, for the paused and held presents.
int s_sw_hold_valid = 0;
SDL_Rect s_sw_hold_src{}, s_sw_hold_dst{};
// -1 forces the first present to set the texture's scale mode.
int s_sw_scale_nearest = -1;

// Size of the picture in prev_buf. 0 matches no picture, so the next one is stored without being
// blended.
size_t prev_px = 0;
std::vector<uint32_t> prev_buf;
int blend_cfg = -1;
// One opaque-black row below the picture, so linear filtering at the bottom edge
// samples black.
struct BlackPad {
    uint32_t pixels[kBlackPadPixels];
    BlackPad() { std::fill(pixels, pixels + kBlackPadPixels, kOpaqueBlack); }
};
const BlackPad s_black_pad;

uint64_t s_hold_last_ms = 0;
uint64_t s_present_last_ms = 0;

uint32_t half(uint32_t p)
{
    return (p >> 1) & kHalfMask;
}

// Halving before adding keeps each channel at or below 127 + 127 = 254, so nothing carries into
// its neighbour. White mixed with white therefore comes out as 0xFEFEFE, not 0xFFFFFF.
uint32_t mix(uint32_t a, uint32_t b)
{
    return (half(a) + half(b)) | kOpaqueBlack;
}

// Reads one pixel per stride, so equal hashes are just a hint that the caller confirms with a full
// compare. The pixel count is folded in at the end.
uint64_t smooth_hash(const uint32_t* px, size_t n, size_t stride)
{
    constexpr uint64_t kPrime = 0x100000001B3ull;
    uint64_t hash = 0x14650FB0739D0383ull;
    for (size_t i = 0; i < n; i += stride) {
        hash ^= px[i];
        hash *= kPrime;
    }
    return (hash ^ uint64_t(n)) * kPrime;
}

// Sum of the red, green and blue distances, from 0 to 765; alpha is ignored.
int channel_diff(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    return d;
}

void store_smooth(Smooth60State& st, const uint32_t* px, size_t n, uint64_t hash, int w, int h)
{
    st.pixels.assign(px, px + n);
    st.hash = hash;
    st.width = w;
    st.height = h;
}

// What the present plan settles for one frame.
struct PresentPlan {
    // 1 is a plain frame, 2 a natively widened one and 3 a projected one. The history ring adds 0
    // for a disabled display.
    int kind = 1;
    int source_w = 0, source_h = 0;
    bool wide = false;
    bool fit43 = true;
};

PresentPlan make_plan(const GpuDisplayInfo& info)
{
    PresentPlan p;
    // Interpolation stays suspended unless this is a widescreen frame with no recent MDEC
    // activity, so movies and plain frames are not interpolated.
    bool suspend = true;
    p.source_w = info.width;
    p.source_h = info.height;
    if (info.depth24) {
        // A 24-bit frame is staged at its full frame height, including the black rows around the
        // picture.
        p.source_h = info.frame_height > 0 ? info.frame_height : info.height;
    } else if (g_ws_engaged && !gpu_ws_present_native_43()) {
        suspend = mdec_recently_active(2);
        if (ws_native_wide_active() && gr_wide_supported()) {
            p.kind = 2;
            p.wide = true;
            p.source_w = info.width + ws_nw_extra();
        } else {
            p.kind = 3;
        }
    }
    // With native widening on, the guest's geometry is still projected for 4:3, so a frame that is
    // not widened must keep that shape. A frame squeezed by the projection has to be stretched to
    // the full width instead.
    p.fit43 = p.kind == 1 || (p.kind == 3 && g_ws_native_wide);
    if (g_gl_active)
        gl_renderer_set_interpolation_suspended(suspend ? 1 : 0);
    return p;
}

// A composed picture in the staging buffer.
struct Composed {
    // A zero width or height tells the caller that there is nothing to present.
    int width = 0, height = 0;
    bool wide_ok = false;
};

// The area w x h fits the staging buffer.
bool fits(long long w, long long h)
{
    return w > 0 && h > 0 && size_t(w) * size_t(h) <= sdl_pixel_buf_pixels;
}

// Fills the staging buffer and corrects its arguments to match what was really drawn: `scale`
// becomes the scale used, and a failed wide render rewrites the plan and the ring entry.
Composed compose(const GpuDisplayInfo& info, PresentPlan& plan, PresentRingEntry* entry, int& scale)
{
    Composed c;
    uint32_t* buf = sdl_pixel_buf;
    if (buf == nullptr || sdl_pixel_buf_pixels == 0)
        return c;
    if (info.depth24) {
        scale = 1;
        c.width = info.width;
        c.height = depth24_stage_scanout(&info, buf, info.width, sdl_pixel_buf_pixels);
        return c;
    }
    if (plan.wide) {
        const int s = gr_scale();
        const int w = plan.source_w * s, h = info.height * s;
        if (fits(w, h) && gr_render_wide_display(buf, w * 4, info.display_x, info.display_y, info.height) >= 1) {
            scale = s;
            c.width = w;
            c.height = h;
            c.wide_ok = true;
            return c;
        }
        // The widened render failed: shown as a projected frame.
        plan.kind = 3;
        plan.wide = false;
        plan.source_w = info.width;
        plan.fit43 = g_ws_native_wide != 0;
        // The entry was committed before composing, so it is amended in place to record what is
        // shown.
        if (entry) {
            entry->kind = 3;
            entry->fallback = 1;
            entry->source_w = uint16_t(info.width);
        }
    }
    // The display area, cut to what the staging buffer holds at this scale.
    const int s = std::max(scale, 1);
    int w = info.width, h = info.height;
    if (!fits(w * s, h * s)) {
        w = std::min(w, 640);
        // Keeps as many whole rows as fit. At scale 1 with 368640 pixels of room, a 640 by 600
        // area is cut to 368640 / 640 = 576 rows.
        h = w > 0 ? std::min<int>(h, int(sdl_pixel_buf_pixels / (size_t(w) * s * s))) : 0;
    }
    if (w <= 0 || h <= 0)
        return c;
    // At scale 1 the pixels are read one by one from the display area; above that the renderer
    // draws the larger picture. Its pitch is in bytes, hence the factor of 4.
    if (s < 2) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                buf[size_t(y) * size_t(w) + size_t(x)] = gpu_display_pixel_argb(&info, x, y);
    } else {
        gr_render_display_hires(buf, w * s * 4, info.display_x, info.display_y, w, h);
    }
    c.width = w * s;
    c.height = h * s;
    return c;
}

void sdl_clear_black()
{
    SDL_SetRenderDrawColor(sdl_renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl_renderer);
}

// SDL_RenderPresent between latency marks 2 and 3, timed for the slow-present rule.
void sdl_present_timed()
{
    g_diag_entries.latency_ring_mark(2);
    const uint64_t t0 = SDL_GetPerformanceCounter();
    SDL_RenderPresent(sdl_renderer);
    const uint64_t t1 = SDL_GetPerformanceCounter();
    g_diag_entries.latency_ring_mark(3);
    netplay_note_present();
    const uint64_t freq = SDL_GetPerformanceFrequency();
    present_note_sdl_present_ms(freq ? double(t1 - t0) * 1000.0 / double(freq) : 0.0);
}

void present_blank_frame()
{
    if (g_gl_active) {
        gl_renderer_present_blank();
        return;
    }
    if (ensure_sw_sdl_present() != 0)
        return;
    sdl_clear_black();
    host_osd_draw_sdl(sdl_renderer);
    SDL_RenderPresent(sdl_renderer);
    netplay_note_present();
}

// Returns 0 without presenting when the SDL objects or the picture are missing. On success the
// source and destination rectangles are kept, so that a held present can copy the same texture
// again.
int present_sdl(const GpuDisplayInfo& info, const PresentPlan& plan, const Composed& c, int scale)
{
    if ((sdl_renderer == nullptr || sdl_texture == nullptr) && ensure_sw_sdl_present() != 0)
        return 0;
    if (c.width <= 0 || c.height <= 0)
        return 0;
    // This is the configured scale used for the destination, whereas `scale` is the one compose
    // ended with. A 24-bit frame is composed at scale 1 and enlarged by the copy.
    const int s = g_video_scale > 0 ? g_video_scale : 1;
    if (blend_cfg < 0)
        blend_cfg = host_env_flag_starts_with_1("PSX_FRAME_BLEND") ? 1 : 0;
    // Blending is skipped while 60 FPS smoothing is on, so a picture is not mixed twice.
    if (blend_cfg && !info.depth24 && !c.wide_ok && scale == 1 && !g_smooth_60fps)
        frame_blend_apply(sdl_pixel_buf, size_t(c.width) * size_t(c.height));

    int tex_w = 0, tex_h = 0;
    SDL_QueryTexture(sdl_texture, nullptr, nullptr, &tex_w, &tex_h);
    // Clipped to the texture, while the upload below still steps by the full row width, so an
    // oversized picture loses its right and bottom edges.
    const SDL_Rect src{0, 0, std::min(c.width, tex_w), std::min(c.height, tex_h)};
    SDL_UpdateTexture(sdl_texture, &src, sdl_pixel_buf, c.width * 4);
    // A shorter picture leaves rows of an earlier, taller one below it in the texture, and linear
    // filtering would bleed them into the last line.
    if (src.h > 0 && src.h < std::min(s * 576, tex_h)) {
        const SDL_Rect pad{0, src.h, std::min(src.w, kBlackPadPixels), 1};
        SDL_UpdateTexture(sdl_texture, &pad, s_black_pad.pixels, kBlackPadPixels * 4);
    }
    SDL_Rect dst{0, 0, g_logical_w, s * 480};
    if (plan.fit43) {
        dst = SDL_Rect{(g_logical_w - s * 640) / 2, 0, s * 640, s * 480};
        // Short pictures keep their line height and are centred. At scale 1, 224 lines become 224
        // * 480 / 240 = 448 rows, starting at row 16; 240 lines or more fill the height.
        if (plan.source_h <= 239) {
            dst.h = std::max(1, plan.source_h * s * 480 / 240);
            dst.y = (s * 480 - dst.h) / 2;
        }
    }
    const int nearest = info.depth24 || !g_video_aa ? 1 : 0;
    if (nearest != s_sw_scale_nearest) {
        SDL_SetTextureScaleMode(sdl_texture, nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        s_sw_scale_nearest = nearest;
    }
    sdl_clear_black();
    SDL_RenderCopy(sdl_renderer, sdl_texture, &src, &dst);
    host_osd_draw_sdl(sdl_renderer);
    // Captured before the present, because SDL leaves the back buffer's contents undefined
    // afterwards.
    present_shot_capture_sdl(sdl_renderer);
    s_sw_hold_src = src;
    s_sw_hold_dst = dst;
    s_sw_hold_valid = 1;
    sdl_present_timed();
    return 1;
}

// The SDL path's held picture once more: black, the remembered copy, the overlays.
void sdl_present_held()
{
    sdl_clear_black();
    // With no remembered picture the screen stays black and just the overlays are drawn.
    if (s_sw_hold_valid && sdl_texture != nullptr)
        SDL_RenderCopy(sdl_renderer, sdl_texture, &s_sw_hold_src, &s_sw_hold_dst);
    host_osd_draw_sdl(sdl_renderer);
    SDL_RenderPresent(sdl_renderer);
}

} // namespace

// ---- Present history ring ----

PresentRingEntry* present_ring_commit(uint8_t kind, uint16_t display_w, uint16_t display_h, uint16_t source_w)
{
    WsDebug dbg;
    gpu_ws_get_debug(&dbg);
    // The slot is reused once the ring wraps, so the returned pointer is meant for amending the
    // entry during the same frame.
    PresentRingEntry* e = &s_pres_ring[s_pres_ring_total % kPresentRingEntries];
    ++s_pres_ring_total;
    *e = PresentRingEntry{};
    e->frame = uint32_t(dbg.cur_frame);
    e->display_w = display_w;
    e->display_h = display_h;
    e->source_w = source_w;
    e->nw_offset2 = uint16_t(std::clamp(ws_nw_offset() * 2, 0, 65535));
    e->kind = kind;
    e->gameplay = dbg.game_mode ? 1 : 0;
    e->native43 = dbg.present_native_43 ? 1 : 0;
    // Taken in 64 bits so the subtraction cannot wrap; a distance outside the 32-bit range, in
    // either direction, is stored as the largest value.
    const int64_t age = int64_t(dbg.cur_frame) - int64_t(dbg.last_tag_frame);
    e->tag_age = age < std::numeric_limits<int32_t>::min() || age > std::numeric_limits<int32_t>::max()
                     ? std::numeric_limits<int32_t>::max()
                     : int32_t(age);
    e->gte_verts = uint16_t(std::min<uint32_t>(dbg.gte_verts, 65535));
    e->ovh_prev = uint16_t(std::min<uint32_t>(dbg.ovh_prims, 65535));
    return e;
}

uint64_t present_ring_total()
{
    return s_pres_ring_total;
}

int present_ring_get(uint64_t seq, PresentRingEntry* out)
{
    // An entry can be read until kPresentRingEntries newer ones have replaced it. After one commit
    // more than the ring holds, number 0 is refused and number 1 is the oldest.
    if (out == nullptr || seq >= s_pres_ring_total || s_pres_ring_total - seq > kPresentRingEntries)
        return 0;
    *out = s_pres_ring[seq % kPresentRingEntries];
    return 1;
}

// ---- Widescreen projection ----

int widescreen_projection_mode(int num, int den)
{
    // Cross-multiplied to avoid fractions: 8:6 gives 24 and 24, which is 4:3 and mode 0, while
    // 16:9 gives 48 and 36.
    if (num * 3 == den * 4)
        return 0;
    return g_ws_native_wide ? 2 : 1;
}

void apply_widescreen_projection(int mode, int num, int den)
{
    g_ws_projection_mode = mode;
    g_ws_projection_num = num;
    g_ws_projection_den = den;
    // Mode 1 alone squeezes the guest's geometry. In mode 2 the extra width comes from rendering
    // more columns, so the projection must stay at 4:3.
    if (mode == 1)
        gte_set_display_aspect(num, den);
    else
        gte_set_display_aspect(4, 3);
    gpu_ws_configure(num, den, g_ws_anchor_addr, u8(g_ws_hud_sprt), mode);
}

void refresh_widescreen_projection()
{
    if (!g_ws_engaged)
        return;
    const int num = g_video_aspect_num, den = g_video_aspect_den;
    const int mode = widescreen_projection_mode(num, den);
    // Called each frame while engaged, so an unchanged projection stops here and nothing is
    // reconfigured.
    if (mode == g_ws_projection_mode && num == g_ws_projection_num && den == g_ws_projection_den)
        return;
    apply_widescreen_projection(mode, num, den);
}

// ---- 24-bit frames ----

void depth24_cutover_update(bool depth24)
{
    // Requests two black frames when a movie starts decoding after a gap. A 16-bit frame, or no
    // MDEC activity in the longer window, marks the gap; the first active 24-bit frame then sets
    // the count to 2 and clears the mark. A brief decoding pause inside the longer window leaves
    // the mark clear, so resuming does not blank again.
    HostFrameState& st = g_host_frame_state;
    if (!depth24) {
        st.d24_prev_mdec = 0;
        st.d24_cutover_blank = 0;
        st.d24_saw_gap = 1;
        return;
    }
    const bool m3 = mdec_recently_active(3);
    const bool m30 = mdec_recently_active(30);
    bool trigger;
    if (!m30) {
        st.d24_saw_gap = 1;
        trigger = m3;
    } else {
        trigger = m3 && st.d24_saw_gap;
    }
    if (trigger && !st.d24_prev_mdec) {
        st.d24_cutover_blank = 2;
        st.d24_saw_gap = 0;
    }
    st.d24_prev_mdec = m3 ? 1 : 0;
}

// Stages the whole 24-bit frame and returns the rows written, 0 when it cannot. `pitch` is in
// pixels and also serves as the picture's width.
int depth24_stage_scanout(const GpuDisplayInfo* info, uint32_t* buffer, int pitch, size_t capacity_px)
{
    if (info == nullptr || buffer == nullptr || pitch <= 0 || info->frame_height <= 0)
        return 0;
    const int out_h = int(std::min<size_t>(size_t(info->frame_height), capacity_px / size_t(pitch)));
    if (out_h <= 0)
        return 0;
    // Black goes in first, so the rows above and below the picture are already right when its own
    // rows are copied.
    std::fill(buffer, buffer + size_t(pitch) * size_t(out_h), kOpaqueBlack);
    if (info->frame_top >= out_h)
        return out_h;
    const int top = std::max(info->frame_top, 0);
    const int rows = std::max(0, std::min(info->height, out_h - top));
    for (int i = 0; i < rows; ++i)
        gpu_depth24_present_row(info, info->source_top + i, buffer + size_t(top + i) * size_t(pitch), pitch);
    if (pitch < 8)
        return out_h;
    // The count drops once per frame staged here, so a request of 2 hides exactly two staged
    // frames.
    if (int& blank = g_host_frame_state.d24_cutover_blank; blank > 0) {
        --blank;
        std::fill(buffer + size_t(top) * size_t(pitch), buffer + size_t(top + rows) * size_t(pitch), kOpaqueBlack);
        return out_h;
    }
    const int limit = gpu_depth24_rgb_limit(info->display_x, pitch);
    // At least the last 8 columns are blacked out, more when valid colour ends sooner. With a
    // pitch of 320, a limit of 0 or 316 starts at column 312 and a limit of 300 starts at 300.
    const int from = limit != 0 && limit < pitch ? std::min(pitch - 8, limit) : pitch - 8;
    for (int i = 0; i < rows; ++i) {
        uint32_t* row = buffer + size_t(top + i) * size_t(pitch);
        std::fill(row + from, row + pitch, kOpaqueBlack);
    }
    return out_h;
}

// ---- Temporal treatments ----

void smooth_60_reset()
{
    Smooth60State& st = g_smooth_60_state;
    st.pixels.clear();
    st.hash = 0;
    st.width = st.height = 0;
    // `logged` is left alone, so the activation message does not return after each reset.
    st.valid = st.armed = false;
}

// Softens the step between pictures that the guest holds for more than one frame. For frames A, A,
// B, B, the first A is stored, the second arms, the first B is shown as a mix of A and B, and the
// second B is shown as it is and arms again.
void smooth_60_present(uint32_t* buffer, int width, int height, bool allow)
{
    Smooth60State& st = g_smooth_60_state;
    if (!allow || buffer == nullptr || !g_smooth_60fps || width <= 0 || height <= 0) {
        if (st.valid)
            smooth_60_reset();
        return;
    }
    const size_t n = size_t(width) * size_t(height);
    // Takes about 4096 samples or more from larger pictures: 320 by 240 has 76800 pixels, a stride
    // of 18 and 4267 samples.
    const size_t stride = std::max<size_t>(n >> 12, 1);
    const uint64_t hash = smooth_hash(buffer, n, stride);
    if (!st.valid || st.width != width || st.height != height) {
        store_smooth(st, buffer, n, hash, width, height);
        st.valid = true;
        st.armed = false;
        return;
    }
    if (hash == st.hash && std::memcmp(buffer, st.pixels.data(), n * 4) == 0) {
        st.armed = true;
        return;
    }
    // The stored picture was never repeated, so the guest is already changing it every frame and
    // there is no held step to soften.
    if (!st.armed) {
        store_smooth(st, buffer, n, hash, width, height);
        return;
    }
    uint64_t m = 0, sum = 0, big = 0;
    for (size_t i = 0; i < n; i += stride) {
        const int d = channel_diff(buffer[i], st.pixels[i]);
        ++m;
        sum += uint64_t(d);
        if (d > 320)
            ++big;
    }
    st.armed = false;
    // Treated as a scene cut and shown unmixed when over three quarters of the samples differ by
    // more than 320 and the average difference exceeds 360. With 4267 samples that takes at least
    // 3201 large differences.
    if (big * 4 > m * 3 && sum > m * 360) {
        store_smooth(st, buffer, n, hash, width, height);
        return;
    }
    st.hash = hash;
    if (!st.logged) {
        st.logged = true;
        psx_log_info("60 FPS smoothing active (guest timing preserved)");
    }
    for (size_t i = 0; i < n; ++i) {
        const uint32_t fresh = buffer[i];
        buffer[i] = mix(st.pixels[i], fresh);
        // Store the fresh pixel, not the mix, or old pictures would trail through later ones and
        // the repeat test would fail.
        st.pixels[i] = fresh;
    }
}

void frame_blend_apply(uint32_t* buffer, size_t pixels)
{
    // Unlike the 60 FPS smoothing, this mixes each frame with the one before, repeated or not.
    // Pictures above 327680 pixels pass through and leave the history as it was.
    if (buffer == nullptr || pixels == 0 || pixels > kFrameBlendMaxPixels)
        return;
    if (pixels != prev_px) {
        prev_buf.assign(buffer, buffer + pixels);
        prev_px = pixels;
        return;
    }
    for (size_t i = 0; i < pixels; ++i) {
        const uint32_t fresh = buffer[i];
        buffer[i] = mix(fresh, prev_buf[i]);
        prev_buf[i] = fresh;
    }
}

// ---- Presentation ----

int present_frame()
{
    if (g_ws_engaged) {
        refresh_widescreen_projection();
    } else if (g_diag_entries.fntrace_is_game_started()) {
        g_ws_engaged = true;
        // Forget the applied mode, so the projection is configured even when it equals the last
        // one.
        g_ws_projection_mode = -1;
        refresh_widescreen_projection();
    }
    HostFrameState& st = g_host_frame_state;
    // Has to run before the flag is cleared below, so that the first present after a load includes
    // the pending uploads.
    if (st.force_present_after_load && g_gl_active)
        gl_renderer_flush_cpu_uploads();
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    // Runs ahead of the disabled check, so gaps are also tracked while the display is off.
    depth24_cutover_update(info.depth24 != 0);

    if (info.disabled || info.width <= 0 || info.height <= 0) {
        // Drop the stored picture, or the first one after the gap would be mixed with one from
        // before it.
        smooth_60_reset();
        present_ring_commit(0, uint16_t(std::max(info.width, 0)), uint16_t(std::max(info.height, 0)), 0);
        // A disabled display is blanked once; later frames return without presenting until a
        // picture has been shown or a load forces another blank.
        if (!st.disabled_frame_presented || st.force_present_after_load) {
            st.disabled_frame_presented = 1;
            st.force_present_after_load = 0;
            present_blank_frame();
        }
        return 1;
    }
    st.disabled_frame_presented = 0;
    st.force_present_after_load = 0;

    PresentPlan plan = make_plan(info);
    PresentRingEntry* entry =
        present_ring_commit(uint8_t(plan.kind), uint16_t(info.width), uint16_t(plan.source_h), uint16_t(plan.source_w));

    if (g_gl_active) {
        if (g_gl_fbo_present && !info.depth24) {
            if (!plan.wide) {
                gl_renderer_present_vram(info.display_x, info.display_y, plan.source_w, info.height, g_video_aa,
                                         plan.fit43 ? 1 : 0);
                return 1;
            }
            // When the wide framebuffer cannot be presented, the CPU copy is synced and the frame
            // goes through compose instead.
            if (gl_renderer_present_wide_fbo(info.display_x, info.display_y, info.height, g_video_aa))
                return 1;
            gl_renderer_sync_cpu();
        } else if (!info.depth24) {
            gl_renderer_sync_cpu();
        }
        int scale = g_video_scale;
        Composed c = compose(info, plan, entry, scale);
        // Passing false never mixes; it just discards a stored picture, so smoothing acts on the
        // SDL path alone.
        smooth_60_present(sdl_pixel_buf, c.width, c.height, false);
        if (c.width <= 0 || c.height <= 0)
            return 0;
        gl_renderer_set_fmv_filter(g_video_fmv_filter);
        gl_renderer_present(sdl_pixel_buf, c.width, c.height, g_video_aa, plan.fit43 ? 1 : 0, 0);
        return 1;
    }
    if (sdl_pixel_buf == nullptr && ensure_sw_sdl_present() != 0)
        return 0;
    int scale = g_video_scale;
    Composed c = compose(info, plan, entry, scale);
    // Must follow compose, which may have changed plan.kind. Plain and 24-bit frames are not
    // smoothed.
    smooth_60_present(sdl_pixel_buf, c.width, c.height, !info.depth24 && plan.kind != 1);
    return present_sdl(info, plan, c, scale);
}

void rewind_pause_present()
{
    g_state_entries.psx_rewind_present_tick(SDL_GetTicks());
    if (g_gl_active) {
        gl_renderer_set_interpolation_suspended(1);
        gl_renderer_present_hold_last();
        return;
    }
    if (sdl_renderer != nullptr)
        sdl_present_held();
}

void netplay_note_present()
{
    if (!psx_netplay_active() || !netplay_timing_enabled())
        return;
    const uint64_t now = uint64_t(psx_host_mono_ms());
    HostFrameState& st = g_host_frame_state;
    // Gaps are measured between successive presents. The first present has none, a clock that ran
    // backwards adds none, and once the slots are full further gaps are dropped.
    if (s_present_last_ms != 0 && s_present_last_ms <= now && st.present_gaps_n < kPresentGapSlots)
        st.present_gaps_ms[st.present_gaps_n++] = uint32_t(now - s_present_last_ms);
    s_present_last_ms = now != 0 ? now : 1;
}

void netplay_hold_last_present_tick()
{
    // The period rounded to whole milliseconds, within 8 to 33: 16.68 gives 17, and an uncapped
    // period of 0 gives 8.
    const int limit = std::clamp(int(g_frame_period_ms + 0.5), 8, 33);
    const uint64_t now = uint64_t(psx_host_mono_ms());
    if (g_gl_active)
        gl_renderer_set_interpolation_suspended(1);
    if (s_hold_last_ms != 0 && now - s_hold_last_ms < uint64_t(limit))
        return;
    if (g_gl_active) {
        // The time is stamped only after a successful present, so a failed one is retried on the
        // next call instead of waiting out the period.
        if (gl_renderer_present_hold_last()) {
            netplay_note_present();
            s_hold_last_ms = now != 0 ? now : 1;
        }
        return;
    }
    if (sdl_renderer == nullptr || sdl_texture == nullptr || !s_sw_hold_valid)
        return;
    sdl_present_held();
    netplay_note_present();
    s_hold_last_ms = now != 0 ? now : 1;
}

void present_paths_reset()
{
    // Puts the projection, movie, hold, smoothing and blend state back to the start of a run; the
    // history ring keeps its entries.
    g_ws_projection_mode = -1;
    g_ws_projection_num = 4;
    g_ws_projection_den = 3;
    HostFrameState& st = g_host_frame_state;
    st.d24_cutover_blank = 0;
    st.d24_saw_gap = 0;
    st.d24_prev_mdec = 0;
    st.disabled_frame_presented = 0;
    st.force_present_after_load = 0;
    s_sw_hold_valid = 0;
    s_sw_scale_nearest = -1;
    smooth_60_reset();
    // smooth_60_reset keeps this flag, so it is cleared here for the message to appear once in the
    // new run.
    g_smooth_60_state.logged = false;
    prev_px = 0;
    prev_buf.clear();
    blend_cfg = -1;
    s_hold_last_ms = 0;
    s_present_last_ms = 0;
    st.present_gaps_n = 0;
}
