// The game harness itself: the boot leaves the kernel set up and its calls served, the game
// image is the reference text, routines linked from a library are in the game's dispatch
// table, a routine runs translated while its bytes equal the reference and the interpreter
// takes it up once a byte changes, and a mipsel-built driver calls routines by address.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "runtime/guest_code/game_dispatch.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/harness_routines.h"
#include "translated_bios/library_addresses.h"
#include "translated_game/gte_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/root_counter_addresses.h"

namespace {

using namespace gametest;

constexpr u32 kV0 = 2, kT1 = 9, kSp = 29, kRa = 31, kSr = 12;
constexpr u32 kIMask = 0x1F801074;

// The game's dispatch entry of pc, or null.
const PsxGameDispatchEntry* entry_of(u32 pc)
{
    u32 count = 0;
    const PsxGameDispatchEntry* table = psx_game_dispatch_table(&count);
    for (u32 i = 0; i < count; ++i)
        if (table[i].guest_pc == pc)
            return &table[i];
    return nullptr;
}

TEST(GameHarness, TheBootLeavesTheKernelSetUpAndItsCallsServed)
{
    GameMachine g;
    // The vectors lead to the kernel's dispatchers (lui t0; addiu t0; jr t0; nop).
    for (u32 vector : {0xA0u, 0xB0u, 0xC0u}) {
        EXPECT_EQ(g.word(vector) >> 16, 0x3C08u) << std::hex << vector;
        EXPECT_EQ(g.word(vector + 8), 0x01000008u) << std::hex << vector;
    }
    // B0:56h through its vector answers the C0 table, whose entry 6 is the exception
    // handler the GTE start-up patches.
    g.r[kT1] = 0x56;
    ASSERT_EQ(g.call(0xB0), End::Returned);
    EXPECT_EQ(g.r[kV0], virezazi::kC0Table);
    EXPECT_EQ(g.word(g.r[kV0] + 24), virezazi::kExceptionEntry);
    // The boot set the event table up: B0:08h opens the first free block.
    g.r[kT1] = 0x08;
    ASSERT_EQ(g.call(0xB0, {0xF0000009, 0x20, 0x2000, 0}), End::Returned);
    EXPECT_EQ(g.r[kV0] & 0xFFFF0000, 0xF1000000u);
    EXPECT_EQ(g.r[kSp], kStack);
}

TEST(GameHarness, TheGameImageIsInRamAndIsTheReferenceText)
{
    GameImage image = GameImage::standard();
    image.word(0x800C0600, 0x12345678);  // a word of the test's own
    GameMachine g(image);
    for (u32 a = kFixtureCaller; a < kFixtureCaller + kFixtureCallerBytes; a += 4)
        ASSERT_EQ(g.word(a), filler_word(a)) << std::hex << a;
    EXPECT_EQ(g.word(0x800C0600), 0x12345678u);
    EXPECT_EQ(g.word(game::kIntcRegsPtr), 0x1F801070u);
    const auto stub = kernel_call_stub_words(0xB0, 0x07);
    EXPECT_EQ(g.bytes(0x800D6654, 16), words_bytes(stub.data(), stub.size()));
    EXPECT_EQ(dirty_ram_text_image_registered(), 1);
    for (u32 pc : {kFixtureSum, kFixtureCaller, kFixtureCallerResume})
        EXPECT_EQ(psx_game_text_native_ok(pc), 1) << std::hex << pc;
}

// The harness's routines come from a library the test links whole and never names: their
// declarations alone put their entries, resume points and ranges in the game's table.
TEST(GameHarness, RoutinesOfALinkedLibraryAreGatheredFromTheirDeclarations)
{
    struct Case {
        u32 pc, resume_pc, range_start, range_bytes;
    } cases[] = {
        {kFixtureSum, 0, kFixtureSum, kFixtureSumBytes},
        {kFixtureCaller, 0, kFixtureCaller, kFixtureCallerBytes},
        {kFixtureCallerResume, kFixtureCallerResume, kFixtureCaller, kFixtureCallerBytes},
    };
    u32 range_count = 0;
    const PsxCodeRange* ranges = psx_game_code_ranges(&range_count);
    for (const Case& c : cases) {
        const PsxGameDispatchEntry* e = entry_of(c.pc);
        ASSERT_NE(e, nullptr) << std::hex << c.pc;
        EXPECT_EQ(e->resume_pc, c.resume_pc) << std::hex << c.pc;
        ASSERT_LT(e->range_index, range_count);
        EXPECT_EQ(ranges[e->range_index].start, c.range_start) << std::hex << c.pc;
        EXPECT_EQ(ranges[e->range_index].length, c.range_bytes) << std::hex << c.pc;
        EXPECT_NE(e->function, nullptr);
    }
    EXPECT_EQ(entry_of(kFixtureSum + 4), nullptr);
}

TEST(GameHarness, RoutinesRunTranslatedThroughTheDispatchLoop)
{
    GameMachine g;
    ASSERT_EQ(g.call(kFixtureSum, {40, 2}), End::Returned);
    EXPECT_EQ(g.r[kV0], 42u);
    // A routine that makes a guest call: out to the dispatch loop, into the callee, back at
    // its resume point; its ra came back from the stack.
    ASSERT_EQ(g.call(kFixtureCaller, {5, 6}), End::Returned);
    EXPECT_EQ(g.r[kV0], 12u);
    EXPECT_EQ(g.r[kSp], kStack);
    EXPECT_EQ(g.m.sequence_of({kFixtureCaller, kFixtureSum, kFixtureCallerResume, kSentinel}),
              (std::vector<u32>{kFixtureSum, kSentinel, kFixtureCaller, kFixtureSum, kFixtureCallerResume,
                                kSentinel}));
    const std::vector<biostest::Dispatch> sums = g.m.calls_to(kFixtureSum);
    ASSERT_EQ(sums.size(), 2u);
    EXPECT_EQ(sums[1].ra, kFixtureCallerResume);
    EXPECT_EQ(sums[1].a[0], 5u);
}

// What a call did, for every game test: its guest cycles (with loads untimed, one for each
// instruction that is not a load: the sum's 3; the caller's two blocks less its load of ra,
// and the sum it calls), its device writes, and the arguments of the calls it makes.
TEST(GameHarness, ACallsCyclesDeviceWritesAndCallsAreKept)
{
    GameMachine g;
    g.time_loads(false);
    const u64 sum = instructions_of({{kFixtureSum, kFixtureSum + kFixtureSumBytes}});
    struct Case {
        u32 routine;
        u64 cycles;
    } cases[] = {{kFixtureSum, sum},
                 {kFixtureCaller,
                  instructions_of({{kFixtureCaller, kFixtureCallerResume},
                                   {kFixtureCallerResume, kFixtureCaller + kFixtureCallerBytes}}) -
                      1 + sum}};
    for (const Case& c : cases) {
        ASSERT_EQ(g.call(c.routine, {5, 6}), End::Returned);  // the cache warmed
        ASSERT_EQ(g.call(c.routine, {5, 6}), End::Returned);
        EXPECT_EQ(g.cycles(), c.cycles) << std::hex << c.routine;
    }
    g.time_loads(true);
    ASSERT_EQ(g.call(kFixtureCaller, {5, 6}), End::Returned);
    EXPECT_GT(g.cycles(), 12u) << "a timed load costs its latency";

    // Only the last call's device writes.
    ASSERT_EQ(g.call(game::kRcntResetCount, {game::kRcntSpecifier | 1}), End::Returned);
    ASSERT_EQ(g.call(game::kRcntResetCount, {game::kRcntSpecifier | 2}), End::Returned);
    EXPECT_EQ(g.device_writes(), (std::vector<biostest::DeviceWrite>{{0x1F801120, 0, 2}}));

    // The callee stood in: its arguments, return address and argument area as they were.
    g.record_calls(kFixtureSum, 2, 100);
    g.put_word(kStack - 8 + 16, 0xA1);
    g.put_word(kStack - 8 + 20, 0xA2);
    ASSERT_EQ(g.call(kFixtureCaller, {5, 6, 7, 8}), End::Returned);
    EXPECT_EQ(g.r[kV0], 101u);
    ASSERT_EQ(g.calls_of(kFixtureSum).size(), 1u);
    const GameMachine::GuestCall& call = g.calls_of(kFixtureSum)[0];
    EXPECT_EQ(std::vector<u32>(call.a, call.a + 4), (std::vector<u32>{5, 6, 7, 8}));
    EXPECT_EQ(call.ra, kFixtureCallerResume);
    EXPECT_EQ(call.stack, (std::vector<u32>{0xA1, 0xA2})) << "the caller's frame is 8 bytes below the stack";
    g.forget_calls();
    EXPECT_TRUE(g.calls_of(kFixtureSum).empty());
}

// An interrupt at a block start: delivered there through the exception entry, the routine
// left and entered again through the block start's dispatch row, with the result of the
// call that took none; the status register and I_MASK as they were.
TEST(GameHarness, AnInterruptAtABlockStartIsTakenAndTheRoutineResumedThere)
{
    GameMachine g;
    const u32 sr = g.ctx->cop0[kSr];
    const u32 i_mask = psx_read_word(kIMask);
    g.interrupt_at(kFixtureCallerResume);
    ASSERT_EQ(g.call(kFixtureCaller, {5, 6}), End::Returned);
    EXPECT_EQ(g.interrupted_at(), kFixtureCallerResume);
    EXPECT_EQ(g.r[kV0], 12u);
    EXPECT_EQ(g.r[kSp], kStack);
    EXPECT_EQ(g.m.sequence_of({kFixtureSum, kFixtureCallerResume, 0x80000000 | virezazi::kExceptionEntry}),
              (std::vector<u32>{kFixtureSum, kFixtureCallerResume, 0x80000000 | virezazi::kExceptionEntry,
                                kFixtureCallerResume}))
        << "the return, the handler, the resume";
    EXPECT_EQ(g.ctx->cop0[kSr], sr);
    EXPECT_EQ(psx_read_word(kIMask), i_mask);

    // The starts are counted over calls until the interrupt is taken: a call that does not
    // reach the block start takes nothing, the second arrival is in the second call of the
    // caller, and after it no call is interrupted.
    g.forget_calls();
    g.interrupt_at(kFixtureCallerResume, 2);
    for (u32 routine : {kFixtureSum, kFixtureCaller}) {
        ASSERT_EQ(g.call(routine, {1, 2}), End::Returned);
        EXPECT_EQ(g.interrupted_at(), 0u);
    }
    EXPECT_TRUE(g.m.calls_to(virezazi::kExceptionEntry).empty());
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(g.call(kFixtureCaller, {1, 2}), End::Returned);
        EXPECT_EQ(g.r[kV0], 4u);
        EXPECT_EQ(g.interrupted_at(), kFixtureCallerResume);
        EXPECT_EQ(g.m.calls_to(virezazi::kExceptionEntry).size(), 1u);
    }
}

