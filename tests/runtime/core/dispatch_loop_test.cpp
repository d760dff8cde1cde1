// The dispatch loop and the BIOS backend: how an address is resolved (interception, the
// kernel-call stubs, the backend's table with its key remaps and the kernel-body check),
// how a loop ends (no successor, the return of a host-side call, a bail), and the registry.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory.h"
#include "runtime/kit/translated_kit.h"
#include "tests/runtime/core/dispatch_doubles.h"
#include "tests/runtime/kit/kit_routines.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/support/test_support.h"
#include "runtime/core/core_hooks.h"

using namespace kit;

namespace {

struct Mark {
    u32 address;
    i32 depth;
};
std::vector<Mark> s_marks;

// A body that notes it ran (and at which loop depth) and ends the dispatch: no successor.
#define MARKER(hex)                                                                                            \
    BIOS_ROUTINE(KitTest, hex, 2)                                                                              \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RUN(2);                                                                                            \
            s_marks.push_back(Mark{0x##hex##u, g_psx_dispatch_depth});                                         \
            r[V1] = 0x##hex##u;                                                                                \
            LEAVE_AS_IS();                                                                                     \
        ROUTINE_END                                                                                            \
    }

} // namespace

MARKER(00000540)   // a kernel body (the kernel's ROM copy maps here)
MARKER(00000580)   // the target of a B0 stub
MARKER(000000C0)   // what 0xC0 runs when its words are not a stub
MARKER(0000FF00)   // the target of a stub whose low half has bit 15 set
MARKER(0000FF60)
MARKER(1FC0A500)   // the intro shell's ROM copy

namespace {

constexpr u32 kRaiseAndEnd = 0xFF10;
constexpr u32 kNestedCaller = 0xFF20;
constexpr u32 kNestedReturn = 0xFF30;
constexpr u32 kReturnsToHost = 0xFF40;
constexpr u32 kScratchpadReturn = 0xFF50;
constexpr u32 kEndMarker = 0xFF60;
constexpr u32 kScratchpadSp = 0x1F800200;

} // namespace

// Raises line 0 and ends without a successor: only the loop's own final check can see it.
BIOS_ROUTINE(KitTest, 0000FF10, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        psx_irq_raise(kIrqLineVblank, 0);
        LEAVE_AS_IS();
    ROUTINE_END
}

// Host code making a nested guest call, as interpreted code does: ra = the end marker,
// the call to 0xFF40 must come back to 0xFF30.
BIOS_ROUTINE(KitTest, 0000FF20, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[RA] = kEndMarker;
        SETTLE();
        psx_dispatch_call(k.ctx, kReturnsToHost, kNestedReturn);
        LEAVE_AS_IS();
    ROUTINE_END
}

// Returns to its host caller without a successor (as code that was not translated for the
// loop would).
BIOS_ROUTINE(KitTest, 0000FF40, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        LEAVE_AS_IS();
    ROUTINE_END
}

// Moves its stack to the scratchpad and returns.
BIOS_ROUTINE(KitTest, 0000FF50, 4)
{
    ROUTINE_BEGIN
        LI(SP, kScratchpadSp);
        JR(RA, OP(nop));
    ROUTINE_END
}

namespace {

using namespace testbios;

class DispatchLoop : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        s_marks.clear();
        ctx->gpr[RA] = 0;
    }
};

void put_stub(u32 at, u32 hi, u32 lo)
{
    const u32 words[4] = {0x3C080000 | hi, 0x25080000 | lo, 0x01000008, 0};
    put_words(at, words, 4);
}

TEST_F(DispatchLoop, RunsTheKernelCallStubsInPlace)
{
    struct Case {
        u32 hi, lo, target;
    } cases[] = {
        {0x0000, 0x0580, 0x580},
        {0x0001, 0xFF00, 0xFF00},  // lo's bit 15 takes 0x10000 off hi << 16
    };
    for (const Case& c : cases) {
        ctx = boot();
        s_marks.clear();
        put_stub(0xB0, c.hi, c.lo);
        psx_dispatch(ctx, 0xB0);
        EXPECT_EQ(ctx->gpr[T0], c.target);
        ASSERT_EQ(s_marks.size(), 1u);
        EXPECT_EQ(s_marks[0].address, c.target);
        EXPECT_EQ(s_marks[0].depth, 1) << "the stub's target runs in the same loop";
        EXPECT_EQ(ddoubles::dispatched, (std::vector<u32>{0xB0, c.target}));
        // The stub's cache line (7), its four instructions, the target's first line (7) and
        // its two instructions.
        EXPECT_EQ(psx_get_cycle_count(), 20u);
    }
}

