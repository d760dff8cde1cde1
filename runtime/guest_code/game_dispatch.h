// The game's dispatch table and code ranges: every guest address at which the dispatch loop
// may enter a translated game function (function entries and resume points), and for every
// function the guest bytes it was made from. Both are gathered at start-up from the
// declarations the game's routines make beside their code (GAME_ROUTINE in
// runtime/kit/translated_kit.h), sorted by physical address and checked.
//
// The questions the runtime asks of them: is an address in the game's text, is it an
// entry, may its translation run (are its bytes unchanged, runtime/machine/code_pages.h), and
// run it.
#pragma once

#include <cstddef>
#include <cstring>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/host_shares.h"
#include "runtime/core/guest_routines.h"
#include "runtime/core/irq_check.h"
#include "runtime/core/load_accel.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/platform/psx_types.h"

// One entry: a function entry (resume_pc 0) or a resume point (resume_pc = guest_pc), both
// naming the function that contains them and its code ranges.
struct PsxGameDispatchEntry {
    u32 guest_pc;     // KSEG0 form
    u32 resume_pc;    // what the pc slot gets before the call
    u32 range_index;  // first record of the function's code ranges
    u32 range_count;
    PsxTranslatedFn function;
};

// (The game's text, kGameTextStart and psx_game_address_in_text: code_pages.h.)

// 1 when the table has an entry (function entry or resume point) for pc.
int psx_game_is_function_entry(u32 pc);
// 1 when pc has an entry with code ranges whose guest bytes are unchanged. Translated game
// code asks it for every fall-through into the next function.
int psx_game_text_native_ok(u32 pc);
// The same answer through the full range check; the RAM-code dispatcher uses it.
int psx_game_text_native_ok_full(u32 pc);
// Runs the translated code for pc when there is some and it may run: an interrupt due at
// the entry is taken first, the pc slot gets the entry's resume pc and the function is
// called (unless the VSync-query replacement serves the call). 1 when it ran, else 0.
int psx_dispatch_game_compiled(CPUState* ctx, u32 pc);
// The two halves of psx_dispatch_game_compiled for a caller that wraps the run (the
// RAM-code dispatcher): one lookup and the unchanged-bytes check (the entry, or null when
// pc has none or its bytes changed), then the run of that entry, answering as above. Both
// are inline below: the dispatcher asks them for nearly every guest call and return.
inline const PsxGameDispatchEntry* psx_game_entry_unchanged(u32 pc);
inline int psx_game_run_entry(CPUState* ctx, u32 pc, const PsxGameDispatchEntry* entry);
// A fall-through from the last instruction of one function into the next: when the next
// function's bytes are unchanged it is called directly as a host function (1); otherwise
// nothing happens (0) and the caller leaves with the pc slot = next_pc.
int psx_game_fall_through(CPUState* ctx, u32 next_pc);

// The tables, built at the first question and again after the routine set changed.
const PsxGameDispatchEntry* psx_game_dispatch_table(u32* out_count);
const PsxCodeRange* psx_game_code_ranges(u32* out_count);
// Builds the tables now (start-up calls it so a defective table stops the machine before
// the guest runs).
void psx_game_dispatch_build();

// A function found unchanged stays so, without the comparison in full, while only pages
// outside the game's text gained dirty marks (g_text_pages_code_gen); the count of the
// answers given so. The switch is for the comparisons of both ways.
extern i32 g_game_checks_by_text_pages_enabled;
extern u64 g_game_checks_by_text_pages;

// ---- The common answers, inline ----

namespace game_table_detail {

// A direct-mapped cache in front of the binary search (game_dispatch.cpp fills it): the slot
// keeps the physical pc and its entry, or the knowledge that it has none, and the code-page
// generations under which the function's bytes were last found to be the reference's
// (0: not known). The answer is called pristine while those generations stand: the code
// pages keep it right until then (dirty_ram_text_native_ok_ranges).
inline constexpr u32 kCacheSlots = 8192;
inline constexpr u32 kNoEntry = 0xFFFFFFFF;
inline constexpr u32 kSlotEmpty = 0xFFFFFFFE;
// Set in a slot's key (above any physical address) while the slot cannot answer a pristine
// hit: it is empty, its pc has no entry, no pristine generations were recorded for it, or
// its pc is not word-aligned game text (such an entry is always answered in full).
inline constexpr u32 kKeyNoHit = 0x80000000;
// A slot that names an entry also keeps the entry's resume pc and function, so that a hit's
// run reads the slot alone (the game text's stretch runs one for nearly every hand-over).
struct CacheSlot {
    u32 key;             // physical pc, with kKeyNoHit as above
    u32 entry_at;        // the entry's byte offset in the rows; kSlotEmpty; kNoEntry = the pc has none
    u32 pristine_code_gen;
    u32 pristine_text_gen;
    PsxTranslatedFn function = nullptr;  // the entry's, while entry_at names one
    u32 resume_pc = 0;                   // the entry's, likewise
    u32 unused = 0;
};
static_assert(sizeof(CacheSlot) == 32);
struct Cache {
    const PsxGameDispatchEntry* entries = nullptr;  // the table's rows as last built
    u32 generation = 0;                             // of psx_game_routines when built
    CacheSlot slots[kCacheSlots] = {};
};
extern Cache g_cache;

// Every answer but the common one: lookup, search and the bytes check in full.
const PsxGameDispatchEntry* entry_unchanged_in_full(u32 pc);

} // namespace game_table_detail

