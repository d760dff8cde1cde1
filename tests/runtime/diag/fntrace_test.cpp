#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/core/dispatch_steps.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/core/traps.h"
#include "runtime/diag/trace/crash_trace.h"
#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/diag/trace/diag_install.h"
#include "runtime/diag/trace/fntrace.h"
#include "runtime/diag/trace/fntrace_internal.h"
#include "runtime/diag/trace/trace_rings.h"
#include "runtime/guest_code/guest_code_services.h"
#include "runtime/core/core_hooks.h"

namespace {

// The mod runtime's entry hook, as the hook sees it: the dispatch count at the moment it
// ran shows whether it ran before anything was recorded.
std::vector<std::pair<u32, u64>> s_mod_calls;
void mod_entry_check(u32 pc)
{
    s_mod_calls.emplace_back(pc, g_disp_tail.sequence());
}

std::map<u32, u32> s_guest;

u32 guest_read(u32 address)
{
    auto it = s_guest.find(address);
    return it == s_guest.end() ? 0 : it->second;
}

int s_game_started_calls = 0;

class FnTrace : public ::testing::Test {
protected:
    void SetUp() override
    {
        fntrace_reset_for_test();
        s_mod_calls.clear();
        s_guest.clear();
        g_insn_log_frozen = 0;
        s_game_started_calls = 0;
        g_diag_hooks.on_game_started = [] { ++s_game_started_calls; };
        machine_hooks_set_mod_on_dispatch(mod_entry_check);
        unsetenv("PSX_FNTRACE_ALL");
        ctx.read_word = guest_read;
    }
    void TearDown() override
    {
        g_diag_hooks.on_game_started = nullptr;
        machine_hooks_reset();
        core_hooks_reset();
        g_insn_log_frozen = 0;
        unsetenv("PSX_FNTRACE_ALL");
    }
    void dispatch(u32 pc, u32 sp = 0x801FFF00, u32 ra = 0x80010000)
    {
        ctx.gpr[kRegSp] = sp;
        ctx.gpr[kRegRa] = ra;
        fntrace_record(&ctx, pc);
    }
    CPUState ctx{};
};

TEST_F(FnTrace, TheModHookRunsFirstWithThePc)
{
    dispatch(0x800C0B3C);
    dispatch(0x80010000);
    ASSERT_EQ(s_mod_calls.size(), 2u);
    EXPECT_EQ(s_mod_calls[0], (std::pair<u32, u64>{0x800C0B3C, 0}));
    EXPECT_EQ(s_mod_calls[1], (std::pair<u32, u64>{0x80010000, 1}));
    EXPECT_EQ(g_disp_tail.sequence(), 2u);
    EXPECT_EQ(g_disp_tail.newest(0)->pc, 0x80010000u);
    EXPECT_EQ(g_disp_tail.newest(1)->pc, 0x800C0B3Cu);
}

// The machine reaches the recorders only through its hooks record: until the diagnostics
// filled it the dispatch loop runs the entry steps without records (the mod check alone
// here); then the hook is the real one, mod check first.
TEST_F(FnTrace, TheMachineReachesTheRecordersOnceTheyAreInstalled)
{
    EXPECT_EQ(g_machine_hooks.fntrace_record, nullptr);
    psx_dispatch_entry_without_diagnostics(&ctx, 0x80010000);
    EXPECT_EQ(g_disp_tail.sequence(), 0u);
    ASSERT_EQ(s_mod_calls.size(), 1u);

    diag_install_machine_hooks();
    g_machine_hooks.fntrace_record(&ctx, 0x80010004);
    EXPECT_EQ(g_disp_tail.sequence(), 1u);
    ASSERT_EQ(s_mod_calls.size(), 2u);
    EXPECT_EQ(s_mod_calls[1], (std::pair<u32, u64>{0x80010004, 0})) << "checked before the record";

    fntrace_set_game_range(0x80010000, 0);
    EXPECT_EQ(g_machine_hooks.fntrace_is_game_started(), 0);
    g_machine_hooks.fntrace_record(&ctx, 0x80010000);
    EXPECT_EQ(g_machine_hooks.fntrace_is_game_started(), 1);

    const u64 events = event_ring_total();
    g_machine_hooks.event_ring_record_aux(24, 1, 7);
    EXPECT_EQ(event_ring_total(), events + 1);
    g_core_hooks.psx_unknown_dispatch_record(0x80001234, 0x1234, 0, 0, 0);
    EXPECT_GE(crash_trace_unknown_seq_get(), 1u);
}

void other_entry_check(u32 pc)
{
    s_mod_calls.emplace_back(pc | 1, g_disp_tail.sequence());
}

// The mod runtime publishes its own check and the byte that says it would return at once.
// The recorder leaves the check out only while that check is the hook and the byte is set,
// read at the dispatch itself; the record is the same either way.
TEST_F(FnTrace, TheModCheckIsLeftOutOnlyWhileItsOwnHookSaysItWouldReturnAtOnce)
{
    const PsxModEntrySettled saved = g_mod_entry_settled;
    bool handled = false;
    g_mod_entry_settled = PsxModEntrySettled{mod_entry_check, &handled};
    struct Case {
        const char* what;
        void (*hook)(u32 pc);
        bool handled;
        u32 called_with;  // 0: not called
    };
    const Case cases[] = {
        {"the runtime's check, the entry not yet handled", mod_entry_check, false, 0x80010000},
        {"the runtime's check, the entry handled", mod_entry_check, true, 0},
        {"handled cleared again by a direct write", mod_entry_check, false, 0x80010000},
        {"another hook while the byte is set", other_entry_check, true, 0x80010001},
        {"the runtime's check again", mod_entry_check, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s_mod_calls.clear();
        machine_hooks_set_mod_on_dispatch(c.hook);
        handled = c.handled;
        const u64 before = g_disp_tail.sequence();
        dispatch(0x80010000, 0x801FFF00, 0x80012345);
        if (c.called_with != 0) {
            ASSERT_EQ(s_mod_calls.size(), 1u);
            EXPECT_EQ(s_mod_calls[0], (std::pair<u32, u64>{c.called_with, before})) << "before the record";
        } else {
            EXPECT_TRUE(s_mod_calls.empty());
        }
        ASSERT_EQ(g_disp_tail.sequence(), before + 1);
        EXPECT_EQ(g_disp_tail.newest(0)->pc, 0x80010000u);
        EXPECT_EQ(g_disp_tail.newest(0)->ra, 0x80012345u);
    }
    g_mod_entry_settled = saved;
}

// Without the mod runtime (its hook unfilled) the rest of the hook still runs.
TEST_F(FnTrace, WithoutTheModRuntimeTheHookStillRecords)
{
    machine_hooks_set_mod_on_dispatch(nullptr);
    dispatch(0x80010000);
    EXPECT_EQ(g_disp_tail.sequence(), 1u);
    EXPECT_TRUE(s_mod_calls.empty());
}

TEST_F(FnTrace, TheDispatchTailKeepsTheLast128)
{
    for (u32 i = 0; i < 300; ++i)
        dispatch(0x80010000 + 4 * i, 0x801FFF00, i);
    EXPECT_EQ(g_disp_tail.sequence(), 300u);
    EXPECT_EQ(g_disp_tail.size(), 128u);
    EXPECT_EQ(g_disp_tail.newest(127)->ra, 172u);
    EXPECT_EQ(g_disp_tail.newest(128), nullptr);
}

// The first dispatch only primes the domain; a change in any bit above the low 16 is a new
// domain (0x801FFFF0 to 0x80200000 is), a move within one 64 KiB block is not.
TEST_F(FnTrace, StackDomainChangesAreTheBitsAboveTheLow16)
{
    s_guest[0x108] = 0x80007000;
    s_guest[0x80007000] = 0xA000E35C;
    dispatch(0x80010000, 0x801FFFF0);
    EXPECT_EQ(g_spdom_ring.sequence(), 0u);
    dispatch(0x80010004, 0x80200000, 0x80020000);
    ASSERT_EQ(g_spdom_ring.sequence(), 1u);
    const SpDomainEntry& e = *g_spdom_ring.newest(0);
    EXPECT_EQ(e.seq, 0u);
    EXPECT_EQ(e.prev_sp, 0x801FFFF0u);
    EXPECT_EQ(e.sp, 0x80200000u);
    EXPECT_EQ(e.pc, 0x80010004u);
    EXPECT_EQ(e.ra, 0x80020000u);
    EXPECT_EQ(e.thread, 0x0000E35Cu) << "the current-thread word, masked to 29 bits";
    dispatch(0x80010008, 0x8020FFF0);
    EXPECT_EQ(g_spdom_ring.sequence(), 1u);
}

struct GameStartCase {
    u32 entry;
    u32 pc;
    bool started;
};

TEST_F(FnTrace, TheGameStartsAtItsEntryInAny29BitAlias)
{
    const GameStartCase cases[] = {
        {0x800C0B3C, 0x800C0B3C, true},
        {0x800C0B3C, 0xA00C0B3C, true},
        {0x800C0B3C, 0x000C0B3C, true},
        {0x800C0B3C, 0x800C0B40, false},
        {0, 0x800C0B3C, false},
        {0, 0x00000000, false},
    };
    for (const GameStartCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.entry << " " << c.pc);
        fntrace_reset_for_test();
        s_game_started_calls = 0;
        u8* ram = memory_get_ram_ptr();
        for (int i = 0; i < 16; ++i)
            ram[i] = 0xEE;
        fntrace_set_game_range(c.entry, 0);
        dispatch(c.pc);
        EXPECT_EQ(fntrace_is_game_started(), c.started ? 1 : 0);
        EXPECT_EQ(s_game_started_calls, c.started ? 1 : 0);
        EXPECT_EQ(ram[15], c.started ? 0 : 0xEE) << "the boot scratch bytes are cleared at the mark";
    }
}

TEST_F(FnTrace, TheMarkHappensOncePerGameRange)
{
    fntrace_set_game_range(0x800C0B3C, 0);
    dispatch(0x800C0B3C);
    dispatch(0x800C0B3C);
    fntrace_maybe_mark_game_started(&ctx, 0x800C0B3C);
    EXPECT_EQ(s_game_started_calls, 1);
    fntrace_set_game_range(0x800C0B3C, 0);
    EXPECT_EQ(fntrace_is_game_started(), 0);
    dispatch(0x800C0B3C);
    EXPECT_EQ(s_game_started_calls, 2);
}

// While the game runs the dispatcher's game-start test is parked at the inert hook; a new
// game range gives it back, and a hook someone else installed is left alone.
TEST_F(FnTrace, TheGameStartTestIsParkedWhileTheGameRuns)
{
    const auto inert = machine_hooks_none().fntrace_maybe_mark_game_started;
    diag_install_machine_hooks();
    machine_hooks_set_mod_on_dispatch(mod_entry_check);
    fntrace_set_game_range(0x800C0B3C, 0);
    dispatch(0x800C0B38);
    EXPECT_EQ(g_machine_hooks.fntrace_maybe_mark_game_started, &fntrace_maybe_mark_game_started);
    dispatch(0x800C0B3C);
    EXPECT_EQ(fntrace_is_game_started(), 1);
    EXPECT_EQ(g_machine_hooks.fntrace_maybe_mark_game_started, inert);
    fntrace_set_game_range(0x800C0B3C, 0);
    EXPECT_EQ(g_machine_hooks.fntrace_maybe_mark_game_started, &fntrace_maybe_mark_game_started);
    g_machine_hooks.fntrace_maybe_mark_game_started(&ctx, 0x800C0B3C);
    EXPECT_EQ(s_game_started_calls, 2) << "the hook given back marks again";

    const auto observer = [](CPUState*, u32) {};
    machine_hooks_set_game_start_mark(observer);
    fntrace_set_game_range(0x800C0B3C, 0);
    dispatch(0x800C0B3C);
    EXPECT_EQ(fntrace_is_game_started(), 1);
    fntrace_set_game_range(0x800C0B3C, 0);
    EXPECT_EQ(g_machine_hooks.fntrace_maybe_mark_game_started, static_cast<void (*)(CPUState*, u32)>(observer));
}

// The function trace and the game-start test armed between two dispatches of a run (after
// the environment was read) take effect at the next one, and disarming stops them.
TEST_F(FnTrace, ArmingBetweenDispatchesTakesEffectAtTheNext)
{
    struct Case {
        const char* name;
        void (*arm)();
        u64 recorded;
        int started;
    };
    const Case cases[] = {
        {"a target", [] { fntrace_arm(0x80050004); }, 1, 0},
        {"record all", [] { fntrace_arm(0xFFFFFFFF); }, 1, 0},
        {"record all from the environment",
         [] {
             setenv("DZ_TEST_ARM", "all", 1);
             fntrace_arm_from_env("DZ_TEST_ARM");
             unsetenv("DZ_TEST_ARM");
         },
         1, 0},
        {"a game range", [] { fntrace_set_game_range(0x80050004, 0); }, 0, 1},
        {"armed, then cleared",
         [] {
             fntrace_arm(0x80050004);
             fntrace_arm_clear();
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fntrace_reset_for_test();
        dispatch(0x80050000);
        c.arm();
        dispatch(0x80050004);
        EXPECT_EQ(g_fntrace_seq, c.recorded);
        EXPECT_EQ(fntrace_is_game_started(), c.started);
    }
}

TEST_F(FnTrace, ArmedTargetsMatchTheExactPcAndKeep32)
{
    fntrace_arm(0x800C0B34);
    fntrace_arm(0x800C0B34);
    EXPECT_EQ(fntrace_arm_count(), 1u);
    for (u32 i = 1; i < 40; ++i)
        fntrace_arm(0x80100000 + 4 * i);
    EXPECT_EQ(fntrace_arm_count(), 32u);
    EXPECT_EQ(fntrace_arm_get(31), 0x80100000u + 4 * 31);
    EXPECT_EQ(fntrace_arm_get(32), 0u);

    ctx.gpr[kRegA0] = 0x11;
    ctx.gpr[19] = 0x33;
    dispatch(0xA00C0B34);
    EXPECT_EQ(g_fntrace_seq, 0u) << "targets compare the full 32-bit pc";
    dispatch(0x800C0B34, 0x801FFF00, 0x80012345);
    ASSERT_EQ(g_fntrace_seq, 1u);
    const FnTraceRecord& r = g_fntrace_ring[0];
    EXPECT_EQ(r.pc, 0x800C0B34u);
    EXPECT_EQ(r.ra, 0x80012345u);
    EXPECT_EQ(r.a0, 0x11u);
    EXPECT_EQ(r.s3, 0x33u);
    EXPECT_EQ(r.sp, 0x801FFF00u);
    fntrace_arm(0);
    EXPECT_EQ(fntrace_arm_count(), 0u);
}

struct EnvArmCase {
    const char* text;
    bool record_all;
    std::vector<u32> targets;
};

TEST_F(FnTrace, ArmingFromTheEnvironment)
{
    const EnvArmCase cases[] = {
        {"all; 0x800C0B34, 0x800C0B38", true, {0x800C0B34, 0x800C0B38}},
        {"0x800C0B34 0", false, {}},
        {"-1", true, {}},
        {"zzz,0x10\t021;020", false, {0x10, 17}},
        {"ALLx 5", false, {5}},
    };
    for (const EnvArmCase& c : cases) {
        SCOPED_TRACE(c.text);
        fntrace_reset_for_test();
        setenv("DZ_TEST_ARM", c.text, 1);
        fntrace_arm_from_env("DZ_TEST_ARM");
        std::vector<u32> got;
        for (u32 i = 0; i < fntrace_arm_count(); ++i)
            got.push_back(fntrace_arm_get(i));
        EXPECT_EQ(got, c.targets);
        // Record-all shows in what an unarmed pc does.
        setenv("PSX_FNTRACE_ALL", "0", 1);
        dispatch(0x80050000);
        EXPECT_EQ(g_fntrace_seq, c.record_all ? 1u : 0u);
    }
    unsetenv("DZ_TEST_ARM");
    fntrace_reset_for_test();
    fntrace_arm_from_env("DZ_TEST_ARM");
    EXPECT_EQ(fntrace_arm_count(), 0u);
}

TEST_F(FnTrace, RecordAllFromTheEnvironmentIsReadOnce)
{
    const std::pair<const char*, bool> cases[] = {{"0", false}, {"00", false}, {"", false}, {"1", true}, {"yes", true}};
    for (const auto& [value, on] : cases) {
        SCOPED_TRACE(value);
        fntrace_reset_for_test();
        setenv("PSX_FNTRACE_ALL", value, 1);
        dispatch(0x80050000);
        setenv("PSX_FNTRACE_ALL", on ? "0" : "1", 1);
        dispatch(0x80050004);
        EXPECT_EQ(g_fntrace_seq, on ? 2u : 0u);
    }
}

// A jump to address 0 is still recorded, and freezes the instruction log; what follows is
// not recorded.
TEST_F(FnTrace, ADispatchToZeroFreezesTheLog)
{
    fntrace_arm(0xFFFFFFFF);
    dispatch(0x80010000);
    dispatch(0x00000000);
    EXPECT_EQ(g_insn_log_frozen, 1);
    dispatch(0x80010004);
    ASSERT_EQ(g_fntrace_seq, 2u);
    EXPECT_EQ(g_fntrace_ring[1].pc, 0u);
    dispatch(0x0000003C);
    EXPECT_EQ(g_fntrace_seq, 2u);
}

TEST_F(FnTrace, TheFunctionTraceWrapsAndKeepsCounting)
{
    fntrace_arm(0xFFFFFFFF);
    const u64 n = u64(kFnTraceEntries) + 5;
    for (u64 i = 0; i < n; ++i)
        dispatch(0x80010000 + u32(i) * 4);
    EXPECT_EQ(g_fntrace_seq, n);
    EXPECT_EQ(g_fntrace_ring[4].pc, 0x80010000u + u32(n - 1) * 4) << "the newest overwrote slot 4";
    EXPECT_EQ(g_fntrace_ring[5].pc, 0x80010000u + 5 * 4) << "slot 5 still holds the entry from the first lap";
    fntrace_clear();
    EXPECT_EQ(g_fntrace_seq, 0u);
}

TEST_F(FnTrace, ANewFlattenedBailIsBookedOnce)
{
    psx_bail_ledger_reset();
    g_debug_current_func_addr = 0x80031000;
    dispatch(0x80040000);  // primes nothing: no new bail
    psx_bail_flattened_count();
    dispatch(0x80040004, 0x801FFE00, 0x80040100);
    dispatch(0x80040008);
    u32 site_ra = 0, wild_pc = 0, site_sp = 0, guest_sp = 0, unique = 0;
    u64 hits = 0;
    psx_bail_ledger_top(&site_ra, &wild_pc, &site_sp, &guest_sp, &hits, &unique);
    EXPECT_EQ(hits, 1u);
    EXPECT_EQ(site_ra, 0x80031000u);
    EXPECT_EQ(wild_pc, 0x80040004u);
    EXPECT_EQ(site_sp, 0x801FFE00u);
    EXPECT_EQ(guest_sp, 0x80040100u);
}

TEST_F(FnTrace, TheParityReaderReadsThroughTheContext)
{
    s_guest[0x80001234] = 0xCAFEF00D;
    EXPECT_EQ(parity_rw_cb(&ctx, 0x80001234), 0xCAFEF00Du);
}

} // namespace

// Passes counted past the recorder (wait_passes.h): the tail they leave is the one recording
// every pass leaves, its newest entries a pass's cycles apart and every dispatch numbered,
// for stretches shorter and far longer than the ring; and only a pass the tail holds whole,
// from the cycle it began at, with nothing more due at its dispatches, may be counted.
TEST_F(FnTrace, CountedPassesLeaveTheTailThatRecordingEveryPassLeaves)
{
    constexpr u32 kPass[] = {0x800315A8, 0x80031DAC, 0x80032010};
    constexpr u64 kPassCycles = 37, kStart = 1000;
    auto record_pass = [&](u64 start) {
        for (u32 i = 0; i < 3; ++i) {
            psx_cycle_count = start + 11 * i;
            dispatch(kPass[i], 0x801FFE00 - 8 * i, 0x80031000 + i);
        }
    };
    auto tail = [] {
        std::vector<std::tuple<u64, u32, u32, u32>> out;
        for (u32 k = 0; k < g_disp_tail.size(); ++k) {
            const DispTailEntry& e = *g_disp_tail.newest(k);
            out.emplace_back(e.cycle, e.pc, e.ra, e.sp);
        }
        return out;
    };
    machine_hooks_set_mod_on_dispatch(nullptr);
    for (u64 passes : {1u, 5u, 42u, 43u, 1000u}) {
        SCOPED_TRACE(passes);
        fntrace_reset_for_test();
        psx_cycle_count = 0;
        dispatch(0x80010000);  // the environment read, nothing more due after it
        for (u64 p = 0; p <= passes; ++p)
            record_pass(kStart + p * kPassCycles);
        const auto every = tail();
        const u64 recorded = g_disp_tail.sequence();

        fntrace_reset_for_test();
        psx_cycle_count = 0;
        dispatch(0x80010000);
        record_pass(kStart);
        EXPECT_FALSE(fntrace_passes_may_count(3, kStart + 1)) << "not from the cycle the pass began at";
        EXPECT_FALSE(fntrace_passes_may_count(2, kStart)) << "the pass has more dispatches than two";
        EXPECT_FALSE(fntrace_passes_may_count(4, kStart)) << "the dispatch before is no part of the pass";
        ASSERT_TRUE(fntrace_passes_may_count(3, kStart));
        fntrace_passes_owed(3, passes, kPassCycles);
        EXPECT_EQ(g_disp_tail.sequence(), recorded);
        EXPECT_EQ(tail(), every);
    }
    // A pass through a pc near 0, or with the function trace armed, records more than its tail.
    fntrace_reset_for_test();
    dispatch(0x80010000);
    psx_cycle_count = kStart;
    dispatch(0x00000010);
    EXPECT_FALSE(fntrace_passes_may_count(1, kStart));
    g_insn_log_frozen = 0;
    fntrace_reset_for_test();
    dispatch(0x80010000);
    fntrace_arm(kPass[0]);
    record_pass(kStart);
    EXPECT_FALSE(fntrace_passes_may_count(3, kStart));
    fntrace_arm_clear();
    psx_cycle_count = 0;
}
