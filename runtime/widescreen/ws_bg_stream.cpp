// Widened streaming of 2D background columns. A game that scrolls tile layers keeps, per
// layer, a small ring of 16-pixel tile columns in guest RAM and streams new columns into it
// as the camera moves, only as many as a 4:3 screen shows. On the native-wide surface the
// columns beside them would stay stale or empty. The hooks below move the game's first
// streamed column and start x outward and raise its column count and packet cap, and once
// per frame a refill copies the extra columns straight from the layer's tile map into the
// ring. The generic hooks (psx_ws_bg2d_*) take their layout from configuration; the
// title's own (psx_ws_qmv6_*) use its 64-column ring and packet cap of 1000.
//
// The layer records, the maps behind the scratchpad pointers and the rings are guest data:
// they are read and written in RAM and the scratchpad only, never in device registers.
#include <algorithm>

#include "runtime/gpu/gpu_render.h"
#include "runtime/widescreen/ws_engine.h"
#include "runtime/widescreen/ws_engine_state.h"

namespace {

// ---- The layer description (start-up configuration) ----
i32 g_bg2d_layer_base = i32(0x800971F8);
i32 g_bg2d_layer_struct_stride = 84;
i32 g_bg2d_layer_count = 3;
i32 g_bg2d_ring_base = i32(0x800A21B8);
i32 g_bg2d_ring_cols = 64;
i32 g_bg2d_map_size_addr = i32(0x800CD338);
i32 g_bg2d_layer_stride_addr = i32(0x8008EC10);
i32 g_bg2d_packet_cap = 1000;
i32 g_bg2d_parent_links = 1;
i32 g_bg2d_native_cols = 21;

// ---- The per-frame refill ----
i32 g_qmv6_freshfix = 1;
u32 g_qmv6_refill_frame = u32(-1);
i32 g_qmv6_refill_cols = 0;
i32 g_qmv6_void_generation = 1;
u32 s_qmv6_stage_frame = u32(-1);

constexpr int kQmv6RingColumns = 64;
constexpr int kQmv6PacketCap = 1000;
// Wider displays show everything the game streams already.
constexpr int kMaxWidenedDisplay = 384;
constexpr u32 kMapPointer = 0x1F800004, kCellPointer = 0x1F800008;
constexpr int kRingRows = 32;
constexpr int kCellRowsPerBlock = 16;
constexpr i32 kColumn = 16, kBlock = 256;

// Layer record fields.
constexpr u32 kLayerScrollX = 10, kLayerScrollY = 14, kLayerFirstBlock = 77, kLayerLastBlock = 78,
              kLayerParent = 82;
constexpr u8 kNoParent = 0x80;

// The per-side extra the widened streaming covers, 0 while it is not active.
int widening()
{
    if (g_ws.mode != 2 || gpu_ws_present_native_43() || ws_disp_w() > kMaxWidenedDisplay || !ws_aspect_wider_than_43())
        return 0;
    return std::max(ws_nw_offset(), 0);
}

// The extra in whole columns, and in pixels.
int extra_columns(int extra)
{
    return (extra + kColumn - 1) / kColumn;
}
int extra_pixels(int extra)
{
    return extra_columns(extra) * kColumn;
}

void poke_half(u32 address, u16 value)
{
    if (ws_guest_bytes(address, 2))
        psx_write_half(address, value);
}

// Where one layer's visible rows start, from its scroll (plus its parent's).
struct LayerView {
    int index;
    i32 sx;
    u32 ring;  // the layer's column ring
    int first_block, last_block;
    int rows, ring_row, block_row, cell_row;
};

LayerView layer_view(int i)
{
    const u32 base = u32(g_bg2d_layer_base);
    const u32 rec = base + u32(i) * u32(g_bg2d_layer_struct_stride);
    i32 sx = i16(ws_peek_half(rec + kLayerScrollX));
    i32 sy = i16(ws_peek_half(rec + kLayerScrollY));
    const u8 parent = ws_peek_byte(rec + kLayerParent);
    if (g_bg2d_parent_links && !(parent & kNoParent) && parent < g_bg2d_layer_count) {
        const u32 prec = base + u32(parent) * u32(g_bg2d_layer_struct_stride);
        sx += i16(ws_peek_half(prec + kLayerScrollX));
        sy += i16(ws_peek_half(prec + kLayerScrollY));
    }
    LayerView v{};
    v.index = i;
    v.sx = sx;
    v.ring = u32(g_bg2d_ring_base) + u32(i) * u32(g_bg2d_ring_cols) * 64;
    v.first_block = ws_peek_byte(rec + kLayerFirstBlock);
    v.last_block = ws_peek_byte(rec + kLayerLastBlock);
    i32 top = sy - kColumn;
    v.rows = 18;
    if (top < 0) {
        v.rows = 17;
        top = 0;
    }
    v.ring_row = (top & 0x1FF) / kColumn;
    v.block_row = top / kBlock;
    v.cell_row = v.ring_row & (kCellRowsPerBlock - 1);
    return v;
}

u32 ring_cell(const LayerView& v, int row, int column)
{
    return v.ring + u32(row) * u32(g_bg2d_ring_cols) * 2 + u32(column) * 2;
}

struct TileMap {
    u32 map, cells, width, layer_stride;
    bool present() const { return map != 0 && cells != 0 && width != 0; }
    u8 block(int layer, int row, int column) const
    {
        return ws_peek_byte(map + u32(row) * width + u32(layer) * layer_stride + u32(column));
    }
    u16 cell(u8 block, int row, int column) const
    {
        return ws_peek_half(cells + u32(block) * 512 + u32(row) * 32 + u32(column) * 2);
    }
};

TileMap tile_map()
{
    return TileMap{ws_peek_word(kMapPointer), ws_peek_word(kCellPointer), ws_peek_byte(u32(g_bg2d_map_size_addr)),
                   ws_peek_half(u32(g_bg2d_layer_stride_addr))};
}

bool ring_usable()
{
    const i32 c = g_bg2d_ring_cols;
    return c > 0 && (c & (c - 1)) == 0;
}

enum class ColumnAction { kZeroFill, kCount, kSkip, kCopy };

// What the refill does with the column at world x, and the block column it reads.
ColumnAction column_action(const LayerView& v, i32 x, const TileMap& map, int* block_column)
{
    if (x < 0)
        return ColumnAction::kZeroFill;
    if (x < v.first_block * kBlock)
        return ColumnAction::kCount;
    int bc = x / kBlock;
    if (bc > v.last_block) {
        // Past the map's right end the map repeats from its first column, unless the
        // layer's scroll is past it too.
        if (v.sx >= (v.last_block + 1) * kBlock)
            return ColumnAction::kCount;
        bc = v.first_block + (bc - v.last_block - 1);
    }
    if (!map.present())
        return ColumnAction::kSkip;
    *block_column = bc;
    return ColumnAction::kCopy;
}

// Walks the map cells of the column at world x, row by row, with the ring cell each one
// belongs in.
template <typename Fn>
void for_each_cell(const LayerView& v, i32 x, int block_column, const TileMap& map, Fn&& fn)
{
    const int ring_column = (x % (kColumn * g_bg2d_ring_cols)) / kColumn;
    const int cell_column = (x / kColumn) & (kCellRowsPerBlock - 1);
    int ring_row = v.ring_row, block_row = v.block_row, cell_row = v.cell_row;
    u8 block = map.block(v.index, block_row, block_column);
    for (int r = 0; r < v.rows; ++r) {
        fn(map.cell(block, cell_row, cell_column), ring_cell(v, ring_row, ring_column));
        ring_row = (ring_row + 1) & (kRingRows - 1);
        if (++cell_row == kCellRowsPerBlock) {
            cell_row = 0;
            block = map.block(v.index, ++block_row, block_column);
        }
    }
}

void refill()
{
    const int extra = widening();
    if (extra <= 0)
        return;
    g_qmv6_refill_cols = 0;
    if (g_bg2d_layer_count <= 0 || !ring_usable())
        return;
    const int c = extra_columns(extra);
    const TileMap map = tile_map();
    int counted = 0;
    for (int i = 0; i < g_bg2d_layer_count; ++i) {
        const LayerView v = layer_view(i);
        for (int j = -c; j < g_bg2d_native_cols + c; ++j) {
            const i32 x = v.sx + kColumn * j;
            int bc = 0;
            switch (column_action(v, x, map, &bc)) {
            case ColumnAction::kZeroFill: {
                const int column = (v.sx / kColumn + j) & (g_bg2d_ring_cols - 1);
                for (int r = 0, row = v.ring_row; r < v.rows; ++r, row = (row + 1) & (kRingRows - 1))
                    poke_half(ring_cell(v, row, column), 0);
                break;
            }
            case ColumnAction::kCount:
                ++counted;
                break;
            case ColumnAction::kSkip:
                break;
            case ColumnAction::kCopy:
                for_each_cell(v, x, bc, map, [](u16 cell, u32 ring) { poke_half(ring, cell); });
                ++counted;
                break;
            }
        }
    }
    g_qmv6_refill_cols = counted;
}

// The refill of the column-count and start-column hooks, once per frame.
void refill_check()
{
    const u32 now = ws_now();
    if (g_qmv6_refill_frame == now)
        return;
    g_qmv6_refill_frame = now;
    if (g_qmv6_freshfix && g_ws.mode == 2 && !gpu_ws_present_native_43() && ws_disp_w() <= kMaxWidenedDisplay)
        refill();
}

} // namespace

