// The active backend's dispatch table as the dispatch loop reads it: the rows, a cache in
// front of their binary search, and the quick reject of RAM keys outside the table's span.
// Shared by the backend module, which builds it, and the loop, which looks keys up; nothing
// else includes it.
#pragma once

#include <cstring>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/core/psx_bios_backend.h"

namespace bios_table {

// A direct-mapped cache in front of the key remaps and the binary search: one slot per
// physical address hash, holding the address's key and its row (or the knowledge that the
// key has none), with the check the row needs before it runs. The table and its remaps do
// not change while it is active, so a slot stays right until the table is built again
// (which clears the slots). A slot keeps its address inverted: a cleared slot then names
// 0xFFFFFFFF, which no physical address is, so an empty slot needs no test of its own.
inline constexpr u32 kCacheSlots = 2048;
inline constexpr u32 kNoRow = 0xFFFFFFFF;
// The check before a row runs: none, the kernel body's (a key of the kernel window), or the
// intro-shell code range's.
inline constexpr u32 kCheckNone = 0;
inline constexpr u32 kCheckKernelBody = 1;
inline constexpr u32 kCheckShellRange = 2;
struct CacheSlot {
    u32 inverted_physical;
    u32 key;
    u32 row;    // kNoRow = the key has no row
    u32 check;  // one of the three above
    u32 body;   // the kernel body's record (body_of_row of the row) for kCheckKernelBody
    u32 unused;
    const PsxBiosDispatchEntry* entry;  // the row itself (null: none)
};

inline constexpr u32 kNoBody = 0xFFFFFFFF;

// The code range of an intro-shell body in RAM (bytes 0 for a row of other code).
struct ShellRange {
    u32 ram;  // RAM offset of the range's start
    u32 bytes;
};

struct Table {
    std::vector<PsxBiosDispatchEntry> rows;
    std::vector<u32> body_of_row;  // the row's record in `bodies`, or kNoBody
    std::vector<PsxKernelBody> bodies;
    std::vector<ShellRange> shell_range_of_row;
    // RAM keys of the table lie in [ram_lo, ram_hi]: every other RAM key (the whole game
    // text, among others) is a miss without a search.
    u32 ram_lo = 0xFFFFFFFF;
    u32 ram_hi = 0;
    // No RAM key inside the game's text: every dispatch there belongs to the RAM-code
    // dispatcher, and the table need not be asked.
    bool no_text_rows = true;
    u32 generation = 0;  // of the routine set it was gathered from
    // That set's live generation (this table's own while it has none), so that the test
    // for a changed set is one compare.
    const u32* live_generation = &generation;
    // The key remaps of the active image (psx_bios_dispatch_key).
    u32 kernel_rom_phys = 0;  // the kernel's copy in the ROM
    u32 kernel_bytes = 0;
    u32 kernel_ram = 0;       // where it runs in RAM (the kernel window's start)
    u32 shell_ram = 0;        // the intro shell in RAM ...
    u32 shell_bytes = 0;
    u32 shell_rom_phys = 0;   // ... and its ROM copy
    CacheSlot cache[kCacheSlots] = {};
};
extern Table g_table;

inline u32 key_of(u32 pc)
{
    u32 key;
    if ((pc & kRamDecodeMask) == 0) {
        key = pc & kRamMask;
    } else {
        key = pc & kPhysMask;
        if (key - g_table.kernel_rom_phys < g_table.kernel_bytes)
            return key - g_table.kernel_rom_phys + g_table.kernel_ram;
    }
    if (key - g_table.shell_ram < g_table.shell_bytes)
        key = key - g_table.shell_ram + g_table.shell_rom_phys;
    return key;
}

// A key of the kernel window, whose bodies run only while their RAM copy equals the ROM.
inline bool kernel_key(u32 key)
{
    return key - g_table.kernel_ram < g_table.kernel_bytes;
}

// A shell row runs only while the RAM copy of its body's code range still equals the ROM:
// once the game owns that RAM (its data or code loaded there), the interpreter runs what is
// there instead.
inline bool shell_copy_intact(u32 row)
{
    const ShellRange& r = g_table.shell_range_of_row[row];
    if (r.bytes == 0)
        return true;
    const u32 rom = r.ram - g_table.shell_ram + g_table.shell_rom_phys - kBiosRomBase;
    return std::memcmp(&g_psx_memory.ram[r.ram], &g_psx_memory.bios_rom[rom], r.bytes) == 0;
}

// Gathers the table again after its routine set changed (tests register doubles).
void rebuild();
u32 search(u32 key);

// The table as its routine set now stands.
inline void refresh()
{
    if (*g_table.live_generation != g_table.generation) [[unlikely]]
        rebuild();
}

// What the table says of a pc: its key, its row (kNoRow: none) and the row's check.
struct Found {
    u32 key;
    u32 row;
    u32 check;
    u32 body;
    const PsxBiosDispatchEntry* entry;
};

// Every answer but a cached one, in the order the loop has always taken: the key, then the
// table as its routine set now stands, then the row. A RAM key outside the table's span has
// no row: answered without a search and without taking a slot. Nor does an answer made
// across a rebuild take one (the key was made with the remaps from before it).
[[gnu::noinline]] inline Found find_in_full(u32 pc, CacheSlot& slot)
{
    const u32 key = key_of(pc);
    const bool rebuilt = *g_table.live_generation != g_table.generation;
    if (rebuilt)
        rebuild();
    Found f{key, kNoRow, kCheckNone, 0, nullptr};
    if (key <= kRamMask && (key < g_table.ram_lo || key > g_table.ram_hi))
        return f;
    f.row = search(key);
    if (f.row != kNoRow) {
        f.entry = &g_table.rows[f.row];
        if (kernel_key(key)) {
            f.check = kCheckKernelBody;
            f.body = g_table.body_of_row[f.row];
        } else if (g_table.shell_range_of_row[f.row].bytes != 0) {
            f.check = kCheckShellRange;
        }
    }
    if (!rebuilt)
        slot = CacheSlot{~(pc & kPhysMask), key, f.row, f.check, f.body, 0, f.entry};
    return f;
}

[[gnu::always_inline]] inline Found find(u32 pc)
{
    const u32 physical = pc & kPhysMask;
    // The slot of the address (>> 2, modulo the slots) as a byte offset: one mask.
    constexpr u32 kSlotBits = (kCacheSlots - 1) << 2;
    static_assert(sizeof(CacheSlot) == 32);
    CacheSlot& slot = *reinterpret_cast<CacheSlot*>(reinterpret_cast<char*>(g_table.cache) + (physical & kSlotBits) * 8);
    if (*g_table.live_generation == g_table.generation && slot.inverted_physical == ~physical) [[likely]]
        return Found{slot.key, slot.row, slot.check, slot.body, slot.entry};
    return find_in_full(pc, slot);
}

} // namespace bios_table
