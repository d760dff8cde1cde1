// Widescreen substitutions in interpreted code: at configured or recognised guest sites the
// interpreter replaces the result of one instruction by a value the widescreen engine
// computes, so code that culls against the 4:3 screen edges keeps the objects the widened
// picture now shows. Two recognisers live here, each behind a per-pc cache that is valid
// while the pc, the code generation and the instruction word are unchanged:
//   - the screen-cull test around a pc (ws_cull_site), and the cull-BLTZ flag;
//   - the backdrop-column recogniser (psx_ws_backdrop_kind_at): the game's conversion of a
//     16-bit coordinate into a column by a multiply with 0x66666667 and a shift by 5, and
//     the two instructions that use the column.
// The interpreter asks the substitutions (interp.h, interp_detail::ws_*) only while the
// widescreen mode is not 0.
#pragma once

#include "runtime/platform/psx_types.h"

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
