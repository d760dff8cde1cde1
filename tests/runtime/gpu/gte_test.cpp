// GTE register transfers and commands: the width rules of each register, the canonical
// form of the CPU context's COP2 area, and the command rules at their edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/gpu/gte.h"
#include "runtime/gpu/gte_internal.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/gpu/pgxp.h"
#include "tests/runtime/gpu/gte_doubles.h"

using namespace DUREzavor::GTE;

namespace {

class GteRegisters : public ::testing::Test {
protected:
    CPUState ctx{};
    u32 rd(u32 r) { return gte_read_data(&ctx, r); }
    u32 rc(u32 r) { return gte_read_ctrl(&ctx, r); }
    void wd(u32 r, u32 v) { gte_write_data(&ctx, r, v); }
    void wc(u32 r, u32 v) { gte_write_ctrl(&ctx, r, v); }
};

struct WidthCase {
    bool control;
    u32 reg;
    u32 written;
    u32 read;
};

// What MFC2/CFC2 return after MTC2/CTC2 of a value, register by register.
TEST_F(GteRegisters, each_register_reads_back_with_its_width_rule)
{
    const WidthCase cases[] = {
        {false, kDataVZ0, 0x12345678, 0x00005678},
        {false, kDataVZ1, 0x0000FFFF, 0xFFFFFFFF},   // sign-extended, as the console reads it
        {false, kDataVZ2, 0x00018000, 0xFFFF8000},
        {false, kDataOTZ, 0xFFFF8001, 0x00008001},
        {false, kDataIR0, 0x00008000, 0xFFFF8000},
        {false, kDataIR1, 0x00008000, 0xFFFF8000},
        {false, kDataSZ2, 0xABCDEF01, 0x0000EF01},
        {false, kDataRGB1, 0xDEADBEEF, 0xDEADBEEF},
        {false, kDataRES1, 0xCAFEF00D, 0xCAFEF00D},  // a plain word on the console
        {false, kDataMAC2, 0x80000001, 0x80000001},
        {false, kDataLZCS, 0x00000001, 0x00000001},
        {true, kCtrlRT33, 0x0000FFFF, 0xFFFFFFFF},
        {true, kCtrlL33, 0x12348000, 0xFFFF8000},
        {true, kCtrlLB3, 0x00007FFF, 0x00007FFF},
        {true, kCtrlH, 0x00008000, 0xFFFF8000},
        {true, kCtrlDQA, 0x00008000, 0xFFFF8000},
        {true, kCtrlZSF3, 0x0001FFFF, 0xFFFFFFFF},
        {true, kCtrlZSF4, 0x00000155, 0x00000155},
        {true, kCtrlTRZ, 0x80000000, 0x80000000},
        {true, kCtrlFLAG, 0xFFFFFFFF, 0xFFFFF000},
        {true, kCtrlFLAG, 0x00400FFF, 0x00400000},  // IR3 saturation is no error
        {true, kCtrlFLAG, 0x01000000, 0x81000000},  // IR1 saturation is: bit 31 follows
    };
    for (const WidthCase& c : cases) {
        ctx = CPUState{};
        if (c.control) {
            wc(c.reg, c.written);
            EXPECT_EQ(rc(c.reg), c.read) << "control register " << c.reg << " written 0x" << std::hex << c.written;
        } else {
            wd(c.reg, c.written);
            EXPECT_EQ(rd(c.reg), c.read) << "data register " << c.reg << " written 0x" << std::hex << c.written;
        }
    }
}

TEST_F(GteRegisters, a_command_sees_sign_extended_short_registers)
{
    wd(kDataVZ0, 0xFFFF);
    wc(kCtrlRT33, 0xFFFF);
    wc(kCtrlH, 0xFFFF);
    GTEState s;
    gte_load_state(&ctx, s);
    EXPECT_EQ(s.V[0].z, -1);
    EXPECT_EQ(s.RT[2][2], -1);
    EXPECT_EQ(s.H, 0xFFFF);  // H is unsigned in the commands whatever it reads as
}

TEST_F(GteRegisters, packed_colour_follows_ir1_to_ir3)
{
    struct Case {
        u32 ir1;
        u32 red;
    } cases[] = {{0x1000, 31}, {0x0F80, 31}, {0x007F, 0}, {0x0080, 1}, {0x8000, 0}, {0x7FFF, 31}};
    for (const Case& c : cases) {
        wd(kDataIR1, c.ir1);
        EXPECT_EQ(rd(kDataIRGB) & 0x1F, c.red) << "IR1 0x" << std::hex << c.ir1;
        EXPECT_EQ(rd(kDataORGB), rd(kDataIRGB));
    }
    wd(kDataIRGB, 0xFFFF7FFF);
    EXPECT_EQ(rd(kDataIR1), 0xF80u);
    EXPECT_EQ(rd(kDataIR2), 0xF80u);
    EXPECT_EQ(rd(kDataIR3), 0xF80u);
    EXPECT_EQ(rd(kDataIRGB), 0x7FFFu);
    EXPECT_EQ(rd(kDataORGB), 0x7FFFu);
    wd(kDataORGB, 0);  // read only
    EXPECT_EQ(rd(kDataIR1), 0xF80u);
}

TEST_F(GteRegisters, leading_bit_count_of_lzcs)
{
    const std::pair<u32, u32> cases[] = {{0, 32},          {0xFFFFFFFF, 32}, {1, 31},          {0x40000000, 1},
                                         {0x80000000, 1}, {0xFFFF0000, 16}, {0x0000FFFF, 16}, {0xBFFFFFFF, 1}};
    for (auto [lzcs, lzcr] : cases) {
        wd(kDataLZCS, lzcs);
        EXPECT_EQ(rd(kDataLZCR), lzcr) << "LZCS 0x" << std::hex << lzcs;
    }
    wd(kDataLZCR, 7);  // read only
    EXPECT_EQ(rd(kDataLZCR), 1u);
}

TEST_F(GteRegisters, sxyp_write_pushes_the_screen_fifo)
{
    wd(kDataSXYP, 0xA);
    wd(kDataSXYP, 0xB);
    wd(kDataSXYP, 0xC);
    EXPECT_EQ(rd(kDataSXY0), 0xAu);
    EXPECT_EQ(rd(kDataSXY1), 0xBu);
    EXPECT_EQ(rd(kDataSXY2), 0xCu);
    EXPECT_EQ(rd(kDataSXYP), 0xCu);
    wd(kDataSXY2, 0xD);  // plain write: no move
    EXPECT_EQ(rd(kDataSXY1), 0xBu);
    EXPECT_EQ(rd(kDataSXYP), 0xDu);
}

TEST_F(GteRegisters, raw_words_stored_by_translated_code_are_canonicalised_by_the_next_write)
{
    ctx.cop2_data[kDataVZ0] = 0x12345678;
    ctx.cop2_data[kDataIR1] = 0x00018000;
    ctx.cop2_data[kDataSXY2] = 0x00050006;
    ctx.cop2_ctrl[kCtrlH] = 0x00018000;
    // A number past the register file changes nothing, not even the canonical form.
    wd(40, 1);
    wc(40, 1);
    EXPECT_EQ(rd(40), 0u);
    EXPECT_EQ(rc(40), 0u);
    EXPECT_EQ(ctx.cop2_data[kDataVZ0], 0x12345678u);
    // Reads extend at the time of the read whatever the word holds.
    EXPECT_EQ(rd(kDataVZ0), 0x5678u);
    EXPECT_EQ(rd(kDataSXYP), 0x00050006u);

    wd(kDataMAC0, 7);
    EXPECT_EQ(ctx.cop2_data[kDataVZ0], 0x5678u);
    EXPECT_EQ(ctx.cop2_data[kDataIR1], 0xFFFF8000u);
    EXPECT_EQ(ctx.cop2_data[kDataSXYP], 0x00050006u);
    EXPECT_EQ(ctx.cop2_data[kDataIRGB], 0u);
    EXPECT_EQ(ctx.cop2_data[kDataLZCR], 32u);
    EXPECT_EQ(ctx.cop2_ctrl[kCtrlH], 0xFFFF8000u);
}

TEST_F(GteRegisters, typed_transfers_follow_the_same_tables)
{
    GTEState s{};
    gte_mtc2(s, kDataVZ1, 0x12348000);
    EXPECT_EQ(gte_mfc2(s, kDataVZ1), 0xFFFF8000u);
    gte_mtc2(s, kDataSXYP, 1);
    gte_mtc2(s, kDataSXYP, 2);
    EXPECT_EQ(s.SXY1, 1u);
    EXPECT_EQ(gte_mfc2(s, kDataSXYP), 2u);
    gte_mtc2(s, kDataIRGB, 0x1F);
    EXPECT_EQ(s.IR1, 0xF80);
    EXPECT_EQ(gte_mfc2(s, kDataORGB), 0x1Fu);
    gte_mtc2(s, kDataRES1, 0x55);
    EXPECT_EQ(gte_mfc2(s, kDataRES1), 0x55u);
    gte_ctc2(s, kCtrlFLAG, 0xFFFFFFFF);
    EXPECT_EQ(gte_cfc2(s, kCtrlFLAG), 0xFFFFF000u);
    gte_ctc2(s, kCtrlL13L21, 0x80007FFF);
    EXPECT_EQ(s.LLM[0][2], 0x7FFF);
    EXPECT_EQ(s.LLM[1][0], -0x8000);
    EXPECT_EQ(gte_cfc2(s, kCtrlL13L21), 0x80007FFFu);
    EXPECT_EQ(gte_mfc2(s, 200), 0u);
}

TEST_F(GteRegisters, state_load_and_store_round_trip_through_the_context)
{
    for (u32 r = 0; r < 32; ++r) {
        wd(r, 0x9E3779B9u * (r + 1));
        wc(r, 0x7F4A7C15u * (r + 3));
    }
    CPUState before = ctx;
    GTEState s;
    gte_load_state(&ctx, s);
    gte_store_state(&ctx, s);
    for (u32 r = 0; r < 32; ++r) {
        EXPECT_EQ(gte_read_data(&ctx, r), gte_read_data(&before, r)) << "data register " << r;
        EXPECT_EQ(gte_read_ctrl(&ctx, r), gte_read_ctrl(&before, r)) << "control register " << r;
    }
}

// ---- Commands ----

class GteCommands : public ::testing::Test {
protected:
    GTEState s{};
    void SetUp() override
    {
        // Identity rotation, no translation, unit projection.
        s.RT[0][0] = s.RT[1][1] = s.RT[2][2] = 0x1000;
        s.H = 0x100;
    }
};

constexpr u32 kSf = CMD_SF;
constexpr u32 kLm = CMD_LM;

TEST_F(GteCommands, division_matches_the_hardware_table_at_its_corners)
{
    EXPECT_EQ(gte_divide(0x8000, 0x8000), 0x10000u);  // table index 0: u = 0x1FF
    EXPECT_EQ(gte_divide(0x100, 0x81), 0x1FC08u);
    EXPECT_EQ(gte_divide(0x0001, 0x0001), 0x10000u);
    EXPECT_EQ(gte_divide(0xFE3F, 0x7F20), 0x1FFFFu);   // the result 0x20000 is limited, without a flag
    EXPECT_EQ(gte_divide(0xFFFF, 0xFFFF), 0xFFFFu);    // last table entry
}

TEST_F(GteCommands, rtps_behind_the_camera_saturates_depth_and_divide)
{
    s.V[0] = {0, 0, -10};
    gte_rtps(s, kSf);
    EXPECT_EQ(s.SZ3, 0);
    EXPECT_TRUE(s.FLAG & FLAG_SZ3_OTZ_SAT);
    EXPECT_TRUE(s.FLAG & FLAG_DIVIDE_OVERFLOW);
    EXPECT_TRUE(s.FLAG & FLAG_ERROR);

    s.V[0] = {0, 0, 0};
    gte_rtps(s, kSf);
    EXPECT_EQ(s.SZ3, 0);
    EXPECT_FALSE(s.FLAG & FLAG_SZ3_OTZ_SAT);
    EXPECT_TRUE(s.FLAG & FLAG_DIVIDE_OVERFLOW);
}

TEST_F(GteCommands, rtps_divide_overflow_exactly_at_h_equal_to_twice_sz3)
{
    s.V[0] = {0x10, 0, 0x80};
    gte_rtps(s, kSf);
    EXPECT_EQ(s.SZ3, 0x80);
    EXPECT_TRUE(s.FLAG & FLAG_DIVIDE_OVERFLOW);

    s.V[0] = {0x10, 0, 0x81};
    gte_rtps(s, kSf);
    EXPECT_EQ(s.SZ3, 0x81);
    EXPECT_FALSE(s.FLAG & FLAG_DIVIDE_OVERFLOW);
    // 0x10 * 0x1FC08 / 0x10000 = 31.75 pixels
    EXPECT_EQ(s.SXY2 & 0xFFFF, 31u);
}

TEST_F(GteCommands, rtps_at_unit_projection_maps_ir1_to_screen_pixels)
{
    s.H = 0x8000;
    s.V[0] = {100, -50, 0x8000 - 1};
    s.TRZ = 1;  // SZ3 = 0x8000
    s.OFX = 160 << 16;
    s.OFY = 120 << 16;
    gte_rtps(s, kSf);
    EXPECT_EQ(s.SZ3, 0x8000);
    EXPECT_EQ(static_cast<i16>(s.SXY2 & 0xFFFF), 260);
    EXPECT_EQ(static_cast<i16>(s.SXY2 >> 16), 70);
    EXPECT_EQ(s.SXYP, s.SXY2);
}

TEST_F(GteCommands, rtps_ir3_keeps_its_range_while_its_flag_looks_at_the_shifted_depth)
{
    // sf clear: MAC3 and IR3 follow the unshifted sum, bit 22 follows sum >> 12.
    s.V[0] = {0, 0, 0x7000};
    gte_rtps(s, 0);
    EXPECT_EQ(s.MAC3, 0x7000 * 0x1000);
    EXPECT_EQ(s.IR3, 0x7FFF);
    EXPECT_FALSE(s.FLAG & FLAG_IR3_SAT);

    // lm set, MAC3 negative, the depth within range: IR3 = 0 without the flag.
    s.V[0] = {0, 0, -0x100};
    gte_rtps(s, kSf | kLm);
    EXPECT_LT(s.MAC3, 0);
    EXPECT_EQ(s.IR3, 0);
    EXPECT_FALSE(s.FLAG & FLAG_IR3_SAT);
}

// Bit 22 of a projection looks at the depth sum >> 12 against -0x8000..0x7FFF: one step on
// either side of each end, with sf set and clear (with identity rotation the depth is
// TRZ + z), in every form a projection can take: the 32-bit matrix stage, the 64-bit one
// (a matrix element beyond 0x5555), the checked form, and RTPT in the AVX2 lanes and the
// portable form. IR3 itself is clamped without the bit.
TEST_F(GteCommands, ir3_flag_at_the_ends_of_the_shifted_depth_in_every_form)
{
    struct Case {
        i32 trz;
        i16 z;
        bool flag;
    } const cases[] = {
        {0, 0x7FFF, false}, {1, 0x7FFF, true}, {0, -0x8000, false}, {-1, -0x8000, true},
    };
    enum Form { kMatrix32, kMatrix64, kChecked, kLanes, kPortable };
    const char* const names[] = {"32-bit matrix stage", "64-bit matrix stage", "checked form", "RTPT lanes",
                                 "RTPT portable"};
    for (int form = kMatrix32; form <= kPortable; ++form)
        for (u32 sf : {kSf, 0u})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(names[form]) + ", depth " + std::to_string(c.trz + c.z) + (sf ? ", sf" : ""));
                GTEState t = s;
                t.TRZ = c.trz;
                t.V[0] = t.V[1] = t.V[2] = {0, 0, c.z};
                if (form == kMatrix64)
                    t.RT[0][0] = 0x6000;
                if (form == kMatrix32 || form == kMatrix64) {
                    gte_rtps(t, sf);
                } else if (form == kChecked) {
                    gte_perspective_checked(t, kOpRTPS | sf);
                } else {
                    gte_set_avx2_allowed(form == kLanes);
                    CPUState ctx{};
                    gte_store_state(&ctx, t);
                    gte_execute(&ctx, kOpRTPT | sf);
                    gte_load_state(&ctx, t);
                    gte_set_avx2_allowed(true);
                }
                EXPECT_EQ((t.FLAG & FLAG_IR3_SAT) != 0, c.flag);
                EXPECT_EQ(t.IR3, sf ? std::clamp(c.trz + c.z, -0x8000, 0x7FFF) : (c.z > 0 ? 0x7FFF : -0x8000));
            }
}

