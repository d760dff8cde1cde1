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
BIOS_ROUTINE(VireZAZI, 00002088, 74, 0x2090, 0x209C, 0x20BC, 0x20C4, 0x20CC, 0x20D4, 0x20E4, 0x20EC, 0x20F4,
             0x20F8, 0x2100, 0x2108, 0x2114, 0x2128, 0x2130, 0x2144, 0x2148, 0x215C, 0x2164, 0x2170, 0x2178,
             0x218C, 0x2194, 0x219C, 0x21A8)
{
    ROUTINE_BEGIN
        k.run(2);
        r[T4] = head_word(r[A1]);
        r[T0] = block_size_for(r[A0]);
    RESUME(0x2090)
        r[A2] = k.load32(r[T4]);
        k.run(2);
        r[A3] = 0;
        r[T1] = 0;
        r[T2] = 0;
    RESUME(0x209C)
        k.run(2);
        if (list_end(r[A2]))
            GOTO(0x2148);
        r[V1] = k.load32(r[A2] + 4);
        k.run(5);
        if (r[V1] < r[T0])
            GOTO(0x2130);
    RESUME(0x20BC)
        k.run(2);
        if (r[T1] == 0)
            GOTO(0x20D4);
    RESUME(0x20C4)
        k.run(2);
        if (!(r[V1] < r[T3]))  // only a strictly smaller block replaces the best
            GOTO(0x2130);
    RESUME(0x20CC)
        k.run(2);
    RESUME(0x20D4)
        k.run(4);
        r[T1] = r[A2];
        r[T2] = r[A3];
        r[T3] = r[V1];
    RESUME(0x20E4)
        k.run(2);
        if (r[V1] == r[T0])  // an exact fit ends the walk
            GOTO(0x2148);
    RESUME(0x20EC)
        k.run(2);
    RESUME(0x20F4)
        k.run(1);
    RESUME(0x20F8)
        k.run(2);
    RESUME(0x2100)
        k.run(2);
    RESUME(0x2108)
        k.run(3);
    RESUME(0x2114)
        k.run(5);
    RESUME(0x2128)
        k.run(2);
    RESUME(0x2130)
        r[A3] = r[A2];
        r[A2] = k.load32(r[A2]);
        k.run(4);
        GOTO(0x209C);
    RESUME(0x2144)
        k.run(1);
    RESUME(0x2148)
        k.run(5);
        if (r[T1] == 0) {
            r[V0] = 0;
            GOTO(0x21A8);
        }
    RESUME(0x215C)
        k.run(2);
        if (r[T3] != r[T0])
            GOTO(0x2178);
    RESUME(0x2164)
        r[V1] = k.load32(r[T1]);  // the best block's next takes its place
        k.run(2);
    RESUME(0x2170)
        k.store32(r[T2] == 0 ? r[T4] : r[T2], r[V1]);
        k.run(1);
        GOTO(0x219C);
    RESUME(0x2178)
        r[V1] = r[T1] + r[T0];  // the remainder takes the best block's place
        r[V0] = k.load32(r[T1]);
        k.store32(r[V1], r[V0]);
        k.store32(r[V1] + 4, r[T3] - r[T0]);
        k.run(2);
    RESUME(0x218C)
        k.run(1);
        if (r[T2] == 0)
            GOTO(0x2194);
        k.store32(r[T2], r[V1]);
        GOTO(0x219C);
    RESUME(0x2194)
        k.store32(r[T4], r[V1]);
        k.run(1);
    RESUME(0x219C)
        k.store32(r[T1] + 4, r[T0]);
        k.run(2);
        r[V0] = r[T1] + 8;
    RESUME(0x21A8)
        k.run(2);
        RETURN();
    ROUTINE_END
}

