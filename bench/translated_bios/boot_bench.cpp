// Guest seconds per host second of the boot from the reset vector to the first instruction
// of the boot executable (the mipsel-built test program, served by the file doubles from
// SYSTEM.CNF's BOOT line): the kernel set up twice, the shell image copied, user RAM
// cleared, the executable loaded and started. "skip": the intro entry answered by the BIOS
// call interception; "shell": the entry reached and returned from at once (the intro itself
// runs elsewhere). The machine's construction is not timed, and nothing is recorded per
// dispatch.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/machine/psx_cycles.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/boot_doubles.h"
#include "translated_bios/boot_addresses.h"

namespace {

using namespace biostest;

constexpr double kGuestHz = 33868800.0;

void BM_BootToTheExecutablesEntry(benchmark::State& state)
{
    const bool skip = state.range(0) != 0;
    const auto bytes = test_support::read_file(test_support::guest_dir() / "bios_boot_target.exe");
    const std::string exe(bytes.begin(), bytes.end());
    u32 entry = 0;
    for (u32 i = 0; i < 4; ++i)
        entry |= u32(u8(exe[0x10 + i])) << (8 * i);
    const SyntheticImage image = boot_image();
    double guest_cycles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            BiosMachine m(image);
            m.log_only({});  // nothing of the log is read: the run is timed without it
            BootDoubles d(m);
            d.add_file("cdrom:SYSTEM.CNF;1", "BOOT = cdrom:\\TEST.EXE;1\nTCB = 4\nEVENT = 10\nSTACK = 801FFF00\n");
            d.add_file("cdrom:\\TEST.EXE;1", exe);
            m.stand_in(entry, stopping());
            psx_bios_hle_configure(0, skip ? 1 : 0);
            m.intercept_bios_calls = skip;
            const u64 start = psx_get_cycle_count();
            state.ResumeTiming();
            const End end = m.run(virezazi::kResetVector, 120);
            state.PauseTiming();
            guest_cycles += static_cast<double>(psx_get_cycle_count() - start);
            if (end != End::Stopped)
                state.SkipWithError("the boot did not reach the executable");
            psx_bios_hle_configure(0, 0);
        }
        state.ResumeTiming();
    }
    state.counters["guest_s"] = benchmark::Counter(guest_cycles / kGuestHz, benchmark::Counter::kIsRate);
    state.counters["guest_s_per_boot"] = guest_cycles / kGuestHz / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BootToTheExecutablesEntry)->ArgName("skip")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
