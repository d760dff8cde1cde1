/*
 * Boots the machine from the reset vector through the translated BIOS and reports how the boot
 * ended. boot_bios() installs three hooks around one scheduler run: one sees dispatch targets, one
 * sees transfers nothing could resolve and one counts vertical blanks. They share s_watch, write
 * their findings into the caller's result through it, and end the run by requesting a return to
 * the lobby. load_bios_image() has to come first, because boot_bios() copies the image without
 * checking it, and a disc goes in before the boot.
 */
#include "tests/tools/psxexe_run/bios_boot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/core/traps.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/disc/crc32.h"
#include "runtime/gpu/gpu.h"
#include "runtime/core/vblank_listeners.h"
#include "runtime/guest_code/bios_code_dispatch.h"
#include "runtime/core/core_hooks.h"

namespace exe_run {

namespace {

constexpr uint32_t kResetVector = 0xBFC00000;
constexpr uint32_t kBootSr = 0x00400000;
// Strips the segment bits, so cached and uncached addresses compare equal: 0xBFC00000 and
// 0x9FC00000 both become 0x1FC00000.
constexpr uint32_t kLow29 = 0x1FFFFFFF;
constexpr uint32_t kRomPhys = 0x1FC00000;
constexpr uint32_t kRomEnd = 0x1FC80000;
// The boot's execution record of the executable and the execute routine's resume point,
// which a program's entry is called with as its return address.
constexpr uint32_t kBootRecordEntry = 0x8D98;
constexpr uint32_t kExecuteReturn = 0xBFC06694;

// What the hooks need during one run. A last_vector of 0 means no kernel call has been seen yet.
struct Watch {
    BootResult* result = nullptr;
    bool stop_at_entry = false;
    uint64_t frames_left = 0;
    uint32_t last_vector = 0, last_call = 0;
};
// The hooks take no user pointer, so their state is global and only one boot can be watched at a
// time. The result pointer is valid only while boot_bios() runs.
Watch s_watch;

// Where code can be: RAM (and its mirrors), the scratchpad and the BIOS ROM.
bool code_can_be(uint32_t p)
{
    // Expects a physical address. The first range is 8 MiB, the 2 MiB of RAM seen four times; the
    // scratchpad's 1 KiB ends before 0x1F800400.
    return p < 0x800000 || (p >= 0x1F800000 && p < 0x1F800400) || (p >= kRomPhys && p < kRomEnd);
}

// Ends the run: the boot reached an address where no code can run.
void no_code(uint32_t p, uint32_t ra)
{
    Watch& w = s_watch;
    char call[48] = "";
    // The call is named only if there was one; otherwise the message closes right after the return
    // address.
    if (w.last_vector != 0)
        std::snprintf(call, sizeof call, "; last kernel call %02X:%02Xh", w.last_vector, w.last_call & 0xFF);
    w.result->kind = BootResult::kNoCode;
    std::snprintf(w.result->message, sizeof w.result->message,
                  "the boot reached 0x%08X, where no code can run (return address 0x%08X%s)", p, ra, call);
    psx_request_return_to_lobby();
}

// The machine met a transfer nothing can run (the BIOS code there is no code either): the
// run ends here instead of at the machine's fail-fast stop.
void unresolved(u32 address, u32 /*physical*/, u32 ra, u32 /*a0*/, u32 /*a1*/)
{
    no_code(address, ra);
}

// Observes each dispatch target p, a physical address, and returns 0 on every path, even when it
// has asked for the run to end.
int watch_dispatch(CPUState* ctx, uint32_t p)
{
    Watch& w = s_watch;
    if (p == 0xA0 || p == 0xB0 || p == 0xC0) {
        w.last_vector = p;
        // The kernel's calling convention puts the function number in t1; the vector alone names
        // only the table.
        w.last_call = ctx->gpr[kRegT1];
        return 0;
    }
    // The address alone is not enough, since other code may jump there. The return address must
    // also be the execute routine's resume point. The record holds a full address, so it is masked
    // first: 0x80010000 matches p = 0x00010000. Only the first match counts.
    if (!w.result->entered && ctx->gpr[kRegRa] == kExecuteReturn && p == (ctx->read_word(kBootRecordEntry) & kLow29)) {
        w.result->entered = true;
        w.result->entry = ctx->read_word(kBootRecordEntry);
        w.result->entry_cycle = psx_get_cycle_count();
        if (w.stop_at_entry) {
            w.result->kind = BootResult::kEntered;
            psx_request_return_to_lobby();
        }
        return 0;
    }
    if (!code_can_be(p))
        no_code(p, ctx->gpr[kRegRa]);
    return 0;
}

void count_frame()
{
    // With 3 frames left, the third blank makes the request. A count already at 0 is left alone,
    // so it is made once.
    if (s_watch.frames_left > 0 && --s_watch.frames_left == 0)
        psx_request_return_to_lobby();
}

} // namespace

bool load_bios_image(const std::string& path, const PsxBiosBackend& backend, std::vector<uint8_t>& image,
                     std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the BIOS image";
        return false;
    }
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const PsxBiosImage& want = *backend.image;
    // The size is compared first, so a wrong-sized file gets the clearer message and no CRC is
    // computed.
    if (image.size() != want.size) {
        char text[160];
        std::snprintf(text, sizeof text, "the BIOS image is %zu bytes; this build boots only its %u-byte image",
                      image.size(), want.size);
        error = text;
        return false;
    }
    const uint32_t crc = crc32_compute(image.data(), image.size());
    if (crc != want.crc32) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the BIOS image's CRC-32 is 0x%08X; this build's BIOS was translated from the image with 0x%08X",
                      crc, want.crc32);
        error = text;
        return false;
    }
    return true;
}

