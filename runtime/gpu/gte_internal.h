// What the GTE's command code and its precision layer share; nothing outside the GTE
// includes this.
#pragma once

#include "runtime/platform/psx_types.h"
#include "runtime/gpu/gte.h"

// Set while any widescreen rule (squash, dome expansion, depth probe) may touch a projection;
// the perspective transform skips the adjustment entirely while it is clear.
extern i32 g_gte_ws_active;
// Projection cache switched on and present.
extern i32 g_gte_geom_active;
// Replay sandbox: the GTE leaves no trace outside its register file.
extern i32 g_gte_replay_sandbox;

// The widescreen adjustment of X = IR1 * q for a projection whose new SZ3 is sz3.
i64 gte_ws_adjust_x(i64 x, u32 sz3);

// A finished projection: the full-precision screen position (16.16, offset included), its
// depth and the packed SXY2 it was stored as. Hands it to PGXP and the projection cache.
void gte_projection_note(i64 px, i64 py, u32 sz3, u32 sxy2);
// The three projections of an RTPT at once, as three notes in order leave PGXP and the cache.
void gte_projection_notes3(const i64* px, const i64* py, const u32* sz3, const u32* sxy);

// NCLIP's second opinion from precise vertices; changes no register.
void gte_nclip_precise_opinion(i32 mac0, u32 sxy0, u32 sxy1, u32 sxy2);

namespace DUREzavor::GTE {
// RTPS or RTPT (by the command's opcode) in the general form, the accumulator checked at
// every partial sum: what a command with a translation of 2^30 or more runs, and for any
// other translation the same registers as the fast form.
void gte_perspective_checked(GTEState& s, u32 command);
}

namespace DUREzavor::GTE {

// With every |TR| below 2^30 no partial sum of a perspective transform can reach 2^43 (at
// most 2^42 + 3 * 2^30), so the accumulator checks can be left out; games keep their
// translations far smaller.
inline bool translation_needs_checks(i32 trx, i32 try_, i32 trz)
{
    // t outside -2^30..2^30-1, as one unsigned compare.
    auto big = [](i32 t) -> u32 { return static_cast<u32>(t) + (1u << 30) >= (1u << 31); };
    return (big(trx) | big(try_) | big(trz)) != 0;
}

// Leading bits equal to the top bit: the count of leading zeros of v or of ~v, with 0 (from
// 0 and 0xFFFFFFFF) counting 32 through a 64-bit count over a guard of ones.
inline u32 leading_bit_count(u32 v)
{
    const u32 x = v ^ static_cast<u32>(static_cast<i32>(v) >> 31);
    return static_cast<u32>(__builtin_clzll((u64{x} << 32) | 0xFFFFFFFFu));
}

inline u32 sext16_word(u32 v)
{
    return static_cast<u32>(static_cast<i32>(static_cast<i16>(static_cast<u16>(v))));
}

// A perspective transform straight on the CPU context's words leaves these words alone; a
// full copy out and back would leave them canonical, so they are brought to that form in
// place. All but LZCR, which canonicalize_projection_bystanders adds.
inline void canonicalize_projection_bystanders_but_lzcr(CPUState* ctx)
{
    u32* d = ctx->cop2_data;
    u32* c = ctx->cop2_ctrl;
    d[kDataVZ0] = sext16_word(d[kDataVZ0]);
    d[kDataVZ1] = sext16_word(d[kDataVZ1]);
    d[kDataVZ2] = sext16_word(d[kDataVZ2]);
    d[kDataOTZ] &= 0xFFFF;
    // RT33 is read with its neighbours by one wide load (the AVX2 lanes): a store to it at
    // every command would make the next command's load wait until that store is done.
    if (const u32 rt33 = sext16_word(c[kCtrlRT33]); rt33 != c[kCtrlRT33])
        c[kCtrlRT33] = rt33;
    c[kCtrlL33] = sext16_word(c[kCtrlL33]);
    c[kCtrlLB3] = sext16_word(c[kCtrlLB3]);
    c[kCtrlH] = sext16_word(c[kCtrlH]);
    c[kCtrlDQA] = sext16_word(c[kCtrlDQA]);
    c[kCtrlZSF3] = sext16_word(c[kCtrlZSF3]);
    c[kCtrlZSF4] = sext16_word(c[kCtrlZSF4]);
}

inline void canonicalize_projection_bystanders(CPUState* ctx)
{
    canonicalize_projection_bystanders_but_lzcr(ctx);
    ctx->cop2_data[kDataLZCR] = leading_bit_count(ctx->cop2_data[kDataLZCS]);
}

// RTPT straight on the CPU context's words with the three vectors in the lanes of AVX2
// registers, for the case games run: every |TR| is below 2^30 and the rotation matrix lies
// within the 32-bit matrix stage's range. Returns false, having changed nothing, for any
// other case (the scalar form takes it). The registers and FLAG bits come out as the scalar
// form leaves them. The _hooked forms are the ones to run while a widescreen rule, PGXP or
// the projection cache wants the projections: these get the same records as from the
// scalar form.
bool gte_rtpt_lanes(CPUState* ctx, u32 command);
bool gte_rtpt_lanes_hooked(CPUState* ctx, u32 command);
// RTPS the same way, under the same conditions.
bool gte_rtps_lanes(CPUState* ctx, u32 command);
bool gte_rtps_lanes_hooked(CPUState* ctx, u32 command);

// Nonzero when gte_execute runs RTPT and RTPS through the lanes: the CPU has AVX2 and the lanes
// are allowed (the default). Tests and benchmarks clear it with gte_set_avx2_allowed(false)
// to run the portable form.
extern i32 g_gte_avx2;
void gte_set_avx2_allowed(bool allowed);

}
