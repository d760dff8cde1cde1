// The program's last word when it stops. Process-wide handlers, installed at the start of
// main, make every way of ending (a normal exit, Ctrl+C or SIGTERM, a closed terminal, an
// abort, a crash, a fatal stop of the machine) leave one JSON run report,
// psx_last_run_report.json, in the working directory, and on the abnormal ways a freeze
// dump too.
//
// SIGINT, SIGTERM and SIGHUP only raise a flag: the frontend's main loop sees it and leaves
// the orderly way (memory cards flushed); a second such signal ends the process at once.
// Crash signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE) and SIGABRT are handled on an alternate
// stack with only async-signal-safe work, then re-raised so the process ends as it would
// have.
//
// The module also keeps the unknown-dispatch ring with its histogram and the BIOS-call
// ring the report and the debug commands read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/platform/psx_types.h"
#include "runtime/diag/trace/diag_services.h"

void psx_crash_trace_install_handlers();
// Which code path asked the program to exit (kept unless null).
void psx_crash_trace_set_exit_origin(const char* origin);
const char* psx_crash_trace_exit_origin();
// The signal (SIGINT, SIGTERM or SIGHUP) that asked for an orderly exit, or 0.
int psx_crash_trace_soft_exit_requested();

// The handlers themselves (the installer registers them).
void psx_soft_exit_handler(int signal_number);
void psx_signal_handler(int signal_number);
void psx_atexit_handler();

// What a crash signal handler hands to psx_crash_trace_dump as its record.
struct PsxCrashRecord {
    int signal_number;
    const void* info;     // siginfo_t
    const void* context;  // ucontext_t
};

// ---- Unknown dispatches ----
struct UnknownDispatchEntry {
    u64 seq;
    u32 addr, phys, ra, a0, a1, frame;
};
inline constexpr u32 kUnknownDispatchEntries = 65536;
inline constexpr u32 kUnknownHistogramSlots = 1024;
u64 crash_trace_unknown_seq_get();
UnknownDispatchEntry crash_trace_unknown_get(u32 seq);
// The histogram slot of a physical address (its count, 0 when not there) and the number of
// distinct addresses counted.
u64 crash_trace_unknown_count_of(u32 phys);
int crash_trace_unknown_unique_count();

// ---- BIOS calls ----
struct BiosCallEntry {
    u64 seq;
    u32 table, index, func, a0, a1, a2, a3, ra, current_func, frame;
    u8 in_exc;
};
inline constexpr u32 kBiosCallEntries = 65536;
inline constexpr u32 kBiosCallHistogramSlots = 2048;
void psx_bioscall_record(u32 table, u32 index, u32 func, u32 a0, u32 a1, u32 a2, u32 a3, u32 ra);
u64 crash_trace_bioscall_seq_get();
BiosCallEntry crash_trace_bioscall_get(u32 seq);
u64 crash_trace_bioscall_count_of(u32 table, u32 index);
int crash_trace_bioscall_unique_count();

// Histogram slot i of the BIOS-call record (debug server): false when the slot is empty.
bool crash_trace_bioscall_slot(u32 i, u32* table, u32* index, u64* count);
