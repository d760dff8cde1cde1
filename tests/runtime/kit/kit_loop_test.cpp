// A translated loop whose pass moves a count in its stack frame is counted (loop_passes.h),
// and what the count leaves is what running every pass leaves; with counting off, the same
// loop's two kept blocks have their ends counted as a loop of blocks, which must leave the
// same too. The bounded wait of kit_loop.s
// (interrupts on, the test kernel's handler advancing the count the wait reads at every
// vertical blank, the polls left kept in the frame) runs in both translated forms, with
// counting on and off, and its words interpreted by the general step: every snapshot section
// (CPU, RAM, clock, cache tags and every device), the machine's counts and deliveries and the
// wait's result must be the same in all three; the run with counting must have counted
// passes. The wait ends on the blank, or when its polls run out: then the count must leave
// on exactly the pass where they end. The waits of kit_wait_shapes.s, whose every pass calls a
// routine for the count (a pass of two dispatches, its polls in a RAM word or a register),
// are counted at the dispatches (wait_passes.h), and one whose pass calls a routine that
// reads I_STAT is held to the same; a translated poll of I_STAT with its passes counted in a
// register is counted as a loop of its routine, as is the same poll behind a read of GPUSTAT
// and a poll of I_STAT laid over two blocks that gives up when its count's low bits come round.
// The bounded wait with a block that is never kept between its two kept blocks is held to the
// same, its kept blocks never counted as a loop of them.
// The bus watches the passes that read GPUSTAT, whose count of reads must come out the same.
// Every wait is also run translated with counting off and no block kept, the long way at
// every block: it must leave the same again, and nothing kept or counted; and translated with
// the kit's scratchpad loads and stores sent through the bus (then no block that reaches the
// scratchpad is kept): the same again, and none made as plain memory; and translated with the
// kept conditions read again at every start, none carried: the same again, the same blocks
// kept and the same loops of them counted as with them carried. Two loops keep their
// state in the scratchpad: the bounded wait with its polls there, a pass of a block that reads
// RAM and one that reads and writes the scratchpad, both kept; and a copy whose
// pass is one block of eighteen loads and stores, most of them the scratchpad's, kept at its
// own start.
// Counted with the passes' readings given from memory and with every one read from its
// words, each wait must leave the same machine and count the same passes; so too with a
// repeated pass's start kept (its pc slot and the units' ready cycles alone taken again) and
// with every start copied whole, over a wait whose every pass leaves the multiplier and the
// GTE at work (their ready cycles moving on with the clock, or, with the multiply's latency
// set by a root counter's count of lines, not following it at each line). Inside a masked
// handler, the polls whose blocks are not kept are counted too, each check settled there
// counted with its pass: the same machine as running every pass.
// With a condition the block ends watch on throughout, no block is kept and each wait leaves
// what its words interpreted leave.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "guest/kit_wait_shapes.h"
#include "guest/kit_loop.h"
#include "guest/kit_loop_desc.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/irq_check_state.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/pass_steps.h"
#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/machine_state.h"
#include "runtime/kit/loop_passes.h"
#include "runtime/core/wait_passes.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/game_dispatch.h"
#include "runtime/sound/spu.h"
#include "tests/runtime/kit/kit_loop.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/support/machine_compare.h"

