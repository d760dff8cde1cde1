// The system tables and guest threads: the handler-chain table and the process and thread
// tables with a kernel-memory double, the thread services through B0 (numbers of the
// test's own table) from the mipsel-built programs, and two guest threads of interpreted
// code switched by the machine's context switch through the same TCBs.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/psx_scheduler.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/callback_program.h"
#include "tests/translated_bios/kernel_calls.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kV0 = 2, kA0 = 4, kGp = 28, kSp = 29, kRa = 31;
constexpr u32 kAllocStandIn = 0xBFC7F000;  // B0:00h (no code there)
constexpr u32 kHeap = 0x80120000;
constexpr u32 kOpen = 0x0E, kClose = 0x0F, kChange = 0x10;

class Threads : public ::testing::Test {
protected:
    Threads()
    {
        m.install_kernel_calls();
        m.stand_in(kFormattedPrint, returning());
        Double alloc;
        alloc.action = [this](CPUState* ctx) {
            const bool give = gifts-- > 0;
            ctx->gpr[kV0] = give ? next : 0;
            if (give)
                next += (ctx->gpr[kA0] + 3) & ~3u;
        };
        m.stand_in(kAllocStandIn, alloc);
        numbers();
        m.fill(kHeap, 0x1000, 0xEE);
    }

    // The test's B0 numbers (again after a program has laid out the kernel-call layer).
    void numbers()
    {
        m.set_kernel_call(kB0Vector, 0x00, kAllocStandIn);
        m.set_kernel_call(kB0Vector, kOpen, kOpenThread);
        m.set_kernel_call(kB0Vector, kClose, kCloseThread);
        m.set_kernel_call(kB0Vector, kChange, kChangeThread);
    }

    u32 set_up(u32 processes, u32 threads)
    {
        EXPECT_EQ(m.call(kThreadTablesSetup, {processes, threads}), End::Returned);
        return m.r[kV0];
    }
    u32 tcb(u32 index) const { return m.word(kThreadTableWord) + virezazi::kTcbBytes * index; }

    // Once the tables exist, a run starts in the current thread from its TCB, as the
    // machine's scheduler resumes it: the call is saved there first.
    End call_in_current_thread(u32 entry, std::initializer_list<u32> args = {})
    {
        u32 n = kA0;
        for (u32 a : args)
            m.r[n++] = a;
        m.r[kSp] = kStack;
        m.r[kRa] = kSentinel;
        psx_save_context_to_tcb(m.ctx, m.word(m.word(kProcessTableWord)), entry);
        return m.run(entry);
    }
    // Runs that are no thread's: no current TCB.
    void no_current_thread() { m.put_word(m.word(kProcessTableWord), 0); }

    BiosMachine m;
    int gifts = 1000;
    u32 next = kHeap;
};

TEST_F(Threads, HandlerChainTable)
{
    EXPECT_EQ(m.call(kChainTableSetup), End::Returned);
    EXPECT_EQ(m.r[kV0], kChainTableWord);
    EXPECT_EQ(m.word(kChainTableWord), kHeap);
    EXPECT_EQ(m.word(kChainTableSizeWord), 32u);
    EXPECT_EQ(m.bytes(kHeap, 32), std::string(32, '\0'));
    EXPECT_EQ(m.word(kHeap + 32), 0xEEEEEEEEu);
    ASSERT_EQ(m.calls_to(kGuardedClear).size(), 1u);
    EXPECT_EQ(m.calls_to(kAllocStandIn)[0].a[0], 32u);

    gifts = 0;
    m.put_word(kChainTableWord, 0x1234);
    EXPECT_EQ(m.call(kChainTableSetup), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(m.word(kChainTableWord), 0x1234u) << "no memory: the words are left";
}

TEST_F(Threads, ProcessAndThreadTables)
{
    EXPECT_EQ(set_up(1, 4), 772u);
    EXPECT_EQ(m.word(kProcessTableSizeWord), 4u);
    EXPECT_EQ(m.word(kThreadTableSizeWord), 768u);
    const u32 processes = m.word(kProcessTableWord);
    EXPECT_EQ(processes, kHeap);
    EXPECT_EQ(m.word(kThreadTableWord), kHeap + 4);
    EXPECT_EQ(m.word(processes), tcb(0)) << "TCB 0 is the current one";
    EXPECT_EQ(m.word(tcb(0)), virezazi::kTcbInUse);
    for (u32 i = 1; i < 4; ++i) {
        EXPECT_EQ(m.word(tcb(i)), virezazi::kTcbFree) << i;
        EXPECT_EQ(m.word(tcb(i) + 4), 0xEEEEEEEEu) << "the rest of TCB " << i << " as allocated";
    }
    const auto prints = m.calls_to(kFormattedPrint);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].a[0], kTablesMessage);
    EXPECT_EQ(prints[0].a[1], 4u) << "the thread count";

    // Three processes: every word of the process table cleared but the first.
    no_current_thread();
    EXPECT_EQ(set_up(3, 1), 12u + 192u);
    const u32 table = m.word(kProcessTableWord);
    EXPECT_EQ(m.word(table + 4), 0u);
    EXPECT_EQ(m.word(table + 8), 0u);
    EXPECT_EQ(m.word(table), m.word(kThreadTableWord));
}

