// OpenGL back end, coherence of the two VRAM copies: the CPU-visible VRAM array (which
// the software renderer draws into, and which CPU transfers, savestates and the 24-bit
// display read) and the card's copy (the high-resolution target with its mask stencil,
// plus the raw 16-bit texture that textures are sampled from).
//
// CPU writes reach the CPU copy first and are queued as at most 16 rectangles, flushed
// to the card before the card next draws from or over them. The raw texture follows the
// high-resolution target only where the card drew (the pack region), and only when
// something samples or reads it. In GPU-authority mode a read of the CPU copy after
// drawing reads the whole card copy back once. Fills and copies run on the card. The
// 24-bit (movie) display is shown from the CPU copy, so large transfers into it are not
// uploaded while it lasts.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "runtime/platform/diag_ring.h"
#include "runtime/platform/host_env.h"
#include "runtime/gpu/gl_render_services.h"
#include "runtime/gpu/gpu_gl_api.h"
#include "runtime/gpu/gpu_gl_internal.h"
#include "runtime/gpu/gpu_gl_renderer.h"
#include "runtime/gpu/gpu_host_hooks.h"
#include "runtime/gpu/gpu_sw_renderer.h"
#include "runtime/gpu/gpu_vram_dirty.h"

namespace gl {

namespace {

// Holds the display mode seen at the last CPU write, 1 for 24-bit. depth24_upload_policy compares
// it with the current mode, so entering or leaving 24-bit display is acted on at the next CPU
// write and not at the mode switch itself.
int s_depth24_skip_up = 0;
// Bounding box, with inclusive edges, of words that may be newer in the CPU copy than on the card.
// It has meaning only while s_d24_skip_fb_valid is set; ensure_cpu shields it from the read-back.
Rect s_d24_skip_fb = {};
int s_d24_skip_fb_valid = 0;

// These serve both as the last valid coordinate and as wrap masks (x & kMaxX), so the VRAM
// dimensions must stay powers of two.
constexpr int kMaxX = kGpuVramWidth - 1;
constexpr int kMaxY = kGpuVramHeight - 1;

DiagRing<GlCohRecord, kCohRingSize> s_coh_ring;
int s_perf_diag = -1;  // PSX_RUNTIME_PERF_DIAG, read at the first upload flush

bool perf_diag_on()
{
    if (s_perf_diag < 0)
        s_perf_diag = host_env_flag("PSX_RUNTIME_PERF_DIAG") ? 1 : 0;
    return s_perf_diag != 0;
}

uint64_t ticks_if(bool on)
{
    return on ? SDL_GetPerformanceCounter() : 0;
}

// Marks the 16 x 16 word tiles touched by an inclusive rectangle: one 64-bit word per tile row,
// one bit per tile column. Parts outside VRAM are clipped and not wrapped, so a caller with a
// wrapping area has to mark each piece itself.
void mark_present_tiles(int x0, int y0, int x1, int y1)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, kMaxX);
    y1 = std::min(y1, kMaxY);
    if (x0 > x1 || y0 > y1)
        return;
    const int c0 = x0 >> 4, c1 = x1 >> 4;
    // Builds a run of c1 - c0 + 1 set bits starting at bit c0. For x 20 to 50, c0 is 1 and c1 is
    // 3, giving 7 << 1, or binary 1110. A run of 64 columns needs its own case because shifting a
    // 64-bit value by 64 is undefined.
    const uint64_t bits = (c1 - c0 == 63 ? ~uint64_t(0) : ((uint64_t(1) << (c1 - c0 + 1)) - 1)) << c0;
    for (int r = y0 >> 4; r <= y1 >> 4; ++r)
        g_state.present_dirty[r] |= bits;
    ++g_state.probe_dirty_marks;
}

// Only logs, without marking present tiles; coh_record adds the marking. Coordinates are stored as
// given, narrowed to 16 bits.
void append_record(int kind, int x0, int y0, int x1, int y1)
{
    GlCohRecord& r = *s_coh_ring.next();
    r.frame = uint32_t(s_frame_count);
    r.kind = uint8_t(kind);
    r.x0 = int16_t(x0);
    r.y0 = int16_t(y0);
    r.x1 = int16_t(x1);
    r.y1 = int16_t(y1);
    s_coh_ring.commit();
}

// Edges are inclusive, so two rectangles that share a single column or row overlap, while adjacent
// ones do not.
bool overlaps(const Rect& a, const Rect& b)
{
    return a.x0 <= b.x1 && a.x1 >= b.x0 && a.y0 <= b.y1 && a.y1 >= b.y0;
}

