// The BIOS backend and the dispatch loop.
//
// Translated functions never call each other for guest calls: they leave the next guest
// address in the pc slot and return. The dispatch loop turns that address back into a host
// call: an intercepted BIOS call, the kernel's A0/B0/C0 call stubs decoded in place, a
// translated BIOS body found in the active backend's dispatch table (a kernel body only
// while its RAM copy still equals the ROM), or the code in guest RAM that the RAM-code
// dispatcher runs (translated game code, native overlay code or the interpreter). What
// nothing can run goes to psx_unknown_dispatch (runtime/core/traps.h).
//
// A backend is one translated BIOS: its image descriptor (which ROM image its code was made
// from), its two loop entries and the routine set its bodies register into. Backends
// register themselves; start-up activates one, which gathers its dispatch table and
// kernel-body records from the routine declarations and checks them.
#pragma once

#include "runtime/core/guest_routines.h"
#include "runtime/machine/machine_state.h"
#include "runtime/platform/psx_types.h"

struct CPUState;

// One row of the BIOS dispatch table, sorted by address (the physical key). The pc slot
// is set to resume_pc before the call: 0 starts a body at its entry, a resume address
// continues inside it, so a resume row needs no function of its own.
struct PsxBiosDispatchEntry {
    u32 address;
    u32 resume_pc;
    PsxTranslatedFn function;
};

// ---- Backend descriptor and registry ----
struct PsxBiosBackend {
    const char* name;                          // for the start-up line
    const PsxBiosImage* image;
    void (*dispatch)(CPUState* ctx, u32 pc);
    void (*dispatch_call)(CPUState* ctx, u32 pc, u32 return_pc);
    PsxRoutineSet* routines;                   // where the backend's bodies register
};

inline constexpr u32 kMaxBiosBackends = 8;
extern const PsxBiosBackend* psx_bios_registry[kMaxBiosBackends];
extern u32 psx_bios_registry_count;

// A backend's registration, made by a static object beside its descriptor.
struct PsxBiosBackendRegistration {
    explicit PsxBiosBackendRegistration(const PsxBiosBackend& backend);
};

// Defines a backend in one source of its translated BIOS: its routine set (where its
// BIOS_ROUTINE bodies register, runtime/kit/translated_kit.h), its two loop entries
// <set>_psx_dispatch and <set>_psx_dispatch_call, its descriptor <set>_psx_bios_backend
// and the registration. `image` is its PsxBiosImage.
#define PSX_DEFINE_BIOS_BACKEND(set, backend_name, image)                                                     \
    constinit PsxRoutineSet psx_routines_##set{#set};                                                          \
    void set##_psx_dispatch(CPUState* ctx, u32 pc)                                                             \
    {                                                                                                          \
        psx_dispatch_impl(ctx, pc, 0);                                                                         \
    }                                                                                                          \
    void set##_psx_dispatch_call(CPUState* ctx, u32 pc, u32 return_pc)                                         \
    {                                                                                                          \
        psx_dispatch_impl(ctx, pc, return_pc);                                                                 \
    }                                                                                                          \
    extern const PsxBiosBackend set##_psx_bios_backend;                                                        \
    const PsxBiosBackend set##_psx_bios_backend = {backend_name, &(image), set##_psx_dispatch,                  \
                                                   set##_psx_dispatch_call, &psx_routines_##set};              \
    static const PsxBiosBackendRegistration set##_psx_bios_registration(set##_psx_bios_backend)

// The backend whose image has this image_id (exact compare), else null; null id gives null.
const PsxBiosBackend* psx_bios_find(const char* image_id);
// The first registered backend whose image is carried translated, else null.
const PsxBiosBackend* psx_bios_bundled();
// 1 when some registered backend has bundled = 0 (never: every backend is built in).
int psx_bios_has_selectable();
// Makes the backend active: copies its image descriptor, gathers and checks its dispatch
// table and kernel-body records, resets the code-page verdicts of the kernel bodies and
// the interception layer. Null, or a descriptor without an image, returns 0.
int psx_bios_activate(const PsxBiosBackend* backend);

// ---- Active backend ----
extern const PsxBiosBackend* psx_bios_active;
// (psx_bios_image, psx_bios_kernel_bodies and their count: machine_state.h.)
// The active dispatch table (null and 0 while none is active).
const PsxBiosDispatchEntry* psx_bios_dispatch_table(u32* out_count);
// The table key of a guest pc: a RAM address by its low 21 bits, anything else by its
// physical address, where the kernel's ROM copy maps to its RAM address and the intro
// shell's RAM area to its ROM address.
u32 psx_bios_dispatch_key(u32 pc);

