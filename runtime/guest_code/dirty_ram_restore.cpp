// What a state restore does to the interpreter (the clock's resync calls both): the
// pending load is dropped and the interrupt-pump and entry-poll counters start afresh. In
// an object of its own, beside the state, for the same reason as dirty_ram_state.cpp.
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/interp.h"

void dirty_ram_ld_delay_discard()
{
    g_dirty_ram_state.ld_pend_armed = 0;
    g_dirty_ram_state.ld_pend_age = 0;
    g_dirty_ram_state.ld_pend_rt = 0;
    g_dirty_ram_state.ld_pend_val = 0;
}

void dirty_ram_irq_ambient_resync_after_restore()
{
    g_dirty_ram_state.interp_entry_poll = 0;
    g_dirty_ram_state.last_dirty_irq_pump_insns = g_dirty_ram_insns_run;
}
