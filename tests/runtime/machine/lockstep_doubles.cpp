// The bus's lockstep calls, recorded, for the bus and clock tests, which link the machine
// without its lockstep unit (the rigs that link the guest-code layer take the real one).
#include "runtime/machine/lockstep.h"
#include "tests/runtime/machine/doubles.h"

u32 ls_read_hook(u32 a, u32 s, u32 v)
{
    doubles::calls.push_back(doubles::Call{"ls_read_hook", a, s, v, 0});
    return g_ls_mode == 2 ? doubles::ls_replay_value : v;
}
void ls_write_hook(u32 a, u32 s, u32 v) { doubles::calls.push_back(doubles::Call{"ls_write_hook", a, s, v, 0}); }
