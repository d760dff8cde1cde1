// Widened streaming of 2D background columns at 16:9 on a 320-wide display (E = 53: R = 64
// pixels, C = 4 columns): the hooks while widened and every condition that leaves them to
// the game, and the per-frame refill and the validation on a tile map written into guest
// RAM (layer records, block map, cell data, column rings, the scratchpad pointers).
#include "tests/runtime/widescreen/ws_fixture.h"

#include "runtime/gpu/gpu_services.h"
#include "tests/runtime/widescreen/ws_recording_renderer.h"

namespace {

using namespace ws_test;

// Each area starts 64 KiB after the one before it. The cell data takes 130 * 512 = 66560 bytes,
// more than that spacing, so it has to stay the last area or be given more room.
constexpr u32 kLayers = 0x80100000, kStride = 84;
constexpr u32 kRings = 0x80110000;
constexpr u32 kMapWidthAddr = 0x80120000, kLayerMapStrideAddr = 0x80120004;
constexpr u32 kMap = 0x80130000, kCells = 0x80140000;
constexpr u8 kMapWidth = 8;          // blocks per block row
constexpr u16 kLayerMapStride = 64;  // 8 block rows of 8
constexpr int kRingCols = 64;
// Read as a cell this would name block 0xAA = 170, while the block ids in the map stop at 128, so
// a cell left alone cannot pass for map data.
constexpr u16 kStale = 0xAAAA;

class WsBgStream : public WsEngineTest {
protected:
    // Tests with a table of cases call this again for each case, so it must restore whatever a
    // case changes: mode, configuration, scroll and rings.
    void SetUp() override
    {
        WsEngineTest::SetUp();
        widened_16_9(2);
        gpu_ws_bg2d_configure(i32(kLayers), i32(kRings), i32(kMapWidthAddr), i32(kLayerMapStrideAddr), kRingCols, 1,
                              kStride, 1500);
        // The game streams 21 columns for a 4:3 screen (it says so through the column-count
        // hook); the frame after starts afresh.
        psx_ws_bg2d_cols(21);
        next_frames(1);
        poke_byte(kMapWidthAddr, kMapWidth);
        poke_half(kLayerMapStrideAddr, kLayerMapStride);
        poke_word(0x1F800004, kMap);
        poke_word(0x1F800008, kCells);
        // Block ids: distinct per layer, block row and block column.
        for (u32 layer = 0; layer < 2; ++layer)
            for (u32 r = 0; r < 8; ++r)
                for (u32 c = 0; c < kMapWidth; ++c)
                    poke_byte(kMap + r * kMapWidth + layer * kLayerMapStride + c, u8(1 + layer * 64 + r * 8 + c));
        // Every cell says which block, row and column it is.
        for (u32 b = 0; b < 130; ++b)
            for (u32 row = 0; row < 16; ++row)
                for (u32 col = 0; col < 16; ++col)
                    poke_half(kCells + b * 512 + row * 32 + col * 2, cell_value(b, row, col));
        layer(0, 8, 40, 0, 7);
        layer(1, 0, 0, 0, 7);
        // The rings are made stale last, so that nothing the earlier column hook may have written
        // to them survives into a test.
        fill_ring(0, kStale);
        fill_ring(1, kStale);
    }

    // The block takes the high byte and row and column a nibble each, so a failed comparison shows
    // which cell was copied: 0x0A20 is block 10, row 2, column 0.
    static u16 cell_value(u32 block, u32 row, u32 col) { return u16(block << 8 | row << 4 | col); }

