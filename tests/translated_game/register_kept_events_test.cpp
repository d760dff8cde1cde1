// The ways the machine saves work leave it exactly as it is without them: the device
// accesses a device promises move no event (a serial-port status poll, the CD-ROM's status,
// flags and index) as treating every access as one that may move an event, with the harness
// watching the game and as the program runs it; the kept blocks of translated code
// (measured once, then run without their steps, their loops' ends counted) as running every
// block the long way, as the program runs it (nothing watched, so that blocks are kept); and
// the other ways the table at the end names, each beside its row. The whole game boots from
// the synthetic disc through the translated BIOS (the pad driver's exchanges on the serial
// port every field, the CD reads of the boot, the movies, the title's module and the stage,
// the root counters the game reads), is driven through the title and the menu into a new
// game and the stage's play by pad (stage_play_script.h) to its second part, once with the
// way on and once with it off: the clock, every snapshot section (RAM,
// VRAM, the SPU and every device), the machine's counts, the SPU's output, VRAM, the scene
// bytes by field and how the run ended must be the same, and the run with the way on must
// really have taken it.
//
// A run leaves state behind in the process that a second run would start from (counters
// and sequence numbers the sections hold), so each run is made in a process of its own,
// forked from the test before either ran, and sends back digests of what it left.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/cdrom/cdrom.h"
#include "runtime/core/bios_hle_plan.h"
#include "runtime/guest_code/game_dispatch.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_sw_renderer.h"
#include "runtime/core/wait_passes.h"
#include "runtime/kit/kit_shortcuts.h"
#include "runtime/kit/loop_passes.h"
#include "runtime/guest_code/game_text_dispatch.h"
#include "runtime/kit/translated_kit_base.h"
#include "runtime/machine/bus_watch.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/device_table.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/memory_plain_store.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/machine/dma_gpu_ll.h"
#include "runtime/machine/irq_check_state.h"
#include "runtime/machine/pass_steps.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/sio/pad.h"
#include "runtime/sio/sio.h"
#include "runtime/sound/spu_device_row.h"
#include "runtime/sound/spu_render_paths.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/machine_leaves.h"
#include "tests/translated_game/whole_game_run.h"

