// The active BIOS backend and the dispatch loop: the image descriptor and kernel-body
// table that code-page bookkeeping verifies against, the dispatch state the bus, the idle
// skipper and the exception delivery read, and the loop's way in.
#pragma once

#include "runtime/core/psx_types.h"

struct PsxBiosImage {
    u32 kbless_ram_lo;      // first RAM address of the kernel copy
    u32 kbless_ram_hi;      // end (exclusive) of the kernel copy in RAM
    u32 kbless_rom_off;     // ROM offset the kernel copy comes from
    u32 shell_entry_phys;
    u32 deliver_event_ret;
    u32 size;
    u32 crc32;
    u32 image_wordsum;
    const char* sha256;
    const char* image_id;
    i32 bundled;
};

// One record per kernel entry of the dispatch table, sorted by entry.
struct PsxKernelBody {
    u32 entry;       // RAM address of the entry
    u32 body_start;  // first RAM address of the translated body containing it
    u32 body_end;    // end (exclusive) of that body
};

extern PsxBiosImage psx_bios_image;  // copy of the active image descriptor
extern const PsxKernelBody* psx_bios_kernel_bodies;
extern u32 psx_bios_kernel_body_count;

extern u32 g_debug_current_func_addr;  // last key dispatched from the table
extern i32 g_psx_call_bail;            // a nested guest call must unwind
extern i32 g_psx_dispatch_depth;       // nesting of the dispatch loop (0 = outermost)

struct CPUState;
// Runs guest code from pc until it leaves without a successor (the dispatch loop; nothing
// while no backend is active). The interrupt check runs exception handlers through it.
void psx_dispatch(CPUState* ctx, u32 pc);
