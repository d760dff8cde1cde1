// Counted wait passes of translated code (runtime/core/wait_passes.h) leave exactly what
// running every pass leaves. The translated BIOS booted from the reset vector on the bootable
// synthetic image, with a disc xorriso makes that holds no boot file, keeps its intro shell
// running: its field wait polls the GPU status word (which changes when the field comes),
// calls the CD-ROM driver's poll (stack stores that store what is there, the drive serviced
// through an index write that changes nothing and a flags read) and the sound tick (a root
// counter on the horizontal blank, whose value changes every line, in the middle of the
// passes counted between two lines). After a few fields the field wait is also called on its
// interrupt road: I_MASK unmasked, I_STAT polled until the blank comes, the poll called
// every pass. Each case runs with counting off and on from the same start, and everything
// the machine keeps is compared: every snapshot section (CPU, RAM, scratchpad, clock, code
// pages, cache tags and every device), the checks' fast exits and full checks, deliveries,
// I/O accesses, stores, dispatches, the dispatch log and how the run ended; and the run with
// counting must really have counted passes. The shell's fields run once more with the
// program's own start-up hooks installed (the diagnostics' recorder sees every dispatch):
// counting must hold there too, and the recorder's dispatch tail (its newest entries, their
// cycles, and how many were ever recorded) must be what running every pass records. And a
// disc's boot with the intro skipped by the BIOS call interception: the executable's loader
// waits on its reads by testing the read's events through the B0 vector pass after pass, each
// call recorded by the interception; the passes through the vector's stub are counted, and
// the interception's records (their repeat counts and latest cycles) must be what running
// every pass records.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/core/wait_passes.h"
#include "runtime/diag/trace/diag_install.h"
#include "runtime/diag/trace/fntrace.h"
#include "runtime/diag/trace/fntrace_internal.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/sound/spu.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/bootable_image.h"
#include "tests/translated_bios/machine_leaves.h"
#include "translated_bios/boot_addresses.h"
#include "translated_bios/boot_loader_addresses.h"

