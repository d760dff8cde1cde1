/*
 * Records machine events in a ring and prints them as JSON, into a buffer or a file. Both public
 * recorders go through event_append, which adds the cycle, the guest code position, the interrupt
 * registers and the execution mode. The two dumps share format_event and list entries oldest
 * first.
 */
#include <cstdio>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/diag/trace/trace_rings_internal.h"
#include "runtime/platform/host_files.h"

namespace trace_rings {

DiagRing<EventRingEntry, kEventRingEntries> g_event_ring;

int event_append(u16 kind, u8 detail, u32 aux)
{
    // An unfilled hook counts as no overlay load, and below as no interpreter, so recording works
    // before the hooks are connected.
    const u32 ovl = g_diag_hooks.overlay_load_in_progress ? g_diag_hooks.overlay_load_in_progress() : 0;
    const bool interpreting = g_diag_hooks.interpreter_active && g_diag_hooks.interpreter_active();
    // An overlay load outranks the interpreter: with both going on, the mode is 2.
    const u8 mode = ovl != 0 ? 2 : interpreting ? 3 : 1;
    // The slot is filled in place and counted only by commit(), so sequence() read in between is
    // this entry's own number.
    EventRingEntry* e = g_event_ring.next();
    *e = EventRingEntry{g_event_ring.sequence(), psx_get_cycle_count(), g_debug_last_store_pc, g_debug_current_func_addr,
                        ovl, i_stat, i_mask, aux, kind, mode, detail};
    g_event_ring.commit();
    return mode;
}

} // namespace trace_rings

using namespace trace_rings;

namespace {

int format_event(char* out, size_t size, const EventRingEntry& e)
{
    return std::snprintf(out, size,
                         "{\"seq\":%llu,\"cycle\":%llu,\"kind\":\"%s\",\"mode\":\"%s\",\"pc\":\"0x%08X\",\"func\":\"0x%"
                         "08X\",\"ovl\":\"0x%08X\",\"istat\":\"0x%08X\",\"imask\":\"0x%08X\",\"detail\":%u,\"aux\":\"0x%"
                         "08X\"}",
                         static_cast<unsigned long long>(e.seq), static_cast<unsigned long long>(e.cycle),
                         event_kind_str(e.kind), event_mode_str(e.mode), e.pc, e.func, e.ovl, e.istat, e.imask,
                         unsigned(e.detail), e.aux);
}

} // namespace

const char* event_kind_str(u32 kind)
{
    static const char* const names[] = {"NONE",   "IRQ_DELIVER", "IRQ_GATE",  "ISTAT_RAISE", "ISTAT_CHANGE", "DMA_KICK",
                                        "DMA_DONE", "MODE",      "DMA_SCHED", "ENQ",         "DEQ"};
    // Kind 0 and anything above 10 read as "NONE"; a new kind needs both a name and a higher
    // bound.
    return kind >= 1 && kind <= 10 ? names[kind] : "NONE";
}

const char* event_mode_str(u32 mode)
{
    switch (mode) {
    case 1: return "STATIC";
    case 2: return "NATIVE_OVERLAY";
    case 3: return "INTERP";
    default: return "UNKNOWN";
    }
}

void event_ring_clear()
{
    g_event_ring.clear();
}

u64 event_ring_total()
{
    return g_event_ring.sequence();
}

// Returns the text's length without its terminator, or 0 when the buffer is unusable. The 64-byte
// minimum holds the opening with a 20-digit total plus the closing brackets.
int event_ring_dump_json(char* buffer, size_t size, int n)
{
    if (buffer == nullptr || size < 64)
        return 0;
    if (n <= 0)
        n = 256;
    // Counts recorded events, so it can exceed the number listed.
    const u64 total = g_event_ring.sequence();
    u32 count = g_event_ring.size() < u32(n) ? g_event_ring.size() : u32(n);
    size_t len = size_t(std::snprintf(buffer, size, "{\"total\":%llu,\"events\":[", static_cast<unsigned long long>(total)));
    for (u32 i = 0; i < count; ++i) {
        // One event, its comma and the closing brackets fit well within 600 bytes, so stopping
        // here keeps the JSON complete. As the oldest go first, a small buffer loses the newest
        // events.
        if (size - len < 600)
            break;
        if (i > 0)
            buffer[len++] = ',';
        int w = format_event(buffer + len, size - len, *g_event_ring.newest(count - 1 - i));
        if (w > 0)
            len += size_t(w);
    }
    len += size_t(std::snprintf(buffer + len, size - len, "]}"));
    return int(len);
}

int event_ring_dump_file(const char* path)
{
    std::FILE* f = host_fopen_write_nofollow(path ? path : "event_ring.json");
    if (f == nullptr)
        return -1;
    // Taken once, because both the index of the oldest entry and the test for the last comma
    // depend on it.
    const u32 count = g_event_ring.size();
    std::fputs("[", f);
    char line[600];
    for (u32 i = 0; i < count; ++i) {
        format_event(line, sizeof line, *g_event_ring.newest(count - 1 - i));
        std::fputs(line, f);
        if (i + 1 < count)
            std::fputs(",\n", f);
    }
    std::fputs("]\n", f);
    std::fclose(f);
    // The number of events, unlike the buffer dump's byte length; -1 means the file could not be
    // opened.
    return int(count);
}

int event_ring_record(u16 kind, u8 detail)
{
    return trace_rings::event_append(kind, detail, 0);
}

int event_ring_record_aux(u16 kind, u8 detail, u32 aux)
{
    return trace_rings::event_append(kind, detail, aux);
}
