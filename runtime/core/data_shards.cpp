/*
 * Captures one guest call and turns it into a shard. Arming notes the arguments, return address,
 * stack pointer and cycle count and starts recording; the matching return gathers the flagged
 * bytes, registers and elapsed cycles, then hands the shard to the chains and the disk. The
 * capture lives in the shared g_cap, so only one can be recorded at a time. Wherever
 * g_ds_recording changes here, the plain access watch is told at once.
 */
#include "runtime/core/data_shards.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/core/data_shards_internal.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/disc/crc32.h"

namespace {

using namespace ds_capture;

// Maximal runs of flagged offsets over the touched pages in ascending order. A run goes on
// into the next page when that page follows directly, but never across the end of RAM:
// a range is either RAM or scratchpad, so its replay never wraps around RAM's mirrors.
std::vector<DsRange> collect_runs(const u8* flags, const u32* pages, u32 npages)
{
    std::vector<DsRange> runs;
    bool open = false;
    u32 prev_page = 0;
    for (u32 i = 0; i < npages; ++i) {
        const u32 page = pages[i];
        if (open && page != prev_page + 1)
            open = false;
        for (u32 off = page * kPageBytes; off < page_end(page); ++off) {
            if (off == kDsScratchpadOffset)
                open = false;
            // Flags at offsets 8, 9, 10 and 12 give the ranges {8, 3} and {12, 1}: the gap at 11
            // closes the first.
            if (!flags[off]) {
                open = false;
                continue;
            }
            if (open) {
                ++runs.back().length;
            } else {
                runs.push_back(DsRange{off, 1});
                open = true;
            }
        }
        prev_page = page;
    }
    return runs;
}



DsShard* build_shard(CPUState* ctx)
{
    // collect_runs joins a page only to the one listed just before it, so with pages listed as 5,
    // 4 a run crossing from 4 into 5 would be split.
    std::sort(g_cap.pages, g_cap.pages + g_cap.npages);
    auto* s = new DsShard;
    s->key = g_cap.arm_key;
    std::memcpy(s->args, g_cap.arm_args, sizeof s->args);
    s->read_ranges = collect_runs(g_cap.rd_flag.get(), g_cap.pages, g_cap.npages);
    // The bytes come from the saved originals, because the function may have overwritten memory
    // since it read them.
    for (const DsRange& r : s->read_ranges)
        s->read_data.insert(s->read_data.end(), g_cap.rd_orig.get() + r.offset, g_cap.rd_orig.get() + r.offset + r.length);
    s->write_ranges = collect_runs(g_cap.wr_flag.get(), g_cap.pages, g_cap.npages);
    // These are taken from memory as it stands now, so the shard must be built right at the
    // return, before the guest runs on.
    for (const DsRange& r : s->write_ranges)
        s->write_data.insert(s->write_data.end(), space_byte(r.offset), space_byte(r.offset) + r.length);
    // ds_persist puts this in the file name, so shards of one key with different read bytes
    // normally get separate files.
    s->read_crc = crc32_compute(s->read_data.data(), s->read_data.size());
    // r1-r15 fill slots 0-14, and the four lines below fill 15-18, making kDsRegCount. ds_encode
    // stores the slots in this order, so changing it would change the meaning of files already
    // written.
    for (u32 i = 0; i < 15; ++i)
        s->regs[i] = ctx->gpr[1 + i];
    s->regs[15] = ctx->gpr[24];
    s->regs[16] = ctx->gpr[25];
    s->regs[17] = ctx->hi;
    s->regs[18] = ctx->lo;
    s->cycles = psx_get_cycle_count() - g_cap.arm_cyc0;
    return s;
}





} // namespace

