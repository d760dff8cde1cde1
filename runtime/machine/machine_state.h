// State that the run layer and the guest-code layer set and the machine's lower layer (the
// bus, the clock, the code pages, the interrupt check) reads. It is defined in
// machine_state.cpp, below all of them, so that the lower layer names none of its writers.
#pragma once

#include <atomic>

#include "runtime/platform/psx_types.h"

// ---- The active BIOS backend's image and kernel bodies (the run layer fills them, the code
// pages compare against them) ----
struct PsxBiosImage {
    u32 kbless_ram_lo;      // first RAM address of the kernel copy
    u32 kbless_ram_hi;      // end (exclusive) of the kernel copy in RAM
    u32 kbless_rom_off;     // ROM offset the kernel copy comes from
    u32 shell_entry_phys;   // intro shell entry in RAM; 0 disables boot skipping
    u32 deliver_event_ret;  // anchor of the kernel-call interception tier; 0 = none
    u32 size;               // ROM image size in bytes
    u32 crc32;              // CRC-32 of the ROM image the translation was made from
    u32 image_wordsum;      // 32-bit word sum of that image
    const char* sha256;     // 64 lower-case hex digits
    const char* image_id;   // name by which the backend is found
    i32 bundled;            // nonzero: the image's code is carried translated
    // The intro shell runs from RAM but was translated from its ROM copy: a dispatch inside
    // [shell_entry_phys, shell_entry_phys + shell_bytes) is looked up at the ROM address.
    u32 shell_rom_phys;
    u32 shell_bytes;
};

// One record per kernel entry of the dispatch table (bodies and resume points), sorted by
// entry: the translated body whose RAM copy must equal the ROM for the entry to run.
struct PsxKernelBody {
    u32 entry;       // RAM address of the entry
    u32 body_start;  // first RAM address of the translated body containing it
    u32 body_end;    // end (exclusive) of that body
};

extern PsxBiosImage psx_bios_image;  // copy of the active image descriptor
extern const PsxKernelBody* psx_bios_kernel_bodies;
extern u32 psx_bios_kernel_body_count;

// ---- The dispatch loop's last table key and its call bail ----
extern u32 g_debug_current_func_addr;  // last key dispatched from the table
extern i32 g_psx_call_bail;            // a nested guest call must unwind

// ---- Rare conditions of the dispatch path, in one word ----
// Conditions that the dispatch path must look at between two runs of translated code, each
// owned and kept elsewhere, keep one bit each here as well: zero while none holds, so that
// the common path tests one word for all of them. Every writer of a condition sets or clears
// its bit where it changes the condition (the condition stays where it is for its other
// readers). A set bit only sends the dispatch the whole way, which tests the condition
// itself. Atomic: the text translation's switches change on other threads. (Defined in
// machine_hooks.cpp, whose setters keep the hooks' bits.)
extern std::atomic<u32> g_psx_dispatch_watch;
inline constexpr u32 kDispatchWatchLockstep = 1u << 0;        // g_lsf_armed: a lockstep function run
inline constexpr u32 kDispatchWatchLockstepWindow = 1u << 1;  // g_lsf_window_armed
inline constexpr u32 kDispatchWatchBiosTextRows = 1u << 2;    // the BIOS table has rows in the game's text
inline constexpr u32 kDispatchWatchTextApply = 1u << 3;       // text translation applies its tables
inline constexpr u32 kDispatchWatchTextCapture = 1u << 4;     // text translation records strings
inline constexpr u32 kDispatchWatchText = kDispatchWatchTextApply | kDispatchWatchTextCapture;
inline constexpr u32 kDispatchWatchInterception = 1u << 8;    // g_psx_bios_hle_hook filled
inline constexpr u32 kDispatchWatchGameStartMark = 1u << 9;   // the game-start mark hook not the inert one
// A routine set's generation moved (every registration and removal sets it) since the BIOS
// table and the game's table were last both found current (the game text's dispatch clears
// it there). Clear, it says both tables are current: the dispatch then compares neither
// generation. Set from the start: no table is built yet.
inline constexpr u32 kDispatchWatchRoutinesChanged = 1u << 10;
// Three that only the diagnostics' function-entry recorder reads (the dispatch path leaves
// them out): its later steps have something to decide (the recorder keeps it; set until its
// first dispatch), a flattened bail it has not booked yet (the loop sets it where it counts
// one, the recorder clears it where it books them), and the mod runtime's entry not yet
// handled (every write of the mod runtime's flag keeps it; set until the first).
inline constexpr u32 kDispatchWatchRecordRest = 1u << 5;
inline constexpr u32 kDispatchWatchBailFlattened = 1u << 6;
inline constexpr u32 kDispatchWatchModEntry = 1u << 7;
inline constexpr u32 kDispatchWatchRecorderOnly =
    kDispatchWatchRecordRest | kDispatchWatchBailFlattened | kDispatchWatchModEntry;
