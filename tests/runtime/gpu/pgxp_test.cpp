// PGXP: precise positions made by the GTE, carried through registers and guest memory, and
// handed to the GPU for the vertex words it fetches; every failed test falls back.
#include <gtest/gtest.h>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/gpu/gte.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/gpu/pgxp.h"
#include "tests/runtime/gpu/gte_doubles.h"

using namespace DUREzavor::GTE;

namespace {

// Instruction words for the hooks.
u32 itype(u32 op, u32 rs, u32 rt, u32 imm = 0)
{
    return (op << 26) | (rs << 21) | (rt << 16) | (imm & 0xFFFF);
}
u32 rtype(u32 fn, u32 rs, u32 rt, u32 rd, u32 sa = 0)
{
    return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | fn;
}
u32 cop2_move(u32 sub, u32 rt, u32 rd)
{
    return (0x12u << 26) | (sub << 21) | (rt << 16) | (rd << 11);
}
constexpr u32 kLW = 0x23, kLH = 0x21, kSB = 0x28, kSW = 0x2B, kSWL = 0x2A, kSWC2 = 0x3A, kADDIU = 0x09;
constexpr u32 kFnSLL = 0x00, kFnADDU = 0x21;
constexpr u32 kMTC2 = 4, kMFC2 = 0;

// The projection every test starts from: x = 260.25, y = 170.5 at depth 0x8000.
constexpr i32 kPreciseX = (260 << 16) + 0x4000;
constexpr i32 kPreciseY = (170 << 16) + 0x8000;
constexpr u32 kSxy = 260u | (170u << 16);
constexpr u32 kVertexAddress = 0x80020000;  // the KSEG0 word the game stores SXY2 to

class Pgxp : public ::testing::Test {
protected:
    CPUState ctx{};

    void SetUp() override
    {
        gte_doubles::reset();
        gte_geometry_correction_set(0);
        pgxp_set_enabled(0);
        pgxp_set_enabled(1);
        ASSERT_TRUE(pgxp_enabled());
        pgxp_set_cpu_mode(0);
        pgxp_set_tolerance(0.5f);
        cpu_state_setup(&ctx);
        gte_write_ctrl(&ctx, kCtrlRT11RT12, 0x1000);
        gte_write_ctrl(&ctx, kCtrlRT22RT23, 0x1000);
        gte_write_ctrl(&ctx, kCtrlRT33, 0x1000);
        gte_write_ctrl(&ctx, kCtrlTRZ, 1);
        gte_write_ctrl(&ctx, kCtrlH, 0x8000);
        gte_write_ctrl(&ctx, kCtrlOFX, static_cast<u32>(160 << 16) + 0x4000);
        gte_write_ctrl(&ctx, kCtrlOFY, static_cast<u32>(120 << 16) + 0x8000);
        gte_write_data(&ctx, kDataVXY0, 100u | (50u << 16));
        gte_write_data(&ctx, kDataVZ0, 0x7FFF);
    }

    void TearDown() override
    {
        pgxp_set_enabled(0);
        gte_geometry_correction_set(0);
    }

    PgxpStats stats()
    {
        PgxpStats s{};
        pgxp_get_stats(&s);
        return s;
    }

    // RTPS, then SWC2 of SXY2 the way translated code stores it.
    void project_and_store(u32 address = kVertexAddress)
    {
        gte_execute(&ctx, kOpRTPS | CMD_SF);
        ASSERT_EQ(gte_read_data(&ctx, kDataSXY2), kSxy);
        const u32 v = gte_read_data(&ctx, kDataSXY2);
        ctx.write_word(address, v);
        gte_precision_store_word(address, kDataSXY2);
    }

    struct Vertex {
        int source;
        i32 x, y;
        u16 z;
    };
    // What the GPU asks for a vertex word it read at address.
    Vertex fetch(u32 address)
    {
        const u32 word = psx_read_word(address);
        Vertex v{};
        v.source = pgxp_get_precise_vertex(address, word, static_cast<i16>(word & 0xFFFF), static_cast<i16>(word >> 16),
                                           &v.x, &v.y, &v.z);
        return v;
    }

