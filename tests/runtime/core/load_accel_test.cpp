// The VSync-query replacement on the real clock, timing model, instruction cache,
// interrupt controller and root counters, with the CD-ROM a double: it must charge
// exactly what the routine's translation charges while leaving the device registers
// alone, refuse every call it cannot serve, and skip to the next interrupt event only at
// registered call sites during a load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/load_accel.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/kit/translated_kit.h"
#include "tests/runtime/machine/device_rig.h"

using namespace kit;

namespace {

// The library's words: the vertical-blank count, the two register-address words and the
// cached counter-1 value, all reachable from LUI 0x8009.
constexpr u32 kF = 0x800C5000;
// Each of these words lies less than 0x8000 above 0x80090000, so the sign-extended displacement of
// a load reaches it directly: kGpustatPtr is 0x80090000 + 0x20.
constexpr u32 kCounter = 0x80090010;
constexpr u32 kGpustatPtr = 0x80090020;
constexpr u32 kTimer1Ptr = 0x80090024;
constexpr u32 kCache = 0x80090028;
constexpr u32 kSite = 0x800C6010;       // a registered call site
constexpr u32 kExtraSite = 0x800C6020;  // a site of the extra list
constexpr u32 kOtherSite = 0x800C6030;
constexpr u32 kSp = 0x801FFF00;

} // namespace

// The routine as its translation runs it, written with the kit (the LUI and ANDI steps
// carry their destination in the step mask, as every helper's mask does).
GAME_ROUTINE(800C5000, 82, 0x800C5040, label(0x800C5050), 0x800C5130)
{
    // Of the 82 instructions the query path runs 26: 16 up to the branch with its delay slot, 4 at
    // 0x800C5040 and 6 at 0x800C5130.
    ROUTINE_BEGIN
        OP(plain, bit(V0));
        r[V0] = 0x80090000;
        OP(lw, V0, V0, kGpustatPtr & 0xFFFF);
        OP(plain, bit(V1));
        r[V1] = 0x80090000;
        OP(lw, V1, V1, kTimer1Ptr & 0xFFFF);
        OP(addiu, SP, SP, -32);
        OP(sw, RA, SP, 24);
        OP(sw, S1, SP, 20);
        OP(sw, S0, SP, 16);
        OP(lw, S0, V0, 0);  // GPUSTAT
        OP(lw, V0, V1, 0);  // root counter 1
        OP(plain, bit(V1));
        r[V1] = 0x80090000;
        OP(lw, V1, V1, kCache & 0xFFFF);
        // A no-op between the load of V1 and its use: on the R3000 the instruction right after a
        // load still sees the old register.
        OP(plain, 1);
        OP(subu, V0, V0, V1);
        // With a0 = -1 the branch falls through to 0x800C5040; with a0 = 0 it would be taken. The
        // delay slot runs either way, and its mask names V0, which it reads, as well as S1, which
        // it writes.
        BRANCH(OP(bgez, A0), 0x800C5130, OP(plain, bit(S1) | bit(V0)); r[S1] = r[V0] & 0xFFFF);
    RESUME(0x800C5040)
        OP(plain, bit(V0));
        r[V0] = 0x80090000;
        OP(lw, V0, V0, kCounter & 0xFFFF);
        J(0x800C5130, OP(plain, 1));
    LABEL(0x800C5050)
        RUN(56);  // the waiting path, which these tests never take
    RESUME(0x800C5130)
        OP(lw, RA, SP, 24);
        OP(lw, S1, SP, 20);
        OP(lw, S0, SP, 16);
        OP(addiu, SP, SP, 32);
        JR(RA, OP(plain, 1));
    ROUTINE_END
}

