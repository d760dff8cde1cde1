#include "runtime/guest_code/game_dispatch.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/core/guest_routine_tables.h"
#include "runtime/core/irq_check.h"

constinit PsxRoutineSet psx_game_routines{"game"};
constinit game_table_detail::Cache game_table_detail::g_cache;
i32 g_game_checks_by_text_pages_enabled = 1;
u64 g_game_checks_by_text_pages = 0;

namespace {

constexpr u32 kKseg0 = 0x80000000;

using game_table_detail::CacheSlot;
using game_table_detail::g_cache;
using game_table_detail::kCacheSlots;
using game_table_detail::kKeyNoHit;
using game_table_detail::kNoEntry;
using game_table_detail::kSlotEmpty;

// A slot keeps its entry as a byte offset in the rows, so the inline hit adds it to the
// rows' address as it is. (The table is far below the 4 GiB that would need.)
constexpr u32 kEntryBytes = sizeof(PsxGameDispatchEntry);
// The key of an empty slot: above every physical address with its mark taken off too.
constexpr u32 kEmptyKey = 0xFFFFFFFF;

// The rows and code ranges; the cache in front of them (game_dispatch.h) names the rows too.
struct GameTable {
    std::vector<PsxGameDispatchEntry> entries;
    std::vector<PsxCodeRange> ranges;
};
GameTable s_game;

// Beside each cache slot: the text pages' generation (code_pages.h) and the text generation
// under which its pc's function was last found unchanged by the comparison in full. Most
// code-generation moves are marks of pages outside the game's text (the CD-ROM's DMA into
// data); while these two stand, the bytes are still the reference's.
struct TextPagesStamp {
    u32 key = kEmptyKey;  // the slot's physical pc then (never a masked slot key)
    u32 text_pages_gen = 0;
    u32 text_gen = 0;
};
TextPagesStamp s_text_pages_stamps[kCacheSlots];

u32 physical(u32 address)
{
    return address & kPhysMask;
}

void build()
{
    std::vector<PsxRoutineRow> rows = psx_routine_rows(psx_game_routines, physical);
    // One code range per function, in the order of the functions' entries.
    std::vector<const PsxRoutineDecl*> functions;
    for (const PsxRoutineRow& row : rows)
        if (row.address == row.decl->entry)
            functions.push_back(row.decl);
    std::sort(functions.begin(), functions.end(),
              [](const PsxRoutineDecl* a, const PsxRoutineDecl* b) { return physical(a->entry) < physical(b->entry); });
    s_game.ranges.clear();
    for (const PsxRoutineDecl* d : functions)
        s_game.ranges.push_back(PsxCodeRange{d->range_start, d->range_bytes});
    s_game.entries.clear();
    for (const PsxRoutineRow& row : rows) {
        auto it = std::lower_bound(functions.begin(), functions.end(), row.decl,
                                   [](const PsxRoutineDecl* a, const PsxRoutineDecl* b) {
                                       return physical(a->entry) < physical(b->entry);
                                   });
        u32 range = static_cast<u32>(it - functions.begin());
        s_game.entries.push_back(
            PsxGameDispatchEntry{physical(row.address) | kKseg0, row.resume_pc, range, 1, row.function});
    }
    for (CacheSlot& slot : g_cache.slots)
        slot = CacheSlot{kEmptyKey, kSlotEmpty, 0, 0};
    for (TextPagesStamp& stamp : s_text_pages_stamps)
        stamp = TextPagesStamp{};
    g_cache.entries = s_game.entries.data();
    g_cache.generation = psx_game_routines.generation;
}

inline void ensure_built()
{
    if (g_cache.generation != psx_game_routines.generation) [[unlikely]]
        build();
}

[[gnu::noinline]] u32 search(u32 key)
{
    const PsxGameDispatchEntry* table = s_game.entries.data();
    u32 lo = 0;
    u32 hi = static_cast<u32>(s_game.entries.size());
    while (lo < hi) {
        u32 mid = lo + (hi - lo) / 2;
        u32 at = physical(table[mid].guest_pc);
        if (key < at)
            hi = mid;
        else if (key > at)
            lo = mid + 1;
        else
            return mid;
    }
    return kNoEntry;
}

struct Found {
    const PsxGameDispatchEntry* entry;
    CacheSlot* slot;
};

inline Found lookup(u32 pc)
{
    ensure_built();
    u32 key = physical(pc);
    CacheSlot& slot = g_cache.slots[(key >> 2) & (kCacheSlots - 1)];
    // An empty slot's key (kEmptyKey) matches no physical pc even without its mark.
    if ((slot.key & ~kKeyNoHit) != key) {
        u32 index = search(key);
        slot = CacheSlot{key | kKeyNoHit, index == kNoEntry ? kNoEntry : index * kEntryBytes, 0, 0};
        if (index != kNoEntry) {
            slot.function = s_game.entries[index].function;
            slot.resume_pc = s_game.entries[index].resume_pc;
        }
    }
    if (slot.entry_at == kNoEntry)
        return Found{nullptr, &slot};
    return Found{reinterpret_cast<const PsxGameDispatchEntry*>(reinterpret_cast<const char*>(s_game.entries.data()) +
                                                              slot.entry_at),
                 &slot};
}

// Lets the inline hit answer for the slot's pc, but only for a word-aligned pc in the
// game's text: a hit then says that too, and the game-text chain leaves out its own test of
// the address (a routine declared elsewhere, as tests do, is answered in full instead).
inline void allow_inline_hit(CacheSlot& slot)
{
    if (std::rotr((slot.key & ~kKeyNoHit) - kGameTextPhysStart, 2) <= (kGameTextLastOffset >> 2))
        slot.key &= ~kKeyNoHit;
}

// The unchanged-text check. A function found unchanged is still unchanged while the
// code-page generations are the ones of that answer (code_pages.h), whether its pages
// needed no comparison or were compared; anything else is checked in full.
inline bool bytes_unchanged(const Found& f, u32 pc)
{
    const PsxGameDispatchEntry* e = f.entry;
    CacheSlot& slot = *f.slot;
    if (slot.pristine_code_gen == g_dirty_ram_code_gen && slot.pristine_text_gen == g_text_modified_gen) {
        allow_inline_hit(slot);  // the entry exists
        return true;
    }
    TextPagesStamp& stamp = s_text_pages_stamps[&slot - g_cache.slots];
    const u32 key = slot.key & ~kKeyNoHit;
    if (g_game_checks_by_text_pages_enabled != 0 && stamp.key == key && stamp.text_gen == g_text_modified_gen &&
        stamp.text_pages_gen == g_text_pages_code_gen) {
        // Only pages outside the text were marked since that comparison.
        ++g_game_checks_by_text_pages;
    } else {
        const PsxCodeRange* ranges = &s_game.ranges[e->range_index];
        if (e->range_count == 0 || !dirty_ram_text_native_ok_ranges_from(ranges, e->range_count, pc))
            return false;
        stamp = TextPagesStamp{key, g_text_pages_code_gen, g_text_modified_gen};
    }
    slot.pristine_code_gen = g_dirty_ram_code_gen;
    slot.pristine_text_gen = g_text_modified_gen;
    allow_inline_hit(slot);
    return true;
}

} // namespace

