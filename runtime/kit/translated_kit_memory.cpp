// The kit's loads and stores: the timed loads with their RAM fast path, the stores by
// their handler's plain way, the scratchpad as plain memory, and a kept block's accesses made
// where its measurement's went (kept_access.h is what they share with the kept blocks).
#include "runtime/kit/translated_kit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/machine/block_end_watch.h"
#include "runtime/machine/bus_watch.h"
#include "runtime/core/irq_check.h"
#include "runtime/kit/kit_shortcuts.h"
#include "runtime/kit/loop_passes.h"
#include "runtime/machine/memory_plain_store.h"
#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/core/traps.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/diag/fatal/fatal.h"
#include "runtime/kit/kept_access.h"

using namespace kit_detail;

namespace {

// ---- The scratchpad as plain memory ----
// (which accesses reach it: scratchpad_at, kept_access.h)
[[gnu::always_inline]] inline u8* scratchpad_byte(u32 address)
{
    return g_psx_memory.scratchpad + (address & (kScratchpadSize - 1));
}
// What the timed load's slow path and the bus do for a scratchpad load, when nothing records
// reads (so the bus would read the memory as it lies) and the load-delay model is on. The
// address first: the loads that come here are mostly of the devices' registers. Both switches
// are one test of the watch word (kPlainWatchLoadDelayOff: the model not on).
[[gnu::always_inline]] inline bool scratchpad_load_plain(u32 address, u32 low_bits)
{
    return scratchpad_at(address, low_bits) &&
           ((g_psx_plain_access_watch & (kPlainWatchLoad | kPlainWatchLoadDelayOff)) == 0) &
               (g_psx_kit_scratchpad_enabled != 0);
}
template <u32 W>
[[gnu::always_inline]] inline u32 scratchpad_read(u32 address)
{
    ++g_psx_kit_scratchpad_plain;
    if constexpr (W == 4) {
        u32 v;
        std::memcpy(&v, scratchpad_byte(address), 4);
        return v;
    } else if constexpr (W == 2) {
        u16 v;
        std::memcpy(&v, scratchpad_byte(address), 2);
        return v;
    } else {
        return *scratchpad_byte(address);
    }
}
// The timed load of the scratchpad (its issue and hand-over; its result waits no cycles, and
// a load after a non-load waits none either). Out of line: its issue may reach the clock, and
// the loads that reach RAM then make no call.
template <u32 W>
[[gnu::noinline]] u32 scratchpad_load_whole(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    psx_cyc_load_begin(ctx, rt, mask & ~1u);
    ctx->pending_load_latency = 0;
    ctx->pending_load_dest = static_cast<u8>(rt);
    return scratchpad_read<W>(address);
}
// The same with the common hand-overs settled in the batch (psx_cyc_load_handover_settled).
template <u32 W>
[[gnu::noinline]] u32 scratchpad_load(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    const u32 batch = g_psx_cyc_batch;
    if (psx_cyc_charge_grows_batch() && batch + 1 > batch) [[likely]] {
        const u32 prev = ctx->pending_load_dest;
        if (prev == kNoLoadReg) {
            g_psx_cyc_batch = batch + psx_cyc_load_handover_settled<true>(ctx, rt, mask & ~1u, 0);
            return scratchpad_read<W>(address);
        }
        if (prev == rt) {
            g_psx_cyc_batch = batch + psx_cyc_load_handover_settled<false>(ctx, rt, mask & ~1u, 0);
            return scratchpad_read<W>(address);
        }
    }
    return scratchpad_load_whole<W>(ctx, address, rt, mask);
}
// A store the machine's own write handler would send to the scratchpad through the bus's
// common way (nothing recorded, hooked or isolated; the bus watch told).
template <u32 W>
[[gnu::always_inline]] inline bool scratchpad_store_plain(const CPUState* ctx, u32 address)
{
    const bool handler = W == 4 ? ctx->write_word == psx_write_word
                         : W == 2 ? ctx->write_half == psx_write_half
                                  : ctx->write_byte == psx_write_byte;
    return ((g_psx_plain_access_watch & (kPlainWatchStoreMode & ~kPlainWatchBus)) == 0) &
               (g_psx_kit_scratchpad_enabled != 0) && handler && scratchpad_at(address, W - 1) &&
           (*g_psx_bus.sr_ptr & kSrIsolateCache) == 0;
}
template <u32 W>
[[gnu::always_inline]] inline void scratchpad_write(u32 address, u32 value)
{
    if constexpr (W != 4)
        value &= (1u << (8 * W)) - 1;
    if ((g_psx_plain_access_watch & kPlainWatchBus) != 0) [[unlikely]]
        psx_bus_watch_note_store(address, value, W);
    ++g_guest_store_count;
    ++g_psx_kit_scratchpad_plain;
    std::memcpy(scratchpad_byte(address), &value, W);
}

// A kept block's store to plain RAM (its loads of plain RAM the body makes itself); any
// other access while a block is kept or measured: the kept block goes on the long way from
// it, or the measured block notes it.
[[gnu::always_inline]] inline bool kept_plain_access(u32 address, u32 point, u32 width)
{
    return g_psx_kept.mode == kKeptRun && (psx_plain_ram_miss(address, width - 1) == 0) & (point != kKeptNoPoint);
}
[[gnu::always_inline]] inline void kept_store(CPUState* ctx, u32 store_pc, u32 address, u32 value, u32 width);
// A kept store that kept_write leaves to the handler, as the context's write handler makes it.
// While the handlers are the machine's own and take stores plainly (psx_store_plain_mode), the
// store is one on a page with bookkeeping or a word of the card's busy value (the bus watch
// is off then), which the handler sends on to the whole RAM store: it goes there at once.
template <u32 W>
[[gnu::noinline]] void kept_handler_write(CPUState* ctx, u32 address, u32 value)
{
    if (((g_psx_plain_access_watch & kPlainWatchWriteHandlers) == 0) && psx_store_plain_mode()) [[likely]] {
        const u32 r = address & kRamMask & ~(W - 1);
        if constexpr (W == 4)
            psx_ram_store_worked_word(r, value);
        else if constexpr (W == 2)
            psx_ram_store_worked_half(r, value & 0xFFFF);
        else
            psx_ram_store_worked_byte(r, value & 0xFF);
        return;
    }
    if constexpr (W == 4)
        ctx->write_word(address, value);
    else if constexpr (W == 2)
        ctx->write_half(address, value);
    else
        ctx->write_byte(address, value);
}
// A kept store of plain RAM on a page with no bookkeeping (a word not the card's busy value)
// while the bus watch is on (a wait's pass looked at): while the watch is all that keeps the
// handler from its plain store, the handler's store is the bus's (the watch told, the store
// counted, then the RAM store, its bytes alone there), made here at once; else the handler's.
template <u32 W>
[[gnu::noinline]] void kept_watched_write(CPUState* ctx, u32 address, u32 value)
{
    constexpr u32 kHandlerWays = kPlainWatchWriteHandlers | kPlainWatchStoreMode;
    if ((g_psx_plain_access_watch & kHandlerWays) == kPlainWatchBus && (*g_psx_bus.sr_ptr & kSrIsolateCache) == 0)
        [[likely]] {
        const u32 cut = W == 4 ? value : value & ((1u << (8 * W)) - 1);
        const u32 r = address & kRamMask & ~(W - 1);
        // (kept_write asked the page and the card's word, the watch word the hooks.)
        psx_bus_watch_note_plain_ram_store<W>(r, cut, g_psx_memory.ram + r);
        psx_ram_store_made<W>(r, cut);
        return;
    }
    kept_handler_write<W>(ctx, address, value);
}
// A kept store to plain RAM (kept_plain_access) as the write handler makes it: at once where
// it makes it plainly (what psx_ram_store_plain_at asks of the rest), the bus's way where only
// the bus watch is on besides (kept_watched_write), else the handler's (kept_handler_write).
template <u32 W>
[[gnu::always_inline]] inline void kept_write(CPUState* ctx, u32 address, u32 value)
{
    const u32 r = address & kRamMask;
    if (code_pages_store_needs_work(r) || (W == 4 && value == kCardEventBusy)) [[unlikely]]
        return kept_handler_write<W>(ctx, address, value);
    if ((g_psx_plain_access_watch & kPlainWatchBus) != 0) [[unlikely]]
        return kept_watched_write<W>(ctx, address, value);
    ++g_guest_store_count;
    std::memcpy(g_psx_memory.ram + r, &value, W);
}
// A block kept with scratchpad points (kKeptRunScratchpad): a load or store that reaches
// where its measurement's did, made at once (true); else nothing done.
template <u32 W>
[[gnu::always_inline]] inline bool kept_class_load(u32 address, u32 point, u32* value);
template <u32 W>
[[gnu::always_inline]] inline bool kept_class_store(CPUState* ctx, u32 store_pc, u32 address, u32 value, u32 point);
// The same when the store is made without a call to the bus (no bus watch to tell; the write
// handler's plain store, or its way for a store to RAM that the plain one leaves undone): true
// when it was made; false with nothing done.
template <u32 W>
[[gnu::always_inline]] inline bool kept_class_store_plain(CPUState* ctx, u32 store_pc, u32 address, u32 value, u32 point);

// A store's step when the batch takes its cycle: what psx_cyc_step does then, without a
// call (so that the store is its step, the store pc and the write).
[[gnu::always_inline]] inline bool store_step_fits()
{
    return psx_cyc_charge_grows_batch() && g_psx_cyc_batch + 1 >= g_psx_cyc_batch;
}

// The issue, then psx_cyc_settle_scoreboard with its common case apart: no load waiting in
// the slot (slot 32's credit takes the latency left there, nothing becomes live).
[[gnu::always_inline]] inline void store_step(CPUState* ctx, u32 mask)
{
    u8& live = ctx->credit[ctx->credit_reg];
    if (live > 0) [[unlikely]]
        --live;
    else
        g_psx_cyc_batch += 1;
    psx_cyc_clear_sources(ctx, mask & ~1u);
    const u32 p = ctx->pending_load_dest;
    const u8 latency = static_cast<u8>(ctx->pending_load_latency);
    if (p == kNoLoadReg) [[likely]] {
        ctx->credit[kNoLoadReg] = latency;
        ctx->last_load_dest = static_cast<u8>(kNoLoadReg);
        return;
    }
    ctx->credit[p] = latency;
    ctx->last_load_dest = static_cast<u8>(p);
    ctx->credit_reg |= static_cast<u8>(p & 0x1F);
    ctx->pending_load_dest = kNoLoadReg;
}

// The long store's quick way (long_store): when the batch takes its cycle, the handlers are the
// machine's own and take stores plainly and the store is to RAM, its step, the store pc and the
// RAM store made; false with nothing done otherwise.
template <u32 W>
[[gnu::always_inline]] inline bool long_store_quick(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value)
{
    // Where the store goes first: a scratchpad store, the commonest one it leaves, leaves at once.
    if (address >= kKseg2Start || (address & kRamDecodeMask) != 0)
        return false;
    constexpr u32 kNotQuick = kPlainWatchBatch | kPlainWatchStoreMode | kPlainWatchWriteHandlers;
    const bool quick = ((g_psx_plain_access_watch & kNotQuick) == 0) & (g_psx_cyc_bb_defer > 0);
    if (quick && g_psx_cyc_batch + 1 >= g_psx_cyc_batch && (*g_psx_bus.sr_ptr & kSrIsolateCache) == 0) [[likely]] {
        store_step(ctx, mask);
        g_debug_last_store_pc = store_pc;
        psx_ram_store_at<W>(address, W == 4 ? value : value & ((1u << (8 * W)) - 1));
        return true;
    }
    return false;
}

// A store: a kept block's to plain RAM goes to memory at once (one kept with scratchpad
// points: to where its measurement's went), the scratchpad's as the bus makes it, anything
// else the long way.
using StoreWay = void (*)(CPUState*, u32, u32, u32, u32);
template <u32 W, StoreWay long_way>
[[gnu::noinline]] void kept_or_scratchpad(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value, u32 point)
{
    if (kept_plain_access(address, point, W)) [[unlikely]]
        return kept_store(ctx, store_pc, address, value, W);
    if (g_psx_kept.mode != kKeptNot) [[unlikely]] {
        if (g_psx_kept.mode == kKeptRunScratchpad && kept_class_store<W>(ctx, store_pc, address, value, point))
            return;
        kept_access(ctx, address, point, W);
    }
    if (scratchpad_store_plain<W>(ctx, address)) [[unlikely]] {
        // The store's step, the store pc, then what the bus does with it.
        psx_cyc_step(ctx, mask);
        g_debug_last_store_pc = store_pc;
        scratchpad_write<W>(address, value);
        return;
    }
    long_way(ctx, mask, store_pc, address, value);
}
// A store neither a kept block's nor a measured one's to the scratchpad (scratchpad_at holds):
// what kept_or_scratchpad makes of it when the bus makes it plainly with nothing to tell, the
// handlers being the machine's own, and the batch takes the store's cycle (the step without a
// call, the store pc, the scratchpad's bytes), without the frame its other ways need; anything
// else there. One test of the plain-access word holds every switch this asks.
template <u32 W, StoreWay long_way>
[[gnu::noinline]] void scratchpad_store(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value, u32 point)
{
    constexpr u32 kNotQuick = kPlainWatchBatch | kPlainWatchStoreMode | kPlainWatchWriteHandlers;
    const bool quick = ((g_psx_plain_access_watch & kNotQuick) == 0) & (g_psx_kit_scratchpad_enabled != 0) &
                       (g_psx_cyc_bb_defer > 0);
    if (quick && g_psx_cyc_batch + 1 >= g_psx_cyc_batch &&
        (*g_psx_bus.sr_ptr & kSrIsolateCache) == 0) [[likely]] {
        store_step(ctx, mask);
        g_debug_last_store_pc = store_pc;
        // scratchpad_write with the bus watch off.
        if constexpr (W != 4)
            value &= (1u << (8 * W)) - 1;
        ++g_guest_store_count;
        ++g_psx_kit_scratchpad_plain;
        std::memcpy(scratchpad_byte(address), &value, W);
        return;
    }
    kept_or_scratchpad<W, long_way>(ctx, mask, store_pc, address, value, point);
}

// The common stores without a call: a kept block's to plain RAM that the write handler would
// make plainly (the store pc, then the store, as kept_store makes it), and one neither a kept
// block's nor the scratchpad's, straight to the long way (kept_or_scratchpad sends either
// there too); a scratchpad store outside kept blocks to its quick way (scratchpad_store). A
// kept block's store to plain RAM that the handler must make itself (a page with bookkeeping,
// the bus watched) goes to the handler's way at once, as kept_store would send it.
// The modes asked commonest first: outside kept blocks, then kept, then kept with scratchpad
// points (the ways' conditions are apart, so the order changes no store's way).
template <u32 W, StoreWay long_way, StoreWay long_rest>
[[gnu::always_inline]] inline void kept_or_long(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value, u32 point)
{
    const u32 mode = g_psx_kept.mode;
    if (mode == kKeptNot) [[likely]] {
        // The long store's quick way in the entry itself: it takes only RAM, so no scratchpad
        // store, and spares the long way's call and its own tests of where the store goes. What
        // it leaves but the scratchpad's goes where the long way would send it (long_rest), as
        // the long way would find the same.
        if (long_store_quick<W>(ctx, mask, store_pc, address, value)) [[likely]]
            return;
        if (!scratchpad_at(address, W - 1)) [[likely]]
            return long_rest(ctx, mask, store_pc, address, value);
        return scratchpad_store<W, long_way>(ctx, mask, store_pc, address, value, point);
    }
    if (mode == kKeptRun) {
        if ((psx_plain_ram_miss(address, W - 1) == 0) & (point != kKeptNoPoint)) {
            // kept_plain_access holds.
            g_debug_last_store_pc = store_pc;
            return kept_write<W>(ctx, address, value);
        }
    } else if (mode == kKeptRunScratchpad) {
        if (kept_class_store_plain<W>(ctx, store_pc, address, value, point)) [[likely]]
            return;
    }
    kept_or_scratchpad<W, long_way>(ctx, mask, store_pc, address, value, point);
}

} // namespace

