// BIOS call interception on the real dispatch loop and clock, over the test BIOS backend:
// the plan, the switches against the image's anchors, the kernel-call tier on event
// control blocks in guest RAM, the intro skip and the recording ring.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/psx_cycles.h"
#include "tests/runtime/core/dispatch_doubles.h"
#include "tests/runtime/core/test_bios.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/plain_access_watch.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/dispatch_steps.h"
#include "runtime/machine/psx_icache.h"

using namespace testbios;
using namespace kit;

namespace {

// What the game-started hook answers in these tests. SetUp clears it, and the intro tests flip it
// to stand for the moment the game's image is entered.
int s_game_started = 0;

constexpr u32 kAnchor = 0x80001F00;    // the DeliverEvent anchor the handlers return to
constexpr u32 kTable = 0x80008000;     // the event control blocks
constexpr u32 kCallerRa = 0x80012340;  // where a served call goes on

} // namespace

// Declared outside the unnamed namespace and put into g_machine_hooks by the initializer at the
// end of the file, so the code under test sees s_game_started through the hook.
int fntrace_is_game_started()
{
    return s_game_started;
}

namespace {

// Host-side picture of one event control block. The members are copied one by one to and from the
// kEvcb* offsets, so this layout need not match guest RAM, but the member order matters to the
// brace lists the tests pass.
struct Evcb {
    u32 cls, status, spec, mode, handler;
};

// Fixture for the tests that need a machine. The tests either call the hook directly, through b0()
// or bios_hle_dispatch, or go through the dispatch loop, and then look at registers, guest RAM,
// the clock and the ring.
class HleTest : public MachineTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first; the lines after it then put back the state that tests here
        // change themselves.
        MachineTest::SetUp();
        s_game_started = 0;
        g_irq_check.in_exception = 0;
        psx_hle_set_recording(true);  // as while the debug server runs
    }
    // Leaves recording off, so a test that follows without this fixture does not start with the
    // ring being written.
    void TearDown() override { psx_hle_set_recording(false); }

    // The tier on an image with an anchor, over a table of `blocks` free blocks.
    void tier_on(u32 blocks)
    {
        // The anchor has to be in the image before the configure call, because configure holds the
        // wish against it: with a zero anchor the tier stays off even when wanted.
        psx_bios_image.deliver_event_ret = kAnchor;
        psx_bios_hle_configure(1, 0);
        // Guest words 0x120 and 0x124 hold the table's address and its size in bytes, not in
        // blocks. The blocks themselves are not written here; a test fills the ones it needs with
        // set_block.
        put_word(0x120, kTable);
        put_word(0x124, blocks * kEvcbBytes);
    }

    // Writes the five fields of block i straight into guest RAM. The index is not held against the
    // table's size, so the caller keeps it below the count given to tier_on.
    static void set_block(u32 i, const Evcb& b)
    {
        const u32 a = kTable + i * kEvcbBytes;
        put_word(a + kEvcbClass, b.cls);
        put_word(a + kEvcbStatus, b.status);
        put_word(a + kEvcbSpec, b.spec);
        put_word(a + kEvcbMode, b.mode);
        put_word(a + kEvcbHandler, b.handler);
    }
    // Reads the block back from guest RAM, so a check sees what the guest would see and not a host
    // copy.
    static Evcb block(u32 i)
    {
        const u32 a = kTable + i * kEvcbBytes;
        return {word(a + kEvcbClass), word(a + kEvcbStatus), word(a + kEvcbSpec), word(a + kEvcbMode),
                word(a + kEvcbHandler)};
    }

    // What one hook call left behind: its return value, v0 afterwards, and the cycles by which it
    // moved the clock.
    struct Served {
        int handled;
        u32 v0;
        u64 cycles;
    };
    // The hook as the dispatch loop calls it for a B0 call.
    Served b0(u32 call, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0, u32 a3 = 0)
    {
        // The kernel's calling convention: the function number goes in t1, the arguments in a0 to
        // a3, and ra says where the call goes on.
        ctx->gpr[T1] = call;
        ctx->gpr[A0] = a0;
        ctx->gpr[A1] = a1;
        ctx->gpr[A2] = a2;
        ctx->gpr[A3] = a3;
        ctx->gpr[RA] = kCallerRa;
        // A marker no served call here answers with. If v0 still reads 0xDEAD afterwards, the hook
        // passed the call on without touching the register.
        ctx->gpr[V0] = 0xDEAD;
        // The clock is read right around the hook, so the difference is the hook's own charge and
        // nothing from the set-up.
        const u64 before = psx_get_cycle_count();
        const int handled = bios_hle_dispatch(ctx, 0xB0);
        return {handled, ctx->gpr[V0], psx_get_cycle_count() - before};
    }

    // The sequence number is that of the next record to be written, so the newest one is at seq -
    // 1. The reference points into the ring itself: a later call that folds into this record
    // changes it, so copy it if the values must hold still.
    static const PsxHleRecord& newest()
    {
        const PsxHleRecord* r = psx_hle_ring_entry(psx_hle_ring_seq() - 1);
        EXPECT_NE(r, nullptr);
        // A blank record to return when there is none, so the caller's checks fail with a message
        // and do not read through a null pointer.
        static PsxHleRecord none{};
        return r ? *r : none;
    }
};

