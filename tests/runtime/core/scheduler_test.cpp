// The scheduler and the system-call trap in the deterministic mode (the default; the fiber
// mode runs in threads_test.cpp): critical sections, real SYSCALL exceptions, change
// thread, TCB save and restore, the resume and lobby requests, and the fatal conditions.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/irq_check.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/kit/translated_kit.h"
#include "tests/runtime/core/dispatch_doubles.h"
#include "tests/runtime/kit/kit_routines.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/support/test_support.h"

using namespace kit;

namespace {

// Guest routines registered at fixed addresses note what they see in file-level variables, because
// the tests share no locals with them. A test sets registers, guest RAM or the pc, then either
// calls the trap directly through the fixture's helper or lets psx_scheduler_run dispatch a
// routine. Afterwards it checks the context, the TCB words and those notes. The fixture boots the
// machine and clears the notes before each test. Conditions that end the process run in death-test
// children, so the parent's machine stays usable.
struct SyscallSeen {
    int runs = 0;
    u32 epc = 0, cause = 0, sr = 0;
};
SyscallSeen s_seen;
int s_after_resume = 0;

// The pc the syscall helper hands to the trap. It must come back as EPC and in the text of the
// no-handler stop.
constexpr u32 kSyscallAt = 0x80011000;
// Must equal the address in the name of the 0000FE10 routine below, since the macro takes its
// address as a literal.
constexpr u32 kResumeTarget = 0xFE10;

} // namespace

// The exception vector with BEV set: notes what the exception entry left and ends.
BIOS_ROUTINE(KitTest, 1FC00180, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        ++s_seen.runs;
        s_seen.epc = k.ctx->cop0[EPC];
        s_seen.cause = k.ctx->cop0[CAUSE];
        s_seen.sr = k.ctx->cop0[SR];
        LEAVE_AS_IS();
    ROUTINE_END
}

// Asks the scheduler to resume the guest at kResumeTarget (as a snapshot restore does).
BIOS_ROUTINE(KitTest, 0000FE00, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        SETTLE();
        psx_scheduler_resume_at(kResumeTarget);  // does not return
        LEAVE_AS_IS();
    ROUTINE_END
}

BIOS_ROUTINE(KitTest, 0000FE10, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        // Counts arrivals at the resume target: exactly one means the run went on here after the
        // abandoned routine.
        ++s_after_resume;
        LEAVE_AS_IS();
    ROUTINE_END
}

// Asks for the return to the launcher.
BIOS_ROUTINE(KitTest, 0000FE20, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        SETTLE();
        psx_request_return_to_lobby();
        ++s_after_resume;  // never reached
        LEAVE_AS_IS();
    ROUTINE_END
}

namespace {

using namespace testbios;

class Scheduler : public MachineTest {
protected:
    // The kernel stubs live in guest RAM, so they go in after the base class has booted the
    // machine. Boot does not touch the two host-side records, which therefore need their own
    // reset. The exception vector and the threads are left to the tests that need them.
    void SetUp() override
    {
        MachineTest::SetUp();
        s_seen = SyscallSeen{};
        s_after_resume = 0;
        install_kernel();
    }

