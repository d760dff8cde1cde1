// The memory-access trace that checks code run twice: while recording, every bus read and
// write is appended to it; while replaying, reads are answered from it and writes are
// compared with it, so a second run of the same guest code (the interpreter, or a native
// overlay under shadow comparison) can be checked against the first without touching
// machine state twice.
//
// The bus calls ls_read_hook / ls_write_hook while g_ls_mode is set; the native shadow
// comparison drives the trace through the shadow record/replay calls below. The mode
// flags and the suppression counter live apart from the trace (lockstep_state.cpp), so
// the bus can be linked with doubles of the two hooks.
#pragma once

#include "runtime/machine/block_end_watch.h"
#include "runtime/machine/plain_access_watch.h"
#include "runtime/platform/psx_types.h"

// ---- Modes ----
extern i32 g_ls_mode;             // 0 off, 1 record, 2 replay
extern i32 g_ls_replay_active;    // 1 while any replay runs (no cycles, no cache, no nested calls)
extern i32 g_ls_suppress_record;  // nesting: while nonzero the bus records nothing
// Who drives the trace: 0 nobody, 1 a shadow recording, 2 a shadow replay; and whether an
// exception was delivered during the shadow recording.
extern i32 g_ls_shadow_owner;
extern i32 g_ls_shadow_saw_exception;

// Every writer of g_ls_replay_active goes through here (the block ends watch it).
inline void psx_set_ls_replay_active(i32 active)
{
    g_ls_replay_active = active;
    psx_block_end_watch_keep(kBlockEndWatchReplay, active != 0);
    psx_plain_access_watch_keep(kPlainWatchReplay, active != 0);
}

// Every writer of g_ls_mode goes through here (the plain loads and stores watch it).
inline void psx_set_ls_mode(i32 mode)
{
    g_ls_mode = mode;
    psx_plain_access_watch_keep(kPlainWatchLockstep, mode != 0);
}

inline constexpr i32 kLsOff = 0;
inline constexpr i32 kLsRecord = 1;
inline constexpr i32 kLsReplay = 2;
inline constexpr i32 kLsOwnerNone = 0;
inline constexpr i32 kLsOwnerShadowRecord = 1;
inline constexpr i32 kLsOwnerShadowReplay = 2;

// ---- The trace ----
inline constexpr u32 kLsTraceEntries = 65536;
struct LsTraceEntry {
    u8 is_write;
    u8 size;  // bytes: 1, 2 or 4
    u32 address;
    u32 value;
};

// Mismatch kinds.
inline constexpr i32 kLsMismatchNone = 0;
inline constexpr i32 kLsMismatchRead = 1;       // a read other than the next recorded read
inline constexpr i32 kLsMismatchWriteAddr = 2;  // a write at another address or size
inline constexpr i32 kLsMismatchWriteValue = 3; // the recorded write with another value

// Record: append and return `value`. Replay: the next entry's value when it is a read of
// this address and size, else 0 (a mismatch, or the end of the trace). Off: `value`.
u32 ls_read_hook(u32 address, u32 size, u32 value);
// Record: append. Replay: compare with the next entry (advancing past a recorded write of
// this address and size, whatever its value).
void ls_write_hook(u32 address, u32 size, u32 value);

// ---- Shadow record and replay (the native overlays' shadow comparison) ----
// 1 when recording starts; refused while any owner, mode or replay is active.
int ls_shadow_record_begin();
// Ends a shadow recording: entries recorded and whether an exception was taken (either
// pointer may be null); 1 when the trace did not overflow. 0 without a shadow recording.
int ls_shadow_record_end(int* entries, int* saw_exception);
// 1 when replay starts; refused while any owner, mode or replay is active, or after an
// overflowed recording.
int ls_shadow_replay_begin();
// Ends a shadow replay (every mode off) and reports where it stood (any pointer may be
// null): 1 when there was no mismatch, the replay did not run past the end and every
// recorded entry was consumed. 0 without a shadow replay.
int ls_shadow_replay_end(int* index, int* kind, int* pc, int* address, int* expected, int* actual);
// Every mode off, no owner, the exception flag cleared.
void ls_shadow_abort();

// ---- Around debug-server commands, and at exception delivery ----
void ls_suppress_begin();
void ls_suppress_end();  // never below 0
void ls_note_exception_entry();

// ---- What the block- and function-level compares (runtime/guest_code) drive ----
// Armed function-level run and active block recording: a shadow recording is refused while
// either is set. An exception delivered during an armed function-level run sets the flag.
extern i32 g_lsf_armed;
extern i32 g_ls_block_recording;
extern i32 g_lsf_saw_interrupt;

struct LsTraceStatus {
    u32 entries;      // recorded
    u32 index;        // replay position
    u32 overflow;     // an access did not fit
    u32 replay_done;  // the replay read or wrote past the end
    u32 mismatch;     // the first mismatch below is valid
    i32 kind;
    u32 pc;
    u32 address;
    u32 expected;
    u32 actual;
};
// Empties the trace (and its overflow and mismatch state) for a new recording.
void ls_trace_reset();
// Back to the first entry with no mismatch, for a replay of what was recorded.
void ls_trace_rewind();
LsTraceStatus ls_trace_status();
// The recorded entries (ls_trace_status().entries of them).
const LsTraceEntry* ls_trace_entries();
// The guest pc the replaying interpreter is at: a mismatch is recorded against it.
void ls_set_cur_pc(u32 pc);