TEST_F(GteCommands, rtpt_pushes_three_depths_and_takes_ir0_from_the_last_vector)
{
    s.SZ3 = 0x1234;
    s.V[0] = {0, 0, 0x100};
    s.V[1] = {0, 0, 0x200};
    s.V[2] = {0, 0, 0x400};
    s.DQA = 0x100;
    s.DQB = 0;
    gte_rtpt(s, kSf);
    EXPECT_EQ(s.SZ0, 0x1234);
    EXPECT_EQ(s.SZ1, 0x100);
    EXPECT_EQ(s.SZ2, 0x200);
    EXPECT_EQ(s.SZ3, 0x400);
    const u32 q = gte_divide(0x100, 0x400);
    EXPECT_EQ(s.MAC0, static_cast<i32>(0x100 * q));
    EXPECT_EQ(s.IR0, static_cast<i16>((0x100 * q) >> 12));
}

TEST_F(GteCommands, rtps_ir0_limited_to_one)
{
    s.V[0] = {0, 0, 0x200};
    s.DQA = 0;
    s.DQB = 0x1001 * 4096;
    gte_rtps(s, kSf);
    EXPECT_EQ(s.IR0, 0x1000);
    EXPECT_TRUE(s.FLAG & FLAG_IR0_SAT);
    EXPECT_FALSE(s.FLAG & FLAG_ERROR);
}

