// Guest seconds per host second of the boot from a disc through the real kernel: the
// synthetic image with its kernel-call tables leading to the translated routines (and to
// the image's own instructions, interpreted, where no routine serves a call), an ISO
// made by xorriso (SYSTEM.CNF and the mipsel-built test program) in the CD-ROM model, from
// the reset vector to the program's first instruction: the kernel set up twice, the
// console, CD-ROM and memory-card devices installed, the disc started and mounted,
// SYSTEM.CNF and the program read through the CD device, user RAM cleared. With the
// argument intro_skip:1 the intro is skipped; with intro_skip:0 the intro shell runs whole
// in between (its frames on the GPU model, its music on the SPU model, the disc identified
// by its own driver: some five guest seconds). A second case boots a 1 MiB executable with
// the intro skipped, most of it the loader's reads. The machine's construction and the disc's
// making are not timed, and nothing is recorded per dispatch.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/cdrom/cdrom.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/bootable_image.h"
#include "translated_bios/boot_addresses.h"
#include "translated_bios/boot_loader_addresses.h"

namespace {

using namespace biostest;

constexpr double kGuestHz = 33868800.0;

// Boots from iso to the executable's entry, each iteration on a fresh machine.
void time_boots(benchmark::State& state, const std::string& iso, u32 entry, bool skip)
{
    const SyntheticImage image = bootable_image();
    double guest_cycles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            BiosMachine m(image);
            // The log keeps only what is checked below: the run is timed without the rest.
            m.log_only({kernel_bodies().boot_failure, entry, virezazi::kShellRun + 0x64});
            m.stand_in(kernel_bodies().boot_failure_halt, stopping());
            m.stand_in(entry, stopping());
            cdrom_init(iso.c_str());
            psx_bios_hle_configure(0, skip ? 1 : 0);
            m.intercept_bios_calls = skip;
            const u64 start = psx_get_cycle_count();
            state.ResumeTiming();
            const End end = m.run(virezazi::kResetVector, 3000);
            state.PauseTiming();
            guest_cycles += static_cast<double>(psx_get_cycle_count() - start);
            if (end != End::Stopped || m.calls_to(kernel_bodies().boot_failure).size() != 0 ||
                m.calls_to(entry).size() != 1)
                state.SkipWithError("the boot did not reach the executable");
            // Without the skip the shell's own code runs (with the skip its entry is only
            // answered at once).
            if (!skip && m.calls_to(virezazi::kShellRun + 0x64).size() != 1)
                state.SkipWithError("the intro shell did not run");
            psx_bios_hle_configure(0, 0);
        }
        state.ResumeTiming();
    }
    state.counters["guest_s"] = benchmark::Counter(guest_cycles / kGuestHz, benchmark::Counter::kIsRate);
    state.counters["guest_s_per_boot"] = guest_cycles / kGuestHz / static_cast<double>(state.iterations());
}

void BM_DiscBootToTheExecutablesEntry(benchmark::State& state)
{
    test_support::TempDir tmp;
    const auto bytes = test_support::read_file(test_support::guest_dir() / "bios_boot_target.exe");
    const std::string exe(bytes.begin(), bytes.end());
    u32 entry = 0;
    for (u32 i = 0; i < 4; ++i)
        entry |= u32(u8(exe[0x10 + i])) << (8 * i);
    const auto root = tmp / "root";
    std::filesystem::create_directories(root);
    const std::string cnf = "BOOT = cdrom:\\TEST.EXE;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFF00\r\n";
    test_support::write_file(root / "SYSTEM.CNF", cnf.data(), cnf.size());
    test_support::write_file(root / "TEST.EXE", exe.data(), exe.size());
    const auto iso = tmp / "boot.iso";
    if (!disc_test::run_tool("xorriso -as mkisofs -quiet -V DZBOOT -o " + disc_test::shell_quote(iso) + " " +
                             disc_test::shell_quote(root))) {
        state.SkipWithError("xorriso could not make the disc");
        return;
    }
    time_boots(state, iso.string(), entry, state.range(0) != 0);
}
BENCHMARK(BM_DiscBootToTheExecutablesEntry)->ArgName("intro_skip")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same boot with a 1 MiB executable, the intro skipped: the loader's synchronous reads,
// each waiting on its events through the B0 vector pass after pass (every call recorded by
// the interception), and the CD-ROM DMA's words, are most of it.
void BM_DiscBootReadingALargeExecutable(benchmark::State& state)
{
    constexpr u32 kEntry = 0x80010000, kSectors = 512;
    test_support::TempDir tmp;
    const auto iso = disc_test::make_boot_iso(tmp.path(), kEntry, kSectors);
    if (iso.empty()) {
        state.SkipWithError("xorriso could not make the disc");
        return;
    }
    time_boots(state, iso.string(), kEntry, true);
}
BENCHMARK(BM_DiscBootReadingALargeExecutable)->Unit(benchmark::kMillisecond);

} // namespace
