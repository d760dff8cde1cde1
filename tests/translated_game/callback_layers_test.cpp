// The vertical-blank and DMA layers on the installed manager: the frame counter advanced once
// a blank before the callbacks run, the slots called in order and skipped when empty, a
// callback of guest code called from the interrupt path; DMA completions (real transfers of
// channel 6, the ordering-table clear) acknowledged one flag at a time just before their
// channel's callback, the report of a DMA interrupt no channel explains, and the setters'
// DICR writes, which acknowledge nothing. Where a value of DICR cannot be made by the
// controller, the layer's pointer word names a RAM word of the test's instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/memory.h"
#include "tests/translated_game/interrupt_callbacks.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "translated_bios/tty_line_log.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/timing_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;

constexpr u32 kV0 = 2, kSp = 29, kSr = 12;
constexpr u32 kDicr = 0x1F8010F4, kDpcr = 0x1F8010F0, kIMask = 0x1F801074;
constexpr u32 kOtcAddress = 0x1F8010E0, kOtcBlock = 0x1F8010E4, kOtcControl = 0x1F8010E8;
constexpr u32 kOtcStart = 0x11000002;   // start, trigger, addresses downwards
constexpr u32 kOtcEnable = 0x08000000;  // DPCR: channel 6
constexpr u32 kOrderingTable = 0x80140000;
constexpr u32 kFakeDicr = 0x80130000;   // the RAM word the pointer names in some cases
constexpr u32 kCallbackBase = 0x80170800;  // doubles standing in as callbacks

u32 callback_at(u32 i)
{
    return kCallbackBase + 16 * i;
}

void install(GameMachine& g)
{
    ASSERT_EQ(g.call(kInstallCallbackManager), End::Returned);
    ASSERT_EQ(g.r[kV0], kManagerState);
}

// Doubles at callback_at(i) recording, in order, which ran and what they found.
struct Callbacks {
    struct Run {
        u32 which;
        u32 seen;  // what `look` read when it ran
        u32 sp;
    };
    std::vector<Run> runs;
    std::function<u32(u32 which)> look = [](u32) { return 0u; };

    Callbacks(GameMachine& g, std::initializer_list<u32> which)
    {
        for (u32 i : which) {
            biostest::Double d;
            d.action = [this, i](CPUState* ctx) { runs.push_back({i, look(i), ctx->gpr[kSp]}); };
            g.m.stand_in(callback_at(i), d);
        }
    }
    std::vector<u32> order() const
    {
        std::vector<u32> out;
        for (const Run& r : runs)
            out.push_back(r.which);
        return out;
    }
};

// ---- Vertical-blank layer ----

// The setters: the slot's old word back; the same callback again writes nothing.
TEST(VblankLayer, SettersReturnTheOldCallbackAndWriteOnlyAChange)
{
    GameMachine g;
    install(g);
    struct Case {
        u32 routine, slot, callback, old;
    } cases[] = {
        {kSetVblankCallback, 0, callback_at(0), 0},       {kSetVblankCallback, 0, callback_at(1), callback_at(0)},
        {kSetVblankSlot, 0, callback_at(2), callback_at(1)}, {kSetVblankSlot, 7, callback_at(7), 0},
        {kSetVblankSlot, 7, 0, callback_at(7)},           {kSetVblankSlot, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " callback " << std::hex << c.callback);
        std::vector<u32> stores;
        g.m.on_store = [&](u32 address, u32, u32) {
            if ((address & 0x1FFFFFFF) - (kVblankCallbacks & 0x1FFFFFFF) < 4 * kVblankSlots)
                stores.push_back(address | 0x80000000);
        };
        const End end = c.routine == kSetVblankCallback ? g.call(c.routine, {c.callback})
                                                         : g.call(c.routine, {c.slot, c.callback});
        g.m.on_store = nullptr;
        ASSERT_EQ(end, End::Returned);
        EXPECT_EQ(g.r[kV0], c.old);
        EXPECT_EQ(g.word(kVblankCallbacks + 4 * c.slot), c.callback);
        EXPECT_EQ(stores, c.callback == c.old ? std::vector<u32>{} : std::vector<u32>{kVblankCallbacks + 4 * c.slot});
        if (c.routine == kSetVblankSlot)
            continue;
        // The slot-0 forwarder came back at its own resume point with its ra kept.
        EXPECT_EQ(g.r[kSp], kStack);
    }
}