// Release (payload a0, heap a1): b in t0 with size t1, the head word's address t4; the walk
// keeps c in t2 and its next n in t3.
BIOS_ROUTINE(VireZAZI, 000021B0, 86, 0x21B8, 0x21C4, 0x21D8, 0x21DC, 0x21E4, 0x21F8, 0x2200, 0x2208, 0x2214,
             0x2220, 0x2234, 0x223C, 0x2248, 0x2254, 0x225C, 0x2270, 0x2280, 0x229C, 0x22A8, 0x22C4, 0x22C8,
             0x22D0, 0x22E4, 0x22F8, 0x2300)
{
    ROUTINE_BEGIN
        k.run(2);
        if (r[A0] == 0)
            GOTO(0x2300);
    RESUME(0x21B8)
        k.run(2);
        r[T0] = r[A0] - 8;
        r[T4] = head_word(r[A1]);
        r[T1] = k.load32(r[T0] + 4);
    RESUME(0x21C4)
        r[T2] = k.load32(r[T4]);
        k.run(4);
        if (r[T2] != kHeapSentinel)
            GOTO(0x21E4);
    RESUME(0x21D8)
        k.store32(r[T4], r[T0]);  // the only free block
    RESUME(0x21DC)
        k.store32(r[T0], kHeapSentinel);
        k.run(1);
        GOTO(0x2300);
    RESUME(0x21E4)
        k.run(5);
        if (r[T2] == 0)  // never initialised
            GOTO(0x2300);
        if (!(r[T0] < r[T2]))
            GOTO(0x2234);
    RESUME(0x21F8)
        k.run(2);
        if (r[T0] + r[T1] != r[T2])
            GOTO(0x2214);
    RESUME(0x2200)
        r[V1] = k.load32(r[T2] + 4);  // b absorbs the old head
        k.run(1);
    RESUME(0x2208)
        r[V0] = k.load32(r[T2]);
        k.store32(r[T0] + 4, r[T1] + r[V1]);
        k.store32(r[T0], r[V0]);
        GOTO(0x2220);
    RESUME(0x2214)
        k.store32(r[T0], r[T2]);
        k.run(2);
    RESUME(0x2220)
        k.store32(r[T4], r[T0]);
        k.run(4);
        GOTO(0x2300);
    RESUME(0x2234)
        r[T3] = k.load32(r[T2]);
        k.run(1);
    RESUME(0x223C)
        k.run(3);
        if (r[T3] != kHeapSentinel)
            GOTO(0x2270);
    RESUME(0x2248)
        r[V1] = k.load32(r[T2] + 4);  // after the last free block
        k.run(2);
        if (r[T2] + r[V1] != r[T0])
            GOTO(0x225C);
    RESUME(0x2254)
        k.store32(r[T2] + 4, r[V1] + r[T1]);
        k.run(1);
        GOTO(0x2300);
    RESUME(0x225C)
        k.store32(r[T0], kHeapSentinel);
        k.store32(r[T2], r[T0]);
        k.run(3);
        GOTO(0x2300);
    RESUME(0x2270)
        k.run(4);
        if (!(r[T0] < r[T3])) {
            r[T2] = r[T3];
            GOTO(0x2234);
        }
    RESUME(0x2280)
        r[V1] = k.load32(r[T2] + 4);  // b lies between c and n
        k.run(6);
        if (r[T2] + r[V1] != r[T0])
            GOTO(0x22C8);
    RESUME(0x229C)
        k.run(3);
        r[V1] += r[T1];
        if (r[T2] + r[V1] != r[T3])
            GOTO(0x22C4);
    RESUME(0x22A8)
        r[V0] = k.load32(r[T3] + 4);  // c absorbs b and n
        k.store32(r[T2] + 4, r[V1] + r[V0]);
        r[V0] = k.load32(r[T3]);
        k.store32(r[T2], r[V0]);
        k.run(3);
        GOTO(0x2300);
    RESUME(0x22C4)
        k.store32(r[T2] + 4, r[V1]);
        GOTO(0x2300);
    RESUME(0x22C8)
        k.run(2);
        if (r[T0] + r[T1] != r[T3])
            GOTO(0x22E4);
    RESUME(0x22D0)
        r[V0] = k.load32(r[T3]);  // b absorbs n
        k.store32(r[T0], r[V0]);
        r[V0] = k.load32(r[T3] + 4);
        k.store32(r[T0] + 4, r[T1] + r[V0]);
        k.run(1);
        GOTO(0x22F8);
    RESUME(0x22E4)
        k.store32(r[T0], r[T3]);
        k.run(4);
    RESUME(0x22F8)
        k.store32(r[T2], r[T0]);
        k.run(1);
    RESUME(0x2300)
        k.run(2);
        RETURN();
    ROUTINE_END
}

