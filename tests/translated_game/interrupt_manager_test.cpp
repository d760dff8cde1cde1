// The interrupt and callback manager on the booted kernel: its install takes over the
// kernel's exception exit (A0:13h, B0:19h) and sets both layers up; real interrupts come back
// through the kernel's exception entry, its handler chains and that exit into the dispatcher,
// which acknowledges every pending and enabled line alone, lowest first, calls its handler
// and walks again for what came meanwhile, counts and reports stray lines, and leaves
// through B0:17h back into the interrupted routine; the registration switches the kernel's
// own acknowledgement of the vertical blank (B0:5Bh, C0:0Ah) and of root counters 0-2; stop
// and restart; the mask routines and the word clears. After the GTE start-up has laid its
// patch over the exception entry's head, the same road runs the patched entry from RAM.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/kernel_calls.h"
#include "translated_bios/sio_driver_addresses.h"
#include "translated_bios/tty_line_log.h"
#include "translated_game/gte_addresses.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/timing_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;

constexpr u32 kV0 = 2, kS0 = 16, kS7 = 23, kSp = 29, kRa = 31, kSr = 12;
constexpr u32 kIStat = 0x1F801070, kIMask = 0x1F801074, kDpcr = 0x1F8010F0, kDicr = 0x1F8010F4;
constexpr u32 kRcnt1Mode = 0x1F801114;
constexpr u32 kSrIec = 1;
constexpr u32 kStrayLine = 8;  // nothing else raises it (nor the harness, which raises 10)
constexpr u32 kHandlerBase = 0x80170000;  // doubles standing in as handlers, 16 bytes apart

u32 handler_at(u32 line)
{
    return kHandlerBase + 16 * line;
}

u32 state_word(const GameMachine& g, u32 offset)
{
    return g.word(kManagerState + offset);
}

u16 state_half(const GameMachine& g, u32 offset)
{
    return g.half(kManagerState + offset);
}

// The manager installed as the first library's call makes it.
void install(GameMachine& g)
{
    ASSERT_EQ(g.call(kInstallCallbackManager), End::Returned);
    ASSERT_EQ(g.r[kV0], kManagerState);
}

// The interrupt pending now, taken at an interrupt check of a short routine's run (called
// again until it is: the machine takes none for a while after an exception that left a line
// pending).
void take_interrupts(GameMachine& g)
{
    const u64 deliveries = g_irq_deliver_count;
    for (int i = 0; i < 4000 && g_irq_deliver_count == deliveries; ++i)
        ASSERT_EQ(g.call(kReadIMask), End::Returned);
    ASSERT_EQ(g_irq_deliver_count, deliveries + 1) << "one exception";
}

// What a handler saw when the dispatcher called it.
struct HandlerRun {
    u32 line;
    u32 i_stat;        // I_STAT as it stood
    u16 in_interrupt;  // the manager's flag
    u32 sp;
    bool operator==(const HandlerRun&) const = default;
};

// Doubles registered as the handlers of `lines`, each recording its run; `also` runs inside
// the handler of a line (a handler that raises another interrupt).
struct Handlers {
    GameMachine& g;
    std::vector<HandlerRun> runs;
    std::function<void(u32 line)> also;

    Handlers(GameMachine& machine, std::initializer_list<u32> lines) : g(machine)
    {
        for (u32 line : lines) {
            biostest::Double d;
            d.action = [this, line](CPUState* ctx) {
                runs.push_back({line, i_stat, g.half(kManagerState + kInInterrupt), ctx->gpr[kSp]});
                if (also)
                    also(line);
            };
            g.m.stand_in(handler_at(line), d);
            EXPECT_EQ(g.call(kSetIrqHandler, {line, handler_at(line)}), End::Returned);
        }
    }
    std::vector<u32> lines() const
    {
        std::vector<u32> out;
        for (const HandlerRun& r : runs)
            out.push_back(r.line);
        return out;
    }
};

// The writes of the last call to the interrupt controller's two registers.
std::vector<DeviceWrite> interrupt_controller_writes(const GameMachine& g)
{
    std::vector<DeviceWrite> out;
    for (const DeviceWrite& w : g.device_writes())
        if (w.address == kIStat || w.address == kIMask)
            out.push_back(w);
    return out;
}