// Each blank adds 1 to the counter before the callbacks, which run slot by slot (0, 3, 7
// here; the empty ones skipped), inside the interrupt on the manager's stack.
TEST(VblankLayer, EachBlankCountsOnceAndCallsTheSlotsInOrder)
{
    GameMachine g;
    install(g);
    Callbacks cbs(g, {0, 3, 7});
    cbs.look = [&](u32) { return g.word(kVblankCount); };
    for (u32 slot : {7u, 0u, 3u})
        ASSERT_EQ(g.call(kSetVblankSlot, {slot, callback_at(slot)}), End::Returned);
    for (u32 field = 1; field <= 3; ++field) {
        SCOPED_TRACE(field);
        cbs.runs.clear();
        const u32 count = g.word(kVblankCount);
        ASSERT_EQ(g.call(kVsyncWait, {count + 1, 4}), End::Returned);
        ASSERT_EQ(g.word(kVblankCount), count + 1);
        ASSERT_EQ(cbs.order(), (std::vector<u32>{0, 3, 7}));
        for (const Callbacks::Run& r : cbs.runs) {
            EXPECT_EQ(r.seen, count + 1) << "slot " << r.which << " sees the new count";
            EXPECT_LT(r.sp, kHandlerStackTop);
        }
    }
}

// The handler on its own, called as the dispatcher calls it: the counter, then the slots.
// Its blocks: the entry, the slot test for each of the 8 slots, the call block and the
// increment for each filled one, the exit (loads: the counter, each slot, three on exit).
TEST(VblankLayer, TheHandlersPathCostsItsBlocks)
{
    GameMachine g;
    install(g);
    ASSERT_EQ(g.call(kSetIrqHandler, {0, 0}), End::Returned);  // no blank meanwhile
    Callbacks cbs(g, {1, 4});
    g.put_word(kVblankCallbacks + 4, callback_at(1));
    g.put_word(kVblankCallbacks + 16, callback_at(4));
    g.put_word(kVblankCount, 0xFFFFFFFF);
    g.time_loads(false);
    ASSERT_EQ(g.call(kVblankHandler), End::Returned);
    ASSERT_EQ(g.call(kVblankHandler), End::Returned);
    EXPECT_EQ(g.word(kVblankCount), 1u) << "it wraps";
    EXPECT_EQ(cbs.order(), (std::vector<u32>{1, 4, 1, 4}));
    const u64 test = instructions_of({{0x800CE88C, 0x800CE89C}}), call = instructions_of({{0x800CE89C, 0x800CE8A4}}),
              next = instructions_of({{0x800CE8A4, 0x800CE8B4}});
    EXPECT_EQ(g.cycles(), instructions_of({{kVblankHandler, 0x800CE88C}, {0x800CE8B4, kVblankSetter}}) - 1 - 3 +
                              8 * (test - 1 + next) + 2 * call);
}

// A callback of guest code in slot 0, run interpreted inside the interrupt once a field: it
// finds the counter already advanced and the manager inside its dispatcher.
TEST(VblankLayer, AGuestCallbackRunsFromTheInterruptOnceAField)
{
    GameMachine g;
    install(g);
    InterruptCallbacks p(g);
    p.put("frame_counter", kVblankCount);
    p.put("in_interrupt", kReadInInterrupt);
    ASSERT_EQ(g.call(kSetVblankCallback, {p.address("vblank_callback")}), End::Returned);
    const u32 first = g.word(kVblankCount);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(g.call(kVsync, {0}), End::Returned);
    ASSERT_EQ(p.word("vblank_runs"), 4u);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(p.word("counter_seen", i), first + 1 + i) << i;
        EXPECT_EQ(p.word("inside_seen", i), 1u) << i;
    }
    ASSERT_EQ(g.call(kReadInInterrupt), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
}

// ---- DMA layer ----

