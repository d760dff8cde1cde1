// Widescreen substitutions in interpreted code: the backdrop-column recogniser over a code
// window, its per-pc cache, and the interpreter replacing single results at configured
// sites (with the real widescreen engine; its backdrop side is a double) only while
// widescreen is on.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "runtime/kit/translated_kit.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/guest_code_services.h"
#include "runtime/widescreen/ws_interp.h"
#include "runtime/widescreen/ws_engine.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/runtime/widescreen/ws_test_support.h"

#include "guest/ws_sites.h"

using namespace kit;

namespace {

// ---- The double of the widescreen engine's backdrop side ----
struct WsDouble {
    // Returned by psx_ws_backdrop_preload; the backdrop test sets it to 1 before running its code.
    int preload = 0;
    // The pcs passed to the ring note, in call order, so a test can check both which sites were
    // taken and their sequence.
    std::vector<u32> ring_pcs;
} s_ws;

// Encoders.
constexpr u32 r_type(u32 rs, u32 rt, u32 rd, u32 sa, u32 funct)
{
    return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | funct;
}
constexpr u32 i_type(u32 op, u32 rs, u32 rt, u32 imm)
{
    // The mask keeps a negative immediate out of the register fields: -12 arrives as 0xFFFFFFF4
    // and is encoded as 0xFFF4.
    return (op << 26) | (rs << 21) | (rt << 16) | (imm & 0xFFFF);
}
constexpr u32 kNop = 0;

} // namespace

// This and the next two functions stand outside the unnamed namespace because they need external
// linkage for other translation units to call them.
int psx_ws_backdrop_preload() { return s_ws.preload; }
// The result shows which side and which amount were passed: base 1 on the wide side with amount 12
// gives 1013, on the other side 2013.
u32 psx_ws_backdrop_value(u32 base, int wide_side, i32 amount)
{
    g_ws_bd_from_interp = 0;
    return base + (wide_side ? 1000u : 2000u) + static_cast<u32>(amount);
}
void psx_ws_backdrop_ring_note(u32 pc, i32, i32, u32, u32, i32, i32, u32, u32, u32) { s_ws.ring_pcs.push_back(pc); }

