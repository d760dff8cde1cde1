// R3000 timing: the cycles each guest instruction adds to the clock. The load-delay
// scoreboard lets a load's latency overlap following instructions that do not read its
// result; loads cost by memory region; MULT/DIV and GTE results become ready after their
// latency; unaligned word access (LWL/LWR/SWL/SWR) merges with the aligned word.
//
// psx_cyc_step and the RAM fast paths of the word, half-word and byte loads run on every
// guest instruction: they are `static inline` private copies in each translated unit and
// their common path touches only the scoreboard, the batch and RAM.
#pragma once

#include <cstring>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/data_shards_bus.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"

// The load-delay switch: -1 not yet read, 0 off, 1 on (PSX_LOAD_DELAY, on unless "0...").
extern i32 g_psx_load_delay;
i32 psx_load_delay_enabled();
// The extra cycles of a slow-path RAM load (PSX_POLL_PROOF): -1 until read.
extern i64 g_psx_poll_proof;
// The same, read from the environment first when not read yet.
u32 psx_poll_proof_cycles();
// An I/O load inside a translated function settled in one go (its latency from one table
// read, its charge one growth of the batch) where the batch takes it: on unless 0; the loads
// so settled.
extern i32 g_psx_io_loads_at_once_enabled;
extern u64 g_psx_io_loads_at_once;
// The same for a load of the BIOS ROM (its latency the region's, its read the ROM as it lies):
// on unless 0; the loads so settled.
extern i32 g_psx_rom_loads_at_once_enabled;
extern u64 g_psx_rom_loads_at_once;
// The latency a timed load of `width` bytes at address (not the scratchpad) waits for its
// region, as the slow paths charge it.
u32 psx_load_region_latency(u32 address, u32 width);

// Latency of a RAM load; back-to-back loads skip the extra 2 of a load after a non-load.
inline constexpr u32 kRamLoadLatency = 5;
inline constexpr u32 kLoadAfterNonLoadExtra = 2;
inline constexpr u32 kDivLatency = 37;

// ---- Out-of-line loads (slow paths; also reached by the interpreter and overlays) ----
u32 psx_cyc_load_word_slow(CPUState* ctx, u32 address, u32 rt, u32 mask);
u32 psx_cyc_load_half_slow(CPUState* ctx, u32 address, u32 rt, u32 mask);
// The whole byte load; psx_cyc_load_byte below settles its common case inline.
u32 psx_cyc_load_byte_slow(CPUState* ctx, u32 address, u32 rt, u32 mask);
// The same for a load its caller found to reach the I/O area (psx_io_load_at): the slow path
// without its test of the area.
u32 psx_cyc_load_io_word(CPUState* ctx, u32 address, u32 rt, u32 mask);
u32 psx_cyc_load_io_half(CPUState* ctx, u32 address, u32 rt, u32 mask);
u32 psx_cyc_load_io_byte(CPUState* ctx, u32 address, u32 rt, u32 mask);
// And for one it found outside the area (the ROM, KSEG2, the other regions).
u32 psx_cyc_load_outside_io_word(CPUState* ctx, u32 address, u32 rt, u32 mask);
u32 psx_cyc_load_outside_io_half(CPUState* ctx, u32 address, u32 rt, u32 mask);
u32 psx_cyc_load_outside_io_byte(CPUState* ctx, u32 address, u32 rt, u32 mask);
// A load's address reaches the I/O area: bit 30 clear and its physical address in
// kIoBase..kIoEnd (one compare: with bit 30 set the difference lies far past the area).
[[gnu::always_inline]] inline bool psx_io_load_at(u32 address)
{
    return (address & (kNoRamBit | kPhysMask)) - kIoBase <= kIoEnd - kIoBase;
}
// The word slow path without the read (the result is meaningless).
u32 psx_cyc_load_word_timing_only(CPUState* ctx, u32 address, u32 rt, u32 mask);
u32 psx_cyc_lwc2_read(CPUState* ctx, u32 address);

// ---- Multiply/divide and GTE ----
u32 psx_mult_latency_s(u32 rs);
u32 psx_mult_latency_u(u32 rs);
void psx_muldiv_set(CPUState* ctx, u32 latency);
void psx_muldiv_stall(CPUState* ctx);
void psx_gte_stall(CPUState* ctx);
void psx_gte_read(CPUState* ctx, u32 rt);

