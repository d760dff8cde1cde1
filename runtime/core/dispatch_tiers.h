// The dispatch loop's tiers that live above it, in the guest-code library: the RAM-code
// dispatcher, its first tier for standing game text, and the interpreter of BIOS code no
// translated routine covers. The loop owns the record and asks it; guest_code_install_hooks
// fills it at start-up. Until then every tier declines (0), and the loop treats such code as
// unresolved.
#pragma once

#include "runtime/platform/psx_types.h"

struct CPUState;

struct PsxDispatchTiers {
    // The RAM-code dispatcher: runs what lives at pc (0: ran nothing).
    int (*dirty_ram_dispatch)(CPUState* ctx, u32 pc, u32 return_pc);
    // The same dispatcher's first tier, for game text: runs the static translation when its
    // bytes are unchanged, with the dispatcher's whole bookkeeping (1); else does nothing
    // that shows (0), and the dispatcher is asked in full. After a run it may take the
    // loop's steps for the next pcs itself (dispatch_steps.h), as the loop would.
    int (*game_text_dispatch)(CPUState* ctx, u32 pc, u32 return_pc);
    // BIOS code of the image that no translated routine covers (the ROM, the kernel's RAM
    // copy, the intro shell's RAM while it holds the image's bytes), asked where the BIOS
    // table has no row: runs it interpreted (1), or declines (0).
    int (*bios_code_dispatch)(CPUState* ctx, u32 pc, u32 return_pc);
};

extern PsxDispatchTiers g_dispatch_tiers;
