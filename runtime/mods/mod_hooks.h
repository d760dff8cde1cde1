// The mod runtime's hooks into the running machine, all on the guest (main) thread:
// the entry dispatch that applies the plan's executable patches, the state restore that
// applies them again, the disc reads that get the plan's disc patches and overlays, and
// the plugins' activation, vertical-blank and function-entry calls. Each does nothing
// while the runtime is inactive or no plan is in force.
#pragma once

#include <stdint.h>

// mod_runtime_patch_disc_sector: the disc reader's hook.
#include "runtime/disc/mod_disc_patch.h"

struct CPUState;

#ifdef __cplusplus
extern "C" {
#endif

// Fills the machine's hooks that the mod runtime owns (the dispatch, vertical-blank,
// function-entry and disc-sector hooks) and maps the mods' memory areas into the bus; the
// runtime's initialisation calls it.
void mod_runtime_install_hooks(void);
// At every dispatch: at the first dispatch of the game's entry every guard of the plan's
// executable writes is checked against guest RAM and, only when all hold, every write is
// stored; otherwise the plan is refused for this run ("booting unmodified").
void mod_runtime_on_dispatch(uint32_t pc);
// After a state was loaded: the executable writes go in again (their guards pass where
// the restored RAM already holds the plan's bytes). A plan refused at the entry dispatch
// stays refused.
void mod_runtime_on_savestate_loaded(void);
// Once the machine is built: disc reads get the plan's patches from now on.
void mod_runtime_enable_disc_patches(void);
// Each planned plugin's activation (once, after the commit) or vertical-blank callback.
void mod_runtime_activate_plugins(void);
void mod_runtime_on_vblank(void);
// The function-entry plugins registered at the guest address.
void psx_mod_function_entry(struct CPUState* ctx, uint32_t address);

#ifdef __cplusplus
}
#endif