// An ordering-table clear of `words` words ending at kOrderingTable, by DMA channel 6.
void clear_ordering_table(GameMachine& g, u32 words)
{
    g.guest_store_word(kDpcr, psx_read_word(kDpcr) | kOtcEnable);
    g.guest_store_word(kOtcAddress, kOrderingTable);
    g.guest_store_word(kOtcBlock, words);
    g.guest_store_word(kOtcControl, kOtcStart);
}

// The setter: the old callback back; a new one turns its channel's interrupt on, a removal
// turns it off, the master enable set either way and no flag written as 1; the same callback
// again writes nothing. (DICR here a RAM word holding what the case says.)
TEST(DmaLayer, TheSetterTurnsTheChannelsInterruptOnOrOffAndAcknowledgesNothing)
{
    GameMachine g;
    install(g);
    g.put_word(kDicrPtr, kFakeDicr);
    struct Case {
        u32 channel, callback, dicr, old, written;  // written 0: no write
    } cases[] = {
        {2, callback_at(2), 0x04000000, 0, 0x00840000},
        {2, callback_at(2), 0x04840000, callback_at(2), 0},
        {6, callback_at(6), 0xFF7FFFFF, 0, 0x00FFFFFF},
        {6, 0, 0xFFFFFFFF, callback_at(6), 0x00BFFFFF},
        {2, 0, 0x00840000, callback_at(2), 0x00800000},
        {0, 0, 0x12345678, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " callback " << std::hex << c.callback);
        g.put_word(kFakeDicr, c.dicr);
        std::vector<u32> written;
        g.m.on_store = [&](u32 address, u32 value, u32) {
            if (address == kFakeDicr)
                written.push_back(value);
        };
        ASSERT_EQ(g.call(kSetDmaCallback, {c.channel, c.callback}), End::Returned);
        g.m.on_store = nullptr;
        EXPECT_EQ(g.r[kV0], c.old);
        EXPECT_EQ(g.word(kDmaCallbacks + 4 * c.channel), c.callback);
        EXPECT_EQ(written, c.written == 0 ? std::vector<u32>{} : std::vector<u32>{c.written});
    }
}

// DICR as a RAM word the layer's pointer names: what the controller would hold, put back by
// each channel's callback, which runs right after the handler wrote that channel's flag as 1
// (the controller clears such a flag; the RAM word keeps only what was written). The master
// flag follows the flags and enables, or bit 15.
struct FakeDicr {
    GameMachine& g;
    u32 value = 0;

    void set(u32 v)
    {
        value = v;
        const bool master = ((v >> kDicrFlagsShift) & (v >> kDicrEnableShift) & kDicrFlagsMask) != 0 || (v & kDicrBusError);
        value = (v & ~kDicrMasterFlag) | (master && (v & kDicrMasterEnable) ? kDicrMasterFlag : 0);
        if (v & kDicrBusError)
            value |= kDicrMasterFlag;
        g.put_word(kFakeDicr, value);
    }
    u32 take(u32 channel)
    {
        set(value & ~(1u << (kDicrFlagsShift + channel)));
        return value;
    }
    void complete(u32 channel) { set(value | 1u << (kDicrFlagsShift + channel)); }
};

// Completions walked by the handler, called as the dispatcher calls it: a real one (channel
// 6's transfer) has its flag written as 1 alone (bits 0-23 as read) just before its callback.
TEST(DmaLayer, ARealCompletionIsAcknowledgedAloneBeforeItsCallback)
{
    GameMachine g;
    install(g);
    Callbacks cbs(g, {6});
    cbs.look = [](u32) { return psx_read_word(kDicr); };
    // Channel 6's interrupt on (through the setter), every interrupt masked meanwhile.
    ASSERT_EQ(g.call(kSetDmaCallback, {6, callback_at(6)}), End::Returned);
    ASSERT_EQ(g.call(kSwapIMask, {0}), End::Returned);
    clear_ordering_table(g, 16);
    ASSERT_EQ(g.call(kWordClearDma, {0x80150000, 512}), End::Returned);  // time for it to complete
    const u32 flagged = psx_read_word(kDicr);
    ASSERT_EQ(flagged & 0x7F000000, 0x40000000u) << "channel 6 completed";
    EXPECT_EQ(g.word(kOrderingTable - 4 * 15), 0x00FFFFFFu) << "the table's last entry ends it";
    g.forget_calls();
    ASSERT_EQ(g.call(kDmaHandler), End::Returned);
    ASSERT_EQ(cbs.order(), std::vector<u32>{6});
    EXPECT_EQ(cbs.runs[0].seen & 0x7F000000, 0u) << "acknowledged before the callback";
    std::vector<DeviceWrite> dicr;
    for (const DeviceWrite& w : g.device_writes())
        if (w.address == kDicr)
            dicr.push_back(w);
    EXPECT_EQ(dicr, (std::vector<DeviceWrite>{{kDicr, (flagged & kDicrLowBits) | 0x40000000, 4}}));
}

