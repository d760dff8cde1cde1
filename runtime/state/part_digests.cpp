/*
 * Computes CRC-32 digests of the machine's parts, so that two states can be compared piece by
 * piece. Device digests measure a snapshot section, write it into a scratch buffer and hash those
 * bytes, while CPU registers, RAM, timers and VRAM are hashed straight from their owners. Combined
 * digests hash the part values in a fixed order, so a part that could not be taken still counts,
 * as 0. The scratch buffers and the cached SPU setting are unlocked statics, so calls must not
 * overlap.
 */
#include "runtime/state/part_digests.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/machine/timers.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/disc/crc32.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/mdec.h"
#include "runtime/sio/sio.h"
#include "runtime/sound/spu.h"

namespace {

constexpr size_t kVramBytes = 1024u * 512u * 2u;

// A scratch buffer per use, grown to what the device reports and kept for the run.
struct Scratch {
    uint8_t* data = nullptr;
    size_t capacity = 0;
    bool fit(size_t size)
    {
        if (size <= capacity)
            return true;
        // On failure realloc leaves the old block alone, so data and capacity change only after
        // success and still describe a usable buffer.
        auto* grown = static_cast<uint8_t*>(std::realloc(data, size));
        if (!grown)
            return false;
        data = grown;
        capacity = size;
        return true;
    }
};

// s_shared serves the SPU, MDEC and DMA sections in turn. Each use overwrites the last, so its CRC
// has to be taken before the next section is written.
Scratch s_sio_parts, s_sio, s_shared, s_gpu, s_cdrom;

// Splits the value low byte first, so the CRC does not depend on host byte order: 0x11223344 is
// fed as 44 33 22 11.
uint32_t feed_u32(uint32_t crc, uint32_t v)
{
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return crc32_update(crc, b, 4);
}

uint32_t crc_of_values(const uint32_t* values, size_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
        crc = feed_u32(crc, values[i]);
    return ~crc;
}

// The section written into the scratch buffer; its size, 0 when empty or no room.
size_t write_section(SnapshotSection section, Scratch& scratch)
{
    const size_t size = snapshot_section_bytes(section);
    if (size == 0 || !scratch.fit(size))
        return 0;
    if (!snapshot_section_write(section, scratch.data, size))
        return 0;
    // The section's own size, not the capacity: the buffer may be larger and hold stale bytes from
    // an earlier use past this point.
    return size;
}

uint32_t section_digest(SnapshotSection section, Scratch& scratch)
{
    const size_t size = write_section(section, scratch);
    return size ? crc32_compute(scratch.data, size) : 0;
}

// -1 until the first SPU digest reads the environment, then 0 or 1 for the rest of the run.
int s_spu_regs_only = -1;

// Fetches the running end offsets of the five serial-port parts. They are trusted only if the last
// one equals the size just written.
bool sio_ends(size_t size, uint32_t ends[5])
{
    sio_snapshot_section_ends(ends);
    return ends[4] == size;
}

} // namespace

void state_core_digest_parts(const CPUState* ctx, StateCoreParts* out)
{
    if (!out)
        return;
    *out = StateCoreParts{};
    // The record is already zeroed, so a null context gives 0 for every part and for the total.
    if (!ctx)
        return;
    uint32_t crc = 0xFFFFFFFFu;
    crc = crc32_update(crc, ctx->gpr, sizeof ctx->gpr);
    crc = feed_u32(crc, ctx->pc);
    crc = feed_u32(crc, ctx->hi);
    crc = feed_u32(crc, ctx->lo);
    crc = feed_u32(crc, ctx->cop0[kCop0Sr]);
    crc = feed_u32(crc, ctx->cop0[kCop0Cause]);
    crc = feed_u32(crc, ctx->cop0[kCop0Epc]);
    crc = crc32_update(crc, ctx->cop2_data, sizeof ctx->cop2_data);
    crc = crc32_update(crc, ctx->cop2_ctrl, sizeof ctx->cop2_ctrl);
    out->cpu = ~crc;

    crc = 0xFFFFFFFFu;
    // A local 64-bit copy, so exactly 8 bytes are hashed.
    const uint64_t cycles = psx_cycle_count;
    crc = crc32_update(crc, &cycles, 8);
    crc = feed_u32(crc, i_stat);
    crc = feed_u32(crc, i_mask);
    crc = feed_u32(crc, interrupts_get_cycles_since_vblank());
    crc = crc32_update(crc, g_psx_icache_tv, sizeof g_psx_icache_tv);
    out->clk = ~crc;

    uint16_t counts[3], targets[3];
    uint32_t modes[3], toggles[3], fracs[3];
    timers_get_snapshot(counts, modes, targets, toggles, fracs);
    crc = 0xFFFFFFFFu;
    crc = crc32_update(crc, counts, sizeof counts);
    crc = crc32_update(crc, modes, sizeof modes);
    crc = crc32_update(crc, targets, sizeof targets);
    crc = crc32_update(crc, toggles, sizeof toggles);
    crc = crc32_update(crc, fracs, sizeof fracs);
    out->tim = ~crc;

    const uint8_t* ram = memory_get_ram_ptr();
    out->ram = ram ? crc32_compute(ram, 2u << 20) : 0;

    // With no bitmap words the dirty part stays 0 and still enters the total below.
    const uint32_t words = dirty_ram_get_bitmap_word_count();
    if (words != 0) {
        crc = 0xFFFFFFFFu;
        for (uint32_t i = 0; i < words; ++i)
            crc = feed_u32(crc, dirty_ram_get_bitmap_word(i));
        out->dirty = ~crc;
    }
    const uint32_t parts[5] = {out->cpu, out->clk, out->tim, out->ram, out->dirty};
    out->total = crc_of_values(parts, 5);
}

