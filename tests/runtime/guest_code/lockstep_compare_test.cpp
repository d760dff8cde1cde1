// Function-level and block-level lockstep: a hand-written translated routine runs through
// the dispatch loop while every bus access it makes is recorded, and the guest words it was
// written from are then interpreted against that trace. Agreement checks a segment;
// a difference planted in the routine is reported as the divergence of its kind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "guest/lockstep_routine.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/kit/translated_kit.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/game_dispatch.h"
#include "runtime/guest_code/guest_code_services.h"
#include "runtime/guest_code/lockstep_compare.h"
#include "tests/runtime/core/test_bios.h"

using namespace kit;

namespace {

constexpr u32 kData = 0x801F0000;
constexpr u32 kEntry = guest_words::lockstep_routine_sum_pair;
constexpr u32 kFirst = 1234, kSecond = 5678;

// What the routine does differently from its guest words.
enum class Plant { None, StoreValue, Register, ReadAddress, ExtraRead };
Plant s_plant = Plant::None;
bool s_offer_leader = true;
u32 s_leader_pc = 0x800C2000;

// A reference text image holding the routine's words, so its text counts as unchanged.
u8 s_reference[kGameTextEnd - kGameTextStart];

} // namespace

// sum_pair written by hand, with the differences a test can plant.
GAME_ROUTINE(800C2000, 8)
{
    ROUTINE_BEGIN
        if (s_offer_leader)
            ls_at_leader(s_leader_pc, ctx);
        OP(lw, T0, A0, 0);
        if (s_plant == Plant::ReadAddress)
            r[A0] += 4;  // the next word read instead
        OP(lw, T1, A0, 4);
        if (s_plant == Plant::ReadAddress)
            r[A0] -= 4;
        OP(addu, V0, T0, T1);
        if (s_plant == Plant::StoreValue)
            r[V0] += 1;
        OP(sw, V0, A0, 8);
        if (s_plant == Plant::StoreValue)
            r[V0] -= 1;
        OP(mult, T0, T1);
        OP(mflo, T2);
        if (s_plant == Plant::Register)
            r[T2] ^= 0x10;
        // The extra read, after the delay slot's nop: a timed read of the runtime's own that
        // the guest words do not make.
        JR(RA, OP(nop); if (s_plant == Plant::ExtraRead) r[T3] = psx_kit_lw(k.ctx, r[A0] + 12, T3, bit(A0)));
    ROUTINE_END
}

namespace {

using namespace testbios;

class Lockstep : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        using namespace guest_words;
        std::memset(s_reference, 0, sizeof s_reference);
        std::memcpy(s_reference + (lockstep_routine_address - kGameTextStart), lockstep_routine,
                    sizeof lockstep_routine);
        dirty_ram_register_text_image(kGameTextPhysStart, s_reference, sizeof s_reference);
        put_words(lockstep_routine_address, lockstep_routine, sizeof lockstep_routine / 4);
        put_word(kData, kFirst);
        put_word(kData + 4, kSecond);
        put_word(kData + 8, 0);
        s_plant = Plant::None;
        s_offer_leader = true;
        s_leader_pc = kEntry;
        s_frame_count = 7;
        ls_func_set_record_only(0);
        ls_func_set_window(5, 10);
    }
    void TearDown() override
    {
        ls_func_set_window(0, 0);
        ls_set_window(0, 0);
        ls_set_record_only(0);
        s_frame_count = 0;
    }

    // Runs sum_pair through the dispatch loop (the RAM-code dispatcher brackets it).
    void run()
    {
        ctx->gpr[A0] = kData;
        ctx->gpr[RA] = 0;
        psx_dispatch(ctx, kEntry);
    }

    std::string func_json()
    {
        char buf[4096];
        int n = ls_get_func_json(buf, sizeof buf);
        return std::string(buf, static_cast<size_t>(n));
    }
};

TEST_F(Lockstep, AgreeingRoutineIsCheckedWithItsWholeTraceReplayed)
{
    run();
    ASSERT_EQ(word(kData + 8), kFirst + kSecond) << "the translated routine ran";
    EXPECT_EQ(ctx->gpr[T2], kFirst * kSecond);
    const LsFuncCounters& c = ls_func_counters();
    EXPECT_EQ(c.segments_checked, 1u);
    EXPECT_EQ(c.trace_ops, 3u) << "two reads and a write were recorded";
    EXPECT_EQ(c.replay_ops, 3u);
    EXPECT_EQ(c.steps, 7u) << "the jump runs its delay slot";
    EXPECT_EQ(ls_func_divergence().found, 0);
    const std::string json = func_json();
    EXPECT_NE(json.find("{\"found\":0,\"kind\":\"none\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"segments_checked\":1,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"window\":[5,10]"), std::string::npos) << json;
    EXPECT_EQ(g_ls_mode, kLsOff);
    EXPECT_EQ(g_ls_replay_active, 0);
    EXPECT_EQ(g_lsf_armed, 0);
    EXPECT_EQ(word(kData + 8), kFirst + kSecond) << "the replay's store touched nothing";

    run();
    EXPECT_EQ(ls_func_counters().segments_checked, 2u) << "every call in the window is checked";
}

struct PlantCase {
    Plant plant;
    const char* kind;
    u32 pc;
    u32 address;
    u32 expected;  // the interpreter's
    u32 actual;    // the translated routine's
    int reg;
};

