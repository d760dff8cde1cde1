// R3000 timing: the load-delay scoreboard, region latencies, MULT/DIV and GTE stalls, and
// the instruction cache.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/device_table.h"
#include "runtime/core/data_shards.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/machine/snapshot_codec.h"
#include "tests/runtime/machine/doubles.h"
#include "tests/support/snapshot_support.h"

namespace {

// Nothing pending and nothing live, as after any ordinary instruction, and no device
// service in the way of the measurements.
void reset_scoreboard(CPUState& ctx)
{
    // The order matters: the resync clears state first, and the horizon is set afterwards so that
    // nothing the resync leaves there survives. The closing step with an empty mask stands for one
    // ordinary instruction, which is why the tables below may count the 2 extra cycles of a load
    // that follows a non-load. That step can itself charge a cycle, so callers must sample the
    // clock after this returns.
    psx_cycles_resync_after_restore(&ctx);
    // The largest u64 is a cycle the clock does not reach, so no service comes due in the middle
    // of a measurement.
    psx_next_service_cycle = ~0ull;
    psx_cyc_step(&ctx, 0);
}

// Each test gets its own CPUState, but the clock, the batch, the mode flags and the memory are
// globals. A test that changes a global has to put it back or rely on the set-up of the base
// fixture.
class TimingTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        cpu_state_setup(&ctx);
        psx_cycle_count = 1000;
        reset_scoreboard(ctx);
        // Cleared last, so that calls recorded during set-up do not count in tests that count the
        // doubles' calls.
        doubles::calls.clear();
    }

    // Takes the difference of psx_get_cycle_count instead of reading psx_cycle_count, because the
    // raw variable leaves out the cycles still held in an open batch. Costs can be nested inside
    // expectations, since the callable runs exactly once.
    u64 cost(const std::function<void()>& f)
    {
        u64 before = psx_get_cycle_count();
        f();
        return psx_get_cycle_count() - before;
    }

    CPUState ctx;
};

// The register number must be below 32: kNoLoadReg is 32, and shifting a 32-bit value by that much
// is undefined.
constexpr u32 bit(u32 r)
{
    return 1u << r;
}

// ---- The load-delay scoreboard ----

struct Op {
    // A step uses the mask alone and an LWC2 the address alone; the other kinds use address, rt
    // and mask. Unused fields stay 0 in the table.
    enum Kind { kStep, kLoadWord, kLoadWordSlow, kLoadByte, kLwc2 } kind;
    u32 address = 0;
    u32 rt = 0;
    // The registers the instruction reads, one bit each. Reading the register whose load shadow is
    // live ends that shadow.
    u32 mask = 0;
    u64 cycles;  // expected cost of this instruction
};

struct SequenceCase {
    const char* name;
    // The operations share one scoreboard and run in order, so each expected cost depends on all
    // the entries before it. Inserting or removing one can change the numbers after it.
    std::vector<Op> ops;
};

// The test framework builds a new fixture for each sequence, so each one starts from the cleared
// scoreboard of SetUp and not from the end of the sequence before.
class LoadDelayTable : public TimingTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(LoadDelayTable, EachInstructionCostsWhatTheScoreboardLeaves)
{
    int i = 0;
    for (const Op& op : GetParam().ops) {
        // The index counts from 0 and names the failing entry, since several entries of one
        // sequence can be identical.
        SCOPED_TRACE("instruction " + std::to_string(i++));
        u64 spent = cost([&] {
            switch (op.kind) {
            case Op::kStep: psx_cyc_step(&ctx, op.mask); break;
            case Op::kLoadWord: psx_cyc_load_word(&ctx, op.address, op.rt, op.mask); break;
            case Op::kLoadWordSlow: psx_cyc_load_word_slow(&ctx, op.address, op.rt, op.mask); break;
            case Op::kLoadByte: psx_cyc_load_byte(&ctx, op.address, op.rt, op.mask); break;
            case Op::kLwc2: psx_cyc_lwc2_read(&ctx, op.address); break;
            }
        });
        EXPECT_EQ(spent, op.cycles);
    }
}

constexpr u32 kRamA = 0x80001000;
constexpr u32 kScratch = 0x1F800010;

