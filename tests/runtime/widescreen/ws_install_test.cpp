// The record the GPU, the GTE, the renderers, the interpreter and the overlay services call
// the engine through. Before widescreen_install_hooks runs it answers as the engine does
// while widescreen is off, so a program without the engine draws and runs as one with the
// engine at mode 0; installed, its entries are the engine's, and the DMA controller's
// linked-list ports reach the ordering-table pre-pass.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/gpu/ws_hooks.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/device_ports.h"
#include "runtime/widescreen/ws_install.h"
#include "tests/runtime/widescreen/ws_fixture.h"

namespace {

using namespace ws_test;

class WsInstall : public WsEngineTest {};

constexpr u32 kPc = 0x80012340;

// Words of each kind the interpreter asks about, with operands on both sides of 0 and of
// the screen edges.
constexpr u32 kWords[] = {0x28820140, 0x2C820140, 0x2882FEC0, 0x3C02FFFF, 0x24840140, 0x0085102A, 0x0085102B};
// As signed numbers 0x80000000 is the lowest i32 and 0xFFFFFEC0 is -320, so signed and unsigned
// comparisons against 320 give opposite answers for both of them.
constexpr u32 kValues[] = {0, 1, 0x13F, 0x140, 0x141, 0x7FFFFFFF, 0x80000000, 0xFFFFFEC0, 0xFFFFFFFF};

TEST_F(WsInstall, TheRecordAnswersAsTheEngineWhileWidescreenIsOff)
{
    // The inert record is a copy, while engine is a reference to the live global record, so the
    // calls below go through whatever is installed while the test runs.
    const WsHooks inert = ws_hooks_inert();
    const WsHooks& engine = g_ws_hooks;
    // Different function pointers prove that two implementations are being compared. Without this
    // the rest would pass trivially by comparing the inert record with itself, so a failure ends
    // the test here.
    ASSERT_NE(engine.present_native_43, inert.present_native_43) << "the fixture installs the engine";
    static CPUState ctx;

    EXPECT_EQ(engine.present_native_43(), inert.present_native_43());
    EXPECT_EQ(engine.precise_nclip_enabled(), inert.precise_nclip_enabled());
    EXPECT_EQ(engine.prim_is_tagged(), inert.prim_is_tagged());
    EXPECT_EQ(engine.disp_w(), inert.disp_w());
    // Agreement between the records would also hold if both were wrong, so the width itself is
    // pinned as well.
    EXPECT_EQ(engine.disp_w(), 320);
    EXPECT_EQ(engine.disp_x(), inert.disp_x());
    EXPECT_EQ(engine.nw_offset(), inert.nw_offset());
    EXPECT_EQ(engine.nw_hud_shift(300, 16), inert.nw_hud_shift(300, 16));
    EXPECT_EQ(engine.prim_in_backdrop(), inert.prim_in_backdrop());
    EXPECT_EQ(engine.nw_flat_backdrop_enabled(), inert.nw_flat_backdrop_enabled());
    // 7 is a marker: both entries get the same variable, and it must still hold 7 after the two
    // calls.
    i32 anchor = 7;
    EXPECT_EQ(engine.tagged_anchor(&anchor), inert.tagged_anchor(&anchor));
    EXPECT_EQ(anchor, 7);
    // The second pass hands over a null out pointer, which both records must accept. The cast
    // gives the braced list a single element type; a bare nullptr would not deduce.
    for (i32* out : {&anchor, static_cast<i32*>(nullptr)}) {
        EXPECT_EQ(engine.local_viewport_draw_target(out), inert.local_viewport_draw_target(out));
        EXPECT_EQ(engine.display_viewport_draw_target(out), inert.display_viewport_draw_target(out));
    }
    // The 9s mark outputs that were not written. If one record fills in a layout value and the
    // other does not, the arrays differ even when the return values agree.
    int layout_engine[4] = {9, 9, 9, 9}, layout_inert[4] = {9, 9, 9, 9};
    EXPECT_EQ(engine.local_viewport_layout(&layout_engine[0], &layout_engine[1], &layout_engine[2], &layout_engine[3]),
              inert.local_viewport_layout(&layout_inert[0], &layout_inert[1], &layout_inert[2], &layout_inert[3]));
    // Copied into vectors because EXPECT_EQ on two plain arrays would compare their addresses.
    EXPECT_EQ(std::vector<int>(layout_engine, layout_engine + 4), std::vector<int>(layout_inert, layout_inert + 4));

    // The shapes the GPU hands over come back as they went.
    i32 xs[4] = {10, 300, 10, 300}, ys[4] = {200, 200, 230, 230};
    // Copies are taken first because the three transforms below work in place, one after another
    // on the same arrays; the comparison at the end covers them together.
    const std::vector<i32> quad_x(xs, xs + 4), quad_y(ys, ys + 4);
    engine.auto_ui_transform_quad(xs, ys);
    engine.nw_backdrop_stretch_quad(xs, ys);
    engine.nw_hud_shift_vertices(xs);
    EXPECT_EQ(std::vector<i32>(xs, xs + 4), quad_x);
    EXPECT_EQ(std::vector<i32>(ys, ys + 4), quad_y);
    for (i32 size : {1, 8, 16}) {
        // Separate variables for the two records, since the entries receive pointers: a shared x
        // would pass one record's change on to the other and hide a difference.
        i32 x_engine = 290, x_inert = 290, w_engine = size, w_inert = size;
        EXPECT_EQ(engine.sprt_fixed_transform(&x_engine, 100, size), inert.sprt_fixed_transform(&x_inert, 100, size));
        EXPECT_EQ(engine.auto_ui_transform_rect(&x_engine, 100, &w_engine, size),
                  inert.auto_ui_transform_rect(&x_inert, 100, &w_inert, size));
        EXPECT_EQ(x_engine, x_inert);
        EXPECT_EQ(w_engine, w_inert);
    }

    // The interpreter's substitutions give the game's own results.
    for (u32 word : kWords) {
        EXPECT_EQ(engine.interp_backdrop_step(&ctx, kPc, word), inert.interp_backdrop_step(&ctx, kPc, word));
        EXPECT_EQ(engine.interp_lui(kPc, word), inert.interp_lui(kPc, word));
        for (u32 a : kValues) {
            SCOPED_TRACE(testing::Message() << std::hex << "word " << word << " value " << a);
            EXPECT_EQ(engine.interp_sub(&ctx, kPc, word, a, 0x140), inert.interp_sub(&ctx, kPc, word, a, 0x140));
            // The last argument is cut to 0 or 1, the two results a set-on-less-than can have;
            // 0x141 becomes 1 and 0x140 becomes 0.
            EXPECT_EQ(engine.interp_slt(&ctx, kPc, word, a & 1), inert.interp_slt(&ctx, kPc, word, a & 1));
            EXPECT_EQ(engine.interp_sltu(kPc, word, a & 1), inert.interp_sltu(kPc, word, a & 1));
            EXPECT_EQ(engine.interp_bltz(kPc, a), inert.interp_bltz(kPc, a));
            EXPECT_EQ(engine.interp_addi(kPc, word, a), inert.interp_addi(kPc, word, a));
            EXPECT_EQ(engine.interp_slti(&ctx, kPc, word, a), inert.interp_slti(&ctx, kPc, word, a));
            EXPECT_EQ(engine.interp_sltiu(kPc, word, a), inert.interp_sltiu(kPc, word, a));
            EXPECT_EQ(engine.interp_lw(kPc, a), inert.interp_lw(kPc, a));
            // A halfword store carries 16 bits, so -320 is passed as 0xFEC0.
            EXPECT_EQ(engine.interp_sh(kPc, a & 0xFFFF), inert.interp_sh(kPc, a & 0xFFFF));
        }
    }

    // The overlay services' value functions leave the game's values.
    EXPECT_EQ(engine.x_margin(), inert.x_margin());
    for (u32 v : kValues) {
        // The same bit patterns serve as signed values here, so 0xFFFFFEC0 is tried as a bound of
        // -320.
        const int value = int(v);
        SCOPED_TRACE(testing::Message() << "value " << value);
        EXPECT_EQ(engine.backdrop_x(value & 0xFFFF), inert.backdrop_x(value & 0xFFFF));
        EXPECT_EQ(engine.backdrop_value(v, 1, 40), inert.backdrop_value(v, 1, 40));
        EXPECT_EQ(engine.player_x_bound(value), inert.player_x_bound(value));
        EXPECT_EQ(engine.depth_bound(value), inert.depth_bound(value));
        EXPECT_EQ(engine.plane_nx(value), inert.plane_nx(value));
        EXPECT_EQ(engine.xclip_bound(value), inert.xclip_bound(value));
        EXPECT_EQ(engine.cull_keep_result(value & 1, 1), inert.cull_keep_result(value & 1, 1));
        EXPECT_EQ(engine.aspect_cone_result(kPc, value & 1, 0x80100000, value, 2, 3),
                  inert.aspect_cone_result(kPc, value & 1, 0x80100000, value, 2, 3));
        // The angle is kept within 12 bits, 0 to 0xFFF, so 0xFFFFFEC0 goes in as 0xEC0.
        EXPECT_EQ(engine.angle_widen(v & 0xFFF), inert.angle_widen(v & 0xFFF));
    }
}

TEST_F(WsInstall, TheInstalledRecordWidensAndTheDmaReachesThePrePass)
{
    widened_16_9(2);
    next_frames(1);
    // Taken after widening is switched on, so the zeros expected below show that the inert answers
    // do not follow the engine's mode.
    const WsHooks inert = ws_hooks_inert();
    EXPECT_GT(g_ws_hooks.nw_offset(), 0);
    EXPECT_EQ(inert.nw_offset(), 0);
    EXPECT_GT(g_ws_hooks.x_margin(), 0);
    EXPECT_EQ(inert.x_margin(), 0);
    // 0x7FFFFFFF is the largest i32, so a signed test of x against this bound no longer rejects a
    // vertex at the right edge, whereas the inert record hands back the 100 it was given.
    EXPECT_EQ(g_ws_hooks.xclip_bound(100), 0x7FFFFFFF);
    EXPECT_EQ(inert.xclip_bound(100), 100);

    // These four checks compare function addresses: they prove the wiring of the ports and do not
    // run a list through them.
    EXPECT_EQ(g_device_ports.gpu_ws_begin_linked_list, &gpu_ws_begin_linked_list);
    EXPECT_EQ(g_device_ports.gpu_ws_end_linked_list, &gpu_ws_end_linked_list);
    EXPECT_EQ(g_device_ports.gpu_ws_prepass_linked_list, &gpu_ws_prepass_linked_list);
    EXPECT_EQ(g_device_ports.gpu_ws_restore_linked_list_rank, &gpu_ws_restore_linked_list_rank);
}

} // namespace
