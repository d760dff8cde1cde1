// The game's dispatch table: gathered from the routines' declarations, searched by physical
// address, and guarded by the unchanged-text check before translated code runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "runtime/machine/interrupts.h"
#include "runtime/core/bios_hle_plan.h"
#include "runtime/core/exec_probes.h"
#include "runtime/core/dispatch_tiers.h"
#include "runtime/core/irq_check.h"
#include "runtime/core/load_accel.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/kit/translated_kit.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/exec_probe_hooks.h"
#include "runtime/guest_code/game_dispatch.h"
#include "runtime/guest_code/game_text_dispatch.h"
#include "runtime/guest_code/lockstep_compare.h"
#include "runtime/guest_code/ram_dispatch_steps.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/support/test_support.h"
#include "runtime/core/core_hooks.h"

using namespace kit;

namespace {

std::vector<u32> s_ran;     // blocks run, by address
u32 s_served_by_vsync = 0;  // the pc the VSync-query double serves (0: none)

constexpr u32 kSmall = 0x800C0B34;
constexpr u32 kWithResume = 0x800C0B3C;
constexpr u32 kResumePoint = 0x800C0BD0;
constexpr u32 kFirst = kGameTextStart;  // the text's first word ...
constexpr u32 kLast = kGameTextEnd - 4;  // ... and its last

} // namespace

int psx_vsync_query_hle_try(CPUState* ctx, u32 pc)
{
    if (pc != s_served_by_vsync)
        return 0;
    ctx->pc = ctx->gpr[RA];
    return 1;
}

GAME_ROUTINE(800C0B34, 2)
{
    ROUTINE_BEGIN
        s_ran.push_back(kSmall);
        JR(RA, OP(nop));
    ROUTINE_END
}

// Forty instructions with one resume point, the return address of a call.
GAME_ROUTINE(800C0B3C, 40, kResumePoint)
{
    ROUTINE_BEGIN
        s_ran.push_back(kWithResume);
        RUN(35);
        JAL(kSmall, OP(nop));
    RESUME(0x800C0BD0)
        s_ran.push_back(kResumePoint);
        OP(nop);
        JR(RA, OP(nop));
    ROUTINE_END
}

// A caller whose successors take every way out of back-to-back game text: a standing leaf,
// a function whose bytes changed (interpreted), a kernel service (the BIOS table), a call
// the interception serves, and the return to its own caller.
namespace {
constexpr u32 kChainCaller = 0x800D1000;
constexpr u32 kChainLeaf = 0x800D1100;
constexpr u32 kChainChanged = 0x800D1200;
constexpr u32 kChainServed = 0x800D1300;
} // namespace

GAME_ROUTINE(800D1000, 11, 0x800D100C, 0x800D1014, 0x800D101C, 0x800D1024)
{
    ROUTINE_BEGIN
        s_ran.push_back(kChainCaller);
        OP(move, S1, RA);
        JAL(kChainLeaf, OP(nop));
    RESUME(0x800D100C)
        s_ran.push_back(0x800D100C);
        JAL(kChainChanged, OP(nop));
    RESUME(0x800D1014)
        s_ran.push_back(0x800D1014);
        JAL(0x80000000 | testbios::kLogService, OP(nop));
    RESUME(0x800D101C)
        s_ran.push_back(0x800D101C);
        JAL(kChainServed, OP(nop));
    RESUME(0x800D1024)
        s_ran.push_back(0x800D1024);
        JR(S1, OP(nop));
    ROUTINE_END
}

GAME_ROUTINE(800D1100, 2)
{
    ROUTINE_BEGIN
        s_ran.push_back(kChainLeaf);
        JR(RA, OP(nop));
    ROUTINE_END
}

GAME_ROUTINE(800D1200, 2)
{
    ROUTINE_BEGIN
        s_ran.push_back(kChainChanged);
        JR(RA, OP(nop));
    ROUTINE_END
}

GAME_ROUTINE(800D1300, 2)
{
    ROUTINE_BEGIN
        s_ran.push_back(kChainServed);
        JR(RA, OP(nop));
    ROUTINE_END
}

// A caller whose callees change, between two of its calls, what the dispatch loop calls out
// to between two runs: the game-start mark, the entry hook, a function's bytes.
namespace {
constexpr u32 kFlagsCaller = 0x800D2000;
constexpr u32 kFlagsLeaf = 0x800D2100;
constexpr u32 kFlagsMarkOn = 0x800D2200;
constexpr u32 kFlagsEntryOn = 0x800D2300;
// Every entry the caller's runs dispatch: the routines and the caller's resume points.
constexpr u32 kFlagsEntries[] = {kFlagsCaller, 0x800D200C, 0x800D2014, 0x800D201C, 0x800D2024, 0x800D202C,
                                 0x800D2034, 0x800D203C, kFlagsLeaf, kFlagsMarkOn, kFlagsEntryOn};

// What one observer saw: where, and the first tier's flags there.
struct FlagsSeen {
    char who;  // 'r' a run, 'm' the game-start mark, 'e' the entry hook
    u32 pc;
    i32 active;
    i32 phase;
    i32 mixed;
    bool operator==(const FlagsSeen&) const = default;
};
std::vector<FlagsSeen> s_flags_seen;

void see(char who, u32 pc)
{
    s_flags_seen.push_back(FlagsSeen{who, pc, g_dirty_interp_active, g_exec_phase, g_mixed_depth});
}
void see_mark(CPUState*, u32 pc)
{
    see('m', pc);
}
void see_entry(CPUState* c, u32 pc)
{
    see('e', pc);
    psx_dispatch_entry_without_diagnostics(c, pc);
}
} // namespace

GAME_ROUTINE(800D2000, 17, 0x800D200C, 0x800D2014, 0x800D201C, 0x800D2024, 0x800D202C, 0x800D2034, 0x800D203C)
{
    ROUTINE_BEGIN
        see('r', kFlagsCaller);
        OP(move, S1, RA);
        JAL(kFlagsLeaf, OP(nop));
    RESUME(0x800D200C)
        see('r', 0x800D200C);
        JAL(kFlagsMarkOn, OP(nop));
    RESUME(0x800D2014)
        see('r', 0x800D2014);
        JAL(kFlagsLeaf, OP(nop));
    RESUME(0x800D201C)
        see('r', 0x800D201C);
        JAL(kFlagsEntryOn, OP(nop));
    RESUME(0x800D2024)
        see('r', 0x800D2024);
        JAL(kFlagsLeaf, OP(nop));
    RESUME(0x800D202C)
        see('r', 0x800D202C);
        machine_hooks_set_fntrace_record(nullptr);
        JAL(kChainChanged, OP(nop));
    RESUME(0x800D2034)
        see('r', 0x800D2034);
        JAL(kFlagsLeaf, OP(nop));
    RESUME(0x800D203C)
        see('r', 0x800D203C);
        JR(S1, OP(nop));
    ROUTINE_END
}

GAME_ROUTINE(800D2100, 2)
{
    ROUTINE_BEGIN
        see('r', kFlagsLeaf);
        JR(RA, OP(nop));
    ROUTINE_END
}

// Sets the game-start mark to an observer.
GAME_ROUTINE(800D2200, 2)
{
    ROUTINE_BEGIN
        see('r', kFlagsMarkOn);
        machine_hooks_set_game_start_mark(see_mark);
        JR(RA, OP(nop));
    ROUTINE_END
}

// Gives the mark back to its inert form and sets the entry hook to an observer.
GAME_ROUTINE(800D2300, 2)
{
    ROUTINE_BEGIN
        see('r', kFlagsEntryOn);
        machine_hooks_set_game_start_mark(machine_hooks_none().fntrace_maybe_mark_game_started);
        machine_hooks_set_fntrace_record(see_entry);
        JR(RA, OP(nop));
    ROUTINE_END
}

// A caller of standing game text only, with nothing between two runs that calls out: a
// leaf, a function that raises the vertical blank as it leaves (with no check of its own,
// so the check at the next entry is the first to see it), the leaf again, the return.
namespace {
constexpr u32 kQuietCaller = 0x800D3000;
constexpr u32 kQuietLeaf = 0x800D3100;
constexpr u32 kQuietRaiser = 0x800D3200;
constexpr u32 kQuietEntries[] = {kQuietCaller, 0x800D300C, 0x800D3014, 0x800D301C, kQuietLeaf, kQuietRaiser};

// What the periodic upkeep's snapshot poll saw: its resume pc, the pc slot, the first
// tier's flags.
struct PollSeen {
    u32 pc;
    u32 slot;
    i32 active;
    i32 phase;
    i32 mixed;
    bool operator==(const PollSeen&) const = default;
};
std::vector<PollSeen> s_polls_seen;
// Called by the raiser as it runs, when set (a hook or switch changed in the middle of a round).
void (*s_at_raiser)() = nullptr;
} // namespace

GAME_ROUTINE(800D3000, 9, 0x800D300C, 0x800D3014, 0x800D301C)
{
    ROUTINE_BEGIN
        see('r', kQuietCaller);
        OP(move, S1, RA);
        JAL(kQuietLeaf, OP(nop));
    RESUME(0x800D300C)
        see('r', 0x800D300C);
        JAL(kQuietRaiser, OP(nop));
    RESUME(0x800D3014)
        see('r', 0x800D3014);
        JAL(kQuietLeaf, OP(nop));
    RESUME(0x800D301C)
        see('r', 0x800D301C);
        JR(S1, OP(nop));
    ROUTINE_END
}

GAME_ROUTINE(800D3100, 2)
{
    ROUTINE_BEGIN
        see('r', kQuietLeaf);
        JR(RA, OP(nop));
    ROUTINE_END
}

// A caller of the leaf and of a function whose bytes changed (interpreted), which calls the
// leaf through a register: a call the execution probes' call/return watch records.
namespace {
constexpr u32 kProbeCaller = 0x800D4000;
constexpr u32 kProbeInterpreted = 0x800D4100;
// lui t9, 0x800D / ori t9, t9, 0x1100 (the leaf) / addiu sp, sp, -8 / sw ra, 0(sp) /
// jalr t9 / nop / lw ra, 0(sp) / addiu sp, sp, 8 / jr ra / nop
constexpr u32 kProbeInterpretedWords[] = {0x3C19800D, 0x37391100, 0x27BDFFF8, 0xAFBF0000, 0x0320F809,
                                          0x00000000, 0x8FBF0000, 0x27BD0008, 0x03E00008, 0x00000000};
static_assert((kChainLeaf >> 16) == 0x800D && (kChainLeaf & 0xFFFF) == 0x1100);
} // namespace

GAME_ROUTINE(800D4000, 9, 0x800D400C, 0x800D4014, 0x800D401C)
{
    ROUTINE_BEGIN
        OP(move, S1, RA);
        JAL(kChainLeaf, OP(nop));
    RESUME(0x800D400C)
        JAL(kProbeInterpreted, OP(nop));
    RESUME(0x800D4014)
        JAL(kChainLeaf, OP(nop));
    RESUME(0x800D401C)
        JR(S1, OP(nop));
    ROUTINE_END
}

GAME_ROUTINE(800D4100, 2)
{
    ROUTINE_BEGIN
        s_ran.push_back(kProbeInterpreted);
        JR(RA, OP(nop));
    ROUTINE_END
}

