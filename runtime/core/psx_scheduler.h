// The guest-thread scheduler and the system-call trap.
//
// The guest runs on the host's main thread inside psx_scheduler_run. The BIOS kernel keeps
// guest threads as thread control blocks (TCBs) in guest RAM and switches between them
// with system call 3 (change thread); the game runs its per-frame tasks on such threads.
// A switch is carried out one of two ways:
//   - deterministic mode (the default): the switch saves the running thread into its TCB,
//     long-jumps to the scheduler's recovery point, and the scheduler resumes the target
//     from its TCB;
//   - fiber mode: every guest thread runs on a host fiber of its own (at most 32) and a
//     switch is a fiber switch, exactly one running at a time.
// The recovery point also serves the requests that resume the guest at a given pc
// (snapshot restore, rewind, self-check) and the return to the launcher.
#pragma once

#include "runtime/platform/diag_ring.h"
#include "runtime/platform/psx_types.h"

struct CPUState;

// ---- Guest TCB as the runtime reads and writes it (192 bytes) ----
inline constexpr u32 kTcbBytes = 0xC0;
inline constexpr u32 kTcbStatus = 0;        // word: 0x4000 in use, 0x1000 free
inline constexpr u32 kTcbRegs = 8;          // + 4 * r for r1..r31
inline constexpr u32 kTcbPc = 136;
inline constexpr u32 kTcbHi = 140;
inline constexpr u32 kTcbLo = 144;
inline constexpr u32 kTcbSr = 148;
inline constexpr u32 kTcbCause = 152;
inline constexpr u32 kTcbInUse = 0x4000;
inline constexpr u32 kTcbFree = 0x1000;
// Kernel variables in low guest RAM.
inline constexpr u32 kKernelProcess = 0x108;    // -> record whose first word is the current TCB
inline constexpr u32 kKernelTcbArray = 0x110;
inline constexpr u32 kKernelTcbArrayBytes = 0x114;

// ---- System calls ----
inline constexpr u32 kSyscallEnterCritical = 1;
inline constexpr u32 kSyscallExitCritical = 2;
inline constexpr u32 kSyscallChangeThread = 3;

// ---- Escape kinds of the recovery point ----
enum class PsxSchedEscape : u32 {
    None = 0,
    ThreadSwitch = 1,
    ResumeAt = 2,
    RunEnded = 3,
    Lobby = 4,
    Fatal = 5,
};

struct PsxSchedEscapeRecord {
    PsxSchedEscape kind;
    u32 target_tcb;
    u32 resume_pc;
};
extern PsxSchedEscapeRecord g_sched_escape;
extern i32 g_in_scheduler_run;
extern u32 g_sched_return_tcb;      // TCB to switch back to when the running code ends
extern i32 g_sched_top_level_resume;
extern i32 g_return_to_lobby_req;

// ---- The run ----
// Returns when the guest's top-level code has ended or a return to the lobby was asked
// for (psx_return_to_lobby_requested tells which).
void psx_scheduler_run(CPUState* ctx);
// Resumes the guest at pc from the recovery point (snapshot restore, rewind, self-check);
// pc 0 or the exception sentinel is fatal. Does not return.
[[noreturn]] void psx_scheduler_resume_at(u32 pc);
// Long-jumps to the recovery point asking it to run the target TCB (the interrupt check's
// switch after a handler chose another thread). Does not return.
[[noreturn]] void psx_scheduler_switch_to(u32 target_tcb);
void psx_request_return_to_lobby();
i32 psx_return_to_lobby_requested();
void psx_clear_return_to_lobby();
i32 psx_scheduler_top_level_resume_active();
void psx_scheduler_top_level_resume_clear();

// ---- Mode ----
// Start-up passes the game configuration's choice (1 deterministic, 0 fibers).
void psx_hle_scheduler_set_default(i32 deterministic);
// Nonzero in the deterministic mode: PSX_HLE_SCHEDULER when set and non-empty (on unless it
// begins with "0"), else the default; read once and kept for the run.
i32 psx_hle_scheduler_enabled();

// ---- The system call ----
// The SYSCALL instruction, function number in a0, the pc slot holding the instruction's
// address. 0: continue with the next instruction; 1: leave, the dispatcher continues at
// the pc slot.
i32 psx_syscall(CPUState* ctx);

// ---- TCBs ----
// 1 when tcb is an element of the kernel's TCB array (0x110, 0x114).
int psx_tcb_valid(CPUState* ctx, u32 tcb);
void psx_save_context_to_tcb(CPUState* ctx, u32 tcb, u32 resume_pc);
// Loads the registers (k0 = the resume pc) and returns the resume pc.
u32 psx_restore_context_from_tcb(CPUState* ctx, u32 tcb);
void psx_sched_save_context(CPUState* ctx, u32 tcb, u32 resume_pc);
// The current TCB through the 0x108 chain (0 when the pointer is 0), and its update.
u32 psx_sched_current_tcb(CPUState* ctx);
void psx_sched_set_current_tcb(CPUState* ctx, u32 tcb);

// The scheduler as the interrupt check calls it after a handler: starts filled with the
// functions above; a rig that stands in for the scheduler fills its own.
struct SchedulerEntries {
    i32 (*enabled)();
    i32 (*top_level_resume_active)();
    u32 (*current_tcb)(CPUState* ctx);
    void (*set_current_tcb)(CPUState* ctx, u32 tcb);
    void (*save_context)(CPUState* ctx, u32 tcb, u32 resume_pc);
    void (*switch_to)(u32 target_tcb);  // does not return
};
extern SchedulerEntries g_scheduler_entries;

// ---- Fiber mode ----
struct PsxHostThread {
    u32 tcb;
    void* fiber;
    void* return_fiber;
    u32 return_tcb;
    CPUState* cpu;
    i32 in_use;
    i32 owns_fiber;
    i32 closed;
};
inline constexpr u32 kMaxHostThreads = 32;
// Entry of every guest-thread fiber (the parameter is its PsxHostThread record).
void psx_thread_fiber_entry(void* record);

// Wrappers over the platform's fibers (runtime/platform/host_fiber.h).
void* psx_fiber_convert_thread();
void* psx_fiber_current();
void* psx_fiber_create(u64 stack_bytes, void (*entry)(void*), void* param);
void psx_fiber_switch(void* fiber);
void psx_fiber_destroy(void* fiber);

// ---- Diagnostic rings ----
struct PsxThreadSwitchRecord {
    u64 seq;
    u32 frame;
    u32 kind;
    u32 old_tcb;
    u32 new_tcb;
    u32 ra;
    u32 pc;
    u32 sp;
};
struct PsxContextRecord {
    u64 seq;
    u32 frame;
    u32 tcb;
    u32 resume_pc;
    u32 sp;
    u32 ra;
    u32 sr;
    u32 epc;
    u32 is_save;
};
inline constexpr u32 kSchedRingEntries = 256;
extern DiagRing<PsxThreadSwitchRecord, kSchedRingEntries> g_sched_switch_ring;
extern DiagRing<PsxContextRecord, kSchedRingEntries> g_sched_context_ring;