// A shadow is a credit equal to the region's latency. After a RAM load (1 + 5 + 2 = 8) the credit
// is 5: the delay slot still pays 1, then five steps are free and the sixth pays again. A second
// load in the shadow saves its issue cycle, hence 0 + 5 + 2 = 7, while a load directly behind
// another saves the 2, hence 1 + 5 = 6. LWC2 charges the latency less 1, so the SPU word costs 38
// - 1 = 37 there, without the 2 because the step before it had just promoted a load.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadDelayTable,
    ::testing::Values(
        // Issue 1 + RAM 5 + 2 after a non-load; the delay slot pays 1; the following
        // instructions run free in the load's shadow; the reader of r5 ends it.
        SequenceCase{"ShadowOfARamLoad",
                     {{Op::kLoadWord, kRamA, 5, bit(4), 8},
                      {Op::kStep, 0, 0, bit(2), 1},
                      {Op::kStep, 0, 0, bit(3), 0},
                      {Op::kStep, 0, 0, 0, 0},
                      {Op::kStep, 0, 0, bit(5), 0},
                      {Op::kStep, 0, 0, 0, 1}}},
        SequenceCase{"ShadowLastsFiveInstructions",
                     {{Op::kLoadWord, kRamA, 5, 0, 8},
                      {Op::kStep, 0, 0, 0, 1},
                      {Op::kStep, 0, 0, 0, 0},
                      {Op::kStep, 0, 0, 0, 0},
                      {Op::kStep, 0, 0, 0, 0},
                      {Op::kStep, 0, 0, 0, 0},
                      {Op::kStep, 0, 0, 0, 0},
                      {Op::kStep, 0, 0, 0, 1}}},
        // Back-to-back loads cost 2 less, and the first one's shadow is dropped.
        SequenceCase{"TwoLoadsInARow",
                     {{Op::kLoadWord, kRamA, 5, 0, 8},
                      {Op::kLoadWord, kRamA + 4, 6, 0, 6},
                      {Op::kStep, 0, 0, 0, 1},
                      {Op::kStep, 0, 0, bit(5), 0},
                      {Op::kStep, 0, 0, bit(6), 0},
                      {Op::kStep, 0, 0, 0, 1}}},
        SequenceCase{"LoadIntoTheSameRegisterAgain",
                     {{Op::kLoadWord, kRamA, 5, 0, 8},
                      {Op::kLoadWord, kRamA + 4, 5, 0, 6},
                      {Op::kStep, 0, 0, 0, 1},
                      {Op::kStep, 0, 0, 0, 0}}},
        // A load issued in the shadow of the previous one is itself free to issue.
        SequenceCase{"LoadInTheShadowUsesItsBase",
                     {{Op::kLoadWord, kRamA, 5, 0, 8},
                      {Op::kStep, 0, 0, 0, 1},
                      {Op::kLoadWord, kRamA + 8, 7, bit(5), 7},
                      {Op::kStep, 0, 0, 0, 1}}},
        SequenceCase{"ScratchpadLoadCostsOnlyItsIssue",
                     {{Op::kLoadWord, kScratch, 5, 0, 1},
                      {Op::kStep, 0, 0, 0, 1},
                      {Op::kStep, 0, 0, 0, 1}}},
        SequenceCase{"SpuWordAfterANonLoad", {{Op::kLoadWord, 0x1F801C00, 2, 0, 1 + 38 + 2}}},
        SequenceCase{"CdromByteAfterANonLoad", {{Op::kLoadByte, 0x1F801801, 2, 0, 1 + 8 + 2}}},
        SequenceCase{"SlowPathChargesLikeTheFastPath",
                     {{Op::kLoadWordSlow, kRamA, 5, 0, 8},
                      {Op::kStep, 0, 0, 0, 1},
                      {Op::kStep, 0, 0, bit(5), 0},
                      {Op::kLoadWordSlow, kRamA, 7, 0, 8}}},
        // LWC2: no issue cycle; RAM 4, plus 2 when the previous instruction was no load.
        SequenceCase{"Lwc2AfterANonLoad", {{Op::kLwc2, kRamA, 0, 0, 4 + 2}}},
        SequenceCase{"Lwc2RightAfterALoad",
                     {{Op::kLoadWord, kRamA, 5, 0, 8}, {Op::kStep, 0, 0, 0, 1}, {Op::kLwc2, kRamA, 0, 0, 4}}},
        SequenceCase{"Lwc2FromScratchpadIsFree", {{Op::kLwc2, kScratch, 0, 0, 0}, {Op::kStep, 0, 0, 0, 1}}},
        SequenceCase{"Lwc2CancelsTheLiveShadow",
                     {{Op::kLoadWord, kRamA, 5, 0, 8},
                      {Op::kStep, 0, 0, 0, 1},
                      {Op::kLwc2, 0x1F801C00, 0, 0, 37},
                      {Op::kStep, 0, 0, 0, 1}}}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

// A load only notes its register and latency as pending; the following step moves them into
// credit[9] and points credit_reg at it. This two-stage hand-over is what makes the delay slot pay
// its cycle before the shadow starts.
TEST_F(TimingTest, StepMakesThePendingLoadLive)
{
    psx_cyc_load_word(&ctx, kRamA, 9, 0);
    EXPECT_EQ(ctx.pending_load_dest, 9u);
    EXPECT_EQ(ctx.pending_load_latency, 5);
    EXPECT_EQ(psx_cyc_step(&ctx, 0), 9u);
    EXPECT_EQ(ctx.credit[9], 5u);
    EXPECT_EQ(ctx.credit_reg, 9u);
    EXPECT_EQ(ctx.last_load_dest, 9u);
    EXPECT_EQ(ctx.pending_load_dest, kNoLoadReg);
    // Two different marks stand for no load: the pending field holds kNoLoadReg, while the step's
    // return value is 0.
    EXPECT_EQ(psx_cyc_step(&ctx, 0), 0u) << "no load pending: register 0";
}

// With the switch off a load must still return its data, so the test checks the value 0x5A along
// with the zero cost.
TEST_F(TimingTest, ModelOffLoadsAreFreeAndLeaveTheScoreboardAlone)
{
    g_psx_load_delay = 0;
    // g_psx_plain_access_watch is a single value worked out from the mode flags, so it has to be
    // recomputed after each change to one of them. Without this the loads could go on following
    // the old setting.
    psx_plain_access_watch_recompute();
    g_psx_memory.ram[0x1000] = 0x5A;
    CPUState before = ctx;
    EXPECT_EQ(cost([&] { EXPECT_EQ(psx_cyc_load_word(&ctx, kRamA, 5, 0), 0x5Au); }), 0u);
    EXPECT_EQ(cost([&] { psx_cyc_load_byte(&ctx, 0x1F801C00, 5, 0); }), 0u);
    EXPECT_EQ(cost([&] { psx_cyc_lwc2_read(&ctx, kRamA); }), 0u);
    // Comparing the whole structure also shows that the value comes back as the return value
    // alone: the load does not write register 5 itself.
    EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0);
    EXPECT_EQ(cost([&] { psx_cyc_step(&ctx, 0); }), 1u) << "the step does not depend on the switch";
}

struct RegionCase {
    u32 address;
    u32 width;
    // The region's share only, without the issue cycle and without the 2 cycles that follow a
    // non-load.
    u32 latency;
};

TEST_F(TimingTest, RegionLatenciesOfEveryWidth)
{
    // Many rows sit on either side of a border: 0x1F801020 costs 3 and 0x1F801024 costs 2. The SPU
    // and CD-ROM rows show that the width matters as well: an SPU word costs 38 where a half or a
    // byte costs 18.
    const RegionCase cases[] = {
        {0x80001000, 4, 5},  {0xA0201000, 2, 5},  {0x00601003, 1, 5},  // RAM and its mirrors
        {0x1F801C00, 4, 38}, {0x1F801C02, 2, 18}, {0x1F801DFF, 1, 18}, // SPU
        {0x1F801800, 4, 26}, {0x1F801802, 2, 14}, {0x1F80180F, 1, 8},  // CD-ROM
        {0x1F801810, 4, 3},  {0x1F801814, 2, 3},  {0x1F801820, 4, 3},  {0x1F801824, 1, 3},
        {0x1F801020, 4, 3},  {0x1F801024, 4, 2},  // memory control ends at 0x1F801023
        {0x1F801044, 2, 3},  {0x1F801074, 4, 3},  {0x1F801078, 4, 2},
        {0x1F8010F4, 4, 3},  {0x1F801120, 2, 3},  {0x1F80113C, 4, 3},  {0x1F801140, 4, 2},
        {0x1F802000, 1, 2},  // other I/O
        {0xBFC00000, 4, 2},  {0x1F000000, 4, 2},  {0xFFFE0130, 4, 2},  // ROM, expansion, KSEG2
    };
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "address 0x" << c.address << " width " << c.width);
        // Without this, the load of the previous row would still be pending and the next one would
        // lose its 2 cycles.
        reset_scoreboard(ctx);
        u64 spent = cost([&] {
            if (c.width == 4)
                psx_cyc_load_word_slow(&ctx, c.address, 3, 0);
            else if (c.width == 2)
                psx_cyc_load_half_slow(&ctx, c.address, 3, 0);
            else
                psx_cyc_load_byte(&ctx, c.address, 3, 0);
        });
        // For the SPU word this is 1 + 38 + 2 = 41, while the pending latency checked next holds
        // just the 38. The later shadow is as long as the region's latency, not as long as the
        // whole charge.
        EXPECT_EQ(spent, 1u + c.latency + 2u);
        EXPECT_EQ(ctx.pending_load_latency, static_cast<i32>(c.latency));
    }
}

// ---- Inline loads against the whole path ----

// Everything a timed load may change: the clock, the batch and the scoreboard.
struct LoadEffects {
    u64 clock, horizon;
    u32 batch, limit, value;
    // One slot for each of the 32 registers and one more at index 32, the number that means no
    // load. The copy in load_effects takes the size from this array, so it must match the one in
    // CPUState.
    u8 credit[33];
    u8 credit_reg, last_load_dest, pending_load_dest;
    i32 pending_load_latency;

    // Compared field by field because the structure has padding between its members, whose bytes
    // are unspecified. The memcmp covers only the byte array, which has none.
    bool operator==(const LoadEffects& o) const
    {
        return clock == o.clock && horizon == o.horizon && batch == o.batch && limit == o.limit &&
               value == o.value && std::memcmp(credit, o.credit, sizeof credit) == 0 && credit_reg == o.credit_reg &&
               last_load_dest == o.last_load_dest && pending_load_dest == o.pending_load_dest &&
               pending_load_latency == o.pending_load_latency;
    }
};