// Flags walked lowest channel first, each written as 1 alone (with bits 0-23 as read) just
// before its callback, and a completion that comes while a callback runs served by the next
// walk. (DICR a RAM word; each callback takes its own flag away, as the write would.)
TEST(DmaLayer, TheWalkGoesLowestFirstAndAgainForWhatCameMeanwhile)
{
    GameMachine g;
    install(g);
    g.put_word(kDicrPtr, kFakeDicr);
    FakeDicr dicr{g};
    Callbacks cbs(g, {0, 2, 5, 6});
    for (u32 c : {0u, 2u, 5u, 6u})
        g.put_word(kDmaCallbacks + 4 * c, callback_at(c));
    cbs.look = [&](u32 which) {
        if (which == 2)
            dicr.complete(0);  // channel 0 completes meanwhile
        return dicr.take(which);
    };
    std::vector<u32> written;
    g.m.on_store = [&](u32 address, u32 value, u32) {
        if (address == kFakeDicr)
            written.push_back(value);
    };
    // Channels 0, 2, 5 and 6 enabled, 2, 5 and 6 flagged.
    dicr.set(0x64E50000);
    ASSERT_EQ(dicr.value, 0xE4E50000u);
    ASSERT_EQ(g.call(kDmaHandler), End::Returned);
    g.m.on_store = nullptr;
    EXPECT_EQ(cbs.order(), (std::vector<u32>{2, 5, 6, 0}));
    EXPECT_EQ(written, (std::vector<u32>{0x04E50000, 0x20E50000, 0x40E50000, 0x01E50000}));
    EXPECT_EQ(g.word(kFakeDicr), 0x00E50000u);
    EXPECT_TRUE(g.m.calls_to(kPrintfStub).empty()) << "every interrupt explained";
}

// A real completion with the channel's interrupt on and no callback: its flag is
// acknowledged all the same, and nothing is called.
TEST(DmaLayer, ACompletionWithoutACallbackIsAcknowledgedAllTheSame)
{
    GameMachine g;
    install(g);
    ASSERT_EQ(g.call(kSwapIMask, {0}), End::Returned);
    g.guest_store_word(kDicr, kDicrMasterEnable | 1u << (kDicrEnableShift + 6));
    clear_ordering_table(g, 16);
    ASSERT_EQ(g.call(kWordClearDma, {0x80150000, 512}), End::Returned);
    ASSERT_EQ(psx_read_word(kDicr) & 0x7F000000, 0x40000000u);
    g.forget_calls();
    ASSERT_EQ(g.call(kDmaHandler), End::Returned);
    EXPECT_EQ(psx_read_word(kDicr) & 0xFF000000, 0u);
    EXPECT_TRUE(g.m.calls_to(kPrintfStub).empty());
}

// A real completion through the whole road: the channel-6 transfer's interrupt taken through
// the kernel's exception entry, the manager's dispatcher and the DMA layer's handler calls
// the callback, inside the interrupt, once.
TEST(DmaLayer, ARealCompletionReachesItsCallbackThroughTheInterrupt)
{
    GameMachine g;
    install(g);
    Callbacks cbs(g, {6});
    cbs.look = [&](u32) { return g.half(kManagerState + kInInterrupt); };
    ASSERT_EQ(g.call(kSetDmaCallback, {6, callback_at(6)}), End::Returned);
    const u64 deliveries = g_irq_deliver_count;
    clear_ordering_table(g, 64);
    ASSERT_EQ(g.call(kWordClearDma, {0x80150000, 512}), End::Returned);
    ASSERT_EQ(cbs.order(), std::vector<u32>{6});
    EXPECT_EQ(cbs.runs[0].seen, 1u) << "inside the dispatcher";
    EXPECT_GT(g_irq_deliver_count, deliveries);
    EXPECT_EQ(psx_read_word(kDicr) & 0x7F000000, 0u);
    EXPECT_EQ(g.word(kOrderingTable), (kOrderingTable - 4) & 0x00FFFFFF) << "the table made";
    EXPECT_EQ(g.word(kOrderingTable - 4 * 63), 0x00FFFFFFu);
}

