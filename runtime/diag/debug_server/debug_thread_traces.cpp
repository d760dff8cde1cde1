// The thread, context and restore traces: how guest threads are saved, switched and
// resumed and how the runtime escapes from or resumes after guest exceptions. The
// scheduler's context ring and the function-entry hook's stack-domain ring are always
// filled; the thread-event and restore-event recorders are hooked in while the server runs.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/diag/debug_server/debug_commands.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_server_internal.h"
#include "runtime/diag/debug_server/debug_thread_traces.h"
#include "runtime/diag/trace/fntrace.h"
#include "runtime/sio/sio_inspect.h"
#include "runtime/core/core_hooks.h"

namespace {

using ull = unsigned long long;

// Slots in each of the three rings below. An event's slot is its sequence number modulo this, and
// the matching counter holds the next number to hand out, so the live events are those from total
// - min(total, kRing) up to total. With 70000 logged, 4464 to 69999 remain.
constexpr u32 kRing = 65536;
ThreadEvent s_thread_trace[kRing];
u64 s_thread_trace_seq = 0;
RestoreEvent s_restore_trace[kRing];
u64 s_restore_trace_seq = 0;
ProbeEvent s_probe_trace[kRing];
u64 s_probe_trace_seq = 0;

// Declared early because sreg_record reads the guest stack through it.
u32 ram_word(u32 address);

// The saved-register trace: one entry per context save (reason 1), with the thread's
// s-registers beside the ones it had at its previous save. The last-values table is keyed
// by the control block, 16 blocks at most (a kernel has far fewer).
constexpr u32 kSregEntries = 262144;
// Null until debug_thread_traces_start allocates it, so the recorder and the readers both have to
// allow for its absence.
SregEvent* s_sreg_trace = nullptr;
u64 s_sreg_trace_seq = 0;
// A block address of 0 marks a free slot.
struct SregLast {
    u32 tcb;
    u32 s[4];
};
SregLast s_sreg_last[16];
// Guest function addresses that cmd_sreg_trace_find accepts while its yield_only filter is on.
// They are compared exactly with the function recorded at the save, so an address inside one of
// these functions does not match.
constexpr u32 kYieldEntries[3] = {0x800223E0, 0x800171D4, 0x8005B40C};

void sreg_record(const CPUState* ctx, u32 tcb, u8 reason)
{
    // Without a buffer nothing is counted either: the sequence number stays put and the commands
    // report an empty trace.
    if (s_sreg_trace == nullptr || ctx == nullptr)
        return;
    SregEvent& e = s_sreg_trace[s_sreg_trace_seq % kSregEntries];
    // The slot may hold an entry from 262144 saves ago. Clearing it first keeps old values out of
    // the fields that are not set below, such as prev_s on a thread's first save.
    e = SregEvent{};
    e.seq = s_sreg_trace_seq++;
    e.tcb = tcb;
    e.func = g_debug_current_func_addr;
    e.ra = ctx->gpr[31];
    e.sp = ctx->gpr[29];
    for (int i = 0; i < 8; ++i)
        e.s[i] = ctx->gpr[16 + i];
    // Picks the slot already owned by this block, or else the first free one; a later exact match
    // still replaces a free slot found earlier. With all 16 slots owned by other blocks, last
    // stays null, so the save is recorded with prev_s at 0 and is not remembered.
    SregLast* last = nullptr;
    for (SregLast& l : s_sreg_last)
        if (l.tcb == tcb || (last == nullptr && l.tcb == 0))
            last = &l;
    if (last != nullptr) {
        // The old values must be copied out before the slot is overwritten. A newly claimed slot
        // has none to give, so prev_s reads 0 there, which looks the same as registers that really
        // were 0.
        if (last->tcb == tcb)
            std::memcpy(e.prev_s, last->s, sizeof e.prev_s);
        last->tcb = tcb;
        std::memcpy(last->s, e.s, sizeof last->s);
    }
    for (int i = 0; i < 4; ++i)
        e.a[i] = ctx->gpr[4 + i];
    // Byte offsets from sp of the stack words kept with each save. The replies name them by
    // offset, so stk[5] is printed as stk28 and stk[6] as stk40; a change here has to be carried
    // into both format strings.
    static const u32 kOffsets[7] = {0x10, 0x14, 0x18, 0x1C, 0x20, 0x28, 0x40};
    for (int i = 0; i < 7; ++i)
        e.stk[i] = ram_word(e.sp + kOffsets[i]);
    e.frame = static_cast<u32>(s_frame_count);
    e.reason = reason;
}

// A guest word read from RAM only (a block address elsewhere reads 0, never a register).
u32 ram_word(u32 address)
{
    // Drops the segment bits, so the cached and uncached views of RAM reach the same bytes, then
    // rounds down to a word: 0x80012346 becomes 0x00012344. The result is at most 0x1FFFFFFC, so
    // adding 4 in the bounds test cannot wrap.
    const u32 p = address & 0x1FFFFFFF & ~3u;
    if (p + 4 > kRamSize)
        return 0;
    u32 v;
    std::memcpy(&v, g_psx_memory.ram + p, 4);
    return v;
}

// Reads a number sent as text. Base 0 lets the prefix choose: 0x10 is 16, 010 is 8 and 10 is ten.
// An absent or empty field leaves *value untouched, which is what lets callers preset a default
// and ignore the result.
bool parse_u64_field(const char* request, const char* name, u64* value)
{
    char text[32];
    if (json_get_str(request, name, text, sizeof text) == nullptr || text[0] == '\0')
        return false;
    char* end = nullptr;
    *value = std::strtoull(text, &end, 0);
    // The end pointer moves only if at least one digit was taken, which tells a real 0 from text
    // that is no number. Trailing characters are accepted.
    return end != text;
}

const char* restore_kind_name(u32 kind)
{
    switch (kind) {
    case 1:
        return "restore_escape";
    case 2:
        return "rfe_escape";
    case 3:
        return "restore_resume";
    case 4:
        return "rfe_resume";
    default:
        return "unknown";
    }
}

} // namespace

