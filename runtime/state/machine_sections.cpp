// The one list of machine sections, and the bodies the container owns itself: VRAM (with
// the host mirror that lets raw saves copy only the rows drawn since the last one) and
// SPU RAM. Every other body is the snapshot column of its device in the machine's device
// table; the container's layout below says which device each section id is, in which
// order the sections are written and which sizes each may have.
#include "runtime/state/machine_sections.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/machine/device_table.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_vram_dirty.h"
#include "runtime/sound/spu.h"
#include "runtime/state/vram_mirror.h"

namespace {

constexpr size_t kVramBytes = size_t(kGpuVramWidth) * kGpuVramHeight * 2;
constexpr size_t kVramRowBytes = size_t(kGpuVramWidth) * 2;

VramSource s_vram_source = VramSource::readback;
std::vector<u16> s_vram_mirror;  // allocated on first use
bool s_vram_mirror_valid = false;
uint32_t s_last_vram_dirty_rows = 0;
int s_last_vram_incremental = 0;

u16* mirror()
{
    if (s_vram_mirror.empty())
        s_vram_mirror.assign(kVramBytes / 2, 0);
    return s_vram_mirror.data();
}

void full_copy_into_mirror(const u16* vram)
{
    if (vram)
        std::memcpy(mirror(), vram, kVramBytes);
    else
        gr_vram_transfer_out(0, 0, kGpuVramWidth, kGpuVramHeight, mirror());
    s_vram_mirror_valid = true;
    s_last_vram_incremental = 0;
}

// The raw-save path: bring the mirror up to date from the dirty rows.
void refresh_mirror()
{
    u16* vram = gpu_get_vram();
    if (!gpu_vram_dirty_tracking()) {
        full_copy_into_mirror(vram);
        s_last_vram_dirty_rows = 512;
        return;
    }
    s_last_vram_dirty_rows = uint32_t(gpu_vram_dirty_row_count());
    if (!vram) {
        full_copy_into_mirror(nullptr);
        s_last_vram_dirty_rows = 512;
    } else if (!s_vram_mirror_valid || s_last_vram_dirty_rows > 511) {
        full_copy_into_mirror(vram);
    } else {
        s_last_vram_incremental = 1;
        const uint64_t* mask = gpu_vram_dirty_mask();
        u8* dst = reinterpret_cast<u8*>(mirror());
        const u8* src = reinterpret_cast<const u8*>(vram);
        for (int word = 0; s_last_vram_dirty_rows != 0 && word < 8; ++word) {
            for (uint64_t bits = mask[word]; bits != 0; bits &= bits - 1) {
                const size_t row = size_t(word) * 64 + size_t(__builtin_ctzll(bits));
                std::memcpy(dst + row * kVramRowBytes, src + row * kVramRowBytes, kVramRowBytes);
            }
        }
    }
    if (gpu_vram_dirty_verify_enabled()) {
        std::vector<u16> check(kVramBytes / 2);
        gr_vram_transfer_out(0, 0, kGpuVramWidth, kGpuVramHeight, check.data());
        if (std::memcmp(check.data(), mirror(), kVramBytes) != 0) {
            std::fprintf(stderr, "durezavor: VRAM dirty VERIFY FAIL dirty_rows=%u incr=%d \xE2\x80\x94 forcing full mirror\n",
                         s_last_vram_dirty_rows, s_last_vram_incremental);
            std::fflush(stderr);
            std::memcpy(mirror(), check.data(), kVramBytes);
            s_last_vram_dirty_rows = 512;
            s_last_vram_incremental = 0;
        }
    }
    gpu_vram_dirty_clear();
}

bool vram_section(SnapshotCodec& io)
{
    if (!io.check_size(kVramBytes))
        return false;
    if (io.is_loading()) {
        std::vector<u16> pixels(kVramBytes / 2);
        io.bytes(pixels.data(), kVramBytes);
        if (!io.accept(true))
            return false;
        gr_vram_transfer_in(0, 0, kGpuVramWidth, kGpuVramHeight, pixels.data());
        if (gpu_vram_dirty_tracking()) {
            std::memcpy(mirror(), pixels.data(), kVramBytes);
            s_vram_mirror_valid = true;
            gpu_vram_dirty_clear();
        } else {
            s_vram_mirror_valid = false;
        }
        return true;
    }
    if (io.is_measuring()) {
        io.reserved(kVramBytes);
    } else if (s_vram_source == VramSource::mirror && gpu_vram_dirty_tracking()) {
        refresh_mirror();
        io.bytes(mirror(), kVramBytes);
    } else {
        std::vector<u16> pixels(kVramBytes / 2);
        gr_vram_transfer_out(0, 0, kGpuVramWidth, kGpuVramHeight, pixels.data());
        io.bytes(pixels.data(), kVramBytes);
        if (s_vram_source == VramSource::mirror) {
            s_last_vram_incremental = 0;
            s_last_vram_dirty_rows = 512;
        }
    }
    return io.accept(true);
}

bool spu_ram_section(SnapshotCodec& io)
{
    u8* ram = spu_get_ram_ptr();
    const size_t size = spu_get_ram_bytes();
    if (!io.check(ram != nullptr || size == 0) || !io.check_size(size))
        return false;
    io.bytes(ram, size);
    return io.accept(true);
}

// The container's layout: per section id its name in the format, the device table row
// whose snapshot column gives the body (null: the container's own body), the size rule
// and whether a load needs it. In write order: 16 last but one, 14 last.
struct Layout {
    uint8_t id;
    const char* name;
    const char* device;
    SnapshotSection own;
    SectionSize size_rule;
    uint32_t bytes;
    uint32_t alt;
    bool required;
};

constexpr Layout kLayout[] = {
    {kSectionCpu, "cpu", "cpu", nullptr, SectionSize::exact, 524, 0, true},
    {kSectionRam, "ram", "ram", nullptr, SectionSize::exact, 2u << 20, 0, true},
    {kSectionScratchpad, "scratchpad", "scratchpad", nullptr, SectionSize::exact, 1024, 0, true},
    {kSectionInterrupts, "interrupts", "interrupts", nullptr, SectionSize::exact_or, 12, 8, true},
    {kSectionTimers, "timers", "timers", nullptr, SectionSize::exact, 48, 0, true},
    {kSectionCycles, "cycles", "clock", nullptr, SectionSize::exact, 8, 0, true},
    {kSectionGpu, "gpu", "gpu", nullptr, SectionSize::measured, 0, 0, true},
    {kSectionVram, "vram", nullptr, vram_section, SectionSize::exact, uint32_t(kVramBytes), 0, true},
    {kSectionSpu, "spu", "spu", nullptr, SectionSize::measured, 0, 0, true},
    {kSectionSpuRam, "spu_ram", nullptr, spu_ram_section, SectionSize::measured, 0, 0, true},
    {kSectionCdrom, "cdrom", "cdrom", nullptr, SectionSize::measured, 0, 0, true},
    {kSectionDma, "dma", "dma", nullptr, SectionSize::measured, 0, 0, true},
    // The serial port still reads its body from before the last 16 bytes were added.
    {kSectionSio, "sio", "sio", nullptr, SectionSize::measured_or_less, 0, 16, true},
    {kSectionMdec, "mdec", "mdec", nullptr, SectionSize::at_least, 340, 0, true},
    {kSectionIcache, "icache", "icache", nullptr, SectionSize::exact, 4096, 0, false},
    {kSectionDirtyRam, "dirty_ram", "code pages", nullptr, SectionSize::words, 0, 0, true},
};
constexpr size_t kSectionCount = sizeof kLayout / sizeof kLayout[0];

SnapshotSection device_section(const PsxDeviceTable& table, const char* device)
{
    for (u32 i = 0; i < table.count; ++i)
        if (std::strcmp(table.entries[i].name, device) == 0)
            return table.entries[i].snapshot;
    return nullptr;
}

// The list, resolved against the device table once. A section the table does not give
// would make every save and load fail: the build is broken, so it stops here.
const std::array<MachineSection, kSectionCount>& sections()
{
    static const std::array<MachineSection, kSectionCount> s_sections = [] {
        const PsxDeviceTable& table = psx_device_table();
        std::array<MachineSection, kSectionCount> out{};
        for (size_t i = 0; i < kSectionCount; ++i) {
            const Layout& l = kLayout[i];
            const SnapshotSection body = l.device ? device_section(table, l.device) : l.own;
            if (!body) {
                std::fprintf(stderr, "durezavor: the device table has no snapshot section for '%s' (section %u)\n",
                             l.device, unsigned(l.id));
                std::abort();
            }
            out[i] = MachineSection{l.id, l.name, body, l.size_rule, l.bytes, l.alt, l.required};
        }
        return out;
    }();
    return s_sections;
}

} // namespace

