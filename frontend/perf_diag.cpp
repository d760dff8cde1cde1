/*
 * Collects host-time totals and emulation counters and turns them into text reports: a one-shot
 * benchmark line, a periodic cadence line, a stack-depth history, a ring of load transitions and a
 * per-vblank probe. Frame start reads the environment switches on its first call, and each frame
 * end leaves the stamp from which the next frame start measures guest work. The reports mostly
 * subtract an earlier snapshot from a newer one, so the counters they read can keep running. The
 * performance switch gates only the timing totals, the benchmark and the cadence line; stack
 * samples and load transitions are recorded on every call, and the probe is armed separately. All
 * state lives in plain globals without locking.
 */
#include "frontend/perf_diag.h"

#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/frontend_seams.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/core/load_accel.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/gpu/gpu.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/overlay_capture.h"
#include "runtime/guest_code/overlay_loader.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"
#include "runtime/gpu/gpu_gl_renderer.h"
#include "runtime/sound_host/host_audio_output.h"

// The freq field is filled in by read_switches only when diagnostics are enabled, so tick
// conversions belong behind the enabled test.
RuntimePerf g_runtime_perf;
uint32_t g_stack_used_now_kb = 0, g_stack_used_max_kb = 0, g_stack_frame_now = 0;
// A ring of 512 samples: sample number n lies in slot n % 512, and g_stack_prof_seq counts how
// many were stored since the last reset.
StackSample g_stack_prof[512] = {};
uint64_t g_stack_prof_seq = 0;