// ---- Loads and stores ----

namespace {

[[gnu::noinline, gnu::flatten]] u32 load_word(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    return psx_cyc_load_word(ctx, address, rt, mask);
}

[[gnu::noinline, gnu::flatten]] u32 load_half(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    return psx_cyc_load_half(ctx, address, rt, mask);
}

[[gnu::noinline, gnu::flatten]] u32 load_byte(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    return psx_cyc_load_byte(ctx, address, rt, mask);
}

// A RAM load inside a translated function that the batch takes whole, settled here: plain
// RAM, nothing recording loads (a byte's: nor the read watch, nor the poll proof, nor a
// transfer moving words), the load-delay model on, and a charge that only grows the batch.
// The switches are one test of the watch word (their writers keep it); what the timed load
// does then is its issue, the hand-over and one charge.
// (The transfer's: kPlainWatchDmaMoves, which the DMA code keeps with its nesting.)
template <u32 W>
inline constexpr u32 kRamLoadHereOff =
    (W == 1 ? kPlainWatchLoadByte | kPlainWatchPollProof | kPlainWatchDmaMoves : kPlainWatchLoad) | kPlainWatchBatch |
    kPlainWatchLoadDelayOff;

template <u32 W>
[[gnu::always_inline]] inline bool ram_load_here()
{
    constexpr u32 kMostCharged = 1 + kRamLoadLatency + kLoadAfterNonLoadExtra;
    const u32 batch = g_psx_cyc_batch;
    return (g_psx_plain_access_watch & kRamLoadHereOff<W>) == 0 && g_psx_cyc_bb_defer > 0 && batch + kMostCharged >= batch;
}

template <u32 W>
[[gnu::always_inline]] inline u32 ram_read(u32 address)
{
    if constexpr (W == 4) {
        u32 value;
        std::memcpy(&value, &g_psx_memory.ram[address & (kRamMask & ~3u)], 4);
        return value;
    } else if constexpr (W == 2) {
        u16 value;
        std::memcpy(&value, &g_psx_memory.ram[address & (kRamMask & ~1u)], 2);
        return value;
    } else {
        return g_psx_memory.ram[address & kRamMask];
    }
}

// The timed load's RAM way when the batch takes its charges: the scoreboard, one charge, the
// load left in the slot.
template <u32 W>
[[gnu::noinline]] u32 ram_load_timed_whole(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    g_psx_cyc_batch += psx_cyc_load_ram_scoreboard(ctx, rt, mask);
    ctx->pending_load_dest = static_cast<u8>(rt);
    return ram_read<W>(address);
}

// psx_cyc_load_handover_settled for a RAM load with its case known: after no load (the latency left
// goes to slot 32, and the load waits the extra of one after a non-load) or after a load into
// this load's register (to slot 0, no extra). Returns the load's whole charge. Each case its
// own copy, so that neither tests the case again nor works out the slot.
template <bool kAfterNone>
[[gnu::always_inline]] inline u32 ram_handover_settled(CPUState* ctx, u32 rt, u32 mask)
{
    return psx_cyc_load_handover_settled<kAfterNone>(ctx, rt, mask, kRamLoadLatency) + kRamLoadLatency +
           (kAfterNone ? kLoadAfterNonLoadExtra : 0u);
}

// The same, with the hand-over's two common cases settled here (ram_handover_settled); a
// load into another register just before takes the whole way. The word is read last, after
// the scoreboard's stores (the context is no guest memory), straight into the result: each
// way then ends with its read and returns, with no move of the value to a common return.
template <u32 W>
[[gnu::always_inline]] inline u32 ram_load_timed(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    const u32 prev = ctx->pending_load_dest;
    if (prev == kNoLoadReg) {
        const u32 charge = ram_handover_settled<true>(ctx, rt, mask);
        g_psx_cyc_batch += charge;
        return ram_read<W>(address);
    }
    if (prev == rt) {
        const u32 charge = ram_handover_settled<false>(ctx, rt, mask);
        g_psx_cyc_batch += charge;
        return ram_read<W>(address);
    }
    return ram_load_timed_whole<W>(ctx, address, rt, mask);
}

// The timed load's slow path of the width.
template <u32 W>
[[gnu::always_inline]] inline u32 load_slow(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if constexpr (W == 4)
        return psx_cyc_load_word_slow(ctx, address, rt, mask);
    else if constexpr (W == 2)
        return psx_cyc_load_half_slow(ctx, address, rt, mask);
    else
        return psx_cyc_load_byte_slow(ctx, address, rt, mask);
}

// The same for a load found to reach the I/O area, which skips its test of the area.
template <u32 W>
[[gnu::always_inline]] inline u32 load_io(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if constexpr (W == 4)
        return psx_cyc_load_io_word(ctx, address, rt, mask);
    else if constexpr (W == 2)
        return psx_cyc_load_io_half(ctx, address, rt, mask);
    else
        return psx_cyc_load_io_byte(ctx, address, rt, mask);
}

// And for one found outside it, which skips the slow path's tests for an I/O load.
template <u32 W>
[[gnu::always_inline]] inline u32 load_outside_io(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if constexpr (W == 4)
        return psx_cyc_load_outside_io_word(ctx, address, rt, mask);
    else if constexpr (W == 2)
        return psx_cyc_load_outside_io_half(ctx, address, rt, mask);
    else
        return psx_cyc_load_outside_io_byte(ctx, address, rt, mask);
}

// Any other load outside a kept block: a load of RAM the batch cannot take through the timed
// load, the scratchpad's plain load, and any other straight to the timed load's slow path
// (where the timed load sends whatever is not plain RAM, or a load while anything records
// them). Out of line, so that the loads settled here keep no registers of their own.
template <u32 W>
[[gnu::noinline]] u32 timed_load_other(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if constexpr (W == 1) {
        if (psx_cyc_load_byte_fast_ok(address))
            return load_byte(ctx, address, rt, mask);
    } else {
        if (psx_cyc_load_fast_ok(address))
            return W == 4 ? load_word(ctx, address, rt, mask) : load_half(ctx, address, rt, mask);
    }
    if (scratchpad_load_plain(address, W - 1)) [[unlikely]]
        return scratchpad_load<W>(ctx, address, rt, mask);
    return load_slow<W>(ctx, address, rt, mask);
}

} // namespace

