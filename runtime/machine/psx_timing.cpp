#include "runtime/machine/psx_timing.h"

#include <algorithm>
#include <array>

#include "runtime/machine/dma.h"
#include "runtime/machine/plain_access_watch.h"
#include "runtime/platform/host_env.h"

i32 g_psx_load_delay = -1;
i64 g_psx_poll_proof = -1;
i32 g_psx_io_loads_at_once_enabled = 1;
u64 g_psx_io_loads_at_once = 0;
i32 g_psx_rom_loads_at_once_enabled = 1;
u64 g_psx_rom_loads_at_once = 0;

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

// The access time of a timed I/O register (p physical, in kIoBase..kTimedIoEnd) with the
// wait model on, decoded as the registers lie.
u32 io_latency_decoded(u32 p, u32 width)
{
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

// The same, decided once per 16-byte register block: the latency by width (index width >> 1)
// of the addresses of the block that have it (bit n of `at` for the block's byte n: a whole
// range's block, or the GPU's and the MDEC's two ports), the others kOtherLatency. Made from
// io_latency_decoded itself, with the wait model's switch; a block the decode splits otherwise
// keeps its decode.
constexpr u32 kTimedIoBlocks = (kTimedIoEnd + 1 - kIoBase) / 16;
struct IoBlockLatency {
    u8 latency[3];
    bool decoded;
    u16 at;
};
std::array<IoBlockLatency, kTimedIoBlocks> s_io_latency{};
bool s_io_latency_made = false;

// The same again for every address of the I/O area by width (index width >> 1): what
// io_load_timing charges a load there (kOtherLatency past the timed registers), so that a
// translated function's I/O load finds its region and latency in one read. 0 until made (no
// latency is 0): such a load takes the whole way, which makes it. Off
// (g_psx_io_loads_at_once_enabled 0), every I/O load takes the whole way.
constexpr u32 kIoBytes = kIoEnd + 1 - kIoBase;
std::array<std::array<u8, kIoBytes>, 3> s_io_load_latency{};
inline u32 io_latency(u32 p, u32 width);

void make_io_latency()
{
    const bool wait = mmio_wait_on();
    for (u32 b = 0; b < kTimedIoBlocks; ++b) {
        IoBlockLatency e{{kOtherLatency, kOtherLatency, kOtherLatency}, false, 0};
        for (u32 i = 0; i < 16 && wait; ++i) {
            const u32 p = kIoBase + 16 * b + i;
            bool takes = false;
            for (u32 width : {1u, 2u, 4u}) {
                const u32 l = io_latency_decoded(p, width);
                takes = takes || l != kOtherLatency;
            }
            if (!takes)
                continue;
            e.at |= static_cast<u16>(1u << i);
            for (u32 width : {1u, 2u, 4u}) {
                const u32 l = io_latency_decoded(p, width);
                u8& held = e.latency[width >> 1];
                // The first address that takes a latency sets the block's; another must match.
                if ((e.at & ((1u << i) - 1)) == 0)
                    held = static_cast<u8>(l);
                else if (held != l)
                    e.decoded = true;
            }
        }
        s_io_latency[b] = e;
    }
    s_io_latency_made = true;
    for (u32 width : {1u, 2u, 4u})
        for (u32 i = 0; i < kIoBytes; ++i) {
            const u32 p = kIoBase + i;
            s_io_load_latency[width >> 1][i] = static_cast<u8>(p <= kTimedIoEnd ? io_latency(p, width) : kOtherLatency);
        }
}

[[gnu::always_inline]] inline u32 io_latency(u32 p, u32 width)
{
    if (!s_io_latency_made) [[unlikely]]
        make_io_latency();
    const IoBlockLatency& e = s_io_latency[(p - kIoBase) >> 4];
    if (e.decoded) [[unlikely]]
        return io_latency_decoded(p, width);
    return ((e.at >> (p & 15)) & 1) != 0 ? e.latency[width >> 1] : kOtherLatency;
}

// Access time of the region a load reads (not called for the scratchpad).
u32 region_latency(u32 address, u32 width)
{
    if (is_ram(address))
        return kRamLoadLatency;
    u32 p = address & kPhysMask;
    if (!in_range(p, kIoBase, kTimedIoEnd))
        return kOtherLatency;
    return io_latency(p, width);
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

// A slow-path load of an I/O register (bit 30 clear, the physical address in the I/O area):
// what timed_load and the bus make of it, without the decode of the other regions. (The poll
// proof adds nothing outside RAM.)
[[gnu::always_inline]] inline bool io_load_at(u32 address)
{
    return (address & kNoRamBit) == 0 && in_range(address & kPhysMask, kIoBase, kIoEnd);
}

// The issue cycle and the load's own charge are made as one after the scoreboard steps when
// the batch takes both without reaching the clock, as a RAM load's are (nothing between them
// reads the clock).
constexpr u32 kMostIoLatency = 38;
[[gnu::always_inline]] inline void io_load_timing(CPUState* ctx, u32 address, u32 rt, u32 mask, u32 width)
{
    if (!psx_load_delay_on())
        return;
    const u32 p = address & kPhysMask;
    const u32 latency = p <= kTimedIoEnd ? io_latency(p, width) : kOtherLatency;
    const u32 fit = latency <= kMostIoLatency ? psx_cyc_charges_fit(1 + kMostIoLatency + kLoadAfterNonLoadExtra) : 0;
    if (fit == 0) [[unlikely]] {
        const u32 extra = psx_cyc_load_begin(ctx, rt, mask & ~1u);
        ctx->pending_load_latency = static_cast<i32>(latency);
        psx_cyc_charge(latency + extra);
        ctx->pending_load_dest = static_cast<u8>(rt);
        return;
    }
    u8& live = ctx->credit[ctx->credit_reg];
    const u32 issue = live == 0 ? 1u : 0u;
    live = static_cast<u8>(live - (1u - issue));
    const u32 extra = psx_cyc_load_handover(ctx, rt, mask & ~1u);
    ctx->pending_load_latency = static_cast<i32>(latency);
    psx_cyc_charge_fitting(fit, issue + latency + extra);
    ctx->pending_load_dest = static_cast<u8>(rt);
}

// The timing of a slow-path load whose charges the batch takes as one (batch its value): the
// issue (or the live credit), the hand-over, the latency left in the slot, one charge.
[[gnu::always_inline]] inline void settle_in_batch(CPUState* ctx, u32 rt, u32 mask, u32 latency, u32 batch)
{
    u8& live = ctx->credit[ctx->credit_reg];
    const u32 issue = live == 0 ? 1u : 0u;
    live = static_cast<u8>(live - (1u - issue));
    const u32 extra = psx_cyc_load_handover(ctx, rt, mask & ~1u);
    ctx->pending_load_latency = static_cast<i32>(latency);
    g_psx_cyc_batch = batch + issue + latency + extra;
    ctx->pending_load_dest = static_cast<u8>(rt);
}

// The same for the common hand-overs (psx_cyc_load_handover_settled's two cases), the extra of
// a load after a non-load a constant as well, so that the settle keeps no registers of its own.
template <bool kAfterNone>
[[gnu::always_inline]] inline void settle_handed_in_batch(CPUState* ctx, u32 rt, u32 mask, u32 latency, u32 batch)
{
    const u32 issue = psx_cyc_load_handover_settled<kAfterNone>(ctx, rt, mask & ~1u, latency);
    g_psx_cyc_batch = batch + issue + latency + (kAfterNone ? kLoadAfterNonLoadExtra : 0u);
}

// io_load_timing's common case inside a translated function, without a call: an I/O load
// (io_load_at) with the model on and the batch taking the issue, the latency and the extra
// of a load after a non-load as one charge. False with nothing done otherwise (or while the
// latencies are not made yet). kCommon: only with a common hand-over (settle_handed_in_batch), so
// that the settle keeps few registers, and with nothing recording reads (kPlainWatchLoad), so
// that its read needs no test of that (read_io_unrecorded; the whole way's reads make it).
template <u32 W, bool kCommon>
[[gnu::always_inline]] inline bool io_load_quick_in(CPUState* ctx, u32 at, u32 rt, u32 mask);
template <u32 W, bool kCommon>
[[gnu::always_inline]] inline bool io_load_quick(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    const u32 at = (address & kPhysMask) - kIoBase;
    if (((address & kNoRamBit) != 0) | (at >= kIoBytes))
        return false;
    return io_load_quick_in<W, kCommon>(ctx, at, rt, mask);
}
// The same past the test of the area (at: the address's offset in it).
template <u32 W, bool kCommon>
[[gnu::always_inline]] inline bool io_load_quick_in(CPUState* ctx, u32 at, u32 rt, u32 mask)
{
    constexpr u32 kOff = kPlainWatchBatch | kPlainWatchLoadDelayOff | (kCommon ? kPlainWatchLoad : 0u);
    // A test and a branch each: the common load passes them all.
    if ((g_psx_plain_access_watch & kOff) != 0) [[unlikely]]
        return false;
    if (g_psx_cyc_bb_defer <= 0) [[unlikely]]
        return false;
    if (g_psx_io_loads_at_once_enabled == 0) [[unlikely]]
        return false;
    const u32 latency = s_io_load_latency[W >> 1][at];
    if (latency == 0) [[unlikely]]
        return false;
    const u32 batch = g_psx_cyc_batch;
    if (batch > ~0u - (1 + kMostIoLatency + kLoadAfterNonLoadExtra)) [[unlikely]]
        return false;
    if constexpr (kCommon) {
        // Each common hand-over in its own copy (settle_handed_in_batch).
        const u32 prev = ctx->pending_load_dest;
        if (prev == kNoLoadReg) {
            ++g_psx_io_loads_at_once;
            settle_handed_in_batch<true>(ctx, rt, mask, latency, batch);
            return true;
        }
        if (prev != rt)
            return false;
        ++g_psx_io_loads_at_once;
        settle_handed_in_batch<false>(ctx, rt, mask, latency, batch);
        return true;
    }
    ++g_psx_io_loads_at_once;
    settle_in_batch(ctx, rt, mask, latency, batch);
    return true;
}

// The same for a load of the BIOS ROM (bit 30 clear, the physical address in the ROM; the
// kernel's tables and strings): the whole way charges it the region's latency in one go when
// the batch takes it, and the bus reads the ROM as it lies while nothing records loads. True
// with the value read; false with nothing done otherwise.
template <u32 W>
[[gnu::always_inline]] inline bool rom_load_quick(CPUState* ctx, u32 address, u32 rt, u32 mask, u32* value)
{
    const u32 at = (address & kPhysMask) - kBiosRomBase;
    if (((address & kNoRamBit) != 0) | (at >= kBiosRomSize))
        return false;
    const u32 batch = g_psx_cyc_batch;
    const u32 off = g_psx_plain_access_watch & (kPlainWatchBatch | kPlainWatchLoadDelayOff | kPlainWatchLoad);
    if ((off != 0) | (g_psx_cyc_bb_defer <= 0) | (g_psx_rom_loads_at_once_enabled == 0) ||
        batch > ~0u - (1 + kOtherLatency + kLoadAfterNonLoadExtra))
        return false;
    ++g_psx_rom_loads_at_once;
    // The common hand-overs each in its own copy, as the I/O loads' (settle_handed_in_batch).
    const u32 prev = ctx->pending_load_dest;
    if (prev == kNoLoadReg)
        settle_handed_in_batch<true>(ctx, rt, mask, kOtherLatency, batch);
    else if (prev == rt)
        settle_handed_in_batch<false>(ctx, rt, mask, kOtherLatency, batch);
    else
        settle_in_batch(ctx, rt, mask, kOtherLatency, batch);
    const u8* from = g_psx_memory.bios_rom + (at & ~(W - 1));
    if constexpr (W == 4) {
        u32 v;
        std::memcpy(&v, from, 4);
        *value = v;
    } else if constexpr (W == 2) {
        u16 v;
        std::memcpy(&v, from, 2);
        *value = v;
    } else {
        *value = *from;
    }
    return true;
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
    if (g_psx_poll_proof < 0) {
        g_psx_poll_proof = std::min<i64>(host_env_int("PSX_POLL_PROOF", 0, 0), 0xFFFFFFFF);
        psx_plain_access_watch_recompute();
    }
    return static_cast<u32>(g_psx_poll_proof);
}

i32 psx_load_delay_enabled()
{
    if (g_psx_load_delay < 0) {
        g_psx_load_delay = host_env_flag_default_on("PSX_LOAD_DELAY") ? 1 : 0;
        psx_plain_access_watch_recompute();
    }
    return g_psx_load_delay;
}

namespace {

[[gnu::noinline]] u32 load_word_whole(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if (io_load_at(address)) [[likely]] {
        io_load_timing(ctx, address, rt, mask, 4);
        return psx_read_io_word(address);
    }
    if (psx_load_delay_on())
        timed_load(ctx, address, rt, mask, 4);
    return psx_read_word(address);
}

[[gnu::noinline]] u32 load_half_whole(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if (io_load_at(address)) [[likely]] {
        io_load_timing(ctx, address, rt, mask, 2);
        return psx_read_io_half(address) & 0xFFFF;
    }
    if (psx_load_delay_on())
        timed_load(ctx, address, rt, mask, 2);
    return psx_read_half(address) & 0xFFFF;
}

[[gnu::noinline]] u32 load_byte_whole(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if (io_load_at(address)) [[likely]] {
        io_load_timing(ctx, address, rt, mask, 1);
        return psx_read_io_byte(address) & 0xFF;
    }
    if (psx_load_delay_on())
        timed_load(ctx, address, rt, mask, 1);
    if (direct_ram_read_ok(address))
        return g_psx_memory.ram[address & kRamMask];
    return psx_read_byte(address) & 0xFF;
}

// A slow-path load outside the I/O area: the ROM's where the batch takes it, the rest the
// whole way.
template <u32 W>
[[gnu::always_inline]] inline u32 load_outside_io(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    u32 value;
    if (rom_load_quick<W>(ctx, address, rt, mask, &value))
        return value;
    if constexpr (W == 4)
        return load_word_whole(ctx, address, rt, mask);
    else if constexpr (W == 2)
        return load_half_whole(ctx, address, rt, mask);
    else
        return load_byte_whole(ctx, address, rt, mask);
}

// A slow-path load that the common I/O way left: an I/O load with another hand-over settled
// at once as well, the ROM's where the batch takes it, the rest the whole way. Out of line,
// so that the common I/O loads keep no registers for it.
template <u32 W>
[[gnu::noinline]] u32 load_not_io(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if (io_load_quick<W, false>(ctx, address, rt, mask)) {
        if constexpr (W == 4)
            return psx_read_io_word(address);
        else if constexpr (W == 2)
            return psx_read_io_half(address) & 0xFFFF;
        else
            return psx_read_io_byte(address) & 0xFF;
    }
    return load_outside_io<W>(ctx, address, rt, mask);
}

// The read of the common I/O way, which leaves every load while anything records reads.
// (The half's and the byte's reads give their width alone: each load's last step is the call.)
template <u32 W>
[[gnu::always_inline]] inline u32 read_io_unrecorded(u32 address)
{
    if constexpr (W == 4)
        return psx_read_io_word_unrecorded(address);
    else if constexpr (W == 2)
        return psx_read_io_half_unrecorded(address);
    else
        return psx_read_io_byte_unrecorded(address);
}

} // namespace

// An I/O load inside a translated function settled without a call but the read's; a ROM
// load the same way; the rest the whole way.
u32 psx_cyc_load_word_slow(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if (io_load_quick<4, true>(ctx, address, rt, mask)) [[likely]]
        return read_io_unrecorded<4>(address);
    return load_not_io<4>(ctx, address, rt, mask);
}

u32 psx_cyc_load_half_slow(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if (io_load_quick<2, true>(ctx, address, rt, mask)) [[likely]]
        return read_io_unrecorded<2>(address);
    return load_not_io<2>(ctx, address, rt, mask);
}

u32 psx_cyc_load_byte_slow(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if (io_load_quick<1, true>(ctx, address, rt, mask)) [[likely]]
        return read_io_unrecorded<1>(address);
    return load_not_io<1>(ctx, address, rt, mask);
}

// The same past the test of the area, which the caller made (psx_io_load_at).
u32 psx_cyc_load_io_word(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if (io_load_quick_in<4, true>(ctx, (address & kPhysMask) - kIoBase, rt, mask)) [[likely]]
        return read_io_unrecorded<4>(address);
    return load_not_io<4>(ctx, address, rt, mask);
}

u32 psx_cyc_load_io_half(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if (io_load_quick_in<2, true>(ctx, (address & kPhysMask) - kIoBase, rt, mask)) [[likely]]
        return read_io_unrecorded<2>(address);
    return load_not_io<2>(ctx, address, rt, mask);
}

u32 psx_cyc_load_io_byte(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if (io_load_quick_in<1, true>(ctx, (address & kPhysMask) - kIoBase, rt, mask)) [[likely]]
        return read_io_unrecorded<1>(address);
    return load_not_io<1>(ctx, address, rt, mask);
}

// And for one the caller found outside the I/O area (not psx_io_load_at).
u32 psx_cyc_load_outside_io_word(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    return load_outside_io<4>(ctx, address, rt, mask);
}

u32 psx_cyc_load_outside_io_half(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    return load_outside_io<2>(ctx, address, rt, mask);
}

u32 psx_cyc_load_outside_io_byte(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    return load_outside_io<1>(ctx, address, rt, mask);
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
