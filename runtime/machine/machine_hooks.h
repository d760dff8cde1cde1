// The upward calls of the machine itself, and of the libraries above it that share them
// (the devices, the run layer and the guest-code dispatchers, all below the owners): into
// diagnostics, the mod runtime, the run's constraints, machine state, the run layer's
// interrupt check and the guest-code dispatchers and overlay pipeline. The machine names
// none of those libraries; each owner fills its own hooks at start-up, and a tool or test
// fills the ones it wants doubled. A hook nobody filled stays at its inert answer from
// machine_hooks_none() (does nothing, answers 0, false or "none"; the two per-dispatch
// hooks are null instead), so a program that lacks an owner runs as if that feature were
// off. A library's own upward calls live in its own record (core_hooks.h, gpu_host_hooks.h,
// cdrom_hooks.h, sio_hooks.h, debug_server_hooks.h, ...); a library that can link the
// callee calls it by name.
#pragma once

#include <cstdint>

#include "runtime/platform/psx_types.h"

struct CPUState;

struct MachineHooks {
    // ---- Diagnostics: every address the dispatch loop dispatches, the game-start flag ----
    // The function-entry hook also runs the mod runtime's entry check and the text
    // translation; null while unfilled: the dispatch loop then runs those two itself
    // (psx_dispatch_entry_without_diagnostics). Set through machine_hooks_set_fntrace_record.
    void (*fntrace_record)(CPUState* ctx, u32 pc);
    int (*fntrace_is_game_started)();
    void (*fntrace_maybe_mark_game_started)(CPUState* ctx, u32 pc);
    // ---- Diagnostics: the debug server's poll and dispatch trace ----
    void (*debug_server_poll)();
    void (*debug_server_trace_dispatch)(u32 address);
    // ---- Diagnostics: bus traces (called only while the bus's armed flags say so) ----
    void (*debug_server_trace_mmio_write)(u32 address, u32 value, u32 width);
    void (*debug_server_trace_mmio_read)(u32 address, u32 value, u32 width);
    void (*debug_server_trace_ram_read_watch)(u32 offset, u32 value);
    void (*debug_server_trace_write_check)(u32 address, u32 old_value, u32 new_value, u32 width);
    void (*parity_trace_note_write)(u32 address, u32 width, u32 pc);
    int (*card_data_writes_check)(u32 address, u32 value, u8 width);
    // ---- Diagnostics: the starvation watchdog's heartbeat (also from the modal loops of the
    // frontend and the debug server) ----
    void (*starvation_watchdog_heartbeat)();
    // ---- Diagnostics: device-event trace and the event ring (which answers the execution
    // mode it recorded; the inert answer is 1, translated code) ----
    void (*device_trace_note)(u32 source, u32 detail);
    int (*event_ring_record_aux)(u16 kind, u8 detail, u32 aux);
    // ---- Diagnostics: the audio trace ----
    void (*audio_trace_event)(u16 kind, i32 a, u32 b);
    void (*audio_trace_pcm)(int tap, const i16* frames, int count);

    // ---- Mod runtime ----
    // The one hook that is null while unfilled: the dispatch loop tests it on every
    // dispatch, which costs less than a call. Set through machine_hooks_set_mod_on_dispatch.
    void (*mod_runtime_on_dispatch)(u32 pc);
    void (*psx_mod_function_entry)(CPUState* ctx, u32 address);

    // ---- The run's constraints, set by whoever runs the machine in step with others ----
    // 1 while the run must stay deterministic from one machine to the next: no idle skip.
    i32 (*deterministic_run)();
    // 1 while frames already run are being run again after a restore (no library loads,
    // the logs mark their lines).
    int (*resimulating)();
    // The last block pc the resimulation layer holds, a last resume candidate; 0 when none.
    u32 (*resume_pc_fallback)();

    // ---- Machine state: the self-check's switch ----
    i32 (*psx_selfcheck_enabled)();

    // ---- The interrupt check: reset with the interrupt controller, resync after a restore ----
    // (the resync also drops a host frame that was owed: the restored machine owes none)
    void (*irq_check_reset_for_boot)();
    void (*irq_check_resync_after_restore)();
    // ---- The vertical blank's listeners (runtime/core/vblank_listeners.h), in their order,
    // after the controller raised the line and the GPU did its own part ----
    void (*vblank_listeners)();
    // ---- The interpreter: what a state restore and a boot do to it (the clock's resync and reset) ----
    void (*dirty_ram_ld_delay_discard)();
    void (*dirty_ram_irq_ambient_resync_after_restore)();
    // ---- The overlay loader: code written into RAM, the code pages restored ----
    void (*overlay_loader_note_code_write)();
    void (*overlay_loader_active_write_check)(u32 address, u32 size);
    void (*overlay_loader_resync_validation_after_restore)();

    // (The dispatch loop's tiers are the run layer's own record: runtime/core/dispatch_tiers.h;
    // the kit calls the precise slicer through guest code's: runtime/guest_code/precise_slice.h.)

    // ---- Overlay capture: CD-ROM DMA blocks written into RAM ----
    void (*overlay_capture_before_dma)(u32 address, u32 length);
    void (*overlay_capture_on_dma)(u32 address, u32 length, const u8* bytes);
};

// The record every caller goes through.
extern MachineHooks g_machine_hooks;

// The mod runtime's own entry check, and where it keeps "the game's entry went by": while
// that byte is set the check returns at once, whatever the pc. A dispatch whose entry hook
// is still that check and finds the byte set need not call it. The mod runtime fills both
// when it fills the hook; the byte is its live state, so whoever writes that state is read.
struct PsxModEntrySettled {
    void (*check)(u32 pc);
    const bool* entry_handled;
};
extern PsxModEntrySettled g_mod_entry_settled;

// The debug server's dispatch trace as no owner filled it (machine_hooks_none's): does
// nothing, so a dispatch that finds it there need not call it. (Hidden: its address is
// then a constant of the program, not a load.)
[[gnu::visibility("hidden")]] void psx_dispatch_trace_inert(u32 address);

// The inert record: what every hook answers while its owner has not filled it.
MachineHooks machine_hooks_none();

// The host frame counter and the frontend's post-load service count: the frontend sets
// them, the machine and its devices read them.
extern u64 s_frame_count;
extern i32 g_plp_cycle_diag;
extern u64 g_plp_svc_calls;

// Puts every hook back to its inert answer (a test that filled some, at its end).
void machine_hooks_reset();
// The game-start mark hook (fntrace_maybe_mark_game_started) is set only through these,
// which keep the dispatch watch's bit for it (set while it is not the inert one): the
// game-text stretch tests that word instead of the hook. A whole record put back goes
// through machine_hooks_restore.
void machine_hooks_set_game_start_mark(void (*mark)(CPUState* ctx, u32 pc));
// The two per-dispatch hooks (fntrace_record, mod_runtime_on_dispatch) likewise, which keep
// the dispatch watch's bit for them (set while either is filled): the game text's stretch
// tests that word instead of the hooks.
void machine_hooks_set_fntrace_record(void (*record)(CPUState* ctx, u32 pc));
void machine_hooks_set_mod_on_dispatch(void (*check)(u32 pc));
void machine_hooks_restore(const MachineHooks& saved);
