// The kernel's interrupt side without the CD-ROM: the handler chains' enqueue and dequeue,
// the hardware-interrupt event verifier with its installer and flags, the root counters
// (services, events and acknowledge handlers, a counter reaching its target and the
// vertical blank raising their events through the chain walk into interpreted guest
// handlers), and the exception-cause dispatcher routing interrupts and system calls.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_scheduler.h"
#include "tests/translated_bios/kernel_machine.h"
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kV0 = 2, kA0 = 4, kA1 = 5;
// The records are 16 bytes apart, the size of the four words that KernelMachine::record writes, so
// they never overlap.
constexpr u32 kRecA = 0xC200, kRecB = 0xC210, kRecC = 0xC220;
constexpr u32 kIStat = 0x1F801070, kIMask = 0x1F801074;

// The test framework builds a new fixture for each test, so chains, event blocks and handler
// counters start out empty in the machine's memory.
class Kernel : public ::testing::Test, protected KernelMachine {
protected:
    // Chain slots are 8 bytes apart with the head in the first word; priority 3 is at offset 24,
    // the last slot of the 32 bytes the fixture clears.
    u32 head(u32 priority) const { return m.word(kTestChains + 8 * priority); }
    u32 next(u32 rec) const { return m.word(rec + kIrqRecordNext); }
    u32 dequeue(u32 priority, u32 rec) { return kernel_call(kC0Vector, 0x03, {priority, rec}); }
    // The chain of a priority, in walk order.
    std::vector<u32> chain(u32 priority) const
    {
        // The limit of 8 records ends the walk if a faulty link makes the chain circular; the test
        // then fails on the comparison instead of hanging.
        std::vector<u32> out;
        for (u32 r = head(priority); r != 0 && out.size() < 8; r = next(r))
            out.push_back(r);
        return out;
    }
    // The recorded DeliverEvent calls (a0, a1), in order.
    void record_deliveries()
    {
        // The double replaces the real delivery, so in tests that call this no event block changes
        // state and no guest handler runs. The list keeps growing until a test clears it.
        Double d;
        d.action = [this](CPUState* ctx) { delivered.push_back({ctx->gpr[kA0], ctx->gpr[kA1]}); };
        m.stand_in(kKernelDeliverEvent, d);
    }
    std::vector<std::pair<u32, u32>> delivered;
};

// ---- Handler chains ----

TEST_F(Kernel, EnqueueLinksAtTheHeadAndDequeueUnlinksTheFirstOccurrence)
{
    // Junk in the record's first word shows that enqueue writes the link itself, even when the old
    // head is zero.
    m.put_word(kRecA, 0xDEAD);
    enqueue(1, kRecA);
    EXPECT_EQ(chain(1), (std::vector<u32>{kRecA}));
    EXPECT_EQ(next(kRecA), 0u) << "the first record of an empty chain ends it";
    enqueue(1, kRecB);
    enqueue(1, kRecC);
    EXPECT_EQ(chain(1), (std::vector<u32>{kRecC, kRecB, kRecA})) << "the newest runs first";
    EXPECT_EQ(chain(0), std::vector<u32>{});
    EXPECT_EQ(chain(2), std::vector<u32>{});

    // A failed dequeue answers 0 and changes nothing, which the full chain compared afterwards
    // confirms.
    EXPECT_EQ(dequeue(2, kRecB), 0u) << "another priority's chain never finds it";
    EXPECT_EQ(dequeue(1, 0), 0u);
    EXPECT_EQ(dequeue(0, kRecA), 0u) << "an empty chain";
    EXPECT_EQ(chain(1), (std::vector<u32>{kRecC, kRecB, kRecA}));

    EXPECT_EQ(dequeue(1, kRecB), kRecB) << "the middle";
    EXPECT_EQ(chain(1), (std::vector<u32>{kRecC, kRecA}));
    // Because the link stays, code still holding the removed record can go on to the rest of the
    // chain.
    EXPECT_EQ(next(kRecB), kRecA) << "the unlinked record's own next is left";
    EXPECT_EQ(dequeue(1, kRecB), 0u) << "no longer linked";
    EXPECT_EQ(dequeue(1, kRecA), kRecA) << "the end";
    EXPECT_EQ(chain(1), (std::vector<u32>{kRecC}));
    EXPECT_EQ(dequeue(1, kRecC), kRecC) << "the head, alone";
    EXPECT_EQ(head(1), 0u);
}

