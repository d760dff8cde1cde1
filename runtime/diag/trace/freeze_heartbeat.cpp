/*
 * A detached thread samples the machine's counters about every 100 ms, compares the newest sample
 * with the one 19 earlier, and rewrites psx_freeze_heartbeat.json. When the policy asks for it,
 * the same pass first writes a freeze dump, which may signal the main thread to walk its own
 * stack. Samples go from sample_now through to_sample into a ring that both files print.
 * freeze_heartbeat_start has to run on the main thread, since it records the caller as the thread
 * to walk. The fatal path writes its dump directly, past the policy, and s_dump_in_progress admits
 * one dump at a time.
 */
#include "runtime/diag/trace/freeze_heartbeat.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/timers.h"
#include "runtime/core/traps.h"
#include "runtime/diag/trace/crash_trace.h"
#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/diag/trace/diag_machine.h"
#include "runtime/diag/fatal/diag_text.h"
#include "runtime/diag/fatal/fatal.h"
#include "runtime/diag/trace/native_stack.h"
#include "runtime/sio/sio_inspect.h"

namespace {

constexpr int kClassifyAfter = 20;
// A distance, not a count: comparing with the sample 19 back takes 20 samples, which is
// kClassifyAfter. The two change together, and the ring has to hold at least 20.
constexpr int kWindow = 19;
constexpr int kMaxWalkFrames = 128;
constexpr int kStackSamples = 8;

char s_backend[32] = "psx-runtime";
pthread_t s_main_thread{};
pid_t s_main_tid = 0;
bool s_have_main = false;
bool s_started = false;
std::atomic<int> s_fatal_dumped{0};

HeartbeatSample s_ring[kHeartbeatSamples];
int s_ring_head = 0;
int s_ring_count = 0;
// Samples taken since the last hold ended (or since the start), up to kClassifyAfter.
int s_judgeable = 0;
std::atomic<bool> s_held{false};
uint32_t s_last_wedge_kind = 0;
FreezeDumpPolicy s_policy{};
uint32_t s_dump_sequence = 0;
std::atomic<int> s_dump_in_progress{0};

// The heartbeat text and the dump have separate buffers because a fatal dump can come from another
// thread while the heartbeat is being formatted. The s_dump_ buffers are used only while
// s_dump_in_progress is 1.
char s_hb_text[64 << 10];
char s_hb_cpu[8 << 10];
char s_dump_cpu[8 << 10];
char s_dump_io[64 << 10];

// ---- The main thread's own stack walk, taken in a signal handler on that thread ----
int s_walk_signal = 0;
void* s_walk_frames[kMaxWalkFrames];
std::atomic<int> s_walk_count{0};
std::atomic<uintptr_t> s_walk_pc{0};
std::atomic<int> s_walk_state{0};  // 0 idle, 1 requested, 2 done

// Runs on the main thread as the signal handler. It acts only on an open request, so a signal
// delivered after the asker gave up changes nothing. State 2 is stored last, so whoever sees it
// also sees the finished frames, count and program counter.
void walk_action(int, siginfo_t*, void* context)
{
    if (s_walk_state.load() != 1)
        return;
    const auto* uc = static_cast<const ucontext_t*>(context);
    s_walk_pc.store(uc ? uintptr_t(uc->uc_mcontext.gregs[REG_RIP]) : 0);
    s_walk_count.store(backtrace(s_walk_frames, kMaxWalkFrames));
    s_walk_state.store(2);
}

bool on_main_thread()
{
    return s_have_main && pid_t(syscall(SYS_gettid)) == s_main_tid;
}

// Asks the main thread for its stack; false when it did not answer within 250 ms.
bool sample_main_stack()
{
    // The main thread cannot be asked from itself here: the caller waits for an answer from
    // another thread. Without a recorded main thread or an installed signal there is nobody to ask
    // either.
    if (!s_have_main || on_main_thread() || s_walk_signal == 0)
        return false;
    s_walk_count.store(0);
    s_walk_state.store(1);
    if (pthread_kill(s_main_thread, s_walk_signal) != 0) {
        s_walk_state.store(0);
        return false;
    }
    for (int i = 0; i < 250 && s_walk_state.load() != 2; ++i) {
        timespec ts{0, 1000000};
        nanosleep(&ts, nullptr);
    }
    const bool done = s_walk_state.load() == 2;
    // Back to idle on success and on timeout alike, so that a handler starting after this point
    // ignores the signal.
    s_walk_state.store(0);
    return done;
}

// Makes a symbol fit to stand between JSON quotes without escapes: quotes, backslashes and control
// characters become '_'. Text is cut at 510 characters or at size - 1, whichever is less, and a
// null input gives an empty string. The size must be at least 1 for the terminator.
void sanitize_symbol(const char* in, char* out, size_t size)
{
    size_t n = 0;
    for (; in && *in && n + 1 < size && n < 510; ++in) {
        const unsigned char c = static_cast<unsigned char>(*in);
        out[n++] = (c == '"' || c == '\\' || c < 32) ? '_' : char(c);
    }
    out[n] = '\0';
}

// The frames of the last walk, from the interrupted instruction on (the handler's own
// frames come first and are left out).
void write_walk(DiagFileOut& f)
{
    const int count = s_walk_count.load();
    const uintptr_t pc = s_walk_pc.load();
    // Stays 0 when the interrupted address is not among the frames; the walk is then written
    // whole, the handler's frames included.
    int first = 0;
    for (int i = 0; i < count; ++i)
        if (reinterpret_cast<uintptr_t>(s_walk_frames[i]) == pc) {
            first = i;
            break;
        }
    f.str("[");
    for (int i = first, depth = 0; i < count; ++i, ++depth) {
        const uintptr_t addr = reinterpret_cast<uintptr_t>(s_walk_frames[i]);
        if (addr == 0)
            break;
        if (depth)
            f.str(",");
        f.str("{\"depth\":");
        f.u64(uint64_t(depth));
        f.str(",\"addr\":");
        f.hex64(addr);
        Dl_info info{};
        // A return address points after its call: look it up one byte back, so a call at a
        // function's very end is not taken for the next function.
        const uintptr_t look = depth == 0 ? addr : addr - 1;
        if (dladdr(reinterpret_cast<void*>(look), &info)) {
            if (info.dli_sname) {
                int status = -1;
                char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
                char name[512];
                sanitize_symbol(status == 0 && demangled ? demangled : info.dli_sname, name, sizeof name);
                // __cxa_demangle allocates its result with malloc, so it is released here; on
                // failure it is null, which free accepts, and the raw name was used instead.
                std::free(demangled);
                f.str(",\"symbol\":\"");
                f.str(name);
                f.str("\",\"displacement\":");
                // The displacement is taken from the real address, not from the one looked up: a
                // return address 0x25 bytes into a function is reported as 37.
                f.u64(addr - reinterpret_cast<uintptr_t>(info.dli_saddr));
            }
            if (info.dli_fname) {
                f.str(",\"module\":");
                f.quoted(info.dli_fname, 519);
                f.str(",\"rva\":\"0x");
                char hex[24];
                DiagText t(hex, sizeof hex);
                t.hex(addr - reinterpret_cast<uintptr_t>(info.dli_fbase));
                // The formatted number has three characters before its digits and one after them.
                // Starting at 3 and taking size - 4 drops both ends, because the \"0x and the
                // closing quote are written separately here.
                f.raw(hex + 3, t.size() - 4);  // the digits only
                f.str("\"");
            }
        }
        f.str("}");
    }
    f.str("]");
}

void freeze_dump_main_stack_json(DiagFileOut& f)
{
    if (sample_main_stack())
        write_walk(f);
    else
        f.str("[]");
}

// One reading of the machine. The part in v is what a dump receives; the other fields reach the
// heartbeat file or the ring only, which is why common_header leaves some members out for a dump.
struct Sampled {
    FreezeDumpValues v;
    uint64_t dirty_insns;
    int sio_irq_pending, sio_irq_countdown;
    uint16_t t1_count, t1_target;
    uint32_t t1_mode;
    uint64_t t1_irq;
    uint64_t cooldown;
};

Sampled sample_now()
{
    Sampled s{};
    s.v.wall = int64_t(::time(nullptr));
    s.v.frame = s_frame_count;
    s.v.cycle = psx_get_cycle_count();
    s.v.cur_fn = g_debug_current_func_addr;
    s.v.store_pc = g_debug_last_store_pc;
    u32 dispatches = 0;
    u32 in_exc = 0;
    psx_get_freeze_diag(&s.v.total_checks, &dispatches, &in_exc, &s.cooldown, &s.v.exception_entries, &s.v.exc_re);
    s.v.dispatch_count = dispatches;
    s.v.in_exception = in_exc;
    sio_get_freeze_diag(&s.sio_irq_pending, &s.sio_irq_countdown, &s.v.sio_stat, &s.v.sio_ctrl, &s.v.sio_card_active);
    s.v.mc_state = sio_get_mc_max_state();
    s.v.tx_writes = sio_get_tx_writes();
    s.v.i_stat = i_stat;
    s.v.i_mask = i_mask;
    s.dirty_insns = diag_hook_read(g_diag_hooks.dirty_insns);
    timers_get_debug(1, &s.t1_count, &s.t1_target, &s.t1_mode, &s.t1_irq);
    return s;
}

HeartbeatSample to_sample(const Sampled& s)
{
    HeartbeatSample h{};
    h.frame = s.v.frame;
    h.cycle = s.v.cycle;
    h.exc_re = s.v.exc_re;
    h.dirty_insns = s.dirty_insns;
    h.cur_fn = s.v.cur_fn;
    h.store_pc = s.v.store_pc;
    h.i_stat = s.v.i_stat;
    // Both registers share one word, status in the low half and control in the high half: status
    // 0x0005 with control 0x1003 gives 0x10030005. sample_json splits them again, and bits above
    // 15 of either are lost.
    h.sio = (uint32_t(s.v.sio_stat) & 0xFFFF) | (uint32_t(s.v.sio_ctrl) << 16);
    h.in_exc = uint8_t(s.v.in_exception ? 1 : 0);
    h.mc_max = uint8_t(s.v.mc_state);
    h.wall = s.v.wall;
    h.tcp_ms = diag_hook_read(g_diag_hooks.debug_server_tcp_stall_ms);
    h.t1_count = s.t1_count;
    h.t1_irq_fired = s.t1_irq;
    return h;
}

// Returns the kind the policy was asked about, or -1 before classification starts.
int push_sample(const HeartbeatSample& h)
{
    s_ring[s_ring_head] = h;
    s_ring_head = (s_ring_head + 1) % kHeartbeatSamples;
    if (s_ring_count < kHeartbeatSamples)
        ++s_ring_count;
    if (s_held.load(std::memory_order_acquire)) {
        // A held sample is still recorded but restarts the count, so after a hold 20 fresh samples
        // must arrive before a verdict. The comparison window therefore never reaches back into
        // the hold, where a standing frame counter would look like a hard freeze.
        s_judgeable = 0;
        return -1;
    }
    if (s_judgeable < kClassifyAfter)
        ++s_judgeable;
    if (s_judgeable < kClassifyAfter)
        return -1;
    // The head already points one past the newest sample. Adding the ring size before subtracting
    // keeps the index from going negative when the head has just wrapped to 0.
    const HeartbeatSample& newest = s_ring[(s_ring_head + kHeartbeatSamples - 1) % kHeartbeatSamples];
    const HeartbeatSample& earlier = s_ring[(s_ring_head + kHeartbeatSamples - 1 - kWindow) % kHeartbeatSamples];
    return int(freeze_classify(newest, earlier));
}

template <class Out>
void sample_json(Out& o, const HeartbeatSample& h)
{
    o.str("{\"wall\":");
    o.i64(h.wall);
    o.str(",\"frame\":");
    o.u64(h.frame);
    o.str(",\"cyc\":");
    o.u64(h.cycle);
    o.str(",\"exc_re\":");
    o.u64(h.exc_re);
    o.str(",\"dirty_insns\":");
    o.u64(h.dirty_insns);
    o.str(",\"cur_fn\":");
    o.hex32(h.cur_fn);
    o.str(",\"store_pc\":");
    o.hex32(h.store_pc);
    o.str(",\"i_stat\":");
    o.hex32(h.i_stat);
    o.str(",\"sio_stat\":");
    o.hex32(h.sio & 0xFFFF);
    o.str(",\"sio_ctrl\":");
    o.hex32(h.sio >> 16);
    o.str(",\"in_exc\":");
    o.u64(h.in_exc);
    o.str(",\"mc_max\":");
    o.u64(h.mc_max);
    o.str(",\"t1_count\":");
    o.u64(h.t1_count);
    o.str(",\"t1_irq_fired\":");
    o.u64(h.t1_irq_fired);
    o.str(",\"tcp_ms\":");
    o.u64(h.tcp_ms);
    o.str("}");
}

// Writes the ring from oldest to newest, with no comma after the last entry. Until the ring is
// full the oldest sample is in slot 0; once full, it is in the slot the head will overwrite next.
template <class Out>
void samples_json(Out& o)
{
    const int oldest = (s_ring_head + kHeartbeatSamples - s_ring_count) % kHeartbeatSamples;
    for (int i = 0; i < s_ring_count; ++i) {
        o.str("    ");
        sample_json(o, s_ring[(oldest + i) % kHeartbeatSamples]);
        o.str(i + 1 < s_ring_count ? ",\n" : "\n");
    }
}

// The CPU section of both files: "cpu", "scratchpad" and "ram_peeks".
size_t cpu_section(char* buffer, size_t size)
{
    DiagText out(buffer, size);
    const CPUState* cpu = diag_cpu();
    out.str("  ");
    diag_append_cpu(out, cpu);
    out.str(",\n  \"scratchpad\":\"");
    if (const uint8_t* pad = memory_get_scratchpad_ptr())
        out.bytes_hex(pad, 1024);
    out.str("\",\n  \"ram_peeks\":{\n");
    // Without a CPU state the peeks are made around address 0 instead of the return address and
    // register 16, so the section keeps the same members.
    diag_append_ram_peeks(out, cpu ? cpu->gpr[kRegRa] : 0, cpu ? cpu->gpr[16] : 0, "    ");
    out.str("\n  }");
    return out.size();
}

// The m_ helpers write one member each and end it with a comma, so a group of them must be
// followed by another member before the object closes. They are templates because the heartbeat is
// built in memory and the dump streams to a descriptor.
template <class Out>
void m_u64(Out& o, const char* name, uint64_t v)
{
    o.str("  \"");
    o.str(name);
    o.str("\": ");
    o.u64(v);
    o.str(",\n");
}

template <class Out>
void m_i64(Out& o, const char* name, int64_t v)
{
    o.str("  \"");
    o.str(name);
    o.str("\": ");
    o.i64(v);
    o.str(",\n");
}

template <class Out>
void m_hex(Out& o, const char* name, uint32_t v)
{
    o.str("  \"");
    o.str(name);
    o.str("\": ");
    o.hex32(v);
    o.str(",\n");
}

// Opens the JSON object and leaves it open after a trailing comma; the caller adds at least one
// more member and the closing brace. With heartbeat false it skips the cooldown and
// pending-interrupt members, since a dump has only the values in v and would print zeros for them.
template <class Out>
void common_header(Out& o, const Sampled& s, bool heartbeat)
{
    o.str("{\n  \"backend\": ");
    o.quoted(s_backend, 63);
    o.str(",\n");
    m_i64(o, "wall_clock_epoch", s.v.wall);
    m_u64(o, "frame_count", s.v.frame);
    m_u64(o, "psx_cycle_count", s.v.cycle);
    m_hex(o, "current_func", s.v.cur_fn);
    m_hex(o, "last_store_pc", s.v.store_pc);
    m_u64(o, "total_checks", s.v.total_checks);
    m_u64(o, "dispatch_count", s.v.dispatch_count);
    m_u64(o, "in_exception", s.v.in_exception);
    if (heartbeat)
        m_u64(o, "post_exception_cooldown", s.cooldown);
    m_u64(o, "exception_entries", s.v.exception_entries);
    m_u64(o, "exception_reentry_blocks", s.v.exc_re);
    if (heartbeat) {
        m_u64(o, "sio_irq_pending", uint64_t(s.sio_irq_pending));
        m_i64(o, "sio_irq_countdown", s.sio_irq_countdown);
    }
    m_hex(o, "sio_stat", uint32_t(s.v.sio_stat));
    m_hex(o, "sio_ctrl", uint32_t(s.v.sio_ctrl));
    m_u64(o, "sio_card_active", uint64_t(s.v.sio_card_active));
    m_hex(o, "i_stat", s.v.i_stat);
    m_hex(o, "i_mask", s.v.i_mask);
    m_u64(o, "mc_max_state", s.v.mc_state);
    m_u64(o, "tx_writes", s.v.tx_writes);
    m_u64(o, "dirty_ram_blocks", diag_hook_read(g_diag_hooks.dirty_blocks));
    m_u64(o, "dirty_ram_insns", diag_hook_read(g_diag_hooks.dirty_insns));
    m_u64(o, "dirty_pump_max_gap_insns", diag_hook_read(g_diag_hooks.pump_max_gap));
    m_u64(o, "dirty_pump_count", diag_hook_read(g_diag_hooks.pump_count));
}

void write_heartbeat_members(DiagText& o, const Sampled& s)
{
    common_header(o, s, true);
    m_u64(o, "t1_count", s.t1_count);
    m_u64(o, "t1_target", s.t1_target);
    m_hex(o, "t1_mode", s.t1_mode);
    // The clock source is bits 8 and 9 of the mode and the target interrupt is bit 4: a mode of
    // 0x0110 prints source 1 and on_target 1.
    m_u64(o, "t1_clock_src", (s.t1_mode >> 8) & 3);
    m_u64(o, "t1_irq_on_target", (s.t1_mode >> 4) & 1);
    m_u64(o, "t1_irq_fired", s.t1_irq);
    u32 site_ra = 0, wild_pc = 0, site_sp = 0, guest_sp = 0, unique = 0;
    u64 hits = 0;
    psx_bail_ledger_top(&site_ra, &wild_pc, &site_sp, &guest_sp, &hits, &unique);
    m_hex(o, "bail_top_site_ra", site_ra);
    m_hex(o, "bail_top_wild_pc", wild_pc);
    m_hex(o, "bail_top_site_sp", site_sp);
    m_hex(o, "bail_top_guest_sp", guest_sp);
    m_u64(o, "bail_top_count", hits);
    m_u64(o, "bail_unique_keys", unique);
    m_hex(o, "bail_first_site_ra", g_bail_first_site_ra);
    m_hex(o, "bail_first_wild_pc", g_bail_first_wild_pc);
    m_u64(o, "bail_first_frame", g_bail_first_frame);
    m_u64(o, "bail_first_in_exc", g_bail_first_in_exc);
    m_u64(o, "ra_tw_latched", g_ra_tw_latched);
    m_hex(o, "ra_tw_site", g_ra_tw_site);
    m_hex(o, "ra_tw_pc", g_ra_tw_pc);
    m_hex(o, "ra_tw_prev_ra", g_ra_tw_prev_ra);
    m_u64(o, "ra_tw_frame", g_ra_tw_frame);
    m_u64(o, "ra_tw_in_exc", g_ra_tw_in_exc);
    m_hex(o, "ra_tw_sp", g_ra_tw_sp);
    m_u64(o, "vblank_raise_count", g_vblank_raise_count);
    m_u64(o, "vblank_deliver_count", g_vblank_deliver_count);
    m_u64(o, "vblank_ack_count", g_vblank_ack_count);
    m_u64(o, "irq_deliver_count", g_irq_deliver_count);
    m_u64(o, "tcp_send_stall_ms", diag_hook_read(g_diag_hooks.debug_server_tcp_stall_ms));
    m_u64(o, "tcp_clients_dropped", diag_hook_read(g_diag_hooks.debug_server_tcp_drops));
    m_u64(o, "bail_first", g_psx_bail_first);
    m_u64(o, "bail_resolved", g_psx_bail_resolved);
    m_u64(o, "bail_flattened", g_psx_bail_flattened);
    m_u64(o, "bail_anomaly", 0);
    m_u64(o, "automatic_freeze_dumps", s_policy.dumps_written);
    m_u64(o, "failed_freeze_dumps", s_policy.dumps_failed);
    m_u64(o, "suppressed_freeze_events", s_policy.suppressed);
    // One dump for hard freezes and one for the other kinds together, as the policy allows. A
    // fatal dump is not counted in these members.
    m_u64(o, "automatic_freeze_dump_limit", 2);
    const char* fatal = g_psx_fatal_reason;
    o.str("  \"fatal\": ");
    if (fatal)
        o.quoted(fatal, 383, ' ');
    else
        o.str("null");
    // heartbeat_write looks for exactly these three characters at the end to insert further
    // sections. The member before them must carry no comma, or that insertion would double it.
    o.str("\n}\n");
}

// Set at exit: the heartbeat writes no more, so the file's temporary name is never left
// behind half written by a process that ended under it.
std::atomic<bool> s_stop{false};
// The heartbeat is between its stop check and the end of its write.
std::atomic<bool> s_writing{false};

void heartbeat_thread_body()
{
    diag_note_thread_stack();
    static char alt[64 << 10];
    stack_t ss{};
    // A handler installed with SA_ONSTACK can then still run when this thread's own stack is
    // exhausted. The buffer is static, so only one such thread may exist at a time.
    ss.ss_sp = alt;
    ss.ss_size = sizeof alt;
    // The thread's own signal stack is put back before the thread ends: whatever set it up
    // (the sanitizer's runtime maps one for every thread) takes it down at the thread's end,
    // and must not find this static buffer there instead.
    stack_t before{};
    const bool swapped = sigaltstack(&ss, &before) == 0;
    for (;;) {
        // The flag goes up before the stop check. The exit side sets s_stop first and then reads
        // s_writing, so either this thread sees the stop or the exit sees a write to wait for.
        // Checking first would leave a gap in which both miss each other.
        s_writing.store(true);
        if (s_stop.load()) {
            s_writing.store(false);
            if (swapped)
                sigaltstack(&before, nullptr);
            return;
        }
        heartbeat_write();
        s_writing.store(false);
        timespec ts{0, 100000000};
        nanosleep(&ts, nullptr);
    }
}

// At exit: the heartbeat stops, a write it is in finishes (within a second), and a
// temporary file an earlier run was cut off in is removed.
void heartbeat_stop_at_exit()
{
    s_stop.store(true);
    for (int i = 0; i < 100 && s_writing.load(); ++i) {
        timespec ts{0, 10000000};
        nanosleep(&ts, nullptr);
    }
    ::unlink("psx_freeze_heartbeat.json.tmp");
}

void* heartbeat_thread(void*)
{
    heartbeat_thread_body();
    return nullptr;
}

bool dump_with_sampled(const Sampled& s, uint32_t kind)
{
    s_last_wedge_kind = kind;
    return freeze_dump_write(s.v, kind) == 1;
}

} // namespace