namespace {

using namespace biostest;

constexpr u32 kFieldWait = 0x800315A8;     // a0 = mode (0: the interrupt road), a1 = the poll
constexpr u32 kShellPoll = 0x80031DAC;     // the CD-ROM driver's poll, then the sound tick
constexpr u32 kShellFields = 24;

struct Leaves {
    MachineLeaves machine;
    u64 counted = 0;
    u64 starts_kept = 0;  // repeated passes watched again from the start compared
    u64 waited = 0;  // the field wait's call
    // With the recorder: the dispatches it recorded and its tail as (cycle, pc, ra, sp).
    u64 recorded = 0;
    std::vector<std::array<u64, 4>> tail;
};

// The program's start-up hooks while a run lasts (the machine's own put back after it).
class Recorder {
public:
    explicit Recorder(bool on) : on_(on), hooks_(g_machine_hooks), observer_(g_wait_pass_observer)
    {
        if (!on_)
            return;
        diag_install_machine_hooks();
        fntrace_reset_for_test();
    }
    ~Recorder()
    {
        machine_hooks_restore(hooks_);
        g_wait_pass_observer = observer_;
    }
    void keep(Leaves& out) const
    {
        if (!on_)
            return;
        out.recorded = g_disp_tail.sequence();
        for (u32 k = 0; k < g_disp_tail.size(); ++k) {
            const DispTailEntry& e = *g_disp_tail.newest(k);
            out.tail.push_back({e.cycle, e.pc, e.ra, e.sp});
        }
    }

private:
    bool on_;
    MachineHooks hooks_;
    PsxWaitPassObserver observer_;
};

std::string make_disc(const test_support::TempDir& tmp)
{
    const auto root = tmp / "root";
    std::filesystem::create_directories(root);
    const std::string readme = "no boot file here\r\n";
    test_support::write_file(root / "README.TXT", readme.data(), readme.size());
    const auto iso = tmp / "shell.iso";
    EXPECT_TRUE(disc_test::run_tool("xorriso -as mkisofs -quiet -V DZSHELL -sysid PLAYSTATION -o " +
                                    disc_test::shell_quote(iso) + " " + disc_test::shell_quote(root)));
    return iso.string();
}

// The boot disc's executable is entered here (never run: the boot is stopped at its entry).
constexpr u32 kExeEntry = 0x80010000;

struct BootLeaves {
    Leaves leaves;
    u64 through_calls = 0;
    u64 in_room = 0;  // dispatches of watched passes counted where the dispatch loop made them
    std::vector<PsxHleRecord> records;  // the interception's records the run made
};

// The disc booted with the intro skipped (the interception installed) to the executable's
// entry.
BootLeaves boot_disc(const std::string& iso, bool counting, bool through_calls, bool recorder)
{
    static const SyntheticImage image = bootable_image();
    BiosMachine m(image);
    const Recorder hooks(recorder);
    m.log_only({kernel_bodies().boot_failure});
    m.stand_in(kernel_bodies().boot_failure_halt, stopping());
    m.stand_in(kExeEntry, stopping());
    gr_set_backend(GR_KIND_SOFTWARE);
    gpu_init();
    spu_init();
    cdrom_init(iso.c_str());
    psx_bios_hle_configure(0, 1);
    m.intercept_bios_calls = true;
    g_wait_passes_enabled = counting ? 1 : 0;
    g_wait_passes_through_calls_enabled = through_calls ? 1 : 0;
    const MachineCounts before = MachineCounts::now();
    const u64 counted_before = g_wait_passes_counted, through_before = g_wait_passes_through_calls;
    const u64 room_before = g_wait_pass_quiet_dispatches;
    psx_hle_set_recording(true);  // the interception's records compared, as the debug server reads them
    const u64 first_record = psx_hle_ring_seq();
    BootLeaves out;
    const End end = m.run(virezazi::kResetVector, 600);
    psx_hle_set_recording(false);
    g_wait_passes_enabled = 1;
    g_wait_passes_through_calls_enabled = 1;
    psx_bios_hle_configure(0, 0);
    out.leaves.counted = g_wait_passes_counted - counted_before;
    out.through_calls = g_wait_passes_through_calls - through_before;
    out.in_room = g_wait_pass_quiet_dispatches - room_before;
    out.leaves.machine = machine_leaves(m, before, end);
    hooks.keep(out.leaves);
    for (u64 n = first_record; n < psx_hle_ring_seq(); ++n) {
        const PsxHleRecord* held = psx_hle_ring_entry(n);
        EXPECT_NE(held, nullptr) << "the ring holds the boot's records";
        if (held == nullptr)
            break;
        out.records.push_back(*held);
        out.records.back().seq -= first_record;  // the ring goes on from run to run
    }
    return out;
}

bool operator==(const PsxHleRecord& a, const PsxHleRecord& b)
{
    return a.seq == b.seq && a.first_cycle == b.first_cycle && a.latest_cycle == b.latest_cycle &&
           a.vector == b.vector && a.call == b.call && std::equal(a.args, a.args + 4, b.args) && a.ra == b.ra &&
           a.result == b.result && a.repeats == b.repeats && a.thread_block == b.thread_block &&
           a.outcome == b.outcome && a.in_exception == b.in_exception;
}

// The shell booted for `fields` fields; with field_wait, booted to the shell's first field
// wait, which is then called on its interrupt road and returns at the next blank.
// starts_kept: a pass that repeated watched again from the start it was compared with.
Leaves run(const std::string& iso, bool counting, u32 fields, bool field_wait, bool recorder, bool starts_kept = true)
{
    static const SyntheticImage image = bootable_image();
    BiosMachine m(image);
    const Recorder hooks(recorder);
    m.log_only({virezazi::kShellRun, kFieldWait, kernel_bodies().boot_failure});
    m.stand_in(kernel_bodies().boot_failure_halt, stopping());
    gr_set_backend(GR_KIND_SOFTWARE);
    gpu_init();
    spu_init();  // the machine leaves the sound chip as the last run left it
    cdrom_init(iso.c_str());
    psx_bios_hle_configure(0, 0);
    g_wait_passes_enabled = counting ? 1 : 0;
    g_wait_pass_starts_kept_enabled = starts_kept ? 1 : 0;
    const u64 kept_before = g_wait_pass_starts_kept;
    // The boot stops where the shell first asks for the field wait (a dispatch, so nothing
    // is left half done), and the wait is then called on its interrupt road.
    if (field_wait)
        m.stand_in(kFieldWait, stopping());
    const MachineCounts before = MachineCounts::now();
    const u64 counted_before = g_wait_passes_counted;
    Leaves out;
    End end = m.run(virezazi::kResetVector, fields);
    if (field_wait && end == End::Stopped) {
        m.take_out(kFieldWait);
        psx_write_word(kIStatAddress, ~kIrqVblankBit);  // a blank already come is no wait
        const u64 at_call = psx_get_cycle_count();
        end = m.call(kFieldWait, {0, kShellPoll}, fields);
        out.waited = psx_get_cycle_count() - at_call;
    }
    g_wait_passes_enabled = 1;
    g_wait_pass_starts_kept_enabled = 1;
    out.counted = g_wait_passes_counted - counted_before;
    out.starts_kept = g_wait_pass_starts_kept - kept_before;
    out.machine = machine_leaves(m, before, end);
    hooks.keep(out);
    return out;
}

void expect_same(const Leaves& stepped, const Leaves& counted)
{
    expect_same_leaves(stepped.machine, counted.machine);
    EXPECT_EQ(stepped.waited, counted.waited);
    EXPECT_EQ(stepped.recorded, counted.recorded) << "the dispatches the recorder saw";
    EXPECT_EQ(stepped.tail, counted.tail) << "the recorder's dispatch tail";
}

struct Case {
    const char* name;
    u32 fields;
    bool field_wait;
    End end;            // how the run ends
    u64 least_counted;  // passes the counting run must have counted at the least
    bool recorder = false;  // the program's start-up hooks installed
};

class WaitPasses : public ::testing::TestWithParam<Case> {};

TEST_P(WaitPasses, CountedPassesLeaveWhatRunningEveryPassLeaves)
{
    const Case& c = GetParam();
    test_support::TempDir tmp;
    const std::string iso = make_disc(tmp);
    const Leaves stepped = run(iso, false, c.fields, c.field_wait, c.recorder);
    const Leaves counted = run(iso, true, c.fields, c.field_wait, c.recorder);
    const Leaves copied = run(iso, true, c.fields, c.field_wait, c.recorder, false);
    ASSERT_EQ(to_string(stepped.machine.end), to_string(c.end));
    EXPECT_EQ(stepped.counted, 0u) << "counting off counts nothing";
    EXPECT_GE(counted.counted, c.least_counted) << "passes were counted";
    EXPECT_GT(stepped.machine.moved.cycles, 500000u) << "the run took a field at least";
    if (c.recorder) {
        EXPECT_GT(stepped.recorded, c.least_counted) << "the recorder saw every pass's dispatches";
    }
    expect_same(stepped, counted);
    // A repeated pass's start kept or copied whole: the same passes counted, the same machine.
    EXPECT_GT(counted.starts_kept, 0u) << "repeated passes were watched again from their start";
    EXPECT_EQ(copied.starts_kept, 0u);
    EXPECT_EQ(copied.counted, counted.counted) << "the same passes counted with every start copied whole";
    expect_same(stepped, copied);
}

// The shell's fields: some 3,300 passes of its field wait each, most of them counted. The
// interrupt road: the wait's passes from the call to the blank (some 2,900), most counted.
INSTANTIATE_TEST_SUITE_P(Loops, WaitPasses,
                         ::testing::Values(Case{"ShellFields", kShellFields, false, End::OutOfTime, kShellFields * 1500},
                                           Case{"FieldWaitOnIStat", 8, true, End::Returned, 1500},
                                           Case{"ShellFieldsRecorded", kShellFields, false, End::OutOfTime,
                                                kShellFields * 1500, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The boot three ways (counting off, on, on without passes through calls), with or without
// the program's start-up hooks (the diagnostics' recorder sees every dispatch, as the
// program runs).
class WaitPassesThroughCalls : public ::testing::TestWithParam<bool> {};

TEST_P(WaitPassesThroughCalls, ADiscsBootCountsItsReadsWaitsAndRecordsWhatRunningEveryPassRecords)
{
    const bool recorder = GetParam();
    test_support::TempDir tmp;
    const std::string iso = disc_test::make_boot_iso(tmp.path(), kExeEntry, 96).string();
    ASSERT_FALSE(iso.empty()) << "xorriso made the disc";
    const BootLeaves stepped = boot_disc(iso, false, true, recorder);
    const BootLeaves counted = boot_disc(iso, true, true, recorder);
    const BootLeaves without = boot_disc(iso, true, false, recorder);
    ASSERT_EQ(to_string(stepped.leaves.machine.end), to_string(End::Stopped)) << "the boot reached the entry";
    EXPECT_EQ(stepped.leaves.counted, 0u);
    EXPECT_EQ(without.through_calls, 0u) << "off, no pass through a call is counted";
    // Every read waits some 2,000 passes of three event tests each.
    EXPECT_GT(counted.through_calls, 50000u) << "the reads' waits were counted";
    EXPECT_GT(counted.leaves.counted, without.leaves.counted + 50000u);
    // The waits' dispatches at the vector are counted where the dispatch loop makes them, with
    // what the interception does there noted for the look: recorded (the passes counted, their
    // records made up for, as the comparison below shows), or acting without passes through
    // calls (the passes run).
    EXPECT_GT(counted.in_room, 20000u) << "the loop counted the passes' dispatches at the vector";
    EXPECT_GT(without.in_room, 0u) << "and those where the interception acts";
    if (recorder) {
        EXPECT_GT(stepped.leaves.recorded, counted.through_calls) << "the recorder saw every pass's dispatches";
    }
    ASSERT_GT(stepped.records.size(), 10u) << "the interception recorded the boot's calls";
    u64 repeats = 0;
    for (const PsxHleRecord& r : stepped.records)
        repeats += r.repeats;
    EXPECT_GT(repeats, 2 * counted.through_calls) << "the waits' calls (two or three a pass) folded into records";
    for (const BootLeaves* other : {&counted, &without}) {
        expect_same(stepped.leaves, other->leaves);
        ASSERT_EQ(stepped.records.size(), other->records.size());
        for (size_t i = 0; i < stepped.records.size(); ++i)
            EXPECT_TRUE(stepped.records[i] == other->records[i]) << "record " << i << " (call " << std::hex
                                                                 << stepped.records[i].vector << ":"
                                                                 << stepped.records[i].call << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Hooks, WaitPassesThroughCalls, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Recorded" : "Plain"); });

} // namespace