// The numbers are those passed to debug_server_log_thread_event, which also gives 1 and 2 a
// meaning of their own: for them the second address is a resume pc and not a block. A kind without
// a case here is still recorded and filterable, only printed as unknown.
const char* thread_kind_name(u32 kind)
{
    switch (kind) {
    case 1: return "save";
    case 2: return "restore";
    case 3: return "change_enter";
    case 4: return "invalid";
    case 5: return "same";
    case 6: return "inactive_current";
    case 7: return "target_missing";
    case 8: return "switch_to";
    case 9: return "switch_back";
    case 10: return "fiber_entry";
    case 11: return "fiber_done";
    case 12: return "fiber_return_restore";
    case 13: return "fiber_dispatch_exit";
    case 20: return "syscall3_enter";
    case 24: return "syscall3_enter_in_exc";
    case 26: return "fiber_dispatch_exit_in_exc";
    case 30: return "inexc_switch_escape";
    case 31: return "inexc_switch_defer";
    case 32: return "deferred_switch_escape";
    case 33: return "deferred_switch_stale";
    default: return "unknown";
    }
}

// Writes one JSON object in two appends: the first leaves it open after a comma and the second
// closes it, so neither is valid alone. The caller passes first for the opening entry so that no
// comma precedes it.
void append_thread_entry(std::string& out, const ThreadEvent& e, bool first)
{
    debug_appendf(out,
            "%s{\"seq\":%llu,\"kind\":%u,\"name\":\"%s\",\"current_tcb\":\"0x%08X\",\"target_tcb\":\"0x%08X\","
            "\"current_state\":\"0x%08X\",\"target_state\":\"0x%08X\",\"current_ptr\":\"0x%08X\",\"target_pc\":\"0x%08X\","
            "\"func\":\"0x%08X\",\"store_pc\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
            "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"s0\":\"0x%08X\",\"s1\":\"0x%08X\",\"s2\":\"0x%08X\",\"s3\":\"0x%08X\","
            "\"sr\":\"0x%08X\",\"epc\":\"0x%08X\",",
            first ? "" : ",", static_cast<ull>(e.seq), e.kind, thread_kind_name(e.kind), e.current_tcb, e.target_tcb,
            e.current_state, e.target_state, e.current_ptr, e.target_pc, e.func, e.store_pc, e.ra, e.sp, e.a0, e.a1,
            e.a2, e.a3, e.s0, e.s1, e.s2, e.s3, e.sr, e.epc);
    debug_appendf(out,
            "\"saved_a0\":\"0x%08X\",\"saved_a1\":\"0x%08X\",\"saved_a2\":\"0x%08X\",\"saved_a3\":\"0x%08X\","
            "\"saved_s0\":\"0x%08X\",\"saved_s1\":\"0x%08X\",\"saved_s2\":\"0x%08X\",\"saved_s3\":\"0x%08X\","
            "\"saved_sp\":\"0x%08X\",\"saved_ra\":\"0x%08X\",\"saved_pc\":\"0x%08X\",\"saved_sr\":\"0x%08X\","
            "\"task_ptr\":\"0x%08X\",\"task_state\":\"0x%08X\",\"task_mode\":\"0x%08X\",\"task_submode\":\"0x%08X\","
            "\"istat\":\"0x%08X\",\"imask\":\"0x%08X\",\"frame\":%u,\"in_exc\":%u}",
            e.saved_a0, e.saved_a1, e.saved_a2, e.saved_a3, e.saved_s0, e.saved_s1, e.saved_s2, e.saved_s3, e.saved_sp,
            e.saved_ra, e.saved_pc, e.saved_sr, e.task_ptr, e.task_state, e.task_mode, e.task_submode, e.istat, e.imask,
            e.frame, e.in_exc);
}

