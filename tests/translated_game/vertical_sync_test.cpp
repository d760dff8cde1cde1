// The vertical-sync routine on the installed manager, against the machine's vertical blanks:
// the counter and the horizontal blanks since the last waiting call read without waiting;
// the waits returning once per field, after as many blanks as the mode and the time since
// the last waiting call ask; the bounded wait's time-out when the blanks are held off, after
// exactly its passes in guest cycles, with its text and the two acknowledgement settings on
// the translated kernel; the 480-line field poll; and every block start resumed. Also the
// video-mode word's setter and reader and the movie-stream ring's set-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/guest_code/precise_slice.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/sio_driver_addresses.h"
#include "translated_bios/tty_line_log.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/timing_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2, kS0 = 16, kS1 = 17, kSp = 29, kRa = 31;
constexpr u32 kCounter1 = 0x1F801110;
constexpr u32 kFakeStatus = 0x80130000;  // a RAM word the status pointer names in some cases
constexpr u32 kFlipper = 0x80170900;     // a vertical-blank callback standing in

void install(GameMachine& g)
{
    ASSERT_EQ(g.call(kInstallCallbackManager), End::Returned);
    ASSERT_EQ(g.r[kV0], kManagerState);
}

u32 counter1()
{
    return psx_read_word(kCounter1) & 0xFFFF;
}

// The modes that do not wait: the counter (any a0 below 0) and the horizontal blanks since
// the last waiting call, 16 bits (wrapping below the kept value); neither changes the kept
// words, and neither takes more than its few instructions.
TEST(VerticalSync, TheReadingModesDoNotWait)
{
    GameMachine g;
    install(g);
    ASSERT_EQ(g.call(kVsync, {0}), End::Returned);
    struct Case {
        u32 a0;
        i32 cache_offset;  // timer1_cache = counter 1 + this (before the call)
    } cases[] = {{0xFFFFFFFF, 0}, {0x80000000, 0}, {0xFFFFFFF6, 5}, {1, 0}, {1, -7}, {1, 0x20}, {1, -0x10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a0 << " " << c.cache_offset);
        const u32 count = g.word(kVblankCount), last = g.word(kVsyncLastCount);
        const u32 c0 = counter1();
        const u32 cache = c0 + static_cast<u32>(c.cache_offset);
        g.put_word(kTimer1Cache, cache);
        ASSERT_EQ(g.call(kVsync, {c.a0}), End::Returned);
        if (c.a0 == 1) {
            const u32 at_entry = (c0 - cache) & 0xFFFF;
            EXPECT_TRUE(g.r[kV0] == at_entry || g.r[kV0] == ((at_entry + 1) & 0xFFFF)) << g.r[kV0] << " " << at_entry;
        } else {
            EXPECT_EQ(g.r[kV0], count);
        }
        EXPECT_EQ(g.word(kTimer1Cache), cache);
        EXPECT_EQ(g.word(kVsyncLastCount), last);
        EXPECT_EQ(g.word(kVblankCount), count);
        EXPECT_LT(g.cycles(), 200u);
        EXPECT_EQ(g.r[kSp], kStack);
    }
}