namespace {

using ull = unsigned long long;

// Entry number n lies in slot n % kLoadTransitionEntries; the total keeps counting past the
// capacity, which is how readers tell overwritten entries from live ones.
LoadTransition s_load_transitions[kLoadTransitionEntries];
uint64_t s_load_transition_total = 0;

// Needs a nonzero freq, which read_switches ensures once enabled. At 10,000,000 ticks per second,
// 166,830 ticks give 16.683 ms.
double ticks_ms(uint64_t ticks)
{
    return double(ticks) * 1000.0 / double(g_runtime_perf.freq);
}

// A decimal with nothing after it.
bool parse_decimal(const char* text, unsigned long long& out)
{
    // The first character is tested because strtoull would also take leading blanks and a sign,
    // turning "-1" into a huge number. An empty text fails here too.
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    out = std::strtoull(text, &end, 10);
    // The end test refuses trailing text such as "250ms". A number too large for the type still
    // passes, as the largest value strtoull can return.
    return end != text && *end == '\0';
}

void read_switches()
{
    RuntimePerf& p = g_runtime_perf;
    // Set before the enabled test, so that the environment is read once even when diagnostics are
    // off; perf_diag_reset clears it and allows another read.
    p.initialised = true;
    p.enabled = host_env_flag("PSX_RUNTIME_PERF_DIAG");
    if (!p.enabled)
        return;
    p.freq = SDL_GetPerformanceFrequency();
    if (p.freq == 0)
        p.freq = 1;
    // Numbers outside the range are clamped, so "100" becomes 250 ms; text that is not a plain
    // decimal is logged and leaves the default interval.
    if (const char* v = host_env_text("PSX_RUNTIME_PERF_DIAG_MS")) {
        unsigned long long ms = 0;
        if (parse_decimal(v, ms))
            p.interval_ms = uint32_t(std::clamp<unsigned long long>(ms, 250, 600000));
        else
            psx_log_error("ignoring invalid PSX_RUNTIME_PERF_DIAG_MS='%s'", v);
    }
    // Takes "start:end" in frame numbers. "600:1200" is accepted, while "0:10", "5:5" and "1:2:3"
    // are refused, the last because everything after the first colon must be one decimal.
    if (const char* v = host_env_text("PSX_BENCH_WINDOW")) {
        const char* colon = std::strchr(v, ':');
        unsigned long long start = 0, end = 0;
        bool ok = colon != nullptr;
        if (ok) {
            // The first half is copied because it ends at the colon, not at a terminator, and
            // parse_decimal insists on a terminator.
            std::string first(v, size_t(colon - v));
            ok = parse_decimal(first.c_str(), start) && parse_decimal(colon + 1, end) && start >= 1 && end > start;
        }
        if (ok) {
            p.bench_configured = true;
            p.bench_start = start;
            p.bench_end = end;
        } else {
            psx_log_error("ignoring invalid PSX_BENCH_WINDOW='%s' (expected start:end, start >= 1, end > start)", v);
        }
    }
    if (p.bench_configured)
        psx_log_info("runtime perf diagnostics enabled: interval=%u ms, bench=%llu:%llu", p.interval_ms,
                     ull(p.bench_start), ull(p.bench_end));
    else
        psx_log_info("runtime perf diagnostics enabled: interval=%u ms", p.interval_ms);
}

// Snapshot a is the window's start and b its end. Counters are printed as b minus a, whereas the
// last dispatch delta is b's own value.
void print_bench(const RuntimeSnapshot& a, const RuntimeSnapshot& b)
{
    const RuntimePerf& p = g_runtime_perf;
    std::printf("[BENCH] window=%llu:%llu frames=%llu wall_ms=%.3f guest_work_ms=%.3f pacer_ms=%.3f "
                "autocapture_main_ms=%.3f provider_poll_ms=%.3f dirty_insns=+%llu dirty_dispatches=+%llu "
                "overlay_native=+%llu overlay_interp=+%llu overlay_loads=+%u overlay_invalidations=+%u "
                "overlay_unregistered=+%u overlay_stale=+%llu overlay_revalidations=+%u capture_triggers=+%u "
                "capture_overlays=+%d capture_last_dispatch_delta=%llu\n",
                ull(p.bench_start), ull(p.bench_end), ull(b.frames - a.frames), ticks_ms(b.now - a.now),
                ticks_ms(b.guest_work - a.guest_work), ticks_ms(b.pacer - a.pacer),
                ticks_ms(b.autocapture - a.autocapture), ticks_ms(b.provider_poll - a.provider_poll),
                ull(b.dirty_insns - a.dirty_insns), ull(b.dirty_dispatches - a.dirty_dispatches),
                ull(b.native_calls - a.native_calls), ull(b.interp_calls - a.interp_calls), b.loads - a.loads,
                b.invalidations - a.invalidations, b.unregistered - a.unregistered, ull(b.stale - a.stale),
                b.revalidations - a.revalidations, b.capture_triggers - a.capture_triggers,
                b.capture_overlays - a.capture_overlays, ull(b.last_dispatch_delta));
    // Standard output may be block-buffered when redirected; the flush makes the line appear at
    // once.
    std::fflush(stdout);
}

// ---- The cadence line's baseline ----
struct CadenceBase {
    bool taken = false;
    RuntimeSnapshot snap{};
    uint64_t spu_frames = 0;
    uint64_t underruns = 0, overflows = 0;
    GlRuntimeDiag gl{};
    uint64_t load_total_us = 0, load_max_us = 0, load_last_us = 0;
};
// The snapshot that the next cadence line is measured against; it moves forward with each printed
// line.
CadenceBase s_cadence;

// Reads all sources back to back under one time stamp, so that the rates derived from two bases
// share the same elapsed time.
void take_cadence_base(CadenceBase& b, uint64_t now)
{
    b.taken = true;
    b.snap = runtime_perf_snapshot(now);
    b.spu_frames = seam_audio_trace_rendered_frames();
    psx_audio_out_stats(nullptr, nullptr, &b.underruns, &b.overflows, nullptr, nullptr, nullptr);
    gl_renderer_runtime_diag(&b.gl);
    overlay_loader_get_load_timing(&b.load_total_us, &b.load_max_us, &b.load_last_us);
}

// ---- Post-load probe ----
struct ProbeCounters {
    uint64_t chk[6];   // entry, fast SR, fast none, total checks, evaluations, delivered
    uint64_t ci[6];    // unit, suppressed, nothing pending, masked, no delivery, entered
    uint64_t hz_n, hz_cyc;
    uint64_t gp0;
    uint64_t vb_raise, vb_deliver, vb_ack;
    uint64_t dirty_blocks, dirty_insns, dirty_pumps;
    uint64_t stores;
    uint64_t idle_n, idle_cyc;
    uint64_t svc;
    uint64_t cycles;
    // Converted with SDL's frequency directly and not with g_runtime_perf.freq, since the probe
    // can be armed while the runtime accounting is off and freq is then not filled in.
    uint64_t host;  // performance counter
};

// Counts how often each of the first eight distinct values was added; a ninth distinct value is
// dropped. Adding A, B, A gives A twice and B once. Slots from n upward hold no meaningful data
// and must not be read.
struct ValueTable {
    uint32_t value[8];
    uint32_t count[8];
    int n = 0;
    void add(uint32_t v)
    {
        for (int i = 0; i < n; ++i)
            if (value[i] == v) {
                // Saturates at the maximum, so a count cannot wrap round to zero.
                if (count[i] != 0xFFFFFFFFu)
                    ++count[i];
                return;
            }
        if (n < 8) {
            value[n] = v;
            count[n++] = 1;
        }
    }
    void print(const char* name, const char* when) const
    {
        std::fprintf(stderr, "post_load_probe %s (%s):", name, when);
        for (int i = 0; i < n; ++i)
            std::fprintf(stderr, " 0x%08X\u00d7%u", value[i], count[i]);
        std::fprintf(stderr, "\n");
    }
};

// While armed, left counts down and index counts up, together making kProbeBlanks. The base holds
// the counters of the previous vblank, whereas the four totals cover the whole run.
struct Probe {
    int left = 0;
    int index = 0;
    ProbeCounters base{};
    uint64_t swaps = 0, skips = 0, dirty = 0, gp0 = 0;
    bool stalled = false;
    int stall_run = 0;
    ValueTable stall_pcs, live_pcs;
};
Probe s_probe;
// Borrowed, not owned: the CPU state must stay valid while a probe can run. Null is allowed and
// makes the register fields print as zero.
CPUState* s_probe_cpu = nullptr;
constexpr int kProbeBlanks = 300;

// The values are running totals, so callers subtract two readings. The probe takes one when armed
// and one on each vblank.
ProbeCounters read_counters()
{
    ProbeCounters c{};
    psx_interrupt_check_path_diag(&c.chk[0], &c.chk[1], &c.chk[2], &c.chk[3], &c.chk[4], &c.chk[5]);
    overlay_loader_get_ci_skip_diag(&c.ci[0], &c.ci[1], &c.ci[2], &c.ci[3], &c.ci[4], &c.ci[5]);
    psx_vsync_query_hle_horizon_totals(&c.hz_n, &c.hz_cyc);
    c.gp0 = gpu_get_gp0_count();
    c.vb_raise = g_vblank_raise_count;
    c.vb_deliver = g_vblank_deliver_count;
    c.vb_ack = g_vblank_ack_count;
    c.dirty_blocks = g_dirty_ram_blocks_run;
    c.dirty_insns = g_dirty_ram_insns_run;
    c.dirty_pumps = g_dirty_pump_count;
    c.stores = g_guest_store_count;
    c.idle_n = g_idle_skip_count;
    c.idle_cyc = g_idle_skip_cycles;
    c.svc = g_plp_svc_calls;
    c.cycles = psx_get_cycle_count();
    c.host = SDL_GetPerformanceCounter();
    return c;
}

uint32_t ram_word(uint32_t address)
{
    // Drops the segment bits, so 0x80010000 and 0xA0010000 both lead to offset 0x00010000.
    const uint32_t phys = address & 0x1FFFFFFF;
    // The whole word must lie within the 2 MB of RAM: offset 0x1FFFFC is the last one accepted,
    // and anything beyond reads as 0 instead of running past the buffer.
    if (phys + 4 > 0x200000)
        return 0;
    uint32_t v;
    // Copied bytewise because the address need not be aligned for a host word access.
    std::memcpy(&v, memory_get_ram_ptr() + phys, 4);
    return v;
}

void print_probe_tables(const char* when)
{
    if (s_probe.stall_pcs.n > 0)
        s_probe.stall_pcs.print("stall_pcs", when);
    if (s_probe.live_pcs.n > 0)
        s_probe.live_pcs.print("live_pcs", when);
}

// Handles one vblank: takes the present figures, compares the counters with the previous vblank,
// tracks stalls, prints if the line is due and makes the new reading the base. A vblank without
// any GP0 traffic counts as stalled.
void probe_blank(int turbo, int presented)
{
    Probe& p = s_probe;
    // Both move before anything is printed, so the first vblank is #1 and the last one sees left
    // at 0.
    ++p.index;
    --p.left;
    uint64_t skipped = 0, swapped = 0, marks = 0;
    int forced = 0;
    // These figures are added to the totals as returned, without subtracting a base as is done for
    // the counters.
    gl_renderer_present_probe_take(&skipped, &swapped, &marks, &forced);
    p.swaps += swapped;
    p.skips += skipped;
    p.dirty += marks;
    const ProbeCounters now = read_counters();
    const ProbeCounters& b = p.base;
    const uint64_t gp0_delta = now.gp0 - b.gp0;
    p.gp0 += gp0_delta;

    const CPUState* cpu = s_probe_cpu;
    const uint32_t pc = cpu ? cpu->pc : 0, ra = cpu ? cpu->gpr[31] : 0;
    const uint32_t sr = cpu ? cpu->cop0[kCop0Sr] : 0, cause = cpu ? cpu->cop0[kCop0Cause] : 0;
    const uint32_t gp = cpu ? cpu->gpr[28] : 0;
    const uint32_t tcb = cpu ? psx_sched_current_tcb(const_cast<CPUState*>(cpu)) : 0;
    const uint32_t irq_pc = psx_last_irq_check_pc(), resume = psx_compiled_irq_resume_pc();
    const uint32_t func = g_debug_current_func_addr;
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    const int rect_dirty = gl_renderer_present_rect_dirty(info.display_x, info.display_y, info.width, info.height);
    CdromDebugState cd{};
    cdrom_debug_snapshot(&cd);
    u64 total_checks = 0, cool = 0, entries = 0, reentry = 0;
    u32 dispatches = 0, in_exc = 0;
    psx_get_freeze_diag(&total_checks, &dispatches, &in_exc, &cool, &entries, &reentry);

    const bool stall = gp0_delta == 0;
    // Each stalled vblank adds the last interrupt-check address, or the resume address when that
    // is 0, and the current function to one table, and the live program counter to another.
    // Addresses that repeat show where the guest is waiting.
    if (stall) {
        p.stalled = true;
        ++p.stall_run;
        p.stall_pcs.add(irq_pc != 0 ? irq_pc : resume);
        p.stall_pcs.add(func);
        p.live_pcs.add(pc);
    } else if (p.stalled) {
        // Printed on the first vblank with GP0 traffic after a stall, which is not itself counted:
        // a stall over #3 to #7 ends at #8 after 5 vblanks.
        std::fprintf(stderr,
                     "post_load_probe STALL_END at #%d after %d vblanks (irq_pc=0x%08X resume=0x%08X func=0x%08X "
                     "live=0x%08X ra=0x%08X unit=%d disp=%d)\n",
                     p.index, p.stall_run, irq_pc, resume, func, pc, ra, overlay_loader_call_unit_depth(),
                     g_psx_dispatch_depth);
        print_probe_tables("end");
        // Clearing the run and both tables keeps the addresses of one stall out of the report on
        // the next.
        p.stalled = false;
        p.stall_run = 0;
        p.stall_pcs = ValueTable{};
        p.live_pcs = ValueTable{};
    }
    // Stalled vblanks are all printed; otherwise the first 32, each fifteenth and the last. A full
    // run of 300 without a stall prints 50 lines: 32, then 18 from #45 to #300.
    const bool print = stall || p.index <= 32 || p.index % 15 == 0 || p.left == 0;
    if (print) {
        // Most counters here are changes since the previous vblank, but cyc is the absolute cycle
        // count. From the status register, iec is bit 0 (interrupts enabled) and im2 is bit 10
        // (the mask bit of the hardware interrupt line).
        std::fprintf(
            stderr,
            "post_load_probe #%d: live=0x%08X ra=0x%08X irq_pc=0x%08X resume=0x%08X func=0x%08X store=0x%08X "
            "idle=0x%08X unit=%d disp=%d turbo=%d reached=%d swap=%llu skip=%llu dirty_marks=%llu force=%d "
            "rect_dirty=%d fb=%ux%u@(%u,%u) dis=%d d24=%d gp0=%llu cd(pend=%d cmd=0x%02X dly=%d read=%d rdly=%d "
            "xa=%d wait=%d boost=%d) exc=%d cool=%d istat=0x%X imask=0x%X vb(r=%llu d=%llu a=%llu) tcb=0x%08X "
            "gp9f8=%d gpA48=%d dirty_blks=%llu dins=%llu dpump=%llu stores=%llu sr=0x%08X iec=%d im2=%d "
            "cause=0x%08X cyc=%llu host_ms=%.2f chk(e=%llu fsr=%llu fn=%llu mid=%llu eval=%llu irq=%llu) "
            "ci(unit=%llu supp=%llu none=%llu sr=%llu deliv=%llu enter=%llu) adv(n=%llu sum=%llu max=%u svc=%llu) "
            "idle_skip(n=%llu cyc=%llu) hz(n=%llu cyc=%llu)\n",
            p.index, pc, ra, irq_pc, resume, func, g_debug_last_store_pc, g_idle_skip_last_pc,
            overlay_loader_call_unit_depth(), g_psx_dispatch_depth, turbo, presented, ull(swapped), ull(skipped),
            ull(marks), forced, rect_dirty, unsigned(info.width), unsigned(info.height), unsigned(info.display_x),
            unsigned(info.display_y), info.disabled, info.depth24, ull(gp0_delta), cd.pending_active,
            unsigned(cd.pending_cmd), cd.pending_delay, cd.reading, cd.read_delay, cdrom_xa_stream_active(),
            cdrom_savestate_cd_wait_active(), cdrom_savestate_boost_vblanks_remaining(), int(in_exc), int(cool),
            unsigned(i_stat), unsigned(i_mask), ull(now.vb_raise - b.vb_raise), ull(now.vb_deliver - b.vb_deliver),
            ull(now.vb_ack - b.vb_ack), tcb, int(ram_word(gp + 0x9F8)), int(ram_word(gp + 0xA48)),
            ull(now.dirty_blocks - b.dirty_blocks), ull(now.dirty_insns - b.dirty_insns),
            ull(now.dirty_pumps - b.dirty_pumps), ull(now.stores - b.stores), sr, int(sr & 1), int((sr >> 10) & 1),
            cause, ull(now.cycles), double(now.host - b.host) * 1000.0 / double(SDL_GetPerformanceFrequency()),
            ull(now.chk[0] - b.chk[0]), ull(now.chk[1] - b.chk[1]), ull(now.chk[2] - b.chk[2]),
            ull(now.chk[3] - b.chk[3]), ull(now.chk[4] - b.chk[4]), ull(now.chk[5] - b.chk[5]),
            ull(now.ci[0] - b.ci[0]), ull(now.ci[1] - b.ci[1]), ull(now.ci[2] - b.ci[2]), ull(now.ci[3] - b.ci[3]),
            ull(now.ci[4] - b.ci[4]), ull(now.ci[5] - b.ci[5]), 0ull, 0ull, 0u, ull(now.svc - b.svc),
            ull(now.idle_n - b.idle_n), ull(now.idle_cyc - b.idle_cyc), ull(now.hz_n - b.hz_n),
            ull(now.hz_cyc - b.hz_cyc));
    }
    // The base moves on silent vblanks too; otherwise a printed line would cover several vblanks
    // and the GP0 stall test would no longer describe a single one.
    p.base = now;
    if (p.left == 0) {
        // A stall still open at the end gets no STALL_END line, so its tables are printed here.
        if (p.stalled)
            print_probe_tables("done-still-stalled");
        g_plp_cycle_diag = 0;
        std::fprintf(stderr, "post_load_probe DONE: n=%d swap_tot=%llu skip_tot=%llu dirty_tot=%llu gp0_tot=%llu\n",
                     p.index, ull(p.swaps), ull(p.skips), ull(p.dirty), ull(p.gp0));
    }
}

} // namespace

