// The state and routines shared by the OpenGL back end's sources: the context,
// programs and targets (gpu_gl_renderer.cpp), the primitive batches and PS1 blending
// (gpu_gl_batches.cpp), the coherence of the two VRAM copies (gpu_gl_coherence.cpp), the
// wide targets (gpu_gl_wide.cpp), presentation (gpu_gl_present.cpp), frame blending and
// the read-outs (gpu_gl_interp.cpp) and the swap with its overlays and screenshots
// (gpu_gl_swap.cpp).
// Not for other modules: they go through gpu_gl_renderer.h or the operations table.
// Free of SDL and GL headers; GL object names are plain unsigned integers here.
//
// Everything runs on the guest thread, which owns the GL context.
#pragma once

#include <cstdint>

#include "runtime/gpu/gpu.h"

struct SDL_Window;

namespace gl {


// How entry points are found by name (SDL_GL_GetProcAddress unless a test swaps it).
using GlProcLookup = void* (*)(const char* name);
extern GlProcLookup g_proc_lookup;

// ---- Shared types ---------------------------------------------------------------------
// Uniform locations of the x mapping that both drawing programs share.
struct WideUniforms {
    int shift = -1, xoff = -1, xhalf = -1, xscale = -1, xcenter = -1;
};
struct GeoProgram {
    unsigned id = 0;
    WideUniforms wide;
};
struct TexProgram {
    unsigned id = 0;
    WideUniforms wide;
    int vram = -1, semipass = -1, semimode = -1, twin = -1, maskset = -1, filter = -1;
};
struct BlitProgram {
    unsigned id = 0;
    int shift = -1, src = -1, stp_pass = -1, maskset = -1, src_div = -1, src_off = -1;
};
struct PackProgram {
    unsigned id = 0;
    int hr = -1, scale = -1;
};
struct StencilProgram {
    unsigned id = 0;
    int src = -1, src_off = -1;
};
// The scanline uniforms both presentation programs share.
struct ScanlineUniforms {
    int on = -1, strength = -1, lines = -1, scale = -1;
};
struct PresentProgram {
    unsigned id = 0;
    int tex = -1, uv_rect = -1, tex_size = -1, sharp_scale = -1, sharp = -1;
    ScanlineUniforms scanline;
};
struct InterpProgram {
    unsigned id = 0;
    int prev = -1, curr = -1, alpha = -1, blend_mode = -1, uv_rect = -1;
    ScanlineUniforms scanline;
};

struct Rect {
    int x0, y0, x1, y1;  // inclusive
};
inline constexpr int kMaxUploadRects = 16;
inline constexpr int kWideSlots = 4;

// ---- Renderer state ------------------------------------------------------------------
// What several of the back end's sources read and write, in one record: g_state, defined
// in gpu_gl_renderer.cpp, its members grouped by the source that keeps them. State that
// only one source uses stays file-local in that source.
struct RendererState {
    // Context and drawing state (gpu_gl_renderer.cpp).
    SDL_Window* win = nullptr;
    void* ctx = nullptr;
    int raster_ok = 0;       // the whole pipeline is built
    int swap_interval = 1;   // applied at context creation (negative: adaptive)
    int req_scale = 1;       // requested internal scale, used at the next creation
    int scale = 1;           // effective internal scale S
    uint16_t* vram = nullptr;  // the CPU-visible VRAM
    int semi_en = 0, semi_mode = 0;
    int mask_set = 0, mask_check = 0;
    int tw_mask_x = 0, tw_mask_y = 0, tw_off_x = 0, tw_off_y = 0;
    int mod_r = 128, mod_g = 128, mod_b = 128, mod_raw = 0;
    int tex_filter = 0;
    int area_x1 = 0, area_y1 = 0, area_x2 = kGpuVramWidth - 1, area_y2 = kGpuVramHeight - 1;
    float pc_x[3] = {}, pc_y[3] = {};
    int pc_valid = 0;
    float pq[3] = {};
    int pq_valid = 0;