    // Enters the trap as guest code would, with the number in a0 and the argument in a1. A result
    // of 0 with pc cleared lets the caller go on after its SYSCALL; 1 makes it leave, with the
    // next address in pc.
    i32 syscall(u32 number, u32 a1 = 0)
    {
        ctx->gpr[A0] = number;
        ctx->gpr[A1] = a1;
        ctx->pc = kSyscallAt;
        return psx_syscall(ctx);
    }
};

TEST_F(Scheduler, CriticalSectionsSwitchTheInterruptEnable)
{
    // Bit 0 is the interrupt enable and bit 10 the hardware interrupt mask. Entering clears bit 0
    // alone, 0x401 to 0x400, and reports the old enable in v0.
    ctx->cop0[SR] = 0x401;
    EXPECT_EQ(syscall(kSyscallEnterCritical), 0);
    EXPECT_EQ(ctx->gpr[V0], 1u) << "interrupts were enabled";
    EXPECT_EQ(ctx->cop0[SR], 0x400u);
    // The helper had put 0x80011000 here, so the zero is the trap's own doing.
    EXPECT_EQ(ctx->pc, 0u);
    EXPECT_EQ(syscall(kSyscallEnterCritical), 0);
    EXPECT_EQ(ctx->gpr[V0], 0u) << "already disabled";
    EXPECT_EQ(syscall(kSyscallExitCritical), 0);
    EXPECT_EQ(ctx->gpr[V0], 0u);
    EXPECT_EQ(ctx->cop0[SR], 0x401u);
    ctx->cop0[SR] = 0;
    syscall(kSyscallExitCritical);
    EXPECT_EQ(ctx->cop0[SR], 0x401u) << "exit sets the enable and the hardware interrupt mask";
}

TEST_F(Scheduler, OtherNumbersRaiseTheSyscallException)
{
    // Without a handler in this vector the trap stops the machine, as the next test shows, even
    // though BEV sends the exception to the other vector.
    install_vector(kIrqHandler);  // a handler is installed at 0x80000080
    // The low bits 000101 move up by two on entry and become 010100, so 0x05 is seen as 0x14 with
    // BEV kept.
    ctx->cop0[SR] = kSrBev | 0x05;
    // All five exception-code bits start set. Code 8 can only be read back if the field is
    // replaced; merging 8 into it would leave 31.
    ctx->cop0[CAUSE] = 0x0000007C;
    EXPECT_EQ(syscall(5), 1) << "the caller leaves; the dispatcher goes on at the pc slot";
    EXPECT_EQ(s_seen.runs, 1) << "the BEV vector 0xBFC00180 ran";
    EXPECT_EQ(s_seen.epc, kSyscallAt) << "EPC is the SYSCALL's own address";
    EXPECT_EQ((s_seen.cause >> 2) & 0x1F, 8u);
    EXPECT_EQ(s_seen.sr, kSrBev | 0x14u) << "the mode stack was pushed";
}

TEST_F(Scheduler, ASyscallWithNoHandlerInstalledStopsTheMachine)
{
    test_support::TempDir dir;
    // The stop writes psx_crash.txt to the working directory, which the child process inherits and
    // the parent reads afterwards.
    test_support::ScopedCwd cwd(dir.path());
    // The fast style forks at the statement, so the child keeps the booted machine and this
    // directory. The threadsafe style would rerun the test from its start in a new process.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(syscall(7), ::testing::ExitedWithCode(1), "SYSCALL 7 with no handler @ PC=0x80011000");
    auto text = test_support::read_file(dir / "psx_crash.txt");
    // EXPECT_EXIT accepts a match anywhere in stderr; the file must hold this one line and nothing
    // else.
    EXPECT_EQ(std::string(text.begin(), text.end()), "SYSCALL 7 with no handler @ PC=0x80011000\n");
}

TEST_F(Scheduler, TcbsAreElementsOfTheKernelArray)
{
    // Only the array's base and size matter here: 0xE00 and 2 * 192 bytes, so the valid elements
    // are 0xE00 and 0xEC0. The refused cases are an address between elements, the end 0xF80, one
    // element before the base, and null.
    install_threads({0, 0, 0}, {0, 0, 0});
    struct Case {
        u32 tcb;
        int valid;
    } cases[] = {
        {kTcbArray, 1},
        {kTcbArray + kTcbBytes, 1},  // the last one: array + size - 192
        {kTcbArray + 190, 0},
        {kTcbArray + 2 * kTcbBytes, 0},
        {kTcbArray - kTcbBytes, 0},
        {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(psx_tcb_valid(ctx, c.tcb), c.valid) << std::hex << c.tcb;
    // The size is read from guest RAM at each check, so clearing it invalidates an address
    // accepted just before.
    put_word(kKernelTcbArrayBytes, 0);
    EXPECT_EQ(psx_tcb_valid(ctx, kTcbArray), 0) << "no array size, no TCB";
}

TEST_F(Scheduler, SavesAndRestoresAContextThroughATcb)
{
    // A different value per register exposes swapped slots. Register 0 is left out, being fixed at
    // zero.
    for (u32 r = 1; r < 32; ++r)
        ctx->gpr[r] = 0x1000 + r;
    ctx->hi = 0xAAAA;
    ctx->lo = 0xBBBB;
    // Saving shifts the low six bits 111111 left by two, giving 0x3C; restoring shifts them back
    // to 0x0F. The bits above the mode stack pass unchanged.
    ctx->cop0[SR] = 0x4000043F;  // bits 4-5 of the mode stack are lost on the way
    ctx->cop0[CAUSE] = 0x300;
    psx_save_context_to_tcb(ctx, kTcbA, 0x800C2030);
    EXPECT_EQ(word(kTcbA + kTcbPc), 0x800C2030u);
    EXPECT_EQ(word(kTcbA + kTcbSr), 0x4000043Cu) << "saved as an exception pushes it";
    EXPECT_EQ(word(kTcbA + kTcbRegs + 4 * K0), 0u) << "k0 is not saved";
    EXPECT_EQ(word(kTcbA + kTcbCause), 0x300u);

    // Sets the context up anew, so the values checked below have to come from the TCB.
    cpu_state_setup(ctx);
    EXPECT_EQ(psx_restore_context_from_tcb(ctx, kTcbA), 0x800C2030u);
    // k0 is the exception: the restore leaves the resume pc in it as well as returning it.
    for (u32 r = 1; r < 32; ++r)
        EXPECT_EQ(ctx->gpr[r], r == K0 ? 0x800C2030u : 0x1000 + r) << "r" << r;
    EXPECT_EQ(ctx->hi, 0xAAAAu);
    EXPECT_EQ(ctx->lo, 0xBBBBu);
    EXPECT_EQ(ctx->cop0[SR], 0x4000040Fu) << "bits 0-3 kept, 4-5 cleared";
}

TEST_F(Scheduler, ChangeThreadToTheRunningThreadDoesNothing)
{
    install_threads({kitgame::kMainThread, 0x801FF000, 1}, {kitgame::kWorkerThread, 0x801FE000, 1});
    // Both TCBs are copied whole, so even a save of the current context into its own TCB would
    // show.
    std::vector<u8> before(g_psx_memory.ram + kTcbArray, g_psx_memory.ram + kTcbArray + 2 * kTcbBytes);
    EXPECT_EQ(syscall(kSyscallChangeThread, kTcbA), 0);
    EXPECT_EQ(ctx->pc, 0u);
    EXPECT_EQ(std::vector<u8>(g_psx_memory.ram + kTcbArray, g_psx_memory.ram + kTcbArray + 2 * kTcbBytes), before);
}

TEST_F(Scheduler, ChangeThreadToNoUsableThreadLetsTheCallerGoOn)
{
    install_threads({kitgame::kMainThread, 0x801FF000, 1}, {kitgame::kWorkerThread, 0x801FE000, 1});
    put_word(kTcbB + kTcbStatus, kTcbFree);
    struct Case {
        const char* what;
        u32 target;
        u32 current;
    } cases[] = {
        {"a target that is not an element of the array", kTcbA + 8, kTcbA},
        {"a target that is not in use", kTcbB, kTcbA},
        {"no current thread", kTcbB, 0},
    };
    for (const Case& c : cases) {
        put_word(kProcess, c.current);
        // TCB A holds ra = 0 and sp = 0x801FF000. These differ from the values set here, so
        // loading it by mistake would be seen.
        for (u32 r = 1; r < 32; ++r)
            ctx->gpr[r] = 0x2000 + r;
        ctx->cop0[SR] = 0x401;
        // The refused switch must leave pc at 0 and not pick up this planted address.
        ctx->cop0[EPC] = 0x80077000;
        EXPECT_EQ(syscall(kSyscallChangeThread, c.target), 0) << c.what;
        EXPECT_EQ(ctx->pc, 0u) << c.what;
        EXPECT_EQ(ctx->gpr[RA], 0x2000u + RA) << c.what << ": no older context was loaded";
        EXPECT_EQ(ctx->gpr[SP], 0x2000u + SP) << c.what;
        EXPECT_EQ(ctx->cop0[SR], 0x401u) << c.what;
        EXPECT_EQ(word(kProcess), c.current) << c.what;
    }
}

TEST_F(Scheduler, ASwitchedToThreadRunsUntilItsCodeEndsThenTheCallerResumesAtRa)
{
    constexpr u32 kMainStack = 0x801FF000;
    // The worker is the timing probe: it sets v0 = 6 and returns to the 0 its TCB holds.
    install_threads({kitgame::kMainThread, kMainStack, 1}, {kitgame::kTimingProbe, 0x801FE000, 0});
    // The first load brings 0x77 into v0 and the switch saves it again. The worker then leaves 6
    // there, so finding 0x77 at the end proves a second load from this TCB.
    put_word(kTcbA + kTcbRegs + 4 * V0, 0x77);
    // No pc is set first: the run starts from TCB A, which install_threads made current.
    psx_scheduler_run(ctx);
    EXPECT_EQ(log_words(), (std::vector<u32>{0x1001}));
    EXPECT_EQ(word(kTcbA + kTcbPc), 0x800C2030u) << "the main thread was saved at its call's return";
    EXPECT_EQ(word(kProcess), kTcbA) << "the main thread is current again";
    EXPECT_EQ(ctx->gpr[V0], 0x77u) << "its registers came back from its TCB, not the worker's";
    EXPECT_EQ(ctx->gpr[SP], kMainStack);
    EXPECT_EQ(g_in_scheduler_run, 0);
}

TEST_F(Scheduler, ResumesTheGuestWhereARestoreAsks)
{
    ctx->pc = 0xFE00;
    psx_scheduler_run(ctx);
    EXPECT_EQ(s_after_resume, 1);
    // The mark outlives the run and stays until it is cleared explicitly or the machine boots
    // again.
    EXPECT_EQ(psx_scheduler_top_level_resume_active(), 1);
    EXPECT_EQ(psx_compiled_irq_resume_pc(), kResumeTarget) << "the interrupt check's resume latch is armed";
    psx_scheduler_top_level_resume_clear();
    EXPECT_EQ(psx_scheduler_top_level_resume_active(), 0);
    // The resume request never returns, so the dispatch frames it abandons cannot lower the depth
    // themselves.
    EXPECT_EQ(g_psx_dispatch_depth, 0) << "the recovery point cleared the abandoned loop's depth";
    EXPECT_EQ(g_psx_cyc_bb_defer, 0);
}

TEST_F(Scheduler, ReturnsAtOnceWhenTheLauncherIsAskedFor)
{
    ctx->pc = 0xFE20;
    psx_scheduler_run(ctx);
    // Zero shows that the request left the guest routine in the middle, before its increment.
    EXPECT_EQ(s_after_resume, 0);
    EXPECT_EQ(psx_return_to_lobby_requested(), 1);
    psx_clear_return_to_lobby();
    EXPECT_EQ(psx_return_to_lobby_requested(), 0);
    // Outside a run the request only sets the flag.
    psx_request_return_to_lobby();
    EXPECT_EQ(psx_return_to_lobby_requested(), 1);
    psx_clear_return_to_lobby();
}

TEST_F(Scheduler, ResumePcsThatCannotBeResumedStopTheMachine)
{
    test_support::TempDir dir;
    test_support::ScopedCwd cwd(dir.path());
    GTEST_FLAG_SET(death_test_style, "fast");
    // The lambdas capture nothing, so that they convert to plain function pointers; they therefore
    // use the global context and not the fixture's member.
    struct Case {
        void (*run)();
        const char* message;
    } cases[] = {
        {[] { psx_scheduler_resume_at(0); }, "savestate restore: non-dispatchable resume PC 0x00000000"},
        {[] { psx_scheduler_resume_at(kExceptionSentinel); },
         "savestate restore: non-dispatchable resume PC 0x80000048"},
        {[] { psx_save_context_to_tcb(testbios::ctx, kTcbA, kExceptionSentinel); },
         "fatal: exception sentinel 0x80000048 persisted in TCB 0x00000E00 resume PC \\(save_context_to_tcb\\)"},
        {[] {
             // Written straight to RAM, because the save path refuses this value itself. The
             // change is made in the child, so later cases do not see it.
             put_word(kTcbA + kTcbPc, kExceptionSentinel);
             psx_restore_context_from_tcb(testbios::ctx, kTcbA);
         },
         "fatal: exception sentinel 0x80000048 persisted in TCB 0x00000E00 resume PC \\(restore_context_from_tcb\\)"},
        {[] {
             install_threads({0, 0x801FF000, 0}, {kitgame::kTimingProbe, 0x801FE000, 0});
             psx_scheduler_run(testbios::ctx);
         },
         "scheduler: TCB 0x00000E00 has non-dispatchable resume PC 0x00000000"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(1), c.message);
}

} // namespace