bool MachineSection::size_ok(size_t size) const
{
    switch (size_rule) {
    case SectionSize::exact:
        return size == bytes;
    case SectionSize::exact_or:
        return size == bytes || size == alt;
    case SectionSize::measured:
        return size == snapshot_section_bytes(section);
    case SectionSize::measured_or_less: {
        const size_t now = snapshot_section_bytes(section);
        return size == now || size + alt == now;
    }
    case SectionSize::at_least:
        return size >= bytes;
    case SectionSize::words:
        return size % 4 == 0;
    }
    return false;
}

std::span<const MachineSection> machine_state_sections()
{
    return sections();
}

const MachineSection* machine_state_section(uint32_t id)
{
    for (const MachineSection& s : sections())
        if (s.id == id)
            return &s;
    return nullptr;
}

void machine_sections_set_vram_source(VramSource source)
{
    s_vram_source = source;
}

uint32_t vram_mirror_last_dirty_rows()
{
    return s_last_vram_dirty_rows;
}

int vram_mirror_last_incremental()
{
    return s_last_vram_incremental;
}

void vram_mirror_reset()
{
    s_vram_mirror_valid = false;
    s_last_vram_dirty_rows = 512;
    s_last_vram_incremental = 0;
}

void vram_mirror_invalidate()
{
    s_vram_mirror_valid = false;
}