TEST_F(GteCommands, avsz3_overflow_saturates_otz)
{
    s.ZSF3 = 0x7FFF;
    s.SZ1 = s.SZ2 = s.SZ3 = 0xFFFF;
    gte_avsz3(s);
    EXPECT_EQ(s.OTZ, 0xFFFF);
    EXPECT_TRUE(s.FLAG & FLAG_MAC0_POS);
    EXPECT_TRUE(s.FLAG & FLAG_SZ3_OTZ_SAT);
    EXPECT_EQ(s.MAC0, static_cast<i32>(u32(0x7FFF) * 3 * 0xFFFF));

    s.ZSF4 = -1;
    gte_avsz4(s);
    EXPECT_EQ(s.OTZ, 0);
    EXPECT_TRUE(s.FLAG & FLAG_SZ3_OTZ_SAT);
    EXPECT_FALSE(s.FLAG & FLAG_MAC0_NEG);
}

TEST_F(GteCommands, mvmva_overflow_flags_at_the_44_bit_accumulator)
{
    // 2^34 fits: no flags, MAC keeps the low 32 bits.
    s.TRX = 1 << 22;  // T * 4096 = 2^34
    gte_mvmva(s, 3u << CMD_V_SHIFT);  // RT x IR + TR, unshifted
    EXPECT_EQ(s.FLAG & (FLAG_MAC1_POS | FLAG_MAC1_NEG), 0u);
    EXPECT_EQ(s.MAC1, 0);  // 2^34 truncated to 32 bits
    EXPECT_EQ(s.IR1, 0);   // IR follows the truncated MAC
    EXPECT_EQ(s.FLAG, 0u);

    // Past 2^43 the console flags the sum, shifted or not.
    s.TRX = 0x7FFFFFFF;
    s.IR1 = 0x7FFF;
    s.RT[0][0] = 0x7FFF;
    gte_mvmva(s, kSf | (3u << CMD_V_SHIFT));
    EXPECT_TRUE(s.FLAG & FLAG_MAC1_POS);
    EXPECT_TRUE(s.FLAG & FLAG_ERROR);
}

