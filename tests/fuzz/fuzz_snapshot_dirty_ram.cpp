// Fuzz target: the dirty-RAM snapshot section. With the loaded page bitmap, stores land
// in kernel and other pages, code is run from RAM and every page is asked about.
#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "tests/fuzz/section_rig.h"

namespace {

using namespace section_fuzz;

// CPU time a unit may take (powering on, loading, running, writing back): some forty times
// what one takes in the fuzz build.
constexpr double kUnitMs = 500;

void use(CPUState* ctx)
{
    for (u32 r = 0; r < 0x200000; r += 0x1000)
        (void)dirty_ram_is_dirty(r);
    for (u32 a : {0x80000100u, 0x80008000u, 0x8000F000u, 0x80010000u, 0x801FFFF0u})
        psx_write_word(a, 0x24080001u);
    dirty_ram_mark_executable_range(0x10000, 0x100);
    // A loop of stores from RAM code, then out of RAM.
    put_words(0x80010000, {0x3C098000, 0xAD280100, 0xAD288000, 0x3C081F00, 0x01000008, 0x00000000});
    ctx->pc = 0x80010000;
    ctx->cop0[kCop0Sr] &= ~1u;
    interpret(ctx);
    for (u32 i = 0; i < 17; ++i)
        (void)dirty_ram_get_bitmap_word(i);
    (void)dirty_ram_get_bitmap();
    (void)dirty_ram_get_bitmap_word_count();
}

void stored(CPUState*)
{
    for (u32 a = 0x80000000; a < 0x80010000; a += 0x2000)
        psx_write_word(a, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_section("snapshot_dirty_ram", dirty_ram_snapshot_section, data, size, use, kUnitMs);
}

std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    return seeds(dirty_ram_snapshot_section, {stored});
}
