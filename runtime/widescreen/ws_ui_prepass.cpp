// The ordering-table pre-pass. Before the GPU walks an ordering table by DMA, the same
// linked list is read once in guest RAM to find the HUD: the small axis-aligned 2D
// primitives of the front-most ordering-table rank. They are grouped into elements and
// each element is anchored by the screen third it lies in, so that the GPU can squash every
// primitive of an element toward one anchor when it draws it.
//
// The list is guest data: the walk is bounded by a node budget and stops early when it
// comes back to a node it has passed (the list then never ends), and it writes nothing.
#include <algorithm>

#include "runtime/gpu/gpu.h"
#include "runtime/widescreen/ws_engine.h"
#include "runtime/widescreen/ws_engine_state.h"
#include "runtime/widescreen/ws_json_out.h"
#include "runtime/widescreen/ws_ui_group.h"

namespace {

constexpr u32 kItemCapacity = 2048;
constexpr u32 kNodeBudget = 262145;
constexpr u16 kRankNone = 0xFFFF;
constexpr u16 kRankMax = 0xFFFE;
constexpr u32 kListEnd = 0xFFFFFF;
constexpr u32 kSrcMask = 0x1FFFFC;
constexpr int kCommandWords = 12;
// Kept items from which every one is anchored at the centre without grouping.
constexpr u32 kDenseItems = 32;
constexpr int kRankDropCapacity = 8;

enum Reject { kOpcode, kNotAxis, kDegenerate, kTooBig, kCap, kRank, kRejectKinds };

struct RankDrop {
    i32 x, y, w, h;
    u16 rank;
    u8 op;
};

WsUiItem ws_ui_prepass[kItemCapacity];
u32 ws_ui_reject[kRejectKinds];
RankDrop ws_ui_rankdrop[kRankDropCapacity];
u32 ws_ui_rankdrop_count = 0;
WsUiGroupRec s_group_recs[kItemCapacity];

// The first item of each source address, found in one probe or a few: the transforms ask
// for every primitive drawn. Entries of an earlier list are told apart by their list number.
constexpr u32 kIndexSlots = 4096;
struct IndexEntry {
    u32 src;
    u32 list;
    u32 item;
};
IndexEntry s_index[kIndexSlots];
u32 s_list_number = 0;

u32 index_home(u32 src)
{
    return (src >> 2) * 0x9E3779B1u >> 20;  // 12 bits
}

void index_add(u32 src, u32 item)
{
    for (u32 p = 0, slot = index_home(src);; ++p, slot = (slot + 1) & (kIndexSlots - 1)) {
        IndexEntry& e = s_index[slot];
        if (e.list != s_list_number) {
            e = IndexEntry{src, s_list_number, item};
            return;
        }
        if (e.src == src || p + 1 == kIndexSlots)
            return;  // the first item of src is already there
    }
}

u32 resolve(u32 address)
{
    return memory_dma_resolve_address(address);
}

i32 sext11(u32 v)
{
    return i32(v << 21) >> 21;
}

// The screen the collected boxes are measured against.
struct Screen {
    int x, w, h;
};

// Brent's cycle test over the node addresses: a list that returns to a node never ends.
class LoopWatch {
public:
    explicit LoopWatch(u32 start) : mark_(start) {}
    bool returns_to(u32 node)
    {
        if (node == mark_)
            return true;
        if (++steps_ == span_) {
            mark_ = node;
            span_ *= 2;
            steps_ = 0;
        }
        return false;
    }

private:
    u32 mark_;
    u32 span_ = 1, steps_ = 0;
};

void collect(const u32* words, u8 op, u32 src, u16 rank, const Screen& screen)
{
    if (g_ws.ui_prepass_count >= kItemCapacity) {
        ++ws_ui_reject[kCap];
        return;
    }
    i32 x0, y0, w, h;
    u32 family, page = 0;
    if (op >= 0x20 && op < 0x40) {
        if ((op & 0x0C) != 0x0C) {
            ++ws_ui_reject[kOpcode];
            return;
        }
        const bool gouraud = (op & 0x10) != 0;
        const int first = 1, stride = gouraud ? 3 : 2;
        i32 xs[4], ys[4];
        for (int k = 0; k < 4; ++k) {
            xs[k] = sext11(words[first + k * stride]);
            ys[k] = sext11(words[first + k * stride] >> 16);
        }
        if (!ws_axis_aligned_quad(xs, ys)) {
            ++ws_ui_reject[kNotAxis];
            return;
        }
        x0 = *std::min_element(xs, xs + 4);
        y0 = *std::min_element(ys, ys + 4);
        w = *std::max_element(xs, xs + 4) - x0;
        h = *std::max_element(ys, ys + 4) - y0;
        family = 1;
        page = ((words[gouraud ? 5 : 4] >> 16) & 0x1FF) << 11;
    } else if (op >= 0x60 && op < 0x80) {
        x0 = sext11(words[1]);
        y0 = sext11(words[1] >> 16);
        static constexpr i32 kFixed[4] = {0, 1, 8, 16};
        w = h = kFixed[(op >> 3) & 3];
        if (w == 0) {
            if (op & 0x04) {
                w = i32(words[3] & 0x3FF);
                h = i32((words[3] >> 16) & 0x1FF);
            } else {
                w = std::min<i32>(i32(words[2] & 0xFFFF), 1023);
                h = std::min<i32>(i32(words[2] >> 16), 511);
            }
            if (w == 0 || h == 0) {
                ++ws_ui_reject[kDegenerate];
                return;
            }
        }
        family = 2;
    } else {
        ++ws_ui_reject[kOpcode];
        return;
    }
    if (ws_ui_box_too_big(x0, y0, w, h, screen.x, screen.w, screen.h)) {
        ++ws_ui_reject[kTooBig];
        return;
    }
    const i32 centre = y0 + h / 2;
    const u32 band = centre < 0 ? 0 : u32((centre / 24) & 31) << 3;
    const u32 clut = words[2] >> 16;
    const u32 k = page ^ band ^ (clut * 0x9E3779B1u);
    const u32 key = k == family ? 1 : k ^ family;
    const u32 i = g_ws.ui_prepass_count++;
    ws_ui_prepass[i] = WsUiItem{key, x0 - screen.x, w, y0, h, 0, i, src & kSrcMask, rank, y0, h, op};
}

// The commands of one packet of size words after its header at node.
void walk_packet(u32 node, u32 size, u16 rank, const Screen& screen)
{
    u32 pos = 0;
    while (pos < size) {
        const u32 src = resolve(node + 4 + 4 * pos);
        u32 words[kCommandWords] = {};
        words[0] = psx_read_word(src);
        const u8 op = u8(words[0] >> 24);
        const int n = gp0_command_word_count(op);
        // A transfer to VRAM is followed by its data, not by commands.
        if (n <= 0 || pos + u32(n) > size || (op >= 0xA0 && op < 0xC0))
            return;
        for (int j = 1; j < std::min(n, kCommandWords); ++j)
            words[j] = psx_read_word(resolve(node + 4 + 4 * (pos + u32(j))));
        pos += u32(n);
        collect(words, op, src, rank, screen);
    }
}

// Keeps the items of the front-most rank, groups them and anchors each one.
void anchor_front_rank()
{
    u16 front = 0;
    for (u32 i = 0; i < g_ws.ui_prepass_count; ++i)
        front = std::max(front, ws_ui_prepass[i].rank);
    g_ws.ui_prepass_rank = front;
    u32 kept = 0;
    for (u32 i = 0; i < g_ws.ui_prepass_count; ++i) {
        const WsUiItem& it = ws_ui_prepass[i];
        if (it.rank == front) {
            ws_ui_prepass[kept++] = it;
        } else if (ws_ui_rankdrop_count < kRankDropCapacity) {
            ws_ui_rankdrop[ws_ui_rankdrop_count++] = RankDrop{it.x, it.y, it.w, it.h, it.rank, it.op};
        }
    }
    ws_ui_reject[kRank] = g_ws.ui_prepass_count - kept;
    g_ws.ui_prepass_count = kept;
    g_ws.auto_ui_dense = kept >= kDenseItems && !g_ws.gte_game_mode_cfg ? 1 : 0;
    for (u32 i = 0; i < kept; ++i) {
        const WsUiItem& it = ws_ui_prepass[i];
        s_group_recs[i] = WsUiGroupRec{it.key, it.x, it.w, it.y, it.h, 0, it.root};
    }
    ws_ui_group_assign(s_group_recs, int(kept), ws_disp_w(), g_ws.auto_ui_dense);
    const int left = ws_disp_x();
    for (u32 i = 0; i < kept; ++i) {
        ws_ui_prepass[i].anchor = left + s_group_recs[i].anchor;
        index_add(ws_ui_prepass[i].src, i);
    }
}

} // namespace

