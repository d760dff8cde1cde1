// The kernel's exception path on the real core: a vertical blank taken while interpreted
// guest code spins, and while it calls a translated ROM routine, reaches the kernel's
// exception entry through the vector at 0x80, is saved into the current thread control
// block, handled by a queue function of interpreted code, and left through the return from
// exception (every register of the interrupted code back) or through the exit context; with the first thread current and with
// a second one current. The entry's saved-pc rule for GTE commands and the dispatchers'
// tags and table jumps are checked on forged states.
#include <gtest/gtest.h>

#include <string>

#include "guest/bios_exception_probe.h"
#include "guest/bios_gte_probe.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/machine/code_pages.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/kernel_core_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;
using namespace guest_words;

constexpr u32 kT0 = 8, kT1 = 9, kT2 = 10, kK0 = 26, kK1 = 27, kSp = 29, kRa = 31;
constexpr u32 kCop0Sr = 12, kCop0Cause = 13, kCop0Epc = 14;

// The kernel's tables as the tests lay them out in its data area.
constexpr u32 kQueues = 0x7000;      // four queue heads
constexpr u32 kNode = 0x7020;        // queue 0's node
constexpr u32 kPcb = 0x7040;
constexpr u32 kTcbs = 0x7100;        // two thread control blocks of 192 bytes
constexpr u32 kTcbBytes = 192;
constexpr u32 kTcbInUse = 0x4000;
constexpr u32 kKernelStack = 0x9000;
constexpr u32 kExitBuffer = 0x7300;
constexpr u32 kTcbTableWord = 0x110;  // the thread tables the scheduler runs threads from
constexpr u32 kTcbTableBytesWord = 0x114;

u32 pattern(u32 n)
{
    return 0xA5000000u | (n << 16) | (n * 0x11u);
}

class KernelExceptions : public ::testing::Test {
protected:
    KernelExceptions()
    {
        m.install_kernel_calls();
        const SyntheticImage image = SyntheticImage::standard();
        for (u32 i = 0; i < 4; ++i)
            m.put_word(kExceptionStub + 4 * i, image.word_at(kExceptionTemplate + 4 * i));
        m.put_bytes(bios_exception_probe_address,
                    std::string(reinterpret_cast<const char*>(bios_exception_probe), sizeof bios_exception_probe));
        dirty_ram_mark_executable_range(bios_exception_probe_address & kRamMask, sizeof bios_exception_probe);
        m.put_word(kQueueArrayWord, kQueues);
        for (u32 i = 0; i < 8; ++i)
            m.put_word(kQueues + 4 * i, 0);
        m.put_word(kQueues, kNode);
        m.put_word(kNode, 0);
        m.put_word(kNode + 4, 0);
        m.put_word(kNode + 8, bios_exception_probe_queue_first);
        m.put_word(kPcbWord, kPcb);
        m.put_word(kExceptionStackWord, kKernelStack);
        for (u32 n = 1; n < 34; ++n)
            m.put_word(bios_exception_probe_patterns + 4 * n, pattern(n));
        m.put_word(bios_exception_probe_patterns + 4 * kSp, 0x801FE010);
    }

    // Thread `index` current; with `tables`, the thread tables are there too, and the run
    // starts from the current block as every run does once they are.
    End run_probe(u32 index, bool tables)
    {
        current = kTcbs + kTcbBytes * index;
        m.put_word(kPcb, current);
        for (u32 i = 0; i < 2; ++i)
            m.put_word(kTcbs + kTcbBytes * i, kTcbInUse);
        m.put_word(kTcbTableWord, tables ? kTcbs : 0);
        m.put_word(kTcbTableBytesWord, tables ? 2 * kTcbBytes : 0);
        psx_write_word(kIMaskAddress, kIrqVblankBit);
        m.r[kSp] = kStack;
        m.r[kRa] = kSentinel;
        m.ctx->cop0[kCop0Sr] |= kSrIec | kSrIm2;
        if (tables)
            psx_save_context_to_tcb(m.ctx, current, bios_exception_probe_main);
        return m.run(bios_exception_probe_main, 10);
    }

