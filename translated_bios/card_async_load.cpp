// The asynchronous load of a card's header, directory and broken-sector list, one frame per
// I/O-end report for a port in state 4 (the completion handler's step for that state). The
// load step says what the frame buffer holds: 1 the header, 2 directory frame count + 1,
// 3 broken-list frame count + 16. A directory or list frame with a bad checksum is skipped
// (its entry stays free, its word -1); a header without "MC" ends the load as a new card.
// After the 15th directory frame the chains are repaired and the blocks no file in use
// reaches are freed (the blocks of deleted files with them).
//
// The body also holds the endings the other steps share: the finish (registers back, the
// frame popped, card_finish_op with the event code in a1), the error ending (completion word
// cleared, the error flag raised, 0x8000) and the read of the next frame through the
// shared transfer.
//
// A next field outside the directory ends a chain in the reference count, as in the
// synchronous load, so no counter outside the 15 is touched.
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cardfs;

namespace {
bool is_link(u32 link) { return link < kEntries; }
} // namespace

// Step contract of the completion handler; set up here: s2 = the port's frame buffer,
// fp = its cache, s3 = its broken list, s6 = the load steps, s7 = the count or index;
// the reference counters at sp + 16.
BIOS_ROUTINE(VireZAZI, 1FC011E0, 215, 0xBFC01230, 0xBFC01240, 0xBFC01260, 0xBFC0127C, 0xBFC012B0, 0xBFC012C8,
             0xBFC012D0, 0xBFC01300, 0xBFC01308, 0xBFC01318, 0xBFC01328, 0xBFC0136C, 0xBFC01388, 0xBFC01398,
             0xBFC013B8, 0xBFC013D4, 0xBFC013D8, 0xBFC013F4, 0xBFC01408, 0xBFC01444, 0xBFC01480, 0xBFC01494,
             0xBFC014C4, 0xBFC014D8, 0xBFC01510, 0xBFC01530)
{
    ROUTINE_BEGIN
        k.run(8);
        r[S2] = kFrameBuffer + kFrameBytes * r[S0];
        r[FP] = kDirectoryCache + kPortCacheBytes * r[S0];
        r[S3] = kBrokenList + 4 * kBrokenEntries * r[S0];
        r[S6] = kLoadStep;
        r[T0] = k.load32(r[S6] + r[S1]);
        k.run(3);
        if (r[T0] == 2)
            GOTO(0xBFC01388);
        k.run(3);
        if (r[T0] == 3)
            GOTO(0xBFC01230);
        k.run(3);
        if (r[T0] == 1)
            GOTO(0xBFC012D0);
        k.run(2);
        JUMP(kHandlerReturn);  // no step: nothing changes

    // ---- Broken-list step: word count from frame count + 16 ----
    RESUME(0xBFC01230)
        r[S7] = k.load32(kLoadCount + r[S1]);
        k.run(3);
        r[A0] = r[S2];
        CALL(kChecksumOk, 0xBFC01240);
    RESUME(0xBFC01240)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC01260);
        k.run(6);
        r[A0] = r[S3] + 4 * r[S7];
        r[A1] = r[S2];
        r[A2] = 4;
        CALL(kBlockCopy, 0xBFC01260);
    RESUME(0xBFC01260)
        k.run(1);
        r[S7] += 1;
        k.store32(kLoadCount + r[S1], r[S7]);
        k.run(3);
        r[A1] = kFirstBrokenFrame + r[S7];
        if (r[S7] >= kBrokenEntries)
            JUMP(kFinishStep);
        k.run(2);
        JUMP(kLoadReadTail);

    // ---- The shared finish: a1 = spec ----
    RESUME(0xBFC0127C)
        k.run(1);
        r[A0] = r[S0];
        r[S0] = k.load32(r[SP] + kHandlerSaves + 0);
        r[S1] = k.load32(r[SP] + kHandlerSaves + 4);
        r[S2] = k.load32(r[SP] + kHandlerSaves + 8);
        r[S3] = k.load32(r[SP] + kHandlerSaves + 12);
        r[S4] = k.load32(r[SP] + kHandlerSaves + 16);
        r[S5] = k.load32(r[SP] + kHandlerSaves + 20);
        r[S6] = k.load32(r[SP] + kHandlerSaves + 24);
        r[S7] = k.load32(r[SP] + kHandlerSaves + 28);
        r[FP] = k.load32(r[SP] + kHandlerSaves + 32);
        r[RA] = k.load32(r[SP] + kHandlerSaves + 36);
        k.run(2);
        r[SP] += kHandlerFrame;
        JUMP(kFinishOp);

    // ---- The header has no "MC": a new card, never formatted here ----
    RESUME(0xBFC012B0)
        k.store32(kIoDone, 0);
        k.run(2);
        r[T0] = 1;
        k.store32(kNewCardFlag, r[T0]);
        k.run(2);
        r[A1] = kSpecNewCard;
        GOTO(0xBFC0127C);
    RESUME(0xBFC012C8)  // the list's first read did not start: no flag
        k.run(2);
        r[A1] = kSpecError;
        GOTO(0xBFC0127C);

    // ---- Header step ----
    RESUME(0xBFC012D0)
        r[T0] = k.load8u(r[S2]);
        k.run(3);
        if (r[T0] != 'M')
            GOTO(0xBFC012B0);
        r[T0] = k.load8u(r[S2] + 1);
        k.run(3);
        if (r[T0] != 'C')
            GOTO(0xBFC012B0);
        k.run(2);
        r[S7] = 0;
        GOTO(0xBFC01318);

    // ---- The error ending: completion word cleared, the error flag, 0x8000 ----
    RESUME(0xBFC01300)
        k.store32(kIoDone, 0);
        k.run(1);
        r[T0] = 1;
    RESUME(0xBFC01308)
        k.run(1);
        k.store32(kErrorFlag, r[T0]);
        k.run(2);
        r[A1] = kSpecError;
        GOTO(0xBFC0127C);

    RESUME(0xBFC01318)  // every entry freed, then directory frame 1 asked for
        k.run(4);
        r[A0] = r[FP] + kEntryBytes * r[S7];
        r[A1] = kEntryBytes;
        CALL(kGuardedClear, 0xBFC01328);
    RESUME(0xBFC01328)
        k.run(2);
        r[T0] = r[FP] + kEntryBytes * r[S7];
        k.store32(r[T0] + kEntrySize, 0);
        k.run(1);
        k.store16(r[T0] + kEntryNext, 0xFFFF);
        k.run(1);
        k.store32(r[T0] + kEntryState, kStateFree);
        k.run(4);
        r[S7] += 1;
        if (r[S7] < kEntries)
            GOTO(0xBFC01318);
        k.run(6);
        r[A0] = r[S4];
        r[A1] = kFirstDirectoryFrame;
        r[A2] = r[S2];
        r[T2] = kB0Vector;
        r[T1] = kB0ReadSector;
        CALL(kB0Vector, 0xBFC0136C);
    RESUME(0xBFC0136C)
        k.run(2);
        if (r[V0] == 0)
            JUMP(kHandlerError);
        k.store32(kLoadCount + r[S1], 0);
        k.run(1);
        r[T0] = 2;
        k.store32(kLoadStep + r[S1], r[T0]);
        k.run(2);
        JUMP(kHandlerReturn);

    // ---- Directory step: entry count from frame count + 1 ----
    RESUME(0xBFC01388)
        r[S7] = k.load32(kLoadCount + r[S1]);
        k.run(3);
        r[A0] = r[S2];
        CALL(kChecksumOk, 0xBFC01398);
    RESUME(0xBFC01398)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC013B8);
        k.run(6);
        r[A0] = r[FP] + kEntryBytes * r[S7];
        r[A1] = r[S2];
        r[A2] = kEntryBytes;
        CALL(kBlockCopy, 0xBFC013B8);
    RESUME(0xBFC013B8)
        k.run(1);
        r[S7] += 1;
        k.store32(kLoadCount + r[S1], r[S7]);
        k.run(3);
        r[A1] = kFirstDirectoryFrame + r[S7];
        if (r[S7] >= kEntries)
            GOTO(0xBFC013D4);
        k.run(2);
        JUMP(kLoadReadTail);
    RESUME(0xBFC013D4)  // all 15 seen: repair, count, free, then the list
        k.run(1);
        r[S7] = 0;
    RESUME(0xBFC013D8)
        k.run(2);
        k.store32(r[SP] + kHandlerCounters + 4 * r[S7], 0);
        k.run(4);
        r[A0] = r[S0];
        r[A1] = r[S7];
        CALL(kFreeBadChain, 0xBFC013F4);
    RESUME(0xBFC013F4)
        k.run(4);
        r[S7] += 1;
        if (r[S7] < kEntries)
            GOTO(0xBFC013D8);
        k.run(1);
        r[S7] = 0;
    RESUME(0xBFC01408)  // only files in use count: a deleted file's blocks are freed
        k.run(2);
        r[T0] = r[FP] + kEntryBytes * r[S7];
        r[T7] = k.load32(r[T0] + kEntryState);
        k.run(3);
        if (r[T7] != kStateFirst)
            GOTO(0xBFC01480);
        k.run(3);
        r[T2] = r[SP] + kHandlerCounters + 4 * r[S7];
        r[T3] = 1;
        k.store32(r[T2], r[T3]);
        r[T6] = k.load32(r[T0] + kEntrySize);
        k.run(3);
        r[T6] = static_cast<u32>(static_cast<i32>(r[T6]) / static_cast<i32>(kBlockBytes));
        r[T1] = k.load16s(r[T0] + kEntryNext);
    RESUME(0xBFC01444)
        k.run(3);
        r[T6] -= 1;
        if (static_cast<i32>(r[T6]) < 1)
            GOTO(0xBFC01480);
        k.run(2);
        if (!is_link(r[T1]))
            GOTO(0xBFC01480);
        k.run(2);
        r[T4] = r[SP] + kHandlerCounters + 4 * r[T1];
        r[T3] = k.load32(r[T4]);
        k.run(1);
        r[T3] += 1;
        k.store32(r[T4], r[T3]);
        k.run(2);
        r[T5] = r[FP] + kEntryBytes * r[T1];
        r[T1] = k.load16s(r[T5] + kEntryNext);
        k.run(2);
        GOTO(0xBFC01444);
    RESUME(0xBFC01480)
        k.run(4);
        r[S7] += 1;
        if (r[S7] < kEntries)
            GOTO(0xBFC01408);
        k.run(1);
        r[S7] = 0;
    RESUME(0xBFC01494)
        k.run(2);
        r[T3] = k.load32(r[SP] + kHandlerCounters + 4 * r[S7]);
        k.run(2);
        if (r[T3] != 0)
            GOTO(0xBFC014C4);
        k.run(2);
        r[T0] = r[FP] + kEntryBytes * r[S7];
        k.store32(r[T0] + kEntrySize, 0);
        k.run(1);
        k.store32(r[T0] + kEntryState, kStateFree);
        k.run(1);
        k.store16(r[T0] + kEntryNext, 0xFFFF);
    RESUME(0xBFC014C4)
        k.run(4);
        r[S7] += 1;
        if (r[S7] < kEntries)
            GOTO(0xBFC01494);
        k.run(1);
        r[S7] = 0;
    RESUME(0xBFC014D8)
        k.run(3);
        k.store32(r[S3] + 4 * r[S7], 0xFFFFFFFFu);
        k.run(4);
        r[S7] += 1;
        if (r[S7] < kBrokenEntries)
            GOTO(0xBFC014D8);
        k.run(6);
        r[A0] = r[S4];
        r[A1] = kFirstBrokenFrame;
        r[A2] = r[S2];
        r[T2] = kB0Vector;
        r[T1] = kB0ReadSector;
        CALL(kB0Vector, 0xBFC01510);
    RESUME(0xBFC01510)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC012C8);
        k.store32(kLoadCount + r[S1], 0);
        k.run(1);
        r[T0] = 3;
        k.store32(kLoadStep + r[S1], r[T0]);
        k.run(2);
        JUMP(kHandlerReturn);

    // ---- The next frame's read: a1 = the frame ----
    RESUME(0xBFC01530)
        k.run(3);
        r[A2] = r[S2];
        r[T1] = kB0ReadSector;
        JUMP(kFrameTransfer);
    ROUTINE_END
}