// A waiting call returns after the blanks its mode asks for counted from the last waiting
// call, and at least one in the call itself; it keeps the counter and counter 1 as it
// returns, and answers the horizontal blanks up to its entry.
TEST(VerticalSync, AWaitEndsAfterTheBlanksItsModeAsks)
{
    struct Case {
        u32 frames_since;  // blanks between the last waiting call and this one
        u32 a0;
        u32 waited;        // blanks this call waits for
    } cases[] = {{0, 0, 1}, {0, 3, 3}, {1, 3, 2}, {2, 3, 1}, {5, 3, 1}, {0, 2, 2}, {1, 2, 1}, {3, 0, 1}, {0, 7, 7}};
    GameMachine g;
    install(g);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames_since << " frames since, a0 " << c.a0);
        ASSERT_EQ(g.call(kVsync, {0}), End::Returned);
        const u32 last = g.word(kVblankCount);
        ASSERT_EQ(g.word(kVsyncLastCount), last);
        if (c.frames_since != 0) {
            ASSERT_EQ(g.call(kVsyncWait, {last + c.frames_since, 2 * c.frames_since}), End::Returned);
        }
        ASSERT_EQ(g.word(kVblankCount), last + c.frames_since);
        const u32 hblanks = (counter1() - g.word(kTimer1Cache)) & 0xFFFF;
        ASSERT_EQ(g.call(kVsync, {c.a0}), End::Returned);
        EXPECT_EQ(g.word(kVblankCount), last + c.frames_since + c.waited);
        EXPECT_EQ(g.word(kVsyncLastCount), g.word(kVblankCount));
        EXPECT_LE(std::abs(static_cast<int>(g.word(kTimer1Cache) & 0xFFFF) - static_cast<int>(counter1())), 1);
        EXPECT_LE(g.r[kV0] - hblanks, 1u) << "the horizontal blanks up to the call's entry, not its return";
        EXPECT_EQ(g.r[kSp], kStack);
    }
}

// Called again and again, the wait returns once per field: a field's guest cycles apart.
TEST(VerticalSync, TheWaitReturnsOncePerField)
{
    GameMachine g;
    install(g);
    for (int i = 0; i < 2; ++i)  // the first fields after the install take their own road once
        ASSERT_EQ(g.call(kVsync, {0}), End::Returned);
    for (int i = 0; i < 6; ++i) {
        const u32 count = g.word(kVblankCount);
        ASSERT_EQ(g.call(kVsync, {0}), End::Returned);
        EXPECT_EQ(g.word(kVblankCount), count + 1);
        EXPECT_NEAR(static_cast<double>(g.cycles()), kVblankCyclesNtsc, 64.0) << i;
        EXPECT_LE(g.r[kV0], 1u) << "called as the last returned";
    }
    // From a guest main loop, interpreted, as the game's own loop calls it.
    GameCallProgram driver(g);
    for (int i = 0; i < 3; ++i) {
        const u32 count = g.word(kVblankCount);
        const GameCallProgram::Result res = driver.call(kVsync, 0);
        ASSERT_EQ(res.end, End::Returned);
        EXPECT_EQ(g.word(kVblankCount), count + 1);
    }
}

// The stubs of the time-out's three calls recorded instead of run: their arguments, and what
// they let the cycles show.
void record_time_out_calls(GameMachine& g)
{
    g.record_calls(kPutsStub);
    g.record_calls(kPadChangeClearStub);
    g.record_calls(kRcntAcknowledgeStub);
}

// The time-out's calls of the last run: one (puts, B0:5Bh 0, C0:0Ah 3 0) per time-out, with
// their return addresses.
void expect_time_outs(const GameMachine& g, size_t n)
{
    ASSERT_EQ(g.calls_of(kPutsStub).size(), n);
    ASSERT_EQ(g.calls_of(kPadChangeClearStub).size(), n);
    ASSERT_EQ(g.calls_of(kRcntAcknowledgeStub).size(), n);
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(g.calls_of(kPutsStub)[i].a[0], kVsyncTimeOutText);
        EXPECT_EQ(g.calls_of(kPutsStub)[i].ra, kVsyncWaitAfterPuts);
        EXPECT_EQ(g.calls_of(kPadChangeClearStub)[i].a[0], 0u);
        EXPECT_EQ(g.calls_of(kPadChangeClearStub)[i].ra, kVsyncWaitAfterPadClear);
        EXPECT_EQ(g.calls_of(kRcntAcknowledgeStub)[i].a[0], 3u);
        EXPECT_EQ(g.calls_of(kRcntAcknowledgeStub)[i].a[1], 0u);
        EXPECT_EQ(g.calls_of(kRcntAcknowledgeStub)[i].ra, kVsyncWaitAfterRcntClear);
    }
}