// The test framework finds this by argument lookup and prints both sides of a failed comparison
// with it, so it has to stay in the same namespace as LoadEffects.
std::ostream& operator<<(std::ostream& os, const LoadEffects& e)
{
    // The u8 fields are cast to int because a stream would print them as characters. The base is
    // set back to decimal after the value, since std::hex stays in force on the stream.
    os << "clock " << e.clock << " horizon " << e.horizon << " batch " << e.batch << " limit " << e.limit
       << " value 0x" << std::hex << e.value << std::dec << " live r" << int(e.credit_reg) << " last "
       << int(e.last_load_dest) << " pending r" << int(e.pending_load_dest) << "/" << e.pending_load_latency
       << " credits";
    // Runs through index 32 so that a credit wrongly given to the no-load slot shows up too.
    for (int r = 0; r <= 32; ++r)
        if (e.credit[r])
            os << " r" << r << "=" << int(e.credit[r]);
    return os;
}

// The state before the load: the batch and horizon as the interpreter or translated code
// leave them, and the scoreboard as a preceding instruction leaves it.
struct LoadStart {
    const char* name;
    // 0 stands for the interpreter; anything above it counts as being inside translated code.
    i32 depth;      // translated-function nesting
    u32 batch, limit;
    // Kept as a distance, so that a load of 8 cycles crosses the horizon exactly when this is 8 or
    // less.
    u64 room;       // horizon - clock
    u32 pending;    // register of a load one instruction back (32: none)
    // A live register of 0 means no shadow, and live_credit is then ignored.
    u32 live, live_credit;  // a register whose load's shadow is still running
};

// Builds the same start from nothing each time, so that two ways of loading can be run one after
// the other and compared.
void prepare_load(CPUState& ctx, const LoadStart& s)
{
    // Has to come first: it overwrites the horizon and its step can add to the clock or the batch,
    // all of which are set to exact values below.
    reset_scoreboard(ctx);
    psx_cycle_count = 5000;
    psx_next_service_cycle = psx_cycle_count + s.room;
    g_psx_cyc_bb_defer = s.depth;
    g_psx_cyc_batch = s.batch;
    g_psx_cyc_batch_limit = s.limit;
    if (s.live != 0) {
        ctx.credit_reg = static_cast<u8>(s.live);
        ctx.credit[s.live] = static_cast<u8>(s.live_credit);
    }
    ctx.pending_load_dest = static_cast<u8>(s.pending);
    // 5 is the RAM latency, as if the instruction just before had been a RAM load. With no load
    // pending the latency is 0, as a step leaves it.
    ctx.pending_load_latency = s.pending == kNoLoadReg ? 0 : 5;
}

// Callers pass the load itself as the value argument. The load runs before this body, and ctx is a
// reference, so what is copied here is the state after the load whatever order the arguments are
// evaluated in.
LoadEffects load_effects(const CPUState& ctx, u32 value)
{
    LoadEffects e{};
    e.clock = psx_cycle_count;
    e.horizon = psx_next_service_cycle;
    e.batch = g_psx_cyc_batch;
    e.limit = g_psx_cyc_batch_limit;
    e.value = value;
    std::memcpy(e.credit, ctx.credit, sizeof e.credit);
    e.credit_reg = ctx.credit_reg;
    e.last_load_dest = ctx.last_load_dest;
    e.pending_load_dest = ctx.pending_load_dest;
    e.pending_load_latency = ctx.pending_load_latency;
    return e;
}

// Runs each load twice from an identical start, once the whole way and once through the inline
// entry, and asks for equal effects. No cycle counts are written down here, so a change of latency
// needs no change in this test, but a change made to just one of the two paths fails it.
TEST_F(TimingTest, InlineLoadsHaveTheEffectsOfTheWholePath)
{
    // The poll proof adds cycles to slow RAM loads and not to the inline word load, so with it on
    // the two ways would differ by design.
    g_psx_poll_proof = 0;
    psx_plain_access_watch_recompute();
    // The step of 7 gives 64 different bytes, so a load from a wrong offset returns a wrong value.
    // Offset 0x10 holds 0x81 + 0x70 = 0xF1, whose top bit would also reveal a sign extension.
    for (u32 i = 0; i < 0x40; ++i)
        g_psx_memory.ram[0x1000 + i] = static_cast<u8>(0x81 + i * 7);
    // The starts sit on the edges of the charging code. With 6 cycles of room a RAM load of 8
    // passes the horizon; a batch of 60 plus 8 passes its limit of 64; and 0xFFFFFFFC plus 8 does
    // not fit in 32 bits and would wrap to 4.
    const LoadStart starts[] = {
        {"interpreter, nothing before", 0, 0, 0, 10000, kNoLoadReg, 0, 0},
        {"interpreter, load before into rt", 0, 0, 0, 10000, 3, 0, 0},
        {"interpreter, load before elsewhere", 0, 0, 0, 10000, 6, 0, 0},
        {"interpreter, shadow running", 0, 0, 0, 10000, kNoLoadReg, 7, 3},
        {"interpreter, batch of a load open", 0, 7, 64, 10000, 6, 0, 0},
        {"interpreter, batch open near its limit", 0, 60, 64, 10000, kNoLoadReg, 0, 0},
        {"interpreter, horizon close", 0, 0, 0, 6, kNoLoadReg, 0, 0},
        {"interpreter, horizon reached", 0, 0, 0, 0, kNoLoadReg, 7, 2},
        {"translated", 1, 10, 64, 10000, kNoLoadReg, 0, 0},
        {"translated, shadow running", 2, 10, 64, 3, 6, 7, 1},
        {"translated, batch about to wrap", 1, 0xFFFFFFFC, 64, 10000, kNoLoadReg, 0, 0},
    };
    // RAM through KSEG0, through a mirror 2 MiB up and through KSEG1, then the scratchpad, an I/O
    // register and the ROM. The last two are not plain memory, so they show that the inline
    // entries also hand over correctly.
    const u32 addresses[] = {0x80001010, 0x00201013, 0xA0001022, 0x1F800010, 0x1F801100, 0xBFC00100};
    // Register 3 is the one some starts have pending, and register 7 the one some have live. With
    // 7 in the mask, the load reads the very register whose shadow is running.
    const u32 rt = 3, mask = bit(5) | bit(7);

    auto prepare = [&](const LoadStart& s) { prepare_load(ctx, s); };
    auto effects = [&](u32 value) { return load_effects(ctx, value); };
    using Load = u32 (*)(CPUState*, u32, u32, u32);
    // The lambdas capture nothing, so they convert to the same plain pointer type as the slow
    // functions while still calling the inline entry in their bodies.
    const struct {
        const char* name;
        Load inline_path, whole_path;
        u32 align;
    } widths[] = {
        {"byte", [](CPUState* c, u32 a, u32 r, u32 m) { return psx_cyc_load_byte(c, a, r, m); },
         psx_cyc_load_byte_slow, 0},
        {"half", [](CPUState* c, u32 a, u32 r, u32 m) { return psx_cyc_load_half(c, a, r, m); },
         psx_cyc_load_half_slow, 1},
        {"word", [](CPUState* c, u32 a, u32 r, u32 m) { return psx_cyc_load_word(c, a, r, m); },
         psx_cyc_load_word_slow, 3},
    };
    for (const auto& w : widths) {
        for (const LoadStart& s : starts) {
            for (u32 address : addresses) {
                // Clears the low bits the width does not allow: 0x00201013 stays as it is for a
                // byte, becomes 0x00201012 for a half and 0x00201010 for a word.
                address &= ~w.align;
                SCOPED_TRACE(testing::Message() << w.name << ", " << s.name << ", address 0x" << std::hex << address);
                prepare(s);
                LoadEffects whole = effects(w.whole_path(&ctx, address, rt, mask));
                // The first load changed the clock, the batch and the scoreboard, so the start has
                // to be built again before the second.
                prepare(s);
                LoadEffects fast = effects(w.inline_path(&ctx, address, rt, mask));
                EXPECT_EQ(fast, whole);
            }
        }
    }
    // The last start leaves a nesting depth of 1 in this global, which would make later code look
    // as if it ran inside a translated function.
    g_psx_cyc_bb_defer = 0;
}

