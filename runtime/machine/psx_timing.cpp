#include "runtime/machine/psx_timing.h"

#include <algorithm>

#include "runtime/machine/dma.h"
#include "runtime/platform/host_env.h"

i32 g_psx_load_delay = -1;
i64 g_psx_poll_proof = -1;

namespace {

constexpr u32 kScratchpadEnd = 0x1F8003FF;
constexpr u32 kTimedIoEnd = 0x1F802FFF;
constexpr u32 kOtherLatency = 2;

// Multiply latency by the leading-zero count of the operand's magnitude.
constexpr u8 PSX_MULT_TAB24[24] = {14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14,
                                   10, 10, 10, 10, 10, 10, 10, 10, 10, 7,  7,  7};

i32 s_mmio_wait = -1;

bool mmio_wait_on()
{
    if (s_mmio_wait < 0)
        s_mmio_wait = host_env_flag_default_on("PSX_MMIO_WAIT") ? 1 : 0;
    return s_mmio_wait != 0;
}

inline bool in_range(u32 p, u32 lo, u32 hi)
{
    return p >= lo && p <= hi;
}

inline bool is_scratchpad(u32 address)
{
    return in_range(address & kPhysMask, kScratchpadBase, kScratchpadEnd);
}

inline bool is_ram(u32 address)
{
    return psx_plain_ram_miss(address) == 0;
}

// Access time of the region a load reads (not called for the scratchpad).
u32 region_latency(u32 address, u32 width)
{
    if (is_ram(address))
        return kRamLoadLatency;
    u32 p = address & kPhysMask;
    if (!in_range(p, kIoBase, kTimedIoEnd))
        return kOtherLatency;
    if (!mmio_wait_on())
        return kOtherLatency;
    if (in_range(p, kSpuBase, 0x1F801FFF))
        return width == 4 ? 38 : 18;
    if (in_range(p, kCdromBase, 0x1F80180F))
        return width == 4 ? 26 : width == 2 ? 14 : 8;
    if (p == kGpuGp0 || p == kGpuGp1 || p == kMdecCommand || p == kMdecControl)
        return 3;
    if (in_range(p, kMemCtrlBase, 0x1F801023) || in_range(p, kSioBase, 0x1F80105F) ||
        in_range(p, kIStatAddress, 0x1F801077))
        return 3;
    if (in_range(p, kDmaBase, 0x1F80113F))
        return 3;
    return kOtherLatency;
}

void poll_proof(u32 address)
{
    if (!is_ram(address))
        return;
    u32 extra = psx_poll_proof_cycles();
    if (extra > 0 && !g_ls_replay_active)
        psx_advance_cycles(extra);
}

// The timing of a slow-path load of width bytes (model on).
void timed_load(CPUState* ctx, u32 address, u32 rt, u32 mask, u32 width)
{
    u32 extra = psx_cyc_load_begin(ctx, rt, mask & ~1u);
    if (is_scratchpad(address)) {
        ctx->pending_load_latency = 0;
    } else {
        u32 latency = region_latency(address, width);
        ctx->pending_load_latency = static_cast<i32>(latency);
        psx_cyc_charge(latency + extra);
    }
    ctx->pending_load_dest = static_cast<u8>(rt);
    poll_proof(address);
}

// Loads that may read RAM without the bus: nothing is watching, recording or moving words.
bool direct_ram_read_ok(u32 address)
{
    return g_ls_mode == 0 && g_dma_exec_depth <= 0 && g_ds_recording == 0 && g_ram_read_watch_active == 0 &&
           is_ram(address);
}

} // namespace

u32 psx_load_region_latency(u32 address, u32 width)
{
    return region_latency(address, width);
}

u32 psx_poll_proof_cycles()
{
    if (g_psx_poll_proof < 0)
        g_psx_poll_proof = std::min<i64>(host_env_int("PSX_POLL_PROOF", 0, 0), 0xFFFFFFFF);
    return static_cast<u32>(g_psx_poll_proof);
}

