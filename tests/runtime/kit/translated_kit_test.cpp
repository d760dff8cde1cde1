// The kit, through routines written with it (kit_routines.cpp, test_bios.cpp) and run by
// the real dispatch loop and scheduler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/guest_code/precise_slice.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/core/traps.h"
#include "runtime/kit/translated_kit.h"
#include "tests/runtime/core/dispatch_doubles.h"
#include "tests/runtime/kit/kit_routines.h"
#include "tests/runtime/core/test_bios.h"

extern "C" void func_800C3008(CPUState* ctx);
extern "C" void func_800C3100(CPUState* ctx);
extern "C" void func_800C4000(CPUState* ctx);
extern "C" void KitTest_func_00003100(CPUState* ctx);
extern "C" void KitTest_func_00003000(CPUState* ctx);
extern "C" void func_800C6000(CPUState* ctx);
extern "C" void func_800C6100(CPUState* ctx);
extern "C" void func_800C6200(CPUState* ctx);
extern "C" void func_800C6300(CPUState* ctx);
extern "C" void func_800C6400(CPUState* ctx);
extern "C" void func_800C6500(CPUState* ctx);

// The timing probe's instructions as a BIOS ROM body: it runs from KSEG1, uncached.
BIOS_ROUTINE(KitTest, 1FC03008, 8)
{
    ROUTINE_BEGIN
        RUN(6);
        JR(kit::RA, OP(nop));
    ROUTINE_END
}

// Multiply and divide at the description level: a0 op a1, then LO and HI read back at once
// (MFLO, MFHI), or after forty plain instructions.
#define KIT_TEST_MULDIV(hex, OPERATION)                                                                        \
    GAME_ROUTINE(hex, 5)                                                                                       \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OPERATION(r[kit::A0], r[kit::A1]);                                                                 \
            r[kit::V0] = MFLO();                                                                               \
            r[kit::V1] = MFHI();                                                                               \
            RUN(2);                                                                                            \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }
KIT_TEST_MULDIV(800C6000, MULT)
KIT_TEST_MULDIV(800C6100, MULTU)
KIT_TEST_MULDIV(800C6200, DIV)
KIT_TEST_MULDIV(800C6300, DIVU)
#undef KIT_TEST_MULDIV

