// The kernel's two heaps: best-fit allocation over a free list kept in ascending address
// order, release with merging of the neighbours on either side, the heap entry points that
// fix the heap index, initialisation and the zero-filled allocation. A block is an 8-byte
// header (next free block or the sentinel 0x6538, size with the header) and the payload;
// sizes are multiples of 8 and compare unsigned.
//
// Two departures from the console, both where it would corrupt memory: a heap that was
// never initialised (head word 0), and a list that ends in 0, end the walk instead of
// walking from address 0; and a zero-filled allocation whose allocation fails returns 0
// without filling (the console fills from address 0, over the kernel's own tables).
#include "translated_bios/kernel_core_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

namespace {

constexpr u32 head_word(u32 index)
{
    return index == 0 ? kHeap0Head : kHeap1Head;
}

constexpr u32 block_size_for(u32 bytes)
{
    return (bytes + 15) & ~7u;
}

// The end of a free list: the sentinel, or 0 (a heap never initialised, a corrupt list).
constexpr bool list_end(u32 block)
{
    return block == kHeapSentinel || block == 0;
}

} // namespace

// Allocation (a0 bytes, heap a1). The walk keeps p in a2 and the block before it in a3, the
// best block so far in t1 with its predecessor in t2 (0: none) and its size in t3; need is
// t0 and the head word's address t4.
BIOS_ROUTINE(VireZAZI, 00002088, 74, 0x2090, 0x209C, not_taken(0x000020A4), 0x20BC, 0x20C4, 0x20CC, 0x20D4, 0x20E4,
             0x20EC, 0x20F4, 0x20F8, 0x2100, 0x2108, 0x2114, 0x2128, 0x2130, 0x2144, 0x2148, 0x215C, 0x2164, 0x2170,
             0x2178, 0x218C, not_taken(0x00002190), 0x2194, 0x219C, 0x21A8)
{
    ROUTINE_BEGIN
        RUN(2);
        r[T4] = head_word(r[A1]);
        r[T0] = block_size_for(r[A0]);
    RESUME(0x2090)
        r[A2] = LOAD32(r[T4]);
        RUN(2);
        r[A3] = 0;
        r[T1] = 0;
        r[T2] = 0;
    RESUME(0x209C)
        RUN(2);
        GOTO_IF(list_end(r[A2]), 0x2148);
    NOT_TAKEN(0x000020A4)
        r[V1] = LOAD32(r[A2] + 4);
        RUN(5);
        GOTO_IF(r[V1] < r[T0], 0x2130);
    RESUME(0x20BC)
        RUN(2);
        GOTO_IF(r[T1] == 0, 0x20D4);
    RESUME(0x20C4)
        RUN(2);
        GOTO_IF(!(r[V1] < r[T3]), 0x2130);  // only a strictly smaller block replaces the best
    RESUME(0x20CC)
        RUN(2);
    RESUME(0x20D4)
        RUN(4);
        r[T1] = r[A2];
        r[T2] = r[A3];
        r[T3] = r[V1];
    RESUME(0x20E4)
        RUN(2);
        GOTO_IF(r[V1] == r[T0], 0x2148);  // an exact fit ends the walk
    RESUME(0x20EC)
        RUN(2);
    RESUME(0x20F4)
        RUN(1);
    RESUME(0x20F8)
        RUN(2);
    RESUME(0x2100)
        RUN(2);
    RESUME(0x2108)
        RUN(3);
    RESUME(0x2114)
        RUN(5);
    RESUME(0x2128)
        RUN(2);
    RESUME(0x2130)
        r[A3] = r[A2];
        r[A2] = LOAD32(r[A2]);
        RUN(4);
        GOTO(0x209C);
    RESUME(0x2144)
        RUN(1);
    RESUME(0x2148)
        RUN(5);
        const bool none = r[T1] == 0;
        if (none)
            r[V0] = 0;
        GOTO_IF(none, 0x21A8);
    RESUME(0x215C)
        RUN(2);
        GOTO_IF(r[T3] != r[T0], 0x2178);
    RESUME(0x2164)
        r[V1] = LOAD32(r[T1]);  // the best block's next takes its place
        RUN(2);
    RESUME(0x2170)
        STORE32(r[T2] == 0 ? r[T4] : r[T2], r[V1]);
        RUN(1);
        GOTO(0x219C);
    RESUME(0x2178)
        r[V1] = r[T1] + r[T0];  // the remainder takes the best block's place
        r[V0] = LOAD32(r[T1]);
        STORE32(r[V1], r[V0]);
        STORE32(r[V1] + 4, r[T3] - r[T0]);
        RUN(2);
    RESUME(0x218C)
        RUN(1);
        GOTO_IF(r[T2] == 0, 0x2194);
    NOT_TAKEN(0x00002190)
        STORE32(r[T2], r[V1]);
        GOTO(0x219C);
    RESUME(0x2194)
        STORE32(r[T4], r[V1]);
        RUN(1);
    RESUME(0x219C)
        STORE32(r[T1] + 4, r[T0]);
        RUN(2);
        r[V0] = r[T1] + 8;
    RESUME(0x21A8)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Release (payload a0, heap a1): b in t0 with size t1, the head word's address t4; the walk
// keeps c in t2 and its next n in t3.
BIOS_ROUTINE(VireZAZI, 000021B0, 86, 0x21B8, 0x21C4, 0x21D8, 0x21DC, 0x21E4, not_taken(0x21F4), 0x21F8, 0x2200, 0x2208, 0x2214,
             0x2220, 0x2234, 0x223C, 0x2248, 0x2254, 0x225C, 0x2270, 0x2280, 0x229C, 0x22A8, 0x22C4, 0x22C8,
             0x22D0, 0x22E4, 0x22F8, 0x2300)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_IF(r[A0] == 0, 0x2300);
    RESUME(0x21B8)
        RUN(2);
        r[T0] = r[A0] - 8;
        r[T4] = head_word(r[A1]);
        r[T1] = LOAD32(r[T0] + 4);
    RESUME(0x21C4)
        r[T2] = LOAD32(r[T4]);
        RUN(4);
        GOTO_IF(r[T2] != kHeapSentinel, 0x21E4);
    RESUME(0x21D8)
        STORE32(r[T4], r[T0]);  // the only free block
    RESUME(0x21DC)
        STORE32(r[T0], kHeapSentinel);
        RUN(1);
        GOTO(0x2300);
    RESUME(0x21E4)
        RUN(4);
        GOTO_IF(r[T2] == 0, 0x2300);  // never initialised
    NOT_TAKEN(0x21F4)
        RUN(1);
        GOTO_IF(!(r[T0] < r[T2]), 0x2234);
    RESUME(0x21F8)
        RUN(2);
        GOTO_IF(r[T0] + r[T1] != r[T2], 0x2214);
    RESUME(0x2200)
        r[V1] = LOAD32(r[T2] + 4);  // b absorbs the old head
        RUN(1);
    RESUME(0x2208)
        r[V0] = LOAD32(r[T2]);
        STORE32(r[T0] + 4, r[T1] + r[V1]);
        STORE32(r[T0], r[V0]);
        GOTO(0x2220);
    RESUME(0x2214)
        STORE32(r[T0], r[T2]);
        RUN(2);
    RESUME(0x2220)
        STORE32(r[T4], r[T0]);
        RUN(4);
        GOTO(0x2300);
    RESUME(0x2234)
        r[T3] = LOAD32(r[T2]);
        RUN(1);
    RESUME(0x223C)
        RUN(3);
        GOTO_IF(r[T3] != kHeapSentinel, 0x2270);
    RESUME(0x2248)
        r[V1] = LOAD32(r[T2] + 4);  // after the last free block
        RUN(2);
        GOTO_IF(r[T2] + r[V1] != r[T0], 0x225C);
    RESUME(0x2254)
        STORE32(r[T2] + 4, r[V1] + r[T1]);
        RUN(1);
        GOTO(0x2300);
    RESUME(0x225C)
        STORE32(r[T0], kHeapSentinel);
        STORE32(r[T2], r[T0]);
        RUN(3);
        GOTO(0x2300);
    RESUME(0x2270)
        RUN(4);
        const bool further = !(r[T0] < r[T3]);
        if (further)
            r[T2] = r[T3];
        GOTO_IF(further, 0x2234);
    RESUME(0x2280)
        r[V1] = LOAD32(r[T2] + 4);  // b lies between c and n
        RUN(6);
        GOTO_IF(r[T2] + r[V1] != r[T0], 0x22C8);
    RESUME(0x229C)
        RUN(3);
        r[V1] += r[T1];
        GOTO_IF(r[T2] + r[V1] != r[T3], 0x22C4);
    RESUME(0x22A8)
        r[V0] = LOAD32(r[T3] + 4);  // c absorbs b and n
        STORE32(r[T2] + 4, r[V1] + r[V0]);
        r[V0] = LOAD32(r[T3]);
        STORE32(r[T2], r[V0]);
        RUN(3);
        GOTO(0x2300);
    RESUME(0x22C4)
        STORE32(r[T2] + 4, r[V1]);
        GOTO(0x2300);
    RESUME(0x22C8)
        RUN(2);
        GOTO_IF(r[T0] + r[T1] != r[T3], 0x22E4);
    RESUME(0x22D0)
        r[V0] = LOAD32(r[T3]);  // b absorbs n
        STORE32(r[T0], r[V0]);
        r[V0] = LOAD32(r[T3] + 4);
        STORE32(r[T0] + 4, r[T1] + r[V0]);
        RUN(1);
        GOTO(0x22F8);
    RESUME(0x22E4)
        STORE32(r[T0], r[T3]);
        RUN(4);
    RESUME(0x22F8)
        STORE32(r[T2], r[T0]);
        RUN(1);
    RESUME(0x2300)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The heap entry points: the index set on the way into a core routine.
#define HEAP_ENTRY(reg, index, core)                                                                           \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RUN(2);                                                                                            \
            r[reg] = index;                                                                                    \
            JUMP(core);                                                                                        \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 00002580, 2) HEAP_ENTRY(A1, 0, kHeapAlloc)
