// The code pages' calls into the overlay loader (see overlay_core_hooks.cpp).
#include "runtime/core/machine_services.h"
#include "runtime/guest_code/overlay_loader_internal.h"

using overlay_detail::g_overlay_core_hooks;

// Each of the three calls here reads the hook pointer at the moment of the call, so a table
// installed or taken away later counts at once, and a null pointer makes the call a no-op.
void overlay_loader_note_code_write()
{
    if (g_overlay_core_hooks != nullptr)
        g_overlay_core_hooks->note_code_write();
}

void overlay_loader_active_write_check(u32 address, u32 size)
{
    if (g_overlay_core_hooks != nullptr)
        g_overlay_core_hooks->active_write_check(address, size);
}

void overlay_loader_resync_validation_after_restore()
{
    if (g_overlay_core_hooks != nullptr)
        g_overlay_core_hooks->resync_validation_after_restore();
}
