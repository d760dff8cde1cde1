// BIOS code of the user's image that no translated routine covers: the ROM, the resident
// kernel's RAM copy and the intro shell's RAM while they hold the image's own bytes. The
// dispatch loop asks this tier where the BIOS table has no row; it runs the code in the
// fallback interpreter (interp.h) from those bytes instead of stopping, one run per block
// (a run ends at its first transfer, at a pc with a row, and where the image's bytes end),
// and says once per routine entry where it runs. Where no code can be (outside the image,
// an erased or blank line, bytes that are no longer the image's) it declines, and the
// unresolved-transfer trap takes the address.
#pragma once

#include <vector>

#include "runtime/platform/psx_types.h"

struct CPUState;

// Runs the BIOS code at pc interpreted (1: the pc slot holds the next pc, 0 when the
// code returned), or declines with nothing changed (0). stop_pc is the return address of
// the call being dispatched (0: none).
int bios_code_dispatch(CPUState* ctx, u32 pc, u32 stop_pc);

// The entries this tier has run so far, in the order they were first reached, each with
// the kernel call that led there (0 when none did; vector address times 256 plus the
// function number, as g_psx_last_kernel_call).
struct BiosCodeEntry {
    u32 pc;
    u32 kernel_call;
};
const std::vector<BiosCodeEntry>& bios_code_entries();
// Forgets them (a new machine).
void bios_code_reset();

// Runs made and instructions they ran (monotonic).
extern u64 g_bios_code_runs;
extern u64 g_bios_code_insns;
