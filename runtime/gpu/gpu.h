// The console GPU: the GP0 command processor with its primitives, the GP1 control port,
// GPUSTAT and GPUREAD, the display description the host frame presents from, the
// vertical-blank event, the snapshot section and the diagnostic read-outs.
//
// Drawing goes through the renderer operations table (runtime/gpu/gpu_render.h); VRAM
// is one array owned here, which the software renderer draws into directly. Everything
// runs on the guest thread.
#pragma once

#include "runtime/platform/psx_types.h"

struct ColorLut;

// ---- VRAM ---------------------------------------------------------------------------
inline constexpr int kGpuVramWidth = 1024;
inline constexpr int kGpuVramHeight = 512;
inline constexpr u32 kGpuVramBytes = kGpuVramWidth * kGpuVramHeight * 2;
inline constexpr u16 kVramMaskBit = 0x8000;

// The VRAM colour of a 24-bit command colour (R bits 0-7, G 8-15, B 16-23): five bits of
// each channel, red lowest, mask bit clear. Every colour the GPU hands the renderer as a
// 15-bit value goes through here.
inline u16 gpu_bgr555(u32 c)
{
    return u16(((c >> 3) & 0x1F) | (((c >> 11) & 0x1F) << 5) | (((c >> 19) & 0x1F) << 10));
}

// ---- Register layouts ---------------------------------------------------------------
// GP0 command word.
inline constexpr u32 GP0_OPCODE_SHIFT = 24;
inline constexpr u32 GP0_RAW_TEXTURE = 1u << 24;   // polygons and rectangles
inline constexpr u32 GP0_SEMI_TRANSPARENT = 1u << 25;
inline constexpr u32 GP0_POLYLINE_SHADED = 1u << 28;
// A word with these bits set in these places ends a polyline.
inline constexpr u32 GP0_POLYLINE_END_MASK = 0xF000F000u;
inline constexpr u32 GP0_POLYLINE_END = 0x50005000u;
// GP0 E1 (texture page and drawing mode).
inline constexpr u32 E1_TEXPAGE_X = 0xF;
inline constexpr u32 E1_TEXPAGE_Y_SHIFT = 4;
inline constexpr u32 E1_SEMI_SHIFT = 5;
inline constexpr u32 E1_COLORS_SHIFT = 7;
inline constexpr u32 E1_DITHER_SHIFT = 9;
inline constexpr u32 E1_DRAW_TO_DISPLAY_SHIFT = 10;
inline constexpr u32 E1_TEXTURE_DISABLE_SHIFT = 11;
// GP0 E2 (texture window parameter bits).
inline constexpr u32 E2_WINDOW_MASK = 0xFFFFF;
// GP1 command word.
inline constexpr u32 GP1_COMMAND_SHIFT = 24;
inline constexpr u32 GP1_COMMAND_MASK = 0x3F;
// GPUSTAT.
inline constexpr u32 GPUSTAT_TEXPAGE_X = 0xF;
inline constexpr u32 GPUSTAT_TEXPAGE_Y_SHIFT = 4;
inline constexpr u32 GPUSTAT_SEMI_SHIFT = 5;
inline constexpr u32 GPUSTAT_COLORS_SHIFT = 7;
inline constexpr u32 GPUSTAT_DITHER_SHIFT = 9;
inline constexpr u32 GPUSTAT_DRAW_TO_DISPLAY_SHIFT = 10;
inline constexpr u32 GPUSTAT_SET_MASK_SHIFT = 11;
inline constexpr u32 GPUSTAT_CHECK_MASK_SHIFT = 12;
inline constexpr u32 GPUSTAT_INTERLACE_FIELD_SHIFT = 13;
inline constexpr u32 GPUSTAT_REVERSE_SHIFT = 14;
inline constexpr u32 GPUSTAT_TEXTURE_DISABLE_SHIFT = 15;
inline constexpr u32 GPUSTAT_HRES2_SHIFT = 16;
inline constexpr u32 GPUSTAT_HRES1_SHIFT = 17;
inline constexpr u32 GPUSTAT_VRES_SHIFT = 19;
inline constexpr u32 GPUSTAT_VIDEO_MODE_SHIFT = 20;
inline constexpr u32 GPUSTAT_DEPTH24_SHIFT = 21;
inline constexpr u32 GPUSTAT_INTERLACE_SHIFT = 22;
inline constexpr u32 GPUSTAT_DISPLAY_DISABLED_SHIFT = 23;
inline constexpr u32 GPUSTAT_IRQ1_SHIFT = 24;
inline constexpr u32 GPUSTAT_DMA_REQUEST = 1u << 25;
inline constexpr u32 GPUSTAT_READY_CMD = 1u << 26;
inline constexpr u32 GPUSTAT_READY_VRAM_SEND = 1u << 27;
inline constexpr u32 GPUSTAT_READY_DMA = 1u << 28;
inline constexpr u32 GPUSTAT_DMA_DIRECTION_SHIFT = 29;
inline constexpr u32 GPUSTAT_LCF = 1u << 31;