// The common answer alone, with nothing to save: the pc's slot holds its entry and the
// generations under which its bytes were last found pristine are still the current ones.
// That is the answer psx_game_entry_unchanged gives then, with no side effect; null says
// only that the full path must answer. A hit is always word-aligned game text.
// (psx_game_entry_pristine_hit_in_current: the same for a caller that knows the rows
// current, g_cache.generation being psx_game_routines'.)
namespace game_table_detail {

// The slot of a pristine hit for pc (see below), or null: a caller that runs the hit reads
// its resume pc and function from the slot.
[[gnu::always_inline]] inline const CacheSlot* pristine_slot_in_current(u32 pc)
{
    const u32 key = pc & 0x1FFFFFFF;
    // The slot of key (>> 2, modulo the slots) as a byte offset: one mask.
    static_assert(sizeof(CacheSlot) == 32);
    const CacheSlot& slot = *reinterpret_cast<const CacheSlot*>(reinterpret_cast<const char*>(g_cache.slots) +
                                                                (key & ((kCacheSlots - 1) << 2)) * 8);
    // A key without kKeyNoHit says the slot names an entry and recorded its generations
    // (the two side by side, as the code pages keep theirs: one compare).
    static_assert(offsetof(CacheSlot, pristine_text_gen) == offsetof(CacheSlot, pristine_code_gen) + 4);
    u64 pristine_gens;
    std::memcpy(&pristine_gens, &slot.pristine_code_gen, sizeof pristine_gens);
    if (slot.key == key && pristine_gens == psx_code_generations()) [[likely]]
        return &slot;
    return nullptr;
}

} // namespace game_table_detail

[[gnu::always_inline]] inline const PsxGameDispatchEntry* psx_game_entry_pristine_hit_in_current(u32 pc)
{
    using namespace game_table_detail;
    if (const CacheSlot* slot = pristine_slot_in_current(pc)) [[likely]] {
        const PsxGameDispatchEntry* entry = reinterpret_cast<const PsxGameDispatchEntry*>(
            reinterpret_cast<const char*>(g_cache.entries) + slot->entry_at);
        // A slot names an entry only once the rows exist, so a hit is never null: said
        // here, a caller's test for null folds into the compares above.
        if (entry == nullptr)
            __builtin_unreachable();
        return entry;
    }
    return nullptr;
}

inline const PsxGameDispatchEntry* psx_game_entry_pristine_hit(u32 pc)
{
    if (game_table_detail::g_cache.generation != psx_game_routines.generation) [[unlikely]]
        return nullptr;
    return psx_game_entry_pristine_hit_in_current(pc);
}

inline const PsxGameDispatchEntry* psx_game_entry_unchanged(u32 pc)
{
    if (const PsxGameDispatchEntry* entry = psx_game_entry_pristine_hit(pc)) [[likely]]
        return entry;
    return game_table_detail::entry_unchanged_in_full(pc);
}

// The same answer, with the common miss answered inline as well: the rows are current and
// the pc's slot already holds the pc with no entry (the kernel area's blocks, which are
// never game text, the RAM-code dispatcher runs by the hundred thousand). The full path
// would find the same and change nothing: no build, no search, no slot written.
[[gnu::always_inline]] inline const PsxGameDispatchEntry* psx_game_entry_unchanged_or_known_absent(u32 pc)
{
    using namespace game_table_detail;
    if (g_cache.generation == psx_game_routines.generation) [[likely]] {
        if (const PsxGameDispatchEntry* entry = psx_game_entry_pristine_hit_in_current(pc))
            return entry;
        const u32 key = pc & 0x1FFFFFFF;
        const CacheSlot& slot = g_cache.slots[(key >> 2) & (kCacheSlots - 1)];
        if ((slot.key & ~kKeyNoHit) == key && slot.entry_at == kNoEntry)
            return nullptr;
    }
    return entry_unchanged_in_full(pc);
}

[[gnu::always_inline]] inline int psx_game_run_entry(CPUState* ctx, u32 pc, const PsxGameDispatchEntry* entry)
{
    // A copy: the interrupt handler the check may run can register routines (tests do).
    const u32 resume_pc = entry->resume_pc;
    const PsxTranslatedFn function = entry->function;
    return host_share_run(HostShare::game, [ctx, pc, resume_pc, function] {
        psx_check_interrupts_dispatch_entry(ctx, pc);
        ctx->pc = resume_pc;
        ++g_dispatch_text_runs;
        // Only the accelerator's configured routine is ever served.
        if (pc == g_vsync_query_hle_func && psx_vsync_query_hle_try(ctx, pc)) [[unlikely]]
            return 1;
        function(ctx);
        return 1;
    });
}
