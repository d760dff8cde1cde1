// The two serial-port rings the debug server owns rather than the port: the control-register
// trace and the card-manager trace. The port records neither (its register-write report to
// the server does nothing), so both stay empty in a run; the serial commands read and clear
// them. Each holds the newest 65,536 records; the record with sequence s lives in slot
// s mod 65,536.
#pragma once

#include "runtime/platform/psx_types.h"

inline constexpr u32 kSioCtrlRegTraceEntries = 65536;
inline constexpr u32 kCardMgrTraceEntries = 65536;

// One write to the serial control register, with the guest registers at the write.
struct SioCtrlRegRecord {
    u64 seq;
    u32 pc, func, value, byte_seq;
    u32 cpu_pc, ra, sp, v0, v1, a0, a1, a2, a3;
    u32 sr, epc, istat, imask;
    u8 width, in_exc, ctr;
};

// One card-manager event: registers and the kernel's card-manager words at that moment.
inline constexpr int kCardMgrWords = 24;
struct CardMgrRecord {
    u64 seq;
    u32 src, rep, frame;
    u32 func, pc, ra, a0, a1, a2, a3, v0, t0, t1;
    // The guest words at 0x9F20, 0x9F24, 0x9F28, 0x9F2C, 0x9F30, 0x9F34, 0x7258, 0x725C,
    // 0x7264, 0x74BC, 0x7500, 0x7504, 0x7508, 0x750C, 0x7510, 0x7514, 0x7518, 0x751C,
    // 0x7520, 0x7528, 0x752C, 0x7558, 0x7568 and 0x756C.
    u32 words[kCardMgrWords];
};

// Appends a record (its seq is set to the ring's total) and returns that sequence.
u64 debug_sio_ctrl_reg_append(const SioCtrlRegRecord& record);
u64 debug_sio_ctrl_reg_total();
u64 debug_card_mgr_append(const CardMgrRecord& record);
u64 debug_card_mgr_total();