TEST_F(Threads, SetUpWithoutMemory)
{
    for (int given : {0, 1}) {
        SCOPED_TRACE(given);
        m.put_word(kProcessTableWord, 0x1111);
        m.put_word(kThreadTableWord, 0x2222);
        m.put_word(kThreadTableSizeWord, 0x3333);
        gifts = given;
        EXPECT_EQ(set_up(2, 3), 0u);
        EXPECT_EQ(m.word(kProcessTableSizeWord), 8u) << "written before the first allocation";
        EXPECT_EQ(m.word(kThreadTableSizeWord), given == 0 ? 0x3333u : 576u);
        EXPECT_EQ(m.word(kProcessTableWord), 0x1111u);
        EXPECT_EQ(m.word(kThreadTableWord), 0x2222u);
    }
}

TEST_F(Threads, OpenAndCloseThroughB0)
{
    KernelCallProgram program(m);
    numbers();
    set_up(1, 3);
    no_current_thread();
    const u32 t1 = tcb(1);
    m.put_word(t1 + 8 + 4 * 16, 0x5050);  // s0's slot
    const u32 first = program.call(kB0Vector, kOpen, 0x80040000, 0x801FF000, 0x8000F000);
    EXPECT_EQ(first, 0xFF000001u) << "TCB 0 runs already";
    EXPECT_EQ(m.word(t1), virezazi::kTcbInUse);
    EXPECT_EQ(m.word(t1 + 4), 0x1000u);
    EXPECT_EQ(m.word(t1 + 124), 0x801FF000u) << "sp";
    EXPECT_EQ(m.word(t1 + 128), 0x801FF000u) << "fp";
    EXPECT_EQ(m.word(t1 + 120), 0x8000F000u) << "gp";
    EXPECT_EQ(m.word(t1 + 136), 0x80040000u) << "the resume address";
    EXPECT_EQ(m.word(t1 + 8 + 4 * 16), 0x5050u) << "other registers as the TCB held them";

    EXPECT_EQ(program.call(kB0Vector, kOpen, 0x80041000, 0x801FE000, 0), 0xFF000002u);
    EXPECT_EQ(program.call(kB0Vector, kOpen, 0x80042000, 0x801FD000, 0), 0xFFFFFFFFu) << "no free TCB";

    EXPECT_EQ(program.call(kB0Vector, kClose, first), 1u);
    EXPECT_EQ(m.word(t1), virezazi::kTcbFree);
    EXPECT_EQ(m.word(t1 + 136), 0x80040000u) << "the saved state stays";
    EXPECT_EQ(program.call(kB0Vector, kOpen, 0x80043000, 0x801FC000, 0), first) << "the first free again";
    EXPECT_EQ(program.call(kB0Vector, kClose, 0x12340002), 1u) << "only the low 16 bits count";
    EXPECT_EQ(m.word(tcb(2)), virezazi::kTcbFree);
}

// Two threads of interpreted code opened, switched to and back, and closed: each worker
// logs its turn and switches back to the main thread.
TEST_F(Threads, TwoGuestThreadsTakeTurnsWithTheMainThread)
{
    CallbackProgram program(m);
    numbers();
    m.fill(kHeap, 0x1000, 0);  // kernel memory comes from the cleared kernel data area
    set_up(1, 4);
    m.put_word(program.symbol("open_number"), kOpen);
    m.put_word(program.symbol("close_number"), kClose);
    m.put_word(program.symbol("change_number"), kChange);
    m.r[kGp] = program.gp();
    ASSERT_EQ(call_in_current_thread(program.symbol("run_threads")), End::Returned);

    const u32 log = program.symbol("thread_log");
    ASSERT_EQ(m.word(program.symbol("thread_log_count")), 6u);
    const u32 expected[] = {0x100, 0xA1, 0x200, 0xA2, 0x101, 0xA3};
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(m.word(log + 4 * i), expected[i]) << "step " << i;

    const u32 handles = program.symbol("handles");
    EXPECT_EQ(m.word(handles), 0xFF000001u);
    EXPECT_EQ(m.word(handles + 4), 0xFF000002u);
    // Back in the main thread, v0 is what the switch left in it: 192 x the target's index.
    const u32 changes = program.symbol("change_results");
    EXPECT_EQ(m.word(changes), 192u);
    EXPECT_EQ(m.word(changes + 4), 384u);
    EXPECT_EQ(m.word(changes + 8), 192u);
    EXPECT_EQ(m.word(program.symbol("close_results")), 1u);
    EXPECT_EQ(m.word(program.symbol("close_results") + 4), 1u);

    // Each worker ran on its own stack with the gp it was opened with.
    const u32 stacks = program.symbol("worker_stacks");
    for (u32 id = 0; id < 2; ++id) {
        const u32 sp = m.word(program.symbol("worker_sp") + 4 * id);
        EXPECT_GT(sp, stacks + 1024 * id) << id;
        EXPECT_LT(sp, stacks + 1024 * (id + 1)) << id;
    }
    EXPECT_EQ(m.word(program.symbol("worker_gp")), 0x12340000u);
    EXPECT_EQ(m.word(program.symbol("worker_gp") + 4), 0x56780000u);

    EXPECT_EQ(m.word(tcb(1)), virezazi::kTcbFree);
    EXPECT_EQ(m.word(tcb(2)), virezazi::kTcbFree);
    EXPECT_EQ(m.word(m.word(kProcessTableWord)), tcb(0)) << "the main thread is the current one again";
}

// A switch to the running thread changes nothing and returns to the caller.
TEST_F(Threads, ASwitchToTheRunningThreadReturns)
{
    set_up(1, 2);
    EXPECT_EQ(call_in_current_thread(kChangeThread, {0xFF000000}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u) << "192 x index 0";
    EXPECT_EQ(m.word(m.word(kProcessTableWord)), tcb(0));
}

} // namespace
