#include "runtime/guest_code/bios_code_dispatch.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "runtime/machine/cpu_state.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/host_shares.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/traps.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/interp.h"
#include "runtime/platform/log.h"

u64 g_bios_code_runs = 0;
u64 g_bios_code_insns = 0;

namespace {

// The bytes compared at an entry: a blank stretch of the image (all zero) is no code, and a
// RAM copy must still hold the image's bytes there.
constexpr u32 kEntryProbeBytes = 16;

enum class Area { kNone, kRom, kKernel, kShell };

const char* area_name(Area area)
{
    switch (area) {
    case Area::kRom:
        return "ROM";
    case Area::kKernel:
        return "kernel";
    case Area::kShell:
        return "intro shell";
    case Area::kNone:
        break;
    }
    return "?";
}

// Where pc lies in the image: the area, the image's bytes from pc on, and how many of them
// the area still has.
struct Place {
    Area area = Area::kNone;
    const u8* image = nullptr;  // the image's bytes at pc
    const u8* live = nullptr;   // the bytes the CPU fetches at pc (the same for the ROM)
    u32 left = 0;
};

Place place_of(u32 pc)
{
    Place place;
    if (psx_bios_active == nullptr || (pc & 3) != 0)
        return place;
    const PsxBiosImage& image = psx_bios_image;
    const u8* rom = g_psx_memory.bios_rom;
    const u32 rom_bytes = std::min(image.size, kBiosRomSize);
    const u32 phys = pc & kPhysMask;
    if (phys - kBiosRomBase < rom_bytes) {
        const u32 offset = phys - kBiosRomBase;
        place = {Area::kRom, rom + offset, rom + offset, rom_bytes - offset};
        return place;
    }
    if (phys >= kRamSize)
        return place;
    const u8* ram = g_psx_memory.ram + phys;
    if (phys >= image.kbless_ram_lo && phys < image.kbless_ram_hi &&
        image.kbless_rom_off + (image.kbless_ram_hi - image.kbless_ram_lo) <= rom_bytes) {
        place = {Area::kKernel, rom + image.kbless_rom_off + (phys - image.kbless_ram_lo), ram,
                 image.kbless_ram_hi - phys};
        return place;
    }
    const u32 shell_rom = image.shell_rom_phys - kBiosRomBase;
    if (image.shell_bytes != 0 && phys - image.shell_entry_phys < image.shell_bytes &&
        shell_rom <= rom_bytes && image.shell_bytes <= rom_bytes - shell_rom) {
        place = {Area::kShell, rom + shell_rom + (phys - image.shell_entry_phys), ram,
                 image.shell_entry_phys + image.shell_bytes - phys};
        return place;
    }
    return place;
}

u32 word_at(const u8* bytes)
{
    u32 w;
    std::memcpy(&w, bytes, 4);
    return w;
}

// The image's instruction at pc, as the CPU would fetch it there.
bool image_word(const Place& place)
{
    return place.area != Area::kNone && place.left >= 4 &&
           (place.live == place.image || std::memcmp(place.live, place.image, 4) == 0);
}

// An entry the interpreter may start at: the image's bytes, not a blank or erased stretch,
// and an instruction it runs.
bool code_can_be(const Place& place)
{
    if (!image_word(place))
        return false;
    const u32 probe = std::min(place.left, kEntryProbeBytes) & ~3u;
    if (place.live != place.image && std::memcmp(place.live, place.image, probe) != 0)
        return false;
    bool blank = true;
    for (u32 i = 0; i < probe && blank; i += 4)
        blank = word_at(place.image + i) == 0;
    const u32 first = word_at(place.image);
    return !blank && first != 0xFFFFFFFFu && interp_word_admissible(first) != 0;
}

std::vector<BiosCodeEntry> s_entries;
std::unordered_set<u32> s_noted;
// Where the last run went on by a transfer of its own: a block inside the routine being
// interpreted, which is no entry of its own.
u32 s_chain_target = 0;

void note_entry(const CPUState* ctx, u32 pc, Area area)
{
    const u32 phys = pc & kPhysMask;
    if (!s_noted.insert(phys).second)
        return;
    if (phys == (s_chain_target & kPhysMask))
        return;
    const u32 call = psx_kernel_call_reaching(ctx, pc);
    s_entries.push_back({pc, call});
    char reached[40] = "";
    if (call != 0)
        std::snprintf(reached, sizeof reached, ", kernel call %02X:%02Xh", call >> 8, call & 0xFF);
    psx_log_info("BIOS code at 0x%08X (%s%s) has no translated routine: it runs interpreted from the image", pc,
                 area_name(area), reached);
}

// A call (JAL, JALR, BLTZAL, BGEZAL): its target is an entry of its own.
bool is_call(u32 word)
{
    const u32 op = word >> 26;
    const u32 rt = (word >> 16) & 31;
    return op == 3 || (op == 0 && (word & 0x3F) == 9) || (op == 1 && (rt == 16 || rt == 17));
}

// Leaves the run with the pc slot at pc, after the interrupt check there.
int leave_at(CPUState* ctx, u32 pc, int site)
{
    ctx->pc = pc;
    dirty_ram_ld_delay_flush(ctx->gpr);
    dirty_ram_pump_boundary(ctx, pc, site);
    return 1;
}

} // namespace

int bios_code_dispatch(CPUState* ctx, u32 pc, u32 stop_pc)
{
    const Place entry = place_of(pc);
    if (!code_can_be(entry))
        return 0;
    const HostShareScope share(HostShare::interpreter);
    if (g_interp_ram == nullptr) [[unlikely]]
        g_interp_ram = memory_get_ram_ptr();
    note_entry(ctx, pc, entry.area);
    ++g_bios_code_runs;
    g_unsupported_seen = 0;
    ctx->pc = 0;
    u32 cur = pc;
    for (u64 count = 0;; ++count) {
        const u32 word = interp_detail::fetch_code_word(cur);
        u32 next = 0;
        const int transfer = interp_step(ctx, cur, word, &next);
        if (g_unsupported_seen) [[unlikely]] {
            // An instruction the interpreter cannot run: the code ends here, unresolved.
            dirty_ram_ld_delay_flush(ctx->gpr);
            s_chain_target = 0;
            psx_unknown_dispatch(ctx, g_unsupported_pc, g_unsupported_pc & kPhysMask);
            return 1;
        }
        ++g_dirty_ram_insns_run;
        ++g_bios_code_insns;
        if (transfer == 0) {
            // On in sequence while the image's bytes go on and no routine starts there.
            if (next == stop_pc || count + 1 >= kInterpGuardInstructions || !image_word(place_of(next)) ||
                psx_bios_row_at(next)) {
                s_chain_target = 0;
                return leave_at(ctx, next, 3);
            }
            cur = next;
            continue;
        }
        // A transfer: the run ends, the pc slot holds where the code goes on.
        if (g_psx_call_bail)
            return 1;
        if (g_rfe_escape_pending) [[unlikely]]
            psx_rfe_escape_check(ctx);
        const u32 target = ctx->pc;
        s_chain_target = is_call(word) ? 0 : target;
        if (target == 0)
            return 1;
        return leave_at(ctx, target, 1);
    }
}

const std::vector<BiosCodeEntry>& bios_code_entries()
{
    return s_entries;
}

void bios_code_reset()
{
    s_entries.clear();
    s_noted.clear();
    s_chain_target = 0;
}