    u32 dumped(u32 n) const { return m.word(bios_exception_probe_dump + 4 * n); }
    u32 saved(u32 n) const { return m.word(current + virezazi::kTcbRegs + 4 * n); }

    BiosMachine m;
    u32 current = 0;
};

struct Thread {
    u32 index;
    bool tables;
};

TEST_F(KernelExceptions, AnInterruptedLoopGetsEveryRegisterBack)
{
    struct Run {
        Thread thread;
        bool syscall_handler_first;  // the kernel's system-call handler ahead in the queue
    };
    for (const Run run : {Run{{0, false}, false}, Run{{1, true}, false}, Run{{0, false}, true}, Run{{1, true}, true}}) {
        const Thread t = run.thread;
        SCOPED_TRACE("thread " + std::to_string(t.index) + (run.syscall_handler_first ? ", system-call handler first" : ""));
        // The system-call handler's node ahead of the probe's: for an interrupt it answers
        // 0 through its tail (0x2074), so the walk goes on to the probe's node.
        constexpr u32 kHandlerNode = kNode + 16;
        m.put_word(kHandlerNode, kNode);
        m.put_word(kHandlerNode + 4, 0);
        m.put_word(kHandlerNode + 8, kSyscallHandlerHead);
        m.put_word(kQueues, run.syscall_handler_first ? kHandlerNode : kNode);
        const size_t tails = m.calls_to(0x2074).size();
        m.put_word(bios_exception_probe_mode, 0);
        m.put_word(bios_exception_probe_exit_mode, 0);
        m.put_word(bios_exception_probe_ticks, 0);
        ASSERT_EQ(run_probe(t.index, t.tables), End::Returned);
        EXPECT_EQ(m.word(bios_exception_probe_ticks), 1u) << "one delivery, handled by the queue function";
        EXPECT_EQ(m.word(kPcb), current) << "the same thread after the return";
        // The block holds what the entry saved: the spinning code's registers (k0 is the
        // entry's own) and the pc inside the loop.
        for (u32 n = 1; n < 32; ++n) {
            if (n == kK0)
                continue;
            EXPECT_EQ(saved(n), n == kSp ? 0x801FE010u : pattern(n))
                << "saved register " << n;
        }
        EXPECT_EQ(m.word(current + virezazi::kTcbHi), pattern(32));
        EXPECT_EQ(m.word(current + virezazi::kTcbLo), pattern(33));
        const u32 pc = m.word(bios_exception_probe_seen_pc);
        EXPECT_GE(pc, bios_exception_probe_main) << std::hex << pc;
        EXPECT_LT(pc, bios_exception_probe_resumed) << std::hex << pc;
        EXPECT_EQ(m.word(current + virezazi::kTcbSr) & 0x405u, 0x404u)
            << "the SR of the exception: interrupts pushed to the previous-enable bit";
        EXPECT_EQ(m.word(current + virezazi::kTcbCause) & 0x3C, 0u) << "an interrupt";
        // The interrupted code went on with the reloaded registers.
        for (u32 n = 1; n < 32; ++n) {
            if (n == kK0)
                continue;
            const u32 expected = n == kSp ? 0x801FE010u : pattern(n);
            EXPECT_EQ(dumped(n), expected) << "register " << n << " after the return";
        }
        EXPECT_EQ(dumped(32), pattern(32)) << "HI";
        EXPECT_EQ(dumped(33), pattern(33)) << "LO";
        EXPECT_EQ(m.ctx->cop0[kCop0Sr] & kSrIec, kSrIec) << "interrupts enabled again by the RFE";
        EXPECT_GE(m.calls_to(kExceptionEntry).size(), 1u);
        EXPECT_GE(m.calls_to(kExceptionReturn).size(), 1u);
        if (run.syscall_handler_first) {
            EXPECT_EQ(m.calls_to(0x2074).size(), tails + 1) << "the handler's tail returned for the interrupt";
        }
    }
}