BIOS_ROUTINE(VireZAZI, 00002588, 2) HEAP_ENTRY(A1, 0, kHeapFree)
BIOS_ROUTINE(VireZAZI, 00002590, 2) HEAP_ENTRY(A2, 0, kHeapRealloc)
BIOS_ROUTINE(VireZAZI, 000025C8, 2) HEAP_ENTRY(A1, 1, kHeapAlloc)
BIOS_ROUTINE(VireZAZI, 000025D0, 2) HEAP_ENTRY(A1, 1, kHeapFree)
BIOS_ROUTINE(VireZAZI, 000025D8, 2) HEAP_ENTRY(A2, 1, kHeapRealloc)

// Initialisation (region a0, length a1): one free block at the start rounded up to 8, of
// (length - 1) rounded down to 8 bytes.
#define HEAP_INIT(head)                                                                                        \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RUN(4);                                                                                            \
            r[A0] = (r[A0] + 7) & ~7u;                                                                         \
            STORE32(head, r[A0]);                                                                              \
            RUN(3);                                                                                            \
            r[V0] = (r[A1] - 1) & ~7u;                                                                         \
            STORE32(r[A0], kHeapSentinel);                                                                     \
            STORE32(r[A0] + 4, r[V0]);                                                                         \
            RUN(2);                                                                                            \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 00002598, 12) HEAP_INIT(kHeap0Head)