// ---- Configuration and diagnostics ----

void gpu_ws_bg2d_configure(i32 layer_base, i32 ring_base, i32 map_size_addr, i32 layer_stride_addr, i32 ring_cols,
                           i32 layer_count, i32 layer_struct_stride, i32 packet_cap)
{
    g_bg2d_layer_base = layer_base;
    g_bg2d_ring_base = ring_base;
    g_bg2d_map_size_addr = map_size_addr;
    g_bg2d_layer_stride_addr = layer_stride_addr;
    g_bg2d_ring_cols = ring_cols;
    g_bg2d_layer_count = layer_count;
    g_bg2d_layer_struct_stride = layer_struct_stride;
    g_bg2d_packet_cap = packet_cap;
}

int gpu_ws_bg2d_set_parent_links(int on)
{
    g_bg2d_parent_links = on != 0;
    return g_bg2d_parent_links;
}

int gpu_ws_qmv6_set_freshfix(int on)
{
    g_qmv6_freshfix = on != 0;
    return g_qmv6_freshfix;
}

int gpu_ws_qmv6_freshfix_get()
{
    return g_qmv6_freshfix;
}

int gpu_ws_qmv6_refill_cols()
{
    return g_qmv6_refill_cols;
}

int gpu_ws_qmv6_validate(i32* bad)
{
    int compared = 0, differ = 0;
    if (g_bg2d_layer_count > 0 && ring_usable()) {
        const TileMap map = tile_map();
        for (int i = 0; i < g_bg2d_layer_count; ++i) {
            const LayerView v = layer_view(i);
            for (int j = 0; j < g_bg2d_native_cols; ++j) {
                const i32 x = v.sx + kColumn * j;
                int bc = 0;
                if (column_action(v, x, map, &bc) != ColumnAction::kCopy)
                    continue;
                for_each_cell(v, x, bc, map, [&](u16 cell, u32 ring) {
                    ++compared;
                    differ += ws_peek_half(ring) != cell ? 1 : 0;
                });
            }
        }
    }
    if (bad)
        *bad = differ;
    return compared;
}