namespace ds_capture {

u32 g_enabled = 0;

bool arm(CPUState* ctx, u32 key)
{
    // The buffers are allocated zeroed at the first capture and kept. If one allocation fails all
    // three are released, so testing rd_flag alone tells whether the set is complete.
    if (!g_cap.rd_flag) {
        g_cap.rd_flag.reset(new (std::nothrow) u8[kDsSpaceBytes]());
        g_cap.wr_flag.reset(new (std::nothrow) u8[kDsSpaceBytes]());
        g_cap.rd_orig.reset(new (std::nothrow) u8[kDsSpaceBytes]());
        if (!g_cap.rd_flag || !g_cap.wr_flag || !g_cap.rd_orig) {
            g_cap.rd_flag.reset();
            g_cap.wr_flag.reset();
            g_cap.rd_orig.reset();
            return false;
        }
    }
    clear();
    g_cap.arm_cpu = ctx;
    g_cap.arm_key = key;
    for (u32 i = 0; i < 4; ++i)
        g_cap.arm_args[i] = ctx->gpr[kRegA0 + i];
    g_cap.arm_ra = ctx->gpr[kRegRa];
    g_cap.arm_sp = ctx->gpr[kRegSp];
    g_cap.arm_cyc0 = psx_get_cycle_count();
    ++g_stats.captures_armed;
    g_ds_recording = 1;
    psx_plain_access_watch_keep(kPlainWatchDataShards, g_ds_recording != 0);
    return true;
}

} // namespace ds_capture

// ---- Set-up and entry points ----


void ds_set_enabled(u32 flag)
{
    // Switching off does not end a capture in progress; its return still completes it.
    g_enabled = flag != 0 ? 1 : 0;
}

void psx_datashard_ret(CPUState* ctx)
{
    // Only the return that matches the armed call counts. A nested call returning with another
    // stack pointer or return address is passed over and recording goes on.
    if (!g_ds_recording || ctx != g_cap.arm_cpu || ctx->gpr[kRegSp] != g_cap.arm_sp || ctx->gpr[kRegRa] != g_cap.arm_ra)
        return;
    g_ds_recording = 0;
    psx_plain_access_watch_keep(kPlainWatchDataShards, g_ds_recording != 0);
    // A poisoned capture leaves no shard, but recording has ended and the state is cleared either
    // way.
    if (!g_cap.poisoned) {
        DsShard* s = build_shard(ctx);
        ++g_stats.captures_ok;
        // The chain owns the shard from here until forget_shards deletes it; ds_persist only reads
        // it.
        insert(s);
        ds_persist(s);
    }
    clear();
}






void ds_reset_for_tests()
{
    // A test can stop in mid-capture, so the watch is released here too.
    if (g_ds_recording) {
        g_ds_recording = 0;
        psx_plain_access_watch_keep(kPlainWatchDataShards, false);
    }
    clear();
    forget_shards();
    // forget_shards leaves the shard counter alone, so this line is what brings it back to zero.
    g_stats = Stats{};
    g_enabled = 0;
}

// ---- Statistics ----

int ds_stats_json(char* buffer, size_t size)
{
    using ull = unsigned long long;
    // A result of size or more means the text was cut short. The casts make the 64-bit counters
    // match %llu whatever type u64 is.
    return std::snprintf(
        buffer, size,
        "\"enabled\":%d,\"enters\":%llu,\"replays\":%llu,\"captures_armed\":%llu,\"captures_ok\":%llu,"
        "\"captures_poisoned\":%llu,\"verify_fail\":%llu,\"shards\":%u,\"bytes_replayed\":%llu,\"cyc_credited\":%llu,"
        "\"recording\":%d,\"last_key\":\"0x%08X\",\"last_poison_key\":\"0x%08X\",\"poison_mmio\":%u,"
        "\"poison_dma\":%u,\"poison_thread\":%u,\"poison_budget\":%u,\"poison_stale\":%u",
        static_cast<int>(g_enabled), ull(g_stats.enters), ull(g_stats.replays), ull(g_stats.captures_armed),
        ull(g_stats.captures_ok), ull(g_stats.captures_poisoned), ull(g_stats.verify_fail), g_stats.shards,
        ull(g_stats.bytes_replayed), ull(g_stats.cyc_credited), static_cast<int>(g_ds_recording), g_stats.last_key,
        g_stats.last_poison_key, g_stats.poison_mmio, g_stats.poison_dma, g_stats.poison_thread, g_stats.poison_budget,
        g_stats.poison_stale);
}