// Collector states (`gp0_state`).
enum : u32 {
    GP0_WAIT_COMMAND = 0,
    GP0_COLLECT = 1,
    GP0_CPU_TO_VRAM = 2,
    GP0_POLYLINE_MONO = 3,
    GP0_POLYLINE_SHADED_STATE = 4,
};

// ---- Diagnostic records -------------------------------------------------------------
inline constexpr u32 kGp0RingCapacity = 1u << 20;
inline constexpr int kGp0RingMaxWords = 12;

struct Gp0RingRecord {
    u32 frame;
    u32 seq;
    u32 source_addr;
    u32 store_pc;
    u32 func_addr;
    u32 guest_ra;
    u8 opcode;
    u8 word_count;
    i16 ot_rank;
    u32 words[kGp0RingMaxWords];
    u32 stack_ras[6];
    u32 guest_sp;
};

inline constexpr int kA0HistoryEntries = 128;
inline constexpr int kC0HistoryEntries = 32;

struct A0HistoryEntry {
    u16 x, y, w, h;
    u32 words[4];
    u32 data_count;
    u32 func;
    u32 sp, ra, s1, s2;
    u32 a0, a1;
    u32 frame;
    u32 stack[10];
};

struct C0HistoryEntry {
    u16 x, y, w, h;
    u32 func;
    u32 sp, s1;
    u32 words[4];
    u32 count;
};

struct ShadedQuadCapture {
    i32 x[4];
    i32 y[4];
    u32 color[4];
};
inline constexpr int kShadedQuadCaptureEntries = 32;

struct GpuDrawArea {
    u32 left, top, right, bottom;
    i32 offset_x, offset_y;
};

struct GpuSplitTrace {
    u8 left_seen;
    u8 right_seen;
    u16 display_w;
    u16 display_h;
};

// The displayed part of VRAM as the host frame presents it.
struct GpuDisplayInfo {
    i32 display_x;
    i32 display_y;
    i32 width;
    i32 height;
    i32 frame_height;
    i32 frame_top;
    i32 source_top;
    i32 screen_offset_y;
    i32 depth24;
    i32 disabled;
};

// ---- The GPU's state ----------------------------------------------------------------
// One record; the widescreen engine reads the drawing area, the display ranges, the
// display buffers, the split-screen ages, the command source and the ordering-table rank
// from it directly.
struct GpuState {
    // Drawing state (E1-E6 and the texture words of polygons).
    u32 texpage_x, texpage_y, semi_transparency, texpage_colors;
    u32 dither_enabled, draw_to_display, texture_disable;
    u32 texture_window_value;
    u32 set_mask_bit, check_mask_bit;
    u32 draw_area_left, draw_area_top, draw_area_right, draw_area_bottom;
    i32 draw_offset_x, draw_offset_y;

    // Command collector.
    u32 gp0_state;
    u32 gp0_cmd_buf[16];
    i32 gp0_words_collected, gp0_words_needed;
    i32 gp0_next_source_addr;
    i32 gp0_cmd_source_addr;
    i16 gp0_ot_rank;

    // Polylines.
    u16 polyline_color, polyline_prev_c;
    i32 polyline_prev_x, polyline_prev_y;
    u32 polyline_semi_trans, polyline_has_prev;

    // CPU-to-VRAM and VRAM-to-CPU transfers.
    u16 vram_write_x, vram_write_y, vram_write_w, vram_write_h, vram_write_col, vram_write_row;
    u32 vram_write_remaining;
    u32 vram_read_active;
    u16 vram_read_x, vram_read_y, vram_read_w, vram_read_h, vram_read_col, vram_read_row;

    // Display (GP1).
    u32 display_area_x, display_area_y;
    u32 h_display_x1, h_display_x2, v_display_y1, v_display_y2;
    u32 hres1, vres, video_mode, display_depth, vertical_interlace, hres2, reverse_flag;
    u32 display_disabled, irq1_flag, dma_direction, lcf, interlace_field;
    u32 gpuread_latch, gpustat_poll_count;