namespace {

using namespace testbios;

// The game's conversion of a coordinate into a backdrop column: the multiply by
// 0x66666667, the high word shifted by 5, then the move site E and the add site D.
std::vector<u32> backdrop_code(i32 add_immediate, bool sra4_first)
{
    // The tests address these words by index: without the extra SRA, 1 is the ORI, 3 the MULT, 4
    // the MFHI, 5 the SRA by 5, 6 the move E and 8 the add D. Inserting a word moves the later
    // indexes. The arithmetic divides by 80: the high word of the product is 0.4 times the
    // coordinate and the shift divides by 32, so 100 gives 40 and then 1.
    std::vector<u32> w = {
        i_type(0x0F, 0, T1, 0x6666),         // lui   t1, 0x6666
        i_type(0x0D, T1, T1, 0x6667),        // ori   t1, t1, 0x6667
        i_type(0x21, S0, T2, 0x176),         // lh    t2, 0x176(s0)
        r_type(T2, T1, 0, 0, 0x18),          // mult  t2, t1 (the operands the other way round)
        r_type(0, 0, T3, 0, 0x10),           // mfhi  t3
    };
    if (sra4_first)
        w.push_back(r_type(0, T3, T5, 4, 0x03));  // sra t5, t3, 4: skipped
    w.push_back(r_type(0, T3, T4, 5, 0x03));      // sra   t4, t3, 5
    w.push_back(r_type(T4, 0, T6, 0, 0x21));      // addu  t6, t4, zero   (E)
    w.push_back(kNop);
    w.push_back(i_type(0x09, T6, T7, static_cast<u32>(add_immediate)));  // addiu t7, t6, imm (D)
    w.push_back(0x03E00008);                       // jr ra
    w.push_back(kNop);
    return w;
}

// Asks the recogniser about one word of the sequence as if the code began at 0x60000. The result
// is the kind, 0 for no site, and amount receives the immediate's magnitude. The words must fit in
// ws_backdrop_window.
int kind_at(const std::vector<u32>& words, u32 index, int* amount)
{
    // The window is a global that outlives the call, so leftovers of an earlier sequence are
    // cleared before the new words go in.
    std::memset(ws_backdrop_window, 0, sizeof ws_backdrop_window);
    std::memcpy(ws_backdrop_window, words.data(), words.size() * 4);
    return psx_ws_backdrop_kind_at(static_cast<int>(words.size()), 0x60000, 0x60000 + 4 * index, amount);
}

TEST(WsBackdropRecogniser, FindsTheMoveAndAddSitesOfTheColumnConversion)
{
    struct Case {
        const char* name;
        i32 immediate;
        bool sra4_first;
        // The sign of the add decides the kinds, and the two sites get opposite ones: -12 makes E
        // kind 2 and D kind 1, while 24 swaps them.
        int kind_e, kind_d;
    } cases[] = {
        {"negative immediate", -12, false, 2, 1},
        {"positive immediate", 24, false, 1, 2},
        {"an SRA by 4 does not end the scan", -12, true, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto words = backdrop_code(c.immediate, c.sra4_first);
        // The optional SRA by 4 pushes E from index 6 to 7. D follows two words after E, past the
        // NOP, and the SRA by 5 is the word before E.
        u32 e = c.sra4_first ? 7 : 6;
        int amount = 0;
        EXPECT_EQ(kind_at(words, e, &amount), c.kind_e) << "move site";
        EXPECT_EQ(amount, c.immediate < 0 ? -c.immediate : c.immediate);
        EXPECT_EQ(kind_at(words, e + 2, &amount), c.kind_d) << "add site";
        EXPECT_EQ(kind_at(words, e - 1, &amount), 0) << "the SRA itself is no site";
    }
}

TEST(WsBackdropRecogniser, RefusesBrokenPatterns)
{
    // The unspoiled sequence gives kind 2 at index 6, as the test above shows, so a 0 here comes
    // from the change made to it.
    int amount = 0;
    auto same_operands = backdrop_code(-12, false);
    same_operands[3] = r_type(T1, T1, 0, 0, 0x18);  // mult t1, t1
    EXPECT_EQ(kind_at(same_operands, 6, &amount), 0) << "a MULT of one register is never an anchor";
    auto no_constant = backdrop_code(-12, false);
    no_constant[1] = i_type(0x0D, T1, T1, 0x6668);
    EXPECT_EQ(kind_at(no_constant, 6, &amount), 0) << "the ORI must complete 0x66666667";
    auto zero_add = backdrop_code(0, false);
    EXPECT_EQ(kind_at(zero_add, 6, &amount), 0) << "an add of 0 is no site";
    auto branch_between = backdrop_code(-12, false);
    branch_between[4] = i_type(0x04, 0, 0, 2);  // beq before the MFHI ends the scan
    EXPECT_EQ(kind_at(branch_between, 6, &amount), 0);
}

class WsInterp : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        s_ws = WsDouble{};
        ws_test::reset_engine();
        // Set after the reset, so that the reset cannot undo it.
        g_ws.mode = 1;
    }
    // The engine's settings are global; without this reset, sites and margins would carry over
    // into the next test.
    void TearDown() override { ws_test::reset_engine(); }
    // Writes the code and marks it executable. The mask turns the KSEG0 address into a RAM offset,
    // and the length is in bytes, hence the factor 4.
    void load(u32 at, const std::vector<u32>& words)
    {
        put_words(at, words.data(), words.size());
        dirty_ram_mark_executable_range(at & kRamMask, static_cast<u32>(words.size() * 4));
    }
    // RA is cleared so that the closing jr ra goes to address 0 and not to a value left by earlier
    // code. Other registers keep what the test or the previous run put there.
    void run(u32 at)
    {
        ctx->gpr[RA] = 0;
        psx_dispatch(ctx, at);
    }
};

TEST_F(WsInterp, ConfiguredSitesReplaceResultsOnlyWhileWidescreenIsOn)
{
    const u32 at = 0x80060000;
    load(at, {
                 r_type(0, A0, V0, 0, 0x23),  // subu  v0, zero, a0   (negation site)
                 i_type(0x0A, A1, V1, 320),   // slti  v1, a1, 320    (cull site)
                 0x03E00008, kNop,
             });
    // These sites are given as KSEG0 addresses, while WsInterpSites configures KUSEG ones; both
    // forms must match the executing pc.
    const u32 negsub = at, slti = at + 4;
    gpu_ws_set_negsub_cull_sites(&negsub, 1);
    gpu_ws_set_explicit_cull_sites(nullptr, 0, &slti, 1, nullptr, 0);
    // A fixed margin makes the numbers independent of the aspect ratio. 330 lies between 320 and
    // 360, so the comparison changes its answer.
    gpu_ws_set_margin_override(40);
    ctx->gpr[A0] = 5;
    ctx->gpr[A1] = 330;
    run(at);
    EXPECT_EQ(ctx->gpr[V0], static_cast<u32>(-45)) << "-(margin + rt)";
    EXPECT_EQ(ctx->gpr[V1], 1u) << "330 < 320 + margin";

    // Sites, margin and arguments stay as they were, so the mode alone brings back the plain
    // results.
    g_ws.mode = 0;
    run(at);
    EXPECT_EQ(ctx->gpr[V0], static_cast<u32>(-5)) << "widescreen off: the plain result";
    EXPECT_EQ(ctx->gpr[V1], 0u);
}