    // Writes the fields the refill depends on into one 84-byte record: scroll x and y, the first
    // and last block column, and the parent. The default parent 0x80 stands for no parent; a layer
    // number there adds that layer's scroll.
    static void layer(int i, i16 sx, i16 sy, u8 first, u8 last, u8 parent = 0x80)
    {
        const u32 rec = kLayers + u32(i) * kStride;
        poke_half(rec + 10, u16(sx));
        poke_half(rec + 14, u16(sy));
        poke_byte(rec + 77, first);
        poke_byte(rec + 78, last);
        poke_byte(rec + 82, parent);
    }
    // A row is 64 cells of 2 bytes and a layer 32 rows, which is 4096 bytes: layer 1, row 2,
    // column 3 is at kRings + 0x1106.
    static u32 ring_cell(int layer, int row, int col)
    {
        return kRings + u32(layer) * kRingCols * 64 + u32(row) * kRingCols * 2 + u32(col) * 2;
    }
    // Reads the backing RAM directly, so kRamMask must first reduce the guest address to an
    // offset.
    static u16 ring(int layer, int row, int col)
    {
        u16 v;
        std::memcpy(&v, memory_get_ram_ptr() + (ring_cell(layer, row, col) & kRamMask), 2);
        return v;
    }
    static void fill_ring(int layer, u16 v)
    {
        for (int row = 0; row < 32; ++row)
            for (int col = 0; col < kRingCols; ++col)
                poke_half(ring_cell(layer, row, col), v);
    }
    // The map cell at world pixel (x, y) of a layer whose blocks start at column 0.
    static u16 map_cell(int layer, int x, int y)
    {
        // Inverts the numbering of SetUp, and holds for x and y of 0 or more inside the map. For
        // layer 0 at (264, 288) the block is 1 + 8 + 1 = 10, the row 18 & 15 = 2 and the column 16
        // & 15 = 0.
        const u32 block = 1 + u32(layer) * 64 + u32(y / 256) * 8 + u32(x / 256);
        return cell_value(block, u32(y / 16) & 15, u32(x / 16) & 15);
    }
    // Rows first .. first + rows - 1 of a world column hold the map (the ring rows
    // around them keep what they had).
    static void expect_column(int layer, int x, int first_row, int rows)
    {
        const int col = (x % (16 * kRingCols)) / 16;
        for (int r = 0; r < 32; ++r) {
            // Finds the one world row among the 32 from first_row on that lands in ring row r.
            // With first_row 1 and 18 rows, ring row 18 is world row 18 and written, while ring
            // row 0 is world row 32, 31 rows on, and must be stale.
            const int world_row = first_row + ((r - first_row) & 31);
            const bool written = ((r - first_row) & 31) < rows;
            const u16 expected = written ? map_cell(layer, x, world_row * 16) : kStale;
            // A failed ASSERT leaves only this helper; the calling test goes on with its next
            // column.
            ASSERT_EQ(ring(layer, r, col), expected) << "ring column " << col << " row " << r << " (x " << x << ")";
        }
    }
};

// The extra 53 pixels are rounded up to 4 whole columns of 16, so left edges move by -64, right
// edges by +64 and counts grow by 8. A start column wraps in its ring: 2 - 4 gives 62 under the
// mask 63 and 126 under 0x7F.
TEST_F(WsBgStream, HooksWidenByWholeColumnsWhileActive)
{
    EXPECT_EQ(psx_ws_bg2d_startx(100), 36);
    EXPECT_EQ(psx_ws_qmv6_bg_startx(100), 36);
    EXPECT_EQ(psx_ws_bg2d_stream_left(100), 36);
    EXPECT_EQ(psx_ws_qmv6_bg_stream_left(100), 36);
    EXPECT_EQ(psx_ws_bg2d_stream_right(400), 464);
    EXPECT_EQ(psx_ws_qmv6_bg_stream_right(400), 464);
    EXPECT_EQ(psx_ws_bg2d_cols(21), 29);
    EXPECT_EQ(psx_ws_qmv6_bg_cols(21), 29);
    EXPECT_EQ(psx_ws_qmv6_bg_startcol(2), 62);
    EXPECT_EQ(psx_ws_bg2d_startcol(2, 0x7F), 126);
    EXPECT_EQ(psx_ws_bg2d_undercap(1200, 1000), 1) << "the configured cap of 1500";
    EXPECT_EQ(psx_ws_qmv6_bg_undercap(1499), 1);
    // The bound is strict: 1499 is under the cap of 1500 and 1500 is not.
    EXPECT_EQ(psx_ws_qmv6_bg_undercap(1500), 0);
    EXPECT_EQ(psx_ws_qmv6_bg_bufbase(0x12345), 0x12345);
}

TEST_F(WsBgStream, HooksReturnTheGamesValuesUnlessWidened)
{
    struct Case {
        const char* name;
        void (*set)();
    } cases[] = {
        {"512-wide display", [] { show_display(kHresBits[2], 0); }},
        {"squash mode", [] { gpu_ws_configure(16, 9, 0, 0, 1); }},
        {"widescreen off", [] { gpu_ws_configure(16, 9, 0, 0, 0); }},
        {"4:3 aspect", [] { gpu_ws_configure(4, 3, 0, 0, 2); }},
        {"a frame shown at 4:3", [] { show_display(1, kDepth24); next_frames(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh start the setting of one case would still hold in the next and could
        // hide a hook that ignores its own condition.
        SetUp();
        c.set();
        EXPECT_EQ(psx_ws_bg2d_startx(100), 100);
        EXPECT_EQ(psx_ws_qmv6_bg_stream_left(100), 100);
        EXPECT_EQ(psx_ws_bg2d_stream_right(400), 400);
        EXPECT_EQ(psx_ws_bg2d_cols(21), 21);
        // The start column is still wrapped in the ring of 64 when nothing is widened: 66 & 63 =
        // 2.
        EXPECT_EQ(psx_ws_qmv6_bg_startcol(66), 2);
        EXPECT_EQ(psx_ws_bg2d_startcol(2, 0x7F), 2);
        EXPECT_EQ(psx_ws_bg2d_undercap(1200, 1000), 0);
        // This form takes no cap from the caller, and falls back to 1000 when not widened.
        EXPECT_EQ(psx_ws_qmv6_bg_undercap(999), 1);
        EXPECT_EQ(psx_ws_qmv6_bg_undercap(1000), 0);
        EXPECT_EQ(ring(0, 3, 0), kStale) << "no refill";
    }
}

TEST_F(WsBgStream, TheRefillFillsTheExtraColumnsFromTheTileMap)
{
    // Scrolled to x 8, y 40: rows from y 24 (ring row 1), 18 of them, across a block row.
    psx_ws_bg2d_cols(21);
    // The widened span is 29 columns from x 8 - 64 = -56. The four at x -56, -40, -24 and -8 lie
    // before the map: they are cleared to 0 in ring columns 60 to 63 and not counted, which leaves
    // 25.
    EXPECT_EQ(gpu_ws_qmv6_refill_cols(), 25);
    for (int col = 60; col < 64; ++col)
        for (int r = 0; r < 32; ++r)
            ASSERT_EQ(ring(0, r, col), r >= 1 && r < 19 ? 0 : kStale) << "column " << col << " left of x 0, row " << r;
    for (int j = 0; j < 25; ++j)
        expect_column(0, 8 + 16 * j, 1, 18);
    EXPECT_EQ(ring(0, 1, 25), kStale) << "past the widened columns";
    // Starting from -1 proves that validation stores the 0 itself.
    i32 bad = -1;
    EXPECT_EQ(gpu_ws_qmv6_validate(&bad), 21 * 18);
    EXPECT_EQ(bad, 0);
}

TEST_F(WsBgStream, RowsAndBlockColumnsAtTheMapsEdges)
{
    // The three cases count the same 29 columns, since a column the map has no data for is still
    // counted. In the first, the rows would start at y 10 - 16 = -6, so row -1 is dropped and 17
    // of 18 remain.
    struct Case {
        const char* name;
        i16 sx, sy;
        u8 first, last;
        int counted;
        int copied_from_j, copied_to_j;  // columns with map data (others keep their value)
        int first_row, rows;
    } cases[] = {
        {"above the top: 17 rows from row 0", 64, 10, 0, 7, 29, -4, 24, 0, 17},
        {"blocks start at column 1", 64, 40, 1, 7, 29, 12, 24, 1, 18},
        {"scrolled past the last block column", 2300, 40, 0, 7, 29, 99, 0, 1, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        layer(0, c.sx, c.sy, c.first, c.last);
        psx_ws_qmv6_bg_refill_all();
        EXPECT_EQ(gpu_ws_qmv6_refill_cols(), c.counted);
        // With blocks from column 1 on, data starts at x 256, which is j = 12 from x 64. The range
        // 99 to 0 is empty, so that case expects no column to be written.
        for (int j = -4; j < 25; ++j) {
            const int x = c.sx + 16 * j;
            if (j >= c.copied_from_j && j <= c.copied_to_j)
                expect_column(0, x, c.first_row, c.rows);
            else
                EXPECT_EQ(ring(0, c.first_row, (x % 1024) / 16), kStale) << "x " << x << " counted, not written";
        }
    }

    // Past the last block column the map starts again at its first one.
    SetUp();
    layer(0, 2040, 40, 0, 7);
    psx_ws_qmv6_bg_refill_all();
    const int x = 2040 + 16 * 5;  // 2120: block column 8 wraps to 0
    // x 2120 is map column 132, so ring column 132 & 63 = 4 must hold column 4 of block 1, row 1.
    EXPECT_EQ(ring(0, 1, (x % 1024) / 16), cell_value(1 + 0 * 8 + 0, 1, (x / 16) & 15));
}

TEST_F(WsBgStream, ParentLayersAddTheirScroll)
{
    gpu_ws_bg2d_configure(i32(kLayers), i32(kRings), i32(kMapWidthAddr), i32(kLayerMapStrideAddr), kRingCols, 2,
                          kStride, 1500);
    layer(0, 64, 40, 0, 7);
    layer(1, 32, 0, 0, 7, 0);  // on layer 0: scrolled to (96, 40)
    psx_ws_qmv6_bg_refill_all();
    // The count is the sum over both configured layers.
    EXPECT_EQ(gpu_ws_qmv6_refill_cols(), 2 * 29);
    for (int j = -4; j < 25; ++j)
        expect_column(1, 96 + 16 * j, 1, 18);

    gpu_ws_bg2d_set_parent_links(0);
    // The first pass wrote rows 1 to 18 and the second writes 0 to 16, so rows 17 and 18 would
    // keep old map data without this.
    fill_ring(1, kStale);
    psx_ws_qmv6_bg_refill_all();
    // Unlinked, the layer starts at x 32 - 64 = -32; j = -2 is x 0, the first column that lies on
    // the map.
    for (int j = -2; j < 25; ++j)
        expect_column(1, 32 + 16 * j, 0, 17);  // scrolled to y 0: 17 rows
}

TEST_F(WsBgStream, TheRefillRunsOncePerFrameFromTheHooks)
{
    EXPECT_EQ(psx_ws_bg2d_cols(10), 18);
    EXPECT_EQ(gpu_ws_qmv6_refill_cols(), 14) << "the game's new column count, widened by 4 a side";
    // Making the ring stale again is what shows whether a later hook call refills it.
    fill_ring(0, kStale);
    psx_ws_qmv6_bg_startcol(3);
    psx_ws_bg2d_cols(10);
    EXPECT_EQ(ring(0, 1, 0), kStale) << "already refilled this frame";
    next_frames(1);
    psx_ws_qmv6_bg_startcol(3);
    EXPECT_NE(ring(0, 1, 0), kStale);

    gpu_ws_qmv6_set_freshfix(0);
    EXPECT_EQ(gpu_ws_qmv6_freshfix_get(), 0);
    fill_ring(0, kStale);
    next_frames(1);
    // With the switch off neither the hook nor the direct call may write.
    psx_ws_bg2d_cols(10);
    psx_ws_qmv6_bg_refill_all();
    EXPECT_EQ(ring(0, 1, 0), kStale) << "refill switched off";
    EXPECT_EQ(gpu_ws_qmv6_set_freshfix(2), 1);
}

TEST_F(WsBgStream, WithoutTheMapPointersNothingIsCopiedOrCounted)
{
    // At x 100 the leftmost widened column is at x 36, so no column falls left of the map, where a
    // refill clears cells.
    layer(0, 100, 40, 0, 7);
    poke_word(0x1F800004, 0);
    psx_ws_qmv6_bg_refill_all();
    EXPECT_EQ(gpu_ws_qmv6_refill_cols(), 0);
    for (int col = 0; col < kRingCols; ++col)
        ASSERT_EQ(ring(0, 1, col), kStale) << col;
    i32 bad = -1;
    EXPECT_EQ(gpu_ws_qmv6_validate(&bad), 0);
    EXPECT_EQ(bad, 0);
}

TEST_F(WsBgStream, ValidationComparesTheNativeColumnsOnly)
{
    psx_ws_qmv6_bg_refill_all();
    // Both changed cells are in row 5, inside the compared rows 1 to 18. Columns 0 to 20 are
    // native, so column 3 counts as bad and column 22 does not.
    poke_half(ring_cell(0, 5, ((8 + 16 * 3) % 1024) / 16), 0x1111);   // a native column
    poke_half(ring_cell(0, 5, ((8 + 16 * 22) % 1024) / 16), 0x1111);  // a widened one
    i32 bad = 0;
    EXPECT_EQ(gpu_ws_qmv6_validate(&bad), 21 * 18);
    EXPECT_EQ(bad, 1);
    EXPECT_EQ(gpu_ws_qmv6_validate(nullptr), 21 * 18);
}

TEST_F(WsBgStream, GuestPointersIntoDeviceRegistersReadNothingAndWriteNothing)
{
    // From x 64 the leftmost widened column is x 0, and world row 16 is row 0 of the second block
    // row. That cell is offset 0 of block 0, so the refill does reach the GPUSTAT address.
    layer(0, 64, 40, 0, 7);
    for (u32 r = 0; r < 8; ++r)
        for (u32 c = 0; c < kMapWidth; ++c)
            poke_byte(kMap + r * kMapWidth + c, 0);
    poke_word(0x1F800008, 0x1F801814);  // block 0's first cells are GPUSTAT
    const u32 polls = g_gpu.gpustat_poll_count;
    psx_ws_qmv6_bg_refill_all();
    EXPECT_EQ(g_gpu.gpustat_poll_count, polls);
    EXPECT_EQ(ring(0, 1, 64 / 16), 0) << "read as 0";

    gpu_ws_bg2d_configure(i32(kLayers), i32(0x1F801800), i32(kMapWidthAddr), i32(kLayerMapStrideAddr), kRingCols, 1,
                          kStride, 1500);
    psx_ws_qmv6_bg_refill_all();  // a ring over the CD-ROM registers is not written
    EXPECT_EQ(gpu_ws_qmv6_refill_cols(), 29);
}

TEST_F(WsBgStream, StageStartClearsTheWideMarginsOncePerFrame)
{
    // The two display starts, x 320 and x 0, are the two pictures whose margins are expected to be
    // cleared below.
    gpu_write_gp1(gp1(0x05, 320));
    gpu_write_gp1(gp1(0x05, 0));
    RecordingRenderer rec;
    psx_ws_qmv6_bg_stage_init();
    const std::vector<WideCall> both = {{WideCall::kClearMargins, 0, 3}, {WideCall::kClearMargins, 320, 3}};
    EXPECT_TRUE(rec.wide.empty()) << "clear-reveal is off";
    gpu_ws_set_clear_reveal(1);
    // The call made while the switch was off has not used up the frame, so this one still clears.
    psx_ws_qmv6_bg_stage_init();
    EXPECT_EQ(rec.wide, both);
    psx_ws_qmv6_bg_stage_init();
    EXPECT_EQ(rec.wide, both) << "once per frame";
    next_frames(1);
    psx_ws_qmv6_bg_stage_init();
    EXPECT_EQ(rec.wide.size(), 4u);
    gpu_ws_configure(16, 9, 0, 0, 1);
    // A new frame is needed here, or the once-per-frame rule alone would explain the empty list.
    next_frames(1);
    rec.wide.clear();
    psx_ws_qmv6_bg_stage_init();
    EXPECT_TRUE(rec.wide.empty()) << "squash mode";
}

} // namespace