// The heap entry points: the index set on the way into a core routine.
#define HEAP_ENTRY(reg, index, core)                                                                           \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            k.run(2);                                                                                          \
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
            k.run(4);                                                                                          \
            r[A0] = (r[A0] + 7) & ~7u;                                                                         \
            k.store32(head, r[A0]);                                                                            \
            k.run(3);                                                                                          \
            r[V0] = (r[A1] - 1) & ~7u;                                                                         \
            k.store32(r[A0], kHeapSentinel);                                                                   \
            k.store32(r[A0] + 4, r[V0]);                                                                       \
            k.run(2);                                                                                          \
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
        k.mult(A0, A1);
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 20, r[RA]);
        k.mflo(S0);
        k.run(2);
        r[A0] = r[S0];
        CALL(kHeap0Alloc, 0x2778);
    RESUME(0x2778)
        k.run(1);
        r[T1] = kMemoryFillCall;
        r[RA] = k.load32(r[SP] + 20);
        k.run(3);
        r[A2] = r[S0];
        r[A1] = 0;
        r[A0] = r[V0];
        r[S0] = k.load32(r[SP] + 16);
        k.run(3);
        r[SP] += 24;
        if (r[A0] == 0)
            RETURN();
        JUMP(kA0Vector);
    ROUTINE_END
}

