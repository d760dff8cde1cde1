// The active backend's dispatch table as the dispatch loop reads it: the rows, a cache in
// front of their binary search, and the quick reject of RAM keys outside the table's span.
// Shared by the backend module, which builds it, and the loop, which looks keys up; nothing
// else includes it.
#pragma once

#include <vector>

#include "runtime/core/memory.h"
#include "runtime/core/psx_bios_backend.h"

namespace bios_table {

// A direct-mapped cache in front of the binary search: one slot per key hash, holding the
// key and its row (or the knowledge that the key has none). The table does not change while
// it is active, so a slot stays right until the table is built again.
inline constexpr u32 kCacheSlots = 2048;
inline constexpr u32 kNoRow = 0xFFFFFFFF;
struct CacheSlot {
    u32 key;
    u32 row_plus_one;  // 0 = empty slot; kNoRow = the key has no row
};

struct Table {
    std::vector<PsxBiosDispatchEntry> rows;
    std::vector<PsxKernelBody> bodies;
    // RAM keys of the table lie in [ram_lo, ram_hi]: every other RAM key (the whole game
    // text, among others) is a miss without a search.
    u32 ram_lo = 0xFFFFFFFF;
    u32 ram_hi = 0;
    const PsxRoutineSet* set = nullptr;  // the routine set it was gathered from
    u32 generation = 0;                  // of that set
    CacheSlot cache[kCacheSlots] = {};
};
extern Table g_table;

// Gathers the table again after its routine set changed (tests register doubles).
void rebuild();
u32 search(u32 key);

inline const PsxBiosDispatchEntry* find(u32 key)
{
    if (g_table.set != nullptr && g_table.set->generation != g_table.generation) [[unlikely]]
        rebuild();
    if (key <= kRamMask && (key < g_table.ram_lo || key > g_table.ram_hi))
        return nullptr;
    CacheSlot& slot = g_table.cache[(key >> 2) & (kCacheSlots - 1)];
    u32 row;
    if (slot.row_plus_one != 0 && slot.key == key) {
        row = slot.row_plus_one == kNoRow ? kNoRow : slot.row_plus_one - 1;
    } else {
        row = search(key);
        slot.key = key;
        slot.row_plus_one = row == kNoRow ? kNoRow : row + 1;
    }
    return row == kNoRow ? nullptr : &g_table.rows[row];
}

} // namespace bios_table
