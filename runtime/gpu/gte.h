// The GTE, the console's geometry coprocessor (COP2): its register file and transfers, and
// its commands.
//
// The registers live in the COP2 area of the CPU context (cop2_data[32], cop2_ctrl[32]);
// translated code, the interpreter and native overlays move values with the transfer
// functions below and start commands with gte_execute. A command works on a typed copy,
// GTEState, loaded from the area before it runs and written back in canonical form after.
//
// Where the console behaves in a way one would not guess (register read-back widths, the
// FLAG summary bit), the code does what the console does: the game was written against it.
// Those places are marked "console:".
#pragma once

#include "runtime/machine/cpu_state.h"
#include "runtime/platform/psx_types.h"

namespace DUREzavor::GTE {

struct Vec16 {
    i16 x, y, z;
};

// The register file in typed form.
struct GTEState {
    Vec16 V[3];                   // V0, V1, V2
    u32 SXY0, SXY1, SXY2, SXYP;   // screen FIFO: x low half, y high half; SXYP == SXY2
    u16 SZ0, SZ1, SZ2, SZ3;       // depth FIFO
    u32 RGBC;                     // R, G, B bytes and the code byte
    u32 RGB0, RGB1, RGB2;         // colour FIFO
    i16 RT[3][3];                 // rotation matrix, row-major
    i32 TRX, TRY, TRZ;
    i16 LLM[3][3];                // light matrix
    i32 RBK, GBK, BBK;            // background colour
    i16 LCM[3][3];                // light colour matrix (LR1 LR2 LR3 / LG.. / LB..)
    i32 RFC, GFC, BFC;            // far colour
    i32 OFX, OFY;                 // screen offset, 16.16
    u16 H;                        // projection plane distance
    i16 DQA;
    i32 DQB;
    i16 ZSF3, ZSF4;
    i16 IR0, IR1, IR2, IR3;
    i32 MAC0, MAC1, MAC2, MAC3;
    u16 OTZ;
    u32 LZCS, LZCR;
    u32 FLAG;
    // console: data register 23 is a plain read/write word, not a register that reads 0.
    u32 RES1;
};

// ---- Register numbers ----
enum : u32 {
    kDataVXY0 = 0, kDataVZ0 = 1, kDataVXY1 = 2, kDataVZ1 = 3, kDataVXY2 = 4, kDataVZ2 = 5,
    kDataRGBC = 6, kDataOTZ = 7, kDataIR0 = 8, kDataIR1 = 9, kDataIR2 = 10, kDataIR3 = 11,
    kDataSXY0 = 12, kDataSXY1 = 13, kDataSXY2 = 14, kDataSXYP = 15,
    kDataSZ0 = 16, kDataSZ1 = 17, kDataSZ2 = 18, kDataSZ3 = 19,
    kDataRGB0 = 20, kDataRGB1 = 21, kDataRGB2 = 22, kDataRES1 = 23,
    kDataMAC0 = 24, kDataMAC1 = 25, kDataMAC2 = 26, kDataMAC3 = 27,
    kDataIRGB = 28, kDataORGB = 29, kDataLZCS = 30, kDataLZCR = 31,
};
enum : u32 {
    kCtrlRT11RT12 = 0, kCtrlRT13RT21 = 1, kCtrlRT22RT23 = 2, kCtrlRT31RT32 = 3, kCtrlRT33 = 4,
    kCtrlTRX = 5, kCtrlTRY = 6, kCtrlTRZ = 7,
    kCtrlL11L12 = 8, kCtrlL13L21 = 9, kCtrlL22L23 = 10, kCtrlL31L32 = 11, kCtrlL33 = 12,
    kCtrlRBK = 13, kCtrlGBK = 14, kCtrlBBK = 15,
    kCtrlLR1LR2 = 16, kCtrlLR3LG1 = 17, kCtrlLG2LG3 = 18, kCtrlLB1LB2 = 19, kCtrlLB3 = 20,
    kCtrlRFC = 21, kCtrlGFC = 22, kCtrlBFC = 23, kCtrlOFX = 24, kCtrlOFY = 25, kCtrlH = 26,
    kCtrlDQA = 27, kCtrlDQB = 28, kCtrlZSF3 = 29, kCtrlZSF4 = 30, kCtrlFLAG = 31,
};

// ---- FLAG bits ----
inline constexpr u32 FLAG_ERROR = 1u << 31;
inline constexpr u32 FLAG_MAC1_POS = 1u << 30;
inline constexpr u32 FLAG_MAC2_POS = 1u << 29;
inline constexpr u32 FLAG_MAC3_POS = 1u << 28;
inline constexpr u32 FLAG_MAC1_NEG = 1u << 27;
inline constexpr u32 FLAG_MAC2_NEG = 1u << 26;
inline constexpr u32 FLAG_MAC3_NEG = 1u << 25;
inline constexpr u32 FLAG_IR1_SAT = 1u << 24;
inline constexpr u32 FLAG_IR2_SAT = 1u << 23;
inline constexpr u32 FLAG_IR3_SAT = 1u << 22;
inline constexpr u32 FLAG_COLOR_R_SAT = 1u << 21;
inline constexpr u32 FLAG_COLOR_G_SAT = 1u << 20;
inline constexpr u32 FLAG_COLOR_B_SAT = 1u << 19;
inline constexpr u32 FLAG_SZ3_OTZ_SAT = 1u << 18;
inline constexpr u32 FLAG_DIVIDE_OVERFLOW = 1u << 17;
inline constexpr u32 FLAG_MAC0_POS = 1u << 16;
inline constexpr u32 FLAG_MAC0_NEG = 1u << 15;
inline constexpr u32 FLAG_SX2_SAT = 1u << 14;
inline constexpr u32 FLAG_SY2_SAT = 1u << 13;
inline constexpr u32 FLAG_IR0_SAT = 1u << 12;
// Bits that raise the error summary, and the bits software can write.
inline constexpr u32 FLAG_ERROR_SOURCES = 0x7F87E000;
inline constexpr u32 FLAG_WRITABLE = 0x7FFFF000;

// ---- Command word fields ----
inline constexpr u32 CMD_OPCODE_MASK = 0x3F;
inline constexpr u32 CMD_LM = 1u << 10;
inline constexpr u32 CMD_CV_SHIFT = 13;   // MVMVA translation: 0 TR, 1 BK, 2 FC, 3 none
inline constexpr u32 CMD_V_SHIFT = 15;    // MVMVA vector: 0-2 V0-V2, 3 IR
inline constexpr u32 CMD_MX_SHIFT = 17;   // MVMVA matrix: 0 RT, 1 LLM, 2 LCM, 3 (see gte.cpp)
inline constexpr u32 CMD_SF = 1u << 19;

enum : u32 {
    kOpRTPS = 0x01, kOpNCLIP = 0x06, kOpOP = 0x0C, kOpDPCS = 0x10, kOpINTPL = 0x11,
    kOpMVMVA = 0x12, kOpNCDS = 0x13, kOpCDP = 0x14, kOpNCDT = 0x16, kOpNCCS = 0x1B,
    kOpCC = 0x1C, kOpNCS = 0x1E, kOpNCT = 0x20, kOpSQR = 0x28, kOpDPCL = 0x29,
    kOpDPCT = 0x2A, kOpAVSZ3 = 0x2D, kOpAVSZ4 = 0x2E, kOpRTPT = 0x30, kOpGPF = 0x3D,
    kOpGPL = 0x3E, kOpNCCT = 0x3F,
};

// ---- Transfers on a typed register file (no PGXP reports) ----
void gte_mtc2(GTEState& state, u32 reg, u32 value);
u32 gte_mfc2(const GTEState& state, u32 reg);
void gte_ctc2(GTEState& state, u32 reg, u32 value);
u32 gte_cfc2(const GTEState& state, u32 reg);

// The COP2 area of a context as a typed copy, and back in canonical form.
void gte_load_state(const CPUState* ctx, GTEState& state);
void gte_store_state(CPUState* ctx, const GTEState& state);

// The packed 15-bit colour of IR1-IR3 (what IRGB and ORGB read).
u32 gte_pack_irgb(i32 ir1, i32 ir2, i32 ir3);
// Leading bits of v equal to its top bit (32 for 0 and 0xFFFFFFFF).
u32 gte_leading_bit_count(u32 v);
// The perspective divide as the hardware does it: H / SZ3 in 16.16, at most 0x1FFFF.
// Callers check H < 2 * SZ3 first (the overflow case never reaches here).
u32 gte_divide(u32 h, u32 sz3);

// ---- Commands on a typed register file ----
// Each starts from FLAG = 0 and ends with the error summary in bit 31.
void gte_rtps(GTEState& s, u32 command);
void gte_rtpt(GTEState& s, u32 command);
void gte_nclip(GTEState& s, u32 command);
void gte_avsz3(GTEState& s);
void gte_avsz4(GTEState& s);
void gte_ncs(GTEState& s, u32 command);
void gte_nct(GTEState& s, u32 command);
void gte_nccs(GTEState& s, u32 command);
void gte_ncct(GTEState& s, u32 command);
void gte_ncds(GTEState& s, u32 command);
void gte_ncdt(GTEState& s, u32 command);
void gte_cc(GTEState& s, u32 command);
void gte_cdp(GTEState& s, u32 command);
void gte_dpcs(GTEState& s, u32 command);
void gte_dpct(GTEState& s, u32 command);
void gte_dpcl(GTEState& s, u32 command);
void gte_intpl(GTEState& s, u32 command);
void gte_mvmva(GTEState& s, u32 command);
void gte_op(GTEState& s, u32 command);
void gte_sqr(GTEState& s, u32 command);
void gte_gpf(GTEState& s, u32 command);
void gte_gpl(GTEState& s, u32 command);

// Runs the command of the word on the register file; false (and nothing run, FLAG 0) for an
// opcode the GTE does not have.
bool gte_run_command(GTEState& s, u32 command);

} // namespace DUREzavor::GTE

