// The kit's stores against what they stand for: outside a kept block, the store's step, the
// store pc, then the context's write handler; inside one (a store to plain RAM at a point),
// the store pc, then the handler. Their quick ways (the plain RAM store, the whole RAM store
// for a page with bookkeeping, the scratchpad's bytes) must leave the guest, the clock and the
// scoreboard as that does, whatever switch is on, on the kernel's pages with bookkeeping and
// on its quiet ones (dirty already, no body verdict on them) alike, on a page the interpreter
// ran, whose rows the store clears, and with the bus watch on, which each must tell as the
// handler tells it (the same count, the same verdict on the pass).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/guest_code/interp.h"
#include "runtime/kit/translated_kit.h"
#include "runtime/machine/bus_watch.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/code_pages_state.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/write_handlers.h"
#include "tests/runtime/core/test_bios.h"

namespace {

using StoreFn = void (*)(CPUState*, u32, u32, u32, u32, u32);

constexpr u32 kStorePc = 0x800C9A10;
constexpr u32 kSrIsolate = 1u << 16;

u32 s_other_calls = 0;
PsxWriteFn s_own_word = nullptr;
PsxWriteFn s_own_half = nullptr;
PsxWriteFn s_own_byte = nullptr;
void other_word(u32 a, u32 v)
{
    ++s_other_calls;
    s_own_word(a, v);
}
void other_half(u32 a, u32 v)
{
    ++s_other_calls;
    s_own_half(a, v);
}
void other_byte(u32 a, u32 v)
{
    ++s_other_calls;
    s_own_byte(a, v);
}

// What a store leaves that anything can see: the bytes around it, the counts, the clock and
// the scoreboard.
struct Seen {
    u32 ram_word = 0;
    u32 scratchpad_word = 0;
    u32 cache_ctrl = 0;
    u64 stores = 0;
    u64 clock = 0;
    u32 batch = 0;
    u32 last_store_pc = 0;
    u32 other_calls = 0;
    u8 credit[33] = {};
    u8 credit_reg = 0;
    u8 last_load_dest = 0;
    u8 pending_load_dest = 0;
    i32 pending_load_latency = 0;
    bool rows_left = false;  // the store's page still marked as run by the interpreter
    u64 bus_stores = 0;      // stores the bus watch was told of, and whether they spoiled its pass
    u32 bus_spoiled = 0;
    u64 bus_only_counted = 0;  // of them, those of a spoiled pass only counted
    bool operator==(const Seen& o) const
    {
        return rows_left == o.rows_left && bus_stores == o.bus_stores && bus_spoiled == o.bus_spoiled &&
               bus_only_counted == o.bus_only_counted &&
               ram_word == o.ram_word && scratchpad_word == o.scratchpad_word &&
               cache_ctrl == o.cache_ctrl &&
               stores == o.stores && clock == o.clock && batch == o.batch && last_store_pc == o.last_store_pc &&
               other_calls == o.other_calls && std::memcmp(credit, o.credit, sizeof credit) == 0 &&
               credit_reg == o.credit_reg && last_load_dest == o.last_load_dest &&
               pending_load_dest == o.pending_load_dest && pending_load_latency == o.pending_load_latency;
    }
};

std::string describe(const Seen& s)
{
    std::string out = "ram " + std::to_string(s.ram_word) + ", scratchpad " + std::to_string(s.scratchpad_word) +
                      ", cache ctrl " + std::to_string(s.cache_ctrl) + ", stores " + std::to_string(s.stores) +
                      ", clock " + std::to_string(s.clock) + ", batch " + std::to_string(s.batch) + ", pc " +
                      std::to_string(s.last_store_pc) + ", other handler " + std::to_string(s.other_calls) +
                      ", credit_reg " + std::to_string(s.credit_reg) + ", last " + std::to_string(s.last_load_dest) +
                      ", pending " + std::to_string(s.pending_load_dest) + "/" + std::to_string(s.pending_load_latency) +
                      (s.rows_left ? ", interpreter rows left" : "") + ", bus watch told " +
                      std::to_string(s.bus_stores) + (s.bus_spoiled != 0 ? " (spoiled)" : "") + ", only counted " +
                      std::to_string(s.bus_only_counted) + ", credits";
    for (int i = 0; i < 33; ++i)
        if (s.credit[i] != 0)
            out += " " + std::to_string(i) + ":" + std::to_string(s.credit[i]);
    return out;
}

struct Case {
    const char* name;
    u32 width;
    u32 address;
    u32 value;
    u32 mask;       // the store's source registers
    bool kept;      // made inside a kept block, at a point
    i32 depth;      // the translated-function depth it is made at (0: outside any)
    bool isolated;  // the cache isolated (the store goes nowhere)
    bool other;     // the context's handlers are another's
    bool quiet_page = false;  // the store's page of the kernel's a quiet one (else every page clean)
    bool interp_rows = false;  // another word of the store's page run by the interpreter
    bool watched = false;      // the bus watch on (a wait's pass looked at), from the store's bytes as they were
    bool moving = false;       // watched: the store's word one the pass moves (its counter)
    bool spoiled = false;      // watched: the pass spoiled already, its stores still noted (only counted)
};

// The RAM page of a store's address.
u32 ram_page(u32 address)
{
    return (address & 0x1FFFFF) >> 12;
}

class KitStoreWays : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        s_own_word = ctx->write_word;
        s_own_half = ctx->write_half;
        s_own_byte = ctx->write_byte;
        saved_sr_ptr_ = g_psx_bus.sr_ptr;
        saved_cache_ctrl_ = g_psx_bus.cache_ctrl;
        memory_set_sr_ptr(&sr_);
    }
    void TearDown() override
    {
        psx_set_write_handlers(ctx, s_own_word, s_own_half, s_own_byte);
        memory_set_sr_ptr(saved_sr_ptr_);
        g_psx_bus.cache_ctrl = saved_cache_ctrl_;
        g_psx_kept.mode = kKeptNot;
        g_psx_cyc_bb_defer = 0;
    }

    // The same start for either way: the bytes, the scoreboard (a load waiting to become live,
    // a live credit, a source with a stale credit; or, idle_, no load waiting and no live
    // credit, the slot's latency left stale) and the switches.
    void arrange(const Case& c)
    {
        u32 clean[kPageBitmapWords] = {};
        dirty_ram_set_bitmap_words(clean, kPageBitmapWords);
        if (c.quiet_page) {
            dirty_ram_mark_executable_range(c.address & 0x1FFFFC, 4);
            EXPECT_FALSE(code_pages_store_needs_work(c.address & 0x1FFFFC)) << c.name << ": the page is quiet";
        }
        if (c.interp_rows) {
            // As the interpreter marks a word it runs (the store's own page, another word).
            interp_detail::mark_executed(0x80000000 | ((c.address & 0x1FF000) + 0x100));
            EXPECT_TRUE(code_pages_store_needs_work(c.address & 0x1FFFFC)) << c.name << ": the rows are work";
        }
        const u32 aligned = c.address & ~3u;
        if ((aligned & 0x1FFFFFFF) < 0x200000)
            std::memcpy(g_psx_memory.ram + (aligned & 0x1FFFFC), &kBefore, 4);
        std::memcpy(g_psx_memory.scratchpad + 0x40, &kBefore, 4);
        g_psx_bus.cache_ctrl = kBefore;
        std::memset(ctx->credit, 0, sizeof ctx->credit);
        ctx->pending_load_dest = idle_ ? kNoLoadReg : static_cast<u32>(kit::T0);
        ctx->pending_load_latency = 2;
        ctx->credit_reg = idle_ ? 0u : static_cast<u32>(kit::T3);
        ctx->credit[kit::T3] = 1;
        ctx->credit[kit::A0] = 3;
        ctx->last_load_dest = kit::T3;
        sr_ = c.isolated ? kSrIsolate : 0;
        if (c.other)
            psx_set_write_handlers(ctx, other_word, other_half, other_byte);
        else
            psx_set_write_handlers(ctx, s_own_word, s_own_half, s_own_byte);
        s_other_calls = 0;
        g_psx_cyc_bb_defer = c.depth;
        g_debug_last_store_pc = 0;
        if (c.watched) {
            psx_bus_watch_begin();
            if (c.moving) {
                g_psx_bus_watch.moving = 1;
                g_psx_bus_watch.moving_at[0] = aligned & 0x1FFFFC;
            }
            if (c.spoiled) {
                // Spoiled with its stores still noted, as with the plain way for them off.
                g_bus_watch_spoiled_stores_plain = 0;
                g_psx_bus_watch.spoiled = 1;
                psx_plain_access_watch_keep(kPlainWatchBus, psx_bus_watch_holds_stores());
            }
            EXPECT_NE(g_psx_plain_access_watch & kPlainWatchBus, 0u) << c.name << ": the watch holds stores";
        }
        only_counted_before_ = g_bus_watch_spoiled_stores_passed;
    }

    Seen seen(const Case& c, u64 stores_before, u64 clock_before, u32 batch_before) const
    {
        Seen s;
        const u32 aligned = c.address & ~3u;
        if ((aligned & 0x1FFFFFFF) < 0x200000)
            std::memcpy(&s.ram_word, g_psx_memory.ram + (aligned & 0x1FFFFC), 4);
        std::memcpy(&s.scratchpad_word, g_psx_memory.scratchpad + 0x40, 4);
        s.cache_ctrl = g_psx_bus.cache_ctrl;
        s.stores = g_guest_store_count - stores_before;
        s.clock = psx_get_cycle_count() - clock_before;
        s.batch = g_psx_cyc_batch - batch_before;
        s.last_store_pc = g_debug_last_store_pc;
        s.other_calls = s_other_calls;
        std::memcpy(s.credit, ctx->credit, sizeof s.credit);
        s.credit_reg = ctx->credit_reg;
        s.last_load_dest = ctx->last_load_dest;
        s.pending_load_dest = ctx->pending_load_dest;
        s.pending_load_latency = ctx->pending_load_latency;
        const u32 page = ram_page(c.address);
        s.rows_left = ((g_dirty_ram_exec_page_bitmap[page >> 5] >> (page & 31)) & 1) != 0 ||
                      g_dirty_ram_exec_pc_bitmap[page * kExecPcRowBytes + (0x100 >> 5)] != 0;
        s.bus_stores = g_psx_bus_watch.stores;
        s.bus_spoiled = g_psx_bus_watch.spoiled;
        s.bus_only_counted = g_bus_watch_spoiled_stores_passed - only_counted_before_;
        return s;
    }

    template <class Store>
    Seen run(const Case& c, Store store)
    {
        arrange(c);
        const u64 stores = g_guest_store_count;
        const u64 clock = psx_get_cycle_count();
        const u32 batch = g_psx_cyc_batch;
        g_psx_kept.mode = c.kept ? kKeptRun : kKeptNot;
        store();
        g_psx_kept.mode = kKeptNot;
        const Seen s = seen(c, stores, clock, batch);
        if (c.watched) {
            psx_bus_watch_end();
            g_bus_watch_spoiled_stores_plain = 1;
        }
        if (c.depth > 0)
            psx_cyc_bb_defer_end();  // the batch flushed as the function's leave flushes it
        return s;
    }

    static constexpr u32 kBefore = 0xA5A5A5A5;
    bool idle_ = false;
    u64 only_counted_before_ = 0;
    u32 sr_ = 0;
    u32* saved_sr_ptr_ = nullptr;
    u32 saved_cache_ctrl_ = 0;
};