TEST_F(GteCommands, mvmva_translation_only_through_a_zero_vector)
{
    s.TRX = 5;
    s.TRY = -7;
    s.TRZ = 100;
    s.V[1] = {0, 0, 0};
    gte_mvmva(s, kSf | (1u << CMD_V_SHIFT));
    EXPECT_EQ(s.MAC1, 5);
    EXPECT_EQ(s.MAC2, -7);
    EXPECT_EQ(s.MAC3, 100);
    gte_mvmva(s, 1u << CMD_V_SHIFT);
    EXPECT_EQ(s.MAC1, 5 * 4096);
}

TEST_F(GteCommands, mvmva_fourth_matrix_is_built_from_red_ir0_and_rotation_elements)
{
    s.RGBC = 0x10;       // red 16: first row -256, 256, IR0
    s.IR0 = 3;
    s.RT[0][2] = 2;      // second row 2, 2, 2
    s.RT[1][1] = -1;     // third row -1, -1, -1
    s.IR1 = 1;
    s.IR2 = 10;
    s.IR3 = 100;
    gte_mvmva(s, (3u << CMD_MX_SHIFT) | (3u << CMD_V_SHIFT) | (3u << CMD_CV_SHIFT));
    EXPECT_EQ(s.MAC1, -256 + 2560 + 300);
    EXPECT_EQ(s.MAC2, 222);
    EXPECT_EQ(s.MAC3, -111);
}

