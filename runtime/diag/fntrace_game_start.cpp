// The game-start mark: the moment boot ends and the game proper runs, decided once per
// game range at the first dispatch of the game's entry or of unchanged translated text.
#include "runtime/core/code_pages.h"
#include "runtime/core/memory.h"
#include "runtime/diag/diag_hooks.h"
#include "runtime/diag/fntrace.h"
#include "runtime/diag/fntrace_internal.h"
#include "runtime/guest_code/game_dispatch.h"

int g_fntrace_game_started = 0;
unsigned g_fntrace_game_entry_phys = 0;

namespace {

bool game_start_due(u32 pc)
{
    if ((pc & 0x1FFFFFFF) == g_fntrace_game_entry_phys)
        return true;
    return psx_game_address_in_text(pc) && dirty_ram_text_image_registered() && g_diag_hooks.game_text_native_ok &&
           g_diag_hooks.game_text_native_ok(pc);
}

} // namespace

void fntrace_maybe_mark_game_started(CPUState* ctx, u32 pc)
{
    if (g_fntrace_game_started || g_fntrace_game_entry_phys == 0)
        return;
    if (game_start_due(pc))
        fntrace_mark_game_started(ctx);
}

void fntrace_mark_game_started(CPUState*)
{
    if (g_fntrace_game_started)
        return;
    g_fntrace_game_started = 1;
    dirty_ram_clear_image_baseline();
    memory_clear_low_boot_scratch();
    if (g_diag_hooks.on_game_started)
        g_diag_hooks.on_game_started();
    // (A boot-state snapshot would be taken here; nothing in this program requests one.)
}

void fntrace_set_game_range(u32 entry, u64)
{
    g_fntrace_game_started = 0;
    g_fntrace_game_entry_phys = entry & 0x1FFFFFFF;
}
