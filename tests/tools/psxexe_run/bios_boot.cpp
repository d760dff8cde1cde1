#include "tests/tools/psxexe_run/bios_boot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "runtime/core/cpu_state.h"
#include "runtime/core/interrupts.h"
#include "runtime/core/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/psx_cycles.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/disc/cdrom.h"
#include "runtime/disc/crc32.h"
#include "runtime/gpu/gpu.h"

namespace exe_run {

namespace {

constexpr uint32_t kResetVector = 0xBFC00000;
constexpr uint32_t kBootSr = 0x00400000;
constexpr uint32_t kLow29 = 0x1FFFFFFF;
constexpr uint32_t kRomPhys = 0x1FC00000;
constexpr uint32_t kRomEnd = 0x1FC80000;
constexpr uint32_t kKernelLo = 0x500;
constexpr uint32_t kKernelHi = 0x4BA0;
constexpr uint32_t kShellLo = 0x30000;
constexpr uint32_t kShellHi = 0x30000 + 0x13D44;
// The boot's execution record of the executable and the execute routine's resume point,
// which a program's entry is called with as its return address.
constexpr uint32_t kBootRecordEntry = 0x8D98;
constexpr uint32_t kExecuteReturn = 0xBFC06694;

struct Watch {
    BootResult* result = nullptr;
    bool stop_at_entry = false;
    uint64_t frames_left = 0;
    uint32_t last_vector = 0, last_call = 0;
};
Watch s_watch;

bool has_row(uint32_t pc)
{
    uint32_t count = 0;
    const PsxBiosDispatchEntry* rows = psx_bios_dispatch_table(&count);
    const uint32_t key = psx_bios_dispatch_key(pc);
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (rows[mid].address < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < count && rows[lo].address == key;
}

// BIOS code: the ROM, the resident kernel's RAM copy and the intro shell's.
bool bios_code(uint32_t p)
{
    return (p >= kRomPhys && p < kRomEnd) || (p >= kKernelLo && p < kKernelHi) || (p >= kShellLo && p < kShellHi);
}

int watch_dispatch(CPUState* ctx, uint32_t p)
{
    Watch& w = s_watch;
    if (p == 0xA0 || p == 0xB0 || p == 0xC0) {
        w.last_vector = p;
        w.last_call = ctx->gpr[kRegT1];
        return 0;
    }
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
    const bool code_can_be = p < 0x800000 || (p >= 0x1F800000 && p < 0x1F800400) || bios_code(p);
    if (!code_can_be) {
        w.result->kind = BootResult::kUntranslated;
        std::snprintf(w.result->message, sizeof w.result->message,
                      "the boot jumped to 0x%08X, where no code can be (return address 0x%08X)", p,
                      ctx->gpr[kRegRa]);
        psx_request_return_to_lobby();
    }
    if (bios_code(p) && !has_row(p)) {
        char call[48] = "";
        if (w.last_vector != 0)
            std::snprintf(call, sizeof call, "; last kernel call %02X:%02Xh", w.last_vector, w.last_call & 0xFF);
        w.result->kind = BootResult::kUntranslated;
        std::snprintf(w.result->message, sizeof w.result->message,
                      "the boot reached BIOS code this build does not carry: no translated routine at 0x%08X "
                      "(return address 0x%08X%s)",
                      p | 0xA0000000u, ctx->gpr[kRegRa], call);
        psx_request_return_to_lobby();
    }
    return 0;
}

void count_frame()
{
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
    if (psx_bios_activate(&backend) == 0) {
        result.kind = BootResult::kUntranslated;
        std::snprintf(result.message, sizeof result.message, "the translated BIOS could not be activated");
        return result;
    }
    s_watch = Watch{&result, stop_at_entry, frames, 0, 0};
    g_psx_bios_hle_hook = watch_dispatch;
    gpu_set_vblank_callback(count_frame);
    const uint64_t start_frames = g_vblank_raise_count;
    const uint64_t start_cycles = psx_get_cycle_count();
    ctx->pc = kResetVector;
    ctx->cop0[12] = kBootSr;
    psx_scheduler_run(ctx);
    psx_clear_return_to_lobby();
    gpu_set_vblank_callback(nullptr);
    g_psx_bios_hle_hook = nullptr;
    result.frames = g_vblank_raise_count - start_frames;
    result.cycles = psx_get_cycle_count() - start_cycles;
    s_watch = Watch{};
    return result;
}

} // namespace exe_run