// ---- GTE command timing (inline: every GTE command pays it) ----

// GTE command latency minus one, by the command's function field.
inline constexpr u8 PSX_GTE_LAT_M1[64] = {
    14, 14, 0, 0, 0, 0, 7,  0, 0, 0,  0,  0,  5,  0, 0,  0,   // 0x00-0x0F
    7,  7,  7, 18, 12, 0, 43, 0, 0, 0, 7,  16, 10, 0, 13, 0,  // 0x10-0x1F
    29, 0,  0, 0,  0,  0, 0,  0, 4, 7, 16, 0,  0,  4, 4,  0,  // 0x20-0x2F
    22, 0,  0, 0,  0,  0, 0,  0, 0, 0, 0,  0,  0,  4, 4,  38, // 0x30-0x3F
};

[[gnu::always_inline]] static inline u32 psx_gte_cmd_latency(u32 command)
{
    return PSX_GTE_LAT_M1[command & 0x3F];
}

// The wait until the running GTE command completes, or 0.
[[gnu::always_inline]] static inline u32 psx_gte_wait(const CPUState* ctx)
{
    if (ctx->gte_ready_cycle <= psx_cycle_count)
        return 0;
    u64 wait = ctx->gte_ready_cycle - psx_cycle_count;
    return wait > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<u32>(wait);
}

// A new command first waits out the running one, then runs for its latency.
[[gnu::always_inline]] static inline void psx_gte_set(CPUState* ctx, u32 latency)
{
    u32 wait = psx_gte_wait(ctx);
    if (wait)
        psx_advance_cycles(wait);
    ctx->gte_ready_cycle = psx_cycle_count + latency;
}

// ---- Scoreboard steps shared by the inline and out-of-line paths ----

// The issue cycle of an instruction: free in the shadow of a live load, else one cycle.
[[gnu::always_inline]] static inline void psx_cyc_issue(CPUState* ctx)
{
    u8& live = ctx->credit[ctx->credit_reg];
    if (live > 0)
        --live;
    else
        psx_cyc_charge(1);
}

// Reading a load's result ends its overlap.
[[gnu::always_inline]] static inline void psx_cyc_clear_sources(CPUState* ctx, u32 mask)
{
    while (mask) {
        ctx->credit[__builtin_ctz(mask)] = 0;
        mask &= mask - 1;
    }
}

// Steps 2-3 of a timed load: source clearing and the hand-over from the previous
// instruction. Returns the extra cycles of a load that follows a non-load.
[[gnu::always_inline]] static inline u32 psx_cyc_load_handover(CPUState* ctx, u32 rt, u32 mask)
{
    psx_cyc_clear_sources(ctx, mask);
    u32 prev = ctx->pending_load_dest;
    u8 latency = static_cast<u8>(ctx->pending_load_latency);
    u32 extra;
    if (prev == rt) {
        ctx->credit[0] = latency;
        ctx->last_load_dest = 0;
        extra = 0;
        ctx->credit[ctx->credit_reg] = 0;
    } else {
        ctx->credit[prev] = latency;
        ctx->last_load_dest = static_cast<u8>(prev);
        extra = prev == kNoLoadReg ? kLoadAfterNonLoadExtra : 0;
        ctx->credit[ctx->credit_reg | (prev & 0x1F)] = 0;
    }
    ctx->pending_load_dest = kNoLoadReg;
    ctx->credit_reg = 0;
    return extra;
}

// Steps 1-3 of a timed load: issue, source clearing and the hand-over.
static inline u32 psx_cyc_load_begin(CPUState* ctx, u32 rt, u32 mask)
{
    psx_cyc_issue(ctx);
    return psx_cyc_load_handover(ctx, rt, mask);
}