namespace {

// A timed load outside a kept block: RAM settled here when the batch takes it whole, one of
// the devices' registers (the commonest of the rest) straight to the timed load's slow path
// past its test of the I/O area, one neither of RAM nor of the scratchpad (the ROM) to the
// slow path past its tests for an I/O load, the scratchpad's plain load, the rest out of line.
template <u32 W>
[[gnu::always_inline]] inline u32 timed_load(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    if (psx_plain_ram_miss(address) == 0) [[likely]] {
        if (ram_load_here<W>()) [[likely]]
            return ram_load_timed<W>(ctx, address, rt, W == 1 ? mask & ~1u : mask);
    } else if (psx_io_load_at(address)) {
        return load_io<W>(ctx, address, rt, mask);
    } else if (!scratchpad_at(address, W - 1)) {
        return load_outside_io<W>(ctx, address, rt, mask);
    } else if (scratchpad_load_plain(address, W - 1)) {
        return scratchpad_load<W>(ctx, address, rt, mask);
    }
    return timed_load_other<W>(ctx, address, rt, mask);
}

// A kept or measured block's load that goes elsewhere than its measurement's (or is being
// measured): noted, then the timed load. Out of line, so that the common loads make no
// call that returns to them (and so keep no registers of their own).
template <u32 W>
[[gnu::noinline]] u32 kept_other_load(CPUState* ctx, u32 address, u32 rt, u32 mask, u32 point)
{
    kept_access(ctx, address, point, W);
    return timed_load<W>(ctx, address, rt, mask);
}

// A load: a kept block's that reaches where its measurement's did (one kept with scratchpad
// points) made at once, any other kept or measured one through kept_other_load, the rest
// the timed load.
template <u32 W>
[[gnu::always_inline]] inline u32 kit_load(CPUState* ctx, u32 address, u32 rt, u32 mask, u32 point)
{
    if (g_psx_kept.mode != kKeptNot) [[unlikely]] {
        u32 kept;
        if (g_psx_kept.mode == kKeptRunScratchpad && kept_class_load<W>(address, point, &kept))
            return kept;
        return kept_other_load<W>(ctx, address, rt, mask, point);
    }
    return timed_load<W>(ctx, address, rt, mask);
}

} // namespace