// Records a snapshot of the live registers in ctx beside the register set stored in the guest's
// thread block, so a reader can compare the two. Everything from the guest's memory goes through
// ram_word, so a bad block address yields zeros.
void debug_server_log_thread_event(u32 kind, CPUState* ctx, u32 current_tcb, u32 target_tcb)
{
    ThreadEvent& e = s_thread_trace[s_thread_trace_seq % kRing];
    // With a null ctx the live register fields keep these zeros.
    e = ThreadEvent{};
    e.seq = s_thread_trace_seq++;
    e.kind = kind;
    e.current_tcb = current_tcb;
    e.target_tcb = target_tcb;
    // A save or restore names its block first and the resume pc second; a switch names the
    // two blocks. The saved set is read from the block the event is about.
    const bool own_block = kind == 1 || kind == 2;
    const u32 block = own_block ? current_tcb : target_tcb;
    e.current_state = ram_word(current_tcb + kTcbStatus);
    // For a save or restore target_tcb holds a pc, so it must not be followed as a block; the
    // state is reported as 0 and the pc is passed on as target_pc below.
    e.target_state = own_block ? 0 : ram_word(target_tcb + kTcbStatus);
    e.current_ptr = ram_word(0x108);
    e.target_pc = own_block ? target_tcb : ram_word(target_tcb + kTcbPc);
    e.func = g_debug_current_func_addr;
    e.store_pc = g_debug_last_store_pc;
    if (ctx != nullptr) {
        e.ra = ctx->gpr[31];
        e.sp = ctx->gpr[29];
        e.a0 = ctx->gpr[4];
        e.a1 = ctx->gpr[5];
        e.a2 = ctx->gpr[6];
        e.a3 = ctx->gpr[7];
        e.s0 = ctx->gpr[16];
        e.s1 = ctx->gpr[17];
        e.s2 = ctx->gpr[18];
        e.s3 = ctx->gpr[19];
        // Coprocessor 0 registers 12 and 14 are the MIPS status register and the exception pc.
        e.sr = ctx->cop0[12];
        e.epc = ctx->cop0[14];
    }
    // General registers lie in the block as consecutive words indexed by register number, so sp,
    // register 29, is 116 bytes past kTcbRegs.
    auto saved = [&](int r) { return ram_word(block + kTcbRegs + 4 * static_cast<u32>(r)); };
    e.saved_a0 = saved(4);
    e.saved_a1 = saved(5);
    e.saved_a2 = saved(6);
    e.saved_a3 = saved(7);
    e.saved_s0 = saved(16);
    e.saved_s1 = saved(17);
    e.saved_s2 = saved(18);
    e.saved_s3 = saved(19);
    e.saved_sp = saved(29);
    e.saved_ra = saved(31);
    e.saved_pc = ram_word(block + kTcbPc);
    e.saved_sr = ram_word(block + kTcbSr);
    e.istat = i_stat;
    e.imask = i_mask;
    e.frame = static_cast<u32>(s_frame_count);
    e.in_exc = psx_get_in_exception() != 0 ? 1 : 0;
    // Only saves feed the saved-register trace, and the reason recorded is always 1 from here. A
    // null ctx is dropped by sreg_record itself, though the thread event above still stands.
    if (kind == 1)
        sreg_record(ctx, current_tcb, 1);
}

// Takes no context from its caller: the registers come from g_debug_cpu, and read as 0 while that
// is null.
void debug_server_log_restore_event(u32 kind, u32 pc, u32 status)
{
    RestoreEvent& e = s_restore_trace[s_restore_trace_seq % kRing];
    const CPUState* c = g_debug_cpu;
    auto r = [&](int n) { return c ? c->gpr[n] : 0u; };
    // The values are positional, so they must follow the order of RestoreEvent's fields; status
    // goes in ahead of pc. The slot was chosen from the counter before this line advances it, and
    // the number stored is the one that chose the slot.
    e = RestoreEvent{s_restore_trace_seq++, kind, status, pc, c ? c->pc : 0, g_debug_current_func_addr,
                     g_debug_last_store_pc, sio_get_seq(), r(31), r(29), r(2), r(3), r(4), r(5), r(6), r(7), r(16),
                     r(17), c ? c->cop0[12] : 0, c ? c->cop0[14] : 0, i_stat, i_mask,
                     static_cast<u32>(s_frame_count), static_cast<u8>(psx_get_in_exception() != 0)};
}

// Begins recording. The large saved-register buffer is allocated on the first start only and kept
// through later stops, so a restart continues the same trace and numbering. If the allocation
// fails, that one trace stays empty while the thread and restore events still work.
void debug_thread_traces_start()
{
    if (s_sreg_trace == nullptr)
        s_sreg_trace = static_cast<SregEvent*>(std::calloc(kSregEntries, sizeof(SregEvent)));
    // Hooked in after the allocation, so a save logged from now on finds the buffer if there is
    // one.
    g_core_hooks.debug_server_log_thread_event = debug_server_log_thread_event;
    g_core_hooks.debug_server_log_restore_event = debug_server_log_restore_event;
}

