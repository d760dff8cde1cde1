// The recorders of the diagnostics' trace library: the function-entry trace, the crash
// trace's rings, the parity, device-event, event-ring, audio and memory-card records and the
// game-start flag. One declaration per recorder, in the types it is defined with.
// Recording only: nothing a caller computes depends on what these do. The machine and its
// devices reach them through their hooks record (machine_hooks.h), never by name:
// diag_install_machine_hooks() fills it with these, and tests fill it with recording
// doubles. The debug server's own hooks (its poll and its bus, thread and dispatch traces)
// are declared with the server (runtime/diag/debug_server/).
#pragma once

#include <cstdint>

#include "runtime/platform/psx_types.h"

struct CPUState;

// ---- Dispatch and traps ----
// Every address the dispatch loop dispatches (function-entry trace).
void fntrace_record(CPUState* ctx, u32 pc);
// An unresolved transfer (its ring and the table of unresolved targets).
void psx_unknown_dispatch_record(u32 address, u32 physical, u32 ra, u32 a0, u32 a1);
// The crash trace report under a reason ("fail_fast_unknown_dispatch"); record may be null.
void psx_crash_trace_dump(const char* reason, const void* record);
// The dispatch trace ring: addresses recorded so far, and the one at a ring position (the
// index is taken modulo the ring size).
u64 crash_trace_dispatch_seq_get();
u32 crash_trace_dispatch_ring_get(u32 index);
// The parity trace; the reader reads guest words for the record.
using PsxParityReadFn = u32 (*)(void* user, u32 address);
i32 parity_trace_is_armed();
void parity_trace_record(u32 kind, u32 pc, u32 ra, u32 sp, u32 value, PsxParityReadFn read, void* user);

// ---- Bus hooks (called only while g_ram_store_hooks_active, memory.h, is raised) ----
void parity_trace_note_write(u32 address, u32 width, u32 pc);
// 1 when the armed card-data watch recorded this store (the bus ignores the result).
int card_data_writes_check(u32 address, u32 value, u8 width);

// ---- Game start ----
int fntrace_is_game_started();

// ---- Device-event trace: (interrupt line or event kind, value) ----
// psx_irq_raise notes every raised line with its detail; the vertical blank notes (0, 0).
void device_trace_note(u32 source, u32 detail);

// ---- The 65,536-entry event ring ----
// Both return the execution mode recorded (1 translated code, 2 an overlay load in
// progress, 3 the interpreter); event_ring_record stores an aux of 0. The detail is a DMA
// channel (or channel + 1) for the DMA kinds and a device queue id for kinds 9 (queued)
// and 10 (fired): 16 vertical blank, 17-19 CD-ROM, 24-26 root counters, 28 serial port.
int event_ring_record(u16 kind, u8 detail);
int event_ring_record_aux(u16 kind, u8 detail, u32 aux);

// ---- Audio trace ----
// Among the kinds: 1 SPU register write, 7 CD-audio push, 8 and 11 SPU DMA (words, RAM
// address), 9 a run of silent XA frames.
void audio_trace_event(u16 kind, i32 a, u32 b);
// Appends `count` interleaved stereo frames to PCM tap `tap`: 0 SPU output, 1 CD-audio
// input, 2 host output (called on SDL's audio thread in ring mode), 3 dry voice mix.
void audio_trace_pcm(int tap, const int16_t* frames, int count);
// The sample rate the statistics of PCM tap `tap` assume (the host output's is the rate
// the device obtained).
void audio_trace_set_tap_rate(int tap, int32_t rate);

// ---- Memory-card records (the serial port's card protocol) ----
// Arms the card-data watch with the data byte the guest just read, the card's protocol
// state, the byte's index and the slot.
void card_data_writes_arm(u8 received_byte, u16 card_state, u8 data_index, u8 slot);
// Summary of a completed card sector read (the first 16 data bytes are kept; null: none).
void card_read_summary_record(u8 slot, u8 command, u16 sector, u8 checksum, u8 data_index, const u8* data);
