// The interpreter and the RAM-code dispatcher on the real core: guest C programs give the
// results the same C gives on the host; exceptions reach a guest handler with the right
// EPC, Cause and BadVaddr (the delay-slot case included); interpreted code calls
// translated and kernel code and gets back with its stack intact; and the dispatcher's
// exits (instruction guard, not-executable instructions, clean kernel code) and the
// load-delay model of the kernel area behave as the interpreter's contract says.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "guest/interp_dispatcher.h"
#include "guest/interp_exceptions.h"
#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/kit/translated_kit.h"
#include "runtime/core/wait_passes.h"
#include "runtime/gpu/gte.h"
#include "runtime/gpu/pgxp.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/interp.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/runtime/guest_code/guest_program.h"
#include "tests/support/test_support.h"
#include "runtime/core/core_hooks.h"

using namespace kit;

void host_run_all(uint32_t* out);

namespace {

constexpr u32 kStack = 0x801FFF00;
constexpr u32 kArithWords = 384;

// Hand-encoded instruction words for the short sequences below.
constexpr u32 i_type(u32 op, u32 rs, u32 rt, u32 imm)
{
    return op << 26 | rs << 21 | rt << 16 | (imm & 0xFFFF);
}
constexpr u32 r_type(u32 funct, u32 rs, u32 rt, u32 rd, u32 sa = 0)
{
    return rs << 21 | rt << 16 | rd << 11 | sa << 6 | funct;
}
u32 s_routine_calls = 0;
u32 s_caller_calls = 0;
u32 s_placed_returns = 0;

// Code placed at run time, outside the game's text, that the routine below calls: v0 = a0 + 7,
// a few steps long so that its return is a transfer inside a run.
constexpr u32 kPlacedCode = 0x801D8000;
constexpr u32 kPlacedWords[] = {
    i_type(0x09, 4, 8, 3),       // addiu t0, a0, 3
    i_type(0x09, 8, 8, 4),       // addiu t0, t0, 4
    r_type(0x21, 8, 0, 2),       // addu  v0, t0, zero
    r_type(0x08, 31, 0, 0),      // jr    ra
    0,                           // nop
};
// The translated routine's return point as the text's bytes hold it there: a word the
// interpreter refuses, so that interpreting the text instead of running its translation
// shows at once.
constexpr u32 kCallerResume = 0x800C1210;
constexpr u32 kNotAnInstruction = 0x7C047CC6;
u8 s_text_with_resume_word[kGameTextEnd - kGameTextStart];

} // namespace

// A hand-written translated routine in the game's text: v0 = 3 * a0 + 1, through a stack
// frame of its own.
GAME_ROUTINE(800C1000, 9)
{
    ROUTINE_BEGIN
        ++s_routine_calls;
        OP(addiu, SP, SP, -8);
        OP(sw, A0, SP, 4);
        OP(lw, T0, SP, 4);
        OP(sll, V0, T0, 1);
        OP(addu, V0, V0, T0);
        OP(addiu, V0, V0, 1);
        OP(addiu, SP, SP, 8);
        JR(RA, OP(nop));
    ROUTINE_END
}

// A second one that calls the first through the dispatch loop: v0 = (3 * a0 + 1) + 100. Its
// call and its return into itself are the pc slot's, left for whoever runs it to go on with.
GAME_ROUTINE(800C1100, 8, 0x800C1110)
{
    ROUTINE_BEGIN
        ++s_caller_calls;
        OP(addiu, SP, SP, -8);
        OP(sw, RA, SP, 4);
        JAL(0x800C1000, OP(nop));
    RESUME(0x800C1110)
        OP(lw, RA, SP, 4);
        OP(addiu, V0, V0, 100);
        JR(RA, OP(addiu, SP, SP, 8));
    ROUTINE_END
}

// A translated routine that calls the code placed at run time and goes on at its resume
// point: v0 = (a0 + 7) * 2.
GAME_ROUTINE(800C1200, 8, 0x800C1210)
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -8);
        OP(sw, RA, SP, 4);
        JAL(kPlacedCode, OP(nop));
    RESUME(0x800C1210)
        ++s_placed_returns;
        OP(lw, RA, SP, 4);
        OP(sll, V0, V0, 1);
        JR(RA, OP(addiu, SP, SP, 8));
    ROUTINE_END
}

namespace {

using namespace testbios;

class Interp : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        s_routine_calls = 0;
        s_caller_calls = 0;
        s_placed_returns = 0;
        dirty_ram_ld_delay_discard();
        g_unsupported_seen = 0;
    }

    // Runs guest code from pc through the dispatch loop until it returns to ra = 0.
    void call(u32 pc)
    {
        ctx->gpr[RA] = 0;
        psx_dispatch(ctx, pc);
    }

    void load_words(u32 address, const u32* words, size_t count)
    {
        put_words(address, words, count);
        dirty_ram_mark_executable_range(address & kRamMask, static_cast<u32>(count * 4));
    }

    // A fresh machine for one side of a lean-run-against-general-step comparison: the cache
    // model on or off, the lean run on or off, no word marked executed yet.
    void fresh_run(i32 icache, i32 lean_off)
    {
        SetUp();
        psx_icache_reset();
        g_psx_icache_active = icache;
        g_interp_lean_off = lean_off;
        std::memset(g_dirty_ram_exec_pc_bitmap, 0, sizeof g_dirty_ram_exec_pc_bitmap);
        std::memset(g_dirty_ram_exec_page_bitmap, 0, sizeof g_dirty_ram_exec_page_bitmap);
        code_pages_exec_pages_changed();
    }
};

TEST_F(Interp, CProgramGivesTheResultsOfTheSameCOnTheHost)
{
    GuestProgram program = load_guest_program("interp_arith");
    ctx->gpr[GP] = program.gp;
    ctx->gpr[SP] = kStack;
    const u64 before = g_dirty_ram_insns_run;
    call(program.symbol("main"));

    std::vector<u32> expected(kArithWords, 0);
    host_run_all(expected.data());
    const u32 area = program.symbol("results");
    ASSERT_GT(expected[kArithWords - 1], 150u) << "the program filled its result area";
    ASSERT_LT(expected[kArithWords - 1], kArithWords - 1) << "and stayed inside it";
    for (u32 i = 0; i < kArithWords; ++i)
        EXPECT_EQ(word(area + 4 * i), expected[i]) << "result word " << i;
    EXPECT_EQ(ctx->gpr[SP], kStack);
    EXPECT_EQ(ctx->gpr[V0], 0u) << "main's return value";
    EXPECT_GT(g_dirty_ram_insns_run - before, 20000u) << "it ran interpreted";
    EXPECT_GT(psx_cycle_count, g_dirty_ram_insns_run - before) << "every instruction was charged";
}

// The text's pages as registered, or as a loader leaves them: a disc's executable comes in
// by the CD-ROM's DMA, which marks every page it fills as holding code placed at run time,
// while the bytes stay the reference's. Either way the routines run translated, and what
// they leave to the pc slot (the caller's call of the other routine, its return into
// itself) runs translated too, never interpreted from the words behind the translation.
class InterpKitCall : public Interp, public ::testing::WithParamInterface<bool> {};

TEST_P(InterpKitCall, InterpretedCodeCallsTranslatedRoutinesAndGetsBackWithItsStack)
{
    GuestProgram program = load_guest_program("interp_kit_call");
    if (GetParam())
        dirty_ram_mark_executable_range(kGameTextPhysStart, kGameTextLastOffset + 1);
    ctx->gpr[GP] = program.gp;
    ctx->gpr[SP] = kStack;
    const u64 interpreted_before = g_dirty_ram_insns_run;
    call(program.symbol("main"));
    const u64 interpreted = g_dirty_ram_insns_run - interpreted_before;

    const u32 area = program.symbol("results");
    auto routine = [](u32 x) { return 3 * x + 1; };
    u32 sum = routine(5) + routine(6) + routine(7) + routine(8);
    // nested(3, 5) = r(nested(2, 8)) + 3, nested(2, 8) = r(nested(1, 10)) + 2, ...
    u32 n0 = routine(11), n1 = routine(n0) + 1, n2 = routine(n1) + 2, n3 = routine(n2) + 3;
    EXPECT_EQ(word(area + 0), sum);
    EXPECT_EQ(word(area + 4), n3);
    EXPECT_EQ(word(area + 8), routine(25) + 100);
    EXPECT_EQ(word(area + 12), 0xC0FFEEu) << "the program ran to its end";
    EXPECT_EQ(s_routine_calls, 9u) << "every call ran the translated routine";
    EXPECT_EQ(s_caller_calls, 1u);
    EXPECT_LT(interpreted, 1000u) << "only the program's own code ran interpreted";
    EXPECT_EQ(ctx->gpr[SP], kStack) << "the guest stack is where it was";
    EXPECT_EQ(g_psx_call_bail, 0);
}

// Translated code calling code placed at run time, the text's pages as a loader leaves them
// (code placed at run time too): the placed code's return into the text leaves the
// interpreter for the translation, whether it is stepped one instruction at a time (its
// words not yet executed) or by the lean run (every later call), with the cache model on
// and off.
TEST_F(Interp, CodePlacedAtRunTimeReturnsIntoTheTranslationOfTheTextThatCalledIt)
{
    const i32 icache_before = g_psx_icache_active;
    for (const i32 icache : {0, 1}) {
        SCOPED_TRACE(icache != 0 ? "cache model on" : "cache model off");
        fresh_run(icache, 0);
        std::memset(s_text_with_resume_word, 0, sizeof s_text_with_resume_word);
        std::memcpy(s_text_with_resume_word + (kCallerResume - kGameTextStart), &kNotAnInstruction, 4);
        dirty_ram_register_text_image(kGameTextPhysStart, s_text_with_resume_word, sizeof s_text_with_resume_word);
        put_word(kCallerResume, kNotAnInstruction);
        dirty_ram_mark_executable_range(kGameTextPhysStart, kGameTextLastOffset + 1);
        load_words(kPlacedCode, kPlacedWords, std::size(kPlacedWords));
        ctx->gpr[SP] = kStack;
        const u64 interpreted_before = g_dirty_ram_insns_run;
        for (u32 n = 1; n <= 4; ++n) {
            ctx->gpr[A0] = 10 * n;
            call(0x800C1200);
            EXPECT_EQ(s_placed_returns, n) << "call " << n << " came back into the translation";
            EXPECT_EQ(ctx->gpr[V0], (10 * n + 7) * 2) << "call " << n;
            EXPECT_EQ(ctx->gpr[SP], kStack) << "call " << n;
        }
        EXPECT_EQ(g_dirty_ram_insns_run - interpreted_before, 4u * std::size(kPlacedWords))
            << "only the placed code ran interpreted";
        EXPECT_EQ(g_unsupported_seen, 0) << "the text's own word was never interpreted";
    }
    g_psx_icache_active = icache_before;
}

INSTANTIATE_TEST_SUITE_P(TextPages, InterpKitCall, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WrittenByALoader" : "AsRegistered";
                         });

TEST_F(Interp, InterpretedCodeCallsTheKernelThroughTheDispatchLoopAndBack)
{
    install_kernel();
    using namespace guest_words;
    load_words(interp_dispatcher_address, interp_dispatcher, sizeof interp_dispatcher / 4);
    ctx->gpr[SP] = kStack;
    put_word(kLog, 0);
    call(interp_dispatcher_calls_kernel);
    EXPECT_EQ(log_words(), (std::vector<u32>{0x77})) << "the kernel's log service ran";
    EXPECT_EQ(ctx->gpr[V0], 0x55u) << "the caller went on after the call";
    EXPECT_EQ(ctx->gpr[SP], kStack);
    EXPECT_EQ(g_nl_exit_code, 13u) << "the non-local call returned";
}

