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
// counting must really have counted passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/device_table.h"
#include "runtime/core/irq_check.h"
#include "runtime/core/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/psx_cycles.h"
#include "runtime/core/snapshot_codec.h"
#include "runtime/core/wait_passes.h"
#include "runtime/disc/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/render/gpu_render.h"
#include "runtime/sound/spu.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/bootable_image.h"
#include "translated_bios/boot_addresses.h"
#include "translated_bios/boot_loader_addresses.h"

namespace {

using namespace biostest;

constexpr u32 kFieldWait = 0x800315A8;     // a0 = mode (0: the interrupt road), a1 = the poll
constexpr u32 kShellPoll = 0x80031DAC;     // the CD-ROM driver's poll, then the sound tick
constexpr u32 kShellFields = 24;

struct Leaves {
    std::vector<std::vector<u8>> sections;
    std::vector<std::string> section_names;
    u64 cycles = 0, fast_none = 0, fast_sr = 0, full_checks = 0, total_checks = 0, deliveries = 0, vblanks = 0;
    u64 io = 0, stores = 0, hits = 0;
    u32 frames = 0;
    End end = End::Left;
    std::vector<u32> log;
    u64 counted = 0;
    u64 waited = 0;  // the field wait's call
};

struct Counters {
    u64 cycles, fast_none, fast_sr, full_checks, total_checks, deliveries, vblanks, io, stores, hits, counted;
    static Counters now()
    {
        return {psx_get_cycle_count(),
                g_irq_check.fast_none_exits,
                g_irq_check.fast_sr_exits,
                psx_irq_full_check_entries(),
                psx_interrupt_total_checks(),
                g_irq_deliver_count,
                g_vblank_deliver_count,
                g_mmio_access_count,
                g_guest_store_count,
                g_dispatch_static_hits,
                g_wait_passes_counted};
    }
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

// The shell booted for `fields` fields; with field_wait, booted to the shell's first field
// wait, which is then called on its interrupt road and returns at the next blank.
Leaves run(const std::string& iso, bool counting, u32 fields, bool field_wait)
{
    static const SyntheticImage image = bootable_image();
    BiosMachine m(image);
    m.log_only({virezazi::kShellRun, kFieldWait, kernel_bodies().boot_failure});
    m.stand_in(kernel_bodies().boot_failure_halt, stopping());
    gr_set_backend(GR_KIND_SOFTWARE);
    gpu_init();
    spu_init();  // the machine leaves the sound chip as the last run left it
    cdrom_init(iso.c_str());
    psx_bios_hle_configure(0, 0);
    g_wait_passes_enabled = counting ? 1 : 0;
    // The boot stops where the shell first asks for the field wait (a dispatch, so nothing
    // is left half done), and the wait is then called on its interrupt road.
    if (field_wait)
        m.stand_in(kFieldWait, stopping());
    const Counters before = Counters::now();
    Leaves out;
    out.end = m.run(virezazi::kResetVector, fields);
    if (field_wait && out.end == End::Stopped) {
        m.take_out(kFieldWait);
        psx_write_word(kIStatAddress, ~kIrqVblankBit);  // a blank already come is no wait
        const u64 at_call = psx_get_cycle_count();
        out.end = m.call(kFieldWait, {0, kShellPoll}, fields);
        out.waited = psx_get_cycle_count() - at_call;
    }
    g_wait_passes_enabled = 1;
    const Counters after = Counters::now();
    out.cycles = after.cycles - before.cycles;
    out.fast_none = after.fast_none - before.fast_none;
    out.fast_sr = after.fast_sr - before.fast_sr;
    out.full_checks = after.full_checks - before.full_checks;
    out.total_checks = after.total_checks - before.total_checks;
    out.deliveries = after.deliveries - before.deliveries;
    out.vblanks = after.vblanks - before.vblanks;
    out.io = after.io - before.io;
    out.stores = after.stores - before.stores;
    out.hits = after.hits - before.hits;
    out.counted = after.counted - before.counted;
    out.frames = m.frames_run();
    for (const Dispatch& d : m.dispatches())
        out.log.push_back(d.pc);
    const PsxDeviceTable& table = psx_device_table();
    for (u32 i = 0; i < table.count; ++i) {
        const PsxDevice& row = table.entries[i];
        if (row.snapshot == nullptr)
            continue;
        std::vector<u8> bytes(snapshot_section_bytes(row.snapshot, m.ctx));
        EXPECT_TRUE(snapshot_section_write(row.snapshot, bytes.data(), bytes.size(), m.ctx)) << row.name;
        out.sections.push_back(std::move(bytes));
        out.section_names.push_back(row.name);
    }
    return out;
}

void expect_same(const Leaves& stepped, const Leaves& counted)
{
    ASSERT_EQ(stepped.section_names, counted.section_names);
    for (size_t i = 0; i < stepped.sections.size(); ++i)
        EXPECT_TRUE(stepped.sections[i] == counted.sections[i]) << "snapshot section " << stepped.section_names[i];
    EXPECT_EQ(stepped.cycles, counted.cycles);
    EXPECT_EQ(stepped.fast_none, counted.fast_none);
    EXPECT_EQ(stepped.fast_sr, counted.fast_sr);
    EXPECT_EQ(stepped.full_checks, counted.full_checks);
    EXPECT_EQ(stepped.total_checks, counted.total_checks);
    EXPECT_EQ(stepped.deliveries, counted.deliveries);
    EXPECT_EQ(stepped.vblanks, counted.vblanks);
    EXPECT_EQ(stepped.io, counted.io);
    EXPECT_EQ(stepped.stores, counted.stores);
    EXPECT_EQ(stepped.hits, counted.hits);
    EXPECT_EQ(stepped.waited, counted.waited);
    EXPECT_EQ(stepped.frames, counted.frames);
    EXPECT_EQ(to_string(stepped.end), to_string(counted.end));
    EXPECT_EQ(stepped.log, counted.log);
}

struct Case {
    const char* name;
    u32 fields;
    bool field_wait;
    End end;            // how the run ends
    u64 least_counted;  // passes the counting run must have counted at the least
};

class WaitPasses : public ::testing::TestWithParam<Case> {};

TEST_P(WaitPasses, CountedPassesLeaveWhatRunningEveryPassLeaves)
{
    const Case& c = GetParam();
    test_support::TempDir tmp;
    const std::string iso = make_disc(tmp);
    const Leaves stepped = run(iso, false, c.fields, c.field_wait);
    const Leaves counted = run(iso, true, c.fields, c.field_wait);
    ASSERT_EQ(to_string(stepped.end), to_string(c.end));
    EXPECT_EQ(stepped.counted, 0u) << "counting off counts nothing";
    EXPECT_GE(counted.counted, c.least_counted) << "passes were counted";
    EXPECT_GT(stepped.cycles, 500000u) << "the run took a field at least";
    expect_same(stepped, counted);
}

// The shell's fields: some 3,300 passes of its field wait each, most of them counted. The
// interrupt road: the wait's passes from the call to the blank (some 2,900), most counted.
INSTANTIATE_TEST_SUITE_P(Loops, WaitPasses,
                         ::testing::Values(Case{"ShellFields", kShellFields, false, End::OutOfTime, kShellFields * 1500},
                                           Case{"FieldWaitOnIStat", 8, true, End::Returned, 1500}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
