// The one list of machine sections, and the bodies the container owns itself: VRAM (with
// the host mirror that lets raw saves copy only the rows drawn since the last one) and
// SPU RAM. The other bodies belong to their devices.
//
// When the device table lands, this list becomes a walk of it; nothing else names the
// sections one by one.
#include "runtime/state/machine_sections.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/code_pages.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/dma.h"
#include "runtime/core/interrupts.h"
#include "runtime/core/memory.h"
#include "runtime/core/psx_cycles.h"
#include "runtime/core/psx_icache.h"
#include "runtime/core/timers.h"
#include "runtime/disc/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/mdec.h"
#include "runtime/platform/log.h"
#include "runtime/render/gpu_render.h"
#include "runtime/render/gpu_vram_dirty.h"
#include "runtime/sio/sio.h"
#include "runtime/sound/spu.h"
#include "runtime/state/vram_mirror.h"

namespace {

constexpr int kVramWidth = 1024, kVramHeight = 512;
constexpr size_t kVramBytes = size_t(kVramWidth) * kVramHeight * 2;
constexpr size_t kVramRowBytes = size_t(kVramWidth) * 2;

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
        gr_vram_transfer_out(0, 0, kVramWidth, kVramHeight, mirror());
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
        gr_vram_transfer_out(0, 0, kVramWidth, kVramHeight, check.data());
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
        gr_vram_transfer_in(0, 0, kVramWidth, kVramHeight, pixels.data());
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
        gr_vram_transfer_out(0, 0, kVramWidth, kVramHeight, pixels.data());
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

template <size_t N>
bool exactly(size_t size)
{
    return size == N;
}

bool interrupts_size(size_t size)
{
    return size == 12 || size == 8;
}

bool spu_ram_size(size_t size)
{
    return size == spu_get_ram_bytes();
}

bool dirty_size(size_t size)
{
    return size % 4 == 0;
}

bool gpu_size(size_t size)
{
    return size == snapshot_section_bytes(gpu_snapshot_section);
}

bool spu_size(size_t size)
{
    return size == kSpuSnapshotBytes;
}

bool cdrom_size(size_t size)
{
    return size == snapshot_section_bytes(cdrom_snapshot_section);
}

bool dma_size(size_t size)
{
    return size == snapshot_section_bytes(dma_snapshot_section);
}

bool sio_size(size_t size)
{
    const size_t now = snapshot_section_bytes(sio_snapshot_section);
    return size == now || size + 16 == now;
}

bool mdec_size(size_t size)
{
    return size >= 340;
}

const MachineSection kSections[] = {
    {kSectionCpu, "cpu", cpu_snapshot_section, exactly<524>, true},
    {kSectionRam, "ram", memory_ram_snapshot_section, exactly<2u << 20>, true},
    {kSectionScratchpad, "scratchpad", memory_scratchpad_snapshot_section, exactly<1024>, true},
    {kSectionInterrupts, "interrupts", interrupts_snapshot_section, interrupts_size, true},
    {kSectionTimers, "timers", timers_snapshot_section, exactly<48>, true},
    {kSectionCycles, "cycles", psx_cycles_snapshot_section, exactly<8>, true},
    {kSectionGpu, "gpu", gpu_snapshot_section, gpu_size, true},
    {kSectionVram, "vram", vram_section, exactly<kVramBytes>, true},
    {kSectionSpu, "spu", spu_snapshot_section, spu_size, true},
    {kSectionSpuRam, "spu_ram", spu_ram_section, spu_ram_size, true},
    {kSectionCdrom, "cdrom", cdrom_snapshot_section, cdrom_size, true},
    {kSectionDma, "dma", dma_snapshot_section, dma_size, true},
    {kSectionSio, "sio", sio_snapshot_section, sio_size, true},
    {kSectionMdec, "mdec", mdec_snapshot_section, mdec_size, true},
    {kSectionIcache, "icache", psx_icache_snapshot_section, exactly<4096>, false},
    {kSectionDirtyRam, "dirty_ram", dirty_ram_snapshot_section, dirty_size, true},
};

} // namespace

std::span<const MachineSection> machine_state_sections()
{
    return kSections;
}

const MachineSection* machine_state_section(uint32_t id)
{
    for (const MachineSection& s : kSections)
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