// ---- Runtime accounting ----

RuntimeSnapshot runtime_perf_snapshot(uint64_t now)
{
    const RuntimePerf& p = g_runtime_perf;
    RuntimeSnapshot s{};
    s.now = now;
    s.frames = s_frame_count;
    s.guest_work = p.guest_work;
    s.pacer = p.pacer;
    s.autocapture = p.autocapture;
    s.provider_poll = p.provider_poll;
    s.dirty_insns = g_dirty_ram_insns_run;
    s.dirty_dispatches = g_dirty_window_dispatches;
    // Local receivers for loader outputs that the snapshot does not keep, except the library
    // count, which becomes loads below.
    int libraries = 0, libraries_again = 0;
    u32 store_pc = 0, write_addr = 0, write_size = 0;
    overlay_loader_get_counters(&libraries, &s.invalidations, &s.unregistered, &s.native_calls, &s.interp_calls,
                                &s.stale, &store_pc, &write_addr, &write_size, &libraries_again, &s.revalidations);
    s.loads = uint32_t(libraries);
    overlay_loader_take_hot_native(&s.hot_native_addr, &s.hot_native_count);
    overlay_loader_get_shadow_summary(&s.shadow, &s.divergences, &s.first_div);
    overlay_autocapture_get_status(nullptr, &s.capture_triggers, &s.last_dispatch_delta);
    s.capture_overlays = overlay_capture_count();
    return s;
}