TEST_F(DispatchLoop, DispatchesWordsAtAStubAddressThatAreNoStubLikeAnyOtherAddress)
{
    put_stub(0xC0, 0, 0x580);
    put_word(0xC8, 0);  // no JR t0
    psx_dispatch(ctx, 0xC0);
    ASSERT_EQ(s_marks.size(), 1u);
    EXPECT_EQ(s_marks[0].address, 0xC0u);
}

// The table remembers what it found for 0xC0 (its row); the stub, once the words are one
// again, still comes first.
TEST_F(DispatchLoop, RunsTheStubAtAStubAddressWhoseRowWasFoundBefore)
{
    put_stub(0xC0, 0, 0x580);
    put_word(0xC8, 0);  // no JR t0
    psx_dispatch(ctx, 0xC0);
    psx_dispatch(ctx, 0x800000C0);  // the same physical address: its remembered answer
    ASSERT_EQ(s_marks.size(), 2u);
    EXPECT_EQ(s_marks[1].address, 0xC0u);

    s_marks.clear();
    put_word(0xC8, 0x01000008);  // jr t0: a stub again
    psx_dispatch(ctx, 0xC0);
    ASSERT_EQ(s_marks.size(), 1u);
    EXPECT_EQ(s_marks[0].address, 0x580u) << "the stub ran, not the row";
    EXPECT_EQ(ctx->gpr[T0], 0x580u);
}

TEST_F(DispatchLoop, LooksUpTheKernelRomCopyAndTheShellAtTheirTranslatedAddresses)
{
    struct Case {
        u32 pc, runs;
    } cases[] = {
        {0xBFC1E514, 0x540},      // ROM copy start 0x1FC1E4D4 + 0x40, through KSEG1
        {0x9FC1E514, 0x540},      // and KSEG0
        {0x80000540, 0x540},
        {0xA0000540, 0x540},
        {0x80030000, 0x1FC0A500},  // the shell runs from RAM, translated from its ROM copy
        {0xBFC0A500, 0x1FC0A500},
    };
    for (const Case& c : cases) {
        s_marks.clear();
        psx_dispatch(ctx, c.pc);
        ASSERT_EQ(s_marks.size(), 1u) << std::hex << c.pc;
        EXPECT_EQ(s_marks[0].address, c.runs) << std::hex << c.pc;
        EXPECT_EQ(g_debug_current_func_addr, c.runs) << std::hex << c.pc;
    }
    EXPECT_EQ(psx_bios_dispatch_key(0xBFC1E514), 0x540u);
    EXPECT_EQ(psx_bios_dispatch_key(0x80030000), 0x1FC0A500u);
    EXPECT_EQ(psx_bios_dispatch_key(0x800C0B34), 0xC0B34u);
}

TEST_F(DispatchLoop, NeverRunsAKernelBodyWhoseRamCopyDiffersFromTheRom)
{
    // One word of the body 0x540-0x547 changes: the RAM copy, not the translation, runs (in
    // the interpreter) and returns.
    psx_write_word(0x80000544, 0x24020001);  // addiu v0, zero, 1
    psx_write_word(0x80000548, 0x03E00008);  // jr ra
    psx_write_word(0x8000054C, 0);
    ctx->gpr[RA] = 0;
    ctx->gpr[V0] = 0;
    psx_dispatch(ctx, 0x80000540);
    EXPECT_TRUE(s_marks.empty());
    EXPECT_EQ(ctx->gpr[V0], 1u);
}