BIOS_ROUTINE(VireZAZI, 000025E0, 12) HEAP_INIT(kHeap1Head)

// Zero-filled allocation (a0 elements of a1 bytes) from heap 0: the total kept in s0 across
// the allocation, then a tail call of the memory fill A0:2Bh, whose result (its first
// argument) is the result. A failed allocation returns 0 at once.
BIOS_ROUTINE(VireZAZI, 0000275C, 16, 0x2778)
{
    ROUTINE_BEGIN
        OP(mult, A0, A1);
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        OP(mflo, S0);
        RUN(2);
        r[A0] = r[S0];
        CALL(kHeap0Alloc, 0x2778);
    RESUME(0x2778)
        RUN(1);
        r[T1] = kMemoryFillCall;
        r[RA] = LOAD32(r[SP] + 20);
        RUN(3);
        r[A2] = r[S0];
        r[A1] = 0;
        r[A0] = r[V0];
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        // A failed allocation returns its 0 instead of the tail call.
        JUMP(r[A0] == 0 ? r[RA] : kA0Vector);
    ROUTINE_END
}

// Reallocation (payload a0, a1 bytes, heap a2). Across the body: a3 = the byte count, a1 =
// the heap index, a2 = need, t4 = the old payload, t3 = its old size, v0 = the block, v1 =
// the sentinel; t0 and t2 walk the list, t1 and t5-t7 are scratch. A move keeps the old
// payload and size in t7 and t6 across the allocation and the release (which use t0-t4 and
// leave t5-t9 alone), and the new payload in t8. The frame holds ra at +28 and the heap
// index at +16 across the allocation.
BIOS_ROUTINE(VireZAZI, 00002308, 134, 0x2314, 0x231C, 0x2328, 0x2330, 0x2334, 0x2344, 0x235C, 0x2364, not_taken(0x236C), 0x2370,
             0x237C, 0x2388, 0x2390, 0x2398, 0x23A4, 0x23B4, 0x23C0, 0x23CC, 0x23D8, not_taken(0x23E0), 0x23E4, 0x23F0, 0x23F8,
             0x2400, 0x2414, 0x2420, 0x2428, 0x242C, 0x2430, 0x2438, 0x2444, 0x2454, 0x2460, 0x2468, 0x2470,
             0x2474, 0x2484, 0x2490, 0x2494, 0x249C, 0x24B0, 0x24B8, 0x24C0, 0x24C8, 0x24D4, 0x24E0, 0x24EC,
             0x2504, 0x2510, 0x2518)
{
    ROUTINE_BEGIN
        RUN(3);
        r[A3] = r[A1];
        r[A1] = r[A2];
        const bool none = r[A0] == 0;  // nothing to resize: an allocation
        if (none)
            r[A0] = r[A3];
        JUMP_IF(none, kHeapAlloc);
    RESUME(0x2314)
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 28, r[RA]);
    RESUME(0x231C)
        RUN(3);
        GOTO_IF(r[A3] != 0, 0x2344);
    RESUME(0x2328)
        RUN(2);  // a byte count of 0 releases the block
        CALL(kHeapFree, 0x2330);
    RESUME(0x2330)
        RUN(1);
        r[V0] = 0;
    RESUME(0x2334)
        r[RA] = LOAD32(r[SP] + 28);  // the common exit, v0 = the result
        RUN(3);
        r[SP] += 32;
        RETURN();
    RESUME(0x2344)
        r[T3] = LOAD32(r[A0] - 4);
        RUN(5);
        r[A2] = block_size_for(r[A3]);
        r[T4] = r[A0];
        const bool same = r[A2] == r[T3];
        if (same)
            r[V0] = r[T4];
        GOTO_IF(same, 0x2334);
    RESUME(0x235C)
        RUN(2);
        r[V0] = r[T4] - 8;
        r[V1] = kHeapSentinel;
    RESUME(0x2364)
        r[T0] = LOAD32(head_word(r[A1]));
        RUN(1);
        const bool uninitialised = r[T0] == 0;  // never initialised
        if (uninitialised)
            r[V0] = 0;
        GOTO_IF(uninitialised, 0x2334);
    NOT_TAKEN(0x236C)
        RUN(1);
        GOTO_IF(r[T0] != r[V1], 0x2398);
    RESUME(0x2370)
        RUN(3);  // no free block at all: only a shrink is done
        const bool no_shrink = !(r[A2] < r[T3]);
        if (no_shrink)
            r[V0] = 0;
        GOTO_IF(no_shrink, 0x2334);
    RESUME(0x237C)
        RUN(1);
        r[T2] = r[V0] + r[A2];
        STORE32(r[T2], r[V1]);
        STORE32(r[T2] + 4, r[T3] - r[A2]);
    RESUME(0x2388)
        STORE32(head_word(r[A1]), r[T2]);
        RUN(1);
    RESUME(0x2390)
        STORE32(r[V0] + 4, r[A2]);
        RUN(1);
        r[V0] = r[T4];
        GOTO(0x2334);
    RESUME(0x2398)
        RUN(3);
        GOTO_IF(!(r[V0] < r[T0]), 0x2400);
    RESUME(0x23A4)
        RUN(4);  // the first free block lies after the block
        GOTO_IF(!(r[A2] < r[T3]), 0x23D8);
    RESUME(0x23B4)
        RUN(3);
        r[T2] = r[V0] + r[A2];
        r[T1] = r[T3] - r[A2];
        GOTO_IF(r[V0] + r[T3] != r[T0], 0x23CC);
    RESUME(0x23C0)
        r[T5] = LOAD32(r[T0]);  // the tail merges with the free block it touches
        STORE32(r[T2], r[T5]);
        r[T5] = LOAD32(r[T0] + 4);
        r[T1] += r[T5];
        GOTO(0x23E4);
    RESUME(0x23CC)
        STORE32(r[T2], r[T0]);
        RUN(2);
        GOTO(0x23E4);
    RESUME(0x23D8)
        r[T7] = LOAD32(r[T0] + 4);  // growth into the head block
        RUN(1);
        r[T5] = r[A2] - r[T3];
        GOTO_IF(r[V0] + r[T3] != r[T0] || r[T7] < r[T5], 0x2490);
    NOT_TAKEN(0x23E0)
        RUN(1);
        GOTO(0x23F0);
    RESUME(0x23E4)
        STORE32(r[T2] + 4, r[T1]);
        STORE32(head_word(r[A1]), r[T2]);
        STORE32(r[V0] + 4, r[A2]);
        r[V0] = r[T4];
        GOTO(0x2334);
    RESUME(0x23F0)
        RUN(2);
        GOTO_IF(r[T7] != r[T5], 0x2414);
    RESUME(0x23F8)
        r[T6] = LOAD32(r[T0]);  // the whole free block is taken
        STORE32(head_word(r[A1]), r[T6]);
        GOTO(0x2428);
    RESUME(0x2400)
        RUN(5);
        r[T2] = r[T0];
        GOTO(0x2430);
    RESUME(0x2414)
        RUN(1);
        r[T2] = r[V0] + r[A2];
        r[T6] = LOAD32(r[T0]);
        STORE32(r[T2], r[T6]);
    RESUME(0x2420)
        STORE32(r[T2] + 4, r[T7] - r[T5]);
        STORE32(head_word(r[A1]), r[T2]);
    RESUME(0x2428)
        STORE32(r[V0] + 4, r[A2]);
    RESUME(0x242C)
        RUN(1);
        r[V0] = r[T4];
        GOTO(0x2334);
    RESUME(0x2430)
        r[T0] = LOAD32(r[T2]);  // p in t2, n in t0
        RUN(1);
    RESUME(0x2438)
        RUN(3);
        const bool further = !list_end(r[T0]) && !(r[V0] < r[T0]);
        if (further)
            r[T2] = r[T0];
        GOTO_IF(further, 0x2430);
    RESUME(0x2444)
        RUN(4);
        GOTO_IF(!(r[A2] < r[T3]), 0x2518);
    RESUME(0x2454)
        RUN(3);
        r[T5] = r[V0] + r[A2];
        r[T1] = r[T3] - r[A2];
        GOTO_IF(r[T0] == r[V1] || r[V0] + r[T3] != r[T0], 0x2468);
    RESUME(0x2460)
        r[T6] = LOAD32(r[T0]);  // the tail merges with n
        STORE32(r[T5], r[T6]);
        GOTO(0x2470);
    RESUME(0x2468)
        STORE32(r[T5], r[T0]);
        RUN(1);
        GOTO(0x2474);
    RESUME(0x2470)
        r[T6] = LOAD32(r[T0] + 4);
        r[T1] += r[T6];
    RESUME(0x2474)
        STORE32(r[T5] + 4, r[T1]);
        STORE32(r[T2], r[T5]);
        STORE32(r[V0] + 4, r[A2]);
        RUN(1);
        r[V0] = r[T4];
        GOTO(0x2334);
    RESUME(0x2484)
        RUN(3);
    RESUME(0x2490)
        STORE32(r[SP] + 16, r[A1]);  // move: a new block, the payload copied, the old released
        r[T7] = r[T4];
        r[T6] = r[T3];
    RESUME(0x2494)
        RUN(2);
        r[A0] = r[A3];
        CALL(kHeapAlloc, 0x249C);
    RESUME(0x249C)
        r[A1] = LOAD32(r[SP] + 16);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x2334);
        r[T8] = r[V0];
        r[T5] = 0;
        r[T4] = r[T6] - 8;
    RESUME(0x24B0)
        RUN(2);
        JUMP_IF(r[T5] != r[T4], 0x256C);  // the copy step
    RESUME(0x24B8)
        RUN(2);
        r[A0] = r[T7];
        CALL(kHeapFree, 0x24C0);
    RESUME(0x24C0)
        RUN(2);
        r[V0] = r[T8];
        GOTO(0x2334);
    RESUME(0x24C8)
        RUN(3);
    RESUME(0x24D4)
        RUN(3);
    RESUME(0x24E0)
        RUN(3);
    RESUME(0x24EC)
        RUN(6);
    RESUME(0x2504)
        RUN(3);
    RESUME(0x2510)
        RUN(2);
    RESUME(0x2518)
        RUN(2);  // growth after the walk: into n when it starts where the block ends
        GOTO_IF(list_end(r[T0]) || r[V0] + r[T3] != r[T0], 0x2490);
        FALL_THROUGH(0x2520);
    ROUTINE_END
}