// Detaches both recorders by putting back the entries core_hooks_none supplies. Rings and counters
// are left as they are, so what was recorded can still be read after a restart.
void debug_thread_traces_stop()
{
    g_core_hooks.debug_server_log_thread_event = core_hooks_none().debug_server_log_thread_event;
    g_core_hooks.debug_server_log_restore_event = core_hooks_none().debug_server_log_restore_event;
}

namespace dbgcmd {

// Lists thread events with optional filters. The request settles a start s and a cap d, then one
// pass over the ring hands sequence numbers to consider, which filters and prints them.
void cmd_thread_trace(int id, const char* request)
{
    const u64 total = s_thread_trace_seq;
    const u64 available = std::min<u64>(total, kRing);
    const u64 oldest = total - available;
    // Capping by what is available also keeps total - d below from wrapping: with 5 events logged
    // and the default count of 200, d is 5.
    u64 d = std::min<u64>(static_cast<u64>(std::clamp(json_get_int(request, "count", 200), 0, 2048)), available);
    const bool newest = json_get_int(request, "newest", 0) != 0;
    u64 seq_lo = 0, v = 0;
    const bool has_seq_lo = parse_u64_field(request, "seq_lo", &seq_lo);
    // One scratch variable serves the four filters, so each result has to be copied before the
    // next parse. A field that is absent leaves the previous one's value behind; the has_ flag is
    // what keeps that from being used.
    bool has_kind = parse_u64_field(request, "kind", &v);
    const u32 kind = static_cast<u32>(v);
    const bool has_cur = parse_u64_field(request, "current_tcb", &v);
    const u32 cur = static_cast<u32>(v);
    const bool has_tgt = parse_u64_field(request, "target_tcb", &v);
    const u32 tgt = static_cast<u32>(v);
    const bool has_tcb = parse_u64_field(request, "tcb", &v);
    const u32 tcb = static_cast<u32>(v);
    u64 frame_lo = 0, frame_hi = 0xFFFFFFFF;
    parse_u64_field(request, "frame_lo", &frame_lo);
    parse_u64_field(request, "frame_hi", &frame_hi);
    // A filter moves the start to the oldest event, so that count limits the matches and not the
    // events examined. Without one, the last d events are enough.
    const bool filtering = has_kind || has_cur || has_tgt || has_tcb || frame_lo != 0 || frame_hi != 0xFFFFFFFF;
    u64 s;
    if (has_seq_lo) {
        // A start that has been overwritten moves up to the oldest live event, and one past the
        // end gives an empty list. With events 4464 to 69999 live, seq_lo 100 starts at 4464,
        // while seq_lo 69950 cuts d from 200 to 50.
        s = std::clamp(seq_lo, oldest, total);
        d = std::min(d, total - s);
    } else {
        s = filtering ? oldest : total - d;
    }
    // A byte budget for the entries, in unsigned arithmetic, so d of 0 needs its own case to avoid
    // wrapping. For d of 200 it is 229504 bytes.
    const size_t limit = d * 1152 > 896 ? d * 1152 - 896 : 0;
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[", id, static_cast<ull>(total),
            static_cast<ull>(available));
    // The budget is measured from here, so the header's length does not count against it.
    const size_t head = out.size();
    u64 emitted = 0;
    auto consider = [&](u64 q) {
        const ThreadEvent& e = s_thread_trace[q % kRing];
        // tcb matches a block on either side of the event, while current_tcb and target_tcb each
        // test one side. All filters given must hold, and both frame bounds are inclusive.
        if ((has_kind && e.kind != kind) || (has_cur && e.current_tcb != cur) || (has_tgt && e.target_tcb != tgt) ||
            (has_tcb && e.current_tcb != tcb && e.target_tcb != tcb) || e.frame < frame_lo || e.frame > frame_hi)
            return;
        // Tested before appending, so the entry that crosses the budget is still whole and the
        // JSON stays well formed. Later matches are left out and not counted in emitted.
        if (out.size() - head > limit)
            return;
        append_thread_entry(out, e, emitted == 0);
        ++emitted;
    };
    if (newest) {
        // Walks down from the latest event, so entries come out in descending order and a filtered
        // request gets its latest matches. The index runs one above the event visited, because an
        // unsigned q could not go below 0 to end the loop.
        for (u64 q = total; q > std::max(s, oldest) && emitted < d; --q)
            consider(q - 1);
    } else {
        for (u64 q = s; q < total && emitted < d; ++q)
            consider(q);
    }
    debug_appendf(out, "],\"emitted\":%llu,\"oldest_seq\":%llu}", static_cast<ull>(emitted), static_cast<ull>(oldest));
    debug_server_send_line(out.c_str());
}

void cmd_thread_trace_clear(int id, const char*)
{
    // Numbering restarts at 0, so a seq_lo noted before the clear no longer refers to the same
    // event.
    std::memset(s_thread_trace, 0, sizeof s_thread_trace);
    s_thread_trace_seq = 0;
    debug_reply_ok(id);
}

// Prints the tail of the scheduler's own ring, oldest first. That ring is filled whether or not
// the recorders here are hooked in.
void cmd_thread_ctx_ring(int id, const char* request)
{
    const u64 total = g_sched_context_ring.sequence();
    const u64 available = std::min<u64>(total, kSchedRingEntries);
    const u64 n = std::min<u64>(static_cast<u64>(std::clamp(json_get_int(request, "count", 64), 0, 256)), available);
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[", id, static_cast<ull>(total),
            static_cast<ull>(available));
    bool first = true;
    for (u64 q = total - n; q < total; ++q) {
        const PsxContextRecord* e = g_sched_context_ring.at(q);
        // A record the ring cannot supply is skipped, so the comma has to depend on a flag and not
        // on the position in the loop.
        if (e == nullptr)
            continue;
        debug_appendf(out,
                "%s{\"seq\":%u,\"frame\":%u,\"op\":\"%s\",\"tcb\":\"0x%08X\",\"resume_pc\":\"0x%08X\",\"sp\":\"0x%08X\","
                "\"ra\":\"0x%08X\",\"sr\":\"0x%08X\",\"epc\":\"0x%08X\"}",
                first ? "" : ",", static_cast<u32>(e->seq), e->frame, e->is_save ? "save" : "restore", e->tcb,
                e->resume_pc, e->sp, e->ra, e->sr, e->epc);
        first = false;
    }
    out += "]}\n";
    debug_server_send_line(out.c_str());
}

void cmd_sp_ring(int id, const char* request)
{
    const u64 total = g_spdom_ring.sequence();
    // count is at least 1, but an empty ring still brings n down to 0. Taking the minimum with
    // total keeps total - n from wrapping.
    const u64 n = std::min<u64>({static_cast<u64>(std::clamp(json_get_int(request, "count", 64), 1, 512)), total,
                                 static_cast<u64>(kSpDomainEntries)});
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"entries\":[", id, static_cast<ull>(total));
    // Allows 200 bytes an entry on top of the header. An entry has about 130 fixed characters and
    // at most 50 digits in its three decimal fields, so the list is not cut short.
    const size_t budget = out.size() + n * 200;
    bool first = true;
    for (u64 q = total - n; q < total && out.size() < budget; ++q) {
        const SpDomainEntry* e = g_spdom_ring.at(q);
        if (e == nullptr)
            continue;
        debug_appendf(out,
                "%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"prev_sp\":\"0x%08X\",\"new_sp\":\"0x%08X\",\"target\":\"0x%08X\","
                "\"ra\":\"0x%08X\",\"tcb\":\"0x%08X\"}",
                first ? "" : ",", static_cast<ull>(e->seq), static_cast<ull>(e->cycle), e->frame, e->prev_sp, e->sp,
                e->pc, e->ra, e->thread);
        first = false;
    }
    out += "]}";
    debug_server_send_line(out.c_str());
}

