// The guest R3000A context that every translated function, native overlay library and the
// fallback interpreter operates on, one instance for the whole run, passed by pointer.
//
// The layout is an ABI: native overlay libraries are compiled outside the program against
// it, so every field offset is pinned below and must never move.
#pragma once

#include <cstddef>

#include "runtime/platform/psx_types.h"

using PsxReadFn = u32 (*)(u32 address);
using PsxWriteFn = void (*)(u32 address, u32 value);

struct CPUState {
    u32 gpr[32];            // r0-r31; translated code never writes r0
    u32 pc;                 // resume point on entry, next guest pc on return (0 = none)
    u32 hi;
    u32 lo;
    u32 cop0[32];           // SR = cop0[12], Cause = cop0[13], EPC = cop0[14]
    u32 cop2_data[32];      // GTE data registers as the guest sees them
    u32 cop2_ctrl[32];      // GTE control registers as the guest sees them
    PsxReadFn read_word;
    PsxWriteFn write_word;
    PsxReadFn read_half;
    PsxWriteFn write_half;  // low 16 bits of the value
    PsxReadFn read_byte;
    PsxWriteFn write_byte;  // low 8 bits of the value
    // Load-delay scoreboard and unit ready cycles (on psx_cycle_count).
    u64 muldiv_ready_cycle;
    u64 gte_ready_cycle;
    u8 credit[33];          // slot 32 is the slot of no register
    u8 credit_reg;          // register whose credit is live (0 = none)
    u8 last_load_dest;      // 32 = none
    u8 pending_load_dest;   // 32 = none
    i32 pending_load_latency;
};

// Register numbers the runtime names.
inline constexpr unsigned kRegV0 = 2;
inline constexpr unsigned kRegA0 = 4;
inline constexpr unsigned kRegA1 = 5;
inline constexpr unsigned kRegA2 = 6;
inline constexpr unsigned kRegA3 = 7;
inline constexpr unsigned kRegT0 = 8;
inline constexpr unsigned kRegT1 = 9;
inline constexpr unsigned kRegT2 = 10;
inline constexpr unsigned kRegT9 = 25;
inline constexpr unsigned kRegK0 = 26;
inline constexpr unsigned kRegSp = 29;
inline constexpr unsigned kRegRa = 31;
inline constexpr unsigned kCop0Sr = 12;
inline constexpr unsigned kCop0Cause = 13;
inline constexpr unsigned kCop0Epc = 14;
// The scoreboard's "no register" slot.
inline constexpr u8 kNoLoadReg = 32;

static_assert(sizeof(void*) == 8, "the overlay ABI is defined for 64-bit hosts");
static_assert(offsetof(CPUState, gpr) == 0);
static_assert(offsetof(CPUState, pc) == 128);
static_assert(offsetof(CPUState, hi) == 132);
static_assert(offsetof(CPUState, lo) == 136);
static_assert(offsetof(CPUState, cop0) == 140);
static_assert(offsetof(CPUState, cop2_data) == 268);
static_assert(offsetof(CPUState, cop2_ctrl) == 396);
static_assert(offsetof(CPUState, read_word) == 528);
static_assert(offsetof(CPUState, write_word) == 536);
static_assert(offsetof(CPUState, read_half) == 544);
static_assert(offsetof(CPUState, write_half) == 552);
static_assert(offsetof(CPUState, read_byte) == 560);
static_assert(offsetof(CPUState, write_byte) == 568);
static_assert(offsetof(CPUState, muldiv_ready_cycle) == 576);
static_assert(offsetof(CPUState, gte_ready_cycle) == 584);
static_assert(offsetof(CPUState, credit) == 592);
static_assert(offsetof(CPUState, credit_reg) == 625);
static_assert(offsetof(CPUState, last_load_dest) == 626);
static_assert(offsetof(CPUState, pending_load_dest) == 627);
static_assert(offsetof(CPUState, pending_load_latency) == 628);
static_assert(sizeof(CPUState) == 632);
static_assert(alignof(CPUState) == 8);

// Written by every translated function on entry (game functions with resume points only
// when they start at the entry).
extern u32 g_psx_last_fn_entry;
// Guest address of the store instruction being executed; set before every store.
extern u32 g_debug_last_store_pc;
// The running context, which the frontend registers for the diagnostics and the debug
// server; null before.
extern CPUState* debug_cpu_ptr;
// Nesting depth of running translated functions: each adds 1 on entry and takes it away on
// leaving; the cycle batch is settled when the outermost leaves (runtime/machine/psx_cycles.h).
extern i32 g_psx_cyc_bb_defer;
// Precise time slicing is on (runtime/guest_code/precise_slice.h): translated game code
// offers every block to the slicer.
extern i32 g_psx_precise_slice;

// Start-up set-up of the one context: zeroes it, empties the scoreboard, resets the
// instruction cache and installs the six bus handlers.
void cpu_state_setup(CPUState* ctx);

// Snapshot section 1 (CPU), of the codec's context: 131 little-endian words: gpr, pc, hi,
// lo, cop0, cop2_data, cop2_ctrl. Handlers and timing fields are not part of it. A load
// accepts exactly kCpuSnapshotBytes with r0 zero; any other section is refused and nothing
// changes.
class SnapshotCodec;
inline constexpr size_t kCpuSnapshotBytes = 524;
bool cpu_snapshot_section(SnapshotCodec& io);