// The rest of the growth after the walk (p in t2, n in t0), and the copy loop's step; both
// hand back to 0x2308: to the move (0x2490), the return of the payload (0x242C) or the copy
// loop's test (0x24B0).
BIOS_ROUTINE(VireZAZI, 00002520, 24, 0x252C, not_taken(0x0000253C), 0x2540, 0x254C, 0x2564, 0x256C)
{
    ROUTINE_BEGIN
        r[T6] = LOAD32(r[T0] + 4);
        RUN(2);
        r[T5] = r[A2] - r[T3];
        JUMP_IF(r[T6] < r[T5], 0x2490);
    RESUME(0x252C)
        r[T7] = LOAD32(r[T0]);
        RUN(3);
        GOTO_IF(r[T6] != r[T5], 0x2540);
    NOT_TAKEN(0x0000253C)
        STORE32(r[T2], r[T7]);  // n is taken whole
        GOTO(0x2564);
    RESUME(0x2540)
        RUN(1);
        r[A0] = r[V0] + r[A2];
        STORE32(r[A0], r[T7]);
        STORE32(r[A0] + 4, r[T6] - r[T5]);
    RESUME(0x254C)
        STORE32(r[T2], r[A0]);
        RUN(5);
        GOTO(0x2564);
    RESUME(0x2564)
        STORE32(r[V0] + 4, r[A2]);
        RUN(1);
        JUMP(0x242C);
    RESUME(0x256C)
        r[T3] = LOAD32(r[T7] + r[T5]);
        STORE32(r[T8] + r[T5], r[T3]);
        RUN(3);
        r[T5] += 4;
        JUMP(0x24B0);
    ROUTINE_END
}
