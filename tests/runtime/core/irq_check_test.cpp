// Interrupt checks and exception delivery: the entry the guest handler sees, the resume
// address and its sentinel, the return by long jump and what the interrupted code gets
// back, the cooldown after a handler, nesting, deferred thread switches, the fast exits
// and their periodic upkeep, and checks at pcs the dispatch table has no row for.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>

#include "guest/irq_handler.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/timers.h"
#include "tests/runtime/machine/device_rig.h"

namespace {

constexpr u32 kHandler = 0x80001000;
constexpr u32 kResume = 0x80020010;  // where the interrupted routine goes on
constexpr u32 kSrRunning = kSrIec | kSrIm2;

// What the handler found on entry.
struct Seen {
    int runs = 0;
    u32 sr = 0;
    u32 cause = 0;
    u32 epc = 0;
    u32 k0 = 0;
    u32 i_stat = 0;
};
Seen s_seen;
u32 s_ack_bits = 0;         // I_STAT bits the handler acknowledges
void (*s_inside)() = nullptr;  // runs inside the handler, before it returns

// Returns from the exception the way the kernel's translated code does: pop the SR stack,
// mark the escape, jump to EPC.
void return_from_exception(CPUState* c)
{
    u32 sr = c->cop0[kCop0Sr];
    c->cop0[kCop0Sr] = (sr & ~0x0Fu) | ((sr >> 2) & 0x0F);
    psx_rfe_mark_escape();
    c->pc = c->cop0[kCop0Epc];
}

// A host routine standing in for a guest handler.
void host_handler(CPUState* c)
{
    ++s_seen.runs;
    s_seen.sr = c->cop0[kCop0Sr];
    s_seen.cause = c->cop0[kCop0Cause];
    s_seen.epc = c->cop0[kCop0Epc];
    s_seen.k0 = c->gpr[kRegK0];
    s_seen.i_stat = i_stat;
    if (s_ack_bits)
        c->write_word(kIStatAddress, ~s_ack_bits);
    c->gpr[kRegV0] = 0xDEAD0001;  // the handler's own work
    c->hi = 0xDEAD0002;
    if (s_inside)
        s_inside();
    return_from_exception(c);
}

class IrqCheckTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        s_seen = Seen{};
        s_ack_bits = 0;
        s_inside = nullptr;
        rig::install_vector_stub(kHandler);
        rig::state.routines[kHandler] = host_handler;
        ctx->cop0[kCop0Sr] = kSrRunning;
    }
};

TEST_F(IrqCheckTest, DeliveryEntersTheHandlerDecodedFromTheStubWithTheR3000ExceptionState)
{
    i_mask = 1;
    psx_irq_raise(kIrqLineVblank, 0);
    ctx->cop0[kCop0Sr] = 0x10000000 | kSrIm2 | 0x15;  // CU0, IM2, KUo IEo... IEc
    ctx->cop0[kCop0Cause] = 0x24;                      // an old exception code
    ctx->gpr[kRegV0] = 0x11111111;
    ctx->hi = 0x22222222;
    s_ack_bits = 1;

    psx_check_interrupts_at(ctx, kResume);

    ASSERT_EQ(s_seen.runs, 1);
    EXPECT_EQ(rig::state.dispatched.front(), kHandler);
    EXPECT_EQ(s_seen.cause & kCauseExcCodeMask, 0u) << "exception code 0: interrupt";
    EXPECT_TRUE(s_seen.cause & kCauseIp2);
    EXPECT_EQ(s_seen.sr & 0x3F, (0x15u << 2) & 0x3C) << "mode stack pushed";
    EXPECT_EQ(s_seen.sr & ~0x3Fu, (0x10000000u | kSrIm2));
    EXPECT_EQ(s_seen.epc, kResume);
    EXPECT_EQ(s_seen.k0, kHandler) << "the stub's register holds the handler address";
    // After the return: the mode stack popped, the registers as the routine left them.
    EXPECT_EQ(ctx->cop0[kCop0Sr], 0x10000000u | kSrIm2 | 0x15);
    EXPECT_EQ(ctx->gpr[kRegV0], 0x11111111u);
    EXPECT_EQ(ctx->hi, 0x22222222u);
    EXPECT_EQ(psx_get_in_exception(), 0u);
    EXPECT_EQ(i_stat, 0u);
    EXPECT_FALSE(ctx->cop0[kCop0Cause] & kCauseIp2);
}

