/*
 * Supplies the global table of function pointers through which debug commands call upward, and the
 * inert record it starts from. Each inert entry clears the outputs it writes, skipping null ones,
 * and otherwise just returns 0, so a caller needs no null test on the entry itself. Resetting
 * copies the whole record back over the global, which drops every entry installed since.
 */
#include "runtime/diag/debug_server/debug_server_hooks.h"

namespace {

constexpr DebugServerHooks s_none = {
    .debug_get_fmv_config = [](int* enabled, u32* total_table, u32* movie_id, u32* no_xa_hold,
                               const char** config_path) -> void {
        if (enabled)
            *enabled = 0;
        if (total_table)
            *total_table = 0;
        if (movie_id)
            *movie_id = 0;
        if (no_xa_hold)
            *no_xa_hold = 0;
        if (config_path)
            *config_path = nullptr;
    },
    .frontend_turbo_switches = [](i32, i32, FrontendTurboReport* out) -> void {
        if (out)
            *out = FrontendTurboReport{};
    },
    .psx_video_set_scanlines = [](int, float) -> int { return 0; },
    .psx_video_get_scanlines = [](float* strength) -> int {
        if (strength)
            *strength = 0;
        return 0;
    },
    .psx_ws_set_native_wide = [](int) -> int { return 0; },
    .psx_ws_get_native_wide = []() -> int { return 0; },
    .present_shot_request = [](const char*) -> int { return 0; },
    .present_shot_seq = []() -> u32 { return 0; },
    .present_shot_ok = []() -> int { return 0; },
    .present_ring_total = []() -> u64 { return 0; },
    .present_ring_get = [](u64, PresentRingEntry*) -> int { return 0; },
    .savestate_request_save = [](int) -> int { return 0; },
    .savestate_request_load = [](int) -> int { return 0; },
    .local_states_barred = []() -> int { return 0; },
};

} // namespace

// constinit makes constant initialisation mandatory, so the inert entries are in place before any
// dynamic initialiser could call or replace one.
constinit DebugServerHooks g_debug_server_hooks = s_none;

DebugServerHooks debug_server_hooks_none()
{
    return s_none;
}

void debug_server_hooks_reset()
{
    g_debug_server_hooks = s_none;
}
