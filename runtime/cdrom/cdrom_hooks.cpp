/*
 * Constant-initialises the hook table with inert functions, so a call through it works before an
 * owner has filled an entry.
 */
#include "runtime/cdrom/cdrom_hooks.h"

namespace {

constexpr CdromHooks s_none = {
    .event_ring_record = [](u16, u8) -> int { return 1; },
    .command_log_enabled = []() -> int { return 0; },
    .command_log_tick = []() -> u32 { return 0; },
};

} // namespace

constinit CdromHooks g_cdrom_hooks = s_none;

CdromHooks cdrom_hooks_none()
{
    return s_none;
}