// A timed load's scoreboard steps (psx_cyc_load_begin's, the latency left in the slot) when
// the load before was none (kAfterNone: its latency goes to slot 32) or into this load's
// register (to slot 0): the live credit's slot then ends cleared, so the issue only reads it.
// Each case its own copy with its slot as a constant, so that neither works it out of the
// register the load before went to. Returns the issue's cycle (0 in a live load's shadow).
template <bool kAfterNone>
[[gnu::always_inline]] inline u32 psx_cyc_load_handover_settled(CPUState* ctx, u32 rt, u32 mask, u32 latency)
{
    constexpr u32 into = kAfterNone ? kNoLoadReg : 0u;
    const u32 live = ctx->credit_reg;
    const u32 issue = ctx->credit[live] == 0 ? 1u : 0u;
    psx_cyc_clear_sources(ctx, mask);
    ctx->credit[into] = static_cast<u8>(ctx->pending_load_latency);
    ctx->last_load_dest = static_cast<u8>(into);
    ctx->credit[live] = 0;
    ctx->credit_reg = 0;
    ctx->pending_load_latency = static_cast<i32>(latency);
    ctx->pending_load_dest = static_cast<u8>(rt);
    return issue;
}

// The timing of a RAM load with the model on. The issue cycle and the load's own charge
// are two charges; when the batch takes both without reaching the clock they are made as
// one after the scoreboard steps (nothing between them reads the clock).
// A RAM load's scoreboard when the batch takes its charges: the issue (or the live credit)
// and the hand-over. Returns the cycles to charge; the caller charges them, then makes the
// load wait in the slot.
[[gnu::always_inline]] static inline u32 psx_cyc_load_ram_scoreboard(CPUState* ctx, u32 rt, u32 mask)
{
    u8& live = ctx->credit[ctx->credit_reg];
    u32 issue = live == 0 ? 1u : 0u;
    live = static_cast<u8>(live - (1u - issue));
    u32 extra = psx_cyc_load_handover(ctx, rt, mask);
    ctx->pending_load_latency = static_cast<i32>(kRamLoadLatency);
    return issue + kRamLoadLatency + extra;
}

[[gnu::always_inline]] static inline void psx_cyc_load_ram_timed(CPUState* ctx, u32 rt, u32 mask)
{
    constexpr u32 kMostCharged = 1 + kRamLoadLatency + kLoadAfterNonLoadExtra;
    u32 fit = psx_cyc_charges_fit(kMostCharged);
    if (fit == 0) [[unlikely]] {
        u32 extra = psx_cyc_load_begin(ctx, rt, mask);
        ctx->pending_load_latency = static_cast<i32>(kRamLoadLatency);
        psx_cyc_charge(kRamLoadLatency + extra);
        ctx->pending_load_dest = static_cast<u8>(rt);
        return;
    }
    psx_cyc_charge_fitting(fit, psx_cyc_load_ram_scoreboard(ctx, rt, mask));
    ctx->pending_load_dest = static_cast<u8>(rt);
}

static inline bool psx_load_delay_on()
{
    i32 on = g_psx_load_delay;
    if (on < 0)
        on = psx_load_delay_enabled();
    return on != 0;
}

// ---- Per-unit helpers ----

// The scoreboard update after an instruction's issue: its sources clear, and a load
// waiting in the slot becomes live. Returns the register made live (0-31).
[[gnu::always_inline]] static inline u32 psx_cyc_settle_scoreboard(CPUState* ctx, u32 mask)
{
    psx_cyc_clear_sources(ctx, mask & ~1u);
    u32 p = ctx->pending_load_dest;
    ctx->credit[p] = static_cast<u8>(ctx->pending_load_latency);
    ctx->last_load_dest = static_cast<u8>(p);
    // Most instructions follow no load: nothing becomes live and the slot stays empty.
    if (p != kNoLoadReg) [[unlikely]] {
        ctx->credit_reg |= static_cast<u8>(p & 0x1F);
        ctx->pending_load_dest = kNoLoadReg;
    }
    return p & 0x1F;
}

// One instruction: a credit or one cycle, then the scoreboard update. Returns the register
// made live (0-31).
[[gnu::always_inline]] static inline u32 psx_cyc_step(CPUState* ctx, u32 mask)
{
    psx_cyc_issue(ctx);
    return psx_cyc_settle_scoreboard(ctx, mask);
}

// RAM fast path of a timed load: everything but plain RAM with no lockstep or data-shard
// recording goes to the slow path.
static inline bool psx_cyc_load_fast_ok(u32 address)
{
    return (psx_plain_ram_miss(address) | (g_psx_plain_access_watch & kPlainWatchLoad)) == 0;
}

