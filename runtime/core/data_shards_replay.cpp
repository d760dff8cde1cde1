// Entering a function with data shards: the replay of a matching shard, or the arming of
// a capture. Apart from the capture's state this needs the interrupt check, which the bus
// and its test doubles must not drag in, so it has a source of its own.
#include <algorithm>
#include <cstring>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/core/data_shards.h"
#include "runtime/core/data_shards_internal.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"

namespace {

using namespace ds_capture;

constexpr u32 kRamGuestBase = 0x80000000;

bool read_ranges_match(const DsShard& s)
{
    size_t at = 0;
    for (const DsRange& r : s.read_ranges) {
        if (std::memcmp(space_byte(r.offset), s.read_data.data() + at, r.length) != 0)
            return false;
        at += r.length;
    }
    return true;
}

void replay(CPUState* ctx, DsShard& s)
{
    ++s.replays;
    ++g_stats.replays;
    size_t at = 0;
    for (const DsRange& r : s.write_ranges) {
        const bool scratch = r.offset >= kDsScratchpadOffset;
        const u32 base = scratch ? kScratchpadBase + (r.offset - kDsScratchpadOffset) : kRamGuestBase + r.offset;
        for (u32 i = 0; i < r.length; ++i)
            psx_write_byte(base + i, s.write_data[at + i]);
        if (!scratch)
            dirty_ram_mark_executable_range(r.offset, r.length);
        at += r.length;
    }
    for (u32 i = 0; i < 15; ++i)
        ctx->gpr[1 + i] = s.regs[i];
    ctx->gpr[24] = s.regs[15];
    ctx->gpr[25] = s.regs[16];
    ctx->hi = s.regs[17];
    ctx->lo = s.regs[18];
    g_stats.bytes_replayed += s.write_data.size();
    const u32 ra = ctx->gpr[kRegRa];
    for (u64 left = s.cycles; left > 0;) {
        const u32 piece = static_cast<u32>(std::min<u64>(left, kDsReplayChargePiece));
        psx_advance_cycles(piece);
        psx_check_interrupts_at(ctx, ra);
        left -= piece;
    }
    g_stats.cyc_credited += s.cycles;
    ctx->pc = ra;
}

} // namespace

int psx_datashard_enter(CPUState* ctx, u32 key)
{
    if (!g_enabled)
        return 0;
    ++g_stats.enters;
    g_stats.last_key = key;
    if (g_ds_recording) {
        // Another function called inside the capture is part of it; the captured function
        // entered again (or another context) makes the record meaningless.
        if (key != g_cap.arm_key && ctx == g_cap.arm_cpu)
            return 0;
        poison(Poison::stale);
        return 0;
    }
    ds_load_key(key);
    for (DsShard* s = g_buckets[ds_bucket_of(key)]; s != nullptr; s = s->next) {
        if (s->key != key || std::memcmp(s->args, &ctx->gpr[kRegA0], sizeof s->args) != 0)
            continue;
        if (!read_ranges_match(*s)) {
            ++g_stats.verify_fail;
            continue;
        }
        replay(ctx, *s);
        return 1;
    }
    arm(ctx, key);
    return 0;
}
