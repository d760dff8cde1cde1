/*
 * Gives save-state code its default frontend hooks, its test of resume addresses and a millisecond
 * clock that tests can replace.
 */
#include <chrono>

#include "runtime/core/traps.h"
#include "runtime/state/state_services.h"

namespace {

// Each hook has a harmless body, so callers need no null checks.
constexpr StateFrontendHooks s_frontend_none = {
    .psx_frontend_on_savestate_notify = [](int, int, int) -> void {},
    .psx_frontend_on_savestate_loaded = []() -> void {},
    .psx_frontend_on_rb_snap_loaded = []() -> void {},
    .machine_shared = []() -> int { return 0; },
    .shared_run_host = []() -> int { return 0; },
};

} // namespace

constinit StateFrontendHooks g_state_frontend = s_frontend_none;

StateFrontendHooks state_frontend_none()
{
    return s_frontend_none;
}

bool state_resume_pc_valid(uint32_t pc)
{
    // Misaligned addresses and exception vectors cannot be resumed at.
    return pc != 0 && (pc & 3) == 0 && psx_is_dispatchable(pc) && pc != 0x80000000 && pc != 0x80000080 &&
           pc != 0xBFC00180;
}

namespace {
uint32_t (*s_test_clock)() = nullptr;
}

void state_set_clock_for_tests(uint32_t (*clock)())
{
    s_test_clock = clock;
}

uint32_t state_now_ms()
{
    if (s_test_clock)
        return s_test_clock();
    using namespace std::chrono;
    // Wraps after about 49.7 days; compare times by unsigned subtraction.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
