/*
 * Powers on the emulated PlayStation, fills it with data derived from a seed and reduces its state
 * to a CRC, so that tests can compare the machine before and after a save or load. Nearly
 * everything lives in process-wide globals, so there is one machine at a time, and boot has to run
 * before fill or a fingerprint. The same seed writes the same values on a freshly booted machine.
 * Section bodies come from the same list and writers in both fingerprints, so the text form can
 * show which part made the number differ. Fixed answers for a few frontend functions close the
 * file.
 */
#include "tests/runtime/state/state_rig.h"

#include <zlib.h>

#include <cstring>
#include <string>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gte.h"
#include "runtime/gpu/mdec.h"
#include "runtime/sound/spu.h"
#include "runtime/state/machine_sections.h"
#include "runtime/state/state_hooks.h"
#include "tests/runtime/core/test_bios.h"

namespace state_rig {

namespace {

// A 32-bit xorshift step. It never turns a nonzero state into 0, but 0 would stay 0 for good. From
// 1 the steps give 0x2001, 0x2001 and 0x42021.
uint32_t next(uint32_t& x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

} // namespace

CPUState* boot()
{
    CPUState* ctx = testbios::boot();
    gpu_init();
    mdec_init();
    spu_init();
    cdrom_init(nullptr);
    // The machine reaches the real machine state through its hooks.
    state_install_machine_hooks();
    return ctx;
}

void fill(CPUState* ctx, uint32_t seed)
{
    // Setting the low bit keeps the generator away from 0. Seeds 2 and 3 therefore share one
    // random stream, but the RAM and VRAM patterns use the seed itself and still differ.
    uint32_t x = seed | 1;
    u8* ram = g_psx_memory.ram;
    for (size_t i = 0; i < kRamSize; i += 4) {
        // The value depends only on the 4096-byte page, so a page repeats one word: with seed 0,
        // page 1 is filled with 0x01000193.
        const uint32_t v = uint32_t(i >> 12) * 0x01000193u ^ seed;
        std::memcpy(ram + i, &v, 4);
    }
    for (int block = 0; block < 4; ++block) {
        // Picks a page start, then covers the first half of that page with noise; two rounds may
        // hit the same page.
        const size_t at = (size_t(next(x)) % (kRamSize / 4096)) * 4096;
        for (size_t i = 0; i < 2048; ++i)
            ram[at + i] = u8(next(x));
    }
    for (size_t i = 0; i < 1024; ++i)
        g_psx_memory.scratchpad[i] = u8(next(x));
    u16* vram = gpu_get_vram();
    for (int y = 0; y < 512; ++y)
        for (int xx = 0; xx < 1024; ++xx)
            vram[y * 1024 + xx] = u16((xx + y * 3 + seed) & 0x7FFF);
    for (int i = 0; i < 512; ++i)
        vram[(next(x) % 512) * 1024 + next(x) % 1024] = u16(next(x));
    u8* spu = spu_get_ram_ptr();
    for (uint32_t i = 0; i < spu_get_ram_bytes(); ++i)
        spu[i] = u8(i >> 4);
    for (int i = 0; i < 1024; ++i)
        spu[next(x) % spu_get_ram_bytes()] = u8(next(x));
    for (int r = 1; r < 32; ++r)
        ctx->gpr[r] = next(x);
    // Register 0 reads as zero on MIPS, so the random loop starts at 1.
    ctx->gpr[0] = 0;
    ctx->pc = 0x80010000 + (next(x) % 0x1000) * 4;
    ctx->hi = next(x);
    ctx->lo = next(x);
    ctx->cop0[kCop0Sr] = 0x40000000;
    ctx->cop0[kCop0Epc] = 0x80012340;
    for (int i = 0; i < 32; ++i)
        ctx->cop2_ctrl[i] = next(x) & 0xFFFF;
    // As the GTE holds its registers (a load canonicalises them the same way).
    gte_canonicalize_cpu_state(ctx);
    i_stat = next(x) & 0x7FF;
    i_mask = next(x) & 0x7FF;
    psx_cycle_count = 1000000 + next(x) % 1000000;
    // Tags of cached words, each in its own slot.
    for (int i = 0; i < 64; ++i) {
        const u32 slot = next(x) % kIcacheWords;
        // The mask leaves the low 12 bits clear for slot * 4, so the tag's address leads back to
        // its own slot: slot 5 ends in 0x014.
        g_psx_icache_tv[slot] = 0x80000000u + (next(x) & 0x1FF000u) + slot * 4;
    }
}

std::string fingerprint_parts(CPUState* ctx)
{
    std::string out = "cpu:" + std::to_string(crc32(0, reinterpret_cast<const Bytef*>(ctx), sizeof *ctx));
    for (const MachineSection& s : machine_state_sections()) {
        std::vector<u8> body(snapshot_section_bytes(s.section, ctx));
        snapshot_section_write(s.section, body.data(), body.size(), ctx);
        out += std::string(" ") + s.name + ":" + std::to_string(crc32(0, body.data(), uInt(body.size())));
    }
    out += " clock:" + std::to_string(psx_cycle_count) + "/" + std::to_string(psx_next_service_cycle) + "/" +
           std::to_string(g_psx_cyc_batch);
    return out;
}

uint32_t fingerprint(CPUState* ctx, uint32_t skip_id)
{
    uLong crc = crc32(0, nullptr, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(ctx), sizeof *ctx);
    for (const MachineSection& s : machine_state_sections()) {
        // Leaves out just the section body; the CPU context and the clock still count. The default
        // 0 skips nothing as long as no section uses 0 as its id.
        if (s.id == skip_id)
            continue;
        std::vector<u8> body(snapshot_section_bytes(s.section, ctx));
        snapshot_section_write(s.section, body.data(), body.size(), ctx);
        crc = crc32(crc, body.data(), uInt(body.size()));
    }
    // Copied into one array of 64-bit values so that the three are hashed in a fixed layout.
    const u64 clock[3] = {psx_cycle_count, psx_next_service_cycle, g_psx_cyc_batch};
    crc = crc32(crc, reinterpret_cast<const Bytef*>(clock), sizeof clock);
    return uint32_t(crc);
}

} // namespace state_rig

// Host input's frontend services, for the on-screen display machine state writes to.
std::string exe_dir_from_argv(const char*)
{
    return ".";
}
// The consumer reports itself off, and to match, its frame is 0 and its notes are dropped.
int psx_start_consumer_enabled()
{
    return 0;
}
uint32_t psx_start_consumer_offline_frame()
{
    return 0;
}
void psx_start_consumer_note(int, uint32_t, uint16_t) {}
