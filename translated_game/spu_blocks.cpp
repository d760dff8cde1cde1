// The SPU RAM block allocator: the table of 8-byte entries (an address word whose bit 31
// marks a free block and bit 30 the terminator, which describes the free tail, and a size)
// that the sound banks' bodies are placed through. An allocation takes the first free
// block that fits, or cuts a new block off the free tail (short of the reverb reserve when
// the reserve word asks for one); a release marks the block free; after each the table is
// tidied: free neighbours merged, empty entries dropped, the blocks sorted by address, the
// table cut at its first dead entry and a free run at its end folded into the tail.
//
// The table's globals (its capacity, the terminator's index and entry 0's address) are read
// afresh where the description reads them. The routines lie back to back, each range
// running to the next routine's entry; the instructions the steps leave over are charged with
// a block every call runs once.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr bool is_free(u32 word)
{
    return (word & kSpuBlockFreeBit) != 0;
}

constexpr bool is_terminator(u32 word)
{
    return (word & kSpuBlockTerminatorBit) != 0;
}

constexpr u32 masked(u32 word)
{
    return word & kSpuBlockAddressMask;
}

} // namespace

// The address of entry `index` of the table at t0 (two instructions).
#define ENTRY_AT(dst, index)                                                                               \
    RUN(2);                                                                                                \
    r[dst] = r[T0] + kSpuBlockBytes * r[index]

// ---- Release ----