// Reallocation (payload a0, a1 bytes, heap a2). Across the body: a3 = the byte count, a1 =
// the heap index, a2 = need, t4 = the old payload, t3 = its old size, v0 = the block, v1 =
// the sentinel; t0 and t2 walk the list, t1 and t5-t7 are scratch. A move keeps the old
// payload and size in t7 and t6 across the allocation and the release (which use t0-t4 and
// leave t5-t9 alone), and the new payload in t8. The frame holds ra at +28 and the heap
// index at +16 across the allocation.
BIOS_ROUTINE(VireZAZI, 00002308, 134, 0x2314, 0x231C, 0x2328, 0x2330, 0x2334, 0x2344, 0x235C, 0x2364, 0x2370,
             0x237C, 0x2388, 0x2390, 0x2398, 0x23A4, 0x23B4, 0x23C0, 0x23CC, 0x23D8, 0x23E4, 0x23F0, 0x23F8,
             0x2400, 0x2414, 0x2420, 0x2428, 0x242C, 0x2430, 0x2438, 0x2444, 0x2454, 0x2460, 0x2468, 0x2470,
             0x2474, 0x2484, 0x2490, 0x2494, 0x249C, 0x24B0, 0x24B8, 0x24C0, 0x24C8, 0x24D4, 0x24E0, 0x24EC,
             0x2504, 0x2510, 0x2518)
{
    ROUTINE_BEGIN
        k.run(3);
        r[A3] = r[A1];
        r[A1] = r[A2];
        if (r[A0] == 0) {  // nothing to resize: an allocation
            r[A0] = r[A3];
            JUMP(kHeapAlloc);
        }
    RESUME(0x2314)
        k.run(1);
        r[SP] -= 32;
        k.store32(r[SP] + 28, r[RA]);
    RESUME(0x231C)
        k.run(3);
        if (r[A3] != 0)
            GOTO(0x2344);
    RESUME(0x2328)
        k.run(2);  // a byte count of 0 releases the block
        CALL(kHeapFree, 0x2330);
    RESUME(0x2330)
        k.run(1);
        r[V0] = 0;
    RESUME(0x2334)
        r[RA] = k.load32(r[SP] + 28);  // the common exit, v0 = the result
        k.run(3);
        r[SP] += 32;
        RETURN();
    RESUME(0x2344)
        r[T3] = k.load32(r[A0] - 4);
        k.run(5);
        r[A2] = block_size_for(r[A3]);
        r[T4] = r[A0];
        if (r[A2] == r[T3]) {
            r[V0] = r[T4];
            GOTO(0x2334);
        }
    RESUME(0x235C)
        k.run(2);
        r[V0] = r[T4] - 8;
        r[V1] = kHeapSentinel;
    RESUME(0x2364)
        r[T0] = k.load32(head_word(r[A1]));
        k.run(2);
        if (r[T0] == 0) {  // never initialised
            r[V0] = 0;
            GOTO(0x2334);
        }
        if (r[T0] != r[V1])
            GOTO(0x2398);
    RESUME(0x2370)
        k.run(3);  // no free block at all: only a shrink is done
        if (!(r[A2] < r[T3])) {
            r[V0] = 0;
            GOTO(0x2334);
        }
    RESUME(0x237C)
        k.run(1);
        r[T2] = r[V0] + r[A2];
        k.store32(r[T2], r[V1]);
        k.store32(r[T2] + 4, r[T3] - r[A2]);
    RESUME(0x2388)
        k.store32(head_word(r[A1]), r[T2]);
        k.run(1);
    RESUME(0x2390)
        k.store32(r[V0] + 4, r[A2]);
        k.run(1);
        r[V0] = r[T4];
        GOTO(0x2334);
    RESUME(0x2398)
        k.run(3);
        if (!(r[V0] < r[T0]))
            GOTO(0x2400);
    RESUME(0x23A4)
        k.run(4);  // the first free block lies after the block
        if (!(r[A2] < r[T3]))
            GOTO(0x23D8);
    RESUME(0x23B4)
        k.run(3);
        r[T2] = r[V0] + r[A2];
        r[T1] = r[T3] - r[A2];
        if (r[V0] + r[T3] != r[T0])
            GOTO(0x23CC);
    RESUME(0x23C0)
        r[T5] = k.load32(r[T0]);  // the tail merges with the free block it touches
        k.store32(r[T2], r[T5]);
        r[T5] = k.load32(r[T0] + 4);
        r[T1] += r[T5];
        GOTO(0x23E4);
    RESUME(0x23CC)
        k.store32(r[T2], r[T0]);
        k.run(2);
        GOTO(0x23E4);
    RESUME(0x23D8)
        r[T7] = k.load32(r[T0] + 4);  // growth into the head block
        k.run(2);
        r[T5] = r[A2] - r[T3];
        if (r[V0] + r[T3] != r[T0] || r[T7] < r[T5])
            GOTO(0x2490);
        GOTO(0x23F0);
    RESUME(0x23E4)
        k.store32(r[T2] + 4, r[T1]);
        k.store32(head_word(r[A1]), r[T2]);
        k.store32(r[V0] + 4, r[A2]);
        r[V0] = r[T4];
        GOTO(0x2334);
    RESUME(0x23F0)
        k.run(2);
        if (r[T7] != r[T5])
            GOTO(0x2414);
    RESUME(0x23F8)
        r[T6] = k.load32(r[T0]);  // the whole free block is taken
        k.store32(head_word(r[A1]), r[T6]);
        GOTO(0x2428);
    RESUME(0x2400)
        k.run(5);
        r[T2] = r[T0];
        GOTO(0x2430);
    RESUME(0x2414)
        k.run(1);
        r[T2] = r[V0] + r[A2];
        r[T6] = k.load32(r[T0]);
        k.store32(r[T2], r[T6]);
    RESUME(0x2420)
        k.store32(r[T2] + 4, r[T7] - r[T5]);
        k.store32(head_word(r[A1]), r[T2]);
    RESUME(0x2428)
        k.store32(r[V0] + 4, r[A2]);
    RESUME(0x242C)
        k.run(1);
        r[V0] = r[T4];
        GOTO(0x2334);
    RESUME(0x2430)
        r[T0] = k.load32(r[T2]);  // p in t2, n in t0
        k.run(1);
    RESUME(0x2438)
        k.run(3);
        if (!list_end(r[T0]) && !(r[V0] < r[T0])) {
            r[T2] = r[T0];
            GOTO(0x2430);
        }
    RESUME(0x2444)
        k.run(4);
        if (!(r[A2] < r[T3]))
            GOTO(0x2518);
    RESUME(0x2454)
        k.run(3);
        r[T5] = r[V0] + r[A2];
        r[T1] = r[T3] - r[A2];
        if (r[T0] == r[V1] || r[V0] + r[T3] != r[T0])
            GOTO(0x2468);
    RESUME(0x2460)
        r[T6] = k.load32(r[T0]);  // the tail merges with n
        k.store32(r[T5], r[T6]);
        GOTO(0x2470);
    RESUME(0x2468)
        k.store32(r[T5], r[T0]);
        k.run(1);
        GOTO(0x2474);
    RESUME(0x2470)
        r[T6] = k.load32(r[T0] + 4);
        r[T1] += r[T6];
    RESUME(0x2474)
        k.store32(r[T5] + 4, r[T1]);
        k.store32(r[T2], r[T5]);
        k.store32(r[V0] + 4, r[A2]);
        k.run(1);
        r[V0] = r[T4];
        GOTO(0x2334);
    RESUME(0x2484)
        k.run(3);
    RESUME(0x2490)
        k.store32(r[SP] + 16, r[A1]);  // move: a new block, the payload copied, the old released
        r[T7] = r[T4];
        r[T6] = r[T3];
    RESUME(0x2494)
        k.run(2);
        r[A0] = r[A3];
        CALL(kHeapAlloc, 0x249C);
    RESUME(0x249C)
        r[A1] = k.load32(r[SP] + 16);
        k.run(4);
        if (r[V0] == 0)
            GOTO(0x2334);
        r[T8] = r[V0];
        r[T5] = 0;
        r[T4] = r[T6] - 8;
    RESUME(0x24B0)
        k.run(2);
        if (r[T5] != r[T4])
            JUMP(0x256C);  // the copy step
    RESUME(0x24B8)
        k.run(2);
        r[A0] = r[T7];
        CALL(kHeapFree, 0x24C0);
    RESUME(0x24C0)
        k.run(2);
        r[V0] = r[T8];
        GOTO(0x2334);
    RESUME(0x24C8)
        k.run(3);
    RESUME(0x24D4)
        k.run(3);
    RESUME(0x24E0)
        k.run(3);
    RESUME(0x24EC)
        k.run(6);
    RESUME(0x2504)
        k.run(3);
    RESUME(0x2510)
        k.run(2);
    RESUME(0x2518)
        k.run(2);  // growth after the walk: into n when it starts where the block ends
        if (list_end(r[T0]) || r[V0] + r[T3] != r[T0])
            GOTO(0x2490);
        FALL_THROUGH(0x2520);
    ROUTINE_END
}

