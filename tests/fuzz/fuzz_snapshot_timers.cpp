// Fuzz target: the root counters' snapshot section. Loaded counters run on through
// targets and wraps in every mode, are read, re-armed and read again.
#include "runtime/machine/timers.h"
#include "tests/fuzz/section_rig.h"

namespace {

using namespace section_fuzz;

// CPU time a unit may take (powering on, loading, running, writing back): some forty times
// what one takes in the fuzz build.
constexpr double kUnitMs = 500;

void read_all()
{
    for (u32 t = 0; t < 3; ++t)
        for (u32 r = 0; r < 12; r += 4)
            (void)psx_read_word(0x1F801100 + t * 0x10 + r);
}

void use(CPUState*)
{
    read_all();
    run(70000);
    read_all();
    for (u32 t = 0; t < 3; ++t) {
        psx_write_word(0x1F801108 + t * 0x10, 0x0100 + t);
        psx_write_word(0x1F801104 + t * 0x10, 0x0358 | (t << 8));
    }
    run(300000);
    read_all();
}

void counting(CPUState*)
{
    for (u32 t = 0; t < 3; ++t) {
        psx_write_word(0x1F801108 + t * 0x10, 0x2000);
        psx_write_word(0x1F801104 + t * 0x10, 0x0058 | (t << 8) | 1);
    }
    run(40000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_section("snapshot_timers", timers_snapshot_section, data, size, use, kUnitMs);
}

std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    return seeds(timers_snapshot_section, {counting});
}
