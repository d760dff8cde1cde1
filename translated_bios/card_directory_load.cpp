// Bringing a card port's directory cache in line with the card: the repair that frees, in the
// cache only, a file whose block chain runs into a block of the wrong kind (a file in use
// reaching a free block, a deleted file reaching a block in use).
//
// A next field read from a card can hold anything. A link outside the 15 entries is taken as
// the end of the chain, so the repair never reads or writes past the port's cache.
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cardfs;

namespace {
bool is_link(u32 link) { return link < kEntries; }
}

// a0 = port index, a1 = entry: 1 when the entry's chain was freed, else 0. v1 = the port's
// cache, t0 = the entry, t5 = the wrong kind, t6 = blocks - 1 (the budget), t3 = the first
// link, t4 = blocks left to examine, t1 = the link, t2 = the linked entry, t7 = its state.
BIOS_ROUTINE(VireZAZI, 1FC003F8, 71, 0xBFC0041C, 0xBFC00428, 0xBFC00430, 0xBFC00434, 0xBFC00444,
             0xBFC00448, 0xBFC0045C, 0xBFC0046C, 0xBFC00474, 0xBFC0049C, 0xBFC004AC, 0xBFC004B4,
             0xBFC004D4, 0xBFC004FC, 0xBFC0050C)
{
    ROUTINE_BEGIN
        k.run(6);
        r[V1] = kDirectoryCache + kPortCacheBytes * r[A0];
        r[T0] = r[V1] + kEntryBytes * r[A1];
        r[T7] = k.load32(r[T0] + kEntryState);
        k.run(2);
        if (r[T7] == kStateFirst)
            GOTO(0xBFC00430);
    RESUME(0xBFC0041C)
        k.run(3);
        if (r[T7] != kStateDeletedFirst)
            GOTO(0xBFC004AC);
    RESUME(0xBFC00428)
        k.run(2);
        r[T5] = kKindInUse;
        GOTO(0xBFC00434);
    RESUME(0xBFC00430)
        k.run(1);
        r[T5] = kKindFree;
    RESUME(0xBFC00434)
        r[T6] = k.load32(r[T0] + kEntrySize);
        k.run(3);
        if (static_cast<i32>(r[T6]) >= 0)
            GOTO(0xBFC00448);
    RESUME(0xBFC00444)
        k.run(1);
        r[T6] += kBlockBytes - 1;
    RESUME(0xBFC00448)
        k.run(5);
        r[T6] = static_cast<u32>((static_cast<i32>(r[T6]) >> 13) - 1);
        if (static_cast<i32>(r[T6]) <= 0)
            GOTO(0xBFC004AC);
    RESUME(0xBFC0045C)
        r[T3] = k.load16s(r[T0] + kEntryNext);
        k.run(3);
        if (!is_link(r[T3]))
            GOTO(0xBFC004AC);
    RESUME(0xBFC0046C)
        k.run(2);
        r[T4] = r[T6];
        r[T1] = r[T3];
    RESUME(0xBFC00474)
        k.run(3);
        r[T2] = r[V1] + kEntryBytes * r[T1];
        r[T7] = k.load32(r[T2] + kEntryState);
        k.run(4);
        r[T4] -= 1;
        if ((r[T7] & 0xF0) == r[T5])
            GOTO(0xBFC004B4);
        k.run(2);
        if (r[T4] == 0xFFFFFFFFu)
            GOTO(0xBFC004AC);
    RESUME(0xBFC0049C)
        r[T1] = k.load16s(r[T2] + kEntryNext);
        k.run(3);
        if (is_link(r[T1]))
            GOTO(0xBFC00474);
    RESUME(0xBFC004AC)
        k.run(2);
        r[V0] = 0;
        RETURN();
    RESUME(0xBFC004B4)
        k.run(1);
        k.store32(r[T0] + kEntryState, kStateFree);
        k.store8(r[T0] + kEntryName, 0);
        k.store32(r[T0] + kEntrySize, 0);
        k.run(1);
        k.store16(r[T0] + kEntryNext, 0xFFFF);
        k.run(2);
        r[T1] = r[T3];
        r[T4] = r[T6];
    RESUME(0xBFC004D4)
        k.run(2);
        r[T2] = r[V1] + kEntryBytes * r[T1];
        r[T1] = k.load16s(r[T2] + kEntryNext);
        k.store32(r[T2] + kEntryState, kStateFree);
        k.store32(r[T2] + kEntrySize, 0);
        k.store16(r[T2] + kEntryNext, 0xFFFF);
        k.run(4);
        r[T4] -= 1;
        if (r[T4] == 0)
            GOTO(0xBFC0050C);
    RESUME(0xBFC004FC)
        k.run(4);
        if (!is_link(r[T1]))
            GOTO(0xBFC0050C);
        GOTO(0xBFC004D4);
    RESUME(0xBFC0050C)
        k.run(2);
        r[V0] = 1;
        RETURN();
    ROUTINE_END
}