// A translated function's I/O loads settled at once against the whole way (the switch off),
// over the registers of each latency, the mirrors, the area past the timed registers, and
// scoreboards and batches that take the one charge or must not; through the slow paths and
// the entries for a load already found in the I/O area, while nothing records reads and while
// lockstep or the data shards record them (the common way leaves those to the whole way's reads).
TEST_F(TimingTest, IoLoadsAtOnceHaveTheEffectsOfTheWholeWay)
{
    // The starts differ in which parts of the usual charge apply: the issue cycle, the 2 after a
    // non-load, and the shadow that is running, for rt itself, for a source or for an unrelated
    // register. Settling at once has to reach the same sum in one charge.
    const LoadStart starts[] = {
        {"translated", 1, 10, 64, 10000, kNoLoadReg, 0, 0},
        {"translated, load before into rt", 1, 10, 64, 10000, 3, 0, 0},
        {"translated, load before elsewhere", 2, 0, 0, 10000, 6, 0, 0},
        {"translated, shadow running", 1, 10, 64, 3, 6, 7, 1},
        {"translated, shadow running, nothing before", 1, 10, 64, 10000, kNoLoadReg, 5, 4},
        {"translated, shadow running, load before into rt", 1, 10, 64, 10000, 3, 7, 1},
        {"translated, rt's own shadow running, load before into rt", 1, 10, 64, 10000, 3, 3, 2},
        {"translated, a source's shadow running, nothing before", 1, 10, 64, 10000, kNoLoadReg, 7, 3},
        {"translated, batch that cannot take the charge", 1, 0xFFFFFFE0, 64, 10000, kNoLoadReg, 0, 0},
        {"interpreter", 0, 0, 0, 10000, 6, 0, 0},
    };
    // The SPU's, the CD-ROM's, the GPU's, a timer's, the DMA controller's, I_STAT, an untimed
    // register of the timed area, one past it; through KUSEG, KSEG0 and KSEG1.
    const u32 addresses[] = {0x1F801C00, 0x1F801800, 0x1F801803, 0xBF801810, 0x9F801814, 0x1F801104,
                             0x1F8010F0, 0x1F801070, 0x1F802020, 0x1F803004, 0xBF801C0E};
    using Load = u32 (*)(CPUState*, u32, u32, u32);
    const struct {
        const char* name;
        Load load;
        u32 align;
    } widths[] = {{"byte", psx_cyc_load_byte_slow, 0},
                  {"half", psx_cyc_load_half_slow, 1},
                  {"word", psx_cyc_load_word_slow, 3},
                  {"byte found in the area", psx_cyc_load_io_byte, 0},
                  {"half found in the area", psx_cyc_load_io_half, 1},
                  {"word found in the area", psx_cyc_load_io_word, 3}};
    // Each entry is switched on before both loads and off after them, so the two ways are compared
    // in the same mode. Turning one off also recomputes the combined watch value, so no mode leaks
    // into the next round.
    const struct {
        const char* name;
        void (*set)(bool on);
    } switches[] = {
        {"nothing recording", [](bool) {}},
        {"lockstep recording",
         [](bool on) {
             g_ls_mode = on ? 1 : 0;
             psx_plain_access_watch_recompute();
         }},
        {"data shards recording",
         [](bool on) {
             g_ds_recording = on ? 1 : 0;
             psx_plain_access_watch_recompute();
         }},
    };
    // Bit 0 names register 0 as a source. That is also the number credit_reg holds when a shadow
    // has been cancelled, so this covers a load whose mask seems to match a shadow that does not
    // exist.
    const u32 rt = 3, mask = bit(5) | bit(7) | 1;
    // The devices' reads give a value of every byte, so that both ways read something.
    doubles::read_value = 0x89ABCDEF;
    // (The device sync before the first of the two reads serves the events due at the clock;
    // the second finds none.)
    auto device_reads = [] {
        std::vector<std::string> reads;
        for (const doubles::Call& c : doubles::calls)
            if (c.fn != "interrupts_service_scheduled_events")
                reads.push_back(c.fn + " " + std::to_string(c.a) + " " + std::to_string(c.b) + " " +
                                std::to_string(c.c) + " " + std::to_string(c.d));
        return reads;
    };
    const u64 at_once_before = g_psx_io_loads_at_once;
    u32 recorded = 0;
    for (const auto& sw : switches) {
        for (const auto& w : widths) {
            for (const LoadStart& s : starts) {
                for (u32 address : addresses) {
                    address &= ~w.align;
                    SCOPED_TRACE(testing::Message() << sw.name << ", " << w.name << ", " << s.name << ", address 0x"
                                                    << std::hex << address);
                    sw.set(true);
                    // The switch is turned off for the reference run and on for the other;
                    // everything else about the two runs is the same.
                    g_psx_io_loads_at_once_enabled = 0;
                    prepare_load(ctx, s);
                    doubles::calls.clear();
                    const LoadEffects whole = load_effects(ctx, w.load(&ctx, address, rt, mask));
                    const std::vector<std::string> whole_reads = device_reads();
                    g_psx_io_loads_at_once_enabled = 1;
                    prepare_load(ctx, s);
                    doubles::calls.clear();
                    // The counter is a running total, so it is read just before the load. The
                    // difference shows whether this one load was settled at once, which equal
                    // effects alone could not tell.
                    const u64 taken = g_psx_io_loads_at_once;
                    const LoadEffects at_once = load_effects(ctx, w.load(&ctx, address, rt, mask));
                    // The calls were cleared just before the second run, so this counts the hook
                    // only for loads made with the switch on.
                    recorded += doubles::count("ls_read_hook");
                    sw.set(false);
                    EXPECT_EQ(at_once, whole);
                    EXPECT_EQ(device_reads(), whole_reads) << "the same device reads";
                    // A batch of 0xFFFFFFE0 has 32 cycles left before it wraps. An SPU word after
                    // a non-load needs 41 and would not fit, but a GPU register needs only 6 and
                    // is expected to be refused as well: the limit does not depend on the register
                    // read. The interpreter, at depth 0, does not take this way at all.
                    const bool takes = s.depth > 0 && s.batch < 0xFFFFFFE0;
                    EXPECT_EQ(g_psx_io_loads_at_once - taken, takes ? 1u : 0u);
                }
            }
        }
    }
    EXPECT_GT(g_psx_io_loads_at_once, at_once_before);
    EXPECT_GT(recorded, 0u) << "lockstep saw the reads settled at once";
    // After all the switching, the stored watch value still equals one worked out afresh from the
    // flags.
    EXPECT_EQ(psx_plain_access_watch_of_flags(), g_psx_plain_access_watch);
    g_psx_cyc_bb_defer = 0;
}

