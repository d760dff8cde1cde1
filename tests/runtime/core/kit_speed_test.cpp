// Translated bodies against the interpreter on the same guest words (kit_speed.h): for each
// routine and each form (instruction by instruction, description level), the translated run
// leaves the same registers and memory and takes the same guest cycles as the interpreted
// words, both at the bodies' own address (translations off) and where no body covers them;
// the translated run interprets nothing, the interpreted ones run every instruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "tests/runtime/core/kit_speed.h"

namespace {

using namespace kitspeed;

// The results each routine must give, worked out from its words.
u32 expected_v0(const Case& c)
{
    u32 sum = 0;
    switch (c.routine) {
    case Routine::StrLen:
        return c.size;
    case Routine::WordCopy:
        return 0x80020000 + 4 * c.size;
    case Routine::Calls:
        for (u32 i = 1; i <= c.size; ++i)
            sum += 2 * i + 3;
        return sum;
    case Routine::KernelCalls:
        for (u32 i = 1; i <= c.size; ++i)
            sum += i;
        return sum;
    }
    return 0;
}

struct Form {
    const char* name;
    Copy copy;
};

class KitSpeed : public ::testing::Test {
protected:
    void SetUp() override { boot(); }
};

// What each run must show equal: results, memory and guest cycles.
void expect_same(const Outcome& translated, const Outcome& interpreted)
{
    for (u32 i = 1; i < 32; ++i)
        EXPECT_EQ(translated.gpr[i], interpreted.gpr[i]) << "register " << i;
    EXPECT_EQ(translated.hi, interpreted.hi);
    EXPECT_EQ(translated.lo, interpreted.lo);
    EXPECT_EQ(translated.data, interpreted.data) << "the data and the stack frame";
    EXPECT_EQ(translated.cycles, interpreted.cycles) << "guest cycles";
}

// An interpreted run, and the instructions the interpreter ran in it (the dispatch loop
// runs the kernel's call stubs in place, interpreted or not).
Outcome interpret(Copy copy, const Case& c)
{
    const u64 before = g_dirty_ram_insns_run;
    Outcome out = run_once(copy, c);
    const u32 stubs = c.routine == Routine::KernelCalls ? 4 * c.size : 0;
    EXPECT_EQ(g_dirty_ram_insns_run - before, instructions(c) - stubs) << "the interpreter ran every instruction";
    return out;
}

TEST_F(KitSpeed, TranslatedBodiesMatchTheInterpretedWordsInResultsAndCycles)
{
    const Form forms[] = {{"per instruction", Copy::Instructions}, {"description level", Copy::Description}};
    for (const Case& c : kCases) {
        // The words where no translated body covers them.
        SCOPED_TRACE(c.name);
        const Outcome plain = interpret(Copy::Plain, c);
        EXPECT_EQ(plain.gpr[2], expected_v0(c));
        EXPECT_GE(plain.cycles, instructions(c));
        if (c.routine == Routine::WordCopy) {
            EXPECT_TRUE(std::equal(plain.data.begin(), plain.data.begin() + 4 * c.size, plain.data.begin() + 0x200))
                << "the words were copied";
        }
        for (const Form& f : forms) {
            SCOPED_TRACE(f.name);
            // The same words where the bodies were written from, with translations off and on.
            set_translations(false);
            const Outcome in_place = interpret(f.copy, c);
            set_translations(true);
            const u64 before = g_dirty_ram_insns_run;
            const Outcome translated = run_once(f.copy, c);
            EXPECT_EQ(g_dirty_ram_insns_run - before, 0u) << "the translated run interpreted nothing";
            expect_same(translated, in_place);
            // The plain copy's registers hold its own addresses; its results must agree, and
            // so must its cycles where only game code runs (its kernel half lies in the
            // kernel's window where no body covers it, a tier of its own).
            EXPECT_EQ(translated.gpr[2], plain.gpr[2]);
            EXPECT_EQ(translated.data, plain.data);
            if (c.routine != Routine::KernelCalls) {
                EXPECT_EQ(translated.cycles, plain.cycles) << "guest cycles";
            }
        }
    }
}

} // namespace
