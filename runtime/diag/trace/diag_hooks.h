// What the diagnostics read of the layers around them: the guest-code
// subsystem and the CD-ROM controller (translated-text check, overlay load, interpreter,
// game speed at the game-start mark), the frontend (its stack profile and presenter
// counters) and the debug server above the recorders (its reply counters). This record is
// the diagnostics' own, read by them only; the machine's calls into the diagnostics go the
// other way, through machine_hooks.h. The frontend and the debug server link the recorders,
// so naming them here would close a library cycle; the guest-code and CD-ROM entries are
// filled by diag_connect_runtime() at start-up, so the recorders name neither and a test
// puts its own answers in. An unfilled entry answers "none": no translated text
// is trusted, no overlay load or interpreter is running, no member is added.
#pragma once

#include <cstdint>

#include "runtime/platform/psx_types.h"
#include "runtime/diag/fatal/diag_text.h"

struct DiagHooks {
    // The translated code for pc still matches guest memory (the game-start test).
    int (*game_text_native_ok)(u32 pc);
    // What else switches from boot to game at the game-start mark (the CD-ROM speed).
    void (*on_game_started)();
    // The guest address of the overlay being loaded (0: none), and whether the fallback
    // interpreter is running: the event ring's mode.
    u32 (*overlay_load_in_progress)();
    int (*interpreter_active)();
    // Why the overlay autocompiler runs degraded, or null.
    const char* (*autocompile_degraded_reason)();
    // The guest-code members of the run report, written into out; in a signal handler only
    // what is safe there.
    void (*report_members)(DiagText& out, bool in_signal);
    // The interpreter's counters the heartbeat shows (null reads 0).
    const u64* dirty_insns;
    const u64* dirty_blocks;
    const u64* pump_max_gap;
    const u64* pump_count;
    // The frontend's: its stack profile member, the presenter's counters.
    int (*stack_profile_json)(char* buffer, size_t size);
    const int* present_slow_count;
    const int* present_vsync_disabled;
    // The host audio output's state (the sound host's psx_audio_out_stats): 1 with an
    // output; null reads as no output.
    int (*audio_out_stats)(double* fill_ms, double* target_ms, u64* underruns, u64* overflows, double* correction,
                           i32* legacy, i32* host_rate);
    // The frontend's ring of CD load transitions: the count recorded, and one record by its
    // sequence number (0 when the ring no longer holds it).
    u64 (*load_transition_total)();
    int (*load_transition_get)(u64 seq, struct DiagLoadTransition* out);
    // The renderer's copy of a VRAM rectangle (16-bit pixels, row after row): 1 when it
    // answered; null or 0 and the GPU's own VRAM is read instead.
    int (*vram_readback)(int x, int y, int w, int h, u16* out);
    // The debug server's: milliseconds its I/O thread spent in blocked reply sends, and the
    // clients it dropped. The server fills both when it starts (they keep counting after it
    // stops); any thread may call them; null reads 0.
    u64 (*debug_server_tcp_stall_ms)();
    u64 (*debug_server_tcp_drops)();
};

// One CD load transition as the frontend records it.
struct DiagLoadTransition {
    u32 frame;
    u32 host_ms;
    u32 read;
    u32 load;
    u32 turbo;
    u32 load_run;
};
extern DiagHooks g_diag_hooks;

inline u64 diag_hook_read(const u64* p)
{
    return p ? *p : 0;
}
inline int diag_hook_read(const int* p)
{
    return p ? *p : 0;
}
inline u64 diag_hook_read(u64 (*counter)())
{
    return counter ? counter() : 0;
}

// Fills the guest-code and CD-ROM entries from the modules of this program.
void diag_connect_runtime();
