// Widescreen substitutions in interpreted code: at configured or recognised guest sites the
// interpreter replaces the result of one instruction by a value the widescreen engine
// computes, so code that culls against the 4:3 screen edges keeps the objects the widened
// picture now shows. Two recognisers live here, each behind a per-pc cache that is valid
// while the pc, the code generation and the instruction word are unchanged:
//   - the screen-cull test around a pc (ws_cull_site), and the cull-BLTZ flag;
//   - the backdrop-column recogniser (psx_ws_backdrop_kind_at): the game's conversion of a
//     16-bit coordinate into a column by a multiply with 0x66666667 and a shift by 5, and
//     the two instructions that use the column.
// The interpreter (runtime/guest_code/interp.h) asks the substitutions through
// g_ws_hooks.interp_* (runtime/gpu/ws_hooks.h) only while the widescreen mode is not 0.
#pragma once

#include "runtime/platform/psx_types.h"

struct CPUState;

// Whether the code around pc contains a screen cull (cached per pc).
int ws_cull_site(u32 pc);
// Whether the BLTZ at pc tests a screen x coordinate inside a screen cull (cached per pc).
int ws_cull_bltz_site(u32 pc);

// Words of the backdrop window: from 512 bytes before the instruction to 516 after it.
inline constexpr int kBackdropWindowWords = 257;
inline constexpr int kBackdropRecords = 32;
// The backdrop kind (0 none, 1 or 2) of the instruction at `query` (physical), recognised
// over the `count` words of the backdrop window that start at physical `window_start`
// (copied into ws_backdrop_window first); amount receives |immediate| for kinds 1 and 2.
extern u32 ws_backdrop_window[kBackdropWindowWords];
int psx_ws_backdrop_kind_at(int count, u32 window_start, u32 query, int* amount);
// The cached kind of the instruction at pc (recognition over a fresh window on a miss).
int ws_backdrop_kind(u32 pc, int* amount);

// ---- The interpreter's substitutions ----
// Each returns the instruction's result (the game's own at a pc that holds no site);
// ws_backdrop_step returns 1 when it executed the instruction at a backdrop-column site.
namespace ws_interp {
int ws_backdrop_step(CPUState* ctx, u32 pc, u32 word);
u32 ws_sub(CPUState* ctx, u32 pc, u32 word, u32 rs_v, u32 rt_v);
u32 ws_slt(CPUState* ctx, u32 pc, u32 word, u32 r);
u32 ws_sltu(u32 pc, u32 word, u32 r);
bool ws_bltz(u32 pc, u32 rs_v);
u32 ws_addi(u32 pc, u32 word, u32 rs_v);
u32 ws_slti(CPUState* ctx, u32 pc, u32 word, u32 rs_v);
u32 ws_sltiu(u32 pc, u32 word, u32 rs_v);
u32 ws_lui(u32 pc, u32 word);
u32 ws_lw(u32 pc, u32 value);
u32 ws_sh(u32 pc, u32 value);
} // namespace ws_interp