bool insert_disc(const std::string& path, std::string& error)
{
    cdrom_init(path.c_str());
    // cdrom_init()'s outcome is read from the drive: no disc in it means the image could not be
    // opened.
    if (!cdrom_has_disc()) {
        error = "cannot open the disc image (a cue sheet, CHD or ISO)";
        return false;
    }
    return true;
}

BootResult boot_bios(CPUState* ctx, const PsxBiosBackend& backend, const std::vector<uint8_t>& image,
                     uint64_t frames, bool stop_at_entry)
{
    BootResult result;
    std::memcpy(g_psx_memory.bios_rom, image.data(), std::min<size_t>(image.size(), sizeof g_psx_memory.bios_rom));
    // Returning here leaves nothing to undo, because no hook is installed yet.
    if (psx_bios_activate(&backend) == 0) {
        result.kind = BootResult::kNoCode;
        std::snprintf(result.message, sizeof result.message, "the translated BIOS could not be activated");
        return result;
    }
    // Has to be filled before the hooks go in, since they write through its result pointer.
    s_watch = Watch{&result, stop_at_entry, frames, 0, 0};
    psx_bios_hle_hook_set(watch_dispatch);
    const auto saved_record = g_core_hooks.psx_unknown_dispatch_record;
    g_core_hooks.psx_unknown_dispatch_record = unresolved;
    psx_set_vblank_present(count_frame);
    // These counters run on across boots, so the starting values are kept and the result reports
    // differences.
    const uint64_t start_frames = g_vblank_raise_count;
    const uint64_t start_cycles = psx_get_cycle_count();
    const uint64_t start_unresolved = psx_unknown_dispatch_count();
    const size_t start_interpreted = bios_code_entries().size();
    ctx->pc = kResetVector;
    ctx->cop0[12] = kBootSr;
    psx_scheduler_run(ctx);
    // Withdraws the request that ended this run, so that it does not carry over to a later one.
    psx_clear_return_to_lobby();
    psx_set_vblank_present(nullptr);
    psx_bios_hle_hook_set(nullptr);
    // The previous recorder comes back, while the other two hooks are simply cleared.
    g_core_hooks.psx_unknown_dispatch_record = saved_record;
    result.frames = g_vblank_raise_count - start_frames;
    result.cycles = psx_get_cycle_count() - start_cycles;
    result.interpreted = static_cast<uint32_t>(bios_code_entries().size() - start_interpreted);
    // An unresolved transfer the machine let pass (PSX_FAIL_FAST_UNKNOWN_DISPATCH=0) ended
    // the code it was in: the boot did not go on as it should, whatever happened after.
    if (result.kind != BootResult::kNoCode && psx_unknown_dispatch_count() != start_unresolved) {
        // This replaces kEntered as well as kFrames, but leaves the entered flag and entry address
        // as the hook set them.
        result.kind = BootResult::kNoCode;
        std::snprintf(result.message, sizeof result.message, "the boot reached 0x%08X, where no code can run",
                      psx_unknown_dispatch_last());
    }
    // Drops the pointer to the local result before it goes out of scope.
    s_watch = Watch{};
    return result;
}

} // namespace exe_run
