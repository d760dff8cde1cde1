// Fuzz target: a savestate file is outside input. Each mutated container is offered to the
// loader on a machine in a known state; a refused one must leave every byte of the machine
// as it was (the driver stops with a report otherwise).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/core/cpu_state.h"
#include "runtime/state/boot_state.h"
#include "tests/runtime/disc/fuzz/fuzz_driver.h"
#include "tests/runtime/state/state_rig.h"

namespace {

CPUState* s_ctx = nullptr;

void target(const uint8_t* data, size_t size)
{
    state_rig::fill(s_ctx, 17);
    const uint32_t before = state_rig::fingerprint(s_ctx);
    if (boot_state_load_buffer(data, size, state_rig::kBios, state_rig::kEntry, s_ctx))
        return;
    if (state_rig::fingerprint(s_ctx) != before) {
        std::fprintf(stdout, "a refused container of %zu bytes changed the machine\n", size);
        std::abort();
    }
}

} // namespace

int main(int argc, char** argv)
{
    s_ctx = state_rig::boot();
    state_rig::fill(s_ctx, 5);
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!boot_state_save_buffer(s_ctx, state_rig::kBios, state_rig::kEntry, &data, &size))
        return 1;
    disc_fuzz::Seed seed;
    seed.bytes.assign(data, data + size);
    std::free(data);
    seed.hot.emplace_back(0, 36 + 16 * 4);
    std::freopen("/dev/null", "w", stderr);  // the loader's refusal lines
    return disc_fuzz::run(argc, argv, "state_container", {seed}, target, 400);
}