namespace {

// Shared by the two restore listings, so both print an entry with the same fields.
void restore_entry_json(std::string& out, const RestoreEvent& e, bool first)
{
    debug_appendf(out,
            "%s{\"seq\":%llu,\"kind\":%u,\"name\":\"%s\",\"jmp\":\"0x%08X\",\"target\":\"0x%08X\",\"cpu_pc\":\"0x%08X\","
            "\"func\":\"0x%08X\",\"store_pc\":\"0x%08X\",\"byte_seq\":%u,\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"v0\":\"0x%08X\","
            "\"v1\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"s0\":\"0x%08X\","
            "\"s1\":\"0x%08X\",\"sr\":\"0x%08X\",\"epc\":\"0x%08X\",\"istat\":\"0x%08X\",\"imask\":\"0x%08X\",\"frame\":%u,"
            "\"in_exc\":%u}",
            first ? "" : ",", static_cast<ull>(e.seq), e.kind, restore_kind_name(e.kind), e.jmp, e.target, e.cpu_pc,
            e.func, e.store_pc, e.byte_seq, e.ra, e.sp, e.v0, e.v1, e.a0, e.a1, e.a2, e.a3, e.s0, e.s1, e.sr, e.epc,
            e.istat, e.imask, e.frame, e.in_exc);
}

} // namespace

void cmd_restore_trace(int id, const char* request)
{
    const u64 total = s_restore_trace_seq;
    const u64 available = std::min<u64>(total, kRing);
    const u64 n = std::min<u64>(static_cast<u64>(std::clamp(json_get_int(request, "count", 200), 0, 65536)), available);
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[", id, static_cast<ull>(total),
            static_cast<ull>(available));
    // Room for n entries of 512 bytes, less 256, beyond the header; n of 0 is handled apart
    // because the subtraction is unsigned. For n of 200 that is 102144 bytes.
    const size_t limit = out.size() + (n * 512 > 256 ? n * 512 - 256 : 0);
    // Nothing is skipped in this loop, so the first position alone tells which entry goes without
    // a comma.
    for (u64 q = total - n; q < total && out.size() <= limit; ++q)
        restore_entry_json(out, s_restore_trace[q % kRing], q == total - n);
    out += "]}";
    debug_server_send_line(out.c_str());
}