u32 psx_kit_lw(CPUState* ctx, u32 address, u32 rt, u32 mask, u32 point)
{
    return kit_load<4>(ctx, address, rt, mask, point);
}

u32 psx_kit_lh(CPUState* ctx, u32 address, u32 rt, u32 mask, u32 point)
{
    return kit_load<2>(ctx, address, rt, mask, point);
}

u32 psx_kit_lb(CPUState* ctx, u32 address, u32 rt, u32 mask, u32 point)
{
    return kit_load<1>(ctx, address, rt, mask, point);
}

u32 psx_kit_lwl(CPUState* ctx, u32 address, u32 old, u32 rt, u32 mask)
{
    return psx_lwl(ctx, address, old, rt, mask);
}

u32 psx_kit_lwr(CPUState* ctx, u32 address, u32 old, u32 rt, u32 mask)
{
    return psx_lwr(ctx, address, old, rt, mask);
}

namespace {

// A store: its step, the store pc, then the write.
template <class Write>
[[gnu::always_inline]] inline void store(CPUState* ctx, u32 mask, u32 store_pc, Write write)
{
    psx_cyc_step(ctx, mask);
    g_debug_last_store_pc = store_pc;
    write();
}

[[gnu::noinline, gnu::flatten]] void store_word(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value)
{
    store(ctx, mask, store_pc, [&] { ctx->write_word(address, value); });
}

[[gnu::noinline, gnu::flatten]] void store_half(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value)
{
    store(ctx, mask, store_pc, [&] { ctx->write_half(address, value); });
}

[[gnu::noinline, gnu::flatten]] void store_byte(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value)
{
    store(ctx, mask, store_pc, [&] { ctx->write_byte(address, value); });
}

} // namespace