// An intro-shell body made from code the shell copies to RAM runs only while that RAM copy
// is still the ROM's; once the copy changed, the RAM code is interpreted instead.
TEST_F(DispatchLoop, RunsAShellBodyOnlyWhileItsRamCopyIsTheRoms)
{
    constexpr u32 kShellBody = 0xBFC0A600;  // the shell's ROM copy + 0x100 ...
    constexpr u32 kShellRam = 0x80030100;   // ... which runs here
    PsxRoutineRegistration body(psx_routines_KitTest,
                                PsxRoutineDecl{"shell_body", kShellBody, kShellRam, 8, nullptr, 0, [](CPUState*) {
                                                   s_marks.push_back(Mark{0x1FC0A600, g_psx_dispatch_depth});
                                               }});
    ASSERT_EQ(word(kShellRam), 0u) << "RAM and ROM both hold zeros there";
    for (int i = 0; i < 3; ++i)  // the later answers come from what the table remembers
        psx_dispatch(ctx, kShellRam);
    ASSERT_EQ(s_marks.size(), 3u) << "the unchanged copy runs translated";
    EXPECT_EQ(s_marks[2].address, 0x1FC0A600u);

    s_marks.clear();
    psx_write_word(kShellRam, 0x24020001);      // addiu v0, zero, 1
    psx_write_word(kShellRam + 4, 0x03E00008);  // jr ra
    psx_write_word(kShellRam + 8, 0);
    ctx->gpr[V0] = 0;
    psx_dispatch(ctx, kShellRam);
    EXPECT_TRUE(s_marks.empty()) << "the changed copy does not run translated";
    EXPECT_EQ(ctx->gpr[V0], 1u) << "it ran in the interpreter";

    // The ROM's bytes stored back: the copy is the ROM's again.
    for (u32 a = kShellRam; a < kShellRam + 12; a += 4)
        psx_write_word(a, 0);
    psx_dispatch(ctx, kShellRam);
    ASSERT_EQ(s_marks.size(), 1u) << "the restored copy runs translated again";

    // RAM replaced wholesale, as a snapshot load replaces it: the restore's notice is what
    // makes the bytes compared again.
    s_marks.clear();
    const u32 code[3] = {0x24020002, 0x03E00008, 0};  // addiu v0, zero, 2; jr ra; nop
    std::memcpy(&g_psx_memory.ram[kShellRam & kRamMask], code, sizeof code);
    overlay_watch_invalidate_after_ram_restore();
    ctx->gpr[V0] = 0;
    psx_dispatch(ctx, kShellRam);
    EXPECT_TRUE(s_marks.empty());
    EXPECT_EQ(ctx->gpr[V0], 2u) << "the restored RAM's code ran in the interpreter";
}

int s_hook_calls = 0;
int serve_the_log(CPUState*, u32 physical)
{
    ++s_hook_calls;
    return physical == kLogService ? 1 : 0;
}

TEST_F(DispatchLoop, AnInterceptedCallGoesOnAtRa)
{
    s_hook_calls = 0;
    psx_bios_hle_hook_set(serve_the_log);
    ctx->gpr[RA] = 0xFF60;
    psx_dispatch(ctx, 0x80000000 | kLogService);
    psx_bios_hle_hook_set(nullptr);
    EXPECT_EQ(word(kLog), 0u) << "the translated service did not run";
    ASSERT_EQ(s_marks.size(), 1u);
    EXPECT_EQ(s_marks[0].address, kEndMarker);
    EXPECT_EQ(s_hook_calls, 2) << "the hook sees every dispatch";
}

TEST_F(DispatchLoop, TheOutermostLoopEndsWithAFinalInterruptCheck)
{
    install_vector(kIrqHandler);
    i_mask = 1u << kIrqLineVblank;
    ctx->cop0[kCop0Sr] = kSrIec | kSrIm2;
    psx_dispatch(ctx, kRaiseAndEnd);
    EXPECT_EQ(word(kIrqCount), 1u) << "the check after the loop's last dispatch delivered";
    EXPECT_EQ(g_psx_dispatch_depth, 0);

    // A nested loop leaves the check to its outermost caller.
    i_stat = 0;
    g_psx_dispatch_depth = 1;
    psx_dispatch(ctx, kRaiseAndEnd);
    EXPECT_EQ(word(kIrqCount), 1u);
    EXPECT_EQ(g_psx_dispatch_depth, 1);
    g_psx_dispatch_depth = 0;
}