TEST_F(GteCommands, ncs_lights_without_the_primary_colour_while_nccs_multiplies_by_it)
{
    s.LLM[0][0] = s.LLM[1][1] = s.LLM[2][2] = 0x1000;
    s.LCM[0][0] = s.LCM[1][1] = s.LCM[2][2] = 0x1000;
    s.V[0] = {0x800, 0x400, 0x200};
    s.RGBC = 0x20000000;  // black, code 0x20
    GTEState lit = s;
    gte_ncs(lit, kSf | kLm);
    EXPECT_EQ(lit.RGB2, 0x20000000u | (0x800 >> 4) | ((0x400 >> 4) << 8) | ((0x200 >> 4) << 16));
    GTEState multiplied = s;
    gte_nccs(multiplied, kSf | kLm);
    EXPECT_EQ(multiplied.RGB2, 0x20000000u);
}

TEST_F(GteCommands, dpct_depth_cues_the_fifo_in_order)
{
    s.RGB0 = 0x00112233;
    s.RGB1 = 0x00445566;
    s.RGB2 = 0x00778899;
    s.RGBC = 0x3C000000;
    s.IR0 = 0;  // no move toward the far colour: each pass gives back its input
    s.RFC = s.GFC = s.BFC = 0xFF0;
    gte_dpct(s, kSf | kLm);
    EXPECT_EQ(s.RGB0, 0x3C112233u);
    EXPECT_EQ(s.RGB1, 0x3C445566u);
    EXPECT_EQ(s.RGB2, 0x3C778899u);

    s.IR0 = 0x1000;  // all the way to the far colour
    gte_dpcs(s, kSf | kLm);
    EXPECT_EQ(s.RGB2, 0x3CFFFFFFu);
}

TEST_F(GteCommands, gpl_wraps_mac_and_keeps_going)
{
    s.MAC1 = 0x7FFFFFFF;
    s.IR0 = 1;
    s.IR1 = 1;
    gte_gpl(s, 0);
    EXPECT_EQ(s.MAC1, static_cast<i32>(0x80000000u));
    EXPECT_EQ(s.IR1, -0x8000);
}

TEST_F(GteCommands, every_command_starts_from_a_clear_flag)
{
    s.FLAG = 0x7FFFF000;
    gte_sqr(s, 0);
    EXPECT_EQ(s.FLAG, 0u);
}

// ---- Execution through the CPU context ----

class GteExecute : public GteRegisters {
protected:
    void SetUp() override { gte_doubles::reset(); }
};

TEST_F(GteExecute, an_unlisted_opcode_is_a_counted_no_operation)
{
    wd(kDataMAC1, 1234);
    wc(kCtrlFLAG, 0x01000000);
    wd(kDataVZ0, 0x8001);
    const CPUState before = ctx;
    const u64 count = gte_unlisted_command_count();
    testing::internal::CaptureStderr();
    gte_execute(&ctx, 0x00);
    gte_execute(&ctx, 0x17);
    gte_execute(&ctx, 0x4A00017);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gte_unlisted_command_count(), count + 3);
    EXPECT_EQ(rc(kCtrlFLAG), 0u);
    for (u32 r = 0; r < 32; ++r)
        EXPECT_EQ(rd(r), gte_read_data(&before, r)) << "data register " << r;
    // One line for the run, however often it happens.
    const size_t first = log.find("not a GTE command");
    if (count == 0) {
        EXPECT_NE(first, std::string::npos) << log;
    }
    if (first != std::string::npos) {
        EXPECT_EQ(log.find("not a GTE command", first + 1), std::string::npos) << log;
    }
}

TEST_F(GteExecute, a_command_keeps_the_gte_busy_for_its_latency)
{
    psx_cycles_reset_for_boot();
    const u64 start = psx_cycle_count;
    gte_execute(&ctx, kOpRTPT | kSf);
    EXPECT_EQ(ctx.gte_ready_cycle, start + 22);
    // The next command waits for the first one.
    gte_execute(&ctx, kOpNCLIP);
    EXPECT_EQ(psx_cycle_count, start + 22);
    EXPECT_EQ(ctx.gte_ready_cycle, start + 22 + 7);
}