// ---- Exceptions ----

class InterpExceptions : public Interp {
protected:
    void SetUp() override
    {
        Interp::SetUp();
        using namespace guest_words;
        load_words(interp_exceptions_address, interp_exceptions, sizeof interp_exceptions / 4);
        install_vector(interp_exceptions_handler);
        dirty_ram_mark_executable_range(kExceptionVector & kRamMask, 16);
        ctx->gpr[SP] = kStack;
        ctx->cop0[kCop0Sr] = 0x3;  // a mode stack the entry pushes and the RFE pops
    }
    u32 count() { return word(guest_words::interp_exceptions_rec_count); }
    u32 epc() { return word(guest_words::interp_exceptions_rec_epc); }
    u32 cause() { return word(guest_words::interp_exceptions_rec_cause); }
    u32 badvaddr() { return word(guest_words::interp_exceptions_rec_badvaddr); }
};

TEST_F(InterpExceptions, AddressErrorsAndSystemCallsReachTheGuestHandler)
{
    using namespace guest_words;
    struct Case {
        const char* name;
        u32 entry;
        u32 epc;
        u32 code;
        bool bd;
        u32 badvaddr;  // 0: not checked
    } cases[] = {
        {"lh from an odd address", interp_exceptions_load_half_odd, interp_exceptions_load_half_odd_at, 4, false,
         0x80040101},
        {"sw to a misaligned address", interp_exceptions_store_word_misaligned,
         interp_exceptions_store_word_misaligned_at, 5, false, 0x80040006},
        {"lw in a jump's delay slot", interp_exceptions_load_in_delay_slot, interp_exceptions_load_in_delay_slot_at, 4,
         true, 0x80040002},
        {"jr to a misaligned target", interp_exceptions_jump_misaligned, interp_exceptions_jump_misaligned_at, 4,
         false, 0x80030102},
        {"syscall", interp_exceptions_system_call, interp_exceptions_system_call_at, 8, false, 0},
        {"syscall in a branch's delay slot", interp_exceptions_system_call_in_slot,
         interp_exceptions_system_call_in_slot_at, 8, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put_word(interp_exceptions_rec_count, 0);
        put_word(interp_exceptions_rec_badvaddr, 0);
        ctx->cop0[kCop0Cause] = c.bd ? 0 : 0x80000000u;  // a stale BD bit must not survive
        ctx->gpr[V0] = 0;
        call(c.entry);
        EXPECT_EQ(count(), 1u) << "the handler ran once";
        EXPECT_EQ(epc(), c.epc);
        EXPECT_EQ((cause() >> 2) & 0x1F, c.code) << "ExcCode";
        EXPECT_EQ((cause() >> 31) != 0, c.bd) << "Cause.BD";
        if (c.badvaddr != 0) {
            EXPECT_EQ(badvaddr(), c.badvaddr);
        }
        EXPECT_EQ(ctx->cop0[kCop0Sr] & 0x3F, 0x3u) << "the RFE popped the mode stack";
        EXPECT_EQ(ctx->gpr[SP], kStack);
    }
}

TEST_F(InterpExceptions, ADelaySlotExceptionWinsOverItsBranch)
{
    call(guest_words::interp_exceptions_load_in_delay_slot);
    EXPECT_EQ(ctx->gpr[V0], 0x11u) << "execution resumed where the handler said, not at the branch target";
    put_word(guest_words::interp_exceptions_rec_count, 0);
    ctx->gpr[V0] = 0;
    call(guest_words::interp_exceptions_jump_misaligned);
    EXPECT_EQ(ctx->gpr[V0], 0x33u) << "the jump's slot ran once, after the handler: a faulting jump runs none";
}

TEST_F(InterpExceptions, ArithmeticOverflowNeverTraps)
{
    call(guest_words::interp_exceptions_overflow);
    EXPECT_EQ(count(), 0u);
    EXPECT_EQ(ctx->gpr[V0], 0x80000000u) << "ADD wraps";
    EXPECT_EQ(ctx->gpr[V1], 0x80000000u) << "ADDI wraps";
}

TEST_F(InterpExceptions, BreakStopsTheMachineWithItsCrashRecord)
{
    test_support::TempDir dir;
    test_support::ScopedCwd cwd(dir.path());
    GTEST_FLAG_SET(death_test_style, "fast");
    char expected[96];
    std::snprintf(expected, sizeof expected, "BREAK @ PC=0x%08X, code=0x%05X",
                  guest_words::interp_exceptions_breakpoint_at, 0x1C00u);
    EXPECT_EXIT(call(guest_words::interp_exceptions_breakpoint), ::testing::ExitedWithCode(1), "durezavor: fatal: ");
    auto text = test_support::read_file(dir.path() / "psx_crash.txt");
    EXPECT_EQ(std::string(text.begin(), text.end()), std::string(expected) + "\n");
}

// ---- Dispatcher exits and the load-delay model ----

TEST_F(Interp, ALongLoopYieldsEveryMillionInstructions)
{
    using namespace guest_words;
    load_words(interp_dispatcher_address, interp_dispatcher, sizeof interp_dispatcher / 4);
    ctx->gpr[T0] = 0;
    const u64 yields = g_dirty_ram_guard_yields;
    EXPECT_EQ(dirty_ram_dispatch(ctx, interp_dispatcher_tight_loop, 0), 1);
    EXPECT_EQ(g_dirty_ram_guard_yields, yields + 1);
    EXPECT_EQ(ctx->pc, interp_dispatcher_tight_loop) << "the next instruction of the loop";
    EXPECT_EQ(ctx->gpr[T0], 500000u) << "a million instructions: half of them the addiu";
    EXPECT_EQ(dirty_ram_dispatch(ctx, ctx->pc, 0), 1) << "the dispatch loop goes on with the next slice";
    EXPECT_EQ(ctx->gpr[T0], 1000000u);
}

TEST_F(Interp, NotExecutableInstructionsRefuseTheEntryOrEndTheRun)
{
    using namespace guest_words;
    load_words(interp_dispatcher_address, interp_dispatcher, sizeof interp_dispatcher / 4);
    const u32 cop3 = interp_dispatcher_third_unsupported + 8;
    EXPECT_EQ(dirty_ram_dispatch(ctx, cop3, 0), 0) << "nothing ran: not handled";
    EXPECT_EQ(dirty_ram_dispatch(ctx, interp_dispatcher_third_unsupported, 0), 1);
    EXPECT_EQ(ctx->pc, 0u) << "treated as a return";
    EXPECT_EQ(ctx->gpr[T1], 2u);
    EXPECT_EQ(g_dirty_ram_last_unsupported_pc, cop3);
    EXPECT_STREQ(g_dirty_ram_last_unsupported_reason, "primary opcode");
    EXPECT_EQ(g_dirty_ram_last_unsupported_insns, 2u);

    // Clean code in the kernel's 64 KiB is refused; misaligned pcs too.
    put_word(0x80008000, 0);
    EXPECT_EQ(dirty_ram_dispatch(ctx, 0x80008000, 0), 0);
    EXPECT_EQ(dirty_ram_dispatch(ctx, interp_dispatcher_third_unsupported + 2, 0), 0);
}

TEST_F(Interp, LoadsAreDelayedOnlyInTheKernelArea)
{
    using namespace guest_words;
    const u32 data = 0x80060000;
    put_word(data, 0x1234);
    put_word(data + 4, 0x89ABCDEF);
    struct Case {
        const char* name;
        u32 at;
        u32 t1;
    } cases[] = {
        {"kernel area", 0x8000E000, 0xAAAA},
        {"game code", 0x80070000, 0x1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load_words(c.at, interp_dispatcher, sizeof interp_dispatcher / 4);
        ctx->gpr[T0] = 0xAAAA;
        ctx->gpr[A0] = data;
        call(c.at + (interp_dispatcher_delayed_use - interp_dispatcher_address));
        EXPECT_EQ(ctx->gpr[T1], c.t1) << "the reader in the load's delay slot";
        EXPECT_EQ(ctx->gpr[T2], 0x1234u) << "the reader after it";
    }
    // A load in the delay slot of another: the first lands before the second's delay slot,
    // the second only after it (in the kernel area).
    {
        SCOPED_TRACE("a load in a load's delay slot");
        load_words(0x8000E000, interp_dispatcher, sizeof interp_dispatcher / 4);
        ctx->gpr[T0] = 0xAAAA;
        ctx->gpr[T1] = 0xBBBB;
        ctx->gpr[A0] = data;
        call(0x8000E000 + (interp_dispatcher_delayed_pair - interp_dispatcher_address));
        EXPECT_EQ(ctx->gpr[T2], 0xBBBBu) << "the reader in the second load's delay slot";
        EXPECT_EQ(ctx->gpr[T3], 0x1234u) << "the first load's reader after the second";
        EXPECT_EQ(ctx->gpr[T4], 0x89ABCDEFu) << "the second load's reader after its delay slot";
    }
    // LWL then LWR into the register still pending from the LWL assemble the word.
    put_word(data + 16, 0x56781234);
    put_word(data + 20, 0x89ABCDEF);
    ctx->gpr[T0] = 0;
    ctx->gpr[A0] = data + 18;
    call(0x8000E000 + (interp_dispatcher_unaligned_pair - interp_dispatcher_address));
    EXPECT_EQ(ctx->gpr[T0], 0xCDEF5678u) << std::hex << ctx->gpr[T0];
}

TEST_F(Interp, DivisionEdgesAndLinkingBranches)
{
    struct Case {
        const char* name;
        std::vector<u32> words;
        u32 a0, a1;
        u32 reg;
        u32 expected;
    } cases[] = {
        {"DIV -5 / 0: LO", {0x0085001A, 0x00001012, 0x03E00008, 0}, static_cast<u32>(-5), 0, V0, 1},
        {"DIV -5 / 0: HI", {0x0085001A, 0x00001010, 0x03E00008, 0}, static_cast<u32>(-5), 0, V0, static_cast<u32>(-5)},
        {"DIV 0x80000000 / -1: LO", {0x0085001A, 0x00001012, 0x03E00008, 0}, 0x80000000, 0xFFFFFFFF, V0, 0x80000000},
        {"DIV 0x80000000 / -1: HI", {0x0085001A, 0x00001010, 0x03E00008, 0}, 0x80000000, 0xFFFFFFFF, V0, 0},
        {"DIVU 7 / 0: LO", {0x0085001B, 0x00001012, 0x03E00008, 0}, 7, 0, V0, 0xFFFFFFFF},
        // bltzal a1 (not taken) still links; then jr ra returns to the link.
        {"BLTZAL links untaken", {0x04B00002, 0, 0x001F1021, 0x00000000, 0x00000008, 0}, 0, 1, V0, 0},
        {"MTC0 Cause changes only IP0-IP1", {0x40846800, 0x40026800, 0x03E00008, 0}, 0xFFFFFFFF, 0, V0, 0x300},
    };
    u32 at = 0x80070000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load_words(at, c.words.data(), c.words.size());
        ctx->gpr[A0] = c.a0;
        ctx->gpr[A1] = c.a1;
        ctx->cop0[kCop0Cause] = 0;
        call(at);
        if (std::string(c.name) == "BLTZAL links untaken") {
            EXPECT_EQ(ctx->gpr[V0], at + 8) << "r31 was the link";
        } else {
            EXPECT_EQ(ctx->gpr[c.reg], c.expected);
        }
        at += 0x100;
    }
}

// The scoreboard step of a non-load: the live credit is spent (or one cycle charged), every
// register the instruction names loses its credit (r0's is kept), and a pending load
// becomes live. Cases with no credit held and with credits on named and unnamed registers.
TEST_F(Interp, NonLoadsStepTheLoadScoreboard)
{
    using Regs = std::vector<u32>;
    struct Case {
        const char* name;
        u32 word;
        Regs named;  // registers the instruction reads or writes
    } cases[] = {
        {"addu t1, t0, a0", 0x01044821, {T1, T0, A0}},
        {"sll t3, t0, 2", 0x00085880, {T3, T0}},
        {"sllv t1, t3, a0", 0x008B4804, {T1, T3, A0}},
        {"mthi t0", 0x01000011, {T0}},
        {"multu t3, a0", 0x01640019, {T3, A0}},
        {"lui t0, 0x1234", 0x3C081234, {T0}},
        {"addiu t3, zero, 5", 0x240B0005, {T3}},
        {"addiu zero, t0, 1", 0x25000001, {T0}},
        {"sb t3, 0(a0)", 0xA08B0000, {T3, A0}},
    };
    struct Start {
        const char* name;
        std::vector<std::pair<u32, u8>> credits;
        u32 live_reg;
        u32 pending;  // kNoLoadReg: none
    } starts[] = {
        {"no credit, nothing pending", {}, 0, kNoLoadReg},
        {"no credit, a load pending", {}, 0, T2},
        {"live credit on t0", {{T0, 2}, {A0, 1}, {T3, 3}, {0, 1}}, T0, kNoLoadReg},
        {"spent live slot, credits elsewhere", {{T3, 2}, {T4, 1}}, T0, T2},
        {"r0's credit live", {{0, 2}}, 0, kNoLoadReg},
    };
    const i32 icache = g_psx_icache_active;
    g_psx_icache_active = 0;  // no fetch cycles in the count
    for (const Start& st : starts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(st.name) + ": " + c.name);
            std::memset(ctx->credit, 0, sizeof ctx->credit);
            for (auto [reg, credit] : st.credits)
                ctx->credit[reg] = credit;
            ctx->credit_reg = static_cast<u8>(st.live_reg);
            ctx->pending_load_dest = static_cast<u8>(st.pending);
            ctx->pending_load_latency = 2;
            ctx->last_load_dest = 7;
            ctx->gpr[A0] = 0x80060000;
            u8 expected[32];
            std::memcpy(expected, ctx->credit, 32);
            const bool live = expected[st.live_reg] != 0;
            if (live)
                --expected[st.live_reg];
            for (u32 reg : c.named)
                if (reg != 0)
                    expected[reg] = 0;
            u8 expected_live_reg = static_cast<u8>(st.live_reg);
            if (st.pending != kNoLoadReg) {
                expected[st.pending] = 2;
                expected_live_reg = static_cast<u8>(expected_live_reg | st.pending);
            }
            const u64 before = psx_get_cycle_count();
            u32 next = 0;
            EXPECT_EQ(exec_one_fetched_inner(ctx, 0x80070000, c.word, &next), 0);
            EXPECT_EQ(psx_get_cycle_count() - before, live ? 0u : 1u);
            for (u32 reg = 0; reg < 32; ++reg)
                EXPECT_EQ(ctx->credit[reg], expected[reg]) << "register " << reg;
            EXPECT_EQ(ctx->credit_reg, expected_live_reg);
            EXPECT_EQ(ctx->last_load_dest, st.pending);
            EXPECT_EQ(ctx->pending_load_dest, kNoLoadReg);
        }
    }
    g_psx_icache_active = icache;
}

