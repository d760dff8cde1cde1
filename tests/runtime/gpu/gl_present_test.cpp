// OpenGL presentation, read back from the window's back buffer (SDL's offscreen driver
// keeps it after the swap): fitting and letterboxing, frames composed in memory, scanlines,
// the bezel, the hold frame, the present cache and its probe, the wide and blank presents,
// the overlays placed over each frame, screenshots, and the present ring.
#include "tests/runtime/gpu/gl_fixture.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdio>

#include "runtime/gpu/gl_render_services.h"
#include "runtime/gpu/gpu_gl_api.h"
#include "runtime/gpu/gpu_gl_internal.h"
#include "tests/support/test_support.h"

namespace {

// A 15-bit colour as the presented window shows it after a fill (0x00RRGGBB).
uint32_t shown(uint16_t c)
{
    // Rounds to nearest, so bgr15(31, 12, 3) is expected as 255, 99 and 25, which is 0xFF6319.
    auto ch = [](int v) { return uint32_t((v * 255 + 15) / 31); };
    // Red is in the low five bits of the 15-bit colour but in the high byte of the window's word,
    // so the channels change ends here.
    return ch(c & 31) << 16 | ch((c >> 5) & 31) << 8 | ch((c >> 10) & 31);
}

constexpr uint32_t kBlack = 0;

// Each test presents something and then looks at the back buffer, the swap count or the newest
// present record. Where pixels are compared, the window size is chosen so that the expected edges
// fall on whole pixels or round in a known way.
class GlPresent : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        gl_renderer_set_display_aspect(4, 3);
        gl_renderer_set_scanlines(0, 0.5f);
        gl_renderer_set_fmv_filter(0);
        // With blending off, one present makes at most one swap, which the counts in these tests
        // rely on.
        gl_renderer_set_interpolation(0, 60, 0, 60, 0);
    }
    void TearDown() override
    {
        gl_renderer_set_display_aspect(4, 3);
        gl_renderer_set_scanlines(0, 0.5f);
        GlTest::TearDown();
    }

    uint32_t px_at(const std::vector<uint32_t>& win, int x, int y) const
    {
        // Row 0 is the top of the window. Nothing checks the range here, so callers test for a
        // margin before they ask for the pixel just outside a picture.
        return win[size_t(y) * size_t(window_w) + size_t(x)];
    }
    // The display area 0..319 x 0..239 filled with one colour, and presented.
    void present_display(uint16_t c, int force_4_3 = 0)
    {
        // The fill also marks the area as drawn, so the present after it is not skipped as
        // unchanged.
        gr_fill_rect(0, 0, 320, 240, c);
        gl_renderer_present_vram(0, 0, 320, 240, 0, force_4_3);
    }
    GlPresRecord last_record()
    {
        // At least one present must have been recorded, since with a total of 0 the index would
        // wrap to the largest 64-bit value and the lookup would fail.
        GlPresRecord r{};
        EXPECT_EQ(gl_renderer_pres_get(gl_renderer_pres_total() - 1, &r), 1);
        return r;
    }
    uint64_t swaps()
    {
        uint64_t swapped = 0;
        // Taking the count also restarts it. Tests call this once and ignore the answer to drop
        // earlier swaps, and the next call then covers just what came between.
        gl_renderer_present_probe_take(nullptr, &swapped, nullptr, nullptr);
        return swapped;
    }
};