// Lists the restore events logged around a given point of the serial port's byte sequence, as
// stamped by sio_get_seq, and not around a position in the trace itself.
void cmd_restore_trace_window(int id, const char* request)
{
    const int byte_seq = json_get_int(request, "byte_seq", -1);
    if (byte_seq < 0)
        return debug_reply_error(id, "missing byte_seq");
    const u64 before = static_cast<u64>(std::max(0, json_get_int(request, "before", 8)));
    const u64 after = static_cast<u64>(std::max(0, json_get_int(request, "after", 16)));
    const u64 b = static_cast<u64>(byte_seq);
    // Stops at 0 instead of wrapping: byte_seq 5 with the default 8 before and 16 after covers 0
    // to 21, both ends included.
    const u64 lo = before < b ? b - before : 0;
    const u64 hi = b + after;
    const u64 total = s_restore_trace_seq;
    const u64 available = std::min<u64>(total, kRing);
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"byte_seq\":%d,\"entries\":[", id,
            static_cast<ull>(total), static_cast<ull>(available), byte_seq);
    int emitted = 0;
    // The whole ring is scanned, since an event's serial stamp says nothing about its slot. The
    // size limit is 4 MiB less 512 bytes and is tested before each entry, so it ends the list
    // between two entries.
    for (u64 q = total - available; q < total && out.size() <= 4193792; ++q) {
        const RestoreEvent& e = s_restore_trace[q % kRing];
        if (e.byte_seq < lo || e.byte_seq > hi)
            continue;
        restore_entry_json(out, e, emitted == 0);
        ++emitted;
    }
    debug_appendf(out, "],\"emitted\":%d}", emitted);
    debug_server_send_line(out.c_str());
}

void cmd_restore_trace_clear(int id, const char*)
{
    std::memset(s_restore_trace, 0, sizeof s_restore_trace);
    s_restore_trace_seq = 0;
    debug_reply_ok(id);
}

// Sends the header, each entry and the closing bracket as separate pieces, so unlike the other
// listings it builds no string and sets no size limit.
void cmd_probe_trace(int id, const char* request)
{
    const u64 total = s_probe_trace_seq;
    const u64 available = std::min<u64>(total, kRing);
    const u64 n = std::min<u64>(static_cast<u64>(std::clamp(json_get_int(request, "count", 200), 0, 65536)), available);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[", id,
                          static_cast<ull>(total), static_cast<ull>(available));
    for (u64 q = total - n; q < total; ++q) {
        const ProbeEvent& e = s_probe_trace[q % kRing];
        debug_server_send_fmt(
            "%s{\"seq\":%llu,\"pc\":\"0x%08X\",\"func\":\"0x%08X\",\"store_pc\":\"0x%08X\",\"byte_seq\":%u,\"ra\":\"0x%08X\","
            "\"sp\":\"0x%08X\",\"v0\":\"0x%08X\",\"v1\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\","
            "\"a3\":\"0x%08X\",\"sr\":\"0x%08X\",\"epc\":\"0x%08X\",\"istat\":\"0x%08X\",\"imask\":\"0x%08X\",\"frame\":%u,"
            "\"in_exc\":%u}",
            q == total - n ? "" : ",", static_cast<ull>(e.seq), e.pc, e.func, e.store_pc, e.byte_seq, e.ra, e.sp, e.v0,
            e.v1, e.a0, e.a1, e.a2, e.a3, e.sr, e.epc, e.istat, e.imask, e.frame, e.in_exc);
    }
    debug_server_send_line("]}\n");
}

void cmd_probe_clear(int id, const char*)
{
    std::memset(s_probe_trace, 0, sizeof s_probe_trace);
    s_probe_trace_seq = 0;
    debug_reply_ok(id);
}

namespace {

// Tells whether a save happened in one of the listed guest functions; used only by the yield_only
// filter.
bool yield_entry(u32 func)
{
    return func == kYieldEntries[0] || func == kYieldEntries[1] || func == kYieldEntries[2];
}

// Addresses for the saved-register commands are read as hex, whereas cmd_thread_trace takes its
// block addresses through parse_u64_field, where digits without a 0x prefix are decimal.
bool hex_field(const char* request, const char* name, u32* value)
{
    char text[32];
    return json_get_str(request, name, text, sizeof text) != nullptr && debug_parse_hex(text, value);
}

// Returns the entry numbered q only if its slot still holds that number, and null when the buffer
// was never allocated. Callers keep q below the counter, because a slot never written holds number
// 0.
const SregEvent* sreg_at(u64 q)
{
    const SregEvent* e = s_sreg_trace ? &s_sreg_trace[q % kSregEntries] : nullptr;
    return e != nullptr && e->seq == q ? e : nullptr;
}

} // namespace