const WsUiItem* ws_ui_item_for(u32 src)
{
    for (u32 p = 0, slot = index_home(src); p < kIndexSlots; ++p, slot = (slot + 1) & (kIndexSlots - 1)) {
        const IndexEntry& e = s_index[slot];
        if (e.list != s_list_number)
            return nullptr;
        if (e.src == src)
            return e.item < g_ws.ui_prepass_count ? &ws_ui_prepass[e.item] : nullptr;
    }
    return nullptr;
}

void gpu_ws_begin_linked_list()
{
    g_gpu.gp0_ot_rank = -1;
}

void gpu_ws_end_linked_list()
{
    g_gpu.gp0_ot_rank = -1;
}

void gpu_ws_restore_linked_list_rank(i32 rank)
{
    g_gpu.gp0_ot_rank = i16(rank);
}

void gpu_ws_prepass_linked_list(u32 address)
{
    g_ws.ui_prepass_count = 0;
    g_ws.auto_ui_dense = 0;
    std::fill(ws_ui_reject, ws_ui_reject + kRejectKinds, 0u);
    ws_ui_rankdrop_count = 0;
    g_ws.ui_prepass_rank = kRankNone;
    if (++s_list_number == 0)
        s_list_number = 1;  // 0 is the number of a never-used index entry
    if (!g_ws.auto_ui_squash || !ws_squash_active())
        return;

    const Screen screen{ws_local_base_x(), ws_disp_w(), ws_display_height_or_240()};
    u32 node = resolve(address);
    u16 rank = kRankNone;
    u32 budget = kNodeBudget;
    LoopWatch loop(node);
    for (;;) {
        const u32 header = psx_read_word(node);
        const u32 size = header >> 24, next = header & 0xFFFFFF;
        if (size == 0)
            rank = rank == kRankNone ? 0 : std::min<u16>(u16(rank + 1), kRankMax);
        else if (rank != kRankNone)
            walk_packet(node, size, rank, screen);  // packets before the first empty node have no rank
        if (next == kListEnd)
            break;
        node = resolve(next);
        if (--budget == 0 || loop.returns_to(node)) {
            g_ws.ui_prepass_count = 0;
            return;
        }
    }
    if (g_ws.ui_prepass_count > 0)
        anchor_front_rank();
}