namespace {

using namespace gametest;

constexpr Modes kNever{-100, -100, -100};  // the run ends when the stage's script is done
constexpr u32 kFieldBudget = 4000;
constexpr u32 kVramWidth = 1024, kVramHeight = 512;
constexpr u32 kMostSections = 16;

using test_support::fnv1a;

// A way of saving work: its switch, and what counts the work it saved.
struct Way {
    const char* name;
    i32* on;
    const u64* taken;
    u64 least_per_field;  // what a run with the way on saves at least, by field
    // The harness watches the game's stores (a frame ends at the game's count) and routines,
    // or, as the program runs, nothing (a frame ends at a blank): a watched store goes through
    // the harness's write handler, with which no block is kept.
    bool watched;
    // A way held off in both runs, where it would take the work this one saves (null: none).
    i32* held_off = nullptr;
    // Called after the switch is written, where a word sums it up with others (null: none).
    void (*written)() = nullptr;
    // Both runs with no reader of the BIOS call interception's records (as the program runs
    // without the debug server), so that none is taken; else both with one.
    bool unread = false;
};

void PrintTo(const Way& w, std::ostream* os)
{
    *os << w.name;
}

// What a run left, as plain words a pipe carries.
struct Left {
    u64 cycles = 0, kept = 0;
    u64 counts[10] = {};
    u32 end = 0, fields = 0, first_play = 0, play_frames = 0, sections = 0;
    u64 section_digest[kMostSections] = {};
    u64 section_names = 0, seen = 0, audio = 0, audio_samples = 0, audio_sounding = 0, vram = 0;
    u64 calls_recorded = 0, call_records = 0;  // the BIOS call interception's records
};

Left run(const Way& way, bool on)
{
    *way.on = on ? 1 : 0;
    if (way.held_off != nullptr)
        *way.held_off = 0;
    if (way.written != nullptr)
        way.written();
    psx_hle_set_recording(!way.unread);  // the interception's records compared, as the debug server reads them
    Left out;
    const GameDisc disc = game_disc_paths(DUREZAVOR_GAME_DISC_DIR);
    WholeGameRun w(true, disc, disc.iso, way.watched);
    u32 menu_frames = 0;
    if (way.watched) {
        drive_to_new_game(w);
    } else {
        // With a frame ending at a blank the menu can come up in the frame the first press
        // lets go: it is pressed once it has stood for a few frames.
        w.press_at(modes::kTitleWait, PAD_BTN_START);
        w.each_frame([&w, &menu_frames](u32) {
            if (w.modes() == modes::kMenuRaised && ++menu_frames == 4)
                w.press_at(modes::kMenuRaised, PAD_BTN_START);
        });
    }
    std::vector<PlaySeen> play;
    play_stage(w, play, [&w] { w.stop(); });
    const biostest::MachineCounts before = biostest::MachineCounts::now();
    const u64 first_record = psx_hle_ring_seq();
    const End end = w.run_until(kNever, kFieldBudget);
    const biostest::MachineLeaves leaves = biostest::machine_leaves(w.g.m, before, end);
    out.cycles = psx_get_cycle_count();
    out.kept = *way.taken;
    const biostest::MachineCounts& c = leaves.moved;
    const u64 counts[] = {c.cycles, c.fast_none, c.fast_sr, c.full_checks, c.total_checks,
                          c.deliveries, c.vblanks, c.io, c.stores, c.hits};
    std::copy(std::begin(counts), std::end(counts), out.counts);
    out.end = static_cast<u32>(end);
    out.fields = static_cast<u32>(w.seen.size());
    out.first_play = w.first(modes::kPlay);
    out.play_frames = static_cast<u32>(play.size());
    out.sections = static_cast<u32>(std::min<size_t>(leaves.sections.bodies.size(), kMostSections));
    for (u32 i = 0; i < out.sections; ++i)
        out.section_digest[i] = fnv1a(leaves.sections.bodies[i].data(), leaves.sections.bodies[i].size());
    for (const std::string& name : leaves.sections.names)
        out.section_names = fnv1a(name.data(), name.size() + 1, out.section_names);
    out.seen = fnv1a(w.seen.data(), w.seen.size() * sizeof(Modes));
    const std::vector<i16>& audio = w.spu.audio();
    out.audio = fnv1a(audio.data(), audio.size() * sizeof(i16));
    out.audio_samples = audio.size();
    for (i16 v : audio)
        out.audio_sounding += v != 0;
    std::vector<u16> vram;
    vram.reserve(kVramWidth * kVramHeight);
    for (u32 y = 0; y < kVramHeight; ++y)
        for (u32 x = 0; x < kVramWidth; ++x)
            vram.push_back(gpu_vram_peek(x, y));
    out.vram = fnv1a(vram.data(), vram.size() * sizeof(u16));
    out.calls_recorded = psx_hle_ring_seq() - first_record;
    for (u64 n = first_record; n < psx_hle_ring_seq(); ++n) {
        const PsxHleRecord* held = psx_hle_ring_entry(n);  // the ring keeps the newest
        if (held == nullptr)
            continue;
        const PsxHleRecord& r = *held;
        const u64 fields[] = {r.seq,    r.first_cycle,  r.latest_cycle, r.vector,  r.call,    r.args[0],
                              r.args[1], r.args[2],     r.args[3],      r.ra,      r.result,  r.repeats,
                              r.thread_block, r.outcome, r.in_exception};
        out.call_records = fnv1a(fields, sizeof fields, out.call_records);
    }
    return out;
}

// The run in a child process of its own.
Left run_fresh(const Way& way, bool on)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const Left left = run(way, on);
        const ssize_t wrote = write(fds[1], &left, sizeof left);
        _exit(wrote == static_cast<ssize_t>(sizeof left) ? 0 : 1);
    }
    close(fds[1]);
    Left left;
    size_t got = 0;
    while (got < sizeof left) {
        const ssize_t n = read(fds[0], reinterpret_cast<char*>(&left) + got, sizeof left - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run's process ended badly";
    EXPECT_EQ(got, sizeof left) << "the run sent back what it left";
    return left;
}

class SavedWork : public ::testing::TestWithParam<Way> {};

TEST_P(SavedWork, TheWholeGameLeavesWhatItLeavesWithoutIt)
{
    const Way& way = GetParam();
    const Left refused = run_fresh(way, false);
    const Left taken = run_fresh(way, true);
    ASSERT_EQ(refused.end, static_cast<u32>(End::Stopped)) << "the stage's script ran to its end";
    EXPECT_NE(refused.first_play, 0u) << "the stage was in play";
    EXPECT_GT(refused.play_frames, 300u) << "the stage was played";
    EXPECT_GT(refused.sections, 4u);
    EXPECT_GT(refused.audio_sounding, 0u) << "the music sounded";
    EXPECT_EQ(refused.kept, 0u) << "off, nothing is saved";
    EXPECT_GT(taken.kept, way.least_per_field * refused.fields) << "on, the way was taken";

    EXPECT_EQ(taken.end, refused.end);
    EXPECT_EQ(taken.cycles, refused.cycles);
    EXPECT_EQ(taken.fields, refused.fields);
    EXPECT_EQ(taken.play_frames, refused.play_frames);
    EXPECT_EQ(taken.seen, refused.seen) << "the scene bytes by field";
    static const char* const kCounts[] = {"cycles",     "fast_none", "fast_sr", "full_checks", "total_checks",
                                          "deliveries", "vblanks",   "io",      "stores",      "hits"};
    for (size_t i = 0; i < std::size(kCounts); ++i)
        EXPECT_EQ(taken.counts[i], refused.counts[i]) << "the machine's count " << kCounts[i];
    ASSERT_EQ(taken.sections, refused.sections);
    EXPECT_EQ(taken.section_names, refused.section_names);
    std::vector<const char*> names;  // the sections' devices, as machine_sections lists them
    const PsxDeviceTable& table = psx_device_table();
    for (u32 i = 0; i < table.count; ++i)
        if (table.entries[i].snapshot != nullptr)
            names.push_back(table.entries[i].name);
    for (u32 i = 0; i < refused.sections; ++i)
        EXPECT_EQ(taken.section_digest[i], refused.section_digest[i])
            << "snapshot section " << i << " (" << (i < names.size() ? names[i] : "?") << ")";
    EXPECT_EQ(taken.audio_samples, refused.audio_samples);
    EXPECT_EQ(taken.audio, refused.audio) << "the SPU's output";
    EXPECT_EQ(taken.vram, refused.vram) << "VRAM";
    if (way.unread)
        EXPECT_EQ(refused.calls_recorded, 0u) << "with no reader nothing is recorded";
    else
        EXPECT_GT(refused.calls_recorded, 100u) << "the interception recorded the boot's calls";
    EXPECT_EQ(taken.calls_recorded, refused.calls_recorded);
    EXPECT_EQ(taken.call_records, refused.call_records) << "the BIOS call interception's records";
}

// A field's pad exchange alone polls the serial port's status scores of times; the game's
// wait loops and polls end thousands of blocks kept in a field (run as the program runs it),
// and the vertical-sync wait's poll is counted thousands of passes a field in the title.
INSTANTIATE_TEST_SUITE_P(
    Ways, SavedWork,
    ::testing::Values(
        // Device accesses their device promises move no event, the harness watching and not.
        Way{"RegistersThatKeepEvents", &g_io_register_keeps_events_enabled, &g_io_register_kept_events, 20, true},
        Way{"RegistersThatKeepEventsUnwatched", &g_io_register_keeps_events_enabled, &g_io_register_kept_events, 20,
            false},
        // The SPU's register reads (the sound driver's polls of the status and the voices'
        // envelopes) promised to move no event, as the other devices' polls are.
        Way{"SpuReadsThatKeepEvents", &g_spu_reads_keep_events_enabled, &g_spu_reads_kept_events, 5, false},
        // The DMA controller's address and block count writes to a channel at rest (each
        // transfer's setting up before its start) promised to move no event.
        Way{"DmaSetupWritesThatKeepEvents", &g_dma_setup_writes_keep_events_enabled, &g_dma_setup_writes_kept, 2,
            false},
        // Kept blocks, and the conditions a kept start found carried into the block it goes
        // straight on into; the scratchpad's loads and stores made as plain memory; block ends
        // whose run starts with a load's credit live, settled at once.
        Way{"KeptBlocks", &g_psx_kept_enabled, &g_psx_kept_ends, 1000, false},
        Way{"KeptConditionsCarried", &g_psx_kept_carry_enabled, &g_psx_kept_carried, 100, false},
        // A start the conditions were carried to, its scoreboard known from the measurement
        // the block before it ran from (some 1,500 a field).
        Way{"KeptStartsFollowingKnown", &g_psx_kept_follows_enabled, &g_psx_kept_follows_known, 100, false},
        Way{"ScratchpadAsMemory", &g_psx_kit_scratchpad_enabled, &g_psx_kit_scratchpad_plain, 1000, false},
        Way{"BlockEndsWithALiveCredit", &g_psx_kit_live_ends_enabled, &g_psx_kit_live_ends, 1000, false},
        // A loop of kept blocks the counted passes follow, asked at once where it comes round.
        Way{"KeptLoopsFollowedAskedAtOnce", &g_psx_kept_followed_loops_enabled, &g_psx_kept_followed_loops, 100, false},
        // Block ends and runs whose line fetches miss (the cache's fills, the ROM's fetches
        // under a live credit) settled at once with their fills; runs inside a block that
        // start with a live credit settled at once.
        Way{"MissedFetchesSettledAtOnce", &g_psx_kit_missed_fetches_enabled, &g_psx_kit_missed_fetches, 100, false},
        // Block ends whose one later line misses while a credit is live (a loop's body reaching
        // a line not yet filled under a load's credit), settled at once with the fill.
        Way{"LiveLinesMissedSettledAtOnce", &g_psx_kit_live_lines_missed_enabled, &g_psx_kit_live_lines_missed, 1,
            false},
        Way{"RunsWithALiveCredit", &g_psx_kit_live_runs_enabled, &g_psx_kit_live_runs, 10, false},
        // Counted passes of wait loops (the vertical-sync wait's poll, whose words the disc
        // holds), and the answer to whether a loop's words can be followed remembered per start.
        Way{"CountedPasses", &g_wait_passes_enabled, &g_loop_passes_counted, 1000, false},
        Way{"LoopAnswersRemembered", &g_loop_follow_remembered, &g_loop_follow_answers_remembered, 10, false},
        // A look at a loop whose words the counting cannot follow answered from memory (the
        // loops of the blank's handler come round after every rest: some 70 a field).
        Way{"LoopNeversRemembered", &g_loop_never_remembered, &g_loop_never_answers_remembered, 20, false},
        // A counted wait's pass read again from memory, its counters some passes on (some 90
        // a field).
        Way{"PassReadingsRemembered", &g_pass_steps_remembered, &g_pass_steps_readings_remembered, 20, false},
        // A pass that cannot be counted from its state (the kernel's wait whose pass runs too
        // long to read whole) answered from memory when read again from that same state (some
        // 0.6 a field in this run: taken at all).
        Way{"PassReadingsNotCountingRemembered", &g_pass_steps_not_now_remembered, &g_pass_steps_not_now_answers, 0,
            false},
        // Game text going on at once past the BIOS call interception where it does nothing
        // (the intro skip's, installed for the whole run), and while a handler runs.
        Way{"GameTextPastAQuietInterception", &g_dispatch_quiet_interception_enabled,
            &g_dispatch_quiet_interception_passed, 1000, false, nullptr, game_text_dispatch_switches_written},
        Way{"GameTextAtOnceInAHandler", &g_dispatch_at_once_in_handler_enabled, &g_dispatch_at_once_in_handler, 100,
            false, nullptr, game_text_dispatch_switches_written},
        // Its stretches reading the intro's entry once where they begin (outside the text, as
        // the image has it), its compare then left out of every next pc's tests.
        Way{"GameTextWithTheIntrosEntryReadOnce", &g_dispatch_at_once_entry_read_once_enabled,
            &g_dispatch_at_once_entry_read_once, 2, false},
        // A game routine found unchanged kept so through the dirty marks of pages outside the
        // game's text (the CD-ROM's DMA into data), without comparing its bytes again.
        Way{"RoutinesUnchangedThroughMarksOutside", &g_game_checks_by_text_pages_enabled, &g_game_checks_by_text_pages,
            10, false},
        // The dispatches of a watched wait pass counted where they are made, not by the look:
        // the game text's where the interception does nothing, and the dispatch loop's (with
        // what the interception does at them noted; the kernel's call vectors among them).
        Way{"WaitPassDispatchesCountedWhereMade", &g_wait_pass_quiet_room_enabled, &g_wait_pass_quiet_dispatches,
            100, false},
        // The dispatch loop leaving out its call of that interception where it is quiet.
        Way{"TheLoopPastAQuietInterception", &g_dispatch_loop_passes_quiet_hook_enabled,
            &g_dispatch_loop_passed_quiet_hook, 100, false, nullptr, bios_hle_loop_hook_written},
        // The kernel call stubs' words read straight from RAM by the loop (the game's and the
        // kernel's calls through the three vectors).
        Way{"CallStubsReadFromRam", &g_dispatch_call_stub_reads_ram_enabled, &g_dispatch_call_stub_ram_reads, 1,
            false},
        // Their four issues' cycles charged once, where four charges of one would only grow a
        // batch.
        Way{"CallStubsChargedOnce", &g_dispatch_call_stub_charges_once_enabled, &g_dispatch_call_stub_charges_once, 1,
            false},
        // The sync before an access that keeps events moving the accessed device alone; the
        // horizon after a service's short last step foreseen; the scheduled events served once
        // in a sync.
        Way{"SyncsOfTheAccessedDeviceAlone", &g_io_sync_one_row_enabled, &g_io_rows_left_behind, 200, true},
        Way{"SyncsOfTheAccessedDeviceAloneUnwatched", &g_io_sync_one_row_enabled, &g_io_rows_left_behind, 200, false},
        Way{"HorizonsFromAServicesLastStep", &g_service_horizon_from_step_enabled, &g_service_scans_saved, 50, false},
        Way{"EventsServicedOnceInASync", &g_io_sync_events_serviced_once_enabled, &g_io_sync_event_services_saved, 200,
            false},
        // The sync before a poll of the CD-ROM drive's status or flags, or a write of its index,
        // leaving the drive where it stands, as it leaves the others.
        Way{"SyncsLeavingTheDriveBehind", &g_io_sync_leaves_row_enabled, &g_io_syncs_left_row, 20, false},
        // Those syncs moving the interrupt controller's count alone with nothing called.
        Way{"SyncsMovingTheCountAlone", &g_io_sync_count_alone_enabled, &g_io_syncs_count_alone, 50, false},
        // The sync before a poll of the GPU's status, the serial port's or a root counter the
        // lean way: the count alone for the GPU's row, which has no advance; only the clock kept
        // across the advance of the port's and the counters' (some 400 a field in the bench's run).
        Way{"OneRowSyncsTheLeanWay", &g_io_sync_for_lean_enabled, &g_io_syncs_for_lean, 100, false},
        // The scan of the sync after a write to a device's registers (the CD-ROM's, the SPU's,
        // the DMA controller's) standing for the next sync, which then moves the accessed
        // device alone or stays quiet (some 40 a field).
        Way{"DevicesLagAfterAWrite", &g_io_lag_after_write_enabled, &g_io_lags_after_write, 10, false},
        // The horizon after the step of a full sync (the drive at work, so that no device may
        // lag) placed where the scan before it found the next event (some 35 a field).
        Way{"HorizonsFromASyncsStep", &g_io_sync_horizon_from_step_enabled, &g_io_sync_scans_saved, 20, false},
        // A service's steps counting the root counters', the vertical blank's and the SPU
        // sample's events down instead of asking them, and leaving the sample event's advance
        // out of the steps short of it. (The services for the GPU list walker's steps alone,
        // below, make no such steps: these ways save in the other services.)
        Way{"EventsCountedDownInAService", &g_service_events_counted_enabled, &g_service_event_asks_saved, 200,
            false},
        Way{"AdvancesLeftOutOfAServicesSteps", &g_service_advances_left_out_enabled, &g_service_advances_left_out,
            100, false},
        // The GPU list walker's steps (a table going to the GPU while the blank's handler runs
        // the sound tick) moving the DMA controller alone, each step served (the lazy walk
        // held off); and the walk going lazily, its steps no events of their own.
        Way{"WalkerStepsAlone", &g_service_walker_alone_enabled, &g_service_walker_alone_steps, 100, false,
            &g_dma_walker_lazy_enabled},
        Way{"WalkerLazy", &g_dma_walker_lazy_enabled, &g_dma_walker_lazy_steps, 100, false},
        Way{"WalkerLazyWatched", &g_dma_walker_lazy_enabled, &g_dma_walker_lazy_steps, 100, true},
        // The lagged walk's links resolved and its headers read in place, as the bus reads them.
        Way{"WalkerPlainReads", &g_dma_walker_plain_reads_enabled, &g_dma_walker_plain_read_steps, 100, false},
        // GPU words from RAM handed over in spans; a spoiled watched pass's stores only counted.
        Way{"GpuWordSpans", &g_gpu_word_spans_enabled, &g_gpu_word_span_words, 1000, false},
        Way{"SpoiledPassStoresCounted", &g_bus_watch_spoiled_stores_counted_only, &g_bus_watch_spoiled_stores_passed,
            100, false, &g_bus_watch_spoiled_stores_plain},
        // A spoiled watched pass's later stores the plain way (none noted).
        Way{"SpoiledPassStoresPlain", &g_bus_watch_spoiled_stores_plain, &g_bus_watch_spoiled_plain_passes, 10, false},
        // A handler's checks (interrupts disabled there) settled where translated code makes them.
        Way{"HandlerChecksSettled", &g_irq_handler_checks_settled_enabled, &g_irq_handler_checks_settled, 1000,
            false},
        // The title's and the menu's tile layers drawn on the software rasteriser's tile rows.
        Way{"TileRows", &g_sw_tile_rows_enabled, &g_sw_tile_rows, 10, false},
        // Of those, the whole 16 x 16 tiles drawn in straight row pairs.
        Way{"WholeTiles", &g_sw_whole_tiles_enabled, &g_sw_whole_tiles, 10, false},
        // Of those, the tiles whose palettes have no entry 0x8000 blended where they draw 0.
        Way{"WholeTilesBlended", &g_sw_whole_tiles_blended_enabled, &g_sw_whole_tiles_blended, 10, false},
        // A list node's packet that is one whole command collected at once at the GP0 port.
        Way{"WholeCommandSpans", &g_gp0_whole_command_spans_enabled, &g_gp0_whole_command_spans, 10, false},
        // The boot's CD waits (event tests through the B0 vector, each call recorded by the
        // interception) counted.
        Way{"PassesThroughKernelCalls", &g_wait_passes_through_calls_enabled, &g_wait_passes_through_calls, 100,
            false},
        // The same with no reader of the interception's records: none taken, every pass a
        // repeat as far as the records go.
        Way{"PassesThroughKernelCallsUnread", &g_wait_passes_through_calls_enabled, &g_wait_passes_through_calls,
            100, false, nullptr, nullptr, true},
        // The anchors of the dispatches' wait passes whose words the counting cannot follow
        // remembered by pc (the game's waits come round several, one per routine they call:
        // some 30 readings saved a field).
        Way{"WaitAnchorsNeverFollowedRemembered", &g_wait_pass_nevers_remembered, &g_wait_pass_nevers_answered, 10,
            false},
        // A repeated wait pass watched again from the start it was compared with, its CPU not
        // copied again (some 25 a field).
        Way{"WaitPassStartsKept", &g_wait_pass_starts_kept_enabled, &g_wait_pass_starts_kept, 2, false},
        // The pad driver's waits on the serial port's status at the blank (loops of the kernel's
        // code inside the blank's handler) counted: the port's promise of its status reads, the
        // loops of a masked handler looked at, and the loops whose words RAM does not hold
        // counted as they leave the machine (some hundreds of passes a field).
        Way{"SerialStatusRepeats", &g_sio_status_repeats_enabled, &g_sio_status_reads_repeated, 100, false},
        // The syncs before those status polls leaving the port where it stands short of its next
        // event (some 130 a field in the bench's run, most while a pad's byte shifts).
        Way{"SerialStatusLeavingThePortBehind", &g_sio_status_leaves_row_enabled, &g_sio_status_reads_leaving_row,
            20, false, nullptr, sio_status_leaves_row_written},
        Way{"LoopPassesInHandlers", &g_loop_passes_in_handlers_enabled, &g_loop_passes_counted_in_handlers, 100,
            false},
        Way{"UnreadLoopPasses", &g_loop_unread_passes_enabled, &g_loop_unread_passes_counted, 100, false},
        // A loop's passes counted from the first pass after one that ran into the service point,
        // when it goes the way of the pass before that one (the game's waits, their passes cut
        // at the device events: some 28 counts a field).
        Way{"LoopPassesAlikePastAService", &g_loop_alike_past_services_enabled, &g_loop_counts_past_services, 10,
            false},
        // The CD-ROM DMA's words moved in one go in a service's steps (the boot's, the movies'
        // and the title's reads).
        Way{"CdWordsPacedInAService", &g_dma_cd_paced_enabled, &g_dma_cd_paced_scans, 10, false},
        // The CD-ROM DMA's words moved as runs of what the drive has ready, run as the program
        // runs (with the harness watching the stores, none is made).
        Way{"CdWordsInRuns", &g_dma_cd_runs_enabled, &g_dma_cd_run_words, 100, false},
        // Within the runs, the disc's words landing on unchanged game text made for a stretch
        // at once, each as the whole RAM store makes it (its bytes alone).
        Way{"CdWordsOntoUnchangedText", &g_dma_cd_text_spans_enabled, &g_dma_cd_text_span_words, 10, false},
        // The drive's advances that only count a read down to its next sector (or wait for a
        // response not yet due) made as that countdown alone (the boot's, the movies' and
        // the title's reads: hundreds a field).
        Way{"CdCountdownsAlone", &g_cdrom_advance_countdown_enabled, &g_cdrom_advances_counted_down, 100, false},
        // A translated function's loads of the devices' registers (the status polls, the GPU's
        // and the CD-ROM's reads) settled in one go, their latency from one table read.
        Way{"IoLoadsAtOnce", &g_psx_io_loads_at_once_enabled, &g_psx_io_loads_at_once, 100, false},
        // The same for its loads of the BIOS ROM (the kernel's tables and strings), read from
        // the ROM as it lies.
        Way{"RomLoadsAtOnce", &g_psx_rom_loads_at_once_enabled, &g_psx_rom_loads_at_once, 10, false},
        // The whole RAM stores whose bookkeeping has nothing to do (the kernel's data, the
        // disc's words landing on unchanged game text) made as their bytes alone.
        Way{"QuietWholeRamStores", &g_ram_stores_quiet_enabled, &g_ram_stores_quiet, 100, false},
        // The kernel's pages dirty already with no body verdict on them out of the pages with
        // store work, so that the stores into the kernel's data take the plain way (the pages
        // turn quiet a few times a run: counted as they do).
        Way{"KernelQuietPages", &g_kernel_quiet_pages_enabled, &g_kernel_quiet_pages_made, 0, false},
        // The SPU's reverb steps left out while nothing reaches its cleared work area (the
        // game keeps the reverb on with no voice feeding it: some 370 steps a field).
        Way{"QuietReverbSteps", &g_spu_quiet_reverb_enabled, &g_spu_quiet_reverb_steps, 100, false},
        // The SPU's runs of frames in which few voices play rendered voice by voice, not in
        // lanes of eight (the game's music and effects: one to three voices most frames).
        Way{"FewVoicesApart", &g_spu_few_voices_apart_enabled, &g_spu_few_voices_apart_frames, 100, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
