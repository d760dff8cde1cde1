// What the GPU uses of its neighbours. The lower machine layer, the serial port and the
// renderers are linked with the GPU (their own headers are included here); the widescreen
// engine, which sits above the GPU, through its hooks record (ws_hooks.h); the mod
// runtime and the text translation through the machine's hooks
// (runtime/machine/machine_hooks.h). The GPU tests fill both with recording doubles.
#pragma once

#include "runtime/gpu/ws_state.h"
#include "runtime/platform/psx_types.h"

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
// The settings the GPU reads and the bookkeeping it writes for the engine's 4:3 decision
// and background phase are members of g_ws (runtime/gpu/ws_state.h); what the GPU asks of
// the engine per primitive goes through g_ws_hooks (runtime/gpu/ws_hooks.h).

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
// Allocated zero-filled by the GPU on first use; record s in slot s & 0x1FFFFF (defined in
// ws_state.cpp).
extern LazyDiagRing<WsCensusRecord, kWsCensusCapacity> ws_census;

// The quad's four corners are the corners of an axis-aligned box of nonzero size: the GPU
// draws such a semi-transparent quad as one rectangle, and the engine's HUD rules take it
// for one 2D element (gpu_primitives.cpp).
int ws_axis_aligned_quad(const i32 xs[4], const i32 ys[4]);