i32 psx_load_delay_enabled()
{
    if (g_psx_load_delay < 0)
        g_psx_load_delay = host_env_flag_default_on("PSX_LOAD_DELAY") ? 1 : 0;
    return g_psx_load_delay;
}

u32 psx_cyc_load_word_slow(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if (psx_load_delay_on())
        timed_load(ctx, address, rt, mask, 4);
    return psx_read_word(address);
}

u32 psx_cyc_load_half_slow(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if (psx_load_delay_on())
        timed_load(ctx, address, rt, mask, 2);
    return psx_read_half(address) & 0xFFFF;
}

u32 psx_cyc_load_byte_slow(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if (psx_load_delay_on())
        timed_load(ctx, address, rt, mask, 1);
    if (direct_ram_read_ok(address))
        return g_psx_memory.ram[address & kRamMask];
    return psx_read_byte(address) & 0xFF;
}

u32 psx_cyc_load_word_timing_only(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if (psx_load_delay_on())
        timed_load(ctx, address, rt, mask, 4);
    return 0;
}

u32 psx_cyc_lwc2_read(CPUState* ctx, u32 address)
{
    if (psx_load_delay_on()) {
        ctx->credit[ctx->credit_reg] = 0;
        ctx->credit_reg = 0;
        if (is_scratchpad(address)) {
            ctx->pending_load_dest = kNoLoadReg;
            ctx->pending_load_latency = 0;
        } else {
            u32 latency = region_latency(address, 4) - 1;
            ctx->pending_load_latency = static_cast<i32>(latency);
            psx_cyc_charge(ctx->last_load_dest == kNoLoadReg ? latency + kLoadAfterNonLoadExtra : latency);
            ctx->pending_load_dest = kNoLoadReg;
            poll_proof(address);
        }
    }
    u32 offset = address & kRamMask;
    if (direct_ram_read_ok(address) && offset <= kRamMask - 3) {
        u32 value;
        std::memcpy(&value, g_psx_memory.ram + offset, 4);
        return value;
    }
    return psx_read_word(address);
}

// ---- Multiply/divide ----

u32 psx_mult_latency_s(u32 rs)
{
    u32 v = rs ^ static_cast<u32>(static_cast<i32>(rs) >> 31);
    v |= 0x400;
    return PSX_MULT_TAB24[__builtin_clz(v)];
}

u32 psx_mult_latency_u(u32 rs)
{
    u32 v = rs | 0x400;
    u32 n = static_cast<u32>(__builtin_clz(v));
    return PSX_MULT_TAB24[std::min<u32>(n, 23)];
}

void psx_muldiv_set(CPUState* ctx, u32 latency)
{
    ctx->muldiv_ready_cycle = psx_cycle_count + latency;
}

void psx_muldiv_stall(CPUState* ctx)
{
    u64 now = psx_cycle_count;
    if (now >= ctx->muldiv_ready_cycle)
        return;
    if (ctx->muldiv_ready_cycle == now + 1) {
        // A one-cycle wait hides behind the instruction itself.
        ctx->muldiv_ready_cycle = now;
        return;
    }
    u64 wait = ctx->muldiv_ready_cycle - now;
    u32 w = wait > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<u32>(wait);
    u8& live = ctx->credit[ctx->credit_reg];
    live = w >= live ? 0 : static_cast<u8>(live - w);
    psx_advance_cycles(w);
}

// ---- GTE ----

void psx_gte_stall(CPUState* ctx)
{
    u32 wait = psx_gte_wait(ctx);
    if (wait)
        psx_advance_cycles(wait);
}

void psx_gte_read(CPUState* ctx, u32 rt)
{
    u32 wait = psx_gte_wait(ctx);
    ctx->pending_load_latency = static_cast<i32>(wait);
    if (wait)
        psx_advance_cycles(wait);
    ctx->pending_load_dest = static_cast<u8>(rt);
}