// A device whose row gives its whole register to a read of any width: an I/O load of a byte
// or a half still gives its width alone, settled at once or the whole way (the model on or
// off), through the slow paths and the entries for a load found in the area.
TEST_F(TimingTest, IoLoadsOfAByteOrAHalfGiveTheirWidthOfAWiderRead)
{
    // Four different bytes, so the expected results tell the widths apart: 0xEF for a byte and
    // 0xCDEF for a half.
    constexpr u32 kWhole = 0x89ABCDEF;
    const PsxDeviceRegistration wide(
        PsxDevice{.name = "mdec",
                  .ranges = {{0x1F801820, 0x1F801827}, kPsxNoRange},
                  .read = {[](u32) { return kWhole; }, [](u32) { return kWhole; }, [](u32) { return kWhole; }}});
    using Load = u32 (*)(CPUState*, u32, u32, u32);
    // The addresses are deliberately not at the start of a word. The device returns the same value
    // whatever the address, and the load keeps its low bits: a byte at 0x1F801821 gives 0xEF, not
    // the second byte 0xCD.
    const struct {
        const char* name;
        Load load;
        u32 address, width_mask;
    } loads[] = {{"byte", psx_cyc_load_byte_slow, 0x1F801821, 0xFF},
                 {"half", psx_cyc_load_half_slow, 0xBF801822, 0xFFFF},
                 {"byte found in the area", psx_cyc_load_io_byte, 0x9F801823, 0xFF},
                 {"half found in the area", psx_cyc_load_io_half, 0x1F801826, 0xFFFF}};
    const LoadStart starts[] = {
        {"translated, nothing before", 1, 10, 64, 10000, kNoLoadReg, 0, 0},
        {"translated, load before into rt", 1, 10, 64, 10000, 3, 0, 0},
        {"translated, load before elsewhere", 1, 10, 64, 10000, 6, 0, 0},
        {"interpreter", 0, 0, 0, 10000, 6, 0, 0},
    };
    const u64 at_once_before = g_psx_io_loads_at_once;
    // With the load delay off the loads take another route to the device, and the narrowing has to
    // hold there too.
    for (const bool delay : {true, false}) {
        g_psx_load_delay = delay ? 1 : 0;
        psx_plain_access_watch_recompute();
        for (const auto& l : loads) {
            for (const LoadStart& s : starts) {
                SCOPED_TRACE(testing::Message() << l.name << ", " << s.name << (delay ? "" : ", model off"));
                prepare_load(ctx, s);
                EXPECT_EQ(l.load(&ctx, l.address, 3, 0), kWhole & l.width_mask);
            }
        }
    }
    g_psx_load_delay = 1;
    psx_plain_access_watch_recompute();
    // Without this the test could pass with each load going the whole way, and would say nothing
    // about loads settled at once.
    EXPECT_GT(g_psx_io_loads_at_once, at_once_before) << "some were settled at once";
    g_psx_cyc_bb_defer = 0;
}

// A translated function's ROM loads settled at once against the whole way (the switch off),
// through each segment, at the ROM's first and last words, and just past it or with bit 30
// set (where nothing is taken), over scoreboards and batches that take the one charge or
// must not, and while loads are recorded or the load delay is off; through the slow paths and
// the entries for a load already found outside the I/O area.
TEST_F(TimingTest, RomLoadsAtOnceHaveTheEffectsOfTheWholeWay)
{
    const LoadStart starts[] = {
        {"translated", 1, 10, 64, 10000, kNoLoadReg, 0, 0},
        {"translated, load before into rt", 1, 10, 64, 10000, 3, 0, 0},
        {"translated, load before elsewhere", 2, 0, 0, 10000, 6, 0, 0},
        {"translated, shadow running", 1, 10, 64, 3, 6, 7, 1},
        {"translated, shadow running, nothing before", 1, 10, 64, 10000, kNoLoadReg, 5, 4},
        {"translated, shadow running, load before into rt", 1, 10, 64, 10000, 3, 7, 1},
        {"translated, a source's shadow running, nothing before", 1, 10, 64, 10000, kNoLoadReg, 7, 3},
        {"translated, batch that cannot take the charge", 1, 0xFFFFFFFC, 64, 10000, kNoLoadReg, 0, 0},
        {"interpreter", 0, 0, 0, 10000, 6, 0, 0},
    };
    const struct {
        u32 address;
        // Whether the address reaches the ROM in a way that may be settled at once. 0x3FC00100
        // counts although bit 29 is set without bit 31, while 0x1FC80000 is the first address
        // after the 512 KiB.
        bool rom;
    } addresses[] = {{0xBFC00000, true},  {0x9FC12344, true},  {0x1FC7FFFC, true}, {0x3FC00100, true},
                     {0xBFC7FFFF, true},  {0x1FC80000, false}, {0x5FC00100, false}};
    using Load = u32 (*)(CPUState*, u32, u32, u32);
    const struct {
        const char* name;
        Load load;
        u32 align;
    } widths[] = {{"byte", psx_cyc_load_byte_slow, 0},
                  {"half", psx_cyc_load_half_slow, 1},
                  {"word", psx_cyc_load_word_slow, 3},
                  {"byte found outside the I/O area", psx_cyc_load_outside_io_byte, 0},
                  {"half found outside the I/O area", psx_cyc_load_outside_io_half, 1},
                  {"word found outside the I/O area", psx_cyc_load_outside_io_word, 3}};
    const u32 rt = 3, mask = bit(5) | bit(7) | 1;
    const struct {
        const char* name;
        void (*set)(bool on);
        // Whether loads may still be settled at once with this switch on. Where they may not, the
        // effects must be equal all the same and the counter must stand still. Unlike the I/O
        // loads above, ROM loads are not settled at once while the data shards record.
        bool takes;
        bool steps = false;  // every cycle of an open batch stepped when it reaches the clock
    } switches[] = {
        {"nothing else", [](bool) {}, true},
        {"load delay off",
         [](bool on) {
             g_psx_load_delay = on ? 0 : 1;
             psx_plain_access_watch_recompute();
         },
         false},
        {"exact stepping", [](bool on) { psx_set_event_step_conservative(on ? 1 : 0); }, false, true},
        {"data shards recording",
         [](bool on) {
             g_ds_recording = on ? 1 : 0;
             psx_plain_access_watch_recompute();
         },
         false},
    };
    // Distinct bytes where the loads read, put back after.
    struct Held {
        // An offset into the ROM, one for each place the true rows of the address table lead to:
        // 0x9FC12344 gives 0x12344, and 0xBFC7FFFF falls in the word at 0x7FFFC.
        u32 at;
        u8 bytes[4];
    } held[] = {{0, {}}, {0x12344, {}}, {0x7FFFC, {}}, {0x100, {}}};
    // Saves the old bytes before writing the new ones. From offset 0 the pattern runs 0x91, 0xAE,
    // 0xCB, 0xE8, so neighbouring bytes differ and a load from the wrong place or of the wrong
    // width is noticed.
    for (Held& h : held) {
        std::memcpy(h.bytes, g_psx_memory.bios_rom + h.at, 4);
        for (u32 i = 0; i < 4; ++i)
            g_psx_memory.bios_rom[h.at + i] = static_cast<u8>(0x91 + 0x1D * (h.at + i));
    }
    const u64 at_once_before = g_psx_rom_loads_at_once;
    for (const auto& sw : switches) {
        for (const auto& w : widths) {
            for (const LoadStart& s : starts) {
                // Exact stepping would walk through an open batch cycle by cycle, and the start
                // with 0xFFFFFFFC in it would take over four billion steps.
                if (sw.steps && s.batch > 0x10000)
                    continue;
                for (const auto& a : addresses) {
                    const u32 address = a.address & ~w.align;
                    SCOPED_TRACE(testing::Message() << sw.name << ", " << w.name << ", " << s.name << ", address 0x"
                                                    << std::hex << address);
                    sw.set(true);
                    g_psx_rom_loads_at_once_enabled = 0;
                    prepare_load(ctx, s);
                    const LoadEffects whole = load_effects(ctx, w.load(&ctx, address, rt, mask));
                    g_psx_rom_loads_at_once_enabled = 1;
                    prepare_load(ctx, s);
                    const u64 taken = g_psx_rom_loads_at_once;
                    const LoadEffects at_once = load_effects(ctx, w.load(&ctx, address, rt, mask));
                    sw.set(false);
                    EXPECT_EQ(at_once, whole);
                    // A ROM load after a non-load charges 1 + 2 + 2 = 5, which would carry the
                    // batch of 0xFFFFFFFC past the end of 32 bits to 1. That start is the one this
                    // bound shuts out; the others hold 10 or less.
                    const bool takes = sw.takes && a.rom && s.depth > 0 && s.batch < 0xFFFFFFF0;
                    EXPECT_EQ(g_psx_rom_loads_at_once - taken, takes ? 1u : 0u);
                    // Two ways that both returned 0 would agree as well, so this makes sure the
                    // comparison above was made on real data.
                    if (a.rom && sw.takes) {
                        EXPECT_NE(whole.value, 0u) << "the ROM's bytes read";
                    }
                }
            }
        }
    }
    EXPECT_GT(g_psx_rom_loads_at_once, at_once_before);
    // The ROM image is global, so the test pattern must not stay behind for whatever reads it
    // next.
    for (const Held& h : held)
        std::memcpy(g_psx_memory.bios_rom + h.at, h.bytes, 4);
    g_psx_cyc_bb_defer = 0;
}

