// Software wide surfaces: slots and their lifetime, clears, presentation and dumps, and
// the wide pass of the primitives with its backdrop stretch.
#include <set>

#include "tests/runtime/gpu/sw_fixture.h"

namespace {

// A 320-pixel display buffer at x 320 widened by 40 columns on each side.
constexpr int kBase = 320, kMargin = 40, kWidth = 400, kDisplay = kWidth - 2 * kMargin;

// The fixture gives a 400-column surface whose columns 40 to 359 show the display buffer at VRAM x
// 320 to 639. At scale 1 a VRAM x lands in surface column x - base + margin, so x 300 becomes 300
// - 320 + 40 = 20, inside the left margin. Expected columns in the tests below follow from this
// formula.
class Wide : public SwFixture {
protected:
    void SetUp() override
    {
        SwFixture::SetUp();
        gr_wide_configure(kWidth, kMargin);
        // Both corners are inclusive, hence the - 1: the area covers x 320 to 639 and y 0 to 239.
        // The margins lie outside it, which lets the tests tell the wide pass from the VRAM pass.
        gr_set_draw_area(kBase, 0, kBase + kDisplay - 1, 239);
    }

    // Pixel of the current surface.
    static uint16_t wpx(int x, int y)
    {
        // Coordinates are surface pixels with the scale already applied, so at scale 2 a row is
        // 800 entries long and native row 500 starts at y 1000. There is no bounds or null check:
        // a target must be set first, and x and y must lie inside the surface.
        return sw::g_state.wide_cur[size_t(y) * size_t(sw::g_state.wide_w * sw::g_state.scale) + size_t(x)];
    }