namespace {
// A store outside kept blocks and the scratchpad that long_store leaves: its step without a
// call when the batch takes the cycle, the store pc, then the context's handler; else its
// whole step and the handler (`slow`). Out of line, so that neither way keeps registers.
template <u32 W, StoreWay slow>
[[gnu::noinline]] void store_other(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value)
{
    if (!store_step_fits()) [[unlikely]]
        return slow(ctx, mask, store_pc, address, value);
    store_step(ctx, mask);
    g_debug_last_store_pc = store_pc;
    if constexpr (W == 4)
        ctx->write_word(address, value);
    else if constexpr (W == 2)
        ctx->write_half(address, value);
    else
        ctx->write_byte(address, value);
}

// A store outside kept blocks and the scratchpad: when the batch takes its cycle, the
// handlers are the machine's own and take stores plainly (psx_store_plain_mode) and the store
// is to RAM, its step without a call, the store pc, then what the handler makes of it
// (memory_plain_store.h: the plain store, or the whole RAM store for a page with bookkeeping);
// anything else to store_other. One test of the plain-access word holds every switch the
// quick way asks.
template <u32 W, StoreWay slow>
[[gnu::always_inline]] inline void long_store(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value)
{
    if (long_store_quick<W>(ctx, mask, store_pc, address, value)) [[likely]]
        return;
    store_other<W, slow>(ctx, mask, store_pc, address, value);
}

[[gnu::noinline]] void sw_long(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value)
{
    long_store<4, store_word>(ctx, mask, store_pc, address, value);
}
} // namespace