namespace {

// Reads one number out of the statistics text. The search includes both quotes and the colon, so
// horizon_hits is not found inside extra_horizon_hits. A missing name fails the test and gives all
// ones.
u64 stat(const char* name)
{
    char buf[1024];
    psx_vsync_query_hle_stats_json(buf, sizeof buf);
    const std::string text(buf);
    const std::string field = std::string("\"") + name + "\":";
    const size_t at = text.find(field);
    EXPECT_NE(at, std::string::npos) << name;
    return at == std::string::npos ? ~0ull : std::strtoull(text.c_str() + at + field.size(), nullptr, 10);
}

class VsyncQuery : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        psx_vsync_query_hle_reset_for_tests();
        psx_vsync_query_hle_configure(kF, kCounter, kGpustatPtr, kTimer1Ptr, kCache);
        psx_vsync_query_hle_set_enabled(1);
        psx_vsync_query_hle_set_horizon_enabled(1);
        psx_vsync_query_hle_set_extra_horizon_enabled(1);
        psx_vsync_query_hle_set_horizon_any(0);
        psx_vsync_query_hle_add_event_horizon_site(kSite);
        psx_vsync_query_hle_add_extra_event_horizon_site(kExtraSite);
        fresh();
    }
    // The site lists and switches outlive a test otherwise.
    void TearDown() override { psx_vsync_query_hle_reset_for_tests(); }

    // A machine at power-on with the library's words and a caller's registers.
    void fresh()
    {
        // This function does not set the switches, the site lists or the statistics, so a test
        // that calls it between cases must set them again or compare differences.
        std::memset(g_psx_memory.ram, 0, kRamSize);
        ctx = rig::fresh_machine();
        doubles::cdrom = doubles::EventDevice{};
        doubles::cdrom_loading = 0;
        g_psx_precise_slice = 0;
        psx_plain_access_watch_recompute();
        put(kCounter, 1234);
        // Both pointer words have to hold exactly these addresses; with another value in either,
        // the call is refused and counted under fallback_layout.
        put(kGpustatPtr, kVsyncGpustatAddress);
        put(kTimer1Ptr, kVsyncTimer1CountAddress);
        put(kCache, 0x55);
        ctx->gpr[A0] = 0xFFFFFFFF;
        ctx->gpr[SP] = kSp;
        ctx->gpr[RA] = kSite;
        ctx->gpr[S0] = 0x5050;
        ctx->gpr[S1] = 0x5151;
        // Cleared last, so that device calls made while the machine was set up are not counted.
        doubles::calls.clear();
    }

    // Writes the RAM array directly, so it costs no guest cycles. It is static because the case
    // tables call it from lambdas without a capture, which become plain function pointers.
    static void put(u32 address, u32 value) { std::memcpy(&g_psx_memory.ram[address & kRamMask], &value, 4); }
    static u32 word(u32 address)
    {
        u32 v;
        std::memcpy(&v, &g_psx_memory.ram[address & kRamMask], 4);
        return v;
    }

    struct After {
        u64 cycles;
        u32 v0, v1, s0, s1, sp, ra, pc;
        // The slots of RA, S1 and S0: the frame starts at kSp - 32, so its offsets 24, 20 and 16
        // are kSp - 8, kSp - 12 and kSp - 16.
        u32 frame[3];
        size_t gpustat_reads;
    };
    // c0 is the clock read just before the call, so the cycles are those of the call alone. The
    // GPUSTAT reads instead count from the last clearing of the calls list.
    After after(u64 c0) const
    {
        return {psx_get_cycle_count() - c0, ctx->gpr[V0], ctx->gpr[V1], ctx->gpr[S0], ctx->gpr[S1], ctx->gpr[SP],
                ctx->gpr[RA], ctx->pc, {word(kSp - 8), word(kSp - 12), word(kSp - 16)},
                doubles::count("gpu_read_gpustat")};
    }
    After translated()
    {
        const u64 c0 = psx_get_cycle_count();
        // Zero is not the caller's address, so the pc seen afterwards must have been set by the
        // return.
        ctx->pc = 0;
        kit_game_800C5000::func_800C5000(ctx);
        return after(c0);
    }
    After replaced(int* served = nullptr)
    {
        const u64 c0 = psx_get_cycle_count();
        ctx->pc = 0;
        int r = psx_vsync_query_hle_try(ctx, kF);
        if (served)
            *served = r;
        return after(c0);
    }
};

