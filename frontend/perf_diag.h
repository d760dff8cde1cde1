// Developer diagnostics of the host frame: the periodic runtime cadence line and the bench
// window (PSX_RUNTIME_PERF_DIAG, PSX_RUNTIME_PERF_DIAG_MS, PSX_BENCH_WINDOW), the guest
// thread's stack-depth profile, the load-transition ring, and the post-load probe that
// traces the first 300 vertical blanks after a savestate load (PSX_POST_LOAD_PROBE). Off
// unless a switch asks, except the rings and the stack profile, which are always kept.
// Writers run on the guest thread; readers copy whole entries within the ring's depth.
#pragma once

#include <cstddef>
#include <cstdint>

struct CPUState;

// The runtime's counters at one moment.
struct RuntimeSnapshot {
    uint64_t now, frames;
    uint64_t guest_work, pacer, autocapture, provider_poll;  // counter ticks
    uint64_t dirty_insns, dirty_dispatches;
    uint32_t loads, invalidations, unregistered, revalidations;
    uint64_t native_calls, interp_calls, stale;
    uint32_t hot_native_addr;
    uint64_t hot_native_count;
    uint64_t shadow, divergences;
    uint32_t first_div;
    uint32_t capture_triggers;
    uint64_t last_dispatch_delta;
    int32_t capture_overlays;
};

struct RuntimePerf {
    bool initialised = false;
    bool enabled = false;
    uint32_t interval_ms = 5000;
    uint64_t freq = 1;
    uint64_t last_frame_end = 0;
    uint64_t guest_work = 0, pacer = 0, autocapture = 0, provider_poll = 0;
    bool bench_configured = false, bench_started = false, bench_done = false;
    uint64_t bench_start = 0, bench_end = 0;
    RuntimeSnapshot bench_snap{};
};
extern RuntimePerf g_runtime_perf;

RuntimeSnapshot runtime_perf_snapshot(uint64_t now);
// Start of the host frame: the switches (first frame), the guest-work time, the bench
// window.
void runtime_perf_frame_start();
// Prints the cadence line when the interval has passed.
void runtime_perf_diag_tick();
// End of the host frame.
void runtime_perf_frame_end();
// Which total a timed span adds to.
enum class PerfTotal { pacer, autocapture, provider_poll };
// The performance counter while the diagnostics are on, else 0 (spans then cost nothing).
uint64_t runtime_perf_now();
void runtime_perf_add(PerfTotal total, uint64_t start);

// ---- Stack profile ----
extern uint32_t g_stack_used_now_kb, g_stack_used_max_kb, g_stack_frame_now;
struct StackSample {
    uint32_t frame, kb;
};
extern StackSample g_stack_prof[512];
extern uint64_t g_stack_prof_seq;
// One sample from the caller's frame address.
void stack_profile_sample(const void* locals);
// The profile as JSON; returns what snprintf reports (it may exceed the buffer).
int stack_profile_json(char* buffer, size_t size);

// ---- Load-transition ring (512 entries) ----
struct LoadTransition {
    uint32_t frame;
    uint32_t ticks_ms;
    uint16_t load_run;  // consecutive loading frames, capped at 65535
    uint8_t cd_read;
    uint8_t loading;
    uint8_t accelerated;
};
inline constexpr uint32_t kLoadTransitionEntries = 512;
void load_transition_record(const LoadTransition& entry);
uint64_t load_transition_total();
int load_transition_get(uint64_t seq, LoadTransition* out);

// ---- Post-load probe ----
// The CPU the probe reads its registers from.
void post_load_probe_set_cpu(CPUState* cpu);
// Arms the probe for 300 vertical blanks when PSX_POST_LOAD_PROBE starts with "1";
// otherwise makes sure it is off.
void post_load_probe_arm_from_env();
void post_load_probe_arm();
// Every host frame's end.
void post_load_probe_on_vblank(int turbo, int presented);
// Vertical blanks left (0: off).
int post_load_probe_remaining();

// The switches are read again, the profile, the rings' contents and the probe cleared.
void perf_diag_reset();
