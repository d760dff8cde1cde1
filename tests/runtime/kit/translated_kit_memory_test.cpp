// The kit's loads outside a kept block against the timed load they stand for, on the real
// core: the RAM loads the kit settles itself (one test of the watch word in place of each
// switch) and the ones it sends elsewhere (the I/O loads past the slow path's own test of the
// area) leave the same value, clock, batch and scoreboard.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/kit/translated_kit.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_timing.h"
#include "tests/runtime/core/test_bios.h"

namespace {

struct Effects {
    u64 clock;
    u32 batch, limit, value;
    u8 credit[sizeof(CPUState::credit)];
    u8 credit_reg, last_load_dest, pending_load_dest;
    i32 pending_load_latency;

    bool operator==(const Effects& o) const
    {
        return clock == o.clock && batch == o.batch && limit == o.limit && value == o.value &&
               std::memcmp(credit, o.credit, sizeof credit) == 0 && credit_reg == o.credit_reg &&
               last_load_dest == o.last_load_dest && pending_load_dest == o.pending_load_dest &&
               pending_load_latency == o.pending_load_latency;
    }
};

std::ostream& operator<<(std::ostream& os, const Effects& e)
{
    os << "clock " << e.clock << " batch " << e.batch << " limit " << e.limit << " value 0x" << std::hex << e.value
       << std::dec << " live r" << int(e.credit_reg) << " last " << int(e.last_load_dest) << " pending r"
       << int(e.pending_load_dest) << "/" << e.pending_load_latency << " credits";
    for (int r = 0; r <= 32; ++r)
        if (e.credit[r])
            os << " r" << r << "=" << int(e.credit[r]);
    return os;
}

Effects effects_of(const CPUState* ctx, u32 value)
{
    Effects e{};
    e.clock = psx_cycle_count;
    e.batch = g_psx_cyc_batch;
    e.limit = g_psx_cyc_batch_limit;
    e.value = value;
    std::memcpy(e.credit, ctx->credit, sizeof e.credit);
    e.credit_reg = ctx->credit_reg;
    e.last_load_dest = ctx->last_load_dest;
    e.pending_load_dest = ctx->pending_load_dest;
    e.pending_load_latency = ctx->pending_load_latency;
    return e;
}

// The state before the load: a translated function's batch (or the interpreter's, depth 0)
// and a scoreboard as a preceding instruction leaves it.
struct Start {
    const char* name;
    i32 depth;
    u32 batch, limit;
    u32 pending;           // register of a load one instruction back (32: none)
    u32 live, live_credit;  // a register whose load's shadow is still running
    u32 slot0 = 0;          // the credit slot 0 holds (a load into the register loaded before)
};

void prepare(CPUState* ctx, const Start& s)
{
    std::memset(ctx->credit, 0, sizeof ctx->credit);
    ctx->credit_reg = 0;
    ctx->last_load_dest = kNoLoadReg;
    if (s.live != 0) {
        ctx->credit_reg = static_cast<u8>(s.live);
        ctx->credit[s.live] = static_cast<u8>(s.live_credit);
    }
    ctx->credit[0] = static_cast<u8>(s.slot0);
    ctx->credit[kNoLoadReg] = 9;
    ctx->pending_load_dest = static_cast<u8>(s.pending);
    ctx->pending_load_latency = s.pending == kNoLoadReg ? 0 : 5;
    psx_cycle_count = 5000;
    psx_next_service_cycle = psx_cycle_count + 10000;
    g_psx_cyc_bb_defer = s.depth;
    g_psx_cyc_batch = s.batch;
    g_psx_cyc_batch_limit = s.limit;
}

} // namespace