TEST_F(VsyncQuery, ChargesWhatTheTranslationChargesWithoutTouchingTheDevices)
{
    // Cold and then warm instruction cache, and a load still in flight at entry.
    for (int warm = 0; warm < 3; ++warm) {
        fresh();
        for (int i = 0; i < warm; ++i)
            translated();
        // Set after the warm-up runs, so that the load is in flight when the measured call starts.
        if (warm == 2)
            ctx->pending_load_dest = 4, ctx->pending_load_latency = 5;  // a load into a0
        // Drops the reads of the warm-up runs; after two of them the measured call would otherwise
        // show 3 GPUSTAT reads, not 1.
        doubles::calls.clear();
        const After t = translated();
        // The second machine is warmed by the translation too, not by the replacement, so both
        // measured calls start from the same state.
        fresh();
        for (int i = 0; i < warm; ++i)
            translated();
        if (warm == 2)
            ctx->pending_load_dest = 4, ctx->pending_load_latency = 5;
        doubles::calls.clear();
        int served = 0;
        const After h = replaced(&served);
        ASSERT_EQ(served, 1) << warm;
        EXPECT_EQ(h.cycles, t.cycles) << warm;
        // Keeps the equality above from holding between two empty counts; the path runs 26
        // instructions.
        EXPECT_GT(h.cycles, 20u) << warm;
        EXPECT_EQ(h.v0, 1234u) << "the vertical-blank count";
        EXPECT_EQ(t.v0, h.v0);
        EXPECT_EQ(h.v1, 0x55u) << "the cached counter-1 word";
        EXPECT_EQ(t.v1, h.v1);
        EXPECT_EQ(h.s0, 0x5050u);
        EXPECT_EQ(h.s1, 0x5151u);
        EXPECT_EQ(h.sp, kSp);
        EXPECT_EQ(h.ra, kSite);
        EXPECT_EQ(h.pc, kSite) << "back to the caller";
        EXPECT_EQ(t.pc, h.pc);
        EXPECT_EQ((std::vector<u32>{h.frame[0], h.frame[1], h.frame[2]}), (std::vector<u32>{kSite, 0x5151, 0x5050}))
            << "the stack frame as the routine writes it";
        EXPECT_EQ(t.gpustat_reads, 1u) << "the translation reads GPUSTAT";
        EXPECT_EQ(h.gpustat_reads, 0u) << "the replacement charges it for its timing only";
    }
}

TEST_F(VsyncQuery, CallsItCannotServeRunTranslated)
{
    struct Case {
        const char* name;
        void (*arrange)(CPUState*);
        u32 pc;
        const char* counter;  // nullptr: nothing counted at all
    };
    // The first and the last case name no counter because the call must not even be recognised as
    // the library's. In the last, the configured address and the called one are both 0, and that
    // match must not count.
    const Case cases[] = {
        {"another function", [](CPUState*) {}, kF + 4, nullptr},
        {"a real wait (a0 = 0)", [](CPUState* c) { c->gpr[A0] = 0; }, kF, "fallback_mode"},
        {"replacement switched off", [](CPUState*) { psx_vsync_query_hle_set_enabled(0); }, kF, "fallback_mode"},
        {"precise slicing", [](CPUState*) { g_psx_precise_slice = 1; psx_plain_access_watch_recompute(); }, kF, "fallback_diagnostic"},
        {"GPUSTAT's address word differs", [](CPUState*) { put(kGpustatPtr, 0x1F801810); }, kF, "fallback_layout"},
        {"counter 1's address word differs", [](CPUState*) { put(kTimer1Ptr, 0x1F801100); }, kF, "fallback_layout"},
        {"nothing configured", [](CPUState*) { psx_vsync_query_hle_configure(0, 0, 0, 0, 0); }, 0, nullptr},
    };
    for (const Case& c : cases) {
        // fresh() sets back memory, registers and the slicing flag, but not the configuration or
        // the switch, which some cases change; they are set here, before arrange applies the case.
        fresh();
        psx_vsync_query_hle_configure(kF, kCounter, kGpustatPtr, kTimer1Ptr, kCache);
        psx_vsync_query_hle_set_enabled(1);
        c.arrange(ctx);
        const u64 calls = stat("calls");
        const u64 handled = stat("handled");
        const u64 counted = c.counter ? stat(c.counter) : 0;
        const u64 c0 = psx_get_cycle_count();
        ctx->pc = 0;
        EXPECT_EQ(psx_vsync_query_hle_try(ctx, c.pc), 0) << c.name;
        // A refusal has to leave pc, the stack pointer and the clock as they were, so that the
        // translated routine can still run from its start.
        EXPECT_EQ(ctx->pc, 0u) << c.name;
        EXPECT_EQ(ctx->gpr[SP], kSp) << c.name;
        EXPECT_EQ(psx_get_cycle_count(), c0) << c.name;
        EXPECT_EQ(stat("handled"), handled) << c.name;
        EXPECT_EQ(stat("calls"), calls + (c.counter ? 1 : 0)) << c.name;
        if (c.counter) {
            EXPECT_EQ(stat(c.counter), counted + 1) << c.name;
        }
    }
    psx_vsync_query_hle_set_enabled(1);
    g_psx_precise_slice = 0;
    psx_plain_access_watch_recompute();
}