TEST_F(Lockstep, PlantedDifferencesAreReportedAsTheirKind)
{
    const u32 sum = kFirst + kSecond;
    const PlantCase cases[] = {
        {Plant::StoreValue, "write-val", kEntry + 12, kData + 8, sum, sum + 1, -1},
        {Plant::Register, "gpr", 0, 0, kFirst * kSecond, (kFirst * kSecond) ^ 0x10, T2},
        {Plant::ReadAddress, "read-addr", kEntry + 4, kData + 4, kData + 4, kData + 8, -1},
        {Plant::ExtraRead, "trace-leftover", 0, kData + 12, 0, 0, -1},
    };
    for (const PlantCase& pc : cases) {
        SCOPED_TRACE(pc.kind);
        ls_func_set_window(5, 10);  // re-armed: the last divergence is cleared
        put_word(kData + 8, 0);
        s_plant = pc.plant;
        run();
        const LsDivergence& d = ls_func_divergence();
        ASSERT_EQ(d.found, 1);
        EXPECT_EQ(d.start, kEntry);
        EXPECT_EQ(d.frame, 7u);
        if (pc.pc != 0) {
            EXPECT_EQ(d.pc, pc.pc);
        }
        EXPECT_EQ(d.address, pc.address);
        EXPECT_EQ(d.expected, pc.expected);
        EXPECT_EQ(d.actual, pc.actual);
        EXPECT_EQ(d.reg, pc.reg);
        const std::string json = func_json();
        EXPECT_NE(json.find(std::string("\"kind\":\"") + pc.kind + "\""), std::string::npos) << json;
        EXPECT_NE(json.find("\"found\":1"), std::string::npos) << json;
        EXPECT_NE(json.find("\"trace\":[\"R4:801F0000=000004D2\","), std::string::npos) << json;
        EXPECT_EQ(json.back(), '}');

        // Once found, nothing more is checked until the window is set again.
        const u64 checked = ls_func_counters().segments_checked;
        s_plant = Plant::None;
        run();
        EXPECT_EQ(ls_func_counters().segments_checked, checked);
    }
}

TEST_F(Lockstep, RunsThatCannotBeComparedAreCountedApart)
{
    ls_func_set_record_only(1);
    run();
    EXPECT_EQ(ls_func_counters().segments_checked, 1u) << "record-only counts without replaying";
    EXPECT_EQ(ls_func_counters().steps, 0u);
    ls_func_set_record_only(0);

    s_offer_leader = false;
    run();
    EXPECT_EQ(ls_func_counters().skipped_unhandled, 1u) << "no leader: nothing was recorded";
    s_offer_leader = true;

    s_frame_count = 11;
    run();
    EXPECT_EQ(ls_func_counters().skipped_disabled, 1u) << "a frame past the window";
    s_frame_count = 7;

    ASSERT_EQ(ls_shadow_record_begin(), 1);
    run();
    EXPECT_EQ(ls_func_counters().skipped_conflict, 1u) << "a shadow recording owns the trace";
    ls_shadow_abort();

    // An exception delivered while the run is armed.
    ls_func_enter(kEntry, ctx);
    ls_note_exception_entry();
    ls_at_leader(kEntry, ctx);
    ls_func_exit(kEntry, ctx, 1);
    EXPECT_EQ(ls_func_counters().skipped_irq, 1u);
    EXPECT_EQ(g_ls_mode, kLsOff);

    // Exit of another function than the armed one.
    ls_func_enter(kEntry, ctx);
    EXPECT_EQ(ls_shadow_record_begin(), 0) << "an armed run refuses a shadow recording";
    ls_func_exit(kEntry + 0x100, ctx, 1);
    EXPECT_EQ(ls_func_counters().skipped_conflict, 2u);
    EXPECT_EQ(ls_func_divergence().found, 0);
}

TEST_F(Lockstep, BlockLevelChecksTheBlockRecordedSinceTheLastLeader)
{
    ls_func_set_window(0, 0);
    ls_set_window(5, 10);
    // Blocks are recorded only at leaders given by their physical address.
    run();
    EXPECT_EQ(g_ls_mode, kLsOff) << "a KSEG0 leader starts no recording";
    s_leader_pc = kEntry & 0x1FFFFFFF;
    run();
    // The block is checked at the next leader the translated code offers: here the same
    // routine's leader again, with the context the first run left.
    s_plant = Plant::StoreValue;
    put_word(kData + 8, 0);
    run();
    EXPECT_EQ(ls_blocks_checked(), 1u);
    EXPECT_EQ(ls_block_divergence().found, 0) << "the first run's block agrees";
    // The planted store is checked at the next leader.
    ls_at_leader(kEntry, ctx);
    EXPECT_EQ(ls_blocks_checked(), 2u);
    const LsDivergence& d = ls_block_divergence();
    ASSERT_EQ(d.found, 1);
    char buf[2048];
    ls_get_diverge_json(buf, sizeof buf);
    const std::string json(buf);
    EXPECT_NE(json.find("\"kind\":\"write-val\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"block\":\"0x000C2000\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"blocks_checked\":2,"), std::string::npos) << json;
    EXPECT_EQ(g_ls_mode, kLsOff);
}

TEST_F(Lockstep, ReportsStayInsideSmallBuffers)
{
    s_plant = Plant::StoreValue;
    run();
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    int n = ls_get_func_json(buf, sizeof buf);
    EXPECT_EQ(n, 63);
    EXPECT_EQ(buf[63], '\0');
    EXPECT_EQ(ls_get_diverge_json(buf, 0), 0);
}

} // namespace