TEST(InterruptManager, TheFirstInstallTakesOverTheExitAndSetsUpBothLayers)
{
    GameMachine g;
    // Whatever the state block (but `installed`), the layers' tables and the counter held is
    // cleared.
    g.m.fill(kManagerState, 4 * kManagerStateWords, 0xA5);
    g.put_half(kManagerState + kInstalled, 0);
    g.m.fill(kVblankCallbacks, 4 * kVblankSlots + 4, 0x5A);
    g.m.fill(kDmaCallbacks, 32, 0x5A);
    for (u32 s = kS0; s <= kS7; ++s)
        g.r[s] = 0x5000 + s;
    g.forget_calls();
    ASSERT_EQ(g.call(kInstallCallbackManager, {0x11, 0x22, 0x33, 0x44}), End::Returned);
    EXPECT_EQ(g.r[kV0], kManagerState);
    EXPECT_EQ(g.r[kSp], kStack);
    for (u32 s = kS0; s <= kS7; ++s)
        EXPECT_EQ(g.r[s], 0x5000 + s) << "s" << s - kS0;

    // The state block: installed, both layers' handlers and enables, the exit context.
    EXPECT_EQ(state_half(g, kInstalled), 1u);
    EXPECT_EQ(state_half(g, kInInterrupt), 0u);
    for (u32 n = 0; n < kIrqCount; ++n)
        EXPECT_EQ(state_word(g, kHandlers + 4 * n), n == 0 ? kVblankHandler : n == 3 ? kDmaHandler : 0u) << n;
    EXPECT_EQ(state_half(g, kEnabledMask), 0x0009u);
    EXPECT_EQ(state_half(g, kSavedIMask), 0u);
    EXPECT_EQ(state_word(g, kSavedDpcr), 0u);
    // A0:13h's record: ra, sp (the handler stack), fp, s0-s7, gp; s0 held the state block.
    EXPECT_EQ(g.word(kExitContextRecord), kManagerAfterSaveContext);
    EXPECT_EQ(g.word(kExitContextSp), kHandlerStackTop);
    EXPECT_EQ(g.word(kExitContextRecord + 12), kManagerState);
    for (u32 s = kS0 + 1; s <= kS7; ++s)
        EXPECT_EQ(g.word(kExitContextRecord + 12 + 4 * (s - kS0)), 0x5000 + s) << "s" << s - kS0;
    // The words from the record to the block's end are zero, the table after it intact.
    for (u32 a = kExitContextRecord + 48; a < kHandlerStackTop - 0x200; a += 4)
        ASSERT_EQ(g.word(a), 0u) << std::hex << a;
    for (u32 a = kHandlerStackTop; a < kCallbackManager; a += 4)
        ASSERT_EQ(g.word(a), 0u) << std::hex << a;
    const std::vector<u32> table{kManagerIdText, kDmaSetter,   kManagerSetIrqHandler, kManagerInstall,
                                 kManagerStop,   kVblankSetter, kManagerRestart,      kManagerState};
    for (u32 i = 0; i < table.size(); ++i)
        EXPECT_EQ(g.word(kCallbackManager + 4 * i), table[i]) << "entry " << i;
    // The layers start afresh.
    EXPECT_EQ(g.word(kVblankCount), 0u);
    for (u32 i = 0; i < kVblankSlots; ++i) {
        EXPECT_EQ(g.word(kVblankCallbacks + 4 * i), 0u) << i;
        EXPECT_EQ(g.word(kDmaCallbacks + 4 * i), 0u) << i;
    }

    // Every interrupt masked and acknowledged, every channel off, counter 1 on the
    // horizontal blank, DICR cleared; each registration holds I_MASK at 0 while it works.
    const std::vector<DeviceWrite> writes{
        {kIMask, 0, 2},     {kIStat, 0, 2}, {kDpcr, kDpcrAllOff, 4}, {kRcnt1Mode, kRcnt1HblankMode, 4},
        {kIMask, 0, 2},     {kIMask, 1, 2}, {kDicr, 0, 4},           {kIMask, 0, 2},
        {kIMask, 0x0009, 2}};
    EXPECT_EQ(g.device_writes(), writes);

    // The kernel's side, on the translated kernel: the context saved and installed as the
    // exception exit, the vertical blank left to the library by the pad driver and root
    // counter 3's service, the kernel's CD driver removed, the critical section left.
    const std::vector<u32> stubs{kSaveContextStub,   kCustomExitStub, kPadChangeClearStub, kRcntAcknowledgeStub,
                                 kCdRemoveStub,      kLeaveCriticalSection};
    EXPECT_EQ(g.m.sequence_of(stubs), stubs);
    EXPECT_EQ(g.m.calls_to(kSaveContextStub)[0].a[0], kExitContextRecord);
    EXPECT_EQ(g.m.calls_to(kSaveContextStub)[0].ra, kManagerAfterSaveContext);
    EXPECT_EQ(g.m.calls_to(kCustomExitStub)[0].a[0], kExitContextRecord);
    EXPECT_EQ(g.word(virezazi::kernel::kExitRecordPointer), kExitContextRecord);
    EXPECT_EQ(g.word(virezazi::sio::kPadAckFlag), 0u);
    EXPECT_EQ(g.word(virezazi::kRcntAckFlags + 12), 0u);
    EXPECT_EQ(g.ctx->cop0[kSr] & kSrIec, kSrIec) << "interrupts on";
    EXPECT_EQ(i_mask, 0x0009u);

    // A second call: 0, and nothing else changes (k0 and k1 are the kernel's, which an
    // exception taken meanwhile uses).
    const std::string block = g.bytes(kManagerState, 4 * kManagerStateWords + 32);
    for (u32 i = 1; i < 32; ++i)
        g.r[i] = 0x7000 + i;
    u32 before[32];
    std::copy(g.r, g.r + 32, before);
    for (u32 i = 0; i < 4; ++i)
        before[4 + i] = 0x11 * (i + 1);
    before[kSp] = kStack;
    before[kRa] = kSentinel;
    g.forget_calls();
    ASSERT_EQ(g.call(kInstallCallbackManager, {0x11, 0x22, 0x33, 0x44}), End::Returned);
    u32 after[32];
    std::copy(g.r, g.r + 32, after);
    EXPECT_EQ(biostest::changed_registers(before, after) & ~(3u << 26), 1u << kV0);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(g.bytes(kManagerState, 4 * kManagerStateWords + 32), block);
    EXPECT_TRUE(g.device_writes().empty());
    EXPECT_TRUE(g.m.calls_to(kSaveContextStub).empty());
    EXPECT_TRUE(g.m.calls_to(kLeaveCriticalSection).empty());
}