    // GPU objects (gpu_gl_renderer.cpp).
    unsigned hr_tex = 0, hr_fbo = 0;      // VRAM at scale S, mask in alpha and stencil
    unsigned raw_tex = 0, raw_fbo = 0;    // VRAM at scale 1 as raw 16-bit words
    unsigned up_tex = 0;                    // CPU writes as RGBA8, source of the upload blit
    unsigned scratch_tex = 0, scratch_fbo = 0;  // copy source for copies and stencil rebuilds
    unsigned geo_vao = 0, geo_vbo = 0, tex_vao = 0, tex_vbo = 0, blit_vao = 0, blit_vbo = 0;
    unsigned empty_vao = 0;                 // attribute-less full-screen triangles
    uint8_t* conv = nullptr;                // 1024 x 512 x 4 bytes of conversion room
    GeoProgram geo_prog;
    TexProgram tex_prog;
    BlitProgram blit_prog;
    PackProgram pack_prog;
    PresentProgram present_prog;
    InterpProgram interp_prog;

    // Primitive batches (gpu_gl_batches.cpp).
    int stencil_valid = 1;
    uint64_t batch_reason[7] = {};
    uint64_t batch_total = 0;
    uint64_t scene_prims = 0, scene_prims_tex = 0;
    uint64_t bdg_prims = 0;  // primitives and lines marked since the last present

    // Coherence (gpu_gl_coherence.cpp).
    int cpu_auth_dual = 0;
    int gpu_dirty = 0;
    Rect up_rects[kMaxUploadRects] = {};
    int up_nrects = 0;
    Rect pack_dirty = {};
    int pack_dirty_valid = 0;
    uint64_t present_dirty[32] = {};
    uint64_t probe_dirty_marks = 0;
    // Upload diagnostics: flushes, rectangles, pixels, and ticks converting, uploading and
    // blitting; gathered only while PSX_RUNTIME_PERF_DIAG is on.
    uint64_t rt_up_diag[6] = {};

    // Wide targets (gpu_gl_wide.cpp).
    int wide_w = 0;            // wide width W in native pixels; 0 = native-wide off
    int wide_off = 0;          // margin M on each side
    unsigned wide_cur = 0;     // current wide target, 0 = none
    int wide_cur_base = 0;     // base (VRAM x) of the display buffer it belongs to
    unsigned wide_fbo[kWideSlots] = {}, wide_tex[kWideSlots] = {};
    int wide_fast = 1;         // fast centre mode
    int ws_ablate = 0;         // diagnostic switch 0-3
    int bd_gate = 0;           // backdrop kind of the batch being drawn into the wide target
    int wide_suppress = 0;     // no wide pass for untextured flushes (full-width rectangles)
    uint64_t bdg_applied = 0;  // batches drawn with a backdrop stretch since the last present
    uint64_t cw_fbo_creates = 0;

    // Presentation (gpu_gl_present.cpp).
    unsigned present_tex = 0, present_vao = 0;
    int present_w = 0, present_h = 0;   // size of the CPU-frame texture, 0 = none yet
    int last_present_path = -1;           // -1 none
    int force_present_remaining = 0;      // presents still forced
    int hold_kind = 0;                    // 0 none, 1 window capture, 2 native capture
    int hold_tw = 0, hold_th = 0;
    int aspect_num = 4, aspect_den = 3;

