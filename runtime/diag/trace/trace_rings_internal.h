// State of the trace rings shared between their files (parity trace, device trace, event
// ring, card records) and the function-entry hook, which feeds the parity trace.
#pragma once

#include "runtime/diag/trace/trace_rings.h"
#include "runtime/platform/diag_ring.h"

namespace trace_rings {

struct ParityState {
    int armed, frozen;
    u32 watched_tcb, trigger, epc_off, state_off;
    u32 watch[6];
    int watch_count;
    u32 wpc[6];
    u64 wcycle[6];
    u32 wframe[6];
    u32 wtcb[6];
    u32 last_current_tcb;
};
extern ParityState g_parity;
extern DiagRing<ParityTraceEntry, kParityTraceEntries> g_parity_ring;
extern DiagRing<ParityTraceEntry, kParityTraceEntries> g_parity_reads;

extern int g_device_armed;
extern DiagRing<DeviceTraceEntry, kDeviceTraceEntries> g_device_ring;

extern DiagRing<EventRingEntry, kEventRingEntries> g_event_ring;
int event_append(u16 kind, u8 detail, u32 aux);

extern DiagRing<CardReadSummary, kCardReadSummaries> g_card_reads;

struct CardWatch {
    int armed;
    u8 value;
    u16 state;
    u8 index, slot;
};
extern CardWatch g_card_watch;
extern DiagRing<CardDataWrite, kCardDataWrites> g_card_writes;

// Raises or lowers g_ram_store_hooks_active after a store hook was armed or disarmed.
void refresh_store_hooks();

} // namespace trace_rings