void cmd_sreg_trace_dump(int id, const char* request)
{
    const u64 total = s_sreg_trace_seq;
    const u64 available = std::min<u64>(total, kSregEntries);
    const u64 oldest = total - available;
    // At least 1, which keeps the byte limit below from wrapping: 1 * 1024 - 768 leaves 256.
    const int count = std::clamp(json_get_int(request, "count", 256), 1, 4096);
    const bool newest = json_get_int(request, "newest", 0) != 0;
    u32 tcb = 0, func_lo = 0, func_hi = 0xFFFFFFFF;
    const bool has_tcb = hex_field(request, "tcb", &tcb);
    hex_field(request, "func_lo", &func_lo);
    hex_field(request, "func_hi", &func_hi);
    u64 frame_lo = 0, frame_hi = 0xFFFFFFFF, seq_lo = 0;
    parse_u64_field(request, "frame_lo", &frame_lo);
    parse_u64_field(request, "frame_hi", &frame_hi);
    const bool filtering = has_tcb || func_lo != 0 || frame_lo != 0 || func_hi != 0xFFFFFFFF || frame_hi != 0xFFFFFFFF;
    // An explicit start wins over everything, a filter starts at the oldest entry, and otherwise
    // the last count entries are taken: a total of 300 with count 256 starts at 44. The comparison
    // with total avoids an unsigned wrap in a short trace.
    u64 s;
    if (parse_u64_field(request, "seq_lo", &seq_lo))
        s = std::clamp(seq_lo, oldest, total);
    else if (filtering)
        s = oldest;
    else
        s = std::max<u64>(oldest, total > static_cast<u64>(count) ? total - static_cast<u64>(count) : 0);
    const size_t limit = static_cast<size_t>(count) * 1024 - 768;
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"oldest_seq\":%llu,\"entries\":[", id,
            static_cast<ull>(total), static_cast<ull>(available), static_cast<ull>(oldest));
    int emitted = 0;
    auto consider = [&](u64 q) {
        const SregEvent* e = sreg_at(q);
        // Here the size includes the header, unlike in cmd_thread_trace. Reaching the limit only
        // stops output; emitted keeps the number really printed.
        if (e == nullptr || out.size() >= limit)
            return;
        // The function range excludes its upper bound, so func_hi can be the address of the next
        // function, while the frame range includes both ends.
        if (filtering && ((has_tcb && e->tcb != tcb) || e->func < func_lo || e->func >= func_hi || e->frame < frame_lo ||
                          e->frame > frame_hi))
            return;
        debug_appendf(out,
                "%s{\"seq\":%llu,\"tcb\":\"0x%08X\",\"func\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"s0\":\"0x%08X\","
                "\"s1\":\"0x%08X\",\"s2\":\"0x%08X\",\"s3\":\"0x%08X\",\"s4\":\"0x%08X\",\"s5\":\"0x%08X\",\"s6\":\"0x%08X\","
                "\"s7\":\"0x%08X\",\"prev_s0\":\"0x%08X\",\"prev_s1\":\"0x%08X\",\"prev_s2\":\"0x%08X\",\"prev_s3\":\"0x%08X\",",
                emitted ? "," : "", static_cast<ull>(e->seq), e->tcb, e->func, e->ra, e->sp, e->s[0], e->s[1], e->s[2],
                e->s[3], e->s[4], e->s[5], e->s[6], e->s[7], e->prev_s[0], e->prev_s[1], e->prev_s[2], e->prev_s[3]);
        debug_appendf(out,
                "\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"stk10\":\"0x%08X\",\"stk14\":\"0x%08X\","
                "\"stk18\":\"0x%08X\",\"stk1c\":\"0x%08X\",\"stk20\":\"0x%08X\",\"stk28\":\"0x%08X\",\"stk40\":\"0x%08X\","
                "\"task_ptr\":\"0x%08X\",\"task_state\":\"0x%08X\",\"task_mode\":\"0x%08X\",\"task_submode\":\"0x%08X\","
                "\"frame\":%u,\"reason\":%u}",
                e->a[0], e->a[1], e->a[2], e->a[3], e->stk[0], e->stk[1], e->stk[2], e->stk[3], e->stk[4], e->stk[5],
                e->stk[6], e->task[0], e->task[1], e->task[2], e->task[3], e->frame, e->reason);
        ++emitted;
    };
    if (newest) {
        // As the walk goes down from the latest entry but stops at s, a request with seq_lo and
        // newest returns entries at or after seq_lo, latest first.
        for (u64 q = total; q > s && emitted < count; --q)
            consider(q - 1);
    } else {
        for (u64 q = s; q < total && emitted < count; ++q)
            consider(q);
    }
    debug_appendf(out, "],\"emitted\":%d}", emitted);
    debug_server_send_line(out.c_str());
}