// Gives the start stamp for runtime_perf_add, and 0 without touching the clock when diagnostics
// are off.
uint64_t runtime_perf_now()
{
    return g_runtime_perf.enabled ? SDL_GetPerformanceCounter() : 0;
}

// The start must be a stamp taken while diagnostics were enabled: a 0 from the disabled state
// would add the entire counter value to the total.
void runtime_perf_add(PerfTotal total, uint64_t start)
{
    RuntimePerf& p = g_runtime_perf;
    if (!p.enabled)
        return;
    const uint64_t d = SDL_GetPerformanceCounter() - start;
    switch (total) {
    case PerfTotal::pacer:
        p.pacer += d;
        break;
    case PerfTotal::autocapture:
        p.autocapture += d;
        break;
    case PerfTotal::provider_poll:
        p.provider_poll += d;
        break;
    }
}

void runtime_perf_frame_start()
{
    RuntimePerf& p = g_runtime_perf;
    if (!p.initialised)
        read_switches();
    if (!p.enabled)
        return;
    const uint64_t now = SDL_GetPerformanceCounter();
    // Before the first frame end there is no stamp, and subtracting 0 would count the whole
    // performance counter as guest work.
    if (p.last_frame_end != 0)
        p.guest_work += now - p.last_frame_end;
    // Runs after the guest time is added, so each snapshot includes the stretch just finished. The
    // frame number must match exactly: with "600:1200" the start is taken at frame 600, the line
    // is printed at 1200 with frames=600, and bench_done prevents a second one.
    if (p.bench_configured && !p.bench_done) {
        if (!p.bench_started && s_frame_count == p.bench_start) {
            p.bench_snap = runtime_perf_snapshot(now);
            p.bench_started = true;
        } else if (p.bench_started && s_frame_count == p.bench_end) {
            print_bench(p.bench_snap, runtime_perf_snapshot(now));
            p.bench_done = true;
        }
    }
}