// The picture takes the largest size of its aspect that fits and is centred. On 1920 x 1080, 4:3
// is 1080 * 4 / 3 = 1440 wide, which leaves 240 columns on each side; on 1000 x 1000 it is 750
// high with 125 rows above and below. The forced flag overrules a 16:9 setting.
TEST_F(GlPresent, ThePictureIsFittedByItsAspectAndTheRestIsBlack)
{
    struct Case {
        int dw, dh, num, den, force_4_3;
        int x, y, w, h;  // the picture, y from the top
    } cases[] = {
        {1920, 1080, 4, 3, 0, 240, 0, 1440, 1080},
        {1920, 1080, 16, 9, 0, 0, 0, 1920, 1080},
        {1920, 1080, 16, 9, 1, 240, 0, 1440, 1080},
        {1000, 1000, 4, 3, 0, 0, 125, 1000, 750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dw << "x" << c.dh << " " << c.num << ":" << c.den << " f" << c.force_4_3);
        ASSERT_TRUE(start_on(c.dw, c.dh));
        gl_renderer_set_display_aspect(c.num, c.den);
        const uint16_t colour = bgr15(31, 12, 3);
        present_display(colour, c.force_4_3);
        const std::vector<uint32_t> win = read_window();
        // Opposite corners are enough to pin the size of a picture of one colour; the pixels just
        // outside them must be black.
        EXPECT_EQ(px_at(win, c.x, c.y), shown(colour));
        EXPECT_EQ(px_at(win, c.x + c.w - 1, c.y + c.h - 1), shown(colour));
        // A picture that touches the edge has no pixel beside it, and the index would leave the
        // buffer.
        if (c.x > 0) {
            EXPECT_EQ(px_at(win, c.x - 1, c.y), kBlack);
            EXPECT_EQ(px_at(win, c.x + c.w, c.y + c.h - 1), kBlack);
        }
        if (c.y > 0) {
            EXPECT_EQ(px_at(win, c.x, c.y - 1), kBlack);
            EXPECT_EQ(px_at(win, c.x, c.y + c.h), kBlack);
        }
        const GlPresRecord r = last_record();
        EXPECT_EQ(r.path, GL_PRES_VRAM);
        EXPECT_EQ(r.src_w, 320);
        EXPECT_EQ(r.src_h, 240);
        EXPECT_EQ(r.dst_x, c.x);
        // The record counts rows from the bottom as OpenGL does, while the table counts from the
        // top, so the row is turned round here.
        EXPECT_EQ(r.dst_y, c.dh - c.y - c.h);
        EXPECT_EQ(r.dst_w, c.w);
        EXPECT_EQ(r.dst_h, c.h);
    }
    // A ratio with a zero term is not stored; 4:3 stands, which is also what the last case had
    // set.
    gl_renderer_set_display_aspect(0, 9);
    EXPECT_EQ(gl::g_state.aspect_num, 4);
    EXPECT_EQ(gl::g_state.aspect_den, 3);
}

// Heights are taken as parts of 240 lines: 176 lines on 1080 rows give 1080 * 176 / 240 = 792,
// with 144 rows above. For 191 lines, 859.5 is cut to 859, and the odd row left over goes to the
// top: 110 below and 111 above.
TEST_F(GlPresent, FramesComposedInMemoryShorterThanAFrameKeepTheirProportion)
{
    ASSERT_TRUE(start_on(1440, 1080));
    struct Case {
        int w, h;
        int top, rows;
    } cases[] = {{320, 176, 144, 792}, {320, 240, 0, 1080}, {320, 191, 111, 859}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        std::vector<uint32_t> frame(size_t(c.w) * c.h, 0xFF4080C0u);
        // A single red pixel in the first row shows up at the top left of the picture; a frame
        // drawn upside down would put it at the bottom.
        frame[0] = 0xFFFF0000u;  // the first row is the top
        gl_renderer_present(frame.data(), c.w, c.h, 0, 0, 0);
        const std::vector<uint32_t> win = read_window();
        EXPECT_EQ(px_at(win, 0, c.top), 0xFF0000u);
        EXPECT_EQ(px_at(win, 720, c.top + c.rows / 2), 0x4080C0u);
        EXPECT_EQ(px_at(win, 720, c.top + c.rows - 1), 0x4080C0u);
        if (c.top > 0) {
            EXPECT_EQ(px_at(win, 720, c.top - 1), kBlack);
            EXPECT_EQ(px_at(win, 720, c.top + c.rows), kBlack);
        }
        const GlPresRecord r = last_record();
        EXPECT_EQ(r.path, GL_PRES_CPU);
        EXPECT_EQ(r.dst_h, c.rows);
        EXPECT_EQ(r.src_w, c.w);
    }
}