// Finds one save that meets the conditions and prints it with its neighbours in the trace, to show
// what led up to it and what followed.
void cmd_sreg_trace_find(int id, const char* request)
{
    const u64 total = s_sreg_trace_seq;
    if (total == 0)
        return debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"found\":false,\"total\":0,\"entries\":[]}", id);
    const u64 available = std::min<u64>(total, kSregEntries);
    const u64 oldest = total - available;
    u32 tcb = 0;
    const bool has_tcb = hex_field(request, "tcb", &tcb);
    u64 frame_lo = 0, frame_hi = 0xFFFFFFFF;
    parse_u64_field(request, "frame_lo", &frame_lo);
    parse_u64_field(request, "frame_hi", &frame_hi);
    // On unless the request turns it off: only a save with both s0 and s1 at 0 matches. Together
    // with yield_only, also on by default, this decides what a request without fields looks for.
    const bool zero = json_get_int(request, "zero", 1) != 0;
    const bool yield_only = json_get_int(request, "yield_only", 1) != 0;
    const bool newest = json_get_int(request, "newest", 0) != 0;
    const u64 window = static_cast<u64>(std::clamp(json_get_int(request, "window", 24), 0, 80));
    auto match = [&](u64 q) {
        const SregEvent* e = sreg_at(q);
        return e != nullptr && (!has_tcb || e->tcb == tcb) && e->frame >= frame_lo && e->frame <= frame_hi &&
               (!yield_only || yield_entry(e->func)) && (!zero || (e->s[0] == 0 && e->s[1] == 0));
    };
    // total serves as the not-found value, since real sequence numbers lie below it. The loop ends
    // at the first match, which is the earliest one, or the latest with newest set.
    u64 m = total;
    for (u64 k = 0; k < available && m == total; ++k) {
        const u64 q = newest ? total - 1 - k : oldest + k;
        if (match(q))
            m = q;
    }
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"oldest_seq\":%llu,\"found\":", id,
            static_cast<ull>(total), static_cast<ull>(available), static_cast<ull>(oldest));
    if (m == total) {
        out += "false,\"entries\":[]}";
        return debug_server_send_line(out.c_str());
    }
    // match has already checked this entry, so sreg_at cannot return null for it here.
    debug_appendf(out, "true,\"match_seq\":%llu,\"match_frame\":%u,\"entries\":[", static_cast<ull>(m), sreg_at(m)->frame);
    // The window is cut at both ends of the live range, and to is exclusive. With the default 24,
    // a match at 100 prints 76 to 124, 49 entries; a match at 10 starts from the oldest one.
    const u64 from = m > window ? std::max(oldest, m - window) : oldest;
    const u64 to = std::min(total, m + window + 1);
    const size_t limit = (2 * window + 1) * 640 - 128;
    bool first = true;
    for (u64 q = from; q < to && out.size() < limit; ++q) {
        const SregEvent* e = sreg_at(q);
        // Neighbours are held to the thread filter alone, not to the zero, yield or frame
        // conditions. The window counts positions in the whole trace, so with tcb given fewer
        // entries may be printed than it spans.
        if (e == nullptr || (has_tcb && e->tcb != tcb))
            continue;
        debug_appendf(out,
                "%s{\"seq\":%llu,\"frame\":%u,\"tcb\":\"0x%08X\",\"func\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\","
                "\"s0\":\"0x%08X\",\"s1\":\"0x%08X\",\"s2\":\"0x%08X\",\"s3\":\"0x%08X\",\"prev_s0\":\"0x%08X\","
                "\"prev_s1\":\"0x%08X\",\"stk10\":\"0x%08X\",\"stk14\":\"0x%08X\",\"stk18\":\"0x%08X\",\"stk1c\":\"0x%08X\","
                "\"stk20\":\"0x%08X\",\"stk40\":\"0x%08X\",\"task_state\":\"0x%08X\",\"task_mode\":\"0x%08X\",\"reason\":%u}",
                first ? "" : ",", static_cast<ull>(e->seq), e->frame, e->tcb, e->func, e->ra, e->sp, e->s[0], e->s[1],
                e->s[2], e->s[3], e->prev_s[0], e->prev_s[1], e->stk[0], e->stk[1], e->stk[2], e->stk[3], e->stk[4],
                e->stk[6], e->task[1], e->task[2], e->reason);
        first = false;
    }
    out += "]}";
    debug_server_send_line(out.c_str());
}

// Needs no buffer: before the first start it reports a total of 0 beside the fixed capacity.
void cmd_sreg_trace_stats(int id, const char*)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"capacity\":%u}", id,
                          static_cast<ull>(s_sreg_trace_seq),
                          static_cast<ull>(std::min<u64>(s_sreg_trace_seq, kSregEntries)), kSregEntries);
}

void cmd_sreg_trace_clear(int id, const char*)
{
    // The buffer is emptied but not freed, so recording goes on without another start.
    if (s_sreg_trace)
        std::memset(s_sreg_trace, 0, kSregEntries * sizeof(SregEvent));
    // Forgetting the last values as well means each thread's first save after the clear shows
    // prev_s as 0, not registers from an entry that is gone.
    std::memset(s_sreg_last, 0, sizeof s_sreg_last);
    s_sreg_trace_seq = 0;
    debug_reply_ok(id);
}

} // namespace dbgcmd