// With PGXP on, interpreted instructions feed its hooks: a precise screen position read from
// the GTE travels through a register move, a store and a load back.
TEST_F(Interp, InterpretedInstructionsCarryThePgxpShadow)
{
    const u32 sxy = 260u | (170u << 16);
    const i32 x = (260 << 16) + 0x4000, y = (170 << 16) + 0x8000;
    gte_write_data(ctx, 14, sxy);
    pgxp_set_enabled(0);
    pgxp_set_enabled(1);
    ASSERT_NE(g_pgxp_active, 0);
    pgxp_test_seed_gte_sxy(2, sxy, x, y, 0x8000, 1);
    ctx->gpr[A0] = 0x80060000;
    const u32 words[] = {
        0x48087000,  // mfc2 t0, SXY2
        0x01004821,  // addu t1, t0, zero
        0xAC890000,  // sw   t1, 0(a0)
        0x8C8A0000,  // lw   t2, 0(a0)
    };
    u32 pc = 0x80070000;
    for (u32 word : words) {
        u32 next = 0;
        EXPECT_EQ(exec_one_fetched(ctx, pc, word, &next), 0);
        pc += 4;
    }
    PgxpValue moved{}, stored{}, loaded{};
    EXPECT_TRUE(pgxp_test_get_gpr(T1, &moved));
    EXPECT_TRUE(pgxp_test_get_word(0x80060000, &stored));
    EXPECT_TRUE(pgxp_test_get_gpr(T2, &loaded));
    for (const PgxpValue* v : {&moved, &stored, &loaded}) {
        EXPECT_EQ(v->x, x);
        EXPECT_EQ(v->y, y);
    }
    EXPECT_EQ(ctx->gpr[T2], sxy);
    pgxp_set_enabled(0);
}

// The interrupt check at a transfer when nothing can be due: the check's fast exit with its
// batch flush and exit counter, the resume latch left as it was, then bail, redirect or go on.
TEST_F(Interp, TransferCheckWithNothingDueTakesTheFastExit)
{
    constexpr u32 kTarget = 0x80040000;
    const struct {
        const char* name;
        u32 batch, i_stat, i_mask, sr;
        u32 pc_before;  // the pc slot as the transfer left it
        i32 bail;
        int result;
        u32 pc_after;
        u64 none_exits, sr_exits, async_fires;
    } cases[] = {
        {"nothing pending", 0, 0, 0, kSrIec | kSrIm2, kTarget, 0, 0, kTarget, 1, 0, 0},
        {"a load's batch open", 7, 0, 0, kSrIec | kSrIm2, kTarget, 0, 0, kTarget, 1, 0, 0},
        {"pending but masked by SR", 0, 1, 1, kSrIm2, kTarget, 0, 0, kTarget, 0, 1, 0},
        {"pending but not enabled", 0, 1, 0, kSrIec | kSrIm2, kTarget, 0, 0, kTarget, 1, 0, 0},
        {"pc slot cleared by a return from exception", 0, 0, 0, kSrIec | kSrIm2, 0, 0, 0, kTarget, 1, 0, 1},
        {"pc slot elsewhere", 0, 0, 0, kSrIec | kSrIm2, 0x80050000, 0, 1, 0x80050000, 1, 0, 0},
        {"a bail pending", 0, 0, 0, kSrIec | kSrIm2, kTarget, 1, 1, kTarget, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        psx_cyc_batch_flush();
        psx_next_service_cycle = ~0ull;
        g_psx_cyc_batch = c.batch;
        g_psx_cyc_batch_limit = c.batch != 0 ? kBatchRoomCap : 0;
        const u64 clock = psx_get_cycle_count();
        i_stat = c.i_stat;
        i_mask = c.i_mask;
        ctx->cop0[kCop0Sr] = c.sr;
        ctx->cop0[kCop0Cause] = 0;
        ctx->pc = c.pc_before;
        g_psx_call_bail = c.bail;
        g_dirty_safe_resume_pc = 0x80012340;
        // Far from the periodic upkeep of the fast exit.
        g_irq_check.fast_none_exits = 100;
        g_irq_check.fast_sr_exits = 200;
        const u64 fires = g_async_rfe_fire_count;

        EXPECT_EQ(dirty_ram_pump_boundary(ctx, kTarget, 1), c.result);
        EXPECT_EQ(ctx->pc, c.pc_after);
        EXPECT_EQ(g_irq_check.fast_none_exits - 100, c.none_exits);
        EXPECT_EQ(g_irq_check.fast_sr_exits - 200, c.sr_exits);
        EXPECT_EQ(g_async_rfe_fire_count - fires, c.async_fires);
        EXPECT_EQ(g_dirty_safe_resume_pc, 0x80012340u);
        EXPECT_EQ(g_psx_cyc_batch, 0u) << "the check closes the batch";
        EXPECT_EQ(psx_cycle_count, clock);
    }
    g_psx_call_bail = 0;
    i_stat = 0;
    i_mask = 0;
}

} // namespace

namespace {

using test_support::fnv1a;

// A long guest program run to its end, with the instruction cache and the load scoreboard
// on: what it leaves in RAM and the registers, how many instructions ran and how many
// cycles they took. Pinned from the interpreter as it was before its bookkeeping was
// reworked, so any change to a result or to a single cycle shows here.
struct PinnedRun {
    const char* program;
    u32 rounds;  // bench_rounds for the compute program, 0 for none
    u64 instructions;
    u64 cycles;
    u64 ram_digest;
    u64 register_digest;
    u64 executed_digest;  // the executed-word and executed-page bitmaps
};

constexpr PinnedRun kPinnedRuns[] = {
    {"interp_arith", 0, 26367, 43414, 0xE3A863392302CA65ull, 0x4C9C0A5A13CF2DB7ull,
     0x3EC79FB98D547189ull},
    {"interp_compute_trace", 2, 97968, 119682, 0x4B8E7C5D5AC41A3Full, 0xEABBB6EE44484BA8ull,
     0x53C21D4DD439C12Cull},
};

} // namespace

TEST_F(Interp, LongProgramsRunCycleForCycleAsPinned)
{
    for (const PinnedRun& pinned : kPinnedRuns) {
        SCOPED_TRACE(pinned.program);
        SetUp();
        psx_icache_reset();
        g_psx_icache_active = 1;
        std::memset(g_dirty_ram_exec_pc_bitmap, 0, sizeof g_dirty_ram_exec_pc_bitmap);
        std::memset(g_dirty_ram_exec_page_bitmap, 0, sizeof g_dirty_ram_exec_page_bitmap);
        code_pages_exec_pages_changed();
        GuestProgram program = load_guest_program(pinned.program);
        if (pinned.rounds != 0)
            put_word(program.symbol("bench_rounds"), pinned.rounds);
        ctx->gpr[GP] = program.gp;
        ctx->gpr[SP] = kStack;
        const u64 insns = g_dirty_ram_insns_run;
        const u64 cycles = psx_get_cycle_count();
        call(program.symbol("main"));
        const u64 ran = g_dirty_ram_insns_run - insns;
        const u64 took = psx_get_cycle_count() - cycles;
        const u64 ram = fnv1a(g_psx_memory.ram, kRamMask + 1);
        u64 regs = fnv1a(ctx->gpr, sizeof ctx->gpr);
        regs = fnv1a(&ctx->hi, sizeof ctx->hi, regs);
        regs = fnv1a(&ctx->lo, sizeof ctx->lo, regs);
        u64 executed = fnv1a(g_dirty_ram_exec_pc_bitmap, sizeof g_dirty_ram_exec_pc_bitmap);
        executed = fnv1a(g_dirty_ram_exec_page_bitmap, sizeof g_dirty_ram_exec_page_bitmap, executed);
        EXPECT_EQ(ran, pinned.instructions);
        EXPECT_EQ(took, pinned.cycles);
        EXPECT_EQ(ram, pinned.ram_digest);
        EXPECT_EQ(regs, pinned.register_digest);
        EXPECT_EQ(executed, pinned.executed_digest);
    }
}