TEST_F(DispatchLoop, ACallEndsAtItsReturnPcWithTheStackItStartedWith)
{
    install_kernel();
    constexpr u32 kTop = 0x801FFF00;
    // fib returns through kFibAfterFirst at every level of its recursion; only the return
    // with the starting sp ends the call.
    ctx->gpr[SP] = kTop;
    ctx->gpr[A0] = 4;
    ctx->gpr[RA] = kitgame::kFibAfterFirst;
    psx_dispatch_call(ctx, kitgame::kFib, kitgame::kFibAfterFirst);
    EXPECT_EQ(ctx->gpr[V0], 3u);
    EXPECT_EQ(ctx->gpr[SP], kTop);
    EXPECT_EQ(ctx->pc, 0u);
    EXPECT_EQ(log_words(), (std::vector<u32>{4, 3, 2, 1, 0, 1, 2, 1, 0}));
    EXPECT_EQ(g_psx_dispatch_depth, 0);

    // A return to return_pc that moved between a RAM stack and the scratchpad is the call's
    // return too, when ra says so.
    ctx->gpr[SP] = kTop;
    ctx->gpr[RA] = 0x8000F000;
    psx_dispatch_call(ctx, kScratchpadReturn, 0x8000F000);
    EXPECT_EQ(ctx->gpr[SP], kScratchpadSp);
    EXPECT_EQ(ctx->pc, 0u);
    EXPECT_TRUE(s_marks.empty());
}

TEST_F(DispatchLoop, AHostCallWhoseCalleeReturnsToTheHostBailsToTheOutermostLoop)
{
    g_psx_bail_first = g_psx_bail_flattened = g_psx_bail_resolved = 0;
    psx_dispatch_watch(kDispatchWatchBailFlattened, false);
    psx_dispatch(ctx, kNestedCaller);
    ASSERT_EQ(s_marks.size(), 1u);
    EXPECT_EQ(s_marks[0].address, kEndMarker) << "the outermost loop went on at ra";
    EXPECT_EQ(s_marks[0].depth, 1);
    EXPECT_EQ(g_psx_bail_first, 1u);
    EXPECT_EQ(g_psx_bail_flattened, 1u);
    EXPECT_NE(psx_dispatch_watched() & kDispatchWatchBailFlattened, 0u) << "the recorder's word says so too";
    psx_dispatch_watch(kDispatchWatchBailFlattened, false);
    EXPECT_EQ(g_psx_call_bail, 0);
    EXPECT_EQ(g_psx_dispatch_depth, 0);
}

struct TraceSeen {
    u32 key;
    u32 pc_slot;
    u32 current;
    size_t marks;
};
std::vector<TraceSeen> s_traced;
void trace_dispatch(u32 key)
{
    s_traced.push_back(TraceSeen{key, ctx->pc, g_debug_current_func_addr, s_marks.size()});
}

// A trace the debug server filled sees every row before it runs, with the pc slot
// cleared and the row's key as the function now running; the inert one changes nothing.
TEST_F(DispatchLoop, TheDispatchTraceSeesEveryRowBeforeItRuns)
{
    install_kernel();
    put_stub(0xB0, 0, 0x580);
    const auto saved = g_machine_hooks.debug_server_trace_dispatch;
    for (bool traced : {false, true}) {
        s_marks.clear();
        s_traced.clear();
        g_machine_hooks.debug_server_trace_dispatch = traced ? trace_dispatch : saved;
        const u64 hits = g_dispatch_static_hits;
        psx_dispatch(ctx, 0xBFC1E514);  // a kernel body from its ROM copy
        psx_dispatch(ctx, 0xBFC0A500);  // a ROM row
        psx_dispatch(ctx, 0xB0);        // the stub, then its target's row
        psx_dispatch(ctx, 0xBFC1E514);  // the kernel body again, as the table remembers it
        g_machine_hooks.debug_server_trace_dispatch = saved;
        ASSERT_EQ(s_marks.size(), 4u);
        EXPECT_EQ(g_dispatch_static_hits, hits + 4);
        if (!traced) {
            EXPECT_TRUE(s_traced.empty());
            continue;
        }
        const u32 keys[] = {0x540, 0x1FC0A500, 0x580, 0x540};
        ASSERT_EQ(s_traced.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(s_traced[i].key, keys[i]) << i;
            EXPECT_EQ(s_traced[i].pc_slot, 0u) << i;
            EXPECT_EQ(s_traced[i].current, keys[i]) << i;
            EXPECT_EQ(s_traced[i].marks, i) << "before the row ran, " << i;
        }
    }
}