// a0 the address of a block in use: the first entry whose address word equals it (before the
// terminator, among the first M) is marked free; then the table is tidied whatever was found.
// 24-byte frame, ra at +16.
GAME_ROUTINE(kSpuBlockFree, 31, not_taken(0x800C6AA0), label(0x800C6AA4), not_taken(0x800C6AB8), not_taken(0x800C6AC0),
             label(0x800C6AD0), label(0x800C6ADC), 0x800C6AE4)
{
    ROUTINE_BEGIN
        RUN(5);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        r[V0] = LOAD32(kSpuBlockCapacity);
        RUN(3);
        r[T1] = 0;
        GOTO_IF(static_cast<i32>(r[V0]) <= 0, 0x800C6ADC);
    NOT_TAKEN(0x800C6AA0)
        r[T0] = LOAD32(kSpuBlockTablePtr);
    LABEL(0x800C6AA4)
        ENTRY_AT(T2, T1);
        r[V1] = LOAD32(r[T2]);
        RUN(2);
        GOTO_IF(is_terminator(r[V1]), 0x800C6ADC);
    NOT_TAKEN(0x800C6AB8)
        RUN(2);
        GOTO_IF(r[V1] != r[A0], 0x800C6AD0);
    NOT_TAKEN(0x800C6AC0)
        RUN(1);
        STORE32(r[T2], r[A0] | kSpuBlockFreeBit);
        RUN(2);
        GOTO(0x800C6ADC);
    LABEL(0x800C6AD0)
        RUN(3);
        r[T1] += 1;
        GOTO_IF(static_cast<i32>(r[T1]) < static_cast<i32>(r[V0]), 0x800C6AA4);
    LABEL(0x800C6ADC)
        RUN(2);
        CALL(kSpuBlockTidy, 0x800C6AE4);
    RESUME(0x800C6AE4)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- Tidying ----

// Five passes, each reading N afresh: merge (a free entry swallows the next live entry after
// it when that one is free and starts where it ends, and is looked at again), empty entries
// (size 0, the terminator's included) marked dead, a selection sort by masked address up to
// the terminator, the table cut at its first dead entry (the terminator copied over it), and
// the free entries right below the terminator folded into it from the top down. A leaf.
GAME_ROUTINE(kSpuBlockTidy, 192, label(0x800C6C10), not_taken(0x800C6C18), not_taken(0x800C6C2C), label(0x800C6C30),
             not_taken(0x800C6C44), label(0x800C6C4C), not_taken(0x800C6C54), not_taken(0x800C6C68),
             label(0x800C6C84), label(0x800C6C8C), label(0x800C6C94), not_taken(0x800C6C9C), not_taken(0x800C6CB0),
             label(0x800C6CB8), label(0x800C6CC0), label(0x800C6CC8), not_taken(0x800C6CD0), not_taken(0x800C6CE4),
             label(0x800C6CE8), not_taken(0x800C6CF0), not_taken(0x800C6D04), not_taken(0x800C6D18),
             label(0x800C6D30), label(0x800C6D38), label(0x800C6D40), label(0x800C6D48), not_taken(0x800C6D50),
             not_taken(0x800C6D64), not_taken(0x800C6D70), label(0x800C6D78), label(0x800C6D94), label(0x800C6D9C),
             not_taken(0x800C6DA4), not_taken(0x800C6DB8), label(0x800C6DEC))
{
    ROUTINE_BEGIN
        RUN(68);
        r[T0] = LOAD32(kSpuBlockTablePtr);
        RUN(1);
        r[T2] = 0;
        r[T1] = LOAD32(kSpuBlockCount);
        // Merge.
    LABEL(0x800C6C10)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[T2]) > static_cast<i32>(r[T1]), 0x800C6C8C);
    NOT_TAKEN(0x800C6C18)
        ENTRY_AT(V0, T2);
        r[A0] = LOAD32(r[V0]);
        RUN(2);
        GOTO_IF(!is_free(r[A0]), 0x800C6C84);
    NOT_TAKEN(0x800C6C2C)
        RUN(1);
        r[T3] = r[T2] + 1;
    LABEL(0x800C6C30)
        ENTRY_AT(V1, T3);
        r[A1] = LOAD32(r[V1]);
        RUN(2);
        GOTO_IF(r[A1] != kSpuBlockDead, 0x800C6C4C);
    NOT_TAKEN(0x800C6C44)
        RUN(2);
        r[T3] += 1;
        GOTO(0x800C6C30);
    LABEL(0x800C6C4C)
        RUN(2);
        GOTO_IF(!is_free(r[A1]), 0x800C6C84);
    NOT_TAKEN(0x800C6C54)
        r[A2] = LOAD32(r[V0] + kSpuBlockSize);
        RUN(4);
        GOTO_IF(masked(r[A0]) + r[A2] != masked(r[A1]), 0x800C6C84);
    NOT_TAKEN(0x800C6C68)
        RUN(1);
        STORE32(r[V1], kSpuBlockDead);
        r[A3] = LOAD32(r[V1] + kSpuBlockSize);
        RUN(1);
        STORE32(r[V0] + kSpuBlockSize, r[A2] + r[A3]);
        RUN(2);
        GOTO(0x800C6C10);
    LABEL(0x800C6C84)
        RUN(2);
        r[T2] += 1;
        GOTO(0x800C6C10);
        // Empty entries.
    LABEL(0x800C6C8C)
        RUN(1);
        r[T2] = 0;
        r[T1] = LOAD32(kSpuBlockCount);
    LABEL(0x800C6C94)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[T2]) > static_cast<i32>(r[T1]), 0x800C6CC0);
    NOT_TAKEN(0x800C6C9C)
        ENTRY_AT(V0, T2);
        r[A2] = LOAD32(r[V0] + kSpuBlockSize);
        RUN(2);
        GOTO_IF(r[A2] != 0, 0x800C6CB8);
    NOT_TAKEN(0x800C6CB0)
        RUN(1);
        STORE32(r[V0], kSpuBlockDead);
    LABEL(0x800C6CB8)
        RUN(2);
        r[T2] += 1;
        GOTO(0x800C6C94);
        // Sort.
    LABEL(0x800C6CC0)
        RUN(1);
        r[T2] = 0;
        r[T1] = LOAD32(kSpuBlockCount);
    LABEL(0x800C6CC8)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[T2]) > static_cast<i32>(r[T1]), 0x800C6D40);
    NOT_TAKEN(0x800C6CD0)
        ENTRY_AT(V0, T2);
        r[A0] = LOAD32(r[V0]);
        RUN(2);
        GOTO_IF(is_terminator(r[A0]), 0x800C6D40);
    NOT_TAKEN(0x800C6CE4)
        RUN(1);
        r[T3] = r[T2] + 1;
    LABEL(0x800C6CE8)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[T3]) > static_cast<i32>(r[T1]), 0x800C6D38);
    NOT_TAKEN(0x800C6CF0)
        ENTRY_AT(V1, T3);
        r[A1] = LOAD32(r[V1]);
        RUN(2);
        GOTO_IF(is_terminator(r[A1]), 0x800C6D38);
    NOT_TAKEN(0x800C6D04)
        r[A0] = LOAD32(r[V0]);
        RUN(4);
        GOTO_IF(!(masked(r[A1]) < masked(r[A0])), 0x800C6D30);
    NOT_TAKEN(0x800C6D18)
        r[A2] = LOAD32(r[V0] + kSpuBlockSize);
        r[A3] = LOAD32(r[V1] + kSpuBlockSize);
        STORE32(r[V0], r[A1]);
        STORE32(r[V0] + kSpuBlockSize, r[A3]);
        STORE32(r[V1], r[A0]);
        STORE32(r[V1] + kSpuBlockSize, r[A2]);
    LABEL(0x800C6D30)
        RUN(2);
        r[T3] += 1;
        GOTO(0x800C6CE8);
    LABEL(0x800C6D38)
        RUN(2);
        r[T2] += 1;
        GOTO(0x800C6CC8);
        // Cut at the first dead entry.
    LABEL(0x800C6D40)
        RUN(1);
        r[T2] = 0;
        r[T1] = LOAD32(kSpuBlockCount);
    LABEL(0x800C6D48)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[T2]) > static_cast<i32>(r[T1]), 0x800C6D94);
    NOT_TAKEN(0x800C6D50)
        ENTRY_AT(V0, T2);
        r[A0] = LOAD32(r[V0]);
        RUN(2);
        GOTO_IF(is_terminator(r[A0]), 0x800C6D94);
    NOT_TAKEN(0x800C6D64)
        RUN(3);
        GOTO_IF(r[A0] == kSpuBlockDead, 0x800C6D78);
    NOT_TAKEN(0x800C6D70)
        RUN(2);
        r[T2] += 1;
        GOTO(0x800C6D48);
    LABEL(0x800C6D78)
        ENTRY_AT(V1, T1);
        r[A1] = LOAD32(r[V1]);
        r[A2] = LOAD32(r[V1] + kSpuBlockSize);
        STORE32(r[V0], r[A1]);
        STORE32(r[V0] + kSpuBlockSize, r[A2]);
        STORE32(kSpuBlockCount, r[T2]);
        // Fold the free tail.
    LABEL(0x800C6D94)
        r[T1] = LOAD32(kSpuBlockCount);
        RUN(1);
        r[T2] = r[T1] - 1;
    LABEL(0x800C6D9C)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[T2]) < 0, 0x800C6DEC);
    NOT_TAKEN(0x800C6DA4)
        ENTRY_AT(V0, T2);
        r[A0] = LOAD32(r[V0]);
        RUN(2);
        GOTO_IF(!is_free(r[A0]), 0x800C6DEC);
    NOT_TAKEN(0x800C6DB8)
        r[A2] = LOAD32(r[V0] + kSpuBlockSize);
        ENTRY_AT(V1, T1);
        r[A3] = LOAD32(r[V1] + kSpuBlockSize);
        RUN(3);
        STORE32(r[V0], masked(r[A0]) | kSpuBlockTerminatorBit);
        STORE32(r[V0] + kSpuBlockSize, r[A2] + r[A3]);
        STORE32(kSpuBlockCount, r[T2]);
        RUN(3);
        r[T1] = r[T2];
        r[T2] -= 1;
        GOTO(0x800C6D9C);
    LABEL(0x800C6DEC)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// ---- Allocation ----

