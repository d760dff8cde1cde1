// Fuzz target: the CPU snapshot section with the GTE registers. A loaded context runs a
// program of every GTE command (both shift and saturation forms) and reads every GTE
// register back, as a game's geometry code would.
#include "runtime/machine/cpu_state.h"
#include "tests/fuzz/section_rig.h"

namespace {

using namespace section_fuzz;

// CPU time a unit may take (powering on, loading, running, writing back): some forty times
// what one takes in the fuzz build.
constexpr double kUnitMs = 500;

constexpr u32 kProgram = 0x80010000;
const u32 kCommands[] = {0x0180001, 0x1400006, 0x170000C, 0x0780010, 0x0980011, 0x0400012, 0x04A6012,
                         0x0E80413, 0x1280414, 0x0F80416, 0x108041B, 0x138041C, 0x0C8041E, 0x0D80420,
                         0x0A00428, 0x0680029, 0x0F8002A, 0x158002D, 0x168002E, 0x0280030, 0x190003D,
                         0x1A0003E, 0x118043F};

std::vector<u32> program()
{
    std::vector<u32> words;
    for (u32 command : kCommands) {
        words.push_back(0x4A000000u | command);
        words.push_back(0x4A000000u | (command ^ 0x80000u));   // the other shift
        words.push_back(0x4A000000u | (command | 0x400u));     // saturated to 0
    }
    for (u32 r = 0; r < 32; ++r) {
        words.push_back(0x48080000u | r << 11);  // mfc2 t0, r
        words.push_back(0x48480000u | r << 11);  // cfc2 t0, r
    }
    // Out of RAM: the run ends.
    words.push_back(0x3C081F00u);  // lui t0, 0x1F00
    words.push_back(0x01000008u);  // jr t0
    words.push_back(0);
    return words;
}

void use(CPUState* ctx)
{
    put_words(kProgram, program());
    ctx->pc = kProgram;
    ctx->cop0[kCop0Sr] |= 0x40000000u;  // COP2 usable
    ctx->cop0[kCop0Sr] &= ~1u;          // no interrupt in the middle
    interpret(ctx);
}

// States for the seeds: a transform set up and run.
void transformed(CPUState* ctx)
{
    for (u32 r = 0; r < 32; ++r) {
        ctx->cop2_ctrl[r] = 0x01000000u * (r & 3) + 0x1000u * r;
        ctx->cop2_data[r] = 0x00400040u * (r + 1);
    }
    ctx->cop2_ctrl[26] = 0x200;  // H
    use(ctx);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_section("snapshot_cpu", cpu_snapshot_section, data, size, use, kUnitMs);
}

std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    return seeds(cpu_snapshot_section, {transformed, use});
}