    // Display buffers seen by GP1 05 (the widescreen engine's wide targets).
    u32 ws_fb_base[4];
    u32 ws_fb_n;

    // 24-bit display.
    u32 d24_upload_x1;
    i32 d24_present_hold;
    u32 d24_prev_disp_h;

    // Vertical split-screen detection.
    GpuSplitTrace split_trace_this;
    u16 split_recent_display_w, split_recent_display_h;
    u8 split_recent_left_age, split_recent_right_age;

    // Colour model of display reads.
    u32 screen_kind_cfg;
    ColorLut* screen_lut;
    u32 screen_lut_init;

    // Counters.
    u64 gp0_write_count, gp0_nop_count, gp0_fill_count, gp0_draw_count, gp0_env_count,
        gp0_copy_count;
    u32 gp0_opcode_count[256];
    // Stray command words from guest data that the GPU ignores (GP0 F0-FE and 1F, unknown
    // GP1 commands).
    u64 gp0_stray_count, gp1_stray_count;

    // Perspective texturing.
    u32 texture_correction_enabled;
    u64 texcorr[5];  // calls, hits, disabled, no source, misses

    // Shaded-quad capture.
    u32 sq_cap_armed, sq_cap_count;
    ShadedQuadCapture sq_cap_buf[kShadedQuadCaptureEntries];

    // Transfer histories.
    A0HistoryEntry a0_history[kA0HistoryEntries];
    i32 a0_history_count, a0_capture_slot;
    C0HistoryEntry c0_history_fwd[kC0HistoryEntries];
    i32 c0_history_count_fwd, c0_capture_slot_fwd;
    // The GP0 history ring is gpu_diag.cpp's, outside the record.
};

extern GpuState g_gpu;
// The record as the process starts with it (nothing counted, rank and capture slots -1).
GpuState gpu_power_on_state();

// ---- Command processor --------------------------------------------------------------
// Start-up: reset with VRAM cleared. Called once before any other GPU function.
void gpu_init();
// Reset of the command, drawing and display state; GP1 00 keeps VRAM (clear_vram 0).
void gpu_reset_state(int clear_vram);
u16* gpu_get_vram();

// A guest store of `word` to the GP0 port (the GPU's device row): its source is the port,
// but for the BIOS's GP0 copy loop (the store pc the CPU context names), whose word comes
// from the packet at a0 - 4.
void gpu_write_gp0_port(u32 port, u32 word);
// The copy loop's store pc, as the run layer's start-up tells it (gpu_bios_addresses.cpp,
// apart so that telling it links no more of the GPU; none until then: no store pc is odd).
extern u32 g_gpu_bios_gp0_copy_loop_pc;
void gpu_set_bios_gp0_copy_loop_pc(u32 pc);
// The GP0 port (block DMA and the linked-list walker, each after gpu_set_gp0_source).
void gpu_write_gp0(u32 word);
// Guest address the next GP0 word was read from (-1: none).
void gpu_set_gp0_source(i32 address);
// `count` words read from RAM one after another from `address` up, each as if set as the
// source and written alone: what the block DMA and the linked-list walker hand over at once.
void gpu_write_gp0_words(u32 address, const u32* words, u32 count);
// A span that is one whole command, taken at the port's wait for a command, is collected at
// once and run; 0 takes its words through the general collection: the same either way. The
// count is of spans taken so.
extern i32 g_gp0_whole_command_spans_enabled;
extern u64 g_gp0_whole_command_spans;
// Every node of a linked-list transfer; an empty one advances the ordering-table rank.
void gpu_set_gp0_linked_list_node(u32 node, u32 count);
// 1 while what the GPU makes of a list's words rests on lookups into what the CPU has done
// since they were written (widescreen shaping, precise vertices): the machine's list walker
// then hands them over at its own steps' pace.
int gpu_list_words_read_host_state();
// Words of a GP0 command: -1 for polylines, 0 for the rejected opcodes F0-FE.
int gp0_command_word_count(u8 opcode);

// ---- Display control and vertical blank ---------------------------------------------
void gpu_write_gp1(u32 word);
u32 gpu_read_gpustat();