// A hard edge is scaled by a factor that is not whole, and the grey pixels along one row are
// counted. Nearest sampling gives none, and smoother filters spread the edge over more pixels.
TEST_F(GlPresent, FilterSettingsApplyOnlyWhenSmoothingIsAsked)
{
    ASSERT_TRUE(start_on(1100, 825));  // 3.4375 window pixels per frame pixel
    // Black up to column 99, white from 100: the greys at the scaled edge tell the filter.
    std::vector<uint32_t> frame(320 * 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            frame[size_t(y) * 320 + x] = x < 100 ? 0xFF000000u : 0xFFFFFFFFu;
    auto edge_greys = [&](int smooth) {
        gl_renderer_present(frame.data(), 320, 240, smooth, 0, 0);
        const std::vector<uint32_t> win = read_window();
        int greys = 0;
        // The edge lies at 100 * 3.4375 = 343.75, inside the 40 columns scanned.
        for (int x = 320; x < 360; ++x) {
            const uint32_t v = px_at(win, x, 412) & 0xFF;
            // Neither black nor white means that the filter mixed the two sides.
            greys += v != 0 && v != 0xFF;
        }
        return greys;
    };
    // Bilinear is measured first because its count is the upper limit for the sharp variant and
    // the reference for the refused values.
    gl_renderer_set_fmv_filter(1);
    const int bilinear = edge_greys(1);
    EXPECT_GE(bilinear, 3);
    struct Case {
        int filter, smooth, min_greys, max_greys;
    } cases[] = {
        {0, 1, 0, 0},             // nearest
        {2, 1, 1, bilinear - 1},  // sharp bilinear: a narrower blend than bilinear
        {3, 1, 1, 40},            // bicubic
        {3, 0, 0, 0},             // no smoothing asked: nearest whatever the filter
        {1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        gl_renderer_set_fmv_filter(c.filter);
        const int greys = edge_greys(c.smooth);
        EXPECT_GE(greys, c.min_greys) << "filter " << c.filter << " smooth " << c.smooth;
        EXPECT_LE(greys, c.max_greys) << "filter " << c.filter << " smooth " << c.smooth;
    }
    gl_renderer_set_fmv_filter(1);
    // Both numbers outside 0 to 3 must leave filter 1 in force, so the grey count has to match the
    // reference exactly.
    gl_renderer_set_fmv_filter(4);  // not a filter: unchanged
    EXPECT_EQ(edge_greys(1), bilinear);
    gl_renderer_set_fmv_filter(-1);
    EXPECT_EQ(edge_greys(1), bilinear);
}

// At one window row per line there is no room for a dark gap, so 240 rows stay pure white even
// with the effect on. At 480 rows the darkest value must come near 255 * 0.5 = 127, while the
// brightest stays almost white.
TEST_F(GlPresent, ScanlinesDarkenOnlyPicturesScaledPastOnePixelPerLine)
{
    const uint16_t white = bgr15(31, 31, 31);
    struct Case {
        int dw, dh, on;
        bool darkened;
    } cases[] = {{320, 240, 1, false}, {640, 480, 1, true}, {640, 480, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dh << " on " << c.on);
        ASSERT_TRUE(start_on(c.dw, c.dh));
        gl_renderer_set_scanlines(c.on, 0.5f);
        present_display(white);
        const std::vector<uint32_t> win = read_window();
        // The range starts reversed, so the first row sets both ends.
        uint32_t lo = 255, hi = 0;
        for (int y = 0; y < c.dh; ++y) {
            const uint32_t v = px_at(win, c.dw / 2, y) & 0xFF;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (c.darkened) {
            EXPECT_LE(lo, 140u) << "full strength where the beam is weakest";
            EXPECT_GE(hi, 240u);
        } else {
            EXPECT_EQ(lo, 255u);
        }
    }
    // The strength is clamped to 0 to 1, and it is stored even when the effect is being switched
    // off, as the second call shows.
    gl_renderer_set_scanlines(1, 2.0f);
    float strength = 0;
    EXPECT_EQ(gl_renderer_get_scanlines(&strength), 1);
    EXPECT_EQ(strength, 1.0f);
    gl_renderer_set_scanlines(0, -1.0f);
    EXPECT_EQ(gl_renderer_get_scanlines(&strength), 0);
    EXPECT_EQ(strength, 0.0f);
}

// At 1920 x 1080 a 4:3 picture leaves 240 columns on each side, and those are where the artwork
// has to show, while the picture itself must stay uncovered.
TEST_F(GlPresent, TheBezelFillsWhatThePictureLeavesUncovered)
{
    ASSERT_TRUE(start_on(1920, 1080));
    // Top row red, bottom row blue.
    const uint8_t bezel[2 * 2 * 4] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    EXPECT_EQ(gl_renderer_set_bezel(bezel, 2, 2), 1);
    EXPECT_EQ(gl_renderer_has_bezel(), 1);
    const uint16_t green = bgr15(0, 31, 0);
    present_display(green);
    std::vector<uint32_t> win = read_window();
    // Column 10 lies in the left bar and column 1910 in the right one, so the two checks cover
    // both bars as well as both artwork rows.
    EXPECT_EQ(px_at(win, 10, 0), 0xFF0000u) << "the first artwork row at the top";
    EXPECT_EQ(px_at(win, 1910, 1079), 0x0000FFu);
    EXPECT_EQ(px_at(win, 960, 540), shown(green)) << "the picture over the bezel";
    EXPECT_EQ(gl_renderer_set_bezel(nullptr, 2, 2), 1) << "removed";
    EXPECT_EQ(gl_renderer_has_bezel(), 0);
    // The bars must go back to black in a newly drawn frame, so the picture is made dirty before
    // it is presented again.
    gr_draw_flat_rect(0, 0, 1, 1, green);
    present_display(green);
    win = read_window();
    EXPECT_EQ(px_at(win, 10, 0), kBlack);
    // Artwork needs a context to be stored in. Without one the call reports 0, and the bezel state
    // reads as none.
    stop();
    EXPECT_EQ(gl_renderer_set_bezel(bezel, 2, 2), 0) << "no context";
    EXPECT_EQ(gl_renderer_has_bezel(), 0);
    ASSERT_TRUE(start(1));
}

// The held picture is taken before the overlays go on top, so showing it again gives the bare
// frame, whatever has been drawn to VRAM since.
TEST_F(GlPresent, TheHoldFrameShowsTheLastPictureWithoutItsOverlays)
{
    ASSERT_TRUE(start_on(640, 480));
    EXPECT_EQ(gl_renderer_present_hold_last(), 0) << "nothing held yet";
    const uint16_t a = bgr15(20, 0, 0);
    // In a 480-row window the text starts at (8, 8), the pixel that is compared before and after
    // the hold present.
    gl_doubles::osd_text.set(40, 10, 0xFF00FF00u);
    present_display(a);
    EXPECT_EQ(px_at(read_window(), 8, 8), 0x00FF00u) << "the overlay was drawn over the frame";
    gl_doubles::osd_text = {};
    // If the hold present read VRAM again instead of its own copy, this blue would appear in place
    // of the red.
    gr_fill_rect(0, 0, 320, 240, bgr15(0, 0, 20));  // drawn, not presented
    const uint64_t records = gl_renderer_pres_total();
    EXPECT_EQ(gl_renderer_present_hold_last(), 1);
    const std::vector<uint32_t> win = read_window();
    EXPECT_EQ(px_at(win, 8, 8), shown(a));
    EXPECT_EQ(px_at(win, 320, 240), shown(a));
    EXPECT_EQ(gl_renderer_pres_total(), records) << "the hold present keeps no record";
    // Once invalidated there is nothing left to show, and the call says so with 0 instead of
    // presenting something old.
    gl_renderer_invalidate_present();
    EXPECT_EQ(gl_renderer_present_hold_last(), 0) << "forgotten on invalidation";
}

// Where the table's screenshot goes (its steps are plain functions).
std::string s_shot_path;

// A present is skipped when the same rectangle is asked for again and nothing was drawn inside it,
// unless something else demands a swap. The steps build on one another: each starts from the
// picture, the rectangle and the flags that the one before left.
TEST_F(GlPresent, UnchangedPicturesAreSkippedUntilSomethingAsksForAPresent)
{
    test_support::TempDir dir;
    s_shot_path = (dir / "still.png").string();
    gl_renderer_invalidate_present();
    gr_fill_rect(0, 0, 320, 240, bgr15(1, 2, 3));
    swaps();
    int forced = -1;
    // Invalidation sets eight forced presents. They are used up by the loop below, so the table
    // starts with the cache in effect.
    gl_renderer_present_probe_take(nullptr, nullptr, nullptr, &forced);
    EXPECT_EQ(forced, 8);
    for (int i = 0; i < 8; ++i)
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(swaps(), 8u) << "presents forced after invalidation swap even when nothing changed";

    struct Step {
        const char* what;
        void (*before)();
        int x, w;
        // Whether the step must swap; a step that does not is expected to count as skipped
        // instead.
        bool swaps;
    } steps[] = {
        {"nothing changed", [] {}, 0, 320, false},
        {"drawn inside", [] { gr_draw_flat_rect(100, 100, 2, 2, bgr15(9, 9, 9)); }, 0, 320, true},
        {"drawn outside", [] { gr_draw_flat_rect(500, 100, 2, 2, bgr15(9, 9, 9)); }, 0, 320, false},
        {"an overlay wants a present", [] { gl_doubles::osd_needs_present = 1; }, 0, 320, true},
        {"vsync owns the cadence", [] { gl_doubles::osd_needs_present = 0; gl_doubles::vsync_owns_cadence = 1; }, 0, 320, true},
        {"a screenshot waits", [] { gl_doubles::vsync_owns_cadence = 0; gl_doubles::shot_path = s_shot_path; }, 0, 320, true},
        {"after the screenshot", [] {}, 0, 320, false},
        {"another rectangle", [] {}, 8, 320, true},
        {"the same again", [] {}, 8, 320, false},
        {"an empty rectangle", [] { gr_draw_flat_rect(600, 100, 2, 2, 0); }, 600, 0, true},
        {"the empty one again", [] {}, 600, 0, false},
    };
    for (const Step& s : steps) {
        // The flags set here stay on until a later step clears them. The screenshot path is not
        // cleared by a step, so the skip that follows shows that the request was used up.
        s.before();
        const uint64_t records = gl_renderer_pres_total();
        const int snapshots = gl_doubles::gate_snapshots;
        gl_renderer_present_vram(s.x, 0, s.w, 240, 0, 0);
        uint64_t skipped = 0, swapped = 0;
        // Taking both counts after each present means they describe this step alone.
        gl_renderer_present_probe_take(&skipped, &swapped, nullptr, nullptr);
        EXPECT_EQ(swapped, s.swaps ? 1u : 0u) << s.what;
        EXPECT_EQ(skipped, s.swaps ? 0u : 1u) << s.what;
        // A skipped present leaves no record in the ring, so the ring lists swaps and not
        // requests.
        EXPECT_EQ(gl_renderer_pres_total(), records + (s.swaps ? 1 : 0)) << s.what;
        EXPECT_EQ(gl_doubles::gate_snapshots, snapshots + 1) << s.what << ": the per-present hook runs either way";
    }
    EXPECT_EQ(gl_doubles::shot_results, std::vector<int>{1}) << "the screenshot of the unchanged picture was taken";
    EXPECT_TRUE(std::filesystem::exists(s_shot_path));
    // An empty rectangle never clears tile bits: what was drawn at x 600 is still owed.
    EXPECT_EQ(gl_renderer_present_rect_dirty(600, 100, 2, 2), 1);
    gl_renderer_present_vram(600, 0, 16, 240, 0, 0);
    // A present that really covers the tile settles it.
    EXPECT_EQ(gl_renderer_present_rect_dirty(600, 100, 2, 2), 0);

    gl_renderer_invalidate_present();
    swaps();
    // A different rectangle is used this time, and the count is still eight; the ninth present is
    // back under the cache and is skipped.
    for (int i = 0; i < 8; ++i)
        gl_renderer_present_vram(8, 0, 320, 240, 0, 0);
    EXPECT_EQ(swaps(), 8u);
    gl_renderer_present_vram(8, 0, 320, 240, 0, 0);
    EXPECT_EQ(swaps(), 0u);
}

// The wide target is the 320-column display with 64 more columns on each side, 448 in total. At
// four window pixels per column the left margin is at 0 to 255, the display at 256 to 1535 and the
// right margin at 1536 to 1791.
TEST_F(GlPresent, TheWidePresentShowsTheWholeWideTargetByTheDisplayAspect)
{
    ASSERT_TRUE(start_on(1792, 960));  // 448 x 240 scaled by 4
    gl_renderer_set_display_aspect(448, 240);
    EXPECT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 0), 0) << "native-wide off";
    // Before this call there is no wide target and the present returns 0, as it does afterwards
    // for a base that none was made for.
    gr_wide_configure(448, 64);
    gr_wide_set_target(0);
    gr_wide_clear(0, 0, 512, 0);
    EXPECT_EQ(gl_renderer_present_wide_fbo(320, 0, 240, 0), 0) << "no target for that base";
    // Drawing coordinates start at the display's left edge, so -64 is the first column of the wide
    // target; 16 columns cover window pixels 0 to 63.
    gr_draw_flat_rect(-64, 0, 16, 240, bgr15(31, 0, 0));  // the left margin's first columns
    gr_fill_rect(0, 0, 320, 240, bgr15(0, 31, 0));       // the display: copied to the centre
    gl::g_state.force_present_remaining = 0;  // the presents forced after start are not looked at here
    swaps();
    EXPECT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 1), 1);
    EXPECT_EQ(swaps(), 1u);
    std::vector<uint32_t> win = read_window();
    // A drawn primitive shows 31 as 31 * 8 = 248 (0xF8), while a fill shows it as 255, so shown()
    // fits the fill in the next check but not this one.
    EXPECT_EQ(px_at(win, 2, 500), 0xF80000u);
    EXPECT_EQ(px_at(win, 64 * 4 + 2, 500), shown(bgr15(0, 31, 0)));
    EXPECT_EQ(px_at(win, 1790, 500), kBlack) << "the right margin holds nothing yet";
    // The source size is the whole wide target, and the window is filled because the display
    // aspect was set to the same 448:240.
    const GlPresRecord r = last_record();
    EXPECT_EQ(r.path, GL_PRES_WIDE);
    EXPECT_EQ(r.src_w, 448);
    EXPECT_EQ(r.dst_w, 1792);

    EXPECT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 1), 1);
    EXPECT_EQ(swaps(), 0u) << "unchanged: skipped";
    // Any drawing in the rows counts, wherever in the row it lies.
    gr_draw_flat_rect(1000, 100, 1, 1, bgr15(1, 1, 1));
    EXPECT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 1), 1);
    EXPECT_EQ(swaps(), 1u);
    // The wide picture is never forced to 4:3.
    gl_renderer_set_display_aspect(4, 3);
    // One changed pixel keeps this present from being skipped, which would leave the record of the
    // one before as the newest.
    gr_draw_flat_rect(0, 0, 1, 1, 0);
    gl_renderer_present_wide_fbo(0, 0, 240, 0);
    // At 4:3 the picture is 960 * 4 / 3 = 1280 wide, so the wide source is squeezed to the display
    // aspect.
    EXPECT_EQ(last_record().dst_w, 1280);
}