// Compares two samples and returns the first kind that matches, so the order decides. A frame
// counter that stood still or went back is hard. Next comes the re-entry rate, which wins over
// slow frames: 90000 blocks over 3 frames is 30000 per frame, above 20000, hence a storm. Fewer
// than 10 new frames is slow. With 10 or more, it is a spin only if function, store address and
// dirty instruction count are all unchanged.
uint32_t freeze_classify(const HeartbeatSample& l, const HeartbeatSample& e)
{
    if (l.frame < e.frame)
        return kFreezeHard;
    const uint64_t df = l.frame - e.frame;
    if (df == 0)
        return kFreezeHard;
    // The first test keeps a counter that went back from wrapping into a huge unsigned difference,
    // and df cannot be 0 here.
    if (l.exc_re >= e.exc_re && (l.exc_re - e.exc_re) / df > 20000)
        return kFreezeReentryStorm;
    const bool same = l.cur_fn == e.cur_fn && l.store_pc == e.store_pc && l.dirty_insns == e.dirty_insns;
    if (df < 10)
        return kFreezeSlowFrames;
    return same ? kFreezeSpin : kFreezeNone;
}

// Backend \"psx-runtime\", epoch 1700000000 and n 3 give
// psx_freeze_dump_psx-runtime_1700000000_3.json. The chain stops at the first piece that reports
// failure and the result is 0, so a caller never opens a shortened name.
int freeze_dump_format_path(char* buffer, size_t size, const char* backend, long long epoch, unsigned n)
{
    if (buffer == nullptr || backend == nullptr || size == 0)
        return 0;
    DiagText t(buffer, size);
    const bool ok = t.str("psx_freeze_dump_") && t.str(backend) && t.ch('_') && t.i64(epoch) && t.ch('_') &&
                    t.u64(n) && t.str(".json");
    return ok && t.size() > 0 ? 1 : 0;
}