// The routine's reference bytes are a no-op and then filler. Translated, the routine runs
// whatever they are; once one byte of its range differs from the reference, the dispatcher
// takes up the guest's bytes in the interpreter, which runs the no-op and refuses the
// filler after it: the machine stops there, naming that address.
TEST(GameHarness, TheInterpreterTakesOverOnceAByteOfTheRangeChanges)
{
    GameImage image = GameImage::standard();
    image.code(kFixtureSum, {0});
    GameMachine g(image);
    ASSERT_EQ(g.call(kFixtureSum, {40, 2}), End::Returned);
    EXPECT_EQ(g.r[kV0], 42u) << "translated while the bytes match";

    const u32 changed = kFixtureSum + 8;
    const u8 reference = static_cast<u8>(filler_word(changed));
    g.guest_store_byte(changed, reference ^ 1);
    EXPECT_EQ(psx_game_text_native_ok(kFixtureSum), 0);
    EXPECT_EXIT(g.call(kFixtureSum, {40, 2}), ::testing::ExitedWithCode(1),
                "unknown dispatch: addr=0x800F0704 ");

    // The byte written back: translated again.
    g.guest_store_byte(changed, reference);
    ASSERT_EQ(g.call(kFixtureSum, {1, 2}), End::Returned);
    EXPECT_EQ(g.r[kV0], 3u);
}