    // The columns of surface row y that are drawn, as [first, last] runs.
    static std::vector<std::pair<int, int>> runs(int y)
    {
        // Drawn means non-zero here. Tests therefore draw in colours other than 0 and clear the
        // surface to 0 before they reuse a row.
        std::vector<std::pair<int, int>> out;
        const int w = sw::g_state.wide_w * sw::g_state.scale;
        for (int x = 0; x < w; ++x) {
            if (!wpx(x, y))
                continue;
            // A pixel right after the last run extends it, and a gap opens a new one. Pixels 20 to
            // 39 give the single run {20, 39}, while two filled margins give two runs.
            if (!out.empty() && out.back().second == x - 1)
                out.back().second = x;
            else
                out.push_back({x, x});
        }
        return out;
    }
    using Runs = std::vector<std::pair<int, int>>;
};

// The bases need not be multiples of the display width (100 is accepted), and each keeps its slot
// until the surfaces are freed. Width 0 frees them all, which is the way this test makes room for
// base 700.
TEST_F(Wide, SlotsOnePerBaseAtMostFour)
{
    uint16_t* a = static_cast<uint16_t*>(sw_wide_set_target(0));
    uint16_t* b = static_cast<uint16_t*>(sw_wide_set_target(320));
    uint16_t* c = static_cast<uint16_t*>(sw_wide_set_target(640));
    uint16_t* d = static_cast<uint16_t*>(sw_wide_set_target(100));
    ASSERT_TRUE(a && b && c && d);
    // The set drops equal pointers, so a size of 4 proves that no two bases share a surface.
    EXPECT_EQ((std::set<uint16_t*>{a, b, c, d}).size(), 4u);
    EXPECT_EQ(sw_wide_set_target(700), nullptr) << "a fifth base gets no surface";
    EXPECT_EQ(sw::g_state.wide_cur_base, 700) << "the base is taken even without a surface";
    EXPECT_EQ(sw_wide_set_target(320), b) << "a known base finds its own surface";
    // Clearing takes a base of its own and does not need it to be the current target, so it could
    // allocate too; with the four slots taken it must not.
    gr_wide_clear(700, 0, 10, 1);
    EXPECT_EQ(wide_surf_for(700), nullptr) << "a clear of a fifth base allocates nothing";

    gr_wide_configure(0, 0);
    EXPECT_EQ(sw::g_state.wide_cur, nullptr);
    EXPECT_EQ(sw_wide_set_target(700), nullptr) << "width 0: wide mode off";
    EXPECT_EQ(sw::g_state.wide_cur_base, 700);
    gr_wide_configure(kWidth, kMargin);
    EXPECT_NE(sw_wide_set_target(700), nullptr) << "after the free there are slots again";
}

// The surface size depends on width and scale, so a change of either makes the old memory
// unusable. The margin merely moves where drawing lands, and the contents can stay.
TEST_F(Wide, MarginChangesKeepSurfacesWidthAndScaleChangesFreeThem)
{
    gr_wide_clear(kBase, 0, 512, rgb15(3, 3, 3));
    std::vector<uint32_t> out(kWidth, 0);
    gr_wide_configure(kWidth, kMargin + 10);
    EXPECT_EQ(sw::g_state.wide_off, kMargin + 10);
    // The pitch is in bytes, four per output pixel, and the result is the number of pixels
    // written: one row of 400.
    ASSERT_EQ(gr_render_wide_display(out.data(), kWidth * 4, kBase, 0, 1), kWidth);
    EXPECT_EQ(out[17], sw_argb_from_15(rgb15(3, 3, 3))) << "same width: contents kept";

    gr_wide_configure(kWidth + 20, kMargin);
    EXPECT_EQ(gr_render_wide_display(out.data(), kWidth * 4, kBase, 0, 1), 0) << "new width: surfaces freed";

    // The width change has freed the surfaces, so a target is set again. Otherwise wide_cur would
    // already be null and the scale change would have nothing to show.
    gr_wide_set_target(kBase);
    ASSERT_NE(sw::g_state.wide_cur, nullptr);
    gr_set_scale(2);
    EXPECT_EQ(sw::g_state.wide_cur, nullptr) << "a scale change frees the surfaces and the target";
    EXPECT_EQ(gr_render_wide_display(out.data(), kWidth * 4, kBase, 0, 1), 0);
    EXPECT_EQ(sw::g_state.wide_w, kWidth + 20) << "the width itself stays configured";
}

TEST_F(Wide, ClearsFillWholeRowsOrTheMargins)
{
    gr_set_scale(2);
    gr_wide_set_target(kBase);
    // Rows 500 to 539 run past the surface's 512 rows and are cut there. At scale 2 the filled
    // part is rows 1000 to 1023, the last row being 2 * 512 - 1.
    gr_wide_clear(kBase, 500, 40, rgb15(1, 0, 0));
    EXPECT_EQ(wpx(0, 999), 0);
    EXPECT_EQ(wpx(0, 1000), rgb15(1, 0, 0));
    EXPECT_EQ(wpx(2 * kWidth - 1, 1023), rgb15(1, 0, 0));

    struct Case {
        const char* name;
        // The sides value is a bit mask: 1 is the left margin, 2 the right, 3 both. At scale 2 a
        // margin of 40 is 80 pixels wide, so the left one is columns 0 to 79 and the right one
        // starts at 2 * (400 - 40) = 720.
        int margin, sides;
        Runs row_10;
    } cases[] = {
        {"left margin", kMargin, 1, {{0, 79}}},
        {"right margin", kMargin, 2, {{720, 799}}},
        {"both", kMargin, 3, {{0, 79}, {720, 799}}},
        {"no margin changes nothing", 0, 3, {}},
        {"margins covering the surface change nothing", kWidth / 2, 3, {}},
    };
    for (const Case& c : cases) {
        // Configuring with an unchanged width keeps the contents, so without this clear the
        // margins filled for one case would show up in the next.
        gr_wide_clear(kBase, 0, 512, 0);
        gr_wide_configure(kWidth, c.margin);
        // Two rows from row 5 become surface rows 10 to 13 at scale 2. Rows 9 and 14 checked below
        // are the direct neighbours of that range.
        gr_wide_clear_margins(kBase, 5, 2, rgb15(0, 9, 0), c.sides);
        EXPECT_EQ(runs(10), c.row_10) << c.name;
        EXPECT_TRUE(runs(9).empty()) << c.name << ": rows above the range are left alone";
        EXPECT_TRUE(runs(14).empty()) << c.name << ": rows below too";
    }
}

TEST_F(Wide, PresentationRepeatsEdgeRowsAndDumpsNeedTheWholeCapacity)
{
    gr_wide_set_target(kBase);
    // Row y gets red level y + 1, so a pixel tells which row it came from and none of the four is
    // black.
    for (int y = 0; y < 4; ++y)
        gr_wide_clear(kBase, y, 1, rgb15(y + 1, 0, 0));
    std::vector<uint32_t> out(size_t(kWidth) * 4, 0);
    // Output rows 0 to 3 ask for surface rows -2, -1, 0 and 1. The negative ones are clamped to
    // row 0, which gives the sources 0, 0, 0, 1, and the repeated rows count in the result.
    EXPECT_EQ(gr_render_wide_display(out.data(), kWidth * 4, kBase, -2, 4), kWidth * 4);
    const int expected_rows[4] = {0, 0, 0, 1};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(out[size_t(k) * kWidth + 123], sw_argb_from_15(rgb15(expected_rows[k] + 1, 0, 0))) << "output row " << k;
    EXPECT_EQ(gr_render_wide_display(out.data(), kWidth * 4, 999, 0, 4), 0) << "a base without a surface";

    // A pitch narrower than the surface row cuts the row, never the next one's memory.
    std::vector<uint32_t> narrow(2 * 100 + 1, 0xCAFEF00D);
    // A pitch of 400 bytes holds 100 pixels, so two rows write 200 of the 201 entries. The last
    // entry is a guard that must keep its value.
    EXPECT_EQ(gr_render_wide_display(narrow.data(), 400, kBase, 0, 2), 200);
    EXPECT_EQ(narrow[200], 0xCAFEF00D);

    const int total = kWidth * 512;
    std::vector<uint32_t> dump(total, 0);
    int32_t w = -1, h = -1;
    // The dump needs room for 400 * 512 = 204800 pixels. One entry less returns 0 instead of a
    // partial picture, so a caller must check the result before it uses w and h.
    EXPECT_EQ(gr_wide_dump_full(dump.data(), total - 1, &w, &h, kBase), 0);
    EXPECT_EQ(w, -1) << "a short capacity leaves the size untouched";
    EXPECT_EQ(h, -1);
    EXPECT_EQ(gr_wide_dump_full(dump.data(), total, &w, &h, kBase), total);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, 512);
    EXPECT_EQ(dump[size_t(3) * kWidth], sw_argb_from_15(rgb15(4, 0, 0)));
    EXPECT_EQ(gr_wide_dump_full(dump.data(), total, nullptr, nullptr, 12), 0);
}