namespace {

using namespace testbios;
using test_support::MachineCounts;

constexpr u32 kStackTop = 0x801FFF00;

u8 s_reference[kGameTextEnd - kGameTextStart];

struct Case {
    const char* name;
    u32 entry;
    u32 polls;
    u32 blank_in;  // cycles from the call to the vertical blank
    u32 result;    // 1: the blank came, 0: the polls ran out
    u64 least_counted;
    bool delivered = true;  // the blank is delivered to the kernel's handler (else only polled)
    // Block ends the translated run (counting off) counts as a loop of kept blocks, whose
    // words the counting does not read then.
    u64 least_chained = 0;
    // Block ends the translated run makes kept, and scratchpad loads and stores it makes as
    // plain memory.
    u64 least_kept = 0;
    u64 least_scratchpad = 0;
    // Repeated passes the counting run watches again from the start they were compared with.
    u64 least_starts_kept = 0;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// kNotCarried: translated with counting off and the kept conditions read again at every
// start (g_psx_kept_carry_enabled off), so that whether the trail of fast exits goes on into a
// start is asked the long way.
enum class Way { kInterpreted, kTranslated, kCounted, kLongWay, kScratchpadThroughBus, kNotCarried };

// Where the wait runs: as a routine of its own, or inside a guest handler with interrupts
// disabled, whose checks the translated code settles where they are made or sends the whole
// way; or there with a thread switch the handler made waiting for a check outside it (whose
// block ends go the whole way).
enum class Where { kRoutine, kHandlerSettled, kHandlerWhole, kHandlerSwitchWaiting };

struct Seen {
    test_support::MachineSections sections;
    MachineCounts moved{};
    u32 v0 = 0, deliveries = 0;
    u32 gpustat_polls = 0;  // the GPU's count of status reads, which its snapshot leaves out
    u64 counted = 0, counts_to_exit = 0;
    u64 chained = 0;  // block ends counted as a loop of kept blocks
    u64 kept = 0;     // block ends made kept
    u64 scratchpad = 0;  // scratchpad loads and stores made as plain memory
    u64 settled = 0;     // a handler's checks settled where they were made
    u64 remembered = 0;  // pass readings given from memory
    u64 quiet = 0;       // dispatches of watched passes counted in the quiet room
    u64 starts_kept = 0; // repeated passes watched again from the start they were compared with
};

void put_text(u32 at, const u32* words, size_t n, bool translated)
{
    put_words(at, words, n);
    if (translated)
        std::memcpy(s_reference + (at - kGameTextStart), words, 4 * n);
}

// A machine-wide condition a block end watches, turned on (true) or off around a run.
using Watch = void (*)(bool on);

Seen run(const Case& c, Way way, Where where = Where::kRoutine, Watch watch = nullptr)
{
    ctx = boot();
    gpu_init();  // the devices the test machine leaves as the last run left them
    spu_init();
    cdrom_init(nullptr);
    install_kernel();
    install_vector(kIrqHandler);
    // The words in RAM at both addresses; the game's reference text holds them when they are
    // to run translated (else they differ from it and run interpreted).
    std::memset(s_reference, 0, sizeof s_reference);
    const bool translated = way != Way::kInterpreted;
    put_text(kitloop::kInstructions, guest_words::kit_loop, std::size(guest_words::kit_loop), translated);
    put_text(kitloop::kDescription, guest_words::kit_loop_desc, std::size(guest_words::kit_loop_desc), translated);
    put_text(kitloop::kCallWait, guest_words::kit_wait_shapes, std::size(guest_words::kit_wait_shapes), translated);
    dirty_ram_register_text_image(kGameTextPhysStart, s_reference, sizeof s_reference);
    put_word(kIrqCount, 0);
    put_word(kIrqCount + 4, 0xDEAD);  // kit_call_wait's polls, which it clears
    i_stat = 0;
    ctx->cop0[kCop0Sr] = c.delivered ? kSrIec | kSrIm2 : 0;
    i_mask = c.delivered ? kIrqVblankBit : 0;
    psx_devices_catch_up();
    interrupts_set_cycles_since_vblank(vblank_cycles - c.blank_in);
    psx_devices_timing_changed();
    g_interp_lean_off = way == Way::kInterpreted ? 1 : 0;
    g_wait_passes_enabled = way == Way::kCounted ? 1 : 0;
    g_psx_kept_enabled = way == Way::kLongWay ? 0 : 1;
    g_psx_kit_scratchpad_enabled = way == Way::kScratchpadThroughBus ? 0 : 1;
    g_psx_kept_carry_enabled = way == Way::kNotCarried ? 0 : 1;
    ctx->gpr[kRegA0] = 1;
    ctx->gpr[kRegA1] = c.polls;
    ctx->gpr[kRegSp] = kStackTop;
    ctx->gpr[kRegRa] = kSentinelRa;
    const u64 counted = g_loop_passes_counted + g_wait_passes_counted;
    const u64 to_exit = g_loop_counts_to_exit + g_wait_pass_counts_to_exit;
    const u64 chained = g_psx_kept_chain_ends;
    const u64 kept = g_psx_kept_ends;
    const u64 scratchpad = g_psx_kit_scratchpad_plain;
    const u64 settled = g_irq_handler_checks_settled;
    const u64 remembered = g_pass_steps_readings_remembered;
    const u64 quiet = g_wait_pass_quiet_dispatches;
    const u64 starts_kept = g_wait_pass_starts_kept;
    g_irq_check.in_exception = where != Where::kRoutine ? 1 : 0;
    g_irq_handler_checks_settled_enabled = where == Where::kHandlerWhole ? 0 : 1;
    g_irq_check.defer_switch_pending = where == Where::kHandlerSwitchWaiting ? 1 : 0;
    const MachineCounts before = MachineCounts::now();
    // The dispatch doubles' recorder, an observer the dispatch-level counting runs every
    // pass for, is out of the way.
    const auto recorder = g_machine_hooks.fntrace_record;
    machine_hooks_set_fntrace_record(nullptr);
    if (watch != nullptr)
        watch(true);
    psx_dispatch(ctx, c.entry);
    if (watch != nullptr)
        watch(false);
    machine_hooks_set_fntrace_record(recorder);
    Seen out;
    out.moved = MachineCounts::since(before);
    out.counted = g_loop_passes_counted + g_wait_passes_counted - counted;
    out.counts_to_exit = g_loop_counts_to_exit + g_wait_pass_counts_to_exit - to_exit;
    out.chained = g_psx_kept_chain_ends - chained;
    out.kept = g_psx_kept_ends - kept;
    out.scratchpad = g_psx_kit_scratchpad_plain - scratchpad;
    out.settled = g_irq_handler_checks_settled - settled;
    out.remembered = g_pass_steps_readings_remembered - remembered;
    out.quiet = g_wait_pass_quiet_dispatches - quiet;
    out.starts_kept = g_wait_pass_starts_kept - starts_kept;
    g_irq_check.in_exception = 0;
    g_irq_check.defer_switch_pending = 0;
    g_irq_handler_checks_settled_enabled = 1;
    g_interp_lean_off = 0;
    g_wait_passes_enabled = 1;
    g_psx_kept_enabled = 1;
    g_psx_kit_scratchpad_enabled = 1;
    g_psx_kept_carry_enabled = 1;
    out.v0 = ctx->gpr[kRegV0];
    out.deliveries = word(kIrqCount);
    out.gpustat_polls = g_gpu.gpustat_poll_count;
    out.sections = test_support::machine_sections(ctx);
    i_mask = 0;
    ctx->cop0[kCop0Sr] = 0;
    return out;
}

class KitLoop : public ::testing::TestWithParam<Case> {};

TEST_P(KitLoop, CountedPassesLeaveWhatRunningEveryPassLeaves)
{
    const Case& c = GetParam();
    const Seen interpreted = run(c, Way::kInterpreted);
    const Seen translated = run(c, Way::kTranslated);
    const Seen counted = run(c, Way::kCounted);
    const Seen long_way = run(c, Way::kLongWay);
    const Seen through_bus = run(c, Way::kScratchpadThroughBus);
    const Seen not_carried = run(c, Way::kNotCarried);
    EXPECT_EQ(interpreted.v0, c.result);
    EXPECT_EQ(interpreted.deliveries, c.delivered ? c.result : 0);
    EXPECT_EQ(interpreted.counted + translated.counted, 0u) << "counting off counts nothing";
    EXPECT_GE(counted.counted, c.least_counted) << "passes were counted";
    EXPECT_GE(translated.chained, c.least_chained) << "the loop's block ends were counted";
    // (Carried or read, the conditions are the same, and so is the trail of fast exits: the
    // same blocks kept and the same loops of them found.)
    EXPECT_EQ(not_carried.chained, translated.chained) << "counted as with the conditions carried";
    EXPECT_EQ(not_carried.kept, translated.kept) << "kept as with the conditions carried";
    EXPECT_EQ(long_way.kept + long_way.chained + long_way.counted, 0u) << "nothing kept or counted the long way";
    EXPECT_GE(translated.kept, c.least_kept) << "the loop's blocks were kept";
    EXPECT_GE(translated.scratchpad, c.least_scratchpad) << "the scratchpad was reached as plain memory";
    EXPECT_EQ(through_bus.scratchpad, 0u) << "through the bus, none as plain memory";
    if (c.result == 0 && c.least_counted != 0) {
        EXPECT_GE(counted.counts_to_exit, 1u) << "a count ran to the pass where the polls run out";
    }
    for (const Seen* s : {&translated, &counted, &long_way, &through_bus, &not_carried}) {
        SCOPED_TRACE(s == &translated    ? "translated against interpreted"
                     : s == &counted     ? "counted against interpreted"
                     : s == &long_way    ? "the long way against interpreted"
                     : s == &not_carried ? "no condition carried against interpreted"
                                         : "the scratchpad through the bus against interpreted");
        test_support::expect_same_sections(interpreted.sections, s->sections);
        test_support::expect_same_counts(interpreted.moved, s->moved);
        EXPECT_EQ(interpreted.v0, s->v0);
        EXPECT_EQ(interpreted.deliveries, s->deliveries);
        EXPECT_EQ(interpreted.gpustat_polls, s->gpustat_polls);
    }
}

// The counted passes' readings given from memory (pass_steps.h) leave what reading every
// pass's words leaves: the same passes counted, to the same exits, and the same machine.
TEST_P(KitLoop, ReadingsFromMemoryLeaveWhatReadingTheWordsLeaves)
{
    const Case& c = GetParam();
    // Both runs start the loop layer from its first look: a boot forgets what it watched at
    // that look, but the count of ends to it is the last run's.
    g_pass_steps_remembered = 0;
    g_loop_pass_hot = {0, 1};
    const Seen read = run(c, Way::kCounted);
    g_pass_steps_remembered = 1;
    g_loop_pass_hot = {0, 1};
    const Seen remembered = run(c, Way::kCounted);
    EXPECT_EQ(read.remembered, 0u) << "off: every pass read from its words";
    // (A wait whose passes move nothing is counted without reading them: its starts are kept.)
    if (c.least_counted != 0 && c.least_starts_kept == 0) {
        EXPECT_GT(remembered.remembered, 0u) << "readings were given from memory";
    }
    EXPECT_EQ(remembered.counted, read.counted);
    EXPECT_EQ(remembered.counts_to_exit, read.counts_to_exit);
    test_support::expect_same_sections(read.sections, remembered.sections);
    test_support::expect_same_counts(read.moved, remembered.moved);
    EXPECT_EQ(remembered.v0, read.v0);
    EXPECT_EQ(remembered.deliveries, read.deliveries);
    EXPECT_EQ(remembered.gpustat_polls, read.gpustat_polls);
}

// The dispatches of a watched pass that only the look would count (the game text's own, where
// no interception is filled) counted where they are made leave what the look counting every
// one leaves: the same passes counted, to the same exits, and the same machine. The waits
// whose every pass calls a routine have such dispatches.
TEST_P(KitLoop, QuietDispatchesCountedWhereMadeLeaveWhatTheLookLeaves)
{
    const Case& c = GetParam();
    // Both runs start both layers from their first look (as the readings' test above).
    g_wait_pass_quiet_room_enabled = 0;
    psx_wait_pass_reset();
    g_loop_pass_hot = {0, 1};
    const Seen looked = run(c, Way::kCounted);
    g_wait_pass_quiet_room_enabled = 1;
    psx_wait_pass_reset();
    g_loop_pass_hot = {0, 1};
    const Seen counted = run(c, Way::kCounted);
    EXPECT_EQ(looked.quiet, 0u) << "off: every dispatch of a watched pass looked at";
    if (c.entry == kitloop::kCallWait || c.entry == kitloop::kCallWaitReg) {
        EXPECT_GT(counted.quiet, 0u) << "dispatches were counted where they were made";
    }
    EXPECT_EQ(counted.counted, looked.counted);
    EXPECT_EQ(counted.counts_to_exit, looked.counts_to_exit);
    test_support::expect_same_sections(looked.sections, counted.sections);
    test_support::expect_same_counts(looked.moved, counted.moved);
    EXPECT_EQ(counted.v0, looked.v0);
    EXPECT_EQ(counted.deliveries, looked.deliveries);
    EXPECT_EQ(counted.gpustat_polls, looked.gpustat_polls);
}

// A repeated pass watched again from the start it was compared with, only its pc slot and the
// units' ready cycles taken from the CPU, counts what copying every start whole counts: the
// same passes, to the same exits, and the same machine (the clock, the registers, the ready
// cycles and every count). The wait that leaves the multiplier and the GTE at work has the
// ready cycles move on with every pass: counted over and over from kept starts. With its
// multiply's latency set by root counter 1's count of lines, the first pass watched from a
// kept start after each line's tick moves the multiplier's ready cycle by other than its
// cycles, and is run.
TEST_P(KitLoop, KeptStartsCountWhatCopiedStartsCount)
{
    const Case& c = GetParam();
    psx_wait_pass_reset();
    g_loop_pass_hot = {0, 1};
    const Seen kept = run(c, Way::kCounted);
    g_wait_pass_starts_kept_enabled = 0;
    psx_wait_pass_reset();
    g_loop_pass_hot = {0, 1};
    const Seen copied = run(c, Way::kCounted);
    g_wait_pass_starts_kept_enabled = 1;
    EXPECT_EQ(copied.starts_kept, 0u) << "off: every start copied whole";
    EXPECT_GE(kept.starts_kept, c.least_starts_kept) << "repeated passes were watched again from their start";
    EXPECT_EQ(kept.counted, copied.counted) << "the same passes counted";
    EXPECT_EQ(kept.counts_to_exit, copied.counts_to_exit);
    test_support::expect_same_sections(copied.sections, kept.sections);
    test_support::expect_same_counts(copied.moved, kept.moved);
    EXPECT_EQ(kept.v0, copied.v0);
    EXPECT_EQ(kept.deliveries, copied.deliveries);
    EXPECT_EQ(kept.gpustat_polls, copied.gpustat_polls);
}

// A boot starts the loop layer from its first look, as the program's first machine starts it:
// the same wait run again on a booted machine counts the same passes, to the same exits, as
// it did from the layer's first look, whatever start the machine before watched and however
// far its count of ends had come down.
TEST_P(KitLoop, ABootCountsFromTheFirstLook)
{
    const Case& c = GetParam();
    g_loop_pass_hot = {0, 1};
    g_loop_pass_hot_in_handlers = {0, 1};
    const Seen first = run(c, Way::kCounted);
    // Machines before it that leave the layer watching other starts, or the same, counted or
    // run (a translated run with counting off and its kept blocks, inside a handler too).
    const struct Before {
        Case wait;
        Way way;
        Where where;
    } befores[] = {
        {Case{"ScratchpadPollsRunOut", kitloop::kScratchpadWait, 3001, 400000, 0, 0}, Way::kCounted, Where::kRoutine},
        {Case{"CallsPollsInRamRunOut", kitloop::kCallWait, 3001, 400000, 0, 0}, Way::kCounted, Where::kRoutine},
        {Case{"InstructionsPollsRunOut", kitloop::kInstructions, 1000, 400000, 0, 0}, Way::kCounted,
         Where::kHandlerSettled},
        {c, Way::kTranslated, Where::kRoutine},
    };
    for (const Before& b : befores) {
        SCOPED_TRACE(std::string("after ") + b.wait.name);
        run(b.wait, b.way, b.where);
        const Seen again = run(c, Way::kCounted);
        EXPECT_EQ(again.counted, first.counted) << "the same passes counted";
        EXPECT_EQ(again.counts_to_exit, first.counts_to_exit);
        EXPECT_EQ(again.chained, first.chained);
        test_support::expect_same_sections(first.sections, again.sections);
        test_support::expect_same_counts(first.moved, again.moved);
    }
}

// While a condition the block ends watch is on (exact event stepping, the idle skipper, a
// native library's cycles pending: the block-end watch word and the plain-access word), no
// block starts kept, so no end is kept or counted as a loop of kept blocks (a kept end does not
// ask for them again: its start did), and the wait leaves what its words interpreted leave
// under the same condition.
void native_cycles_none() {}

TEST_P(KitLoop, AWatchedMachineKeepsNoBlock)
{
    const Case& c = GetParam();
    struct Watched {
        const char* name;
        Watch watch;
    };
    const Watched watched[] = {
        {"exact event stepping", [](bool on) { psx_set_event_step_conservative(on ? 1 : 0); }},
        {"the idle skipper on", [](bool on) { psx_set_idle_skip_enabled(on ? 1 : 0); }},
        {"a native library's cycles pending",
         [](bool on) {
             psx_set_overlay_flush_pending_cycles(on ? native_cycles_none : nullptr);
             psx_plain_access_watch_keep(kPlainWatchOverlayFlush, on);
         }},
    };
    for (const Watched& w : watched) {
        SCOPED_TRACE(w.name);
        const Seen interpreted = run(c, Way::kInterpreted, Where::kRoutine, w.watch);
        const Seen translated = run(c, Way::kTranslated, Where::kRoutine, w.watch);
        EXPECT_EQ(translated.kept + translated.chained, 0u) << "no block kept";
        EXPECT_EQ(translated.v0, c.result);
        test_support::expect_same_sections(interpreted.sections, translated.sections);
        test_support::expect_same_counts(interpreted.moved, translated.moved);
        EXPECT_EQ(interpreted.v0, translated.v0);
        EXPECT_EQ(interpreted.deliveries, translated.deliveries);
        EXPECT_EQ(interpreted.gpustat_polls, translated.gpustat_polls);
    }
}

// A pass of the wait takes 23 cycles: some 8,700 passes before the blank, of which all but a
// few after each service of the devices are counted; 3,001 polls run out far short of it. Run
// with counting off, a pass is two kept blocks (the poll of the count and the time-out's): all
// but a few of their ends after each service are counted as a loop of blocks.
INSTANTIATE_TEST_SUITE_P(
    Waits, KitLoop,
    ::testing::Values(Case{"InstructionsUntilTheBlank", kitloop::kInstructions, 0x10000, 200000, 1, 8000, true, 17000},
                      Case{"InstructionsPollsRunOut", kitloop::kInstructions, 3001, 400000, 0, 2900, true, 5900},
                      Case{"DescriptionUntilTheBlank", kitloop::kDescription, 0x10000, 200000, 1, 8000, true, 17000},
                      Case{"DescriptionPollsRunOut", kitloop::kDescription, 3001, 400000, 0, 2900, true, 5900},
                      Case{"CallsPollsInRamUntilTheBlank", kitloop::kCallWait, 0x10000, 200000, 1, 3000},
                      Case{"CallsPollsInRamRunOut", kitloop::kCallWait, 3001, 400000, 0, 2500},
                      Case{"CallsPollsInRegisterUntilTheBlank", kitloop::kCallWaitReg, 0x10000, 200000, 1, 3000},
                      Case{"CallsPollsInRegisterRunOut", kitloop::kCallWaitReg, 3001, 400000, 0, 2500},
                      Case{"InterruptStatusUntilTheBlank", kitloop::kIStatWait, 0x10000, 200000, 1, 8000, false},
                      Case{"InterruptStatusPollsRunOut", kitloop::kIStatWait, 3001, 400000, 0, 2900, false},
                      Case{"GpuStatusUntilTheBlank", kitloop::kGpuStatWait, 0x10000, 200000, 1, 8000, false},
                      // The GPU starts its poll count again at every 1,000th read, which is
                      // run: 2,500 polls end inside a counted stretch.
                      Case{"GpuStatusPollsRunOut", kitloop::kGpuStatWait, 2500, 400000, 0, 2000, false},
                      // Its passes read I_STAT through a call and go on past the blank: they
                      // are run, not counted (none is asked for).
                      Case{"CallsInterruptStatusPastTheBlank", kitloop::kCallIStatWait, 0x10000, 200000, 0, 0,
                           false},
                      // Some 10,000 passes before the blank, both blocks of each kept (the RAM
                      // load's latency and the scratchpad's differ, so neither leaves the
                      // scoreboard as it found it: their ends are not counted as a loop);
                      // 3,001 polls run out short of it.
                      Case{"ScratchpadUntilTheBlank", kitloop::kScratchpadWait, 0x10000, 200000, 1, 0, true, 0, 15000,
                           15000},
                      Case{"ScratchpadPollsRunOut", kitloop::kScratchpadWait, 3001, 400000, 0, 0, true, 0, 5000, 5000},
                      // 2,000 passes of eighteen loads and stores, the blank far off.
                      Case{"ScratchpadCopy", kitloop::kScratchpadCopy, 2000, 400000, 2000, 0, false, 0, 1900,
                           1900 * 10},
                      // The two-block poll of I_STAT whose count's low 16 bits come round
                      // 65,536 passes from a count of 0 (the blank first), or 3,001 passes
                      // from 0xF447.
                      Case{"LowBitsOfTheCountUntilTheBlank", kitloop::kLowBitsWait, 0, 200000, 1, 8000, false},
                      Case{"LowBitsOfTheCountComeRound", kitloop::kLowBitsWait, 0x10000 - 3001, 400000, 0, 2900,
                           false},
                      // The bounded wait with a block between its two kept blocks that is never
                      // kept: no loop of kept blocks (a trail of fast exits that went on past that
                      // block would count one without it, its cycles left out).
                      Case{"GapUntilTheBlank", kitloop::kGapWait, 0x10000, 200000, 1, 7000, true, 0, 15000},
                      Case{"GapPollsRunOut", kitloop::kGapWait, 3001, 400000, 0, 2900, true, 0, 5900},
                      // The wait that keeps the multiplier and the GTE at work until the blank,
                      // its multiply's latency set by bit 0 of a RAM word: the interrupt count's
                      // (clear: 7 cycles) or the word after it (set: 14), waited out by the
                      // routine each pass calls. Every pass moves both ready cycles on by its own
                      // cycles, and each count of them stops at a line's end (root counter 1's
                      // reads): counted again from a kept start line after line.
                      Case{"UnitsAtWorkShortMultiplyUntilTheBlank", kitloop::kCallMultWait, kIrqCount, 200000, 1, 5000,
                           true, 0, 0, 0, 80},
                      Case{"UnitsAtWorkLongMultiplyUntilTheBlank", kitloop::kCallMultWait, kIrqCount + 4, 200000, 1,
                           4000, true, 0, 0, 0, 80},
                      // Set by root counter 1's count of lines: the latency turns at every line,
                      // and the pass watched from a kept start that reads the new count makes a
                      // multiply of the other latency while it waited out one of the old: its
                      // multiplier's ready cycle does not follow its cycles, and it is run, not
                      // counted as the passes after it would be.
                      Case{"UnitsAtWorkMultiplyByTheLineUntilTheBlank", kitloop::kCallMultWait, 0x1F801110, 200000, 1,
                           4000, true, 0, 0, 0, 80}),
    [](const auto& info) { return std::string(info.param.name); });

// The waits that poll with interrupts disabled, run inside a guest handler (which leaves its
// interrupts disabled): every check of translated code there only folds the cycles and counts
// its entry, which the block ends and kept blocks then make themselves. The wait run so, the
// interpreted one's words run so, and the translated run whose checks all go the whole way
// must leave the same machine and counts; the run that settles them must have settled checks
// and kept blocks, and the one that does not none. No pass is counted inside a handler.
class KitLoopInHandler : public ::testing::TestWithParam<Case> {};

TEST_P(KitLoopInHandler, ChecksSettledWhereMadeLeaveWhatTheWholeWayLeaves)
{
    const Case& c = GetParam();
    const Seen interpreted = run(c, Way::kInterpreted, Where::kHandlerSettled);
    const Seen settled = run(c, Way::kTranslated, Where::kHandlerSettled);
    const Seen whole = run(c, Way::kTranslated, Where::kHandlerWhole);
    EXPECT_EQ(interpreted.v0, c.result);
    EXPECT_GE(settled.settled, c.least_chained) << "checks were settled where they were made";
    EXPECT_EQ(whole.settled, 0u) << "off: none";
    EXPECT_GE(settled.kept, c.least_kept) << "kept blocks took the handler's check";
    EXPECT_EQ(settled.counted + whole.counted, 0u) << "no pass counted inside a handler";
    for (const Seen* s : {&settled, &whole}) {
        SCOPED_TRACE(s == &settled ? "settled against interpreted" : "the whole way against interpreted");
        test_support::expect_same_sections(interpreted.sections, s->sections);
        test_support::expect_same_counts(interpreted.moved, s->moved);
        EXPECT_EQ(interpreted.v0, s->v0);
        EXPECT_EQ(interpreted.gpustat_polls, s->gpustat_polls);
    }
    // A switch waiting: the block ends take the whole way, whose checks settle as a masked
    // handler's do, and the machine is the interpreted run's with the switch waiting too.
    const Seen interpreted_waiting = run(c, Way::kInterpreted, Where::kHandlerSwitchWaiting);
    const Seen waiting = run(c, Way::kTranslated, Where::kHandlerSwitchWaiting);
    SCOPED_TRACE("a switch waiting against interpreted");
    EXPECT_GE(waiting.settled, c.least_chained) << "the whole way settled the checks";
    EXPECT_EQ(waiting.counted, 0u);
    test_support::expect_same_sections(interpreted_waiting.sections, waiting.sections);
    test_support::expect_same_counts(interpreted_waiting.moved, waiting.moved);
    EXPECT_EQ(interpreted_waiting.v0, waiting.v0);
    EXPECT_EQ(interpreted_waiting.v0, c.result);
    EXPECT_EQ(interpreted_waiting.gpustat_polls, waiting.gpustat_polls);
}

// With counting on, the loops of a masked handler are counted too (loop_passes.h), each check
// of a counted pass counted with it: the same machine and counts as the interpreted run and as
// the translated run with that off, which counts no pass inside the handler.
TEST_P(KitLoopInHandler, PassesCountedInsideLeaveWhatRunningEveryPassLeaves)
{
    const Case& c = GetParam();
    const Seen interpreted = run(c, Way::kInterpreted, Where::kHandlerSettled);
    g_loop_pass_hot_in_handlers = {0, 1};
    const u64 inside = g_loop_passes_counted_in_handlers;
    const Seen counted = run(c, Way::kCounted, Where::kHandlerSettled);
    const u64 counted_inside = g_loop_passes_counted_in_handlers - inside;
    g_loop_passes_in_handlers_enabled = 0;
    const Seen off = run(c, Way::kCounted, Where::kHandlerSettled);
    g_loop_passes_in_handlers_enabled = 1;
    EXPECT_GE(counted.counted, c.least_counted) << "passes were counted inside the handler";
    EXPECT_EQ(counted_inside, counted.counted) << "all of them as a handler's";
    EXPECT_EQ(off.counted, 0u) << "off: none counted inside a handler";
    for (const Seen* s : {&counted, &off}) {
        SCOPED_TRACE(s == &counted ? "counted against interpreted" : "counting off against interpreted");
        test_support::expect_same_sections(interpreted.sections, s->sections);
        test_support::expect_same_counts(interpreted.moved, s->moved);
        EXPECT_EQ(interpreted.v0, s->v0);
        EXPECT_EQ(interpreted.gpustat_polls, s->gpustat_polls);
    }
}

// least_chained: the checks settled; least_kept: kept ends (a pass of a kept block's own loop
// is a kept end too); least_counted: passes counted inside the handler, those of the polls whose
// blocks are not kept (a loop of kept blocks there runs every pass, its checks settled).
INSTANTIATE_TEST_SUITE_P(
    Waits, KitLoopInHandler,
    ::testing::Values(Case{"Instructions", kitloop::kInstructions, 3001, 400000, 0, 0, false, 5900, 5900},
                      Case{"InterruptStatus", kitloop::kIStatWait, 3001, 400000, 0, 2900, false, 2900},
                      Case{"GpuStatus", kitloop::kGpuStatWait, 2500, 400000, 0, 2000, false, 2000},
                      Case{"Scratchpad", kitloop::kScratchpadWait, 3001, 400000, 0, 0, false, 5000, 5000},
                      Case{"ScratchpadCopy", kitloop::kScratchpadCopy, 2000, 400000, 2000, 0, false, 1900, 1900}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether a loop's words can be followed is read once for a loop start and then answered from
// memory (a loop of kept blocks left uncounted asks at every pass), until its words may have
// changed (the reference text registered again) or the machine is another (a reset); with
// the memory off every question reads the words.
TEST(KitLoopFollow, AnAnswerIsRememberedUntilTheWordsOrTheMachineMayHaveChanged)
{
    ctx = boot();
    std::memset(s_reference, 0, sizeof s_reference);
    put_text(kitloop::kCallWait, guest_words::kit_wait_shapes, std::size(guest_words::kit_wait_shapes), true);
    dirty_ram_register_text_image(kGameTextPhysStart, s_reference, sizeof s_reference);
    psx_wait_pass_reset();
    // The poll of I_STAT, its passes counted in a1, from its loop's head.
    const u32 head = kitloop::kIStatWait + 4;
    ctx->gpr[3] = 0x1F800000;  // v1
    ctx->gpr[kRegA1] = 100;
    auto remembered_after = [](auto ask) {
        const u64 before = g_loop_follow_answers_remembered;
        ask();
        return g_loop_follow_answers_remembered - before;
    };
    EXPECT_EQ(remembered_after([&] { EXPECT_TRUE(psx_loop_passes_follow(ctx, head)); }), 0u) << "read";
    EXPECT_EQ(remembered_after([&] { EXPECT_TRUE(psx_loop_passes_follow(ctx, head)); }), 1u) << "remembered";

    // A BREAK at the head, which the counting does not follow, in a text registered again.
    constexpr u32 kBreak = 0x0000000D;
    put_text(head, &kBreak, 1, true);
    dirty_ram_register_text_image(kGameTextPhysStart, s_reference, sizeof s_reference);
    EXPECT_EQ(remembered_after([&] { EXPECT_FALSE(psx_loop_passes_follow(ctx, head)); }), 0u) << "read again";
    EXPECT_EQ(remembered_after([&] { EXPECT_FALSE(psx_loop_passes_follow(ctx, head)); }), 1u);

    // The loop's words back, with nothing that dates them: a reset forgets the answer.
    put_words(kitloop::kCallWait, guest_words::kit_wait_shapes, std::size(guest_words::kit_wait_shapes));
    EXPECT_FALSE(psx_loop_passes_follow(ctx, head)) << "still the answer remembered";
    psx_wait_pass_reset();
    EXPECT_EQ(remembered_after([&] { EXPECT_TRUE(psx_loop_passes_follow(ctx, head)); }), 0u) << "read after a reset";

    g_loop_follow_remembered = 0;
    EXPECT_EQ(remembered_after([&] {
                  EXPECT_TRUE(psx_loop_passes_follow(ctx, head));
                  EXPECT_TRUE(psx_loop_passes_follow(ctx, head));
              }),
              0u)
        << "off: every question reads the words";
    g_loop_follow_remembered = 1;
}

} // namespace
