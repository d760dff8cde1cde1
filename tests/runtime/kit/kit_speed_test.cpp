// Translated bodies against the interpreter on the same guest words (kit_speed.h): for each
// routine and each form (instruction by instruction, description level), the translated run
// leaves the same registers and memory and takes the same guest cycles as the interpreted
// words, both at the bodies' own address (translations off) and where no body covers them;
// the translated run interprets nothing, the interpreted ones run every instruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/kit/translated_kit_base.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/write_handlers.h"
#include "tests/runtime/kit/kit_speed.h"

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

std::string hex(const std::vector<u8>& bytes)
{
    std::string out;
    for (u8 b : bytes) {
        static const char kDigits[] = "0123456789abcdef";
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
        out += ' ';
    }
    return out;
}

// What each run must show equal: results, memory, guest cycles and (for bodies written
// instruction by instruction) the scoreboard. A description-level load names no register,
// so its scoreboard differs from the words' while its cycles do not.
void expect_same(const Outcome& translated, const Outcome& interpreted, bool per_instruction)
{
    for (u32 i = 1; i < 32; ++i)
        EXPECT_EQ(translated.gpr[i], interpreted.gpr[i]) << "register " << i;
    EXPECT_EQ(translated.hi, interpreted.hi);
    EXPECT_EQ(translated.lo, interpreted.lo);
    EXPECT_EQ(translated.data, interpreted.data) << "the data and the stack frame";
    EXPECT_EQ(translated.cycles, interpreted.cycles) << "guest cycles";
    // The credit of no register (slot 32) is where translated code parks the last load's
    // latency and the interpreter clears it; nothing's timing reads it.
    if (!per_instruction)
        return;
    std::vector<u8> a = translated.scoreboard, b = interpreted.scoreboard;
    a.at(32) = b.at(32) = 0;
    EXPECT_EQ(hex(a), hex(b)) << "the load-delay scoreboard";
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
            expect_same(translated, in_place, f.copy == Copy::Instructions);
            // Again, with every block measured that can be: the same, whatever ran before.
            const Outcome again = run_once(f.copy, c);
            expect_same(again, in_place, f.copy == Copy::Instructions);
            EXPECT_EQ(hex(again.scoreboard), hex(translated.scoreboard));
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

// A kept loop whose loads or stores leave RAM part way: the copy's source, then its
// destination, runs from the last words of RAM's mirrors into what lies above them. Each
// such pass must go on the long way from the load or store that left RAM, with the cycles
// and the scoreboard the loop would have had by then, so every run equals the interpreter's.
TEST_F(KitSpeed, KeptLoopsThatLeaveRamPartWayMatchTheInterpreter)
{
    const Case& copy = kCases[1];
    ASSERT_EQ(copy.routine, Routine::WordCopy);
    struct Crossing {
        const char* name;
        u32 reg;  // a0 the destination, a1 the source
    };
    const Crossing crossings[] = {{"the source", 5}, {"the destination", 4}};
    const Form forms[] = {{"per instruction", Copy::Instructions}, {"description level", Copy::Description}};
    for (const Crossing& x : crossings) {
        SCOPED_TRACE(x.name);
        for (const Form& f : forms) {
            SCOPED_TRACE(f.name);
            Start s = prepare(f.copy, copy);
            s.gpr[x.reg] = 0x807FFFC0;  // 16 words of RAM, then none
            set_translations(false);
            const Outcome interpreted = run_once_from(s);
            set_translations(true);
            const u64 ends = g_psx_kept_ends, left_off = g_psx_kept_left_off;
            // The first run measures the loop, the second finds it measured.
            const Outcome first = run_once_from(s);
            expect_same(first, interpreted, f.copy == Copy::Instructions);
            const Outcome second = run_once_from(s);
            expect_same(second, interpreted, f.copy == Copy::Instructions);
            EXPECT_EQ(hex(second.scoreboard), hex(first.scoreboard));
            EXPECT_GE(g_psx_kept_ends - ends, 16u) << "the loop ran kept";
            EXPECT_GE(g_psx_kept_left_off - left_off, 1u) << "a kept pass went on the long way";
        }
    }
    EXPECT_EQ(g_psx_kept_strays, 0u);
}

// Stores watched through the context's own write handlers (a tool's, set with
// psx_set_write_handlers): while they are in place no block runs kept, so the watcher sees
// every store the copy loop makes; set back, the loop runs kept again. The same results
// either way.
u32 s_watched_stores = 0;
void watched_word(u32 address, u32 value)
{
    ++s_watched_stores;
    psx_write_word(address, value);
}
void watched_half(u32 address, u32 value)
{
    ++s_watched_stores;
    psx_write_half(address, value);
}
void watched_byte(u32 address, u32 value)
{
    ++s_watched_stores;
    psx_write_byte(address, value);
}

// The word copy measured and kept, then run while a condition holds under which no block may
// run kept (`on` makes it, `off` undoes it), then once more without it: kept again. The
// outcomes of every run.
struct KeptAround {
    Outcome measured, kept, during, again;
};

KeptAround run_kept_around(const Case& copy, const std::function<void()>& on, const std::function<void()>& off,
                           const char* condition)
{
    KeptAround out;
    out.measured = run_once(Copy::Instructions, copy);
    u64 ends = g_psx_kept_ends;
    out.kept = run_once(Copy::Instructions, copy);
    EXPECT_GE(g_psx_kept_ends - ends, 16u) << "the loop ran kept";

    on();
    ends = g_psx_kept_ends;
    out.during = run_once(Copy::Instructions, copy);
    EXPECT_EQ(g_psx_kept_ends - ends, 0u) << "nothing kept while " << condition;

    off();
    ends = g_psx_kept_ends;
    out.again = run_once(Copy::Instructions, copy);
    EXPECT_GE(g_psx_kept_ends - ends, 16u) << "kept again once that is undone: " << condition;
    return out;
}

TEST_F(KitSpeed, StoresWatchedThroughTheWriteHandlersRunNoBlockKept)
{
    const Case& copy = kCases[1];
    ASSERT_EQ(copy.routine, Routine::WordCopy);
    CPUState* ctx = boot();
    set_translations(true);
    const KeptAround runs = run_kept_around(
        copy,
        [&] {
            psx_set_write_handlers(ctx, watched_word, watched_half, watched_byte);
            s_watched_stores = 0;
        },
        [&] {
            EXPECT_GE(s_watched_stores, copy.size) << "the watcher saw every word the copy stored";
            psx_set_write_handlers(ctx, psx_write_word, psx_write_half, psx_write_byte);
        },
        "the stores are watched");
    expect_same(runs.kept, runs.measured, true);
    expect_same(runs.during, runs.measured, true);
    expect_same(runs.again, runs.measured, true);
}

// A block run while DMA code moves words (a device's port running guest code, say) is not
// kept: its start reads that from the plain-access word, which the DMA code keeps with its
// nesting. Kept again once the words are moved, with the same results every way.
TEST_F(KitSpeed, NoBlockRunsKeptWhileDmaCodeMovesWords)
{
    const Case& copy = kCases[1];
    ASSERT_EQ(copy.routine, Routine::WordCopy);
    set_translations(true);
    const KeptAround runs = run_kept_around(
        copy,
        [] {
            g_dma_exec_depth = 1;
            psx_plain_access_watch_recompute();
            ASSERT_NE(g_psx_plain_access_watch & kPlainWatchDmaMoves, 0u);
        },
        [] {
            g_dma_exec_depth = 0;
            psx_plain_access_watch_recompute();
        },
        "DMA code moves words");
    expect_same(runs.kept, runs.measured, true);
    expect_same(runs.during, runs.measured, true);
    expect_same(runs.again, runs.measured, true);
}

// A block run while the status register isolates the cache is not kept: its stores go to the
// cache, not to RAM, which no measurement of it covers. Its start reads the isolate bit with
// the switch words; kept again once the cache is back, with the same results as before.
TEST_F(KitSpeed, NoBlockRunsKeptWhileTheCacheIsIsolated)
{
    const Case& copy = kCases[1];
    ASSERT_EQ(copy.routine, Routine::WordCopy);
    CPUState* ctx = boot();
    set_translations(true);
    ASSERT_EQ(g_psx_bus.sr_ptr, &ctx->cop0[kCop0Sr]);
    const KeptAround runs = run_kept_around(
        copy, [&] { ctx->cop0[kCop0Sr] |= kSrIsolateCache; }, [&] { ctx->cop0[kCop0Sr] &= ~kSrIsolateCache; },
        "the cache is isolated");
    expect_same(runs.kept, runs.measured, true);
    expect_same(runs.again, runs.measured, true);
}

// What the blocks learned on one machine's run is forgotten when the next machine boots: a
// loop given up while a diagnostic read watch was on (no block may run kept then) runs kept
// again on a fresh machine, and gives the same results.
TEST_F(KitSpeed, ABlockGivenUpOnOneMachineIsKeptAgainAfterTheNextBoot)
{
    const Case& copy = kCases[1];
    ASSERT_EQ(copy.routine, Routine::WordCopy);
    set_translations(true);
    g_ram_read_watch_active = 1;
    psx_plain_access_watch_recompute();
    for (int i = 0; i < 4; ++i)
        run_once(Copy::Instructions, copy);
    g_ram_read_watch_active = 0;
    psx_plain_access_watch_recompute();
    u64 ends = g_psx_kept_ends;
    const Outcome given_up = run_once(Copy::Instructions, copy);
    EXPECT_EQ(g_psx_kept_ends - ends, 0u) << "given up on this machine, whatever the switches say now";

    const u64 forgets = g_psx_kept_forgets;
    boot();
    set_translations(true);
    ends = g_psx_kept_ends;
    const Outcome first = run_once(Copy::Instructions, copy);
    const Outcome second = run_once(Copy::Instructions, copy);
    EXPECT_EQ(g_psx_kept_forgets - forgets, 1u) << "forgotten once, at the boot";
    EXPECT_GE(g_psx_kept_ends - ends, 16u) << "the loop ran kept on the fresh machine";
    expect_same(first, given_up, true);
    expect_same(second, given_up, true);
}

} // namespace
