// What the GPU uses of its neighbours. The lower machine layer, the serial port and the
// renderers are linked with the GPU (their own headers are included here); the widescreen
// engine's per-primitive services are declared below and reached through the GPU's hooks
// (gpu_hooks.h); the mod runtime, the text translation and netplay through the machine's
// hooks (runtime/machine/machine_hooks.h). The GPU tests fill both with recording doubles.
#pragma once

#include "runtime/gpu/ws_state.h"
#include "runtime/machine/psx_types.h"

// psx_irq_raise: the GPUSTAT poll's stand-in vertical blank raises line 0.
#include "runtime/machine/interrupts.h"
// psx_get_in_exception and the clock: what the diagnostic records stamp.
#include "runtime/machine/irq_check_state.h"
#include "runtime/machine/psx_cycles.h"
// psx_read_word, memory_get_ram_ptr, memory_get_scratchpad_ptr: guest memory for the
// diagnostic records (stack scans, census camera words).
#include "runtime/machine/memory.h"
// g_debug_last_store_pc, g_debug_current_func_addr: copied into diagnostic records.
#include "runtime/machine/cpu_state.h"
// debug_cpu_ptr (cpu_state.h above) and event_ring_record_aux, through the machine's
// hooks: the GPU's diagnostic records; s_frame_count: the host frame counter that stamps
// them.
#include "runtime/machine/machine_hooks.h"
// g_exec_phase: the phase profiler's word, set while the GPU runs a command.
#include "runtime/machine/machine_state.h"
// The census ring shared with the widescreen engine.
#include "runtime/platform/diag_ring.h"

// ---- Text translation -----------------------------------------------------------------
// After a CPU-to-VRAM upload: applies the translation table's glyph patches that fall in
// the rectangle.
// (text_xlate_vram_upload is reached through the machine hooks, machine_hooks.h.)

// ---- Widescreen engine ----------------------------------------------------------------
// While widescreen is off every query below answers its inactive value: mode 0, ratio
// 1:1, no offset, no shift, no target, nothing tagged.

// The settings the GPU reads and the bookkeeping it writes for the engine's 4:3 decision
// and background phase are members of g_ws (runtime/gpu/ws_state.h).

// The primitive census: one record per polygon, line and rectangle command.
struct WsCensusRecord {
    u32 frame;
    u32 src_addr;
    i16 cam_x, cam_y;
    i16 x, y;
    i16 xmin, xmax;
    i16 base_x;
    u8 opcode;
    u8 tagged;
};
static_assert(sizeof(WsCensusRecord) == 24);
inline constexpr u32 kWsCensusCapacity = 1u << 21;
// Allocated zero-filled by the GPU on first use; record s in slot s & 0x1FFFFF.
extern LazyDiagRing<WsCensusRecord, kWsCensusCapacity> ws_census;

// The background phase (reset when the frame changes) ends with the frame's first
// Gouraud-shaded polygon, which also stamps g_ws.last_3d_stamp.
void ws_bg_phase_note(u8 opcode);
int gpu_ws_present_native_43();
int psx_ws_prim_is_tagged();
int ws_disp_w();
int ws_disp_x();
int ws_nw_offset();
int ws_nw_hud_shift(int x, int width);
void ws_nw_hud_shift_vertices(i32 xs[3]);
int ws_tagged_anchor(i32* anchor);
void ws_auto_ui_transform_quad(i32 xs[4], i32 ys[4]);
int ws_auto_ui_transform_rect(i32* x, i32 y, i32* w, i32 h);
// Returns the squashed width, or 0 when it applied nothing.
int ws_sprt_fixed_transform(i32* x, i32 y, i32 size);
void ws_nw_backdrop_stretch_quad(i32 xs[4], i32 ys[4]);
int ws_axis_aligned_quad(const i32 xs[4], const i32 ys[4]);
int ws_local_viewport_layout(int* base_x, int* half_w, int* wide_w, int* extra);
int ws_local_viewport_draw_target(i32* out);
int ws_display_viewport_draw_target(i32* out);
void ws_nw_sync_target();
