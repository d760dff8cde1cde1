// The OpenGL 3.3 back end of the renderer operations table (the table named "opengl").
//
// It draws the GPU's primitives on the graphics card at an internal scale S of 1 to 4
// (each VRAM pixel becomes an S x S block). The GPU's VRAM array in main memory stays the
// copy that the CPU, savestates and the 24-bit display read; the back end keeps the two
// copies coherent in one of two modes:
//   - GPU authority (the default): primitives are drawn on the card only, and the card
//     copy is read back whole before anything reads the CPU copy after drawing;
//   - dual raster (machines in lockstep): the software renderer draws every primitive into the CPU
//     copy first, which stays the authority; the card's result is only presented and
//     never read back.
// In both modes CPU writes go to the CPU copy first and reach the card lazily.
//
// Every state setter also forwards to the software renderer (at scale 1), so it is
// always ready to draw. Until a context exists every operation is the software one.
//
// All of it runs on the guest thread that owns the GL context. Messages go to standard
// output with the "durezavor: " prefix.
#pragma once

#include <cstddef>
#include <cstdint>

struct GrBackend;
struct SDL_Window;

// The table named "opengl"; gl_backend_get() (gpu_render.h) returns it.
extern const GrBackend GL_BACKEND;

// Builds the context on the frontend's window (which was made with a 3.3 core profile
// request) and the whole pipeline. 1 when it is ready; 0 after a failure, reported on
// standard output, with no context left (the frontend then switches to software).
int gl_renderer_init_context(SDL_Window* window);
// Brings the CPU copy up to date, then releases the context and everything on the card.
// A later gl_renderer_init_context starts from scratch.
void gl_renderer_shutdown();

// Dual-raster mode on (non-zero) or off; turning it on drops the card's dirty flag
// without a read-back.
void gl_renderer_set_cpu_auth_dual(int on);
int gl_renderer_cpu_auth_dual();

// Brings the CPU copy up to date (savestates, screenshots, debug dumps).
void gl_renderer_sync_cpu();
// Draws the pending batches and moves the pending CPU writes to the card (before a
// present).
void gl_renderer_flush_cpu_uploads();
// After a state load replaced the CPU copy: the whole of it goes to the card.
void gl_renderer_restage_vram_after_savestate();
// 1 when the pipeline is ready, w and h are positive, and some 16 x 16 tile that the
// rectangle touches changed on the card since it was last presented.
int gl_renderer_present_rect_dirty(int x, int y, int w, int h);

// The coherence ring: one record per card event (kinds below), the newest 65,536 kept.
struct GlCohRecord {
    uint32_t frame;  // low 32 bits of the host frame counter
    uint8_t kind;
    int16_t x0, y0, x1, y1;
};
enum : uint8_t {
    GL_COH_UPLOAD = 1,       // a pending upload rectangle written to the card
    GL_COH_FILL = 2,
    GL_COH_COPY_SOURCE = 3,
    GL_COH_COPY_DEST = 4,
    GL_COH_PRIMITIVE = 5,    // a primitive's box, clipped to the drawing area
    GL_COH_PACK = 6,         // high-resolution target packed into the raw texture
    GL_COH_READ_BACK = 7,    // the whole card copy read into the CPU copy
    GL_COH_PRESENT = 8,
    GL_COH_TRANSFER_IN = 9,  // a CPU transfer into VRAM as the caller gave it
    GL_COH_PEEK = 10,
    GL_COH_DIFF = 11,
};
// Number of records ever written.
uint64_t gl_renderer_coh_total();
// 1 and a copy of record n when n < total and it is among the newest 65,536; else 0.
int gl_renderer_coh_get(uint64_t n, GlCohRecord* out);

// Textured batch flushes in total and the flushes made before adding a primitive, by
// reason: 0 semi-transparent primitive, 1 opaque after semi-transparent, 2 set-mask,
// 3 filter, 4 backdrop gate, 5 texture window, 6 batch full.
struct GlBatchDiag {
    uint64_t total;
    uint64_t reason[7];
};
void gl_renderer_batch_diag(GlBatchDiag* out);

