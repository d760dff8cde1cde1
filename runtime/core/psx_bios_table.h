// The active backend's dispatch table as the dispatch loop reads it: the rows, a cache in
// front of their binary search, and the quick reject of RAM keys outside the table's span.
// Shared by the backend module, which builds it, and the loop, which looks keys up; nothing
// else includes it.
#pragma once

#include <cstring>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"

namespace bios_table {

// A direct-mapped cache in front of the key remaps and the binary search: one slot per
// physical address hash, holding the address's key and what its row needs to run (or the
// knowledge that the key has none). The table and its remaps do not change while it is
// active, so a slot stays right until the table is built again (which clears the slots). A
// slot names its address as scaled() makes it, which is never 0 (what a cleared slot
// holds), so an empty slot needs no test of its own.
inline constexpr u32 kCacheSlots = 2048;
inline constexpr u32 kNoRow = 0xFFFFFFFF;
// What a slot's key needs before its row runs: nothing, the kernel body's check (a key of
// the kernel window), the intro-shell code range's check, or no row at all. kCheckInOrder
// beside the answer sends the dispatch through the loop's tiers in their whole order: a pc
// of a kernel call stub (0xA0, 0xB0, 0xC0), where the stub runs in place first, so that no
// other pc's dispatch pays for that test, and a kernel body whose record lies past the
// verdicts' (so that the quick kernel check needs no bound).
inline constexpr u32 kCheckNone = 0;
inline constexpr u32 kCheckKernelBody = 1;
inline constexpr u32 kCheckShellRange = 2;
inline constexpr u32 kCheckNoRow = 3;
inline constexpr u32 kCheckInOrder = 4;
inline constexpr u32 kCheckAnswer = 3;  // the answer without kCheckInOrder
struct CacheSlot {
    u32 scaled_pc;  // scaled(pc)
    u32 key;
    u32 check;      // one of the four above, perhaps with kCheckInOrder
    u32 arg;        // kCheckKernelBody: the body's record (body_of_row); kCheckShellRange: the row
    u32 resume_pc;  // the row's (0 without a row)
    u32 unused;
    PsxTranslatedFn function;  // the row's (null without a row)
};

inline constexpr u32 kNoBody = 0xFFFFFFFF;

// The code range of an intro-shell body in RAM (bytes 0 for a row of other code), and the
// last answer to whether it still holds the ROM's bytes: taken at code generation `gen`
// (g_shell_code_gen), known while the range is watched and the generation stands.
struct ShellRange {
    u32 ram;  // RAM offset of the range's start
    u32 bytes;
    bool watched = false;
    bool known = false;
    bool intact = false;
    u32 gen = 0;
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
    // Where an answer that takes no slot is given (read at once, before anything is called).
    CacheSlot uncached = {};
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
// there instead. The bytes are compared again only after a store into the range (or a RAM
// restore) has moved the shell's code generation.
inline bool shell_copy_intact(u32 row)
{
    ShellRange& r = g_table.shell_range_of_row[row];
    if (r.bytes == 0)
        return true;
    if (r.known && r.gen == g_shell_code_gen) [[likely]]
        return r.intact;
    const u32 rom = r.ram - g_table.shell_ram + g_table.shell_rom_phys - kBiosRomBase;
    r.intact = std::memcmp(&g_psx_memory.ram[r.ram], &g_psx_memory.bios_rom[rom], r.bytes) == 0;
    r.known = r.watched;
    r.gen = g_shell_code_gen;
    return r.intact;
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

// A pc's physical address times 8, plus 1 (the same for its KUSEG, KSEG0 and KSEG1 forms:
// the segment bits fall out; never 0), which the cache's slot and tag are made from. One
// instruction.
[[gnu::always_inline]] inline u32 scaled(u32 pc)
{
    static_assert(kPhysMask == 0xFFFFFFFFu >> 3);
    return (pc << 3) + 1;
}

// 0xA0, 0xB0 or 0xC0 (physical), with one compare for every other address.
inline bool is_call_stub_address(u32 physical)
{
    return physical - 0xA0 <= 0x20 && (physical & 0xF) == 0;
}

// Every answer but a cached one, in the order the loop has always taken: the key, then the
// table as its routine set now stands, then the row. A RAM key outside the table's span has
// no row: answered without a search and without taking a slot. Nor does an answer made
// across a rebuild take one (the key was made with the remaps from before it).
[[gnu::noinline]] inline const CacheSlot& find_in_full(u32 pc, CacheSlot& slot)
{
    const u32 physical = pc & kPhysMask;
    const u32 key = key_of(pc);
    const bool rebuilt = *g_table.live_generation != g_table.generation;
    if (rebuilt)
        rebuild();
    CacheSlot answer{scaled(pc), key, kCheckNoRow, 0, 0, 0, nullptr};
    u32 in_order = is_call_stub_address(physical) ? kCheckInOrder : 0;
    if (key <= kRamMask && (key < g_table.ram_lo || key > g_table.ram_hi)) {
        answer.check |= in_order;
        g_table.uncached = answer;
        return g_table.uncached;
    }
    const u32 row = search(key);
    if (row != kNoRow) {
        const PsxBiosDispatchEntry& entry = g_table.rows[row];
        answer.resume_pc = entry.resume_pc;
        answer.function = entry.function;
        u32 check = kCheckNone;
        if (kernel_key(key)) {
            check = kCheckKernelBody;
            answer.arg = g_table.body_of_row[row];
        } else if (g_table.shell_range_of_row[row].bytes != 0) {
            check = kCheckShellRange;
            answer.arg = row;
        }
        answer.check = check;
        if (check == kCheckKernelBody && answer.arg >= kMaxKernelBodies)
            in_order = kCheckInOrder;
    }
    answer.check |= in_order;
    CacheSlot& into = rebuilt ? g_table.uncached : slot;
    into = answer;
    return into;
}

// The slot of a scaled address: the physical address >> 2, modulo the slots, as a byte
// offset (one mask, which also drops the 1).
[[gnu::always_inline]] inline CacheSlot& slot_of(u32 scaled_pc)
{
    constexpr u32 kSlotBits = (kCacheSlots - 1) * sizeof(CacheSlot);
    static_assert(sizeof(CacheSlot) == 32 && (kSlotBits & 1) == 0);
    return *reinterpret_cast<CacheSlot*>(reinterpret_cast<char*>(g_table.cache) + (scaled_pc & kSlotBits));
}

// The slot holding the answer for a scaled address while the table stands as it was built,
// else null.
[[gnu::always_inline]] inline const CacheSlot* cached(u32 scaled_pc)
{
    const CacheSlot& slot = slot_of(scaled_pc);
    if (*g_table.live_generation == g_table.generation && slot.scaled_pc == scaled_pc) [[likely]]
        return &slot;
    return nullptr;
}

// What the table says of a pc: its key and what its row needs to run (kCheckNoRow: no row),
// read in place. Valid until anything else is called.
[[gnu::always_inline]] inline const CacheSlot& find(u32 pc)
{
    if (const CacheSlot* slot = cached(scaled(pc))) [[likely]]
        return *slot;
    return find_in_full(pc, slot_of(scaled(pc)));
}

} // namespace bios_table