TEST_F(GteExecute, projections_are_reported_to_the_widescreen_engine_outside_the_sandbox)
{
    gte_execute(&ctx, kOpRTPS | kSf);
    gte_execute(&ctx, kOpRTPT | kSf);
    gte_execute(&ctx, kOpNCLIP);
    EXPECT_EQ(gte_doubles::ws_project_calls, 2);
    EXPECT_EQ(gte_doubles::ws_projected_vertices, 4);
    ASSERT_EQ(gte_replay_side_effects_begin(), 1);
    gte_execute(&ctx, kOpRTPT | kSf);
    gte_replay_side_effects_end();
    EXPECT_EQ(gte_doubles::ws_project_calls, 2);
}

TEST_F(GteExecute, results_reach_the_context_in_canonical_form)
{
    wc(kCtrlRT11RT12, 0x1000);
    wc(kCtrlRT22RT23, 0x1000);
    wc(kCtrlRT33, 0x1000);
    wc(kCtrlH, 0x100);
    wd(kDataVXY0, 0x00000000);
    wd(kDataVZ0, 0x400);
    wd(kDataRES1, 0x77);
    gte_execute(&ctx, kOpRTPS | kSf);
    EXPECT_EQ(ctx.cop2_data[kDataSZ3], 0x400u);
    EXPECT_EQ(ctx.cop2_data[kDataSXYP], ctx.cop2_data[kDataSXY2]);
    EXPECT_EQ(ctx.cop2_data[kDataRES1], 0x77u);
    EXPECT_EQ(ctx.cop2_data[kDataIRGB], gte_pack_irgb(0, 0, 0x400));
    EXPECT_EQ(ctx.cop2_ctrl[kCtrlFLAG], 0u);
}

TEST_F(GteExecute, canonicalising_after_a_state_load_invalidates_precise_shadows)
{
    const u32 gen = pgxp_test_generation();
    ctx.cop2_data[kDataIR2] = 0x00018000;
    gte_canonicalize_cpu_state(&ctx);
    EXPECT_EQ(ctx.cop2_data[kDataIR2], 0xFFFF8000u);
    EXPECT_EQ(pgxp_test_generation(), gen + 1);
}

// The fast perspective transform (straight on the context's words, or on the typed file)
// against the general form with the accumulator checked at every partial sum, over random
// register files: raw, non-canonical words, full-range and game-like values, both shifts,
// both IR limits, and the widescreen squash on for part of the run. gte_execute runs RTPT
// through the AVX2 lanes where the CPU has them, and the portable form when they are
// switched off; both are held to the general form.
enum class RtptPath { Avx2WhereAvailable, Portable };

class GteProjectionForms : public ::testing::TestWithParam<RtptPath> {
protected:
    void SetUp() override { gte_set_avx2_allowed(GetParam() == RtptPath::Avx2WhereAvailable); }
    void TearDown() override { gte_set_avx2_allowed(true); }

    std::mt19937 rng{0x6E7E};
    u32 word() { return rng(); }
    i32 in(i32 lo, i32 hi) { return std::uniform_int_distribution<i32>(lo, hi)(rng); }
    u32 pair(i32 lo, i32 hi) { return static_cast<u16>(in(lo, hi)) | (u32{static_cast<u16>(in(lo, hi))} << 16); }

    // Every word random; half the cases then get a camera and a model as a game sets them.
    void random_file(CPUState& ctx)
    {
        ctx = CPUState{};
        for (u32& w : ctx.cop2_data)
            w = word();
        for (u32& w : ctx.cop2_ctrl)
            w = word();
        u32* d = ctx.cop2_data;
        u32* c = ctx.cop2_ctrl;
        switch (in(0, 3)) {
        case 0: break;  // everything full range, translations mostly far past 2^30
        case 1:         // full-range matrix and vectors, translations just either side of 2^30
            for (u32 r : {kCtrlTRX, kCtrlTRY, kCtrlTRZ})
                c[r] = static_cast<u32>(in(-(1 << 30) - 4, (1 << 30) + 4));
            break;
        default: {
            // Matrix elements either well inside +-0x5555 (the 32-bit matrix stage's range) or
            // straddling it, with vectors up to the full 16-bit range.
            const bool wide = in(0, 1) != 0;
            const i32 rt_range = wide ? 0x5600 : 0x1400;
            const i32 v_range = wide ? 0x8000 : 0x1000;
            for (u32 r = kCtrlRT11RT12; r <= kCtrlRT33; ++r) {
                const u32 v = pair(-rt_range, rt_range);
                c[r] = r == kCtrlRT33 ? (c[r] & 0xFFFF0000u) | (v & 0xFFFF) : v;
            }
            c[kCtrlTRX] = static_cast<u32>(in(-3000, 3000));
            c[kCtrlTRY] = static_cast<u32>(in(-3000, 3000));
            c[kCtrlTRZ] = static_cast<u32>(in(-500, 8000));
            c[kCtrlOFX] = static_cast<u32>(in(0, 640) << 16 | in(0, 0xFFFF));
            c[kCtrlOFY] = static_cast<u32>(in(0, 480) << 16 | in(0, 0xFFFF));
            c[kCtrlH] = (c[kCtrlH] & 0xFFFF0000u) | static_cast<u32>(in(0, 1200));
            c[kCtrlDQA] = (c[kCtrlDQA] & 0xFFFF0000u) | static_cast<u16>(in(-0x200, 0x200));
            c[kCtrlDQB] = static_cast<u32>(in(0, 0x02000000));
            for (u32 r : {kDataVXY0, kDataVXY1, kDataVXY2})
                d[r] = pair(-v_range, v_range - 1);
            for (u32 r : {kDataVZ0, kDataVZ1, kDataVZ2})
                d[r] = (d[r] & 0xFFFF0000u) | static_cast<u16>(in(-v_range, v_range - 1));
            // A third of these keep the random screen offset, projection distance and depth
            // cue words: the screen sums and MAC0 then leave the 32-bit range either way.
            if (in(0, 2) == 0) {
                for (u32 r : {kCtrlOFX, kCtrlOFY, kCtrlH, kCtrlDQA, kCtrlDQB})
                    c[r] = word();
            }
            break;
        }
        }
    }