// The blocks of the wait: a pass is the count-down block and the counter's re-read (three
// loads); a wait that times out runs its entry, the block after it, its passes, a last
// count-down, the time-out's four blocks and the exit.
constexpr u64 kPass = 8 + 6 - 3;
u64 timed_out_wait(u64 passes)
{
    const u64 instructions =
        instructions_of({{kVsyncWait, 0x800CE078}, {0x800CE078, 0x800CE0C4}, {0x800CE0DC, 0x800CE0EC}});
    return instructions - 1 - 2 - 1 + passes * kPass;  // loads: the counter, the count twice, ra
}

// Vertical blanks held off (the library's handler of interrupt 0 removed): the counter stands
// still, and each wait gives up after its budget's passes, a pass's guest cycles each, not at
// once and not never. a0 = 0 times out once after 32768 passes; a0 = 3 twice, after 65536 and
// 32768.
TEST(VerticalSync, HeldOffBlanksTimeOutAfterTheBudgetsPassesInGuestCycles)
{
    GameMachine g;
    install(g);
    ASSERT_EQ(g.call(kVsync, {0}), End::Returned);
    ASSERT_EQ(g.call(kSetIrqHandler, {0, 0}), End::Returned);
    const u32 count = g.word(kVblankCount);
    record_time_out_calls(g);
    g.time_loads(false);
    // The path of a0 = 0 and of a0 = 3 around their waits (entry, mode tests, the first
    // wait's set-up, the second's, the field-bit test, the end; loads 5, 1, 3, 3 and 3).
    const u64 around = instructions_of({{kVsync, 0x800CDF48}, {0x800CDF58, 0x800CDF64}, {0x800CDF6C, 0x800CDF84},
                                        {0x800CDF94, 0x800CDFA0}, {0x800CDFA0, 0x800CDFC4},
                                        {0x800CDFC4, 0x800CDFD4}, {0x800CE010, kVsyncWait}}) -
                       5 - 1 - 3 - 3 - 3;
    const u64 returned_wait = instructions_of({{kVsyncWait, 0x800CE074}, {0x800CE0DC, 0x800CE0EC}}) - 2;
    struct Case {
        u32 a0;
        u64 cycles;
        size_t time_outs;
    } cases[] = {
        {0, around + instructions_of({{0x800CDF84, 0x800CDF8C}}) + returned_wait + timed_out_wait(32768), 1},
        {3, around + instructions_of({{0x800CDF8C, 0x800CDF94}}) + timed_out_wait(65536) + timed_out_wait(32768), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a0);
        ASSERT_EQ(g.call(kVsync, {c.a0}), End::Returned);  // its own blocks in the cache
        g.forget_calls();
        ASSERT_EQ(g.call(kVsync, {c.a0}), End::Returned);
        EXPECT_EQ(g.cycles(), c.cycles);
        expect_time_outs(g, c.time_outs);
        EXPECT_EQ(g.word(kVblankCount), count);
        EXPECT_EQ(g.word(kVsyncLastCount), count);
        EXPECT_EQ(g.word(kStack - 32 - kVsyncWaitFrame + kVsyncWaitCount), 0xFFFFFFFFu) << "the last wait's count ran out";
    }

    // On the translated kernel: the text reaches the console once per time-out, and the
    // pad driver and root counter 3's service leave the blank to the library again (the
    // removal had given it back to them).
    for (u32 stub : {kPutsStub, kPadChangeClearStub, kRcntAcknowledgeStub})
        g.m.take_out(stub);
    EXPECT_EQ(g.word(virezazi::sio::kPadAckFlag), 1u);
    EXPECT_EQ(g.word(virezazi::kRcntAckFlags + 12), 1u);
    virezazi::tty_line_clear();
    ASSERT_EQ(g.call(kVsync, {3}), End::Returned);
    const std::string tty = virezazi::tty_line_written();
    const size_t first = tty.find(kVsyncTimeOutTextValue);
    ASSERT_NE(first, std::string::npos) << tty;
    EXPECT_NE(tty.find(kVsyncTimeOutTextValue, first + 1), std::string::npos) << "twice: " << tty;
    EXPECT_EQ(g.word(virezazi::sio::kPadAckFlag), 0u);
    EXPECT_EQ(g.word(virezazi::kRcntAckFlags + 12), 0u);
}