int psx_ws_ui_groups_json(char* buf, int size)
{
    WsJsonOut out(buf, size);
    const int disp_w = ws_hud_reference_width();
    out.add("\"active\":%d,\"squash\":%d,\"dense\":%d,\"rank\":%d,\"disp_x\":%d,\"disp_w\":%d,\"join_gap\":%d,"
            "\"rejected\":{\"opcode\":%u,\"not_axis\":%u,\"degenerate\":%u,\"too_big\":%u,\"cap\":%u,\"rank\":%u},"
            "\"n\":%u,",
            ws_squash_active() ? 1 : 0, g_ws.auto_ui_squash, g_ws.auto_ui_dense,
            g_ws.ui_prepass_rank == kRankNone ? -1 : int(g_ws.ui_prepass_rank), ws_local_base_x(), disp_w, kWsUiJoinGap,
            ws_ui_reject[kOpcode], ws_ui_reject[kNotAxis], ws_ui_reject[kDegenerate], ws_ui_reject[kTooBig],
            ws_ui_reject[kCap], ws_ui_reject[kRank], g_ws.ui_prepass_count);
    out.add("\"rank_dropped\":[");
    for (u32 i = 0; i < ws_ui_rankdrop_count && out.remaining() >= 120; ++i) {
        const RankDrop& d = ws_ui_rankdrop[i];
        out.add("%s{\"op\":\"%02x\",\"rank\":%u,\"x\":%d,\"w\":%d,\"y\":%d,\"h\":%d}", i ? "," : "", unsigned(d.op),
                unsigned(d.rank), d.x, d.w, d.y, d.h);
    }
    out.add("],\"items\":[");
    for (u32 i = 0; i < g_ws.ui_prepass_count && out.remaining() >= 220; ++i) {
        const WsUiItem& it = ws_ui_prepass[i];
        const i32 centre = it.y + it.h / 2;
        const unsigned band = centre < 0 ? 0 : unsigned((centre / 24) & 31);
        out.add("%s{\"i\":%u,\"op\":\"%02x\",\"key\":\"%08x\",\"root\":%u,\"x\":%d,\"w\":%d,\"y\":%d,\"h\":%d,"
                "\"band\":%u,\"family\":%u,\"anchor\":%d,\"src\":\"%08x\"}",
                i ? "," : "", i, unsigned(it.op), it.key, it.root, it.x, it.w, it.y, it.h, band,
                it.op < 0x60 ? 1u : 2u, it.anchor, it.src);
    }
    out.add("]");
    return out.length();
}

// The DMA controller reaches the linked-list announcements above through its device ports,
// which widescreen_install_hooks (ws_install.cpp) fills.