// The report: a DMA interrupt with the master flag and no channel's, or with bit 15, prints
// DICR and then every channel's control word in channel order, and changes nothing. (DICR a
// RAM word here, so that bit 15 can stand without the master flag.)
TEST(DmaLayer, AnUnexplainedInterruptIsReportedWithEveryChannelsControlWord)
{
    struct Case {
        u32 dicr;
        bool report;
    } cases[] = {{0x80000000, true}, {0x00008000, true}, {0x80FF8000, true}, {0x00000000, false},
                 {0x00FF7FFF, false}, {0x00FFFFFF, true}};
    GameMachine g;
    install(g);
    g.put_word(kDicrPtr, kFakeDicr);
    // The channels' control words as the bus reads them (they are not started).
    std::vector<u32> controls;
    for (u32 c = 0; c < kDmaChannels; ++c)
        controls.push_back(psx_read_word(0x1F801080 + 16 * c + 8));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.dicr);
        g.put_word(kFakeDicr, c.dicr);
        virezazi::tty_line_clear();
        g.forget_calls();
        ASSERT_EQ(g.call(kDmaHandler), End::Returned);
        const auto prints = g.m.calls_to(kPrintfStub);
        if (!c.report) {
            EXPECT_TRUE(prints.empty());
            continue;
        }
        ASSERT_EQ(prints.size(), 1 + kDmaChannels);
        EXPECT_EQ(prints[0].a[0], kDmaReportFormat);
        EXPECT_EQ(prints[0].a[1], c.dicr);
        for (u32 ch = 0; ch < kDmaChannels; ++ch) {
            EXPECT_EQ(prints[1 + ch].a[0], kDmaChannelFormat) << ch;
            EXPECT_EQ(prints[1 + ch].a[1], ch);
            EXPECT_EQ(prints[1 + ch].a[2], controls[ch]) << ch;
        }
        const std::string tty = virezazi::tty_line_written();
        EXPECT_NE(tty.find(printed_line(kDmaReportFormatValue, c.dicr)), std::string::npos) << tty;
        EXPECT_NE(tty.find(printed_line(kDmaChannelFormatValue, 6, controls[6])), std::string::npos) << tty;
        EXPECT_EQ(g.word(kFakeDicr), c.dicr) << "nothing acknowledged";
    }
}

// Without flags and without a report the handler runs its entry, the two report tests and its
// exit: 40 instructions, 13 of them loads.
TEST(DmaLayer, TheQuietPathCostsItsBlocks)
{
    GameMachine g;
    install(g);
    g.put_word(kDicrPtr, kFakeDicr);
    g.put_word(kFakeDicr, 0);
    g.time_loads(false);
    ASSERT_EQ(g.call(kDmaHandler), End::Returned);
    ASSERT_EQ(g.call(kDmaHandler), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kDmaHandler, 0x800CE9B4}, {0x800CEA50, 0x800CEA88}, {0x800CEAD0, kDmaSetter}}) -
                              13);
}