// A counter below the last waiting call's (set up again meanwhile): the first wait of a0 = 0
// has no budget and times out at once, before any blank; the second waits one blank.
TEST(VerticalSync, ACounterBelowTheLastCallsTimesOutAtOnceThenWaitsOneBlank)
{
    GameMachine g;
    install(g);
    ASSERT_EQ(g.call(kVsync, {0}), End::Returned);
    const u32 count = g.word(kVblankCount);
    g.put_word(kVsyncLastCount, count + 100);
    std::vector<u32> counts_at_puts;
    g.record_calls(kPadChangeClearStub);
    g.record_calls(kRcntAcknowledgeStub);
    biostest::Double puts = biostest::returning();
    puts.action = [&](CPUState*) { counts_at_puts.push_back(g.word(kVblankCount)); };
    g.m.stand_in(kPutsStub, puts);
    ASSERT_EQ(g.call(kVsync, {0}), End::Returned);
    EXPECT_EQ(counts_at_puts, std::vector<u32>{count}) << "once, before the blank";
    ASSERT_EQ(g.calls_of(kPadChangeClearStub).size(), 1u);
    ASSERT_EQ(g.calls_of(kRcntAcknowledgeStub).size(), 1u);
    EXPECT_EQ(g.calls_of(kRcntAcknowledgeStub)[0].a[0], 3u);
    EXPECT_EQ(g.word(kVblankCount), count + 1);
    EXPECT_EQ(g.word(kVsyncLastCount), count + 1);
}