void psx_kit_sw(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value, u32 point)
{
    kept_or_long<4, sw_long, store_other<4, store_word>>(ctx, mask, store_pc, address, value, point);
}

namespace {
[[gnu::noinline]] void sh_long(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value)
{
    long_store<2, store_half>(ctx, mask, store_pc, address, value);
}
} // namespace

void psx_kit_sh(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value, u32 point)
{
    kept_or_long<2, sh_long, store_other<2, store_half>>(ctx, mask, store_pc, address, value, point);
}

namespace {
[[gnu::noinline]] void sb_long(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value)
{
    long_store<1, store_byte>(ctx, mask, store_pc, address, value);
}
} // namespace

void psx_kit_sb(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value, u32 point)
{
    kept_or_long<1, sb_long, store_other<1, store_byte>>(ctx, mask, store_pc, address, value, point);
}

void psx_kit_swl(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value, u32)
{
    store(ctx, mask, store_pc, [&] { psx_swl(ctx, address, value); });
}

void psx_kit_swr(CPUState* ctx, u32 mask, u32 store_pc, u32 address, u32 value, u32)
{
    store(ctx, mask, store_pc, [&] { psx_swr(ctx, address, value); });
}

namespace {

// Where a kept block's load or store at `point` goes, as its measurement's went: to the
// scratchpad or to plain RAM, or elsewhere (the long way from there).
template <u32 W>
[[gnu::always_inline]] inline KeptWhere kept_class(u32 address, u32 point)
{
    const PsxKeptTape* tape = g_psx_kept.block->tape;
    if (point >= tape->points)
        return KeptWhere::kOther;
    if (((tape->scratchpad >> point) & 1) != 0)
        return scratchpad_at(address, W - 1) ? KeptWhere::kScratchpad : KeptWhere::kOther;
    return psx_plain_ram_miss(address, W - 1) == 0 ? KeptWhere::kRam : KeptWhere::kOther;
}

template <u32 W>
[[gnu::always_inline]] inline bool kept_class_load(u32 address, u32 point, u32* value)
{
    const KeptWhere where = kept_class<W>(address, point);
    if (where == KeptWhere::kOther)
        return false;
    if (where == KeptWhere::kScratchpad) {
        *value = scratchpad_read<W>(address);
        return true;
    }
    const u8* at = g_psx_memory.ram + (address & kRamMask);
    if constexpr (W == 4) {
        std::memcpy(value, at, 4);
    } else if constexpr (W == 2) {
        u16 h;
        std::memcpy(&h, at, 2);
        *value = h;
    } else {
        *value = *at;
    }
    return true;
}

[[gnu::always_inline]] inline void kept_store(CPUState* ctx, u32 store_pc, u32 address, u32 value, u32 width)
{
    g_debug_last_store_pc = store_pc;
    if (width == 4)
        kept_write<4>(ctx, address, value);
    else if (width == 2)
        kept_write<2>(ctx, address, value);
    else
        kept_write<1>(ctx, address, value);
}

template <u32 W>
[[gnu::always_inline]] inline bool kept_class_store(CPUState* ctx, u32 store_pc, u32 address, u32 value, u32 point)
{
    const KeptWhere where = kept_class<W>(address, point);
    if (where == KeptWhere::kOther)
        return false;
    if (where == KeptWhere::kScratchpad) {
        g_debug_last_store_pc = store_pc;
        scratchpad_write<W>(address, value);
        return true;
    }
    kept_store(ctx, store_pc, address, value, W);
    return true;
}
template <u32 W>
[[gnu::always_inline]] inline bool kept_class_store_plain(CPUState* ctx, u32 store_pc, u32 address, u32 value, u32 point)
{
    const KeptWhere where = kept_class<W>(address, point);
    if (where == KeptWhere::kOther || (where == KeptWhere::kScratchpad && (g_psx_plain_access_watch & kPlainWatchBus) != 0))
        return false;
    g_debug_last_store_pc = store_pc;
    if (where == KeptWhere::kScratchpad) {
        scratchpad_write<W>(address, value);
        return true;
    }
    // As kept_class_store makes it (kept_store's kept_write).
    kept_write<W>(ctx, address, value);
    return true;
}

} // namespace