void runtime_perf_frame_end()
{
    if (g_runtime_perf.enabled)
        g_runtime_perf.last_frame_end = SDL_GetPerformanceCounter();
}

void runtime_perf_diag_tick()
{
    RuntimePerf& p = g_runtime_perf;
    if (!p.enabled)
        return;
    const uint64_t now = SDL_GetPerformanceCounter();
    // The first call only sets the baseline, as there is nothing to subtract from yet.
    if (!s_cadence.taken) {
        take_cadence_base(s_cadence, now);
        return;
    }
    const uint64_t elapsed = now - s_cadence.snap.now;
    // Compares in ticks: an interval of 1000 ms at 10,000,000 ticks per second waits for
    // 10,000,000 ticks.
    if (elapsed < uint64_t(p.interval_ms) * p.freq / 1000)
        return;
    CadenceBase b;
    take_cadence_base(b, now);
    const CadenceBase& a = s_cadence;
    // Rates use the time that really passed, not the configured interval: 121 frames in 2.016 s
    // print as 60.02 Hz.
    const double s = double(elapsed) / double(p.freq);
    double fill = 0.0, corr = 0.0;
    // Buffer fill and correction are momentary readings and are printed as they are, not as
    // differences.
    psx_audio_out_stats(&fill, nullptr, nullptr, nullptr, &corr, nullptr, nullptr);
    auto per_s = [s](double v) { return v / s; };
    auto ms_per_s = [&](uint64_t ticks) { return ticks_ms(ticks) / s; };
    std::printf(
        "durezavor: runtime cadence: guest=%.2f Hz, spu=%.1f Hz, audio_fill=%.1f ms, underruns=+%llu, "
        "overflows=+%llu, corr=%+.5f; GL upload=%.1f calls/s %.1f rect/s %.2f Mpix/s, cpu=%.1f tex=%.1f draw=%.1f "
        "ms/s; work guest=%.1f pacer=%.1f autocapture=%.1f provider_poll=%.1f ms/s, dirty=%.0f insn/s %.0f "
        "dispatch/s; overlay native=+%llu interp=+%llu hot_native=0x%08X/+%llu shadow=+%llu div=+%llu "
        "first_div=0x%08X loads=+%u revalidations=+%u load_wall=%.1f ms max=%.1f last=%.1f ms; capture "
        "triggers=+%u overlays=+%d last_dispatch_delta=%llu\n",
        per_s(double(b.snap.frames - a.snap.frames)), per_s(double(b.spu_frames - a.spu_frames)), fill,
        ull(b.underruns - a.underruns), ull(b.overflows - a.overflows), corr,
        per_s(double(b.gl.upload_flushes - a.gl.upload_flushes)), per_s(double(b.gl.upload_rects - a.gl.upload_rects)),
        per_s(double(b.gl.upload_pixels - a.gl.upload_pixels)) / 1e6, ms_per_s(b.gl.convert_ticks - a.gl.convert_ticks),
        ms_per_s(b.gl.upload_ticks - a.gl.upload_ticks), ms_per_s(b.gl.blit_ticks - a.gl.blit_ticks),
        ms_per_s(b.snap.guest_work - a.snap.guest_work), ms_per_s(b.snap.pacer - a.snap.pacer),
        ms_per_s(b.snap.autocapture - a.snap.autocapture), ms_per_s(b.snap.provider_poll - a.snap.provider_poll),
        per_s(double(b.snap.dirty_insns - a.snap.dirty_insns)),
        per_s(double(b.snap.dirty_dispatches - a.snap.dirty_dispatches)),
        ull(b.snap.native_calls - a.snap.native_calls), ull(b.snap.interp_calls - a.snap.interp_calls),
        b.snap.hot_native_addr, ull(b.snap.hot_native_count), ull(b.snap.shadow - a.snap.shadow),
        ull(b.snap.divergences - a.snap.divergences), b.snap.first_div, b.snap.loads - a.snap.loads,
        b.snap.revalidations - a.snap.revalidations, double(b.load_total_us - a.load_total_us) / 1000.0,
        double(b.load_max_us - a.load_max_us) / 1000.0, double(b.load_last_us - a.load_last_us) / 1000.0,
        b.snap.capture_triggers - a.snap.capture_triggers, b.snap.capture_overlays - a.snap.capture_overlays,
        ull(b.snap.last_dispatch_delta));
    std::fflush(stdout);
    // The reading just printed becomes the next baseline, so consecutive lines cover adjoining
    // periods without gap or overlap.
    s_cadence = b;
}

