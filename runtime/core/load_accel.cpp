/*
 * Replaces a guest routine, for calls with a0 = -1, by host code that makes the same register
 * changes, stack stores, cycle charges and interrupt checks, and leaves the vertical-blank count
 * in v0. A call comes through psx_vsync_query_hle_try, which uses the configured addresses, or
 * directly through psx_vsync_query_hle_enter; 0 means the guest code must run instead. While a
 * CD-ROM load is in progress, a handled call from a registered site may first move the clock ahead
 * to the next event. Configuration, site lists and counters are file-wide state that the settings,
 * statistics and reset functions share.
 */
#include "runtime/core/load_accel.h"

#include <cstdio>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/cdrom/cdrom.h"

namespace {

constexpr u32 kRegV1 = 3;
constexpr u32 kRegS0 = 16;
constexpr u32 kRegS1 = 17;

u32 s_cfg_counter = 0;
u32 s_cfg_gpustat_ptr = 0;
u32 s_cfg_timer1_ptr = 0;
u32 s_cfg_timer1_cache = 0;

u32 s_enabled = 1;
u32 s_horizon_enabled = 1;
u32 s_extra_horizon_enabled = 1;
u32 s_horizon_any = 0;

// Return addresses that permit the clock skip, with the skips made and the cycles they covered.
// Zero, duplicates and additions beyond kVsyncQueryMaxSites are dropped silently.
struct SiteList {
    u32 sites[kVsyncQueryMaxSites];
    u32 count;
    u64 hits;
    u64 cycles;