// The plan is worked out from six input words alone, so this test needs no machine and no fixture.
TEST(HlePlan, SwitchesAndWarningsFollowWishesAndAnchors)
{
    struct Case {
        const char* name;
        std::array<u32, kHlePlanInputs> in;   // wanted, keep intro, fast boot, deliver, shell, entry
        std::array<u32, kHlePlanOutputs> out; // tier, skip, tier warning, skip warning
    };
    // The first row traced: interception is wanted but the deliver anchor is 0, so the tier is 0
    // with its warning 1; the intro is not kept and both shell and entry are known, so the skip is
    // 1 with no warning. Warnings belong to wishes that could not be met: the last row wants
    // nothing and warns of nothing.
    const Case cases[] = {
        {"the shipped BIOS: no DeliverEvent anchor", {1, 0, 0, 0, 1, 1}, {0, 1, 1, 0}},
        {"tier wanted, intro kept", {1, 1, 0, 0, 1, 1}, {0, 0, 1, 0}},
        {"everything anchored", {1, 0, 0, 1, 1, 1}, {1, 1, 0, 0}},
        {"fast boot alone", {0, 0, 1, 1, 1, 1}, {0, 1, 0, 0}},
        {"fast boot with the intro kept still skips", {0, 1, 1, 0, 1, 1}, {0, 1, 0, 0}},
        {"fast boot, no shell anchor", {0, 0, 1, 1, 0, 1}, {0, 0, 0, 1}},
        {"entry unknown: no skip and no warning", {1, 0, 1, 1, 0, 0}, {1, 0, 0, 0}},
        {"nothing wanted", {0, 0, 0, 1, 1, 1}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Filled with 9, a value no row expects, so an output the plan forgets to write shows up
        // as a mismatch.
        u32 out[kHlePlanOutputs] = {9, 9, 9, 9};
        psx_bios_hle_plan(out, c.in.data());
        EXPECT_EQ((std::array<u32, 4>{out[0], out[1], out[2], out[3]}), c.out) << c.name;
    }
}

// Checks the same rules through configure, which takes the wishes as arguments, reads the anchors
// from the image and installs the hook.
TEST_F(HleTest, ConfigureHoldsTheSwitchesAgainstTheImage)
{
    struct Case {
        const char* name;
        u32 deliver, shell, call, skip;
        u32 tier_on, skip_on;
        bool hook;
        const char* backend;
    };
    // The hook is installed when at least one switch survives, while the backend name follows the
    // tier alone: with only the shell anchor the hook is there, yet the name is still the LLE one.
    const Case cases[] = {
        {"no anchors, both wanted", 0, 0, 1, 1, 0, 0, false, "LLE (tavrixiled BIOS)"},
        {"shell anchor only", 0, 0x30000, 1, 1, 0, 1, true, "LLE (tavrixiled BIOS)"},
        {"both anchors", kAnchor, 0x30000, 1, 1, 1, 1, true, "HLE (LLE fallback)"},
        {"tier only", kAnchor, 0x30000, 1, 0, 1, 0, true, "HLE (LLE fallback)"},
        {"nothing wanted", kAnchor, 0x30000, 0, 0, 0, 0, false, "LLE (tavrixiled BIOS)"},
    };
    for (const Case& c : cases) {
        // Both anchors are written in every round, zeros included, so no row inherits an anchor
        // from the row before it.
        psx_bios_image.deliver_event_ret = c.deliver;
        psx_bios_image.shell_entry_phys = c.shell;
        psx_bios_hle_configure(c.call, c.skip);
        EXPECT_EQ(psx_bios_hle_enabled(), c.tier_on) << c.name;
        EXPECT_EQ(psx_bios_hle_boot_skip_enabled(), c.skip_on) << c.name;
        EXPECT_EQ(g_psx_bios_hle_hook != nullptr, c.hook) << c.name;
        EXPECT_STREQ(psx_bios_hle_backend_name(), c.backend) << c.name;
    }
    psx_bios_activate(&kBackend);
    EXPECT_EQ(g_psx_bios_hle_hook, nullptr) << "activating a backend turns interception off";
    EXPECT_EQ(psx_bios_hle_enabled() | psx_bios_hle_boot_skip_enabled(), 0u);
}

TEST_F(HleTest, OpenEventTakesTheFirstFreeBlock)
{
    tier_on(16);
    // Blocks 0 to 2 are taken, so the search has to walk past them and settle on block 3.
    for (u32 i = 0; i < 3; ++i)
        set_block(i, {0xF0000001, kEvStatusEnabled, 0x20, kEvModeMarkReady, 0});
    Served s = b0(kB0OpenEvent, 0xF2000002, 0x0400, kEvModeCallHandler, 0x80045678);
    EXPECT_EQ(s.handled, 1);
    // The handle carries the block's index in its low part: block 3 gives 0xF1000003. The handle
    // calls further down use the same form, kEventHandleBase plus index.
    EXPECT_EQ(s.v0, 0xF1000003u);
    // The charge grows with the search: 40 plus 6 for each block looked at. Blocks 0 to 3 make
    // four, so 40 + 24 = 64; the full table below makes 40 + 96 = 136.
    EXPECT_EQ(s.cycles, 64u);
    Evcb b = block(3);
    EXPECT_EQ(b.cls, 0xF2000002u);
    // A newly opened event starts out disabled, and a separate EnableEvent has to follow before it
    // can be delivered.
    EXPECT_EQ(b.status, kEvStatusDisabled);
    EXPECT_EQ(b.spec, 0x0400u);
    EXPECT_EQ(b.mode, kEvModeCallHandler);
    EXPECT_EQ(b.handler, 0x80045678u);
    EXPECT_EQ(block(4).status, kEvStatusFree) << "one block only";

    // Disabled blocks count as taken too; only the free status makes a block available to
    // OpenEvent.
    for (u32 i = 0; i < 16; ++i)
        set_block(i, {1, kEvStatusDisabled, 1, kEvModeMarkReady, 0});
    s = b0(kB0OpenEvent, 5, 6, 7, 8);
    // A full table is still a served call: the tier answers -1 itself and does not hand the call
    // to the kernel.
    EXPECT_EQ(s.handled, 1);
    EXPECT_EQ(s.v0, 0xFFFFFFFFu) << "a full table";
    EXPECT_EQ(s.cycles, 40u + 6 * 16);
}

// The calls that take a handle, each against a block in a given status. The status left behind
// matters as much as the answer.
TEST_F(HleTest, HandleCallsChangeTheStatusOfTheirBlock)
{
    tier_on(8);
    struct Case {
        const char* name;
        u32 call, status_before;
        u32 v0, status_after, cycles;
    };
    // TestEvent turns delivered back into enabled and answers 1, so a delivery is seen once.
    // Enabling or disabling a free block answers 1 but leaves it free; otherwise a stale handle
    // could bring a closed block back to life.
    const Case cases[] = {
        {"test a delivered event", kB0TestEvent, kEvStatusDelivered, 1, kEvStatusEnabled, 40},
        {"test an enabled event", kB0TestEvent, kEvStatusEnabled, 0, kEvStatusEnabled, 40},
        {"enable an open event", kB0EnableEvent, kEvStatusDisabled, 1, kEvStatusEnabled, 40},
        {"enable a free block", kB0EnableEvent, kEvStatusFree, 1, kEvStatusFree, 40},
        {"disable a delivered event", kB0DisableEvent, kEvStatusDelivered, 1, kEvStatusDisabled, 40},
        {"disable a free block", kB0DisableEvent, kEvStatusFree, 1, kEvStatusFree, 40},
        {"close", kB0CloseEvent, kEvStatusEnabled, 1, kEvStatusFree, 36},
    };
    for (const Case& c : cases) {
        set_block(5, {1, c.status_before, 2, kEvModeMarkReady, 0});
        // The neighbour is set to delivered in each round, a status that every call in the table
        // would change, so a handle decoded one block too low is caught.
        set_block(4, {1, kEvStatusDelivered, 2, kEvModeMarkReady, 0});
        Served s = b0(c.call, kEventHandleBase + 5);
        EXPECT_EQ(s.handled, 1) << c.name;
        EXPECT_EQ(s.v0, c.v0) << c.name;
        EXPECT_EQ(block(5).status, c.status_after) << c.name;
        EXPECT_EQ(s.cycles, c.cycles) << c.name;
        EXPECT_EQ(block(4).status, kEvStatusDelivered) << c.name << ": the neighbour is untouched";
    }
    set_block(5, {1, kEvStatusDelivered, 2, kEvModeMarkReady, 0});
    EXPECT_EQ(b0(kB0TestEvent, kEventHandleBase + 5).v0, 1u);
    EXPECT_EQ(b0(kB0TestEvent, kEventHandleBase + 5).v0, 0u) << "a second test finds it consumed";
}

TEST_F(HleTest, DeliverEventMarksOrCallsTheMatchingEnabledBlocks)
{
    // The kernel has to be in RAM for this test, because the handler block below points at its
    // logging service, which really runs.
    install_kernel();
    tier_on(32);
    // A byte copy of the whole table, so the first delivery can be shown to write nothing at all,
    // not just to leave the status words alone. The mask turns the guest address into an offset
    // into RAM.
    std::vector<u8> before(32 * kEvcbBytes);
    std::memcpy(before.data(), &g_psx_memory.ram[kTable & kRamMask], before.size());
    Served s = b0(kB0DeliverEvent, 0xF0000003, 0x20);
    EXPECT_EQ(s.handled, 1);
    EXPECT_EQ(s.v0, 0u);
    // 36 + 12 * 32 = 420: with no match the whole table is walked and charged.
    EXPECT_EQ(s.cycles, 420u) << "36 + 12 per block";
    EXPECT_EQ(std::memcmp(before.data(), &g_psx_memory.ram[kTable & kRamMask], before.size()), 0)
        << "nothing matched, nothing changed";

    // Block 2 matches in status, class and spec. Blocks 3, 4 and 5 each miss in one of the three,
    // so a delivery that forgets one comparison changes exactly the block that shows it.
    set_block(2, {0xF0000003, kEvStatusEnabled, 0x20, kEvModeMarkReady, 0});
    set_block(3, {0xF0000003, kEvStatusDisabled, 0x20, kEvModeMarkReady, 0});  // not enabled
    set_block(4, {0xF0000003, kEvStatusEnabled, 0x40, kEvModeMarkReady, 0});   // other spec
    set_block(5, {0xF0000004, kEvStatusEnabled, 0x20, kEvModeMarkReady, 0});   // other class
    set_block(6, {0xF0000003, kEvStatusEnabled, 0x20, kEvModeCallHandler, 0x80000000 | kLogService});
    // A matching block in call mode whose handler is 0 must be skipped. Together with block 6 it
    // should leave one word in the log, not two, and no jump to address 0.
    set_block(7, {0xF0000003, kEvStatusEnabled, 0x20, kEvModeCallHandler, 0});  // no handler
    // The handler runs as guest code inside the hook, so the execution phase is noted here and
    // must be the same again once the hook returns.
    const i32 phase = g_exec_phase;
    s = b0(kB0DeliverEvent, 0xF0000003, 0x20);
    EXPECT_EQ(s.handled, 1);
    EXPECT_EQ(block(2).status, kEvStatusDelivered);
    EXPECT_EQ(block(3).status, kEvStatusDisabled);
    EXPECT_EQ(block(4).status, kEvStatusEnabled);
    EXPECT_EQ(block(5).status, kEvStatusEnabled);
    EXPECT_EQ(block(6).status, kEvStatusEnabled) << "a handler block stays enabled";
    EXPECT_EQ(log_words(), std::vector<u32>{0xF0000003}) << "the handler ran once, with the class in a0";
    // The handler is called with a return address of its own (kAnchor is set up for that), so the
    // hook has to put the caller's ra back or the served call would go on in the wrong place.
    EXPECT_EQ(ctx->gpr[RA], kCallerRa) << "ra comes back after the handler";
    EXPECT_EQ(g_exec_phase, phase);
}

TEST_F(HleTest, AServedCallGoesOnAtRaThroughTheDispatchLoop)
{
    install_kernel();
    tier_on(4);
    set_block(1, {1, kEvStatusDelivered, 2, kEvModeMarkReady, 0});
    ctx->gpr[T1] = kB0TestEvent;
    ctx->gpr[A0] = kEventHandleBase + 1;
    ctx->gpr[RA] = 0x8000F000;
    // This time the call enters through the loop at the vector's KSEG0 address, and ra equals the
    // return address given to the loop, so the loop ends as soon as the served call goes on at ra.
    psx_dispatch_call(ctx, 0x800000B0, 0x8000F000);
    EXPECT_EQ(ctx->gpr[V0], 1u);
    EXPECT_EQ(block(1).status, kEvStatusEnabled);
    // Had the call been passed on, the stub at the vector would have jumped to the kernel's
    // dispatcher and more addresses would stand in this list.
    EXPECT_EQ(ddoubles::dispatched, std::vector<u32>{0x800000B0}) << "neither the stub nor the kernel ran";
}

// Calls the tier cannot or will not serve. Passing on means a return of 0, v0 as it was and no
// cycles charged, but the call is still recorded.
TEST_F(HleTest, UnusableTablesAndOtherCallsArePassedOn)
{
    tier_on(4);
    struct Case {
        const char* name;
        u32 table, bytes, call;
    };
    // The block count is the byte size divided by the block size: one byte short of a block gives
    // an empty table, and 4097 blocks are one more than the tier accepts.
    const Case cases[] = {
        {"WaitEvent", kTable, 4 * kEvcbBytes, kB0WaitEvent},
        {"a call the tier does not know", kTable, 4 * kEvcbBytes, 0x3F},
        {"no table", 0, 4 * kEvcbBytes, kB0TestEvent},
        {"an empty table", kTable, kEvcbBytes - 1, kB0TestEvent},
        {"more than 4096 blocks", kTable, 4097 * kEvcbBytes, kB0TestEvent},
    };
    u32 distinct = 0x1234;  // a1 differs per case: no record folds into an earlier one
    for (const Case& c : cases) {
        put_word(0x120, c.table);
        put_word(0x124, c.bytes);
        // Taken before the call, so the check below proves that passing a call on writes exactly
        // one new record.
        const u64 seq = psx_hle_ring_seq();
        Served s = b0(c.call, kEventHandleBase + 1, ++distinct);
        EXPECT_EQ(s.handled, 0) << c.name;
        EXPECT_EQ(s.v0, 0xDEADu) << c.name;
        EXPECT_EQ(s.cycles, 0u) << c.name;
        EXPECT_EQ(psx_hle_ring_seq(), seq + 1) << c.name;
        EXPECT_EQ(newest().outcome, kHleOutcomePassedOn) << c.name;
        EXPECT_EQ(newest().call, c.call) << c.name;
    }
    // The anchor is taken away and configure called again; the tier goes off although it is still
    // wanted, since the switches are decided in configure and not at each call.
    psx_bios_image.deliver_event_ret = 0;
    psx_bios_hle_configure(1, 1);
    EXPECT_EQ(b0(kB0TestEvent, kEventHandleBase + 1).handled, 0) << "tier off: every B0 call runs translated";
}

// The skip is a one-shot: configure arms it, the first dispatch of the intro entry spends it, and
// a started game holds it back.
TEST_F(HleTest, TheIntroEntryIsAnsweredOnceAndNeverAfterTheGameStarted)
{
    psx_bios_image.shell_entry_phys = 0x30000;
    psx_bios_hle_configure(0, 1);
    EXPECT_EQ(psx_bios_hle_boot_turbo_active(), 1);
    // Only the exact entry address counts. This call must not spend the skip either, or the one at
    // the entry below would return 0.
    EXPECT_EQ(bios_hle_dispatch(ctx, 0x30004), 0) << "not the entry";
    // Any value but 0, so the check after the skip shows that the hook wrote v0 itself.
    ctx->gpr[V0] = 7;
    const u64 seq = psx_hle_ring_seq();
    ASSERT_EQ(bios_hle_dispatch(ctx, 0x30000), 1);
    EXPECT_EQ(ctx->gpr[V0], 0u) << "as if the intro had returned 0";
    ASSERT_EQ(psx_hle_ring_seq(), seq + 1);
    EXPECT_EQ(newest().vector, 0x30000u);
    EXPECT_EQ(newest().outcome, kHleOutcomeIntroAnswered);
    EXPECT_EQ(bios_hle_dispatch(ctx, 0x30000), 0) << "only the first time";
    // The second dispatch of the entry was passed on, and unlike a passed-on kernel call it leaves
    // no record.
    EXPECT_EQ(psx_hle_ring_seq(), seq + 1) << "other targets are not recorded";

    psx_bios_hle_configure(0, 1);
    s_game_started = 1;
    // The refusal does not spend the skip: once s_game_started is 0 again, the same dispatch
    // succeeds without another configure call.
    EXPECT_EQ(bios_hle_dispatch(ctx, 0x30000), 0) << "re-armed, but the game has started";
    EXPECT_EQ(psx_bios_hle_boot_turbo_active(), 0);
    s_game_started = 0;
    EXPECT_EQ(bios_hle_dispatch(ctx, 0x30000), 1) << "re-armed by the configuration";
}

// The hook watches for the reset vector 0x1FC00000 and arms the skip again there, so a machine
// reset during a session skips the intro as the first boot did.
TEST_F(HleTest, AResetArmsTheIntroSkipAgain)
{
    psx_bios_image.shell_entry_phys = 0x30000;
    psx_bios_hle_configure(0, 1);
    ASSERT_EQ(bios_hle_dispatch(ctx, 0x30000), 1);
    EXPECT_EQ(bios_hle_dispatch(ctx, 0x30000), 0) << "fired: disarmed";
    EXPECT_EQ(bios_hle_dispatch(ctx, 0x1FC00000), 0) << "the reset vector runs as usual";
    EXPECT_EQ(bios_hle_dispatch(ctx, 0x30000), 1) << "armed by the reset";
    // Armed once more, so the refusal that follows can only come from the started game and not
    // from a skip already spent.
    bios_hle_dispatch(ctx, 0x1FC00000);
    s_game_started = 1;
    EXPECT_EQ(bios_hle_dispatch(ctx, 0x30000), 0) << "armed, but the game's image was entered";
    // With both wishes off no hook is installed, which is why the function is called directly
    // here. A reset may only arm a skip that is switched on.
    psx_bios_hle_configure(0, 0);
    s_game_started = 0;
    bios_hle_dispatch(ctx, 0x1FC00000);
    EXPECT_EQ(bios_hle_dispatch(ctx, 0x30000), 0) << "a reset does not switch the skip on";
}

// A wait loop's counted passes leave out the dispatches the hook would have seen where it
// says it is quiet: there it must do nothing at all, and it speaks for itself alone.
TEST_F(HleTest, WhereTheHookSaysItIsQuietItDoesNothing)
{
    // Both switches are on, which gives the hook the most places where it acts and so the
    // strictest test of what counts as quiet.
    psx_bios_image.deliver_event_ret = kAnchor;
    psx_bios_image.shell_entry_phys = 0x30000;
    psx_bios_hle_configure(1, 1);
    const struct {
        // Not quiet are the three kernel vectors, which are served or recorded, the reset vector,
        // which arms the skip, and the intro entry, which spends it. The rest includes one address
        // just past the entry, to show that the match is exact.
        u32 pc;
        bool quiet;
    } cases[] = {{0xA0, false},       {0xB0, false},       {0xC0, false},       {0x1FC00000, false},
                 {0x30000, false},    {0x30004, true},     {0x80, true},        {0x1FC00180, true},
                 {0x00031DAC, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(psx_bios_hle_quiet_at(c.pc), c.quiet) << std::hex << c.pc;
        // The other addresses are only asked about and not dispatched: running the reset vector or
        // the entry here would arm or spend the skip and spoil the check after the loop.
        if (!c.quiet)
            continue;
        // Quiet means no effect at all, so all 32 general registers are compared and the ring's
        // sequence number with them.
        u32 before[32];
        std::memcpy(before, ctx->gpr, sizeof before);
        const u64 seq = psx_hle_ring_seq();
        EXPECT_EQ(bios_hle_dispatch(ctx, c.pc), 0) << std::hex << c.pc;
        EXPECT_EQ(psx_hle_ring_seq(), seq) << std::hex << c.pc;
        EXPECT_EQ(std::memcmp(before, ctx->gpr, sizeof before), 0) << std::hex << c.pc;
    }
    EXPECT_EQ(bios_hle_dispatch(ctx, 0x30000), 1) << "the quiet pcs left the intro skip armed";
    // Kept so that our own hook can be put back after the foreign one has been tried.
    const PsxBiosHleHook ours = g_psx_bios_hle_hook;
    // 0x30004 was quiet under our hook. With another hook in place the answer must turn to false,
    // because nothing is known about where that one acts, and leaving out its calls would lose
    // them.
    psx_bios_hle_hook_set([](CPUState*, u32) { return 1; });
    EXPECT_FALSE(psx_bios_hle_quiet_at(0x30004)) << "another hook may act anywhere";
    psx_bios_hle_hook_set(ours);
    psx_bios_hle_configure(0, 0);
    EXPECT_TRUE(psx_bios_hle_quiet_at(0xB0)) << "no hook: nothing acts";
}

// The dispatch loop leaves out its call of the core's hook where the hook says it is quiet:
// kernel calls through the three vectors (served, passed on and recorded) and the kernel's
// own rows in between run, charge and record as with the hook called at every dispatch.
TEST_F(HleTest, TheLoopLeavesOutTheHookWhereItIsQuietAndKernelCallsComeOutTheSame)
{
    struct Call {
        u32 vector, t1, a0;
    };
    // A mix that takes each path: a logging call, a copy whose v0 shows it ran, TestEvent, which
    // the tier serves, WaitEvent, which is passed on even with the tier, and two equal calls at
    // the end that should share a record.
    const Call calls[] = {
        {0x800000A0, kLogCall, 0x11},
        {0x800000C0, kCopyCall, 0x22},
        {0x800000B0, kB0TestEvent, kEventHandleBase + 1},
        {0x800000B0, kB0WaitEvent, kEventHandleBase + 1},
        {0x800000A0, kLogCall, 0x33},
        {0x800000A0, kLogCall, 0x33},
    };
    // Everything one run can be told apart by. The defaulted comparison covers each member, so a
    // field added here is compared without further work.
    struct Left {
        std::vector<u32> v0s;
        std::vector<u32> dispatched;
        std::vector<u32> logged;
        u64 cycles;
        u64 records;
        u32 newest_repeats;
        u32 newest_call;
        u32 block_status;
        bool operator==(const Left&) const = default;
    };
    // Static, so it goes on counting across runs; it is passed in a1, which is part of what makes
    // two records equal.
    static u32 s_round = 0;
    // One complete run from a fresh boot. tier switches the kernel-call tier, on lets the loop
    // leave out quiet hook calls, and passed receives how many it left out.
    const auto run = [this, &calls](bool tier, bool on, u64* passed, bool recording = true) {
        psx_hle_set_recording(recording);
        boot();
        install_kernel();
        put_word(kLog, 0);  // the log as empty as each run finds it
        if (tier)
            tier_on(4);
        psx_bios_image.shell_entry_phys = 0x30000;
        // Replaces the configuration tier_on made, which had the skip off. The skip is on in both
        // modes, so the hook is installed even without the tier and there is something to leave
        // out.
        psx_bios_hle_configure(tier ? 1 : 0, 1);
        EXPECT_EQ(g_psx_bios_hle_hook, &bios_hle_dispatch);
        set_block(1, {1, kEvStatusDelivered, 2, kEvModeMarkReady, 0});
        bios_hle_set_loop_passes_quiet_hook(on ? 1 : 0);
        ddoubles::dispatched.clear();
        // This counter, the sequence number and the clock are running totals, so their starting
        // values are kept and only the differences compared.
        const u64 passed_before = g_dispatch_loop_passed_quiet_hook;
        const u64 seq = psx_hle_ring_seq();
        const u64 start = psx_get_cycle_count();
        ++s_round;  // a1 differs by run: no record folds into an earlier run's
        Left left;
        for (const Call& c : calls) {
            ctx->gpr[T1] = c.t1;
            ctx->gpr[A0] = c.a0;
            ctx->gpr[A1] = s_round;
            ctx->gpr[V0] = 0xDEAD;
            ctx->gpr[RA] = 0x8000F000;
            ctx->gpr[SP] = 0x801FFF00;
            psx_dispatch_call(ctx, c.vector, 0x8000F000);
            left.v0s.push_back(ctx->gpr[V0]);
        }
        *passed = g_dispatch_loop_passed_quiet_hook - passed_before;
        left.dispatched = ddoubles::dispatched;
        left.logged = log_words();
        left.cycles = psx_get_cycle_count() - start;
        left.records = psx_hle_ring_seq() - seq;
        // Without recording the newest record would belong to an earlier run, so these two members
        // are left unset; the caller fills them in before it compares.
        if (recording) {
            left.newest_repeats = newest().repeats;
            left.newest_call = newest().call;
        }
        left.block_status = block(1).status;
        // Puts the loop's shortcut, the configuration and the recording back, so the next run and
        // later tests start from the usual state.
        bios_hle_set_loop_passes_quiet_hook(1);
        psx_bios_hle_configure(0, 0);
        psx_hle_set_recording(true);
        return left;
    };
    for (bool tier : {false, true}) {
        u64 passed_off = 0, passed_on = 0;
        // The run with the hook called at every dispatch comes first and serves as the reference
        // for the one with the shortcut.
        const Left off = run(tier, false, &passed_off);
        const Left on = run(tier, true, &passed_on);
        EXPECT_TRUE(on == off) << "kernel-call tier " << tier;
        EXPECT_EQ(passed_off, 0u);
        EXPECT_GT(passed_on, 0u) << "the kernel's dispatchers and services passed it";
        // Each call records once; the last folds into the one before it.
        EXPECT_EQ(on.records, std::size(calls) - 1) << "kernel-call tier " << tier;
        EXPECT_EQ(on.newest_repeats, 2u);
        // 0x22 went to the copy service and not to the log, so only the three logging calls show
        // here, in the order they were made.
        EXPECT_EQ(on.logged, (std::vector<u32>{0x11, 0x33, 0x33}));
        EXPECT_EQ(on.v0s[1], 0x22u) << "C0 copy ran";
        // Without the tier the call goes through the test kernel, which leaves v0 at the marker;
        // the block then also stays delivered, as the next check shows.
        EXPECT_EQ(on.v0s[2], tier ? 1u : 0xDEADu) << "TestEvent served with the tier";
        EXPECT_EQ(on.block_status, tier ? kEvStatusEnabled : kEvStatusDelivered);
        EXPECT_GT(on.dispatched.size(), std::size(calls) * 2) << "the kernel's rows ran through the loop";
        // With no reader of the ring the calls come out the same and nothing is recorded.
        u64 passed_unread = 0;
        Left unread = run(tier, true, &passed_unread, false);
        EXPECT_EQ(unread.records, 0u) << "kernel-call tier " << tier;
        EXPECT_EQ(passed_unread, passed_on);
        // The record fields are the only ones meant to differ, so they are taken from the recorded
        // run; what is left to compare is clock, registers, log and dispatches.
        unread.records = on.records;
        unread.newest_repeats = on.newest_repeats;
        unread.newest_call = on.newest_call;
        EXPECT_TRUE(unread == on) << "kernel-call tier " << tier << ", nothing recorded";
    }
}

// The loop reads a kernel call stub's words straight from RAM where the bus would only read
// them: the calls come out as with every word read through the bus, a word that is not the
// stub's sends the vector the long way either way, and a watch of RAM reads sees the stub's
// words read while it is on.
std::vector<u32> s_reads_seen;

TEST_F(HleTest, CallStubsReadFromRamRunAsReadThroughTheBus)
{
    // What must not depend on how the stub's words are read. The reads list is part of it, so a
    // watch has to see the same offsets in the same order either way.
    struct Left {
        std::vector<u32> v0s, logged, reads;
        u64 cycles = 0, stub_runs = 0;
        u32 last_call = 0;
        bool operator==(const Left&) const = default;
    };
    // watch: a watch of RAM reads over the first 256 bytes; spoil: the C0 stub's last word not
    // a NOP (an instruction that changes nothing), so that it is no call stub.
    const auto run = [this](bool on, bool watch, bool spoil, u64* from_ram) {
        // Each run boots afresh, so a spoiled stub from the run before is overwritten and both
        // runs start with the same RAM.
        boot();
        install_kernel();
        put_word(kLog, 0);
        if (spoil)
            put_word(0xCC, 0x00000025);  // or zero, zero, zero
        // The switch under test: 1 lets the loop take a stub's words straight from RAM, 0 sends
        // each of them through the bus.
        g_dispatch_call_stub_reads_ram_enabled = on ? 1 : 0;
        // The hook table outlives this test, so the entry is kept here and put back at the end of
        // the run, whether or not a watch was set.
        const auto saved_hook = g_machine_hooks.debug_server_trace_ram_read_watch;
        s_reads_seen.clear();
        if (watch) {
            // The lambda captures nothing, so it collects into the file-level s_reads_seen.
            // Offsets below 0x100 take in all three stubs at 0xA0, 0xB0 and 0xC0 and keep the
            // kernel's other reads out of the list.
            g_machine_hooks.debug_server_trace_ram_read_watch = [](u32 offset, u32) {
                if (offset < 0x100)
                    s_reads_seen.push_back(offset);
            };
            g_ram_read_watch_active = 1;
            psx_plain_access_watch_keep(kPlainWatchReadWatch, true);
        }
        const u64 runs = g_dispatch_call_stub_runs;
        const u64 reads = g_dispatch_call_stub_ram_reads;
        const u64 start = psx_get_cycle_count();
        Left left;
        // The third call reaches the A0 stub through the uncached KSEG1 address, so the shortcut
        // is tried on both mirrors of the same RAM.
        const u32 calls[][3] = {{0x800000A0, kLogCall, 0x11}, {0x800000C0, kCopyCall, 0x22}, {0xA00000A0, kLogCall, 0x33}};
        for (const auto& c : calls) {
            ctx->gpr[T1] = c[1];
            ctx->gpr[A0] = c[2];
            ctx->gpr[V0] = 0xDEAD;
            ctx->gpr[RA] = 0x8000F000;
            ctx->gpr[SP] = 0x801FFF00;
            psx_dispatch_call(ctx, c[0], 0x8000F000);
            left.v0s.push_back(ctx->gpr[V0]);
        }
        left.cycles = psx_get_cycle_count() - start;
        left.stub_runs = g_dispatch_call_stub_runs - runs;
        left.last_call = g_psx_last_kernel_call;
        left.logged = log_words();
        // Copied before the next run clears the shared list.
        left.reads = s_reads_seen;
        *from_ram = g_dispatch_call_stub_ram_reads - reads;
        // The flag, the kept watch and the hook are taken down together; a watch left on would
        // send the next run's stub reads through the bus.
        g_ram_read_watch_active = 0;
        psx_plain_access_watch_keep(kPlainWatchReadWatch, false);
        g_machine_hooks.debug_server_trace_ram_read_watch = saved_hook;
        g_dispatch_call_stub_reads_ram_enabled = 1;
        return left;
    };
    for (bool watch : {false, true})
        for (bool spoil : {false, true}) {
            u64 from_ram_off = 0, from_ram_on = 0;
            const Left off = run(false, watch, spoil, &from_ram_off);
            const Left on = run(true, watch, spoil, &from_ram_on);
            const std::string name = std::string(watch ? "watched" : "unwatched") + (spoil ? ", C0 spoiled" : "");
            EXPECT_TRUE(on == off) << name;
            EXPECT_EQ(from_ram_off, 0u) << name;
            // Three calls give three stub reads from RAM, also when C0 is spoiled: its words are
            // read first and only then found not to be a stub. With the watch on, none may be read
            // that way.
            EXPECT_EQ(from_ram_on, watch ? 0u : 3u) << name << ": a watched read goes through the bus";
            // The spoiled C0 vector does not count as a stub run, yet its call still gets to the
            // copy service the long way, as the v0 check below shows.
            EXPECT_EQ(on.stub_runs, spoil ? 2u : 3u) << name;
            EXPECT_EQ(on.logged, (std::vector<u32>{0x11, 0x33})) << name;
            EXPECT_EQ(on.v0s[1], 0x22u) << name << ": C0 copy ran";
            if (watch) {
                // The first call goes to A0, so the list has to open with that stub's four words
                // in order. The bound keeps the range inside the list when fewer reads were seen,
                // which then fails as a plain mismatch.
                EXPECT_EQ(std::vector<u32>(on.reads.begin(), on.reads.begin() + std::min<size_t>(4, on.reads.size())),
                          (std::vector<u32>{0xA0, 0xA4, 0xA8, 0xAC}))
                    << name << ": the watch saw the A0 stub read";
            }
        }
}

// The loop charges a call stub's four issues in one charge after its scoreboard's steps only
// where four charges of one would only grow a batch: the clock, the batch, its limit, the
// horizon and the scoreboard come out as with each charged as it issues, a horizon inside
// the stub or a batch near its limit among the cases.
TEST_F(HleTest, ACallStubsChargesMadeOnceLeaveWhatEachMadeAsItIssuesLeaves)
{
    struct Case {
        const char* name;
        u64 horizon;       // cycles from the clock to the service horizon
        u32 batch, limit;  // the batch open before the stub, and its limit
        u8 live;           // the credit live in t3's slot before the stub (0: none)
        bool once;         // the charges made once
    };
    // The edges come in pairs. With no batch open, a horizon 64 cycles away is enough and 63 is
    // not. With a limit of 64, a batch of 59 grows to 63 and still fits, while 60 would grow to 64
    // and reach the limit, so those charges are made one at a time.
    const Case cases[] = {
        {"far horizon, no batch", 100000, 0, 0, 0, true},
        {"the horizon two cycles on", 2, 0, 0, 0, false},
        {"the horizon at the limit of a batch's room", 64, 0, 0, 0, true},
        {"the horizon one short of it", 63, 0, 0, 0, false},
        {"a batch short of its limit", 100000, 10, 64, 0, true},
        {"a batch four short of its limit", 100000, 60, 64, 0, false},
        {"a batch five short of its limit", 100000, 59, 64, 0, true},
        {"a live credit takes two issues", 100000, 0, 0, 2, true},
        {"a live credit near the horizon", 3, 0, 0, 2, false},
    };
    // The timing state after the stub: clock and batch, limit and horizon, and the whole load
    // scoreboard, since a shortcut that gets only the total right could still change when later
    // code is interrupted or stalls.
    struct Left {
        u64 clock = 0, horizon = 0;
        u32 batch = 0, limit = 0, pc = 0, t0 = 0;
        std::array<u8, 33> credit{};
        u8 credit_reg = 0, last_load_dest = 0, pending_load_dest = 0;
        bool operator==(const Left&) const = default;
    };
    const auto run = [this](const Case& c, bool on, u64* once) {
        boot();
        install_kernel();
        g_dispatch_call_stub_charges_once_enabled = on ? 1 : 0;
        // This has to come before the clock is read and the batch set, or the cost of filling the
        // line would be counted with the stub's cycles.
        psx_icache_fetch(ctx, 0x800000A0);  // the stub's line filled: the cases' charges are the stub's own
        psx_advance_cycles(0);
        g_psx_cyc_batch = c.batch;
        g_psx_cyc_batch_limit = c.limit;
        // Set last among the timing fields and counted from the present clock, so the case's
        // distance is exact when the stub starts.
        psx_next_service_cycle = psx_cycle_count + c.horizon;
        if (c.live != 0) {
            // The register number and its slot are set together, as if a load to t3 had just left
            // two cycles of credit for the instructions behind it.
            ctx->credit_reg = T3;
            ctx->credit[T3] = c.live;
        }
        const u64 before = g_dispatch_call_stub_charges_once;
        const u64 start = psx_cycle_count;
        ctx->gpr[T1] = kLogCall;
        // One dispatch step and not the whole loop: it runs the stub and stops at the stub's jump
        // target, so nothing from the kernel's own rows is mixed into the figures.
        psx_dispatch_tiers(ctx, 0x800000A0, 0x8000F000);
        *once = g_dispatch_call_stub_charges_once - before;
        Left left;
        left.clock = psx_cycle_count - start;
        // Held relative to the start, because two runs need not begin at the same clock value.
        left.horizon = psx_next_service_cycle - start;
        left.batch = g_psx_cyc_batch;
        left.limit = g_psx_cyc_batch_limit;
        left.pc = ctx->pc;
        left.t0 = ctx->gpr[T0];
        std::copy(std::begin(ctx->credit), std::end(ctx->credit), left.credit.begin());
        left.credit_reg = ctx->credit_reg;
        left.last_load_dest = ctx->last_load_dest;
        left.pending_load_dest = ctx->pending_load_dest;
        g_dispatch_call_stub_charges_once_enabled = 1;
        // Comes after the figures are taken, so that this advance cannot alter the batch or the
        // clock being compared.
        psx_advance_cycles(0);
        return left;
    };
    for (const Case& c : cases) {
        u64 once_off = 0, once_on = 0;
        const Left off = run(c, false, &once_off);
        const Left on = run(c, true, &once_on);
        EXPECT_TRUE(on == off) << c.name << ": clock " << on.clock << " / " << off.clock << ", batch " << on.batch
                               << " / " << off.batch << ", limit " << on.limit << " / " << off.limit;
        EXPECT_EQ(once_off, 0u) << c.name;
        EXPECT_EQ(once_on, c.once ? 1u : 0u) << c.name;
        EXPECT_EQ(on.pc, kA0Dispatch) << c.name << ": the stub ran";
        // The sum holds whether the cycles are still in the batch or already on the clock. Four
        // instructions cost 4; a credit of 2 covers two of them and leaves 2. With a batch of 10
        // open beforehand the sum is 14.
        EXPECT_EQ(on.clock + on.batch, (c.live != 0 ? 2u : 4u) + c.batch) << c.name << ": its cycles charged";
    }
}

TEST_F(HleTest, RecordsCarryTheCallAndFoldRepeats)
{
    tier_on(4);
    // The thread block is found in two steps: the kernel's word points to the process, whose first
    // word points to the thread's control block.
    put_word(kKernelProcess, kProcess);
    put_word(kProcess, kTcbA);
    // Enabled but not delivered, so each TestEvent answers 0 and changes nothing. Equal results
    // are what lets the thousand calls fold into one record.
    set_block(2, {1, kEvStatusEnabled, 2, kEvModeMarkReady, 0});
    const u64 seq = psx_hle_ring_seq();
    const u64 c0 = psx_get_cycle_count();
    for (int i = 0; i < 1000; ++i)
        b0(kB0TestEvent, kEventHandleBase + 2, 11, 12, 13);
    ASSERT_EQ(psx_hle_ring_seq(), seq + 1) << "one record for the polling loop";
    // A copy and not a reference, since the calls further down add to the ring while these values
    // are being checked against the first record.
    const PsxHleRecord r = newest();
    EXPECT_EQ(r.repeats, 1000u);
    EXPECT_EQ(r.seq, seq);
    EXPECT_EQ(r.vector, 0xB0u);
    EXPECT_EQ(r.call, kB0TestEvent);
    EXPECT_EQ((std::array<u32, 4>{r.args[0], r.args[1], r.args[2], r.args[3]}),
              (std::array<u32, 4>{kEventHandleBase + 2, 11, 12, 13}));
    EXPECT_EQ(r.ra, kCallerRa);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.thread_block, kTcbA);
    EXPECT_EQ(r.outcome, kHleOutcomeHandled);
    EXPECT_EQ(r.in_exception, 0);
    // Records are stamped after the charge: the first call ends at 40 cycles, the thousandth at
    // 40000. Folding moves only the latest stamp and leaves the first one alone.
    EXPECT_EQ(r.first_cycle, c0 + 40);
    EXPECT_EQ(r.latest_cycle, c0 + 40 * 1000);

    // Alternating calls fold into the newest records too; a change of any field does not.
    ctx->gpr[T1] = 0x01;
    // Six calls make two records, one per vector, with three repeats each: the search looks behind
    // the newest record, or each change of vector would start a new one.
    for (int i = 0; i < 3; ++i) {
        bios_hle_dispatch(ctx, 0xA0);
        bios_hle_dispatch(ctx, 0xC0);
    }
    EXPECT_EQ(psx_hle_ring_seq(), seq + 3);
    EXPECT_EQ(newest().repeats, 3u);
    EXPECT_EQ(newest().vector, 0xC0u);
    EXPECT_EQ(newest().outcome, kHleOutcomePassedOn);
    // The same call made inside an exception must not fold into the earlier ones, so this adds a
    // record.
    g_irq_check.in_exception = 1;
    bios_hle_dispatch(ctx, 0xC0);
    g_irq_check.in_exception = 0;
    EXPECT_EQ(newest().in_exception, 1);
    // The record takes 0 for the thread when the pointer is not usable. That alone sets this call
    // apart from the earlier C0 calls, giving the fifth record since seq.
    put_word(kKernelProcess, 0x00200000);  // bit 21: not a kernel pointer
    bios_hle_dispatch(ctx, 0xC0);
    EXPECT_EQ(newest().thread_block, 0u);
    EXPECT_EQ(psx_hle_ring_seq(), seq + 5);
}

// The debug server stopped and started again: what the ring holds from the first reading
// saw nothing of the calls in between, so the second reading's calls get records of their
// own, and fold into those.
TEST_F(HleTest, ASecondReadingStartsRecordsOfItsOwn)
{
    ctx->gpr[T1] = 0x01;
    const u64 seq = psx_hle_ring_seq();
    for (int i = 0; i < 3; ++i)
        bios_hle_dispatch(ctx, 0xA0);
    ASSERT_EQ(psx_hle_ring_seq(), seq + 1);
    // Switching recording on while it is already on must not count as a new reading, so the next
    // call folds as a fourth repeat.
    psx_hle_set_recording(true);
    bios_hle_dispatch(ctx, 0xA0);
    EXPECT_EQ(psx_hle_ring_seq(), seq + 1) << "still the same reading";
    EXPECT_EQ(newest().repeats, 4u);

    // The five calls made while recording is off leave the ring exactly as it was: no new record
    // and no added repeats.
    psx_hle_set_recording(false);
    for (int i = 0; i < 5; ++i)
        bios_hle_dispatch(ctx, 0xA0);
    EXPECT_EQ(psx_hle_ring_seq(), seq + 1) << "no reader, no record";
    EXPECT_EQ(newest().repeats, 4u);

    // Going from off to on starts a new reading. The next call equals the old record in every
    // field but still may not fold into it, because its repeat count would hide the gap.
    psx_hle_set_recording(true);
    for (int i = 0; i < 2; ++i)
        bios_hle_dispatch(ctx, 0xA0);
    ASSERT_EQ(psx_hle_ring_seq(), seq + 2) << "the second reading's first call has its own record";
    EXPECT_EQ(newest().seq, seq + 1);
    EXPECT_EQ(newest().repeats, 2u);
    const PsxHleRecord* first = psx_hle_ring_entry(seq);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->repeats, 4u) << "the first reading's record is left as it was";
}