TEST_F(KernelExceptions, AnInterruptedTranslatedRoutineFinishesItsWork)
{
    const std::string text(4000, 'x');
    m.put_text(bios_exception_probe_text, text);
    m.put_word(bios_exception_probe_text_length, 4000);
    for (const Thread t : {Thread{0, false}, Thread{1, true}}) {
        SCOPED_TRACE("thread " + std::to_string(t.index));
        m.put_word(bios_exception_probe_mode, 1);
        m.put_word(bios_exception_probe_exit_mode, 0);
        m.put_word(bios_exception_probe_ticks, 0);
        m.put_word(bios_exception_probe_bad_lengths, 0);
        ASSERT_EQ(run_probe(t.index, t.tables), End::Returned);
        EXPECT_EQ(m.word(bios_exception_probe_ticks), 1u);
        EXPECT_EQ(m.word(bios_exception_probe_bad_lengths), 0u) << "every length came out right";
        const u32 pc = m.word(bios_exception_probe_seen_pc);
        EXPECT_EQ(pc & 0xFFFFF000u, kLength & 0xFFFFF000u)
            << std::hex << "interrupted inside the translated routine (pc 0x" << pc << ")";
        // What the calls leave alone, the interrupt leaves alone too.
        for (u32 n : {16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 27u, 28u, 30u})
            EXPECT_EQ(dumped(n), pattern(n)) << "register " << n;
        EXPECT_EQ(dumped(kSp), 0x801FE010u);
    }
}

TEST_F(KernelExceptions, TheExitContextEndsAnExceptionAsALongJump)
{
    m.put_word(kExitContextWord, kExitBuffer);
    const u32 context[12] = {bios_exception_probe_resumed, 0x801FD000, 0x801FD100, 0x50, 0x51, 0x52, 0x53,
                             0x54, 0x55, 0x56, 0x57, 0x80120000};
    for (u32 i = 0; i < 12; ++i)
        m.put_word(kExitBuffer + 4 * i, context[i]);
    m.put_word(bios_exception_probe_mode, 0);
    m.put_word(bios_exception_probe_exit_mode, 1);
    m.put_word(bios_exception_probe_ticks, 0);
    ASSERT_EQ(run_probe(0, false), End::Returned);
    EXPECT_EQ(m.word(bios_exception_probe_ticks), 1u);
    EXPECT_EQ(dumped(2), 1u) << "v0 = 1";
    EXPECT_EQ(dumped(kSp), 0x801FD000u);
    EXPECT_EQ(dumped(30), 0x801FD100u);
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(dumped(16 + i), 0x50u + i) << "s" << i;
    EXPECT_EQ(dumped(28), 0x80120000u);
    EXPECT_EQ(dumped(kRa), bios_exception_probe_resumed);
    EXPECT_GE(m.calls_to(kExceptionExit + 4).size(), 1u) << "left through the exit";
    EXPECT_TRUE(m.calls_to(kExceptionReturn).empty()) << "not through the return from exception";
}

// A loop of GTE commands under interrupts: every command runs once, also where an
// interrupt is taken on the command itself (the saved pc then points past it).
TEST_F(KernelExceptions, AGteCommandRunsOnceWhenAnInterruptIsTakenOnIt)
{
    m.put_bytes(bios_gte_probe_address, std::string(reinterpret_cast<const char*>(bios_gte_probe), sizeof bios_gte_probe));
    dirty_ram_mark_executable_range(bios_gte_probe_address & kRamMask, sizeof bios_gte_probe);
    m.put_word(kNode + 8, bios_gte_probe_queue_first);
    constexpr u32 kWanted = 40;
    m.put_word(bios_gte_probe_wanted, kWanted);
    current = kTcbs;
    m.put_word(kPcb, current);
    m.put_word(kTcbTableWord, 0);
    psx_write_word(kIMaskAddress, kIrqVblankBit);
    m.ctx->cop0[kCop0Sr] |= kSrIec | kSrIm2;
    m.r[kSp] = kStack;
    m.r[kRa] = kSentinel;
    ASSERT_EQ(m.run(bios_gte_probe_main, kWanted + 20), End::Returned);
    ASSERT_EQ(m.word(bios_gte_probe_ticks), kWanted);
    u32 on_command = 0;
    for (u32 i = 0; i < kWanted; ++i) {
        const u32 pc = m.word(bios_gte_probe_seen + 4 * i);
        on_command += pc == bios_gte_probe_command + 4;
    }
    EXPECT_GT(on_command, 0u) << "some interrupt was taken on the command";
    EXPECT_EQ(m.word(bios_gte_probe_commands), m.word(bios_gte_probe_passes));
}

