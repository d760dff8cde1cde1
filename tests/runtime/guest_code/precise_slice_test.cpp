// The precise slicer: when a translated block is run in the interpreter instead, where an
// interrupt is delivered inside it, and where the slice hands back to the dispatch loop.
#include <gtest/gtest.h>

#include <cstdlib>

#include "guest/slice_blocks.h"
#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_state.h"
#include "runtime/guest_code/interp.h"
#include "runtime/guest_code/precise_slice.h"
#include "tests/runtime/core/test_bios.h"

namespace {

using namespace testbios;
using namespace guest_words;

constexpr u32 kReturn = 0x801E0000;  // in RAM above the game's text: dispatchable

// Slicing depends on process-wide globals and environment variables, so SetUp and TearDown both
// put them into a known state; a test may change them freely without affecting the next one.
class PreciseSlice : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        put_words(slice_blocks_address, slice_blocks, sizeof slice_blocks / 4);
        dirty_ram_ld_delay_discard();
        unsetenv("PSX_PRECISE_ALWAYS");
        unsetenv("PSX_PRECISE_MARGIN");
        // The margin tests rely on a reset to pick up a changed variable, so the variables have to
        // be unset before this call.
        psx_slice_reset_tuning();
        g_psx_precise_slice = 1;
        // Assigning g_psx_precise_slice leaves its bit in g_psx_plain_access_watch as it was, so
        // each direct write here is followed by a recompute.
        psx_plain_access_watch_recompute();
        ctx->gpr[kRegRa] = kReturn;
    }
    void TearDown() override
    {
        unsetenv("PSX_PRECISE_MARGIN");
        unsetenv("PSX_PRECISE_SLICE");
        psx_slice_reset_tuning();
        g_psx_precise_slice = 0;
        psx_plain_access_watch_recompute();
        g_irq_check.in_exception = 0;
    }
    // The vertical blank, enabled, `cycles` away.
    void vblank_in(u32 cycles)
    {
        i_mask = 1u << kIrqLineVblank;
        // The counter runs from the last blank, so starting it this much short of a full period
        // leaves exactly `cycles` to go. The argument must not exceed vblank_cycles.
        interrupts_set_cycles_since_vblank(vblank_cycles - cycles);
    }
};

TEST_F(PreciseSlice, OnlyALeadingOneSwitchesItOn)
{
    // The first character decides: "10" switches it on, while " 1" fails on its leading space.
    const struct {
        const char* value;
        int on;
    } cases[] = {{"1", 1}, {"10", 1}, {"true", 0}, {"0", 0}, {"", 0}, {" 1", 0}};
    for (const auto& c : cases) {
        setenv("PSX_PRECISE_SLICE", c.value, 1);
        EXPECT_EQ(psx_precise_slice_init_from_env(), c.on) << '"' << c.value << '"';
        EXPECT_EQ(g_psx_precise_slice, c.on);
        EXPECT_EQ((g_psx_plain_access_watch & kPlainWatchPreciseSlice) != 0, c.on != 0) << "the kept start's word";
    }
    unsetenv("PSX_PRECISE_SLICE");
    EXPECT_EQ(psx_precise_slice_init_from_env(), 0);
}

TEST_F(PreciseSlice, ABlockIsSlicedWhenTheNextEventFallsInsideIt)
{
    // The block is passed with a length of 8, and an event counts as inside up to 8 plus the
    // margin. Unset, 8 is sliced and 9 is not; with a margin of 2 the limit is 10, so 9 is sliced
    // and 11 is not. A margin of -4 does not bring 9 inside.
    const struct {
        u32 event;
        const char* margin;
        int sliced;
    } cases[] = {{5, nullptr, 1}, {9, nullptr, 0}, {8, nullptr, 1}, {9, "2", 1}, {11, "2", 0}, {9, "-4", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "event " << c.event << " margin " << (c.margin ? c.margin : "unset"));
        if (c.margin)
            setenv("PSX_PRECISE_MARGIN", c.margin, 1);
        else
            unsetenv("PSX_PRECISE_MARGIN");
        psx_slice_reset_tuning();
        vblank_in(c.event);
        // Zero marks an untouched pc: a sliced block overwrites it with kReturn, a refused one
        // must leave it.
        ctx->pc = 0;
        const u64 fired = g_slice_fired;
        EXPECT_EQ(psx_slice_block_impl(ctx, slice_blocks_leave, 8, 0), c.sliced);
        EXPECT_EQ(g_slice_fired - fired, static_cast<u64>(c.sliced));
        if (c.sliced) {
            EXPECT_EQ(ctx->pc, kReturn) << "resumes where the interpreted jump went";
            EXPECT_EQ(g_slice_exit_reason, kSliceExitDispatchable);
            EXPECT_EQ(g_slice_last_block, slice_blocks_leave);
            EXPECT_EQ(g_slice_last_first_insn, slice_blocks[0]);
        } else {
            EXPECT_EQ(ctx->pc, 0u) << "a block that runs natively is left alone";
        }
        // Checked after both outcomes, because a g_precise_mode left at 1 would make the next call
        // refuse as nested.
        EXPECT_EQ(g_precise_mode, 0);
        EXPECT_EQ(g_dirty_interp_active, 0);
    }
}

