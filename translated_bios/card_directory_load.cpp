// Bringing a card port's directory cache in line with the card: the file system's start-up,
// the synchronous load of a card's header, directory and broken-sector list frame by frame,
// and the repair that frees, in the cache only, a file whose block chain runs into a block of
// the wrong kind (a file in use reaching a free block, a deleted file reaching a block in use).
//
// A next field read from a card can hold anything. A link outside the 15 entries is taken as
// the end of the chain (by the repair and by the load's reference count), so neither reads
// or writes past the port's cache or its counters.
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/card_kit.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cardfs;

namespace {
// Next fields are loaded with sign extension, so 0xFFFF arrives as 0xFFFFFFFF. The unsigned
// compare then turns down -1, the other negative values and 15 upwards in one test, leaving 0 to
// 14.
bool is_link(u32 link) { return link < kEntries; }

// The load's stack frame: the 15 reference counters, then s0-s5 and ra.
constexpr u32 kLoadCounters = 16;
// The 16 bytes below the counters are the argument slots that called routines may write to. The
// counters take 60 bytes, so the saved registers start at 76 and the frame is 104 bytes. The saved
// s0 sits directly above the last counter.
constexpr u32 kLoadSaves = kLoadCounters + 4 * kEntries;
constexpr u32 kLoadFrame = kLoadSaves + 28;
}