// What the recorder's steps after the dispatch tail test in one go.
inline constexpr u32 kDispatchWatchRecord = kDispatchWatchText | kDispatchWatchRecordRest | kDispatchWatchBailFlattened;
// Five that the game text's stretch reads where it goes on at once from one run to the next
// (psx_dispatch_watched_by_dispatch leaves them out), so that its test of them all is this
// word; the dispatch loop's entry step reads the first as well. An entry hook filled (the
// diagnostics' recorder or the mod runtime's check; the hooks' setters keep it); a BIOS call
// interception filled that is not the one whose quiet answer is the core's
// (psx_bios_hle_hook_set and psx_bios_hle_quiet_set keep it); one of the stretch's two
// switches off, going on past a quiet interception or while a handler runs (their setters
// keep it); the idle-loop skipper on or not yet read (g_idle_skip_enabled nonzero; its
// setter, psx_set_idle_skip_enabled, keeps it; set from the start, as the switch is -1); a
// native library's cycles pending (g_overlay_flush_pending_cycles filled; its setter,
// psx_set_overlay_flush_pending_cycles, keeps it).
inline constexpr u32 kDispatchWatchEntryHook = 1u << 11;
inline constexpr u32 kDispatchWatchInterceptionNotCore = 1u << 12;
inline constexpr u32 kDispatchWatchAtOnceSwitchOff = 1u << 13;
inline constexpr u32 kDispatchWatchIdleSkip = 1u << 15;
inline constexpr u32 kDispatchWatchNativeCycles = 1u << 16;
inline constexpr u32 kDispatchWatchAtOnceOnly = kDispatchWatchEntryHook | kDispatchWatchInterceptionNotCore |
                                                kDispatchWatchAtOnceSwitchOff | kDispatchWatchIdleSkip |
                                                kDispatchWatchNativeCycles;
// One that only the dispatch loop reads: with an interception filled it asks it at every
// dispatch, the hook not being the core's own or the loop's switch for going past it where
// it is quiet being off (psx_bios_hle_hook_set and that switch's setter keep it).
inline constexpr u32 kDispatchWatchLoopAsksHook = 1u << 14;

inline void psx_dispatch_watch(u32 bit, bool on)
{
    if (on)
        g_psx_dispatch_watch.fetch_or(bit, std::memory_order_relaxed);
    else
        g_psx_dispatch_watch.fetch_and(~bit, std::memory_order_relaxed);
}

inline u32 psx_dispatch_watched()
{
    return g_psx_dispatch_watch.load(std::memory_order_relaxed);
}

// The bits the dispatch path itself looks at (all but the recorder's own and the stretch's).
inline u32 psx_dispatch_watched_by_dispatch()
{
    return psx_dispatch_watched() & ~(kDispatchWatchRecorderOnly | kDispatchWatchAtOnceOnly | kDispatchWatchLoopAsksHook);
}

// The bits the game text's stretch looks at where it goes on at once: all but the recorder's
// own and the interception's (the stretch asks the interception's quiet answer itself).
inline u32 psx_dispatch_watched_at_once()
{
    return psx_dispatch_watched() & ~(kDispatchWatchRecorderOnly | kDispatchWatchInterception | kDispatchWatchLoopAsksHook);
}

// ---- Native overlays ----
// The cycle flush of the native library whose code is running, or null. Every writer goes
// through the setter below, which keeps the dispatch watch's bit (the plain-access watch's
// bit is kept beside it by the writer).
extern void (*g_overlay_flush_pending_cycles)();
inline void psx_set_overlay_flush_pending_cycles(void (*flush)())
{
    g_overlay_flush_pending_cycles = flush;
    psx_dispatch_watch(kDispatchWatchNativeCycles, flush != nullptr);
}
extern i32 g_call_unit_depth;  // nesting of native call units

// ---- RAM-code dispatcher and interpreter ----
// Where interpreted execution resumes after the check the dispatcher is about to make,
// and the kind (1-7) of its call site (0: the check is not the dispatcher's).
extern u32 g_dirty_safe_resume_pc;
extern i32 g_cosim_dirty_pump_site;
extern i32 g_dirty_interp_active;  // a RAM-code dispatch or precise slice is in progress
extern i32 g_exec_phase;           // phase profiler: 1 interpreting, 2 native, 3 translated
extern i32 g_mixed_depth;          // translated-code calls nested inside the interpreter
