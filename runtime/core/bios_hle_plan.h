// BIOS call interception: a hook the dispatch loop asks first, with the physical address
// of every dispatch target. It serves two features:
//
//  - the kernel-call tier: six event services behind the B0 vector run on the host,
//    directly on the kernel's event control blocks in guest RAM. It needs the image's
//    DeliverEvent anchor (deliver_event_ret) to call event handlers with, so on an image
//    without one (the bundled BIOS) every kernel call runs translated;
//  - the intro skip: the BIOS's entry into its boot-intro program (shell_entry_phys) is
//    answered once, as if the intro had returned 0, so the BIOS goes on to boot the disc.
//    It is armed at the reset vector and disarmed once it has fired or the game's image
//    has been entered.
//
// Every A0/B0/C0 call that reaches the hook, and the intro entry it answers, goes into a
// recording ring the debug server reads, while it runs; tight polling loops fold into one
// record with a repeat count.
#pragma once

#include <bit>

#include "runtime/machine/machine_state.h"
#include "runtime/platform/psx_types.h"

struct CPUState;

// ---- Recording ring ----
inline constexpr u32 kHleRingEntries = 16384;
// How many of the newest records a new call is compared with before it gets its own.
inline constexpr u32 kHleRepeatWindow = 8;

inline constexpr u8 kHleOutcomePassedOn = 0;
inline constexpr u8 kHleOutcomeHandled = 1;
inline constexpr u8 kHleOutcomeIntroAnswered = 2;

struct PsxHleRecord {
    u64 seq;
    u64 first_cycle;
    u64 latest_cycle;
    u32 vector;        // 0xA0, 0xB0, 0xC0, or the intro entry address
    u32 call;          // t1 (0 for the intro entry)
    u32 args[4];       // a0-a3
    u32 ra;
    u32 result;        // v0 as the hook left it (0 when not handled)
    u32 repeats;       // 1 for a new record
    u32 thread_block;  // current TCB at the time (0 when not readable)
    u8 outcome;        // kHleOutcome*
    u8 in_exception;   // 1 while a guest exception handler ran
};

// ---- A wait loop's counted passes ----
// While a pass is watched (wait_passes.h), every call recorded is noted; the notes stay once
// the watch ends. A pass all of whose calls folded into records already held (each a repeat:
// nothing appended to the ring) leaves the ring as every pass like it leaves it, but for
// those records' repeat counts and latest cycles, which psx_hle_pass_made_again moves on as
// `passes` more such passes would, each `pass_cycles` after the one before.
void psx_hle_pass_watch();
void psx_hle_pass_unwatch();
bool psx_hle_pass_repeated();
void psx_hle_pass_made_again(u64 passes, u64 pass_cycles);

// ---- Kernel layout the tier works on ----
inline constexpr u32 kKernelEvcbTable = 0xA0000120;      // word: table address
inline constexpr u32 kKernelEvcbTableBytes = 0xA0000124;  // word: its size in bytes
inline constexpr u32 kKernelCurrentProcess = 0xA0000108;
inline constexpr u32 kEvcbBytes = 28;
inline constexpr u32 kEvcbMaxBlocks = 4096;
inline constexpr u32 kEvcbClass = 0;
inline constexpr u32 kEvcbStatus = 4;
inline constexpr u32 kEvcbSpec = 8;
inline constexpr u32 kEvcbMode = 12;
inline constexpr u32 kEvcbHandler = 16;
inline constexpr u32 kEvStatusFree = 0;
inline constexpr u32 kEvStatusDisabled = 0x1000;
inline constexpr u32 kEvStatusEnabled = 0x2000;
inline constexpr u32 kEvStatusDelivered = 0x4000;
inline constexpr u32 kEvModeMarkReady = 0x2000;
inline constexpr u32 kEvModeCallHandler = 0x1000;
inline constexpr u32 kEventHandleBase = 0xF1000000;

// B0 call numbers the tier carries out (0x0A, WaitEvent, always runs translated).
inline constexpr u32 kB0DeliverEvent = 0x07;
inline constexpr u32 kB0OpenEvent = 0x08;
inline constexpr u32 kB0CloseEvent = 0x09;
inline constexpr u32 kB0WaitEvent = 0x0A;
inline constexpr u32 kB0TestEvent = 0x0B;
inline constexpr u32 kB0EnableEvent = 0x0C;
inline constexpr u32 kB0DisableEvent = 0x0D;