TEST_F(VsyncQuery, DuringALoadRegisteredSitesSkipToTheNextEvent)
{
    struct Case {
        const char* name;
        int loading;
        u32 ra;
        u32 imask;            // which lines the event horizon counts
        u32 before_vblank;    // the clock is brought this close to the next vertical blank (0: not moved)
        i64 cdrom_next;       // the CD-ROM's next interrupt (-1: none)
        u32 extra_on, any;
        // The cycles expected on top of the replacement's own cost; 0 means that the call is
        // served without a skip.
        u64 skipped;
        bool extra_list;      // counted in the extra list
    };
    // From power-on the vertical blank is one full period away. Both ends of the window count as
    // inside: an event exactly kVsyncSkipMin or kVsyncSkipMax cycles away is skipped to, one 40 or
    // 2,000,000 cycles away is not. An event that is too near is passed over for the other source,
    // so with the blank at 40 and the CD-ROM at 300,000 the skip is 300,000.
    const Case cases[] = {
        {"a registered site: to the vertical blank", 1, kSite, kIrqVblankBit, 0, -1, 1, 0, kVblankCyclesNtsc, false},
        {"not loading", 0, kSite, kIrqVblankBit, 0, -1, 1, 0, 0, false},
        {"an unregistered site", 1, kOtherSite, kIrqVblankBit, 0, -1, 1, 0, 0, false},
        {"any site", 1, kOtherSite, kIrqVblankBit, 0, -1, 1, 1, kVblankCyclesNtsc, false},
        {"an extra site", 1, kExtraSite, kIrqVblankBit, 0, -1, 1, 0, kVblankCyclesNtsc, true},
        {"an extra site, extra sites off", 1, kExtraSite, kIrqVblankBit, 0, -1, 0, 0, 0, false},
        {"an event 40 cycles away: the CD-ROM's instead", 1, kSite, kIrqVblankBit, 40, 300000, 1, 0, 300000, false},
        {"an event 40 cycles away and no CD-ROM event", 1, kSite, kIrqVblankBit, 40, -1, 1, 0, 0, false},
        {"the next event 2,000,000 cycles away", 1, kSite, 0, 0, 2000000, 1, 0, 0, false},
        {"at the window's end", 1, kSite, 0, 0, kVsyncSkipMax, 1, 0, kVsyncSkipMax, false},
        {"at the window's start", 1, kSite, 0, 0, kVsyncSkipMin, 1, 0, kVsyncSkipMin, false},
    };
    // What the replacement alone costs from each starting point.
    auto base = [&](u32 before_vblank) {
        // fresh() leaves the CD-ROM double not loading, so nothing is skipped here and the result
        // is the call's cost alone.
        fresh();
        if (before_vblank)
            rig::run_cycles(kVblankCyclesNtsc - before_vblank);
        return replaced().cycles;
    };
    const u64 base_now = base(0);
    const u64 base_near = base(40);
    for (const Case& c : cases) {
        fresh();
        if (c.before_vblank)
            rig::run_cycles(kVblankCyclesNtsc - c.before_vblank);
        i_mask = c.imask;
        // These settings must follow fresh(), which clears the CD-ROM double and the loading flag
        // and puts kSite back in ra.
        doubles::cdrom_loading = c.loading;
        doubles::cdrom.fixed_to_next = c.cdrom_next;
        psx_vsync_query_hle_set_extra_horizon_enabled(c.extra_on);
        psx_vsync_query_hle_set_horizon_any(c.any);
        ctx->gpr[RA] = c.ra;
        const u64 hits = stat("horizon_hits"), cycles = stat("horizon_cycles");
        const u64 xhits = stat("extra_horizon_hits"), xcycles = stat("extra_horizon_cycles");
        u64 total_hits = 0, total_cycles = 0;
        psx_vsync_query_hle_horizon_totals(&total_hits, &total_cycles);
        int served = 0;
        const After a = replaced(&served);
        EXPECT_EQ(served, 1) << c.name;
        EXPECT_EQ(a.cycles, (c.before_vblank ? base_near : base_now) + c.skipped) << c.name;
        EXPECT_EQ(a.v0, 1234u) << c.name;
        const bool hit = c.skipped != 0;
        EXPECT_EQ(stat("horizon_hits") - hits, hit && !c.extra_list ? 1u : 0u) << c.name;
        EXPECT_EQ(stat("horizon_cycles") - cycles, c.extra_list ? 0 : c.skipped) << c.name;
        EXPECT_EQ(stat("extra_horizon_hits") - xhits, hit && c.extra_list ? 1u : 0u) << c.name;
        EXPECT_EQ(stat("extra_horizon_cycles") - xcycles, c.extra_list ? c.skipped : 0) << c.name;
        u64 now_hits = 0, now_cycles = 0;
        psx_vsync_query_hle_horizon_totals(&now_hits, &now_cycles);
        // The totals take in both lists, so a hit counts here whichever list it came from.
        EXPECT_EQ(now_hits - total_hits, hit ? 1u : 0u) << c.name;
        EXPECT_EQ(now_cycles - total_cycles, c.skipped) << c.name;
    }
    psx_vsync_query_hle_set_extra_horizon_enabled(1);
    psx_vsync_query_hle_set_horizon_any(0);
    i_mask = 0;
}