// ---- Dispatch loop state ----
// (g_debug_current_func_addr and g_psx_call_bail: machine_state.h.)
extern i32 g_psx_dispatch_depth;       // nesting of the dispatch loop (0 = none running)
extern u64 g_psx_bail_first;
extern u64 g_psx_bail_flattened;
extern u64 g_psx_bail_resolved;
// Counts one flattened bail in g_psx_bail_flattened, for the recorder to book at its next
// dispatch.
void psx_bail_flattened_count();
extern u64 g_dispatch_static_hits;
// Runs of the game's translated rows (psx_game_run_entry and the RAM-code dispatcher's
// stretch), which the wait passes hold to the dispatches they see as the table's hits.
extern u64 g_dispatch_text_runs;
// Runs of a kernel call vector's stub (0xA0, 0xB0, 0xC0) by the loop, which the wait passes
// also hold to the dispatches they see.
extern u64 g_dispatch_call_stub_runs;
// Switch: 1 (the default) has the loop read a stub's four words straight from RAM where the
// bus's reads would only read them (the context reading through the bus, nothing recording
// or watching reads); 0 reads them through the context's reader always. The count: stubs
// so read.
extern i32 g_dispatch_call_stub_reads_ram_enabled;
extern u64 g_dispatch_call_stub_ram_reads;
// Switch: 1 (the default) has the loop charge a stub's cycles (a credit or one cycle for each
// of its four instructions) in one charge after its scoreboard's steps where that many charges
// of one would only grow a batch; 0 charges each as it issues. The count: stubs so charged.
extern i32 g_dispatch_call_stub_charges_once_enabled;
extern u64 g_dispatch_call_stub_charges_once;
// The last kernel call whose stub (0xA0, 0xB0, 0xC0) the loop ran: the vector's address
// times 256 plus the function number (0xC016 for C0:16h); 0 before the first.
extern u32 g_psx_last_kernel_call;
// That call when pc is where it leads: the registers still hold what the kernel's call
// dispatcher left on its way there (t0 the vector's tag, t1 the call's number, t2 the
// table's entry, which is pc); else 0.
u32 psx_kernel_call_reaching(const CPUState* ctx, u32 pc);
// 1 when the active dispatch table has a row for pc (runnable or not), else 0.
int psx_bios_row_at(u32 pc);
// Code-style mode word: 1 once translated routines in the continuation style are linked
// (their registrations set it before main); the native-overlay layer reads it.
extern i32 g_psx_cps_mode;
// BIOS call interception: when set and it returns nonzero for (ctx, physical pc), the call
// was served on the host and the loop continues at ra.
using PsxBiosHleHook = int (*)(CPUState* ctx, u32 physical_pc);
// Read freely; set only through psx_bios_hle_hook_set, which keeps the dispatch watch's bit
// for it (the game-text stretch looks for an interception only when that word says so).
extern PsxBiosHleHook g_psx_bios_hle_hook;
void psx_bios_hle_hook_set(PsxBiosHleHook hook);
// Beside a filled hook, whoever filled it may say at which pcs it does nothing at all (serves
// no call, records nothing): `quiet` answers 1 there. It speaks only for `hook`: while
// g_psx_bios_hle_hook is another, the hook may act at every pc. A wait loop's counted passes
// leave out the dispatches the hook would have seen (wait_passes.h).
// `recorded` (may be null) answers 1 where all the hook does is the core's call record
// (bios_hle_records_only), which counted passes make up for.
using PsxBiosHleQuiet = int (*)(u32 physical_pc);
struct PsxBiosHleQuietAt {
    PsxBiosHleHook hook;
    PsxBiosHleQuiet quiet;
    PsxBiosHleQuiet recorded;
};
// Read freely; set only through psx_bios_hle_quiet_set, which keeps the word below.
extern PsxBiosHleQuietAt g_psx_bios_hle_quiet;
void psx_bios_hle_quiet_set(const PsxBiosHleQuietAt& quiet);
// The hook whose quiet answer is the core's own (bios_hle_quiet: quiet everywhere but at the
// call vectors, the reset vector and the intro's entry), or null: g_psx_bios_hle_quiet.hook
// while its `quiet` is bios_hle_quiet. Kept by psx_bios_hle_quiet_set, so that the game
// text's dispatch settles the core's interception with one compare.
extern PsxBiosHleHook g_psx_bios_hle_core_quiet_hook;
// What that word must be, from g_psx_bios_hle_quiet as it stands (tests compare the two).
PsxBiosHleHook psx_bios_hle_core_quiet_hook_of_quiet();
// Whether the hook as it stands does nothing at physical_pc (true with no hook).
inline bool psx_bios_hle_quiet_at(u32 physical_pc)
{
    return g_psx_bios_hle_hook == nullptr ||
           (g_psx_bios_hle_quiet.hook == g_psx_bios_hle_hook && g_psx_bios_hle_quiet.quiet(physical_pc) != 0);
}
// Whether all the hook as it stands does at physical_pc is the core's call record.
inline bool psx_bios_hle_records_only_at(u32 physical_pc)
{
    return g_psx_bios_hle_hook != nullptr && g_psx_bios_hle_quiet.hook == g_psx_bios_hle_hook &&
           g_psx_bios_hle_quiet.recorded != nullptr && g_psx_bios_hle_quiet.recorded(physical_pc) != 0;
}

// ---- The loop ----
// Runs guest code from pc until it leaves without a successor; nothing while no backend is
// active. The scheduler, the system-call trap, the thread fibers and the interrupt check
// use it.
void psx_dispatch(CPUState* ctx, u32 pc);
// What the function-entry hook does besides its records, in its order: the mod runtime's
// entry check, then the text translation. The dispatch loop runs it for every address while
// no diagnostics filled the hook (and a test's own hook may run it too).
void psx_dispatch_entry_without_diagnostics(CPUState* ctx, u32 pc);
// Runs guest code from pc until control comes back to return_pc with the stack pointer it
// started with; nothing while no backend is active. For host-side calls into guest code
// (the interpreter's non-local calls, BIOS interception, native overlays).
void psx_dispatch_call(CPUState* ctx, u32 pc, u32 return_pc);
// The loop itself, which a backend's two entries forward to (return_pc 0: no call).
void psx_dispatch_impl(CPUState* ctx, u32 pc, u32 return_pc);
