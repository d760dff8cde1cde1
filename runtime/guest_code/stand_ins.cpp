// Stand-ins for the services the RAM-code dispatcher and the interpreter call in modules
// that are not linked yet. Each definition is weak, so the owner's own definition replaces
// it once its module lands; a group is deleted here then.
#include "runtime/core/cpu_state.h"
#include "runtime/guest_code/guest_code_services.h"

#define PSX_STAND_IN __attribute__((weak))

// ---- The instruction-log freeze watch: not armed ----
PSX_STAND_IN u32 g_insn_freeze_addr = 0xFFFFFFFF;
PSX_STAND_IN u32 g_insn_freeze_count = 0;
PSX_STAND_IN u32 g_insn_freeze_nth = 0;
PSX_STAND_IN i32 g_insn_log_frozen = 0;

// ---- Diagnostics ----
PSX_STAND_IN void debug_server_wait_if_paused() {}

// ---- Mods: for programs that link the dispatcher without the mod runtime (wherever
// runtime/mods is linked, its hook replaces this one) ----
PSX_STAND_IN void psx_mod_function_entry(CPUState*, u32) {}