// In 480-line mode the wait ends only once the GPU's field bit differs from what it was before
// the second wait: at once when it already does, else when it changes, however long that
// takes (the status here a RAM word that a vertical-blank callback changes).
TEST(VerticalSync, In480LineModeTheWaitEndsWhenTheFieldBitChanges)
{
    struct Case {
        const char* what;
        u32 status;
        u32 flip_at;  // the blank whose callback flips bit 31 (0: none)
        u32 waited;
    } cases[] = {
        {"240 lines", 0x00000000, 0, 1},
        {"240 lines, the bit changing", 0x80000000, 1, 1},
        {"480 lines, changed by the blank waited for", 0x00080000, 1, 1},
        {"480 lines, changed two blanks later", 0x80080000, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        install(g);
        ASSERT_EQ(g.call(kVsync, {0}), End::Returned);
        g.put_word(kGpuStatPtr, kFakeStatus);
        g.put_word(kFakeStatus, c.status);
        u32 blanks = 0;
        biostest::Double flipper;
        flipper.action = [&](CPUState*) {
            if (++blanks == c.flip_at)
                g.put_word(kFakeStatus, g.word(kFakeStatus) ^ kGpuStatField);
        };
        g.m.stand_in(kFlipper, flipper);
        ASSERT_EQ(g.call(kSetVblankSlot, {1, kFlipper}), End::Returned);
        const u32 count = g.word(kVblankCount);
        ASSERT_EQ(g.call(kVsync, {0}), End::Returned);
        EXPECT_EQ(g.word(kVblankCount), count + c.waited);
    }
    // The field bit never changing: the poll goes on, past any bound a wait has.
    GameMachine g;
    install(g);
    g.put_word(kGpuStatPtr, kFakeStatus);
    g.put_word(kFakeStatus, 0x00080000);
    EXPECT_EQ(g.call(kVsync, {0}, {}, 4), End::OutOfTime);
}

// A game block's start seen while it lives: at the `arrival`-th start of the block at `pc`
// `act` runs, before the block (the kit's block-start call, which the precise slicer
// otherwise takes; the run goes on as it was).
class AtBlockStart {
public:
    AtBlockStart(u32 pc, u32 arrival, std::function<void()> act)
    {
        s_pc = pc & 0x1FFFFFFF;
        s_arrival = arrival;
        s_seen = 0;
        s_act = std::move(act);
        saved_hook_ = g_precise_slice.slice_block;
        saved_slicing_ = g_psx_precise_slice;
        g_precise_slice.slice_block = &at_start;
        g_psx_precise_slice = 1;
        psx_plain_access_watch_recompute();
    }
    ~AtBlockStart()
    {
        g_precise_slice.slice_block = saved_hook_;
        g_psx_precise_slice = saved_slicing_;
        psx_plain_access_watch_recompute();
        s_act = {};
    }
    AtBlockStart(const AtBlockStart&) = delete;
    AtBlockStart& operator=(const AtBlockStart&) = delete;
    static u32 seen() { return s_seen; }

private:
    static int at_start(CPUState*, u32 pc, u32, int)
    {
        if ((pc & 0x1FFFFFFF) == s_pc && ++s_seen == s_arrival)
            s_act();
        return 0;
    }
    static inline u32 s_pc = 0, s_arrival = 0, s_seen = 0;
    static inline std::function<void()> s_act;
    decltype(g_precise_slice.slice_block) saved_hook_;
    i32 saved_slicing_;
};

// The field-bit poll's passes in guest cycles: entered after the second wait (s0 the status
// read before it, 480 lines, the frame laid), the status a RAM word whose field bit flips
// just before the poll's n-th pass reads it, so that the poll takes its back edge n - 1 times.
// A pass is the block from 0x800CDFF8 to 0x800CE010: the pointer word and the status read
// through it (two loads), the compare and the branch back with its delay slot.
TEST(VerticalSync, TheFieldBitPollCostsItsPassesInGuestCycles)
{
    GameMachine g;
    g.time_loads(false);
    const u64 pass = instructions_of({{0x800CDFF8, 0x800CE010}}) - 2;
    // The first read through the pointer and its test, the block before the poll, and the end:
    // the counter kept, counter 1 read through its pointer and kept, the frame closed (loads:
    // 2, the counter, the pointer, counter 1, ra, s0, s1).
    const u64 around =
        instructions_of({{0x800CDFD4, 0x800CDFF8}, {0x800CE010, kVsyncWait}}) - 2 - 3 - 3;
    bool warm = true;  // the first run brings the path into the cache
    for (u32 passes : {1u, 1u, 2u, 9u, 40u}) {
        SCOPED_TRACE(passes);
        g.put_word(kGpuStatPtr, kFakeStatus);
        g.put_word(kFakeStatus, kGpuStat480Lines);
        g.put_word(kStack + 16, 0x5050);
        g.put_word(kStack + 20, 0x5151);
        g.put_word(kStack + 24, kSentinel);
        g.r[kS0] = kGpuStat480Lines;
        g.r[kS1] = 0x77;
        {
            AtBlockStart flip(0x800CDFF8, passes, [&] { g.put_word(kFakeStatus, kGpuStat480Lines | kGpuStatField); });
            ASSERT_EQ(g.call(0x800CDFD4), End::Returned);
            EXPECT_EQ(AtBlockStart::seen(), passes);
        }
        g.put_word(kGpuStatPtr, 0x1F801814);
        if (!std::exchange(warm, false)) {
            EXPECT_EQ(g.cycles(), around + passes * pass);
        }
        EXPECT_EQ(g.r[kV0], 0x77u) << "the horizontal blanks s1 held";
        EXPECT_EQ(g.r[kS0], 0x5050u);
        EXPECT_EQ(g.word(kVsyncLastCount), g.word(kVblankCount));
    }
}

// Interrupted at any block start a case reaches and resumed there, the routine and its wait
// end as they do without the interrupt: the reading modes, the waits, a time-out, the poll.
TEST(VerticalSync, ResumedAtEachBlockStartItEndsTheSame)
{
    GameMachine g;
    install(g);
    struct Case {
        u32 a0;
        u32 status;      // the field-bit poll's RAM status word, or 0: the GPU's own
        u32 flip_at;
        bool held_off;   // the handler of interrupt 0 removed
        i32 last_offset; // vsync_last_count = the counter + this, before the call
    } cases[] = {
        {0xFFFFFFFF, 0, 0, false, 0}, {1, 0, 0, false, 0},          {0, 0, 0, false, 0},
        {3, 0, 0, false, 0},          {0, 0x00080000, 2, false, 0}, {0, 0x00080000, 1, false, 0},
        {0, 0, 0, true, 0},           {0, 0, 0, false, 50},
    };
    u32 blanks = 0, flip_at = 0;
    biostest::Double flipper;
    flipper.action = [&](CPUState*) {
        if (++blanks == flip_at)
            g.put_word(kFakeStatus, g.word(kFakeStatus) ^ kGpuStatField);
    };
    g.m.stand_in(kFlipper, flipper);
    ASSERT_EQ(g.call(kSetVblankSlot, {1, kFlipper}), End::Returned);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        if (c.held_off) {
            EXPECT_EQ(g.call(kSetIrqHandler, {0, 0}), End::Returned);
        }
        g.put_word(kGpuStatPtr, c.status != 0 ? kFakeStatus : 0x1F801814);
        g.put_word(kFakeStatus, c.status);
        blanks = 0;
        flip_at = c.flip_at;
        const u32 count = g.word(kVblankCount);
        g.put_word(kVsyncLastCount, count + static_cast<u32>(c.last_offset));
        virezazi::tty_line_clear();
        g.r[kS0] = 0x5050;
        g.r[kS1] = 0x5151;
        const End end = g.call(kVsync, {c.a0});
        std::string left = std::to_string(static_cast<int>(end)) + le32(g.word(kVblankCount) - count) +
                           le32(g.word(kVsyncLastCount) - count) + le32(g.r[kS0]) + le32(g.r[kS1]) +
                           le32(g.r[kSp]) + le32(g.r[kRa]) + virezazi::tty_line_written();
        if (c.a0 == 0xFFFFFFFF)
            left += le32(g.r[kV0] - count);
        if (c.held_off) {
            EXPECT_EQ(g.call(kSetIrqHandler, {0, kVblankHandler}), End::Returned);
        }
        g.put_word(kGpuStatPtr, 0x1F801814);
        return left;
    };
    const std::vector<u32> starts{
        kVsync,     0x800CDF48, 0x800CDF58, 0x800CDF64, 0x800CDF6C, 0x800CDF84, 0x800CDF8C, 0x800CDF94,
        0x800CDF98, 0x800CDFA0, 0x800CDFC4, 0x800CDFD4, 0x800CDFF4, 0x800CDFF8, 0x800CE010, 0x800CE038,
        kVsyncWait, 0x800CE074, 0x800CE078, 0x800CE098, 0x800CE0A8, 0x800CE0B0, 0x800CE0BC, 0x800CE0C4,
        0x800CE0DC};
    // The blocks after the second wait come right after the blank's exception, when the
    // machine takes no other interrupt for a while: they are entered at the first of them
    // instead, with the frame and the registers the routine has there (s0 the status read
    // before the second wait, s1 the horizontal blanks), the field bit differing already or
    // changing at the next blank.
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), (std::vector<u32>{0x800CDFD4, 0x800CDFF4, 0x800CDFF8}));
    const u32 field_bits[] = {kGpuStatField, 0};
    const auto run_poll = [&](size_t i) {
        g.put_word(kGpuStatPtr, kFakeStatus);
        g.put_word(kFakeStatus, 0x00080000 | field_bits[i]);
        blanks = 0;
        flip_at = 1;
        g.put_word(kStack + 16, 0x5050);
        g.put_word(kStack + 20, 0x5151);
        g.put_word(kStack + 24, kSentinel);
        g.r[kS0] = 0x00080000;
        g.r[kS1] = 0x77;
        const u32 count = g.word(kVblankCount);
        const End end = g.call(0x800CDFD4);
        g.put_word(kGpuStatPtr, 0x1F801814);
        return std::to_string(static_cast<int>(end)) + le32(g.word(kVblankCount) - count) +
               le32(g.word(kVsyncLastCount) - count) + le32(g.r[kV0]) + le32(g.r[kS0]) + le32(g.r[kS1]) +
               le32(g.r[kSp]);
    };
    EXPECT_EQ(check_resumes(g, {0x800CDFD4, 0x800CDFF4, 0x800CDFF8}, std::size(field_bits), run_poll),
              std::vector<u32>{});
}