// The lean run (register instructions, branches, loads and stores while every mode is in its
// usual state) against the general step: the same long programs, in the modes that change
// the lean run's own path, give the same results, cycles, bitmaps, scoreboard and counters.
TEST_F(Interp, LeanRunGivesWhatTheGeneralStepGives)
{
    struct Outcome {
        u64 instructions, cycles, ram, regs, executed, scoreboard;
        u64 fast_exits, blocks, pumps, since_last_check, stores;
        u32 last_store_pc;
    };
    auto run = [&](const char* name, const char* entry, u32 rounds, i32 icache, i32 load_delay, i32 lean_off) {
        fresh_run(icache, lean_off);
        g_psx_load_delay = load_delay;
        psx_plain_access_watch_recompute();
        GuestProgram program = load_guest_program(name);
        if (rounds != 0)
            put_word(program.symbol("bench_rounds"), rounds);
        ctx->gpr[GP] = program.gp;
        ctx->gpr[SP] = kStack;
        ctx->gpr[A0] = rounds;
        const u64 insns = g_dirty_ram_insns_run;
        const u64 cycles = psx_get_cycle_count();
        const u64 exits = g_irq_check.fast_none_exits + g_irq_check.fast_sr_exits;
        const u64 blocks = g_dirty_ram_blocks_run;
        const u64 pumps = g_dirty_pump_count;
        const u64 stores = g_guest_store_count;
        g_debug_last_store_pc = 0;
        call(program.symbol(entry));
        Outcome o{};
        o.instructions = g_dirty_ram_insns_run - insns;
        o.cycles = psx_get_cycle_count() - cycles;
        o.ram = fnv1a(g_psx_memory.ram, kRamMask + 1);
        o.regs = fnv1a(ctx->gpr, sizeof ctx->gpr);
        o.regs = fnv1a(&ctx->hi, sizeof ctx->hi, o.regs);
        o.regs = fnv1a(&ctx->lo, sizeof ctx->lo, o.regs);
        o.executed = fnv1a(g_dirty_ram_exec_pc_bitmap, sizeof g_dirty_ram_exec_pc_bitmap);
        o.executed = fnv1a(g_dirty_ram_exec_page_bitmap, sizeof g_dirty_ram_exec_page_bitmap, o.executed);
        o.executed = fnv1a(g_psx_icache_tv, sizeof g_psx_icache_tv, o.executed);
        o.scoreboard = fnv1a(ctx->credit, sizeof ctx->credit);
        const u8 dests[] = {ctx->credit_reg, ctx->last_load_dest, ctx->pending_load_dest};
        o.scoreboard = fnv1a(dests, sizeof dests, o.scoreboard);
        o.scoreboard = fnv1a(&g_psx_cyc_batch, sizeof g_psx_cyc_batch, o.scoreboard);
        o.fast_exits = g_irq_check.fast_none_exits + g_irq_check.fast_sr_exits - exits;
        o.blocks = g_dirty_ram_blocks_run - blocks;
        o.pumps = g_dirty_pump_count - pumps;
        o.since_last_check = g_dirty_ram_insns_run - g_dirty_ram_state.last_dirty_irq_pump_insns;
        o.stores = g_guest_store_count - stores;
        o.last_store_pc = g_debug_last_store_pc;
        return o;
    };
    const i32 icache = g_psx_icache_active, load_delay = g_psx_load_delay;
    const struct {
        const char* mode;
        i32 icache, load_delay;
    } modes[] = {
        {"cache on", 1, 1},
        {"cache off", 0, 1},
        {"load timing off", 1, 0},
    };
    // compute() called straight too, so that its own stores (not main's) are the last ones.
    const struct {
        const char* name;
        const char* entry;
        u32 rounds;
    } programs[] = {{"interp_arith", "main", 0}, {"interp_compute_trace", "main", 2}, {"interp_compute_trace", "compute", 2}};
    for (const auto& m : modes) {
        for (const auto& p : programs) {
            SCOPED_TRACE(std::string(m.mode) + ": " + p.name + " " + p.entry);
            const Outcome general = run(p.name, p.entry, p.rounds, m.icache, m.load_delay, 1);
            const Outcome lean = run(p.name, p.entry, p.rounds, m.icache, m.load_delay, 0);
            EXPECT_GT(general.instructions, 20000u);
            EXPECT_EQ(lean.instructions, general.instructions);
            EXPECT_EQ(lean.cycles, general.cycles);
            EXPECT_EQ(lean.ram, general.ram);
            EXPECT_EQ(lean.regs, general.regs);
            EXPECT_EQ(lean.executed, general.executed);
            EXPECT_EQ(lean.scoreboard, general.scoreboard);
            EXPECT_EQ(lean.fast_exits, general.fast_exits);
            EXPECT_EQ(lean.blocks, general.blocks);
            EXPECT_EQ(lean.pumps, general.pumps);
            EXPECT_EQ(lean.since_last_check, general.since_last_check);
            EXPECT_GT(general.stores, 1000u);
            EXPECT_EQ(lean.stores, general.stores);
            EXPECT_NE(general.last_store_pc, 0u);
            EXPECT_EQ(lean.last_store_pc, general.last_store_pc);
        }
    }
    g_interp_lean_off = 0;
    g_psx_icache_active = icache;
    g_psx_load_delay = load_delay;
    psx_plain_access_watch_recompute();
}

// Stores the lean run makes itself (RAM on a page without bookkeeping) against the bus's own
// store functions: a loop of word, half and byte stores into a data page, and the same loop
// storing into its own code page (where the bus has bookkeeping to do), leave the same bytes,
// store count, last store pc, bitmaps, instructions and cycles (the second time the loop runs).
TEST_F(Interp, LeanStoresLeaveWhatTheBusStoresLeave)
{
    constexpr u32 kCode = 0x80040000;  // below the game's text
    constexpr u32 kV1 = 3, kT1 = 9, kT2 = 10;
    struct Outcome {
        u64 instructions, cycles, ram, executed, stores;
        u32 last_store_pc;
    };
    auto run = [&](u32 data, i32 icache, i32 lean_off) {
        fresh_run(icache, lean_off);
        const u32 program[] = {
            i_type(0x0F, 0, kV1, data >> 16),       // lui v1, data
            i_type(0x0D, kV1, kV1, data),           // ori v1, v1, data
            i_type(0x09, kV1, kT2, 512),            // addiu t2, v1, 512
            i_type(0x0F, 0, kT1, 0x1234),           // lui t1, 0x1234
            i_type(0x2B, kV1, kT1, 0),              // loop: sw t1, 0(v1)
            i_type(0x29, kV1, kT1, 4),              // sh t1, 4(v1)
            i_type(0x28, kV1, kT1, 6),              // sb t1, 6(v1)
            i_type(0x09, kV1, kV1, 8),              // addiu v1, v1, 8
            i_type(0x09, kT1, kT1, 3),              // addiu t1, t1, 3
            i_type(0x05, kV1, kT2, 0xFFFA),         // bne v1, t2, loop
            0,                                      // nop
            31u << 21 | 0x08,                       // jr ra
            0,                                      // nop
        };
        load_words(kCode, program, sizeof program / 4);
        call(kCode);  // the second run finds every word executed and cached
        const u64 insns = g_dirty_ram_insns_run;
        const u64 cycles = psx_get_cycle_count();
        const u64 stores = g_guest_store_count;
        g_debug_last_store_pc = 0;
        call(kCode);
        Outcome o{};
        o.instructions = g_dirty_ram_insns_run - insns;
        o.cycles = psx_get_cycle_count() - cycles;
        o.ram = fnv1a(g_psx_memory.ram, kRamMask + 1);
        o.executed = fnv1a(g_dirty_ram_exec_pc_bitmap, sizeof g_dirty_ram_exec_pc_bitmap);
        o.executed = fnv1a(g_dirty_ram_exec_page_bitmap, sizeof g_dirty_ram_exec_page_bitmap, o.executed);
        o.stores = g_guest_store_count - stores;
        o.last_store_pc = g_debug_last_store_pc;
        return o;
    };
    const struct {
        const char* name;
        u32 data;
        i32 icache;
    } cases[] = {{"data page", kCode + 0x8000, 1},
                 {"own code page", kCode + 0x800, 1},
                 {"own code page, cache off", kCode + 0x800, 0}};
    const i32 icache = g_psx_icache_active;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome general = run(c.data, c.icache, 1);
        const Outcome lean = run(c.data, c.icache, 0);
        EXPECT_EQ(general.stores, 3u * 64);
        EXPECT_EQ(general.last_store_pc, kCode + 24);
        EXPECT_EQ(word(c.data + 504), 0x12340000u + 3 * 63);
        EXPECT_EQ(lean.instructions, general.instructions);
        EXPECT_EQ(lean.cycles, general.cycles);
        EXPECT_EQ(lean.ram, general.ram);
        EXPECT_EQ(lean.executed, general.executed);
        EXPECT_EQ(lean.stores, general.stores);
        EXPECT_EQ(lean.last_store_pc, general.last_store_pc);
    }
    g_interp_lean_off = 0;
    g_psx_icache_active = icache;
}

// Code placed at run time above the game's text (a module loaded from the disc) returns into
// the text, whose page the disc's DMA marked as code placed at run time and whose bytes there
// are not the translation's instructions: every run, the lean run's included (the second,
// once the module's words are known executed), leaves at the return for the loop to run the
// translation, and interprets nothing of the text.
TEST_F(Interp, CodeAboveTheTextLeavesAtItsReturnIntoTheText)
{
    constexpr u32 kModule = 0x801D8000;
    constexpr u32 kReturn = 0x800C8000;  // in the text, where no routine of these tests lies
    constexpr u32 kNotAnInstruction = 0x7C047CC6;  // primary opcode 0x1F
    const u32 module[] = {31u << 21 | 0x08, 0};  // jr ra / nop
    const i32 icache = g_psx_icache_active;
    for (const i32 lean_off : {1, 0}) {
        for (const i32 cache : {0, 1}) {
            SCOPED_TRACE(testing::Message() << (lean_off ? "general step" : "lean run") << ", cache " << cache);
            fresh_run(cache, lean_off);
            load_words(kReturn, &kNotAnInstruction, 1);
            load_words(kModule, module, 2);
            for (int call = 0; call < 2; ++call) {
                SCOPED_TRACE(call == 0 ? "first call" : "second call");
                ctx->gpr[RA] = kReturn;
                const u64 insns = g_dirty_ram_insns_run;
                EXPECT_EQ(dirty_ram_dispatch(ctx, kModule, 0), 1);
                EXPECT_EQ(ctx->pc, kReturn) << "the return left to the loop";
                EXPECT_EQ(g_dirty_ram_insns_run - insns, 2u) << "the module's two words only";
                EXPECT_EQ(g_unsupported_seen, 0) << "no word of the text interpreted";
            }
        }
    }
    g_interp_lean_off = 0;
    g_psx_icache_active = icache;
}