// ---- Hardware-interrupt events ----

TEST_F(Kernel, HardwareEventVerifierDeliversPendingEnabledLinesInItsOrder)
{
    record_deliveries();
    // A flag set beforehand makes the installer's clearing visible.
    m.put_word(kHwEventAckFlags + 4 * 7, 1);
    ASSERT_EQ(m.call(kInstallHwEventHandler, {3}), End::Returned);
    EXPECT_EQ(chain(3), (std::vector<u32>{kHwEventRecord}));
    for (u32 i = 0; i < 11; ++i)
        EXPECT_EQ(m.word(kHwEventAckFlags + 4 * i), 0u) << "flag " << i << " cleared by the installer";

    // The first three fields are masks with one bit per interrupt line, 0 to 10. The classes are
    // listed in the order of delivery.
    struct Case {
        u32 pending, enabled, acked;
        std::vector<u32> classes;
        u32 left_pending;
    };
    const Case cases[] = {
        {0, 0x7FF, 0, {}, 0},
        {0x004, 0x000, 0, {}, 0x004},  // pending but masked
        {0x00C, 0x7FF, 0, {0xF0000003, 0xF0000004}, 0x00C},
        {0x00C, 0x7FF, 0x004, {0xF0000003, 0xF0000004}, 0x008},
        {0x060, 0x7FF, 0, {0xF0000006, 0xF0000006}, 0x060},
        {0x080, 0x7FF, 0x080, {0xF0000008}, 0},
        {0x7FF, 0x7FF, 0, {0xF0000003, 0xF0000009, 0xF0000002, 0xF000000A, 0xF000000B, 0xF0000001, 0xF0000005,
                           0xF0000006, 0xF0000006, 0xF0000008, 0xF0000004}, 0x7FF},
    };
    for (const Case& c : cases) {
        // Writing 0 to a status bit acknowledges it, so this drops the lines left pending by the
        // previous row.
        psx_write_word(kIStat, 0);
        for (u32 line = 0; line < 11; ++line)
            if (c.pending & (1u << line))
                psx_irq_raise(line, 0);
        psx_write_word(kIMask, c.enabled);
        // All 11 flags are written for each row, zeros included, so none carries over from the row
        // before.
        for (u32 line = 0; line < 11; ++line)
            m.call(kSetHwEventAck, {line, (c.acked >> line) & 1});
        delivered.clear();
        ASSERT_EQ(m.call(kHwEventVerifier), End::Returned);
        // The answer is 0 even after events were delivered, unlike the counter 1 verifier below,
        // which answers 1.
        EXPECT_EQ(m.r[kV0], 0u);
        std::vector<u32> classes;
        for (const auto& d : delivered) {
            classes.push_back(d.first);
            EXPECT_EQ(d.second, kHwEventSpec);
        }
        EXPECT_EQ(classes, c.classes) << std::hex << "pending 0x" << c.pending << " enabled 0x" << c.enabled;
        EXPECT_EQ(psx_read_word(kIStat) & 0x7FF, c.left_pending) << std::hex << "pending 0x" << c.pending;
    }
    // The last row leaves all 11 lines pending, so they are masked again before the test ends.
    psx_write_word(kIMask, 0);
}

// ---- Root counters ----