// The entry on forged states: Cause and EPC as an exception leaves them, the run from the
// vector stub, stopped at the queue walk's first function, which is a stopping double.
struct EpcCase {
    const char* what;
    u32 word;   // the instruction at EPC
    u32 cause;  // the exception code field
    u32 saved;  // the saved pc, from EPC
};

TEST_F(KernelExceptions, TheSavedPcSkipsAGteCommandOnlyForAnInterrupt)
{
    constexpr u32 kAt = 0x80050000;
    const EpcCase cases[] = {
        {"interrupt on a GTE command (RTPS)", 0x4A180001, 0x00, 4},
        {"interrupt on a GTE command (NCLIP)", 0x4B400006, 0x00, 4},
        {"system call on a GTE command", 0x4A180001, 0x20, 0},
        {"interrupt on a COP2 move", 0x48020000, 0x00, 0},
        {"interrupt on an ALU instruction", 0x24420001, 0x00, 0},
    };
    constexpr u32 kStop = 0x80060000;
    m.stand_in(kStop, stopping());
    m.put_word(kNode + 8, kStop);
    m.put_word(kPcb, kTcbs);
    m.put_word(kTcbTableWord, 0);
    for (const EpcCase& c : cases) {
        SCOPED_TRACE(c.what);
        m.put_word(kAt, c.word);
        m.ctx->cop0[kCop0Epc] = kAt;
        m.ctx->cop0[kCop0Cause] = c.cause;
        m.r[kK1] = 0x12345678;
        ASSERT_EQ(m.run(kExceptionStub), End::Stopped);
        EXPECT_EQ(m.word(kTcbs + virezazi::kTcbPc), kAt + c.saved);
        EXPECT_EQ(m.word(kTcbs + virezazi::kTcbRegs + 4 * kK1), 0x12345678u);
        EXPECT_EQ(m.word(kTcbs + virezazi::kTcbCause), c.cause);
        EXPECT_EQ(m.r[kSp], kKernelStack) << "the queues run on the kernel's stack";
        EXPECT_EQ(m.r[28], 0u) << "with gp = 0";
    }
}

struct DispatchCase {
    u32 dispatcher;
    u32 table;
    u32 tag;
};

TEST_F(KernelExceptions, DispatchersJumpThroughTheirTablesWithTheirTags)
{
    constexpr u32 kHandler = 0x80061000;
    const DispatchCase cases[] = {{kA0Dispatcher, kA0Table, 0xA0},
                                  {kB0Dispatcher, kB0Table, 0xB0},
                                  {kC0Dispatcher, kC0Table, 0xC0},
                                  {kTableDispatcher, kTableDispatchJumps, kTableDispatchJumps}};
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.tag);
        m.stand_in(kHandler, stopping());
        const u32 old = m.word(c.table + 4 * 5);
        m.put_word(c.table + 4 * 5, kHandler);
        m.r[kT1] = 5;
        m.r[4] = 0x44;
        ASSERT_EQ(m.call(c.dispatcher, {0x44}), End::Stopped);
        EXPECT_EQ(m.r[kT0], c.tag);
        EXPECT_EQ(m.r[kT2], kHandler);
        EXPECT_EQ(m.r[kRa], kSentinel) << "ra untouched: the handler returns to the caller";
        EXPECT_EQ(m.r[4], 0x44u);
        m.put_word(c.table + 4 * 5, old);
    }
}

TEST_F(KernelExceptions, AnUnimplementedCallReportsTagNumberAndCaller)
{
    m.stand_in(kUnresolvedCall, stopping());
    m.r[kT0] = 0xB0;
    m.r[kT1] = 0x5D;
    ASSERT_EQ(m.call(kUnimplementedCall), End::Stopped);
    const auto calls = m.calls_to(kUnresolvedCall);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].a[0], 0xB0u);
    EXPECT_EQ(calls[0].a[1], 0x5Du);
    EXPECT_EQ(calls[0].a[2], kSentinel);
}

} // namespace