// A run given a stop pc ends when a sequential step reaches it, the lean run's steps
// included: in straight register code and in a load's shadow, from an entry below the stop.
TEST_F(Interp, ARunEndsAtItsStopPcInTheLeanRunToo)
{
    constexpr u32 kCode = 0x80040000;  // below the game's text
    const u32 addiu_t3 = i_type(0x09, T3, T3, 1);
    const std::vector<u32> straight = {
        i_type(0x0F, 0, V1, (kCode + 0x8000) >> 16),  // lui v1, data
        addiu_t3, addiu_t3, addiu_t3, addiu_t3,
        i_type(0x23, V1, T0, 0),  // lw t0, 0(v1)
        addiu_t3, addiu_t3, addiu_t3, addiu_t3, addiu_t3, addiu_t3, addiu_t3,
        31u << 21 | 0x08,  // jr ra
        0,
    };
    // A jump over +12 and a loop back to it: every word runs in the first call, and the stop
    // pc is then reached by a transfer into code the run has already seen.
    const std::vector<u32> looping = {
        addiu_t3,
        0x08000000u | (((kCode + 16) >> 2) & 0x03FFFFFFu),  // j +16
        0,
        addiu_t3,                    // +12
        addiu_t3,                    // +16
        i_type(0x0A, T3, T4, 4),     // slti t4, t3, 4
        i_type(0x05, T4, 0, -4),     // bne t4, zero, +12
        0,
        31u << 21 | 0x08,  // jr ra
        0,
    };
    struct Outcome {
        u64 instructions, cycles, scoreboard;
        u32 t3, pc;
        int result;
    };
    auto run = [&](const std::vector<u32>& program, u32 stop, i32 lean_off) {
        fresh_run(1, lean_off);
        load_words(kCode, program.data(), static_cast<u32>(program.size()));
        ctx->gpr[T3] = 0;
        call(kCode);  // every word executed and cached
        ctx->gpr[T3] = 0;
        ctx->gpr[RA] = 0;
        const u64 insns = g_dirty_ram_insns_run;
        const u64 cycles = psx_get_cycle_count();
        Outcome o{};
        o.result = dirty_ram_dispatch(ctx, kCode, stop);
        o.instructions = g_dirty_ram_insns_run - insns;
        o.cycles = psx_get_cycle_count() - cycles;
        o.scoreboard = fnv1a(ctx->credit, sizeof ctx->credit);
        o.t3 = ctx->gpr[T3];
        o.pc = ctx->pc;
        return o;
    };
    const struct {
        const char* name;
        const std::vector<u32>& program;
        u32 stop;
        u32 t3;
    } cases[] = {
        {"straight code", straight, kCode + 12, 2},
        {"a load's shadow", straight, kCode + 36, 7},
        {"a jump onto it", looping, kCode + 16, 1},
        {"a branch back to it", looping, kCode + 12, 2},
    };
    const i32 icache = g_psx_icache_active;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome general = run(c.program, c.stop, 1);
        const Outcome lean = run(c.program, c.stop, 0);
        EXPECT_EQ(general.t3, c.t3);
        EXPECT_EQ(general.pc, c.stop);
        EXPECT_EQ(lean.result, general.result);
        EXPECT_EQ(lean.t3, general.t3);
        EXPECT_EQ(lean.pc, general.pc);
        EXPECT_EQ(lean.instructions, general.instructions);
        EXPECT_EQ(lean.cycles, general.cycles);
        EXPECT_EQ(lean.scoreboard, general.scoreboard);
    }
    g_interp_lean_off = 0;
    g_psx_icache_active = icache;
}

// A loop whose branches land in code the run has already seen: with the boundary check quiet
// the lean run keeps them, with a software interrupt raised (not taken: IEc off) every one
// must take the check's slow way, as the general step does.
TEST_F(Interp, ALoopInSeenCodeTakesTheBoundaryCheckAsTheGeneralStep)
{
    constexpr u32 kCode = 0x80040000;  // below the game's text
    const u32 program[] = {
        i_type(0x09, T3, T3, 1),   // addiu t3, t3, 1
        i_type(0x0A, T3, T4, 40),  // slti t4, t3, 40
        i_type(0x05, T4, 0, -3),   // bne t4, zero, back to the addiu
        0,
        31u << 21 | 0x08,  // jr ra
        0,
    };
    struct Outcome {
        u64 instructions, cycles, none_exits, sr_exits;
        u32 t3;
        int result;
    };
    auto run = [&](u32 cause, i32 lean_off) {
        fresh_run(1, lean_off);
        load_words(kCode, program, sizeof program / 4);
        ctx->gpr[T3] = 0;
        call(kCode);  // every word executed and cached
        ctx->gpr[T3] = 0;
        ctx->gpr[RA] = 0;
        ctx->cop0[kCop0Sr] = kCauseSoftwareIrqs;  // the software lines unmasked, IEc off
        ctx->cop0[kCop0Cause] = cause;
        const u64 insns = g_dirty_ram_insns_run;
        const u64 cycles = psx_get_cycle_count();
        const u64 none_exits = g_irq_check.fast_none_exits, sr_exits = g_irq_check.fast_sr_exits;
        Outcome o{};
        o.result = dirty_ram_dispatch(ctx, kCode, 0);
        o.instructions = g_dirty_ram_insns_run - insns;
        o.cycles = psx_get_cycle_count() - cycles;
        o.none_exits = g_irq_check.fast_none_exits - none_exits;
        o.sr_exits = g_irq_check.fast_sr_exits - sr_exits;
        o.t3 = ctx->gpr[T3];
        ctx->cop0[kCop0Cause] = 0;
        return o;
    };
    const struct {
        const char* name;
        u32 cause;
        bool fast_exits;
    } cases[] = {{"quiet", 0, true}, {"a software interrupt raised", 0x100, false}};
    const i32 icache = g_psx_icache_active;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome general = run(c.cause, 1);
        const Outcome lean = run(c.cause, 0);
        EXPECT_EQ(general.t3, 40u);
        EXPECT_EQ(general.none_exits + general.sr_exits != 0, c.fast_exits);
        EXPECT_EQ(lean.result, general.result);
        EXPECT_EQ(lean.t3, general.t3);
        EXPECT_EQ(lean.instructions, general.instructions);
        EXPECT_EQ(lean.cycles, general.cycles);
        EXPECT_EQ(lean.none_exits, general.none_exits);
        EXPECT_EQ(lean.sr_exits, general.sr_exits);
    }
    g_interp_lean_off = 0;
    g_psx_icache_active = icache;
}

// The instructions in a RAM load's shadow (the lean run keeps the load's credit in locals):
// short hand-encoded sequences that end the shadow in each of its ways (the credit running
// out on straight code or on a branch, a branch, its slot or a store naming the register,
// another load, a store the bus must make, a page end, the run's return with the credit
// still held), a store into the code's own page after the run has read the code's executed
// bits, and a jump into the next page leave, against the general step, the same registers,
// RAM, cycles, counters, executed bits and scoreboard bytes, with the cache model on and off.
TEST_F(Interp, LoadShadowsLeaveWhatTheGeneralStepLeaves)
{
    constexpr u32 kCode = 0x80040000;  // below the game's text
    constexpr u32 kData = kCode + 0x8000;
    const u32 nop = 0, ret = r_type(0x08, RA, 0, 0);
    const u32 addu_t1 = r_type(0x21, T1, A0, T1), addiu_t3 = i_type(0x09, T3, T3, 1), sll_t4 = r_type(0x00, 0, T4, T4, 1);
    const u32 lw_t0 = i_type(0x23, V1, T0, 0), lbu_t0 = i_type(0x24, V1, T0, 5), lh_t0 = i_type(0x21, V1, T0, 2);
    struct Case {
        const char* name;
        u32 at;     // where the sequence goes (its first word is the load)
        u32 data;   // v1 while it runs
        std::vector<u32> words;
        u8 credit;
    };
    // credit: what the general step leaves as t0's credit at the end.
    const Case cases[] = {
        {"the credit held at the return", kCode, kData, {lw_t0, addu_t1, ret, nop}, 3},
        {"the credit running out on straight code", kCode, kData,
         {lw_t0, addu_t1, addiu_t3, sll_t4, addiu_t3, sll_t4, addiu_t3, ret, nop}, 0},
        {"the credit running out on a branch", kCode, kData,
         {lw_t0, addu_t1, addiu_t3, sll_t4, addiu_t3, sll_t4, ret, nop}, 0},
        {"the credit running out in a slot", kCode, kData, {lw_t0, addu_t1, addiu_t3, sll_t4, addiu_t3, ret, sll_t4}, 0},
        {"a branch naming the register", kCode, kData,
         {lbu_t0, addu_t1, i_type(0x04, T0, 0, 1), sll_t4, addiu_t3, addiu_t3, ret, nop}, 0},
        {"a slot naming the register", kCode, kData,
         {lh_t0, addu_t1, i_type(0x05, A0, 0, 1), r_type(0x21, T0, T1, T2), addiu_t3, addiu_t3, ret, nop}, 0},
        {"plain stores, the second naming the register", kCode, kData,
         {lw_t0, addu_t1, i_type(0x2B, V1, T1, 8), i_type(0x28, V1, T0, 12), addiu_t3, ret, nop}, 0},
        {"a store the bus makes (into the code's own page)", kCode, kCode + 0x800,
         {lw_t0, addu_t1, i_type(0x29, V1, T1, 8), ret, nop}, 2},
        {"a store the bus makes into the code's own page after one into data (the bits read again)", kCode, kData,
         {i_type(0x09, 0, A0, 2), i_type(0x0F, 0, T6, (kCode + 0x800) >> 16), i_type(0x0D, T6, T6, kCode + 0x800),
          i_type(0x2B, V1, T1, 0), addiu_t3, r_type(0x25, T6, 0, V1), i_type(0x09, A0, A0, 0xFFFF),
          i_type(0x05, A0, 0, 0xFFFB), nop, ret, nop},
         0},
        {"a load in the shadow", kCode, kData, {lw_t0, addu_t1, i_type(0x23, V1, T2, 4), addiu_t3, sll_t4, ret, nop}, 0},
        {"a jump and a jump register in the shadow", kCode, kData,
         {lw_t0, addu_t1, 0x02u << 26 | (((kCode + 16) >> 2) & 0x03FFFFFF), addiu_t3, r_type(0x08, T5, 0, 0), sll_t4, ret,
          nop},
         0},
        {"the next instruction naming the register", kCode, kData, {lw_t0, r_type(0x21, T0, T1, T0), ret, nop}, 3},
        {"an instruction in the shadow writing the register", kCode, kData,
         {lw_t0, addu_t1, r_type(0x21, T1, A0, T0), addiu_t3, ret, nop}, 0},
        {"an immediate in the shadow writing the register", kCode, kData,
         {lw_t0, addu_t1, i_type(0x09, T3, T0, 7), sll_t4, ret, nop}, 0},
        {"the shadow crossing a page end", kCode + 0xFF4, kData, {lw_t0, addu_t1, addiu_t3, sll_t4, ret, nop}, 1},
        {"the load at a page end", kCode + 0xFFC, kData, {lw_t0, addu_t1, ret, nop}, 3},
        {"a jump into the next page", kCode + 0xFF0, kData,
         {0x02u << 26 | (((kCode + 0x1008) >> 2) & 0x03FFFFFF), addiu_t3, sll_t4, addiu_t3, sll_t4, addiu_t3, lw_t0,
          addu_t1, ret, nop},
         3},
    };
    struct Outcome {
        u64 instructions, cycles, ram, regs, scoreboard, stores, executed;
        u32 last_store_pc;
        u8 credit;
    };
    auto run = [&](const Case& c, i32 icache, i32 lean_off) {
        fresh_run(icache, lean_off);
        // v1 = data and t5 = the sequence's seventh word (the jump register's target), then
        // the sequence.
        std::vector<u32> program = {i_type(0x0F, 0, V1, c.data >> 16), i_type(0x0D, V1, V1, c.data),
                                    i_type(0x0F, 0, T5, (c.at + 24) >> 16), i_type(0x0D, T5, T5, c.at + 24)};
        program.insert(program.end(), c.words.begin(), c.words.end());
        load_words(c.at - 16, program.data(), program.size());
        const u32 data[] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
        put_words(kData, data, 4);
        call(c.at - 16);  // the second run finds every word executed and cached
        const u64 insns = g_dirty_ram_insns_run;
        const u64 cycles = psx_get_cycle_count();
        const u64 stores = g_guest_store_count;
        g_debug_last_store_pc = 0;
        for (u32 reg = 1; reg < 32; ++reg)
            ctx->gpr[reg] = reg * 0x01010101u;
        call(c.at - 16);
        Outcome o{};
        o.instructions = g_dirty_ram_insns_run - insns;
        o.cycles = psx_get_cycle_count() - cycles;
        o.ram = fnv1a(g_psx_memory.ram, kRamMask + 1);
        o.regs = fnv1a(ctx->gpr, sizeof ctx->gpr);
        o.scoreboard = fnv1a(ctx->credit, sizeof ctx->credit);
        const u8 dests[] = {ctx->credit_reg, ctx->last_load_dest, ctx->pending_load_dest};
        o.scoreboard = fnv1a(dests, sizeof dests, o.scoreboard);
        o.scoreboard = fnv1a(&ctx->pending_load_latency, sizeof ctx->pending_load_latency, o.scoreboard);
        o.scoreboard = fnv1a(&g_psx_cyc_batch, sizeof g_psx_cyc_batch, o.scoreboard);
        o.scoreboard = fnv1a(&g_psx_cyc_batch_limit, sizeof g_psx_cyc_batch_limit, o.scoreboard);
        o.stores = g_guest_store_count - stores;
        o.last_store_pc = g_debug_last_store_pc;
        o.credit = ctx->credit[T0];
        o.executed = fnv1a(g_dirty_ram_exec_pc_bitmap, sizeof g_dirty_ram_exec_pc_bitmap);
        o.executed = fnv1a(g_dirty_ram_exec_page_bitmap, sizeof g_dirty_ram_exec_page_bitmap, o.executed);
        return o;
    };
    const i32 icache = g_psx_icache_active;
    for (const i32 cache : {1, 0}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (cache ? ", cache on" : ", cache off"));
            const Outcome general = run(c, cache, 1);
            const Outcome lean = run(c, cache, 0);
            EXPECT_GE(general.instructions, 8u);
            EXPECT_EQ(general.credit, c.credit);
            EXPECT_EQ(lean.credit, general.credit);
            EXPECT_EQ(lean.instructions, general.instructions);
            EXPECT_EQ(lean.cycles, general.cycles);
            EXPECT_EQ(lean.ram, general.ram);
            EXPECT_EQ(lean.regs, general.regs);
            EXPECT_EQ(lean.scoreboard, general.scoreboard);
            EXPECT_EQ(lean.stores, general.stores);
            EXPECT_EQ(lean.last_store_pc, general.last_store_pc);
            EXPECT_EQ(lean.executed, general.executed);
        }
    }
    g_interp_lean_off = 0;
    g_psx_icache_active = icache;
}