// Each primitive is drawn twice, into VRAM clipped to the drawing area and into the surface, where
// the area limits the rows but not the columns.
TEST_F(Wide, PrimitivesReachTheMarginsButKeepTheDrawingAreaRows)
{
    gr_wide_set_target(kBase);
    // The marks are cleared after tracking is switched on, so that what the fixture wrote earlier
    // cannot be mistaken for a mark left by the rectangle.
    gpu_vram_dirty_set_tracking(1);
    gpu_vram_dirty_clear();
    // Left of the display buffer: outside the drawing area in VRAM, in the left margin here.
    gr_draw_flat_rect(300, 10, 20, 2, rgb15(31, 0, 0));
    EXPECT_EQ(runs(10), (Runs{{20, 39}}));
    EXPECT_EQ(gpu_vram_dirty_any(), 0) << "nothing reached VRAM, so nothing is marked";
    gr_draw_flat_rect(300, 250, 20, 2, rgb15(31, 0, 0));
    EXPECT_TRUE(runs(250).empty()) << "rows outside the drawing area are clipped";

    gr_draw_flat_triangle(310, 20, 340, 20, 310, 50, rgb15(0, 31, 0));
    // The triangle's right edge is exclusive: x 310 to 340 covers 310 to 339, which is columns 30
    // to 59. VRAM gets the same row starting at 320, where the drawing area begins.
    EXPECT_EQ(runs(20), (Runs{{30, 59}}));
    EXPECT_EQ(px(320, 20), rgb15(0, 31, 0));
    EXPECT_EQ(px(319, 20), 0);

    gr_draw_line(316, 60, 325, 60, rgb15(0, 0, 31));
    // Lines include both end points, unlike the triangle above, so x 316 to 325 gives ten columns,
    // 36 to 45.
    EXPECT_EQ(runs(60), (Runs{{36, 45}}));

    // The texture page bits select x 8 * 64 = 512, y 256 and 15-bit direct colour. With v = 44 the
    // texel is read from row 256 + 44 = 300.
    px(512, 300) = rgb15(9, 9, 9);
    gr_draw_textured_rect(318, 70, 1, 1, 0, 44, 0, 0, 0x100 | 0x10 | 8);
    EXPECT_EQ(wpx(38, 70), rgb15(9, 9, 9)) << "textures still come from VRAM";

    // Covering the display's whole width: drawn across the entire surface.
    gr_draw_flat_rect(kBase - 2, 100, kDisplay + 4, 1, rgb15(5, 5, 5));
    // The rectangle spans x 318 to 641 and so covers the display's 320 to 639 on both sides. That
    // makes it a full-screen fill, which is widened to columns 0 to 399. The next one has the same
    // width but starts at 321, so it stays at 321 - 280 = 41 to 364.
    EXPECT_EQ(runs(100), (Runs{{0, kWidth - 1}}));
    gr_draw_flat_rect(kBase + 1, 101, kDisplay + 4, 1, rgb15(5, 5, 5));
    EXPECT_EQ(runs(101), (Runs{{41, 364}})) << "starting inside the buffer it is not widened";
}

