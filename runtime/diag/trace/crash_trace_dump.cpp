// The run report, psx_last_run_report.json. Written from exit paths, fatal stops and
// signal handlers alike, so it is built in static buffers with the signal-safe text writer
// and written with plain system calls. It is written twice: once before the stack scan (so
// a crash in the riskier last steps still leaves a valid report) and once whole.
#include <atomic>
#include <csignal>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/diag/trace/crash_records_internal.h"
#include "runtime/diag/trace/crash_trace.h"
#include "runtime/diag/trace/crash_signal.h"
#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/diag/trace/diag_machine.h"
#include "runtime/diag/trace/diag_services.h"
#include "runtime/diag/trace/native_stack.h"

#ifndef DUREZAVOR_BUILD_ID
// build_id joins this to other literals, so a build that defines it must supply a quoted string.
#define DUREZAVOR_BUILD_ID "local"
#endif

namespace {

constexpr const char* kReportPath = "psx_last_run_report.json";
constexpr size_t kReportBytes = 8u << 20;

// Static because a handler's 256 KiB alternate stack could not hold 8 MiB.
char s_report[kReportBytes];
// Text embedded from other modules.
char s_embed_stack[24 << 10];
// 1 while a report is being built; it guards both static buffers.
std::atomic<int> s_writing{0};

const char* build_id()
{
    // The date and time are those of this file's compilation, so they stay unchanged when only
    // other files are rebuilt.
    return DUREZAVOR_BUILD_ID " (" __DATE__ " " __TIME__ ")";
}

// Ends with a comma by default, so another member must follow; false is for the last member of an
// object.
void member_hex32(DiagText& out, const char* name, uint32_t value, bool comma = true)
{
    out.str("  \"");
    out.str(name);
    out.str("\": ");
    out.hex32(value);
    if (comma)
        out.str(",\n");
}

void member_u64(DiagText& out, const char* name, uint64_t value)
{
    out.str("  \"");
    out.str(name);
    out.str("\": ");
    out.u64(value);
    out.str(",\n");
}

// Begins with a comma, unlike the member helpers, so it has to follow an earlier member of the
// same object.
void kv_host(DiagText& out, const char* name, uint64_t value)
{
    out.str(",\"");
    out.str(name);
    out.str("\":");
    out.hex(value);
}

const char* file_name(const char* path)
{
    const char* name = path;
    // Keeps what follows the last slash: /usr/lib/libm.so.6 gives libm.so.6. A path without a
    // slash comes back whole, and null gives an empty string.
    for (const char* p = path; p && *p; ++p)
        if (*p == '/')
            name = p + 1;
    return name ? name : "";
}

// The signal's member, the Linux counterpart of an exception record.
void append_signal_record(DiagText& out, const PsxCrashRecord& record)
{
    const auto* info = static_cast<const siginfo_t*>(record.info);
    const auto* uc = static_cast<const ucontext_t*>(record.context);
    // Without a context g stays null, and every register below is written as 0.
    const greg_t* g = uc ? uc->uc_mcontext.gregs : nullptr;
    const uint64_t rip = g ? uint64_t(g[REG_RIP]) : 0;
    const uint64_t rsp = g ? uint64_t(g[REG_RSP]) : 0;
    const bool memory_fault = record.signal_number == SIGSEGV || record.signal_number == SIGBUS;
    const char* access = "?";
    if (memory_fault && g) {
        const uint64_t err = uint64_t(g[REG_ERR]);
        // In an x86 page-fault error code, bit 4 marks an instruction fetch and bit 1 a write. So
        // 0x14 gives execute, 0x6 gives write and 0x4 gives read.
        access = (err & 0x10) ? "execute" : (err & 0x2) ? "write" : "read";
    }
    uintptr_t stack_lo = 0;
    uintptr_t stack_hi = 0;
    diag_thread_stack(&stack_lo, &stack_hi);
    out.str("  \"seh\": {\"code\":");
    out.hex32(uint32_t(record.signal_number));
    out.str(",\"address\":");
    out.hex(rip);
    out.str(",\"access\":\"");
    out.str(access);
    out.str("\"");
    // For SIGILL and SIGFPE si_addr is the address of the instruction, which rip already gives, so
    // only memory faults fill this member.
    kv_host(out, "fault_addr", memory_fault && info ? reinterpret_cast<uint64_t>(info->si_addr) : 0);
    kv_host(out, "rip", rip);
    kv_host(out, "rsp", rsp);
    // The stack grows downwards, so its base is the high end and its limit the low end.
    kv_host(out, "stack_base", stack_hi);
    kv_host(out, "stack_limit", stack_lo);
    out.str(",\"thread_id\":");
    out.u64(uint64_t(syscall(SYS_gettid)));
    out.str(",\"registers\":{\"rax\":");
    out.hex(g ? uint64_t(g[REG_RAX]) : 0);
    kv_host(out, "rcx", g ? uint64_t(g[REG_RCX]) : 0);
    kv_host(out, "rdx", g ? uint64_t(g[REG_RDX]) : 0);
    kv_host(out, "r8", g ? uint64_t(g[REG_R8]) : 0);
    kv_host(out, "r9", g ? uint64_t(g[REG_R9]) : 0);
    out.str("}");
    Dl_info dl{};
    // A call through a null pointer leaves rip at 0; the lookup is then skipped, the module name
    // is empty and its numbers are 0.
    const bool found = rip != 0 && dladdr(reinterpret_cast<void*>(rip), &dl) && dl.dli_fname;
    out.str(",\"module\":");
    out.quoted(found ? dl.dli_fname : "", 519);
    kv_host(out, "module_base", found ? reinterpret_cast<uint64_t>(dl.dli_fbase) : 0);
    // The offset does not depend on where the module was loaded: rip 0x555555556234 in a module at
    // 0x555555554000 gives 0x2234.
    kv_host(out, "module_offset", found ? rip - reinterpret_cast<uint64_t>(dl.dli_fbase) : 0);
    // The frames of the faulting code: the walk goes through the signal frame, so the
    // handler's own frames come first and are dropped up to the interrupted instruction.
    out.str(",\"stack_scan\":[");
    void* frames[64];
    const int n = backtrace(frames, 64);
    // If no frame equals rip, this stays 0 and the handler's own frames are listed as well.
    int first = 0;
    for (int i = 0; i < n; ++i)
        if (reinterpret_cast<uint64_t>(frames[i]) == rip) {
            first = i;
            break;
        }
    int listed = 0;
    // Frames with no known module are skipped and do not count towards the 24.
    for (int i = first; i < n && listed < 24; ++i) {
        Dl_info f{};
        if (!dladdr(frames[i], &f) || f.dli_fname == nullptr)
            continue;
        // Raised only for frames that are written, so the first one listed gets no comma even if
        // others were skipped before it.
        if (listed++)
            out.ch(',');
        out.str("{\"module\":");
        out.quoted(file_name(f.dli_fname), 519);
        out.str(",\"offset\":");
        out.hex(reinterpret_cast<uint64_t>(frames[i]) - reinterpret_cast<uint64_t>(f.dli_fbase));
        out.ch('}');
    }
    out.str("]},\n");
}

// A member written whole by another module; dropped when it does not fit.
void embed(DiagText& out, const char* name, char* buffer, size_t size, int (*producer)(char*, size_t))
{
    if (producer == nullptr)
        return;
    buffer[0] = '\0';
    const int n = producer(buffer, size);
    // A length of size or more is taken as cut text, which would break the JSON around it.
    if (n <= 0 || size_t(n) >= size)
        return;
    const size_t mark = out.size();
    bool ok = true;
    if (name) {
        ok = out.str("  \"") && out.str(name) && out.str("\": ");
    }
    ok = ok && out.raw(buffer, size_t(n));
    if (name)
        ok = ok && out.str(",\n");
    // The report ran out of room partway, so everything since mark is taken back, the member's
    // name included.
    if (!ok)
        out.truncate(mark);
}

void append_unknown_tail(DiagText& out)
{
    using namespace crash_records;
    const u64 total = g_unknown.sequence();
    // The total covers the whole run of recorded dispatches, while the list stops at 50.
    const u32 count = g_unknown.size() < 50 ? g_unknown.size() : 50;
    out.str("  \"unknown_dispatch_tail\": {\"total\":");
    out.u64(total);
    out.str(",\"count\":");
    out.u64(count);
    out.str(",\"entries\":[");
    for (u32 i = 0; i < count; ++i) {
        // newest counts back from the latest entry, so the list runs oldest first: with 50
        // entries, i = 0 takes newest(49) and i = 49 takes newest(0).
        const UnknownDispatchEntry& e = *g_unknown.newest(count - 1 - i);
        if (i)
            out.ch(',');
        out.ch('{');
        diag_kv_u64(out, "seq", e.seq, true);
        diag_kv_hex32(out, "addr", e.addr);
        diag_kv_hex32(out, "phys", e.phys);
        diag_kv_hex32(out, "ra", e.ra);
        diag_kv_hex32(out, "a0", e.a0);
        diag_kv_hex32(out, "a1", e.a1);
        diag_kv_u64(out, "frame", e.frame);
        out.ch('}');
    }
    out.str("]},\n");
}

} // namespace