// The displayed area in VRAM words: a 24-bit pixel takes 1.5 words.
Rect scanout_band()
{
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    const int x0 = info.display_x & kMaxX;
    const int y0 = info.display_y & kMaxY;
    // The width is rounded up to whole words: 320 pixels take (960 + 1) >> 1 = 480 words, 321
    // pixels take 482. The minimum of 8 words by 1 line keeps the band non-empty, and at the VRAM
    // edge it is cut off, not wrapped.
    const int band_w = std::max(8, (info.width * 3 + 1) >> 1);
    const int band_h = std::max(1, info.height);
    return Rect{x0, y0, std::min(x0 + band_w - 1, kMaxX), std::min(y0 + band_h - 1, kMaxY)};
}

// Extends the band to the box around both rectangles, which can also take in words that lie in
// neither of them.
void grow_band(const Rect& r)
{
    if (!s_d24_skip_fb_valid) {
        s_d24_skip_fb = r;
        s_d24_skip_fb_valid = 1;
        return;
    }
    Rect& b = s_d24_skip_fb;
    b = Rect{std::min(b.x0, r.x0), std::min(b.y0, r.y0), std::max(b.x1, r.x1), std::max(b.y1, r.y1)};
}

void depth24_mark_scanout_band()
{
    grow_band(scanout_band());
}

// Entering the 24-bit display: what is queued inside the scanned-out band stays in the CPU
// copy only (the picture is shown from there), and the band then holds words the card has
// not seen; everything queued outside it still goes to the card.
void drop_uploads_inside_band()
{
    const Rect band = scanout_band();
    // Works from a private copy because up_add below writes to the same queue, and may even flush
    // it when the split pieces outnumber its slots.
    Rect pending[kMaxUploadRects];
    const int n = g_state.up_nrects;
    std::copy(g_state.up_rects, g_state.up_rects + n, pending);
    g_state.up_nrects = 0;
    bool dropped = false;
    for (int i = 0; i < n; ++i) {
        const Rect& r = pending[i];
        if (!overlaps(r, band)) {
            up_add(r.x0, r.y0, r.x1, r.y1);
            continue;
        }
        dropped = true;
        // The remainder is cut into up to four pieces that do not overlap: full-width strips above
        // and below the band, and side pieces limited to rows top to bottom. With r covering 0..99
        // both ways and a band of x 20..79, y 40..59, the strips are rows 0..39 and 60..99, and
        // the sides are x 0..19 and 80..99 on rows 40..59.
        const int top = std::max(r.y0, band.y0), bottom = std::min(r.y1, band.y1);
        if (r.y0 < band.y0)
            up_add(r.x0, r.y0, r.x1, band.y0 - 1);
        if (r.y1 > band.y1)
            up_add(r.x0, band.y1 + 1, r.x1, r.y1);
        if (r.x0 < band.x0)
            up_add(r.x0, top, band.x0 - 1, bottom);
        if (r.x1 > band.x1)
            up_add(band.x1 + 1, top, r.x1, bottom);
    }
    // The old band is forgotten first. A new one is recorded only if an upload was dropped, since
    // otherwise no word inside it was withheld from the card here.
    s_d24_skip_fb_valid = 0;
    if (dropped)
        grow_band(band);
}

// Leaving the 24-bit display: the band the card never received is cleared there.
void clear_band_on_card()
{
    // Primitives batched earlier must land before the clear, or they would be drawn on top of it
    // afterwards.
    flush_batches();
    const Rect& b = s_d24_skip_fb;
    const int s = g_state.scale;
    const int w = b.x1 - b.x0 + 1, h = b.y1 - b.y0 + 1;
    glBindFramebuffer(GL_FRAMEBUFFER, g_state.hr_fbo);
    glViewport(0, 0, kGpuVramWidth * s, kGpuVramHeight * s);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glScissor(b.x0 * s, b.y0 * s, w * s, h * s);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // glClear honours both the scissor box and the stencil write mask, so the mask is opened fully
    // to reset the mask bits along with the colour.
    glStencilMask(0xFF);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The conversion buffer is borrowed as a block of zero words, so that the raw texture is
    // cleared over the same area as the high-resolution target.
    std::memset(g_state.conv, 0, size_t(w) * size_t(h) * sizeof(uint16_t));
    glBindTexture(GL_TEXTURE_2D, g_state.raw_tex);
    // Rows are tightly packed 16-bit words, so an odd width gives a row length that is not a
    // multiple of 4: 3 words are 6 bytes. The default alignment of 4 would skew each following
    // row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, b.x0, b.y0, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, g_state.conv);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    grow_pack_region(b.x0, b.y0, b.x1, b.y1);
    mark_present_tiles(b.x0, b.y0, b.x1, b.y1);
    s_d24_skip_fb_valid = 0;
}

