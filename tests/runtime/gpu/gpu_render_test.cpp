// The operations table layer: table choice and its messages, the wrappers' forwarding
// (a slot mixed up or an argument swapped would draw the wrong thing), the optional
// slots, the Vulkan stubs and the VRAM dirty-row tracker.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_sw_renderer.h"
#include "runtime/gpu/gpu_vk_renderer.h"
#include "runtime/gpu/gpu_vram_dirty.h"
#include "tests/runtime/gpu/render_doubles.h"

namespace {

// A table whose every slot records its slot number and arguments.
struct Call {
    // Slot numbers run from 1 to 38 in the order recording_table fills them. The default 0 belongs
    // to no slot.
    int slot = 0;
    std::vector<long long> args;
};
// One log for the whole test program: the table's lambdas capture nothing, so they have nowhere
// else to write. It keeps its entries until SetUp clears it, and a test that compares it must
// start from empty.
std::vector<Call> g_calls;

// Takes any mix of integer and float arguments, so one helper serves slots of every signature.
template <class... A>
void record(int slot, A... a)
{
    // The cast gives every argument the one type the braces accept without narrowing, and it cuts
    // fractions off floats. With no arguments the inner braces give an empty vector; with one, as
    // in record(2, 4), they give the single element 4 and not four zeros.
    g_calls.push_back(Call{slot, {static_cast<long long>(a)...}});
}

// Returns the table by value so that a test can rename it or null some slots before use. Slots
// with a result answer a fixed value, which lets the tests see that a wrapper hands the result
// back as well as the arguments on.
GrBackend recording_table()
{
    // The empty braces null every slot first, so a slot added to GrBackend but not filled here
    // stays null rather than indeterminate.
    GrBackend t{};
    t.name = "recorder";
    t.init = [](uint16_t* p) { record(1, reinterpret_cast<uintptr_t>(p)); };
    t.set_scale = [](int s) { record(2, s); };
    // The answer 3 differs from the 4 that the forwarding test passes to gr_set_scale, so a
    // wrapper that remembered the last setting instead of asking the table would fail.
    t.scale = [] { record(3); return 3; };
    t.set_texture_filter = [](int m) { record(4, m); };
    t.texture_filter = [] { record(5); return 1; };
    t.set_semi_transparency = [](int e, int m) { record(6, e, m); };
    t.set_mask_bits = [](int s, int c) { record(7, s, c); };
    t.set_texture_window = [](uint32_t w) { record(8, w); };
    t.set_color_modulation = [](int r, int g, int b, int raw) { record(9, r, g, b, raw); };
    t.set_precise_triangle = [](int v, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) {
        record(10, v, a, b, c, d, e, f);
        return 7;
    };
    t.set_perspective_triangle = [](int e, float a, float b, float c) {
        // record cuts fractions, so 0.25, 0.5 and 1.0 would be logged as 0, 0 and 1. Times 8 they
        // become 2, 4 and 8, which are exact and tell the three arguments apart.
        record(11, e, a * 8, b * 8, c * 8);
        return 9;
    };
    t.fill_rect = [](int x, int y, int w, int h, uint16_t c) { record(12, x, y, w, h, c); };
    t.copy_rect = [](int a, int b, int c, int d, int w, int h) { record(13, a, b, c, d, w, h); };
    t.draw_flat_triangle = [](int a, int b, int c, int d, int e, int f, uint16_t col) {
        record(14, a, b, c, d, e, f, col);
    };
    t.draw_gouraud_triangle = [](int a, int b, uint16_t c0, int c, int d, uint16_t c1, int e, int f,
                                 uint16_t c2) { record(15, a, b, c0, c, d, c1, e, f, c2); };
    t.draw_textured_triangle = [](int a, int b, int c, int d, int e, int f, int g, int h, int i,
                                  int j, int k, int l, uint16_t cx, uint16_t cy, uint16_t tp) {
        record(16, a, b, c, d, e, f, g, h, i, j, k, l, cx, cy, tp);
    };
    t.draw_shaded_textured_triangle = [](int a, int b, int c, int d, uint32_t r0, int e, int f, int g,
                                         int h, uint32_t r1, int i, int j, int k, int l, uint32_t r2,
                                         uint16_t cx, uint16_t cy, uint16_t tp, int raw) {
        record(17, a, b, c, d, r0, e, f, g, h, r1, i, j, k, l, r2, cx, cy, tp, raw);
    };
    t.draw_flat_rect = [](int x, int y, int w, int h, uint16_t c) { record(18, x, y, w, h, c); };
    t.draw_textured_rect = [](int x, int y, int w, int h, int u, int v, uint16_t cx, uint16_t cy,
                              uint16_t tp) { record(19, x, y, w, h, u, v, cx, cy, tp); };
    t.draw_textured_rect_scaled = [](int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                                     uint16_t cx, uint16_t cy, uint16_t tp) {
        record(20, x, y, w, h, u0, v0, u1, v1, cx, cy, tp);
    };
    t.draw_line = [](int a, int b, int c, int d, uint16_t col) { record(21, a, b, c, d, col); };
    t.draw_shaded_line = [](int a, int b, uint16_t c0, int c, int d, uint16_t c1) {
        record(22, a, b, c0, c, d, c1);
    };
    t.render_display = [](uint32_t* p, int pitch, int x, int y, int w, int h) {
        // The buffer pointer is logged as a number and never dereferenced, so a caller may pass a
        // buffer far smaller than the pitch and height suggest.
        record(23, reinterpret_cast<uintptr_t>(p), pitch, x, y, w, h);
        return 23;
    };
    t.render_display_hires = [](uint32_t* p, int pitch, int x, int y, int w, int h) {
        record(24, reinterpret_cast<uintptr_t>(p), pitch, x, y, w, h);
        return 24;
    };
    t.vram_write = [](int x, int y, uint16_t v) { record(25, x, y, v); };
    t.vram_read = [](int x, int y) {
        record(26, x, y);
        return uint16_t(0x1234);
    };
    t.vram_transfer_in = [](int x, int y, int w, int h, const uint16_t* p) {
        record(27, x, y, w, h, reinterpret_cast<uintptr_t>(p));
    };
    t.vram_transfer_out = [](int x, int y, int w, int h, uint16_t* p) {
        record(28, x, y, w, h, reinterpret_cast<uintptr_t>(p));
    };
    t.set_draw_area = [](int a, int b, int c, int d) { record(29, a, b, c, d); };
    t.get_draw_area = [](int32_t* a, int32_t* b, int32_t* c, int32_t* d) {
        // The four out pointers are not logged. Writing 1 to 4 through them shows their order
        // instead: two swapped pointers would give the caller swapped values.
        record(30);
        *a = 1;
        *b = 2;
        *c = 3;
        *d = 4;
    };
    t.set_draw_offset = [](int x, int y) { record(31, x, y); };
    t.wide_configure = [](int w, int m) { record(32, w, m); };
    // The return type is spelled out because a lambda returning nullptr would otherwise have the
    // type std::nullptr_t and not fit a slot that returns void*.
    t.wide_set_target = [](int b) -> void* {
        record(33, b);
        return nullptr;
    };
    t.wide_disable_target = [] { record(34); };
    t.wide_clear = [](int b, int y, int h, uint16_t c) { record(35, b, y, h, c); };
    t.wide_clear_margins = [](int b, int y, int h, uint16_t c, int s) { record(36, b, y, h, c, s); };
    t.render_wide_display = [](uint32_t* p, int pitch, int b, int y, int h) {
        record(37, reinterpret_cast<uintptr_t>(p), pitch, b, y, h);
        return 37;
    };
    t.wide_dump_full = [](uint32_t* p, int cap, int32_t* w, int32_t* h, int b) {
        // Only the buffer, the capacity and the last argument are logged; w and h are proved by
        // the 5 and 6 written through them.
        record(38, reinterpret_cast<uintptr_t>(p), cap, b);
        *w = 5;
        *h = 6;
        return 38;
    };
    return t;
}

// Keeps two pieces of global state from leaking between tests: the call log and the current table
// g_b, which some tests overwrite directly.
class TableLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        render_doubles::reset();
        g_calls.clear();
    }
    void TearDown() override
    {
        render_doubles::reset();
        // Selects software again because a test may leave g_b on its own recording table, and
        // later tests would then draw into the log.
        gr_set_backend(GR_KIND_SOFTWARE);
    }

    // Returns what gr_set_backend printed to standard output during this one call. Anything
    // printed before the capture starts is not part of the result.
    std::string choose(int kind)
    {
        testing::internal::CaptureStdout();
        gr_set_backend(kind);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(TableLayer, ChoosingATableAndItsMessages)
{
    // Static because g_b keeps the table's address: the last case leaves it selected until
    // TearDown, after the test body has returned. Its own name shows that the message takes the
    // part in parentheses from the table.
    static const GrBackend fake_gl = [] {
        GrBackend t = recording_table();
        t.name = "fake-gl";
        return t;
    }();
    // Kinds 5 and -1 name no renderer and end at software without a word, as 0 does. Kinds 2 and 1
    // name one that has no table here, so they end at software with a message. Only 1 with a table
    // present is granted.
    struct Case {
        int kind;
        const GrBackend* gl;
        int expect_kind;
        const char* expect_output;
    } cases[] = {
        {5, nullptr, 0, ""},
        {0, nullptr, 0, ""},
        {-1, nullptr, 0, ""},
        {2, nullptr, 0, "durezavor: renderer = vulkan requested but unavailable \u2014 falling back to software\n"},
        {1, nullptr, 0, "durezavor: renderer = opengl requested but unavailable \u2014 falling back to software\n"},
        {1, &fake_gl, 1, "durezavor: renderer = opengl (fake-gl)\n"},
    };
    for (const Case& c : cases) {
        // Starts each case from software, outside the capture, so a table left by the case before
        // cannot pass for this one's result and no extra text enters the comparison.
        gr_set_backend(GR_KIND_SOFTWARE);
        render_doubles::gl_table = c.gl;
        EXPECT_EQ(choose(c.kind), c.expect_output) << "kind " << c.kind;
        EXPECT_EQ(gr_backend(), c.expect_kind) << "kind " << c.kind;
        // Compares addresses, not contents: the choice must point at the very table offered, not
        // at a copy.
        EXPECT_EQ(g_b, c.expect_kind == 1 ? c.gl : &SW_BACKEND) << "kind " << c.kind;
    }
    EXPECT_STREQ(SW_BACKEND.name, "software");
}

TEST_F(TableLayer, EveryWrapperReachesItsOwnSlotWithItsArgumentsUnchanged)
{
    static const GrBackend table = recording_table();
    // Sets the pointer directly instead of going through gr_set_backend, so the log's first entry
    // has to be the gr_init call below.
    g_b = &table;
    uint16_t pix[1];
    uint32_t out[1];
    int32_t a = 0, b = 0, c = 0, d = 0;
    const auto p16 = reinterpret_cast<uintptr_t>(pix);
    const auto p32 = reinterpret_cast<uintptr_t>(out);

    // From here each wrapper is called once in slot order, so call i must land in slot i + 1.
    // Arguments within a call mostly differ from each other, which makes a swap visible. A new
    // wrapper needs a call here and a row at the same place in the expected list.
    gr_init(pix);
    gr_set_scale(4);
    EXPECT_EQ(gr_scale(), 3);
    gr_set_texture_filter(1);
    EXPECT_EQ(gr_texture_filter(), 1);
    gr_set_semi_transparency(1, 2);
    gr_set_mask_bits(1, 0);
    gr_set_texture_window(0xABCDE);
    gr_set_color_modulation(10, 20, 30, 1);
    // Negative values show that the sign survives the way through the wrapper.
    EXPECT_EQ(gr_set_precise_triangle(1, -1, -2, -3, -4, -5, -6), 7);
    EXPECT_EQ(gr_set_perspective_triangle(1, 0.25f, 0.5f, 1.0f), 9);
    gr_fill_rect(1, 2, 3, 4, 0x7FFF);
    gr_copy_rect(1, 2, 3, 4, 5, 6);
    gr_draw_flat_triangle(1, 2, 3, 4, 5, 6, 7);
    gr_draw_gouraud_triangle(1, 2, 3, 4, 5, 6, 7, 8, 9);
    gr_draw_textured_triangle(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    gr_draw_shaded_textured_triangle(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19);
    gr_draw_flat_rect(1, 2, 3, 4, 5);
    gr_draw_textured_rect(1, 2, 3, 4, 5, 6, 7, 8, 9);
    gr_draw_textured_rect_scaled(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    gr_draw_line(1, 2, 3, 4, 5);
    gr_draw_shaded_line(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(gr_render_display(out, 4, 1, 2, 3, 4), 23);
    EXPECT_EQ(gr_render_display_hires(out, 8, 5, 6, 7, 8), 24);
    gr_vram_write(1, 2, 3);
    EXPECT_EQ(gr_vram_read(4, 5), 0x1234);
    gr_vram_transfer_in(1, 2, 3, 4, pix);
    gr_vram_transfer_out(5, 6, 7, 8, pix);
    gr_set_draw_area(1, 2, 3, 4);
    gr_get_draw_area(&a, &b, &c, &d);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{1, 2, 3, 4}));
    gr_set_draw_offset(-7, 8);
    gr_wide_configure(400, 40);
    gr_wide_set_target(320);
    gr_wide_disable_target();
    gr_wide_clear(1, 2, 3, 4);
    gr_wide_clear_margins(1, 2, 3, 4, 3);
    EXPECT_EQ(gr_render_wide_display(out, 16, 1, 2, 3), 37);
    int32_t w = 0, h = 0;
    EXPECT_EQ(gr_wide_dump_full(out, 99, &w, &h, 7), 38);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 6);

    // The pointer values need the cast because the braces refuse the narrowing from uintptr_t to
    // long long.
    const std::vector<Call> expected = {
        {1, {(long long)p16}},
        {2, {4}},
        {3, {}},
        {4, {1}},
        {5, {}},
        {6, {1, 2}},
        {7, {1, 0}},
        {8, {0xABCDE}},
        {9, {10, 20, 30, 1}},
        {10, {1, -1, -2, -3, -4, -5, -6}},
        {11, {1, 2, 4, 8}},
        {12, {1, 2, 3, 4, 0x7FFF}},
        {13, {1, 2, 3, 4, 5, 6}},
        {14, {1, 2, 3, 4, 5, 6, 7}},
        {15, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {17, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {18, {1, 2, 3, 4, 5}},
        {19, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {20, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {21, {1, 2, 3, 4, 5}},
        {22, {1, 2, 3, 4, 5, 6}},
        {23, {(long long)p32, 4, 1, 2, 3, 4}},
        {24, {(long long)p32, 8, 5, 6, 7, 8}},
        {25, {1, 2, 3}},
        {26, {4, 5}},
        {27, {1, 2, 3, 4, (long long)p16}},
        {28, {5, 6, 7, 8, (long long)p16}},
        {29, {1, 2, 3, 4}},
        {30, {}},
        {31, {-7, 8}},
        {32, {400, 40}},
        {33, {320}},
        {34, {}},
        {35, {1, 2, 3, 4}},
        {36, {1, 2, 3, 4, 3}},
        {37, {(long long)p32, 16, 1, 2, 3}},
        {38, {(long long)p32, 99, 7}},
    };
    // Must be an ASSERT: the loop indexes g_calls up to the expected size and would read past the
    // end of a shorter log.
    ASSERT_EQ(g_calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g_calls[i].slot, expected[i].slot) << "call " << i;
        EXPECT_EQ(g_calls[i].args, expected[i].args) << "slot " << expected[i].slot;
    }
}

TEST_F(TableLayer, AbsentOptionalSlotsAnswerZeroOrDoNothing)
{
    // Slots 10, 11 and 32 to 38 are nulled and the rest still record, so a wrapper that fell
    // through to some neighbouring slot would leave a trace in the log.
    static const GrBackend table = [] {
        GrBackend t = recording_table();
        t.set_precise_triangle = nullptr;
        t.set_perspective_triangle = nullptr;
        t.wide_configure = nullptr;
        t.wide_set_target = nullptr;
        t.wide_disable_target = nullptr;
        t.wide_clear = nullptr;
        t.wide_clear_margins = nullptr;
        t.render_wide_display = nullptr;
        t.wide_dump_full = nullptr;
        return t;
    }();
    // Has to be asked before g_b moves to the table without wide slots, since the answer depends
    // on the current table.
    EXPECT_EQ(gr_wide_supported(), 1) << "the software table presents wide surfaces";
    g_b = &table;
    EXPECT_EQ(gr_wide_supported(), 0);
    uint32_t out[4] = {};
    // Starting at -1 rather than 0 tells "left untouched" apart from "set to zero" when the dump
    // has no slot to go to.
    int32_t w = -1, h = -1;
    EXPECT_EQ(gr_set_precise_triangle(1, 1, 2, 3, 4, 5, 6), 0);
    EXPECT_EQ(gr_set_perspective_triangle(1, 1, 1, 1), 0);
    gr_wide_configure(400, 40);
    gr_wide_set_target(0);
    gr_wide_disable_target();
    gr_wide_clear(0, 0, 1, 0);
    gr_wide_clear_margins(0, 0, 1, 0, 3);
    EXPECT_EQ(gr_render_wide_display(out, 16, 0, 0, 1), 0);
    EXPECT_EQ(gr_wide_dump_full(out, 4, &w, &h, 0), 0);
    EXPECT_EQ(w, -1);
    EXPECT_TRUE(g_calls.empty()) << "an absent slot must not reach another one";
}

TEST_F(TableLayer, VulkanStubsDoNothing)
{
    EXPECT_EQ(vk_backend_get(), nullptr);
    EXPECT_EQ(vk_renderer_init_context(nullptr), 0);
    EXPECT_EQ(vk_renderer_present_vram(0, 0, 320, 240, 0, 0), 0);
    EXPECT_EQ(vk_renderer_present_wide(0, 0, 240, 0), 0);

    // The buffer has no terminator, so the first check reads it with an explicit length of 4. "[]"
    // needs 3 bytes with its terminator: a capacity of 2 returns 0 and writes nothing, not even a
    // part, while 3 returns the length 2.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(vk_perf_json(buffer, 2, 0), 0);
    EXPECT_EQ(std::string(buffer, 4), "xxxx");
    EXPECT_EQ(vk_perf_json(buffer, 3, 0), 2);
    EXPECT_STREQ(buffer, "[]");
}

// ---------------------------------------------------------------------------------------
// Dirty rows

std::vector<int> marked_rows()
{
    // The mask is read as eight 64-bit words, lowest row in the lowest bit: row 88 is bit 24 of
    // word 1. Rows come out in ascending order, so expected lists must be sorted the same way even
    // when a span wraps.
    std::vector<int> rows;
    const uint64_t* mask = gpu_vram_dirty_mask();
    for (int r = 0; r < 512; ++r)
        if (mask[r / 64] & (uint64_t(1) << (r % 64)))
            rows.push_back(r);
    return rows;
}

// Both ends are included: range(0, 7) has eight rows. A first above last gives an empty list.
std::vector<int> range(int first, int last)
{
    std::vector<int> rows;
    for (int r = first; r <= last; ++r)
        rows.push_back(r);
    return rows;
}

class DirtyRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: switching tracking on marks every row dirty, so the clear has to
        // follow for a test to begin with an empty map.
        gpu_vram_dirty_set_tracking(1);
        gpu_vram_dirty_clear();
    }
    void TearDown() override { gpu_vram_dirty_set_tracking(0); }
};

TEST_F(DirtyRows, MarkingWrapsRowsModulo512)
{
    // 600 - 512 = 88.
    gpu_vram_dirty_mark_row_impl(600);
    EXPECT_EQ(marked_rows(), std::vector<int>{88});

    gpu_vram_dirty_clear();
    // Rows 500 to 519 wrap to 500-511 and 0-7, 12 + 8 = 20 rows. The expected list starts with the
    // low part because marked_rows ascends.
    gpu_vram_dirty_mark_rect(999, 500, 4, 20);
    std::vector<int> expected = range(0, 7);
    for (int r : range(500, 511))
        expected.push_back(r);
    EXPECT_EQ(marked_rows(), expected);
    EXPECT_EQ(gpu_vram_dirty_row_count(), 20);

    gpu_vram_dirty_clear();
    gpu_vram_dirty_mark_rows(510, 4);
    EXPECT_EQ(marked_rows(), (std::vector<int>{0, 1, 510, 511}));

    gpu_vram_dirty_clear();
    // A width of 0 marks nothing although the height is 5: both dimensions must be non-empty.
    gpu_vram_dirty_mark_rect(0, 0, 0, 5);
    gpu_vram_dirty_mark_rows(3, 0);
    EXPECT_EQ(gpu_vram_dirty_any(), 0) << "empty rectangles and spans mark nothing";
    EXPECT_EQ(gpu_vram_dirty_row_count(), 0);

    // Starting at row 7, a height of 512 still reaches every row once by wrapping.
    gpu_vram_dirty_mark_rect(0, 7, 1, 512);
    EXPECT_EQ(gpu_vram_dirty_row_count(), 512);
    gpu_vram_dirty_clear();
    // 600 rows pass the start again and touch 88 rows twice; the count is of distinct rows and
    // stays at 512.
    gpu_vram_dirty_mark_rows(100, 600);
    EXPECT_EQ(gpu_vram_dirty_row_count(), 512);
}

TEST_F(DirtyRows, TrackingOffMeansEveryRowIsDirty)
{
    // Marks a row first so that there is something for the switch-off to clear.
    gpu_vram_dirty_mark_row_impl(3);
    gpu_vram_dirty_set_tracking(0);
    EXPECT_EQ(gpu_vram_dirty_tracking(), 0);
    // With tracking off the count and the any query report everything dirty while the mask itself
    // is empty. Code that walks the mask alone would therefore conclude that nothing changed; it
    // has to ask for the tracking state or the count as well.
    EXPECT_EQ(gpu_vram_dirty_row_count(), 512);
    EXPECT_EQ(gpu_vram_dirty_any(), 1);
    EXPECT_TRUE(marked_rows().empty()) << "switching off clears the map";
    gpu_vram_dirty_mark_rect(0, 0, 1, 1);
    gpu_vram_dirty_mark_all();
    EXPECT_TRUE(marked_rows().empty()) << "marking does nothing while tracking is off";

    gpu_vram_dirty_set_tracking(1);
    EXPECT_EQ(gpu_vram_dirty_row_count(), 512) << "switching on starts with every row dirty";
    // The clear shows that the full map after switching on is ordinary content, which can be
    // emptied and filled again.
    gpu_vram_dirty_clear();
    EXPECT_EQ(gpu_vram_dirty_any(), 0);
    gpu_vram_dirty_mark_all();
    EXPECT_EQ(marked_rows().size(), 512u);
}

// The switch is read once per process, so each reading runs in a child of its own.
int verify_in_child(const char* value, const char* later_value)
{
    // Changes the environment of the process it runs in and fixes the switch's one reading there,
    // so it must be called only inside a child.
    if (value)
        setenv("PSX_NET_VRAM_DIRTY_VERIFY", value, 1);
    else
        unsetenv("PSX_NET_VRAM_DIRTY_VERIFY");
    int first = gpu_vram_dirty_verify_enabled();
    if (later_value) {
        setenv("PSX_NET_VRAM_DIRTY_VERIFY", later_value, 1);
        // 7 is an exit code no case expects, so a switch that followed the later change fails
        // whichever way it moved.
        if (gpu_vram_dirty_verify_enabled() != first)
            return 7;
    }
    return first;
}

TEST(DirtyVerifySwitch, ReadOnceWithTheUsualRule)
{
    // The fast style forks without starting the program anew, so the child inherits whatever the
    // parent has already read. Nothing in this process may ask for the switch before the children
    // do.
    GTEST_FLAG_SET(death_test_style, "fast");
    // "00" counts as off just like "0", and "yes" counts as on. The last two cases change the
    // variable after the first reading and expect that reading to stand in both directions.
    struct Case {
        const char* value;
        const char* later;
        int expected;
    } cases[] = {
        {nullptr, nullptr, 0}, {"", nullptr, 0}, {"0", nullptr, 0}, {"00", nullptr, 0},
        {"1", nullptr, 1},     {"yes", nullptr, 1}, {"1", "0", 1},  {"0", "1", 0},
    };
    for (const Case& c : cases) {
        // The function's result becomes the child's exit code, the one thing the parent can see.
        // _Exit skips exit handlers and static destructors, which belong to the parent's copy of
        // the program.
        EXPECT_EXIT(std::_Exit(verify_in_child(c.value, c.later)), testing::ExitedWithCode(c.expected), "")
            << "value " << (c.value ? c.value : "(unset)") << " then " << (c.later ? c.later : "-");
    }
}

} // namespace