// The record covers the full window, since a blank frame has no aspect to fit. The stage 3 mark at
// the end shows that it goes through a swap like other presents.
TEST_F(GlPresent, ABlankPresentIsOneBlackFrame)
{
    ASSERT_TRUE(start_on(320, 240));
    present_display(bgr15(31, 31, 31));
    gl_renderer_present_blank();
    const std::vector<uint32_t> win = read_window();
    EXPECT_EQ(px_at(win, 160, 120), kBlack);
    const GlPresRecord r = last_record();
    EXPECT_EQ(r.path, GL_PRES_BLANK);
    EXPECT_EQ(r.dst_w, 320);
    EXPECT_EQ(r.dst_h, 240);
    EXPECT_EQ(gl_doubles::latency_marks.back(), 3);
}

// ---------------------------------------------------------------------------------------
// Overlays

TEST_F(GlPresent, OverlaysArePlacedAndScaledByTheWindowHeight)
{
    ASSERT_TRUE(start_on(1920, 1080));
    gl_doubles::osd_text.set(100, 24, 0xFFFFFFFFu);
    gl_doubles::osd_volume.set(32, 240, 0xFF00FF00u);
    // The frame is black, so a lit pixel can come from an overlay alone.
    present_display(0);
    const std::vector<uint32_t> win = read_window();
    // k = 2, m = 16: the text at (16, 16), 200 x 48.
    EXPECT_EQ(px_at(win, 16, 16), 0xFFFFFFu);
    EXPECT_EQ(px_at(win, 215, 63), 0xFFFFFFu);
    EXPECT_EQ(px_at(win, 15, 16), kBlack);
    EXPECT_EQ(px_at(win, 216, 63), kBlack);
    EXPECT_EQ(px_at(win, 215, 64), kBlack);
    // The volume bar 64 x 480 at x 1840, y 300.
    EXPECT_EQ(px_at(win, 1840, 300), 0x00FF00u);
    EXPECT_EQ(px_at(win, 1903, 779), 0x00FF00u);
    EXPECT_EQ(px_at(win, 1839, 300), kBlack);
    EXPECT_EQ(px_at(win, 1904, 300), kBlack);
    EXPECT_EQ(px_at(win, 1840, 299), kBlack);
    EXPECT_EQ(px_at(win, 1840, 780), kBlack);
    // The overlay side is told that its content has been presented, so it can drop its request for
    // one.
    EXPECT_GE(gl_doubles::osd_present_done, 1);
}