// Interrupted at any of its block starts and resumed there, the handler walks, acknowledges,
// calls and reports as it does without the interrupt.
TEST(DmaLayer, TheHandlerResumedAtEachBlockStart)
{
    GameMachine g;
    install(g);
    g.put_word(kDicrPtr, kFakeDicr);
    FakeDicr dicr{g};
    Callbacks cbs(g, {0, 1, 2, 3, 4, 5, 6});
    for (u32 c = 0; c < kDmaChannels; ++c)
        g.put_word(kDmaCallbacks + 4 * c, callback_at(c));
    cbs.look = [&](u32 which) {
        if (which == 4 && (dicr.value & 0x00010000))
            dicr.complete(0);
        return dicr.take(which);
    };
    const u32 dicrs[] = {0x7FFF0000, 0x14948000, 0x00008000, 0x00000000, 0x00FF7FFF, 0x40C0FFFF};
    const auto run = [&](size_t i) {
        dicr.set(dicrs[i]);
        cbs.runs.clear();
        g.forget_calls();
        const End end = g.call(kDmaHandler);
        std::string left = std::to_string(static_cast<int>(end)) + le32(g.word(kFakeDicr)) + le32(g.r[kSp]);
        for (const Callbacks::Run& r : cbs.runs)
            left += le32(r.which) + le32(r.seen);
        // (The first print has no third argument.)
        for (const biostest::Dispatch& d : g.m.calls_to(kPrintfStub))
            left += le32(d.a[0]) + le32(d.a[1]) + (d.a[0] == kDmaChannelFormat ? le32(d.a[2]) : "");
        return left;
    };
    const std::vector<u32> starts{0x800CE974, 0x800CE9B4, 0x800CE9C8, 0x800CE9D0, 0x800CE9D4, 0x800CE9E0,
                                  0x800CE9E8, 0x800CEA14, 0x800CEA1C, 0x800CEA2C, 0x800CEA50, 0x800CEA74,
                                  0x800CEA88, 0x800CEA9C, 0x800CEAC4, 0x800CEAD0};
    EXPECT_EQ(check_resumes(g, starts, std::size(dicrs), run), std::vector<u32>{});
}

// The vertical-blank handler and the DMA setter, interrupted at any block start and resumed
// there (interrupts off otherwise): the same count, callbacks, old callback and DICR word.
TEST(CallbackLayers, TheBlankHandlerAndTheDmaSetterResumedAtEachBlockStart)
{
    GameMachine g;
    install(g);
    Callbacks cbs(g, {0, 1, 2, 3, 4, 5, 6, 7});
    const std::vector<std::vector<u32>> filled{{}, {0, 3}, {0, 1, 2, 3, 4, 5, 6, 7}, {7}};
    const auto blank = [&](size_t i) {
        for (u32 slot = 0; slot < kVblankSlots; ++slot)
            g.put_word(kVblankCallbacks + 4 * slot, 0);
        for (u32 slot : filled[i])
            g.put_word(kVblankCallbacks + 4 * slot, callback_at(slot));
        g.ctx->cop0[kSr] &= ~1u;
        g.put_word(kVblankCount, 41);
        cbs.runs.clear();
        const End end = g.call(kVblankHandler);
        std::string left = std::to_string(static_cast<int>(end)) + le32(g.word(kVblankCount)) + le32(g.r[kSp]);
        for (const Callbacks::Run& r : cbs.runs)
            left += le32(r.which);
        return left;
    };
    EXPECT_EQ(check_resumes(g, {kVblankHandler, 0x800CE88C, 0x800CE89C, 0x800CE8A4, 0x800CE8B4}, filled.size(), blank),
              std::vector<u32>{});

    g.put_word(kDicrPtr, kFakeDicr);
    struct Case {
        u32 channel, callback, old, dicr;
    } cases[] = {{2, callback_at(2), 0, 0x04000000}, {2, callback_at(2), callback_at(2), 0x04840000},
                 {6, 0, callback_at(6), 0xFFFFFFFF}, {0, 0, 0, 0x12345678}};
    const auto setter = [&](size_t i) {
        const Case& c = cases[i];
        g.put_word(kDmaCallbacks + 4 * c.channel, c.old);
        g.put_word(kFakeDicr, c.dicr);
        const End end = g.call(kSetDmaCallback, {c.channel, c.callback});
        return std::to_string(static_cast<int>(end)) + le32(g.r[kV0]) + le32(g.word(kDmaCallbacks + 4 * c.channel)) +
               le32(g.word(kFakeDicr));
    };
    EXPECT_EQ(check_resumes(g, {kSetDmaCallback, 0x800CE16C, kDmaSetter, 0x800CEB1C, 0x800CEB24, 0x800CEB60, 0x800CEB98},
                            std::size(cases), setter),
              std::vector<u32>{});
    g.put_word(kDicrPtr, kDicr);
    g.ctx->cop0[kSr] |= 1u;
}

} // namespace
