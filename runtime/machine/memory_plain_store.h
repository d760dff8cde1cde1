// The common case of the public store functions, inline for the interpreter's hot loop:
// nothing records or hooks stores, the cache is not isolated, and the store lands in RAM on
// a page with no bookkeeping to do. The public store functions try this first, so a caller
// that uses it takes exactly the path they would take.
#pragma once

#include <cstring>

#include "runtime/machine/bus_watch.h"
#include "runtime/machine/code_pages_state.h"
#include "runtime/machine/data_shards_bus.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/plain_access_watch.h"

inline constexpr u32 kCardEventBusy = 0x2000;  // a word store of it may need the card guard

// The machine-wide half: no store is recorded, watched, hooked or sent nowhere by an isolated
// cache.
[[gnu::always_inline]] inline bool psx_store_plain_mode()
{
    return (g_psx_plain_access_watch & kPlainWatchStoreMode) == 0 && (*g_psx_bus.sr_ptr & kSrIsolateCache) == 0;
}

// The plain store itself at the aligned RAM offset r (value cut to W bytes), counted.
template <u32 W>
[[gnu::always_inline]] inline void psx_ram_store_made(u32 r, u32 value)
{
    ++g_guest_store_count;
    if constexpr (W == 4) {
        std::memcpy(g_psx_memory.ram + r, &value, 4);
    } else if constexpr (W == 2) {
        const u16 v = static_cast<u16>(value);
        std::memcpy(g_psx_memory.ram + r, &v, 2);
    } else {
        g_psx_memory.ram[r] = static_cast<u8>(value);
    }
}

// The address half, with the store made when it applies (value already cut to W bytes):
// true when address is RAM on a page without bookkeeping (and a word is not the card's busy
// value); false with nothing done otherwise. Only while psx_store_plain_mode() holds.
template <u32 W>
[[gnu::always_inline]] inline bool psx_ram_store_plain_at(u32 address, u32 value)
{
    if (address >= kKseg2Start || (address & kRamDecodeMask) != 0)
        return false;
    const u32 r = address & kRamMask & ~(W - 1);
    if (code_pages_store_needs_work(r) || (W == 4 && value == kCardEventBusy))
        return false;
    psx_ram_store_made<W>(r, value);
    return true;
}

// The whole RAM store made as the bytes alone where none of its protections, hooks or
// bookkeeping has anything to do (the kernel's data, the disc's words onto unchanged game
// text): on unless 0; the stores so made.
extern i32 g_ram_stores_quiet_enabled;
extern u64 g_ram_stores_quiet;

// A RAM store the plain way leaves to the whole store (a page with bookkeeping, or a word of
// the card's busy value) while psx_store_plain_mode() holds: what the public store function
// makes of it then (the store counted, then the whole RAM store). r is the aligned RAM
// offset, value cut to the width.
void psx_ram_store_worked_word(u32 r, u32 value);
void psx_ram_store_worked_half(u32 r, u32 value);
void psx_ram_store_worked_byte(u32 r, u32 value);

// Of n words to be stored from RAM offset r on (aligned, inside one page) while
// psx_store_plain_mode() holds, the first ones that the whole RAM store would make as their
// bytes alone because they land on an unmodified page of the reference text with its own
// bytes (the disc's words onto unchanged game text; no other bookkeeping on the page, none
// the card's busy value): made so, each counted as the public store function counts it.
// Returns how many (0: none, nothing done).
u32 psx_ram_store_text_words(u32 r, const u32* words, u32 n);

// psx_ram_store_plain_at, with the store that it leaves undone in RAM made the whole way at
// once: true when address is RAM (the store made), false with nothing done otherwise. Only
// while psx_store_plain_mode() holds.
template <u32 W>
[[gnu::always_inline]] inline bool psx_ram_store_at(u32 address, u32 value)
{
    if (address >= kKseg2Start || (address & kRamDecodeMask) != 0)
        return false;
    const u32 r = address & kRamMask & ~(W - 1);
    if (code_pages_store_needs_work(r) || (W == 4 && value == kCardEventBusy)) [[unlikely]] {
        if constexpr (W == 4)
            psx_ram_store_worked_word(r, value);
        else if constexpr (W == 2)
            psx_ram_store_worked_half(r, value);
        else
            psx_ram_store_worked_byte(r, value);
        return true;
    }
    psx_ram_store_made<W>(r, value);
    return true;
}