StoreFn kit_store(u32 width)
{
    return width == 4 ? psx_kit_sw : width == 2 ? psx_kit_sh : psx_kit_sb;
}

TEST_F(KitStoreWays, LeaveWhatTheStepAndTheWriteHandlerLeave)
{
    constexpr u32 kSources = (1u << kit::A0) | (1u << kit::T3);
    const Case cases[] = {
        // Outside kept blocks, inside a translated function: the quick ways.
        {"a word to plain RAM", 4, 0x80123450, 0x12345678, kSources, false, 1, false, false},
        {"a half to plain RAM", 2, 0x80123452, 0xFFFF8765, kSources, false, 1, false, false},
        {"a byte to plain RAM", 1, 0x80123453, 0xFFFFFF9A, kSources, false, 1, false, false},
        {"a word to plain RAM through KSEG1", 4, 0xA0123454, 0x0BADF00D, 0, false, 1, false, false},
        {"a word to plain RAM through KUSEG", 4, 0x00123454, 0x0FEDCBA9, kSources, false, 1, false, false},
        {"a half to RAM's mirror past its 2 MiB", 2, 0x80623452, 0x00001357, kSources, false, 1, false, false},
        {"a half to RAM with the cache isolated", 2, 0x80123452, 0x00002468, kSources, false, 1, true, false},
        {"a byte to RAM through another's handler", 1, 0x80123451, 0x0000005A, kSources, false, 1, false, true},
        {"a word to the kernel's data", 4, 0x80008010, 0x11223344, kSources, false, 1, false, false},
        {"a half to the kernel's data", 2, 0x80008012, 0x00005566, kSources, false, 1, false, false},
        {"a byte to the kernel's data", 1, 0x80008011, 0x000000EE, kSources, false, 1, false, false},
        {"the card's busy value to plain RAM", 4, 0x80123458, 0x2000, kSources, false, 1, false, false},
        {"a word to the scratchpad", 4, 0x1F800040, 0xCAFEBABE, kSources, false, 1, false, false},
        {"a half to the scratchpad", 2, 0x1F800042, 0x0000BEEF, kSources, false, 1, false, false},
        {"a byte to the scratchpad", 1, 0x1F800041, 0x00000077, kSources, false, 1, false, false},
        {"a word to the cache control", 4, 0xFFFE0130, 0x0001E988, kSources, false, 1, false, false},
        // Whatever the quick ways must leave to the handler.
        {"a word outside any translated function", 4, 0x80123450, 0x76543210, kSources, false, 0, false, false},
        {"a scratchpad word outside any translated function", 4, 0x1F800040, 0x01020304, kSources, false, 0, false,
         false},
        {"a word to RAM with the cache isolated", 4, 0x80123450, 0x13579BDF, kSources, false, 1, true, false},
        {"a byte to the scratchpad with the cache isolated", 1, 0x1F800040, 0x00000042, kSources, false, 1, true,
         false},
        {"a word to RAM through another's handler", 4, 0x80123450, 0x2468ACE0, kSources, false, 1, false, true},
        {"a half to the scratchpad through another's handler", 2, 0x1F800040, 0x00001234, kSources, false, 1, false,
         true},
        {"a kernel word through another's handler", 4, 0x80008010, 0x55667788, kSources, false, 1, false, true},
        // A kept block's stores to plain RAM: the plain store, or the handler's way on.
        {"a kept word to plain RAM", 4, 0x80123450, 0x89ABCDEF, kSources, true, 1, false, false},
        {"a kept word to the kernel's data", 4, 0x80008010, 0x99AABBCC, kSources, true, 1, false, false},
        {"a kept half to the kernel's data", 2, 0x80008012, 0x0000DDEE, kSources, true, 1, false, false},
        {"a kept byte to the kernel's data", 1, 0x80008013, 0x000000FF, kSources, true, 1, false, false},
        {"a kept card busy value", 4, 0x80123458, 0x2000, kSources, true, 1, false, false},
        {"a kept kernel word with the cache isolated", 4, 0x80008010, 0x10203040, kSources, true, 1, true, false},
        {"a kept kernel half through another's handler", 2, 0x80008012, 0x00004321, kSources, true, 1, false, true},
        // The kernel's quiet pages: the plain store, or the whole one for the card's busy value.
        {"a word to a quiet kernel page", 4, 0x80008010, 0x11223344, kSources, false, 1, false, false, true},
        {"a half to a quiet kernel page", 2, 0x80008012, 0x00005566, kSources, false, 1, false, false, true},
        {"a byte to a quiet kernel page", 1, 0x80008011, 0x000000EE, kSources, false, 1, false, false, true},
        {"the card's busy value to a quiet kernel page", 4, 0x80008018, 0x2000, kSources, false, 1, false, false, true},
        {"a kernel word outside any translated function to a quiet page", 4, 0x80008010, 0x0A0B0C0D, kSources, false,
         0, false, false, true},
        {"a kept word to a quiet kernel page", 4, 0x80008010, 0x99AABBCC, kSources, true, 1, false, false, true},
        {"a kept byte to a quiet kernel page", 1, 0x80008013, 0x000000FF, kSources, true, 1, false, false, true},
        {"a kept card busy value to a quiet kernel page", 4, 0x80008018, 0x2000, kSources, true, 1, false, false, true},
        // A page the interpreter ran: the whole RAM store, which clears its rows.
        {"a word to a page the interpreter ran", 4, 0x801E4450, 0x31415926, kSources, false, 1, false, false, false,
         true},
        {"a half to a page the interpreter ran", 2, 0x801E4452, 0x00002718, kSources, false, 1, false, false, false,
         true},
        {"a byte to a page the interpreter ran", 1, 0x801E4453, 0x00000016, kSources, false, 1, false, false, false,
         true},
        {"a word outside any translated function to a page the interpreter ran", 4, 0x801E4450, 0x16180339, kSources,
         false, 0, false, false, false, true},
        {"a kept word to a page the interpreter ran", 4, 0x801E4450, 0x14142135, kSources, true, 1, false, false, false,
         true},
        {"a kept half to a page the interpreter ran", 2, 0x801E4452, 0x00001732, kSources, true, 1, false, false, false,
         true},
        {"a kept byte to a page the interpreter ran", 1, 0x801E4451, 0x00000022, kSources, true, 1, false, false, false,
         true},
        // With the bus watch on: the bus's store (the watch told, with the bytes as the store
        // cuts them, whether they change what is there), or the handler's way.
        {"a kept word to plain RAM, the bus watched", 4, 0x80123450, 0x89ABCDEF, kSources, true, 1, false, false, false,
         false, true},
        {"a kept half to plain RAM, the bus watched", 2, 0x80123452, 0xFFFF8765, kSources, true, 1, false, false, false,
         false, true},
        {"a kept byte to plain RAM, the bus watched", 1, 0x80123453, 0xFFFFFF9A, kSources, true, 1, false, false, false,
         false, true},
        {"a kept word through KSEG1, the bus watched", 4, 0xA0123454, 0x0BADF00D, kSources, true, 1, false, false,
         false, false, true},
        {"a kept word of the bytes there, the bus watched", 4, 0x80123450, 0xA5A5A5A5, kSources, true, 1, false, false,
         false, false, true},
        {"a kept half of the bytes there, the bus watched", 2, 0x80123452, 0x1234A5A5, kSources, true, 1, false, false,
         false, false, true},
        {"a kept byte of the byte there, the bus watched", 1, 0x80123451, 0xFFFFFFA5, kSources, true, 1, false, false,
         false, false, true},
        {"a kept word to the kernel's data, the bus watched", 4, 0x80008010, 0x99AABBCC, kSources, true, 1, false,
         false, false, false, true},
        {"a kept card busy value, the bus watched", 4, 0x80123458, 0x2000, kSources, true, 1, false, false, false,
         false, true},
        {"a kept word with the cache isolated, the bus watched", 4, 0x80123450, 0x10203040, kSources, true, 1, true,
         false, false, false, true},
        {"a kept half through another's handler, the bus watched", 2, 0x80123452, 0x00004321, kSources, true, 1,
         false, true, false, false, true},
        {"a kept byte to a page the interpreter ran, the bus watched", 1, 0x801E4451, 0x00000022, kSources, true, 1,
         false, false, false, true, true},
        {"a word to plain RAM, the bus watched", 4, 0x80123450, 0x12345678, kSources, false, 1, false, false, false,
         false, true},
        // A watched pass's counter moved, and the stores of a pass spoiled already (only counted).
        {"a kept word to the pass's moving word, the bus watched", 4, 0x80123450, 0x89ABCDEF, kSources, true, 1, false,
         false, false, false, true, true},
        {"a kept half to the pass's moving word, the bus watched", 2, 0x80123452, 0x00001234, kSources, true, 1, false,
         false, false, false, true, true},
        {"a word to the pass's moving word, the bus watched", 4, 0x80123450, 0x12345678, kSources, false, 1, false,
         false, false, false, true, true},
        {"a kept word of a spoiled pass, the bus watched", 4, 0x80123450, 0x89ABCDEF, kSources, true, 1, false, false,
         false, false, true, false, true},
        {"a kept byte of a spoiled pass, the bus watched", 1, 0x80123453, 0x0000009A, kSources, true, 1, false, false,
         false, false, true, false, true},
        {"a kept word of the bytes there in a spoiled pass, the bus watched", 4, 0x80123450, 0xA5A5A5A5, kSources, true,
         1, false, false, false, false, true, false, true},
        {"a word of a spoiled pass, the bus watched", 4, 0x80123450, 0x12345678, kSources, false, 1, false, false,
         false, false, true, false, true},
    };
    for (const bool idle : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(idle ? "no load waiting, no live credit" : "a load waiting, a live credit");
            idle_ = idle;
            const Seen kit = run(c, [&] {
                kit_store(c.width)(ctx, c.mask, kStorePc, c.address, c.value, c.kept ? 0 : kKeptNoPoint);
            });
            const Seen handler = run(c, [&] {
                if (!c.kept)
                    psx_cyc_step(ctx, c.mask);
                g_debug_last_store_pc = kStorePc;
                if (c.width == 4)
                    ctx->write_word(c.address, c.value);
                else if (c.width == 2)
                    ctx->write_half(c.address, c.value);
                else
                    ctx->write_byte(c.address, c.value);
            });
            EXPECT_TRUE(kit == handler) << c.name << "\n  kit:     " << describe(kit) << "\n  handler: " << describe(handler);
            EXPECT_EQ(kit.last_store_pc, kStorePc) << c.name;
            if (c.other) {
                EXPECT_EQ(kit.other_calls, 1u) << c.name << ": another's handler sees the store";
            }
            const u32 cut = c.width == 4 ? 0xFFFFFFFFu : (1u << (8 * c.width)) - 1;
            const bool same_bytes = (c.value & cut) == (kBefore & cut);
            if (!c.isolated && !c.other && !same_bytes && c.address < 0xC0000000 && (c.address & 0x1F800000) == 0) {
                EXPECT_NE(kit.ram_word, kBefore) << c.name << ": the store reached RAM";
            }
            if (c.interp_rows) {
                EXPECT_FALSE(kit.rows_left) << c.name << ": the store clears the interpreter's rows of its page";
            }
            if (c.watched) {
                EXPECT_EQ(kit.bus_stores, 1u) << c.name << ": the bus watch is told of the store";
                if (same_bytes && !c.isolated && !c.interp_rows && !c.spoiled) {
                    EXPECT_EQ(kit.bus_spoiled, 0u) << c.name << ": the same bytes again spoil no pass";
                }
                if (c.moving && c.width == 4 && !c.isolated && !c.interp_rows) {
                    EXPECT_EQ(kit.bus_spoiled, 0u) << c.name << ": a moving word's store spoils no pass";
                }
                if (c.moving && c.width != 4) {
                    EXPECT_EQ(kit.bus_spoiled, 1u) << c.name << ": a moving word moves whole words only";
                }
                EXPECT_EQ(kit.bus_only_counted, c.spoiled ? 1u : 0u) << c.name;
            }
        }
    }
}