uint32_t state_core_digest(const CPUState* ctx)
{
    StateCoreParts p{};
    state_core_digest_parts(ctx, &p);
    return p.total;
}

uint32_t state_av_digest()
{
    const size_t size = snapshot_section_bytes(gpu_snapshot_section);
    // No room for the GPU section gives 0 for the whole digest, whereas an empty section or a
    // failed write falls through to hashing VRAM alone.
    if (size != 0 && !s_gpu.fit(size))
        return 0;
    uint32_t crc = 0xFFFFFFFFu;
    bool any = false;
    if (size != 0 && snapshot_section_write(gpu_snapshot_section, s_gpu.data, size)) {
        crc = crc32_update(crc, s_gpu.data, size);
        any = true;
    }
    if (const uint16_t* vram = gpu_get_vram()) {
        crc = crc32_update(crc, vram, kVramBytes);
        any = true;
    }
    return any ? ~crc : 0;
}

uint32_t state_cdrom_digest()
{
    return section_digest(cdrom_snapshot_section, s_cdrom);
}

uint32_t state_spu_regs_digest()
{
    return section_digest(spu_snapshot_section, s_shared);
}

uint32_t state_spu_digest()
{
    // The section's digest goes in as one value, so a failed section adds a 0 and the RAM is still
    // hashed after it.
    const uint32_t regs = section_digest(spu_snapshot_section, s_shared);
    uint32_t crc = feed_u32(0xFFFFFFFFu, regs);
    if (s_spu_regs_only < 0) {
        const char* v = std::getenv("PSX_RB_SPU_DIG_REGS_ONLY");
        // Only the exact text "1" turns RAM off. Runs being compared need the same setting, since
        // it also reaches the aux and baseline digests.
        s_spu_regs_only = v && std::strcmp(v, "1") == 0 ? 1 : 0;
        if (s_spu_regs_only) {
            std::fprintf(stderr, "durezavor: rb SPU digest REGS-ONLY (PSX_RB_SPU_DIG_REGS_ONLY=1 \xE2\x80\x94 skip SPU "
                                 "RAM in spu/aux)\n");
            std::fflush(stderr);
        }
    }
    if (!s_spu_regs_only) {
        const uint8_t* ram = spu_get_ram_ptr();
        const uint32_t size = spu_get_ram_bytes();
        if (ram && size)
            crc = crc32_update(crc, ram, size);
    }
    return ~crc;
}

uint32_t state_mdec_digest()
{
    return section_digest(mdec_snapshot_section, s_shared);
}

uint32_t state_aux_digest()
{
    const uint32_t values[2] = {state_spu_digest(), state_mdec_digest()};
    return crc_of_values(values, 2);
}

uint32_t state_spad_digest()
{
    const uint8_t* spad = memory_get_scratchpad_ptr();
    return spad ? crc32_compute(spad, 1024) : 0;
}

uint32_t state_dma_digest()
{
    return section_digest(dma_snapshot_section, s_shared);
}

uint32_t state_sio_digest()
{
    const size_t size = write_section(sio_snapshot_section, s_sio);
    if (size == 0)
        return 0;
    uint32_t ends[5];
    // Hashes only up to the end of the fourth part, leaving the fifth out. With ends 10, 20, 30,
    // 40, 48 and size 48, bytes 0 to 39 count. If the ends do not match the size, the whole
    // section is hashed.
    if (sio_ends(size, ends) && ends[3] <= size)
        return crc32_compute(s_sio.data, ends[3]);
    return crc32_compute(s_sio.data, size);
}

size_t state_sio_digest_parts(StateSioParts* out)
{
    if (!out)
        return snapshot_section_bytes(sio_snapshot_section);
    *out = StateSioParts{};
    const size_t size = write_section(sio_snapshot_section, s_sio_parts);
    if (size == 0)
        return 0;
    uint32_t e[5];
    // Ends that run backwards would make a length below wrap around. In that case the parts stay
    // 0, though the size is still returned.
    if (!sio_ends(size, e) || !(e[0] <= e[1] && e[1] <= e[2] && e[2] <= e[3] && e[3] <= size))
        return size;
    uint32_t start = 0;
    for (int i = 0; i < 5; ++i) {
        // Each part runs from the previous end to its own: ends 10 and 30 give bytes 0 to 9, then
        // 10 to 29.
        out->part[i] = crc32_compute(s_sio_parts.data + start, e[i] - start);
        start = e[i];
    }
    return size;
}

uint32_t state_baseline_ext_digest()
{
    const uint32_t values[5] = {state_aux_digest(), state_cdrom_digest(), state_spad_digest(),
                                state_dma_digest(), state_sio_digest()};
    return crc_of_values(values, 5);
}

uint32_t state_master_digest(const CPUState* ctx)
{
    if (!ctx)
        return 0;
    // Covers the core and the CD-ROM only; SPU, MDEC, scratchpad, DMA and serial port are in the
    // baseline digest.
    const uint32_t values[2] = {state_core_digest(ctx), state_cdrom_digest()};
    return crc_of_values(values, 2);
}
