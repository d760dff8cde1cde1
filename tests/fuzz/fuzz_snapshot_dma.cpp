// Fuzz target: the DMA snapshot section, with the GPU linked-list walker's state. A
// loaded controller runs on (a walk or block in flight goes on), then starts a list walk
// and a block transfer of its own and has every register read.
#include "runtime/machine/dma.h"
#include "tests/fuzz/section_rig.h"

namespace {

using namespace section_fuzz;

// CPU time a unit may take (powering on, loading, running, writing back): some forty times
// what one takes in the fuzz build.
constexpr double kUnitMs = 500;

constexpr u32 kList = 0x80020000;

void registers()
{
    for (u32 r = 0x1F801080; r < 0x1F801100; r += 4)
        (void)psx_read_word(r);
}

// A three-node display list ending in the end marker, and channel 2 started on it.
void start_list()
{
    put_words(kList, {0x01020010, 0xE1000000, 0x02808080, 0x00000000, 0x00000000,
                      0x00FFFFFF, 0x00000000});
    psx_write_word(kList + 8, 0x01FFFFFFu);
    psx_write_word(0x1F801814, 0x04000002);  // GPU DMA direction: CPU to GP0
    psx_write_word(0x1F8010F0, 0x07654321u | 0x800);
    psx_write_word(0x1F8010A0, kList & 0x1FFFFF);
    psx_write_word(0x1F8010A4, 0);
    psx_write_word(0x1F8010A8, 0x01000401);
}

void use(CPUState*)
{
    registers();
    run(100000);
    registers();
    start_list();
    run(20000);
    // OTC clear, channel 6.
    psx_write_word(0x1F8010F0, 0x0FEDCBA9u);
    psx_write_word(0x1F8010E0, 0x00030000);
    psx_write_word(0x1F8010E4, 64);
    psx_write_word(0x1F8010E8, 0x11000002);
    psx_write_word(0x1F8010F4, 0x00FF8000u);
    run(50000);
    registers();
}

void walking(CPUState*)
{
    start_list();
    run(200);
}

void interrupts_armed(CPUState*)
{
    psx_write_word(0x1F8010F4, 0x00FF8000u);
    start_list();
    run(100000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_section("snapshot_dma", dma_snapshot_section, data, size, use, kUnitMs);
}

std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    return seeds(dma_snapshot_section, {walking, interrupts_armed});
}
