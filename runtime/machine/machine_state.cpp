// State that the run layer and the guest-code layer set and the machine's lower layer (the
// bus, the clock, the code pages) reads. It lives here, below them all, so the lower layer
// names none of its writers.
#include "runtime/machine/machine_state.h"

#include "runtime/machine/cpu_state.h"

// ---- The BIOS backend's image and kernel bodies (the code pages compare against them) ----
PsxBiosImage psx_bios_image = {};
const PsxKernelBody* psx_bios_kernel_bodies = nullptr;
u32 psx_bios_kernel_body_count = 0;

// ---- The dispatch loop's last table key and its call bail ----
u32 g_debug_current_func_addr = 0;
i32 g_psx_call_bail = 0;

// ---- The VSync-query accelerator's configured routine entry (0: none), which the game
// dispatch glue compares before it offers an entry to the accelerator ----
u32 g_vsync_query_hle_func = 0;

// (The interrupt check's hot state is in irq_check_state.cpp.)

// ---- Guest code: the slicing switch, the running native library's cycle flush, call
// units nested ----
i32 g_psx_precise_slice = 0;
void (*g_overlay_flush_pending_cycles)() = nullptr;
i32 g_call_unit_depth = 0;
// The RAM-code dispatcher's state the interrupt check reads: where interpreted execution
// resumes after the check it is about to make and the kind of that call site, whether a
// RAM-code dispatch or precise slice is in progress, translated calls nested inside the
// interpreter.
u32 g_dirty_safe_resume_pc = 0;
i32 g_cosim_dirty_pump_site = 0;
i32 g_dirty_interp_active = 0;
i32 g_mixed_depth = 0;
// The phase profiler's word (1 interpreting, 2 native, 3 translated): the guest-code layer
// sets it, the GPU and the interrupt check read it.
i32 g_exec_phase = 0;