// ---- Stack profile ----

void stack_profile_sample(const void* locals)
{
    // The stack limits are looked up once, for the first thread that calls. An address from
    // another thread's stack lies outside them and is recorded as 0 KB.
    static uintptr_t base = 0, low = 0;
    static bool known = false;
    if (!known) {
        // Set before the lookup, so a failed one is not retried; base then stays 0 and each sample
        // reads 0 KB.
        known = true;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
                low = uintptr_t(addr);
                // The system reports the lowest address, while the stack grows downward from the
                // top, so depth is measured from low + size.
                base = low + size;
            }
            pthread_attr_destroy(&attr);
        }
    }
    const uintptr_t at = uintptr_t(locals);
    // Whole kilobytes below the top after taking off 255 bytes: a distance of 10,495 bytes gives
    // 10,240 / 1024 = 10. The range test keeps the unsigned subtraction from wrapping.
    uint32_t kb = 0;
    // Frames on a guest fiber's own stack lie outside the thread's: nothing to measure.
    if (base != 0 && at >= low && at < base && base - at > 255)
        kb = uint32_t((base - at - 255) / 1024);
    g_stack_frame_now = uint32_t(s_frame_count);
    g_stack_used_now_kb = kb;
    g_stack_used_max_kb = std::max(g_stack_used_max_kb, kb);
    // The current and maximum figures change on every call, but the ring takes a sample only on
    // frame numbers divisible by 128, so at one call per frame its 512 slots span 65,536 frames.
    if (s_frame_count % 128 == 0) {
        g_stack_prof[g_stack_prof_seq % 512] = StackSample{uint32_t(s_frame_count), kb};
        ++g_stack_prof_seq;
    }
}