TEST_F(Wide, BackdropsAreStretchedAboutTheDisplayCentre)
{
    gr_wide_set_target(kBase);
    // Left half of the display [320, 480): centre 480, factor 400 / 320 = 1.25, so the
    // left edge goes to 480 - 200 = 280, surface column 40 - 320 + 280 = 0.
    struct Case {
        const char* name;
        // A percentage of 0 means the ratio of wide to display width, 1.25. At 110 the half width
        // 160 becomes 176, so the left edge moves to 480 - 176 = 304, column 24. The right edge
        // lies on the centre and does not move, hence 199 in all rows.
        int on, pct, answer;
        Runs row;
        int asked;
    } cases[] = {
        {"not a backdrop", 1, 0, 0, {{40, 199}}, 1},
        {"backdrop at wide / display", 1, 0, 1, {{0, 199}}, 1},
        {"textured edge counts as backdrop", 1, 0, 2, {{0, 199}}, 1},
        {"backdrop at 110 %", 1, 110, 1, {{24, 199}}, 1},
        {"stretching off: the engine is not asked", 0, 0, 1, {{40, 199}}, 0},
    };
    for (const Case& c : cases) {
        gr_wide_clear(kBase, 0, 512, 0);
        g_ws_bd_stretch_on = c.on;
        g_ws_bd_stretch_pct = c.pct;
        render_doubles::backdrop_answer = c.answer;
        render_doubles::backdrop_calls = 0;
        gr_draw_flat_rect(kBase, 10, kDisplay / 2, 1, rgb15(31, 31, 0));
        EXPECT_EQ(runs(10), c.row) << c.name << " (rectangle)";
        // Checked before the triangle is drawn, because the triangle may ask the engine as well
        // and would change the count.
        EXPECT_EQ(render_doubles::backdrop_calls, c.asked) << c.name;

        // The top edge is as long as the rectangle, so row 20 must show the same run. Lower rows
        // are shorter and would not compare.
        gr_draw_flat_triangle(kBase, 20, kBase + kDisplay / 2, 20, kBase, 60, rgb15(31, 31, 0));
        EXPECT_EQ(runs(20), c.row) << c.name << " (triangle)";
    }

    // A backdrop triangle on precise vertices is not stretched.
    g_ws_bd_stretch_on = 1;
    // The loop's last case left stretching off. The switch, percentage and answer are all set
    // again so that the precise vertices are the one remaining reason for the missing stretch.
    g_ws_bd_stretch_pct = 0;
    render_doubles::backdrop_answer = 1;
    gr_wide_clear(kBase, 0, 512, 0);
    gr_set_precise_triangle(1, kBase << 16, 20 << 16, (kBase + kDisplay / 2) << 16, 20 << 16, kBase << 16, 60 << 16);
    gr_draw_flat_triangle(kBase, 20, kBase + kDisplay / 2, 20, kBase, 60, rgb15(31, 31, 0));
    EXPECT_EQ(runs(20), (Runs{{40, 199}}));
}

TEST_F(Wide, StretchedTexturedRectanglesAreMappedOverTheWiderSpan)
{
    // Each texel carries its own u in the low bits. The 0x4000 keeps texel 0 from being black,
    // which runs() would take for undrawn.
    for (int u = 0; u < 160; ++u)
        px(512 + u, 0) = uint16_t(0x4000 | u);
    gr_wide_set_target(kBase);
    render_doubles::backdrop_answer = 1;
    gr_draw_textured_rect(kBase, 10, kDisplay / 2, 1, 0, 0, 0, 0, 0x100 | 8);
    EXPECT_EQ(runs(10), (Runs{{0, 199}}));
    struct Probe {
        // 160 texels are spread over 200 columns, so u is column * 160 / 200 rounded down: column
        // 125 gives 100, and 199 gives 159.2, thus 159.
        int column, u;
    } probes[] = {{0, 0}, {100, 80}, {199, 159}, {125, 100}};
    for (const Probe& p : probes)
        EXPECT_EQ(wpx(p.column, 10), 0x4000 | p.u) << "surface column " << p.column;
    EXPECT_EQ(px(kBase + 100, 10), 0x4000 | 100) << "VRAM keeps the unstretched sprite";
}