// a0 = port index, a1 = entry: 1 when the entry's chain was freed, else 0. v1 = the port's
// cache, t0 = the entry, t5 = the wrong kind, t6 = blocks - 1 (the budget), t3 = the first
// link, t4 = blocks left to examine, t1 = the link, t2 = the linked entry, t7 = its state.
BIOS_ROUTINE(VireZAZI, 1FC003F8, 71, 0xBFC0041C, 0xBFC00428, 0xBFC00430, 0xBFC00434, 0xBFC00444, 0xBFC00448, 0xBFC0045C,
             0xBFC0046C, 0xBFC00474, 0xBFC00494, 0xBFC0049C, 0xBFC004AC, 0xBFC004B4, 0xBFC004D4, 0xBFC004FC,
             0xBFC00504, 0xBFC0050C)
{
    // The chain is walked twice: the first walk only looks for a block of the wrong kind, the
    // second starts again at the first link and frees. Nothing in the cache changes unless the
    // first walk finds such a block.
    ROUTINE_BEGIN
        RUN(6);
        r[V1] = kDirectoryCache + kPortCacheBytes * r[A0];
        r[T0] = r[V1] + kEntryBytes * r[A1];
        r[T7] = LOAD32(r[T0] + kEntryState);
        RUN(2);
        GOTO_IF(r[T7] == kStateFirst, 0xBFC00430);
    RESUME(0xBFC0041C)
        RUN(3);
        // Only an entry that starts a file, in use or deleted, is examined. Further blocks and
        // free entries return 0 here, as they are reached through the entry that starts their
        // chain.
        GOTO_IF(r[T7] != kStateDeletedFirst, 0xBFC004AC);
    RESUME(0xBFC00428)
        RUN(2);
        r[T5] = kKindInUse;
        GOTO(0xBFC00434);
    RESUME(0xBFC00430)
        RUN(1);
        r[T5] = kKindFree;
    RESUME(0xBFC00434)
        r[T6] = LOAD32(r[T0] + kEntrySize);
        RUN(3);
        CARD_TOWARD_ZERO(T6, kBlockBytes - 1, 0xBFC00444, 0xBFC00448)
        RUN(5);
        // The number of links to follow: a size of 24576 gives 3 - 1 = 2, a size of 8192 gives 0.
        // The signed test below also returns 0 for a size under one block or a negative one.
        r[T6] = static_cast<u32>((static_cast<i32>(r[T6]) >> 13) - 1);
        GOTO_IF(static_cast<i32>(r[T6]) <= 0, 0xBFC004AC);
    RESUME(0xBFC0045C)
        r[T3] = LOAD16S(r[T0] + kEntryNext);
        RUN(3);
        GOTO_IF(!is_link(r[T3]), 0xBFC004AC);
    RESUME(0xBFC0046C)
        RUN(2);
        // Working copies: t3 and t6 must keep the first link and the budget for the freeing walk.
        r[T4] = r[T6];
        r[T1] = r[T3];
    RESUME(0xBFC00474)
        RUN(3);
        r[T2] = r[V1] + kEntryBytes * r[T1];
        r[T7] = LOAD32(r[T2] + kEntryState);
        RUN(4);
        r[T4] -= 1;
        // The mask drops the low digit, so 0x51 compares as 0x50 and 0xA1 as 0xA0: the test asks
        // what kind of block this is, not its place in the file.
        GOTO_IF((r[T7] & 0xF0) == r[T5], 0xBFC004B4);
    RESUME(0xBFC00494)
        RUN(2);
        // The budget also ends a chain that loops. It runs out at -1, after the kind test: with
        // two blocks t4 goes 1, 0, and if the second block still links onward, that entry is
        // tested too before t4 reaches -1.
        GOTO_IF(r[T4] == 0xFFFFFFFFu, 0xBFC004AC);
    RESUME(0xBFC0049C)
        r[T1] = LOAD16S(r[T2] + kEntryNext);
        RUN(3);
        GOTO_IF(is_link(r[T1]), 0xBFC00474);
    RESUME(0xBFC004AC)
        RUN(2);
        r[V0] = 0;
        RETURN();
    RESUME(0xBFC004B4)
        RUN(1);
        STORE32(r[T0] + kEntryState, kStateFree);
        STORE8(r[T0] + kEntryName, 0);
        STORE32(r[T0] + kEntrySize, 0);
        RUN(1);
        // This overwrites the entry's own link, so the freeing walk has to start from the copy in
        // t3.
        STORE16(r[T0] + kEntryNext, 0xFFFF);
        RUN(2);
        r[T1] = r[T3];
        r[T4] = r[T6];
    RESUME(0xBFC004D4)
        RUN(2);
        r[T2] = r[V1] + kEntryBytes * r[T1];
        // The link must be read before the store below ends it with 0xFFFF. An entry reached a
        // second time through a looping chain therefore reads as -1 and stops the walk at the link
        // test.
        r[T1] = LOAD16S(r[T2] + kEntryNext);
        STORE32(r[T2] + kEntryState, kStateFree);
        STORE32(r[T2] + kEntrySize, 0);
        STORE16(r[T2] + kEntryNext, 0xFFFF);
        RUN(4);
        r[T4] -= 1;
        // At most blocks - 1 linked entries are freed: for a size of 24576, two besides the first.
        GOTO_IF(r[T4] == 0, 0xBFC0050C);
    RESUME(0xBFC004FC)
        RUN(2);
        GOTO_IF(!is_link(r[T1]), 0xBFC0050C);
    RESUME(0xBFC00504)
        RUN(2);
        GOTO(0xBFC004D4);
    RESUME(0xBFC0050C)
        RUN(2);
        r[V0] = 1;
        RETURN();
    ROUTINE_END
}