// The scale k is a whole number that does not fall below 1, even at 479 rows, and the margin is 8
// * k.
TEST_F(GlPresent, OverlayScaleAndMarginStepWithTheWindowHeight)
{
    struct Case {
        int height, k;
    } cases[] = {{479, 1}, {720, 1}, {1080, 2}, {2160, 4}, {4320, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // With k = 8 the text ends at column 128, so 160 columns hold the largest case without
        // squeezing it.
        ASSERT_TRUE(start_on(160, c.height));
        gl_doubles::osd_text.set(8, 8, 0xFFFFFFFFu);
        present_display(0);
        const std::vector<uint32_t> win = read_window();
        // For 2160 rows k is 4: the margin is 32, and the 8-pixel text ends at 32 + 32 = 64, the
        // first pixel that must be black again.
        const int m = 8 * c.k, end = m + 8 * c.k;
        EXPECT_EQ(px_at(win, m, m), 0xFFFFFFu);
        EXPECT_EQ(px_at(win, end - 1, end - 1), 0xFFFFFFu);
        EXPECT_EQ(px_at(win, m - 1, m), kBlack);
        EXPECT_EQ(px_at(win, end, end - 1), kBlack);
    }
}

// The slide value scales the height and does not push the strip off the window. At 0.5 its 396
// rows become 198, starting at 882, and the colour change is in their middle at 981; a strip that
// was merely shifted would have it at the bottom edge.
TEST_F(GlPresent, TheRewindBrowserRisesFromTheBottomAndTheMenuCoversTheWindow)
{
    ASSERT_TRUE(start_on(1920, 1080));
    // Top half red, bottom half blue; h' = 1080 * 176 / 480 = 396.
    gl_doubles::rewind.set(640, 176, 0xFFFF0000u);
    // 88 rows of 640 pixels are the upper half, so the colour boundary marks the middle of the
    // strip at whatever height it is drawn.
    std::fill(gl_doubles::rewind.pixels.begin() + 640 * 88, gl_doubles::rewind.pixels.end(), 0xFF0000FFu);
    struct Case {
        float slide;
        int top;      // first row drawn
        int boundary; // first blue row
    } cases[] = {{0.0f, 1080, 1080}, {1.0f, 684, 882}, {0.5f, 882, 981}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slide);
        gl_doubles::rewind_slide = c.slide;
        gr_draw_flat_rect(0, 0, 1, 1, 0);
        present_display(0);
        const std::vector<uint32_t> win = read_window();
        // With a slide of 0 the strip has no rows, and row 1080 would be outside the window, so
        // that case looks at the last row instead.
        if (c.top < 1080) {
            EXPECT_EQ(px_at(win, 5, c.top - 1), kBlack);
            EXPECT_EQ(px_at(win, 5, c.top), 0xFF0000u) << "across the whole width";
            EXPECT_EQ(px_at(win, 1915, c.boundary - 1), 0xFF0000u);
            EXPECT_EQ(px_at(win, 1915, c.boundary), 0x0000FFu);
            EXPECT_EQ(px_at(win, 5, 1079), 0x0000FFu);
        } else {
            EXPECT_EQ(px_at(win, 5, 1079), kBlack) << "hidden";
        }
    }
    // The slide is still 0.5 here, so the bottom right corner would be blue if the browser were
    // drawn after the menu.
    gl_doubles::savestate_menu.set(640, 480, 0xFF808080u);
    present_display(0);
    const std::vector<uint32_t> win = read_window();
    EXPECT_EQ(px_at(win, 0, 0), 0x808080u);
    EXPECT_EQ(px_at(win, 1919, 1079), 0x808080u) << "over the rewind browser too";
}