TEST_F(Wide, TilesLandAtTheirColumnAndStayInsideTheBand)
{
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 16; ++u)
            px(512 + u, v) = rgb15(16, 16, 16);
    gr_wide_set_target(kBase);
    // The 16 by 16 tile starts at column 330 - 320 + 40 = 50. Its rows 232 to 247 are cut after
    // row 239. The colour 0x40 is half of the neutral 0x80, so texel level 16 becomes 8.
    sw_wide_emit_tile(0, kBase + 10, 232, 0, 0, 0, 0, 0x100 | 8, 0x404040, 0, 0, 0);
    EXPECT_EQ(runs(232), (Runs{{50, 65}}));
    EXPECT_EQ(wpx(50, 232), rgb15(8, 8, 8)) << "modulated by the tile's colour";
    EXPECT_EQ(runs(239), (Runs{{50, 65}}));
    EXPECT_TRUE(runs(240).empty()) << "the band ends at row 240";
    EXPECT_EQ(sw::g_state.mod_r, 8) << "the tile's modulation stays set";
    EXPECT_EQ(px(kBase + 10, 232), 0) << "tiles go to the surface only";

    sw_wide_disable_target();
    // This tile's colour differs from the first one's, so an unchanged mod_r shows that the call
    // returned before it set the modulation.
    sw_wide_emit_tile(0, kBase, 0, 0, 0, 0, 0, 0x100 | 8, 0x808080, 1, 2, 1);
    EXPECT_EQ(sw::g_state.mod_r, 8) << "without a surface nothing changes";
}

TEST_F(Wide, HighResolutionWidePassUsesTheScaledGeometry)
{
    // Precise vertices: x = S * (M - B) + S * p rounded half away from zero; with the
    // buffer at base 0, p = -0.625 gives 2 * 40 - 1 = 79 (-1.25 rounds to -1).
    gr_set_scale(2);
    // The drawing area still starts at x 320, yet the triangle at x 0 to 8 is expected on the
    // surface: its columns do not clip the wide pass.
    gr_wide_set_target(0);
    const int32_t p = -0xA000;
    gr_set_precise_triangle(1, p, 20 << 16, 8 << 16, 20 << 16, p, 28 << 16);
    gr_draw_flat_triangle(0, 20, 8, 20, 0, 28, rgb15(31, 0, 0));
    // The right edge is 2 * (40 + 8) = 96, exclusive, so the run ends at 95. Native row 20 starts
    // at surface row 40.
    EXPECT_EQ(runs(40), (Runs{{79, 95}}));
    // p = -0.75: -1.5 rounds away from zero to -2, column 78.
    gr_set_precise_triangle(1, -0xC000, 30 << 16, 8 << 16, 30 << 16, -0xC000, 38 << 16);
    gr_draw_flat_triangle(0, 30, 8, 30, 0, 38, rgb15(31, 0, 0));
    EXPECT_EQ(runs(60), (Runs{{78, 95}}));

    // This base has its own surface, so row 60 drawn for base 0 above cannot show in the checks of
    // row 60 below.
    gr_wide_set_target(kBase);
    gr_draw_flat_rect(300, 10, 20, 1, rgb15(31, 0, 0));
    EXPECT_EQ(runs(20), (Runs{{40, 79}}));
    EXPECT_EQ(runs(21), (Runs{{40, 79}}));
    EXPECT_TRUE(runs(22).empty());
    // A line of a single point fills a whole 2 by 2 block: column 2 * (330 - 320 + 40) = 100 and
    // the next, in rows 60 and 61.
    gr_draw_line(330, 30, 330, 30, rgb15(31, 0, 0));
    EXPECT_EQ(runs(60), (Runs{{100, 101}}));
    EXPECT_EQ(runs(61), (Runs{{100, 101}}));
}

} // namespace
