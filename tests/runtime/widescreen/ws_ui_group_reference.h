// The HUD grouping decided pair by pair, as plainly as the join rule reads: the yardstick
// the grouping's tests and benchmark measure the real one against. Records with equal keys
// join within 24 pixels horizontally; horizontally overlapping records join within 4
// pixels vertically; other records join only as neighbours in drawing order within 24
// pixels horizontally and 4 vertically. Roots are the lowest index of each group.
#pragma once

#include <algorithm>
#include <numeric>
#include <vector>

#include "runtime/widescreen/ws_ui_group.h"

namespace ws_test {

inline void reference_group_assign(WsUiGroupRec* recs, int n, int disp_w)
{
    std::vector<int> parent(static_cast<size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int i) {
        while (parent[size_t(i)] != i)
            i = parent[size_t(i)];
        return i;
    };
    auto gap = [](i64 lo_a, i64 hi_a, i64 lo_b, i64 hi_b) {
        return std::max<i64>(0, std::max(lo_a, lo_b) - std::min(hi_a, hi_b));
    };
    for (int i = 0; i < n; ++i) {
        for (int k = i + 1; k < n; ++k) {
            const WsUiGroupRec& a = recs[i];
            const WsUiGroupRec& b = recs[k];
            const bool overlap = b.x < i64(a.x) + a.w && a.x < i64(b.x) + b.w;
            const i64 hgap = gap(a.x, i64(a.x) + a.w, b.x, i64(b.x) + b.w);
            const i64 vgap = gap(a.y, i64(a.y) + a.h, b.y, i64(b.y) + b.h);
            bool join;
            if (overlap)
                join = vgap <= 4 || a.key == b.key;
            else if (a.key == b.key)
                join = hgap <= 24;
            else
                join = k == i + 1 && hgap <= 24 && vgap <= 4;
            if (join) {
                const int ra = find(i), rb = find(k);
                if (ra != rb)
                    parent[size_t(std::max(ra, rb))] = std::min(ra, rb);
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        const int r = find(i);
        i64 left = recs[i].x, right = i64(recs[i].x) + recs[i].w;
        for (int k = 0; k < n; ++k) {
            if (find(k) == r) {
                left = std::min<i64>(left, recs[k].x);
                right = std::max<i64>(right, i64(recs[k].x) + recs[k].w);
            }
        }
        const i64 c = 3 * (left + right);
        recs[i].anchor = c < 2 * i64(disp_w) ? 0 : c > 4 * i64(disp_w) ? disp_w : disp_w / 2;
        recs[i].root = u32(r);
    }
}

} // namespace ws_test
