// HUD grouping. Deciding every pair of records would cost the square of their number, and
// a screen of text can hold thousands of small primitives. The three ways two records
// join are found separately instead, each at a cost near the number of records:
//   - equal keys within 24 pixels: per key, a sweep over the records sorted by x;
//   - neighbours in drawing order: one pass;
//   - horizontal overlap within 4 pixels vertically: only records that share a cell of a
//     coarse grid can meet, and a cell whose records already form one group is settled
//     by one test.
// The groups (connected records) are the same as if every pair had been decided.
#include "runtime/widescreen/ws_ui_group.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Six times the centre of a box against the thirds of the picture.
int third_anchor(i64 six_centre, int disp_w)
{
    if (six_centre < 2 * i64(disp_w))
        return 0;
    if (six_centre > 4 * i64(disp_w))
        return disp_w;
    return disp_w / 2;
}

struct Box {
    i64 x, right, y, bottom;  // right = x + w, bottom = y + h, sizes at least 0
};

Box box_of(const WsUiGroupRec& r)
{
    const i64 w = std::max<i32>(r.w, 0), h = std::max<i32>(r.h, 0);
    return Box{r.x, r.x + w, r.y, r.y + h};
}

i64 gap(i64 lo_a, i64 hi_a, i64 lo_b, i64 hi_b)
{
    return std::max<i64>(0, std::max(lo_a, lo_b) - std::min(hi_a, hi_b));
}

bool x_overlap(const Box& a, const Box& b)
{
    return b.x < a.right && a.x < b.right;
}

i64 hgap(const Box& a, const Box& b)
{
    return gap(a.x, a.right, b.x, b.right);
}

i64 vgap(const Box& a, const Box& b)
{
    return gap(a.y, a.bottom, b.y, b.bottom);
}

class Groups {
public:
    explicit Groups(int n) : parent_(size_t(n))
    {
        for (int i = 0; i < n; ++i)
            parent_[size_t(i)] = u32(i);
    }
    u32 find(u32 i)
    {
        // Path halving: every node walked past is moved up to its grandparent.
        while (parent_[i] != i) {
            parent_[i] = parent_[parent_[i]];
            i = parent_[i];
        }
        return i;
    }
    void join(u32 a, u32 b)
    {
        const u32 ra = find(a), rb = find(b);
        if (ra != rb)
            parent_[rb] = ra;
    }

private:
    std::vector<u32> parent_;
};

// Equal keys: per key, in order of x, a record joins the run before it when its left edge
// lies within the join gap of the run's furthest right edge; an earlier run ended further
// left than that, so nothing in it is within the gap.
void join_equal_keys(const WsUiGroupRec* recs, const std::vector<Box>& boxes, Groups& groups)
{
    const int n = int(boxes.size());
    std::vector<u32> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = u32(i);
    std::sort(order.begin(), order.end(), [&](u32 a, u32 b) {
        if (recs[a].key != recs[b].key)
            return recs[a].key < recs[b].key;
        if (boxes[a].x != boxes[b].x)
            return boxes[a].x < boxes[b].x;
        return a < b;
    });
    u32 run = order[0];
    i64 run_right = boxes[run].right;
    for (int k = 1; k < n; ++k) {
        const u32 r = order[size_t(k)];
        if (recs[r].key == recs[run].key && boxes[r].x - run_right <= kWsUiJoinGap) {
            groups.join(run, r);
            run_right = std::max(run_right, boxes[r].right);
        } else {
            run = r;
            run_right = boxes[r].right;
        }
    }
}

void join_neighbours(const std::vector<Box>& boxes, Groups& groups)
{
    for (size_t k = 1; k < boxes.size(); ++k)
        if (hgap(boxes[k - 1], boxes[k]) <= kWsUiJoinGap && vgap(boxes[k - 1], boxes[k]) <= kWsUiJoinVgap)
            groups.join(u32(k - 1), u32(k));
}

// The grid of the overlap rule. A record covers the cells of its columns [x, right) and its
// rows [y, bottom + 5), the rows another record must reach to be within 4 pixels: two
// records that join share a column and such a row, so they share a cell. Coordinates past
// the grid fall into its border cells, which keeps that true.
constexpr int kCellShift = 6;  // 64 x 64 pixels
constexpr i64 kGridLeft = -2048, kGridTop = -1024;
constexpr int kGridColumns = 64, kGridRows = 48;

int cell_index(i64 v, i64 origin, int cells)
{
    return int(std::clamp<i64>((v - origin) >> kCellShift, 0, cells - 1));
}

struct CellSpan {
    int x0, x1, y0, y1;
};