int freeze_dump_write(const FreezeDumpValues& v, uint32_t kind)
{
    int expected = 0;
    // A second caller gets 0 at once instead of waiting, because the dump's static buffers can
    // serve only one writer.
    if (!s_dump_in_progress.compare_exchange_strong(expected, 1))
        return 0;
    char path[128];
    char partial[136];
    int ok = 0;
    // The number goes up even if the dump then fails, so two attempts within one second never
    // share a name in the same run.
    if (freeze_dump_format_path(path, sizeof path, s_backend, v.wall, s_dump_sequence++)) {
        // Written under a partial name and renamed when whole: an exit in the middle of a
        // dump leaves no cut-off file under the dump's name (open, write and rename are
        // all safe where this runs).
        DiagText name(partial, sizeof partial);
        name.str(path);
        name.str(".part");
        // O_TRUNC clears a leftover partial file of the same name, and O_NOFOLLOW makes the open
        // fail if that name is a symbolic link.
        const int fd = ::open(partial, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            DiagFileOut f(fd, s_dump_io, sizeof s_dump_io);
            Sampled s{};
            // Only v is filled in; the remaining fields stay zero and must not be printed, hence
            // the false passed to common_header.
            s.v = v;
            common_header(f, s, false);
            m_u64(f, "tcp_send_stall_ms", diag_hook_read(g_diag_hooks.debug_server_tcp_stall_ms));
            m_u64(f, "tcp_clients_dropped", diag_hook_read(g_diag_hooks.debug_server_tcp_drops));
            m_u64(f, "bail_first", g_psx_bail_first);
            m_u64(f, "bail_resolved", g_psx_bail_resolved);
            m_u64(f, "bail_flattened", g_psx_bail_flattened);
            m_u64(f, "bail_anomaly", 0);
            m_u64(f, "present_slow_count", uint64_t(diag_hook_read(g_diag_hooks.present_slow_count)));
            m_u64(f, "present_vsync_disabled", uint64_t(diag_hook_read(g_diag_hooks.present_vsync_disabled)));
            m_u64(f, "wedge_kind", kind);
            f.str("  \"wedge_kind_name\": \"");
            f.str(freeze_kind_name(kind));
            f.str("\",\n  \"caps\":{\"wtrace_all\":262144,\"wtrace\":65536,\"frames\":3600,\"sio_pc\":65536,"
                  "\"thread\":65536,\"restore\":65536,\"fn_entry\":65536,\"dirty_block\":262144},\n");
            f.str("  \"heartbeat_ring\":[\n");
            samples_json(f);
            f.str("  ],\n");
            // The write traces, the frame history and the function-entry ring exist only
            // while the debug server runs, and the thread and restore recorders and the
            // dirty-block record are not kept in this program: their sections are empty.
            for (const char* section : {"wtrace_all", "wtrace", "frame_history", "sio_pc_trace", "thread_trace",
                                        "restore_trace", "fn_entry", "dirty_block"}) {
                f.str("  \"");
                f.str(section);
                f.str("\":[],\n");
            }
            f.str("  \"main_stack\":");
            // A hard freeze gets one walk. The kinds in which the main thread may still be moving
            // get eight, about 2 ms apart, since a single walk shows just one moment. On the main
            // thread, and for a fatal dump, the samples stay empty. An unanswered walk costs about
            // 250 ms, so eight can take two seconds.
            if (kind == kFreezeHard) {
                freeze_dump_main_stack_json(f);
                f.str(",\n  \"main_stack_samples\":[]");
            } else if ((kind == kFreezeReentryStorm || kind == kFreezeSlowFrames || kind == kFreezeSpin) &&
                       !on_main_thread()) {
                f.str("[],\n  \"main_stack_samples\":[");
                for (int i = 0; i < kStackSamples; ++i) {
                    if (i) {
                        f.str(",");
                        timespec ts{0, 2000000};
                        nanosleep(&ts, nullptr);
                    }
                    freeze_dump_main_stack_json(f);
                }
                f.str("]");
            } else {
                f.str("[],\n  \"main_stack_samples\":[]");
            }
            f.str(",\n");
            const size_t n = cpu_section(s_dump_cpu, sizeof s_dump_cpu);
            f.raw(s_dump_cpu, n);
            f.str("\n}\n");
            f.flush();
            const bool closed = ::close(fd) == 0;
            // Rename comes last and only after a good flush and close, since a write error may
            // show up as late as close. On any failure the partial file is removed.
            ok = (!f.failed() && closed && ::rename(partial, path) == 0) ? 1 : 0;
            if (!ok)
                ::unlink(partial);
        }
    }
    if (ok) {
        // The player learns that the run seemed stuck and where the report of it is.
        char line[256];
        DiagText say(line, sizeof line);
        say.str("durezavor: the run seemed stuck (");
        say.str(freeze_kind_name(kind));
        say.str("); freeze dump written to ");
        say.str(path);
        say.str(" in the current directory\n");
        diag_write_all(2, say.data(), say.size());
    }
    s_dump_in_progress.store(0);
    return ok;
}