// A long mixed run against a plain model of the ring: a call folds into the newest of the
// last eight records equal to it in every field, else it gets a record of its own. The call
// shapes each differ from the first in one field only, so a search that lets any field slip
// folds a call the model keeps apart.
TEST_F(HleTest, RepeatsFoldIntoTheNewestEqualRecordOfTheLastEight)
{
    tier_on(4);
    put_word(kKernelProcess, kProcess);
    put_word(kProcess, kTcbA);
    // One kind of call together with the machine state it is made in. Each of the two parts can
    // decide whether two records are equal.
    struct Shape {
        const char* name;
        u32 vector, call, a[4], ra;
        bool delivered;  // a handled TestEvent answers 1
        bool in_exception;
        u32 tcb;
        bool table_usable;  // else the B0 call is passed on
    };
    const Shape base = {"base", 0xB0, kB0TestEvent, {kEventHandleBase + 2, 1, 2, 3}, kCallerRa, false, false,
                        kTcbA, true};
    std::vector<Shape> shapes(12, base);
    shapes[1].vector = 0xA0, shapes[1].name = "vector";
    shapes[2].call = kB0WaitEvent, shapes[2].name = "call";
    shapes[3].a[1] = 9, shapes[3].name = "a1";
    shapes[4].a[2] = 9, shapes[4].name = "a2";
    shapes[5].a[3] = 9, shapes[5].name = "a3";
    shapes[6].ra = kCallerRa + 8, shapes[6].name = "ra";
    shapes[7].delivered = true, shapes[7].name = "result";
    shapes[8].in_exception = true, shapes[8].name = "in exception";
    shapes[9].tcb = kTcbB, shapes[9].name = "thread";
    shapes[10].table_usable = false, shapes[10].name = "outcome";
    shapes[11].a[0] = kEventHandleBase + 3, shapes[11].name = "a0";

    // One record as the model expects it. Records are kept in the order they are made, so the
    // sequence number is start plus the index in the list.
    struct Model {
        u64 seq;
        int shape;
        u32 repeats;
        u64 first, latest;
    };
    std::vector<Model> model;
    // Eight distinct calls fill the window, so the run's first calls cannot fold into records the
    // model knows nothing about.
    for (u32 i = 0; i < kHleRepeatWindow; ++i) {  // earlier records out of the window
        ctx->gpr[A0] = 0xF1000 + i;
        bios_hle_dispatch(ctx, 0xC0);
    }
    const u64 start = psx_hle_ring_seq();
    // A fixed seed makes the sequence the same on every run, so a failing call number can be
    // reproduced. The shape is picked from the upper bits, as the low bits of such a generator
    // repeat after a short period.
    u32 lcg = 12345;
    u32 folded_back = 0, kept_past_window = 0;
    for (int i = 0; i < 6000; ++i) {
        lcg = lcg * 1103515245u + 12345u;
        const int k = int((lcg >> 16) % shapes.size());
        const Shape& sh = shapes[k];
        // Written anew for each call, because a served TestEvent turns delivered into enabled and
        // the next call of that shape would otherwise answer 0.
        set_block(2, {1, sh.delivered ? kEvStatusDelivered : kEvStatusEnabled, 2, kEvModeMarkReady, 0});
        // A size of 0 makes the table unusable, so the same call is passed on and its record
        // differs in outcome.
        put_word(0x124, sh.table_usable ? 4 * kEvcbBytes : 0);
        put_word(kProcess, sh.tcb);
        g_irq_check.in_exception = sh.in_exception ? 1 : 0;
        // Passed-on calls charge nothing, so without this step neighbouring calls could carry the
        // same stamp and a wrong one would go unnoticed.
        psx_advance_cycles(3);
        ctx->gpr[T1] = sh.call;
        for (u32 j = 0; j < 4; ++j)
            ctx->gpr[A0 + j] = sh.a[j];
        ctx->gpr[RA] = sh.ra;
        bios_hle_dispatch(ctx, sh.vector);
        g_irq_check.in_exception = 0;
        // Read after the call, to match the ring, which stamps a record once the call's cycles are
        // charged.
        const u64 now = psx_get_cycle_count();

        bool folded = false;
        // Walks from the newest record back over at most eight and stops at the first equal one;
        // an older equal record must not be the one that grows.
        for (size_t back = 0; back < kHleRepeatWindow && back < model.size(); ++back) {
            Model& m = model[model.size() - 1 - back];
            if (m.shape == k) {
                ++m.repeats;
                m.latest = now;
                folded = true;
                folded_back += back > 0 ? 1 : 0;
                break;
            }
        }
        if (!folded) {
            // Only counts: an equal record exists but lies beyond the window, so a new one is
            // right. Without such cases the run could not tell a window of eight from an unlimited
            // search.
            for (size_t back = kHleRepeatWindow; back < model.size(); ++back)
                if (model[model.size() - 1 - back].shape == k) {
                    ++kept_past_window;
                    break;
                }
            model.push_back({start + model.size(), k, 1, now, now});
        }
        ASSERT_EQ(psx_hle_ring_seq(), start + model.size()) << "call " << i << ", shape " << sh.name;
    }
    // These two counts show that the random run really reached both sides of the window rule and
    // did not pass for lack of cases.
    EXPECT_GT(folded_back, 100u) << "the run folds into records behind the newest";
    EXPECT_GT(kept_past_window, 100u) << "the run repeats calls seen more than eight records back";

    // The run makes at most 6000 records, well under the ring's 16384, so every one the model
    // holds must still be there.
    for (const Model& m : model) {
        const PsxHleRecord* r = psx_hle_ring_entry(m.seq);
        ASSERT_NE(r, nullptr);
        const Shape& sh = shapes[m.shape];
        // Only TestEvent at B0 with a usable table is served. Shapes outside that are passed on,
        // and their records carry result 0.
        const bool handled = sh.vector == 0xB0 && sh.call == kB0TestEvent && sh.table_usable;
        EXPECT_EQ(r->seq, m.seq);
        EXPECT_EQ(r->vector, sh.vector) << sh.name;
        EXPECT_EQ(r->call, sh.call) << sh.name;
        EXPECT_EQ((std::array<u32, 4>{r->args[0], r->args[1], r->args[2], r->args[3]}),
                  (std::array<u32, 4>{sh.a[0], sh.a[1], sh.a[2], sh.a[3]}))
            << sh.name;
        EXPECT_EQ(r->ra, sh.ra) << sh.name;
        EXPECT_EQ(r->result, handled && sh.delivered ? 1u : 0u) << sh.name;
        EXPECT_EQ(r->outcome, handled ? kHleOutcomeHandled : kHleOutcomePassedOn) << sh.name;
        EXPECT_EQ(r->in_exception, sh.in_exception ? 1 : 0) << sh.name;
        EXPECT_EQ(r->thread_block, sh.tcb) << sh.name;
        EXPECT_EQ(r->repeats, m.repeats) << "record " << m.seq << ", shape " << sh.name;
        EXPECT_EQ(r->first_cycle, m.first) << sh.name;
        EXPECT_EQ(r->latest_cycle, m.latest) << sh.name;
    }
}