TEST_F(IrqCheckTest, WithBevTheHandlerIsTheRomVectorAndNoRegisterIsSet)
{
    rig::state.routines[kExceptionVectorBev] = host_handler;
    i_mask = 1;
    psx_irq_raise(kIrqLineVblank, 0);
    ctx->cop0[kCop0Sr] = kSrBev | kSrRunning;
    ctx->gpr[kRegK0] = 0x12345678;
    s_ack_bits = 1;

    psx_check_interrupts_at(ctx, kResume);

    ASSERT_EQ(s_seen.runs, 1);
    EXPECT_EQ(rig::state.dispatched.front(), kExceptionVectorBev);
    EXPECT_EQ(s_seen.k0, 0x12345678u);
}

TEST_F(IrqCheckTest, WithoutAValidResumeAddressTheHandlerReturnsToTheSentinel)
{
    struct Case {
        u32 pc;
        const char* why;
    };
    const Case cases[] = {
        {kResume + 2, "misaligned"},
        {0x80400000, "beyond the 2 MiB RAM window"},
        {0, "none at all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        rig::fresh_machine();
        rig::install_vector_stub(kHandler);
        rig::state.routines[kHandler] = host_handler;
        s_seen = Seen{};
        s_ack_bits = 1;
        ctx->cop0[kCop0Sr] = kSrRunning;
        psx_write_word(kExceptionSentinel, 0xFFFFFFFF);
        ctx->gpr[kRegV0] = 0x33333333;
        i_mask = 1;
        psx_irq_raise(kIrqLineVblank, 0);

        psx_check_interrupts_at(ctx, c.pc);

        ASSERT_EQ(s_seen.runs, 1);
        EXPECT_EQ(s_seen.epc, kExceptionSentinel);
        EXPECT_EQ(psx_read_word(kExceptionSentinel), 0u);
        EXPECT_EQ(rig::state.dispatched.back(), kExceptionSentinel) << "the return was caught at the sentinel";
        EXPECT_EQ(ctx->gpr[kRegV0], 0x33333333u) << "registers restored";
        EXPECT_EQ(psx_get_in_exception(), 0u);
    }
}

TEST_F(IrqCheckTest, CooldownAfterAHandlerDependsOnWhatItAcknowledged)
{
    struct Case {
        const char* what;
        u32 pending;
        u32 ack;
        u64 cooldown;  // cycles before the next delivery may start
    };
    const Case cases[] = {
        {"nothing acknowledged", 1u << 0, 0, kCooldownUnacknowledged},
        {"the serial-port line acknowledged", (1u << 7) | (1u << 0), 1u << 7, 0},
        {"another line acknowledged", (1u << 2) | (1u << 0), 1u << 2, kCooldownDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig::fresh_machine();
        rig::install_vector_stub(kHandler);
        rig::state.routines[kHandler] = host_handler;
        s_seen = Seen{};
        ctx->cop0[kCop0Sr] = kSrRunning;
        i_mask = 0x7FF;
        i_stat = c.pending;
        s_ack_bits = c.ack;
        psx_check_interrupts_at(ctx, kResume);
        ASSERT_EQ(s_seen.runs, 1);
        s_ack_bits = 0;
        if (c.cooldown > 0) {
            rig::run_cycles(c.cooldown - 1);
            psx_check_interrupts_at(ctx, kResume);
            EXPECT_EQ(s_seen.runs, 1) << "one cycle before the cooldown ends";
            rig::run_cycles(1);
        }
        psx_check_interrupts_at(ctx, kResume);
        EXPECT_EQ(s_seen.runs, 2) << "once the cooldown has ended";
    }
}

TEST_F(IrqCheckTest, AnInterruptDuringAHandlerThatKeepsIecClearWaitsForTheHandler)
{
    i_mask = (1u << 0) | (1u << 3);
    psx_irq_raise(kIrqLineVblank, 0);
    s_ack_bits = 1;
    s_inside = [] {
        // A DMA completion arrives while the handler runs; its block ends check.
        psx_irq_raise(kIrqLineDma, 0);
        psx_check_interrupts_at(rig::ctx, kHandler + 0x40);
        psx_check_interrupts_at(rig::ctx, kHandler + 0x80);
    };

    psx_check_interrupts_at(ctx, kResume);
    EXPECT_EQ(s_seen.runs, 1) << "not nested";
    EXPECT_EQ(i_stat, 1u << 3) << "still pending";

    s_inside = nullptr;
    s_ack_bits = 1u << 3;
    rig::run_cycles(kCooldownDefault);
    psx_check_interrupts_at(ctx, kResume);
    EXPECT_EQ(s_seen.runs, 2);
    EXPECT_EQ(s_seen.i_stat, 1u << 3) << "the second run was for the DMA line";
    EXPECT_EQ(i_stat, 0u);
}

// A vertical blank that comes due while a handler runs waits for the handler; once the
// handler has returned it fires at the next charge, not at a service point placed while it
// was held.
TEST_F(IrqCheckTest, AVerticalBlankHeldByAHandlerFiresRightAfterItReturns)
{
    i_mask = 1u << kIrqLineCdrom;
    interrupts_set_cycles_since_vblank(vblank_cycles - 1000);
    psx_cycles_resync_after_restore(ctx);
    psx_irq_raise(kIrqLineCdrom, 0);
    s_ack_bits = 1u << kIrqLineCdrom;
    s_inside = [] { rig::run_cycles(3000); };  // the handler runs past the period's end

    psx_check_interrupts_at(ctx, kResume);
    ASSERT_EQ(s_seen.runs, 1);
    EXPECT_EQ(rig::state.gpu.vblank_ticks, 0) << "held while the handler ran";
    const u64 returned = psx_get_cycle_count();
    rig::run_cycles(1);
    ASSERT_EQ(rig::state.gpu.vblank_ticks, 1);
    EXPECT_EQ(rig::state.gpu.vblank_tick_cycles[0], returned) << "at the cycle the handler returned";
    EXPECT_EQ(interrupts_get_cycles_since_vblank(), 2001u) << "the carried cycles stay counted";
}

TEST_F(IrqCheckTest, AKernelContextRestoreKeepsRunningInsideTheSameDelivery)
{
    constexpr u32 kRestored = 0x80001100;
    rig::state.routines[kHandler] = [](CPUState* c) {
        ++s_seen.runs;
        c->write_word(kIStatAddress, 0);
        c->pc = kRestored;  // the kernel's context restore set the pc slot
        psx_restore_state_escape();
        ADD_FAILURE() << "the restore escape returned";
    };
    rig::state.routines[kRestored] = return_from_exception;
    i_mask = 1;
    psx_irq_raise(kIrqLineVblank, 0);

    psx_check_interrupts_at(ctx, kResume);

    ASSERT_EQ(rig::state.dispatched.size(), 2u);
    EXPECT_EQ(rig::state.dispatched[0], kHandler);
    EXPECT_EQ(rig::state.dispatched[1], kRestored);
    ASSERT_FALSE(g_irqctx_ring.empty());
    const IrqCtxRecord& rec = *g_irqctx_ring.newest(0);
    EXPECT_EQ(rec.restore_escapes, 1u);
    EXPECT_EQ(rec.exit_pc, kResume);
    EXPECT_EQ(psx_get_in_exception(), 0u);
    EXPECT_EQ(g_psx_dispatch_depth, 0);
}

struct Inside {
    i32 dispatch_depth, exec_phase, interp_active;
};
Inside s_inside_seen;

TEST_F(IrqCheckTest, WhatTheEscapeSkipsIsPutBackAfterTheHandler)
{
    // The check runs inside translated functions, nested in the dispatch loop and a native
    // call unit, while the interpreter is active.
    g_psx_cyc_bb_defer = 3;
    g_psx_dispatch_depth = 2;
    g_call_unit_depth = 1;
    g_exec_phase = 1;
    g_dirty_interp_active = 1;
    rig::state.routines[kHandler] = [](CPUState* c) {
        s_inside_seen = {g_psx_dispatch_depth, g_exec_phase, g_dirty_interp_active};
        // Frames the long jump will skip without unwinding them.
        g_psx_cyc_bb_defer += 2;
        g_call_unit_depth += 1;
        g_psx_dispatch_depth += 4;
        c->write_word(kIStatAddress, 0);
        return_from_exception(c);
    };
    i_mask = 1;
    psx_irq_raise(kIrqLineVblank, 0);

    psx_check_interrupts_at(ctx, kResume);

    EXPECT_EQ(s_inside_seen.dispatch_depth, 1) << "the handler's loop is an outermost one";
    EXPECT_EQ(s_inside_seen.exec_phase, 3);
    EXPECT_EQ(s_inside_seen.interp_active, 0);
    EXPECT_EQ(g_psx_cyc_bb_defer, 3);
    EXPECT_EQ(g_psx_dispatch_depth, 2);
    EXPECT_EQ(g_call_unit_depth, 1);
    EXPECT_EQ(g_exec_phase, 1);
    EXPECT_EQ(g_dirty_interp_active, 1);
}

TEST_F(IrqCheckTest, TheDispatchEntryCheckSkipsASecondCheckAtTheSameCycleAndPc)
{
    // A pending, enabled line held back by a cooldown: every check does its work and
    // delivers nothing.
    i_mask = 1;
    i_stat = 1;
    s_ack_bits = 0;
    psx_check_interrupts_at(ctx, kResume);
    ASSERT_EQ(s_seen.runs, 1);

    struct Case {
        const char* what;
        u32 pc;
        u64 advance;
        bool checks;
    };
    const Case cases[] = {
        {"first check at this pc", 0x80030000, 0, true},
        {"same pc, same cycle", 0x80030000, 0, false},
        {"same pc in KSEG1, same cycle", 0xA0030000, 0, false},
        {"another pc", 0x80030004, 0, true},
        {"same pc, one cycle later", 0x80030004, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig::run_cycles(c.advance);
        u64 before = psx_interrupt_total_checks();
        psx_check_interrupts_dispatch_entry(ctx, c.pc);
        EXPECT_EQ(psx_interrupt_total_checks() - before, c.checks ? 1u : 0u);
    }
    EXPECT_EQ(s_seen.runs, 1);
}

TEST_F(IrqCheckTest, FastExitsCountAndRunTheUpkeepEvery16384thCheck)
{
    for (u32 i = 1; i < kIrqPollInterval; ++i)
        psx_check_interrupts_at(ctx, kResume + 4 * (i & 0xFF));
    EXPECT_EQ(rig::state.savestate_polls, 0);
    psx_check_interrupts_at(ctx, 0x80040000);
    EXPECT_EQ(rig::state.savestate_polls, 1);
    EXPECT_EQ(rig::state.last_poll_pc, 0x80040000u) << "the polls get the check's resume pc";

    i_mask = 1;
    i_stat = 1;
    ctx->cop0[kCop0Sr] = kSrIm2;  // pending, but interrupts disabled
    for (int i = 0; i < 10; ++i)
        psx_check_interrupts_at(ctx, kResume);
    EXPECT_EQ(s_seen.runs, 0);

    u64 entry, fast_sr, fast_none, total, eval, delivered;
    psx_interrupt_check_path_diag(&entry, &fast_sr, &fast_none, &total, &eval, &delivered);
    EXPECT_EQ(entry, kIrqPollInterval + 10);
    EXPECT_EQ(fast_none, kIrqPollInterval);
    EXPECT_EQ(fast_sr, 10u);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(delivered, 0u);
    EXPECT_EQ(psx_interrupt_fast_maintenance(), kIrqPollInterval + 10);
}

// The interrupted code, written as translated code is: a sum loop whose every block end
// flushes its cycles and checks interrupts at its successor.
//   loop: addu v0, v0, a0 / xori t0, v0, 0x5A5A / addiu a0, a0, -1 / bne a0, zero, loop
constexpr u32 kLoop = 0x80020000;
constexpr u32 kLoopExit = 0x80020010;

void sum_loop(CPUState* c)
{
    for (;;) {
        c->gpr[kRegV0] += c->gpr[kRegA0];
        c->gpr[kRegT0] = c->gpr[kRegV0] ^ 0x5A5A;
        c->gpr[kRegA0] -= 1;
        psx_cyc_charge(4);
        u32 next = c->gpr[kRegA0] != 0 ? kLoop : kLoopExit;
        psx_cyc_batch_flush();
        psx_check_interrupts_at(c, next);
        if (next == kLoopExit)
            return;
    }
}

TEST_F(IrqCheckTest, ANestedExceptionAtABlockEndRunsTheGuestHandlerToItsRfeAndTheRoutineGoesOn)
{
    rig::state.routines.clear();  // the handler is guest code now
    rig::put_words(guest_words::irq_handler_address, guest_words::irq_handler,
                   sizeof guest_words::irq_handler / 4);
    rig::install_vector_stub(guest_words::irq_handler_handler);
    constexpr u32 kRuns = 0x80001800;

    // Root counter 2 interrupts the loop once, 300 cycles in; the handler lets the DMA
    // controller's line in on top of it.
    i_mask = (1u << (kIrqLineTimer0 + 2)) | (1u << kIrqLineDma);
    timers_write(kTimersBase + 0x28, 300);
    timers_write(kTimersBase + 0x24, kTimerResetOnTarget | kTimerIrqOnTarget);
    ctx->cop0[kCop0Sr] = kSrRunning;

    // The registers the handler clobbers hold values of the interrupted code.
    const u32 kept[] = {kRegK0, kRegK0 + 1, kRegT0 + 1, kRegT0 + 2, kRegT0 + 3, 17};
    for (u32 r : kept)
        ctx->gpr[r] = 0xC0DE0000 + r;
    ctx->gpr[kRegA0] = 100;
    ctx->gpr[kRegV0] = 0;

    sum_loop(ctx);

    EXPECT_EQ(psx_read_word(kRuns), 2u) << "the handler ran twice: outer and nested";
    EXPECT_EQ(g_irq_deliver_count, 2u);
    EXPECT_EQ(ctx->gpr[kRegV0], 5050u) << "the loop's sum";
    EXPECT_EQ(ctx->gpr[kRegA0], 0u);
    EXPECT_EQ(ctx->gpr[kRegT0], 5050u ^ 0x5A5A);
    for (u32 r : kept)
        EXPECT_EQ(ctx->gpr[r], 0xC0DE0000 + r) << "register " << r;
    // Interrupts enabled and the mask as before; the old-mode bits keep what the two RFEs
    // left there, as on the R3000.
    EXPECT_EQ(ctx->cop0[kCop0Sr] & ~0x3Cu, kSrRunning);
    EXPECT_EQ(i_stat, 0u) << "both lines acknowledged";
    EXPECT_EQ(psx_get_in_exception(), 0u);
    EXPECT_EQ(g_psx_dispatch_depth, 0);

    // The outer delivery interrupted the loop at one of its block ends; the nested one
    // came at the handler's own block end.
    const IrqCtxRecord& outer = g_irqctx_ring.data()[0];
    const IrqCtxRecord& nested = g_irqctx_ring.data()[1];
    EXPECT_EQ(outer.epc, kLoop);
    EXPECT_EQ(outer.exit_pc, kLoop);
    EXPECT_TRUE(outer.restored);
    EXPECT_EQ(nested.epc, guest_words::irq_handler_back);
    EXPECT_TRUE(nested.restored);
    EXPECT_EQ(outer.i_stat, 1u << (kIrqLineTimer0 + 2));
    EXPECT_EQ(nested.i_stat, 1u << kIrqLineDma);
}

// The kernel's current-thread pointer (through guest 0x108) and two thread records.
constexpr u32 kProcess = 0x2000;
constexpr u32 kThreadA = 0x3000;
constexpr u32 kThreadB = 0x30C0;

// Thread A runs under the deterministic scheduler; a vertical blank is pending whose
// handler makes thread B current (v0 = 0xBBBB) and returns.
void pend_a_switch_to_thread_b()
{
    psx_write_word(kKernelProcessPtr, kProcess);
    psx_write_word(kProcess, kThreadA);
    psx_write_word(kThreadB, kTcbStatusInUse);
    rig::state.sched.enabled = 1;
    rig::state.routines[kHandler] = [](CPUState* c) {
        c->write_word(kIStatAddress, 0);
        c->write_word(kProcess, kThreadB);  // the kernel chose thread B
        c->gpr[kRegV0] = 0xBBBB;
        return_from_exception(c);
    };
    i_mask = 1;
    psx_irq_raise(kIrqLineVblank, 0);
}

TEST_F(IrqCheckTest, AThreadSwitchMadeInsideANestedHandlerWaitsForTheNextMaintenanceCheck)
{
    pend_a_switch_to_thread_b();
    ctx->gpr[kRegV0] = 0xAAAA;
    g_psx_dispatch_depth = 1;  // the check runs nested inside a translated call

    psx_check_interrupts_at(ctx, kResume);

    EXPECT_EQ(psx_read_word(kProcess), kThreadA) << "thread A is current again";
    EXPECT_EQ(ctx->gpr[kRegV0], 0xAAAAu);
    EXPECT_EQ(ctx->cop0[kCop0Sr], kSrRunning) << "SR as before the exception";
    EXPECT_EQ(ctx->pc, kResume) << "pc slot = EPC";
    EXPECT_TRUE(rig::state.sched.saves.empty());

    // A check at a dispatchable pc performs it: A is saved to resume there, B runs.
    constexpr u32 kLater = 0x80020040;
    rig::state.sched.armed = true;
    if (setjmp(rig::state.sched.recovery) == 0) {
        psx_check_interrupts_at(ctx, kLater);
        FAIL() << "the deferred switch did not leave the check";
    }
    rig::state.sched.armed = false;
    EXPECT_EQ(rig::state.sched.switched_to, kThreadB);
    ASSERT_EQ(rig::state.sched.saves.size(), 1u);
    EXPECT_EQ(rig::state.sched.saves[0].first, kThreadA);
    EXPECT_EQ(rig::state.sched.saves[0].second, kLater);
    EXPECT_EQ(psx_read_word(kProcess), kThreadB);
    EXPECT_EQ(g_irq_check.defer_switch_pending, 0u);
}

// A check at a pc the dispatch table has no row for (a translated routine's label or
// not-taken start) delivers there, but leaves nothing to resume at that pc: the thread
// switch its handler makes waits, even at top level, until a check at a pc with a row, and
// the snapshot polls of its upkeep wait for such a check too.
TEST_F(IrqCheckTest, ACheckWithoutARowDeliversButResumesNothingThere)
{
    constexpr u32 kInside = 0x80020024;  // no row
    constexpr u32 kRow = 0x80020040;
    pend_a_switch_to_thread_b();
    ctx->gpr[kRegV0] = 0xAAAA;
    ASSERT_EQ(g_psx_dispatch_depth, 0) << "at top level a switch would otherwise happen at once";
    rig::state.sched.armed = true;
    if (setjmp(rig::state.sched.recovery) != 0) {
        rig::state.sched.armed = false;
        FAIL() << "the check left for the scheduler at a pc without a row";
        return;
    }
    psx_check_interrupts_inside(ctx, kInside);
    EXPECT_EQ(i_stat, 0u) << "the handler ran and acknowledged the line";
    EXPECT_EQ(g_exception_real_epc, kInside) << "delivered at the check's pc";
    EXPECT_EQ(psx_read_word(kProcess), kThreadA) << "thread A goes on";
    EXPECT_EQ(ctx->gpr[kRegV0], 0xAAAAu);
    EXPECT_EQ(g_irq_check.defer_switch_pending, 1u);
    // A later check without a row leaves it waiting too.
    psx_check_interrupts_inside(ctx, kInside + 8);
    EXPECT_EQ(g_irq_check.defer_switch_pending, 1u);
    EXPECT_TRUE(rig::state.sched.saves.empty()) << "no thread was saved to resume at a pc without a row";

    if (setjmp(rig::state.sched.recovery) == 0) {
        psx_check_interrupts_at(ctx, kRow);
        FAIL() << "the waiting switch did not leave the check";
    }
    rig::state.sched.armed = false;
    ASSERT_EQ(rig::state.sched.saves.size(), 1u);
    EXPECT_EQ(rig::state.sched.saves[0].first, kThreadA);
    EXPECT_EQ(rig::state.sched.saves[0].second, kRow) << "thread A resumes where a row is";
    EXPECT_EQ(rig::state.sched.switched_to, kThreadB);
}

TEST_F(IrqCheckTest, TheUpkeepOfAFastExitWithoutARowTakesNoSnapshotThere)
{
    constexpr u32 kInside = 0x80020024;
    for (u32 i = 1; i < kIrqPollInterval; ++i)
        psx_check_interrupts_at(ctx, kResume);
    psx_check_interrupts_inside(ctx, kInside);  // the 16384th: its upkeep is due
    EXPECT_EQ(rig::state.savestate_polls, 0) << "no snapshot poll at a pc without a row";
    for (u32 i = 0; i < kIrqPollInterval; ++i)
        psx_check_interrupts_at(ctx, 0x80040000);
    EXPECT_EQ(rig::state.savestate_polls, 1);
    EXPECT_EQ(rig::state.last_poll_pc, 0x80040000u);
}

// ---- Switches read once per run ----

// What the interrupted code gets back after the handler, in each reconciliation mode of
// PSX_SAME_THREAD_RESTORE, for three handlers that tell the modes apart: one that returns
// to EPC on the same thread, one that returns elsewhere, and one whose kernel chose another
// thread (the deterministic scheduler off, so no switch follows).
constexpr u32 kElsewhere = 0x80020080;

enum class HandlerKind { BackToEpc, Elsewhere, OtherThread };

struct Restored {
    bool registers;  // v0 and hi as before the exception
    u32 pc;
};

Restored deliver_with(HandlerKind kind)
{
    CPUState* ctx = rig::fresh_machine();
    rig::install_vector_stub(kHandler);
    psx_write_word(kKernelProcessPtr, kProcess);
    psx_write_word(kProcess, kThreadA);
    static HandlerKind s_kind;
    s_kind = kind;
    rig::state.routines[kHandler] = [](CPUState* c) {
        c->write_word(kIStatAddress, 0);
        c->gpr[kRegV0] = 0xDEAD0001;
        c->hi = 0xDEAD0002;
        if (s_kind == HandlerKind::Elsewhere)
            c->cop0[kCop0Epc] = kElsewhere;
        if (s_kind == HandlerKind::OtherThread)
            c->write_word(kProcess, kThreadB);
        return_from_exception(c);
    };
    ctx->cop0[kCop0Sr] = kSrRunning;
    ctx->gpr[kRegV0] = 0x11111111;
    ctx->hi = 0x22222222;
    i_mask = 1;
    psx_irq_raise(kIrqLineVblank, 0);
    psx_check_interrupts_at(ctx, kResume);
    const bool v0 = ctx->gpr[kRegV0] == 0x11111111, hi = ctx->hi == 0x22222222;
    fresh_check(v0 == hi, "v0 and hi restored together");
    const IrqCtxRecord* rec = g_irqctx_ring.newest(0);
    fresh_check(rec && rec->restored == (v0 ? 1 : 0), "the record says what was restored");
    return {v0, ctx->pc};
}

void expect_mode(const char* value, bool selfcheck, const bool (&restores)[3])
{
    if (value)
        setenv("PSX_SAME_THREAD_RESTORE", value, 1);
    else
        unsetenv("PSX_SAME_THREAD_RESTORE");
    doubles::selfcheck_enabled = selfcheck ? 1 : 0;
    const HandlerKind kinds[] = {HandlerKind::BackToEpc, HandlerKind::Elsewhere, HandlerKind::OtherThread};
    const char* names[] = {"back to EPC", "elsewhere", "other thread"};
    for (int k = 0; k < 3; ++k) {
        Restored r = deliver_with(kinds[k]);
        fresh_check(r.registers == restores[k], std::string("mode ") + (value ? value : "unset") + ", handler " +
                                                    names[k] + ": restored " + (r.registers ? "yes" : "no"));
        fresh_check(r.pc == (kinds[k] == HandlerKind::Elsewhere ? kElsewhere : kResume), "the pc slot is where the handler returned");
    }
}

TEST_F(IrqCheckTest, SameThreadRestoreModesDecideWhatTheInterruptedCodeGetsBack)
{
    //                                  back to EPC, elsewhere, other thread
    EXPECT_IN_FRESH_PROCESS(expect_mode("0", false, {false, false, false}));
    EXPECT_IN_FRESH_PROCESS(expect_mode("1", false, {true, false, true}));
    EXPECT_IN_FRESH_PROCESS(expect_mode("2", false, {true, false, false}));
    EXPECT_IN_FRESH_PROCESS(expect_mode("3", false, {true, true, false}));
    // Unset (and any value outside -1..3) is mode 1, or mode 3 while the self-check runs.
    EXPECT_IN_FRESH_PROCESS(expect_mode(nullptr, false, {true, false, true}));
    EXPECT_IN_FRESH_PROCESS(expect_mode("7", false, {true, false, true}));
    EXPECT_IN_FRESH_PROCESS(expect_mode("-1", true, {true, true, false}));
}

// The top-level fix of a handler entered without a resume address (the sentinel) that
// returns elsewhere on the same thread: every mode gives the registers back and leaves the
// pc slot to the scheduler, which resumes at the last check when its top-level resume runs.
TEST_F(IrqCheckTest, SentinelDeliveryReturningElsewhereIsFixedInEveryMode)
{
    for (const char* mode : {"0", "1", "2", "3"}) {
        EXPECT_IN_FRESH_PROCESS({
            setenv("PSX_SAME_THREAD_RESTORE", mode, 1);
            for (int top_level = 0; top_level < 2; ++top_level) {
                rig::fresh_machine();
                rig::install_vector_stub(kHandler);
                psx_write_word(kKernelProcessPtr, kProcess);
                psx_write_word(kProcess, kThreadA);
                rig::state.sched.top_level_resume = top_level;
                rig::state.routines[kHandler] = [](CPUState* c) {
                    c->write_word(kIStatAddress, 0);
                    c->gpr[kRegV0] = 0xDEAD0001;
                    c->cop0[kCop0Epc] = kElsewhere;
                    return_from_exception(c);
                };
                rig::ctx->cop0[kCop0Sr] = kSrRunning;
                rig::ctx->gpr[kRegV0] = 0x11111111;
                i_mask = 1;
                psx_irq_raise(kIrqLineVblank, 0);
                psx_check_interrupts_at(rig::ctx, kResume + 2);  // misaligned: the sentinel
                fresh_check(g_exception_real_epc == kExceptionSentinel, "entered with the sentinel");
                fresh_check(rig::ctx->gpr[kRegV0] == 0x11111111, std::string("mode ") + mode + ": registers back");
                const u32 want = top_level ? g_irq_check.last_check_pc : 0;
                fresh_check(rig::ctx->pc == want, std::string("mode ") + mode + ": pc slot " +
                                                      std::to_string(rig::ctx->pc) + " != " + std::to_string(want));
            }
        });
    }
}

u32 s_latch_seen = 0;

void expect_resume_latch(const char* value, bool cleared)
{
    if (value)
        setenv("PSX_EXC_CLEAR_RESUME_LATCH", value, 1);
    rig::state.routines[kHandler] = [](CPUState* c) {
        s_latch_seen = g_dirty_safe_resume_pc;
        c->write_word(kIStatAddress, 0);
        return_from_exception(c);
    };
    i_mask = 1;
    psx_irq_raise(kIrqLineVblank, 0);
    g_dirty_safe_resume_pc = kResume;
    psx_check_interrupts(rig::ctx);
    fresh_check(g_exception_real_epc == kResume, "the latch is the resume address");
    fresh_check(s_latch_seen == (cleared ? 0u : kResume), std::string("PSX_EXC_CLEAR_RESUME_LATCH=") +
                                                             (value ? value : "unset") + ": the handler saw " +
                                                             std::to_string(s_latch_seen));
    fresh_check(g_dirty_safe_resume_pc == kResume, "the latch is back after the handler");
}

TEST_F(IrqCheckTest, TheResumeLatchIsClearedWhileTheHandlerRunsUnlessSwitchedOff)
{
    EXPECT_IN_FRESH_PROCESS(expect_resume_latch(nullptr, true));
    EXPECT_IN_FRESH_PROCESS(expect_resume_latch("5", true));
    EXPECT_IN_FRESH_PROCESS(expect_resume_latch("0", false));
}

// With PSX_DEFER_SWITCH off, a thread switch made by a handler nested inside host frames
// happens at once instead of waiting for a maintenance check.
void expect_switch(const char* value, bool deferred)
{
    if (value)
        setenv("PSX_DEFER_SWITCH", value, 1);
    pend_a_switch_to_thread_b();
    g_psx_dispatch_depth = 1;
    rig::state.sched.armed = true;
    bool left = false;
    if (setjmp(rig::state.sched.recovery) == 0)
        psx_check_interrupts_at(rig::ctx, kResume);
    else
        left = true;
    rig::state.sched.armed = false;
    const std::string what = std::string("PSX_DEFER_SWITCH=") + (value ? value : "unset") + ": ";
    fresh_check(left != deferred, what + "the check left for the scheduler: " + (left ? "yes" : "no"));
    fresh_check((g_irq_check.defer_switch_pending != 0) == deferred, what + "switch pending");
    fresh_check(rig::state.sched.switched_to == (deferred ? 0u : kThreadB), what + "switched to B");
    fresh_check(psx_read_word(kProcess) == (deferred ? kThreadA : kThreadB), what + "current thread");
}

TEST_F(IrqCheckTest, DeferredSwitchesCanBeSwitchedOff)
{
    EXPECT_IN_FRESH_PROCESS(expect_switch(nullptr, true));
    EXPECT_IN_FRESH_PROCESS(expect_switch("1", true));
    EXPECT_IN_FRESH_PROCESS(expect_switch("0", false));
    EXPECT_IN_FRESH_PROCESS(expect_switch("0no", false));
}

} // namespace
