#include "runtime/machine/psx_icache.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/icache_miss_advance.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/platform/host_env.h"

u32 g_psx_icache_tv[kIcacheWords];
u64 g_psx_icache_tag_writes = 0;
PsxIcacheJournal g_psx_icache_journal = {};
i32 g_psx_icache_active = -1;

namespace {

enum ShadowState : i32 { kShadowIdle = 0, kShadowRecorded = 1, kShadowReplaying = 2 };

i32 s_shadow_state = kShadowIdle;
u32 s_shadow_entry_tags[kIcacheWords];
u32 s_shadow_live_tags[kIcacheWords];

bool icache_on()
{
    if (g_psx_icache_active < 0)
        g_psx_icache_active = host_env_flag_default_on("PSX_ICACHE") ? 1 : 0;
    return g_psx_icache_active != 0;
}

[[gnu::noinline]] void journal_note(u32 first_word, const u32* tags)
{
    PsxIcacheJournal& j = g_psx_icache_journal;
    ++j.fills;
    const u32 n = std::min(j.lines, kIcacheJournalLines);
    for (u32 i = 0; i < n; ++i)
        if (j.line[i] == first_word)
            return;
    if (j.lines < kIcacheJournalLines) {
        j.line[j.lines] = first_word;
        std::memcpy(j.tags[j.lines], tags, sizeof j.tags[0]);
    }
    ++j.lines;
}

// A miss's line fill from word (address >> 2) & 3 of its line: its tags, its cycles; Noted:
// the line's tags as they were noted in the journal first.
template <bool Noted>
[[gnu::always_inline]] inline void fill(u32 address)
{
    if constexpr (Noted)
        journal_note((address >> 2) & (kIcacheWords - 4), &g_psx_icache_tv[(address >> 2) & (kIcacheWords - 4)]);
    psx_icache_fill_line(address);
    psx_advance_cycles(psx_icache_fill_cycles(address));
}

// (Out of line: the common fill's path makes no call but its last.)
[[gnu::noinline]] void fill_noted(u32 address)
{
    fill<true>(address);
}

// (Inline in both of its entry points: a miss is made without a call of its own.)
[[gnu::always_inline]] inline void fetch(CPUState* ctx, u32 address)
{
    if (g_ls_replay_active && s_shadow_state != kShadowReplaying)
        return;
    if (!icache_on())
        return;
    u32 index = (address >> 2) & (kIcacheWords - 1);
    if (g_psx_icache_tv[index] == address)
        return;
    // A miss stalls the pipeline: the live load overlap is lost.
    ctx->credit[ctx->credit_reg] = 0;
    ctx->credit_reg = 0;
    if (address > kIcacheUncachedAbove) {
        psx_advance_cycles(kIcacheUncachedFetchCycles);
        return;
    }
    if (g_psx_icache_journal.on) [[unlikely]]
        return fill_noted(address);
    fill<false>(address);
}

[[gnu::noinline]] void advance_apart(u32 n)
{
    psx_advance_cycles(n);
}

[[gnu::always_inline]] inline void advance(u32 n)
{
    psx_icache_miss_advance<true, advance_apart>(n);
}

[[gnu::noinline]] void fetch_apart(CPUState* ctx, u32 address)
{
    fetch(ctx, address);
}

// fetch() with the cache on and no replay (the first fetch, that reads the switch, and a
// replay's go apart), a miss made without a frame.
[[gnu::always_inline]] inline void fetch_on(CPUState* ctx, u32 address)
{
    if ((g_ls_replay_active != 0) | (g_psx_icache_active <= 0)) [[unlikely]]
        return fetch_apart(ctx, address);
    if (g_psx_icache_tv[(address >> 2) & (kIcacheWords - 1)] == address)
        return;
    ctx->credit[ctx->credit_reg] = 0;
    ctx->credit_reg = 0;
    if (address > kIcacheUncachedAbove)
        return advance(kIcacheUncachedFetchCycles);
    if (g_psx_icache_journal.on) [[unlikely]]
        return fill_noted(address);
    psx_icache_fill_line(address);
    advance(psx_icache_fill_cycles(address));
}

} // namespace

