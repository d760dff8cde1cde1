#include "tests/runtime/machine/doubles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/core/data_shards.h"
#include "runtime/core/known_addresses.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/machine/timers.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/device_ports.h"
#include "runtime/diag/trace/diag_services.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_device_row.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_device_row.h"
#include "runtime/gpu/mdec.h"
#include "runtime/gpu/mdec_device_row.h"
#include "runtime/sound/spu.h"
#include "runtime/sound/spu_device_row.h"
#include "runtime/sio/sio_hooks.h"

namespace doubles {

std::vector<Call> calls;
EventDevice sio, cdrom, dma, timers, vblank, spu;
u32 read_value = 0;
void (*on_device_read)() = nullptr;
int hold_imask_bit7 = 0;
int game_started = 0;
u32 in_exception = 0;
u32 vblank_can_fire_in = 0xFFFFFFFF;
int cdrom_loading = 0;
i32 netplay_active = 0;
i32 selfcheck_enabled = 0;
u32 ls_replay_value = 0;

namespace {

void record(const char* fn, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0)
{
    calls.push_back(Call{fn, a, b, c, d});
}

// Separates diagnostic and bookkeeping hooks from real device traffic. The rfind call with
// position 0 is a prefix test: debug_server_trace_mmio_read matches, cdrom_read does not. A new
// hook that is called alongside accesses must be named here, or device_calls will count it as a
// device access.
bool is_access_hook(const std::string& fn)
{
    return fn.rfind("debug_server_trace", 0) == 0 || fn == "psx_irq_refresh_cause_ip2" ||
           fn == "parity_trace_note_write" || fn == "card_data_writes_check";
}

// Left alone by reset, so failures add up over the whole life of the process.
int s_fresh_failures = 0;

} // namespace

std::vector<Call> calls_of(const std::string& fn)
{
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.fn == fn)
            out.push_back(c);
    return out;
}

size_t count(const std::string& fn)
{
    return calls_of(fn).size();
}

// The log without the access hooks, in the original order. If one read logged both cdrom_read and
// debug_server_trace_mmio_read, only the first is returned.
std::vector<Call> device_calls()
{
    std::vector<Call> out;
    for (const Call& c : calls)
        if (!is_access_hook(c.fn))
            out.push_back(c);
    return out;
}

// Cycles until the front event. A fixed_to_next of 0 or more overrides the queue, even when an
// event is already due. With time 100, a front of 130 gives 30 and a front of 90 gives 0.
u32 EventDevice::to_next() const
{
    if (fixed_to_next >= 0)
        return static_cast<u32>(fixed_to_next);
    if (pending.empty())
        return 0xFFFFFFFF;
    u64 next = pending.front();
    if (next <= time)
        return 0;
    u64 d = next - time;
    // A distant event is capped one below 0xFFFFFFFF, because that value is the answer for an
    // empty queue. Without the cap, a distance beyond 32 bits would also be cut to a wrong,
    // shorter one.
    return d > 0xFFFFFFFE ? 0xFFFFFFFE : static_cast<u32>(d);
}

// Only the front is examined, so pending has to be in ascending order: a later entry that is
// already due waits behind a front that is not. While hold is set nothing is removed, and to_next
// keeps returning 0 for a due event unless fixed_to_next overrides it.
void EventDevice::fire_due()
{
    while (!hold && !pending.empty() && pending.front() <= time) {
        // Logs the time at which the event was delivered, not when it was due. Starting at time 0
        // with events at 10 and 20, a single advance of 25 logs 25 twice, while steps of 10 and 10
        // log 10 and 20.
        fired_at.push_back(time);
        pending.pop_front();
    }
}

// Time moves before events fire, so an event due exactly at the end of the step is delivered in
// it. The callback comes last and sees the new time, the logged step and the shortened queue.
void EventDevice::advance(u32 k)
{
    time += k;
    steps.push_back(k);
    fire_due();
    if (on_advance)
        on_advance();
}

void reset()
{
    calls.clear();
    // Assigning a fresh object also drops the queue, the histories, the hold flag and the
    // callback, so no callback from an earlier test can run in a later one.
    for (EventDevice* d : {&sio, &cdrom, &dma, &timers, &vblank, &spu})
        *d = EventDevice{};
    read_value = 0;
    on_device_read = nullptr;
    hold_imask_bit7 = 0;
    game_started = 0;
    in_exception = 0;
    vblank_can_fire_in = 0xFFFFFFFF;
    cdrom_loading = 0;
    netplay_active = 0;
    selfcheck_enabled = 0;
    ls_replay_value = 0;
}

} // namespace doubles

int fresh_process_failures()
{
    return doubles::s_fresh_failures == 0 ? 0 : 1;
}

// Does not return: the process ends with status 0 if every fresh_check held, otherwise 1.
// std::exit skips the destructors of the caller's local objects, so nothing after this call may be
// relied on for cleanup.
void run_in_fresh_process(const std::function<void()>& body)
{
    body();
    std::exit(fresh_process_failures());
}