// The already-installed path runs the forwarder's two blocks and the install's first and
// last: 26 instructions, of which 6 are loads (the table's pointer, its entry, `installed`,
// ra and s0, ra again).
TEST(InterruptManager, ASecondInstallCostsItsBlocks)
{
    GameMachine g;
    install(g);
    g.time_loads(false);
    ASSERT_EQ(g.call(kInstallCallbackManager), End::Returned);
    ASSERT_EQ(g.call(kInstallCallbackManager), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kInstallCallbackManager, 0x800CE10C},
                                           {0x800CE10C, kSetIrqHandler},
                                           {kManagerInstall, 0x800CE2A8},
                                           {0x800CE34C, kManagerDispatch}}) -
                              6);
}

// Registration, table by table: the old handler back; I_MASK 0 while the tables change; the
// kernel's acknowledgement switched for 0 (its pad driver and root counter 3) and 4-6 (root
// counters 0-2) only; the same handler again changes nothing, not even I_MASK.
TEST(InterruptManager, RegistrationSwitchesTheKernelsAcknowledgementFor0And4To6)
{
    GameMachine g;
    install(g);
    for (u32 line : {1u, 2u, 4u, 5u, 6u, 10u})
        g.m.stand_in(handler_at(line), biostest::returning());
    struct KernelCall {
        u32 stub, a0, a1;
        bool operator==(const KernelCall&) const = default;
    };
    struct Case {
        u32 line, handler, old;
        std::vector<KernelCall> calls;
        u16 mask;  // I_MASK and `enabled_mask` after
    };
    const Case cases[] = {
        {0, 0, kVblankHandler, {{kPadChangeClearStub, 1, 0}, {kRcntAcknowledgeStub, 3, 1}}, 0x0008},
        {0, kVblankHandler, 0, {{kPadChangeClearStub, 0, 0}, {kRcntAcknowledgeStub, 3, 0}}, 0x0009},
        {5, handler_at(5), 0, {{kRcntAcknowledgeStub, 1, 0}}, 0x0029},
        {4, handler_at(4), 0, {{kRcntAcknowledgeStub, 0, 0}}, 0x0039},
        {6, handler_at(6), 0, {{kRcntAcknowledgeStub, 2, 0}}, 0x0079},
        {6, 0, handler_at(6), {{kRcntAcknowledgeStub, 2, 1}}, 0x0039},
        {2, handler_at(2), 0, {}, 0x003D},
        {10, handler_at(10), 0, {}, 0x043D},
        {10, handler_at(1), handler_at(10), {}, 0x043D},
        {10, 0, handler_at(1), {}, 0x003D},
        {8, handler_at(10), 0, {}, 0x013D},
        {8, 0, handler_at(10), {}, 0x003D},
        {3, 0, kDmaHandler, {}, 0x0035},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "interrupt " << c.line << " handler " << std::hex << c.handler);
        g.forget_calls();
        ASSERT_EQ(g.call(kSetIrqHandler, {c.line, c.handler}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.old);
        EXPECT_EQ(state_word(g, kHandlers + 4 * c.line), c.handler);
        EXPECT_EQ(state_half(g, kEnabledMask), c.mask);
        EXPECT_EQ(interrupt_controller_writes(g), (std::vector<DeviceWrite>{{kIMask, 0, 2}, {kIMask, c.mask, 2}}));
        std::vector<KernelCall> calls;
        for (const biostest::Dispatch& d : g.m.dispatches())
            if (d.pc == (kPadChangeClearStub & 0x1FFFFFFF) || d.pc == (kRcntAcknowledgeStub & 0x1FFFFFFF))
                calls.push_back({d.pc | 0x80000000, d.a[0], d.pc == (kPadChangeClearStub & 0x1FFFFFFF) ? 0 : d.a[1]});
        EXPECT_EQ(calls, c.calls);
        // What the translated kernel keeps of it.
        for (const KernelCall& k : c.calls) {
            if (k.stub == kPadChangeClearStub)
                EXPECT_EQ(g.word(virezazi::sio::kPadAckFlag), k.a0);
            else
                EXPECT_EQ(g.word(virezazi::kRcntAckFlags + 4 * k.a0), k.a1);
        }

        // Again with the handler it holds now: returned, nothing written, no kernel call.
        g.forget_calls();
        ASSERT_EQ(g.call(kSetIrqHandler, {c.line, c.handler}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.handler);
        EXPECT_TRUE(g.device_writes().empty());
        EXPECT_TRUE(g.m.calls_to(kVectorB0).empty());
        EXPECT_TRUE(g.m.calls_to(kVectorC0).empty());
    }
}

// Before the install the registration finds `installed` 0: the table word back, nothing
// changed.
TEST(InterruptManager, RegistrationBeforeTheInstallChangesNothing)
{
    GameMachine g;
    g.forget_calls();
    ASSERT_EQ(g.call(kSetIrqHandler, {3, handler_at(3)}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(state_word(g, kHandlers + 12), 0u);
    EXPECT_EQ(state_half(g, kEnabledMask), 0u);
    EXPECT_TRUE(g.device_writes().empty());
    EXPECT_TRUE(g.m.calls_to(kVectorB0).empty());
}

// Interrupts 3 and 0 pending together, taken through the kernel's exception entry and exit:
// 0 first, each line acknowledged alone just before its handler runs, on the handler stack,
// with `in_interrupt` set; the interrupted routine returns what it reads, in one exception.
// A handler that raises other lines (1 below it, 5 above) has them served by the next walk of
// the same exception, lowest first.
TEST(InterruptManager, PendingLinesAreServedLowestFirstEachAcknowledgedAlone)
{
    struct Case {
        const char* what;
        std::vector<u32> raised_by_3;
        std::vector<u32> order;
        std::vector<u32> pending;  // the lines of those still pending at each run
    } cases[] = {
        {"0 and 3", {}, {0, 3}, {0x08, 0}},
        {"3 raises 1 and 5", {5, 1}, {0, 3, 1, 5}, {0x08, 0, 0x20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        install(g);
        Handlers h(g, {0, 1, 3, 5});
        h.also = [&](u32 line) {
            if (line == 3)
                for (u32 raised : c.raised_by_3)
                    psx_irq_raise(raised, 0);
        };
        i_stat = 0;
        psx_irq_raise(3, 0);
        psx_irq_raise(0, 0);
        g.forget_calls();
        take_interrupts(g);
        EXPECT_EQ(g.r[kV0], 0x002Bu) << "the interrupted routine's result";
        EXPECT_EQ(h.lines(), c.order);
        ASSERT_EQ(h.runs.size(), c.pending.size());
        for (size_t i = 0; i < h.runs.size(); ++i) {
            const HandlerRun& run = h.runs[i];
            EXPECT_EQ(run.i_stat & 0x2B, c.pending[i]) << "at " << run.line;
            EXPECT_EQ(run.in_interrupt, 1u);
            EXPECT_GT(run.sp, kExitContextRecord + 48);
            EXPECT_LT(run.sp, kHandlerStackTop);
        }
        std::vector<DeviceWrite> acks;
        for (u32 line : c.order)
            acks.push_back({kIStat, ~(1u << line) & 0xFFFF, 2});
        EXPECT_EQ(interrupt_controller_writes(g), acks);
        EXPECT_EQ(state_half(g, kInInterrupt), 0u);
        EXPECT_EQ(g.word(kStrayIrqCount), 0u);
        EXPECT_EQ(g.ctx->cop0[kSr] & kSrIec, kSrIec);
    }
}

// A line enabled in I_MASK without a handler stays pending: the runs that end so are counted,
// and the run that finds 2049 already counted prints I_STAT and I_MASK with its format,
// resets the count and acknowledges everything; a clean run resets the count.
TEST(InterruptManager, StrayLinesAreCountedAndThe2050thRunReportsThem)
{
    struct Case {
        u32 count_before;
        bool stray;
        u32 count_after;
        bool report;
    } cases[] = {
        {0, true, 1, false},     {2047, true, 2048, false}, {2048, true, 2049, false},
        {2049, true, 0, true},   {5, false, 0, false},
    };
    GameMachine g;
    install(g);
    Handlers h(g, {0});
    ASSERT_EQ(g.call(kSwapIMask, {0x0009 | 1u << kStrayLine}), End::Returned);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count_before);
        g.put_word(kStrayIrqCount, c.count_before);
        virezazi::tty_line_clear();
        i_stat = 0;
        psx_irq_raise(c.stray ? kStrayLine : 0, 0);
        g.forget_calls();
        take_interrupts(g);
        EXPECT_EQ(g.word(kStrayIrqCount), c.count_after);
        const auto prints = g.m.calls_to(kPrintfStub);
        ASSERT_EQ(prints.size(), c.report ? 1u : 0u);
        if (c.report) {
            EXPECT_EQ(prints[0].a[0], kStrayIrqFormat);
            EXPECT_EQ(prints[0].a[1] & (0x0009 | 1u << kStrayLine), 1u << kStrayLine) << "I_STAT";
            EXPECT_EQ(prints[0].a[2], 0x0009 | 1u << kStrayLine) << "I_MASK";
            EXPECT_NE(virezazi::tty_line_written().find(printed_line(kStrayIrqFormatValue, prints[0].a[1], prints[0].a[2])), std::string::npos) << virezazi::tty_line_written();
            EXPECT_EQ(i_stat & (1u << kStrayLine), 0u) << "everything acknowledged";
        } else if (c.stray) {
            EXPECT_NE(i_stat & (1u << kStrayLine), 0u) << "left pending";
        }
        EXPECT_TRUE(h.runs.empty() == c.stray) << "only a vertical blank has a handler";
        h.runs.clear();
        i_stat = 0;
    }
}

// Reached while `installed` is 0 (the exit still the manager's), the dispatcher prints I_STAT
// with its format and returns from the exception without acknowledging or calling anything.
TEST(InterruptManager, ReachedWhileNotInstalledItPrintsAndAcknowledgesNothing)
{
    GameMachine g;
    install(g);
    Handlers h(g, {kStrayLine});
    g.put_half(kManagerState + kInstalled, 0);
    virezazi::tty_line_clear();
    i_stat = 0;
    psx_irq_raise(kStrayLine, 0);
    g.forget_calls();
    take_interrupts(g);
    const auto prints = g.m.calls_to(kPrintfStub);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].a[0], kUnexpectedIrqFormat);
    EXPECT_NE(prints[0].a[1] & (1u << kStrayLine), 0u);
    EXPECT_NE(virezazi::tty_line_written().find(printed_line(kUnexpectedIrqFormatValue, prints[0].a[1])), std::string::npos) << virezazi::tty_line_written();
    EXPECT_TRUE(h.runs.empty());
    EXPECT_TRUE(interrupt_controller_writes(g).empty());
    EXPECT_NE(i_stat & (1u << kStrayLine), 0u);
    EXPECT_EQ(state_half(g, kInInterrupt), 0u);
    EXPECT_EQ(g.r[kV0], 0x0009 | 1u << kStrayLine) << "the interrupted routine went on";
    i_stat = 0;
    g.put_half(kManagerState + kInstalled, 1);
}

// Stop keeps I_MASK and DPCR, masks and acknowledges everything, clears every channel's
// enable, puts the kernel's default exit back and leaves interrupts off; restart puts them all
// back as they were, with the same handlers. Each does nothing from the other state. An
// install after a stop runs in full.
TEST(InterruptManager, StopAndRestart)
{
    GameMachine g;
    install(g);
    Handlers h(g, {5});
    constexpr u32 kDpcrSet = 0x3B3B3BBB;
    g.guest_store_word(kDpcr, kDpcrSet);
    const u16 mask = static_cast<u16>(i_mask);
    ASSERT_EQ(mask, 0x0029u);

    g.forget_calls();
    ASSERT_EQ(g.call(kStopCallbackManager), End::Returned);
    EXPECT_EQ(g.r[kV0], kManagerState);
    EXPECT_EQ(state_half(g, kInstalled), 0u);
    EXPECT_EQ(state_half(g, kSavedIMask), mask);
    EXPECT_EQ(state_word(g, kSavedDpcr), kDpcrSet);
    EXPECT_EQ(g.device_writes(),
              (std::vector<DeviceWrite>{{kIMask, 0, 2}, {kIStat, 0, 2}, {kDpcr, kDpcrSet & kDpcrEnablesCleared, 4}}));
    EXPECT_EQ(g.word(virezazi::kernel::kExitRecordPointer), virezazi::kernel::kDefaultExitRecord);
    EXPECT_EQ(g.ctx->cop0[kSr] & kSrIec, 0u) << "the critical section stays entered";
    EXPECT_EQ(state_word(g, kHandlers + 20), handler_at(5)) << "the handlers stay";

    // Stopped: a second stop, a registration and a vertical blank change nothing.
    g.forget_calls();
    ASSERT_EQ(g.call(kStopCallbackManager), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_TRUE(g.m.calls_to(kEnterCriticalSection).empty());
    ASSERT_EQ(g.call(kSetIrqHandler, {5, 0}), End::Returned);
    EXPECT_EQ(g.r[kV0], handler_at(5));
    EXPECT_EQ(state_word(g, kHandlers + 20), handler_at(5));
    const u32 count = g.word(kVblankCount);
    ASSERT_EQ(g.call(kVsyncWait, {count + 1, 2}), End::Returned);  // more than a field's time
    EXPECT_EQ(g.word(kVblankCount), count);
    EXPECT_TRUE(g.device_writes().empty());

    g.forget_calls();
    ASSERT_EQ(g.call(kRestartCallbackManager), End::Returned);
    EXPECT_EQ(g.r[kV0], kManagerState);
    EXPECT_EQ(state_half(g, kInstalled), 1u);
    // (The vertical blank left pending meanwhile is served once interrupts are on again.)
    std::vector<DeviceWrite> restored;
    for (const DeviceWrite& w : g.device_writes())
        if (w.address != kIStat)
            restored.push_back(w);
    EXPECT_EQ(restored, (std::vector<DeviceWrite>{{kIMask, mask, 2}, {kDpcr, kDpcrSet, 4}}));
    EXPECT_EQ(g.m.calls_to(kCustomExitStub).at(0).a[0], kExitContextRecord);
    EXPECT_EQ(g.word(virezazi::kernel::kExitRecordPointer), kExitContextRecord);
    EXPECT_EQ(g.ctx->cop0[kSr] & kSrIec, kSrIec);
    ASSERT_EQ(g.call(kRestartCallbackManager), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);

    // The manager serves interrupts again, with the handlers it had.
    i_stat = 0;
    psx_irq_raise(5, 0);
    take_interrupts(g);
    EXPECT_EQ(h.lines(), std::vector<u32>{5});
    ASSERT_EQ(g.call(kVsync, {0}), End::Returned);
    EXPECT_GT(g.word(kVblankCount), count);

    // Stopped again, an install starts everything afresh.
    ASSERT_EQ(g.call(kStopCallbackManager), End::Returned);
    ASSERT_EQ(g.call(kInstallCallbackManager), End::Returned);
    EXPECT_EQ(g.r[kV0], kManagerState);
    EXPECT_EQ(state_word(g, kHandlers + 20), 0u);
    EXPECT_EQ(g.word(kVblankCount), 0u);
    EXPECT_EQ(state_half(g, kEnabledMask), 0x0009u);
}

// The mask routines: I_MASK zero-extended; a swap writes a0's low half and returns what was
// there; `in_interrupt` is 0 outside the dispatcher.
TEST(InterruptManager, MaskRoutines)
{
    GameMachine g;
    install(g);
    ASSERT_EQ(g.call(kReadIMask), End::Returned);
    EXPECT_EQ(g.r[kV0], 0x0009u);
    g.forget_calls();
    ASSERT_EQ(g.call(kSwapIMask, {0xFFFF0000}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0x0009u);
    EXPECT_EQ(g.device_writes(), (std::vector<DeviceWrite>{{kIMask, 0, 2}}));
    ASSERT_EQ(g.call(kSwapIMask, {0x00000009}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(i_mask, 0x0009u);
    ASSERT_EQ(g.call(kReadInInterrupt), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    g.put_half(kManagerState + kInInterrupt, 0xFFFF);
    ASSERT_EQ(g.call(kReadInInterrupt), End::Returned);
    EXPECT_EQ(g.r[kV0], 0xFFFFu) << "zero-extended";
    g.put_half(kManagerState + kInInterrupt, 0);
}

// The three word clears: a1 words of 0 from a0 and nothing past them, none for a1 = 0; each
// word more costs one pass of the loop block (four instructions, no load).
TEST(InterruptManager, WordClears)
{
    constexpr u32 kBuffer = 0x80100000;
    struct Clear {
        u32 routine, loop, done;
    } clears[] = {{kWordClearInstall, 0x800CE7E0, 0x800CE7F0},
                  {kWordClearVblank, 0x800CE908, 0x800CE918},
                  {kWordClearDma, 0x800CEBB0, 0x800CEBC0}};
    GameMachine g;
    g.time_loads(false);
    for (const Clear& c : clears) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine);
        u64 cycles[3] = {};
        const u32 counts[3] = {0, 1, 5};
        for (int i = 0; i < 3; ++i) {
            g.m.fill(kBuffer, 32, 0xEE);
            ASSERT_EQ(g.call(c.routine, {kBuffer, counts[i]}), End::Returned);
            ASSERT_EQ(g.call(c.routine, {kBuffer, counts[i]}), End::Returned);
            cycles[i] = g.cycles();
            EXPECT_EQ(g.bytes(kBuffer, 4 * counts[i]), std::string(4 * counts[i], '\0'));
            EXPECT_EQ(g.bytes(kBuffer + 4 * counts[i], 4), std::string(4, '\xEE'));
            EXPECT_EQ(g.r[kSp], kStack);
        }
        EXPECT_EQ(cycles[0], instructions_of({{c.routine, c.routine + 12}, {c.done, c.done + 12}}));
        EXPECT_EQ(cycles[2] - cycles[1], 4 * instructions_of({{c.loop, c.done}}));
    }
}

// After the GTE start-up has laid its patch over the kernel's exception entry, that entry
// runs from RAM (interpreted, on into the tail the image carries) and the road to the
// dispatcher and back is the same: the frame counter advances once a field, and the
// interrupted routine resumes at the point it was taken at (not past it: no GTE command).
TEST(InterruptManager, AfterTheGtePatchTheEntryRunsFromRamToTheSameEnd)
{
    GameMachine g;
    install(g);
    const u32 tcb = g.word(g.word(virezazi::kernel::kProcessTableWord));
    std::vector<std::pair<u32, u32>> saved;  // the saved pc and the EPC of each exception
    g.m.on_store = [&](u32 address, u32 value, u32) {
        if ((address & 0x1FFFFFFF) == tcb + 8 + 4 * 32)
            saved.push_back({value, g.ctx->cop0[14]});
    };
    for (bool patched : {false, true}) {
        SCOPED_TRACE(patched ? "patched" : "as the kernel laid it");
        if (patched) {
            ASSERT_EQ(g.call(kGteStartUp), End::Returned);
        }
        ASSERT_EQ(g.call(kVsync, {0}), End::Returned);
        const u32 count = g.word(kVblankCount);
        saved.clear();
        g.forget_calls();
        ASSERT_EQ(g.call(kVsync, {0}), End::Returned);
        EXPECT_EQ(g.word(kVblankCount), count + 1);
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].first, saved[0].second) << "the saved pc is the EPC";
        // The translated entry goes on inside its own body after the cause is read; the
        // patched one is taken up again at the block after its branch.
        bool from_ram = false, translated = false;
        for (const biostest::Dispatch& d : g.m.dispatches()) {
            from_ram |= d.pc == 0x27F8;
            translated |= d.pc == 0x27EC;
        }
        EXPECT_EQ(from_ram, patched);
        EXPECT_EQ(translated, !patched);
    }
    g.m.on_store = nullptr;
}

// ---- Resume points ----

// The dispatcher entered directly, as the exception exit enters it (interrupts off, `installed`
// as the case has it), its return from the exception stopping the run: interrupted at any
// block start and resumed there it serves, counts, reports and acknowledges as without the
// interrupt.
TEST(InterruptManager, TheDispatcherResumedAtEachBlockStart)
{
    GameMachine g;
    install(g);
    g.m.stand_in(kReturnFromExceptionStub, biostest::stopping());
    // (Not line 0, which the machine's own vertical blanks raise as time goes on.)
    Handlers h(g, {1, 2, 3, 5});
    ASSERT_EQ(g.call(kSwapIMask, {0x002E | 1u << kStrayLine}), End::Returned);
    struct Case {
        bool installed;
        std::vector<u32> pending;
        std::vector<u32> raised_by_3;
        u32 stray_count;
    } cases[] = {
        {false, {3}, {}, 0},   {true, {2, 3}, {}, 0},  {true, {3}, {5, 1}, 0},        {true, {kStrayLine}, {}, 5},
        {true, {kStrayLine, 1}, {}, 2049}, {true, {}, {}, 7}, {true, {5, kStrayLine}, {1}, 2048},
    };
    const Case* current = nullptr;
    h.also = [&](u32 line) {
        if (line == 3)
            for (u32 raised : current->raised_by_3)
                psx_irq_raise(raised, 0);
    };
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        current = &c;
        g.put_half(kManagerState + kInstalled, c.installed ? 1 : 0);
        g.put_word(kStrayIrqCount, c.stray_count);
        g.ctx->cop0[kSr] &= ~kSrIec;
        i_stat = 0;
        for (u32 line : c.pending)
            psx_irq_raise(line, 0);
        h.runs.clear();
        g.forget_calls();
        const End end = g.call(kManagerDispatch);
        std::string left = std::to_string(static_cast<int>(end)) + le32(g.word(kStrayIrqCount)) +
                           le32(i_stat & 0x7FE) + le32(state_half(g, kInInterrupt)) + le32(g.r[kSp]);
        for (const HandlerRun& run : h.runs)
            left += le32(run.line) + le32(run.i_stat & 0x7FE) + le32(run.in_interrupt);
        for (const biostest::Dispatch& d : g.m.calls_to(kPrintfStub))
            left += le32(d.a[0]) + le32(d.a[1]) + (d.a[0] == kStrayIrqFormat ? le32(d.a[2]) : "");
        g.put_half(kManagerState + kInstalled, 1);
        i_stat = 0;
        return left;
    };
    const std::vector<u32> starts{kManagerDispatch, 0x800CE394, 0x800CE3B4, 0x800CE3BC, 0x800CE3F8, 0x800CE400,
                                  0x800CE408,      0x800CE40C, 0x800CE418, 0x800CE420, 0x800CE440, 0x800CE448,
                                  0x800CE45C,      0x800CE48C, 0x800CE4B4, 0x800CE4D8, 0x800CE4F0, 0x800CE50C,
                                  0x800CE514};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
    g.ctx->cop0[kSr] |= kSrIec;
}

// The dispatcher's walk in guest cycles, entered directly with interrupts off, its handlers and
// the return from the exception stood in (at no cost; the return comes back, so the frame is
// closed), loads untimed: a path costs its instructions less its loads. The frame and the
// installed test (0x800CE360 to 0x800CE394, one load), the flag and the pending read (to
// 0x800CE3F8, loads the enabled mask, both pointers and both registers), the walk's start (to
// 0x800CE400); for each line from 0 up to the highest pending one a pass of the bound's, the
// shift's, the rest's and the bit's tests (to 0x800CE420) with, for a pending line, its
// acknowledgement and handler word (to 0x800CE440, two loads) and the handler's call (to
// 0x800CE448), and the step (to 0x800CE45C); the line after it ends the walk at the rest's test
// (past line 10, at the bound's);
// then the pending read again (to 0x800CE48C, five loads), the stray test (to 0x800CE4B4, four
// loads), the count's clear (0x800CE50C to 0x800CE514), the flag's clear and the return's call
// (to 0x800CE524) and the close (to 0x800CE548, loads ra and s0-s4).
TEST(InterruptManager, TheDispatchersWalkCostsItsBlocks)
{
    GameMachine g;
    install(g);
    Handlers h(g, {1, 2, 3, 5, 9, 10});
    ASSERT_EQ(g.call(kSwapIMask, {0x062E}), End::Returned);
    g.record_calls(kReturnFromExceptionStub);
    g.time_loads(false);
    const std::vector<std::vector<u32>> cases = {{1}, {3}, {2, 3}, {1, 2, 3, 5}, {9}, {1, 9}, {3, 10}};
    for (const std::vector<u32>& pending : cases) {
        u32 bits = 0;
        for (u32 line : pending)
            bits |= 1u << line;
        SCOPED_TRACE(testing::Message() << std::hex << "pending " << bits);
        for (int run = 0; run < 2; ++run) {  // the second once the cache holds the path
            g.ctx->cop0[kSr] &= ~kSrIec;
            i_stat = 0;
            for (u32 line : pending)
                psx_irq_raise(line, 0);
            h.runs.clear();
            g.forget_calls();
            ASSERT_EQ(g.call(kManagerDispatch), End::Returned);
        }
        const u32 highest = pending.back();
        u64 want = instructions_of({{kManagerDispatch, 0x800CE394}}) - 1 +
                   instructions_of({{0x800CE3BC, 0x800CE3F8}}) - 5 + instructions_of({{0x800CE3F8, 0x800CE400}});
        const u64 tests = instructions_of({{0x800CE400, 0x800CE420}});
        want += (highest + 1) * (tests + instructions_of({{0x800CE448, 0x800CE45C}})) +
                pending.size() * (instructions_of({{0x800CE420, 0x800CE448}}) - 2);
        // The line after the highest ends the walk at the rest's test, or past line 10 at the bound.
        want += highest + 1 < kIrqCount ? instructions_of({{0x800CE400, 0x800CE418}})
                                        : instructions_of({{0x800CE400, 0x800CE408}});
        want += instructions_of({{0x800CE45C, 0x800CE48C}}) - 5 + instructions_of({{0x800CE48C, 0x800CE4B4}}) - 4 +
                instructions_of({{0x800CE50C, 0x800CE548}}) - 6;
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(h.lines(), pending);
        EXPECT_EQ(g.calls_of(kReturnFromExceptionStub).size(), 1u);
        EXPECT_EQ(i_stat & 0x7FE, 0u) << "every pending line acknowledged";
        EXPECT_EQ(g.r[kSp], kStack);
    }
    i_stat = 0;
    g.ctx->cop0[kSr] |= kSrIec;
}

// The block after the return from the exception, which runs only if that return comes back,
// entered at its address inside the dispatcher's frame (s0-s4 at +16 to +32, ra at +36): the
// frame closed and a return, nothing else.
TEST(InterruptManager, TheDispatchersLastBlockClosesItsFrame)
{
    GameMachine g;
    for (u32 i = 0; i < 5; ++i)
        g.put_word(kStack + 16 + 4 * i, 0x5A5A0010 + i);
    g.put_word(kStack + 36, kSentinel);
    g.forget_calls();
    ASSERT_EQ(g.call(0x800CE524), End::Returned);
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(g.r[kS0 + i], 0x5A5A0010 + i) << "s" << i;
    EXPECT_EQ(g.r[kSp], kStack + 40);
    EXPECT_TRUE(g.device_writes().empty());
}

// The registration, interrupted at any block start and resumed there: the same old handler,
// tables, mask and kernel settings as without the interrupt, from the same start each time.
TEST(InterruptManager, TheRegistrationResumedAtEachBlockStart)
{
    GameMachine g;
    install(g);
    for (u32 line : {2u, 4u, 5u, 6u})
        g.m.stand_in(handler_at(line), biostest::returning());
    const std::string start = g.bytes(kManagerState, 52);
    struct Case {
        u32 line, handler;
        bool installed;
    } cases[] = {{0, 0, true},           {0, kVblankHandler, true}, {5, handler_at(5), true}, {4, handler_at(4), true},
                 {6, handler_at(6), true}, {2, handler_at(2), true}, {0, 0, false}};
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        g.put_bytes(kManagerState, start);
        g.put_half(kManagerState + kInstalled, c.installed ? 1 : 0);
        g.ctx->cop0[kSr] &= ~kSrIec;
        g.guest_store_word(kIMask, 0x0009);
        if (c.line == 0 && c.handler != 0)
            g.put_word(kManagerState + kHandlers, 0);
        g.put_word(virezazi::sio::kPadAckFlag, 0x55);
        for (u32 n = 0; n < 4; ++n)
            g.put_word(virezazi::kRcntAckFlags + 4 * n, 0x55);
        g.forget_calls();
        const End end = g.call(kSetIrqHandler, {c.line, c.handler});
        std::string left = std::to_string(static_cast<int>(end)) + le32(g.r[kV0]) + g.bytes(kManagerState, 52) +
                           le32(i_mask) + le32(g.word(virezazi::sio::kPadAckFlag));
        for (u32 n = 0; n < 4; ++n)
            left += le32(g.word(virezazi::kRcntAckFlags + 4 * n));
        for (const DeviceWrite& w : interrupt_controller_writes(g))
            left += le32(w.address) + le32(w.value);
        g.put_bytes(kManagerState, start);
        g.guest_store_word(kIMask, 0x0009);
        return left;
    };
    const std::vector<u32> starts{kSetIrqHandler, 0x800CE13C, kManagerSetIrqHandler, 0x800CE58C, 0x800CE59C,
                                  0x800CE5B8,      0x800CE5D8, 0x800CE600,           0x800CE608, 0x800CE614,
                                  0x800CE620,      0x800CE624, 0x800CE62C,           0x800CE638, 0x800CE63C,
                                  0x800CE644,      0x800CE650, 0x800CE654,           0x800CE65C, 0x800CE664,
                                  0x800CE678};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
    g.ctx->cop0[kSr] |= kSrIec;
}