// ---- The video-mode word and the stream ring ----

TEST(VideoMode, TheSetterReturnsTheOldWordAndTheReaderTheWholeWord)
{
    GameMachine g;
    ASSERT_EQ(g.word(kVideoModeWord), 0u) << "the game image's";
    g.time_loads(false);
    ASSERT_EQ(g.call(kGetVideoMode), End::Returned);  // their code in the cache
    ASSERT_EQ(g.call(kSetVideoMode, {0}), End::Returned);
    const u32 modes[] = {1, 0x101, 0xFFFFFFFF, 0};
    u32 old = 0;
    for (u32 mode : modes) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(g.call(kSetVideoMode, {mode}), End::Returned);
        EXPECT_EQ(g.r[kV0], old);
        EXPECT_EQ(g.word(kVideoModeWord), mode);
        EXPECT_EQ(g.cycles(), instructions_of({{kSetVideoMode, kGetVideoMode}}) - 1);
        ASSERT_EQ(g.call(kGetVideoMode), End::Returned);
        EXPECT_EQ(g.r[kV0], mode);
        EXPECT_EQ(g.cycles(), instructions_of({{kGetVideoMode, kStreamRingSetUp}}) - 1);
        old = mode;
    }
}

// Each set-up replaces both words and has the stream reset run on them.
TEST(StreamRing, TheSetUpStoresBaseAndCountThenResetsTheStream)
{
    GameMachine g;
    struct Seen {
        u32 base, count, ra;
    };
    std::vector<Seen> resets;
    biostest::Double reset = biostest::returning_v0(0x1234);
    reset.action = [&](CPUState* ctx) { resets.push_back({g.word(kStreamRingBase), g.word(kStreamRingCount), ctx->gpr[31]}); };
    g.m.stand_in(kStreamReset, reset);
    g.time_loads(false);
    ASSERT_EQ(g.call(kStreamRingSetUp, {0x80100000, 1}), End::Returned);  // its code in the cache
    struct Case {
        u32 base, slots;
    } cases[] = {{0x80100000, 32}, {0x80180000, 1}, {0x801F0000, 0}};
    for (const Case& c : cases) {
        resets.clear();
        ASSERT_EQ(g.call(kStreamRingSetUp, {c.base, c.slots}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0x1234u) << "the reset's result";
        ASSERT_EQ(resets.size(), 1u);
        EXPECT_EQ(resets[0].base, c.base);
        EXPECT_EQ(resets[0].count, c.slots);
        EXPECT_EQ(resets[0].ra, kStreamRingAfterReset);
        EXPECT_EQ(g.r[kSp], kStack);
        EXPECT_EQ(g.cycles(), instructions_of({{kStreamRingSetUp, kStreamRingSetUp + 48}}) - 1);
    }
}

} // namespace