TEST_F(WsInterp, BackdropSitesTakeTheEnginesValueAndTheCacheFollowsTheCode)
{
    const u32 at = 0x80061000;
    auto words = backdrop_code(-12, false);
    load(at, words);
    s_ws.preload = 1;
    ctx->gpr[S0] = 0x80062000;
    // Memory is little-endian, so the upper half 0x0064 of this word is the halfword at
    // 0x80062176, which the LH reads.
    put_word(0x80062174, 0x00640000);  // the coordinate 100 at 0x176(s0)
    run(at);
    const u32 e = at + 4 * 6, d = at + 4 * 8;
    EXPECT_EQ(s_ws.ring_pcs, (std::vector<u32>{e, d})) << "both sites noted, in order";
    u32 column = ctx->gpr[T4];
    EXPECT_EQ(ctx->gpr[T6], column + 1000 + 12) << "E, kind 2: the wide side";
    // With column 1, E leaves 1013 in t6. D's plain sum is 1013 - 12 = 1001, and the double adds
    // 2000 + 12, giving 3013.
    EXPECT_EQ(ctx->gpr[T7], (ctx->gpr[T6] - 12) + 2000 + 12) << "D, kind 1: base = rs + simm";

    EXPECT_EQ(column, 1u) << "100 / 80";

    // A changed word at a cached pc is recognised again: E is no move site any more.
    s_ws.ring_pcs.clear();
    // With t0 in place of the zero register the word is an ordinary add, which breaks the pattern
    // D depends on as well; D is still noted because its cached answer is checked against its own
    // word.
    psx_write_word(e, r_type(T4, T0, T6, 0, 0x21));  // addu t6, t4, t0
    run(at);
    EXPECT_EQ(s_ws.ring_pcs, (std::vector<u32>{d})) << "D's word did not change: its cached kind stands";
    // Code placed anywhere at run time renews every cached answer.
    s_ws.ring_pcs.clear();
    // The range lies far from the code under test. D is now examined afresh, and with E gone it is
    // no site either.
    dirty_ram_mark_executable_range(0x9000, 4);
    run(at);
    EXPECT_TRUE(s_ws.ring_pcs.empty());
}

TEST_F(WsInterp, AWindowNearTheStartOfRamBeginsAtAddressZero)
{
    auto words = backdrop_code(-12, false);
    put_words(0x80000100, words.data(), words.size());
    int amount = 0;
    // E is at RAM offset 0x118, with little memory before it for a window to reach back into. The
    // function is called directly, so the words need not be marked executable.
    EXPECT_EQ(ws_backdrop_kind(0x80000100 + 4 * 6, &amount), 2);
    EXPECT_EQ(amount, 12);
    EXPECT_EQ(ws_backdrop_kind(0x80000100 + 4 * 8, &amount), 1);
}

} // namespace

// ---- Every kind of site, on assembled code, with the real engine ----

namespace {

using namespace guest_words;

// Reads the assembled word at a KSEG0 address; the address must be word-aligned and lie inside
// ws_sites.
u32 site_word(u32 address)
{
    return ws_sites[(address - ws_sites_address) / 4];
}

// Sites are configured in their KUSEG form and executed at their KSEG0 addresses.
u32 kuseg(u32 address)
{
    // Clears the top three address bits, so 0x80060004 becomes 0x00060004.
    return address & 0x1FFFFFFF;
}

class WsInterpSites : public WsInterp {
protected:
    static constexpr u32 kData = 0x80070000;
    // An address in the scratchpad, where the cone site finds the camera's forward vector.
    static constexpr u32 kForward = 0x1F800100;