// Ten records more than fit are written, and a0 holds each one's index, so the contents tell which
// were dropped.
TEST_F(HleTest, TheRingKeepsTheNewest16384Records)
{
    const u64 start = psx_hle_ring_seq();
    for (u32 i = 0; i < kHleRingEntries + 10; ++i) {
        ctx->gpr[A0] = i;  // every record distinct
        bios_hle_dispatch(ctx, 0xA0);
    }
    const u64 seq = psx_hle_ring_seq();
    ASSERT_EQ(seq, start + kHleRingEntries + 10);
    const PsxHleRecord* oldest = psx_hle_ring_entry(seq - kHleRingEntries);
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(oldest->seq, seq - kHleRingEntries);
    // Indexes 0 to 9 have been overwritten, so the oldest record left is the one with a0 equal to
    // 10.
    EXPECT_EQ(oldest->args[0], 10u);
    EXPECT_EQ(psx_hle_ring_entry(seq - kHleRingEntries - 1), nullptr) << "overwritten";
    EXPECT_EQ(psx_hle_ring_entry(seq), nullptr) << "not written yet";
    ASSERT_NE(psx_hle_ring_entry(seq - 1), nullptr);
    EXPECT_EQ(psx_hle_ring_entry(seq - 1)->args[0], kHleRingEntries + 9);
}

} // namespace

// These doubles answer through the machine's hooks, as the owners' functions would.
namespace {
// The variable exists only so that its initializer runs, which happens at program start, ahead of
// the tests. From then on the hook leads to the double defined near the top.
[[maybe_unused]] const bool s_hooks_filled = [] {
    g_machine_hooks.fntrace_is_game_started = fntrace_is_game_started;
    return true;
}();
} // namespace
