// Fuzz target: a savestate file is outside input. Each mutated container is offered to the
// loader on a machine in a known state; a refused one must leave every byte of the machine
// as it was.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/state/boot_state.h"
#include "tests/fuzz/driver/fuzz_target.h"
#include "tests/runtime/state/state_rig.h"

namespace {

CPUState* s_ctx = nullptr;

CPUState* machine()
{
    if (!s_ctx)
        s_ctx = state_rig::boot();
    return s_ctx;
}

// The loader prints a line for every container it refuses. Only its own lines go to
// /dev/null, for the length of the call: the fuzzer's statistics and crash reports, and
// the sanitizers' reports, still reach standard error.
bool load_quietly(const uint8_t* data, size_t size, CPUState* ctx)
{
    static std::FILE* const s_null = std::fopen("/dev/null", "w");
    std::FILE* const saved = stderr;
    if (s_null != nullptr)
        stderr = s_null;
    const bool loaded = boot_state_load_buffer(data, size, state_rig::kBios, state_rig::kEntry, ctx);
    stderr = saved;
    return loaded;
}

// CPU time a unit may take in the fuzz build: loading (or refusing) a container and checking
// the machine.
constexpr double kUnitMs = 2000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::UnitBound bound("state_container", kUnitMs);
    CPUState* ctx = machine();
    state_rig::fill(ctx, 17);
    const uint32_t before = state_rig::fingerprint(ctx);
    if (load_quietly(data, size, ctx))
        return 0;
    if (state_rig::fingerprint(ctx) != before) {
        std::fprintf(stdout, "a refused container of %zu bytes changed the machine\n", size);
        std::abort();
    }
    return 0;
}

// A valid container of a filled machine, its header and section headers worth most of the
// mutations.
std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    CPUState* ctx = machine();
    state_rig::fill(ctx, 5);
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!boot_state_save_buffer(ctx, state_rig::kBios, state_rig::kEntry, &data, &size))
        return {};
    fuzz::Seed seed;
    seed.bytes.assign(data, data + size);
    std::free(data);
    seed.hot.emplace_back(0, 36 + 16 * 4);
    return {seed};
}