    void SetUp() override
    {
        WsInterp::SetUp();
        load(ws_sites_address, std::vector<u32>(std::begin(ws_sites), std::end(ws_sites)));
        const u32 negsub = kuseg(ws_sites_negsub_site), lower = kuseg(ws_sites_slti_lower_site);
        const u32 bias = kuseg(ws_sites_bias_site), range = kuseg(ws_sites_range_site);
        const u32 slti[] = {kuseg(ws_sites_slti_site), kuseg(ws_sites_slti_site_2)};
        const u32 vxrange = kuseg(ws_sites_vxrange_site), depth = kuseg(ws_sites_depth_site);
        const u32 plane = kuseg(ws_sites_plane_nx_site), xclip = kuseg(ws_sites_xclip_site);
        gpu_ws_set_negsub_cull_sites(&negsub, 1);
        gpu_ws_set_explicit_cull_sites(&bias, 1, slti, 2, &range, 1);
        gpu_ws_set_slti_lower_cull_sites(&lower, 1);
        gpu_ws_set_vxrange_cull_sites(&vxrange, 1);
        gpu_ws_set_depth_cull_sites(&depth, 1);
        gpu_ws_set_plane_nx_sites(&plane, 1);
        gpu_ws_set_xclip_load_sites(&xclip, 1);
        // The second keep site expects the first one's word: the game's code there differs.
        const u32 keep_pcs[] = {kuseg(ws_sites_keep_site), kuseg(ws_sites_keep_site_2)};
        const u32 keep_words[] = {site_word(ws_sites_keep_site), site_word(ws_sites_keep_site)};
        const u32 keep_results[] = {0, 0};
        gpu_ws_set_cull_keep_sites(keep_pcs, keep_words, keep_results, 2);
        const u32 bound_pc = kuseg(ws_sites_x_bound_site), bound_word = site_word(ws_sites_x_bound_site);
        gpu_ws_set_signed_x_bound_sites(&bound_pc, &bound_word, 1);
        const u32 angle_pc = kuseg(ws_sites_angle_site), angle_word = site_word(ws_sites_angle_site);
        gpu_ws_set_angle_sites(&angle_pc, &angle_word, 1);
        // The cone: the object pointer in a0, its position (x, z, y) in a1-a3, the camera
        // looking along +z; the threshold is the SLTI's own immediate.
        const i32 cone_pc = i32(kuseg(ws_sites_cone_site)), cone_word = i32(site_word(ws_sites_cone_site));
        const i32 threshold = 724, obj_reg = A0, x_reg = A1, z_reg = A2, y_reg = A3, unguarded = 0;
        gpu_ws_set_aspect_cone(&cone_pc, &cone_word, &threshold, &obj_reg, &x_reg, &z_reg, &y_reg, &unguarded, 1,
                               kForward, 0, 0, 0, nullptr, nullptr, nullptr);
        psx_write_word(kForward, 0x10000000);  // fx 0, fz 4096
        psx_write_word(kForward + 4, 0);       // fy 0

        // 16:9 squash on a frame that counts as gameplay: M = 53, activation margin 60.
        gpu_ws_configure(16, 9, 0, 0, 1);
        gpu_ws_set_full_2d(1);
        // The guard is added to the margin: 53 + 7 = 60. The bias and range sites use this sum,
        // whereas the other margin sites use 53.
        gpu_ws_set_activation_guard_pixels(7);
    }

    void run_cull_sites()
    {
        // The arguments are set again on each call, because the same registers serve several runs
        // and the cone code needs other values in a0 to a3.
        u32* r = ctx->gpr;
        r[A0] = 5;
        r[A1] = 30;
        r[A2] = 100;
        r[A3] = u32(-20);
        r[S0] = kData;
        r[S1] = 100;
        r[S2] = 400;
        r[S3] = u32(-40);
        r[S4] = 1200;
        r[S5] = 1;
        r[S6] = 2;
        // The first word is the plane normal's x and the second the x-clip value, the plain
        // results expected in t9 and v0.
        put_word(kData, 4096);
        put_word(kData + 4, 256);
        run(ws_sites_cull_sites);
    }

    void run_cone_sites()
    {
        u32* r = ctx->gpr;
        r[A0] = 0x80071000;
        r[A1] = 110;
        r[A2] = 100;
        r[A3] = 0;
        r[S0] = 600;
        run(ws_sites_cone_sites);
    }

