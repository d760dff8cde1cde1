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
#include "translated_game/movie_decoder_addresses.h"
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

// The stub row as the game's kernel calls are listed: each stub's address, its vector (A0h,
// B0h, C0h) and its call number, taken here from the list itself rather than from the row the
// stubs are made from.
TEST(KernelCallStubs, TheRowMakesTheListedCalls)
{
    struct Row {
        u32 entry, vector, number;
    } const rows[] = {
        {0x800D650C, 0xA0, 0x70}, {0x800D651C, 0xA0, 0xAB}, {0x800D652C, 0xA0, 0xAC}, {0x800D653C, 0xB0, 0x4A},
        {0x800D654C, 0xB0, 0x4B}, {0x800D6594, 0xB0, 0x4E}, {0x800D65A4, 0xB0, 0x50}, {0x800D65B4, 0xB0, 0x3F},
        {0x800D65C4, 0xA0, 0x13}, {0x800D65D4, 0xA0, 0x19}, {0x800D65E4, 0xA0, 0x1B}, {0x800D65F4, 0xA0, 0x2A},
        {0x800D6604, 0xA0, 0x2B}, {0x800D6614, 0xA0, 0x3F}, {0x800D6624, 0xA0, 0x39}, {0x800D6634, 0xA0, 0x49},
        {0x800D6644, 0xA0, 0x72}, {0x800D6654, 0xB0, 0x07}, {0x800D6664, 0xB0, 0x08}, {0x800D6674, 0xB0, 0x09},
        {0x800D6684, 0xB0, 0x0A}, {0x800D6694, 0xB0, 0x0B}, {0x800D66A4, 0xB0, 0x0C}, {0x800D66B4, 0xB0, 0x0E},
        {0x800D66C4, 0xB0, 0x0F}, {0x800D66D4, 0xB0, 0x10}, {0x800D66E4, 0xB0, 0x14}, {0x800D66F4, 0xB0, 0x15},
        {0x800D6704, 0xB0, 0x16}, {0x800D6714, 0xB0, 0x17}, {0x800D6724, 0xB0, 0x18}, {0x800D6734, 0xB0, 0x19},
        {0x800D6764, 0xB0, 0x32}, {0x800D6774, 0xB0, 0x34}, {0x800D6784, 0xB0, 0x35}, {0x800D6794, 0xB0, 0x36},
        {0x800D67A4, 0xB0, 0x41}, {0x800D67B4, 0xB0, 0x42}, {0x800D67C4, 0xB0, 0x43}, {0x800D67D4, 0xB0, 0x5B},
        {0x800D67E4, 0xC0, 0x0A}, {0x800D78EC, 0xA0, 0x44},
    };
    GameMachine g;
    AtVector seen;
    for (u32 vector : {game::kVectorA0, game::kVectorB0, game::kVectorC0}) {
        biostest::Double d = returning_v0(0);
        d.action = [&seen](CPUState* ctx) {
            seen.t1 = ctx->gpr[kT1];
            seen.t2 = ctx->gpr[kT2];
        };
        g.m.stand_in(vector, d);
    }
    EXPECT_EQ(std::size(rows), std::size(game::kKernelCallStubs));
    for (const Row& r : rows) {
        seen = AtVector{};
        ASSERT_EQ(g.call(r.entry), End::Returned) << std::hex << r.entry;
        EXPECT_EQ(seen.t2, r.vector) << std::hex << r.entry;
        EXPECT_EQ(seen.t1, r.number) << std::hex << r.entry;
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

// Every stub entered at its resume point: the no-op, then the routine behind it. A stub behind
// it makes its own kernel call with the caller's registers and return address; behind the
// card driver's start lies the sector-63 clear (B0:50h, then B0:4Eh), behind the custom
// exception exit the critical section's entry (a system call, no vector), behind the cache
// flush the movie decoder's reset (its mode from a0).
TEST(KernelCallStubs, EveryResumedStubRunsWhatLiesBehindIt)
{
    GameMachine g;
    std::vector<AtVector> seen;
    for (u32 vector : {game::kVectorA0, game::kVectorB0, game::kVectorC0}) {
        biostest::Double d = returning_v0(0);
        d.action = [&seen](CPUState* ctx) {
            AtVector a;
            a.t1 = ctx->gpr[kT1];
            a.t2 = ctx->gpr[kT2];
            a.ra = ctx->gpr[kRa];
            for (u32 i = 0; i < 4; ++i)
                a.a[i] = ctx->gpr[kA0 + i];
            seen.push_back(a);
        };
        g.m.stand_in(vector, d);
    }
    g.record_calls(game::kMovieDecoderReset);
    u32 resumed = 0;
    for (const game::KernelCallStub& s : game::kKernelCallStubs) {
        const u32 behind = s.entry + game::kStubResume + 4;
        SCOPED_TRACE(testing::Message() << std::hex << s.entry << " -> " << behind);
        if (behind == game::kRcntSetUp)
            continue; // the root counter's set-up, above
        seen.clear();
        g.forget_calls();
        ASSERT_EQ(g.call(s.entry + game::kStubResume, {0x11, 0x22, 0x33, 0x44}), End::Returned);
        ++resumed;
        const game::KernelCallStub* next = nullptr;
        for (const game::KernelCallStub& n : game::kKernelCallStubs)
            if (n.entry == behind)
                next = &n;
        if (next != nullptr) {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].t2, next->vector);
            EXPECT_EQ(seen[0].t1, next->number);
            EXPECT_EQ(seen[0].ra, kSentinel);
            EXPECT_EQ(seen[0].a[0], 0x11u);
            EXPECT_EQ(seen[0].a[3], 0x44u);
        } else if (behind == game::kCardSector63Clear) {
            ASSERT_EQ(seen.size(), 2u);
            EXPECT_EQ(seen[0].t1, 0x50u);
            EXPECT_EQ(seen[0].a[0], 0x11u);
            EXPECT_EQ(seen[1].t1, 0x4Eu);
            EXPECT_EQ(seen[1].a[0], 0x11u);
            EXPECT_EQ(seen[1].a[1], 63u);
            EXPECT_EQ(seen[1].a[2], 0u);
        } else if (behind == game::kEnterCriticalSection) {
            EXPECT_TRUE(seen.empty());
        } else {
            ASSERT_EQ(behind, game::kMovieReset);
            EXPECT_TRUE(seen.empty());
            ASSERT_EQ(g.calls_of(game::kMovieDecoderReset).size(), 1u);
            EXPECT_EQ(g.calls_of(game::kMovieDecoderReset)[0].a[0], 0x11u);
        }
        EXPECT_EQ(g.r[kSp], kStack);
    }
    EXPECT_EQ(resumed + 1, std::size(game::kKernelCallStubs));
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
