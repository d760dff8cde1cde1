// The game's dispatch table and code ranges: every guest address at which the dispatch loop
// may enter a translated game function (function entries and resume points), and for every
// function the guest bytes it was made from. Both are gathered at start-up from the
// declarations the game's routines make beside their code (GAME_ROUTINE in
// runtime/core/translated_kit.h), sorted by physical address and checked.
//
// The questions the runtime asks of them: is an address in the game's text, is it an
// entry, may its translation run (are its bytes unchanged, runtime/core/code_pages.h), and
// run it.
#pragma once

#include "runtime/core/code_pages.h"
#include "runtime/core/guest_routines.h"
#include "runtime/core/psx_types.h"

struct CPUState;

// One entry: a function entry (resume_pc 0) or a resume point (resume_pc = guest_pc), both
// naming the function that contains them and its code ranges.
struct PsxGameDispatchEntry {
    u32 guest_pc;     // KSEG0 form
    u32 resume_pc;    // what the pc slot gets before the call
    u32 range_index;  // first record of the function's code ranges
    u32 range_count;
    PsxTranslatedFn function;
};

// The game's text: guest 0x800C0000 up to, not including, 0x801D3000, in any segment.
inline constexpr u32 kGameTextStart = 0x800C0000;
inline constexpr u32 kGameTextEnd = 0x801D3000;
inline constexpr u32 kGameTextPhysStart = 0xC0000;
inline constexpr u32 kGameTextLastOffset = 0x112FFF;

inline int psx_game_address_in_text(u32 pc)
{
    return ((pc & 0x1FFFFFFF) - kGameTextPhysStart) <= kGameTextLastOffset ? 1 : 0;
}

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
// pc has none or its bytes changed), then the run of that entry, answering as above.
const PsxGameDispatchEntry* psx_game_entry_unchanged(u32 pc);
int psx_game_run_entry(CPUState* ctx, u32 pc, const PsxGameDispatchEntry* entry);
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
