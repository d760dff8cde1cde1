/*
 * Runs the generator as a child process on captures of guest RAM, and saves and loads the machine
 * as one in-memory image. Saving and loading walk the same fixed list of snapshot sections, so the
 * list's order is the image's format. A flag set by the tests answers, through a machine hook,
 * whether the game has started.
 */
#include "tests/runtime/guest_code/pipeline/pipeline_support.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/machine/timers.h"
#include "runtime/gpu/gpu.h"
#include "runtime/guest_code/autocompile.h"
#include "runtime/guest_code/overlay_capture.h"
#include "runtime/guest_code/overlay_loader.h"
#include "tests/support/test_support.h"
#include "runtime/machine/machine_hooks.h"

// The capture module asks whether the game has started before it keeps DMA blocks.
int fntrace_is_game_started()
{
    return pipeline::g_game_started;
}

namespace pipeline {

// The pipeline fixture sets this to 1 in SetUp and back to 0 in TearDown, so the answer does not
// carry over into the next test.
int g_game_started = 0;

// The paths are quoted so that spaces in them survive the shell; the hash is printed as eight
// lower-case hex digits.
std::string generator_command(const std::filesystem::path& root)
{
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", kHash);
    return std::string("\"") + DZ_PYTHON + "\" \"" + DZ_GENERATOR + "\" --out-dir \"" + root.string() +
           "\" --game-id " + kGame + " --config-hash " + hash + " --runtime-include \"" + DZ_REPO_ROOT + "\"";
}

// Standard error is joined to the output, so the returned text also holds a failed run's messages.
// The extra arguments go in unquoted.
std::string run_generator(const std::filesystem::path& captures, const std::filesystem::path& root, int* status,
                          const std::string& extra)
{
    const std::string command =
        generator_command(root) + " --captures \"" + captures.string() + "\" " + extra + " 2>&1";
    return test_support::run_command(command, status);
}

// The path and the enable come before the capture, and the JSON is written before the child
// starts, because the child reads that file. The mask turns 0x800C4000 into RAM offset 0xC4000.
std::string capture_and_generate(const std::filesystem::path& dir, const std::filesystem::path& root, u32 address,
                                 u32 bytes, int* status, const std::string& extra)
{
    const std::filesystem::path captures = dir / "overlay_captures.json";
    if (overlay_capture_set_path(captures.c_str()) != 1)
        throw std::runtime_error("the capture path is refused");
    overlay_capture_set_enabled(1);
    overlay_capture_on_dma(address & 0x1FFFFF, bytes, memory_get_ram_ptr() + (address & 0x1FFFFF));
    overlay_capture_write_json();
    return run_generator(captures, root, status, extra);
}

std::string status_json()
{
    char text[8192];
    autocompile_status_json(text, sizeof text);
    return text;
}

bool has(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

namespace {

// The sections a machine image keeps, in one fixed order.
constexpr SnapshotSection kSections[] = {
    cpu_snapshot_section,        memory_ram_snapshot_section, memory_scratchpad_snapshot_section,
    interrupts_snapshot_section, timers_snapshot_section,     psx_cycles_snapshot_section,
    dma_snapshot_section,        dirty_ram_snapshot_section,  psx_icache_snapshot_section,
    gpu_snapshot_section,
};

} // namespace

MachineImage save_machine(const CPUState* ctx)
{
    // Flushed before any section is written, so that cycles still held in the batch are part of
    // the saved clock.
    psx_cyc_batch_flush();
    // A write only reads the context it is given.
    CPUState* cpu = const_cast<CPUState*>(ctx);
    MachineImage image;
    std::vector<u8>& s = image.sections;
    for (SnapshotSection section : kSections) {
        const size_t at = s.size();
        const u32 size = static_cast<u32>(snapshot_section_bytes(section, cpu));
        // Each section is a 4-byte length and then its data: 100 bytes at offset 0 put the next
        // section at 104. Resizing can move the buffer, so pointers into it are taken only
        // afterwards.
        s.resize(at + 4 + size);
        std::memcpy(&s[at], &size, 4);
        if (!snapshot_section_write(section, &s[at + 4], size, cpu))
            throw std::runtime_error("a snapshot section did not write");
    }
    return image;
}

// Sections carry no names and are matched by position alone. A refusal throws after the earlier
// sections have been loaded, which leaves the machine partly restored.
void load_machine(CPUState* ctx, const MachineImage& image)
{
    const std::vector<u8>& s = image.sections;
    size_t at = 0;
    for (SnapshotSection section : kSections) {
        u32 size = 0;
        std::memcpy(&size, &s[at], 4);
        if (!snapshot_section_read(section, &s[at + 4], size, ctx))
            throw std::runtime_error("a snapshot section was refused");
        at += 4 + size;
    }
    // Both resyncs follow the last section, so they work from the fully restored state.
    psx_cycles_resync_after_restore(ctx);
    g_machine_hooks.overlay_loader_resync_validation_after_restore();
}

} // namespace pipeline

// These doubles answer through the machine's hooks, as the owners' functions would.
namespace {
// The lambda runs for its side effect during static initialisation; the bool only gives it
// something to initialise.
[[maybe_unused]] const bool s_hooks_filled = [] {
    g_machine_hooks.fntrace_is_game_started = fntrace_is_game_started;
    return true;
}();
} // namespace
