// The resident kernel's interrupt side laid out for a test, on a BiosMachine with the kernel
// image of synthetic_image_kernel: the exception vector, the exception stack, empty handler
// chains, a small event table of the test's blocks, a current thread control block and an
// exit context for the kernel's exception entry, a double of B0:20h and the return from
// exception (back to the interrupted code at EPC), the kernel-call tables, and interpreted guest
// handlers (words assembled here) that count their calls.
#pragma once

#include <initializer_list>
#include <vector>

#include "tests/translated_bios/bios_machine.h"

namespace biostest {

inline constexpr u32 kTestChains = 0xC000;
inline constexpr u32 kTestEventTable = 0xC100;
inline constexpr u32 kTestEventEntries = 8;
inline constexpr u32 kTestHandlerCode = 0x80010000;      // handler i at + 32 i
inline constexpr u32 kTestHandlerCounters = 0x80010100;  // one word each
inline constexpr u32 kTestHandlers = 4;
inline constexpr u32 kTestExceptionStack = 0x801FE000;
inline constexpr u32 kTestPcb = 0xC300;
inline constexpr u32 kTestTcb = 0xC400;          // 192 bytes
inline constexpr u32 kTestExitContext = 0xC500;  // 48 bytes

class KernelMachine {
public:
    KernelMachine();

    // Interrupts on (SR IEc and IM2).
    void enable_interrupts();
    // Event block `index` of the test's table, enabled.
    void event(u32 index, u32 event_class, u32 spec, u32 mode, u32 handler = 0);
    u32 event_status(u32 index) const;
    // Handler i's address and how often it ran.
    static u32 handler(u32 i) { return kTestHandlerCode + 32 * i; }
    u32 counter(u32 i) const;
    // An irq_handler_record at `at`.
    void record(u32 at, u32 handler, u32 verifier);
    // C0:02h with a priority and a record.
    void enqueue(u32 priority, u32 rec);
    // A kernel call through its vector; v0.
    u32 kernel_call(u32 vector, u32 number, std::initializer_list<u32> args);
    // B0:0Ah on block `index`: 1 once it was delivered.
    u32 wait(u32 index, u32 frames = kDefaultFrames);

    BiosMachine m;
};

} // namespace biostest