// Runs before every CPU write reaches the CPU copy, so that a read-back it may need
// cannot overwrite that write.
void depth24_upload_policy()
{
    const int now = gpu_display_is_depth24() ? 1 : 0;
    if (now && !s_depth24_skip_up) {
        // Drawing that only the card holds is fetched before any upload is dropped. Afterwards the
        // CPU copy is the one shown, so it has to be complete by then.
        synchronise();
        drop_uploads_inside_band();
    } else if (!now && s_depth24_skip_up) {
        if (g_state.raster_ok) {
            // The clear comes before the flush, so that CPU writes still queued for the band
            // overwrite the cleared area instead of being wiped by it.
            if (s_d24_skip_fb_valid)
                clear_band_on_card();
            flush_pending_uploads();
        }
        gpu_depth24_upload_span_reset();
        reset_present_state();
    }
    s_depth24_skip_up = now;
}

// A large transfer into the scanned-out band of a 24-bit display (a movie frame) is kept
// off the card. A transfer that wraps at the VRAM edge is always uploaded.
bool skip_movie_frame(int x, int y, int w, int h)
{
    // A transfer no larger than 256 in both directions is uploaded whatever it overlaps. A 256 x
    // 256 block returns here, while 480 x 240 goes on to the tests below.
    if (!s_depth24_skip_up || !gpu_display_is_depth24() || w <= 0 || h <= 0 || (w <= 256 && h <= 256))
        return false;
    const Rect band = scanout_band();
    const int band_w = band.x1 - band.x0 + 1;
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    const int band_h = std::max(1, info.height);
    // Only the start is wrapped. An end beyond kMaxX or kMaxY therefore shows that the transfer
    // crosses the edge.
    const Rect t{x & kMaxX, y & kMaxY, (x & kMaxX) + w - 1, (y & kMaxY) + h - 1};
    if (t.x1 > kMaxX || t.y1 > kMaxY || !overlaps(t, band))
        return false;
    // For a 320 x 240 picture the band is 480 words wide, so a frame is 232 to 256 lines high and
    // at least 360 words wide. Any other shape must cover at least half the band's area, here
    // 57600 words.
    const bool frame_shaped = band_h - 8 <= h && h <= band_h + 16 && w >= (band_w * 3 >> 2);
    if (!frame_shaped && int64_t(w) * h < (int64_t(band_w) * band_h) >> 1)
        return false;
    const bool whole = w >= kGpuVramWidth && h >= kGpuVramHeight;
    // A transfer of all of VRAM also carries words outside the picture, so it is queued here even
    // though the function returns true. The band then starts again from the scanned-out area
    // alone.
    if (whole) {
        up_add_transfer(x, y, w, h);
        s_d24_skip_fb_valid = 0;
    }
    depth24_mark_scanout_band();
    // The band must cover every word the card did not receive.
    if (!whole)
        grow_band(t);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Records, regions and uploads

void coh_record(int kind, int x0, int y0, int x1, int y1)
{
    // Only kinds that change the card's picture mark tiles. A CPU transfer is logged on arrival
    // but marks nothing until its rectangles are flushed and recorded as kCohUpload.
    append_record(kind, x0, y0, x1, y1);
    if (kind == kCohUpload || kind == kCohFill || kind == kCohCopyDest || kind == kCohPrimitive)
        mark_present_tiles(x0, y0, x1, y1);
}

// Keeps one inclusive bounding box for everything the card drew since the last pack, so two small
// areas far apart make one large region. CPU uploads need no entry, because flush_cpu_upload
// writes the raw texture directly.
void grow_pack_region(int x0, int y0, int x1, int y1)
{
    if (!g_state.pack_dirty_valid) {
        g_state.pack_dirty = Rect{x0, y0, x1, y1};
        g_state.pack_dirty_valid = 1;
        return;
    }
    Rect& p = g_state.pack_dirty;
    p = Rect{std::min(p.x0, x0), std::min(p.y0, y0), std::max(p.x1, x1), std::max(p.y1, y1)};
}

// Redraws the pack region of the raw texture from the high-resolution target, at one pixel per
// VRAM word. The caller must have checked pack_dirty_valid, and must have flushed batched
// primitives if their result is to be included.
void pack_flush()
{
    const Rect p = g_state.pack_dirty;
    coh_record(kCohPack, p.x0, p.y0, p.x1, p.y1);
    g_state.pack_dirty_valid = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, g_state.raw_fbo);
    glViewport(0, 0, kGpuVramWidth, kGpuVramHeight);
    glEnable(GL_SCISSOR_TEST);
    glScissor(p.x0, p.y0, p.x1 - p.x0 + 1, p.y1 - p.y0 + 1);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glUseProgram(g_state.pack_prog.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g_state.hr_tex);
    glUniform1i(g_state.pack_prog.hr, 0);
    glUniform1i(g_state.pack_prog.scale, g_state.scale);
    // No vertex buffer is supplied for this draw, yet a core profile context still needs some
    // vertex array bound. The scissor box confines the output to the pack region.
    glBindVertexArray(g_state.empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Queues an inclusive rectangle, merging it where the result is an exact rectangle. Only the right
// and bottom edges are clipped, so callers pass a start already inside VRAM.
void up_add(int x0, int y0, int x1, int y1)
{
    x1 = std::min(x1, kMaxX);
    y1 = std::min(y1, kMaxY);
    if (x1 < x0 || y1 < y0)
        return;
    for (int i = 0; i < g_state.up_nrects; ++i) {
        Rect& e = g_state.up_rects[i];
        if (e.x0 <= x0 && e.y0 <= y0 && e.x1 >= x1 && e.y1 >= y1)
            return;
        // Replaces the first entry it covers; further covered entries may remain. That costs
        // repeated work but no wrong words, since every rectangle is filled from the CPU copy at
        // flush time.
        if (x0 <= e.x0 && y0 <= e.y0 && x1 >= e.x1 && y1 >= e.y1) {
            e = Rect{x0, y0, x1, y1};
            return;
        }
        // With equal rows, touching columns are enough to join: 0..15 and 16..31 become 0..31.
        // Single-word writes running along a line thus grow one entry instead of using up the
        // queue.
        if (e.y0 == y0 && e.y1 == y1 && x0 <= e.x1 + 1 && x1 >= e.x0 - 1) {
            e.x0 = std::min(e.x0, x0);
            e.x1 = std::max(e.x1, x1);
            return;
        }
        if (e.x0 == x0 && e.x1 == x1 && y0 <= e.y1 + 1 && y1 >= e.y0 - 1) {
            e.y0 = std::min(e.y0, y0);
            e.y1 = std::max(e.y1, y1);
            return;
        }
    }
    if (g_state.up_nrects == kMaxUploadRects) {
        if (g_state.raster_ok) {
            flush_cpu_upload();
        } else {
            // Without a working card pipeline nothing can be flushed, so the queue collapses to a
            // box around everything. The extra words are correct to upload later, because
            // software_draws keeps the CPU copy drawn while raster_ok is off.
            Rect box{x0, y0, x1, y1};
            for (int i = 0; i < g_state.up_nrects; ++i) {
                const Rect& e = g_state.up_rects[i];
                box = Rect{std::min(box.x0, e.x0), std::min(box.y0, e.y0), std::max(box.x1, e.x1),
                           std::max(box.y1, e.y1)};
            }
            g_state.up_rects[0] = box;
            g_state.up_nrects = 1;
            return;
        }
    }
    g_state.up_rects[g_state.up_nrects++] = Rect{x0, y0, x1, y1};
}

// Turns a transfer that wraps at the VRAM edges into one to four plain rectangles. With a width of
// 1024, x = 1000 and w = 100 give columns 1000..1023 and then 0..75.
void up_add_transfer(int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    const int x0 = x & kMaxX, y0 = y & kMaxY;
    // Limiting the size to that of VRAM ensures that each axis wraps at most once.
    w = std::min(w, kGpuVramWidth);
    h = std::min(h, kGpuVramHeight);
    const int head_w = std::min(w, kGpuVramWidth - x0), head_h = std::min(h, kGpuVramHeight - y0);
    up_add(x0, y0, x0 + head_w - 1, y0 + head_h - 1);
    if (w > head_w)
        up_add(0, y0, w - head_w - 1, y0 + head_h - 1);
    if (h > head_h)
        up_add(x0, 0, x0 + head_w - 1, h - head_h - 1);
    if (w > head_w && h > head_h)
        up_add(0, 0, w - head_w - 1, h - head_h - 1);
}

// Sends the queue to the card in two stages: first into the staging texture and the raw texture,
// then from the staging texture into the high-resolution target with its stencil. Callers check
// raster_ok beforehand.
void flush_cpu_upload()
{
    // Primitives issued before these writes must be drawn first; otherwise they would cover the
    // newer words or sample them too early.
    flush_batches();
    Rect rects[kMaxUploadRects];
    const int n = g_state.up_nrects;
    std::copy(g_state.up_rects, g_state.up_rects + n, rects);
    g_state.up_nrects = 0;

    const bool diag = perf_diag_on();
    if (diag) {
        // Slots of rt_up_diag: 0 flushes, 1 rectangles, 2 words, 3 conversion ticks, 4 texture
        // upload ticks, 5 ticks for the drawing stage. The ticks cover the time spent in the
        // calls, not when the card finishes the work.
        ++g_state.rt_up_diag[0];
        g_state.rt_up_diag[1] += uint64_t(n);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < n; ++i) {
        const Rect& r = rects[i];
        const int w = r.x1 - r.x0 + 1, h = r.y1 - r.y0 + 1;
        coh_record(kCohUpload, r.x0, r.y0, r.x1, r.y1);
        uint64_t t0 = ticks_if(diag);
        uint8_t* out = g_state.conv;
        for (int y = r.y0; y <= r.y1; ++y) {
            // Words are taken from the CPU copy now, not as they were when queued, so the card
            // receives the latest value even where rectangles overlap.
            const uint16_t* row = g_state.vram + size_t(y) * kGpuVramWidth;
            for (int x = r.x0; x <= r.x1; ++x) {
                const uint16_t word = row[x];
                // Each 5-bit component goes to the top of its byte and the mask bit fills alpha:
                // 0x801F becomes 248, 0, 0, 255.
                out[0] = uint8_t((word & 31) << 3);
                out[1] = uint8_t(((word >> 5) & 31) << 3);
                out[2] = uint8_t(((word >> 10) & 31) << 3);
                out[3] = (word & 0x8000) ? 255 : 0;
                out += 4;
            }
        }
        uint64_t t1 = ticks_if(diag);
        glBindTexture(GL_TEXTURE_2D, g_state.up_tex);
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.x0, r.y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, g_state.conv);
        glBindTexture(GL_TEXTURE_2D, g_state.raw_tex);
        // The row length lets GL pick the rectangle straight out of the full-width VRAM array. It
        // has to return to 0 before the next pass, whose converted pixels are tightly packed.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, kGpuVramWidth);
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.x0, r.y0, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT,
                        g_state.vram + size_t(r.y0) * kGpuVramWidth + size_t(r.x0));
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        if (diag) {
            g_state.rt_up_diag[2] += uint64_t(w) * uint64_t(h);
            g_state.rt_up_diag[3] += t1 - t0;
            g_state.rt_up_diag[4] += ticks_if(true) - t1;
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);

    // Each word becomes an S x S block with its mask bit in alpha and in stencil bit 0; the
    // mask check does not apply to CPU writes.
    const uint64_t blit_start = ticks_if(diag);
    const int s = g_state.scale;
    glBindFramebuffer(GL_FRAMEBUFFER, g_state.hr_fbo);
    glViewport(0, 0, kGpuVramWidth * s, kGpuVramHeight * s);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glUseProgram(g_state.blit_prog.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g_state.up_tex);
    glUniform1i(g_state.blit_prog.src, 0);
    glUniform1i(g_state.blit_prog.maskset, 0);
    glUniform1i(g_state.blit_prog.src_div, s);
    glUniform2i(g_state.blit_prog.src_off, 0, 0);
    glBindVertexArray(g_state.blit_vao);
    glBindBuffer(GL_ARRAY_BUFFER, g_state.blit_vbo);
    glEnable(GL_STENCIL_TEST);
    // Only stencil bit 0, which holds the mask bit, may change here.
    glStencilMask(1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    for (int i = 0; i < n; ++i) {
        const Rect& r = rects[i];
        glScissor(r.x0 * s, r.y0 * s, (r.x1 - r.x0 + 1) * s, (r.y1 - r.y0 + 1) * s);
        // Rectangle edges are inclusive, whereas a quad ends at the far side of its last word,
        // hence the + 1.
        const float x0 = float(r.x0), y0 = float(r.y0), x1 = float(r.x1 + 1), y1 = float(r.y1 + 1);
        const float quad[12] = {x0, y0, x1, y0, x0, y1, x1, y0, x0, y1, x1, y1};
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
        // The stencil reference is fixed for a whole draw, so words with and without the mask bit
        // need separate passes: the first writes 0, the second writes 1.
        glStencilFunc(GL_ALWAYS, 0, 1);
        glUniform1i(g_state.blit_prog.stp_pass, 1);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glStencilFunc(GL_ALWAYS, 1, 1);
        glUniform1i(g_state.blit_prog.stp_pass, 2);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    restore_default_state();
    if (diag)
        g_state.rt_up_diag[5] += ticks_if(true) - blit_start;
}

void flush_pending_uploads()
{
    if (g_state.raster_ok && g_state.up_nrects)
        flush_cpu_upload();
}

// Brings the whole CPU copy up to date from the card. The order matters: batched drawing, then
// queued CPU writes, then packing into the raw texture, then the read. A CPU write left in the
// queue would be overwritten in VRAM by the older words from the card.
void ensure_cpu()
{
    flush_batches();
    if (!g_state.raster_ok || !g_state.vram)
        return;
    flush_pending_uploads();
    if (g_state.pack_dirty_valid)
        pack_flush();
    // The band of a 24-bit display holds words that were never uploaded: the CPU copy
    // is the only one that has them.
    const bool keep_band = s_d24_skip_fb_valid != 0;
    const Rect band = s_d24_skip_fb;
    const int band_w = band.x1 - band.x0 + 1;
    // The band is parked in the conversion buffer, which flush_cpu_upload also uses, so it can be
    // saved only after the uploads are done.
    auto* saved = reinterpret_cast<uint16_t*>(g_state.conv);
    if (keep_band)
        for (int y = band.y0; y <= band.y1; ++y)
            std::memcpy(saved + size_t(y - band.y0) * band_w, g_state.vram + size_t(y) * kGpuVramWidth + band.x0,
                        size_t(band_w) * sizeof(uint16_t));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g_state.raw_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    // Reads all of VRAM into client memory, which makes the CPU wait until the card has finished
    // the drawing it depends on.
    glReadPixels(0, 0, kGpuVramWidth, kGpuVramHeight, GL_RED_INTEGER, GL_UNSIGNED_SHORT, g_state.vram);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (keep_band)
        for (int y = band.y0; y <= band.y1; ++y)
            std::memcpy(g_state.vram + size_t(y) * kGpuVramWidth + band.x0, saved + size_t(y - band.y0) * band_w,
                        size_t(band_w) * sizeof(uint16_t));
    // Any word may have changed, so everything that tracks changes to the CPU copy has to treat
    // all of it as new.
    gpu_vram_dirty_mark_all();
    g_state.gpu_dirty = 0;
    coh_record(kCohReadBack, 0, 0, kMaxX, kMaxY);
}

// Called before the CPU copy is read. It does nothing unless the card has drawn since the last
// read-back, so a series of reads pays for one transfer at most.
void synchronise()
{
    if (!g_state.raster_ok || !g_state.gpu_dirty)
        return;
    // In dual mode the software renderer has already drawn the same things into the CPU copy.
    // Where read-backs are barred, the copy stays as it is. Either way the request is dropped and
    // not retried until the card draws again.
    if (g_state.cpu_auth_dual || g_gpu_host_hooks.gpu_readbacks_barred())
        g_state.gpu_dirty = 0;
    else
        ensure_cpu();
}

void note_gpu_drawing()
{
    if (!g_state.cpu_auth_dual)
        g_state.gpu_dirty = 1;
}

// Tells an operation whether the software renderer must carry it out too: always without a card
// pipeline, and in dual mode alongside the card.
bool software_draws()
{
    if (!g_state.raster_ok)
        return true;
    if (!g_state.cpu_auth_dual)
        return false;
    // Must happen before the software renderer draws. Uploads read the CPU copy at flush time, so
    // a later flush would send the finished result to the card, which would then perform the same
    // operation a second time on top of it.
    flush_pending_uploads();
    return true;
}

// Makes the CPU copy the sole source for a new pipeline: all of VRAM is queued for upload, and
// card drawing that was not read back is given up.
void reset_coherence_for_pipeline()
{
    g_state.up_nrects = 0;
    g_state.pack_dirty_valid = 0;
    up_add(0, 0, kMaxX, kMaxY);
    g_state.gpu_dirty = 0;
}

// Marks every tile as changed, so gl_renderer_present_rect_dirty reports any area inside VRAM as
// dirty.
void reset_present_state()
{
    std::fill(std::begin(g_state.present_dirty), std::end(g_state.present_dirty), ~uint64_t(0));
    g_state.last_present_path = -1;
    g_state.force_present_remaining = 8;
    g_state.hold_kind = 0;
}

// The remembered mode is cleared too, so if the display is 24-bit, the next CPU write is handled
// as an entry into that mode.
void reset_depth24_state()
{
    s_depth24_skip_up = 0;
    s_d24_skip_fb_valid = 0;
}

// ---------------------------------------------------------------------------------------
// Operations

void glb_fill_rect(int x, int y, int w, int h, uint16_t color)
{
    if (software_draws())
        sw_fill_rect(x, y, w, h, color);
    if (!g_state.raster_ok || w <= 0 || h <= 0)
        return;
    // The fill must land on top of everything issued before it, so both primitives and CPU writes
    // go to the card first. flush_cpu_upload also changes GL state, which is why the target is
    // bound only after it.
    flush_batches();
    flush_pending_uploads();
    const int x0 = x & kMaxX, y0 = y & kMaxY;
    w = std::min(w, kGpuVramWidth);
    h = std::min(h, kGpuVramHeight);
    const int s = g_state.scale;
    glBindFramebuffer(GL_FRAMEBUFFER, g_state.hr_fbo);
    glViewport(0, 0, kGpuVramWidth * s, kGpuVramHeight * s);
    glEnable(GL_SCISSOR_TEST);
    // Components are scaled by 31 so that full intensity gives exactly 1.0: 0x03FF becomes 1, 1,
    // 0. Alpha and stencil are cleared to 0, so filled words lose their mask bit.
    glClearColor(float(color & 31) / 31.0f, float((color >> 5) & 31) / 31.0f,
                 float((color >> 10) & 31) / 31.0f, 0.0f);
    glStencilMask(0xFF);
    glClearStencil(0);
    // Each segment marks its own present tiles: the record below names the fill as given,
    // which a wrapped fill's later segments lie outside of.
    auto fill_segment = [s](int sx, int sy, int sw, int sh) {
        glScissor(sx * s, sy * s, sw * s, sh * s);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        grow_pack_region(sx, sy, std::min(sx + sw - 1, kMaxX), std::min(sy + sh - 1, kMaxY));
        mark_present_tiles(sx, sy, sx + sw - 1, sy + sh - 1);
    };
    // A fill past the right or bottom edge continues at column or row 0, in up to four segments,
    // just as up_add_transfer splits a transfer.
    const int head_w = std::min(w, kGpuVramWidth - x0), head_h = std::min(h, kGpuVramHeight - y0);
    fill_segment(x0, y0, head_w, head_h);
    if (w > head_w)
        fill_segment(0, y0, w - head_w, head_h);
    if (h > head_h)
        fill_segment(x0, 0, head_w, h - head_h);
    if (w > head_w && h > head_h)
        fill_segment(0, 0, w - head_w, h - head_h);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    note_gpu_drawing();
    append_record(kCohFill, x0, y0, x0 + w - 1, y0 + h - 1);
}

void glb_copy_rect(int src_x, int src_y, int dst_x, int dst_y, int w, int h)
{
    if (software_draws())
        sw_copy_rect(src_x, src_y, dst_x, dst_y, w, h);
    if (!g_state.raster_ok || w < 1 || h < 1)
        return;
    flush_batches();
    flush_pending_uploads();
    src_x = std::max(src_x, 0);
    src_y = std::max(src_y, 0);
    dst_x = std::max(dst_x, 0);
    dst_y = std::max(dst_y, 0);
    // Copies do not wrap on the card: they stop at the VRAM edge.
    w = std::min({w, kGpuVramWidth - src_x, kGpuVramWidth - dst_x});
    h = std::min({h, kGpuVramHeight - src_y, kGpuVramHeight - dst_y});
    if (w <= 0 || h <= 0)
        return;
    const int s = g_state.scale;
    // Through the scratch texture, so overlapping source and destination copy correctly.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g_state.hr_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g_state.scratch_fbo);
    // The blit keeps the same position in the scratch texture and obeys the scissor test, which is
    // why that test is off. Colour alone is enough, as alpha carries the mask bit. Copying at full
    // scale keeps detail finer than one VRAM word.
    glBlitFramebuffer(src_x * s, src_y * s, (src_x + w) * s, (src_y + h) * s, src_x * s, src_y * s,
                      (src_x + w) * s, (src_y + h) * s, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, g_state.hr_fbo);
    glViewport(0, 0, kGpuVramWidth * s, kGpuVramHeight * s);
    glEnable(GL_SCISSOR_TEST);
    glScissor(dst_x * s, dst_y * s, w * s, h * s);
    glDisable(GL_BLEND);
    glUseProgram(g_state.blit_prog.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g_state.scratch_tex);
    glUniform1i(g_state.blit_prog.src, 0);
    glUniform1i(g_state.blit_prog.maskset, g_state.mask_set);
    // The scratch texture already has the target's resolution, so the divisor is 1 and the offset
    // is in scaled pixels. At scale 2, copying from x = 100 to x = 60 gives an offset of 80:
    // target pixel 120 takes source pixel 200.
    glUniform1i(g_state.blit_prog.src_div, 1);
    glUniform2i(g_state.blit_prog.src_off, s * (src_x - dst_x), s * (src_y - dst_y));
    const float x0 = float(dst_x), y0 = float(dst_y), x1 = float(dst_x + w), y1 = float(dst_y + h);
    const float quad[12] = {x0, y0, x1, y0, x0, y1, x1, y0, x0, y1, x1, y1};
    glBindVertexArray(g_state.blit_vao);
    glBindBuffer(GL_ARRAY_BUFFER, g_state.blit_vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Source words without the mask bit follow the set-mask and mask-check rules of
    // untextured primitives; those with it always write it.
    apply_untextured_stencil(g_state.mask_set, g_state.mask_check);
    glUniform1i(g_state.blit_prog.stp_pass, 1);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    apply_mask_bit_source_stencil(g_state.mask_check);
    glUniform1i(g_state.blit_prog.stp_pass, 2);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindTexture(GL_TEXTURE_2D, 0);
    restore_default_state();
    // The copy reached only the high-resolution target, so the raw texture must be repacked there
    // before it is sampled or read.
    grow_pack_region(dst_x, dst_y, dst_x + w - 1, dst_y + h - 1);
    note_gpu_drawing();
    coh_record(kCohCopySource, src_x, src_y, src_x + w - 1, src_y + h - 1);
    coh_record(kCohCopyDest, dst_x, dst_y, dst_x + w - 1, dst_y + h - 1);
}

// Needs no read-back of card drawing before an ordinary write: the word is queued, and ensure_cpu
// uploads the queue before it reads, so the word survives a later read-back.
void glb_vram_write(int x, int y, uint16_t value)
{
    depth24_upload_policy();
    sw_vram_write(x, y, value);
    up_add(x & kMaxX, y & kMaxY, x & kMaxX, y & kMaxY);
}

uint16_t glb_vram_read(int x, int y)
{
    synchronise();
    return sw_vram_read(x, y);
}

void glb_vram_transfer_in(int x, int y, int w, int h, const uint16_t* src)
{
    depth24_upload_policy();
    sw_vram_transfer_in(x, y, w, h, src);
    // When a movie frame is skipped, the band has already been grown to cover it, so a later
    // read-back does not replace the frame with old card contents.
    if (!skip_movie_frame(x, y, w, h))
        up_add_transfer(x, y, w, h);
    coh_record(kCohTransferIn, x, y, x + w - 1, y + h - 1);
}

void glb_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst)
{
    synchronise();
    sw_vram_transfer_out(x, y, w, h, dst);
}

// The picture is produced from the CPU copy, so drawing done on the card has to be fetched first.
int glb_render_display(uint32_t* dst, int pitch, int x, int y, int w, int h)
{
    synchronise();
    return sw_render_display(dst, pitch, x, y, w, h);
}

int glb_render_display_hires(uint32_t* dst, int pitch, int x, int y, int w, int h)
{
    synchronise();
    return sw_render_display_hires(dst, pitch, x, y, w, h);
}

} // namespace gl

using namespace gl;

// ---------------------------------------------------------------------------------------
// Entry points for the frontend and the diagnostics

void gl_renderer_set_cpu_auth_dual(int on)
{
    // Turning this on cancels a pending read-back. Drawing that exists only on the card reaches
    // the CPU copy only if gl_renderer_sync_cpu is called beforehand.
    g_state.cpu_auth_dual = on != 0;
    if (g_state.cpu_auth_dual)
        g_state.gpu_dirty = 0;
}

int gl_renderer_cpu_auth_dual()
{
    return g_state.cpu_auth_dual;
}

void gl_renderer_sync_cpu()
{
    synchronise();
}

void gl_renderer_flush_cpu_uploads()
{
    if (!g_state.raster_ok)
        return;
    flush_batches();
    flush_pending_uploads();
}

// A loaded state has replaced the CPU copy, so older queue entries and the old band no longer
// apply, and all of VRAM is uploaded at once.
void gl_renderer_restage_vram_after_savestate()
{
    if (!g_state.raster_ok || !g_state.vram)
        return;
    g_state.up_nrects = 0;
    s_d24_skip_fb_valid = 0;
    s_depth24_skip_up = 0;
    up_add(0, 0, kMaxX, kMaxY);
    flush_cpu_upload();
    if (gpu_display_is_depth24()) {
        // The 24-bit mode is recorded as already entered, so the next CPU write does not run the
        // entry steps. The band is marked so that read-backs keep the CPU copy's words there.
        s_depth24_skip_up = 1;
        depth24_mark_scanout_band();
    }
    if (g_state.cpu_auth_dual)
        g_state.gpu_dirty = 0;
}

// Answers per tile, not per word, and leaves the marks in place. A change at x = 17 marks tile
// column 1, so a query for x = 30 on the same line also returns 1. Areas beyond the VRAM edge are
// ignored, not wrapped.
int gl_renderer_present_rect_dirty(int x, int y, int w, int h)
{
    if (!g_state.raster_ok || w <= 0 || h <= 0)
        return 0;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w - 1, kMaxX), y1 = std::min(y + h - 1, kMaxY);
    if (x0 > x1 || y0 > y1)
        return 0;
    for (int r = y0 >> 4; r <= y1 >> 4; ++r)
        for (int c = x0 >> 4; c <= x1 >> 4; ++c)
            if (g_state.present_dirty[r] >> c & 1)
                return 1;
    return 0;
}

// Returns 0 and leaves the output untouched if the ring yields no record for n.
int gl_renderer_coh_get(uint64_t n, GlCohRecord* out)
{
    const GlCohRecord* r = s_coh_ring.at(n);
    if (!out || !r)
        return 0;
    *out = *r;
    return 1;
}

uint64_t gl_renderer_coh_total()
{
    return s_coh_ring.sequence();
}