TEST_F(Kernel, RootCounterServices)
{
    psx_write_word(kIMask, 0x7F);
    m.put_word(kRcntAckFlags, 0);
    ASSERT_EQ(m.call(kInstallRcntHandlers, {1}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(psx_read_word(kIMask), 0x7Fu & 0xFFFFFF8E) << "vertical blank and counters masked";
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(m.word(kRcntAckFlags + 4 * i), 1u);
    // Enqueue links at the head, so this order means 0x45EC was installed first and 0x461C last.
    EXPECT_EQ(chain(1), (std::vector<u32>{0x461C, 0x460C, 0x45FC, 0x45EC})) << "vertical blank first";
    std::vector<DeviceWrite> counters;
    // Dropping the top three address bits makes the cached and uncached views of a register
    // compare equal. The window of 0x30 bytes holds three counters of 16 bytes each.
    for (const DeviceWrite& w : m.device_writes())
        if ((w.address & 0x1FFFFFFF) >= kRcntBase && (w.address & 0x1FFFFFFF) < kRcntBase + 0x30)
            counters.push_back(w);
    // Each counter is stopped in the same order: mode at +4, target at +8, then the count at +0,
    // all as halfword zeros.
    const std::vector<DeviceWrite> stopped = {
        {0x1F801104, 0, 2}, {0x1F801108, 0, 2}, {0x1F801100, 0, 2}, {0x1F801114, 0, 2}, {0x1F801118, 0, 2},
        {0x1F801110, 0, 2}, {0x1F801124, 0, 2}, {0x1F801128, 0, 2}, {0x1F801120, 0, 2}};
    EXPECT_EQ(counters, stopped);

    // Configure: mode 0, target, mode; the counter number taken modulo 65536.
    struct Configure {
        u32 counter, target, flags, result;
        std::vector<DeviceWrite> writes;
    };
    // With no flags the mode is 0x48; 0x1000 adds 0x10, giving 0x58, and the further 0x011 on
    // counter 1 adds 0x101, giving 0x159. Number 0x10001 reaches counter 1, while 3 answers 0 and
    // writes nothing.
    const Configure configure[] = {
        {0, 0x1000, 0x1000, 1, {{0x1F801104, 0, 2}, {0x1F801108, 0x1000, 2}, {0x1F801104, 0x58, 2}}},
        {1, 100, 0x1011, 1, {{0x1F801114, 0, 2}, {0x1F801118, 100, 2}, {0x1F801114, 0x159, 2}}},
        {0x10001, 7, 0, 1, {{0x1F801114, 0, 2}, {0x1F801118, 7, 2}, {0x1F801114, 0x48, 2}}},
        {3, 5, 0x1000, 0, {}},
    };
    for (const Configure& c : configure) {
        // The device log covers the whole test, so its length is noted to compare only the writes
        // of this call.
        const size_t before = m.device_writes().size();
        ASSERT_EQ(m.call(kRcntConfigure, {c.counter, c.target, c.flags}), End::Returned);
        EXPECT_EQ(m.r[kV0], c.result) << "counter " << c.counter;
        std::vector<DeviceWrite> writes(m.device_writes().begin() + static_cast<long>(before), m.device_writes().end());
        EXPECT_EQ(writes, c.writes) << "counter " << c.counter;
    }

    m.call(kRcntRead, {0x10001});
    EXPECT_EQ(m.r[kV0], 0u) << "read takes the whole number";
    m.call(kRcntRead, {3});
    EXPECT_EQ(m.r[kV0], 0u);
    m.call(kRcntClear, {3});
    EXPECT_EQ(m.r[kV0], 0u);
    // Clear answers 1 for 0x10002 but 0 for 3: like configure and unlike read, it accepts a number
    // whose low 16 bits name a counter.
    m.call(kRcntClear, {0x10002});
    EXPECT_EQ(m.r[kV0], 1u);

    // C0:0Ah: the old flag back.
    m.set_kernel_call(kC0Vector, 0x0A, kRcntChangeClear);
    // The installer left flag 3 at 1. The first call returns that 1 and stores 0, which the second
    // call then returns.
    EXPECT_EQ(kernel_call(kC0Vector, 0x0A, {3, 0}), 1u);
    EXPECT_EQ(kernel_call(kC0Vector, 0x0A, {3, 0}), 0u);

    // Disable answers 1 even for 3 and 7, whereas enable answers 0 for 3, as checked at the end.
    for (u32 n : {0u, 1u, 2u, 3u, 7u}) {
        m.call(kRcntIrqDisable, {n});
        EXPECT_EQ(m.r[kV0], 1u) << "disable " << n;
    }
    for (u32 n : {0u, 1u, 2u}) {
        psx_write_word(kIMask, 0);
        // Starting from an empty mask shows exactly which bit enable sets: counter 2 gives 0x10 <<
        // 2, or 0x40.
        m.call(kRcntIrqEnable, {n});
        EXPECT_EQ(m.r[kV0], 1u);
        EXPECT_EQ(psx_read_word(kIMask), 0x10u << n);
        m.call(kRcntIrqDisable, {n});
        EXPECT_EQ(psx_read_word(kIMask), 0u);
    }
    m.call(kRcntIrqEnable, {3});
    EXPECT_EQ(m.r[kV0], 0u);
}

// Counter 1's verifier and acknowledge handler called as the walk calls them: the event
// first; with the flag set the handler acknowledges bit 5 with a plain store and ends the
// exception, with it clear it returns and leaves the line pending.
TEST_F(Kernel, RootCounterVerifierAndAcknowledgeHandler)
{
    record_deliveries();
    // The real routine would not come back to the handler, so the double stops the run there, and
    // End::Stopped tells this path from a plain return.
    m.stand_in(kKernelReturnFromException, stopping());
    psx_write_word(kIStat, 0);
    psx_irq_raise(5, 0);
    psx_write_word(kIMask, 0x20);
    ASSERT_EQ(m.call(kRcnt1EventVerifier), End::Returned);
    EXPECT_EQ(m.r[kV0], 1u);
    EXPECT_EQ(delivered, (std::vector<std::pair<u32, u32>>{{0xF2000001, 2}}));
    // No installer runs in this test, so counter 1's flag, the second word, is set by hand for
    // each path.
    m.put_word(kRcntAckFlags + 4, 0);
    ASSERT_EQ(m.call(kRcnt1AckHandler, {1}), End::Returned) << "flag 0: passed on";
    EXPECT_EQ(m.r[kV0], 0xBF800000u);
    EXPECT_EQ(psx_read_word(kIStat) & 0x20, 0x20u);
    m.put_word(kRcntAckFlags + 4, 1);
    const size_t before = m.device_writes().size();
    EXPECT_EQ(m.call(kRcnt1AckHandler, {1}), End::Stopped) << "flag 1: the return from exception";
    ASSERT_GT(m.device_writes().size(), before);
    // 0xFFFFFFDF has only bit 5 clear. Ones leave status bits alone and the zero acknowledges
    // counter 1, so the store needs no read first and cannot lose another pending line.
    EXPECT_EQ(m.device_writes().back(), (DeviceWrite{0xBF801070, 0xFFFFFFDF, 4}));
    EXPECT_EQ(psx_read_word(kIStat) & 0x20, 0u);

    // The vertical blank masked: nothing.
    delivered.clear();
    psx_irq_raise(0, 0);
    ASSERT_EQ(m.call(kVblankEventVerifier), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_TRUE(delivered.empty());
}

// The installed records in the walk: counter 0 reaching its target and the vertical blank
// raise their events through the chain into interpreted guest handlers (mode 0x1000), and
// into blocks a thread waits for; the kernel acknowledges both.
TEST_F(Kernel, CounterTargetAndVerticalBlankRaiseTheirEvents)
{
    ASSERT_EQ(m.call(kInstallRcntHandlers, {0}), End::Returned);
    // Each source has two blocks: one of mode 0x1000 that runs a counting handler, and one of mode
    // 0x2000 that the test waits on.
    event(0, 0xF2000000, 2, 0x1000, handler(0));
    event(1, 0xF2000000, 2, 0x2000);
    event(2, 0xF2000003, 2, 0x1000, handler(1));
    event(3, 0xF2000003, 2, 0x2000);
    // The installer masks the counter lines, so enabling the interrupt has to come after it. The
    // processor's own interrupts are turned on last, once everything is in place.
    ASSERT_EQ(m.call(kRcntConfigure, {0, 0x4000, 0x1000}), End::Returned);
    ASSERT_EQ(m.call(kRcntIrqEnable, {0}), End::Returned);
    enable_interrupts();
    EXPECT_EQ(wait(1), 1u);
    // At least one run is required, not exactly one, since the counter may reach its target again
    // before the wait returns.
    EXPECT_GE(counter(0), 1u) << "the counter-0 handler ran";
    EXPECT_EQ(counter(1), 0u) << "the vertical blank is still masked";
    EXPECT_EQ(psx_read_word(kIStat) & 0x10, 0u) << "acknowledged by the kernel";

    // The installer also masked the vertical blank; OR-ing in bit 0 enables it while leaving the
    // other enabled lines as they are.
    psx_write_word(kIMask, psx_read_word(kIMask) | 1);
    EXPECT_EQ(wait(3), 1u);
    EXPECT_GE(counter(1), 1u) << "the vertical-blank handler ran";
}

// ---- Exception-cause dispatcher ----

TEST_F(Kernel, ExceptionCauseDispatcherRoutesInterruptsAndSystemCalls)
{
    constexpr u32 kProcess = 0xC300, kTcb = 0xC400;
    record_deliveries();
    // Each possible destination becomes a stopping double, so the last dispatch of a run names the
    // route taken and no real tail code runs.
    for (u32 a : {kSyscallEnterCriticalTail, kSyscallLeaveCriticalTail, kSyscallChangeThreadTail,
                  kUnresolvedException, kKernelReturnFromException})
        m.stand_in(a, stopping());
    m.stand_in(kReturnZero, returning_v0(0));
    // The current thread is found through two pointers: the kernel's process word leads to the
    // process block, whose first word leads to the thread's control block.
    m.put_word(kKernelProcess, kProcess);
    m.put_word(kProcess, kTcb);

    struct Case {
        u32 cause, a0;
        u32 goes_to;  // 0: returns to the walk
        bool advanced, delivers;
    };
    // The exception code is in bits 2 to 6 of the cause: 0x20 is code 8, a system call, and 0x24
    // is code 9, a break. In 0x420 the extra bit lies outside that field, so the last row is still
    // a system call. Numbers above 3 raise an event before returning from the exception.
    const Case cases[] = {
        {0x00, 1, 0, false, false},                                    // interrupt
        {0x20, 0, kKernelReturnFromException, true, false},            // system call 0
        {0x20, 1, kSyscallEnterCriticalTail, true, false},
        {0x20, 2, kSyscallLeaveCriticalTail, true, false},
        {0x20, 3, kSyscallChangeThreadTail, true, false},
        {0x20, 7, kKernelReturnFromException, true, true},
        {0x20, 0xFFFFFFFF, kKernelReturnFromException, true, true},   // unsigned: large
        {0x24, 1, kUnresolvedException, false, false},                 // break
        {0x10, 1, kUnresolvedException, false, false},                 // address error
        {0x400 | 0x20, 2, kSyscallLeaveCriticalTail, true, false},     // other cause bits ignored
    };
    for (const Case& c : cases) {
        // The block is rebuilt for each row because the dispatcher may change the saved program
        // counter.
        m.fill(kTcb, ::kTcbBytes, 0);
        m.put_word(kTcb + kTcbCause, c.cause);
        // The system call number goes into the saved a0 (register 4, 16 bytes into the register
        // area), because the dispatcher works on the interrupted thread's state and not on live
        // registers.
        m.put_word(kTcb + kTcbRegs + 4 * 4, c.a0);
        m.put_word(kTcb + kTcbPc, 0x80012340);
        m.put_word(kTcb + kTcbSr, 0x40C);
        delivered.clear();
        const size_t before = m.dispatches().size();
        const End end = m.call(kExceptionCauseDispatch);
        std::vector<u32> stops;
        for (size_t i = before; i < m.dispatches().size(); ++i)
            stops.push_back(m.dispatches()[i].pc);
        if (c.goes_to == 0) {
            EXPECT_EQ(end, End::Returned) << "cause 0x" << std::hex << c.cause;
            EXPECT_EQ(m.r[kV0], 0u);
        } else {
            EXPECT_EQ(end, End::Stopped) << std::hex << "cause 0x" << c.cause << " a0 0x" << c.a0;
            EXPECT_EQ(stops.back(), c.goes_to) << std::hex << "cause 0x" << c.cause << " a0 0x" << c.a0;
        }
        // A system call moves the saved address on by 4, from 0x80012340 to 0x80012344; otherwise
        // returning would execute the same instruction again. Interrupts must resume at the
        // unchanged address.
        EXPECT_EQ(m.word(kTcb + kTcbPc), c.advanced ? 0x80012344u : 0x80012340u) << "cause 0x" << std::hex << c.cause;
        if (c.delivers)
            EXPECT_EQ(delivered, (std::vector<std::pair<u32, u32>>{{kExceptionEventClass, kHighSyscallSpec}}));
        else
            EXPECT_TRUE(delivered.empty());
        if (c.goes_to == kSyscallEnterCriticalTail) {
            // The value matches the status word stored in the control block above, so the tail
            // receives the thread's saved status in a0.
            EXPECT_EQ(m.r[kA0], 0x40Cu) << "the saved status register for system call 1";
        }
    }
}

} // namespace