TEST_F(VsyncQuery, SiteListsHoldFortyEightDistinctSites)
{
    struct List {
        void (*add)(u32);
        const char* name;
    };
    for (auto [add, name] : {List{psx_vsync_query_hle_add_event_horizon_site, "horizon_sites"},
                             List{psx_vsync_query_hle_add_extra_event_horizon_site, "extra_horizon_sites"}}) {
        add(0);
        const u64 start = stat(name);
        add(kSite);
        add(kExtraSite);
        const u64 have = stat(name);
        // SetUp put one of the two sites in each list, and a site added again takes no new place,
        // so adding both makes the list longer by one at most.
        EXPECT_LE(have, start + 1) << name << ": the fixture's site is already there";
        // At 4 bytes a step even 48 additions end at 0x800D00BC, so 0x800E0000 below is still a
        // new site.
        for (u32 pc = 0x800D0000; stat(name) < kVsyncQueryMaxSites; pc += 4)
            add(pc);
        EXPECT_EQ(stat(name), kVsyncQueryMaxSites) << name;
        add(0x800E0000);
        EXPECT_EQ(stat(name), kVsyncQueryMaxSites) << name << ": the 49th is dropped";
    }
    fresh();
    // A load runs and the blank is a full period away, so a registered site would skip here;
    // fresh() has left the full lists as they are.
    ctx->gpr[RA] = 0x800E0000;
    doubles::cdrom_loading = 1;
    i_mask = kIrqVblankBit;
    const u64 hits = stat("horizon_hits") + stat("extra_horizon_hits");
    replaced();
    EXPECT_EQ(stat("horizon_hits") + stat("extra_horizon_hits"), hits) << "a dropped site does not skip";
    i_mask = 0;
}

} // namespace