// One heartbeat pass. The dump is decided and written before the text is formatted, so the file
// already counts a dump made in this pass.
bool heartbeat_write()
{
    const Sampled s = sample_now();
    const int kind = push_sample(to_sample(s));
    // Once a fatal reason is set, verdicts are suppressed and the policy's state stands still.
    // When observe answers 1 its result has to be recorded, or the class would neither close nor
    // count a failure.
    if (kind >= 0 && freeze_dump_policy_observe(&s_policy, uint32_t(kind), g_psx_fatal_reason != nullptr))
        freeze_dump_policy_record_result(&s_policy, dump_with_sampled(s, uint32_t(kind)) ? 1 : 0);

    DiagText o(s_hb_text, sizeof s_hb_text);
    write_heartbeat_members(o, s);
    // The ring and the CPU section go in before the closing brace.
    if (o.size() >= 3 && std::memcmp(o.data() + o.size() - 3, "\n}\n", 3) == 0) {
        // Takes off the closing brace, so the object can go on with a comma after \"fatal\".
        o.truncate(o.size() - 3);
        o.str(",\n  \"ring\":[\n");
        samples_json(o);
        o.str("  ]");
        const size_t n = cpu_section(s_hb_cpu, sizeof s_hb_cpu);
        // The 64 spare bytes cover the separator and the closing brace. If the CPU section does
        // not fit it is left out whole, and the JSON still closes properly.
        if (o.room() >= n + 64) {
            o.str(",\n");
            o.raw(s_hb_cpu, n);
        }
        o.str("\n}\n");
    }
    return diag_write_file_replace("psx_freeze_heartbeat.json", o.data(), o.size());
}

