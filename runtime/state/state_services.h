// What machine state calls above it: the frontend's post-load handling and notifications,
// and whether the machine is shared with others run in step (and whether this one hosts
// them). Machine state names no code above it: the owners fill this record at start-up.
// Until then (and in programs without them) each entry gives the inert answer: nothing to
// reset, nothing shared.
#pragma once

#include <cstdint>

struct StateFrontendHooks {
    void (*psx_frontend_on_savestate_notify)(int is_load, int slot, int ok);
    void (*psx_frontend_on_savestate_loaded)();
    void (*psx_frontend_on_rb_snap_loaded)();
    // 1 while the machine runs in step with others: its own savestates are refused (the
    // host's synced path takes them), rewind and the self-check are off.
    int (*machine_shared)();
    // 1 when this machine hosts the ones it runs in step with.
    int (*shared_run_host)();
};

extern StateFrontendHooks g_state_frontend;

// The inert record (what every entry answers while the frontend has not filled it).
StateFrontendHooks state_frontend_none();

// Whether a resume PC may be handed to the scheduler: non-zero, word-aligned,
// dispatchable and none of the three addresses a restore must never land on.
bool state_resume_pc_valid(uint32_t pc);
uint32_t state_now_ms();
// For tests: a clock in place of the host's (null: the host's again).
void state_set_clock_for_tests(uint32_t (*clock)());
