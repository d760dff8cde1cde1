// Grouping of the small 2D primitives the ordering-table pre-pass collects into HUD
// elements, and the screen third that anchors each element: an element in the left third
// keeps its left edge when squashed, one in the right third its right edge, one in the
// middle its centre.
#pragma once

#include "runtime/platform/psx_types.h"

// One collected primitive as grouping sees it. x is relative to the displayed picture's
// left edge; grouping writes anchor (0, disp_w / 2 or disp_w) and root (the index of the
// group's lowest-numbered record, the same for every record of a group).
struct WsUiGroupRec {
    u32 key;  // visual identity: texture page, CLUT, family and 24-pixel band
    i32 x, w, y, h;
    i32 anchor;
    u32 root;
};
static_assert(sizeof(WsUiGroupRec) == 28);

// Two records join (directly; groups are the transitive closure) when
//   - their keys are equal and they are at most 24 pixels apart horizontally,
//   - they overlap horizontally and are at most 4 pixels apart vertically, or
//   - they follow each other in drawing order and are at most 24 pixels apart
//     horizontally and 4 vertically.
// dense: no grouping, every record its own group anchored at the centre. Nothing happens
// for a null array, count <= 0 or disp_w <= 0. Sizes below 0 count as 0. The cost grows
// with the joins found, not with the square of the count.
void ws_ui_group_assign(WsUiGroupRec* recs, int count, int disp_w, int dense);

// The third rule for one box: 0, disp_w / 2 or disp_w.
int ws_ui_anchor_for_bounds(u32 x, u32 w, int disp_w);

// The horizontal distance within which boxes of one key join.
inline constexpr int kWsUiJoinGap = 24;
// The vertical distance within which horizontally overlapping boxes join.
inline constexpr int kWsUiJoinVgap = 4;