    bool has(u32 pc) const
    {
        for (u32 i = 0; i < count; ++i)
            if (sites[i] == pc)
                return true;
        return false;
    }
    void add(u32 pc)
    {
        if (pc != 0 && !has(pc) && count < kVsyncQueryMaxSites)
            sites[count++] = pc;
    }
};
SiteList s_horizon_sites{};
SiteList s_extra_horizon_sites{};

u64 s_calls = 0;
u64 s_handled = 0;
u64 s_fallback_mode = 0;
u64 s_fallback_diagnostic = 0;
u64 s_fallback_layout = 0;

// The register masks given to the cycle functions have one bit per register number. The literal
// masks in replace read the same way: 0x20020000 is bits 29 and 17, sp and s1, for the store of s1
// to the stack.
constexpr u32 bit(u32 reg)
{
    return 1u << reg;
}


// A timed word load at `address` into rt, as the translation makes it.
void load(CPUState* ctx, u32 rt, u32 address, u32 mask)
{
    ctx->gpr[rt] = psx_cyc_load_word(ctx, address, rt, mask);
}

// A store instruction: its step, the debug store pc, then the word through the bus.
void store(CPUState* ctx, u32 pc, u32 mask, u32 address, u32 value)
{
    psx_cyc_step(ctx, mask);
    g_debug_last_store_pc = pc;
    ctx->write_word(address, value);
}

// Moves the clock ahead by one jump, or leaves it alone when a condition fails. The caller is
// recognised by ra, so this must run while ra still holds the routine's return address. A site in
// both lists counts as an ordinary one.
void skip_to_next_event(CPUState* ctx)
{
    const u32 ra = ctx->gpr[kRegRa];
    const u32 kind = s_horizon_sites.has(ra) ? 1 : s_extra_horizon_sites.has(ra) ? 2 : 0;
    if (!s_horizon_enabled || !g_cdrom_entries.load_in_progress())
        return;
    if (!(s_horizon_any || kind == 1 || (kind == 2 && s_extra_horizon_enabled)))
        return;
    u32 n = cycles_to_next_event();
    // An event that is due (or nearly) is being delivered already: the CD-ROM's next
    // interrupt is what the polling loop waits for.
    if (n <= kVsyncSkipMin - 1)
        n = g_cdrom_entries.cycles_to_irq(kIrqLineMask);
    // Neither a distance still too short after the CD-ROM fallback nor an overlong one is clipped;
    // the call just goes on without a skip.
    if (n < kVsyncSkipMin || n > kVsyncSkipMax)
        return;
    psx_advance_cycles(n);
    // A caller in neither list, let through by s_horizon_any, is counted with the ordinary sites.
    SiteList& list = kind == 2 ? s_extra_horizon_sites : s_horizon_sites;
    ++list.hits;
    list.cycles += n;
}

// The routine's a0 = -1 path, instruction for instruction (F = its entry).
int replace(CPUState* ctx, u32 f, u32 counter, u32 gpustat_ptr, u32 timer1_ptr, u32 timer1_cache)
{
    // Both pointer words must hold the expected device addresses. The test comes before any
    // register is changed, so returning 0 leaves the guest routine to start from its entry state.
    if (ctx->read_word(gpustat_ptr) != kVsyncGpustatAddress || ctx->read_word(timer1_ptr) != kVsyncTimer1CountAddress) {
        ++s_fallback_layout;
        return 0;
    }
    ++s_handled;
    skip_to_next_event(ctx);

    u32* r = ctx->gpr;
    const u32 v0 = kRegV0;
    const u32 v1 = kRegV1;
    const u32 s0 = kRegS0;
    const u32 s1 = kRegS1;
    const u32 sp = kRegSp;
    const u32 ra = kRegRa;

    // F: lui v0 / lw v0, gpustat pointer / lui v1 / lw v1, timer-1 pointer
    psx_icache_fetch(ctx, f);
    psx_cyc_step(ctx, 4);
    r[v0] = kVsyncQueryLui;
    load(ctx, v0, gpustat_ptr, bit(v0));
    psx_cyc_step(ctx, 8);
    r[v1] = kVsyncQueryLui;
    load(ctx, v1, timer1_ptr, bit(v1));
    // F+16: the stack frame
    psx_icache_fetch(ctx, f + 16);
    psx_cyc_step(ctx, 0x20000000);
    r[sp] -= kVsyncQueryFrameBytes;
    // The saved registers really go to guest memory, because the epilogue loads them back from
    // there.
    store(ctx, f + 20, 0xA0000000, r[sp] + 24, r[ra]);
    store(ctx, f + 24, 0x20020000, r[sp] + 20, r[s1]);
    store(ctx, f + 28, 0x20010000, r[sp] + 16, r[s0]);
    // F+32: the two device reads, for their timing only; the timer-1 cache word
    psx_icache_fetch(ctx, f + 32);
    psx_cyc_load_word_timing_only(ctx, kVsyncGpustatAddress, s0, bit(v0));
    // Zero stands for the device value. With a cache word of 5, v0 becomes 0 - 5 = 0xFFFFFFFB and
    // s1 0xFFFB; neither reaches the caller, as v0 is later loaded with the count and s1 restored
    // from the stack.
    r[s0] = 0;
    psx_cyc_load_word_timing_only(ctx, kVsyncTimer1CountAddress, v0, bit(v1));
    r[v0] = 0;
    psx_cyc_step(ctx, 8);
    r[v1] = kVsyncQueryLui;
    load(ctx, v1, timer1_cache, bit(v1));
    // F+48: the counter difference and the test of a0, not taken for -1
    psx_icache_fetch(ctx, f + 48);
    psx_cyc_step(ctx, 1);
    psx_cyc_step(ctx, 12);
    r[v0] = r[v0] - r[v1];
    psx_cyc_step(ctx, 16);
    psx_cyc_step(ctx, 0x20004);
    r[s1] = r[v0] & 0xFFFF;
    // This check comes before the count is loaded, so a handler that runs here and changes the
    // counter is seen in v0.
    psx_check_interrupts_at(ctx, f + 64);
    // F+64: the vertical-blank count, then the jump to the epilogue
    psx_icache_fetch(ctx, f + 64);
    psx_cyc_step(ctx, 4);
    r[v0] = kVsyncQueryLui;
    load(ctx, v0, counter, bit(v0));
    psx_cyc_step(ctx, 0);
    psx_cyc_step(ctx, 1);
    psx_check_interrupts_at(ctx, f + 304);
    // F+304: the epilogue
    psx_icache_fetch(ctx, f + 304);
    load(ctx, ra, r[sp] + 24, bit(sp));
    load(ctx, s1, r[sp] + 20, bit(sp));
    load(ctx, s0, r[sp] + 16, bit(sp));
    psx_cyc_step(ctx, 0x20000000);
    r[sp] += kVsyncQueryFrameBytes;
    // F+320: jr ra and its delay slot
    psx_icache_fetch(ctx, f + 320);
    psx_cyc_step(ctx, 0x80000001);
    psx_cyc_step(ctx, 1);
    psx_check_interrupts_at(ctx, r[ra]);
    // Set after the check, from ra as it stands then.
    ctx->pc = r[ra];
    return 1;
}

} // namespace

void psx_vsync_query_hle_configure(u32 func, u32 counter, u32 gpustat_ptr, u32 timer1_ptr, u32 timer1_cache)
{
    g_vsync_query_hle_func = func;
    s_cfg_counter = counter;
    s_cfg_gpustat_ptr = gpustat_ptr;
    s_cfg_timer1_ptr = timer1_ptr;
    s_cfg_timer1_cache = timer1_cache;
}

