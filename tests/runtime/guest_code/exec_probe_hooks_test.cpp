// The execution probes as the dispatcher and the interpreter feed them: the call/return
// watch's ring with each call's outcome, the per-frame site counters of the two hot
// entries, and the instruction log's marker.
#include <gtest/gtest.h>

#include <cstring>

#include "guest/probe_calls.h"
#include "runtime/machine/code_pages.h"
#include "runtime/core/exec_probes.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/exec_probe_hooks.h"
#include "runtime/guest_code/interp.h"
#include "tests/runtime/core/test_bios.h"

namespace {

using namespace testbios;
using namespace guest_words;

constexpr u32 kStack = 0x801FFF00;
constexpr u32 kTranslated = 0x800C1000;  // the interpreter tests' routine: v0 = 3 * a0 + 1

// The fixture loads the probe routines into guest RAM and marks them as executable. The watch
// window and the frame number are globals, so tests must put them back or later ones would record
// calls they did not ask for.
class ExecProbeHooks : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        dirty_ram_ld_delay_discard();
        // The size is passed in words here but in bytes to the range call below, which also takes
        // the address masked to RAM.
        put_words(probe_calls_address, probe_calls, sizeof probe_calls / 4);
        dirty_ram_mark_executable_range(probe_calls_address & kRamMask, sizeof probe_calls);
        ctx->gpr[kRegSp] = kStack;
        g_callret_lo = g_callret_hi = 0;
    }
    void TearDown() override { g_callret_lo = g_callret_hi = 0; }
    void call(u32 pc)
    {
        // A return address of 0 lets the routine's final jump leave guest code, so that
        // psx_dispatch comes back to the test.
        ctx->gpr[kRegRa] = 0;
        psx_dispatch(ctx, pc);
    }
    void reset_counter(SiteCounter& c) { c = SiteCounter{{}, 0, 0xFFFFFFFF, 0}; }
};