static inline void psx_cyc_load_ram_timing(CPUState* ctx, u32 rt, u32 mask)
{
    if (!psx_load_delay_on())
        return;
    psx_cyc_load_ram_timed(ctx, rt, mask);
}

static inline u32 psx_cyc_load_word(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if (!psx_cyc_load_fast_ok(address))
        return psx_cyc_load_word_slow(ctx, address, rt, mask);
    psx_cyc_load_ram_timing(ctx, rt, mask);
    u32 value;
    std::memcpy(&value, &g_psx_memory.ram[address & (kRamMask & ~3u)], 4);
    return value;
}

static inline u32 psx_cyc_load_half(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if (!psx_cyc_load_fast_ok(address))
        return psx_cyc_load_half_slow(ctx, address, rt, mask);
    psx_cyc_load_ram_timing(ctx, rt, mask);
    u16 value;
    std::memcpy(&value, &g_psx_memory.ram[address & (kRamMask & ~1u)], 2);
    return value;
}

// The byte load's common case: the model on and the poll-proof amount read and 0, a plain
// RAM address, and nothing watching, recording or moving words (then the whole path reads
// RAM directly too). Anything else, or a switch not read yet, takes the whole path.
static inline bool psx_cyc_load_byte_fast_ok(u32 address)
{
    u32 off = (g_psx_plain_access_watch & kPlainWatchLoadByte) | psx_plain_ram_miss(address);
    return (off == 0) & (g_psx_load_delay > 0) & (g_psx_poll_proof == 0) & (g_dma_exec_depth <= 0);
}

// A timed byte load: what psx_cyc_load_byte_slow does, with the RAM case inline (the slow
// paths ignore bit 0 of the source mask).
static inline u32 psx_cyc_load_byte(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if (!psx_cyc_load_byte_fast_ok(address)) [[unlikely]]
        return psx_cyc_load_byte_slow(ctx, address, rt, mask);
    psx_cyc_load_ram_timed(ctx, rt, mask & ~1u);
    return g_psx_memory.ram[address & kRamMask];
}

// LWL/LWR: timed load of the aligned word, merged into the old register value.
static inline u32 psx_lwl_merge(u32 address, u32 reg, u32 mem)
{
    u32 k = address & 3;
    return (reg & (0x00FFFFFFu >> (8 * k))) | (mem << (8 * (3 - k)));
}

static inline u32 psx_lwr_merge(u32 address, u32 reg, u32 mem)
{
    u32 k = address & 3;
    u32 keep = k == 0 ? 0u : 0xFFFFFFFFu << (8 * (4 - k));
    return (reg & keep) | (mem >> (8 * k));
}

static inline u32 psx_swl_merge(u32 address, u32 reg, u32 mem)
{
    u32 k = address & 3;
    u32 keep = k == 3 ? 0u : 0xFFFFFFFFu << (8 * (k + 1));
    return (mem & keep) | (reg >> (8 * (3 - k)));
}

static inline u32 psx_swr_merge(u32 address, u32 reg, u32 mem)
{
    u32 k = address & 3;
    return (mem & (0x00FFFFFFu >> (8 * (3 - k)))) | (reg << (8 * k));
}

static inline u32 psx_lwl(CPUState* ctx, u32 address, u32 old_rt, u32 rt, u32 mask)
{
    return psx_lwl_merge(address, old_rt, psx_cyc_load_word(ctx, address & ~3u, rt, mask));
}

static inline u32 psx_lwr(CPUState* ctx, u32 address, u32 old_rt, u32 rt, u32 mask)
{
    return psx_lwr_merge(address, old_rt, psx_cyc_load_word(ctx, address & ~3u, rt, mask));
}

// SWL/SWR have no timing of their own: read the aligned word, merge, write it back.
static inline void psx_swl(CPUState* ctx, u32 address, u32 value)
{
    u32 aligned = address & ~3u;
    ctx->write_word(aligned, psx_swl_merge(address, value, ctx->read_word(aligned)));
}

static inline void psx_swr(CPUState* ctx, u32 address, u32 value)
{
    u32 aligned = address & ~3u;
    ctx->write_word(aligned, psx_swr_merge(address, value, ctx->read_word(aligned)));
}
