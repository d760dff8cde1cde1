// What the bus sees of one pass of a wait loop while the dispatch loop measures it (see
// wait_passes.h): every store, which must change nothing, and every I/O read, with how often
// and until when reading it again would read the same value and change nothing but counts.
// Passes like the measured one can then be counted instead of run, up to the first point
// where anything they read could differ.
#pragma once

#include "runtime/platform/psx_types.h"

inline constexpr u32 kBusWatchReads = 16;

// "For ever": no bound of its own (the machine's next event bounds every count).
inline constexpr u64 kBusWatchUnbounded = ~u64{0};

// One I/O access of the pass: a read, or a write that changes nothing but the device's trace
// of writes.
struct PsxDevice;
struct PsxBusWatchRead {
    const PsxDevice* device;  // null: the bus's own register
    u32 p;         // physical address
    u32 width;     // bytes
    u32 write;     // 1: a write of `value`
    u32 value;
    u64 cycle;     // the clock at the read
    u64 until;     // reads before this cycle read the same value (exclusive)
    u64 repeats;   // how many more reads may follow that do (kBusWatchUnbounded: any number)
};

inline constexpr u32 kBusWatchMovingWords = 8;

struct PsxBusWatch {
    u32 on;        // recording; stores leave the bus's plain path meanwhile
    u32 begins;    // recordings begun: whoever began one knows it is still theirs
    u32 spoiled;   // the pass did something a counted pass could not repeat
    u32 stores;    // stores seen (each one stored the value its place held, or a moving word)
    // RAM words (offsets) a pass may store another value in: the counters it moves, which
    // the caller checks moved by their steps.
    u32 moving;
    u32 moving_at[kBusWatchMovingWords];
    u32 reads;     // I/O accesses seen, in read[] in their order (up to kBusWatchReads)
    PsxBusWatchRead read[kBusWatchReads];
};
extern PsxBusWatch g_psx_bus_watch;

// Recording starts afresh (no moving words) / stops.
void psx_bus_watch_begin();
void psx_bus_watch_end();
// How many more passes like the one recorded (each `pass_cycles` long) its reads allow:
// every read made again k passes later still reads what it read, as often and as long as
// its device promised (kBusWatchUnbounded: no bound of the reads' own).
u64 psx_bus_watch_passes_promised(u64 pass_cycles);
// What n more passes' I/O accesses leave on the devices (their counts and traces of accesses),
// made in the passes' order.
void psx_bus_watch_repeat_reads(u64 n);

// The bus's notes (memory.cpp, while on). Once the pass is spoiled a store is only counted
// (nothing else of a spoiled pass is read); off (0), each is looked at as before it. The count:
// stores only counted so.
extern i32 g_bus_watch_spoiled_stores_counted_only;
extern u64 g_bus_watch_spoiled_stores_passed;
void psx_bus_watch_note_store(u32 address, u32 value, u32 width);
// The same note of a W-byte store its caller knows to be one of plain RAM at offset r (aligned)
// on a page with no bookkeeping, not the card's busy word, with no store hooks on and the cache
// not isolated, `value` cut to its width, `at` the RAM's bytes at r: all that is left to ask is
// whether the bytes there change (a kept block's watched stores, the commonest notes, ask
// nothing twice so). The store of the bytes there in a pass not spoiled is answered inline;
// the rest (a moving word, a pass spoiled or spoiling) out of line.
template <u32 W>
void psx_bus_watch_note_plain_ram_store_rest(u32 r, u32 value);
template <u32 W>
[[gnu::always_inline]] inline void psx_bus_watch_note_plain_ram_store(u32 r, u32 value, const u8* at)
{
    ++g_psx_bus_watch.stores;
    u32 there = 0;
    __builtin_memcpy(&there, at, W);
    if (g_psx_bus_watch.spoiled == 0 && there == value) [[likely]]
        return;
    psx_bus_watch_note_plain_ram_store_rest<W>(r, value);
}
// Once the pass is spoiled, its stores go the plain way again (nothing of a spoiled pass's
// stores is read; the store count they move stays the machine's); off (0), every store of
// the recording is noted. The count: recordings whose stores went the plain way so.
extern i32 g_bus_watch_spoiled_stores_plain;
extern u64 g_bus_watch_spoiled_plain_passes;
// Whether stores leave the bus's plain path for the watch's note (the plain-access word's
// bus bit): on, and not spoiled with the stores gone plain.
inline bool psx_bus_watch_holds_stores()
{
    return g_psx_bus_watch.on != 0 && (g_psx_bus_watch.spoiled == 0 || g_bus_watch_spoiled_stores_plain == 0);
}
void psx_bus_watch_note_io_read(u32 p, u32 width, u32 value);
