// Widescreen substitutions in interpreted code: the backdrop-column recogniser over a code
// window, its per-pc cache, and the interpreter replacing single results at configured
// sites (with a widescreen engine double) only while widescreen is on.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/core/code_pages.h"
#include "runtime/core/memory.h"
#include "runtime/core/translated_kit.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/guest_code_services.h"
#include "runtime/guest_code/ws_interp.h"
#include "tests/runtime/core/test_bios.h"

using namespace kit;

namespace {

// ---- The widescreen engine double ----
struct WsDouble {
    u32 negsub_site = 0;
    u32 slti_site = 0;
    int margin = 0;
    int preload = 0;
    std::vector<u32> ring_pcs;
} s_ws;

// Encoders.
constexpr u32 r_type(u32 rs, u32 rt, u32 rd, u32 sa, u32 funct)
{
    return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | funct;
}
constexpr u32 i_type(u32 op, u32 rs, u32 rt, u32 imm)
{
    return (op << 26) | (rs << 21) | (rt << 16) | (imm & 0xFFFF);
}
constexpr u32 kNop = 0;

} // namespace

int psx_ws_is_cull_negsub_site(u32 pc) { return (pc & 0x1FFFFFFF) == (s_ws.negsub_site & 0x1FFFFFFF) ? 1 : 0; }
int psx_ws_x_margin() { return s_ws.margin; }
int psx_ws_is_cull_slti_site(u32 pc) { return (pc & 0x1FFFFFFF) == (s_ws.slti_site & 0x1FFFFFFF) ? 1 : 0; }
int psx_ws_cull_slti(u32 rs, u32 imm) { return static_cast<i32>(rs) < static_cast<i16>(imm) + s_ws.margin ? 1 : 0; }
int psx_ws_backdrop_preload() { return s_ws.preload; }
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

int kind_at(const std::vector<u32>& words, u32 index, int* amount)
{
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
        int kind_e, kind_d;
    } cases[] = {
        {"negative immediate", -12, false, 2, 1},
        {"positive immediate", 24, false, 1, 2},
        {"an SRA by 4 does not end the scan", -12, true, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto words = backdrop_code(c.immediate, c.sra4_first);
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
        ws_mode = 1;
    }
    void TearDown() override { ws_mode = 0; }
    void load(u32 at, const std::vector<u32>& words)
    {
        put_words(at, words.data(), words.size());
        dirty_ram_mark_executable_range(at & kRamMask, static_cast<u32>(words.size() * 4));
    }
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
    s_ws.negsub_site = at;
    s_ws.slti_site = at + 4;
    s_ws.margin = 40;
    ctx->gpr[A0] = 5;
    ctx->gpr[A1] = 330;
    run(at);
    EXPECT_EQ(ctx->gpr[V0], static_cast<u32>(-45)) << "-(margin + rt)";
    EXPECT_EQ(ctx->gpr[V1], 1u) << "330 < 320 + margin";

    ws_mode = 0;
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
    put_word(0x80062174, 0x00640000);  // the coordinate 100 at 0x176(s0)
    run(at);
    const u32 e = at + 4 * 6, d = at + 4 * 8;
    EXPECT_EQ(s_ws.ring_pcs, (std::vector<u32>{e, d})) << "both sites noted, in order";
    u32 column = ctx->gpr[T4];
    EXPECT_EQ(ctx->gpr[T6], column + 1000 + 12) << "E, kind 2: the wide side";
    EXPECT_EQ(ctx->gpr[T7], (ctx->gpr[T6] - 12) + 2000 + 12) << "D, kind 1: base = rs + simm";

    EXPECT_EQ(column, 1u) << "100 / 80";

    // A changed word at a cached pc is recognised again: E is no move site any more.
    s_ws.ring_pcs.clear();
    psx_write_word(e, r_type(T4, T0, T6, 0, 0x21));  // addu t6, t4, t0
    run(at);
    EXPECT_EQ(s_ws.ring_pcs, (std::vector<u32>{d})) << "D's word did not change: its cached kind stands";
    // Code placed anywhere at run time renews every cached answer.
    s_ws.ring_pcs.clear();
    dirty_ram_mark_executable_range(0x9000, 4);
    run(at);
    EXPECT_TRUE(s_ws.ring_pcs.empty());
}

TEST_F(WsInterp, AWindowNearTheStartOfRamBeginsAtAddressZero)
{
    auto words = backdrop_code(-12, false);
    put_words(0x80000100, words.data(), words.size());
    int amount = 0;
    EXPECT_EQ(ws_backdrop_kind(0x80000100 + 4 * 6, &amount), 2);
    EXPECT_EQ(amount, 12);
    EXPECT_EQ(ws_backdrop_kind(0x80000100 + 4 * 8, &amount), 1);
}

} // namespace