// Call it on the main thread: the caller's identity is recorded as the thread whose stack is
// walked. A repeated call after success does nothing and returns true; after a failed thread
// creation the next call tries again.
bool freeze_heartbeat_start(const char* backend)
{
    if (s_started)
        return true;
    if (backend && backend[0]) {
        DiagText name(s_backend, sizeof s_backend);
        name.str(backend);
    }
    diag_native_image_init();
    s_main_thread = pthread_self();
    s_main_tid = pid_t(syscall(SYS_gettid));
    s_have_main = true;
    // The main thread answers the stack-walk signal itself.
    s_walk_signal = SIGRTMIN + 3;
    struct sigaction sa {};
    sa.sa_sigaction = walk_action;
    sigemptyset(&sa.sa_mask);
    // SA_SIGINFO gives the handler the context it reads the interrupted address from. SA_RESTART
    // lets restartable system calls on the main thread resume after a walk instead of failing with
    // EINTR.
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    // Installed before the thread exists, because the default action of a real-time signal would
    // end the process at the first walk.
    sigaction(s_walk_signal, &sa, nullptr);
    // backtrace loads its unwinder on first use; not inside the handler.
    void* warm[4];
    backtrace(warm, 4);

    // The heartbeat thread leaves the exit signals and the walk signal to the main thread.
    sigset_t block;
    sigset_t old;
    sigemptyset(&block);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, s_walk_signal})
        sigaddset(&block, sig);
    // A new thread inherits its creator's mask, so the signals are blocked around the creation and
    // the old mask is restored afterwards. Blocking them inside the new thread would leave a
    // moment in which it could take one.
    pthread_sigmask(SIG_BLOCK, &block, &old);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nobody joins this thread; the exit handler waits on s_writing instead.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool created = pthread_create(&thread, &attr, heartbeat_thread, nullptr) == 0;
    pthread_attr_destroy(&attr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    s_started = created;
    if (created)
        std::atexit(heartbeat_stop_at_exit);
    return created;
}