// The full charge of 41 is due, yet the SPU double records no read. This matters for registers
// where reading has an effect of its own.
TEST_F(TimingTest, TimingOnlyLoadChargesLikeTheWordLoadButReadsNothing)
{
    EXPECT_EQ(cost([&] { psx_cyc_load_word_timing_only(&ctx, 0x1F801C00, 3, 0); }), 1u + 38 + 2);
    EXPECT_TRUE(doubles::calls_of("spu_read").empty());
}

TEST_F(TimingTest, LoadsReturnZeroExtendedValues)
{
    // The bytes are stored lowest first, so FE CA AD DE reads back as 0xDEADCAFE, and the half at
    // offset 2 as 0xDEAD. The top bit of each value loaded is set, so a sign extension would show.
    g_psx_memory.ram[0x2000] = 0xFE;
    g_psx_memory.ram[0x2001] = 0xCA;
    g_psx_memory.ram[0x2002] = 0xAD;
    g_psx_memory.ram[0x2003] = 0xDE;
    EXPECT_EQ(psx_cyc_load_word(&ctx, 0x80002000, 2, 0), 0xDEADCAFEu);
    EXPECT_EQ(psx_cyc_load_half(&ctx, 0x80002002, 2, 0), 0xDEADu);
    EXPECT_EQ(psx_cyc_load_half_slow(&ctx, 0x80002000, 2, 0), 0xCAFEu);
    EXPECT_EQ(psx_cyc_load_byte(&ctx, 0x80002003, 2, 0), 0xDEu);
    EXPECT_EQ(psx_cyc_lwc2_read(&ctx, 0x00202000), 0xDEADCAFEu) << "through a mirror";
    // Expansion region 1 reads all ones through the bus; the timed loads keep their width.
    EXPECT_EQ(psx_cyc_load_half_slow(&ctx, 0x1F000000, 2, 0), 0xFFFFu);
    EXPECT_EQ(psx_cyc_load_byte(&ctx, 0x1F000000, 2, 0), 0xFFu);
}

// Tells the two routes apart by what the doubles record: a bus read leaves a call behind, a direct
// read of RAM does not. The recording modes depend on seeing the reads, so they must not take the
// direct route.
TEST_F(TimingTest, FastPathReadsRamDirectlyAndRecordingModesReachTheBus)
{
    g_ram_read_watch_active = 1;  // every bus word read of RAM reports to the watch
    psx_plain_access_watch_recompute();
    psx_cyc_load_word(&ctx, kRamA, 2, 0);
    EXPECT_EQ(doubles::count("debug_server_trace_ram_read_watch"), 0u) << "fast path";

    g_ls_mode = 1;
    psx_plain_access_watch_recompute();
    psx_cyc_load_word(&ctx, kRamA, 2, 0);
    psx_cyc_load_byte(&ctx, kRamA, 2, 0);
    EXPECT_EQ(doubles::count("ls_read_hook"), 2u) << "lockstep sends loads through the bus";
    // Lockstep goes off before the data shards go on, so the next load shows what the data shards
    // do by themselves.
    g_ls_mode = 0;
    psx_plain_access_watch_recompute();

    // The lockstep loads went through the bus and may have reported to the RAM watch too; the
    // count below has to start from zero.
    doubles::calls.clear();
    g_ds_recording = 1;
    psx_plain_access_watch_recompute();
    psx_cyc_load_word(&ctx, kRamA, 2, 0);
    EXPECT_EQ(doubles::count("debug_server_trace_ram_read_watch"), 1u)
        << "data-shard recording sends loads through the bus";
    g_ds_recording = 0;
    psx_plain_access_watch_recompute();

    // KSEG2 decodes like RAM in its low bits but the bus answers 0 there; the byte and
    // GTE loads never read RAM for it.
    g_psx_memory.ram[0x1000] = 0x77;
    // RAM at offset 0x1000 now holds 0x77, which is what a load would return if it masked the
    // address without looking at its segment first.
    EXPECT_EQ(psx_cyc_load_byte(&ctx, 0xC0001000, 2, 0), 0u);
    EXPECT_EQ(psx_cyc_lwc2_read(&ctx, 0xC0001000), 0u);
}

// ---- Multiply/divide ----

TEST_F(TimingTest, MultiplyLatencyByOperandMagnitude)
{
    // Only rs decides. Values below 0x800 take 7 cycles, below 0x100000 take 10 and larger ones
    // 14. The signed form treats leading ones like leading zeros: 0xFFFFF800 is -0x800 and takes
    // 7, but as an unsigned number it is huge and takes 14. One less, 0xFFFFF7FF, already takes 10
    // in the signed form.
    const struct {
        u32 rs;
        u32 signed_latency;
        u32 unsigned_latency;
    } cases[] = {
        {0, 7, 7},           {0xFFFFFFFF, 7, 14}, {0x7FF, 7, 7},      {0x800, 10, 10},
        {0xFFFFF800, 7, 14}, {0xFFFFF7FF, 10, 14}, {0xFFFFF, 10, 10}, {0x100000, 14, 14},
        {0x7FFFFFFF, 14, 14}, {0x80000000, 14, 14},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(psx_mult_latency_s(c.rs), c.signed_latency) << std::hex << "rs 0x" << c.rs;
        EXPECT_EQ(psx_mult_latency_u(c.rs), c.unsigned_latency) << std::hex << "rs 0x" << c.rs;
    }
}

