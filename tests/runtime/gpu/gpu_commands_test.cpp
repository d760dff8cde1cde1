// GP0 packets in, renderer calls out: every primitive kind, fills, copies, transfers,
// polylines and the environment commands, checked against the calls a recording
// renderer logged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_services.h"
#include "tests/runtime/gpu/gpu_test_support.h"
#include "runtime/gpu/gpu_host_hooks.h"

using namespace gpu_test;

namespace {

// One row of the table below: a run of GP0 words, which may hold several commands, and the exact
// list of renderer calls they must cause. The calls are compared as text and in order, so a state
// call such as set_semi_transparency that moves behind its draw call fails the case just as a
// wrong coordinate does.
struct PrimitiveCase {
    // Becomes part of the generated test's name, so it has to be unique in the table and made of
    // letters, digits and underscores, which is what googletest accepts.
    const char* name;
    std::vector<uint32_t> words;
    // An empty list is a real expectation: a dropped primitive must not even send its state calls,
    // as too_long_line_is_dropped shows.
    std::vector<std::string> calls;  // without the per-triangle "no precise data" calls
};

// googletest finds this overload through the argument's type and prints the case name in a failure
// message, where it would otherwise print the raw bytes of the struct.
void PrintTo(const PrimitiveCase& c, std::ostream* os)
{
    *os << c.name;
}

// Command colours are 24-bit with red in the low byte. Flat and Gouraud calls expect them through
// bgr(), five bits a channel with red lowest, so a colour word of 0xF8 arrives as 0x1F. Shaded
// textured calls expect the 24-bit value itself.
constexpr uint32_t kRed = rgb(255, 0, 0), kGreen = rgb(0, 255, 0), kBlue = rgb(0, 0, 255);
// On this GPU 128 is the neutral factor of texture modulation, so a textured primitive with this
// colour shows its texels unchanged.
constexpr uint32_t kGrey = rgb(128, 128, 128);
// CLUT at (320, 480); texture page 5, 8-bit colours, semi-transparency mode 2.
constexpr uint32_t kClut = clut_bits(320, 480);
// Polygons carry the page in the high half of their second texture coordinate word, while the
// first one carries the CLUT. Rectangles have no page field, so their cases expect page 0 unless
// an E1 command has set one.
constexpr uint32_t kPage = page_bits(5, 0, 2, 1);
// The same page as the renderer receives it: the page column in bits 0-3, the row in bit 4, the
// blend mode in bits 5-6 and the colour depth in bits 7-8. Here 5 + 64 + 128 = 197. The blend mode
// also shows up as the second argument of set_semi_transparency, which is why those calls expect
// 2.
constexpr long long kClutX = 320, kClutY = 480, kPageBits = 5 | 2 << 5 | 1 << 7;

// A quad is split into (v0, v1, v2) and (v2, v1, v3), and each half is checked for size by itself:
// with x from -730 to 300 the first half spans 1030 and is dropped, while the second spans 300 and
// is drawn. Edges of the drawing area are inclusive: with the left edge at 100, an 8 wide tile at
// x 92 ends at column 99 and is dropped, and one at x 93 reaches column 100 and is drawn. Size
// words hold the height in the high half, so 0x00200030 is 48 by 32.
const std::vector<PrimitiveCase> kPrimitiveCases = {
    {"flat_triangle",
     {cmd(0x20, kRed), V(10, 20), V(100, 20), V(10, 120)},
     {call("set_semi_transparency", {0, 0}), call("draw_flat_triangle", {10, 20, 100, 20, 10, 120, bgr(kRed)})}},
    {"semi_transparent_flat_triangle",
     {cmd(0x22, kBlue), V(0, 0), V(5, 0), V(0, 5)},
     {call("set_semi_transparency", {1, 0}), call("draw_flat_triangle", {0, 0, 5, 0, 0, 5, bgr(kBlue)})}},
    {"textured_triangle_stores_page_and_modulates",
     {cmd(0x24, kGrey), V(0, 0), UV(1, 2, kClut), V(64, 0), UV(65, 2, kPage), V(0, 64), UV(1, 66)},
     {call("set_color_modulation", {128, 128, 128, 0}), call("set_semi_transparency", {0, 2}),
      call("draw_textured_triangle", {0, 0, 1, 2, 64, 0, 65, 2, 0, 64, 1, 66, kClutX, kClutY, kPageBits})}},
    {"raw_textured_triangle",
     {cmd(0x25, kGrey), V(0, 0), UV(0, 0, kClut), V(8, 0), UV(8, 0, kPage), V(0, 8), UV(0, 8)},
     {call("set_color_modulation", {128, 128, 128, 1}), call("set_semi_transparency", {0, 2}),
      call("draw_textured_triangle", {0, 0, 0, 0, 8, 0, 8, 0, 0, 8, 0, 8, kClutX, kClutY, kPageBits})}},
    {"gouraud_triangle",
     {cmd(0x30, kRed), V(0, 0), kGreen, V(50, 0), kBlue, V(0, 50)},
     {call("set_semi_transparency", {0, 0}),
      call("draw_gouraud_triangle", {0, 0, bgr(kRed), 50, 0, bgr(kGreen), 0, 50, bgr(kBlue)})}},
    {"shaded_textured_triangle_keeps_24_bit_colours",
     {cmd(0x36, kRed), V(0, 0), UV(0, 0, kClut), kGreen, V(32, 0), UV(32, 0, kPage), kBlue, V(0, 32), UV(0, 32)},
     {call("set_semi_transparency", {1, 2}),
      call("draw_shaded_textured_triangle",
           {0, 0, 0, 0, kRed, 32, 0, 32, 0, kGreen, 0, 32, 0, 32, kBlue, kClutX, kClutY, kPageBits, 0})}},
    {"flat_quad_as_two_triangles",
     {cmd(0x28, kGreen), V(50, 10), V(90, 50), V(10, 50), V(50, 90)},
     {call("set_semi_transparency", {0, 0}), call("draw_flat_triangle", {50, 10, 90, 50, 10, 50, bgr(kGreen)}),
      call("draw_flat_triangle", {10, 50, 90, 50, 50, 90, bgr(kGreen)})}},
    {"opaque_axis_aligned_flat_quad_stays_triangles",
     {cmd(0x28, kRed), V(10, 10), V(50, 10), V(10, 40), V(50, 40)},
     {call("set_semi_transparency", {0, 0}), call("draw_flat_triangle", {10, 10, 50, 10, 10, 40, bgr(kRed)}),
      call("draw_flat_triangle", {10, 40, 50, 10, 50, 40, bgr(kRed)})}},
    {"semi_transparent_axis_aligned_flat_quad_is_one_rectangle",
     {cmd(0x2A, kRed), V(10, 10), V(50, 10), V(10, 40), V(50, 40)},
     {call("set_semi_transparency", {1, 0}), call("draw_flat_rect", {10, 10, 40, 30, bgr(kRed)})}},
    {"full_screen_flat_quad_is_a_backdrop_rectangle",
     {cmd(0x28, kBlue), V(0, 0), V(320, 0), V(0, 240), V(320, 240)},
     {call("set_semi_transparency", {0, 0}), call("draw_flat_rect", {0, 0, 320, 240, bgr(kBlue)})}},
    {"quad_whose_first_triangle_is_too_wide_draws_the_second",
     {cmd(0x28, kRed), V(-730, 0), V(300, 0), V(0, 100), V(300, 100)},
     {call("set_semi_transparency", {0, 0}), call("draw_flat_triangle", {0, 100, 300, 0, 300, 100, bgr(kRed)})}},
    {"textured_quad_sprite_one_to_one",
     {cmd(0x2C, kGrey), V(10, 10), UV(0, 0, kClut), V(26, 10), UV(16, 0, kPage), V(10, 26), UV(0, 16), V(26, 26),
      UV(16, 16)},
     {call("set_color_modulation", {128, 128, 128, 0}), call("set_semi_transparency", {0, 2}),
      call("draw_textured_rect", {10, 10, 16, 16, 0, 0, kClutX, kClutY, kPageBits})}},
    {"textured_quad_sprite_scaled",
     {cmd(0x2C, kGrey), V(10, 10), UV(0, 0, kClut), V(42, 10), UV(16, 0, kPage), V(10, 42), UV(0, 16), V(42, 42),
      UV(16, 16)},
     {call("set_color_modulation", {128, 128, 128, 0}), call("set_semi_transparency", {0, 2}),
      call("draw_textured_rect_scaled", {10, 10, 32, 32, 0, 0, 16, 16, kClutX, kClutY, kPageBits})}},
    {"textured_quad_sprite_mirrored",
     {cmd(0x2C, kGrey), V(10, 10), UV(16, 0, kClut), V(26, 10), UV(0, 0, kPage), V(10, 26), UV(16, 16), V(26, 26),
      UV(0, 16)},
     {call("set_color_modulation", {128, 128, 128, 0}), call("set_semi_transparency", {0, 2}),
      call("draw_textured_rect_scaled", {10, 10, 16, 16, 16, 0, 0, 16, kClutX, kClutY, kPageBits})}},
    {"textured_quad_rotated_as_two_triangles",
     {cmd(0x2C, kGrey), V(20, 0), UV(0, 0, kClut), V(40, 20), UV(16, 0, kPage), V(0, 20), UV(0, 16), V(20, 40),
      UV(16, 16)},
     {call("set_color_modulation", {128, 128, 128, 0}), call("set_semi_transparency", {0, 2}),
      call("draw_textured_triangle", {20, 0, 0, 0, 40, 20, 16, 0, 0, 20, 0, 16, kClutX, kClutY, kPageBits}),
      call("draw_textured_triangle", {0, 20, 0, 16, 40, 20, 16, 0, 20, 40, 16, 16, kClutX, kClutY, kPageBits})}},
    {"gouraud_quad",
     {cmd(0x38, kRed), V(0, 0), kGreen, V(30, 0), kBlue, V(0, 30), kGrey, V(30, 30)},
     {call("set_semi_transparency", {0, 0}),
      call("draw_gouraud_triangle", {0, 0, bgr(kRed), 30, 0, bgr(kGreen), 0, 30, bgr(kBlue)}),
      call("draw_gouraud_triangle", {0, 30, bgr(kBlue), 30, 0, bgr(kGreen), 30, 30, bgr(kGrey)})}},
    {"shaded_textured_quad",
     {cmd(0x3D, kRed), V(0, 0), UV(0, 0, kClut), kGreen, V(30, 0), UV(30, 0, kPage), kBlue, V(0, 30), UV(0, 30),
      kGrey, V(30, 30), UV(30, 30)},
     {call("set_semi_transparency", {0, 2}),
      call("draw_shaded_textured_triangle",
           {0, 0, 0, 0, kRed, 30, 0, 30, 0, kGreen, 0, 30, 0, 30, kBlue, kClutX, kClutY, kPageBits, 1}),
      call("draw_shaded_textured_triangle",
           {0, 30, 0, 30, kBlue, 30, 0, 30, 0, kGreen, 30, 30, 30, 30, kGrey, kClutX, kClutY, kPageBits, 1})}},
    {"line",
     {cmd(0x40, kRed), V(0, 0), V(100, 50)},
     {call("set_semi_transparency", {0, 0}), call("draw_line", {0, 0, 100, 50, bgr(kRed)})}},
    {"shaded_line",
     {cmd(0x52, kRed), V(0, 0), kBlue, V(10, 90)},
     {call("set_semi_transparency", {1, 0}), call("draw_shaded_line", {0, 0, bgr(kRed), 10, 90, bgr(kBlue)})}},
    {"too_long_line_is_dropped", {cmd(0x40, kRed), V(-600, 0), V(600, 0)}, {}},
    // Only a word with 0x5 in the top nibble of both halves ends a polyline; one half alone
    // is a vertex (or a colour) like any other.
    {"polyline_vertex_words_that_look_half_like_the_end_marker",
     {cmd(0x48, kRed), V(0, 0), 0x50050014, 0x000A5028, 0x55555555},
     {call("set_semi_transparency", {0, 0}), call("draw_line", {0, 0, 20, 5, bgr(kRed)}),
      call("draw_line", {20, 5, 40, 10, bgr(kRed)})}},
    {"shaded_polyline_colour_word_with_the_marker_in_one_half",
     {cmd(0x58, kRed), V(0, 0), 0x500000F8, V(8, 0), 0x5ABC5DEF},
     {call("set_semi_transparency", {0, 0}), call("draw_shaded_line", {0, 0, bgr(kRed), 8, 0, 0x1F})}},
    // Segments of exactly 1023 across or 511 down are drawn; one pixel more is not.
    {"polyline_distance_limits_at_the_boundary",
     {cmd(0x48, kRed), V(-512, 0), V(511, 0), V(-513, 0), V(-513, 511), V(-513, -1), 0x55555555},
     {call("set_semi_transparency", {0, 0}), call("draw_line", {-512, 0, 511, 0, bgr(kRed)}),
      call("draw_line", {-513, 0, -513, 511, bgr(kRed)})}},
    // The size limits of lines and triangles: 1023 across or 511 down are drawn, one more
    // is not.
    {"lines_at_the_size_limits",
     {cmd(0x40, kRed), V(-512, 0), V(511, 0), cmd(0x40, kRed), V(-512, 0), V(512, 0), cmd(0x40, kRed), V(0, -256),
      V(0, 255), cmd(0x40, kRed), V(0, -256), V(0, 256)},
     {call("set_semi_transparency", {0, 0}), call("draw_line", {-512, 0, 511, 0, bgr(kRed)}),
      call("set_semi_transparency", {0, 0}), call("draw_line", {0, -256, 0, 255, bgr(kRed)})}},
    {"triangles_at_the_size_limits",
     {cmd(0x20, kRed), V(-512, 0), V(511, 0), V(0, 10), cmd(0x20, kRed), V(-512, 0), V(512, 0), V(0, 10),
      cmd(0x20, kRed), V(0, -256), V(10, 255), V(0, 0), cmd(0x20, kRed), V(0, -256), V(10, 256), V(0, 0)},
     {call("set_semi_transparency", {0, 0}), call("draw_flat_triangle", {-512, 0, 511, 0, 0, 10, bgr(kRed)}),
      call("set_semi_transparency", {0, 0}), call("draw_flat_triangle", {0, -256, 10, 255, 0, 0, bgr(kRed)})}},
    // A size word above 0x1FFFFFF makes a flat rectangle 511 high; a textured rectangle
    // keeps the nine low bits of its height.
    {"flat_rectangle_height_beyond_the_field_is_511",
     {cmd(0x60, kGreen), V(0, 0), 0x02000010},
     {call("set_semi_transparency", {0, 0}), call("draw_flat_rect", {0, 0, 16, 511, bgr(kGreen)})}},
    {"textured_rectangle_height_keeps_nine_bits",
     {cmd(0x64, kGrey), V(0, 0), UV(0, 0, kClut), 0x02100010},
     {call("set_color_modulation", {128, 128, 128, 0}), call("set_semi_transparency", {0, 0}),
      call("draw_textured_rect", {0, 0, 16, 16, 0, 0, kClutX, kClutY, 0})}},
    // The drawing area's corners are ten bits each: bit 20 of E3 and E4 is no part of them.
    {"drawing_area_fields_are_ten_bits",
     {cmd(0xE3, 5 | 600 << 10 | 1 << 20), cmd(0xE4, 1000 | 700 << 10 | 3 << 20)},
     {call("set_draw_area", {5, 600, 1023, 511}), call("set_draw_area", {5, 600, 1000, 700})}},
    {"flat_rectangle",
     {cmd(0x60, kGreen), V(5, 6), 0x00200030},
     {call("set_semi_transparency", {0, 0}), call("draw_flat_rect", {5, 6, 48, 32, bgr(kGreen)})}},
    {"flat_rectangle_width_1024_is_1023",
     {cmd(0x60, kGreen), V(0, 0), 0x00100400},
     {call("set_semi_transparency", {0, 0}), call("draw_flat_rect", {0, 0, 1023, 16, bgr(kGreen)})}},
    {"textured_rectangle_width_1024_masks_to_nothing", {cmd(0x64, kGrey), V(0, 0), UV(0, 0, kClut), 0x00100400}, {}},
    {"flat_rectangle_height_0_draws_nothing", {cmd(0x60, kGreen), V(0, 0), 0x00000010}, {}},
    {"textured_rectangle_page_from_drawing_state",
     {cmd(0xE1, page_bits(3, 1, 1, 2)), cmd(0x65, kGrey), V(8, 9), UV(4, 5, kClut), 0x00140018},
     {call("set_color_modulation", {128, 128, 128, 1}), call("set_semi_transparency", {0, 1}),
      call("draw_textured_rect", {8, 9, 24, 20, 4, 5, kClutX, kClutY, 3 | 1 << 4 | 1 << 5 | 2 << 7})}},
    {"dot_1x1",
     {cmd(0x68, kRed), V(7, 8)},
     {call("set_semi_transparency", {0, 0}), call("draw_flat_rect", {7, 8, 1, 1, bgr(kRed)})}},
    {"textured_1x1",
     {cmd(0x6C, kGrey), V(7, 8), UV(3, 4, kClut)},
     {call("set_color_modulation", {128, 128, 128, 0}), call("set_semi_transparency", {0, 0}),
      call("draw_textured_rect", {7, 8, 1, 1, 3, 4, kClutX, kClutY, 0})}},
    {"sprite_8x8",
     {cmd(0x72, kRed), V(7, 8)},
     {call("set_semi_transparency", {1, 0}), call("draw_flat_rect", {7, 8, 8, 8, bgr(kRed)})}},
    {"textured_8x8",
     {cmd(0x74, kGrey), V(7, 8), UV(16, 24, kClut)},
     {call("set_color_modulation", {128, 128, 128, 0}), call("set_semi_transparency", {0, 0}),
      call("draw_textured_rect", {7, 8, 8, 8, 16, 24, kClutX, kClutY, 0})}},
    {"sprite_16x16",
     {cmd(0x78, kRed), V(7, 8)},
     {call("set_semi_transparency", {0, 0}), call("draw_flat_rect", {7, 8, 16, 16, bgr(kRed)})}},
    {"textured_16x16",
     {cmd(0x7C, kGrey), V(7, 8), UV(32, 48, kClut)},
     {call("set_color_modulation", {128, 128, 128, 0}), call("set_semi_transparency", {0, 0}),
      call("draw_textured_rect", {7, 8, 16, 16, 32, 48, kClutX, kClutY, 0})}},
    // The textured tiles take a short way of their own: the drawing offset, the drawing
    // state's page, the raw and blend bits and the drawing area's edges must reach it.
    {"textured_16x16_raw_blended_offset_page_from_drawing_state",
     {cmd(0xE1, page_bits(3, 1, 1, 2)), cmd(0xE5, 100 | (0x7FF & -20) << 11), cmd(0x7F, kGrey), V(7, 30),
      UV(32, 48, kClut)},
     {call("set_draw_offset", {100, -20}), call("set_color_modulation", {128, 128, 128, 1}),
      call("set_semi_transparency", {1, 1}),
      call("draw_textured_rect", {107, 10, 16, 16, 32, 48, kClutX, kClutY, 3 | 1 << 4 | 1 << 5 | 2 << 7})}},
    {"textured_tiles_at_the_drawing_area_edges",
     {cmd(0xE3, 100 | 100 << 10), cmd(0xE4, 200 | 200 << 10), cmd(0x74, kGrey), V(92, 150), UV(0, 0, kClut),
      cmd(0x74, kGrey), V(93, 150), UV(1, 2, kClut), cmd(0x7C, kGrey), V(201, 150), UV(0, 0, kClut),
      cmd(0x7C, kGrey), V(150, 84), UV(0, 0, kClut), cmd(0x7C, kGrey), V(150, 85), UV(3, 4, kClut)},
     {call("set_draw_area", {100, 100, 1023, 511}), call("set_draw_area", {100, 100, 200, 200}),
      call("set_color_modulation", {128, 128, 128, 0}), call("set_semi_transparency", {0, 0}),
      call("draw_textured_rect", {93, 150, 8, 8, 1, 2, kClutX, kClutY, 0}),
      call("set_color_modulation", {128, 128, 128, 0}), call("set_semi_transparency", {0, 0}),
      call("draw_textured_rect", {150, 85, 16, 16, 3, 4, kClutX, kClutY, 0})}},
    {"drawing_offset_is_added",
     {cmd(0xE5, 100 | (0x7FF & -20) << 11), cmd(0x20, kRed), V(1, 30), V(11, 30), V(1, 40)},
     {call("set_draw_offset", {100, -20}), call("set_semi_transparency", {0, 0}),
      call("draw_flat_triangle", {101, 10, 111, 10, 101, 20, bgr(kRed)})}},
    {"primitives_outside_the_drawing_area_are_dropped",
     {cmd(0xE3, 100 | 100 << 10), cmd(0xE4, 200 | 200 << 10), cmd(0x20, kRed), V(201, 0), V(300, 0), V(250, 50),
      cmd(0x60, kRed), V(50, 150), 0x00100032, cmd(0x60, kRed), V(50, 150), 0x00100033, cmd(0x78, kRed), V(300, 300),
      cmd(0x40, kRed), V(0, 99), V(99, 0)},
     {call("set_draw_area", {100, 100, 1023, 511}), call("set_draw_area", {100, 100, 200, 200}),
      call("set_semi_transparency", {0, 0}), call("draw_flat_rect", {50, 150, 51, 16, bgr(kRed)}),
      call("set_semi_transparency", {0, 0}), call("draw_flat_rect", {300, 300, 16, 16, bgr(kRed)})}},
};

// googletest builds a new fixture object for each row, and several rows rely on starting from
// fresh drawing state. After a lone E3, for example, they expect the opposite corner still to be
// (1023, 511).
class Primitives : public GpuFixture, public ::testing::WithParamInterface<PrimitiveCase> {};

// The single body behind all rows of the table. A new primitive variant needs a new row and no new
// code.
TEST_P(Primitives, ReachTheRendererAsTheirCaseTableSays)
{
    const PrimitiveCase& c = GetParam();
    send(c.words);
    // drawn() is used here and not rec.calls because the log also holds the per-triangle precision
    // calls, which would bury the ones under test. Tests that are about those calls read rec.calls
    // directly.
    EXPECT_EQ(rec.drawn(), c.calls);
    // A wrong word count can still give the right draw calls. If the parser waited for one word
    // more, it would swallow the start of the next command, and this check notices that even when
    // the row holds a single command.
    EXPECT_EQ(g_gpu.gp0_state, u32(GP0_WAIT_COMMAND)) << "the packet must end the command";
}

// Puts the row's name into the test name, so that one row can be picked with a filter and a
// failure says which primitive broke, where the default would be a running index.
INSTANTIATE_TEST_SUITE_P(Gp0, Primitives, ::testing::ValuesIn(kPrimitiveCases),
                         [](const auto& info) { return std::string(info.param.name); });

class Commands : public GpuFixture {};

// The parser has to know how many words belong to a command before it can find the next one, so
// one wrong count shifts everything that follows in the stream.
TEST_F(Commands, WordCountsOfEveryOpcode)
{
    // The ranges cover 0x00 to 0xFF without a gap. The counts include the command word: a textured
    // quad (0x2C) is 1 + 4 vertices + 4 texture coordinates = 9, and a shaded one (0x3C) adds
    // three more colours for 12. Polylines answer -1 because their length is open until the end
    // marker, and 0xF0 to 0xFE answer 0. For 0xA0 to 0xDF the 3 is just the header; the pixel
    // words of an upload come on top.
    struct Range {
        int lo, hi, words;
    } const ranges[] = {{0x00, 0x01, 1}, {0x02, 0x02, 3}, {0x03, 0x1F, 1}, {0x20, 0x23, 4}, {0x24, 0x27, 7},
                        {0x28, 0x2B, 5}, {0x2C, 0x2F, 9}, {0x30, 0x33, 6}, {0x34, 0x37, 9}, {0x38, 0x3B, 8},
                        {0x3C, 0x3F, 12}, {0x40, 0x47, 3}, {0x48, 0x4F, -1}, {0x50, 0x57, 4}, {0x58, 0x5F, -1},
                        {0x60, 0x63, 3}, {0x64, 0x67, 4}, {0x68, 0x6B, 2}, {0x6C, 0x6F, 3}, {0x70, 0x73, 2},
                        {0x74, 0x77, 3}, {0x78, 0x7B, 2}, {0x7C, 0x7F, 3}, {0x80, 0x9F, 4}, {0xA0, 0xDF, 3},
                        {0xE0, 0xEF, 1}, {0xF0, 0xFE, 0}, {0xFF, 0xFF, 1}};
    // The opcode counter is an int on purpose: an 8-bit one would wrap from 0xFF to 0 and the last
    // range would never end.
    for (const Range& r : ranges)
        for (int op = r.lo; op <= r.hi; ++op)
            EXPECT_EQ(gp0_command_word_count(u8(op)), r.words) << "opcode 0x" << std::hex << op;
}

// The page in a triangle's second texture coordinate word is drawing state, so it has to be stored
// before the size check can throw the triangle away. Later rectangles take their page from that
// state.
TEST_F(Commands, RejectedTriangleStillChangesTheTexturePage)
{
    // The triangle spans 1200 columns from -600 to 600, above the limit of 1023, so nothing is
    // drawn. The page word still has to reach the status register: 9 + 16 + 96 + 256 = 0x179.
    send({cmd(0x24, kGrey), V(-600, 0), UV(0, 0, kClut), V(600, 0), UV(0, 0, page_bits(9, 1, 3, 2)), V(0, 10),
          UV(0, 0)});
    EXPECT_TRUE(rec.drawn().empty());
    EXPECT_EQ(gpu_read_gpustat() & 0x1FF, u32(9 | 1 << 4 | 3 << 5 | 2 << 7));
}

TEST_F(Commands, FillRoundsPositionAndSizeAndIgnoresTheDrawingArea)
{
    // In the first fill, x 0x3F8 (1016) is rounded down to a multiple of 16, 1008, and the width 1
    // is rounded up to 16; y 10 and height 32 stay as they are. Both fills lie above and partly
    // left of the area starting at (500, 500) and are passed on all the same. The second has size
    // 0 and is forwarded as 0 by 0, unlike a copy, where 0 means the full size.
    send({cmd(0xE3, 500 | 500 << 10), cmd(0x02, kRed), 0x000A03F8, 0x00200001, cmd(0x02, kBlue), V(16, 3), 0});
    const std::vector<std::string> expected = {call("set_draw_area", {500, 500, 1023, 511}),
                                               call("fill_rect", {1008, 10, 16, 32, bgr(kRed)}),
                                               call("fill_rect", {16, 3, 0, 0, bgr(kBlue)})};
    EXPECT_EQ(rec.drawn(), expected);
}

TEST_F(Commands, VramCopyWithSizeZeroIsTheWholeVram)
{
    // The size word 0x00030004 is 4 wide and 3 high. In the second copy both size fields are 0,
    // which stands for the maximum, 1024 by 512, and not for an empty copy.
    send({cmd(0x80), V(1, 2), V(300, 400), 0x00030004, cmd(0x80), 0, 0, 0});
    const std::vector<std::string> expected = {call("copy_rect", {1, 2, 300, 400, 4, 3}),
                                               call("copy_rect", {0, 0, 0, 0, 1024, 512})};
    EXPECT_EQ(rec.drawn(), expected);
}

TEST_F(Commands, UploadOfThreePixelsEndsInsideItsSecondWord)
{
    // Three pixels need two words, with one half left over. The dot command follows at once to
    // show that the parser goes back to commands right after the second word: if it took one word
    // too many, the dot would be lost as pixel data.
    send({cmd(0xA0), V(100, 200), 0x00010003, 0x22221111, 0x44443333, cmd(0x68, kRed), V(0, 0)});
    const u16* vram = gpu_get_vram();
    EXPECT_EQ(vram[200 * 1024 + 100], 0x1111);
    EXPECT_EQ(vram[200 * 1024 + 101], 0x2222);
    EXPECT_EQ(vram[200 * 1024 + 102], 0x3333);
    EXPECT_EQ(vram[200 * 1024 + 103], 0x0000) << "the high half of the last word is dropped";
    // The renderer gets the upload as one call for the whole rectangle, and it must come before
    // the dot, because a draw after an upload has to see the new pixels.
    const std::vector<std::string> expected = {call("vram_transfer_in", {100, 200, 3, 1}),
                                               call("set_semi_transparency", {0, 0}),
                                               call("draw_flat_rect", {0, 0, 1, 1, bgr(kRed)})};
    EXPECT_EQ(rec.drawn(), expected);
    EXPECT_EQ(rec.last_upload, (std::vector<uint16_t>{0x1111, 0x2222, 0x3333}));
    // The text hook is told about the same rectangle, once per upload and not once per data word.
    ASSERT_EQ(gpu_doubles::text_uploads.size(), 1u);
    EXPECT_EQ(gpu_doubles::text_uploads[0], (std::vector<int>{100, 200, 3, 1}));
}

// Both transfers wrap at column 1024 and row 512: the upload writes the corner cells, the
// download reads them back in the same order.
TEST_F(Commands, TransfersWrapAtTheVramEdges)
{
    // The upload is 4 by 2 pixels at the bottom right corner, so four data words carry the values
    // 1 to 8. After column 1023 a row goes on at column 0, and the second row lands in row 0.
    send({cmd(0xA0), V(1022, 511), 0x00020004, 0x00020001, 0x00040003, 0x00060005, 0x00080007});
    const u16* vram = gpu_get_vram();
    // The VRAM cells in transfer order. The value expected in a cell is its index here plus one.
    const int cells[8][2] = {{1022, 511}, {1023, 511}, {0, 511}, {1, 511}, {1022, 0}, {1023, 0}, {0, 0}, {1, 0}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(vram[cells[i][1] * 1024 + cells[i][0]], i + 1) << "pixel " << i;
    EXPECT_EQ(rec.last_upload, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    send({cmd(0xC0), V(1022, 511), 0x00020004});
    // Each word holds two pixels, the earlier one in the low half: word 0 is 2 << 16 | 1 and word
    // 3 is 8 << 16 | 7.
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(gpu_read_gpuread(), (2 * i + 2) << 16 | (2 * i + 1)) << "word " << i;

    // Positions are 10 and 9 bits, sizes too: the bits above them are no part of a rectangle.
    rec.calls.clear();
    // The extra high bits are set on purpose: 0xFC04 & 0x3FF = 4 and 0x0207 & 0x1FF = 7. A parser
    // that kept them would address cells outside VRAM or transfer far too many pixels, and would
    // then take the following commands for data.
    constexpr u32 kPos = 0x0207FC04, kDest = 0x0209FC06, kSize = 0x0201FC02;  // (4, 7), (6, 9), 2 x 1
    send({cmd(0xA0), kPos, kSize, 0xBBBBAAAA, cmd(0x80), kPos, kDest, kSize, cmd(0xC0), kPos, kSize});
    const std::vector<std::string> expected = {call("vram_transfer_in", {4, 7, 2, 1}),
                                               call("copy_rect", {4, 7, 6, 9, 2, 1})};
    EXPECT_EQ(rec.drawn(), expected);
    EXPECT_EQ(vram[7 * 1024 + 4], 0xAAAA);
    EXPECT_EQ(vram[7 * 1024 + 5], 0xBBBB);
    EXPECT_EQ(gpu_read_gpuread(), 0xBBBBAAAAu);
    EXPECT_EQ(gpu_read_gpustat() & GPUSTAT_READY_VRAM_SEND, 0u) << "one word ends a 2 x 1 download";
}

// E6 bit 0 sets bit 15 on written pixels, and bit 1 protects pixels that already have it. Both
// apply to CPU uploads as well as to drawing.
TEST_F(Commands, UploadHonoursTheMaskBits)
{
    // Both pixels are sent as 0x7FFF. The first cell has bit 15 and stays 0x8001; the second does
    // not, so it takes the pixel with the bit added, 0x7FFF | 0x8000 = 0xFFFF.
    u16* vram = gpu_get_vram();
    vram[0] = 0x8001;  // protected
    vram[1] = 0x0002;
    send({cmd(0xE6, 3), cmd(0xA0), V(0, 0), 0x00010002, 0x7FFF7FFF});
    EXPECT_EQ(vram[0], 0x8001) << "a pixel with bit 15 set is kept while the check is on";
    EXPECT_EQ(vram[1], 0xFFFF) << "uploaded pixels get bit 15 while the set bit is on";
    // Two pixels, two reads: the check looks at each destination pixel by itself.
    EXPECT_EQ(rec.vram_reads, 2) << "the check reads through the renderer";
    EXPECT_EQ(rec.drawn().front(), call("set_mask_bits", {1, 1}));
}

TEST_F(Commands, DownloadStreamsPixelsThroughGpuread)
{
    // Six pixels in two rows of three, numbered 0x100 to 0x105 in transfer order. The width is
    // odd, so the second word joins the last pixel of row 10 with the first of row 11.
    u16* vram = gpu_get_vram();
    for (int i = 0; i < 6; ++i)
        vram[10 * 1024 + 20 + (i % 3) + (i / 3) * 1024] = u16(0x100 + i);
    // Must come after the loop, which would overwrite it. The pixel becomes 0x8101 and lands in
    // the high half of the first word, 0x81010100.
    vram[10 * 1024 + 21] |= 0x8000;  // the mask bit comes back with the pixel
    send({cmd(0xC0), V(20, 10), 0x00020003});
    EXPECT_NE(gpu_read_gpustat() & GPUSTAT_READY_VRAM_SEND, 0u);
    EXPECT_EQ(gpu_read_gpuread(), 0x81010100u);
    EXPECT_EQ(gpu_read_gpuread(), 0x01030102u);
    EXPECT_EQ(gpu_read_gpuread(), 0x01050104u);
    EXPECT_EQ(gpu_read_gpustat() & GPUSTAT_READY_VRAM_SEND, 0u);
    EXPECT_EQ(gpu_read_gpuread(), 0x01050104u) << "after the transfer GPUREAD keeps its last value";
    u32 x, y, w, h, func, sp, s1, w0, w1, count;
    // Entry 0 is the most recent transfer. The count stays at 3 although GPUREAD was read four
    // times, because the fourth read came after the last pixel.
    ASSERT_EQ(gpu_get_c0_history(0, &x, &y, &w, &h, &func, &sp, &s1, &w0, &w1, &count), 1);
    EXPECT_EQ((std::vector<u32>{x, y, w, h, w0, w1, count}),
              (std::vector<u32>{20, 10, 3, 2, 0x81010100u, 0x01030102u, 3}));
}

TEST_F(Commands, AnOddSizedDownloadEndsHalfwayThroughItsLastWord)
{
    // The two odd values are traps around the 3 by 1 rectangle. If the last word were filled from
    // the pixel to the right, its high half would read 0x6666, and if the read ran on into the
    // next row it would read 0x7777.
    u16* vram = gpu_get_vram();
    vram[10 * 1024 + 20] = 0x0101;
    vram[10 * 1024 + 21] = 0x0102;
    vram[10 * 1024 + 22] = 0x0103;
    vram[10 * 1024 + 23] = 0x6666;  // right of the rectangle
    vram[11 * 1024 + 20] = 0x7777;  // where a read that went on past the end would land
    send({cmd(0xC0), V(20, 10), 0x00010003});
    EXPECT_EQ(gpu_read_gpuread(), 0x01020101u);
    EXPECT_EQ(gpu_read_gpuread(), 0x00000103u) << "the last pixel alone, the high half empty";
    EXPECT_EQ(gpu_read_gpustat() & GPUSTAT_READY_VRAM_SEND, 0u);
    EXPECT_EQ(gpu_read_gpuread(), 0x00000103u) << "the word after the end repeats the last one";
    u32 x, y, w, h, func, sp, s1, w0, w1, count;
    ASSERT_EQ(gpu_get_c0_history(0, &x, &y, &w, &h, &func, &sp, &s1, &w0, &w1, &count), 1);
    EXPECT_EQ(count, 2u) << "reads after the end are no part of the transfer";
    // GP1 command 0x10 puts its answer where GPUREAD returns it, replacing the last word of the
    // download that had been kept there.
    gpu_write_gp1(0x10000007);
    EXPECT_EQ(gpu_read_gpuread(), 2u) << "outside a transfer an information request sets the value";
}

TEST_F(Commands, EnvironmentCommands)
{
    // Mostly all-ones arguments show where each field is cut. E2 keeps 20 bits. The drawing area
    // keeps ten bits a corner, so E4's bottom edge is 1023 although VRAM has 512 rows. The drawing
    // offset is 11-bit two's complement, so 0x7FF means -1 and 0x400 means -1024.
    send({cmd(0xE1, 0x0FFF), cmd(0xE2, 0xFFFFFF), cmd(0xE3, 0x3FF | 0x1FF << 10), cmd(0xE4, 0xFFFFF),
          cmd(0xE5, 0x7FF | 0x400 << 11), cmd(0xE6, 2)});
    // E1 has no call in this list: the drawing mode is stored and reaches the renderer later, with
    // the primitives that use it.
    const std::vector<std::string> expected = {
        call("set_texture_window", {0xFFFFF}), call("set_draw_area", {1023, 511, 1023, 511}),
        call("set_draw_area", {1023, 511, 1023, 1023}), call("set_draw_offset", {-1, -1024}),
        call("set_mask_bits", {0, 1})};
    EXPECT_EQ(rec.drawn(), expected);
    // E1's low 12 bits land in GPUSTAT bits 0-10 and 15; E6 in bits 11-12.
    const u32 stat = gpu_read_gpustat();
    // E1's bits 0-10 keep their places in the status register, but bit 11 moves to bit 15, so one
    // mask over twelve bits could not check them both.
    EXPECT_EQ(stat & 0x7FF, 0x7FFu);
    EXPECT_NE(stat & (1u << 15), 0u);
    EXPECT_EQ(stat & (3u << 11), 2u << 11);
    EXPECT_EQ(gpu_doubles::sync_target_calls, 2) << "the wide target follows every drawing-area change";
    GpuDrawArea a;
    gpu_get_draw_area(&a);
    EXPECT_EQ((std::vector<long long>{a.left, a.top, a.right, a.bottom, a.offset_x, a.offset_y}),
              (std::vector<long long>{1023, 511, 1023, 1023, -1, -1024}));
}

// A polyline has no word count, so the parser draws a segment whenever a further vertex arrives
// and keeps the last point, and for a shaded line its colour too, as the start of the next.
TEST_F(Commands, PolylinesDrawSegmentsUntilTheTerminator)
{
    // The two end markers differ on purpose. The test for the end is the value 5 in the top nibble
    // of both halves, so 0x55555555 and 0x50005000 both count. The blend state is sent once for
    // each polyline and not again for each segment.
    send({cmd(0x48, kRed), V(0, 0), V(10, 0), V(10, 10), 0x55555555, cmd(0x5A, kRed), V(0, 0), kGreen, V(20, 0),
          kBlue, V(20, 20), 0x50005000});
    const std::vector<std::string> expected = {
        call("set_semi_transparency", {0, 0}), call("draw_line", {0, 0, 10, 0, bgr(kRed)}),
        call("draw_line", {10, 0, 10, 10, bgr(kRed)}), call("set_semi_transparency", {1, 0}),
        call("draw_shaded_line", {0, 0, bgr(kRed), 20, 0, bgr(kGreen)}),
        call("draw_shaded_line", {20, 0, bgr(kGreen), 20, 20, bgr(kBlue)})};
    EXPECT_EQ(rec.drawn(), expected);
    EXPECT_EQ(g_gpu.gp0_state, u32(GP0_WAIT_COMMAND));
}

TEST_F(Commands, PolylineEdgeCases)
{
    // A colour word with the terminator's bits ends a shaded polyline; a segment too long
    // is skipped but its end starts the next one.
    send({cmd(0x58, kRed), V(0, 0), 0x50ff5000, V(5, 5), cmd(0x48, kBlue), V(-600, 0), V(600, 0), V(600, 10),
          0x5ABC5DEF});
    // The first polyline ends before it has a second vertex and leaves just its state call. In the
    // second one the step from x -600 to 600 spans 1200 and is skipped, yet (600, 0) is still
    // remembered, so the short segment down to (600, 10) is drawn.
    const std::vector<std::string> expected = {call("set_semi_transparency", {0, 0}),
                                               call("set_semi_transparency", {0, 0}),
                                               call("draw_line", {600, 0, 600, 10, bgr(kBlue)})};
    // The word V(5, 5) is 0x00050005. With the polyline closed it is read as a new command with
    // opcode 0x00, which does nothing.
    EXPECT_EQ(rec.drawn(), expected) << "V(5,5) after the terminator is no polyline vertex";
    // The opcode counter goes up once for the command word and not for the vertices after it.
    EXPECT_EQ(gpu_get_opcode_count(0x48), 1u);
}

TEST_F(Commands, StrayCommandWordsAreIgnoredAndCounted)
{
    // The three unknown opcodes must each use up exactly one word. If one of them waited for
    // arguments, it would swallow the dot that follows, and the draw check would fail.
    send({0xF3000000, 0xFE123456, cmd(0x1F), cmd(0x68, kRed), V(1, 1)});
    EXPECT_EQ(g_gpu.gp0_stray_count, 3u);
    EXPECT_EQ(rec.drawn(),
              (std::vector<std::string>{call("set_semi_transparency", {0, 0}),
                                        call("draw_flat_rect", {1, 1, 1, 1, bgr(kRed)})}));
    // E0, E7-EF and FF are accepted silently.
    send({cmd(0xE0), cmd(0xE7), cmd(0xEF), cmd(0xFF)});
    EXPECT_EQ(g_gpu.gp0_stray_count, 3u);
    EXPECT_EQ(gpu_get_opcode_count(0xFF), 1u);
}

TEST_F(Commands, CountersAndHistoryRing)
{
    // The record has to be switched on before the commands are sent, because it keeps nothing that
    // arrived earlier.
    gpu_diag_set_recording(true);
    s_frame_count = 7;
    gpu_set_gp0_source(0x00123400);
    send({cmd(0x00), cmd(0x02, kRed), 0, 0x00100010});
    gpu_set_gp0_source(0x00123410);
    send({cmd(0x68, kRed), V(1, 1), cmd(0x80), 0, 0, 0x00010001, cmd(0xE1)});
    u64 nop, fill, draw, env, copy;
    gpu_get_gp0_stats(&nop, &fill, &draw, &env, &copy);
    // The fixture's two drawing-area words count too.
    EXPECT_EQ((std::vector<u64>{nop, fill, draw, env, copy}), (std::vector<u64>{1, 1, 1, 3, 1}));
    // The count is of words and not of commands: 1 + 3 + 2 + 4 + 1 = 11 from this test, plus the
    // two the fixture sent.
    EXPECT_EQ(gpu_get_gp0_count(), 13u);
    // Room for eight records while five are expected, so the returned number shows what the ring
    // held for frame 7 and not where the buffer ended.
    std::vector<Gp0RingRecord> records(8);
    ASSERT_EQ(gpu_gp0_ring_dump_frame(7, records.data(), 8), 5);
    EXPECT_EQ(records[1].opcode, 0x02);
    EXPECT_EQ(records[1].word_count, 3);
    EXPECT_EQ(records[1].words[2], 0x00100010u);
    EXPECT_EQ(records[1].source_addr, 0x00123400u);
    EXPECT_EQ(records[2].source_addr, 0x00123410u);
    // The packet did not come through a linked list, so it has no place in the ordering table and
    // the rank is -1.
    EXPECT_EQ(records[2].ot_rank, -1);
    // The fixture's words came before the record was on: the oldest record is of frame 7.
    s_frame_count = 9;
    // Frame 8 has no commands. The span runs from the oldest record's frame to the newest one's,
    // here 7 to 9, and this sixth command brings the total to 6.
    send({cmd(0xE0)});
    u32 first, last;
    gpu_gp0_ring_frame_span(&first, &last);
    EXPECT_EQ(first, 7u);
    EXPECT_EQ(last, 9u);
    EXPECT_EQ(gpu_gp0_ring_total(), 6u);
}

TEST_F(Commands, VramCopyRecordsReturnAddressesFromTheGuestStack)
{
    // The stack pointer is 0x100 bytes below the end of the 2 MB RAM, so the scan has 64 words to
    // look at. They are cleared first, which leaves the three addresses stored below as the
    // candidates.
    CPUState ctx{};
    ctx.gpr[kRegSp] = 0x801FFF00;
    ctx.gpr[kRegRa] = 0x80012345;
    debug_cpu_ptr = &ctx;
    gpu_diag_set_recording(true);
    u8* ram = memory_get_ram_ptr();
    auto put = [&](u32 address, u32 value) { std::memcpy(ram + (address & 0x1FFFFF), &value, 4); };
    std::memset(ram + 0x1FFF00, 0, 0x100);
    // A MIPS call returns to the address eight bytes after it, past its delay slot. A stack word
    // is therefore taken for a return address when a JAL or JALR sits at that address minus 8.
    put(0x80020000 - 8, 0x0C000000);    // JAL before 0x80020000
    put(0x80030000 - 8, 0x03E00009);    // JALR before 0x80030000
    put(0x801FFF04, 0x80040000);        // in range, no call before it
    put(0x801FFF08, 0x80020000);
    put(0x801FFF10, 0x80030000);
    put(0x80040000 - 8, 0x00000000);
    s_frame_count = 5;
    send({cmd(0x80), 0, V(8, 0), 0x00010001});
    Gp0RingRecord r;
    ASSERT_EQ(gpu_gp0_ring_dump_frame(5, &r, 1), 1);
    EXPECT_EQ(r.guest_sp, 0x801FFF00u);
    EXPECT_EQ(r.guest_ra, 0x80012345u);
    // The word 0x80040000 comes first on the stack but is passed over, since no call stands in
    // front of it. The two confirmed addresses move up and the third slot stays 0.
    EXPECT_EQ(r.stack_ras[0], 0x80020000u);
    EXPECT_EQ(r.stack_ras[1], 0x80030000u);
    EXPECT_EQ(r.stack_ras[2], 0u);
    // Removing both call instructions leaves no confirmed return address, which brings the
    // fallback into play: all three words are then reported in stack order, starting with the one
    // that was passed over before.
    put(0x80020000 - 8, 0);
    put(0x80030000 - 8, 0);
    send({cmd(0x80), 0, V(8, 0), 0x00010001});
    // Both copies belong to frame 5, so the dump returns the earlier one first and the new record
    // is at index 1.
    std::vector<Gp0RingRecord> two(2);
    ASSERT_EQ(gpu_gp0_ring_dump_frame(5, two.data(), 2), 2);
    EXPECT_EQ((std::vector<u32>{two[1].stack_ras[0], two[1].stack_ras[1], two[1].stack_ras[2]}),
              (std::vector<u32>{0x80040000u, 0x80020000u, 0x80030000u}))
        << "with no call found, aligned words in the code range are kept";
}

TEST_F(Commands, UploadHistoryRecordsTheFirstWordsAndTheGuestRegisters)
{
    CPUState ctx{};
    // Leaves eight bytes of RAM above the stack pointer, fewer than the record has room for, so
    // the copy has to stop early instead of reading past the end of the RAM buffer.
    ctx.gpr[kRegSp] = 0x801FFFF8;  // two words before the end of RAM
    ctx.gpr[17] = 0x11;
    ctx.gpr[kRegA0] = 0xA0;
    debug_cpu_ptr = &ctx;
    u8* ram = memory_get_ram_ptr();
    const u32 stack[2] = {0xCAFE0001, 0xCAFE0002};
    std::memcpy(ram + 0x1FFFF8, stack, 8);
    s_frame_count = 3;
    // The rectangle is 16 by 1 pixels, hence eight data words. The history keeps the first two of
    // them and the total.
    send({cmd(0xA0), V(0, 0), 0x00010010, 1, 2, 3, 4, 5, 6, 7, 8});
    u32 x, y, w, h, w0, w1, n;
    ASSERT_EQ(gpu_get_a0_history(0, &x, &y, &w, &h, &w0, &w1, &n), 1);
    EXPECT_EQ((std::vector<u32>{x, y, w, h, w0, w1, n}), (std::vector<u32>{0, 0, 16, 1, 1, 2, 8}));
    u32 func, sp, ra, s1, words[10];
    ASSERT_EQ(gpu_get_a0_extra(0, &func, &sp, &ra, &s1, words), 1);
    EXPECT_EQ(sp, 0x801FFFF8u);
    EXPECT_EQ(s1, 0x11u);
    EXPECT_EQ((std::vector<u32>(words, words + 3)), (std::vector<u32>{0xCAFE0001, 0xCAFE0002, 0}))
        << "the stack read stops at the end of RAM";
    u32 s2, a0, a1, frame;
    ASSERT_EQ(gpu_get_a0_src(0, &s2, &a0, &a1, &frame), 1);
    EXPECT_EQ(a0, 0xA0u);
    EXPECT_EQ(frame, 3u);
    // One upload was made, so index 1 has no entry and the query answers 0.
    EXPECT_EQ(gpu_get_a0_history(1, &x, &y, &w, &h, &w0, &w1, &n), 0);
}

TEST_F(Commands, PreciseVerticesCarryTheIntegerAdjustmentsOntoTheSubPixelPosition)
{
    // Positions are 16.16 fixed point. Just the first vertex, one word after the command, gets a
    // precise answer, so the other two show what happens without one.
    gpu_doubles::geometry_correction = 1;
    gpu_doubles::precise[0x80100004] = {int32_t(10.5 * 65536), int32_t(20.25 * 65536)};
    send({cmd(0xE5, 100)});
    // Set after the E5 word, so that the triangle's command word gets this address and its
    // vertices the next three words. As a signed number the address is negative, yet it must not
    // be taken for the -1 that means no source.
    gpu_set_gp0_source(int32_t(0x80100000));
    send({cmd(0x20, kRed), V(10, 20), V(30, 20), V(10, 40)});
    // The first vertex was 10.5 and moves by the drawing offset of 100 to 110.5, or 110 * 65536 +
    // 32768. Vertices without a precise answer use their integer position in the same format. One
    // precise vertex is enough to set the valid flag, and the draw call itself keeps whole pixels.
    const std::vector<std::string> expected = {
        call("set_draw_offset", {100, 0}), call("set_semi_transparency", {0, 0}),
        call("set_perspective_triangle", {0, 0, 0, 0}),
        call("set_precise_triangle", {1, 110 * 65536 + 32768, 20 * 65536 + 16384, 130 * 65536, 20 * 65536,
                                      110 * 65536, 40 * 65536}),
        call("draw_flat_triangle", {110, 20, 130, 20, 110, 40, bgr(kRed)})};
    EXPECT_EQ(rec.calls, expected);
    EXPECT_EQ(gpu_doubles::precise_queries, (std::vector<uint32_t>{0x80100004, 0x80100008, 0x8010000C}));
    // Words with no source are asked for with address -1, and no precise answer sends
    // the invalid form.
    gpu_set_gp0_source(-1);
    gpu_doubles::precise_queries.clear();
    rec.clear();
    send({cmd(0x20, kRed), V(10, 20), V(30, 20), V(10, 40)});
    // The missing source stays -1 for each of the three vertices. If it were counted up like a
    // real address, the later queries would ask for addresses near 0.
    EXPECT_EQ(gpu_doubles::precise_queries, (std::vector<uint32_t>(3, 0xFFFFFFFFu)));
    // Index 2, since the state call and the perspective call come first. The invalid form has to
    // be sent as well, or the renderer would keep the precise position of the triangle before.
    EXPECT_EQ(rec.calls[2], call("set_precise_triangle", {0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Commands, PerspectiveWeightsComeFromTheVertexDepths)
{
    // Switching the correction on must also switch on the tracking it takes its depths from, which
    // the next line checks.
    gpu_texture_correction_set(1);
    EXPECT_EQ(gpu_doubles::pgxp_enable_calls, (std::vector<int>{1}));
    const std::vector<uint32_t> packet = {cmd(0x24, kGrey), V(0, 0), UV(0, 0, kClut), V(64, 0), UV(64, 0, kPage),
                                          V(0, 64), UV(0, 64)};
    // Vertex words 1, 3 and 5 of a packet at 0x80050000 (looked up by physical address).
    gpu_doubles::depth[0x050004] = 100;
    // The weights are 100 / depth, so 100, 200 and 400 give 1, 0.5 and 0.25: the nearest vertex
    // has weight 1 and farther ones less.
    gpu_doubles::depth[0x05000C] = 200;
    gpu_doubles::depth[0x050014] = 400;
    gpu_set_gp0_source(int32_t(0x80050000));
    send(packet);
    EXPECT_NE(std::find(rec.calls.begin(), rec.calls.end(), "set_perspective_triangle(1,1,0.5,0.25)"), rec.calls.end());
    gpu_doubles::depth.erase(0x050014);
    send(packet);  // a vertex without a depth
    gpu_set_gp0_source(-1);
    send(packet);  // words written by CPU stores
    gpu_texture_correction_set(0);
    send(packet);
    u64 calls, hits, disabled, no_source, misses;
    gpu_texture_correction_stats(&calls, &hits, &disabled, &no_source, &misses);
    // Four triangles, each with a different outcome: a hit, a vertex without a depth, no source
    // address and the correction turned off. The four reasons add up to the number of calls.
    EXPECT_EQ((std::vector<u64>{calls, hits, disabled, no_source, misses}), (std::vector<u64>{4, 1, 1, 1, 1}));
    // Off, PGXP stays on while geometry correction needs it.
    gpu_doubles::geometry_correction = 1;
    gpu_pgxp_rederive_enable();
    EXPECT_EQ(gpu_doubles::pgxp_enable_calls, (std::vector<int>{1, 0, 1}));
}

TEST_F(Commands, NativeWideShiftsHudElementsAndClearsWideBuffers)
{
    g_ws.mode = 2;
    gpu_doubles::hud_shift = 7;
    // The display buffer has to be known first: the fill below is mirrored into the wide target
    // because it starts where a display buffer does.
    gpu_write_gp1(0x05000000 | 320);  // a display buffer at x 320
    send({cmd(0x60, kRed), V(10, 10), 0x00080008, cmd(0x20, kRed), V(0, 0), V(8, 0), V(0, 8), cmd(0x02, kBlue),
          V(320, 0), 0x00F00140});
    // The HUD shift of 7 moves the rectangle from x 10 to 17 and all three triangle vertices
    // alike. The fill keeps its VRAM position and is followed by a wide clear of the same 240
    // rows.
    std::vector<std::string> expected = {
        call("set_semi_transparency", {0, 0}), call("draw_flat_rect", {17, 10, 8, 8, bgr(kRed)}),
        call("set_semi_transparency", {0, 0}), call("draw_flat_triangle", {7, 0, 15, 0, 7, 8, bgr(kRed)}),
        call("fill_rect", {320, 0, 320, 240, bgr(kBlue)}), call("wide_clear", {320, 0, 240, bgr(kBlue)})};
    EXPECT_EQ(rec.drawn(), expected);
    // With a HUD anchor configured only rectangles are shifted; at 4:3 nothing is.
    g_ws.anchor_addr = 0x80001000;
    rec.clear();
    send({cmd(0x60, kRed), V(10, 10), 0x00080008, cmd(0x20, kRed), V(0, 0), V(8, 0), V(0, 8)});
    expected = {call("set_semi_transparency", {0, 0}), call("draw_flat_rect", {17, 10, 8, 8, bgr(kRed)}),
                call("set_semi_transparency", {0, 0}), call("draw_flat_triangle", {0, 0, 8, 0, 0, 8, bgr(kRed)})};
    EXPECT_EQ(rec.drawn(), expected);
    // The shift of 7 and the mode are still set here, so it is this switch alone that leaves the
    // rectangle at x 10.
    gpu_doubles::native_43 = 1;
    rec.clear();
    send({cmd(0x60, kRed), V(10, 10), 0x00080008});
    EXPECT_EQ(rec.drawn().back(), call("draw_flat_rect", {10, 10, 8, 8, bgr(kRed)}));
}

TEST_F(Commands, SquashMovesTaggedSpritesTowardTheirAnchor)
{
    // Sets a squash of 3/4 around an anchor in the middle of a 320 wide picture. The texture is
    // still read at its full size, so the sprite has to go out as a scaled rectangle.
    g_ws.mode = 1;
    g_ws.xnum = 3;
    g_ws.xden = 4;
    gpu_doubles::anchor_valid = 1;
    gpu_doubles::anchor = 160;
    send({cmd(0x64, kGrey), V(0, 20), UV(0, 0, kClut), 0x00100040});
    // x = 160 + round(-160 * 3 / 4) = 40, width = round(64 * 3 / 4) = 48.
    EXPECT_EQ(rec.drawn().back(), call("draw_textured_rect_scaled", {40, 20, 48, 16, 0, 0, 64, 16, kClutX, kClutY, 0}));
    // A fixed-size sprite keeps its size when the engine applies nothing (answer 0), and
    // is drawn scaled when it answers another width.
    gpu_doubles::anchor_valid = 0;
    send({cmd(0x7C, kGrey), V(0, 0), UV(0, 0, kClut)});
    EXPECT_EQ(rec.drawn().back(), call("draw_textured_rect", {0, 0, 16, 16, 0, 0, kClutX, kClutY, 0}));
    // Asks for 12 columns in place of 16. The height and the 16 by 16 texels that are read stay
    // the same.
    gpu_doubles::sprt_fixed_width = 12;
    send({cmd(0x7C, kGrey), V(0, 0), UV(0, 0, kClut)});
    EXPECT_EQ(rec.drawn().back(),
              call("draw_textured_rect_scaled", {0, 0, 12, 16, 0, 0, 16, 16, kClutX, kClutY, 0}));
}

TEST_F(Commands, CensusAndOverhangNotesForTheWidescreenEngine)
{
    gpu_diag_set_recording(true);
    s_frame_count = 40;
    // The camera position is read from the scratchpad as two bytes, low byte first, and must turn
    // up in the census record as 0x1234.
    memory_get_scratchpad_ptr()[0x176] = 0x34;
    memory_get_scratchpad_ptr()[0x177] = 0x12;
    // Taken before the draw: the sequence number of the next record, used below both to prove that
    // exactly one was added and to find it.
    const u64 seq = ws_census.sequence();
    gpu_set_gp0_source(0x1000);
    send({cmd(0x38, kRed), V(-30, 5), kRed, V(10, 5), kRed, V(-30, 50), kRed, V(400, 50)});
    ASSERT_EQ(ws_census.sequence(), seq + 1);
    // Masking with the capacity minus one finds the slot in the ring, which works because the
    // capacity is a power of two.
    const WsCensusRecord& r = ws_census.data()[seq & (kWsCensusCapacity - 1)];
    EXPECT_EQ((std::vector<long long>{r.frame, r.src_addr, r.cam_x, r.x, r.y, r.xmin, r.xmax, r.opcode}),
              (std::vector<long long>{40, 0x1000, 0x1234, -30, 5, -30, 400, 0x38}));
    EXPECT_EQ(g_ws.last_3d_stamp, 40u);
    EXPECT_EQ(g_ws.bg_phase_over, 1);
    EXPECT_EQ(g_ws.ovh_frame, 40u);
    EXPECT_EQ(g_ws.ovh_count, 1u);
    // Three more triangles starting at x -30 bring the count for the frame from 1 to 4.
    for (int i = 0; i < 3; ++i)
        send({cmd(0x20, kRed), V(-30, 0), V(0, 0), V(0, 5)});
    EXPECT_EQ(g_ws.ovh_count, 4u);
    EXPECT_EQ(g_ws.last_ovh_stamp, 40u);
    gpu_doubles::tagged = 1;
    send({cmd(0x20, kRed), V(-30, 0), V(0, 0), V(0, 5)});
    EXPECT_EQ(g_ws.ovh_count, 4u) << "tagged sprites do not overhang";
}

// The command record and the census are a reader's: with none on, the same commands draw
// the same, count the same and leave the widescreen engine's notes the same, and neither
// ring is written or even allocated.
TEST_F(Commands, CommandRecordAndCensusOnlyWhileTheirReaderIsOn)
{
    // What a run leaves behind, split so that the drawing, the counters and the engine's notes can
    // be compared between the two runs while the two ring totals are expected to differ.
    struct Outcome {
        std::vector<std::string> calls;
        std::vector<u64> counts;
        std::vector<long long> ws;
        u64 ring_total, census_total;
    };
    // Both runs start from this copy. Without it the second run would go on with the overhang
    // counts and stamps of the first, and the comparison would fail for that reason alone.
    const WsState engine = g_ws;
    auto run = [&](bool reader_on) {
        // Called by hand because googletest calls it once for each test, while this test needs two
        // fresh starts.
        SetUp();
        g_ws = engine;
        ws_census.clear();
        gpu_diag_set_recording(reader_on);
        s_frame_count = 12;
        gpu_set_gp0_source(0x2000);
        send({cmd(0x38, kRed), V(-30, 5), kRed, V(10, 5), kRed, V(-30, 50), kRed, V(400, 50)});
        for (int i = 0; i < 4; ++i)
            send({cmd(0x20, kRed), V(-30, 0), V(0, 0), V(0, 5)});
        send({cmd(0x68, kRed), V(1, 1), cmd(0x4A, kRed), V(0, 0), V(9, 9), 0x55555555, cmd(0x80), 0, V(8, 0),
              0x00010001, cmd(0xE1, 0x20A)});
        Outcome o;
        o.calls = rec.calls;
        u64 nop, fill, draw, env, copy;
        gpu_get_gp0_stats(&nop, &fill, &draw, &env, &copy);
        o.counts = {nop, fill, draw, env, copy, gpu_get_gp0_count(), gpu_get_opcode_count(0x20)};
        o.ws = {g_ws.last_3d_stamp, g_ws.bg_phase_over,  g_ws.ovh_frame,
                g_ws.ovh_count,     g_ws.last_ovh_stamp, g_ws.sust_ovh_stamp};
        o.ring_total = gpu_gp0_ring_total();
        o.census_total = ws_census.sequence();
        return o;
    };
    const Outcome on = run(true);
    // The run with the reader off has to be the second one: the checks on the census data, the
    // frame span and census_on below look at the live state it leaves.
    const Outcome off = run(false);
    // One quad, four triangles, a dot, a polyline, a copy and an E1 word make nine. The fixture's
    // own words are not among them, because recording starts after SetUp.
    EXPECT_EQ(on.ring_total, 9u);
    EXPECT_EQ(on.census_total, 6u) << "a quad, four triangles and a rectangle";
    EXPECT_EQ(off.ring_total, 0u);
    EXPECT_EQ(off.census_total, 0u);
    EXPECT_EQ(ws_census.data(), nullptr) << "no census ring was ever made";
    // Starting at 1 shows that the call really writes 0 to both for an empty ring.
    u32 first = 1, last = 1;
    gpu_gp0_ring_frame_span(&first, &last);
    EXPECT_EQ((std::vector<u32>{first, last}), (std::vector<u32>{0, 0}));
    EXPECT_EQ(g_ws.census_on, 1) << "the census's own switch stays as it was";
    // Two empty logs would be equal as well, so the comparison of the calls means something only
    // if the first run drew.
    ASSERT_FALSE(on.calls.empty());
    EXPECT_EQ(off.calls, on.calls);
    EXPECT_EQ(off.counts, on.counts);
    EXPECT_EQ(off.ws, on.ws);
}

TEST_F(Commands, ShadedQuadCaptureHoldsTheNextGouraudQuads)
{
    // The capture is armed for one use and then takes the Gouraud quads that follow.
    gpu_arm_shaded_quad_capture();
    send({cmd(0xE5, 5 | 6 << 11), cmd(0x38, kRed), V(0, 0), kGreen, V(9, 0), kBlue, V(0, 9), kGrey, V(9, 9)});
    const ShadedQuadCapture* cap = nullptr;
    ASSERT_EQ(gpu_get_shaded_quad_capture(&cap), 1);
    // Captured positions include the drawing offset: (9, 9) with the offset (5, 6) becomes (14,
    // 15). The colours are the 24-bit values without the opcode byte.
    EXPECT_EQ((std::vector<long long>{cap[0].x[3], cap[0].y[3], cap[0].color[0], cap[0].color[3]}),
              (std::vector<long long>{14, 15, kRed, kGrey}));
    send({cmd(0x38, kRed), V(0, 0), kGreen, V(9, 0), kBlue, V(0, 9), kGrey, V(9, 9)});
    EXPECT_EQ(gpu_get_shaded_quad_capture(&cap), 1) << "reading disarms the capture";
}

TEST_F(Commands, TheBusReachesTheGpuPorts)
{
    // The machine core's bus routes GP0, GP1, GPUREAD and GPUSTAT to this GPU.
    psx_write_word(0x1F801814, 0x08000000 | 1);  // GP1 08: 320 wide
    // The dot's two words go through the port one by one, so the command state has to last from
    // one bus write to the next.
    psx_write_word(0x1F801810, cmd(0x68, kRed));
    psx_write_word(0x1F801810, V(4, 5));
    EXPECT_EQ(rec.drawn().back(), call("draw_flat_rect", {4, 5, 1, 1, bgr(kRed)}));
    // The same address means GP1 when written and the status register when read, just as
    // 0x1F801810 is GP0 when written and GPUREAD when read.
    EXPECT_EQ((psx_read_word(0x1F801814) >> GPUSTAT_HRES1_SHIFT) & 3, 1u);
    psx_write_word(0x1F801814, 0x10000007);
    EXPECT_EQ(psx_read_word(0x1F801810), 2u);
}

TEST_F(Commands, LinkedListNodesCountTheOrderingTableRank)
{
    // A node with 0 words is an ordering table entry and raises the rank, and a node with words is
    // a packet that belongs to the current entry. From -1 the three calls give 0, 0 and 1.
    g_gpu.gp0_ot_rank = -1;
    gpu_set_gp0_linked_list_node(0x1000, 0);
    gpu_set_gp0_linked_list_node(0x1004, 3);
    gpu_set_gp0_linked_list_node(0x1008, 0);
    EXPECT_EQ(g_gpu.gp0_ot_rank, 1);
}

// The GPU's upward hooks while no owner filled them: no screenshot is pending and nothing is
// drawn over the picture; the image hooks hand out no image (null pixels, 0 x 0).
TEST(GpuHostHooks, UnfilledHooksAnswerNone)
{
    const GpuHostHooks none = gpu_host_hooks_none();
    // The outputs start with values other than the expected answers, here and for the image hooks
    // below, so a hook that returned without writing its outputs would be noticed there.
    char shot[8] = "x";
    EXPECT_EQ(none.present_shot_take(shot, sizeof shot), 0);
    EXPECT_EQ(none.present_shot_pending(), 0);
    EXPECT_EQ(none.host_osd_needs_present(), 0);
    EXPECT_EQ(none.psx_rewind_slide(), 0.0f);
    const u32 dummy = 0;
    const u32* pixels = &dummy;
    int w = 5, h = 5;
    EXPECT_FALSE(none.psx_rewind_overlay_image(&pixels, &w, &h));
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // Set again because the call before has cleared them; otherwise the next hook would pass
    // without doing anything.
    pixels = &dummy;
    w = h = 5;
    EXPECT_EQ(none.host_osd_image(&pixels, &w, &h), 0);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(none.host_osd_volume_image(nullptr, nullptr, nullptr), 0) << "null outputs are allowed";
}

} // namespace

// A store to the GP0 port: the word's source is the port, but for the BIOS's GP0 copy loop,
// whose word comes from the packet at a0 - 4 (the store pc and a registered CPU context).
TEST_F(Commands, Gp0StoreSourceIsThePacketWordForTheBiosCopyLoop)
{
    CPUState ctx{};
    ctx.gpr[kRegA0] = 0x80012348;
    // The store pc is a global that outlives this test, so it is put back once the three stores
    // are done.
    const u32 saved_pc = g_debug_last_store_pc;
    std::vector<i32> sources;
    // The fixture has already sent words, so the test counts from here and not from 0.
    const u64 taken = g_gpu.gp0_write_count;
    // Each word stored below is a complete one-word command, so each store gives a command source
    // address of its own to look at.
    const auto store = [&](u32 pc, u32 word) {
        g_debug_last_store_pc = pc;
        gpu_write_gp0_port(kGpuGp0, word);
        sources.push_back(g_gpu.gp0_cmd_source_addr);
    };
    debug_cpu_ptr = &ctx;
    // The three stores differ in one condition at a time: the copy loop's pc with a context, a pc
    // four bytes further on with the same context, and the loop's pc again without a context.
    store(0xBFC38B1C, 0xE1000000);
    store(0xBFC38B20, 0xE2000000);
    debug_cpu_ptr = nullptr;
    store(0xBFC38B1C, 0xE3000000);
    g_debug_last_store_pc = saved_pc;
    // a0 is 0x80012348, already past the word just loaded, so the word came from 0x80012344. It is
    // reported as the physical address 0x012344.
    EXPECT_EQ(sources[0], 0x012344);
    EXPECT_EQ(sources[1], static_cast<i32>(kGpuGp0));
    EXPECT_EQ(sources[2], static_cast<i32>(kGpuGp0)) << "no registered context: the port address";
    EXPECT_EQ(g_gpu.gp0_write_count - taken, 3u);
}