void psx_icache_journal_begin()
{
    g_psx_icache_journal.lines = 0;
    g_psx_icache_journal.fills = 0;
    g_psx_icache_journal.on = 1;
}

bool psx_icache_journal_end_unchanged(u64 tag_writes_at_begin)
{
    PsxIcacheJournal& j = g_psx_icache_journal;
    j.on = 0;
    if (j.lines > kIcacheJournalLines || g_psx_icache_tag_writes - tag_writes_at_begin != j.fills)
        return false;
    for (u32 i = 0; i < j.lines; ++i)
        if (std::memcmp(&g_psx_icache_tv[j.line[i]], j.tags[i], sizeof j.tags[i]) != 0)
            return false;
    return true;
}

i32 psx_icache_enabled()
{
    return icache_on() ? 1 : 0;
}

void psx_icache_reset()
{
    g_psx_icache_active = host_env_flag_default_on("PSX_ICACHE") ? 1 : 0;
    std::fill(std::begin(g_psx_icache_tv), std::end(g_psx_icache_tv), kIcacheInvalidTag);
    ++g_psx_icache_tag_writes;
}

void psx_icache_fetch_miss(CPUState* ctx, u32 address)
{
    fetch_on(ctx, address);
}

void psx_icache_fetch_fn(CPUState* ctx, u32 address)
{
    fetch_on(ctx, address);
}

i32 psx_icache_shadow_record_begin()
{
    if (s_shadow_state != kShadowIdle)
        return 0;
    std::memcpy(s_shadow_entry_tags, g_psx_icache_tv, sizeof g_psx_icache_tv);
    s_shadow_state = kShadowRecorded;
    return 1;
}

i32 psx_icache_shadow_replay_begin()
{
    if (s_shadow_state != kShadowRecorded)
        return 0;
    std::memcpy(s_shadow_live_tags, g_psx_icache_tv, sizeof g_psx_icache_tv);
    std::memcpy(g_psx_icache_tv, s_shadow_entry_tags, sizeof g_psx_icache_tv);
    ++g_psx_icache_tag_writes;
    s_shadow_state = kShadowReplaying;
    return 1;
}

void psx_icache_shadow_replay_end()
{
    if (s_shadow_state == kShadowReplaying) {
        std::memcpy(g_psx_icache_tv, s_shadow_live_tags, sizeof g_psx_icache_tv);
        ++g_psx_icache_tag_writes;
        s_shadow_state = kShadowIdle;
    }
}

void psx_icache_shadow_abort()
{
    if (s_shadow_state == kShadowReplaying) {
        std::memcpy(g_psx_icache_tv, s_shadow_live_tags, sizeof g_psx_icache_tv);
        ++g_psx_icache_tag_writes;
    }
    s_shadow_state = kShadowIdle;
}

namespace {

// What slot i of the cache can hold: the reset tag, or the address of a cached word whose
// slot it is, with the invalid bit when its line was filled from a later word.
bool tag_fits(u32 slot, u32 tag)
{
    return tag == kIcacheInvalidTag || ((tag & 1) == 0 && (tag & ~kIcacheTagNotFilled) <= kIcacheUncachedAbove &&
                                        ((tag >> 2) & (kIcacheWords - 1)) == slot);
}

} // namespace

bool psx_icache_snapshot_section(SnapshotCodec& io)
{
    if (!io.check_size(kIcacheSnapshotBytes))
        return false;
    u32 tags[kIcacheWords];
    std::memcpy(tags, g_psx_icache_tv, sizeof tags);
    for (u32 i = 0; i < kIcacheWords; ++i) {
        io.field(tags[i]);
        io.check_field(tag_fits(i, tags[i]), "tag", i32(i));
    }
    if (!io.accept(true))
        return false;
    if (io.is_loading()) {
        std::memcpy(g_psx_icache_tv, tags, sizeof tags);
        ++g_psx_icache_tag_writes;
    }
    return true;
}