// The first call takes the flag, and later ones return without a dump. The values are sampled
// afresh on the calling thread, and no policy counter changes.
void freeze_heartbeat_fatal_dump(const char*)
{
    int expected = 0;
    if (!s_fatal_dumped.compare_exchange_strong(expected, 1))
        return;
    dump_with_sampled(sample_now(), kFreezeFatal);
}

void freeze_heartbeat_hold(bool held)
{
    // Release here pairs with the acquire load in push_sample, so what the holder wrote before the
    // change is visible once the new value is seen.
    s_held.store(held, std::memory_order_release);
}

const FreezeDumpPolicy& freeze_dump_policy()
{
    return s_policy;
}

int freeze_heartbeat_sample_count()
{
    return s_ring_count;
}

// Runs a prepared sample through the ring and the policy as a pass would, but writes no dump and
// records no result, so the class stays open and the written and failed counts do not move.
int freeze_heartbeat_feed_for_test(const HeartbeatSample& sample)
{
    const int kind = push_sample(sample);
    if (kind >= 0)
        freeze_dump_policy_observe(&s_policy, uint32_t(kind), g_psx_fatal_reason != nullptr);
    return kind;
}

// Old samples stay in memory but are out of reach once the count is 0. The dump number and the
// fatal flag are not reset, so a fatal dump already taken stays the only one.
void freeze_heartbeat_reset_for_test()
{
    s_ring_head = 0;
    s_ring_count = 0;
    s_judgeable = 0;
    s_held.store(false);
    s_policy = FreezeDumpPolicy{};
}
