// Stand-ins for the parts of this folder that are not built yet. Each definition is weak,
// so the real one replaces it once its module lands; a group is deleted here then.
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/game_dispatch.h"

#define PSX_STAND_IN __attribute__((weak))

// ---- RAM-code dispatcher: only its first tier, the game's static translation while its
// bytes are unchanged. No native overlays and no interpreter yet: any other RAM code is
// left to the unresolved-dispatch trap. ----
PSX_STAND_IN int dirty_ram_dispatch(CPUState* ctx, u32 pc, u32 /*stop_pc*/)
{
    return psx_dispatch_game_compiled(ctx, pc);
}