// The one word a store asks (code_pages_store_needs_work) stays the or of the interpreter's
// rows and the other store work through whatever writes either: the interpreter marking a
// word, a store clearing the rows, the overlay watch, a lazy walk's pages, a new boot.
TEST_F(KitStoreWays, TheStoreWorkPagesStayTheInterpretersRowsAndTheOtherWork)
{
    const auto in_step = [](const char* after) {
        for (u32 p = 0; p < kPageCount; ++p)
            EXPECT_EQ(g_store_work_pages.page[p],
                      ((g_dirty_ram_exec_page_bitmap[p >> 5] | g_code_page_state.store_work_bitmap[p >> 5]) >> (p & 31)) & 1)
                << after << ", page " << p;
    };
    dirty_ram_reset_for_boot();
    in_step("a boot");
    EXPECT_FALSE(code_pages_store_needs_work(0x1E5FFC)) << "a page past the game's text, with nothing to do";
    interp_detail::mark_executed(0x801E5100);
    interp_detail::mark_executed(0x801E8200);
    in_step("the interpreter's marks");
    EXPECT_TRUE(code_pages_store_needs_work(0x1E5FFC));
    EXPECT_TRUE(code_pages_store_needs_work(0x1E8000));
    psx_kit_sw(ctx, 0, kStorePc, 0x801E5000, 1, kKeptNoPoint);
    in_step("a store clearing the rows");
    EXPECT_FALSE(code_pages_store_needs_work(0x1E5FFC));
    overlay_watch_set_range(0x1E8000, 0x2000);
    in_step("an overlay watch over a page with rows");
    psx_write_word(0x801E8010, 2);
    in_step("a store into the watched page");
    EXPECT_TRUE(code_pages_store_needs_work(0x1E9000)) << "the watch stays";
    overlay_watch_clear_range(0x1E8000, 0x2000);
    in_step("the watch cleared");
    u32 walk[kPageBitmapWords] = {};
    walk[0x1EC >> 5] = 1u << (0x1EC & 31);
    code_pages_set_walk_pages(walk);
    in_step("a walk's pages");
    EXPECT_TRUE(code_pages_store_needs_work(0x1EC000));
    const u32 none[kPageBitmapWords] = {};
    code_pages_set_walk_pages(none);
    interp_detail::mark_executed(0x801E0000);
    EXPECT_TRUE(code_pages_store_needs_work(0x1E0000));
    dirty_ram_reset_for_boot();
    in_step("a boot after the interpreter's marks");
    EXPECT_FALSE(code_pages_store_needs_work(0x1E0000));
}

// The scratchpad's quick way outside kept blocks is the kit's plain scratchpad store: counted
// as one, and not taken when the bus must see the store.
TEST_F(KitStoreWays, TheScratchpadsQuickWayIsCountedOnlyWhenTaken)
{
    const Case quick{"quick", 4, 0x1F800040, 0x0A0B0C0D, 0, false, 1, false, false};
    const Case isolated{"isolated", 4, 0x1F800040, 0x0A0B0C0D, 0, false, 1, true, false};
    const Case other{"other", 4, 0x1F800040, 0x0A0B0C0D, 0, false, 1, false, true};
    for (const Case* c : {&quick, &isolated, &other}) {
        const u64 before = g_psx_kit_scratchpad_plain;
        const Seen s = run(*c, [&] { psx_kit_sw(ctx, c->mask, kStorePc, c->address, c->value, kKeptNoPoint); });
        EXPECT_EQ(g_psx_kit_scratchpad_plain - before, c == &quick ? 1u : 0u) << c->name;
        EXPECT_EQ(s.scratchpad_word, c == &isolated ? kBefore : c->value) << c->name;
    }
}

} // namespace
