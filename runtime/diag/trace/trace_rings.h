// Write-mostly records of what the machine did, in fixed static rings filled on the guest
// thread: the parity trace (one guest thread's dispatches and switches with watched
// words), the device-event trace (every interrupt raised), the event ring (interrupt
// delivery, DMA and device event queues), the first memory-card sector reads, and the
// guest stores that receive memory-card data bytes. The recorders the rest of the runtime
// calls are declared in diag_services.h; here are the configuration and the readers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/platform/psx_types.h"
#include "runtime/diag/trace/diag_services.h"

// ---- Parity trace ----
struct ParityTraceEntry {
    u64 seq;
    u32 frame, kind;
    u64 cycle;
    u32 cur_tcb, pc, ra, sp, epc, state, target;
    u32 w[6];
    u32 wwpc[6];
    u64 wwcy[6];
    u32 wwf[6];
    u32 wwt[6];
};
inline constexpr u32 kParityTraceEntries = 131072;
inline constexpr u32 kParityKindDispatch = 0;
inline constexpr u32 kParityKindYield = 3;
inline constexpr u32 kParityKindTrigger = 6;

void parity_trace_config(u32 tcb, u32 trigger, u32 epc_offset, u32 state_offset, const u32* watch, int count);
void parity_trace_arm(int on);
i32 parity_trace_is_frozen();
u64 parity_trace_total();
void parity_trace_reset();
void parity_trace_note_read(u32 address, u32 value, u32 pc);
u64 parity_trace_reads_total();
u32 parity_trace_reads_get(ParityTraceEntry* out, u32 count);
// The newest min(total, capacity, count) records, oldest first; how many.
u32 parity_trace_get(ParityTraceEntry* out, u32 count);
const char* parity_kind_str(u32 kind);
u32 parity_host_frame();
u64 parity_host_cycle();

// ---- Device-event trace ----
struct DeviceTraceEntry {
    u64 seq, cycle;
    u32 frame, source, detail;
};
inline constexpr u32 kDeviceTraceEntries = 1u << 20;
void device_trace_arm(int on);
i32 device_trace_is_armed();
u64 device_trace_total();
void device_trace_reset();
u32 device_trace_get(DeviceTraceEntry* out, u32 count);
const char* device_source_str(u32 source);

// ---- Event ring ----
struct EventRingEntry {
    u64 seq, cycle;
    u32 pc, func, ovl, istat, imask, aux;
    u16 kind;
    u8 mode, detail;
};
inline constexpr u32 kEventRingEntries = 65536;
void event_ring_clear();
u64 event_ring_total();
// {"total":T,"events":[...]} with the newest min(T, n) events (n <= 0: 256); the length.
int event_ring_dump_json(char* buffer, size_t size, int n);
// Every retained event, one per line, to the file ("event_ring.json" when null); the
// number written, -1 when the file cannot be opened.
int event_ring_dump_file(const char* path);
const char* event_kind_str(u32 kind);
const char* event_mode_str(u32 mode);

// ---- Memory-card read summaries ----
struct CardReadSummary {
    u64 seq, cyc;
    u32 current_func, last_store_pc;
    u16 sector;
    u8 slot, cmd, checksum, data_idx;
    u32 dest_ram;
    u8 data[16];
};
inline constexpr u32 kCardReadSummaries = 32;
void card_read_summary_set_dest(u32 address);
// Points *out at the records; their count.
u32 card_read_summary_get(const CardReadSummary** out);
void card_read_summary_reset();

// ---- Memory-card data writes ----
struct CardDataWrite {
    u64 seq, cyc;
    u32 addr, store_pc, func, value;
    u16 mc_state;
    u8 mc_idx, width, slot;
};
inline constexpr u32 kCardDataWrites = 4096;
// The ring (slot = seq mod 4,096), *total and *head (next slot); min(total, 4,096).
u32 card_data_writes_get(const CardDataWrite** out, u64* total, u32* head);
void card_data_writes_reset();

// ---- Trace-range lists ----
// "lo,hi;lo,hi" (numbers with automatic base, masked to 29 bits, lo < hi): the pairs stored;
// 0 for empty text; -1 for a null argument, a negative capacity, a syntax error or lo >= hi;
// -2 when there are more pairs than the capacity.
int psx_debug_parse_trace_ranges(const char* text, u32* pairs, int capacity);

// ---- Stubs kept for their callers ----
void starvation_ring_record(u32 a, u32 b, u32 c, u32 d);
void starvation_ring_dump();
void starvation_ring_reset();
u64 starvation_ring_total();
int starvation_ring_get(u64 seq, void* out);

// The debug server's write traces: while armed the bus offers every RAM and scratchpad
// store to debug_server_trace_write_check (the store-hook flag stays raised).
void write_traces_set_armed(int on);