// A failed check is counted and printed, but the body carries on, so one run can report several
// failures.
void fresh_check(bool ok, const std::string& what)
{
    if (ok)
        return;
    ++doubles::s_fresh_failures;
    std::fprintf(stderr, "fresh-process check failed: %s\n", what.c_str());
}

// The two checks come first because the assignments further down overwrite the state they compare.
// They do not stop the set-up when they fail, so the test still starts from a reset machine.
void CoreTest::SetUp()
{
    // Whatever ran before (the test before this one, or a machine run it made) kept the
    // plain-access watch word as its flags stand: a writer that skipped it shows here.
    EXPECT_EQ(g_psx_plain_access_watch, psx_plain_access_watch_of_flags())
        << "the plain-access watch word was left apart from its flags";
    EXPECT_EQ(g_psx_bios_hle_core_quiet_hook, psx_bios_hle_core_quiet_hook_of_quiet())
        << "the interception's quiet answer was set without its word";
    doubles::fill_records();
    doubles::reset();
    std::memset(&g_psx_memory, 0, sizeof g_psx_memory);
    g_psx_bus = PsxBusRegisters{};
    g_mmio_access_count = 0;
    g_guest_store_count = 0;
    g_vblank_ack_count = 0;
    dirty_ram_reset_for_boot();
    psx_kernel_bless_reset_for_boot();
    psx_bios_image = PsxBiosImage{};
    psx_bios_kernel_bodies = nullptr;
    psx_bios_kernel_body_count = 0;
    g_text_image_lo = 0x10000;
    g_overlay_region_floor = 0x98000;
    psx_set_event_step_conservative(0);
    psx_set_idle_skip_enabled(0);
    g_idle_note_suppress = 0;
    g_idle_skip_cycles = 0;
    g_idle_skip_count = 0;
    g_idle_skip_last_pc = 0;
    g_idle_skip_last_quantum = 0;
    psx_set_ls_replay_active(0);
    psx_cycle_replay_end();
    psx_cycles_reset_for_boot();
    psx_cycles_resync_after_restore(nullptr);
    psx_icache_shadow_abort();
    g_psx_load_delay = 1;
    psx_plain_access_watch_recompute();
    psx_icache_reset();
    g_psx_icache_active = 1;
    g_ls_mode = 0;
    psx_set_ls_replay_active(0);
    g_ls_suppress_record = 0;
    g_ds_recording = 0;
    g_dma_exec_depth = 0;
    g_dma_cur_ch = -1;
    g_dma_initiator_pc = 0;
    g_ram_read_watch_active = 0;
    g_ram_store_hooks_active = 0;
    psx_set_overlay_flush_pending_cycles(nullptr);
    psx_plain_access_watch_recompute();
    g_psx_precise_slice = 0;
    // Recomputed after the assignments above so that the word agrees with its flags when the test
    // begins. The check at the top of the next SetUp compares the two.
    psx_plain_access_watch_recompute();
    g_psx_call_bail = 0;
    g_debug_last_store_pc = 0;
    g_debug_current_func_addr = 0;
    debug_cpu_ptr = nullptr;
    g_plp_cycle_diag = 0;
    // Cleared a second time, since the reset functions above run with the recording hooks in place
    // and may have logged calls of their own.
    doubles::calls.clear();
}

// ---- The doubles ----

using doubles::record;

namespace {
// The callback runs before read_value is fetched, so it can choose the value for this very read.
// Callers record first, so the callback already finds the current access at the end of the log.
u32 device_read()
{
    if (doubles::on_device_read)
        doubles::on_device_read();
    return doubles::read_value;
}
} // namespace