GAME_ROUTINE(800C6400, 45)
{
    ROUTINE_BEGIN
        DIV(r[kit::A0], r[kit::A1]);
        RUN(40);
        r[kit::V0] = MFLO();
        r[kit::V1] = MFHI();
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The same with a block end among the forty.
GAME_ROUTINE(800C6500, 44, kit::label(0x800C65A0))
{
    ROUTINE_BEGIN
        DIV(r[kit::A0], r[kit::A1]);
        RUN(39);
        GOTO(0x800C65A0);
    LABEL(0x800C65A0)
        r[kit::V0] = MFLO();
        r[kit::V1] = MFHI();
        RUN(2);
        RETURN();
    ROUTINE_END
}

namespace {

using namespace testbios;
using namespace kitgame;
using kit::A0;
using kit::RA;
using kit::S0;
using kit::S1;
using kit::SP;
using kit::V0;
using kit::V1;

constexpr u32 kStackTop = 0x801FFF00;
constexpr u32 kSavedS0 = 0x5A5A0001;
constexpr u32 kSavedS1 = 0x5A5A0002;

u32 fib(u32 n)
{
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
}

// The order in which the guest function logs its arguments: pre-order of the call tree.
void fib_log_order(u32 n, std::vector<u32>& out)
{
    out.push_back(n);
    if (n < 2)
        return;
    fib_log_order(n - 1, out);
    fib_log_order(n - 2, out);
}

// A fresh machine with the kernel stubs and callee-saved registers the guest must keep.
CPUState* fresh()
{
    CPUState* c = boot();
    install_kernel();
    c->gpr[S0] = kSavedS0;
    c->gpr[S1] = kSavedS1;
    return c;
}

class KitFib : public MachineTest {
protected:
    void SetUp() override { ctx = fresh(); }
};

TEST_F(KitFib, RecursesThroughItsStackFrameAndTheKernelStubs)
{
    for (u32 n : {0u, 1u, 2u, 5u, 8u}) {
        ctx = fresh();
        run(kFib, kStackTop, n);
        std::vector<u32> order;
        fib_log_order(n, order);
        EXPECT_EQ(ctx->gpr[V0], fib(n)) << "fib(" << n << ")";
        EXPECT_EQ(log_words(), order) << "the A0 log of fib(" << n << ")";
        EXPECT_EQ(ctx->gpr[SP], kStackTop) << "sp after fib(" << n << ")";
        EXPECT_EQ(ctx->gpr[S0], kSavedS0) << "s0 is callee-saved";
        EXPECT_EQ(ctx->gpr[S1], kSavedS1) << "s1 is callee-saved";
        EXPECT_EQ(g_psx_cyc_bb_defer, 0);
        EXPECT_EQ(g_psx_dispatch_depth, 0);
    }
}

TEST_F(KitFib, EveryCallComesBackThroughItsReturnAddress)
{
    run(kFib, kStackTop, 4);
    const std::vector<u32>& d = ddoubles::dispatched;
    std::map<u32, int> seen;
    for (u32 pc : d)
        ++seen[pc];
    // fib(4) makes 9 calls, 5 of them leaves: every call logs, every leaf copies, every inner
    // call makes two recursive calls.
    EXPECT_EQ(seen[kFib], 9);
    EXPECT_EQ(seen[kFibAfterLog], 9);
    EXPECT_EQ(seen[kFibAfterCopy], 5);
    EXPECT_EQ(seen[kFibAfterFirst], 4);
    EXPECT_EQ(seen[kFibAfterSecond], 4);
    EXPECT_EQ(seen[0xA0], 9);
    EXPECT_EQ(seen[0xC0], 5);
    // Each stub is decoded in place: the loop goes on at its dispatcher, the dispatcher's
    // jump leaves for the service, and the service returns to the caller's resume point.
    for (size_t i = 0; i + 3 < d.size(); ++i) {
        if (d[i] == 0xA0) {
            EXPECT_EQ(d[i + 1], kA0Dispatch);
            EXPECT_EQ(d[i + 2], kLogService);
            EXPECT_EQ(d[i + 3], kFibAfterLog);
        }
        if (d[i] == 0xC0) {
            EXPECT_EQ(d[i + 1], kC0Dispatch);
            EXPECT_EQ(d[i + 2], kCopyService);
            EXPECT_EQ(d[i + 3], kFibAfterCopy);
        }
    }
    EXPECT_EQ(ctx->gpr[V0], 3u);
}

TEST_F(KitFib, TakesAnInterruptAtAResumePointAndGoesOnUnchanged)
{
    install_vector(kIrqHandler);
    i_mask = 1u << kIrqLineVblank;
    ctx->cop0[kCop0Sr] = kSrIec | kSrIm2;
    g_raise_on_log = 4;  // the log of n = 4 (made once) returns with the line pending
    run(kFib, kStackTop, 5);

    EXPECT_EQ(word(kIrqCount), 1u);
    EXPECT_EQ(word(kIrqLastEpc), kFibAfterLog) << "delivered at the return address of the log call";
    EXPECT_EQ(ctx->gpr[V0], fib(5));
    std::vector<u32> order;
    fib_log_order(5, order);
    EXPECT_EQ(log_words(), order);
    EXPECT_EQ(ctx->gpr[SP], kStackTop);
    EXPECT_EQ(i_stat, 0u) << "the handler acknowledged the line";
    EXPECT_EQ(ctx->cop0[kCop0Sr], kSrIec | kSrIm2) << "the handler's RFE popped the mode stack";
    EXPECT_EQ(psx_get_in_exception(), 0u);
}

// The rule the kit is built around: a routine left at any point must go on from guest state
// alone. An interrupt at the k-th dispatch captures registers and RAM; a fresh run resumed
// from that capture at the interrupted pc must end exactly like the uninterrupted run.
struct Capture {
    bool taken = false;
    u32 epc = 0;
    u32 gpr[32] = {};
    u32 hi = 0, lo = 0;
    std::vector<u8> ram;
};
Capture s_capture;
size_t s_raise_at = 0;

void raise_at_dispatch(CPUState*, size_t index, u32)
{
    if (index == s_raise_at)
        psx_irq_raise(kIrqLineVblank, 0);
}

void capture_interrupted(CPUState* c)
{
    if (s_capture.taken)
        return;
    s_capture.taken = true;
    s_capture.epc = c->cop0[kCop0Epc];
    std::memcpy(s_capture.gpr, c->gpr, sizeof s_capture.gpr);
    s_capture.hi = c->hi;
    s_capture.lo = c->lo;
    s_capture.ram.assign(g_psx_memory.ram, g_psx_memory.ram + kRamSize);
}

struct Outcome {
    u32 v0, sp;
    std::vector<u32> log;
    std::vector<u8> stack;  // the frames below the top
};

Outcome outcome()
{
    const u8* ram = g_psx_memory.ram;
    u32 lo = (kStackTop - 0x200) & kRamMask;
    return Outcome{ctx->gpr[V0], ctx->gpr[SP], log_words(), std::vector<u8>(ram + lo, ram + lo + 0x200)};
}

TEST_F(KitFib, ResumesFromGuestStateAloneAtEveryPointItCanBeLeft)
{
    constexpr u32 n = 4;
    run(kFib, kStackTop, n);
    Outcome baseline = outcome();
    size_t dispatches = ddoubles::dispatched.size();
    ASSERT_GT(dispatches, 40u);

    int resumed = 0;
    for (size_t k = 1; k < dispatches; ++k) {
        ctx = fresh();
        install_vector(kIrqHandler);
        i_mask = 1u << kIrqLineVblank;
        ctx->cop0[kCop0Sr] = kSrIec | kSrIm2;
        s_capture = Capture{};
        s_raise_at = k;
        ddoubles::on_dispatch = raise_at_dispatch;
        g_on_interrupt = capture_interrupted;
        run(kFib, kStackTop, n);
        EXPECT_EQ(outcome().log, baseline.log) << "interrupted at dispatch " << k;
        if (!s_capture.taken || !psx_is_dispatchable(s_capture.epc))
            continue;  // the last check of the run has nowhere to come back to

        ctx = fresh();
        std::memcpy(g_psx_memory.ram, s_capture.ram.data(), kRamSize);
        std::memcpy(ctx->gpr, s_capture.gpr, sizeof s_capture.gpr);
        ctx->hi = s_capture.hi;
        ctx->lo = s_capture.lo;
        ctx->pc = s_capture.epc;
        psx_scheduler_run(ctx);
        Outcome resumed_run = outcome();
        EXPECT_EQ(resumed_run.v0, baseline.v0) << "resumed at 0x" << std::hex << s_capture.epc;
        EXPECT_EQ(resumed_run.sp, baseline.sp) << "resumed at 0x" << std::hex << s_capture.epc;
        EXPECT_EQ(resumed_run.log, baseline.log) << "resumed at 0x" << std::hex << s_capture.epc;
        for (size_t i = 0; i < baseline.stack.size(); i += 4) {
            u32 a, b;
            std::memcpy(&a, &resumed_run.stack[i], 4);
            std::memcpy(&b, &baseline.stack[i], 4);
            if (a != b) {
                ADD_FAILURE() << "resumed at 0x" << std::hex << s_capture.epc << ": stack word 0x"
                              << (kStackTop - 0x200 + i) << " is 0x" << a << ", uninterrupted 0x" << b;
                break;
            }
        }
        ++resumed;
    }
    EXPECT_GT(resumed, 40);
}

// ---- Time ----

TEST_F(MachineTest, ChargesEachInstructionAndFetchesEachCacheLineOnce)
{
    // Six instructions from word 2 of a cold line (5 cycles to fill), a second line (7), the
    // return and its delay slot in a third line (7): 19 cycles of fetches and 8 of issue.
    run(kTimingProbe, kStackTop, 0);
    EXPECT_EQ(ctx->gpr[V0], 6u);
    EXPECT_EQ(psx_get_cycle_count(), 27u);
    // Once warm, only the instructions cost.
    u64 before = psx_get_cycle_count();
    run(kTimingProbe, kStackTop, 0);
    EXPECT_EQ(psx_get_cycle_count() - before, 8u);

    // The same from the BIOS ROM: every fetch of a block start or line costs 4 and fills
    // nothing, so a second run costs the same.
    for (int pass = 0; pass < 2; ++pass) {
        before = psx_get_cycle_count();
        run(0xBFC03008, kStackTop, 0);
        EXPECT_EQ(psx_get_cycle_count() - before, 3u * 4 + 8) << "pass " << pass;
    }
}

TEST_F(MachineTest, KernelStoresRecordTheirPcInTheRomImagesForm)
{
    ctx->gpr[RA] = 0x800C9400;
    ctx->gpr[A0] = 0x1234;
    KitTest_func_00003000(ctx);  // the log service: its last store is at 0x301C
    EXPECT_EQ(g_debug_last_store_pc, 0xBFC1DFD4u + 0x301C);
    EXPECT_EQ(log_words(), (std::vector<u32>{0x1234}));
}

TEST_F(MachineTest, OffersEveryBlockOfGameCodeToThePreciseSlicer)
{
    const auto real_slicer = g_precise_slice.slice_block;
    g_precise_slice.slice_block = ddoubles::slice_block;
    g_psx_precise_slice = 1;
    psx_plain_access_watch_recompute();
    run(kSliceProbe, kStackTop, 0);
    using Offer = std::pair<u32, u32>;
    EXPECT_EQ(ddoubles::slice_offers,
              (std::vector<Offer>{{kSliceProbe, 4}, {kSliceProbeSecond, 2}, {kSliceProbeThird, 2}}));

    // A block the slicer ran elsewhere ends the function with the pc slot as it left it.
    ddoubles::slice_offers.clear();
    ddoubles::slice_take_offer = 1;
    ddoubles::slice_resume_pc = 0x800C9000;
    ctx->pc = 0;
    func_800C3100(ctx);
    EXPECT_EQ(ctx->pc, 0x800C9000u);
    EXPECT_EQ(ddoubles::slice_offers.size(), 2u);
    EXPECT_EQ(g_psx_cyc_bb_defer, 0);

    // BIOS code is never sliced.
    ddoubles::slice_offers.clear();
    ctx->gpr[RA] = 0x800C9100;
    KitTest_func_00003100(ctx);
    EXPECT_TRUE(ddoubles::slice_offers.empty());
    g_psx_precise_slice = 0;
    psx_plain_access_watch_recompute();
    g_precise_slice.slice_block = real_slicer;
}

// ---- Entry ----

TEST_F(MachineTest, StartsAtTheEntryForAPcSlotThatNamesNoResumePoint)
{
    ctx->gpr[RA] = 0x800C9200;
    ctx->pc = 0x800C1234;
    g_psx_last_fn_entry = 0;
    func_800C3008(ctx);
    EXPECT_EQ(ctx->gpr[V0], 6u) << "ran from the entry";
    EXPECT_EQ(ctx->pc, 0x800C9200u) << "left through its return";
    EXPECT_EQ(g_psx_last_fn_entry, kTimingProbe);
    EXPECT_EQ(g_psx_cyc_bb_defer, 0);

    // Resumed inside, a game function leaves the entry record alone.
    g_psx_last_fn_entry = 0;
    ctx->pc = kSliceProbeThird;
    func_800C3100(ctx);
    EXPECT_EQ(g_psx_last_fn_entry, 0u);
    EXPECT_EQ(ctx->pc, 0x800C9200u);
}

TEST_F(MachineTest, FallsThroughIntoTheNextFunctionOnlyWhileItsBytesAreUnchanged)
{
    ctx->gpr[RA] = 0x800C9300;
    func_800C4000(ctx);
    EXPECT_EQ(ctx->gpr[V0], 5u);
    EXPECT_EQ(ctx->gpr[V1], 7u) << "the next function ran as a direct call";
    EXPECT_EQ(ctx->pc, 0x800C9300u) << "and left its own successor";
    EXPECT_EQ(g_psx_cyc_bb_defer, 0);

    // One word of the next function changes: the caller leaves with the next address.
    psx_write_word(kFallTarget + 4, 0x03E00009);
    ctx->gpr[V1] = 0;
    func_800C4000(ctx);
    EXPECT_EQ(ctx->gpr[V1], 1u) << "the changed function did not run";
    EXPECT_EQ(ctx->pc, kFallTarget);
    EXPECT_EQ(g_psx_cyc_bb_defer, 0);
}

// ---- Multiply and divide ----

// What MULT, MULTU, DIV and DIVU leave in LO and HI, and how long MFLO right after them
// waits: the multiplies by the size of their first operand, the divides 37 cycles whatever
// they divide. The hardware's results for a zero divisor and for 0x80000000 / -1 come out
// with no host trap.
TEST_F(MachineTest, MultiplyAndDivideGiveTheHardwareResultsAfterTheirLatency)
{
    using Fn = void (*)(CPUState*);
    const struct Case {
        const char* name;
        Fn fn;
        u32 a, b, lo, hi, latency;
    } cases[] = {
        {"mult small", func_800C6000, 3, 0xFFFFFFFE, 0xFFFFFFFA, 0xFFFFFFFF, 7},
        {"mult -0x7FF is small", func_800C6000, 0xFFFFF801, 2, 0xFFFFF002, 0xFFFFFFFF, 7},
        {"mult below 0x100000", func_800C6000, 0x800, 0x10, 0x8000, 0, 10},
        {"mult large", func_800C6000, 0x80000000, 0x80000000, 0, 0x40000000, 14},
        {"multu small", func_800C6100, 0x7FF, 0xFFFFFFFF, 0xFFFFF801, 0x7FE, 7},
        {"multu of a 'negative' word is large", func_800C6100, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0xFFFFFFFE, 14},
        {"div truncates", func_800C6200, 0xFFFFFFF9, 2, 0xFFFFFFFD, 0xFFFFFFFF, 37},
        {"div x / 0, x >= 0", func_800C6200, 7, 0, 0xFFFFFFFF, 7, 37},
        {"div x / 0, x < 0", func_800C6200, 0xFFFFFFF9, 0, 1, 0xFFFFFFF9, 37},
        {"div 0x80000000 / -1", func_800C6200, 0x80000000, 0xFFFFFFFF, 0x80000000, 0, 37},
        {"divu", func_800C6300, 0xFFFFFFF9, 2, 0x7FFFFFFC, 1, 37},
        {"divu x / 0", func_800C6300, 0x80000000, 0, 0xFFFFFFFF, 0x80000000, 37},
    };
    const auto cycles = [&](const Case& c) {
        ctx->gpr[A0] = c.a;
        ctx->gpr[kit::A1] = c.b;
        ctx->gpr[RA] = 0x800C9200;
        ctx->pc = 0;
        psx_cyc_batch_flush();
        const u64 before = psx_get_cycle_count();
        c.fn(ctx);
        return psx_get_cycle_count() - before;
    };
    // Warm, the body costs its five instructions and the wait of MFLO.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cycles(c);  // warm
        const u64 spent = cycles(c);
        EXPECT_EQ(ctx->gpr[V0], c.lo);
        EXPECT_EQ(ctx->gpr[V1], c.hi);
        EXPECT_EQ(ctx->lo, c.lo);
        EXPECT_EQ(ctx->hi, c.hi);
        EXPECT_EQ(ctx->pc, 0x800C9200u);
        EXPECT_EQ(spent, 5 + c.latency) << "MFLO waits out the latency";
        EXPECT_EQ(g_psx_cyc_bb_defer, 0);
    }

    // The wait is measured on the clock without the open batch: forty instructions of the
    // same block hide nothing of DIV's 37 cycles, forty across a block end hide all of it.
    const Case same_block{"div, forty, mflo", func_800C6400, 100, 7, 14, 2, 37};
    const Case across_blocks{"div, forty and a block end, mflo", func_800C6500, 100, 7, 14, 2, 0};
    for (const auto& [c, instructions] : {std::pair{same_block, 45u}, std::pair{across_blocks, 44u}}) {
        SCOPED_TRACE(c.name);
        cycles(c);
        const u64 spent = cycles(c);
        EXPECT_EQ(ctx->gpr[V0], c.lo);
        EXPECT_EQ(ctx->gpr[V1], c.hi);
        EXPECT_EQ(spent, instructions + c.latency);
    }
}

// ---- Arithmetic ----

TEST(KitArithmetic, DivisionGivesTheHardwareResults)
{
    struct Case {
        bool is_signed;
        u32 n, d, lo, hi;
    } cases[] = {
        {true, 7, 0, 0xFFFFFFFF, 7},                    // x / 0, x >= 0
        {true, 0, 0, 0xFFFFFFFF, 0},
        {true, 0xFFFFFFF9, 0, 1, 0xFFFFFFF9},            // x / 0, x < 0
        {true, 0x80000000, 0xFFFFFFFF, 0x80000000, 0},  // the one signed overflow
        {true, 0xFFFFFFF9, 2, 0xFFFFFFFD, 0xFFFFFFFF},   // -7 / 2 truncates: -3 rest -1
        {false, 7, 0, 0xFFFFFFFF, 7},
        {false, 0xFFFFFFF9, 2, 0x7FFFFFFC, 1},
    };
    for (const Case& c : cases) {
        kit::DivResult q = c.is_signed ? kit::div_s(c.n, c.d) : kit::div_u(c.n, c.d);
        EXPECT_EQ(q.lo, c.lo) << (c.is_signed ? "div " : "divu ") << c.n << " / " << c.d;
        EXPECT_EQ(q.hi, c.hi) << (c.is_signed ? "div " : "divu ") << c.n << " / " << c.d;
    }
    EXPECT_EQ(kit::sra32(0x80000000, 35), 0xF0000000u) << "shift counts use 5 bits";
    EXPECT_EQ(kit::sext16(0x8000), 0xFFFF8000u);
    EXPECT_EQ(kit::sext8(0x7F), 0x7Fu);
}

} // namespace