TEST_F(PreciseSlice, AStoreThatUnmasksAPendingInterruptDeliversAtTheNextInstruction)
{
    install_vector(kIrqHandler);
    ctx->cop0[kCop0Sr] = kSrIec | kSrIm2;
    psx_irq_raise(kIrqLineVblank, 0);
    // The status register already allows the interrupt and the line is raised, so i_mask is the
    // only thing holding it back. The block's own store then opens that last gate in the middle of
    // the slice.
    i_mask = 0;
    ASSERT_EQ(psx_slice_irq_deliverable(ctx), 0);
    // Static, so that the lambda can write it without a capture; -1 would show that the handler
    // hook never ran, which 0 could not.
    static int nested = -1;
    g_on_interrupt = [](CPUState* c) { nested = psx_slice_block_impl(c, slice_blocks_leave, 2, 1); };
    const u64 taken = g_slice_irq_taken;
    ASSERT_EQ(psx_slice_block_impl(ctx, slice_blocks_unmask, 6, 1), 1);
    EXPECT_EQ(word(kIrqCount), 1u);
    // The return address is the instruction after the store, so returning from the handler does
    // not repeat the store.
    EXPECT_EQ(word(kIrqLastEpc), slice_blocks_after_store);
    EXPECT_EQ(g_slice_last_committed, slice_blocks_after_store);
    EXPECT_EQ(g_slice_last_imask, 1u << kIrqLineVblank) << "the store had taken effect";
    EXPECT_EQ(g_slice_last_istat & 1u, 1u);
    EXPECT_EQ(g_slice_irq_taken - taken, 1u);
    EXPECT_EQ(nested, 0) << "no slice inside the handler";
    EXPECT_EQ(ctx->gpr[10], 5u);
    EXPECT_EQ(ctx->gpr[11], 6u) << "the block went on after the delivery";
    EXPECT_EQ(ctx->pc, kReturn);
    EXPECT_EQ(g_slice_exit_reason, kSliceExitDispatchable);
}

TEST_F(PreciseSlice, ADeliverableInterruptAtEntryIsTakenBeforeTheFirstInstruction)
{
    install_vector(kIrqHandler);
    ctx->cop0[kCop0Sr] = kSrIec | kSrIm2;
    i_mask = 1u << kIrqLineVblank;
    psx_irq_raise(kIrqLineVblank, 0);
    const u64 at_entry = g_slice_entry_deliverable;
    ASSERT_EQ(psx_slice_block_impl(ctx, slice_blocks_unmask, 6, 0), 1);
    EXPECT_EQ(g_slice_entry_deliverable - at_entry, 1u);
    // The saved address is the block's first instruction, so nothing had run yet; the slice then
    // carries on through the block to kReturn.
    EXPECT_EQ(word(kIrqLastEpc), slice_blocks_unmask);
    EXPECT_EQ(word(kIrqCount), 1u);
    EXPECT_EQ(ctx->pc, kReturn);
}

TEST_F(PreciseSlice, ASliceThatNeverReachesADispatchablePcStopsAtTheLimit)
{
    // Starting from zero makes t0 count the turns of the loop.
    ctx->gpr[kRegT0] = 0;
    ASSERT_EQ(psx_slice_block_impl(ctx, slice_blocks_spin, 3, 1), 1);
    EXPECT_EQ(g_slice_exit_reason, kSliceExitLimit);
    EXPECT_EQ(g_slice_exit_iter, kSliceInstructionLimit);
    EXPECT_EQ(ctx->pc, slice_blocks_spin) << "resumed through the dispatch loop at the loop head";
    EXPECT_EQ(ctx->gpr[kRegT0], kSliceInstructionLimit / 2) << "an add and a branch per turn";
    EXPECT_EQ(g_slice_exit_dispatchable, 0u);
    EXPECT_EQ(g_slice_exit_in_text, 1u);
}

TEST_F(PreciseSlice, NoSliceWhenOffNestedOrInsideAHandler)
{
    // One cycle is well inside a block of 8, so the event alone would cause a slice. Each refusal
    // below therefore comes from the single condition set just before it, which is undone before
    // the next.
    vblank_in(1);
    g_psx_precise_slice = 0;
    psx_plain_access_watch_recompute();
    EXPECT_EQ(psx_slice_block_impl(ctx, slice_blocks_leave, 8, 1), 0);
    g_psx_precise_slice = 1;
    psx_plain_access_watch_recompute();
    g_precise_mode = 1;
    EXPECT_EQ(psx_slice_block_impl(ctx, slice_blocks_leave, 8, 1), 0);
    g_precise_mode = 0;
    g_irq_check.in_exception = 1;
    EXPECT_EQ(psx_slice_block_impl(ctx, slice_blocks_leave, 8, 1), 0);
    g_irq_check.in_exception = 0;
    EXPECT_EQ(ctx->pc, 0u);
}

} // namespace