// ---- The hook ----
// Where it may act: the three call vectors and the reset vector (physical), besides the
// intro's entry.
inline constexpr u32 kHleVectorA0 = 0xA0;
inline constexpr u32 kHleVectorB0 = 0xB0;
inline constexpr u32 kHleVectorC0 = 0xC0;
inline constexpr u32 kHleResetPhys = 0x1FC00000;
// 1: the call was served (v0 set, cycles charged) and the loop continues at ra; 0: the
// target runs as usual.
int bios_hle_dispatch(CPUState* ctx, u32 physical_pc);
// 1 where the hook does nothing at all: anywhere but the call vectors, the reset vector and
// the intro's entry.
int bios_hle_quiet(u32 physical_pc);
// The same, inline for the dispatch loop.
[[gnu::always_inline]] inline bool bios_hle_quiet_here(u32 physical_pc)
{
    // The three vectors, 16 bytes apart, in one compare: rotated by four, an offset from A0
    // that is no multiple of 16 has a top bit set, and the multiples are 0, 1 and 2 only there.
    static_assert(kHleVectorB0 == kHleVectorA0 + 0x10 && kHleVectorC0 == kHleVectorA0 + 0x20);
    // (Another pc than the intro's entry first: it settles almost every dispatch in one compare.)
    const u32 entry = psx_bios_image.shell_entry_phys;
    return std::rotr(physical_pc - kHleVectorA0, 4) > 2 && physical_pc != kHleResetPhys &&
           (physical_pc != entry || entry == 0);
}
// 1 where all the hook does is record the call: the A0 and C0 vectors, and the B0 vector
// while the kernel-call tier is off. A wait loop's counted passes make those records up
// (psx_hle_pass_made_again) instead of leaving such a pass to run.
int bios_hle_records_only(u32 physical_pc);
// Switch: 1 (the default) lets the dispatch loop leave out its call of this hook at a pc where
// it is quiet; 0 calls it at every dispatch while it is installed.
extern i32 g_dispatch_loop_passes_quiet_hook_enabled;
// Dispatches of the loop that left the call out.
extern u64 g_dispatch_loop_passed_quiet_hook;
// The switch is set through the first (1 on, 0 off), which keeps the dispatch watch's bit for
// it and the hook together; psx_bios_hle_hook_set and a table that writes the switch in place
// call the second.
void bios_hle_set_loop_passes_quiet_hook(i32 on);
void bios_hle_loop_hook_written();

// ---- Plan and configuration ----
// Inputs, in this order: kernel-call tier wanted, keep the intro, fast boot wanted, the
// image has a DeliverEvent anchor, the image has an intro entry anchor, the game's entry
// address is known (each nonzero = yes).
enum : u32 {
    kHlePlanCallWanted,
    kHlePlanKeepIntro,
    kHlePlanFastBoot,
    kHlePlanHasDeliverAnchor,
    kHlePlanHasShellAnchor,
    kHlePlanEntryKnown,
    kHlePlanInputs,
};
// Outputs, in this order: call tier, intro skip, call-tier warning, intro-skip warning.
enum : u32 {
    kHlePlanCallTier,
    kHlePlanIntroSkip,
    kHlePlanCallTierWarning,
    kHlePlanIntroSkipWarning,
    kHlePlanOutputs,
};
void psx_bios_hle_plan(u32 out[kHlePlanOutputs], const u32 in[kHlePlanInputs]);

// Sets the switches against the active image (psx_bios_image), installs or removes the
// hook and re-arms the intro skip. psx_bios_activate calls it with (0, 0).
void psx_bios_hle_configure(u32 call_tier, u32 intro_skip);

u32 psx_bios_hle_enabled();
u32 psx_bios_hle_boot_skip_enabled();
// 1 while the intro skip is on and the game has not started yet (the host frame reads it).
int psx_bios_hle_boot_turbo_active();
// "HLE (LLE fallback)" with the kernel-call tier on, else "LLE (tavrixiled BIOS)".
const char* psx_bios_hle_backend_name();

// The ring is written only while a diagnostic that reads it is on (the debug server, while it
// runs). Off at start, as the program runs with no such reader: a call then costs no record.
// Switched on again (a second start of the debug server), the first call gets a record of its
// own: it never folds into one made before, as the calls in between went unrecorded.
void psx_hle_set_recording(bool on);
bool psx_hle_recording();
// Records written so far, and the record with sequence number n: null when n is not yet
// written or already overwritten.
u64 psx_hle_ring_seq();
const PsxHleRecord* psx_hle_ring_entry(u64 n);
