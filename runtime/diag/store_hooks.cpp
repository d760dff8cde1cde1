/*
 * Keeps one combined flag; refresh it after arming or disarming either.
 */
#include "runtime/diag/trace_rings_internal.h"

i32 g_ram_store_hooks_active = 0;

void trace_rings::refresh_store_hooks()
{
    g_ram_store_hooks_active = (g_parity.armed || g_card_watch.armed) ? 1 : 0;
}