// Data in a routine's code would stand for instructions the translation does not run: an
// image with a data record there is refused when it is registered, naming the record and
// the routine; data beside the code, and a word a declaration says is data, are not.
TEST(GameImageGuard, ADataRecordInARoutinesCodeIsRefused)
{
    EXPECT_EQ(GameImage::standard().data_in_code(), std::vector<std::string>{})
        << "the limit word the limit setter is entered at is declared as data";

    // The matrix stack's offset word of the standard image, a word the push writes, in the
    // range of a routine declared over it: refused unless the declaration says it is data.
    const u32 offset = game::kGteMatrixStackOffset;
    auto planted = [](CPUState*) {};
    const PsxRoutineDecl over{"planted_over_the_offset", offset, offset, 8, nullptr, 0, planted};
    const PsxRoutineDecl entered{"planted_entered_at_the_offset", offset, offset + 4, 4, nullptr, 0, planted, nullptr, 4};
    struct Plant {
        const char* what;
        const PsxRoutineDecl* decl;  // null: the program's routines alone
        u32 at;
        std::string data;  // laid over the standard image
        std::vector<std::string> refused;
    };
    const Plant plants[] = {
        {"a word in a routine's code", nullptr, 0x800D7A60, le32(1),
         {"game image: the data at 0x800D7A60-0x800D7A63 lies in the code of func_800D7A5C (0x800D7A5C-0x800D7A67)"}},
        {"bytes across the start of a routine", nullptr, kFixtureSum - 2, le32(1),
         {"game image: the data at 0x800F06FE-0x800F0701 lies in the code of func_800F0700 (0x800F0700-0x800F070B)"}},
        {"a word right after a routine's code", nullptr, kFixtureSum + kFixtureSumBytes, le32(1), {}},
        {"the stack offset inside a declared range", &over, offset, "",
         {"game image: the data at 0x800DB198-0x800DB19B lies in the code of planted_over_the_offset "
          "(0x800DB198-0x800DB19F)"}},
        {"the stack offset declared as the entry's data", &entered, offset, "", {}},
    };
    for (const Plant& p : plants) {
        std::optional<PsxRoutineRegistration> declared;
        if (p.decl != nullptr)
            declared.emplace(psx_game_routines, *p.decl);
        GameImage image = GameImage::standard();
        if (!p.data.empty())
            image.bytes(p.at, p.data);
        EXPECT_EQ(image.data_in_code(), p.refused) << p.what;
    }
}