// ---- Wide targets ----------------------------------------------------------------------------
// In native-wide mode every batch is drawn a second time into a wide target: an off-screen
// picture W native pixels wide (the display buffer's own columns in the middle, M margin
// columns on either side) that belongs to one display buffer, named by its base (VRAM x).
// The table's wide slots configure, choose, clear and read these targets.

// Fast centre mode (non-zero: on, the default): batches that lie wholly inside the
// display columns are not drawn a second time; the centre of the wide picture is copied
// from the VRAM target whenever the picture is read or presented.
void gl_renderer_set_wide_fast(int on);
int gl_renderer_get_wide_fast();
// Diagnostic switch: 0 normal; 1 no wide draws and no wide clears; 2 the wide draw set up
// but not issued; 3 the wide draw issued without binding the wide target. Any other
// value stores 0. Returns 0.
int gl_renderer_set_ws_ablate(int mode);
int gl_renderer_get_ws_ablate();

// ---- Presentation ----------------------------------------------------------------------------
// Once per guest frame the host frame calls exactly one present operation; each one draws
// into the window, adds the on-screen overlays, takes a pending screenshot and swaps.
// `smooth` scales the picture with linear instead of nearest filtering; `force_4_3` fits
// it to 4:3 instead of the display aspect.

// A frame composed in memory: 32-bit pixels in memory order B, G, R, A, row 0 at the top.
// `content_width` is not used (0).
void gl_renderer_present(const uint32_t* pixels, int width, int height, int smooth, int force_4_3,
                         int content_width);
// The display rectangle straight from the card's VRAM. Skipped (no draw, no swap) when
// nothing in it changed since the same rectangle was last presented, no overlay wants a
// present, the driver's vertical sync does not own the cadence and blending is off.
void gl_renderer_present_vram(int x, int y, int width, int height, int smooth, int force_4_3);
// Rows y .. y + height - 1 of the wide target of `base`, fitted by the display aspect.
// 1 when that target exists (presented or skipped), 0 when it does not (the caller then
// falls back to a frame composed in memory).
int gl_renderer_present_wide_fbo(int base, int y, int height, int smooth);
// One black frame (the display is switched off).
void gl_renderer_present_blank();
// The last presented frame once more (rewinding paused, the presenter holding); 1 when one was
// held.
int gl_renderer_present_hold_last();
// Forgets the last present, so the next eight presents draw and swap whatever changed;
// forgets the held frame and the blending captures.
void gl_renderer_invalidate_present();

// Bezel artwork drawn over the whole window behind a picture that does not cover it: w x h
// RGBA bytes, first row at the top. Null or an empty size removes it (1); 0 when no
// texture can be made (no context, no pipeline), and then no bezel is left.
int gl_renderer_set_bezel(const uint8_t* rgba, int width, int height);
int gl_renderer_has_bezel();
// Scanlines over pictures scaled at least one window pixel per line, strength 0..1.
void gl_renderer_set_scanlines(int on, float strength);
int gl_renderer_get_scanlines(float* strength);
// Display aspect; anything not positive stores 4:3.
void gl_renderer_set_display_aspect(int num, int den);
// Scaling of frames composed in memory, when `smooth` is set: 0 nearest, 1 bilinear,
// 2 sharp bilinear, 3 bicubic; other values are ignored.
void gl_renderer_set_fmv_filter(int filter);
// Swap interval (negative: adaptive, falling back to 1 when refused); applied at once
// when a context exists.
void gl_renderer_set_swap_interval(int interval);

// Present probe counters: presents skipped by the cache, presents that swapped, tile marks
// made by drawing. take returns and zeroes each counter and reports the forced presents
// left; each pointer may be null.
void gl_renderer_present_probe_reset();
void gl_renderer_present_probe_take(uint64_t* skipped, uint64_t* swapped, uint64_t* dirty_marks,
                                    int* forced_left);

