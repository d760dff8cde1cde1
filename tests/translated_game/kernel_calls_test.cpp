// The kernel-call stubs, the critical-section wrappers and the card's sector-63 clear on the
// booted synthetic kernel: every stub leaves its vector and number for the kernel's
// dispatcher with the caller's arguments and return address untouched, services reached
// through the stubs do what the kernel does, a stub resumed after its jump runs the next
// routine, and critical sections nest as the two system calls make them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/root_counter_addresses.h"

namespace {

using namespace gametest;
using biostest::returning_v0;

constexpr u32 kV0 = 2, kA0 = 4, kT1 = 9, kT2 = 10, kS0 = 16, kSp = 29, kRa = 31;
constexpr u32 kSr = 12;
// Scratch RAM below the game's text, whose routines' ranges the image fills.
constexpr u32 kBuffer = 0x80060000;
constexpr u32 kSource = 0x80060800;

// What the kernel's dispatcher sees when a stub has jumped to its vector.
struct AtVector {
    u32 t1 = 0, t2 = 0, ra = 0, a[4] = {};
    u32 pc_slot = 0;
};

// Every stub, entered as a caller enters it: the kernel's dispatcher at the vector (here a
// double standing in for it) receives the vector in t2 and the number in t1, the caller's
// a0-a3 and its return address, and its service returns straight to the caller.
TEST(KernelCallStubs, EveryStubLeavesItsVectorAndNumberAndTheCallersRegisters)
{
    GameMachine g;
    AtVector seen;
    for (u32 vector : {game::kVectorA0, game::kVectorB0, game::kVectorC0}) {
        biostest::Double d = returning_v0(0x5A5A);
        d.action = [&seen](CPUState* ctx) {
            seen.t1 = ctx->gpr[kT1];
            seen.t2 = ctx->gpr[kT2];
            seen.ra = ctx->gpr[kRa];
            for (u32 i = 0; i < 4; ++i)
                seen.a[i] = ctx->gpr[kA0 + i];
        };
        g.m.stand_in(vector, d);
    }
    for (const game::KernelCallStub& s : game::kKernelCallStubs) {
        seen = AtVector{};
        ASSERT_EQ(g.call(s.entry, {0x11, 0x22, 0x33, 0x44}), End::Returned) << std::hex << s.entry;
        EXPECT_EQ(seen.t2, s.vector) << std::hex << s.entry;
        EXPECT_EQ(seen.t1, s.number) << std::hex << s.entry;
        EXPECT_EQ(seen.ra, kSentinel) << std::hex << s.entry;
        EXPECT_EQ(seen.a[0], 0x11u);
        EXPECT_EQ(seen.a[3], 0x44u);
        EXPECT_EQ(g.r[kV0], 0x5A5Au) << "the service's result reaches the caller";
        EXPECT_EQ(g.r[kSp], kStack);
    }
}

// Entered at its resume point (after the jump's delay slot) a stub runs its no-op and flows
// into the routine behind it: the next stub's kernel call, or, behind the last stub of the
// row, the root-counter set-up.
TEST(KernelCallStubs, AResumedStubRunsTheRoutineBehindIt)
{
    GameMachine g;
    std::vector<u32> numbers;
    biostest::Double d = returning_v0(0);
    d.action = [&numbers](CPUState* ctx) { numbers.push_back(ctx->gpr[kT1]); };
    g.m.stand_in(game::kVectorB0, d);
    // DeliverEvent's resume point: the open-event stub behind it makes B0:08h.
    ASSERT_EQ(g.call(0x800D6654 + game::kStubResume), End::Returned);
    EXPECT_EQ(numbers, std::vector<u32>{0x08});
    // The C0:0Ah stub's: the set-up of counter 1 (mode 0, target, mode), no kernel call.
    g.m.forget_log();
    ASSERT_EQ(g.call(game::kRcntAcknowledgeStub + game::kStubResume, {game::kRcntSpecifier | 1, 0x300, 0x1000}),
              End::Returned);
    EXPECT_EQ(g.r[kV0], 1u);
    const std::vector<biostest::DeviceWrite> expected{
        {0x1F801114, 0, 2}, {0x1F801118, 0x300, 2}, {0x1F801114, 0x158, 2}};
    EXPECT_EQ(g.m.device_writes(), expected);
    EXPECT_TRUE(g.m.calls_to(game::kVectorC0).empty());
}

// Services of the translated kernel reached through their stubs, with what each does.
TEST(KernelCallStubs, ServicesOfTheKernelThroughTheirStubs)
{
    GameMachine g;
    // strlen, strcpy, memcpy and memset.
    g.m.put_text(kSource, "kernel call");
    ASSERT_EQ(g.call(0x800D65E4, {kSource}), End::Returned);
    EXPECT_EQ(g.r[kV0], 11u);
    ASSERT_EQ(g.call(0x800D65D4, {kBuffer, kSource}), End::Returned);
    EXPECT_EQ(g.text(kBuffer), "kernel call");
    g.m.put_bytes(kSource, std::string("\x01\x02\x03\x04\x05\x06", 6));
    ASSERT_EQ(g.call(0x800D65F4, {kBuffer + 0x40, kSource, 5}), End::Returned);
    EXPECT_EQ(g.bytes(kBuffer + 0x40, 6), std::string("\x01\x02\x03\x04\x05\0", 6));
    ASSERT_EQ(g.call(0x800D6604, {kBuffer + 0x80, 0xAB, 3}), End::Returned);
    EXPECT_EQ(g.bytes(kBuffer + 0x80, 4), std::string("\xAB\xAB\xAB\0", 4));

    // An event opened, enabled, delivered, tested (once) and closed.
    constexpr u32 kClass = 0xF0000011, kSpec = 0x0020, kModeMark = 0x2000;
    ASSERT_EQ(g.call(0x800D6664, {kClass, kSpec, kModeMark, 0}), End::Returned);
    const u32 event = g.r[kV0];
    EXPECT_EQ(event & 0xFFFF0000, 0xF1000000u);
    ASSERT_EQ(g.call(0x800D66A4, {event}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u);
    ASSERT_EQ(g.call(0x800D6694, {event}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u) << "not delivered yet";
    ASSERT_EQ(g.call(0x800D6654, {kClass, kSpec}), End::Returned);
    ASSERT_EQ(g.call(0x800D6694, {event}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u) << "delivered";
    ASSERT_EQ(g.call(0x800D6694, {event}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u) << "the test takes the delivery";
    ASSERT_EQ(g.call(0x800D6674, {event}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u);

    // Each went through its vector to the kernel's dispatcher.
    EXPECT_EQ(g.m.calls_to(game::kVectorA0).size(), 4u);
    EXPECT_EQ(g.m.calls_to(game::kVectorB0).size(), 7u);
}

// Enter returns whether interrupts were on and turns them off; leave turns them on (and
// unmasks the hardware line) whatever enter returned, so a nested section keeps enter's v0.
TEST(CriticalSections, EnterAndLeaveNestAsTheSystemCallsMakeThem)
{
    GameMachine g;
    g.ctx->cop0[kSr] = (g.ctx->cop0[kSr] & ~0x401u) | 1;
    g.guest_store_word(0x1F801074, 0);  // no interrupt line enabled meanwhile
    ASSERT_EQ(g.call(game::kEnterCriticalSection), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u);
    EXPECT_EQ(g.ctx->cop0[kSr] & 1, 0u);
    ASSERT_EQ(g.call(game::kEnterCriticalSection), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u) << "already inside";
    EXPECT_EQ(g.r[kA0], game::kSyscallEnterCritical);
    ASSERT_EQ(g.call(game::kLeaveCriticalSection), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(g.ctx->cop0[kSr] & 0x401, 0x401u) << "the inner leave enables anyway";
    // No guest exception handler ran for either call.
    EXPECT_TRUE(g.m.calls_to(0x80).empty());
}

// The card routine passes its a0 to both calls, writes sector 63 from address 0, returns the
// write's v0, and keeps s0 and sp.
TEST(CardSector63Clear, AllowsTheNewCardThenWritesSector63)
{
    GameMachine g;
    g.m.stand_in(game::kCardAllowNewStub, returning_v0(0));
    g.m.stand_in(game::kCardSectorWriteStub, returning_v0(7));
    g.r[kS0] = 0x1234;
    ASSERT_EQ(g.call(game::kCardSector63Clear, {0x10, 0x99, 0x99}), End::Returned);
    const std::vector<biostest::Dispatch> allow = g.m.calls_to(game::kCardAllowNewStub);
    const std::vector<biostest::Dispatch> write = g.m.calls_to(game::kCardSectorWriteStub);
    ASSERT_EQ(allow.size(), 1u);
    ASSERT_EQ(write.size(), 1u);
    EXPECT_EQ(allow[0].a[0], 0x10u);
    EXPECT_EQ(allow[0].ra, game::kCardSector63AfterAllow);
    EXPECT_EQ(write[0].a[0], 0x10u);
    EXPECT_EQ(write[0].a[1], game::kCardClearedSector);
    EXPECT_EQ(write[0].a[2], 0u);
    EXPECT_EQ(write[0].ra, game::kCardSector63AfterWrite);
    EXPECT_EQ(g.r[kV0], 7u);
    EXPECT_EQ(g.r[kS0], 0x1234u);
    EXPECT_EQ(g.r[kSp], kStack);
    EXPECT_EQ(g.word(kStack - game::kCardSector63Frame + 20), kSentinel) << "ra kept in its frame";
}

} // namespace