// The install, stop and restart interrupted at any block start their cases reach and resumed
// there: the same state block, table, mask, DPCR, exit context and kernel exit word as
// without the interrupt. (The block that calls the dispatcher runs only in the exception.)
TEST(InterruptManager, InstallStopAndRestartResumedAtEachBlockStart)
{
    GameMachine g;
    install(g);
    constexpr u32 kDpcrSet = 0x3B3B3BBB;
    enum Kind { kInstall, kInstalledAgain, kStop, kStopStopped, kRestart, kRestartInstalled };
    const Kind cases[] = {kInstall, kInstalledAgain, kStop, kStopStopped, kRestart, kRestartInstalled};
    const auto run = [&](size_t i) {
        // The start each case needs: installed (after a fresh install), or stopped.
        g.put_half(kManagerState + kInstalled, 0);
        EXPECT_EQ(g.call(kInstallCallbackManager), End::Returned);
        g.guest_store_word(kDpcr, kDpcrSet);
        if (cases[i] == kStopStopped || cases[i] == kRestart) {
            EXPECT_EQ(g.call(kStopCallbackManager), End::Returned);
        }
        if (cases[i] == kInstall)
            g.put_half(kManagerState + kInstalled, 0);
        const u32 routine = cases[i] == kInstall || cases[i] == kInstalledAgain ? kInstallCallbackManager
                            : cases[i] == kStop || cases[i] == kStopStopped    ? kStopCallbackManager
                                                                              : kRestartCallbackManager;
        const End end = g.call(routine);
        const u32 dpcr = psx_read_word(kDpcr);
        std::string left = std::to_string(static_cast<int>(end)) + le32(g.r[kV0]) + g.bytes(kManagerState, 56 + 48) +
                           g.bytes(kCallbackManager, 32) + le32(i_mask) + le32(dpcr) +
                           le32(g.word(virezazi::kernel::kExitRecordPointer)) + le32(g.ctx->cop0[kSr] & kSrIec) +
                           le32(g.r[kSp]);
        g.ctx->cop0[kSr] |= kSrIec;
        return left;
    };
    const std::vector<u32> starts{kInstallCallbackManager, 0x800CE10C, kManagerInstall, 0x800CE2A8, 0x800CE2E4,
                                  0x800CE2EC, 0x800CE2FC, 0x800CE314, 0x800CE320, 0x800CE330, 0x800CE340,
                                  0x800CE348, 0x800CE34C, kStopCallbackManager, 0x800CE200, kManagerStop,
                                  0x800CE6C0, 0x800CE6C8, 0x800CE72C, 0x800CE734, kRestartCallbackManager,
                                  0x800CE230, kManagerRestart, 0x800CE76C, 0x800CE774, 0x800CE7B0, 0x800CE7B8,
                                  0x800CE7BC};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