// The bar keeps its left margin and gives up width instead: columns 16 to 63 remain.
TEST_F(GlPresent, AnOverlayPastTheWindowEdgeIsSqueezedIntoWhatRemains)
{
    ASSERT_TRUE(start_on(64, 1080));
    // k = 2: the bar would be 64 wide at x = W - 64 - 16 < 0; it goes to x = m = 16 and is
    // squeezed into the 48 columns left.
    gl_doubles::osd_volume.set(32, 240, 0xFF00FF00u);
    present_display(0);
    const std::vector<uint32_t> win = read_window();
    EXPECT_EQ(px_at(win, 15, 540), kBlack);
    EXPECT_EQ(px_at(win, 16, 540), 0x00FF00u);
    EXPECT_EQ(px_at(win, 63, 540), 0x00FF00u);
}

// ---------------------------------------------------------------------------------------
// Screenshots

std::vector<uint8_t> rgb_of(const std::vector<uint32_t>& win)
{
    // The spare high byte is dropped and the order becomes red, green, blue, the layout the image
    // loader returns for three channels.
    std::vector<uint8_t> out;
    out.reserve(win.size() * 3);
    for (uint32_t p : win) {
        out.push_back(uint8_t(p >> 16));
        out.push_back(uint8_t(p >> 8));
        out.push_back(uint8_t(p));
    }
    return out;
}

