/*
 * Records guest thread events, together with the values and last writers of up to six watched
 * words, until a chosen target is reached. parity_trace_config sets what to watch and
 * parity_trace_arm switches recording on. Stores reported to parity_trace_note_write update the
 * last-writer fields in g_parity, and parity_trace_record copies these into each entry. Reads go
 * to a ring of their own, so they cannot push trace entries out. A trigger freezes all three
 * recorders until parity_trace_reset.
 */
#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/trace/diag_services.h"
#include "runtime/diag/trace/fntrace_internal.h"
#include "runtime/diag/trace/trace_rings_internal.h"

namespace trace_rings {
ParityState g_parity;
DiagRing<ParityTraceEntry, kParityTraceEntries> g_parity_ring;
DiagRing<ParityTraceEntry, kParityTraceEntries> g_parity_reads;
} // namespace trace_rings

using namespace trace_rings;

namespace {

void clear_last_writes()
{
    for (int i = 0; i < 6; ++i) {
        g_parity.wpc[i] = 0;
        g_parity.wcycle[i] = 0;
        g_parity.wframe[i] = 0;
        g_parity.wtcb[i] = 0;
    }
}

// Copies the newest entries in time order: with 10 held and count 3 it takes newest(2), newest(1),
// newest(0).
u32 newest_oldest_first(const DiagRing<ParityTraceEntry, kParityTraceEntries>& ring, ParityTraceEntry* out, u32 count)
{
    if (out == nullptr || count == 0)
        return 0;
    u32 n = ring.size() < count ? ring.size() : count;
    for (u32 i = 0; i < n; ++i)
        out[i] = *ring.newest(n - 1 - i);
    return n;
}

} // namespace

u32 parity_host_frame()
{
    return u32(s_frame_count);
}

u64 parity_host_cycle()
{
    return psx_get_cycle_count();
}

void parity_trace_config(u32 tcb, u32 trigger, u32 epc_offset, u32 state_offset, const u32* watch, int count)
{
    g_parity.watched_tcb = tcb;
    g_parity.trigger = trigger;
    g_parity.epc_off = epc_offset;
    g_parity.state_off = state_offset;
    count = count < 0 ? 0 : count > 6 ? 6 : count;
    // All six slots are rewritten, and 0 marks an unused one, so no address from an earlier setup
    // survives.
    for (int i = 0; i < 6; ++i)
        g_parity.watch[i] = (watch != nullptr && i < count) ? watch[i] : 0;
    g_parity.watch_count = count;
    // The last-writer fields are kept by slot number and would otherwise be credited to the new
    // addresses. The main ring keeps its entries.
    clear_last_writes();
    g_parity_reads.clear();
}

void parity_trace_arm(int on)
{
    // Has to be set before the refresh, which reads it. Arming does not lift a freeze.
    g_parity.armed = on != 0;
    refresh_store_hooks();
    fntrace_refresh_more_due();
}

i32 parity_trace_is_armed()
{
    return g_parity.armed;
}

i32 parity_trace_is_frozen()
{
    return g_parity.frozen;
}

u64 parity_trace_total()
{
    return g_parity_ring.sequence();
}

void parity_trace_reset()
{
    g_parity_ring.clear();
    g_parity_reads.clear();
    // The setup and the armed flag stay as they are, so an armed trace starts recording again at
    // once.
    g_parity.frozen = 0;
    clear_last_writes();
    g_parity.last_current_tcb = 0;
}

