// Fuzz target: the interrupt controller's snapshot section. A loaded controller runs on
// through vertical blanks with lines masked and unmasked, and is acknowledged.
#include "runtime/machine/interrupts.h"
#include "tests/fuzz/section_rig.h"

namespace {

using namespace section_fuzz;

// CPU time a unit may take (powering on, loading, running, writing back): some forty times
// what one takes in the fuzz build.
constexpr double kUnitMs = 500;

constexpr u32 kStat = 0x1F801070;
constexpr u32 kMask = 0x1F801074;

void use(CPUState*)
{
    (void)psx_read_word(kStat);
    (void)psx_read_word(kMask);
    run(600000);
    (void)psx_read_word(kStat);
    psx_write_word(kMask, 0x7FF);
    run(600000);
    psx_write_word(kStat, 0);
    psx_write_word(kMask, 0);
    run(100000);
    (void)psx_read_word(kStat);
}

void pending(CPUState*)
{
    psx_write_word(kMask, 0x0D);
    run(1200000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_section("snapshot_interrupts", interrupts_snapshot_section, data, size, use, kUnitMs);
}

std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    return seeds(interrupts_snapshot_section, {pending});
}