// a0 = unit: 1 loaded, 0 failed, or the format's result when a card without a header is
// formatted. s0 = unit, s1 = port, s2 = the port's frame buffer, s3 = the loop's index,
// s4 = the port's cache, s5 = its broken list; sp + 16 holds the 15 reference counters.
BIOS_ROUTINE(VireZAZI, 1FC00894, 237, 0xBFC008C0, 0xBFC008C4, 0xBFC008FC, 0xBFC00910, 0xBFC00918, 0xBFC00920, 0xBFC00928,
             0xBFC00938, 0xBFC00948, 0xBFC00954, 0xBFC00968, 0xBFC00970, 0xBFC00974, 0xBFC00984, 0xBFC009A0,
             0xBFC009A4, 0xBFC009B8, 0xBFC009C0, 0xBFC009C8, 0xBFC009D0, 0xBFC009D8,
             0xBFC009E0, 0xBFC009F4, 0xBFC00A00, 0xBFC00A04, 0xBFC00A10, 0xBFC00A1C, 0xBFC00A20, 0xBFC00A34,
             0xBFC00A38, 0xBFC00A50, 0xBFC00A5C, 0xBFC00A78, 0xBFC00A7C, 0xBFC00A88, 0xBFC00A94, 0xBFC00AA0, 0xBFC00AAC, 0xBFC00ADC,
             0xBFC00AE8, 0xBFC00AEC, 0xBFC00B04, 0xBFC00B18, 0xBFC00B24, 0xBFC00B28, 0xBFC00B3C,
             0xBFC00B44, 0xBFC00B4C, 0xBFC00B54, 0xBFC00B5C, 0xBFC00B64, 0xBFC00B78,
             0xBFC00B84, 0xBFC00B8C, 0xBFC00B9C, 0xBFC00BC4, 0xBFC00BC8, 0xBFC00BD8, 0xBFC00BE4, 0xBFC00BE8,
             0xBFC00C00, 0xBFC00C04, label(0xBFC00C28))
{
    // The order matters: the header decides whether this is a formatted card, the whole directory
    // must be cached before chains can be followed, and the repair precedes the counting so that
    // the counts describe the repaired chains. A failed read or checksum at any stage leads to the
    // one failure exit, which drops what was loaded.
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kLoadFrame;
        STORE32(r[SP] + kLoadSaves + 0, r[S0]);
        STORE32(r[SP] + kLoadSaves + 4, r[S1]);
        STORE32(r[SP] + kLoadSaves + 8, r[S2]);
        STORE32(r[SP] + kLoadSaves + 12, r[S3]);
        STORE32(r[SP] + kLoadSaves + 16, r[S4]);
        STORE32(r[SP] + kLoadSaves + 20, r[S5]);
        STORE32(r[SP] + kLoadSaves + 24, r[RA]);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A0];
        CARD_TOWARD_ZERO(S1, 15, 0xBFC008C0, 0xBFC008C4)
        RUN(14);
        // Unit 0x00 gives port 0 and 0x10 gives port 1. The result is not range-checked here, and
        // the frame buffer, cache and broken list addresses all follow from it, so the caller must
        // pass a unit of one of the two ports.
        r[S1] = static_cast<u32>(static_cast<i32>(r[S1]) >> 4);
        r[S2] = kFrameBuffer + kFrameBytes * r[S1];
        r[S4] = kDirectoryCache + kPortCacheBytes * r[S1];
        r[S5] = kBrokenList + 4 * kBrokenEntries * r[S1];
        r[T2] = kB0Vector;
        // Kernel calls take their function number in t1 and go through the common vector in t2.
        // This one comes before the first read, and again before the test write.
        r[T1] = kB0AllowNew;
        CALL(kB0Vector, 0xBFC008FC);
    RESUME(0xBFC008FC)
        RUN(5);
        r[A0] = r[S0];
        r[A1] = 0;
        r[A2] = r[S2];
        r[T2] = kB0Vector;
        r[T1] = kB0ReadSector;
        CALL(kB0Vector, 0xBFC00910);
    RESUME(0xBFC00910)
        RUN(2);
        // A read has two stages that can fail: starting it, tested here, and finishing it, tested
        // after the wait. The buffer may be used only after the second.
        GOTO_IF(r[V0] == 0, 0xBFC00BC4);
    RESUME(0xBFC00918)
        RUN(2);
        CALL(kCardWaitDone, 0xBFC00920);
    RESUME(0xBFC00920)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC00BC4);
    RESUME(0xBFC00928)
        r[T0] = LOAD8U(r[S2]);
        RUN(3);
        // Only a frame that was read successfully but lacks the "MC" mark goes to the formatting
        // branch. A read error goes to the failure exit, so a card that cannot be read is never
        // formatted from here.
        GOTO_IF(r[T0] != 'M', 0xBFC00B8C);
    RESUME(0xBFC00938)
        r[T0] = LOAD8U(r[S2] + 1);
        RUN(3);
        GOTO_IF(r[T0] != 'C', 0xBFC00B8C);
    RESUME(0xBFC00948)
        RUN(3);
        r[T2] = kB0Vector;
        r[T1] = kB0AllowNew;
        CALL(kB0Vector, 0xBFC00954);
    RESUME(0xBFC00954)
        RUN(5);
        r[A0] = r[S0];
        r[A1] = kWriteTestFrame;
        // The buffer still holds the header just read, and that is what gets written to the test
        // frame. Neither the start nor the wait result is tested, so a failed write does not fail
        // the load; the wait still has to finish before the buffer is reused for the directory.
        r[A2] = r[S2];
        r[T2] = kB0Vector;
        r[T1] = kB0WriteSector;
        CALL(kB0Vector, 0xBFC00968);
    RESUME(0xBFC00968)
        RUN(2);
        CALL(kCardWaitDone, 0xBFC00970);
    RESUME(0xBFC00970)
        RUN(1);
        r[S3] = 0;
    RESUME(0xBFC00974)
        RUN(4);
        r[A0] = r[S4] + kEntryBytes * r[S3];
        r[A1] = kEntryBytes;
        CALL(kGuardedClear, 0xBFC00984);
    RESUME(0xBFC00984)
        RUN(2);
        r[T0] = r[S4] + kEntryBytes * r[S3];
        // Stored after the clear, which covers the whole entry and would otherwise wipe the state.
        STORE32(r[T0] + kEntryState, kStateFree);
        STORE32(r[T0] + kEntrySize, 0);
        RUN(3);
        r[S3] += 1;
        GOTO_IF(r[S3] < kEntries, 0xBFC00974);
    RESUME(0xBFC009A0)
        RUN(1);
        // From here s3 is a frame number on the card, not an entry index; the copy below subtracts
        // the first directory frame to get the index.
        r[S3] = kFirstDirectoryFrame;
    RESUME(0xBFC009A4)
        RUN(5);
        r[A0] = r[S0];
        r[A1] = r[S3];
        r[A2] = r[S2];
        r[T2] = kB0Vector;
        r[T1] = kB0ReadSector;
        CALL(kB0Vector, 0xBFC009B8);
    RESUME(0xBFC009B8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC00BC4);
    RESUME(0xBFC009C0)
        RUN(2);
        CALL(kCardWaitDone, 0xBFC009C8);
    RESUME(0xBFC009C8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC00BC4);
    RESUME(0xBFC009D0)
        RUN(2);
        r[A0] = r[S2];
        CALL(kChecksumOk, 0xBFC009D8);
    RESUME(0xBFC009D8)
        RUN(2);
        // The checksum is tested in the buffer because only the first 32 bytes of the frame go
        // into the cache. One bad directory frame fails the whole load.
        GOTO_IF(r[V0] == 0, 0xBFC00BC4);
    RESUME(0xBFC009E0)
        RUN(5);
        r[A0] = r[S4] + kEntryBytes * (r[S3] - kFirstDirectoryFrame);
        r[A1] = r[S2];
        r[A2] = kEntryBytes;
        CALL(kBlockCopy, 0xBFC009F4);
    RESUME(0xBFC009F4)
        RUN(3);
        r[S3] += 1;
        GOTO_IF(r[S3] < kFirstDirectoryFrame + kEntries, 0xBFC009A4);
    RESUME(0xBFC00A00)
        RUN(1);
        r[S3] = 0;
    RESUME(0xBFC00A04)
        RUN(3);
        // The repair takes the port index, not the unit. Its result is not used: the loop goes on
        // through all 15 entries either way.
        r[A0] = r[S1];
        r[A1] = r[S3];
        CALL(kFreeBadChain, 0xBFC00A10);
    RESUME(0xBFC00A10)
        RUN(3);
        r[S3] += 1;
        GOTO_IF(r[S3] < kEntries, 0xBFC00A04);
    RESUME(0xBFC00A1C)
        RUN(1);
        r[S3] = 0;
    RESUME(0xBFC00A20)
        RUN(1);
        // The counters lie on the stack and hold old values until cleared.
        STORE32(r[SP] + kLoadCounters + 4 * r[S3], 0);
        RUN(3);
        r[S3] += 1;
        GOTO_IF(r[S3] < kEntries, 0xBFC00A20);
    RESUME(0xBFC00A34)
        RUN(1);
        r[S3] = 0;
    RESUME(0xBFC00A38)
        RUN(2);
        r[T0] = r[S4] + kEntryBytes * r[S3];
        r[T7] = LOAD32(r[T0] + kEntryState);
        RUN(3);
        GOTO_IF(r[T7] == kStateFirst, 0xBFC00A5C);
    RESUME(0xBFC00A50)
        RUN(3);
        GOTO_IF(r[T7] != kStateDeletedFirst, 0xBFC00ADC);
    RESUME(0xBFC00A5C)
        RUN(3);
        r[T0] = r[S4] + kEntryBytes * r[S3];
        r[T2] = r[SP] + kLoadCounters + 4 * r[S3];
        r[T3] = 1;
        // The first block counts as referenced by itself. This sets the counter rather than adding
        // to it, which is enough because only zero or non-zero is tested later.
        STORE32(r[T2], r[T3]);
        r[T6] = LOAD32(r[T0] + kEntrySize);
        RUN(2);
        CARD_TOWARD_ZERO(T6, kBlockBytes - 1, 0xBFC00A78, 0xBFC00A7C)
        RUN(1);
        r[T6] = static_cast<u32>(static_cast<i32>(r[T6]) >> 13);
        r[T1] = LOAD16S(r[T0] + kEntryNext);
        RUN(1);
    RESUME(0xBFC00A88)
        RUN(3);
        r[T6] -= 1;
        // The count starts at the file's blocks and drops before each link: 24576 bytes gives 3,
        // so links are followed at 2 and 1 and the walk stops at 0. A looping chain ends the same
        // way.
        GOTO_IF(static_cast<i32>(r[T6]) < 1, 0xBFC00ADC);
    RESUME(0xBFC00A94)
        RUN(3);
        GOTO_IF(r[T1] == 0xFFFFFFFFu, 0xBFC00ADC);
    RESUME(0xBFC00AA0)
        RUN(3);
        // Without this test a link of 15 would add one to the saved s0, the word right after the
        // counters.
        GOTO_IF(!is_link(r[T1]), 0xBFC00ADC);
    RESUME(0xBFC00AAC)
        RUN(2);
        r[T4] = r[SP] + kLoadCounters + 4 * r[T1];
        r[T3] = LOAD32(r[T4]);
        RUN(2);
        r[T3] += 1;
        STORE32(r[T4], r[T3]);
        RUN(2);
        r[T5] = r[S4] + kEntryBytes * r[T1];
        r[T1] = LOAD16S(r[T5] + kEntryNext);
        RUN(3);
        GOTO(0xBFC00A88);
    RESUME(0xBFC00ADC)
        RUN(3);
        r[S3] += 1;
        GOTO_IF(r[S3] < kEntries, 0xBFC00A38);
    RESUME(0xBFC00AE8)
        RUN(1);
        r[S3] = 0;
    RESUME(0xBFC00AEC)
        RUN(2);
        r[T3] = LOAD32(r[SP] + kLoadCounters + 4 * r[S3]);
        RUN(3);
        // Entries that no file, in use or deleted, refers to are freed, such as a further block
        // whose first block is gone. Blocks of deleted files have a count and keep their state, so
        // the search can still find those files.
        GOTO_IF(r[T3] != 0, 0xBFC00B18);
    RESUME(0xBFC00B04)
        RUN(1);
        r[T0] = r[S4] + kEntryBytes * r[S3];
        STORE32(r[T0] + kEntrySize, 0);
        STORE32(r[T0] + kEntryState, kStateFree);
        RUN(1);
        STORE16(r[T0] + kEntryNext, 0xFFFF);
    RESUME(0xBFC00B18)
        RUN(3);
        r[S3] += 1;
        GOTO_IF(r[S3] < kEntries, 0xBFC00AEC);
    RESUME(0xBFC00B24)
        RUN(1);
        r[S3] = kFirstBrokenFrame;
    RESUME(0xBFC00B28)
        RUN(5);
        r[A0] = r[S0];
        r[A1] = r[S3];
        r[A2] = r[S2];
        r[T2] = kB0Vector;
        r[T1] = kB0ReadSector;
        CALL(kB0Vector, 0xBFC00B3C);
    RESUME(0xBFC00B3C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC00BC4);
    RESUME(0xBFC00B44)
        RUN(2);
        CALL(kCardWaitDone, 0xBFC00B4C);
    RESUME(0xBFC00B4C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC00BC4);
    RESUME(0xBFC00B54)
        RUN(2);
        r[A0] = r[S2];
        CALL(kChecksumOk, 0xBFC00B5C);
    RESUME(0xBFC00B5C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC00BC4);
    RESUME(0xBFC00B64)
        RUN(5);
        // Each of these frames supplies one list entry, its first four bytes.
        r[A0] = r[S5] + 4 * (r[S3] - kFirstBrokenFrame);
        r[A1] = r[S2];
        r[A2] = 4;
        CALL(kBlockCopy, 0xBFC00B78);
    RESUME(0xBFC00B78)
        RUN(3);
        r[S3] += 1;
        GOTO_IF(r[S3] < kFirstBrokenFrame + kBrokenEntries, 0xBFC00B28);
    RESUME(0xBFC00B84)
        RUN(2);
        r[V0] = 1;
        GOTO(0xBFC00C04);
    RESUME(0xBFC00B8C)
        r[T0] = LOAD32(kAutoFormat);
        RUN(3);
        // Start-up stores 0 in this word before its two loads, so those loads take the failure
        // exit for a card without a header.
        GOTO_IF(r[T0] == 0, 0xBFC00BC4);
    RESUME(0xBFC00B9C)
        // The format's result is the caller's: the frame is released and ra is the caller's.
        RUN(1);
        // The unit must be moved to a0 before s0 is restored on the next line.
        r[A0] = r[S0];
        r[S0] = LOAD32(r[SP] + kLoadSaves + 0);
        r[S1] = LOAD32(r[SP] + kLoadSaves + 4);
        r[S2] = LOAD32(r[SP] + kLoadSaves + 8);
        r[S3] = LOAD32(r[SP] + kLoadSaves + 12);
        r[S4] = LOAD32(r[SP] + kLoadSaves + 16);
        r[S5] = LOAD32(r[SP] + kLoadSaves + 20);
        r[RA] = LOAD32(r[SP] + kLoadSaves + 24);
        RUN(2);
        r[SP] += kLoadFrame;
        JUMP(kCardFormat);
    RESUME(0xBFC00BC4)
        RUN(1);
        // Failure exit: the port's cache and broken list are both reset, even when the directory
        // had loaded and only a broken-list frame failed.
        r[S3] = 0;
    RESUME(0xBFC00BC8)
        RUN(4);
        r[A0] = r[S4] + kEntryBytes * r[S3];
        r[A1] = kEntryBytes;
        CALL(kGuardedClear, 0xBFC00BD8);
    RESUME(0xBFC00BD8)
        RUN(3);
        r[S3] += 1;
        GOTO_IF(r[S3] < kEntries, 0xBFC00BC8);
    RESUME(0xBFC00BE4)
        RUN(1);
        r[S3] = 0;
    RESUME(0xBFC00BE8)
        RUN(2);
        // -1 marks a list slot that names no sector.
        STORE32(r[S5] + 4 * r[S3], 0xFFFFFFFFu);
        RUN(3);
        r[S3] += 1;
        GOTO_IF(r[S3] < kBrokenEntries, 0xBFC00BE8);
    RESUME(0xBFC00C00)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC00C04)
        r[S0] = LOAD32(r[SP] + kLoadSaves + 0);
        r[S1] = LOAD32(r[SP] + kLoadSaves + 4);
        r[S2] = LOAD32(r[SP] + kLoadSaves + 8);
        r[S3] = LOAD32(r[SP] + kLoadSaves + 12);
        r[S4] = LOAD32(r[SP] + kLoadSaves + 16);
        r[S5] = LOAD32(r[SP] + kLoadSaves + 20);
        r[RA] = LOAD32(r[SP] + kLoadSaves + 24);
        RUN(2);
        r[SP] += kLoadFrame;
        RETURN();
    LABEL(0xBFC00C28)
        // The words after the return's delay slot up to the next routine: no path runs them.
        RUN(8);
        RETURN();
    ROUTINE_END
}

