// PGXP: precise vertex tracking. The GTE computes screen positions with 16 fractional bits
// but stores whole pixels; PGXP keeps beside every guest value that can carry such a
// position a shadow with the full-precision position, so the GPU can draw at sub-pixel
// positions.
//
// A shadow is trusted only while its generation is current and while the guest word it was
// made for still holds the value recorded in it; anything else falls back to the integer
// position. x belongs to the low half of a word (SX), y to the high half (SY).
//
// Guest thread only.
#pragma once

#include "runtime/platform/psx_types.h"

struct CPUState;

// The shadow of one 32-bit guest value.
struct PgxpValue {
    i32 x;           // 16.16, precise value of the low half
    i32 y;           // 16.16, precise value of the high half
    u16 z;           // depth, meaningful with PGXP_Z_VALID
    u16 flags;
    u32 value;       // the guest value this shadow was made for
    u32 generation;  // 0 never counts as current
};

inline constexpr u16 PGXP_X_VALID = 1u << 0;
inline constexpr u16 PGXP_Y_VALID = 1u << 1;
inline constexpr u16 PGXP_Z_VALID = 1u << 2;

// The counters, in the order the debug server reports them.
struct PgxpStats {
    u64 lookups;
    u64 dataflow_hit;
    u64 fallback_hit;
    u64 native;
    u64 value_mismatch;
    u64 trunc_reject;
    u64 tolerance_reject;
    u64 w_valid;
    u64 produced;
    u64 swc2_stores;
};

// Enabled and not suppressed: the hooks do something only while it is set.
extern i32 g_pgxp_active;

// ---- Control ----
void pgxp_set_enabled(int on);
int pgxp_enabled();
int pgxp_set_cpu_mode(int on);
int pgxp_cpu_mode();
void pgxp_set_tolerance(float tolerance);
float pgxp_tolerance();
void pgxp_suppress_begin();
void pgxp_suppress_end();
void pgxp_invalidate_all();
void pgxp_get_stats(PgxpStats* out);

// ---- Instruction hooks (interpreter and native overlays), after the instruction ----
void psx_pgxp_load(CPUState* ctx, u32 instruction, u32 address, u32 value);
void psx_pgxp_store(CPUState* ctx, u32 instruction, u32 address, u32 value);
void psx_pgxp_cop2(CPUState* ctx, u32 instruction, u32 value, u32 address);
void psx_pgxp_alu(CPUState* ctx, u32 instruction, u32 result, u32 operand1, u32 operand2);
void psx_pgxp_muldiv(CPUState* ctx, u32 instruction, u32 hi, u32 lo);

// ---- GTE side ----
// A new projection: the screen FIFO shadows move and SXY2/SXYP get the precise position.
void pgxp_gte_push_sxy(i32 x, i32 y, u16 sz, u32 sxy);
// Three projections in a row (RTPT), as three pushes in order leave the FIFO shadows.
void pgxp_gte_push_sxy3(const i32* x, const i32* y, const u32* sz, const u32* sxy);
// A GTE data register was written by a transfer: its shadow becomes imprecise.
void pgxp_gte_reg_written(u32 reg, u32 value);
// SWC2 of a GTE register to address: the memory shadow takes the register's shadow.
void pgxp_store_gte_reg(u32 address, u32 reg);
int pgxp_get_gte_sxy(u32 i, i32* x, i32* y);
int pgxp_get_gte_sxy_checked(u32 i, u32 value, int check, i32* x, i32* y);

// ---- GPU side ----
// The position to draw a vertex word at: 2 from the memory shadow, 1 from the projection
// cache, 0 the integer position (sx, sy). address is the word's guest address, 0xFFFFFFFF
// when it has none.
int pgxp_get_precise_vertex(u32 address, u32 value, i32 sx, i32 sy, i32* x, i32* y, u16* z);
// The precise position and depth of a guest word; 1 only with a nonzero valid depth.
int pgxp_load_precise_word(u32 address, u32 value, i32* x, i32* y, u16* z);

// ---- Test and diagnostic accessors ----
void pgxp_test_seed_gte_sxy(u32 i, u32 value, i32 x, i32 y, u16 z, int current);
int pgxp_test_get_gte_sxy(u32 i, u32* value, i32* x, i32* y, u16* z, int* valid);
u32 pgxp_test_generation();
void pgxp_test_set_generation(u32 generation);
u32 pgxp_test_suppress_depth();
int pgxp_test_active();
// The shadow of CPU register reg (0-31, 32 HI, 33 LO), or of the guest word at address;
// 0 when there is none.
int pgxp_test_get_gpr(u32 reg, PgxpValue* out);
int pgxp_test_get_word(u32 address, PgxpValue* out);
