// The native-wide surface at 16:9 on a 320-wide display (53 extra pixels a side): the wide
// target as the game double-buffers and in split-screen play, full-screen backdrops, the
// backdrop x sites and edge values with their event ring, which primitives count as
// backdrop (phase, textured edges, tags, the diagnostic selection), and HUD elements moved
// to the wide edges, each also as the GPU draws them.
#include "tests/runtime/widescreen/ws_fixture.h"

#include <string>

#include "runtime/machine/cpu_state.h"
#include "runtime/guest_code/guest_code_services.h"
#include "runtime/gpu/ws_render_services.h"
#include "tests/runtime/widescreen/ws_ot_builder.h"
#include "tests/runtime/widescreen/ws_recording_renderer.h"

namespace {

using namespace ws_test;

// Nonzero third argument to gpu_ws_configure, which counts as having sprite anchors configured.
// The tests about tagged packets pass it; the others pass 0.
constexpr u32 kAnchorAddr = 0x800B0000;

// Starts each test in native-wide mode (2) with the drawing area on the 320 x 240 picture at the
// origin and a drawing offset of zero, so a vertex x sent by a test is also its screen x. The
// helpers either send real GP0 words or set just the command state that the engine's queries look
// at.
class WsNativeWide : public WsEngineTest {
protected:
    void SetUp() override
    {
        WsEngineTest::SetUp();
        widened_16_9(2);
        draw_area(0, 0, 319, 239);
        gpu_write_gp0(0xE5000000);
    }

