// Fuzz target: the MDEC snapshot section. A loaded decoder gets more command and data
// words, has its status and output read, is fed and drained by DMA, and is reset.
#include "runtime/gpu/mdec.h"
#include "tests/fuzz/section_rig.h"

namespace {

using namespace section_fuzz;

// CPU time a unit may take (powering on, loading, running, writing back): some forty times
// what one takes in the fuzz build.
constexpr double kUnitMs = 500;

constexpr u32 kData = 0x1F801820;
constexpr u32 kControl = 0x1F801824;

void words(u32 n, u32 value)
{
    for (u32 i = 0; i < n; ++i)
        psx_write_word(kData, value + i * 0x01010101u);
}

void use(CPUState*)
{
    (void)psx_read_word(kControl);
    words(40, 0xFE00FE00u);             // whatever it was taking in, then end-of-block codes
    for (int i = 0; i < 64; ++i)
        (void)psx_read_word(kData);
    (void)psx_read_word(kControl);
    psx_write_word(kData, 0x30000010u);  // decode 16 words, 24-bit
    words(16, 0x0000FE00u);
    for (int i = 0; i < 200; ++i)
        (void)psx_read_word(kData);
    // Channel 0 in, channel 1 out through the DMA controller.
    psx_write_word(0x1F8010F0, 0x0FEDCBA9u);
    psx_write_word(kControl, 0x60000000u);
    psx_write_word(0x1F801080, 0x00100000u);
    psx_write_word(0x1F801084, 0x00020010u);
    psx_write_word(0x1F801088, 0x01000201u);
    psx_write_word(0x1F801090, 0x00110000u);
    psx_write_word(0x1F801094, 0x00020010u);
    psx_write_word(0x1F801098, 0x01000200u);
    run(200000);
    (void)psx_read_word(kControl);
    psx_write_word(kControl, 0x80000000u);
    (void)psx_read_word(kControl);
}

void decoding(CPUState*)
{
    psx_write_word(kData, 0x40000001u);  // quantisation tables
    words(32, 0x01020304u);
    psx_write_word(kData, 0x60000000u);  // scale table
    words(32, 0x5A825A82u);
    psx_write_word(kData, 0x38000020u);  // decode, 15-bit
    words(5, 0x0000FE00u);
}

void taking_tables(CPUState*)
{
    psx_write_word(kData, 0x40000001u);
    words(7, 0x10101010u);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_section("snapshot_mdec", mdec_snapshot_section, data, size, use, kUnitMs);
}

std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    return seeds(mdec_snapshot_section, {decoding, taking_tables});
}
