// What the GTE's command code and its precision layer share; nothing outside the GTE
// includes this.
#pragma once

#include "runtime/core/psx_types.h"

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

// NCLIP's second opinion from precise vertices; changes no register.
void gte_nclip_precise_opinion(i32 mac0, u32 sxy0, u32 sxy1, u32 sxy2);

namespace DUREzavor::GTE {
struct GTEState;
// RTPS or RTPT (by the command's opcode) in the general form, the accumulator checked at
// every partial sum: what a command with a translation of 2^30 or more runs, and for any
// other translation the same registers as the fast form.
void gte_perspective_checked(GTEState& s, u32 command);
}