// ---- Streaming hooks ----

int psx_ws_bg2d_startx(int x)
{
    return x - extra_pixels(widening());
}

int psx_ws_bg2d_stream_left(int x)
{
    return x - extra_pixels(widening());
}

int psx_ws_bg2d_stream_right(int x)
{
    return x + extra_pixels(widening());
}

int psx_ws_bg2d_undercap(int n, int cap)
{
    return n < (widening() > 0 ? g_bg2d_packet_cap : cap) ? 1 : 0;
}

int psx_ws_bg2d_startcol(int column, int mask)
{
    refill_check();
    return (column - extra_columns(widening())) & mask;
}

int psx_ws_bg2d_cols(int n)
{
    g_bg2d_native_cols = n;
    refill_check();
    return n + 2 * extra_columns(widening());
}

int psx_ws_qmv6_bg_startx(int x)
{
    return psx_ws_bg2d_startx(x);
}

int psx_ws_qmv6_bg_stream_left(int x)
{
    return psx_ws_bg2d_stream_left(x);
}

int psx_ws_qmv6_bg_stream_right(int x)
{
    return psx_ws_bg2d_stream_right(x);
}

int psx_ws_qmv6_bg_undercap(int n)
{
    return psx_ws_bg2d_undercap(n, kQmv6PacketCap);
}

int psx_ws_qmv6_bg_startcol(int column)
{
    return psx_ws_bg2d_startcol(column, kQmv6RingColumns - 1);
}

int psx_ws_qmv6_bg_cols(int n)
{
    return psx_ws_bg2d_cols(n);
}

int psx_ws_qmv6_bg_bufbase(int address)
{
    return address;
}

void psx_ws_qmv6_bg_refill_all()
{
    if (g_qmv6_freshfix && widening() > 0)
        refill();
}

void psx_ws_qmv6_bg_stage_init()
{
    if (!g_ws.clear_reveal || g_ws.mode != 2 || s_qmv6_stage_frame == ws_now())
        return;
    s_qmv6_stage_frame = ws_now();
    ++g_qmv6_void_generation;
    const GpuState& g = g_gpu;
    for (u32 i = 0; i < g.ws_fb_n && i < 4; ++i)
        gr_wide_clear_margins(int(g.ws_fb_base[i]), 0, 512, 0, 3);
}