    // Swap with the on-screen overlays (gpu_gl_swap.cpp).
    unsigned osd_tex = 0;
    int osd_tw = 0, osd_th = 0;
};
extern RendererState g_state;

// ---- Context, programs and targets (gpu_gl_renderer.cpp) ------------------------------
// Builders of card objects. make_texture: nearest filtering, clamp-to-edge, no data.
// make_fbo reports an incomplete framebuffer and answers false.
unsigned make_texture(int internal_format, int width, int height, unsigned format, unsigned type);
// Nearest filtering and clamp-to-edge for the texture bound on the active unit.
void set_nearest_clamp();
bool make_fbo(unsigned* fbo, unsigned texture, unsigned renderbuffer);

// The canonical x mapping (set at creation and after every wide pass).
void set_canonical_wide_uniforms(unsigned program, const WideUniforms& u);
// The wide uniforms of the program in use back to the canonical mapping.
void restore_canonical_wide_uniforms(const WideUniforms& u);
// Brings the CPU copy up to date, releases the context and forgets every card object.
void shutdown();
// Stencil bit 0 of a target rebuilt from its alpha (used when mask checking turns on). A
// target wider than the scratch texture is rebuilt in strips of the scratch's width.
void rebuild_target_stencil(unsigned fbo, int width, int height);

// ---- Primitive batches (gpu_gl_batches.cpp) ------------------------------------------
// Room of each batch; a batch is flushed before a primitive is added once it holds more
// than kBatchFlushAt vertices.
inline constexpr int kBatchVertices = 8190;
inline constexpr int kBatchFlushAt = 8187;

// Geometry vertex (24 bytes) and textured vertex (80 bytes), all floats.
struct GeoVertex {
    float x, y;
    float r, g, b, a;
};
struct TexVertex {
    float x, y;
    float u, v;
    float r, g, b, a;
    float page_x, page_y;
    float clut_x, clut_y;
    float depth;
    float raw;
    float u_min, v_min, u_max, v_max;
    float semi;
    float q;
};
static_assert(sizeof(GeoVertex) == 24 && sizeof(TexVertex) == 80);

// Why a textured batch was flushed before a primitive was added.
enum BatchReason : int {
    kReasonSemi = 0,      // a semi-transparent primitive always starts its own batch
    kReasonOpacity = 1,   // an opaque primitive after a semi-transparent batch
    kReasonMaskSet = 2,
    kReasonFilter = 3,
    kReasonGate = 4,
    kReasonWindow = 5,
    kReasonFull = 6,
};


void flush_flat_batch();
void flush_tex_batch();
// The untextured batch, then the textured one.
void flush_batches();
void apply_psx_blend(int mode);
// Stencil test of untextured primitives and of first passes.
void apply_untextured_stencil(int set_mask, int check_mask);
// Blending of an untextured draw's mode (-1 opaque) and its stencil under the current mask
// check.
void apply_untextured_state(int mode, int set_mask);
// Stencil test of sources whose words carry the mask bit (second passes): they always set
// the pixel's bit, and with mask checking draw only where it is clear.
void apply_mask_bit_source_stencil(int check_mask);
// Blending off, equations add, stencil and scissor off, nothing bound.
void restore_default_state();
// Empties both batches and resets their keys (pipeline start).
void reset_batches();

// ---- Coherence (gpu_gl_coherence.cpp) -------------------------------------------------
inline constexpr int kCohRingSize = 65536;


enum CohKind : uint8_t {
    kCohUpload = 1,
    kCohFill = 2,
    kCohCopySource = 3,
    kCohCopyDest = 4,
    kCohPrimitive = 5,
    kCohPack = 6,
    kCohReadBack = 7,
    kCohPresent = 8,
    kCohTransferIn = 9,
    kCohPeek = 10,
    kCohDiff = 11,
};
void coh_record(int kind, int x0, int y0, int x1, int y1);
// Grows the pack region by an inclusive rectangle (already inside VRAM).
void grow_pack_region(int x0, int y0, int x1, int y1);
void pack_flush();
void flush_cpu_upload();
// Flushes the pending uploads when the pipeline is ready and any are queued.
void flush_pending_uploads();
void up_add(int x0, int y0, int x1, int y1);
void up_add_transfer(int x, int y, int w, int h);
// Read-back of the whole card copy into the CPU copy.
void ensure_cpu();
// The read paths' rule: read back in GPU-authority mode while read-backs are allowed, else
// only drop the dirty flag.
void synchronise();
// In GPU-authority mode the card now holds drawing the CPU copy has not seen.
void note_gpu_drawing();
// Whether the software renderer draws this operation first: in dual-raster mode, and
// while the pipeline is not ready. In dual-raster mode the card takes the CPU writes
// queued so far before that, or it would take them with the new drawing baked in and
// then draw it a second time.
bool software_draws();
// Pipeline start: nothing pending, the whole VRAM queued, clean, stencil valid, every
// present tile dirty.
void reset_coherence_for_pipeline();
// Every present tile dirty and the present cache back to its start (no last path, eight
// forced presents, no held frame).
void reset_present_state();
// The 24-bit state forgotten (shutdown).
void reset_depth24_state();

// ---- Wide targets (gpu_gl_wide.cpp) -------------------------------------------------

// Inner (canonical display) width W - 2M.
inline int wide_inner_width()
{
    return g_state.wide_w - 2 * g_state.wide_off;
}
// The target of a base, created in the first free slot when it has none; 0 when native-wide
// is off, all four slots are taken or the target cannot be made.
unsigned wide_fbo_for(int base);
// The slot whose target has this base, or -1 (never creates one).
int wide_slot_of(int base);
// Deletes every target and frees every slot; no current target afterwards.
void wide_free_all();
// Pipeline start and shutdown: native-wide off, every slot free, no card object named.
void reset_wide_state();
// Binds the high-resolution VRAM target with its viewport and the scissor on, set to the
// drawing area when `scissor` is true.
void hr_begin(bool scissor);
// Binds the current wide target for the second draw of a batch and sets the x mapping of
// the program in use (VRAM x lands at wide x = x + xoff).
void wide_target_begin(int xoff, int loc_xoff, int loc_xhalf);
// The backdrop stretch of the batch's gate on the program in use.
void wide_set_bd_scale(int loc_xscale, int loc_xcenter);
// Fast centre mode: the display columns of the wide picture copied from the VRAM target.
void wide_blit_center(unsigned fbo, int base);

// ---- Presentation (gpu_gl_present.cpp) ---------------------------------------------------

// A rectangle of the window (y from the bottom, as GL counts).
struct WinRect {
    int x, y, w, h;
};
// The drawable's size (0 x 0 without a window).
void drawable_size(int* w, int* h);
// The picture fitted into the drawable by 4:3 (forced) or the display aspect.
WinRect fit_picture(int dw, int dh, bool force_4_3);
// Default framebuffer bound, scissor off, the whole drawable as viewport, cleared to opaque
// black unless the fitted rectangle covers all of it.
void clear_window_around(const WinRect& fit, int dw, int dh);
// The bezel over the whole window when one exists and the picture leaves part uncovered.
void present_bezel_around(const WinRect& fit, int dw, int dh);
// The default framebuffer bound, scissor off, the whole drawable as viewport and cleared
// to opaque black.
void clear_window(int dw, int dh);
// 32-bit B, G, R, A pixels into the bound texture: a sub-image update while the size stays
// tex_w x tex_h, else a new RGBA8 image whose size is remembered there.
void upload_bgra(const uint32_t* pixels, int w, int h, int& tex_w, int& tex_h);
// The texture bound on unit 0 drawn whole over the viewport with the presentation program,
// first row at the top, no filtering tricks and no scanlines.
void present_whole_texture();
// Scanline uniforms: off unless scanlines are on and all three numbers are positive.
void present_set_scanline(const ScanlineUniforms& u, float lines, float source_h, float target_h);
// Appends a present-ring record (path 0 VRAM, 1 wide, 2 CPU frame, 3 blank, 4 blended).
void pres_record(int path, int sx, int sy, int sw, int sh, const WinRect& target);
// Forgets the presentation objects and the held frame (the context is gone).
void forget_present_objects();

// ---- Frame blending and read-outs (gpu_gl_interp.cpp) --------------------------------------
inline constexpr int kInterpTextures = 2;
// The counter the blending loop paces itself with, and its sleep; tests swap them.
struct InterpClock {
    uint64_t (*counter)();
    uint64_t (*frequency)();
    void (*sleep_ms)(uint32_t ms);
};
extern InterpClock g_interp_clock;
// Blending is active: a context exists, it is enabled and not suspended.
bool interp_active();
// Forgets the captures and restarts the schedule.
void interp_cancel();
void interp_capture(unsigned fbo, int x, int y, int w, int h, int smooth, int force_4_3, int path);
void interp_present_source_interval();
// Builds the blending program's textures (context creation).
void interp_create_textures();
void forget_interp_objects();
// The per-present diagnostic hook: the frame's backdrop counters published and restarted.
void gl_perf_present_enter();

// ---- Swap, overlays and screenshots (gpu_gl_swap.cpp) ---------------------------------------
void gl_swap_with_osd();
void gl_draw_osd_image(const uint32_t* pixels, int image_w, int image_h, int target_w, int target_h,
                       int target_x, int target_y, int window_w, int window_h);

// ---- Table operations -----------------------------------------------------------------
void glb_init(uint16_t* vram);
void glb_set_scale(int scale);
int glb_scale();
void glb_set_texture_filter(int on);
int glb_texture_filter();
void glb_set_semi_transparency(int enabled, int mode);
void glb_set_mask_bits(int set, int check);
void glb_set_texture_window(uint32_t word);
void glb_set_color_modulation(int r, int g, int b, int raw);
int glb_set_precise_triangle(int valid, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                             int32_t y2);
int glb_set_perspective_triangle(int valid, float q0, float q1, float q2);
void glb_fill_rect(int x, int y, int w, int h, uint16_t color);
void glb_copy_rect(int src_x, int src_y, int dst_x, int dst_y, int w, int h);
void glb_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t color);
void glb_draw_gouraud_triangle(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2,
                               int y2, uint16_t c2);
