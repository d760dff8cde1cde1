// The state of the RAM-code dispatcher and the interpreter that the machine core reads (the
// interrupt check, the event ring). It lives in an object of its own that names nothing
// else, so a machine that links a double of the dispatcher still gets the real state.
#include "runtime/guest_code/dirty_ram_state.h"

#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/guest_code_services.h"
#include "runtime/guest_code/interp.h"

// (g_dirty_safe_resume_pc, g_cosim_dirty_pump_site, g_dirty_interp_active, g_mixed_depth and
// g_exec_phase live in runtime/machine/machine_state.cpp: the interrupt check reads them.)

// The instruction-log freeze watch: the diagnostics arm it (address, occurrence); the
// dispatcher counts the address and raises the frozen flag. Unarmed: no address matches.
u32 g_insn_freeze_addr = 0xFFFFFFFF;
u32 g_insn_freeze_count = 0;
u32 g_insn_freeze_nth = 0;
i32 g_insn_log_frozen = 0;
u32 g_insn_freeze_on_target = 0;
InsnFreezeSnapshot g_insn_freeze_snapshot{};

u64 g_dirty_ram_insns_run = 0;

DirtyRamState g_dirty_ram_state;
