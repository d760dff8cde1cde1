// The debug server's thread-event, restore-event and probe traces, the recorders the
// scheduler and the interrupt check call through the run layer's hooks, and the thread-event
// JSON writer the freeze report shares.
#pragma once

#include <string>

#include "runtime/platform/psx_types.h"

struct CPUState;

struct ThreadEvent {
    u64 seq;
    u32 kind, current_tcb, target_tcb, current_state, target_state, current_ptr, target_pc;
    u32 func, store_pc, ra, sp, a0, a1, a2, a3, s0, s1, s2, s3, sr, epc;
    u32 saved_a0, saved_a1, saved_a2, saved_a3, saved_s0, saved_s1, saved_s2, saved_s3, saved_sp, saved_ra, saved_pc,
        saved_sr;
    u32 task_ptr, task_state, task_mode, task_submode;  // no task slot is known here: 0
    u32 istat, imask, frame;
    u8 in_exc;
};
// kind 1 restore escape, 2 exception-return escape (jmp: the escape's status).
struct RestoreEvent {
    u64 seq;
    u32 kind, jmp, target, cpu_pc, func, store_pc, byte_seq;
    u32 ra, sp, v0, v1, a0, a1, a2, a3, s0, s1, sr, epc, istat, imask, frame;
    u8 in_exc;
};
struct ProbeEvent {
    u64 seq;
    u32 pc, func, store_pc, byte_seq, ra, sp, v0, v1, a0, a1, a2, a3, sr, epc, istat, imask, frame;
    u8 in_exc;
};

// The saved-register trace's entry (reason 1: a context save).
struct SregEvent {
    u64 seq;
    u32 tcb, func, ra, sp;
    u32 s[8];
    u32 prev_s[4];
    u32 a[4];
    u32 stk[7];   // sp + 0x10, 0x14, 0x18, 0x1C, 0x20, 0x28, 0x40
    u32 task[4];  // no task slot is known here: 0
    u32 frame;
    u8 reason;
};

const char* thread_kind_name(u32 kind);
void append_thread_entry(std::string& out, const ThreadEvent& event, bool first);
void debug_server_log_thread_event(u32 kind, CPUState* ctx, u32 current_tcb, u32 target_tcb);
void debug_server_log_restore_event(u32 kind, u32 pc, u32 status);
// Server start and stop: the two recorders hooked in and out.
void debug_thread_traces_start();
void debug_thread_traces_stop();