// A wait uses up the live shadow as it goes, since that time has passed for the load too. A credit
// of 9 less a wait of 5 leaves 4, and a credit of 3 stops at 0 without wrapping.
TEST_F(TimingTest, MfloStallsUntilTheResultIsReady)
{
    const struct {
        const char* name;
        u64 ready_ahead;  // ready cycle minus the clock; 0 = ready
        u8 live_credit;
        u64 cycles;
        u8 credit_after;
    } cases[] = {
        {"AlreadyReady", 0, 4, 0, 4},
        {"OneCycleWaitIsFree", 1, 4, 0, 4},
        {"ShortWait", 5, 0, 5, 0},
        {"WaitEatsTheShadow", 5, 3, 5, 0},
        {"LongShadowOutlastsTheWait", 5, 9, 5, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The ready cycle is measured against the committed clock, so cycles left open by the case
        // before have to be committed first. Otherwise the wait would not be the one in the table.
        psx_cyc_batch_flush();
        ctx.credit_reg = 6;
        ctx.credit[6] = c.live_credit;
        ctx.muldiv_ready_cycle = psx_cycle_count + c.ready_ahead;
        EXPECT_EQ(cost([&] { psx_muldiv_stall(&ctx); }), c.cycles);
        EXPECT_EQ(ctx.credit[6], c.credit_after);
        // In the case of one cycle nothing is charged, so the clock stays behind the old ready
        // cycle. The bound holds there only if the stall also pulls the ready cycle back.
        if (c.ready_ahead != 0) {
            EXPECT_LE(ctx.muldiv_ready_cycle, psx_cycle_count);
        }
    }
}

TEST_F(TimingTest, MultiplyAndDivideReadyCyclesCountFromTheCommittedClock)
{
    psx_cyc_charge(10);  // open batch: not part of the committed clock
    // The expected value is 14 past the committed clock, not 24, although 10 cycles have just been
    // charged.
    psx_muldiv_set(&ctx, psx_mult_latency_s(0x00100000));
    EXPECT_EQ(ctx.muldiv_ready_cycle, psx_cycle_count + 14);
    // Replaces the multiplication's ready cycle outright; the new operation neither waits for the
    // old one nor adds to it.
    psx_muldiv_set(&ctx, kDivLatency);
    EXPECT_EQ(ctx.muldiv_ready_cycle, psx_cycle_count + 37);
    // MFLO right away: waits for the whole division (the open batch does not count).
    EXPECT_EQ(cost([&] { psx_muldiv_stall(&ctx); }), 37u);
}

// ---- GTE ----

TEST_F(TimingTest, GteCommandLatencyByFunctionField)
{
    // The function is the low six bits: 0x1A0003F selects 0x3F, and 0x0000040 selects 0 because
    // bit 6 lies outside the field. A function can also cost nothing, as 0x02 does.
    const std::pair<u32, u32> cases[] = {{0x0180001, 14}, {0x0280030, 22}, {0x1A0003F, 38}, {0x0000016, 43},
                                         {0x000002D, 4},  {0x0000002, 0},  {0x0000040, 14}};
    for (const auto& [command, latency] : cases)
        EXPECT_EQ(psx_gte_cmd_latency(command), latency) << std::hex << "command 0x" << command;
}

TEST_F(TimingTest, GteCommandsWaitForTheRunningOne)
{
    // Commits the open cycles, so that the clock read next is the base the ready cycle is counted
    // from.
    psx_cyc_batch_flush();
    u64 now = psx_cycle_count;
    psx_gte_set(&ctx, 14);
    EXPECT_EQ(ctx.gte_ready_cycle, now + 14);
    // The next command 4 cycles later first waits out the remaining 10.
    psx_advance_cycles(4);
    EXPECT_EQ(cost([&] { psx_gte_set(&ctx, 22); }), 10u);
    // The second command starts when the first one ends, so the two latencies add up to 36 from
    // the start. Setting a command therefore both stalls and moves the ready cycle, unlike
    // psx_muldiv_set above.
    EXPECT_EQ(ctx.gte_ready_cycle, now + 14 + 22);
    EXPECT_EQ(cost([&] { psx_gte_stall(&ctx); }), 22u);
    EXPECT_EQ(cost([&] { psx_gte_stall(&ctx); }), 0u);
}

// The cycles waited become the pending latency, so the wait of 6 gives register 12 a shadow of 6
// and a read that need not wait gives one of 0.
TEST_F(TimingTest, GteReadIsTreatedAsALoadIntoTheRegister)
{
    psx_cyc_batch_flush();
    ctx.gte_ready_cycle = psx_cycle_count + 6;
    EXPECT_EQ(cost([&] { psx_gte_read(&ctx, 12); }), 6u);
    EXPECT_EQ(ctx.pending_load_dest, 12u);
    EXPECT_EQ(ctx.pending_load_latency, 6);
    // Makes register 12 live before the next read, since there is a single pending slot and the
    // second read fills it again.
    psx_cyc_step(&ctx, 0);
    EXPECT_EQ(cost([&] { psx_gte_read(&ctx, 13); }), 0u);
    EXPECT_EQ(ctx.pending_load_latency, 0);
    EXPECT_EQ(ctx.pending_load_dest, 13u);
}

// ---- Instruction cache ----

TEST_F(TimingTest, LineFillFromTheMissedWordToTheLineEnd)
{
    // A miss costs 3 cycles plus 1 for each word from the missed one to the end of its line of
    // four. The third word thus costs 3 + 2 = 5, the second 6, the first 7 and the last 4.
    const u32 line = 0x80010020;
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, line + 8); }), 5u) << "third word of a cold line";
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, line + 8); }), 0u);
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, line + 12); }), 0u);
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, line + 4); }), 6u) << "words before the miss were not filled";
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, line); }), 7u);
    for (u32 w = 0; w < 4; ++w)
        EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, line + 4 * w); }), 0u) << "word " << w;
    // The same line index in another 4 KiB page replaces the line.
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, line + 0x1000 + 12); }), 4u);
    // The fetch from the other page filled just the last word, so the old line lost that word and
    // pays 3 + 1 to get it back.
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, line + 12); }), 4u);
}

TEST_F(TimingTest, UncachedFetchesAlwaysCostFourAndNeverFill)
{
    // Each address appears twice in a row, so the second fetch would be free if the first had
    // filled the cache.
    for (u32 address : {0xBFC00100u, 0xBFC00100u, 0xA0001000u, 0xA0001000u})
        EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, address); }), 4u) << std::hex << address;
    // There is one tag for each word, 1024 in all, indexed by address bits 2 to 11.
    EXPECT_EQ(g_psx_icache_tv[(0xBFC00100u >> 2) & 0x3FF], kIcacheInvalidTag);
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, 0x80001000); }), 7u) << "KSEG0 of the same RAM is cached";
}

TEST_F(TimingTest, AMissCancelsTheLiveLoadShadow)
{
    psx_cyc_load_word(&ctx, kRamA, 5, 0);
    psx_cyc_step(&ctx, 0);
    // Makes sure there is a shadow to cancel; without one the checks below would hold trivially.
    ASSERT_EQ(ctx.credit[5], 5u);
    psx_icache_fetch(&ctx, 0x80020000);
    EXPECT_EQ(ctx.credit[5], 0u);
    EXPECT_EQ(ctx.credit_reg, 0u);
    // With 5 cycles of credit left this step would have been free.
    EXPECT_EQ(cost([&] { psx_cyc_step(&ctx, 0); }), 1u);
}

TEST_F(TimingTest, FetchCostsNothingWithTheModelOffOrDuringAReplay)
{
    g_psx_icache_active = 0;
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, 0x80030000); }), 0u);
    EXPECT_EQ(cost([&] { psx_icache_fetch_fn(&ctx, 0xBFC00000); }), 0u);
    g_psx_icache_active = 1;
    psx_set_ls_replay_active(1);
    // The replay's fetch must also leave the tags alone: the same address still misses for the
    // full 7 cycles once the replay is over.
    EXPECT_EQ(cost([&] { psx_icache_fetch_miss(&ctx, 0x80030000); }), 0u);
    psx_set_ls_replay_active(0);
    EXPECT_EQ(cost([&] { psx_icache_fetch_miss(&ctx, 0x80030000); }), 7u);
    EXPECT_EQ(cost([&] { psx_icache_fetch_fn(&ctx, 0x80030000); }), 0u) << "the out-of-line copies test the tag too";
}