// Starts the file system: both ports idle, automatic formatting off, the completion words
// reset, both caches freed entry by entry (next -1), both cards loaded; 0. s0 = the entry.
BIOS_ROUTINE(VireZAZI, 1FC00C48, 45, 0xBFC00C64, 0xBFC00C68, 0xBFC00C78, 0xBFC00C88, 0xBFC00CB8, 0xBFC00CC0, 0xBFC00CC8, label(0xBFC00CDC))
{
    // The port words and completion words must be in order before the loads, which start card
    // reads and wait for them. The caches are set to free first, and each load then fills its own
    // port's part.
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        STORE32(kPortState, 0);
        STORE32(kPortState + 4, 0);
        RUN(1);
        STORE32(kAutoFormat, 0);
        // Called once for both ports, ahead of the first read.
        CALL(kCardReset, 0xBFC00C64);
    RESUME(0xBFC00C64)
        RUN(1);
        r[S0] = 0;
    RESUME(0xBFC00C68)
        RUN(4);
        r[A0] = entry_address(0, r[S0]);
        r[A1] = kEntryBytes;
        CALL(kGuardedClear, 0xBFC00C78);
    RESUME(0xBFC00C78)
        RUN(4);
        r[A0] = entry_address(1, r[S0]);
        r[A1] = kEntryBytes;
        CALL(kGuardedClear, 0xBFC00C88);
    RESUME(0xBFC00C88)
        RUN(2);
        r[T0] = entry_address(0, r[S0]);
        r[T1] = entry_address(1, r[S0]);
        // The states, links and sizes follow the clears of both entries, which would overwrite
        // them.
        STORE32(r[T0] + kEntryState, kStateFree);
        STORE32(r[T1] + kEntryState, kStateFree);
        RUN(1);
        STORE16(r[T0] + kEntryNext, 0xFFFF);
        STORE16(r[T1] + kEntryNext, 0xFFFF);
        STORE32(r[T0] + kEntrySize, 0);
        STORE32(r[T1] + kEntrySize, 0);
        RUN(3);
        r[S0] += 1;
        GOTO_IF(r[S0] < kEntries, 0xBFC00C68);
    RESUME(0xBFC00CB8)
        RUN(2);
        r[A0] = 0x00;
        // The results of both loads are ignored, so an empty or unreadable port 0 does not keep
        // port 1 from loading, and start-up still returns 0.
        CALL(kLoadDirectory, 0xBFC00CC0);
    RESUME(0xBFC00CC0)
        RUN(2);
        r[A0] = 0x10;
        CALL(kLoadDirectory, 0xBFC00CC8);
    RESUME(0xBFC00CC8)
        r[S0] = LOAD32(r[SP] + 16);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(3);
        r[V0] = 0;
        r[SP] += 24;
        RETURN();
    LABEL(0xBFC00CDC)
        // The words after the return's delay slot up to the next routine: no path runs them.
        RUN(8);
        RETURN();
    ROUTINE_END
}
