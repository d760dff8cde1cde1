// The kit's transfers into other parts of the machine: a game function's fall-through into
// the next one (the game's dispatch table) and the SYSCALL instruction (the scheduler).
#include "runtime/kit/translated_kit.h"

#include "runtime/core/irq_check.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/guest_code/game_dispatch.h"

// After the block end's check at next: the next function runs directly while its bytes are
// unchanged.
void psx_kit_kept_carry_drop();

void psx_kit_fall_through(CPUState* ctx, u32 next)
{
    psx_kit_kept_carry_drop();
    if (!psx_game_fall_through(ctx, next))
        ctx->pc = next;
    psx_cyc_bb_defer_end();
}

// The pc slot names the SYSCALL instruction while the call is made.
bool psx_kit_syscall(CPUState* ctx, u32 pc)
{
    psx_cyc_step(ctx, 0);
    ctx->pc = pc;
    return psx_syscall(ctx) != 0;
}