// Recording keeps a copy of the tags, beginning a replay puts that copy in place of the live tags,
// and ending it brings the live ones back. The three lines use slots 0, 4 and 8 onwards, so none
// pushes out another and each hit or miss shows which set of tags is in use.
TEST_F(TimingTest, ShadowRecordAndReplayRestoreTheTags)
{
    EXPECT_EQ(psx_icache_shadow_replay_begin(), 0) << "no recording yet";
    psx_icache_fetch(&ctx, 0x80040000);  // line A cached before the recorded run
    ASSERT_EQ(psx_icache_shadow_record_begin(), 1);
    // A second recording is refused while one is held, so the tags saved first are not
    // overwritten.
    EXPECT_EQ(psx_icache_shadow_record_begin(), 0);
    psx_icache_fetch(&ctx, 0x80050010);  // the first run fills line B
    ASSERT_EQ(psx_icache_shadow_replay_begin(), 1);
    // The replay sees the cache as it was at record time, and it runs even during the
    // lockstep replay that carries it.
    const u32 slot_b = (0x80050010 >> 2) & 0x3FF;
    EXPECT_NE(g_psx_icache_tv[slot_b], 0x80050010u) << "line B was not cached at record time";
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, 0x80040000); }), 0u);
    // An ordinary fetch does nothing during a lockstep replay, as the test before shows; a shadow
    // replay in progress lifts that, so line B is filled.
    psx_set_ls_replay_active(1);
    psx_icache_fetch(&ctx, 0x80050010);
    EXPECT_EQ(g_psx_icache_tv[slot_b], 0x80050010u) << "the replayed fetch filled line B";
    psx_set_ls_replay_active(0);
    psx_icache_fetch(&ctx, 0x80060020);  // the replay fills line C
    // Throws away what the replay cached: line C, filled a moment ago, has to miss afterwards.
    psx_icache_shadow_replay_end();
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, 0x80050010); }), 0u) << "live tags are back";
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, 0x80060020); }), 7u) << "the replay's fills are gone";

    // Succeeds because the finished replay used up the earlier recording.
    ASSERT_EQ(psx_icache_shadow_record_begin(), 1);
    psx_icache_shadow_abort();
    EXPECT_EQ(psx_icache_shadow_replay_begin(), 0) << "abort forgets the recording";
}

TEST_F(TimingTest, TagSnapshotIsExactly4096Bytes)
{
    psx_icache_fetch(&ctx, 0x80070000);
    // 1024 tags of 4 bytes each. A section of any other size is refused below, so a change in the
    // number or width of the tags also ends the use of snapshots already saved.
    ASSERT_EQ(snapshot_section_bytes(psx_icache_snapshot_section), 4096u);
    const std::vector<u8> body = test_support::section_body(psx_icache_snapshot_section);
    // The tag is the whole address of the cached word, and this one maps to slot 0. It is copied
    // out because a byte vector need not be aligned for a u32.
    u32 tag0;
    std::memcpy(&tag0, &body[((0x80070000 >> 2) & 0x3FF) * 4], 4);
    EXPECT_EQ(tag0, 0x80070000u);

    // Empties the cache first, so that a refused read that still wrote something could not hide
    // behind the old contents.
    psx_icache_reset();
    std::vector<u8> wrong(4100, 0);
    // One tag too few, then one too many: the length has to match exactly in both directions.
    EXPECT_FALSE(snapshot_section_read(psx_icache_snapshot_section, wrong.data(), 4092));
    EXPECT_FALSE(snapshot_section_read(psx_icache_snapshot_section, wrong.data(), 4100));
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, 0x80070000); }), 7u) << "a refused read changes nothing";
    // The fetch in the check above filled the line again, so without a second reset the last check
    // would pass even if the read restored nothing.
    psx_icache_reset();
    EXPECT_TRUE(snapshot_section_read(psx_icache_snapshot_section, body.data(), body.size()));
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, 0x80070000); }), 0u);
}

// The environment is looked at by psx_icache_reset, so a changed variable takes effect only after
// the next reset.
TEST_F(TimingTest, CacheSwitchIsReadAtReset)
{
    setenv("PSX_ICACHE", "0", 1);
    psx_icache_reset();
    EXPECT_EQ(psx_icache_enabled(), 0);
    setenv("PSX_ICACHE", "", 1);
    psx_icache_reset();
    EXPECT_EQ(psx_icache_enabled(), 1) << "empty counts as on";
    // An unset variable means on, and removing it keeps the setting from reaching later tests in
    // the same process.
    unsetenv("PSX_ICACHE");
    psx_icache_reset();
    EXPECT_EQ(psx_icache_enabled(), 1);
}

// ---- Switches read once per run ----

TEST(TimingSwitches, IoWaitOffMakesEveryDeviceCostTwo)
{
    // The variable is read once per run, so setting it here would come too late if an earlier test
    // had already loaded a device register. A new process starts with nothing read, and as there
    // is no fixture in it the body does the set-up itself.
    EXPECT_IN_FRESH_PROCESS({
        setenv("PSX_MMIO_WAIT", "0", 1);
        CPUState ctx;
        cpu_state_setup(&ctx);
        g_psx_load_delay = 1;
        psx_plain_access_watch_recompute();
        psx_next_service_cycle = ~0ull;
        for (u32 address : {0x1F801C00u, 0x1F801800u, 0x1F801810u}) {
            // Sets the scoreboard back for each address, before the clock is read, because the
            // step inside it can charge a cycle.
            reset_scoreboard(ctx);
            u64 before = psx_get_cycle_count();
            psx_cyc_load_word_slow(&ctx, address, 3, 0);
            u64 spent = psx_get_cycle_count() - before;
            // The wait is 2 for all three devices, although their usual word latencies are 38, 26
            // and 3, so each load costs 1 + 2 + 2 = 5.
            fresh_check(spent == 1 + 2 + 2, "I/O load with the wait off cost " + std::to_string(spent));
        }
    });
}

TEST(TimingSwitches, PollProofAddsToSlowRamLoadsOnly)
{
    // The 3 extra cycles show which loads go through the slow RAM path: the explicit slow word and
    // the byte load cost 11, the inline word load stays at 8, and the GPU register keeps its usual
    // 6. The last load runs during a lockstep replay and must charge nothing, the poll cycles
    // included.
    EXPECT_IN_FRESH_PROCESS({
        setenv("PSX_POLL_PROOF", "3", 1);
        CPUState ctx;
        cpu_state_setup(&ctx);
        g_psx_load_delay = 1;
        psx_plain_access_watch_recompute();
        psx_next_service_cycle = ~0ull;
        auto spent = [&](auto&& load) {
            // Each measurement starts after a non-load, which is where the 2 in the expected costs
            // comes from.
            reset_scoreboard(ctx);
            u64 before = psx_get_cycle_count();
            load();
            return psx_get_cycle_count() - before;
        };
        u64 slow = spent([&] { psx_cyc_load_word_slow(&ctx, 0x80001000, 3, 0); });
        fresh_check(slow == 8 + 3, "slow RAM load cost " + std::to_string(slow));
        u64 fast = spent([&] { psx_cyc_load_word(&ctx, 0x80001000, 3, 0); });
        fresh_check(fast == 8, "fast RAM load cost " + std::to_string(fast));
        u64 byte = spent([&] { psx_cyc_load_byte(&ctx, 0x80001000, 3, 0); });
        fresh_check(byte == 8 + 3, "byte RAM load cost " + std::to_string(byte));
        u64 io = spent([&] { psx_cyc_load_word_slow(&ctx, 0x1F801814, 3, 0); });
        fresh_check(io == 1 + 3 + 2, "I/O load cost " + std::to_string(io));
        psx_set_ls_replay_active(1);
        g_ls_mode = 0;
        psx_plain_access_watch_recompute();
        u64 replay = spent([&] { psx_cyc_load_byte(&ctx, 0x80001000, 3, 0); });
        fresh_check(replay == 0, "a load during a lockstep replay cost " + std::to_string(replay));
    });
}

} // namespace
