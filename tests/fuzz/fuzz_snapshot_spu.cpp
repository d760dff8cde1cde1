// Fuzz target: the SPU snapshot section. A loaded SPU has its registers and status read,
// voices keyed on and off, a manual transfer written and read back, and runs a frame.
#include "runtime/sound/spu.h"
#include "tests/fuzz/section_rig.h"

namespace {

using namespace section_fuzz;

// CPU time a unit may take (powering on, loading, running, writing back): some forty times
// what one takes in the fuzz build.
constexpr double kUnitMs = 500;

constexpr u32 kSpu = 0x1F801C00;

void use(CPUState*)
{
    for (u32 r = 0; r < 0x200; r += 2)
        (void)psx_read_half(kSpu + r);
    run(100000);
    psx_write_half(0x1F801D88, 0xFFFF);   // key on, voices 0-15
    psx_write_half(0x1F801D8A, 0x00FF);
    run(200000);
    psx_write_half(0x1F801DA6, 0x0200);   // transfer address
    for (int i = 0; i < 40; ++i)
        psx_write_half(0x1F801DA8, 0x1234u + u32(i));
    psx_write_half(0x1F801DAA, 0xC010);   // manual write
    run(50000);
    psx_write_half(0x1F801DAA, 0xC030);   // DMA read mode, then the FIFO read
    for (int i = 0; i < 8; ++i)
        (void)psx_read_half(0x1F801DA8);
    psx_write_half(0x1F801D8C, 0xFFFF);   // key off
    psx_write_half(0x1F801D8E, 0x00FF);
    run(300000);
    (void)psx_read_half(0x1F801DAE);
}

void playing(CPUState*)
{
    psx_write_half(0x1F801DAA, 0xC000);
    psx_write_half(0x1F801D80, 0x3FFF);
    psx_write_half(0x1F801D82, 0x3FFF);
    for (u32 v = 0; v < 24; ++v) {
        const u32 base = kSpu + v * 16;
        psx_write_half(base + 0, 0x3FFF);
        psx_write_half(base + 2, 0x3FFF);
        psx_write_half(base + 4, 0x1000 + v * 0x80);
        psx_write_half(base + 6, 0x0200 + v);
        psx_write_half(base + 8, 0x80FF);
        psx_write_half(base + 10, 0x1FC2);
    }
    psx_write_half(0x1F801D88, 0xFFFF);
    psx_write_half(0x1F801D8A, 0x00FF);
    run(400000);
}

void reverb(CPUState*)
{
    psx_write_half(0x1F801DAA, 0xC080);
    psx_write_half(0x1F801DA2, 0xF000);
    psx_write_half(0x1F801D84, 0x2000);
    psx_write_half(0x1F801D86, 0x2000);
    psx_write_half(0x1F801D98, 0x0003);
    playing(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_section("snapshot_spu", spu_snapshot_section, data, size, use, kUnitMs);
}

std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    return seeds(spu_snapshot_section, {playing, reverb});
}