TEST_F(DispatchLoop, CountsTableHitsAndDoesNothingWithoutABackend)
{
    u64 hits = g_dispatch_static_hits;
    psx_dispatch(ctx, 0x80000580);
    EXPECT_EQ(g_dispatch_static_hits, hits + 1);

    const PsxBiosBackend* active = psx_bios_active;
    psx_bios_active = nullptr;
    ctx->pc = 0x1234;
    psx_dispatch(ctx, 0x80000580);
    psx_dispatch_call(ctx, 0x80000580, 0x80000100);
    psx_bios_active = active;
    EXPECT_EQ(ctx->pc, 0x1234u);
    EXPECT_EQ(s_marks.size(), 1u);
}

TEST(BiosRegistry, FindsActivatesAndDescribesTheBackends)
{
    EXPECT_EQ(psx_bios_find("KITTEST"), &kBackend);
    EXPECT_EQ(psx_bios_find("KITTES"), nullptr);
    EXPECT_EQ(psx_bios_find(nullptr), nullptr);
    EXPECT_EQ(psx_bios_bundled(), &kBackend);
    EXPECT_EQ(psx_bios_has_selectable(), 0);
    ASSERT_EQ(psx_bios_activate(&kBackend), 1);
    EXPECT_EQ(psx_bios_activate(nullptr), 0);
    const PsxBiosBackend no_image = {"none", nullptr, kBackend.dispatch, kBackend.dispatch_call, nullptr};
    EXPECT_EQ(psx_bios_activate(&no_image), 0);
    EXPECT_EQ(psx_bios_active, &kBackend) << "a refused activation changes nothing";

    ASSERT_EQ(psx_bios_activate(&kBackend), 1);
    EXPECT_EQ(psx_bios_image.crc32, kImage.crc32);
    EXPECT_STREQ(psx_bios_image.image_id, "KITTEST");
    u32 count = 0;
    const PsxBiosDispatchEntry* table = psx_bios_dispatch_table(&count);
    ASSERT_GT(count, 0u);
    for (u32 i = 1; i < count; ++i)
        EXPECT_LT(table[i - 1].address, table[i].address) << "sorted, one row per key";
    // Every kernel entry has its body record, sorted by entry.
    u32 kernel_rows = 0;
    for (u32 i = 0; i < count; ++i)
        kernel_rows += table[i].address >= kImage.kbless_ram_lo && table[i].address < kImage.kbless_ram_hi;
    ASSERT_EQ(psx_bios_kernel_body_count, kernel_rows);
    for (u32 i = 0; i < psx_bios_kernel_body_count; ++i) {
        const PsxKernelBody& b = psx_bios_kernel_bodies[i];
        EXPECT_LE(b.body_start, b.entry);
        EXPECT_LT(b.entry, b.body_end);
        if (i > 0) {
            EXPECT_LT(psx_bios_kernel_bodies[i - 1].entry, b.entry);
        }
    }
}

TEST(BiosRegistry, ARoutineClaimingAnotherOnesAddressStopsTheMachine)
{
    test_support::TempDir dir;
    test_support::ScopedCwd cwd(dir.path());
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            static const u32 resumes[] = {0x3000};
            PsxRoutineRegistration twin(psx_routines_KitTest,
                                        PsxRoutineDecl{"twin", 0x2FF0, 0x2FF0, 0x20, resumes, 1, [](CPUState*) {}});
            psx_bios_activate(&kBackend);
        },
        ::testing::ExitedWithCode(1),
        "KitTest routines: guest 0x00003000 \\(key 0x00003000\\) is claimed by twin at 0x00003000 and "
        "KitTest_func_00003000 at 0x00003000");
}

// The run layer's hooks while no owner filled them answer as the feature would while off.
TEST(CoreHooks, UnfilledHooksAnswerNone)
{
    const CoreHooks none = core_hooks_none();
    EXPECT_EQ(none.crash_trace_dispatch_seq_get(), 0u);
    EXPECT_EQ(none.parity_trace_is_armed(), 0);
    EXPECT_EQ(none.overlay_loader_shadow_native_thread_switch_bail(), 0);
    u32 pc = 0x1234;
    EXPECT_EQ(none.resume_after_run_end(nullptr, &pc), 0);
    EXPECT_EQ(pc, 0x1234u) << "no recovery pc is handed out";
}

} // namespace
