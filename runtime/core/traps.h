// CPU traps and unresolved dispatch.
//
// Guest faults the console would turn into exceptions the game never expects (BREAK,
// arithmetic overflow, address errors) stop the machine with a crash report: the guest code
// is known, so a fault means the translation or the machine model went wrong. Transfers
// the translator could not resolve come here too: simple jump stubs are followed in place,
// anything else is recorded and, by default, stops the machine with a diagnostic. Two
// diagnostic records of control-flow anomalies live here as well: the bail ledger and the
// return-address tripwire.
#pragma once

#include "runtime/platform/psx_types.h"

struct CPUState;

// A transfer to this physical address ends the dispatch silently.
inline constexpr u32 kSilentEndPhys = 0xE10;

// ---- Traps (none returns) ----
// "BREAK @ PC=0x%08X, code=0x%05X".
[[noreturn]] void psx_break(CPUState* ctx, u32 code, u32 pc);
// "OVERFLOW @ PC=0x%08X" with the pc slot.
[[noreturn]] void psx_arith_overflow(CPUState* ctx);
// The address-error report (address, pc, the main registers, the game's callback table).
[[noreturn]] void psx_unaligned_access(CPUState* ctx, u32 address, u32 pc);

// ---- Unresolved dispatch ----
// Follows a simple jump stub at `address` (sets the pc slot), or records the transfer and,
// with the fail-fast switch on (the default), stops the machine. A misaligned target is
// always fatal. `physical` is the caller's physical form of the address.
void psx_unknown_dispatch(CPUState* ctx, u32 address, u32 physical);
// 1 unless pc is 0 or the exception sentinel 0x80000048 (runtime/core/irq_check.h).
int psx_is_dispatchable(u32 pc);
// Unresolved transfers met so far (the sentinel outside a handler included).
u64 psx_unknown_dispatch_count();
// The address of the last of them (0 before the first).
u32 psx_unknown_dispatch_last();

// ---- Bail ledger ----
struct PsxBailSlot {
    u32 site_ra;
    u32 wild_pc;
    u32 site_sp;
    u32 guest_sp;
    u64 hits;
    u32 frame;
    u8 used;
};
inline constexpr u32 kBailLedgerSlots = 1024;
inline constexpr u32 kBailProbe = 16;
extern u32 g_bail_first_site_ra;
extern u32 g_bail_first_site_sp;
extern u32 g_bail_first_wild_pc;
extern u32 g_bail_first_guest_sp;
extern u32 g_bail_first_frame;
extern u32 g_bail_first_in_exc;

void psx_bail_record(u32 site_ra, u32 site_sp, u32 wild_pc, u32 guest_sp);
// The slot with the most hits (the first such slot; zeros when empty) and the unique count;
// every output may be null.
void psx_bail_ledger_top(u32* out_site_ra, u32* out_wild_pc, u32* out_site_sp, u32* out_guest_sp, u64* out_hits,
                         u32* out_unique);
// Empties the ledger and the first-bail latch (boot).
void psx_bail_ledger_reset();
// A slot of the ledger as it stands (index taken modulo kBailLedgerSlots), for inspection.
const PsxBailSlot& psx_bail_ledger_slot(u32 index);

// ---- Return-address tripwire ----
extern u32 g_ra_tw_site;
extern u32 g_ra_tw_prev_ra;
extern u32 g_ra_tw_pc;
extern u32 g_ra_tw_frame;
extern u32 g_ra_tw_in_exc;
extern u32 g_ra_tw_sp;
extern u32 g_ra_tw_latched;
// Latches once, the first time ra is 1 while the previous ra was not.
void psx_ra_tripwire(CPUState* ctx, u32 previous_ra, u32 pc, u32 site);

// Why the pc slot was last cleared (diagnostics): 1 after a switch to the running thread, 2
// after a fiber switch returned, 3 after a critical-section call, 4 after an unresolved
// transfer ended the dispatch.
extern u32 g_psx_pc0_reason;

// The guest-word reader handed to the parity trace (reads through the context's read_word).
u32 traps_parity_rw(void* user, u32 address);
