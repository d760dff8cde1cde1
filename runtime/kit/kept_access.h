// What the kit's loads and stores (translated_kit_memory.cpp) share with its kept blocks
// (translated_kit.cpp): a block's measurement (its tape, with the scoreboard before each load
// or store), where an access went, the scratchpad's address test, and the call that notes an
// access of a measured block or sends a kept one the long way. Nothing outside the kit's
// folder includes it but the kit's tests.
#pragma once

#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/kit/translated_kit.h"
#include "runtime/machine/memory.h"

namespace kit_detail {

// A load or store of the scratchpad: its 1 KiB in KUSEG, KSEG0 or KSEG1 (bit 30 clear, the
// physical address in it), aligned. The bus reads and writes it as memory, and the timed
// load gives it no latency of its own.
constexpr u32 kScratchpadPlainMask = 0x5FFFFC00u;
[[gnu::always_inline]] inline bool scratchpad_at(u32 address, u32 low_bits)
{
    return (address & (kScratchpadPlainMask | low_bits)) == kScratchpadBase;
}

// The scoreboard: every credit, the live and last registers, the waiting load and its
// latency, as they lie in the context.
struct Scoreboard {
    u8 bytes[40];
};

struct KeptPoint {
    u32 cycles;  // charged from the block's start up to the load or store
    Scoreboard before;
};

// Where a measured block's load or store went: plain RAM, the scratchpad (while the kit makes
// it as plain memory), or anywhere else (which no kept block has).
enum class KeptWhere { kRam, kScratchpad, kOther };

// A measured block's load or store: where it went noted; a kept block's that goes elsewhere
// than its measurement's: the long way from there (translated_kit.cpp).
[[gnu::noinline]] void kept_access(CPUState* ctx, u32 address, u32 point, u32 width);

} // namespace kit_detail

struct PsxKeptTape {
    PsxKeptTape* next;  // the block's measurement from another start
    u32 cycles;         // the whole block's
    u32 points;
    u32 shape;          // what the block did (its end's kit::kRunKept bits)
    u32 scratchpad;     // bit i: load or store i reached the scratchpad (else plain RAM)
    bool moves;         // the end's scoreboard is not the start's
    u32 mode;           // how the block runs kept from it (kKeptRun, or kKeptRunScratchpad)
    // (Aligned, so that a kept start compares its first 32 bytes as two aligned halves.)
    alignas(16) kit_detail::Scoreboard start;
    kit_detail::Scoreboard end;
    kit_detail::KeptPoint* point;  // `points` of them
};

namespace kit_detail {

// Whether the context's scoreboard is measurement t's start: its first 32 bytes as two
// halves compared at once (the tape's aligned), the last word apart. The kept starts' compare.
[[gnu::always_inline]] inline bool scoreboard_is_start(const CPUState* ctx, const PsxKeptTape* t)
{
    static_assert(sizeof t->start.bytes == 40 && offsetof(PsxKeptTape, start) % 16 == 0);
    const u8* a = reinterpret_cast<const u8*>(ctx) + offsetof(CPUState, credit);
    const u8* b = t->start.bytes;
#if defined(__SSE2__)
    const __m128i low = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                       _mm_load_si128(reinterpret_cast<const __m128i*>(b)));
    const __m128i high = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16)),
                                        _mm_load_si128(reinterpret_cast<const __m128i*>(b + 16)));
    // (The mask less all ones: zero only when every byte matched, and no register move.)
    const u64 unequal = static_cast<u64>(static_cast<u32>(_mm_movemask_epi8(_mm_and_si128(low, high)))) - 0xFFFFu;
    u64 last_a, last_b;
    std::memcpy(&last_a, a + 32, sizeof last_a);
    std::memcpy(&last_b, b + 32, sizeof last_b);
    return (unequal | (last_a ^ last_b)) == 0;
#else
    return std::memcmp(a, b, sizeof t->start.bytes) == 0;
#endif
}

} // namespace kit_detail