extern "C" {

// ---- Transfers on the CPU context (MFC2/MTC2/CFC2/CTC2, LWC2/SWC2) ----
// The register number is the low 8 bits of reg; numbers past the file read 0 and are not
// written.
u32 gte_read_data(const CPUState* ctx, u32 reg);
void gte_write_data(CPUState* ctx, u32 reg, u32 value);
u32 gte_read_ctrl(const CPUState* ctx, u32 reg);
void gte_write_ctrl(CPUState* ctx, u32 reg, u32 value);
// Brings the area to canonical form and invalidates every precise shadow; the snapshot
// loader calls it after restoring a CPU section.
void gte_canonicalize_cpu_state(CPUState* ctx);

// One COP2 command instruction (its low 25 bits or the whole word): the command runs on a
// copy of the area, the area gets the results in canonical form, and the GTE is busy for
// the command's latency.
void gte_execute(CPUState* ctx, u32 command);

// Commands whose opcode the GTE does not have (run as no operation with FLAG 0).
u64 gte_unlisted_command_count();

// Diagnostic counters and dumps the debug server reads; this build keeps no rings.
u32 gte_rtp_ring_total();
u32 gte_latch_total();
u32 gte_intpl_ring_total();
u32 gte_get_exec_count();
u32 gte_rtp_ring_dump_json(char* buffer, u32 size);
u32 gte_latch_dump_json(char* buffer, u32 size);
u32 gte_intpl_ring_dump_json(char* buffer, u32 size);
u32 gte_fstat_dump_json(char* buffer, u32 size);

}