// The file is decoded again and compared byte for byte with the window read back after the swap,
// so row order, channel order and compression are checked together.
TEST_F(GlPresent, AScreenshotDecodesToTheBackBufferWithItsOverlays)
{
    ASSERT_TRUE(start_on(1920, 1080));
    test_support::TempDir dir;
    const std::string path = (dir / "shot.png").string();
    // Stripes that change from top to bottom, with a block in one corner, give a picture that
    // would not match if it were flipped or mirrored.
    for (int y = 0; y < 240; y += 8)
        gr_fill_rect(0, y, 320, 8, bgr15(y / 8, 31 - y / 8, (y / 4) & 31));
    gr_draw_flat_rect(0, 0, 160, 120, bgr15(31, 31, 0));
    gl_doubles::osd_text.set(100, 24, 0xFF102030u);
    gl_doubles::shot_path = path;
    swaps();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(swaps(), 1u);
    ASSERT_EQ(gl_doubles::shot_results, std::vector<int>{1});
    const std::vector<uint32_t> win = read_window();
    EXPECT_EQ(px_at(win, 20, 20), 0x102030u) << "the overlay is in the back buffer";
    int w = 0, h = 0, n = 0;
    // Asking for three channels fixes the size of the decoded data at width * height * 3, the
    // length of the comparison.
    stbi_uc* decoded = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    const std::vector<uint8_t> want = rgb_of(win);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), decoded));
    stbi_image_free(decoded);
    // Nothing but the finished image may be left in the directory, not even a temporary file.
    EXPECT_EQ(test_support::names_in(dir.path()), std::vector<std::string>{"shot.png"});
}