    static void draw_area(u32 x0, u32 y0, u32 x1, u32 y1)
    {
        // The two words hold opposite corners, x in the low ten bits and y from bit 10 up, and
        // both corners are inside the area. A 320 x 240 area at the origin therefore ends at (319,
        // 239), which gives the second word E403BD3Fh.
        gpu_write_gp0(0xE3000000 | y0 << 10 | x0);
        gpu_write_gp0(0xE4000000 | y1 << 10 | x1);
    }
    // The GP0 command being drawn: its opcode (the rest of its words 0) and its address.
    static void drawing(u8 op, u32 src = 0x80040004)
    {
        // The command state is written directly, without sending GP0 words, so a test can ask the
        // engine about a primitive without drawing it. The state stays until the next call, and
        // later queries may rely on that.
        g_gpu.gp0_cmd_buf[0] = u32(op) << 24;
        g_gpu.gp0_cmd_source_addr = i32(src);
    }
    static void send(const std::vector<u32>& words, u32 src = 0xFFFFFFFF)
    {
        // The source is set once, ahead of the words, and holds for the whole packet. The default
        // FFFFFFFFh stands for a command that did not come by DMA.
        gpu_set_gp0_source(i32(src));
        for (u32 w : words)
            gpu_write_gp0(w);
    }
    static void tag(u32 packet)
    {
        // Calls the tagging hook as guest code would reach it, with the packet's address in a0 and
        // a halfword reader for guest memory. The address is that of the packet's header, so the
        // command it tags has a source 4 higher: tagging 80040000h marks the command at 80040004h.
        CPUState ctx{};
        ctx.read_half = psx_read_half;
        ctx.gpr[kRegA0] = packet;
        psx_ws_sprite_tag(&ctx);
    }
};

// ---- The wide target ----

TEST_F(WsNativeWide, TheTargetFollowsTheDrawingAreaOverADoubleBuffer)
{
    RecordingRenderer rec;
    // The fixture configured the engine before the recorder existed, so the same settings are
    // applied again to make the engine repeat its calls where they can be seen. 426 is 320 + 2 *
    // 53.
    gpu_ws_configure(16, 9, 0, 0, 2);
    ASSERT_GE(rec.wide.size(), 2u);
    EXPECT_EQ(rec.wide[0], (WideCall{WideCall::kConfigure, 426, 53}));
    EXPECT_EQ(rec.wide[1], (WideCall{WideCall::kTarget, 0, 0})) << "the displayed buffer is drawn";

    // The steps build on one another and must keep this order. Buffer 320 becomes a target once it
    // has been displayed, while 640 is refused throughout. Returning to native-wide still ends in
    // a disable because the drawing area is then at 640.
    struct Step {
        const char* name;
        void (*act)();
        WideCall last;
    } steps[] = {
        {"drawing into 320, never displayed", [] { draw_area(320, 0, 639, 239); }, {WideCall::kDisable, 0, 0}},
        {"320 displayed, then 0 again", [] {
             gpu_write_gp1(gp1(0x05, 320));
             gpu_write_gp1(gp1(0x05, 0));
             draw_area(320, 0, 639, 239);
         },
         {WideCall::kTarget, 320, 0}},
        {"drawing into 0 while it is displayed", [] { draw_area(0, 0, 319, 239); }, {WideCall::kTarget, 0, 0}},
        {"drawing into 640, never displayed", [] { draw_area(640, 0, 959, 239); }, {WideCall::kDisable, 0, 0}},
        {"squash mode", [] { gpu_ws_configure(16, 9, 0, 0, 1); }, {WideCall::kDisable, 0, 0}},
        {"native-wide again", [] { gpu_ws_configure(16, 9, 0, 0, 2); }, {WideCall::kDisable, 0, 0}},
        {"a frame shown at 4:3", [] {
             draw_area(0, 0, 319, 239);
             gpu_write_gp1(gp1(0x08, 1 | kDepth24));
             next_frames(1);
             draw_area(0, 0, 319, 239);
         },
         {WideCall::kDisable, 0, 0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Calls left from an earlier step would hide a step that made none, so the log is emptied
        // first and must have an entry afterwards. The last entry is compared because a step may
        // pass through other states on its way.
        rec.wide.clear();
        s.act();
        ASSERT_FALSE(rec.wide.empty());
        EXPECT_EQ(rec.wide.back(), s.last);
    }
}

TEST_F(WsNativeWide, DisplayViewportTargetNeedsAShownPictureUnderTheDrawingArea)
{
    // Each row changes one condition from a state where a target exists. The two area rows move
    // the drawing area just past the right or the bottom edge of the 320 x 240 picture, so they
    // share no pixel with it.
    struct Case {
        const char* name;
        void (*set)();
        int target;  // -1: none
    } cases[] = {
        {"overlapping", [] {}, 0},
        {"drawing area past the picture", [] { draw_area(320, 0, 500, 239); }, -1},
        {"drawing area below the picture", [] { draw_area(0, 240, 319, 479); }, -1},
        {"display off", [] { gpu_write_gp1(gp1(0x03, 1)); }, -1},
        {"24-bit display", [] { gpu_write_gp1(gp1(0x08, 1 | kDepth24)); }, -1},
        {"squash mode", [] { gpu_ws_configure(16, 9, 0, 0, 1); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole fixture is set up again because the rows leave the display off, in 24-bit
        // colour or in squash mode, and the next row must start from the plain picture.
        SetUp();
        c.set();
        // -1 doubles as a check that a refused query leaves the output alone: the rows without a
        // target expect it to be still there. A null output pointer is allowed and gives the same
        // yes or no.
        i32 out = -1;
        EXPECT_EQ(ws_display_viewport_draw_target(&out), c.target >= 0 ? 1 : 0);
        EXPECT_EQ(out, c.target);
        EXPECT_EQ(ws_display_viewport_draw_target(nullptr), c.target >= 0 ? 1 : 0);
    }
}

// Adds a 640-wide picture shared by two players to the native-wide set-up, with the left half
// starting at x 0 and the right half at x 320.
class WsNativeWideSplit : public WsNativeWide {
protected:
    void SetUp() override
    {
        WsNativeWide::SetUp();
        show_display(kHresBits[3], 0);  // 640 x 240: two 320-wide halves
        g_gpu.split_recent_left_age = 0;
        g_gpu.split_recent_right_age = 1;
    }
};

TEST_F(WsNativeWideSplit, OnlyTheLocalHalfIsATarget)
{
    RecordingRenderer rec;
    draw_area(0, 0, 319, 239);
    // The first argument switches split-screen play on and the second picks the local slot, here
    // 1, the right half. The presented width is that of one widened half, 426, even while the
    // other half is being drawn.
    gpu_ws_set_local_viewport(1, 1);
    EXPECT_EQ(rec.wide.back(), (WideCall{WideCall::kDisable, 0, 0})) << "drawing the remote (left) half";
    EXPECT_EQ(ws_nw_present_width(), 426);

    rec.wide.clear();
    draw_area(320, 0, 639, 239);
    ASSERT_GE(rec.wide.size(), 2u);
    // The surface must be configured before it is made the target, so the order of the last two
    // calls is checked. The margin is again 53, computed from the 320-wide half and not from the
    // 640-wide picture.
    EXPECT_EQ(rec.wide[rec.wide.size() - 2], (WideCall{WideCall::kConfigure, 426, 53}));
    EXPECT_EQ(rec.wide.back(), (WideCall{WideCall::kTarget, 320, 0}));

    // The left half is the local one for slot 0; split-screen play ends.
    gpu_ws_set_local_viewport(1, 0);
    EXPECT_EQ(rec.wide.back(), (WideCall{WideCall::kDisable, 0, 0}));
    draw_area(0, 0, 319, 239);
    EXPECT_EQ(rec.wide.back(), (WideCall{WideCall::kTarget, 0, 0}));
    gpu_ws_set_local_viewport(0, 0);
    EXPECT_EQ(g_ws.local_viewport_cfg, 0);
    EXPECT_EQ(rec.wide.back(), (WideCall{WideCall::kTarget, 0, 0})) << "the displayed buffer again";
    // Without a split the whole 640-wide picture is widened, and its margin is twice as large
    // before rounding: 640 / 6 is about 107 a side, so 854 in all.
    EXPECT_EQ(ws_nw_present_width(), 640 + 2 * 107);
}

// ---- Backdrops ----

TEST_F(WsNativeWide, FullScreenQuadsAreStretchedAcrossTheWideSurface)
{
    // A quad is stretched about x 160 when it covers the screen. With 426 / 320 as the factor, x
    // -10 lies 170 left of the centre, becomes 226 left of it and ends at -66. A quad that leaves
    // a gap at the side, is too short or has slanted edges keeps its corners.
    struct Case {
        const char* name;
        i32 xs[4], ys[4];
        i32 x0, x1;  // the stretched left and right edges
    } cases[] = {
        {"the whole screen", {0, 320, 0, 320}, {0, 0, 240, 240}, -53, 373},
        {"a little beyond it", {-10, 330, -10, 330}, {0, 0, 240, 240}, -66, 386},
        {"starting at x 30", {30, 320, 30, 320}, {0, 0, 240, 240}, 30, 320},
        {"50 lines tall", {0, 320, 0, 320}, {0, 0, 50, 50}, 0, 320},
        {"a slanted band", {0, 320, 100, 220}, {0, 0, 240, 240}, 0, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        i32 xs[4], ys[4];
        // The stretch rewrites the corner arrays in place, so it works on copies of the row.
        std::copy(c.xs, c.xs + 4, xs);
        std::copy(c.ys, c.ys + 4, ys);
        ws_nw_backdrop_stretch_quad(xs, ys);
        EXPECT_EQ(*std::min_element(xs, xs + 4), c.x0);
        EXPECT_EQ(*std::max_element(xs, xs + 4), c.x1);
    }
    gpu_ws_configure(16, 9, 0, 0, 1);
    i32 xs[4] = {0, 320, 0, 320}, ys[4] = {0, 0, 240, 240};
    ws_nw_backdrop_stretch_quad(xs, ys);
    EXPECT_EQ(xs[0], 0) << "no wide surface in squash mode";

    // As the GPU draws a textured backdrop with the switch on.
    gpu_ws_configure(16, 9, 0, 0, 2);
    // The calls above tested the stretch by itself; here the same box goes through GP0. It must
    // reach the renderer as one primitive running from -53 to 373, since two triangles would leave
    // two entries in the log.
    gpu_ws_set_nw_backdrop(1);
    RecordingRenderer rec;
    send(tex_quad(0, 0, 320, 240));
    ASSERT_EQ(rec.drawn.size(), 1u);
    EXPECT_EQ(rec.drawn[0], (DrawnX{-53, 373}));
}

TEST_F(WsNativeWide, BackdropXSitesStretchOrSquashAboutTheCentre)
{
    // Native-wide pushes x away from the centre and squash pulls it in by 3/4, so 0 becomes 160 -
    // 120 = 40. The argument is read as a signed halfword: FFF6h is -10 and gives -66, the same
    // result as in the quad test.
    struct Case {
        const char* name;
        int mode;
        int x, widened;
    } cases[] = {
        {"native-wide, left edge", 2, 0, -53},        {"native-wide, right edge", 2, 320, 373},
        {"native-wide, centre", 2, 160, 160},         {"native-wide, a negative halfword", 2, 0xFFF6, -66},
        {"squash, left edge", 1, 0, 40},              {"squash, right edge", 1, 320, 280},
        {"widescreen off", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gpu_ws_configure(16, 9, 0, 0, c.mode);
        EXPECT_EQ(psx_ws_backdrop_x(c.x), c.widened);
    }
    gpu_ws_configure(16, 9, 0, 0, 2);
    // The mode stays native-wide, but a 24-bit picture is shown at 4:3. The frame step lets the
    // engine take in the new display mode before it is asked.
    gpu_write_gp1(gp1(0x08, 1 | kDepth24));
    next_frames(1);
    EXPECT_EQ(psx_ws_backdrop_x(0), 0) << "a frame shown at 4:3";
}

// Runs the backdrop edge values with automatic backdrops on, and reads the event ring back through
// its JSON text. The margin is a global that the tests overwrite, so it is saved here and put back
// at the end.
class WsBackdropValues : public WsNativeWide {
protected:
    void SetUp() override
    {
        WsNativeWide::SetUp();
        gpu_ws_set_auto_hooks(0, 1);
        saved_margin_ = g_ws_bd_margin;
    }
    void TearDown() override
    {
        g_ws_bd_margin = saved_margin_;
        WsNativeWide::TearDown();
    }
    static std::string ring_json()
    {
        // 128 KiB leaves room for a full ring: 512 events at up to 200 bytes take 102,400. The
        // returned length cuts off the unused rest.
        std::string buf(1 << 17, '\0');
        buf.resize(size_t(psx_ws_backdrop_ring_json(buf.data(), int(buf.size()))));
        return buf;
    }
    static u32 ring_seq()
    {
        const std::string j = ring_json();
        // The first number in the text is the running event count. It tells whether a call added
        // an event, which the number of stored events could not do once the ring is full.
        return u32(std::stoul(j.substr(j.find(':') + 1)));
    }
    static std::string last_event()
    {
        const std::string j = ring_json();
        // Events hold no nested braces, so the last opening brace starts the newest one. The
        // length leaves out the bracket that closes the list.
        const size_t from = j.rfind('{');
        return j.substr(from, j.size() - 1 - from);
    }

private:
    int saved_margin_ = 0;
};

TEST_F(WsBackdropValues, EdgeValuesByMarginAndTheirEvents)
{
    // Margin 0 changes nothing, a positive margin moves the value outward by that much (100
    // becomes 110 on the right, 90 on the left), and -1 opens the edge completely, to 7FFFh on the
    // right or 0 on the left.
    struct Case {
        int margin, right;
        u32 value, widened;
    } cases[] = {
        {0, 1, 100, 100}, {0, 0, 100, 100}, {-1, 1, 100, 0x7FFF}, {-1, 0, 100, 0},
        {10, 1, 100, 110}, {10, 0, 100, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "margin " << c.margin << (c.right ? " right" : " left"));
        g_ws_bd_margin = c.margin;
        const u32 seq = ring_seq();
        EXPECT_EQ(psx_ws_backdrop_value(c.value, c.right, -21), c.widened);
        // An event is added even when the margin is 0 and the value comes back unchanged.
        EXPECT_EQ(ring_seq(), seq + 1);
        char expected[256];
        // The third argument, -21, is logged as its magnitude, 21. The kind is 2 for a right edge
        // and 1 for a left one, and the fields a plain value call does not know are zero.
        std::snprintf(expected, sizeof expected,
                      "{\"f\":%u,\"pc\":\"00000000\",\"k\":%d,\"wc\":21,\"o\":100,\"fin\":%d,\"ext\":0,\"cam\":0,"
                      "\"cnt\":0,\"base\":\"00000000\",\"dl\":\"00000000\"}",
                      now(), c.right ? 2 : 1, int(i16(c.widened)));
        EXPECT_EQ(last_event(), expected);
    }

    // The interpreter notes its own events.
    g_ws_bd_margin = 5;
    const u32 seq = ring_seq();
    // The flag covers a single call: the value is widened as usual, 100 + 5, but no event is
    // added, and the flag is cleared again. The interpreter's own note then supplies the details.
    g_ws_bd_from_interp = 1;
    EXPECT_EQ(psx_ws_backdrop_value(100, 1, 8), 105u);
    EXPECT_EQ(g_ws_bd_from_interp, 0);
    EXPECT_EQ(ring_seq(), seq);
    psx_ws_backdrop_ring_note(0x80012340, 2, 8, 100, 105, -3, 7, 9, 0x80100000, 0x80100010);
    EXPECT_EQ(last_event(), "{\"f\":" + std::to_string(now()) +
                                ",\"pc\":\"80012340\",\"k\":2,\"wc\":8,\"o\":100,\"fin\":105,\"ext\":-3,\"cam\":7,"
                                "\"cnt\":9,\"base\":\"80100000\",\"dl\":\"80100010\"}");

    // Without automatic backdrops in native-wide play the value stays.
    EXPECT_EQ(psx_ws_backdrop_preload(), 1);
    gpu_ws_set_auto_hooks(0, 0);
    EXPECT_EQ(psx_ws_backdrop_preload(), 0);
    EXPECT_EQ(psx_ws_backdrop_value(100, 1, 8), 100u);
    gpu_ws_set_auto_hooks(0, 1);
    // Squash mode is tried with the automatic backdrops switched on again, which shows that both
    // conditions are needed.
    gpu_ws_configure(16, 9, 0, 0, 1);
    EXPECT_EQ(psx_ws_backdrop_preload(), 0);
    EXPECT_EQ(psx_ws_backdrop_value(100, 1, 8), 100u);
}

TEST_F(WsBackdropValues, TheRingKeepsTheLast512EventsOldestFirst)
{
    // With 600 events the first 88 are overwritten. The oldest one left has address 80000000h + 4
    // * 88 = 80000160h, and the newest 80000000h + 4 * 599 = 8000095Ch.
    for (u32 i = 0; i < 600; ++i)
        psx_ws_backdrop_ring_note(0x80000000 + 4 * i, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    const std::string j = ring_json();
    EXPECT_NE(j.find("\"n\":512,\"ents\":[{\"f\":" + std::to_string(now()) + ",\"pc\":\"80000160\""),
              std::string::npos)
        << j.substr(0, 120);
    EXPECT_NE(j.find("\"pc\":\"8000095c\""), std::string::npos);
    EXPECT_EQ(j.back(), ']');

    // Events need 200 bytes of room each.
    std::string small(240, '#');
    // With 240 bytes, one event fits and a second would lack its 200 bytes of room. The text must
    // still be closed properly, and since braces occur just around events, counting them counts
    // the events.
    const int n = psx_ws_backdrop_ring_json(small.data(), int(small.size()));
    ASSERT_LT(n, 240);
    const std::string text = small.substr(0, size_t(n));
    EXPECT_EQ(text.back(), ']');
    EXPECT_EQ(std::count(text.begin(), text.end(), '{'), 1) << text;
}

// ---- Which primitives are backdrop ----

TEST_F(WsNativeWide, BackdropIsWhatTheFrameDrawsBeforeItsFirstShadedPolygon)
{
    // The three numbers are the answers before the frame's first shaded polygon, after it, and in
    // the next frame. 1 means backdrop by phase, which ends at that polygon, and 2 a textured
    // polygon under the edges switch, which does not depend on the phase. An untextured polygon
    // falls back to the phase rule.
    struct Case {
        const char* name;
        bool phase_switch, edges_switch, tagged;
        u8 op;
        int before, after, next_frame;
    } cases[] = {
        {"untagged sprite", false, false, false, 0x7C, 0, 0, 0},
        {"tagged sprite", false, false, true, 0x7C, 1, 0, 1},
        {"phase switch: any primitive", true, false, false, 0x7C, 1, 0, 1},
        {"textured edges: textured polygon", false, true, false, 0x2C, 2, 2, 2},
        {"textured edges: untextured polygon", true, true, false, 0x28, 1, 0, 1},
    };
    gpu_ws_configure(16, 9, kAnchorAddr, 0, 2);
    tag(0x80040000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts a new frame so that the shaded polygon noted by the row before does not count in
        // this one. The tag is placed again after each frame step, so the answers do not depend on
        // how long a tag lasts.
        next_frames(1);
        if (c.tagged)
            tag(0x80040000);
        gpu_ws_set_nw_phase_backdrop(c.phase_switch);
        gpu_ws_set_nw_textured_edges(c.edges_switch, 150);
        drawing(c.op, c.tagged ? 0x80040004 : 0x80050004);
        EXPECT_EQ(psx_ws_prim_in_backdrop(), c.before);
        ws_bg_phase_note(0x38);  // the frame's first Gouraud-shaded polygon
        drawing(c.op, c.tagged ? 0x80040004 : 0x80050004);
        EXPECT_EQ(psx_ws_prim_in_backdrop(), c.after);
        next_frames(1);
        if (c.tagged)
            tag(0x80040000);
        // No command is set up again here: the one from before the frame step is still in place,
        // so the frame is the one thing that differs.
        EXPECT_EQ(psx_ws_prim_in_backdrop(), c.next_frame);
    }
    drawing(0x7C, 0xFFFFFFFF);
    gpu_ws_set_nw_phase_backdrop(0);
    gpu_ws_set_nw_textured_edges(0, 0);
    next_frames(1);
    EXPECT_EQ(psx_ws_prim_in_backdrop(), 0) << "a command not sent by DMA";
}

TEST_F(WsNativeWide, TheDiagnosticSelection)
{
    gpu_ws_configure(16, 9, kAnchorAddr, 0, 2);
    tag(0x80040000);
    // The selection compares the upper halves of words 2 and 4, where a textured polygon carries
    // its CLUT and page. The untextured quad has 1234h in word 2 as well, to show that a CLUT
    // match needs a textured primitive.
    struct Prim {
        u8 op;
        u32 src;
        u32 word2, word4;
    } prims[] = {
        {0x2C, 0x80040004, 0x12340000, 0x00AB0000},  // tagged textured quad
        {0x2C, 0x80050004, 0x43210000, 0x02AB0000},  // textured quad (page bit 9 set)
        {0x64, 0x80060004, 0x12340000, 0},           // textured rectangle
        {0x28, 0x80070004, 0x12340000, 0},           // untextured quad
        {0x60, 0xFFFFFFFF, 0, 0},                    // untextured rectangle, not by DMA
    };
    // Mode 1 compares the low 24 bits of the source address and includes the upper bound, so
    // 80060004h matches and a reversed range selects nothing. Mode 3 ignores page bit 9, so 02ABh
    // matches 00ABh. Mode 5 picks textured primitives without a tag, mode 8 untextured ones, and
    // mode 9 none.
    struct Case {
        int mode;
        u32 lo, hi;
        u16 clut;
        const char* answers;  // one per primitive
        u32 tagged_matches;
    } cases[] = {
        {1, 0x00050000, 0x00060004, 0, "01100", 0}, {1, 0x00060004, 0x00050000, 0, "00000", 0},
        {2, 0, 0, 0x1234, "10100", 1},              {3, 0, 0, 0x00AB, "11000", 1},
        {4, 0, 0, 0, "10000", 1},                   {5, 0, 0, 0, "01100", 0},
        {6, 0, 0, 0, "11100", 1},                   {7, 0, 0, 0, "11111", 1},
        {8, 0, 0, 0, "00011", 0},                   {9, 0, 0, 0, "00000", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        g_dbg_mode = c.mode;
        g_dbg_lo = c.lo;
        g_dbg_hi = c.hi;
        g_dbg_clut = c.clut;
        std::string answers;
        for (const Prim& p : prims) {
            drawing(p.op, p.src);
            g_gpu.gp0_cmd_buf[2] = p.word2;
            g_gpu.gp0_cmd_buf[4] = p.word4;
            answers += char('0' + psx_ws_prim_in_backdrop());
        }
        EXPECT_EQ(answers, c.answers);
        // The snapshot publishes the counts gathered since the one before and starts them again.
        // The second call, with nothing queried in between, must therefore publish zero.
        psx_ws_dbg_gate_frame_snapshot();
        EXPECT_EQ(g_dbg_match_n, u32(std::count(answers.begin(), answers.end(), '1')));
        EXPECT_EQ(g_dbg_match_tagged, c.tagged_matches);
        psx_ws_dbg_gate_frame_snapshot();
        EXPECT_EQ(g_dbg_match_n, 0u) << "the counts start again after each frame";
    }
    EXPECT_EQ(bdg_src_frame, now());
    // The range spans the sources of the DMA commands queried in this frame. The last primitive's
    // FFFFFFFFh is left out, or it would have become the upper end.
    EXPECT_EQ(g_bdg_src_lo, 0x80040004u);
    EXPECT_EQ(g_bdg_src_hi, 0x80070004u);
    next_frames(1);
    drawing(0x2C, 0x80090000);
    psx_ws_prim_in_backdrop();
    EXPECT_EQ(g_bdg_src_lo, 0x80090000u) << "a new frame starts the range again";
    EXPECT_EQ(g_bdg_src_hi, 0x80090000u);
}

TEST_F(WsNativeWide, SwitchesAndTheirReadBacks)
{
    // Any nonzero value reads back as 1 for the switches, whereas the edge percentage is kept as
    // given, even above 100.
    gpu_ws_set_nw_flat_backdrop(5);
    EXPECT_EQ(gpu_ws_nw_flat_backdrop_enabled(), 1);
    gpu_ws_set_nw_flat_backdrop(0);
    EXPECT_EQ(gpu_ws_nw_flat_backdrop_enabled(), 0);
    EXPECT_EQ(gpu_ws_set_nw_hud_tag_rects(3), 1);
    EXPECT_EQ(gpu_ws_set_nw_hud_tag_rects(0), 0);
    gpu_ws_set_nw_textured_edges(7, 250);
    EXPECT_EQ(g_ws_tex_edge_pct, 250);
    gpu_ws_set_nw_textured_edges(0, 0);
}

// ---- HUD elements moved to the wide edges ----

TEST_F(WsNativeWide, HudElementsMoveToTheNearerWideEdge)
{
    // The shift follows the third of the screen the element lies in. The corners switch applies
    // whatever the source, while the packet range works without that switch but needs a DMA source
    // from lo up to, but not including, hi. A range of 0 to 0 is no range.
    struct Case {
        const char* name;
        bool corners;
        u32 lo, hi;  // the HUD packets
        u32 src;
        int x, width, shift;
    } cases[] = {
        {"left third", true, 0, 0, 0xFFFFFFFF, 10, 20, -53},
        {"right third", true, 0, 0, 0xFFFFFFFF, 300, 20, 53},
        {"middle third", true, 0, 0, 0xFFFFFFFF, 150, 20, 0},
        {"switch off, no packet range", false, 0, 0, 0x80040004, 10, 20, 0},
        {"inside the packet range", false, 0x80040000, 0x80041000, 0x80040004, 10, 20, -53},
        {"the range's end is outside", false, 0x80040000, 0x80041000, 0x80041000, 10, 20, 0},
        {"inside the range, not by DMA", false, 0x80040000, 0x80041000, 0xFFFFFFFF, 10, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gpu_ws_set_nw_hud_corners(c.corners);
        gpu_ws_set_nw_left_hud_packet_range(c.lo, c.hi);
        drawing(0x7C, c.src);
        EXPECT_EQ(ws_nw_hud_shift(c.x, c.width), c.shift);
    }

    // A tagged element keeps its place while sprite anchors are configured, unless tagged
    // rectangles are shifted too.
    gpu_ws_set_nw_hud_corners(1);
    gpu_ws_configure(16, 9, kAnchorAddr, 0, 2);
    tag(0x80040000);
    drawing(0x7C, 0x80040004);
    EXPECT_EQ(ws_nw_hud_shift(10, 20), 0);
    gpu_ws_set_nw_hud_tag_rects(1);
    EXPECT_EQ(ws_nw_hud_shift(10, 20), -53);

    // A triangle moves by its x extent.
    i32 xs[3] = {300, 310, 320};
    // The extent 300 to 320 lies in the right third, so the vertices move together by 53 and the
    // triangle keeps its shape.
    ws_nw_hud_shift_vertices(xs);
    EXPECT_EQ(xs[0], 353);
    EXPECT_EQ(xs[2], 373);
    gpu_ws_configure(16, 9, kAnchorAddr, 0, 1);
    // The array still holds the moved vertices, so 353 here means that this call added nothing.
    ws_nw_hud_shift_vertices(xs);
    EXPECT_EQ(xs[0], 353) << "not in squash mode";
    EXPECT_EQ(ws_nw_hud_shift(10, 20), 0);
}

TEST_F(WsNativeWideSplit, HudThirdsAreThoseOfTheLocalHalf)
{
    gpu_ws_set_local_viewport(1, 1);
    gpu_ws_set_nw_hud_corners(1);
    drawing(0x7C);
    // Positions are measured from the local half's left edge at 320. Pixel 330 lies right of the
    // middle of the 640-wide picture, yet it is in the left third of its half and moves left.
    EXPECT_EQ(ws_nw_hud_shift(320 + 10, 20), -53);
    EXPECT_EQ(ws_nw_hud_shift(320 + 300, 20), 53);
    EXPECT_EQ(ws_nw_hud_shift(320 + 150, 20), 0);
}

TEST_F(WsNativeWide, TheGpuDrawsHudSpritesAtTheWideEdges)
{
    gpu_ws_set_nw_hud_corners(1);
    RecordingRenderer rec;
    send(sprite16(300, 100));
    send(sprite16(4, 100));
    ASSERT_EQ(rec.drawn.size(), 2u);
    // The sprites are 16 wide: 300 + 53 = 353 ends at 369, and 4 - 53 = -49 ends at -33, inside
    // the left margin.
    EXPECT_EQ(rec.drawn[0], (DrawnX{353, 369}));
    EXPECT_EQ(rec.drawn[1], (DrawnX{-49, -33}));
}

} // namespace