int psx_game_is_function_entry(u32 pc)
{
    return lookup(pc).entry != nullptr ? 1 : 0;
}

int psx_game_text_native_ok(u32 pc)
{
    Found f = lookup(pc);
    return f.entry != nullptr && bytes_unchanged(f, pc) ? 1 : 0;
}

int psx_game_text_native_ok_full(u32 pc)
{
    const PsxGameDispatchEntry* e = lookup(pc).entry;
    if (e == nullptr || e->range_count == 0)
        return 0;
    return dirty_ram_text_native_ok_ranges(&s_game.ranges[e->range_index], e->range_count);
}

const PsxGameDispatchEntry* game_table_detail::entry_unchanged_in_full(u32 pc)
{
    Found f = lookup(pc);
    return f.entry != nullptr && bytes_unchanged(f, pc) ? f.entry : nullptr;
}

int psx_dispatch_game_compiled(CPUState* ctx, u32 pc)
{
    Found f = lookup(pc);
    if (f.entry == nullptr || !bytes_unchanged(f, pc))
        return 0;
    return psx_game_run_entry(ctx, pc, f.entry);
}

int psx_game_fall_through(CPUState* ctx, u32 next_pc)
{
    Found f = lookup(next_pc);
    if (f.entry == nullptr || !bytes_unchanged(f, next_pc))
        return 0;
    ctx->pc = f.entry->resume_pc;
    f.entry->function(ctx);
    return 1;
}

const PsxGameDispatchEntry* psx_game_dispatch_table(u32* out_count)
{
    ensure_built();
    if (out_count)
        *out_count = static_cast<u32>(s_game.entries.size());
    return s_game.entries.data();
}

const PsxCodeRange* psx_game_code_ranges(u32* out_count)
{
    ensure_built();
    if (out_count)
        *out_count = static_cast<u32>(s_game.ranges.size());
    return s_game.ranges.data();
}

void psx_game_dispatch_build()
{
    build();
}