void glb_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                                int x2, int y2, int u2, int v2, uint16_t clut_x, uint16_t clut_y,
                                uint16_t tpage);
void glb_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t rgb0, int x1,
                                       int y1, int u1, int v1, uint32_t rgb1, int x2, int y2,
                                       int u2, int v2, uint32_t rgb2, uint16_t clut_x,
                                       uint16_t clut_y, uint16_t tpage, int raw);
void glb_draw_flat_rect(int x, int y, int w, int h, uint16_t color);
void glb_draw_textured_rect(int x, int y, int w, int h, int u, int v, uint16_t clut_x,
                            uint16_t clut_y, uint16_t tpage);
void glb_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                                   uint16_t clut_x, uint16_t clut_y, uint16_t tpage);
void glb_draw_line(int x0, int y0, int x1, int y1, uint16_t color);
void glb_draw_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1);
int glb_render_display(uint32_t* dst, int pitch, int x, int y, int w, int h);
int glb_render_display_hires(uint32_t* dst, int pitch, int x, int y, int w, int h);
void glb_vram_write(int x, int y, uint16_t value);
uint16_t glb_vram_read(int x, int y);
void glb_vram_transfer_in(int x, int y, int w, int h, const uint16_t* src);
void glb_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst);
void glb_set_draw_area(int x1, int y1, int x2, int y2);
void glb_get_draw_area(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
void glb_set_draw_offset(int x, int y);
void glb_wide_configure(int width, int margin);
void* glb_wide_set_target(int base);
void glb_wide_disable_target();
void glb_wide_clear(int base, int y, int h, uint16_t color);
void glb_wide_clear_margins(int base, int y, int h, uint16_t color, int sides);
int glb_render_wide_display(uint32_t* dst, int pitch, int base, int y, int h);
int glb_wide_dump_full(uint32_t* dst, int capacity, int32_t* out_width, int32_t* out_height, int base);

} // namespace gl
