// Instruction-cache timing: a 4 KiB direct-mapped cache of 256 lines of 16 bytes, one tag
// per instruction word. A hit costs nothing; a miss in cached segments fills the line from
// the missed word to its end; uncached fetches (KSEG1) always cost 4 cycles.
#pragma once

#include <cstddef>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/platform/psx_types.h"

inline constexpr int kIcacheWords = 1024;
// A tag no aligned fetch address equals.
inline constexpr u32 kIcacheInvalidTag = 1;
inline constexpr u32 kIcacheUncachedAbove = 0x9FFFFFFF;
inline constexpr u32 kIcacheUncachedFetchCycles = 4;

extern u32 g_psx_icache_tv[kIcacheWords];
// Grows whenever any tag may have been written (a line fill, a reset, a restore).
extern u64 g_psx_icache_tag_writes;
// A journal of the lines filled while it is on (a wait pass being measured, wait_passes.h):
// each line's tags as they were before its first fill, so that the pass's end can tell
// whether the cache stands as at its start (a pass whose code shares lines fills them again
// every pass, and leaves them as it found them).
inline constexpr u32 kIcacheJournalLines = 16;
struct PsxIcacheJournal {
    u32 on;
    u32 lines;      // in line[] (more than kIcacheJournalLines: too many to tell)
    u64 fills;      // fills while on
    u32 line[kIcacheJournalLines];
    u32 tags[kIcacheJournalLines][4];
};
extern PsxIcacheJournal g_psx_icache_journal;
void psx_icache_journal_begin();
// Whether every tag is as it was at the journal's begin (and it is off again).
bool psx_icache_journal_end_unchanged(u64 tag_writes_at_begin);
extern i32 g_psx_icache_active;  // -1 not yet read, 0 off, 1 on (PSX_ICACHE, on unless "0...")

i32 psx_icache_enabled();
// Reads the switch and invalidates every tag.
void psx_icache_reset();
// The fetch operation; the three names are the same operation for their different callers
// (translated code takes the hit test inline, the interpreter and overlays call these).
void psx_icache_fetch_miss(CPUState* ctx, u32 address);
void psx_icache_fetch_fn(CPUState* ctx, u32 address);

static inline void psx_icache_fetch(CPUState* ctx, u32 address)
{
    if (g_psx_icache_tv[(address >> 2) & (kIcacheWords - 1)] == address)
        return;
    // An uncached fetch (BIOS ROM code runs through KSEG1) misses every time: with the
    // cache on and no replay it is settled here, as the miss path would settle it.
    if (address > kIcacheUncachedAbove && ((g_ls_replay_active == 0) & (g_psx_icache_active > 0))) {
        ctx->credit[ctx->credit_reg] = 0;
        ctx->credit_reg = 0;
        psx_advance_cycles(kIcacheUncachedFetchCycles);
        return;
    }
    psx_icache_fetch_miss(ctx, address);
}

// What a miss in cached code leaves in its line: the tags from the missed word to the
// line's end, the words before it marked not filled. The fill's cycles are
// psx_icache_fill_cycles(address); psx_icache_fetch_miss makes both. A caller that makes
// them itself (a translated block end settled at once) has made sure the cache is on and no
// journal or replay runs.
inline constexpr u32 kIcacheLineFillCycles = 7;  // a miss at word 0 of a line; one less per later word
inline constexpr u32 kIcacheTagNotFilled = 2;    // bit 1: no aligned instruction address has it

static inline u32 psx_icache_fill_cycles(u32 address)
{
    return kIcacheLineFillCycles - ((address >> 2) & 3);
}

// Each word's tag bits below the line's base after a fill from word `first` of its line:
// the word's offset, with the not-filled bit for the words before `first`. A line's base
// has none of these bits, so that a tag is the base or'ed with its row's word.
alignas(16) inline constexpr u32 kIcacheFillLowBits[4][4] = {
    {0, 4, 8, 12},
    {4 * 0 | kIcacheTagNotFilled, 4, 8, 12},
    {4 * 0 | kIcacheTagNotFilled, 4 * 1 | kIcacheTagNotFilled, 8, 12},
    {4 * 0 | kIcacheTagNotFilled, 4 * 1 | kIcacheTagNotFilled, 4 * 2 | kIcacheTagNotFilled, 12},
};

// The line's tags and its row of low bits are found by the address's bits as they stand
// (the line's byte offset in the tags, the word's in the row), with no shift.
[[gnu::always_inline]] static inline void psx_icache_fill_line(u32 address)
{
    ++g_psx_icache_tag_writes;
    const u32 line_base = address & ~0xFu;
    u32* tags = reinterpret_cast<u32*>(reinterpret_cast<char*>(g_psx_icache_tv) + (address & (4 * kIcacheWords - 16)));
    const u32* low = reinterpret_cast<const u32*>(reinterpret_cast<const char*>(kIcacheFillLowBits) + 4 * (address & 0xC));
    for (u32 word = 0; word < 4; ++word)
        tags[word] = line_base | low[word];
}

// Shadow record/replay for running the same guest code twice and comparing.
i32 psx_icache_shadow_record_begin();
i32 psx_icache_shadow_replay_begin();
void psx_icache_shadow_replay_end();
void psx_icache_shadow_abort();

// Snapshot section 16: the 1024 tags as little-endian u32.
// A load accepts exactly 4096 bytes; any other size is refused and nothing changes.
class SnapshotCodec;
inline constexpr size_t kIcacheSnapshotBytes = 4096;
bool psx_icache_snapshot_section(SnapshotCodec& io);