int stack_profile_json(char* buffer, size_t size)
{
    char scratch[1];
    // A null buffer or zero size is treated as no room at all, so nothing is written through the
    // pointer.
    if (buffer == nullptr || size == 0) {
        buffer = scratch;
        size = 0;
    }
    const uint32_t count = uint32_t(std::min<uint64_t>(g_stack_prof_seq, 512));
    size_t used = 0;
    int total = 0;
    // Appends while it fits; the return value counts everything, as snprintf would.
    auto put = [&](const char* fmt, auto... args) {
        // snprintf reports the length it wanted, so used can pass size after a cut; room is then 0
        // instead of a wrapped, huge number.
        const size_t room = used < size ? size - used : 0;
        const int n = std::snprintf(room ? buffer + used : nullptr, room, fmt, args...);
        if (n > 0) {
            total += n;
            used += size_t(n);
        }
    };
    put("{\"now\":{\"f\":%u,\"kb\":%u},\"max_kb\":%u,\"stride\":%u,\"count\":%u,\"samples\":[", g_stack_frame_now,
        g_stack_used_now_kb, g_stack_used_max_kb, 128u, count);
    // Starts at the oldest sample still held. After 700 samples count is 512 and first is 188, so
    // the loop reads slots 188 to 511 and then 0 to 187.
    const uint64_t first = g_stack_prof_seq - count;
    for (uint32_t i = 0; i < count; ++i) {
        // Stops with 48 bytes or fewer left. The longest entry takes 33 characters, so one more
        // entry, the closing brackets and the terminator fit whenever the loop goes on.
        if (used >= size || size - used <= 48)
            break;
        const StackSample& sample = g_stack_prof[(first + i) % 512];
        put("%s{\"f\":%u,\"kb\":%u}", i ? "," : "", sample.frame, sample.kb);
    }
    put("]}");
    return total;
}