// A single pixel keeps the file small enough to check byte by byte; the second half makes the
// write fail and checks that the present goes on regardless.
TEST_F(GlPresent, AOnePixelWindowGivesOneStoredBlockAndAFailedShotStillSwaps)
{
    ASSERT_TRUE(start_on(1, 1));
    test_support::TempDir dir;
    gl_doubles::shot_path = (dir / "one.png").string();
    present_display(bgr15(31, 0, 0));
    ASSERT_EQ(gl_doubles::shot_results, std::vector<int>{1});
    const std::vector<uint8_t> file = test_support::read_file(dir / "one.png");
    // The parts are the PNG signature (8), the header chunk (25), a data chunk of 12 bytes around
    // a 15-byte payload, and the end chunk (12). The payload is 2 bytes of zlib header, 5 of block
    // header, 4 of data and 4 of checksum.
    ASSERT_EQ(file.size(), 8u + 25 + 12 + 15 + 12);
    // IDAT data: zlib header, one final block of 4 bytes (filter 0, the pixel).
    const uint32_t p = read_window()[0];
    // The payload starts at 8 + 25 + 8 = 41, after the length and type of its chunk. The eleven
    // bytes stop before the checksum. 04 00 is the block length and FB FF its complement.
    const std::vector<uint8_t> block(file.begin() + 41, file.begin() + 52);
    EXPECT_EQ(block, (std::vector<uint8_t>{0x78, 0x01, 0x01, 0x04, 0x00, 0xFB, 0xFF, 0x00, uint8_t(p >> 16),
                                           uint8_t(p >> 8), uint8_t(p)}));

    // The directory does not exist, so the file cannot be opened.
    gl_doubles::shot_path = (dir / "missing" / "two.png").string();
    swaps();
    gr_draw_flat_rect(0, 0, 1, 1, 0);
    testing::internal::CaptureStderr();
    present_display(bgr15(0, 31, 0));
    const std::string err = testing::internal::GetCapturedStderr();
    // The failure is reported as 0 to the side that asked for the picture, next to the 1 from the
    // first shot.
    EXPECT_EQ(gl_doubles::shot_results, (std::vector<int>{1, 0}));
    EXPECT_NE(err.find("screenshot not written"), std::string::npos) << err;
    EXPECT_EQ(swaps(), 1u) << "the swap happens anyway";
    EXPECT_EQ(test_support::names_in(dir.path()), std::vector<std::string>{"one.png"});
}

// 4100 records go into a ring of 4096, so the first four are overwritten. Numbers keep counting
// up, and a number is valid from total - 4096 to total - 1.
TEST_F(GlPresent, TheRingKeepsTheNewest4096Records)
{
    const uint64_t first = gl_renderer_pres_total();
    // A frame count above 32 bits, because the record keeps just the low 32: 0x1234567890 is
    // stored as 0x34567890.
    s_frame_count = 0x1234567890ull;
    for (int i = 0; i < 4100; ++i)
        gl::pres_record(GL_PRES_BLANK, i, 0, 0, 0, gl::WinRect{0, 0, 64, 64});
    // The counter is a global, so it is put back before the checks can end the test early.
    s_frame_count = 0;
    const uint64_t total = gl_renderer_pres_total();
    ASSERT_EQ(total, first + 4100);
    GlPresRecord r{};
    // One number too old and one not yet written are both refused, so a reader cannot get a slot
    // that belongs to another record.
    EXPECT_EQ(gl_renderer_pres_get(total - 4097, &r), 0);
    EXPECT_EQ(gl_renderer_pres_get(total, &r), 0);
    ASSERT_EQ(gl_renderer_pres_get(total - 4096, &r), 1);
    // The loop index was stored as the source x, so the oldest record left has 4, the number of
    // those overwritten.
    EXPECT_EQ(r.src_x, 4);
    EXPECT_EQ(r.frame, 0x34567890u);
    ASSERT_EQ(gl_renderer_pres_get(total - 1, &r), 1);
    EXPECT_EQ(r.src_x, 4099);
}

// The stored interval is what the driver accepted, not what was asked for. Without a context there
// is no driver to ask, so the value is kept as given and tried when one starts, where the same
// fallback applies.
TEST_F(GlPresent, SwapIntervalsTheDriverRefusesFallBackToOne)
{
    gl_renderer_set_swap_interval(-1);  // adaptive: refused by the offscreen driver
    EXPECT_EQ(gl::g_state.swap_interval, 1);
    gl_renderer_set_swap_interval(0);
    EXPECT_EQ(gl::g_state.swap_interval, 0);
    stop();
    gl_renderer_set_swap_interval(-1);
    EXPECT_EQ(gl::g_state.swap_interval, -1) << "stored until a context exists";
    ASSERT_TRUE(start(1));
    EXPECT_EQ(gl::g_state.swap_interval, 1);
    // Leaves the ordinary interval behind for the tests that follow.
    gl_renderer_set_swap_interval(1);
}

} // namespace