TEST(GameImageGuard, AMachineRefusesAnImageWithDataInCode)
{
    GameImage image = GameImage::standard();
    image.word(0x800D7A60, 0);
    EXPECT_DEATH(GameMachine g(image), "the data at 0x800D7A60-0x800D7A63 lies in the code of func_800D7A5C "
                                       "\\(0x800D7A5C-0x800D7A67\\)");
}

TEST(GameHarness, AGuestDriverCallsRoutinesByAddress)
{
    GameMachine g;
    GameCallProgram driver(g);
    const GameCallProgram::Result sum = driver.call(kFixtureSum, 40, 2);
    EXPECT_EQ(sum.end, End::Returned);
    EXPECT_EQ(sum.v0, 42u);
    const GameCallProgram::Result nested = driver.call(kFixtureCaller, 5, 6);
    EXPECT_EQ(nested.end, End::Returned);
    EXPECT_EQ(nested.v0, 12u);
    // The interpreted driver entered the caller directly; the caller's own call went out
    // through the dispatch loop, and its return came back into the driver's code, below the
    // game's text.
    const std::vector<biostest::Dispatch>& log = g.m.dispatches();
    size_t resumed = log.size();
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].pc == (kFixtureCallerResume & 0x1FFFFFFF))
            resumed = i;
    ASSERT_TRUE(resumed > 0 && resumed + 1 < log.size()) << "the caller's resume point was dispatched";
    EXPECT_EQ(log[resumed - 1].pc, kFixtureSum & 0x1FFFFFFF);
    EXPECT_EQ(log[resumed - 1].a[1], 6u);
    const u32 back = log[resumed + 1].pc | 0x80000000;
    EXPECT_GE(back, kDriverAddress);
    EXPECT_LT(back, kDriverAddress + driver.program().size);
}

} // namespace
