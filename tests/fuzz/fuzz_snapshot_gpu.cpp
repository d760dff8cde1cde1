// Fuzz target: the GPU snapshot section. A loaded GPU gets the rest of a command (a
// polyline's next vertices and its end, a rectangle, a VRAM copy), display commands,
// status and VRAM reads, and a frame of time.
#include "runtime/gpu/gpu.h"
#include "tests/fuzz/section_rig.h"

namespace {

using namespace section_fuzz;

// CPU time a unit may take (powering on, loading, running, writing back): some forty times
// what one takes in the fuzz build.
constexpr double kUnitMs = 500;

constexpr u32 kGp0 = 0x1F801810;
constexpr u32 kGp1 = 0x1F801814;

void commands(const std::vector<u32>& words)
{
    for (u32 w : words)
        psx_write_word(kGp0, w);
}

void use(CPUState*)
{
    (void)psx_read_word(kGp1);
    // Whatever command the section was in the middle of gets vertices and an end.
    commands({0x00400040, 0x01000100, 0x55555555});
    commands({0x00300030, 0x01200020, 0x00100010, 0x55555555});
    commands({0x58FF00FF, 0x00100010, 0x00FF0000, 0x00800080, 0x55555555});   // shaded polyline
    commands({0x2C808080, 0x00200020, 0x7FE00000, 0x00200080, 0x00100000, 0x00800020, 0x00002000, 0x00800080, 0x00002020});
    commands({0x64808080, 0x00400040, 0x7FE00000, 0x00200020});
    commands({0x80000000, 0x00000000, 0x01000100, 0x00100010});                 // VRAM to VRAM
    commands({0xC0000000, 0x00000000, 0x00020002});                             // VRAM to CPU
    for (int i = 0; i < 4; ++i)
        (void)psx_read_word(kGp0);
    for (u32 w : {0x03000000u, 0x05000000u | 0x100u, 0x06C60260u, 0x07042018u, 0x08000001u, 0x10000007u})
        psx_write_word(kGp1, w);
    run(600000);
    (void)psx_read_word(kGp1);
}

void polyline_open(CPUState*)
{
    commands({0x48FFFFFF, 0x00100010, 0x00200040});
}

void drawing_set(CPUState*)
{
    commands({0xE1000208, 0xE2000000, 0xE3000000, 0xE4077E7F, 0xE5000800, 0xE6000001});
    commands({0xA0000000, 0x00100010, 0x00020002, 0x12345678, 0x9ABCDEF0});
    run(600000);
}

void reading_vram(CPUState*)
{
    commands({0xC0000000, 0x00400040, 0x00080008});
    (void)psx_read_word(kGp0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_section("snapshot_gpu", gpu_snapshot_section, data, size, use, kUnitMs);
}

std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    return seeds(gpu_snapshot_section, {polyline_open, drawing_set, reading_vram});
}