TEST_F(ExecProbeHooks, WatchedJalrCallsAreRecordedWithTheirOutcome)
{
    install_kernel();
    struct Case {
        const char* what;
        u32 target;
        u32 outcome;
        u32 v0;
    };
    // For the translated routine v0 is 3 * 9 + 1 = 28, plus 1 that the caller adds after the call,
    // so 29 also proves that the caller continued. A v0 of 0 means that the value is not checked
    // and the kernel's log is looked at instead.
    const Case cases[] = {
        // Translated code leaves through the pc slot (its jr ra), and the interpreter goes
        // on from there.
        {"translated routine", kTranslated, kCallretTranslated + kCallretLeftPc, 3 * 9 + 1 + 1},
        {"interpreted callee", probe_calls_interpreted_callee, kCallretInterpreted, 41},
        {"kernel stub through the full dispatcher", 0xA0, 13, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The window is one instruction wide, so no other call in the routine can add an entry.
        g_callret_lo = probe_calls_the_jalr;
        g_callret_hi = probe_calls_the_jalr + 4;
        ctx->gpr[kRegA0] = 9;
        ctx->gpr[25] = c.target;
        // Register 9 is t1, where the kernel's call table at 0xA0 expects the function number. The
        // other two targets are not kernel calls.
        ctx->gpr[9] = kLogCall;
        put_word(kLog, 0);
        // Read before the call, the sequence number is also the index of the entry about to be
        // written, modulo the ring size.
        const u64 seq = g_callret_ring.sequence();
        call(probe_calls_call_through_t9);
        if (c.v0 != 0) {
            EXPECT_EQ(ctx->gpr[kRegV0], c.v0) << "the caller went on after the call";
        } else {
            EXPECT_EQ(log_words(), (std::vector<u32>{9})) << "the kernel's log service ran";
        }
        ASSERT_EQ(g_callret_ring.sequence(), seq + 1) << "one watched call";
        const CallretEntry& e = g_callret_ring.data()[seq % kCallretRingEntries];
        EXPECT_EQ(e.pc, probe_calls_the_jalr);
        EXPECT_EQ(e.target, c.target);
        // A JALR links to the instruction after its delay slot, hence 8 bytes on and not 4.
        EXPECT_EQ(e.ra, probe_calls_the_jalr + 8) << "the link as the call left it";
        // The caller has reserved 8 bytes of stack by the time of the call; the equal end_sp below
        // shows that the callee returned with the same stack.
        EXPECT_EQ(e.sp, kStack - 8);
        EXPECT_EQ(e.outcome, c.outcome);
        EXPECT_EQ(e.end_sp, kStack - 8) << "the callee kept the stack";
    }
    // A JALR outside the window is not recorded.
    g_callret_lo = probe_calls_the_jalr + 4;
    // The window now starts one instruction after the JALR, so the same call falls just below it.
    g_callret_hi = probe_calls_the_jalr + 0x100;
    const u64 seq = g_callret_ring.sequence();
    call(probe_calls_call_through_t9);
    EXPECT_EQ(g_callret_ring.sequence(), seq);
}

TEST_F(ExecProbeHooks, TheTwoHotEntriesAreCountedPerFrame)
{
    const u32 leave[] = {0x03E00008, 0x00000000};  // jr ra; nop
    put_words(kXprobeA954, leave, 2);
    put_words(0x80046264, leave, 2);
    dirty_ram_mark_executable_range(kXprobeA954 & kRamMask, 8);
    dirty_ram_mark_executable_range(0x80046264 & kRamMask, 8);
    // The counters are global and may hold counts from code that ran in other tests.
    reset_counter(g_site_dd954);
    reset_counter(g_site_dd264);
    reset_counter(g_site_interp);
    s_frame_count = 3;
    call(kXprobeA954);
    call(kXprobeA954);
    call(0x80046264);
    EXPECT_EQ(g_site_dd954.cur_frame, 3u);
    EXPECT_EQ(g_site_dd954.cur_count, 2u);
    EXPECT_EQ(g_site_dd264.cur_count, 1u);
    EXPECT_EQ(g_site_interp.cur_count, 0u);
    s_frame_count = 4;
    // The first call in frame 4 closes frame 3: its count of 2 moves into the history, and the
    // current count starts again at 1.
    call(kXprobeA954);
    EXPECT_EQ(g_site_dd954.history.sequence(), 1u);
    EXPECT_EQ(g_site_dd954.history.data()[0].count, 2u);
    EXPECT_EQ(g_site_dd954.cur_count, 1u);
    // This counter belongs to the interpreter's attempts to enter translated code, which is why
    // the dispatched calls above left it at 0. It counts the attempt, not the success.
    EXPECT_EQ(interp_enter_compiled(ctx, kXprobeA954), 0) << "no translation there";
    EXPECT_EQ(g_site_interp.cur_count, 1u) << "the re-entry is counted even so";
    s_frame_count = 0;
}

TEST_F(ExecProbeHooks, AMarkerFillsTheInstructionLogUnlessFrozen)
{
    // The log is shared by the whole program, so the checks compare with the number read here
    // instead of a fixed one.
    const u64 seq = g_dirty_ram_insn_log_seq;
    g_insn_log_frozen = 0;
    s_frame_count = 12;
    dirty_ram_log_marker(0x1234, 0xBEEF, 60);
    EXPECT_EQ(g_dirty_ram_insn_log_seq, seq + 1);
    EXPECT_EQ(g_dirty_ram_insn_log.a, 0x1234u);
    EXPECT_EQ(g_dirty_ram_insn_log.value, 0xBEEFu);
    EXPECT_EQ(g_dirty_ram_insn_log.frame, 12u);
    EXPECT_EQ(g_dirty_ram_insn_log.kind, 4u);
    g_insn_log_frozen = 1;
    // The values differ from the first marker's, so finding 0x1234 still in place shows that a
    // frozen log takes neither the sequence step nor the data.
    dirty_ram_log_marker(1, 2, 57);
    EXPECT_EQ(g_dirty_ram_insn_log_seq, seq + 1);
    EXPECT_EQ(g_dirty_ram_insn_log.a, 0x1234u);
    g_insn_log_frozen = 0;
    s_frame_count = 0;
}

} // namespace
