#include "tests/translated_bios/kernel_machine.h"

#include <gtest/gtest.h>

#include "runtime/core/irq_check.h"
#include "tests/translated_bios/synthetic_image_kernel.h"
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/kernel_core_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"

namespace biostest {

namespace {

constexpr u32 kT1 = 9, kV0 = 2, kA0 = 4, kA1 = 5;
constexpr u32 kUndeliverStandIn = 0xBFC7F200;

// lui t0, 0x8001; lw t1, off(t0); nop; addiu t1, t1, 1; sw t1, off(t0); jr ra; nop
std::vector<u32> counting_handler(u32 offset)
{
    return {0x3C088001, 0x8D090000 | offset, 0, 0x25290001, 0xAD090000 | offset, 0x03E00008, 0, 0};
}

} // namespace

KernelMachine::KernelMachine() : m(kernel_image())
{
    using namespace virezazi;
    m.install_kernel_calls();
    m.set_kernel_call(kB0Vector, kDeliverEventCall, kDeliverEvent);
    m.set_kernel_call(kB0Vector, kUndeliverEventCall, kUndeliverStandIn);
    m.set_kernel_call(kB0Vector, kReturnFromExceptionCall, kExceptionReturn);
    m.set_kernel_call(kC0Vector, 0x02, kEnqueueIrqHandler);
    m.set_kernel_call(kC0Vector, 0x03, kDequeueIrqHandler);
    // B0:20h: delivered blocks of the class and spec test as not delivered again.
    Double undeliver;
    undeliver.action = [this](CPUState* ctx) {
        for (u32 i = 0; i < kTestEventEntries; ++i) {
            const u32 e = kTestEventTable + virezazi::kEvcbBytes * i;
            if (m.word(e + virezazi::kEvcbClass) == ctx->gpr[kA0] && m.word(e + virezazi::kEvcbSpec) == ctx->gpr[kA1] &&
                m.word(e + virezazi::kEvcbStatus) == kEventDelivered)
                m.put_word(e + virezazi::kEvcbStatus, kEventEnabled);
        }
    };
    m.stand_in(kUndeliverStandIn, undeliver);
    // The return from exception: back to the interrupted code at EPC.
    Double rfe;
    rfe.action = [](CPUState* ctx) {
        ctx->pc = ctx->cop0[kCop0Epc];
        psx_exception_longjmp();
    };
    m.stand_in(kExceptionReturn, rfe);

    // The exception vector as the boot lays it out, the exception stack, empty chains.
    const SyntheticImage image = kernel_image();
    for (u32 i = 0; i < 4; ++i)
        m.put_word(kExceptionStub + 4 * i, image.word_at(kExceptionTemplate + 4 * i));
    m.put_word(kExceptionStackWord, kTestExceptionStack);
    // The current thread's control block, which the exception entry saves into, and the
    // exit context the walk ends through when no queue function returned from the exception
    // itself: on at the return from exception (the double above) with the exception stack.
    m.put_word(kPcbWord, kTestPcb);
    m.put_word(kTestPcb, kTestTcb);
    m.fill(kTestExitContext, 48, 0);
    m.put_word(kTestExitContext, kExceptionReturn);
    m.put_word(kTestExitContext + 4, kTestExceptionStack);
    m.put_word(kExitContextWord, kTestExitContext);
    m.fill(kTestChains, 32, 0);
    m.put_word(kIrqChainsWord, kTestChains);

    m.fill(kTestEventTable, virezazi::kEvcbBytes * kTestEventEntries, 0);
    m.put_word(kEventTableWord, kTestEventTable);
    m.put_word(kEventTableSizeWord, virezazi::kEvcbBytes * kTestEventEntries);
    for (u32 i = 0; i < kTestHandlers; ++i) {
        const std::vector<u32> code = counting_handler(0x100 + 4 * i);
        for (size_t w = 0; w < code.size(); ++w)
            m.put_word(handler(i) + 4 * static_cast<u32>(w), code[w]);
        m.put_word(kTestHandlerCounters + 4 * i, 0);
    }
}

void KernelMachine::enable_interrupts()
{
    m.ctx->cop0[kCop0Sr] |= kSrIec | kSrIm2;
}

void KernelMachine::event(u32 index, u32 event_class, u32 spec, u32 mode, u32 handler_address)
{
    using namespace virezazi;
    const u32 e = kTestEventTable + virezazi::kEvcbBytes * index;
    m.put_word(e + virezazi::kEvcbClass, event_class);
    m.put_word(e + virezazi::kEvcbStatus, kEventEnabled);
    m.put_word(e + virezazi::kEvcbSpec, spec);
    m.put_word(e + virezazi::kEvcbMode, mode);
    m.put_word(e + virezazi::kEvcbHandler, handler_address);
}

u32 KernelMachine::event_status(u32 index) const
{
    return m.word(kTestEventTable + virezazi::kEvcbBytes * index + virezazi::kEvcbStatus);
}

u32 KernelMachine::counter(u32 i) const
{
    return m.word(kTestHandlerCounters + 4 * i);
}

void KernelMachine::record(u32 at, u32 handler_address, u32 verifier)
{
    m.put_word(at + virezazi::kIrqRecordNext, 0);
    m.put_word(at + virezazi::kIrqRecordHandler, handler_address);
    m.put_word(at + virezazi::kIrqRecordVerifier, verifier);
    m.put_word(at + 12, 0);
}

void KernelMachine::enqueue(u32 priority, u32 rec)
{
    EXPECT_EQ(kernel_call(virezazi::kC0Vector, 0x02, {priority, rec}), 0u);
}

u32 KernelMachine::kernel_call(u32 vector, u32 number, std::initializer_list<u32> args)
{
    m.r[kT1] = number;
    const End end = m.call(vector, args);
    EXPECT_EQ(end, End::Returned) << to_string(end);
    return m.r[kV0];
}

u32 KernelMachine::wait(u32 index, u32 frames)
{
    const End end = m.call(virezazi::kWaitEvent, {virezazi::kEventHandle | index}, frames);
    EXPECT_EQ(end, End::Returned) << "waiting for event block " << index << ": " << to_string(end);
    return m.r[kV0];
}

} // namespace biostest
