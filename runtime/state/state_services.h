// What machine state calls in the frontend: the post-load handling and notifications, and
// whether this peer hosts a netplay session. Machine state names no frontend code: the
// frontend fills this record at start-up. Until then (and in programs without the
// frontend) each entry gives the inert answer: nothing to reset, no session.
#pragma once

#include <cstdint>

struct StateFrontendHooks {
    void (*psx_frontend_on_savestate_notify)(int is_load, int slot, int ok);
    void (*psx_frontend_on_savestate_loaded)();
    void (*psx_frontend_on_rb_snap_loaded)();
    int (*psx_netplay_is_host)();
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