// Code the run has executed, with the cache tags of some of its words taken by other code (a
// word of another page at the same offset): the lean run takes in a range of words at a time,
// and each word whose tag does not hold its pc must still take its fetch as the general step
// does. The stale word is the loop's head (a branch target), a word of straight code before or
// after a load's shadow, the load's next word, a branch, a branch's slot, or the return's slot.
TEST_F(Interp, StaleCacheTagsInSeenCodeTakeTheirFetchAsInTheGeneralStep)
{
    constexpr u32 kCode = 0x80040000;  // below the game's text
    constexpr u32 kData = kCode + 0x8000;
    const u32 program[] = {
        i_type(0x0F, 0, V1, kData >> 16),    // lui v1, data
        i_type(0x0D, V1, V1, kData),         // ori v1, v1, data
        i_type(0x09, T3, T3, 1),             // loop: addiu t3, t3, 1
        r_type(0x21, A0, T1, T1),            // addu t1, a0, t1
        i_type(0x0A, T3, T4, 40),            // slti t4, t3, 40
        i_type(0x23, V1, T0, 0),             // lw t0, 0(v1)
        r_type(0x21, A0, T2, T2),            // addu t2, a0, t2
        r_type(0x00, 0, T5, T5, 1),          // sll t5, t5, 1
        i_type(0x09, T6, T6, 1),             // addiu t6, t6, 1
        i_type(0x09, T7, T7, 1),             // addiu t7, t7, 1
        i_type(0x09, T8, T8, 1),             // addiu t8, t8, 1
        i_type(0x09, T9, T9, 1),             // addiu t9, t9, 1
        i_type(0x05, T4, 0, -11),            // bne t4, zero, loop
        r_type(0x00, 0, T4, T4, 1),          // sll t4, t4, 1
        r_type(0x08, RA, 0, 0),              // jr ra
        r_type(0x21, T0, T1, T2),            // addu t2, t0, t1
    };
    struct Outcome {
        u64 instructions, cycles, regs, tags;
    };
    auto run = [&](const std::vector<u32>& stale, i32 lean_off) {
        fresh_run(1, lean_off);
        load_words(kCode, program, sizeof program / 4);
        const u32 data = 0x01020304;
        put_words(kData, &data, 1);
        ctx->gpr[T3] = 0;
        call(kCode);  // every word executed and cached
        for (const u32 word : stale) {
            const u32 pc = kCode + word * 4;
            g_psx_icache_tv[(pc >> 2) & (kIcacheWords - 1)] = pc + 0x1000;
        }
        ctx->gpr[T3] = 0;
        const u64 insns = g_dirty_ram_insns_run;
        const u64 cycles = psx_get_cycle_count();
        call(kCode);
        Outcome o{};
        o.instructions = g_dirty_ram_insns_run - insns;
        o.cycles = psx_get_cycle_count() - cycles;
        o.regs = fnv1a(ctx->gpr, sizeof ctx->gpr);
        o.tags = fnv1a(g_psx_icache_tv, sizeof g_psx_icache_tv);
        EXPECT_EQ(ctx->gpr[T3], 40u);
        return o;
    };
    const struct {
        const char* name;
        std::vector<u32> stale;
    } cases[] = {
        {"none stale", {}},
        {"the loop's head", {2}},
        {"straight code", {3}},
        {"the load's next word", {6}},
        {"straight code after the load's shadow", {10}},
        {"a branch", {12}},
        {"a branch's slot", {13}},
        {"the return's slot", {15}},
        {"the entry and the slot", {0, 13}},
    };
    const i32 icache = g_psx_icache_active;
    u64 clean_cycles = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome general = run(c.stale, 1);
        const Outcome lean = run(c.stale, 0);
        if (c.stale.empty())
            clean_cycles = general.cycles;
        else
            EXPECT_GT(general.cycles, clean_cycles);  // the refetch costs
        EXPECT_EQ(lean.instructions, general.instructions);
        EXPECT_EQ(lean.cycles, general.cycles);
        EXPECT_EQ(lean.regs, general.regs);
        EXPECT_EQ(lean.tags, general.tags);
    }
    g_interp_lean_off = 0;
    g_psx_icache_active = icache;
}

// Multiplies and the moves from HI/LO in the lean run: a move at each distance from its
// multiply (a wait of several cycles, a wait of one that hides behind the move, no wait), with
// operands of short and long latency, leaves what the general step leaves.
TEST_F(Interp, MultipliesAndTheirWaitsRunAsInTheGeneralStep)
{
    constexpr u32 kCode = 0x80040000;  // below the game's text
    struct Outcome {
        u64 instructions, counted, cycles, regs, ready;
        u32 hi, lo;
    };
    auto run = [&](u32 a, u32 b, u32 distance, i32 lean_off) {
        fresh_run(1, lean_off);
        std::vector<u32> program = {
            i_type(0x0F, 0, A0, a >> 16), i_type(0x0D, A0, A0, a), i_type(0x0F, 0, A1, b >> 16),
            i_type(0x0D, A1, A1, b),
            r_type(0x19, A1, A0, 0),  // multu a1, a0
            i_type(0x09, T3, T3, 1),
            r_type(0x10, 0, 0, T6),   // mfhi t6
            r_type(0x12, 0, 0, T7),   // mflo t7
            r_type(0x18, A0, A1, 0),  // mult a0, a1
        };
        for (u32 i = 0; i < distance; ++i)
            program.push_back(i_type(0x09, T3, T3, 1));
        const u32 tail[] = {
            r_type(0x12, 0, 0, T4),  // mflo t4
            r_type(0x10, 0, 0, T5),  // mfhi t5
            r_type(0x08, RA, 0, 0),  // jr ra
            0,
        };
        program.insert(program.end(), std::begin(tail), std::end(tail));
        load_words(kCode, program.data(), program.size());
        call(kCode);  // every word executed and cached
        const u64 insns = g_dirty_ram_insns_run;
        const u64 cycles = psx_get_cycle_count();
        const DirtyPcStats* stats = dirty_ram_pc_stats(kCode & kRamMask);
        const u64 counted = stats != nullptr ? stats->instructions : 0;
        call(kCode);
        Outcome o{};
        o.instructions = g_dirty_ram_insns_run - insns;
        o.counted = (stats != nullptr ? stats->instructions : 0) - counted;
        o.cycles = psx_get_cycle_count() - cycles;
        o.regs = fnv1a(ctx->gpr, sizeof ctx->gpr);
        o.ready = ctx->muldiv_ready_cycle - psx_get_cycle_count();
        o.hi = ctx->hi;
        o.lo = ctx->lo;
        return o;
    };
    const struct {
        const char* name;
        u32 a, b;
    } operands[] = {{"short latency", 0x000001F3, 0xFFFFFFF9}, {"long latency", 0x7FFFFFF1, 0x89ABCDEF}};
    const i32 icache = g_psx_icache_active;
    for (const auto& c : operands) {
        for (u32 distance = 0; distance <= 10; ++distance) {
            SCOPED_TRACE(std::string(c.name) + ", distance " + std::to_string(distance));
            const Outcome general = run(c.a, c.b, distance, 1);
            const Outcome lean = run(c.a, c.b, distance, 0);
            EXPECT_EQ(general.lo, static_cast<u32>(static_cast<u64>(c.b) * c.a));
            EXPECT_EQ(general.counted + 1, general.instructions);  // the return and its slot count once
            EXPECT_EQ(lean.instructions, general.instructions);
            EXPECT_EQ(lean.counted, general.counted);
            EXPECT_EQ(lean.cycles, general.cycles);
            EXPECT_EQ(lean.regs, general.regs);
            EXPECT_EQ(lean.ready, general.ready);
            EXPECT_EQ(lean.hi, general.hi);
            EXPECT_EQ(lean.lo, general.lo);
        }
    }
    g_interp_lean_off = 0;
    g_psx_icache_active = icache;
}

// ---- Kept loops ----
// A loop whose passes repeat (a poll, a countdown) runs its later passes as repeats of one it
// measured, or counts them when they only move counters: each of the loops below, run to
// its end with kept loops (counting off), with counting on, and again by the general step
// alone, leaves the same registers, clock, counts, interrupt-check exits, I/O access count,
// device time and deliveries; the run with kept loops really kept passes and the run with
// counting really counted them.

namespace {

constexpr u32 kKeptCode = 0x80040000;  // below the game's text
constexpr u32 kKeptFlag = 0x80060000;  // a RAM word the loops poll
constexpr u32 kBusBase = 0x1F80;       // lui of the I/O area

struct KeptSeen {
    u64 cycles, instructions, none_exits, sr_exits, mmio, regs, scoreboard, polls, turns, idle_skips, kept, counted;
    u64 to_horizon, due_ago;
    u32 to_vblank, istat, irqs, epc, hi, lo;
};

// The savestate poll of the interrupt check's upkeep, where a pending request would act: when
// it came and what it would have saved.
std::vector<u64> s_polls;
void record_poll(CPUState* c, u32 resume_pc)
{
    s_polls.push_back(psx_get_cycle_count() ^ (u64{resume_pc} << 40) ^ fnv1a(c->gpr, sizeof c->gpr));
}
// The debug server's turns (every 4,096th counted instruction at a transfer, and the upkeep's).
std::vector<u64> s_turns;
void record_turn()
{
    s_turns.push_back(psx_get_cycle_count());
}

} // namespace