// The rest of the growth after the walk (p in t2, n in t0), and the copy loop's step; both
// hand back to 0x2308: to the move (0x2490), the return of the payload (0x242C) or the copy
// loop's test (0x24B0).
BIOS_ROUTINE(VireZAZI, 00002520, 24, 0x252C, 0x2540, 0x254C, 0x2564, 0x256C)
{
    ROUTINE_BEGIN
        r[T6] = k.load32(r[T0] + 4);
        k.run(2);
        r[T5] = r[A2] - r[T3];
        if (r[T6] < r[T5])
            JUMP(0x2490);
    RESUME(0x252C)
        r[T7] = k.load32(r[T0]);
        k.run(3);
        if (r[T6] != r[T5])
            GOTO(0x2540);
        k.store32(r[T2], r[T7]);  // n is taken whole
        GOTO(0x2564);
    RESUME(0x2540)
        k.run(1);
        r[A0] = r[V0] + r[A2];
        k.store32(r[A0], r[T7]);
        k.store32(r[A0] + 4, r[T6] - r[T5]);
    RESUME(0x254C)
        k.store32(r[T2], r[A0]);
        k.run(5);
        GOTO(0x2564);
    RESUME(0x2564)
        k.store32(r[V0] + 4, r[A2]);
        k.run(1);
        JUMP(0x242C);
    RESUME(0x256C)
        r[T3] = k.load32(r[T7] + r[T5]);
        k.store32(r[T8] + r[T5], r[T3]);
        k.run(3);
        r[T5] += 4;
        JUMP(0x24B0);
    ROUTINE_END
}