void psx_crash_trace_dump(const char* reason, const void* record_pointer)
{
    // One writer at a time; a second thread crashing meanwhile leaves the first report.
    int expected = 0;
    // This also stops a crash inside this function from starting over in the half-filled buffer:
    // the nested call returns and the file stays as last written.
    if (!s_writing.compare_exchange_strong(expected, 1))
        return;
    const auto* record = static_cast<const PsxCrashRecord*>(record_pointer);
    // Other modules' JSON writers are not signal-safe: a signal's report goes without them.
    const bool in_signal = record != nullptr || g_diag_in_signal != 0;
    DiagText out(s_report, sizeof s_report);
    const CPUState* cpu = diag_cpu();
    const char* degraded = g_diag_hooks.autocompile_degraded_reason ? g_diag_hooks.autocompile_degraded_reason() : nullptr;
    char stamp[32];
    diag_utc_timestamp(int64_t(::time(nullptr)), stamp);

    out.str("{\n  \"reason\": ");
    out.quoted(reason, 383, 0, "(unknown)");
    out.str(",\n  \"exit_origin\": ");
    out.quoted(psx_crash_trace_exit_origin(), 383);
    out.str(",\n");
    member_u64(out, "autocompile_degraded", degraded ? 1 : 0);
    out.str("  \"autocompile_degraded_reason\": ");
    out.quoted(degraded ? degraded : "", 639, ' ');
    out.str(",\n  \"build\": ");
    out.quoted(build_id(), 383);
    out.str(",\n  \"timestamp\": \"");
    out.str(stamp);
    out.str("\",\n");
    member_u64(out, "frame", s_frame_count);
    out.str("  \"dispatch_depth\": ");
    out.i64(g_psx_dispatch_depth);
    out.str(",\n");
    member_hex32(out, "last_func_addr", g_debug_current_func_addr);
    member_hex32(out, "last_store_pc", g_debug_last_store_pc);
    if (record)
        append_signal_record(out, *record);
    out.str("  ");
    if (cpu)
        diag_append_cpu(out, cpu);
    else
        out.str("\"cpu\": null");
    out.str(",\n  \"ram_peeks\": {\n");
    // Register 16 is s0 in the MIPS convention. Without a CPU state both addresses are passed as
    // 0.
    diag_append_ram_peeks(out, cpu ? cpu->gpr[kRegRa] : 0, cpu ? cpu->gpr[16] : 0, "    ");
    out.str(",\n    \"scratchpad\":");
    diag_append_peek(out, 0x1F800000, 1024);
    out.str("\n  },\n");
    // The hook is told about the signal so that it can leave out unsafe work. Its last member must
    // end with a comma, since another member follows directly.
    if (g_diag_hooks.report_members)
        g_diag_hooks.report_members(out, in_signal);
    member_hex32(out, "recursion_func", 0);
    out.str("  \"recent_fn\": {\"total\":0,\"count\":0,\"addrs\":[]},\n");
    if (!in_signal)
        embed(out, "stack_profile", s_embed_stack, sizeof s_embed_stack, g_diag_hooks.stack_profile_json);

    // First write: everything so far, closed.
    const size_t mark = out.size();
    // A temporary ending that makes the file complete JSON; it is cut off again below so that the
    // final version goes on from the same point.
    out.str("  \"native_stack\": null\n}\n");
    diag_write_file_replace(kReportPath, out.data(), out.size());
    out.truncate(mark);

    uintptr_t start_sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    // After a crash the scan starts at the interrupted code's stack pointer, because this
    // function's own frame belongs to the handler. Clearing the low three bits rounds down to a
    // multiple of 8: 0x7FFC1235 becomes 0x7FFC1230.
    if (record && record->context)
        start_sp = uintptr_t(static_cast<const ucontext_t*>(record->context)->uc_mcontext.gregs[REG_RSP]) & ~uintptr_t(7);
    diag_append_native_stack(out, start_sp);
    out.str(",\n  \"dispatch_tail\": {\"total\":0,\"count\":0,\"addrs\":[]},\n");
    append_unknown_tail(out);
    // The RAM-code dispatcher keeps no dirty-block record in this program.
    out.str("  \"dirty_block_tail\": {\"total\":0,\"count\":0,\"entries\":[]}\n}\n");
    diag_write_file_replace(kReportPath, out.data(), out.size());
    // Released only once the buffers are no longer in use; a later report can then be written and
    // replaces this one.
    s_writing.store(0);
}