TEST_F(Interp, KeptLoopsLeaveWhatTheGeneralStepLeaves)
{
    const u32 istat_poll[] = {
        i_type(0x0F, 0, T2, kBusBase),    // lui t2, 0x1f80
        i_type(0x23, T2, V0, 0x1070),     // loop: lw v0, I_STAT(t2)
        0,                                // nop
        i_type(0x0C, V0, V0, 1),          // andi v0, v0, 1
        0,                                // nop (five counted per pass: every 4,096th count ends one)
        i_type(0x04, V0, 0, 0xFFFB),      // beqz v0, loop
        i_type(0x09, T0, T5, 1),          // addiu t5, t0, 1 (the same value every pass)
        r_type(0x08, RA, 0, 0), 0,        // jr ra
    };
    const u32 istat_and_imask_poll[] = {
        i_type(0x0F, 0, T2, kBusBase),
        i_type(0x23, T2, V0, 0x1070),     // loop: lw v0, I_STAT(t2)
        i_type(0x23, T2, V1, 0x1074),     // lw v1, I_MASK(t2)
        r_type(0x24, V0, V1, V0),         // and v0, v0, v1
        0,
        i_type(0x04, V0, 0, 0xFFFB),      // beqz v0, loop
        0,
        r_type(0x08, RA, 0, 0), 0,
    };
    const u32 ram_poll[] = {
        i_type(0x0F, 0, T2, kKeptFlag >> 16),
        i_type(0x23, T2, V0, kKeptFlag),  // loop: lw v0, flag(t2)
        0,
        i_type(0x04, V0, 0, 0xFFFD),      // beqz v0, loop
        0,
        r_type(0x08, RA, 0, 0), 0,
    };
    // The compiler's poll with its pass count in a register: two transfers a pass (the
    // count's test, and the poll's branch back), counted with the debug server's turns and
    // the upkeep falling at either.
    const u32 istat_counted_poll[] = {
        i_type(0x0F, 0, T2, kBusBase),    // lui t2, 0x1f80
        i_type(0x0F, 0, A1, 1),           // lui a1, 1 (65,536 passes)
        r_type(0x21, 0, 0, V1),           // move v1, zero
        i_type(0x04, 0, 0, 3),            // b poll
        0,
        i_type(0x04, V1, A1, 6),          // count: beq v1, a1, out
        0,
        i_type(0x23, T2, V0, 0x1070),     // poll: lw v0, I_STAT(t2)
        0,
        i_type(0x0C, V0, V0, 1),          // andi v0, v0, 1
        i_type(0x04, V0, 0, 0xFFFA),      // beqz v0, count
        i_type(0x09, V1, V1, 1),          // addiu v1, v1, 1
        r_type(0x08, RA, 0, 0), 0,        // out: jr ra
    };
    // 700,000 passes of two instructions: the run yields to the dispatch loop at the
    // instruction guard in the middle.
    const u32 countdown[] = {
        i_type(0x0F, 0, T0, 700000 >> 16),
        i_type(0x0D, T0, T0, 700000 & 0xFFFF),
        i_type(0x09, T0, T0, 0xFFFF),     // loop: addiu t0, t0, -1
        i_type(0x05, T0, 0, 0xFFFE),      // bnez t0, loop
        i_type(0x09, T3, T3, 3),          // addiu t3, t3, 3
        r_type(0x08, RA, 0, 0), 0,
    };
    // A load that reads RAM and I_STAT by turns: no pass repeats the last one.
    const u32 alternating[] = {
        i_type(0x0F, 0, A0, kKeptFlag >> 16),
        i_type(0x0F, 0, A3, (kKeptFlag ^ 0x1F801070) >> 16),
        i_type(0x0D, A3, A3, (kKeptFlag ^ 0x1F801070) & 0xFFFF),
        i_type(0x09, 0, T0, 3000),
        i_type(0x23, A0, V0, 0),          // loop: lw v0, 0(a0)
        r_type(0x26, A0, A3, A0),         // xor a0, a0, a3
        i_type(0x09, T0, T0, 0xFFFF),     // addiu t0, t0, -1
        i_type(0x05, T0, 0, 0xFFFC),      // bnez t0, loop
        r_type(0x21, T3, V0, T3),         // addu t3, t3, v0
        r_type(0x08, RA, 0, 0), 0,
    };
    // Words from near the end of the RAM window on: after 1,024 passes the load leaves it.
    const u32 walking[] = {
        i_type(0x0F, 0, A0, 0x807F),
        i_type(0x0D, A0, A0, 0xF000),
        i_type(0x0F, 0, A1, 0x8080),
        i_type(0x0D, A1, A1, 0x0400),
        i_type(0x23, A0, V0, 0),          // loop: lw v0, 0(a0)
        i_type(0x09, A0, A0, 4),          // addiu a0, a0, 4
        i_type(0x05, A0, A1, 0xFFFD),     // bne a0, a1, loop
        r_type(0x21, T3, V0, T3),         // addu t3, t3, v0
        r_type(0x08, RA, 0, 0), 0,
    };
    // The loop stores into its own code: the word after the store becomes addiu t3, t3, 2.
    const u32 self_patching[] = {
        i_type(0x0F, 0, A0, kKeptCode >> 16),
        i_type(0x0D, A0, A0, (kKeptCode + 20) & 0xFFFF),
        i_type(0x0F, 0, T1, i_type(0x09, T3, T3, 2) >> 16),
        i_type(0x0D, T1, T1, i_type(0x09, T3, T3, 2) & 0xFFFF),
        i_type(0x09, 0, T0, 5000),
        i_type(0x2B, A0, T1, 4),          // loop: sw t1, 4(a0)
        i_type(0x09, T3, T3, 1),          // addiu t3, t3, 1 (patched)
        i_type(0x09, T0, T0, 0xFFFF),     // addiu t0, t0, -1
        i_type(0x05, T0, 0, 0xFFFC),      // bnez t0, loop
        0,
        r_type(0x08, RA, 0, 0), 0,
    };
    struct Case {
        const char* name;
        const u32* program;
        size_t words;
        u32 vblank_in;   // cycles to the vertical blank (0: as it stands)
        bool interrupts; // the blank enabled and delivered; its handler sets the flag
        bool idle_skip;
        u64 least_kept;     // passes the run with kept loops must have kept
        u64 least_counted;  // passes the run with counting must have counted
    } cases[] = {
        // Polls that move no register: the kept loop repeats them, with counting on too.
        {"I_STAT poll until the vertical blank", istat_poll, std::size(istat_poll), 400000, false, false, 35000, 0},
        {"I_STAT and I_MASK poll", istat_and_imask_poll, std::size(istat_and_imask_poll), 200000, false, false, 15000, 0},
        {"RAM poll ended by an interrupt's handler", ram_poll, std::size(ram_poll), 300000, true, false, 20000, 0},
        {"the same with the idle skipper on", ram_poll, std::size(ram_poll), 300000, true, true, 0, 0},
        {"I_STAT poll counting its passes", istat_counted_poll, std::size(istat_counted_poll), 400000, false, false, 0, 35000},
        {"countdown across the instruction guard", countdown, std::size(countdown), 0, false, false, 600000, 600000},
        {"a load reading RAM and I_STAT by turns", alternating, std::size(alternating), 0, false, false, 0, 0},
        {"a load walking out of the RAM window", walking, std::size(walking), 0, false, false, 1000, 0},
        {"a loop storing into its own code", self_patching, std::size(self_patching), 0, false, false, 0, 0},
    };
    auto run = [&](const Case& c, i32 lean_off, bool counting) {
        fresh_run(1, lean_off);
        g_wait_passes_enabled = counting ? 1 : 0;
        install_kernel();
        install_vector(kIrqHandler);
        load_words(kKeptCode, c.program, c.words);
        put_word(kKeptFlag, 0);
        put_word(kIrqCount, 0);
        ctx->gpr[T3] = 0;
        psx_set_idle_skip_enabled(c.idle_skip ? 1 : 0);
        g_on_interrupt = [](CPUState*) { put_word(kKeptFlag, 1); };
        ctx->cop0[kCop0Sr] = c.interrupts ? (kSrIec | kSrIm2) : 0;
        i_mask = c.interrupts || c.program == istat_and_imask_poll ? 1u << kIrqLineVblank : 0;
        if (c.vblank_in != 0) {
            psx_devices_catch_up();
            interrupts_set_cycles_since_vblank(vblank_cycles - c.vblank_in);
            psx_devices_timing_changed();
        }
        s_polls.clear();
        s_turns.clear();
        g_core_hooks.savestate_poll = record_poll;
        g_machine_hooks.debug_server_poll = record_turn;
        const u64 insns = g_dirty_ram_insns_run, cycles = psx_get_cycle_count(), mmio = g_mmio_access_count;
        const u64 none_exits = g_irq_check.fast_none_exits, sr_exits = g_irq_check.fast_sr_exits;
        const u64 skips = g_idle_skip_count, kept = g_dirty_ram_kept_passes, counted = g_dirty_ram_counted_passes;
        call(kKeptCode);
        KeptSeen o{};
        o.cycles = psx_get_cycle_count() - cycles;
        o.instructions = g_dirty_ram_insns_run - insns;
        o.none_exits = g_irq_check.fast_none_exits - none_exits;
        o.sr_exits = g_irq_check.fast_sr_exits - sr_exits;
        o.mmio = g_mmio_access_count - mmio;
        o.regs = fnv1a(ctx->gpr, sizeof ctx->gpr);
        o.scoreboard = fnv1a(ctx->credit, offsetof(CPUState, pending_load_latency) + 4 - offsetof(CPUState, credit));
        o.polls = fnv1a(s_polls.data(), s_polls.size() * sizeof(u64), s_polls.size());
        o.turns = fnv1a(s_turns.data(), s_turns.size() * sizeof(u64), s_turns.size());
        o.idle_skips = g_idle_skip_count - skips;
        o.kept = g_dirty_ram_kept_passes - kept;
        o.counted = g_dirty_ram_counted_passes - counted;
        o.to_horizon = psx_next_service_cycle - psx_cycle_count;
        o.due_ago = psx_cycle_count - g_psx_device_time.due_cycle;
        o.to_vblank = interrupts_cycles_to_vblank();
        o.istat = i_stat;
        o.irqs = word(kIrqCount);
        o.epc = word(kIrqLastEpc);
        o.hi = ctx->hi;
        o.lo = ctx->lo;
        g_core_hooks.savestate_poll = core_hooks_none().savestate_poll;
        g_machine_hooks.debug_server_poll = machine_hooks_none().debug_server_poll;
        g_on_interrupt = nullptr;
        psx_set_idle_skip_enabled(0);
        g_wait_passes_enabled = 1;
        i_mask = 0;
        ctx->cop0[kCop0Sr] = 0;
        return o;
    };
    const i32 icache = g_psx_icache_active;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeptSeen general = run(c, 1, false);
        const KeptSeen kept = run(c, 0, false);
        const KeptSeen counted = run(c, 0, true);
        EXPECT_EQ(general.kept + general.counted, 0u);
        EXPECT_GE(kept.kept, c.least_kept);
        EXPECT_EQ(kept.counted, 0u);
        EXPECT_GE(counted.counted, c.least_counted);
        EXPECT_GE(counted.counted + counted.kept, c.least_kept) << "what counting does not take the kept loop does";
        for (const KeptSeen& lean : {kept, counted}) {
            EXPECT_EQ(lean.cycles, general.cycles);
            EXPECT_EQ(lean.instructions, general.instructions);
            EXPECT_EQ(lean.none_exits, general.none_exits);
            EXPECT_EQ(lean.sr_exits, general.sr_exits);
            EXPECT_EQ(lean.mmio, general.mmio);
            EXPECT_EQ(lean.regs, general.regs);
            EXPECT_EQ(lean.scoreboard, general.scoreboard);
            EXPECT_EQ(lean.polls, general.polls);
            EXPECT_EQ(lean.turns, general.turns);
            EXPECT_EQ(lean.idle_skips, general.idle_skips);
            EXPECT_EQ(lean.to_horizon, general.to_horizon);
            EXPECT_EQ(lean.due_ago, general.due_ago);
            EXPECT_EQ(lean.to_vblank, general.to_vblank);
            EXPECT_EQ(lean.istat, general.istat);
            EXPECT_EQ(lean.irqs, general.irqs);
            EXPECT_EQ(lean.epc, general.epc);
            EXPECT_EQ(lean.hi, general.hi);
            EXPECT_EQ(lean.lo, general.lo);
        }
        if (c.interrupts) {
            EXPECT_EQ(general.irqs, 1u) << "the blank was delivered once";
        }
        if (c.idle_skip) {
            EXPECT_GT(general.idle_skips, 0u) << "the skipper skipped";
        }
        if (c.vblank_in != 0 && !c.interrupts) {
            EXPECT_NE(general.istat & 1u, 0u) << "the poll ended at the blank";
        }
        if (c.program == istat_poll || c.program == istat_counted_poll) {
            EXPECT_GE(s_polls.size(), 2u) << "the upkeep polled inside the loop";
            EXPECT_GE(s_turns.size(), 8u) << "the debug server had its turns inside the loop";
        }
        if (c.program == self_patching) {
            EXPECT_EQ(ctx->gpr[T3], 2u * 5000) << "every pass ran the patched word";
        }
    }
    g_interp_lean_off = 0;
    g_psx_icache_active = icache;
}