    u32 random_command()
    {
        const u32 op = in(0, 1) ? kOpRTPT : kOpRTPS;
        return (word() & 0x1FFFFC0u) | op;  // the other fields and bits are ignored
    }

    // The general form on a copy taken and written back the way a full copy does.
    static void run_general(CPUState& ctx, u32 command)
    {
        GTEState s;
        gte_load_state(&ctx, s);
        gte_perspective_checked(s, command);
        gte_store_state(&ctx, s);
    }

    static std::string differences(const CPUState& want, const CPUState& got)
    {
        std::string out;
        for (u32 i = 0; i < 64; ++i) {
            const u32 a = i < 32 ? want.cop2_data[i] : want.cop2_ctrl[i - 32];
            const u32 b = i < 32 ? got.cop2_data[i] : got.cop2_ctrl[i - 32];
            if (a != b) {
                char text[64];
                std::snprintf(text, sizeof text, " word %u: 0x%08X, fast 0x%08X;", i, a, b);
                out += text;
            }
        }
        return out;
    }
};

TEST_P(GteProjectionForms, fast_forms_match_the_checked_form_on_random_register_files)
{
    constexpr int kCases = 60000;
    int failures = 0;
    for (int n = 0; n < kCases && failures < 10; ++n) {
        gte_set_display_aspect(n % 3 == 0 ? 16 : 4, n % 3 == 0 ? 9 : 3);
        CPUState start;
        random_file(start);
        const u32 command = random_command();

        CPUState general = start;
        run_general(general, command);

        CPUState executed = start;
        gte_execute(&executed, command);
        const std::string through_context = differences(general, executed);

        CPUState typed = start;
        GTEState s;
        gte_load_state(&typed, s);
        if ((command & CMD_OPCODE_MASK) == kOpRTPS)
            gte_rtps(s, command);
        else
            gte_rtpt(s, command);
        gte_store_state(&typed, s);
        const std::string on_typed_file = differences(general, typed);

        if (!through_context.empty() || !on_typed_file.empty()) {
            ++failures;
            ADD_FAILURE() << "case " << n << " command 0x" << std::hex << command << "\n  gte_execute:"
                          << through_context << "\n  typed file:" << on_typed_file;
        }
    }
    gte_set_display_aspect(4, 3);
}

INSTANTIATE_TEST_SUITE_P(RtptPaths, GteProjectionForms,
                         ::testing::Values(RtptPath::Avx2WhereAvailable, RtptPath::Portable),
                         [](const ::testing::TestParamInfo<RtptPath>& info) {
                             return info.param == RtptPath::Avx2WhereAvailable ? "Avx2WhereAvailable" : "Portable";
                         });

// MAC0's range at its edges, from a screen sum and from the depth cue: with H = SZ3 = 0x8000
// the quotient is exactly 0x10000, so OFX + IR1 * q and DQB + DQA * q land where wanted.
struct Mac0Edge {
    u32 ofx;
    i16 vx;     // IR1 of the middle vector
    u32 dqa, dqb;
    u32 flags;  // FLAG_MAC0_POS / FLAG_MAC0_NEG
};

class GteRtptMac0Edges : public ::testing::TestWithParam<RtptPath> {
protected:
    void SetUp() override { gte_set_avx2_allowed(GetParam() == RtptPath::Avx2WhereAvailable); }
    void TearDown() override { gte_set_avx2_allowed(true); }
};

