/*
 * Drives one snapshot section through a full cycle for each fuzz input. fuzz_section powers a
 * machine on, offers it the bytes, passes the context to the target's callback and then writes,
 * reloads and rewrites the section. A rejected input ends quietly, while a failed write, reload or
 * comparison aborts the process. seeds shares power_on and write_section to turn prepared machine
 * states into starting inputs.
 */
#include "tests/fuzz/section_rig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "tests/tools/psxexe_run/exe_machine.h"

namespace section_fuzz {

namespace {

CPUState* g_ctx = nullptr;

std::vector<u8> write_section(const char* name, SnapshotSection section, CPUState* ctx)
{
    std::vector<u8> bytes(snapshot_section_bytes(section, ctx));
    if (!snapshot_section_write(section, bytes.data(), bytes.size(), ctx)) {
        std::fprintf(stderr, "%s: the section could not be written\n", name);
        std::abort();
    }
    return bytes;
}

} // namespace

CPUState* power_on()
{
    g_ctx = exe_run::build_machine();
    return g_ctx;
}

void run(u64 cycles)
{
    // The minimum is taken in 64 bits before narrowing to u32, and the last step takes the
    // remainder. With zero cycles the loop is skipped and only the device sync runs.
    while (cycles > 0) {
        const u32 step = u32(std::min<u64>(cycles, kServiceHorizonCap));
        psx_advance_cycles(step);
        cycles -= step;
    }
    psx_devices_mmio_sync();
}

void interpret(CPUState* ctx)
{
    (void)exe_run::run_frames(ctx, 1);
}

void put_words(u32 address, const std::vector<u32>& words)
{
    for (size_t i = 0; i < words.size(); ++i)
        psx_write_word(address + u32(4 * i), words[i]);
}

int fuzz_section(const char* name, SnapshotSection section, const uint8_t* data, size_t size, Use use,
                 double unit_ms)
{
    // Declared first, so its lifetime spans power-on, loading, use and both writes on each return
    // path.
    const fuzz::UnitBound bound(name, unit_ms);
    CPUState* ctx = power_on();
    if (!snapshot_section_read(section, data, size, ctx))
        return 0;
    use(ctx);
    const std::vector<u8> first = write_section(name, section, ctx);
    char why[160] = {};
    if (!snapshot_section_read(section, first.data(), first.size(), ctx, why, sizeof why)) {
        std::fprintf(stderr, "%s: the section the device wrote does not load again (%s)\n", name, why);
        std::abort();
    }
    // The comparison is with the first write, not with the input, so an accepted input may differ
    // from the bytes written back.
    if (write_section(name, section, ctx) != first) {
        std::fprintf(stderr, "%s: the section loaded from its own bytes writes different bytes\n", name);
        std::abort();
    }
    return 0;
}

std::vector<fuzz::Seed> seeds(SnapshotSection section, const std::vector<Use>& states)
{
    std::vector<fuzz::Seed> out;
    CPUState* ctx = power_on();
    out.push_back({write_section("seed", section, ctx), {}});
    for (Use state : states) {
        ctx = power_on();
        state(ctx);
        out.push_back({write_section("seed", section, ctx), {}});
    }
    return out;
}

} // namespace section_fuzz
