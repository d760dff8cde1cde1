// The interrupt check's and the scheduler's calls into the overlay loader around long jumps
// and guest-thread switches (see overlay_core_hooks.cpp).
#include "runtime/core/machine_services.h"
#include "runtime/guest_code/overlay_loader_internal.h"

using overlay_detail::g_overlay_core_hooks;

void overlay_loader_shadow_escape_fixup(u64 epoch, u32)
{
    if (g_overlay_core_hooks != nullptr)
        g_overlay_core_hooks->escape_fixup(epoch);
}

int overlay_loader_shadow_native_thread_switch_bail()
{
    return g_overlay_core_hooks != nullptr ? g_overlay_core_hooks->thread_switch_bail() : 0;
}

void overlay_loader_shadow_scheduler_escape_fixup()
{
    if (g_overlay_core_hooks != nullptr)
        g_overlay_core_hooks->scheduler_escape_fixup();
}