// Over RAM through each segment, the scratchpad, the ROM and KSEG2 (which reads nothing), by
// width, from scoreboards and batches the kit settles and ones it must not, under each switch
// that keeps a RAM load from being settled in the kit.
TEST_F(MachineTest, KitLoadsHaveTheTimedLoadsEffectsUnderEverySwitch)
{
    ASSERT_EQ(g_psx_kept.mode, kKeptNot);
    // Distinct bytes where the loads read (the ROM's put back after), so that a load of another
    // width or place reads another value.
    u8 rom_held[0x40];
    std::memcpy(rom_held, g_psx_memory.bios_rom + 0x100, sizeof rom_held);
    for (u32 i = 0; i < 0x40; ++i) {
        g_psx_memory.ram[0x1000 + i] = static_cast<u8>(0x81 + i * 7);
        g_psx_memory.scratchpad[0x10 + i] = static_cast<u8>(0x35 + i * 11);
        g_psx_memory.bios_rom[0x100 + i] = static_cast<u8>(0x93 + i * 13);
    }
    const Start starts[] = {
        {"translated, nothing before", 1, 10, 64, kNoLoadReg, 0, 0},
        {"translated, load before into rt", 1, 10, 64, 3, 0, 0},
        {"translated, load before elsewhere", 2, 0, 0, 6, 0, 0},
        {"translated, shadow running", 1, 10, 64, 6, 7, 1},
        {"translated, shadow running, nothing before", 1, 10, 64, kNoLoadReg, 5, 4},
        {"translated, batch about to wrap", 1, 0xFFFFFFFC, 64, kNoLoadReg, 0, 0},
        {"translated, load before into rt, shadow running", 1, 10, 64, 3, 7, 2},
        {"translated, load before into r0, slot 0 held", 1, 10, 64, 0, 0, 0, 3},
        {"translated, nothing before, slot 0 held", 1, 10, 64, kNoLoadReg, 0, 0, 2},
        {"translated, load before into a register of the live one's bits", 1, 10, 64, 1, 3, 2},
        {"translated, load before elsewhere, slot 0 held", 1, 10, 64, 6, 0, 0, 4},
        {"interpreter", 0, 0, 0, 6, 0, 0},
    };
    // RAM, the scratchpad, the ROM, KSEG2, and two of the bus's registers that reading leaves
    // as they are (I_MASK, RAM size), one through KSEG1 and one with bit 30 set (no I/O load).
    const u32 addresses[] = {0x80001010, 0x00001013, 0xA0001022, 0x1F800010, 0x1F800013, 0xBFC00100,
                             0xC0001010, 0x1F801074, 0xBF801062, 0x5F801074};
    const struct {
        const char* name;
        void (*set)(bool on);
        bool steps = false;  // every cycle of an open batch stepped when it reaches the clock
    } switches[] = {
        {"nothing else", [](bool) {}},
        {"load delay off",
         [](bool on) {
             g_psx_load_delay = on ? 0 : 1;
             psx_plain_access_watch_recompute();
         }},
        {"exact stepping", [](bool on) { psx_set_event_step_conservative(on ? 1 : 0); }, true},
        {"device service", [](bool on) { psx_set_device_service(on ? 1 : 0); }},
        {"read watch",
         [](bool on) {
             g_ram_read_watch_active = on ? 1 : 0;
             psx_plain_access_watch_recompute();
         }},
        {"poll proof",
         [](bool on) {
             g_psx_poll_proof = on ? 24 : 0;
             psx_plain_access_watch_recompute();
         }},
        {"words moving",
         [](bool on) {
             g_dma_exec_depth = on ? 1 : 0;
             psx_plain_access_watch_recompute();
         }},
    };
    using Load = u32 (*)(CPUState*, u32, u32, u32);
    const struct {
        const char* name;
        Load kit, timed;
        u32 align;
    } widths[] = {
        {"byte", [](CPUState* c, u32 a, u32 r, u32 m) { return psx_kit_lb(c, a, r, m); },
         [](CPUState* c, u32 a, u32 r, u32 m) { return psx_cyc_load_byte(c, a, r, m); }, 0},
        {"half", [](CPUState* c, u32 a, u32 r, u32 m) { return psx_kit_lh(c, a, r, m); },
         [](CPUState* c, u32 a, u32 r, u32 m) { return psx_cyc_load_half(c, a, r, m); }, 1},
        {"word", [](CPUState* c, u32 a, u32 r, u32 m) { return psx_kit_lw(c, a, r, m); },
         [](CPUState* c, u32 a, u32 r, u32 m) { return psx_cyc_load_word(c, a, r, m); }, 3},
    };
    // Into r3, or a description's load into r0; sources of other registers, the live one's,
    // the loaded one's, none.
    const u32 rts[] = {3, 0};
    const u32 masks[] = {(1u << 5) | (1u << 7) | 1, 1u << 7, 1u << 3, 1u << 1, 0};
    g_psx_poll_proof = 0;
    psx_plain_access_watch_recompute();
    u32 settled_here = 0;
    for (const auto& sw : switches) {
        for (const auto& w : widths) {
            for (const Start& s : starts) {
                if (sw.steps && s.batch > 0x10000)
                    continue;
                for (u32 address : addresses) {
                    address &= ~w.align;
                    for (u32 rt : rts) {
                        for (u32 mask : masks) {
                            SCOPED_TRACE(testing::Message() << sw.name << ", " << w.name << ", " << s.name
                                                            << ", address 0x" << std::hex << address << ", r" << std::dec
                                                            << rt << ", sources 0x" << std::hex << mask);
                            sw.set(true);
                            prepare(ctx, s);
                            const Effects timed = effects_of(ctx, w.timed(ctx, address, rt, mask));
                            prepare(ctx, s);
                            const Effects kit = effects_of(ctx, w.kit(ctx, address, rt, mask));
                            sw.set(false);
                            EXPECT_EQ(kit, timed);
                            settled_here +=
                                (address & 0x5F800000) == 0 && kit.batch != s.batch && kit.clock == 5000;
                        }
                    }
                }
            }
        }
    }
    std::memcpy(g_psx_memory.bios_rom + 0x100, rom_held, sizeof rom_held);
    EXPECT_GT(settled_here, 0u) << "some RAM loads only grew the batch";
    EXPECT_EQ(psx_plain_access_watch_of_flags(), g_psx_plain_access_watch);
    g_psx_cyc_bb_defer = 0;
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
}