// ---- Vertical-blank counters for the diagnostics ----
// Vertical blanks raised by GPUSTAT polling (the polling switch), and the smallest and
// largest vertical drawing offset GP0 E5 set during the previous frame with how many such
// commands it had (0, 0 and 0 for a frame without one).
extern u64 g_pollhack_vblank_count;
extern i32 g_doff_min_last, g_doff_max_last;
extern u32 g_doff_cnt_last;
u32 gpu_read_gpuread();
// How many more reads of GP0 (kGpuGp0) or GP1 (kGpuGp1) would read what the last one read and
// change nothing but the status poll count, until the next vertical blank or port write.
u64 gpu_read_repeats(u32 port);
// What n such reads leave (the status poll count n on).
void gpu_reads_repeated(u32 port, u64 n);

// Once per guest frame (the interrupt controller's vertical-blank event): the GPU's own
// part of it (its field, its per-frame counts). The line is the controller's to raise; who
// else hears the blank is in runtime/core/vblank_listeners.h.
void gpu_vblank_tick();

void gpu_get_display_info(GpuDisplayInfo* out);

int gpu_display_is_depth24();
int gpu_depth24_rgb_limit(int x, int count);
void gpu_depth24_upload_span_reset();
int gpu_depth24_present_hold_tick();
void gpu_depth24_on_savestate_loaded();
// One 24-bit display row as ARGB8888.
void gpu_depth24_present_row(const GpuDisplayInfo* info, int row, u32* out, int count);

void gpu_display_pixel_rgb(const GpuDisplayInfo* info, int x, int y, u8* r, u8* g, u8* b);
u32 gpu_display_pixel_argb(const GpuDisplayInfo* info, int x, int y);
// 0 raw, 1 CRT, 2 composite, 3 Trinitron (others become 0).
void gpu_set_screen_kind(u32 kind);

void split_trace_note_draw_area();
int gpu_last_frame_vertical_split_screen();
void gpu_vertical_split_debug(int* flag, int* left_age, int* right_age);

// ---- Perspective texturing and PGXP -------------------------------------------------
void gpu_texture_correction_set(int on);
int gpu_texture_correction_enabled();
void gpu_pgxp_rederive_enable();

// ---- Snapshot (section 7; VRAM is section 8) ----------------------------------------
class SnapshotCodec;
inline constexpr u32 kGpuSnapshotBytes = 288;
bool gpu_snapshot_section(SnapshotCodec& io);
u32 gpu_snapshot_bytes();
int gpu_snapshot_write(void* out);
int gpu_snapshot_read(const void* in, u32 size);
u32 gpu_cosim_snapshot_bytes();
int gpu_cosim_snapshot_write(void* out);
void gpu_cosim_dump(char* buf, u32 size);

// ---- Diagnostic read-outs -----------------------------------------------------------
int gpu_get_a0_count();
int gpu_get_a0_history(int i, u32* x, u32* y, u32* w, u32* h, u32* word0, u32* word1,
                       u32* data_count);
int gpu_get_a0_extra(int i, u32* func, u32* sp, u32* ra, u32* s1, u32* stack_words);
int gpu_get_a0_src(int i, u32* s2, u32* a0, u32* a1, u32* frame);
int gpu_get_c0_count();
int gpu_get_c0_history(int i, u32* x, u32* y, u32* w, u32* h, u32* func, u32* sp, u32* s1,
                       u32* word0, u32* word1, u32* count);
u32 gpu_get_opcode_count(u8 opcode);
// The GP0 command record and the widescreen census are taken only while a diagnostic that
// reads them is on (the debug server, while it runs). Off at start, as the program runs with
// no such reader: a command then costs no record and neither ring is touched.
void gpu_diag_set_recording(bool on);
bool gpu_diag_recording();
u64 gpu_gp0_ring_total();
u32 gpu_gp0_ring_capacity();
int gpu_gp0_ring_max_words();
int gpu_gp0_ring_dump_frame(u32 frame, Gp0RingRecord* out, int max);
void gpu_gp0_ring_frame_span(u32* first, u32* last);
u64 gpu_get_gp0_count();
void gpu_get_gp0_stats(u64* nop, u64* fill, u64* draw, u64* env, u64* copy);
void gpu_get_draw_area(GpuDrawArea* out);
void gpu_get_crtc_debug(u32* x1, u32* x2, u32* y1, u32* y2, u32* hres1, u32* hres2);
u16 gpu_vram_peek(u32 x, u32 y);
u16* gpu_get_vram_ptr();
u32 gpu_get_vram_bytes();
int gpu_texture_correction_hits();
void gpu_texture_correction_stats(u64* calls, u64* hits, u64* disabled, u64* no_source,
                                  u64* misses);
void gpu_arm_shaded_quad_capture();
int gpu_get_shaded_quad_capture(const ShadedQuadCapture** out);