    PgxpValue gpr(u32 r)
    {
        PgxpValue v{};
        pgxp_test_get_gpr(r, &v);
        return v;
    }
};

TEST_F(Pgxp, swc2_to_memory_to_a_gp0_vertex_keeps_the_precise_position)
{
    const PgxpStats before = stats();
    project_and_store();
    // The GPU reads the word through another segment of the same RAM.
    const Vertex v = fetch(0xA0020000);
    EXPECT_EQ(v.source, 2);
    EXPECT_EQ(v.x, kPreciseX);
    EXPECT_EQ(v.y, kPreciseY);
    EXPECT_EQ(v.z, 0x8000);
    const PgxpStats after = stats();
    EXPECT_EQ(after.produced - before.produced, 1u);
    EXPECT_EQ(after.swc2_stores - before.swc2_stores, 1u);
    EXPECT_EQ(after.dataflow_hit - before.dataflow_hit, 1u);
    EXPECT_EQ(after.w_valid - before.w_valid, 1u);
}

TEST_F(Pgxp, the_interpreter_path_carries_the_shadow_through_registers_and_memory)
{
    gte_execute(&ctx, kOpRTPS | CMD_SF);
    // MFC2 t0, SXY2; SW t0 to the scratchpad; LW t1 back; SW t1 to RAM; LWC2 into SXY0; SWC2 out.
    const u32 v = gte_read_data(&ctx, kDataSXY2);
    psx_pgxp_cop2(&ctx, cop2_move(kMFC2, 8, kDataSXY2), v, 0);
    psx_pgxp_store(&ctx, itype(kSW, 29, 8), 0x1F800010, v);
    psx_pgxp_load(&ctx, itype(kLW, 29, 9), 0x1F800010, v);
    psx_pgxp_store(&ctx, itype(kSW, 29, 9), 0x80030000, v);
    psx_pgxp_cop2(&ctx, itype(0x32, 29, kDataSXY0), v, 0x80030000);
    psx_pgxp_cop2(&ctx, itype(kSWC2, 29, kDataSXY0), v, 0x80030040);
    ctx.write_word(0x80030040, v);
    const Vertex out = fetch(0x80030040);
    EXPECT_EQ(out.source, 2);
    EXPECT_EQ(out.x, kPreciseX);
    EXPECT_EQ(out.y, kPreciseY);
}

TEST_F(Pgxp, a_changed_word_falls_back_to_the_projection_cache_then_to_the_integer_position)
{
    gte_geometry_correction_set(1);
    ASSERT_TRUE(gte_geometry_correction_enabled());
    project_and_store();

    // The same byte written back: the value holds but x is no longer known to be precise.
    ctx.write_byte(kVertexAddress, kSxy & 0xFF);
    psx_pgxp_store(&ctx, itype(kSB, 4, 5), kVertexAddress, kSxy & 0xFF);
    PgxpStats before = stats();
    Vertex v = fetch(kVertexAddress);
    EXPECT_EQ(v.source, 1);
    EXPECT_EQ(v.x, kPreciseX);
    EXPECT_EQ(v.y, kPreciseY);
    EXPECT_EQ(v.z, 0);
    PgxpStats after = stats();
    EXPECT_EQ(after.value_mismatch - before.value_mismatch, 1u);
    EXPECT_EQ(after.fallback_hit - before.fallback_hit, 1u);

    // The game moves the vertex one pixel: nothing precise is known about the new point.
    ctx.write_byte(kVertexAddress, (kSxy & 0xFF) + 1);
    psx_pgxp_store(&ctx, itype(kSB, 4, 5), kVertexAddress, (kSxy & 0xFF) + 1);
    before = stats();
    v = fetch(kVertexAddress);
    EXPECT_EQ(v.source, 0);
    EXPECT_EQ(v.x, 261 << 16);
    EXPECT_EQ(v.y, 170 << 16);
    after = stats();
    EXPECT_EQ(after.value_mismatch - before.value_mismatch, 1u);
    EXPECT_EQ(after.native - before.native, 1u);
    u32 lookups = 0, hits = 0, unrecorded = 0, ambiguous = 0;
    gte_geometry_correction_stats(&lookups, &hits, &unrecorded, &ambiguous);
    EXPECT_EQ(lookups, 2u);
    EXPECT_EQ(hits, 1u);
    EXPECT_EQ(unrecorded, 1u);
}

TEST_F(Pgxp, a_byte_store_keeps_only_the_other_half_and_never_the_depth)
{
    struct Case {
        u32 byte;         // address & 3
        u16 flags_left;   // what the word's shadow still knows
    } const cases[] = {{0, PGXP_Y_VALID}, {1, PGXP_Y_VALID}, {2, PGXP_X_VALID}, {3, PGXP_X_VALID}};
    for (const Case& c : cases) {
        project_and_store();
        PgxpValue word{};
        ASSERT_TRUE(pgxp_test_get_word(kVertexAddress, &word));
        ASSERT_EQ(word.flags, PGXP_X_VALID | PGXP_Y_VALID | PGXP_Z_VALID);
        const u32 stored = kSxy ^ (0x5Au << (8 * c.byte));
        ctx.write_byte(kVertexAddress + c.byte, (stored >> (8 * c.byte)) & 0xFF);
        psx_pgxp_store(&ctx, itype(kSB, 4, 5, c.byte), kVertexAddress + c.byte, (stored >> (8 * c.byte)) & 0xFF);
        ASSERT_TRUE(pgxp_test_get_word(kVertexAddress, &word));
        EXPECT_EQ(word.flags, c.flags_left) << "byte " << c.byte;
        EXPECT_EQ(word.z, 0) << "byte " << c.byte;
        EXPECT_EQ(word.value, stored) << "byte " << c.byte;
        // A word loaded from there carries no depth either.
        psx_pgxp_load(&ctx, itype(kLW, 4, 8), kVertexAddress, stored);
        EXPECT_EQ(gpr(8).flags & PGXP_Z_VALID, 0) << "byte " << c.byte;
    }
}

TEST_F(Pgxp, a_word_overwritten_by_another_value_is_not_trusted)
{
    project_and_store();
    ctx.write_word(kVertexAddress, kSxy + 1);  // a store the hooks did not see (translated code)
    const Vertex v = fetch(kVertexAddress);
    EXPECT_EQ(v.source, 0);
    EXPECT_EQ(v.x, 261 << 16);

    // A partial store the tracker does not follow drops the shadow.
    project_and_store();
    psx_pgxp_store(&ctx, itype(kSWL, 4, 5), kVertexAddress + 1, 0);
    const PgxpStats before = stats();
    EXPECT_EQ(fetch(kVertexAddress).source, 0);
    EXPECT_EQ(stats().value_mismatch, before.value_mismatch);
}

TEST_F(Pgxp, generation_wrap_clears_every_shadow)
{
    pgxp_test_set_generation(1);
    project_and_store();  // records of generation 1 in RAM and the GTE
    int valid = 0;
    pgxp_test_get_gte_sxy(2, nullptr, nullptr, nullptr, nullptr, &valid);
    ASSERT_EQ(valid, 1);

    pgxp_test_set_generation(0xFFFFFFFF);
    EXPECT_EQ(fetch(kVertexAddress).source, 0);
    pgxp_invalidate_all();
    EXPECT_EQ(pgxp_test_generation(), 1u);
    // Without the clear the records of the first round would be current again.
    pgxp_test_get_gte_sxy(2, nullptr, nullptr, nullptr, nullptr, &valid);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(fetch(kVertexAddress).source, 0);
    PgxpValue word{};
    ASSERT_TRUE(pgxp_test_get_word(kVertexAddress, &word));
    EXPECT_EQ(word.generation, 0u);
}

TEST_F(Pgxp, the_candidate_must_agree_with_the_integer_vertex_and_the_tolerance)
{
    struct Case {
        i32 frac_x;
        float tolerance;
        i32 sx;
        int source;
    } cases[] = {
        {0x8000, 0.5f, 260, 2},   // 0.5 is accepted
        {0xC000, 0.5f, 260, 0},   // 0.75 is not
        {0xC000, -1.0f, 260, 2},  // a negative tolerance accepts any fraction
        {0x4000, 0.5f, 261, 0},   // the word's integer part disagrees
    };
    for (const Case& c : cases) {
        pgxp_set_tolerance(c.tolerance);
        pgxp_test_seed_gte_sxy(2, kSxy, (260 << 16) + c.frac_x, 170 << 16, 0x100, 1);
        pgxp_store_gte_reg(kVertexAddress, kDataSXY2);
        const PgxpStats before = stats();
        i32 x = 0, y = 0;
        u16 z = 0;
        EXPECT_EQ(pgxp_get_precise_vertex(kVertexAddress, kSxy, c.sx, 170, &x, &y, &z), c.source)
            << "fraction 0x" << std::hex << c.frac_x << " tolerance " << c.tolerance << " sx " << std::dec << c.sx;
        const PgxpStats after = stats();
        if (c.source == 0) {
            EXPECT_EQ(x, c.sx << 16);
            EXPECT_EQ(after.trunc_reject + after.tolerance_reject - before.trunc_reject - before.tolerance_reject, 1u);
        } else {
            EXPECT_EQ(x, (260 << 16) + c.frac_x);
            EXPECT_EQ(z, 0x100);
        }
    }
}

TEST_F(Pgxp, loads_validate_each_half_against_the_loaded_value)
{
    project_and_store();
    // LH of the high half: the precise y becomes the register's x.
    psx_pgxp_load(&ctx, itype(kLH, 4, 9), kVertexAddress + 2, 170);
    PgxpValue r = gpr(9);
    EXPECT_EQ(r.flags, PGXP_X_VALID | PGXP_Y_VALID);
    EXPECT_EQ(r.x, kPreciseY);
    EXPECT_EQ(r.y, 0);

    // LW of a word whose high half changed: y and the depth lose their validity, in the
    // register and in the word's own shadow.
    psx_pgxp_load(&ctx, itype(kLW, 4, 8), kVertexAddress, kSxy ^ 0x00010000);
    r = gpr(8);
    EXPECT_EQ(r.flags, PGXP_X_VALID);
    EXPECT_EQ(r.x, kPreciseX);
    EXPECT_EQ(r.value, kSxy ^ 0x00010000);
    psx_pgxp_load(&ctx, itype(kLH, 4, 9), kVertexAddress + 2, 171);
    EXPECT_EQ(gpr(9).flags, PGXP_Y_VALID);

    // LW with no shadow behind the address (an I/O port) gives an imprecise register.
    psx_pgxp_load(&ctx, itype(kLW, 4, 10), 0x1F801810, 5);
    EXPECT_EQ(gpr(10).flags, 0);
    EXPECT_EQ(gpr(10).value, 5u);
}

TEST_F(Pgxp, alu_rows_in_and_out_of_cpu_mode)
{
    project_and_store();
    psx_pgxp_load(&ctx, itype(kLW, 4, 8), kVertexAddress, kSxy);
    ASSERT_EQ(gpr(8).flags & (PGXP_X_VALID | PGXP_Y_VALID), PGXP_X_VALID | PGXP_Y_VALID);

    // Off: a move through ADDU rd, rs, r0 keeps the shadow, a real addition does not.
    psx_pgxp_alu(&ctx, rtype(kFnADDU, 8, 0, 11), kSxy, kSxy, 0);
    EXPECT_EQ(gpr(11).x, kPreciseX);
    EXPECT_EQ(gpr(11).flags & PGXP_X_VALID, PGXP_X_VALID);
    psx_pgxp_alu(&ctx, rtype(kFnADDU, 8, 11, 12), kSxy + kSxy, kSxy, kSxy);
    EXPECT_EQ(gpr(12).flags, 0);
    psx_pgxp_alu(&ctx, itype(kADDIU, 8, 13, 0x10), kSxy + 0x10, kSxy, 0x10);
    EXPECT_EQ(gpr(13).flags, 0);

    pgxp_set_cpu_mode(1);
    psx_pgxp_alu(&ctx, itype(kADDIU, 8, 13, 0x10), kSxy + 0x10, kSxy, 0x10);
    EXPECT_EQ(gpr(13).x, kPreciseX + (16 << 16));
    EXPECT_EQ(gpr(13).y, kPreciseY);
    EXPECT_EQ(gpr(13).flags, PGXP_X_VALID | PGXP_Y_VALID);

    // A borrow out of the low half leaves nothing precise.
    psx_pgxp_alu(&ctx, itype(kADDIU, 8, 14, 0xFE00), kSxy - 0x200, kSxy, 0xFFFFFE00);
    EXPECT_EQ(gpr(14).flags, 0);

    // SLL by 16 moves x into y and makes x a known 0; by 15 nothing is known.
    psx_pgxp_alu(&ctx, rtype(kFnSLL, 0, 8, 15, 16), kSxy << 16, kSxy, 16);
    EXPECT_EQ(gpr(15).y, kPreciseX);
    EXPECT_EQ(gpr(15).x, 0);
    EXPECT_EQ(gpr(15).flags, PGXP_X_VALID | PGXP_Y_VALID);
    psx_pgxp_alu(&ctx, rtype(kFnSLL, 0, 8, 16, 15), kSxy << 15, kSxy, 15);
    EXPECT_EQ(gpr(16).flags, 0);

    // MTC2 from r0 gives the GTE register an imprecise 0.
    psx_pgxp_cop2(&ctx, cop2_move(kMTC2, 0, kDataSXY2), 0, 0);
    u32 value = 1;
    int valid = 1;
    pgxp_test_get_gte_sxy(2, &value, nullptr, nullptr, nullptr, &valid);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(valid, 0);
    pgxp_set_cpu_mode(0);
}

TEST_F(Pgxp, screen_register_writes_make_the_gte_shadow_imprecise_outside_the_sandbox)
{
    gte_execute(&ctx, kOpRTPS | CMD_SF);
    i32 x = 0, y = 0;
    ASSERT_TRUE(pgxp_get_gte_sxy(2, &x, &y));
    EXPECT_EQ(x, kPreciseX);

    ASSERT_EQ(gte_replay_side_effects_begin(), 1);
    gte_write_data(&ctx, kDataSXY2, kSxy);
    gte_replay_side_effects_end();
    EXPECT_TRUE(pgxp_get_gte_sxy(2, nullptr, nullptr));

    gte_write_data(&ctx, kDataSXY2, kSxy);
    EXPECT_FALSE(pgxp_get_gte_sxy(2, nullptr, nullptr));
    EXPECT_FALSE(pgxp_get_gte_sxy(3, nullptr, nullptr));
}

TEST_F(Pgxp, suppression_nests_and_defers_its_invalidation)
{
    const u32 gen = pgxp_test_generation();
    pgxp_suppress_begin();
    pgxp_suppress_begin();
    EXPECT_EQ(pgxp_test_active(), 0);
    pgxp_invalidate_all();
    EXPECT_EQ(pgxp_test_generation(), gen);
    pgxp_suppress_end();
    EXPECT_EQ(pgxp_test_active(), 0);
    EXPECT_EQ(pgxp_test_generation(), gen);
    pgxp_suppress_end();
    EXPECT_EQ(pgxp_test_active(), 1);
    EXPECT_EQ(pgxp_test_generation(), gen + 1);
    pgxp_suppress_end();  // nothing at depth 0
    EXPECT_EQ(pgxp_test_suppress_depth(), 0u);

    // Disabled while suppressed: the change shows when the suppression ends.
    pgxp_suppress_begin();
    pgxp_set_enabled(0);
    EXPECT_EQ(pgxp_test_active(), 0);
    pgxp_set_enabled(1);
    pgxp_suppress_end();
    EXPECT_EQ(pgxp_test_active(), 1);
    EXPECT_EQ(pgxp_test_generation(), gen + 2);
}

TEST_F(Pgxp, the_perspective_word_reports_a_depth_only_when_there_is_one)
{
    pgxp_test_seed_gte_sxy(2, kSxy, kPreciseX, kPreciseY, 0, 1);
    pgxp_store_gte_reg(kVertexAddress, kDataSXY2);
    i32 x = 0, y = 0;
    u16 z = 7;
    EXPECT_EQ(pgxp_load_precise_word(kVertexAddress, kSxy, &x, &y, &z), 0);
    EXPECT_EQ(x, kPreciseX);
    EXPECT_EQ(y, kPreciseY);
    EXPECT_EQ(z, 0);
    project_and_store();
    EXPECT_EQ(gte_precision_load_word(kVertexAddress, kSxy, &x, &y, &z), 1);
    EXPECT_EQ(z, 0x8000);
    gte_precision_speculative_begin();
    EXPECT_EQ(gte_precision_load_word(kVertexAddress, kSxy, &x, &y, &z), 0);
    gte_precision_speculative_end();
}

TEST_F(Pgxp, nothing_is_tracked_while_disabled)
{
    pgxp_set_enabled(0);
    gte_execute(&ctx, kOpRTPS | CMD_SF);
    EXPECT_FALSE(pgxp_get_gte_sxy(2, nullptr, nullptr));
    ctx.write_word(kVertexAddress, kSxy);
    gte_precision_store_word(kVertexAddress, kDataSXY2);
    EXPECT_EQ(fetch(kVertexAddress).source, 0);
}

} // namespace