namespace {

// A loop of a load, a NOP in its delay slot and a reader of the loaded register (the shape
// the lean run takes in one step), then a load whose NOP is followed by an instruction that
// does not read it (which the shadow's steps run free), and one whose third word names the
// loaded register only in bits that are no register of it (an immediate's), yields at the
// instruction guard where the general step yields, with the same sums, cycles and counters,
// the cache model on and off.
TEST_F(Interp, ALoadNopAndReaderLoopYieldsWhereTheGeneralStepYields)
{
    constexpr u32 kLoop = 0x80070000, kData = 0x80060000;
    const u32 words[] = {
        0x8C890000,  // loop: lw t1, 0(a0)
        0x00000000,  //       nop
        0x01094021,  //       addu t0, t0, t1
        0x8C8A0004,  //       lw t2, 4(a0)
        0x00000000,  //       nop
        0x256B0001,  //       addiu t3, t3, 1
        0x010A4021,  //       addu t0, t0, t2
        0x8C890000,  //       lw t1, 0(a0)
        0x00000000,  //       nop
        0x256B4800,  //       addiu t3, t3, 0x4800 (its rd bits are t1's number)
        0x1000FFF5,  //       b loop
        0x00000000,  //       nop
    };
    struct Outcome {
        u32 pc, t0, t3;
        u64 instructions, cycles, yields, since_last_check;
    };
    auto run = [&](i32 icache, i32 lean_off) {
        fresh_run(icache, lean_off);
        put_word(kData, 3);
        put_word(kData + 4, 5);
        load_words(kLoop, words, std::size(words));
        ctx->gpr[T0] = 0;
        ctx->gpr[T3] = 0;
        ctx->gpr[A0] = kData;
        const u64 insns = g_dirty_ram_insns_run, cycles = psx_get_cycle_count(), yields = g_dirty_ram_guard_yields;
        EXPECT_EQ(dirty_ram_dispatch(ctx, kLoop, 0), 1);
        return Outcome{ctx->pc,
                       ctx->gpr[T0],
                       ctx->gpr[T3],
                       g_dirty_ram_insns_run - insns,
                       psx_get_cycle_count() - cycles,
                       g_dirty_ram_guard_yields - yields,
                       g_dirty_ram_insns_run - g_dirty_ram_state.last_dirty_irq_pump_insns};
    };
    const i32 icache = g_psx_icache_active;
    for (const i32 cache : {0, 1}) {
        SCOPED_TRACE(cache != 0 ? "cache model on" : "cache model off");
        const Outcome general = run(cache, 1);
        const Outcome lean = run(cache, 0);
        EXPECT_EQ(general.yields, 1u) << "the run ended at the guard";
        EXPECT_EQ(lean.yields, general.yields);
        EXPECT_EQ(lean.pc, general.pc);
        EXPECT_EQ(lean.t0, general.t0);
        EXPECT_EQ(lean.t3, general.t3);
        EXPECT_EQ(lean.instructions, general.instructions);
        EXPECT_EQ(lean.cycles, general.cycles);
        EXPECT_EQ(lean.since_last_check, general.since_last_check);
    }
    g_interp_lean_off = 0;
    g_psx_icache_active = icache;
}

// A loop whose first branch jumps over words not run yet goes between two ranges of known
// words every pass (the lean run keeps the one before to swap back); on its last pass a branch
// of the second range goes to the first word after the first range, whose first fetch is the
// general step's. The lean run leaves what the general step leaves: sums, cycles, executed
// words and tags, counters, with the cache model on and off.
TEST_F(Interp, ALoopJumpingOverWordsNotRunYetLeavesWhatTheGeneralStepLeaves)
{
    constexpr u32 kLoop = 0x80078000, kPasses = 300;
    const u32 words[] = {
        0x25080001,  // head: addiu t0, t0, 1
        0x1000000C,  //       b skip
        0x00000000,  //       nop
        0x254A0001, 0x254A0001, 0x254A0001,  // over: addiu t2, t2, 1 (nine of them, run once)
        0x254A0001, 0x254A0001, 0x254A0001,
        0x254A0001, 0x254A0001, 0x254A0001,
        0x03E00008,  //       jr ra
        0x00000000,  //       nop
        0x1109FFF4,  // skip: beq t0, t1, over
        0x00000000,  //       nop
        0x1000FFEF,  //       b head
        0x00000000,  //       nop
    };
    struct Outcome {
        u32 t0, t2;
        u64 instructions, cycles, executed, fast_exits;
    };
    auto run = [&](i32 icache, i32 lean_off) {
        fresh_run(icache, lean_off);
        load_words(kLoop, words, std::size(words));
        ctx->gpr[T0] = ctx->gpr[T2] = 0;
        ctx->gpr[T1] = kPasses;
        const u64 insns = g_dirty_ram_insns_run, cycles = psx_get_cycle_count();
        const u64 exits = g_irq_check.fast_none_exits + g_irq_check.fast_sr_exits;
        call(kLoop);
        Outcome o{ctx->gpr[T0], ctx->gpr[T2], g_dirty_ram_insns_run - insns, psx_get_cycle_count() - cycles, 0,
                  g_irq_check.fast_none_exits + g_irq_check.fast_sr_exits - exits};
        o.executed = test_support::fnv1a(g_dirty_ram_exec_pc_bitmap, sizeof g_dirty_ram_exec_pc_bitmap);
        o.executed = test_support::fnv1a(g_psx_icache_tv, sizeof g_psx_icache_tv, o.executed);
        return o;
    };
    const i32 icache = g_psx_icache_active;
    for (const i32 cache : {0, 1}) {
        SCOPED_TRACE(cache != 0 ? "cache model on" : "cache model off");
        const Outcome general = run(cache, 1);
        const Outcome lean = run(cache, 0);
        EXPECT_EQ(general.t0, kPasses);
        EXPECT_EQ(general.t2, 9u) << "the words jumped over ran once";
        EXPECT_EQ(lean.t0, general.t0);
        EXPECT_EQ(lean.t2, general.t2);
        EXPECT_EQ(lean.instructions, general.instructions);
        EXPECT_EQ(lean.cycles, general.cycles);
        EXPECT_EQ(lean.executed, general.executed);
        EXPECT_EQ(lean.fast_exits, general.fast_exits);
    }
    g_interp_lean_off = 0;
    g_psx_icache_active = icache;
}

// A power-on starts the interpreter as a machine started afresh, whatever the machine before
// it ran: its entry poll (a check on every 64th entry into code placed at run time) and its
// interrupt pump count from the boot on. After a machine that made a number of entries, the
// same routine entered again and again from the boot on gives the checks at the entries, the
// cycles and the counters of a first machine, in the general step and with the lean run.
TEST_F(Interp, APowerOnStartsTheEntryPollAfreshWhateverTheMachineBeforeRan)
{
    constexpr u32 kCode = 0x80040000;  // below the game's text
    constexpr u32 kEntries = 150;
    const u32 routine[] = {
        i_type(0x09, 0, T0, 10),         // addiu t0, zero, 10
        i_type(0x09, T0, T0, 0xFFFF),    // loop: addiu t0, t0, -1
        i_type(0x05, T0, 0, 0xFFFE),     // bnez t0, loop
        i_type(0x09, T3, T3, 1),         // addiu t3, t3, 1 (every pass)
        r_type(0x08, RA, 0, 0),          // jr ra
        0,                               // nop
    };
    struct Outcome {
        u64 cycles, instructions, checks, since_last_check;
        u32 t3;
    };
    auto run = [&](u32 entries_before, i32 lean_off) {
        fresh_run(1, lean_off);
        load_words(kCode, routine, std::size(routine));
        for (u32 i = 0; i < entries_before; ++i)
            call(kCode);
        fresh_run(1, lean_off);
        load_words(kCode, routine, std::size(routine));
        ctx->gpr[T3] = 0;
        const u64 cycles = psx_get_cycle_count(), insns = g_dirty_ram_insns_run;
        // The fast exits counted after each entry: where the entry polls came.
        std::vector<u64> exits;
        for (u32 i = 0; i < kEntries; ++i) {
            call(kCode);
            exits.push_back(g_irq_check.fast_none_exits + g_irq_check.fast_sr_exits);
        }
        return Outcome{psx_get_cycle_count() - cycles, g_dirty_ram_insns_run - insns,
                       fnv1a(exits.data(), exits.size() * sizeof(u64)),
                       g_dirty_ram_insns_run - g_dirty_ram_state.last_dirty_irq_pump_insns, ctx->gpr[T3]};
    };
    const i32 icache = g_psx_icache_active;
    const Outcome first = run(0, 1);
    EXPECT_EQ(first.t3, 10 * kEntries);
    for (const u32 before : {1u, 37u, 63u, 64u, 200u}) {
        for (const i32 lean_off : {1, 0}) {
            SCOPED_TRACE(std::string(lean_off != 0 ? "the general step" : "the lean run") +
                         ", entries before the boot: " + std::to_string(before));
            const Outcome o = run(before, lean_off);
            EXPECT_EQ(o.t3, first.t3);
            EXPECT_EQ(o.checks, first.checks);
            EXPECT_EQ(o.cycles, first.cycles);
            EXPECT_EQ(o.instructions, first.instructions);
            EXPECT_EQ(o.since_last_check, first.since_last_check);
        }
    }
    g_interp_lean_off = 0;
    g_psx_icache_active = icache;
}

} // namespace