// The machine and the run layer reach these through the device rows, the ports and the
// records below, so their names stay apart from the devices' own (a rig that links the real
// devices too).
namespace stand_in {

void cdrom_advance(u32 k) { doubles::cdrom.advance(k); }
// The mask is kept for the test to inspect but does not affect the answer. Neither this query nor
// cdrom_advance is logged in calls; their traces are last_mask, steps and fired_at.
u32 cdrom_cycles_to_irq(u32 mask)
{
    doubles::cdrom.last_mask = mask;
    return doubles::cdrom.to_next();
}
u32 cdrom_read(u32 a) { record("cdrom_read", a); return device_read(); }
void cdrom_write(u32 a, u32 v) { record("cdrom_write", a, v); }

u32 spu_read(u32 a) { record("spu_read", a); return device_read(); }
void spu_write(u32 a, u32 v) { record("spu_write", a, v); }

void gpu_set_gp0_source(i32 a) { record("gpu_set_gp0_source", static_cast<u32>(a)); }
void gpu_write_gp0(u32 w) { record("gpu_write_gp0", w); }
void gpu_write_gp0_port(u32 p, u32 w) { record("gpu_write_gp0_port", p, w); }
void gpu_write_gp1(u32 w) { record("gpu_write_gp1", w); }
u32 gpu_read_gpuread() { record("gpu_read_gpuread"); return device_read(); }
u32 gpu_read_gpustat() { record("gpu_read_gpustat"); return device_read(); }
u32 mdec_read(u32 a) { record("mdec_read", a); return device_read(); }
void mdec_write(u32 a, u32 v) { record("mdec_write", a, v); }

// Logs the write and always answers 0.
int card_data_writes_check(u32 a, u32 v, u8 w) { record("card_data_writes_check", a, v, w); return 0; }
void debug_server_trace_mmio_write(u32 a, u32 v, u32 w) { record("debug_server_trace_mmio_write", a, v, w); }
void debug_server_trace_mmio_read(u32 a, u32 v, u32 w) { record("debug_server_trace_mmio_read", a, v, w); }
void debug_server_trace_ram_read_watch(u32 o, u32 v) { record("debug_server_trace_ram_read_watch", o, v); }
void debug_server_trace_write_check(u32 a, u32 o, u32 n, u32 w) { record("debug_server_trace_write_check", a, o, n, w); }
int fntrace_is_game_started() { return doubles::game_started; }
void parity_trace_note_write(u32 a, u32 w, u32 pc) { record("parity_trace_note_write", a, w, pc); }
// The serial port's own diagnostics hooks (for executables that link the real port).
void card_data_writes_arm(u8, u16, u8, u8) {}
void card_read_summary_record(u8, u8, u16, u8, u8, const u8*) {}

i32 deterministic_run() { return doubles::netplay_active; }
i32 psx_selfcheck_enabled() { return doubles::selfcheck_enabled; }

void overlay_loader_note_code_write() { record("overlay_loader_note_code_write"); }
void overlay_loader_active_write_check(u32 a, u32 s) { record("overlay_loader_active_write_check", a, s); }
void overlay_loader_resync_validation_after_restore() { record("overlay_loader_resync_validation_after_restore"); }

void dirty_ram_ld_delay_discard() { record("dirty_ram_ld_delay_discard"); }
void dirty_ram_irq_ambient_resync_after_restore() { record("dirty_ram_irq_ambient_resync_after_restore"); }

} // namespace stand_in

// These doubles answer through the machine's hooks, the device rows and its ports, as the
// owners' functions would (the rows decode the widths as the devices' own do). A rig that
// links the real devices too has them register themselves at start-up, so every test
// fills the records again (CoreTest::SetUp).
void doubles::fill_records()
{
    // The stores the run layer's start-up guards.
    memory_set_guarded_stores(kGuardedStores);
    memory_set_watched_word(kWatchedWordOffset);
    g_machine_hooks.overlay_loader_note_code_write = stand_in::overlay_loader_note_code_write;
    g_machine_hooks.overlay_loader_active_write_check = stand_in::overlay_loader_active_write_check;
    g_machine_hooks.overlay_loader_resync_validation_after_restore = stand_in::overlay_loader_resync_validation_after_restore;
    g_machine_hooks.dirty_ram_ld_delay_discard = stand_in::dirty_ram_ld_delay_discard;
    g_machine_hooks.dirty_ram_irq_ambient_resync_after_restore = stand_in::dirty_ram_irq_ambient_resync_after_restore;
    g_machine_hooks.fntrace_is_game_started = stand_in::fntrace_is_game_started;
    g_machine_hooks.debug_server_trace_mmio_write = stand_in::debug_server_trace_mmio_write;
    g_machine_hooks.debug_server_trace_mmio_read = stand_in::debug_server_trace_mmio_read;
    g_machine_hooks.debug_server_trace_ram_read_watch = stand_in::debug_server_trace_ram_read_watch;
    g_machine_hooks.debug_server_trace_write_check = stand_in::debug_server_trace_write_check;
    g_machine_hooks.parity_trace_note_write = stand_in::parity_trace_note_write;
    g_machine_hooks.card_data_writes_check = stand_in::card_data_writes_check;
    g_sio_hooks.card_data_writes_arm = stand_in::card_data_writes_arm;
    g_sio_hooks.card_read_summary_record = stand_in::card_read_summary_record;
    g_machine_hooks.deterministic_run = stand_in::deterministic_run;
    g_machine_hooks.psx_selfcheck_enabled = stand_in::psx_selfcheck_enabled;

    psx_device_register(cdrom_device_row<stand_in::cdrom_read, stand_in::cdrom_write, stand_in::cdrom_advance, stand_in::cdrom_cycles_to_irq>());
    psx_device_register(gpu_device_row<stand_in::gpu_read_gpuread, stand_in::gpu_read_gpustat, stand_in::gpu_write_gp0_port, stand_in::gpu_write_gp1>());
    psx_device_register(mdec_device_row<stand_in::mdec_read, stand_in::mdec_write>());
    psx_device_register(spu_device_row<stand_in::spu_read, stand_in::spu_write>());
    g_device_ports.gpu_read_gpuread = stand_in::gpu_read_gpuread;
    g_device_ports.gpu_write_gp0 = stand_in::gpu_write_gp0;
    g_device_ports.gpu_set_gp0_source = stand_in::gpu_set_gp0_source;
}

namespace {
// Only the side effect of the initialiser matters: it fills the records during static
// initialisation, for code that runs without CoreTest::SetUp. Initialisation order between source
// files is not fixed, so a real device registering itself may come later, which is why SetUp fills
// them again.
[[maybe_unused]] const bool s_records_filled = [] {
    doubles::fill_records();
    return true;
}();
} // namespace