namespace {

using namespace testbios;

class GameDispatch : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        s_ran.clear();
        s_served_by_vsync = 0;
        g_vsync_query_hle_func = 0;
        ctx->gpr[RA] = 0x800C9000;
    }

    // What a run of the flags chain gives back: the machine's hooks and the phase.
    struct Saved {
        MachineHooks hooks;
        PsxDispatchTiers tiers;
        i32 phase;
        CoreHooks core;
    };
    // A run of the flags chain through `tier`, up to its observers: a fresh machine whose
    // changed function is interpreted, the tier, the game-start mark inert.
    Saved start_flags_chain(int (*tier)(CPUState*, u32, u32))
    {
        boot();
        install_kernel();
        s_ran.clear();
        s_flags_seen.clear();
        psx_write_word(kChainChanged, 0x03E00008);  // jr ra (and the nop after it): interpreted
        const Saved saved{g_machine_hooks, g_dispatch_tiers, g_exec_phase, g_core_hooks};
        g_dispatch_tiers.game_text_dispatch = tier;
        machine_hooks_set_game_start_mark(machine_hooks_none().fntrace_maybe_mark_game_started);
        return saved;
    }
    // ... and the call, with every entry found pristine once already (so that each dispatch
    // is a pristine hit), in the caller's own phase 2.
    void call_flags_chain()
    {
        for (u32 pc : kFlagsEntries)
            EXPECT_NE(psx_game_entry_unchanged(pc), nullptr) << std::hex << pc;
        g_exec_phase = 2;
        ctx->gpr[RA] = 0x800C9000;
        ctx->gpr[SP] = 0x801FFF00;
        psx_dispatch_call(ctx, kFlagsCaller, 0x800C9000);
    }

    // The round through standing game text the back-to-back tests make, up to its call: a
    // fresh machine with the kernel and its handler, the raiser (it raises the vertical blank
    // and returns), the tier, no recorder, mod hook or game-start mark, the interrupts taken
    // seen (and the savestate polls, with `polls`).
    Saved start_quiet_round(int (*tier)(CPUState*, u32, u32), bool polls)
    {
        boot();
        install_kernel();
        install_vector(kIrqHandler);
        s_flags_seen.clear();
        s_polls_seen.clear();
        raiser_.emplace(psx_game_routines,
                        PsxRoutineDecl{"raiser", kQuietRaiser, kQuietRaiser, 8, nullptr, 0, [](CPUState* c) {
                                           see('r', kQuietRaiser);
                                           if (s_at_raiser != nullptr)
                                               s_at_raiser();
                                           psx_irq_raise(kIrqLineVblank, 0);
                                           c->pc = c->gpr[RA];
                                       }});
        const Saved saved{g_machine_hooks, g_dispatch_tiers, g_exec_phase, g_core_hooks};
        g_dispatch_tiers.game_text_dispatch = tier;
        machine_hooks_set_fntrace_record(nullptr);
        machine_hooks_set_mod_on_dispatch(nullptr);
        machine_hooks_set_game_start_mark(machine_hooks_none().fntrace_maybe_mark_game_started);
        if (polls) {
            g_core_hooks.savestate_poll = [](CPUState* c, u32 pc) {
                s_polls_seen.push_back(PollSeen{pc, c->pc, g_dirty_interp_active, g_exec_phase, g_mixed_depth});
            };
        }
        g_on_interrupt = [](CPUState* c) { see('i', c->pc); };
        return saved;
    }
    // ... every entry found pristine once already, the vertical blank let through or not, and
    // the upkeep_at-th fast exit from here owing the upkeep; the fast exits made so far.
    u64 arm_quiet_round(bool irq_enabled, u32 upkeep_at)
    {
        for (u32 pc : kQuietEntries)
            EXPECT_NE(psx_game_entry_unchanged(pc), nullptr) << std::hex << pc;
        i_stat = 0;
        i_mask = irq_enabled ? 1u << kIrqLineVblank : 0;
        ctx->cop0[kCop0Sr] = kSrIec | kSrIm2;
        g_irq_check.fast_none_exits =
            (kIrqPollInterval - ((g_irq_check.fast_sr_exits + upkeep_at) & (kIrqPollInterval - 1))) &
            (kIrqPollInterval - 1);
        return psx_interrupt_fast_maintenance();
    }
    // ... and after the call, the machine as the round found it.
    void end_quiet_round(const Saved& saved)
    {
        machine_hooks_restore(saved.hooks);
        g_core_hooks = saved.core;
        g_dispatch_tiers = saved.tiers;
        g_on_interrupt = nullptr;
        g_exec_phase = saved.phase;
        i_mask = 0;
        raiser_.reset();
    }

    // A call of `pc` from game text through `tier` on a fresh machine with no recorder, mod hook
    // or game-start mark, back at its return pc; the hooks and the tiers given back after it.
    void call_without_hooks(int (*tier)(CPUState*, u32, u32), u32 pc)
    {
        const auto saved = g_machine_hooks;
        const PsxDispatchTiers saved_tiers = g_dispatch_tiers;
        g_dispatch_tiers.game_text_dispatch = tier;
        machine_hooks_set_fntrace_record(nullptr);
        machine_hooks_set_mod_on_dispatch(nullptr);
        machine_hooks_set_game_start_mark(machine_hooks_none().fntrace_maybe_mark_game_started);
        ctx->gpr[RA] = 0x800C9000;
        ctx->gpr[SP] = 0x801FFF00;
        psx_dispatch_call(ctx, pc, 0x800C9000);
        EXPECT_EQ(ctx->pc, 0u) << "the call came back to its return pc";
        machine_hooks_restore(saved);
        g_dispatch_tiers = saved_tiers;
    }

private:
    std::optional<PsxRoutineRegistration> raiser_;
};