int psx_vsync_query_hle_try(CPUState* ctx, u32 pc)
{
    // The test for 0 matters while nothing is configured: the function address is then 0 and would
    // match a pc of 0.
    if (pc != g_vsync_query_hle_func || pc == 0) [[likely]]
        return 0;
    return psx_vsync_query_hle_enter(ctx, g_vsync_query_hle_func, s_cfg_counter, s_cfg_gpustat_ptr, s_cfg_timer1_ptr,
                                     s_cfg_timer1_cache);
}

// Each call adds one to s_calls and to exactly one of the handled, mode, diagnostic and layout
// counters, so those four sum to the calls. The mode counter covers both a disabled replacement
// and any a0 other than -1.
int psx_vsync_query_hle_enter(CPUState* ctx, u32 func, u32 counter, u32 gpustat_ptr, u32 timer1_ptr,
                              u32 timer1_cache)
{
    ++s_calls;
    if (!s_enabled || ctx->gpr[kRegA0] != 0xFFFFFFFF) {
        ++s_fallback_mode;
        return 0;
    }
    // A sliced block must run in the interpreter; the replacement cannot slice.
    if (g_psx_precise_slice) {
        ++s_fallback_diagnostic;
        return 0;
    }
    return replace(ctx, func, counter, gpustat_ptr, timer1_ptr, timer1_cache);
}

void psx_vsync_query_hle_set_enabled(u32 flag)
{
    s_enabled = flag != 0 ? 1 : 0;
}

void psx_vsync_query_hle_set_horizon_enabled(u32 flag)
{
    s_horizon_enabled = flag != 0 ? 1 : 0;
}

void psx_vsync_query_hle_set_extra_horizon_enabled(u32 flag)
{
    s_extra_horizon_enabled = flag != 0 ? 1 : 0;
}

// Lifts only the site test; the horizon switch and a running CD-ROM load are still required.
void psx_vsync_query_hle_set_horizon_any(u32 flag)
{
    s_horizon_any = flag != 0 ? 1 : 0;
}

// The site is compared with ra, so it is the address after the call's delay slot: for a jal at
// 0x80010000, pass 0x80010008.
void psx_vsync_query_hle_add_event_horizon_site(u32 pc)
{
    s_horizon_sites.add(pc);
}

void psx_vsync_query_hle_add_extra_event_horizon_site(u32 pc)
{
    s_extra_horizon_sites.add(pc);
}

int psx_vsync_query_hle_stats_json(char* buffer, size_t size)
{
    using ull = unsigned long long;
    // Writes members without enclosing braces. As with snprintf, a result of size or more means
    // the text was cut short.
    return std::snprintf(
        buffer, size,
        "\"enabled\":%d,\"horizon_enabled\":%d,\"extra_horizon_enabled\":%d,\"horizon_any\":%d,\"calls\":%llu,"
        "\"handled\":%llu,\"fallback_mode\":%llu,\"fallback_diagnostic\":%llu,\"fallback_layout\":%llu,"
        "\"horizon_sites\":%u,\"horizon_hits\":%llu,\"horizon_cycles\":%llu,\"extra_horizon_sites\":%u,"
        "\"extra_horizon_hits\":%llu,\"extra_horizon_cycles\":%llu",
        static_cast<int>(s_enabled), static_cast<int>(s_horizon_enabled), static_cast<int>(s_extra_horizon_enabled),
        static_cast<int>(s_horizon_any), ull(s_calls), ull(s_handled), ull(s_fallback_mode),
        ull(s_fallback_diagnostic), ull(s_fallback_layout), s_horizon_sites.count, ull(s_horizon_sites.hits),
        ull(s_horizon_sites.cycles), s_extra_horizon_sites.count, ull(s_extra_horizon_sites.hits),
        ull(s_extra_horizon_sites.cycles));
}

// Sums both lists; a null pointer skips that total.
void psx_vsync_query_hle_horizon_totals(u64* out_hits, u64* out_cycles)
{
    if (out_hits)
        *out_hits = s_horizon_sites.hits + s_extra_horizon_sites.hits;
    if (out_cycles)
        *out_cycles = s_horizon_sites.cycles + s_extra_horizon_sites.cycles;
}

void psx_vsync_query_hle_reset_for_tests()
{
    // A function address of 0 makes psx_vsync_query_hle_try decline every pc until the next
    // configuration.
    psx_vsync_query_hle_configure(0, 0, 0, 0, 0);
    s_enabled = 1;
    s_horizon_enabled = 1;
    s_extra_horizon_enabled = 1;
    s_horizon_any = 0;
    s_horizon_sites = SiteList{};
    s_extra_horizon_sites = SiteList{};
    s_calls = 0;
    s_handled = 0;
    s_fallback_mode = 0;
    s_fallback_diagnostic = 0;
    s_fallback_layout = 0;
}