void parity_trace_record(u32 kind, u32 pc, u32 ra, u32 sp, u32 target, PsxParityReadFn read, void* user)
{
    if (!g_parity.armed || g_parity.frozen || read == nullptr)
        return;
    // The word at guest address 0x108 points to a word that holds the current TCB; a null pointer
    // counts as TCB 0.
    const u32 pointer = read(user, 0x108);
    const u32 cur_tcb = pointer != 0 ? read(user, pointer) : 0;
    // Stored before the filter below, so writes and reads by threads that are not watched are
    // tagged with the right TCB as well.
    g_parity.last_current_tcb = cur_tcb;
    if (g_parity.watched_tcb != 0 && cur_tcb != g_parity.watched_tcb)
        return;
    ParityTraceEntry* e = g_parity_ring.next();
    *e = ParityTraceEntry{};
    e->seq = g_parity_ring.sequence();
    e->frame = parity_host_frame();
    e->kind = kind;
    e->cycle = parity_host_cycle();
    e->cur_tcb = cur_tcb;
    e->pc = pc;
    e->ra = ra;
    e->sp = sp;
    e->target = target;
    // Both offsets are relative to the watched TCB; when every thread is traced (0), epc and state
    // stay 0.
    if (g_parity.watched_tcb != 0) {
        e->epc = read(user, g_parity.watched_tcb + g_parity.epc_off);
        e->state = read(user, g_parity.watched_tcb + g_parity.state_off);
    }
    for (int i = 0; i < 6; ++i) {
        e->w[i] = (i < g_parity.watch_count && g_parity.watch[i] != 0) ? read(user, g_parity.watch[i]) : 0;
        e->wwpc[i] = g_parity.wpc[i];
        e->wwcy[i] = g_parity.wcycle[i];
        e->wwf[i] = g_parity.wframe[i];
        e->wwt[i] = g_parity.wtcb[i];
    }
    g_parity_ring.commit();
    // Tested after the thread filter, so another thread reaching the target does not freeze the
    // trace. The matching entry is already in the ring and becomes its last one, with its kind
    // replaced.
    if (g_parity.trigger != 0 && target == g_parity.trigger) {
        g_parity.frozen = 1;
        e->kind = kParityKindTrigger;
    }
}

void parity_trace_note_read(u32 address, u32 value, u32 pc)
{
    if (!g_parity.armed || g_parity.frozen)
        return;
    ParityTraceEntry e{};
    e.seq = g_parity_reads.sequence();
    e.frame = parity_host_frame();
    e.cycle = parity_host_cycle();
    // No read callback is available here, so the TCB is the one seen by the last
    // parity_trace_record.
    e.cur_tcb = g_parity.last_current_tcb;
    e.pc = pc;
    e.target = address;
    e.w[0] = value;
    g_parity_reads.append(e);
}

u64 parity_trace_reads_total()
{
    return g_parity_reads.sequence();
}

u32 parity_trace_reads_get(ParityTraceEntry* out, u32 count)
{
    return newest_oldest_first(g_parity_reads, out, count);
}

u32 parity_trace_get(ParityTraceEntry* out, u32 count)
{
    return newest_oldest_first(g_parity_ring, out, count);
}

const char* parity_kind_str(u32 kind)
{
    static const char* const names[] = {"dispatch", "changethread", "rfe", "yield", "save", "restore", "trigger"};
    return kind < 7 ? names[kind] : "?";
}

void parity_trace_note_write(u32 address, u32 width, u32 pc)
{
    if (!g_parity.armed || g_parity.frozen || g_parity.watch_count == 0)
        return;
    // Dropping the top three bits makes the mirrored segments equal: 0x80010000 and 0xA0010000
    // both become 0x00010000.
    const u32 lo = address & 0x1FFFFFFF;
    const u32 hi = lo + (width == 0 ? 1 : width);
    for (int i = 0; i < g_parity.watch_count; ++i) {
        if (g_parity.watch[i] == 0)
            continue;
        const u32 w = g_parity.watch[i] & 0x1FFFFFFF;
        // Any overlap with the four watched bytes counts. A one-byte write at 0x10002 has lo
        // 0x10002 and hi 0x10003 and so hits a watch at 0x10000. The loop goes on, as one write
        // may touch several slots.
        if (lo < w + 4 && w < hi) {
            g_parity.wpc[i] = pc;
            g_parity.wcycle[i] = parity_host_cycle();
            g_parity.wframe[i] = parity_host_frame();
            g_parity.wtcb[i] = g_parity.last_current_tcb;
        }
    }
}

namespace {
int s_write_traces_armed = 0;
}

void trace_rings::refresh_store_hooks()
{
    // Three users share the store hooks, so the flag is worked out from all of them; disarming one
    // leaves the hooks on while another needs them.
    g_ram_store_hooks_active = (g_parity.armed || g_card_watch.armed || s_write_traces_armed) ? 1 : 0;
    psx_plain_access_watch_keep(kPlainWatchStoreHooks, g_ram_store_hooks_active != 0);
}

void write_traces_set_armed(int on)
{
    s_write_traces_armed = on ? 1 : 0;
    trace_rings::refresh_store_hooks();
}
