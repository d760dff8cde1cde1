#include "tests/runtime/core/dispatch_doubles.h"

#include "runtime/machine/cpu_state.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/core/core_hooks.h"

namespace ddoubles {

std::vector<u32> dispatched;
void (*on_dispatch)(CPUState*, size_t, u32) = nullptr;
std::vector<std::pair<u32, u32>> slice_offers;
int slice_take_offer = -1;
u32 slice_resume_pc = 0;
std::vector<Unknown> unknown;
std::vector<std::string> crash_dumps;
std::vector<ThreadEvent> thread_events;

void reset()
{
    dispatched.clear();
    on_dispatch = nullptr;
    slice_offers.clear();
    slice_take_offer = -1;
    slice_resume_pc = 0;
    unknown.clear();
    crash_dumps.clear();
    thread_events.clear();
}

} // namespace ddoubles

using namespace ddoubles;

// The doubles have no linkage: they reach the machine only through its hooks, so a test
// may link the real diagnostics beside them.

static void double_fntrace_record(CPUState* ctx, u32 pc)
{
    if (on_dispatch)
        on_dispatch(ctx, dispatched.size(), pc);
    dispatched.push_back(pc);
    // What the real hook does besides its records (the mod check, the text translation).
    psx_dispatch_entry_without_diagnostics(ctx, pc);
}

static u64 double_crash_trace_dispatch_seq_get()
{
    return dispatched.size();
}

static u32 double_crash_trace_dispatch_ring_get(u32 index)
{
    return dispatched.empty() ? 0 : dispatched[index % dispatched.size()];
}

// The slicer, doubled: a test that wants it fills the machine's slicer hook with it.
int ddoubles::slice_block(CPUState* ctx, u32 block_pc, u32 block_instructions, int)
{
    slice_offers.emplace_back(block_pc, block_instructions);
    if (static_cast<int>(slice_offers.size()) - 1 != slice_take_offer)
        return 0;
    ctx->pc = slice_resume_pc;
    return 1;
}

static void double_psx_unknown_dispatch_record(u32 address, u32 physical, u32 ra, u32 a0, u32 a1)
{
    unknown.push_back(Unknown{address, physical, ra, a0, a1});
}

static void double_psx_crash_trace_dump(const char* reason, const void*)
{
    crash_dumps.emplace_back(reason ? reason : "");
}

static void double_debug_server_log_thread_event(u32 kind, CPUState*, u32 current, u32 target)
{
    thread_events.push_back(ThreadEvent{kind, current, target});
}

// These doubles answer through the machine's hooks, as the owners' functions would.
namespace {
[[maybe_unused]] const bool s_hooks_filled = [] {
    machine_hooks_set_fntrace_record(double_fntrace_record);
    g_core_hooks.debug_server_log_thread_event = double_debug_server_log_thread_event;
    g_core_hooks.psx_unknown_dispatch_record = double_psx_unknown_dispatch_record;
    g_core_hooks.psx_crash_trace_dump = double_psx_crash_trace_dump;
    g_core_hooks.crash_trace_dispatch_seq_get = double_crash_trace_dispatch_seq_get;
    g_core_hooks.crash_trace_dispatch_ring_get = double_crash_trace_dispatch_ring_get;
    return true;
}();
} // namespace