// ---- Load-transition ring ----

void load_transition_record(const LoadTransition& entry)
{
    // Once the ring is full, this overwrites the oldest entry.
    s_load_transitions[s_load_transition_total % kLoadTransitionEntries] = entry;
    ++s_load_transition_total;
}

uint64_t load_transition_total()
{
    return s_load_transition_total;
}

int load_transition_get(uint64_t seq, LoadTransition* out)
{
    // Refuses entries not yet recorded and those already overwritten, leaving the output
    // untouched. With capacity N and N + 3 records, numbers 0 to 2 are gone and 3 is the oldest
    // available. Testing seq against the total first keeps the subtraction from wrapping.
    if (out == nullptr || seq >= s_load_transition_total || s_load_transition_total - seq > kLoadTransitionEntries)
        return 0;
    *out = s_load_transitions[seq % kLoadTransitionEntries];
    return 1;
}

// ---- Post-load probe ----

void post_load_probe_set_cpu(CPUState* cpu)
{
    s_probe_cpu = cpu;
}

// Also disarms: without the switch, a probe still running is stopped without its closing line.
void post_load_probe_arm_from_env()
{
    if (host_env_flag_starts_with_1("PSX_POST_LOAD_PROBE")) {
        post_load_probe_arm();
        return;
    }
    s_probe.left = 0;
    g_plp_cycle_diag = 0;
}

void post_load_probe_arm()
{
    // Arming during a run drops its totals and tables and starts again from #1.
    s_probe = Probe{};
    s_probe.left = kProbeBlanks;
    g_plp_cycle_diag = 1;
    // Must be zeroed before the base is read; afterwards, the first difference would start from a
    // stale, larger base and wrap.
    g_plp_svc_calls = 0;
    gl_renderer_present_probe_reset();
    // Read last, so that the first vblank's differences cover only what happened after arming.
    s_probe.base = read_counters();
    std::fprintf(stderr,
                 "savestate: post_load_probe armed (300 vblanks; PSX_POST_LOAD_PROBE=1; live_pc/ci/adv diag on)\n");
}

void post_load_probe_on_vblank(int turbo, int presented)
{
    // Does nothing unless armed, so it can be called on every vblank.
    if (s_probe.left > 0)
        probe_blank(turbo, presented);
}

int post_load_probe_remaining()
{
    return s_probe.left;
}

// Clearing the performance record also clears initialised, so the next frame start reads the
// environment again. Old stack samples stay in the array but are hidden by the zero sequence
// number.
void perf_diag_reset()
{
    g_runtime_perf = RuntimePerf{};
    s_cadence = CadenceBase{};
    g_stack_used_now_kb = g_stack_used_max_kb = g_stack_frame_now = 0;
    g_stack_prof_seq = 0;
    s_probe = Probe{};
}