TEST(GameText, SpansTheExecutableInEverySegment)
{
    struct Case {
        u32 pc;
        int in;
    } cases[] = {
        {0x800C0000, 1}, {0x801D2FFF, 1}, {0x801D3000, 0}, {0x800BFFFC, 0},
        {0xA00C0000, 1}, {0x000C0000, 1}, {0x9FFFFFFF, 0}, {0x00000000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(psx_game_address_in_text(c.pc), c.in) << std::hex << c.pc;
}

TEST_F(GameDispatch, FindsEntriesAndResumePointsByPhysicalAddress)
{
    for (u32 pc : {kSmall, kSmall & 0x1FFFFFFF, (kSmall & 0x1FFFFFFF) | 0xA0000000, kWithResume, kResumePoint})
        EXPECT_EQ(psx_game_is_function_entry(pc), 1) << std::hex << pc;
    for (u32 pc : {kSmall + 4, kWithResume + 4, 0x800C0000u})
        EXPECT_EQ(psx_game_is_function_entry(pc), 0) << std::hex << pc;

    u32 count = 0;
    const PsxGameDispatchEntry* table = psx_game_dispatch_table(&count);
    u32 range_count = 0;
    const PsxCodeRange* ranges = psx_game_code_ranges(&range_count);
    ASSERT_GE(count, 3u);
    for (u32 i = 0; i < count; ++i) {
        const PsxGameDispatchEntry& e = table[i];
        if (i > 0) {
            EXPECT_LT(table[i - 1].guest_pc & 0x1FFFFFFF, e.guest_pc & 0x1FFFFFFF) << "sorted, one entry per pc";
        }
        EXPECT_EQ(e.guest_pc >> 29, 4u) << "KSEG0 form";
        EXPECT_TRUE(e.resume_pc == 0 || e.resume_pc == e.guest_pc);
        ASSERT_LT(e.range_index, range_count);
        EXPECT_EQ(e.range_count, 1u);
        const PsxCodeRange& r = ranges[e.range_index];
        EXPECT_TRUE(e.guest_pc >= r.start && e.guest_pc - r.start < r.length) << "an entry lies in its range";
        if (e.guest_pc == kResumePoint) {
            EXPECT_EQ(e.resume_pc, kResumePoint);
            EXPECT_EQ(r.start, kWithResume) << "a resume point shares its function's range";
            EXPECT_EQ(r.length, 40u * 4);
        }
    }
}

TEST_F(GameDispatch, EntersTheEnclosingFunctionAtAResumePoint)
{
    EXPECT_EQ(psx_dispatch_game_compiled(ctx, kResumePoint), 1);
    EXPECT_EQ(s_ran, (std::vector<u32>{kResumePoint})) << "only the resumed block ran";
    EXPECT_EQ(ctx->pc, 0x800C9000u);
    EXPECT_EQ(psx_dispatch_game_compiled(ctx, 0x800C0000), 0) << "no entry there";
}

TEST_F(GameDispatch, ChangedBytesKeepEveryEntryOfTheirFunctionFromRunning)
{
    // Asked twice first, so the second answer comes from what the table remembers of a
    // pristine function: the change below must still be seen.
    const PsxGameDispatchEntry* entry = psx_game_entry_unchanged(kWithResume);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(psx_game_entry_unchanged(kWithResume), entry);
    EXPECT_NE(psx_game_entry_unchanged(kResumePoint), nullptr);
    psx_write_word(kWithResume + 4, 0x24020001);  // the guest overwrites one word
    EXPECT_EQ(psx_game_entry_unchanged(kWithResume), nullptr);
    EXPECT_EQ(psx_game_entry_unchanged(kResumePoint), nullptr);
    EXPECT_EQ(psx_dispatch_game_compiled(ctx, kWithResume), 0);
    EXPECT_EQ(psx_dispatch_game_compiled(ctx, kResumePoint), 0);
    EXPECT_EQ(psx_game_text_native_ok(kWithResume), 0);
    EXPECT_EQ(psx_game_text_native_ok_full(kResumePoint), 0);
    EXPECT_TRUE(s_ran.empty());
    EXPECT_EQ(psx_game_is_function_entry(kWithResume), 1) << "it is still an entry, just not a runnable one";
    EXPECT_EQ(psx_game_text_native_ok(kSmall), 1) << "its neighbour is unchanged";
    EXPECT_EQ(psx_dispatch_game_compiled(ctx, kSmall), 1);

    // Writing the original word back makes the function runnable again.
    psx_write_word(kWithResume + 4, 0);
    EXPECT_EQ(psx_game_text_native_ok(kWithResume), 1);
    EXPECT_EQ(psx_game_entry_unchanged(kWithResume), entry);
    EXPECT_EQ(psx_game_entry_unchanged(kWithResume + 4), nullptr) << "not an entry";
}

// A function whose page was written with other bytes, or marked dirty, is compared before
// it runs; once found equal it runs on that answer without comparing again, until a store
// changes its bytes: that store is seen at the next dispatch of any of its entries, and the
// code goes to the interpreter.
TEST_F(GameDispatch, AComparedFunctionRunsOnThatAnswerUntilAStoreChangesIt)
{
    // kept: whether a store of other bytes beside the function keeps the answer; in a page
    // not yet written with other bytes it is the page's first such store, which every
    // answer about the page gives way to.
    const struct {
        const char* name;
        void (*prepare)();
        bool kept;
    } cases[] = {
        {"ItsPageWrittenElsewhere", [] { psx_write_word(0x800C0F00, 0x1234); }, true},
        {"ItsWordOverwrittenAndPutBackAsALoaderMay",
         [] {
             psx_write_word(kWithResume + 8, 0xFFFFFFFF);
             psx_write_word(kWithResume + 8, 0);
         },
         true},
        {"ItsPageMarkedDirty", [] { dirty_ram_mark_executable_range(kWithResume & 0x1FFFFF, 4); }, false},
    };
    constexpr u32 kLastWord = kWithResume + 39 * 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ctx = boot();
        s_ran.clear();
        c.prepare();
        const PsxGameDispatchEntry* entry = psx_game_entry_unchanged(kWithResume);
        ASSERT_NE(entry, nullptr) << "compared, and equal";
        const PsxGameDispatchEntry* resume = psx_game_entry_unchanged(kResumePoint);
        ASSERT_NE(resume, nullptr);
        EXPECT_EQ(psx_game_entry_pristine_hit(kWithResume), entry) << "later dispatches compare nothing";
        EXPECT_EQ(psx_game_entry_pristine_hit(kResumePoint), resume);

        // Stores of its own bytes, and stores beside it, leave the answer standing.
        psx_write_word(kWithResume + 8, 0);
        EXPECT_EQ(psx_game_entry_pristine_hit(kWithResume), entry);
        psx_write_word(0x800C0F04, 0x5678);
        psx_write_byte(kWithResume + 40 * 4, 7);
        EXPECT_EQ(psx_game_entry_pristine_hit(kWithResume), c.kept ? entry : nullptr);
        if (!c.kept) {
            ASSERT_EQ(psx_game_entry_unchanged(kWithResume), entry) << "compared again, and equal";
        }
        EXPECT_NE(psx_game_entry_unchanged(kResumePoint), nullptr);
        EXPECT_EQ(psx_game_entry_pristine_hit(kResumePoint), resume);

        psx_write_half(kLastWord + 2, 1);
        EXPECT_EQ(psx_game_entry_pristine_hit(kWithResume), nullptr);
        EXPECT_EQ(psx_game_entry_pristine_hit(kResumePoint), nullptr);
        EXPECT_EQ(psx_game_entry_unchanged(kResumePoint), nullptr);
        EXPECT_EQ(game_text_dispatch(ctx, kResumePoint, 0x800C9000), 0) << "the first tier declines it";
        EXPECT_EQ(psx_dispatch_game_compiled(ctx, kWithResume), 0);
        EXPECT_EQ(psx_game_text_native_ok(kResumePoint), 0);
        EXPECT_TRUE(s_ran.empty());

        // Its bytes back: compared again, and it runs.
        psx_write_half(kLastWord + 2, 0);
        ctx->gpr[RA] = 0x800C9000;
        EXPECT_EQ(psx_dispatch_game_compiled(ctx, kResumePoint), 1);
        EXPECT_EQ(s_ran, (std::vector<u32>{kResumePoint}));
        EXPECT_EQ(psx_game_entry_pristine_hit(kResumePoint), resume);
    }
}

// A function found unchanged keeps that answer through the dirty marks of pages outside the
// game's text (the CD-ROM's DMA into data) without comparing again; a mark that reaches one
// of its pages, or a store of other bytes into it, has it compared again. Both ways give
// the same answers.
TEST_F(GameDispatch, AComparedFunctionKeepsItsAnswerThroughMarksOutsideTheText)
{
    const i32 was = g_game_checks_by_text_pages_enabled;
    constexpr u32 kOutside = (kGameTextStart & 0x1FFFFF) - 0x10000;  // data below the text
    constexpr u32 kWord = (kWithResume & 0x1FFFFF) + 8;
    const auto put = [](u32 value) { std::memcpy(g_psx_memory.ram + kWord, &value, 4); };  // as a DMA does
    const struct {
        const char* name;
        void (*mark)();  // a mark that reaches the changed word's page
    } reaching[] = {
        {"OfItsPage", [] { dirty_ram_mark_executable_range(kWord, 4); }},
        {"FromBelowTheText", [] { dirty_ram_mark_executable_range(kOutside, kWord - kOutside + 4); }},
        {"WordByWord", [] { dirty_ram_mark_executable_words(kWord - 4, 2); }},
    };
    for (const i32 on : {1, 0}) {
        for (const auto& c : reaching) {
            SCOPED_TRACE(std::string(c.name) + (on != 0 ? ", carried" : ", compared each time"));
            g_game_checks_by_text_pages_enabled = on;
            ctx = boot();
            dirty_ram_mark_executable_range(kWithResume & 0x1FFFFF, 4);  // compared from now on
            const PsxGameDispatchEntry* entry = psx_game_entry_unchanged(kWithResume);
            ASSERT_NE(entry, nullptr);
            const u64 carried = g_game_checks_by_text_pages;
            dirty_ram_mark_executable_range(kOutside, 0x1000);
            dirty_ram_mark_executable_words(kOutside + 0x1000, 16);
            EXPECT_EQ(psx_game_entry_pristine_hit(kWithResume), nullptr) << "the code generation moved";
            EXPECT_EQ(psx_game_entry_unchanged(kWithResume), entry);
            EXPECT_EQ(g_game_checks_by_text_pages - carried, on != 0 ? 1u : 0u);
            EXPECT_EQ(psx_game_entry_pristine_hit(kWithResume), entry) << "dated anew";

            // Other bytes, and the mark: compared, and refused every time after.
            put(0x24020001);
            c.mark();
            EXPECT_EQ(psx_game_entry_unchanged(kWithResume), nullptr);
            dirty_ram_mark_executable_range(kOutside, 4);
            EXPECT_EQ(psx_game_entry_unchanged(kWithResume), nullptr);
            EXPECT_EQ(psx_game_entry_unchanged(kResumePoint), nullptr);

            // Its bytes back, and the mark: equal again, and kept through marks outside.
            put(0);
            c.mark();
            EXPECT_EQ(psx_game_entry_unchanged(kWithResume), entry);
            dirty_ram_mark_executable_range(kOutside, 4);
            EXPECT_EQ(psx_game_entry_unchanged(kWithResume), entry);

            // A store of other bytes by the program ends it too, marks outside or not.
            psx_write_word(kWord, 0x24020001);
            dirty_ram_mark_executable_range(kOutside, 4);
            EXPECT_EQ(psx_game_entry_unchanged(kWithResume), nullptr);
            EXPECT_EQ(psx_game_entry_unchanged(kResumePoint), nullptr);
            EXPECT_TRUE(s_ran.empty());
        }
    }
    g_game_checks_by_text_pages_enabled = was;
}

u32 s_irq_seen_before = 0;
void note_blocks_run(CPUState*)
{
    s_irq_seen_before = static_cast<u32>(s_ran.size());
}

TEST_F(GameDispatch, TakesADueInterruptBeforeTheEntryRuns)
{
    install_vector(kIrqHandler);
    i_mask = 1u << kIrqLineVblank;
    ctx->cop0[kCop0Sr] = kSrIec | kSrIm2;
    psx_irq_raise(kIrqLineVblank, 0);
    g_on_interrupt = note_blocks_run;
    s_irq_seen_before = 99;
    EXPECT_EQ(psx_dispatch_game_compiled(ctx, kSmall), 1);
    EXPECT_EQ(word(kIrqCount), 1u);
    EXPECT_EQ(word(kIrqLastEpc), kSmall) << "delivered at the entry";
    EXPECT_EQ(s_irq_seen_before, 0u) << "before the function ran";
    EXPECT_EQ(s_ran, (std::vector<u32>{kSmall}));
}

TEST_F(GameDispatch, LeavesACallTheVsyncQueryReplacementServes)
{
    s_served_by_vsync = kSmall;
    g_vsync_query_hle_func = kSmall;  // as the accelerator's configuration leaves it
    EXPECT_EQ(psx_dispatch_game_compiled(ctx, kSmall), 1);
    EXPECT_TRUE(s_ran.empty());
    EXPECT_EQ(ctx->pc, 0x800C9000u);
    g_vsync_query_hle_func = 0;
}

TEST_F(GameDispatch, GathersRoutinesRegisteredLaterAndForgetsRemovedOnes)
{
    constexpr u32 kLater = 0x800D0000;
    EXPECT_EQ(psx_game_is_function_entry(kLater), 0);
    {
        static const u32 resumes[] = {kLater + 8};
        PsxRoutineRegistration later(psx_game_routines,
                                     PsxRoutineDecl{"later", kLater, kLater, 16, resumes, 1, [](CPUState* c) {
                                                        s_ran.push_back(c->pc);
                                                    }});
        EXPECT_EQ(psx_game_is_function_entry(kLater), 1);
        EXPECT_EQ(psx_dispatch_game_compiled(ctx, kLater + 8), 1);
        EXPECT_EQ(s_ran, (std::vector<u32>{kLater + 8})) << "called with the resume pc in the slot";
    }
    EXPECT_EQ(psx_game_is_function_entry(kLater), 0);
}

// A resume point with a specialised entry runs that entry with the pc slot 0; the others
// re-enter the routine with their resume value.
TEST_F(GameDispatch, ASpecialisedResumeEntryRunsInPlaceOfItsRoutine)
{
    constexpr u32 kBody = 0x800D0200;
    static const u32 resumes[] = {kBody + 8, kBody + 12};
    static const PsxResumeEntry rows[] = {{kBody + 12, [](CPUState* c) { s_ran.push_back(0xE0000000u | c->pc); }, "entry"}};
    static const PsxResumeEntries entries{rows, 1};
    PsxRoutineRegistration body(psx_game_routines,
                                PsxRoutineDecl{"body", kBody, kBody, 16, resumes, 2,
                                               [](CPUState* c) { s_ran.push_back(c->pc); }, &entries});
    EXPECT_EQ(psx_dispatch_game_compiled(ctx, kBody + 8), 1);
    EXPECT_EQ(psx_dispatch_game_compiled(ctx, kBody + 12), 1);
    EXPECT_EQ(psx_dispatch_game_compiled(ctx, kBody), 1);
    EXPECT_EQ(s_ran, (std::vector<u32>{kBody + 8, 0xE0000000u, 0})) << "the body, the entry, the body from its start";
}

// The dispatch loop's first tier settles aligned game text whose translation stands, from
// the text's first word to its last; anything else it leaves to the full dispatcher with
// nothing run and nothing changed.
TEST_F(GameDispatch, TheFirstTierSettlesStandingGameTextFromItsFirstWordToItsLast)
{
    PsxRoutineRegistration first(psx_game_routines, PsxRoutineDecl{"first", kFirst, kFirst, 4, nullptr, 0,
                                                                   [](CPUState*) { s_ran.push_back(kFirst); }});
    PsxRoutineRegistration last(psx_game_routines, PsxRoutineDecl{"last", kLast, kLast, 4, nullptr, 0,
                                                                  [](CPUState*) { s_ran.push_back(kLast); }});
    psx_write_word(kSmall + 4, 0x24020001);  // the small function's bytes no longer stand

    struct Case {
        u32 pc;
        int settled;
    } cases[] = {
        {kFirst, 1},     {kLast, 1},     {kLast | 0xA0000000, 1}, {kResumePoint, 1},
        {kFirst + 2, 0}, {kLast + 1, 0}, {kLast + 3, 0},          {kLast + 4, 0},
        {kSmall, 0},     {kWithResume + 4, 0},
    };
    for (const Case& c : cases) {
        s_ran.clear();
        ctx->pc = 0x12345678;
        const i32 depth = g_mixed_depth;
        const i32 active = g_dirty_interp_active;
        EXPECT_EQ(game_text_dispatch(ctx, c.pc, 0), c.settled) << std::hex << c.pc;
        EXPECT_EQ(s_ran.empty(), c.settled == 0) << std::hex << c.pc;
        if (c.settled == 0) {
            EXPECT_EQ(ctx->pc, 0x12345678u) << std::hex << c.pc;
        }
        EXPECT_EQ(g_mixed_depth, depth);
        EXPECT_EQ(g_dirty_interp_active, active);
    }
}

// What the loop's steps saw of one run: every pc the entry hook was given, every physical pc
// the interception was asked about, and the outcome.
struct LoopRecord {
    std::vector<u32> entries;
    std::vector<u32> asked;
    std::vector<u32> ran;
    std::vector<u32> logged;
    u32 pc_slot;
    u32 ra;
    i32 depth;
    i32 mixed_depth;
    u64 fast_exits;
    u64 pc_zero;
    bool operator==(const LoopRecord&) const = default;
};
LoopRecord* s_record = nullptr;

// The loop's game-text tier may go on with the game text that follows itself; what the loop
// does for every dispatch still happens for each of them, in the same order, and every way
// out of game text ends where the loop alone would take it.
TEST_F(GameDispatch, GameTextBackToBackGetsTheLoopsStepsForEveryDispatch)
{
    const auto run = [this](int (*tier)(CPUState*, u32, u32)) {
        boot();
        install_kernel();
        s_ran.clear();
        psx_write_word(kChainChanged, 0x03E00008);  // jr ra (and the nop after it): interpreted
        LoopRecord rec{};
        s_record = &rec;
        const auto saved = g_machine_hooks;
        const PsxDispatchTiers saved_tiers = g_dispatch_tiers;
        g_dispatch_tiers.game_text_dispatch = tier;
        machine_hooks_set_fntrace_record([](CPUState* c, u32 pc) {
            s_record->entries.push_back(pc);
            psx_dispatch_entry_without_diagnostics(c, pc);
        });
        psx_bios_hle_hook_set([](CPUState*, u32 physical) {
            s_record->asked.push_back(physical);
            return physical == (kChainServed & 0x1FFFFFFF) ? 1 : 0;
        });
        const u64 exits = psx_interrupt_fast_maintenance();
        const u64 pc_zero = g_pczero_count;
        ctx->gpr[A0] = 0x77;
        ctx->gpr[RA] = 0x800C9000;
        ctx->gpr[SP] = 0x801FFF00;
        psx_dispatch_call(ctx, kChainCaller, 0x800C9000);
        machine_hooks_restore(saved);
        g_dispatch_tiers = saved_tiers;
        psx_bios_hle_hook_set(nullptr);
        rec.ran = s_ran;
        rec.logged = log_words();
        rec.pc_slot = ctx->pc;
        rec.ra = ctx->gpr[RA];
        rec.depth = g_psx_dispatch_depth;
        rec.mixed_depth = g_mixed_depth;
        rec.fast_exits = psx_interrupt_fast_maintenance() - exits;
        rec.pc_zero = g_pczero_count - pc_zero;
        s_record = nullptr;
        return rec;
    };
    const LoopRecord alone = run(game_text_dispatch);
    const LoopRecord chained = run(game_text_dispatch_run);

    const std::vector<u32> dispatched = {kChainCaller, kChainLeaf,           0x800D100C, kChainChanged,
                                         0x800D1014,   0x80000000 | kLogService, 0x800D101C, kChainServed,
                                         0x800D1024};
    EXPECT_EQ(chained.entries, dispatched);
    std::vector<u32> physical;
    for (u32 pc : dispatched)
        physical.push_back(pc & 0x1FFFFFFF);
    EXPECT_EQ(chained.asked, physical) << "the interception is asked at every dispatch";
    EXPECT_EQ(chained.ran, (std::vector<u32>{kChainCaller, kChainLeaf, 0x800D100C, 0x800D1014, 0x800D101C,
                                             0x800D1024}))
        << "the changed function and the served call did not run translated";
    EXPECT_EQ(chained.logged, (std::vector<u32>{0x77})) << "the kernel service ran from the BIOS table";
    EXPECT_EQ(chained.pc_slot, 0u) << "the call came back to its return pc";
    EXPECT_EQ(chained.depth, 0);
    EXPECT_TRUE(chained == alone) << "the same steps, effects and counts as the loop taking every dispatch";
}

// Back to back, with nothing set between two runs that calls out, the game-text tier keeps
// the first tier's flags set from one run to the next; whatever calls out between two runs
// (a game-start mark or an entry hook set by the run before, a function whose bytes
// changed) still sees them as the loop taking every dispatch leaves them there.
TEST_F(GameDispatch, GameTextBackToBackShowsItsFlagsBetweenRunsAsTheLoopLeavesThem)
{
    const auto run = [this](int (*tier)(CPUState*, u32, u32)) {
        const Saved saved = start_flags_chain(tier);
        machine_hooks_set_fntrace_record(nullptr);
        const i32 outer_active = g_dirty_interp_active;
        const u64 exits = psx_interrupt_fast_maintenance();
        call_flags_chain();  // in phase 2, the caller's own, which each run's flags must give back
        LoopRecord rec{};
        rec.ran = s_ran;
        rec.pc_slot = ctx->pc;
        rec.depth = g_psx_dispatch_depth;
        rec.mixed_depth = g_mixed_depth;
        rec.fast_exits = psx_interrupt_fast_maintenance() - exits;
        EXPECT_EQ(g_exec_phase, 2);
        EXPECT_EQ(g_dirty_interp_active, outer_active);
        machine_hooks_restore(saved.hooks);
        g_dispatch_tiers = saved.tiers;
        g_exec_phase = saved.phase;
        return std::pair{rec, s_flags_seen};
    };
    const auto [alone, alone_seen] = run(game_text_dispatch);
    const auto [chained, chained_seen] = run(game_text_dispatch_run);

    // Every run sees its own flags; the mark and the entry hook see the caller's.
    const i32 m = g_mixed_depth;
    const std::vector<FlagsSeen> expected = {
        {'r', kFlagsCaller, 1, 3, m + 1}, {'r', kFlagsLeaf, 1, 3, m + 1},   {'r', 0x800D200C, 1, 3, m + 1},
        {'r', kFlagsMarkOn, 1, 3, m + 1}, {'m', 0x800D2014, 0, 2, m},       {'r', 0x800D2014, 1, 3, m + 1},
        {'m', kFlagsLeaf, 0, 2, m},       {'r', kFlagsLeaf, 1, 3, m + 1},   {'m', 0x800D201C, 0, 2, m},
        {'r', 0x800D201C, 1, 3, m + 1},   {'m', kFlagsEntryOn, 0, 2, m},    {'r', kFlagsEntryOn, 1, 3, m + 1},
        {'e', 0x800D2024, 0, 2, m},       {'r', 0x800D2024, 1, 3, m + 1},   {'e', kFlagsLeaf, 0, 2, m},
        {'r', kFlagsLeaf, 1, 3, m + 1},   {'e', 0x800D202C, 0, 2, m},       {'r', 0x800D202C, 1, 3, m + 1},
        {'r', 0x800D2034, 1, 3, m + 1},   {'r', kFlagsLeaf, 1, 3, m + 1},   {'r', 0x800D203C, 1, 3, m + 1},
    };
    EXPECT_EQ(chained_seen, expected);
    EXPECT_EQ(chained.ran, std::vector<u32>{}) << "the changed function was interpreted, not run translated";
    EXPECT_EQ(chained.pc_slot, 0u) << "the call came back to its return pc";
    EXPECT_EQ(chained.depth, 0);
    EXPECT_TRUE(chained_seen == alone_seen) << "the flags every observer saw, as with the loop taking every dispatch";
    EXPECT_TRUE(chained == alone) << "the same effects and counts as the loop taking every dispatch";
}

// Back to back with the diagnostics' recorder as the entry hook: an interception the recorder
// installs is asked at that same dispatch, after the recorder, as the loop's entry steps ask
// it, and the call it serves does not run.
TEST_F(GameDispatch, GameTextBackToBackAsksAnInterceptionTheRecorderInstalled)
{
    static std::vector<u32> s_asked;
    const auto run = [this](int (*tier)(CPUState*, u32, u32)) {
        const Saved saved = start_flags_chain(tier);
        s_asked.clear();
        machine_hooks_set_fntrace_record([](CPUState* c, u32 pc) {
            see('e', pc);
            if (pc == kFlagsLeaf && g_psx_bios_hle_hook == nullptr)
                psx_bios_hle_hook_set([](CPUState*, u32 physical) {
                    see('i', physical);
                    return physical == (kFlagsLeaf & 0x1FFFFFFF) ? 1 : 0;
                });
            psx_dispatch_entry_without_diagnostics(c, pc);
        });
        call_flags_chain();
        LoopRecord rec{};
        rec.pc_slot = ctx->pc;
        rec.depth = g_psx_dispatch_depth;
        rec.mixed_depth = g_mixed_depth;
        machine_hooks_restore(saved.hooks);
        g_dispatch_tiers = saved.tiers;
        psx_bios_hle_hook_set(nullptr);
        g_exec_phase = saved.phase;
        return std::pair{rec, s_flags_seen};
    };
    const auto [alone, alone_seen] = run(game_text_dispatch);
    const auto [chained, chained_seen] = run(game_text_dispatch_run);

    const i32 m = g_mixed_depth;
    const std::vector<FlagsSeen> start = {
        {'e', kFlagsCaller, 0, 2, m},
        {'r', kFlagsCaller, 1, 3, m + 1},
        {'e', kFlagsLeaf, 0, 2, m},
        {'i', kFlagsLeaf & 0x1FFFFFFF, 0, 2, m},
        {'e', 0x800D200C, 0, 2, m},
        {'i', 0x800D200C & 0x1FFFFFFF, 0, 2, m},
        {'r', 0x800D200C, 1, 3, m + 1},
    };
    ASSERT_GE(chained_seen.size(), start.size());
    EXPECT_EQ(std::vector<FlagsSeen>(chained_seen.begin(), chained_seen.begin() + start.size()), start)
        << "the served leaf did not run; the caller went on at its return";
    EXPECT_EQ(chained.pc_slot, 0u) << "the call came back to its return pc";
    EXPECT_TRUE(chained_seen == alone_seen) << "every observer saw the same, as with the loop taking every dispatch";
    EXPECT_TRUE(chained == alone);
}

// Back to back, a rare condition of the dispatch path that turns on between two runs (here
// a lockstep window the recorder sets, whose frames are not the current one) sends every
// later entry the whole way, through the window's entry step, as the loop taking every
// dispatch has it.
TEST_F(GameDispatch, GameTextBackToBackGivesAWindowSetBetweenRunsEveryLaterEntry)
{
    struct Record {
        u64 skipped_disabled;
        std::vector<FlagsSeen> seen;
        u32 pc_slot;
        bool operator==(const Record&) const = default;
    };
    const auto run = [this](int (*tier)(CPUState*, u32, u32)) {
        const Saved saved = start_flags_chain(tier);
        ls_func_set_window(0, 0);
        machine_hooks_set_fntrace_record([](CPUState* c, u32 pc) {
            see('e', pc);
            if (pc == kFlagsLeaf && ls_func_counters().skipped_disabled == 0)
                ls_func_set_window(static_cast<u32>(s_frame_count) + 1000, static_cast<u32>(s_frame_count) + 2000);
            psx_dispatch_entry_without_diagnostics(c, pc);
        });
        call_flags_chain();
        Record rec{ls_func_counters().skipped_disabled, s_flags_seen, ctx->pc};
        ls_func_set_window(0, 0);
        machine_hooks_restore(saved.hooks);
        g_dispatch_tiers = saved.tiers;
        g_exec_phase = saved.phase;
        return rec;
    };
    const Record alone = run(game_text_dispatch);
    const Record chained = run(game_text_dispatch_run);

    // Every game entry from the leaf's first on: the leaf's four, the caller's seven resume
    // points and the two hook setters (the changed function is interpreted).
    EXPECT_EQ(alone.skipped_disabled, 13u) << "each entry after the window was set asked it";
    EXPECT_EQ(chained.skipped_disabled, alone.skipped_disabled);
    EXPECT_EQ(chained.pc_slot, 0u) << "the call came back to its return pc";
    EXPECT_TRUE(chained.seen == alone.seen) << "every observer saw the same, as with the loop taking every dispatch";
}

// Back to back through standing game text only, the periodic upkeep a check owes and an
// interrupt that is due at an entry come where and as the loop taking every dispatch has
// them: the upkeep falls on each check of the round in turn (the block ends' and the
// entries'), and the interrupt the raiser leaves pending is taken at the next entry.
TEST_F(GameDispatch, GameTextBackToBackOwesTheUpkeepAndTakesInterruptsAsTheLoopDoes)
{
    struct Record {
        std::vector<FlagsSeen> seen;
        std::vector<PollSeen> polls;
        u32 irq_count;
        u32 irq_epc;
        u32 pc_slot;
        i32 mixed_depth;
        u64 fast_exits;
        // The fast exits by kind: with no enabled line pending, and with one pending that the
        // status register masks.
        u64 fast_none_exits;
        u64 fast_sr_exits;
        bool operator==(const Record&) const = default;
    };
    // masked: the line enabled, but the status register masks hardware interrupts.
    const auto run = [this](int (*tier)(CPUState*, u32, u32), bool irq_enabled, bool masked, u32 upkeep_at) {
        const Saved saved = start_quiet_round(tier, true);
        const u64 exits = arm_quiet_round(irq_enabled, upkeep_at);
        if (masked)
            ctx->cop0[kCop0Sr] = kSrIec;
        const u64 none_exits = g_irq_check.fast_none_exits;
        const u64 sr_exits = g_irq_check.fast_sr_exits;
        g_exec_phase = 2;
        ctx->gpr[RA] = 0x800C9000;
        ctx->gpr[SP] = 0x801FFF00;
        psx_dispatch_call(ctx, kQuietCaller, 0x800C9000);
        Record rec{s_flags_seen,
                   s_polls_seen,
                   word(kIrqCount),
                   word(kIrqLastEpc),
                   ctx->pc,
                   g_mixed_depth,
                   psx_interrupt_fast_maintenance() - exits,
                   g_irq_check.fast_none_exits - none_exits,
                   g_irq_check.fast_sr_exits - sr_exits};
        end_quiet_round(saved);
        return rec;
    };
    for (u32 upkeep_at = 1; upkeep_at <= 16; ++upkeep_at) {
        const Record alone = run(game_text_dispatch, true, true, upkeep_at);
        const Record chained = run(game_text_dispatch_run, true, true, upkeep_at);
        EXPECT_TRUE(chained == alone) << "the line masked by the status register, upkeep at exit " << upkeep_at;
        EXPECT_EQ(chained.irq_count, 0u) << "masked: no interrupt taken";
        EXPECT_NE(chained.fast_sr_exits, 0u) << "the entries after the raiser leave with the line pending";
    }
    for (bool irq_enabled : {false, true}) {
        for (u32 upkeep_at = 1; upkeep_at <= 16; ++upkeep_at) {
            const Record alone = run(game_text_dispatch, irq_enabled, false, upkeep_at);
            const Record chained = run(game_text_dispatch_run, irq_enabled, false, upkeep_at);
            EXPECT_TRUE(chained == alone) << "interrupt enabled " << irq_enabled << ", upkeep at exit " << upkeep_at;
            EXPECT_EQ(chained.pc_slot, 0u) << "the call came back to its return pc";
            EXPECT_FALSE(chained.polls.empty() && upkeep_at < chained.fast_exits) << upkeep_at;
            EXPECT_NE(chained.fast_none_exits, 0u) << upkeep_at;
            if (irq_enabled) {
                EXPECT_EQ(chained.irq_count, alone.irq_count);
                EXPECT_EQ(chained.irq_epc, 0x800D3014u) << "taken at the entry after the raiser";
            }
        }
    }
}

// Back to back through standing game text, a software interrupt the raiser sets in Cause (no
// hardware line enabled) comes where and as the loop taking every dispatch has it: let
// through by the status register it is taken at the next entry, masked there it leaves each
// entry's check a fast exit, counted as one (and none goes the whole way).
TEST_F(GameDispatch, GameTextBackToBackTakesASoftwareInterruptAsTheLoopDoes)
{
    struct Record {
        std::vector<FlagsSeen> seen;
        u32 irq_count;
        u32 irq_epc;
        u32 pc_slot;
        u64 fast_exits;
        u64 full_entries;
        bool operator==(const Record&) const = default;
    };
    static u32 s_bit = 0;
    const auto run = [this](int (*tier)(CPUState*, u32, u32), u32 bit, bool enabled) {
        const Saved saved = start_quiet_round(tier, false);
        const u64 exits = arm_quiet_round(false, 1000);
        const u64 entries = psx_irq_full_check_entries();
        ctx->cop0[kCop0Sr] = kSrIec | kSrIm2 | (enabled ? bit : 0);
        ctx->cop0[kCop0Cause] &= ~kCauseSoftwareIrqs;
        s_bit = bit;
        s_at_raiser = [] { testbios::ctx->cop0[kCop0Cause] |= s_bit; };
        // (The handler acknowledges the hardware lines only: the software bit is cleared as
        // the guest's handler would clear it.)
        g_on_interrupt = [](CPUState* c) {
            see('i', c->pc);
            c->cop0[kCop0Cause] &= ~kCauseSoftwareIrqs;
        };
        g_exec_phase = 2;
        ctx->gpr[RA] = 0x800C9000;
        ctx->gpr[SP] = 0x801FFF00;
        psx_dispatch_call(ctx, kQuietCaller, 0x800C9000);
        Record rec{s_flags_seen,
                   word(kIrqCount),
                   word(kIrqLastEpc),
                   ctx->pc,
                   psx_interrupt_fast_maintenance() - exits,
                   psx_irq_full_check_entries() - entries};
        s_at_raiser = nullptr;
        ctx->cop0[kCop0Cause] &= ~kCauseSoftwareIrqs;
        end_quiet_round(saved);
        return rec;
    };
    for (u32 bit : {0x100u, 0x200u}) {
        for (bool enabled : {false, true}) {
            const Record alone = run(game_text_dispatch, bit, enabled);
            const Record chained = run(game_text_dispatch_run, bit, enabled);
            EXPECT_TRUE(chained == alone) << "bit " << bit << ", let through " << enabled;
            EXPECT_EQ(chained.pc_slot, 0u) << "the call came back to its return pc";
            EXPECT_EQ(chained.irq_count, enabled ? 1u : 0u) << bit;
            if (enabled)
                EXPECT_EQ(chained.irq_epc, 0x800D3014u) << "taken at the entry after the raiser";
            else
                EXPECT_EQ(chained.full_entries, 0u) << bit;
        }
    }
}

// Back to back through standing game text while a guest handler runs (the check at every
// entry then goes the whole way, or, with the handler's interrupts disabled, only counts its
// entry where it is made): the next run starts at once, its entry's check made as the loop's
// entry makes it, and every observer, the interrupts, the checks and their counts (the
// checks settled where they are made among them) come out as the loop taking every dispatch
// leaves them, and as the chain leaves them sending each next pc the whole way while a
// handler runs (the switch off). With the settled checks off, every check of the disabled
// handler goes the whole way, and the same holds.
TEST_F(GameDispatch, GameTextBackToBackInAHandlerMakesEachEntrysCheckAsTheLoopDoes)
{
    struct Record {
        std::vector<FlagsSeen> seen;
        std::vector<PollSeen> polls;
        u32 irq_count;
        u32 irq_epc;
        u32 pc_slot;
        i32 mixed_depth;
        u64 fast_exits;
        u64 full_checks;
        u64 settled;
        u32 in_exception;
        bool operator==(const Record&) const = default;
    };
    // How the handler runs: interrupts enabled in it, or disabled with its checks settled
    // where they are made or sent the whole way.
    enum class Handler { kEnabled, kDisabledSettled, kDisabledWhole };
    const auto run = [this](int (*tier)(CPUState*, u32, u32), bool on, Handler handler, bool irq_enabled,
                            u32 upkeep_at, u64* at_once) {
        const Saved saved = start_quiet_round(tier, true);
        game_text_dispatch_set_at_once_in_handler(on ? 1 : 0);
        const u64 exits = arm_quiet_round(irq_enabled, upkeep_at);
        if (handler != Handler::kEnabled)
            ctx->cop0[kCop0Sr] = kSrIm2;
        g_irq_handler_checks_settled_enabled = handler == Handler::kDisabledWhole ? 0 : 1;
        const u64 full = psx_irq_full_check_entries();
        const u64 settled = g_irq_handler_checks_settled;
        const u64 before = g_dispatch_at_once_in_handler;
        // The chain as a handler's callee: the handler's flag set around the call.
        const u32 saved_in_exception = g_irq_check.in_exception;
        g_irq_check.in_exception = 1;
        g_exec_phase = 2;
        ctx->gpr[RA] = 0x800C9000;
        ctx->gpr[SP] = 0x801FFF00;
        psx_dispatch_call(ctx, kQuietCaller, 0x800C9000);
        const u32 in_exception = g_irq_check.in_exception;
        g_irq_check.in_exception = saved_in_exception;
        *at_once = g_dispatch_at_once_in_handler - before;
        Record rec{s_flags_seen,
                   s_polls_seen,
                   word(kIrqCount),
                   word(kIrqLastEpc),
                   ctx->pc,
                   g_mixed_depth,
                   psx_interrupt_fast_maintenance() - exits,
                   psx_irq_full_check_entries() - full,
                   g_irq_handler_checks_settled - settled,
                   in_exception};
        game_text_dispatch_set_at_once_in_handler(1);
        g_irq_handler_checks_settled_enabled = 1;
        end_quiet_round(saved);
        return rec;
    };
    for (Handler handler : {Handler::kEnabled, Handler::kDisabledSettled, Handler::kDisabledWhole}) {
        for (bool irq_enabled : {false, true}) {
            for (u32 upkeep_at : {1u, 2u, 5u, 9u}) {
                const auto where = ::testing::Message() << "handler " << static_cast<int>(handler)
                                                        << ", interrupt enabled " << irq_enabled << ", upkeep at exit "
                                                        << upkeep_at;
                u64 at_once_alone = 0, at_once_off = 0, at_once_on = 0;
                const Record alone = run(game_text_dispatch, true, handler, irq_enabled, upkeep_at, &at_once_alone);
                const Record off = run(game_text_dispatch_run, false, handler, irq_enabled, upkeep_at, &at_once_off);
                const Record on = run(game_text_dispatch_run, true, handler, irq_enabled, upkeep_at, &at_once_on);
                EXPECT_TRUE(on == alone) << where;
                EXPECT_TRUE(on == off) << where;
                EXPECT_EQ(at_once_alone, 0u) << where;
                EXPECT_EQ(at_once_off, 0u) << where;
                // Every next pc of the chain but the return to its host caller: the leaf, the
                // raiser, the leaf again and the caller's three resume points.
                EXPECT_EQ(at_once_on, 6u) << where;
                EXPECT_EQ(on.pc_slot, 0u) << where << ": the call came back to its return pc";
                EXPECT_EQ(on.in_exception, 1u) << where << ": still in the handler";
                // The routines' own block ends check at their successors; the raiser has none, so
                // the entry after it makes its check.
                EXPECT_GE(on.full_checks, 1u) << where;
                if (handler == Handler::kDisabledSettled) {
                    // The entries' checks among them: the seven runs' and the routines' block ends.
                    EXPECT_GE(on.settled, 7u) << where;
                    EXPECT_EQ(on.full_checks, on.settled) << where << ": every check settled where it was made";
                } else {
                    EXPECT_EQ(on.settled, 0u) << where;
                }
                if (handler != Handler::kEnabled) {
                    EXPECT_EQ(on.irq_count, alone.irq_count) << where << ": nothing delivered with interrupts disabled";
                }
            }
        }
    }
}

// Back to back through standing game text with a BIOS call interception installed: where it
// does nothing (its quiet answer says so, or, for the core's own, anywhere in the text but the
// intro's entry) the next run starts at once as with none installed; wherever it may act it
// is asked, and the call it serves does not run. Every observer, the interrupt taken, the
// upkeep, the records the core's interception keeps and the registers come out as the loop
// taking every dispatch leaves them, and as the chain leaves them asking the interception at
// every dispatch (the switch off).
namespace {
std::vector<u32> s_asked;  // physical pcs the test's own interceptions acted at
int serve_raiser(CPUState*, u32 physical)
{
    if (physical != (kQuietRaiser & 0x1FFFFFFF))
        return 0;
    s_asked.push_back(physical);
    return 1;
}
int quiet_but_at_raiser(u32 physical)
{
    return physical != (kQuietRaiser & 0x1FFFFFFF) ? 1 : 0;
}
int ask_everywhere(CPUState*, u32 physical)
{
    s_asked.push_back(physical);
    return 0;
}
} // namespace

TEST_F(GameDispatch, GameTextBackToBackGoesOnPastAnInterceptionOnlyWhereItDoesNothing)
{
    enum class Interception { kCore, kCoreEntryAtLeaf, kQuietButAtRaiser, kQuietAnswerOfAnother };
    struct Case {
        const char* name;
        Interception kind;
        bool passes;  // the switch on, some next pc goes on at once past it
    };
    const Case cases[] = {
        {"the core's, the intro's entry outside the text", Interception::kCore, true},
        {"the core's, the intro's entry at the leaf", Interception::kCoreEntryAtLeaf, true},
        {"one quiet but at the raiser, which it serves", Interception::kQuietButAtRaiser, true},
        {"one with the quiet answer of another hook", Interception::kQuietAnswerOfAnother, false},
    };
    struct Record {
        std::vector<FlagsSeen> seen;
        std::vector<u32> asked;
        u64 hle_records;
        u32 irq_count;
        u32 irq_epc;
        u32 pc_slot;
        u32 v0;
        i32 mixed_depth;
        u64 fast_exits;
        bool operator==(const Record&) const = default;
    };
    const PsxBiosImage saved_image = psx_bios_image;
    const PsxBiosHleQuietAt saved_quiet = g_psx_bios_hle_quiet;
    const auto run = [this](int (*tier)(CPUState*, u32, u32), Interception kind, bool on, bool irq_enabled,
                            u32 upkeep_at, u64* passed) {
        const Saved saved = start_quiet_round(tier, false);
        s_asked.clear();
        switch (kind) {
        case Interception::kCore:
        case Interception::kCoreEntryAtLeaf:
            psx_bios_image.shell_entry_phys = kind == Interception::kCore ? 0x30000 : kQuietLeaf & 0x1FFFFFFF;
            psx_bios_hle_configure(0, 1);
            EXPECT_EQ(g_psx_bios_hle_hook, &bios_hle_dispatch);
            break;
        case Interception::kQuietButAtRaiser:
            psx_bios_hle_hook_set(serve_raiser);
            psx_bios_hle_quiet_set({serve_raiser, quiet_but_at_raiser, nullptr});
            break;
        case Interception::kQuietAnswerOfAnother:
            psx_bios_hle_hook_set(ask_everywhere);
            psx_bios_hle_quiet_set({serve_raiser, [](u32) { return 1; }, nullptr});
            break;
        }
        game_text_dispatch_set_quiet_interception(on ? 1 : 0);
        const u64 exits = arm_quiet_round(irq_enabled, upkeep_at);
        psx_hle_set_recording(true);  // the interception's records compared
        const u64 records = psx_hle_ring_seq();
        const u64 passed_before = g_dispatch_quiet_interception_passed;
        g_exec_phase = 2;
        ctx->gpr[V0] = 0x1234;
        // A new argument each run: a record of the core's interception is then a new one, not
        // the repeat of an earlier run's.
        static u32 s_runs = 0;
        ctx->gpr[A0] = ++s_runs;
        ctx->gpr[RA] = 0x800C9000;
        ctx->gpr[SP] = 0x801FFF00;
        psx_dispatch_call(ctx, kQuietCaller, 0x800C9000);
        *passed = g_dispatch_quiet_interception_passed - passed_before;
        Record rec{s_flags_seen,
                   s_asked,
                   psx_hle_ring_seq() - records,
                   word(kIrqCount),
                   word(kIrqLastEpc),
                   ctx->pc,
                   ctx->gpr[V0],
                   g_mixed_depth,
                   psx_interrupt_fast_maintenance() - exits};
        game_text_dispatch_set_quiet_interception(1);
        psx_hle_set_recording(false);
        psx_bios_hle_configure(0, 0);
        end_quiet_round(saved);
        return rec;
    };
    for (const Case& c : cases) {
        for (bool irq_enabled : {false, true}) {
            for (u32 upkeep_at : {1u, 3u, 6u, 9u}) {
                const auto where = ::testing::Message() << c.name << ", interrupt enabled " << irq_enabled
                                                        << ", upkeep at exit " << upkeep_at;
                u64 passed_alone = 0, passed_off = 0, passed_on = 0;
                const Record alone = run(game_text_dispatch, c.kind, true, irq_enabled, upkeep_at, &passed_alone);
                const Record off = run(game_text_dispatch_run, c.kind, false, irq_enabled, upkeep_at, &passed_off);
                const u64 read_once_before = g_dispatch_at_once_entry_read_once;
                const Record on = run(game_text_dispatch_run, c.kind, true, irq_enabled, upkeep_at, &passed_on);
                const u64 read_once = g_dispatch_at_once_entry_read_once - read_once_before;
                const u32 entry = psx_bios_image.shell_entry_phys;
                const bool entry_outside =
                    entry < kGameTextPhysStart || entry > kGameTextPhysStart + kGameTextLastOffset;
                // The intro's entry compared at every next pc instead of read once a stretch.
                g_dispatch_at_once_entry_read_once_enabled = 0;
                u64 passed_each = 0;
                const u64 each_before = g_dispatch_at_once_entry_read_once;
                const Record each = run(game_text_dispatch_run, c.kind, true, irq_enabled, upkeep_at, &passed_each);
                const u64 read_each = g_dispatch_at_once_entry_read_once - each_before;
                g_dispatch_at_once_entry_read_once_enabled = 1;
                EXPECT_TRUE(on == alone) << where;
                EXPECT_TRUE(on == off) << where;
                EXPECT_TRUE(each == on) << where << ": the intro's entry compared at every next pc";
                EXPECT_EQ(passed_each, passed_on) << where;
                EXPECT_EQ(read_each, 0u) << where << ": off, no stretch reads the entry once";
                EXPECT_EQ(read_once != 0, entry_outside) << where << ": read once where it lies outside the text";
                EXPECT_EQ(passed_alone, 0u) << where;
                EXPECT_EQ(passed_off, 0u) << where << ": off, every next pc asks the interception";
                EXPECT_EQ(passed_on != 0, c.passes) << where;
                EXPECT_EQ(on.pc_slot, 0u) << where << ": the call came back to its return pc";
                if (irq_enabled && c.kind != Interception::kQuietButAtRaiser) {
                    EXPECT_EQ(on.irq_epc, 0x800D3014u) << where << ": taken at the entry after the raiser";
                }
                switch (c.kind) {
                case Interception::kCore:
                    EXPECT_EQ(on.hle_records, 0u) << where;
                    EXPECT_EQ(on.v0, 0x1234u) << where;
                    break;
                case Interception::kCoreEntryAtLeaf:
                    EXPECT_EQ(on.hle_records, 1u) << where << ": the first call of the leaf was answered";
                    EXPECT_EQ(on.v0, 0u) << where;
                    EXPECT_EQ(
                        std::count(on.seen.begin(), on.seen.end(), FlagsSeen{'r', kQuietLeaf, 1, 3, g_mixed_depth + 1}),
                        1)
                        << where << ": the leaf ran once, its first call answered";
                    break;
                case Interception::kQuietButAtRaiser:
                    EXPECT_EQ(on.asked, (std::vector<u32>{kQuietRaiser & 0x1FFFFFFF})) << where;
                    EXPECT_EQ(on.irq_count, alone.irq_count) << where;
                    break;
                case Interception::kQuietAnswerOfAnother:
                    // The chain's seven dispatches, and the handler's with the interrupt taken.
                    EXPECT_EQ(on.asked.size(), irq_enabled ? 8u : 7u) << where << ": asked at every dispatch";
                    break;
                }
            }
        }
    }
    psx_bios_image = saved_image;
    psx_bios_hle_quiet_set(saved_quiet);
}

// A hook filled or a switch turned in the middle of a round back to back through standing game
// text, through its setter, as a run may do it: the next pc sees it (the stretch tests the one
// word that sums them up instead of each), so that the recorder, the mod runtime's check and an
// interception that is not the core's are called at every later dispatch as the loop taking
// every dispatch calls them, and nothing goes on at once past what a switch turned off.
namespace {
u64 s_counted_at_change = 0;
const u64* s_counted = nullptr;
u32 s_word_at_change = 0;
void see_mod(u32 pc)
{
    see('d', pc);
}
} // namespace

TEST_F(GameDispatch, GameTextBackToBackSeesAHookOrSwitchChangedByARun)
{
    struct Case {
        const char* name;
        void (*change)();        // made by the raiser
        u32 bits;                // the dispatch watch's bits that say so
        const u64* counted;      // what the stretch counts going on at once that must stop (null: none)
        bool core_interception;  // the core's interception installed from the start
        bool in_handler;         // the round runs as a handler's callee
        bool by_loop = false;    // what is counted, the loop counts it (taking every dispatch)
    };
    const Case cases[] = {
        {"the recorder filled", [] { machine_hooks_set_fntrace_record(see_entry); }, kDispatchWatchEntryHook, nullptr,
         false, false},
        {"the mod runtime's check filled", [] { machine_hooks_set_mod_on_dispatch(see_mod); }, kDispatchWatchEntryHook,
         nullptr, false, false},
        {"an interception whose quiet answer is not the core's",
         [] {
             psx_bios_hle_quiet_set({serve_raiser, [](u32) { return 1; }, nullptr});
             psx_bios_hle_hook_set(ask_everywhere);
         },
         kDispatchWatchInterceptionNotCore | kDispatchWatchLoopAsksHook, nullptr, false, false},
        {"going on past a quiet interception turned off", [] { game_text_dispatch_set_quiet_interception(0); },
         kDispatchWatchAtOnceSwitchOff, &g_dispatch_quiet_interception_passed, true, false},
        {"going on in a handler turned off", [] { game_text_dispatch_set_at_once_in_handler(0); },
         kDispatchWatchAtOnceSwitchOff, &g_dispatch_at_once_in_handler, false, true},
        {"the loop's going past a quiet interception turned off", [] { bios_hle_set_loop_passes_quiet_hook(0); },
         kDispatchWatchLoopAsksHook, &g_dispatch_loop_passed_quiet_hook, true, false, true},
        {"the idle skipper turned on", [] { psx_set_idle_skip_enabled(1); }, kDispatchWatchIdleSkip,
         &g_dispatch_quiet_interception_passed, true, false},
        {"a native library's cycles left pending",
         [] {
             psx_set_overlay_flush_pending_cycles([] {});
             psx_plain_access_watch_keep(kPlainWatchOverlayFlush, true);
         },
         kDispatchWatchNativeCycles, &g_dispatch_quiet_interception_passed, true, false},
    };
    struct Record {
        std::vector<FlagsSeen> seen;
        std::vector<u32> asked;
        u32 pc_slot;
        i32 mixed_depth;
        u64 fast_exits;
        bool operator==(const Record&) const = default;
    };
    const PsxBiosImage saved_image = psx_bios_image;
    const PsxBiosHleQuietAt saved_quiet = g_psx_bios_hle_quiet;
    // One round through `tier`, the case's change made by the raiser or not; what the stretch
    // counted after the raiser and the word there are given back.
    const auto run = [this, &saved_quiet](int (*tier)(CPUState*, u32, u32), const Case& c, bool change,
                                          u64* counted_after, u32* word_there) {
        const Saved saved = start_quiet_round(tier, false);
        s_asked.clear();
        if (c.core_interception) {
            psx_bios_image.shell_entry_phys = 0x30000;
            psx_bios_hle_configure(0, 1);
        }
        static const Case* s_case = nullptr;
        static bool s_change = false;
        s_case = &c;
        s_change = change;
        s_counted = c.counted;
        s_at_raiser = [] {
            if (s_change)
                s_case->change();
            s_word_at_change = psx_dispatch_watched();
            s_counted_at_change = s_counted != nullptr ? *s_counted : 0;
        };
        const u64 exits = arm_quiet_round(false, 1000);
        const u32 saved_in_exception = g_irq_check.in_exception;
        if (c.in_handler)
            g_irq_check.in_exception = 1;
        g_exec_phase = 2;
        ctx->gpr[RA] = 0x800C9000;
        ctx->gpr[SP] = 0x801FFF00;
        psx_dispatch_call(ctx, kQuietCaller, 0x800C9000);
        g_irq_check.in_exception = saved_in_exception;
        *counted_after = c.counted != nullptr ? *c.counted - s_counted_at_change : 0;
        *word_there = s_word_at_change;
        Record rec{s_flags_seen, s_asked, ctx->pc, g_mixed_depth, psx_interrupt_fast_maintenance() - exits};
        s_at_raiser = nullptr;
        game_text_dispatch_set_quiet_interception(1);
        game_text_dispatch_set_at_once_in_handler(1);
        bios_hle_set_loop_passes_quiet_hook(1);
        psx_set_idle_skip_enabled(0);
        psx_set_overlay_flush_pending_cycles(nullptr);
        psx_plain_access_watch_keep(kPlainWatchOverlayFlush, false);
        psx_bios_hle_configure(0, 0);
        psx_bios_hle_hook_set(nullptr);
        psx_bios_hle_quiet_set(saved_quiet);
        end_quiet_round(saved);
        return rec;
    };
    constexpr u32 kWord = kDispatchWatchAtOnceOnly | kDispatchWatchLoopAsksHook;
    const u32 word_before = psx_dispatch_watched() & kWord;
    for (const Case& c : cases) {
        u64 after_alone = 0, after_kept = 0, after_changed = 0;
        u32 word_alone = 0, word_kept = 0, word_changed = 0;
        const Record alone = run(game_text_dispatch, c, true, &after_alone, &word_alone);
        const Record kept = run(game_text_dispatch_run, c, false, &after_kept, &word_kept);
        const Record changed = run(game_text_dispatch_run, c, true, &after_changed, &word_changed);
        EXPECT_TRUE(changed == alone) << c.name;
        EXPECT_EQ(changed.pc_slot, 0u) << c.name << ": the call came back to its return pc";
        EXPECT_EQ(word_changed & c.bits, c.bits) << c.name << ": the word says so";
        EXPECT_EQ(word_kept & c.bits, 0u) << c.name << ": the word is clear without it";
        EXPECT_EQ(psx_dispatch_watched() & kWord, word_before) << c.name << ": as it was, put back";
        if (c.counted != nullptr) {
            // The raiser's return, the leaf and the caller's last resume point go on at once
            // (or past the interception) while nothing changed, and none of them once the
            // switch is off.
            u64 counted_kept = after_kept, counted_changed = after_changed;
            if (c.by_loop) {
                run(game_text_dispatch, c, false, &counted_kept, &word_kept);
                counted_changed = after_alone;
            }
            EXPECT_GE(counted_kept, 2u) << c.name;
            EXPECT_EQ(counted_changed, 0u) << c.name;
        } else {
            EXPECT_NE(changed.seen.size() + changed.asked.size(), kept.seen.size() + kept.asked.size())
                << c.name << ": the change is seen at the later dispatches";
        }
    }
    psx_bios_image = saved_image;
}

// Back to back through standing game text with the dispatch nested as deep as the recursion
// limit lets it: no next pc goes on at once there (each is dispatched as the loop dispatches
// it, its guard's test among the steps), and below the limit every next pc but the return
// does; the runs, the interrupt taken and the registers come out as the loop leaves them
// either way, and nothing halts at the limit itself.
TEST_F(GameDispatch, GameTextBackToBackGoesOnAtOnceOnlyBelowTheRecursionLimit)
{
    struct Record {
        std::vector<FlagsSeen> seen;
        u32 irq_count;
        u32 pc_slot;
        i32 mixed_depth;
        u64 fast_exits;
        bool operator==(const Record&) const = default;
    };
    const PsxBiosImage saved_image = psx_bios_image;
    const i32 saved_limit = ram_dispatch_detail::g_recursion_limit;
    // One round through `tier` with the limit at `limit`: the call's own loop is the only
    // level, so at a limit of 1 the stretch runs at it. What went on at once is given back.
    const auto run = [this](int (*tier)(CPUState*, u32, u32), i32 limit, bool irq_enabled, u64* passed) {
        const Saved saved = start_quiet_round(tier, false);
        // The core's interception, quiet in the whole text: its count says what went on at once.
        psx_bios_image.shell_entry_phys = 0x30000;
        psx_bios_hle_configure(0, 1);
        const u64 exits = arm_quiet_round(irq_enabled, 1000);
        const u64 passed_before = g_dispatch_quiet_interception_passed;
        ram_dispatch_detail::g_recursion_limit = limit;
        g_exec_phase = 2;
        ctx->gpr[RA] = 0x800C9000;
        ctx->gpr[SP] = 0x801FFF00;
        psx_dispatch_call(ctx, kQuietCaller, 0x800C9000);
        *passed = g_dispatch_quiet_interception_passed - passed_before;
        Record rec{s_flags_seen, word(kIrqCount), ctx->pc, g_mixed_depth, psx_interrupt_fast_maintenance() - exits};
        psx_bios_hle_configure(0, 0);
        end_quiet_round(saved);
        return rec;
    };
    for (bool irq_enabled : {false, true}) {
        const auto where = ::testing::Message() << "interrupt enabled " << irq_enabled;
        u64 passed_loop = 0, passed_at = 0, passed_below = 0;
        const Record loop = run(game_text_dispatch, 1, irq_enabled, &passed_loop);
        const Record at = run(game_text_dispatch_run, 1, irq_enabled, &passed_at);
        const Record below = run(game_text_dispatch_run, 2, irq_enabled, &passed_below);
        EXPECT_TRUE(at == loop) << where;
        EXPECT_TRUE(below == loop) << where;
        EXPECT_EQ(passed_loop, 0u) << where;
        EXPECT_EQ(passed_at, 0u) << where << ": at the limit, every next pc is dispatched in full";
        // The leaf, the raiser, the leaf again and the caller's three resume points.
        EXPECT_EQ(passed_below, 6u) << where;
        EXPECT_EQ(at.pc_slot, 0u) << where << ": the call came back to its return pc";
    }
    ram_dispatch_detail::g_recursion_limit = saved_limit;
    psx_bios_image = saved_image;
}

// Back to back with the execution probes' call/return watch armed over an interpreted
// function between two runs of standing game text: the call it makes through a register (to
// the leaf, which runs translated inside it) is recorded as with the loop taking every
// dispatch, with the same counts at both ends.
TEST_F(GameDispatch, GameTextBackToBackLeavesTheProbesCallWatchItsCalls)
{
    struct Record {
        std::vector<u32> ran;
        std::vector<CallretEntry> calls;
        u32 pc_slot;
        u64 text_runs;
    };
    const auto run = [this](int (*tier)(CPUState*, u32, u32)) {
        boot();
        install_kernel();
        s_ran.clear();
        for (u32 i = 0; i < std::size(kProbeInterpretedWords); ++i)
            psx_write_word(kProbeInterpreted + 4 * i, kProbeInterpretedWords[i]);
        const auto saved = g_machine_hooks;
        const PsxDispatchTiers saved_tiers = g_dispatch_tiers;
        g_dispatch_tiers.game_text_dispatch = tier;
        machine_hooks_set_fntrace_record(nullptr);
        machine_hooks_set_mod_on_dispatch(nullptr);
        machine_hooks_set_game_start_mark(machine_hooks_none().fntrace_maybe_mark_game_started);
        for (u32 pc : {kProbeCaller, 0x800D400Cu, 0x800D4014u, 0x800D401Cu, kChainLeaf})
            EXPECT_NE(psx_game_entry_unchanged(pc), nullptr) << std::hex << pc;
        g_callret_lo = kProbeInterpreted;
        g_callret_hi = kProbeInterpreted + 0x100;
        const u64 first = g_callret_ring.sequence();
        const u64 runs = g_dispatch_text_runs;
        ctx->gpr[RA] = 0x800C9000;
        ctx->gpr[SP] = 0x801FFF00;
        psx_dispatch_call(ctx, kProbeCaller, 0x800C9000);
        Record rec{s_ran, {}, ctx->pc, g_dispatch_text_runs - runs};
        for (u64 n = first; n < g_callret_ring.sequence(); ++n)
            if (const CallretEntry* e = g_callret_ring.at(n))
                rec.calls.push_back(*e);
        g_callret_lo = g_callret_hi = 0;
        machine_hooks_restore(saved);
        g_dispatch_tiers = saved_tiers;
        return rec;
    };
    const Record alone = run(game_text_dispatch);
    const Record chained = run(game_text_dispatch_run);
    EXPECT_EQ(chained.ran, (std::vector<u32>{kChainLeaf, kChainLeaf, kChainLeaf}))
        << "the leaf ran translated three times, the changed function interpreted";
    EXPECT_EQ(chained.ran, alone.ran);
    EXPECT_EQ(chained.pc_slot, 0u) << "the call came back to its return pc";
    EXPECT_EQ(chained.text_runs, alone.text_runs);
    ASSERT_EQ(chained.calls.size(), 1u) << "the interpreted call through a register was recorded";
    ASSERT_EQ(alone.calls.size(), 1u);
    const CallretEntry& c = chained.calls[0];
    EXPECT_EQ(c.pc, kProbeInterpreted + 16);
    EXPECT_EQ(c.target, kChainLeaf);
    EXPECT_NE(c.outcome, 0u) << "the call's end was recorded";
    const auto fields = [](const CallretEntry& e) {
        // (The counts at the call are the machine's totals, which the earlier runs moved.)
        return std::vector<u64>{e.cycle,  e.frame, e.pc,   e.target,     e.sp,
                                e.ra,     e.outcome, e.end_pc, e.end_ra, e.end_sp,
                                e.end_r2, e.bail,  e.static_dispatches_delta, e.interp_runs_delta,
                                e.in_handler, e.current_function};
    };
    EXPECT_EQ(fields(c), fields(alone.calls[0])) << "the same record, both ends";
}

// Game text that never returns (two routines jumping to each other for as long as the test
// lets them) goes from one to the next without growing the host stack, back to back as with
// the loop taking every dispatch: every run starts in the same host frame.
TEST_F(GameDispatch, GameTextBackToBackDoesNotGrowTheHostStack)
{
    static constexpr u32 kHopA = 0x800D5000;
    static constexpr u32 kHopB = 0x800D5100;
    static constexpr u32 kHops = 20000;
    static std::vector<uintptr_t> s_frames;
    static u32 s_hops = 0;
    PsxRoutineRegistration a(psx_game_routines, PsxRoutineDecl{"hop_a", kHopA, kHopA, 8, nullptr, 0, [](CPUState* c) {
                                                                   s_frames.push_back(reinterpret_cast<uintptr_t>(
                                                                       __builtin_frame_address(0)));
                                                                   c->pc = kHopB;
                                                               }});
    PsxRoutineRegistration b(psx_game_routines, PsxRoutineDecl{"hop_b", kHopB, kHopB, 8, nullptr, 0, [](CPUState* c) {
                                                                   c->pc = ++s_hops < kHops ? kHopA : c->gpr[RA];
                                                               }});
    const auto run = [this](int (*tier)(CPUState*, u32, u32)) {
        boot();
        s_frames.clear();
        s_hops = 0;
        const u64 runs = g_dispatch_text_runs;
        call_without_hooks(tier, kHopA);
        EXPECT_EQ(g_dispatch_text_runs - runs, 2u * kHops);
        return s_frames;
    };
    for (auto tier : {game_text_dispatch, game_text_dispatch_run}) {
        const std::vector<uintptr_t> frames = run(tier);
        ASSERT_EQ(frames.size(), kHops);
        // The first runs start elsewhere (before the entries are known pristine, from the
        // loop's own frame); from then on every run starts from the same frame.
        EXPECT_EQ(std::count(frames.begin() + 2, frames.end(), frames[2]), static_cast<long>(kHops - 2))
            << "every run in the same host frame";
    }
}

// A run that leaves the pc slot 0 ends the stretch, and the pc-zero record names that run,
// as the loop taking every dispatch names it, however many runs went on at once before it
// (an odd count and an even one: the stretch takes its runs two by two).
namespace {
constexpr u32 kZeroHops[] = {0x800D5400, 0x800D5500, 0x800D5600, 0x800D5700, 0x800D5800};
u32 s_zero_hop_last = 0;  // the hop that leaves the slot 0
template <u32 k>
void zero_hop(CPUState* c)
{
    s_ran.push_back(kZeroHops[k]);
    if constexpr (k + 1 < std::size(kZeroHops))
        c->pc = k == s_zero_hop_last ? 0 : kZeroHops[k + 1];
    else
        c->pc = 0;
}
} // namespace

TEST_F(GameDispatch, GameTextBackToBackGivesThePcZeroRecordTheRunThatLeftIt)
{
    static constexpr u32 kHopCount = std::size(kZeroHops);
    const PsxTranslatedFn functions[kHopCount] = {zero_hop<0>, zero_hop<1>, zero_hop<2>, zero_hop<3>, zero_hop<4>};
    std::optional<PsxRoutineRegistration> hops[kHopCount];
    for (u32 k = 0; k < kHopCount; ++k)
        hops[k].emplace(psx_game_routines,
                        PsxRoutineDecl{"zero_hop", kZeroHops[k], kZeroHops[k], 8, nullptr, 0, functions[k]});
    struct Record {
        std::vector<u32> ran;
        u64 pc_zero;
        u32 pc_zero_at;
        bool operator==(const Record&) const = default;
    };
    const auto run = [this](int (*tier)(CPUState*, u32, u32), u32 last) {
        boot();
        for (u32 pc : kZeroHops)
            EXPECT_NE(psx_game_entry_unchanged(pc), nullptr) << std::hex << pc;
        s_ran.clear();
        s_zero_hop_last = last;
        g_pczero_latched = 0;
        g_pczero_addr = 0;
        const u64 pc_zero = g_pczero_count;
        call_without_hooks(tier, kZeroHops[0]);
        return Record{s_ran, g_pczero_count - pc_zero, g_pczero_addr};
    };
    for (u32 last = 0; last < kHopCount; ++last) {
        const Record alone = run(game_text_dispatch, last);
        const Record chained = run(game_text_dispatch_run, last);
        EXPECT_EQ(chained.ran, std::vector<u32>(kZeroHops, kZeroHops + last + 1)) << last;
        EXPECT_EQ(chained.pc_zero, 1u) << last;
        EXPECT_EQ(chained.pc_zero_at, kZeroHops[last]) << "the run that left the slot 0, after " << last;
        EXPECT_TRUE(chained == alone) << last;
    }
}

// A routine registered or removed while the stretch runs (here by the run before the next
// pc, which swaps that pc's routine for another) sends the stretch to the table as it stands
// now: the next pc runs its new routine, never the one the cache knew it by. Once the stretch
// has found both tables current again its routines' mark is clear.
TEST_F(GameDispatch, GameTextBackToBackRunsTheRoutineRegisteredDuringTheRunBefore)
{
    static constexpr u32 kSwapper = 0x800D5200;
    static constexpr u32 kSwapped = 0x800D5300;
    static constexpr u32 kRounds = 3;
    static std::optional<PsxRoutineRegistration> s_swapped;
    static u32 s_round = 0;
    static bool s_swap = false;
    static void (*const s_old)(CPUState*) = [](CPUState* c) {
        s_ran.push_back(1);
        c->pc = ++s_round < kRounds ? kSwapper : c->gpr[RA];
    };
    static void (*const s_new)(CPUState*) = [](CPUState* c) {
        s_ran.push_back(2);
        c->pc = ++s_round < kRounds ? kSwapper : c->gpr[RA];
    };
    const auto swap_to = [](void (*fn)(CPUState*)) {
        s_swapped.reset();
        s_swapped.emplace(psx_game_routines, PsxRoutineDecl{"swapped", kSwapped, kSwapped, 8, nullptr, 0, fn});
    };
    swap_to(s_old);
    PsxRoutineRegistration swapper(
        psx_game_routines, PsxRoutineDecl{"swapper", kSwapper, kSwapper, 8, nullptr, 0, [](CPUState* c) {
                                              s_ran.push_back(0);
                                              if (s_swap && s_round == 1) {
                                                  s_swapped.reset();
                                                  s_swapped.emplace(psx_game_routines,
                                                                    PsxRoutineDecl{"swapped", kSwapped, kSwapped, 8,
                                                                                   nullptr, 0, s_new});
                                              }
                                              c->pc = kSwapped;
                                          }});
    const auto run = [this](int (*tier)(CPUState*, u32, u32), bool swap) {
        boot();
        s_ran.clear();
        s_round = 0;
        s_swap = swap;
        call_without_hooks(tier, kSwapper);
        return s_ran;
    };
    // Both entries known pristine first, so that the cache would answer the old routine.
    EXPECT_EQ(run(game_text_dispatch_run, false), (std::vector<u32>{0, 1, 0, 1, 0, 1}));
    const std::vector<u32> swapped = {0, 1, 0, 2, 0, 2};
    EXPECT_EQ(run(game_text_dispatch, true), swapped) << "each dispatch through the loop";
    swap_to(s_old);
    EXPECT_EQ(run(game_text_dispatch_run, false), (std::vector<u32>{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(run(game_text_dispatch_run, true), swapped) << "back to back";
    EXPECT_EQ(psx_dispatch_watched() & kDispatchWatchRoutinesChanged, 0u)
        << "the stretch found the tables current after the swap";
    s_swapped.reset();
}

// A hit of the cache in front of the table is always word-aligned game text (the chain of
// game text back to back leaves its address test to it); an entry elsewhere is still found
// and runs, answered in full.
TEST_F(GameDispatch, OnlyAlignedGameTextIsAnsweredByTheInlineHit)
{
    static constexpr u32 kOdd = 0x800D0402;  // a declaration no compiler makes: an entry between two words
    PsxRoutineRegistration odd(psx_game_routines, PsxRoutineDecl{"odd", kOdd, kOdd, 8, nullptr, 0,
                                                                 [](CPUState*) { s_ran.push_back(kOdd); }});
    PsxRoutineRegistration last(psx_game_routines, PsxRoutineDecl{"last", kLast, kLast, 4, nullptr, 0,
                                                                  [](CPUState*) { s_ran.push_back(kLast); }});
    struct Case {
        u32 pc;
        bool hit;
    } cases[] = {{kSmall, true}, {kLast, true}, {kLast | 0xA0000000, true}, {kOdd, false}, {kOdd & 0x1FFFFFFF, false}};
    for (const Case& c : cases) {
        // Asked twice, so that a slot that may answer inline has recorded its generations.
        const PsxGameDispatchEntry* entry = psx_game_entry_unchanged(c.pc);
        ASSERT_NE(entry, nullptr) << std::hex << c.pc;
        EXPECT_EQ(psx_game_entry_unchanged(c.pc), entry) << std::hex << c.pc;
        EXPECT_EQ(psx_game_entry_pristine_hit(c.pc), c.hit ? entry : nullptr) << std::hex << c.pc;
    }
    EXPECT_EQ(psx_dispatch_game_compiled(ctx, kOdd), 1);
    EXPECT_EQ(s_ran, (std::vector<u32>{kOdd}));
}

// The RAM-code dispatcher's answer for a pc its cache slot already records without an entry
// (the kernel area's blocks) comes inline; it must be the full answer every time: for a pc
// sharing that slot with an entry, and for a routine registered there after the miss.
TEST_F(GameDispatch, AKnownMissIsAnsweredAsInFull)
{
    constexpr u32 kKernelPc = 0x80001000;
    // 32 KiB below kSmall: the same cache slot, no entry.
    constexpr u32 kSlotTwin = kSmall - 0x8000;
    const PsxGameDispatchEntry* small = psx_game_entry_unchanged(kSmall);
    ASSERT_NE(small, nullptr);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(psx_game_entry_unchanged_or_known_absent(kKernelPc), nullptr) << round;
        EXPECT_EQ(psx_game_entry_unchanged_or_known_absent(kKernelPc & 0x1FFFFFFF), nullptr) << round;
        EXPECT_EQ(psx_game_entry_unchanged_or_known_absent(kSlotTwin), nullptr) << round;
        EXPECT_EQ(psx_game_entry_unchanged_or_known_absent(kSmall), small) << "its slot twin's miss is not its own";
        EXPECT_EQ(psx_game_entry_unchanged_or_known_absent(kSlotTwin), nullptr) << round;
    }
    // An entry the inline hit cannot answer (the code generation moved) is no miss.
    ASSERT_EQ(psx_game_entry_unchanged(kSmall), small);
    ASSERT_EQ(psx_game_entry_pristine_hit(kSmall), small) << "its slot holds it";
    dirty_ram_mark_executable_range((kGameTextStart & 0x1FFFFF) - 0x10000, 0x1000);
    EXPECT_EQ(psx_game_entry_pristine_hit(kSmall), nullptr);
    EXPECT_EQ(psx_game_entry_unchanged_or_known_absent(kSmall), small);
    EXPECT_EQ(psx_game_entry_unchanged_or_known_absent(kSlotTwin), nullptr);
    // A routine registered where the cache recorded a miss (the table is built anew).
    static constexpr u32 kLater = 0x800D0000;
    EXPECT_EQ(psx_game_entry_unchanged_or_known_absent(kLater), nullptr);
    EXPECT_EQ(psx_game_entry_unchanged_or_known_absent(kLater), nullptr);
    {
        PsxRoutineRegistration later(psx_game_routines, PsxRoutineDecl{"later", kLater, kLater, 8, nullptr, 0,
                                                                       [](CPUState*) { s_ran.push_back(kLater); }});
        const PsxGameDispatchEntry* entry = psx_game_entry_unchanged_or_known_absent(kLater);
        ASSERT_NE(entry, nullptr) << "registered after the miss";
        EXPECT_EQ(entry, psx_game_entry_unchanged(kLater));
        EXPECT_EQ(psx_game_entry_unchanged_or_known_absent(kLater + 4), nullptr);
    }
    EXPECT_EQ(psx_game_entry_unchanged_or_known_absent(kLater), nullptr) << "removed again";
    // The rows were built anew, so the entry is compared by its pc.
    const PsxGameDispatchEntry* rebuilt = psx_game_entry_unchanged_or_known_absent(kSmall);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->guest_pc, kSmall);
    EXPECT_EQ(rebuilt, psx_game_entry_unchanged(kSmall));
}

TEST(GameDispatchTable, DefectiveDeclarationsStopTheMachine)
{
    test_support::TempDir dir;
    test_support::ScopedCwd cwd(dir.path());
    GTEST_FLAG_SET(death_test_style, "fast");
    auto nothing = [](CPUState*) {};
    EXPECT_EXIT(
        {
            static const u32 resumes[] = {kResumePoint};
            PsxRoutineRegistration twin(psx_game_routines,
                                        PsxRoutineDecl{"twin", 0x800C0BC0, 0x800C0BC0, 0x20, resumes, 1, nothing});
            psx_game_dispatch_build();
        },
        ::testing::ExitedWithCode(1),
        "game routines: guest 0x800C0BD0 \\(key 0x000C0BD0\\) is claimed by func_800C0B3C at 0x800C0BD0 and twin at "
        "0x800C0BD0");
    EXPECT_EXIT(
        {
            static const u32 resumes[] = {0x800D0100};
            PsxRoutineRegistration stray(psx_game_routines,
                                         PsxRoutineDecl{"stray", 0x800D0000, 0x800D0000, 0x20, resumes, 1, nothing});
            psx_game_dispatch_build();
        },
        ::testing::ExitedWithCode(1), "stray declares resume point 0x800D0100 outside its code range");
    static const u32 astray_resumes[] = {0x800D0008};
    static const PsxResumeEntry astray_rows[] = {{0x800D000C, nothing, "astray_cont"}};
    static const PsxResumeEntries astray_entries{astray_rows, 1};
    EXPECT_EXIT(
        {
            PsxRoutineRegistration astray(psx_game_routines, PsxRoutineDecl{"astray", 0x800D0000, 0x800D0000, 0x20,
                                                                            astray_resumes, 1, nothing, &astray_entries});
            psx_game_dispatch_build();
        },
        ::testing::ExitedWithCode(1), "astray has a specialised resume entry astray_cont for 0x800D000C, which is no "
                                      "resume point of it");
}

} // namespace