    // One row of a result table: the register a site writes, with its value when widened and the
    // value the game's own code gives.
    struct Expected {
        const char* site;
        int reg;
        u32 widened, game;
    };
};

TEST_F(WsInterpSites, EachSiteKindWidensItsOneResultAndGivesTheGamesResultAtMarginZero)
{
    // Operands are chosen so that most results change. For the vertex range, -40 + 53 = 13 is
    // below 426, while -40 alone wraps to 65496 and fails. For the depth, 1200 lies between 1000
    // and 1333.
    const Expected cull[] = {
        {"negative subtract: -(M + a0)", T0, u32(-58), u32(-5)},
        {"SLTI: 30 < -8 + 53", T1, 1, 0},
        {"SLTI with its immediate sign-extended: 100 < 45 is false", T2, 0, 0},
        {"SLTI lower bound: -20 < 16 - 53 is false", T3, 0, 1},
        {"bias: 100 + 10 + 60", T4, 170, 110},
        {"range: 400 < 320 + 2 * 60", T5, 1, 0},
        {"vertex-x range: (-40 + 53) & 0xFFFF < 426", T6, 1, 0},
        {"depth: 1200 < 1000 * 4/3 rounded", T7, 1, 0},
        {"signed x bound: 320 * 426 / 320", T8, 426u << 16, 320u << 16},
        {"plane normal x: 4096 * 3/4", T9, 3072, 4096},
        {"x-clip load", V0, 0x7FFFFFFF, 256},
        {"keep site: its configured result", V1, 0, 1},
        {"keep site whose word differs: the game's result", S7, 1, 1},
    };
    const Expected cone[] = {
        {"angle site: atan(tan(22.5 deg) * 213 / 160)", T0, 329, 256},
        {"cone site: (110, 100, 0) lies in the cone widened by 53", T1, 0, 1},
    };
    // An override of -1 leaves the margin to the aspect ratio, while 0 is a real margin of zero.
    // The last two rows thus reach the game's results by separate routes: a zero margin with the
    // engine running, and the mode switched off.
    struct Setting {
        const char* name;
        int override_margin;
        int mode;
        bool widened;
    } settings[] = {
        {"16:9 squash", -1, 1, true},
        {"margin overridden to 0", 0, 1, false},
        {"widescreen off", -1, 0, false},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.name);
        gpu_ws_set_margin_override(s.override_margin);
        g_ws.mode = s.mode;
        run_cull_sites();
        for (const Expected& e : cull)
            EXPECT_EQ(ctx->gpr[e.reg], s.widened ? e.widened : e.game) << e.site;
        run_cone_sites();
        for (const Expected& e : cone)
            EXPECT_EQ(ctx->gpr[e.reg], s.widened ? e.widened : e.game) << e.site;
    }
    WsAspectConeSiteDebug debug{};
    // Looked up by the KSEG0 address although the site was configured in KUSEG form. The assertion
    // ends the test if there is no entry, before the counters are read.
    ASSERT_EQ(gpu_ws_get_aspect_cone_site_debug(ws_sites_cone_site, &debug), 1);
    EXPECT_EQ(debug.address, ws_sites_cone_site);
    EXPECT_EQ(debug.calls, 2u) << "the widescreen-off run does not reach the engine";
    // Of the two counted calls, the squash run keeps the object visible and the run with margin 0
    // counts as identity.
    EXPECT_EQ(debug.visible_keep, 1u);
    EXPECT_EQ(debug.identity_43, 1u);
}

TEST_F(WsInterpSites, ABackdropXSiteStoresTheEdgeOfTheWidenedPicture)
{
    const u32 site = kuseg(ws_sites_backdrop_x_site);
    psx_ws_set_backdrop_sites(&site, 1);
    // Horizontal display range from 0x260 to 0xC60: 2560 clocks at 8 per pixel make 320 pixels.
    // The next write selects the 320-wide mode to match.
    psx_write_word(0x1F801814, 0x06000000 | 0x260 | 0xC60 << 12);  // a 320-wide picture
    psx_write_word(0x1F801814, 0x08000001);
    struct Case {
        const char* name;
        int mode;
        // Squashed, the left edge is 160 - 160 * 3/4 = 40; native-wide, it moves out by the margin
        // to -53.
        i16 edge;
    } cases[] = {
        {"16:9 squash: 0 squashed toward the centre by 3:4", 1, 40},
        {"16:9 native-wide: 0 stretched 53 pixels out", 2, -53},
        {"widescreen off", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gpu_ws_configure(16, 9, 0, 0, c.mode);
        // Both halves start as 0xFFFF, so the zeros expected below can only come from stores that
        // really ran.
        put_word(kData, 0xFFFFFFFF);
        ctx->gpr[A0] = 0;
        ctx->gpr[A1] = 0;
        ctx->gpr[S0] = kData;
        run(ws_sites_backdrop_sites);
        const u32 stored = psx_read_word(kData);
        // The cast restores the sign of the stored halfword: 0xFFCB reads as -53.
        EXPECT_EQ(i16(stored & 0xFFFF), c.edge);
        EXPECT_EQ(stored >> 16, 0u) << "a store at no site";
    }
}

} // namespace