// The present ring: one record per present (the newest 4,096 kept).
enum : uint8_t {
    GL_PRES_VRAM = 0,
    GL_PRES_WIDE = 1,
    GL_PRES_CPU = 2,
    GL_PRES_BLANK = 3,
    GL_PRES_BLENDED = 4,
};
struct GlPresRecord {
    uint32_t frame;      // low 32 bits of the host frame counter
    uint32_t ticks;      // SDL milliseconds
    uint8_t path;
    uint8_t window_rgb[3];  // probe: the window pixel at the centre of the target
    int16_t gl_error;       // probe: the GL error read before the sample
    int16_t src_x, src_y, src_w, src_h;
    int16_t dst_x, dst_y, dst_w, dst_h;  // in the window, y from the bottom
    uint8_t source_rgb[3];  // probe, VRAM path: the centre of the source rectangle
    uint8_t source_valid;
};
uint64_t gl_renderer_pres_total();
// 1 and a copy of record n when n < total and it is among the newest 4,096; else 0.
int gl_renderer_pres_get(uint64_t n, GlPresRecord* out);

// ---- Frame blending --------------------------------------------------------------------------
// With a window refresh above the guest frame rate, each VRAM or wide present captures the
// new frame and then presents, on the guest thread, a cross-fade from the previous frame
// to it at `target_hz` presents per second until the next guest frame is due. Mode 1
// ("change-adaptive") switches strongly changing pixels at the midpoint instead of fading
// them; anything else is a plain ("linear") fade. Rates outside 1..1000, or a source rate
// above the target, leave blending off. A target of 0 or less means the host rate.
void gl_renderer_set_interpolation(int enable, double host_hz, double target_hz, double source_hz,
                                   int mode);
// Paused by the host frame (rewind pause, a held presenter, movies); a change restarts the
// captures.
void gl_renderer_set_interpolation_suspended(int suspended);
// 1 while blending paces presentation itself.
int gl_renderer_interpolation_owns_cadence();
void gl_renderer_interpolation_diag(int* enabled, int* suspended, int* valid, double* host_hz,
                                    double* target_hz, uint64_t* swaps);

// ---- Diagnostics -----------------------------------------------------------------------------
// Published at every VRAM or wide present (skipped or not) for the diagnostics: batches drawn
// with a backdrop stretch and primitives drawn since the previous present, and the wide
// state (a target current, its base, W and M).
extern int g_bdg_applied, g_bdg_prims, g_bdg_clearx;
extern int g_bdg_cur, g_bdg_base, g_bdg_w, g_bdg_off;

// The upload counters (gathered only while PSX_RUNTIME_PERF_DIAG is on).
struct GlRuntimeDiag {
    uint64_t upload_flushes, upload_rects, upload_pixels;
    uint64_t convert_ticks, upload_ticks, blit_ticks;  // performance-counter ticks
};
void gl_renderer_runtime_diag(GlRuntimeDiag* out);
// Primitives drawn since start; the fraction of them on the textured path (0 when none).
uint64_t gl_renderer_perf_prim_split(double* textured_fraction);
// No GPU timing aggregate is offered: clears the caller's record and returns 0.
int gl_renderer_perf_aggregate(int filter, void* record, size_t size);
// The card copy's dirty flag, the pending uploads (count and bounding box, zeros when
// none) and the pending pack region; each pointer may be null.
struct GlUploadSummary {
    int count, x0, y0, x1, y1;
};
struct GlPackSummary {
    int pending, x0, y0, x1, y1;
};
void gl_renderer_diag(int* gpu_dirty, GlUploadSummary* uploads, GlPackSummary* pack);
// 1 and w x h VRAM words of the rectangle as the card holds them (rows from y down, as in
// VRAM); 0 without a pipeline or for a rectangle outside VRAM.
int gl_renderer_fbo_peek(int x, int y, int w, int h, uint16_t* out);
// Compares the card's whole VRAM with the CPU copy: the number of differing words, their
// bounding box (x0, y0, x1, y1), and up to 8 samples (every 977th difference from the
// first): positions (x, y) and values (CPU word << 16 | card word). Returns the number of
// samples + 1, 0 without a pipeline or memory. Each pointer may be null.
int gl_renderer_vram_diff(uint32_t* count, int32_t box[4], int32_t positions[16], uint32_t values[8]);