CellSpan cells_of(const Box& b)
{
    const i64 last_column = std::max(b.x, b.right - 1);
    const i64 last_row = b.bottom + kWsUiJoinVgap;
    return CellSpan{cell_index(b.x, kGridLeft, kGridColumns), cell_index(last_column, kGridLeft, kGridColumns),
                    cell_index(b.y, kGridTop, kGridRows), cell_index(last_row, kGridTop, kGridRows)};
}

template <typename Fn>
void for_each_cell(const CellSpan& s, Fn&& fn)
{
    for (int cy = s.y0; cy <= s.y1; ++cy)
        for (int cx = s.x0; cx <= s.x1; ++cx)
            fn(cy * kGridColumns + cx);
}

void join_overlapping(const std::vector<Box>& boxes, Groups& groups)
{
    const int n = int(boxes.size());
    // The records of every cell, in record order (counted, then placed).
    std::vector<u32> start(size_t(kGridColumns * kGridRows) + 1, 0);
    std::vector<CellSpan> spans(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        spans[size_t(i)] = cells_of(boxes[size_t(i)]);
        for_each_cell(spans[size_t(i)], [&](int c) { ++start[size_t(c) + 1]; });
    }
    for (size_t c = 1; c < start.size(); ++c)
        start[c] += start[c - 1];
    std::vector<u32> members(start.back());
    std::vector<u32> fill(start.begin(), start.end() - 1);
    for (int i = 0; i < n; ++i)
        for_each_cell(spans[size_t(i)], [&](int c) { members[fill[size_t(c)]++] = u32(i); });

    for (size_t c = 0; c + 1 < start.size(); ++c) {
        const u32* cell = members.data() + start[c];
        const u32 count = start[c + 1] - start[c];
        // While every record seen so far in the cell is in one group, a record already in
        // that group needs no test, and one join brings in all of them.
        bool one_group = true;
        for (u32 k = 1; k < count; ++k) {
            const u32 rk = cell[k];
            if (one_group && groups.find(cell[0]) == groups.find(rk))
                continue;
            bool joined = false;
            for (u32 i = 0; i < k; ++i) {
                const u32 ri = cell[i];
                if (groups.find(ri) == groups.find(rk))
                    continue;
                const Box& a = boxes[ri];
                const Box& b = boxes[rk];
                if (x_overlap(a, b) && vgap(a, b) <= kWsUiJoinVgap) {
                    groups.join(ri, rk);
                    joined = true;
                    if (one_group)
                        break;
                }
            }
            if (!joined)
                one_group = false;
        }
    }
}

void assign_groups(WsUiGroupRec* recs, int count, int disp_w)
{
    std::vector<Box> boxes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        boxes[size_t(i)] = box_of(recs[i]);
    Groups groups(count);
    join_equal_keys(recs, boxes, groups);
    join_neighbours(boxes, groups);
    join_overlapping(boxes, groups);

    // Per group: its lowest record and its horizontal extent.
    struct Extent {
        u32 lowest;
        i64 left, right;
    };
    std::vector<Extent> extent(size_t(count), Extent{u32(-1), 0, 0});
    for (int i = 0; i < count; ++i) {
        Extent& e = extent[groups.find(u32(i))];
        const Box& b = boxes[size_t(i)];
        if (e.lowest == u32(-1)) {
            e = Extent{u32(i), b.x, b.right};
        } else {
            e.left = std::min(e.left, b.x);
            e.right = std::max(e.right, b.right);
        }
    }
    for (int i = 0; i < count; ++i) {
        const Extent& e = extent[groups.find(u32(i))];
        recs[i].root = e.lowest;
        recs[i].anchor = third_anchor(3 * (e.left + e.right), disp_w);
    }
}

} // namespace

void ws_ui_group_assign(WsUiGroupRec* recs, int count, int disp_w, int dense)
{
    if (!recs || count <= 0 || disp_w <= 0)
        return;
    if (dense) {
        for (int i = 0; i < count; ++i) {
            recs[i].root = u32(i);
            recs[i].anchor = disp_w / 2;
        }
        return;
    }
    try {
        assign_groups(recs, count, disp_w);
    } catch (const std::bad_alloc&) {
        // Without memory for the groups each record is anchored by its own box.
        for (int i = 0; i < count; ++i) {
            const Box b = box_of(recs[i]);
            recs[i].root = u32(i);
            recs[i].anchor = third_anchor(3 * (b.x + b.right), disp_w);
        }
    }
}

int ws_ui_anchor_for_bounds(u32 x, u32 w, int disp_w)
{
    return third_anchor(6 * i64(x) + 3 * i64(w), disp_w);
}