// a0 the size: the reserve R (the reverb area above the area start word, when the reserve
// word asks for it), the size rounded up to the unit when it is 8 or more, then the first
// entry that fits: the terminator (a block cut off the tail, if the tail less R holds it and
// the table has room for a new terminator, and some of the tail stays) or a free block of
// at least the size (split when larger and the table has room, else taken whole). The table is tidied before the
// search (unless nothing is allocated) and after the change; v0 the block's address word as
// tidying leaves it, or -1. 32-byte frame: s0 the size, s1 R, s2 the index, ra at +28.
GAME_ROUTINE(kSpuBlockAlloc, 178, not_taken(0x800C73A8), label(0x800C73BC), not_taken(0x800C73CC), label(0x800C73D0),
             not_taken(0x800C73F4), 0x800C73FC, label(0x800C7400), not_taken(0x800C740C), not_taken(0x800C7424),
             not_taken(0x800C742C), label(0x800C743C), label(0x800C7444), not_taken(0x800C7450), not_taken(0x800C746C),
             0x800C74A4, label(0x800C74BC), not_taken(0x800C74D0), not_taken(0x800C74D8), label(0x800C7510), 0x800C7528,
             label(0x800C7540), label(0x800C7544))
{
    ROUTINE_BEGIN
        RUN(59);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD32(kSpuReverbState + kRsReserved);
        RUN(3);
        r[S1] = 0;
        GOTO_IF(r[V0] == 0, 0x800C73BC);
    NOT_TAKEN(0x800C73A8)
        r[V0] = LOAD32(kSpuReverbState + kRsWorkStart);
        r[V1] = LOAD32(kSpuAddrShift);
        RUN(3);
        r[S1] = (kSpuRamUnits - r[V0]) << (r[V1] & 31);
    LABEL(0x800C73BC)
        r[V0] = LOAD32(kSpuAddrMask);
        RUN(3);
        GOTO_IF((r[S0] & ~r[V0]) == 0, 0x800C73D0);
    NOT_TAKEN(0x800C73CC)
        RUN(1);
        r[S0] += r[V0];
    LABEL(0x800C73D0)
        r[V1] = LOAD32(kSpuAddrShift);
        RUN(2);
        r[S0] = static_cast<u32>(static_cast<i32>(r[S0]) >> (r[V1] & 31)) << (r[V1] & 31);
        r[T0] = LOAD32(kSpuBlockTablePtr);
        r[V0] = LOAD32(r[T0]);
        RUN(4);
        r[S2] = 0;
        GOTO_IF(is_terminator(r[V0]), 0x800C7444);
    NOT_TAKEN(0x800C73F4)
        RUN(2);
        CALL(kSpuBlockTidy, 0x800C73FC);
    RESUME(0x800C73FC)
        RUN(1);
        r[S2] = 0;
    LABEL(0x800C7400)
        r[V0] = LOAD32(kSpuBlockCapacity);
        RUN(2);
        GOTO_IF(!(static_cast<i32>(r[S2]) < static_cast<i32>(r[V0])), 0x800C7540);
    NOT_TAKEN(0x800C740C)
        r[T0] = LOAD32(kSpuBlockTablePtr);
        ENTRY_AT(T1, S2);
        r[V1] = LOAD32(r[T1]);
        RUN(2);
        GOTO_IF(is_terminator(r[V1]), 0x800C7444);
    NOT_TAKEN(0x800C7424)
        RUN(2);
        GOTO_IF(!is_free(r[V1]), 0x800C743C);
    NOT_TAKEN(0x800C742C)
        r[A1] = LOAD32(r[T1] + kSpuBlockSize);
        RUN(3);
        GOTO_IF(!(r[A1] < r[S0]), 0x800C74BC);
    LABEL(0x800C743C)
        RUN(2);
        r[S2] += 1;
        GOTO(0x800C7400);
        // The terminator at s2: a block cut off the free tail.
    LABEL(0x800C7444)
        r[V0] = LOAD32(kSpuBlockCapacity);
        RUN(2);
        GOTO_IF(!(static_cast<i32>(r[S2]) < static_cast<i32>(r[V0])), 0x800C7540);
    NOT_TAKEN(0x800C7450)
        // Ours: a block that would leave the tail empty is refused too, since the tidying
        // would then drop the terminator (an empty entry) and later searches would take
        // stale entries above it for blocks.
        r[T0] = LOAD32(kSpuBlockTablePtr);
        ENTRY_AT(T1, S2);
        r[A1] = LOAD32(r[T1] + kSpuBlockSize);
        RUN(3);
        GOTO_IF(r[A1] - r[S1] < r[S0] || r[A1] == r[S0], 0x800C7540);
    NOT_TAKEN(0x800C746C)
        r[A0] = LOAD32(r[T1]);
        RUN(3);
        STORE32(r[T1] + kSpuBlockBytes, (masked(r[A0]) + r[S0]) | kSpuBlockTerminatorBit);
        RUN(1);
        STORE32(r[T1] + kSpuBlockBytes + kSpuBlockSize, r[A1] - r[S0]);
        RUN(1);
        STORE32(kSpuBlockCount, r[S2] + 1);
        RUN(1);
        STORE32(r[T1], masked(r[A0]));
        STORE32(r[T1] + kSpuBlockSize, r[S0]);
        RUN(2);
        CALL(kSpuBlockTidy, 0x800C74A4);
    RESUME(0x800C74A4)
        r[T0] = LOAD32(kSpuBlockTablePtr);
        ENTRY_AT(T1, S2);
        r[V0] = LOAD32(r[T1]);
        RUN(2);
        GOTO(0x800C7544);
        // A free block at s2 (its entry at t1, its size in a1).
    LABEL(0x800C74BC)
        r[T2] = LOAD32(kSpuBlockCount);
        r[T3] = LOAD32(kSpuBlockCapacity);
        RUN(3);
        GOTO_IF(!(r[S0] < r[A1]), 0x800C7510);
    NOT_TAKEN(0x800C74D0)
        RUN(2);
        GOTO_IF(!(static_cast<i32>(r[T2]) < static_cast<i32>(r[T3])), 0x800C7510);
    NOT_TAKEN(0x800C74D8)
        // The terminator moves up first, then the rest takes its slot.
        ENTRY_AT(T4, T2);
        r[A2] = LOAD32(r[T4]);
        r[A3] = LOAD32(r[T4] + kSpuBlockSize);
        STORE32(r[T4] + kSpuBlockBytes, r[A2]);
        STORE32(r[T4] + kSpuBlockBytes + kSpuBlockSize, r[A3]);
        r[A0] = LOAD32(r[T1]);
        RUN(2);
        STORE32(r[T4], (r[A0] + r[S0]) | kSpuBlockFreeBit);
        RUN(1);
        STORE32(r[T4] + kSpuBlockSize, r[A1] - r[S0]);
        RUN(1);
        STORE32(kSpuBlockCount, r[T2] + 1);
    LABEL(0x800C7510)
        r[A0] = LOAD32(r[T1]);
        RUN(1);
        STORE32(r[T1] + kSpuBlockSize, r[S0]);
        STORE32(r[T1], masked(r[A0]));
        RUN(2);
        CALL(kSpuBlockTidy, 0x800C7528);
    RESUME(0x800C7528)
        r[T0] = LOAD32(kSpuBlockTablePtr);
        ENTRY_AT(T1, S2);
        r[V0] = LOAD32(r[T1]);
        RUN(2);
        GOTO(0x800C7544);
    LABEL(0x800C7540)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    LABEL(0x800C7544)
        r[RA] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}