TEST_P(GteRtptMac0Edges, flags_set_from_two_to_the_31_up_and_below_minus_two_to_the_31)
{
    const Mac0Edge cases[] = {
        {0x7FFF0000, 1, 0, 0, FLAG_MAC0_POS},        // 0x80000000
        {0x7FFEFFFF, 1, 0, 0, 0},                    // 0x7FFFFFFF
        {0x80010000, -1, 0, 0, 0},                   // -0x80000000
        {0x8000FFFF, -1, 0, 0, FLAG_MAC0_NEG},       // -0x80000001
        {0, 0, 0x7FFF, 0x10000, FLAG_MAC0_POS},      // depth cue 0x80000000
        {0, 0, 0x7FFF, 0xFFFF, 0},                   // 0x7FFFFFFF
        {0, 0, 0xFFFF8000, 0, 0},                    // -0x80000000
        {0, 0, 0xFFFF8000, 0xFFFFFFFF, FLAG_MAC0_NEG},  // -0x80000001
    };
    // RTPT takes IR1 from its middle vector, RTPS from its one vector. With the precise
    // vertices on, the screen sums run in scalar code.
    for (const u32 op : {kOpRTPT, kOpRTPS})
    for (const bool precise : {false, true})
    for (const Mac0Edge& e : cases) {
        pgxp_set_enabled(precise ? 1 : 0);
        CPUState ctx{};
        u32* c = ctx.cop2_ctrl;
        c[kCtrlRT11RT12] = 0x1000;
        c[kCtrlRT22RT23] = 0x1000;
        c[kCtrlRT33] = 0x1000;
        c[kCtrlTRZ] = 0x8000;
        c[kCtrlH] = 0x8000;
        c[kCtrlOFX] = e.ofx;
        c[kCtrlDQA] = e.dqa;
        c[kCtrlDQB] = e.dqb;
        ctx.cop2_data[op == kOpRTPT ? kDataVXY1 : kDataVXY0] = static_cast<u16>(e.vx);
        gte_execute(&ctx, op | kSf);
        EXPECT_EQ(ctx.cop2_ctrl[kCtrlFLAG] & (FLAG_MAC0_POS | FLAG_MAC0_NEG), e.flags)
            << std::hex << "OFX 0x" << e.ofx << " IR1 " << e.vx << " DQA 0x" << e.dqa << " DQB 0x" << e.dqb
            << (op == kOpRTPS ? ", RTPS" : ", RTPT") << (precise ? ", precise vertices on" : "");
        EXPECT_EQ(ctx.cop2_data[kDataMAC0], e.dqb + (e.dqa << 16));
    }
    pgxp_set_enabled(0);
}

INSTANTIATE_TEST_SUITE_P(RtptPaths, GteRtptMac0Edges,
                         ::testing::Values(RtptPath::Avx2WhereAvailable, RtptPath::Portable),
                         [](const ::testing::TestParamInfo<RtptPath>& info) {
                             return info.param == RtptPath::Avx2WhereAvailable ? "Avx2WhereAvailable" : "Portable";
                         });

// RTPT and RTPS through the AVX2 lanes against the portable form at every depth 0..0xFFFF (every
// normalised divisor, so every entry of the division's table) for projection distances at the
// edges of the division and in between, and in further passes for a projection distance that
// changes with every command (so over the whole 16-bit range), both shifts and both IR limits;
// the screen points spread over the whole clamp range and past it.
TEST(GteRtptLanes, every_depth_gives_the_registers_of_the_portable_form)
{
    gte_set_avx2_allowed(true);
    if (!g_gte_avx2)
        GTEST_SKIP() << "this CPU has no AVX2";
    std::mt19937 rng(0x25D1);
    CPUState start{};
    u32* c = start.cop2_ctrl;
    u32* d = start.cop2_data;
    // IR1 = TRX + VX, IR2 = TRY + VY, depth = TRZ + VZ.
    c[kCtrlRT11RT12] = 0x1000;
    c[kCtrlRT22RT23] = 0x1000;
    c[kCtrlRT33] = 0x1000;
    c[kCtrlTRZ] = 0x8000;
    c[kCtrlOFX] = 160u << 16;
    c[kCtrlOFY] = 120u << 16;
    c[kCtrlDQA] = static_cast<u32>(-0x1234);
    c[kCtrlDQB] = 0x01400000;
    int failures = 0;
    int commands = 0;
    const u32 fixed_h[] = {0u, 1u, 0x7Fu, 0x100u, 0x7FFFu, 0x8000u, 0xFFFFu, 0x12345u};
    constexpr u32 kPasses = std::size(fixed_h) + 24;
    for (u32 pass = 0; pass < kPasses; ++pass) {
        for (u32 depth = 0; depth <= 0xFFFF && failures < 10; depth += 3) {
            const u32 h = pass < std::size(fixed_h) ? fixed_h[pass] : rng();
            c[kCtrlH] = h;
            for (u32 v = 0; v < 3; ++v) {
                const u32 z = std::min(depth + v, 0xFFFFu) - 0x8000;
                d[kDataVXY0 + 2 * v] = rng();
                d[kDataVZ0 + 2 * v] = (rng() & 0xFFFF0000u) | (z & 0xFFFF);
            }
            const u32 op = depth % 3 == 0 ? kOpRTPS : kOpRTPT;
            const u32 command = op | (depth % 2 ? CMD_SF : 0) | (depth % 5 < 2 ? CMD_LM : 0) | (rng() & 0x1F000u);
            CPUState lanes = start;
            gte_execute(&lanes, command);
            gte_set_avx2_allowed(false);
            CPUState portable = start;
            gte_execute(&portable, command);
            gte_set_avx2_allowed(true);
            ++commands;
            for (u32 i = 0; i < 64; ++i) {
                const u32 want = i < 32 ? portable.cop2_data[i] : portable.cop2_ctrl[i - 32];
                const u32 got = i < 32 ? lanes.cop2_data[i] : lanes.cop2_ctrl[i - 32];
                if (want != got && failures++ < 10)
                    ADD_FAILURE() << "H 0x" << std::hex << h << " depth 0x" << depth << " command 0x" << command
                                  << " word " << std::dec << i << ": portable 0x" << std::hex << want << ", lanes 0x"
                                  << got;
            }
        }
    }
    EXPECT_EQ(failures, 0) << "of " << commands << " commands";
}

} // namespace
