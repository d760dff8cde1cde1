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
BIOS_ROUTINE(VireZAZI, 1FC011E0, 215, 0xBFC01210, 0xBFC0121C, 0xBFC01228, 0xBFC01230, 0xBFC01240, 0xBFC01248,
             0xBFC01260, 0xBFC01274, 0xBFC0127C, 0xBFC012B0, 0xBFC012C8, 0xBFC012D0, 0xBFC012E0, 0xBFC012F0,
             label(0xBFC012F8), 0xBFC01300, 0xBFC01308, 0xBFC01318, 0xBFC01328, 0xBFC01354, 0xBFC0136C, 0xBFC01374,
             0xBFC01388, 0xBFC01398, 0xBFC013A0, 0xBFC013B8, 0xBFC013CC, 0xBFC013D4, 0xBFC013D8, 0xBFC013E4,
             0xBFC013F4, 0xBFC013FC, 0xBFC0140C, 0xBFC01410, 0xBFC01428, 0xBFC01444, 0xBFC01448, 0xBFC0144C,
             0xBFC01458, 0xBFC01460, 0xBFC01468, 0xBFC0148C, 0xBFC0149C, 0xBFC014A0, 0xBFC014B4, 0xBFC014D0,
             0xBFC014E0, 0xBFC014EC, 0xBFC01500, 0xBFC01518, 0xBFC01520, 0xBFC01530)
{
    ROUTINE_BEGIN
        RUN(8);
        r[S2] = kFrameBuffer + kFrameBytes * r[S0];
        r[FP] = kDirectoryCache + kPortCacheBytes * r[S0];
        r[S3] = kBrokenList + 4 * kBrokenEntries * r[S0];
        r[S6] = kLoadStep;
        r[T0] = LOAD32(r[S6] + r[S1]);
        RUN(3);
        GOTO_IF(r[T0] == 2, 0xBFC01388);
    RESUME(0xBFC01210)
        RUN(3);
        GOTO_IF(r[T0] == 3, 0xBFC01230);
    RESUME(0xBFC0121C)
        RUN(3);
        GOTO_IF(r[T0] == 1, 0xBFC012D0);
    RESUME(0xBFC01228)
        RUN(2);
        JUMP(kHandlerReturn);  // no step: nothing changes

    // ---- Broken-list step: word count from frame count + 16 ----
    RESUME(0xBFC01230)
        r[S7] = LOAD32(kLoadCount + r[S1]);
        RUN(3);
        r[A0] = r[S2];
        CALL(kChecksumOk, 0xBFC01240);
    RESUME(0xBFC01240)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC01260);
    RESUME(0xBFC01248)
        RUN(6);
        r[A0] = r[S3] + 4 * r[S7];
        r[A1] = r[S2];
        r[A2] = 4;
        CALL(kBlockCopy, 0xBFC01260);
    RESUME(0xBFC01260)
        RUN(1);
        r[S7] += 1;
        STORE32(kLoadCount + r[S1], r[S7]);
        RUN(3);
        r[A1] = kFirstBrokenFrame + r[S7];
        JUMP_IF(r[S7] >= kBrokenEntries, kFinishStep);
    RESUME(0xBFC01274)
        RUN(2);
        JUMP(kLoadReadTail);

    // ---- The shared finish: a1 = spec ----
    RESUME(0xBFC0127C)
        RUN(1);
        r[A0] = r[S0];
        r[S0] = LOAD32(r[SP] + kHandlerSaves + 0);
        r[S1] = LOAD32(r[SP] + kHandlerSaves + 4);
        r[S2] = LOAD32(r[SP] + kHandlerSaves + 8);
        r[S3] = LOAD32(r[SP] + kHandlerSaves + 12);
        r[S4] = LOAD32(r[SP] + kHandlerSaves + 16);
        r[S5] = LOAD32(r[SP] + kHandlerSaves + 20);
        r[S6] = LOAD32(r[SP] + kHandlerSaves + 24);
        r[S7] = LOAD32(r[SP] + kHandlerSaves + 28);
        r[FP] = LOAD32(r[SP] + kHandlerSaves + 32);
        r[RA] = LOAD32(r[SP] + kHandlerSaves + 36);
        RUN(2);
        r[SP] += kHandlerFrame;
        JUMP(kFinishOp);

    // ---- The header has no "MC": a new card, never formatted here ----
    RESUME(0xBFC012B0)
        STORE32(kIoDone, 0);
        RUN(2);
        r[T0] = 1;
        STORE32(kNewCardFlag, r[T0]);
        RUN(2);
        r[A1] = kSpecNewCard;
        GOTO(0xBFC0127C);
    RESUME(0xBFC012C8)  // the list's first read did not start: no flag
        RUN(2);
        r[A1] = kSpecError;
        GOTO(0xBFC0127C);

    // ---- Header step ----
    RESUME(0xBFC012D0)
        r[T0] = LOAD8U(r[S2]);
        RUN(3);
        GOTO_IF(r[T0] != 'M', 0xBFC012B0);
    RESUME(0xBFC012E0)
        r[T0] = LOAD8U(r[S2] + 1);
        RUN(3);
        GOTO_IF(r[T0] != 'C', 0xBFC012B0);
    RESUME(0xBFC012F0)
        RUN(2);
        r[S7] = 0;
        GOTO(0xBFC01318);
    LABEL(0xBFC012F8)
        // Two words after the jump's delay slot: no path runs them.
        RUN(2);

    // ---- The error ending: completion word cleared, the error flag, 0x8000 ----
    RESUME(0xBFC01300)
        STORE32(kIoDone, 0);
        RUN(1);
        r[T0] = 1;
    RESUME(0xBFC01308)
        RUN(1);
        STORE32(kErrorFlag, r[T0]);
        RUN(2);
        r[A1] = kSpecError;
        GOTO(0xBFC0127C);

    RESUME(0xBFC01318)  // every entry freed, then directory frame 1 asked for
        RUN(4);
        r[A0] = r[FP] + kEntryBytes * r[S7];
        r[A1] = kEntryBytes;
        CALL(kGuardedClear, 0xBFC01328);
    RESUME(0xBFC01328)
        RUN(2);
        r[T0] = r[FP] + kEntryBytes * r[S7];
        STORE32(r[T0] + kEntrySize, 0);
        RUN(1);
        STORE16(r[T0] + kEntryNext, 0xFFFF);
        RUN(1);
        STORE32(r[T0] + kEntryState, kStateFree);
        RUN(4);
        r[S7] += 1;
        GOTO_IF(r[S7] < kEntries, 0xBFC01318);
    RESUME(0xBFC01354)
        RUN(6);
        r[A0] = r[S4];
        r[A1] = kFirstDirectoryFrame;
        r[A2] = r[S2];
        r[T2] = kB0Vector;
        r[T1] = kB0ReadSector;
        CALL(kB0Vector, 0xBFC0136C);
    RESUME(0xBFC0136C)
        RUN(2);
        JUMP_IF(r[V0] == 0, kHandlerError);
    RESUME(0xBFC01374)
        STORE32(kLoadCount + r[S1], 0);
        RUN(1);
        r[T0] = 2;
        STORE32(kLoadStep + r[S1], r[T0]);
        RUN(2);
        JUMP(kHandlerReturn);

    // ---- Directory step: entry count from frame count + 1 ----
    RESUME(0xBFC01388)
        r[S7] = LOAD32(kLoadCount + r[S1]);
        RUN(3);
        r[A0] = r[S2];
        CALL(kChecksumOk, 0xBFC01398);
    RESUME(0xBFC01398)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC013B8);
    RESUME(0xBFC013A0)
        RUN(6);
        r[A0] = r[FP] + kEntryBytes * r[S7];
        r[A1] = r[S2];
        r[A2] = kEntryBytes;
        CALL(kBlockCopy, 0xBFC013B8);
    RESUME(0xBFC013B8)
        RUN(1);
        r[S7] += 1;
        STORE32(kLoadCount + r[S1], r[S7]);
        RUN(3);
        r[A1] = kFirstDirectoryFrame + r[S7];
        GOTO_IF(r[S7] >= kEntries, 0xBFC013D4);
    RESUME(0xBFC013CC)
        RUN(2);
        JUMP(kLoadReadTail);
    RESUME(0xBFC013D4)  // all 15 seen: repair, count, free, then the list
        RUN(1);
        r[S7] = 0;
    RESUME(0xBFC013D8)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = r[S7];
        CALL(kFreeBadChain, 0xBFC013E4);
    RESUME(0xBFC013E4)
        RUN(4);
        r[S7] += 1;
        GOTO_IF(r[S7] < kEntries, 0xBFC013D8);
    RESUME(0xBFC013F4)  // the reference counters cleared
        RUN(2);
        r[T2] = r[SP] + kHandlerCounters;
        r[T3] = r[SP] + kHandlerCounters + 4 * kEntries;
    RESUME(0xBFC013FC)
        STORE32(r[T2], 0);
        RUN(3);
        r[T2] += 4;
        GOTO_IF(r[T2] != r[T3], 0xBFC013FC);
    RESUME(0xBFC0140C)
        RUN(1);
        r[S7] = 0;
    RESUME(0xBFC01410)  // only files in use count: a deleted file's blocks are freed
        RUN(2);
        r[T0] = r[FP] + kEntryBytes * r[S7];
        r[T7] = LOAD32(r[T0] + kEntryState);
        RUN(3);
        r[T2] = 4 * r[S7];  // the branch's delay slot
        GOTO_IF(r[T7] != kStateFirst, 0xBFC0148C);
    RESUME(0xBFC01428)
        RUN(2);
        r[T2] += r[SP];
        r[T3] = 1;
        STORE32(r[T2] + kHandlerCounters, r[T3]);
        r[T6] = LOAD32(r[T0] + kEntrySize);
        RUN(2);
        r[T1] = LOAD16S(r[T0] + kEntryNext);  // the branch's delay slot
        GOTO_IF(static_cast<i32>(r[T6]) >= 0, 0xBFC01448);
    RESUME(0xBFC01444)  // blocks of the size, rounded toward zero
        RUN(1);
        r[T6] += kBlockBytes - 1;
    RESUME(0xBFC01448)
        RUN(1);
        r[T6] = static_cast<u32>(static_cast<i32>(r[T6]) >> 13);
    RESUME(0xBFC0144C)
        RUN(3);
        r[T6] -= 1;
        GOTO_IF(static_cast<i32>(r[T6]) < 1, 0xBFC0148C);
    RESUME(0xBFC01458)
        RUN(2);
        GOTO_IF(r[T1] == 0xFFFFFFFFu, 0xBFC0148C);
    RESUME(0xBFC01460)  // a link outside the directory ends the chain as well
        RUN(2);
        r[T4] = 4 * r[T1];  // the branch's delay slot
        GOTO_IF(!is_link(r[T1]), 0xBFC0148C);
    RESUME(0xBFC01468)
        RUN(1);
        r[T4] += r[SP];
        r[T3] = LOAD32(r[T4] + kHandlerCounters);
        RUN(2);
        r[T3] += 1;
        STORE32(r[T4] + kHandlerCounters, r[T3]);
        RUN(3);
        r[T5] = r[FP] + kEntryBytes * r[T1];
        r[T1] = LOAD16S(r[T5] + kEntryNext);  // the branch's delay slot
        GOTO(0xBFC0144C);
    RESUME(0xBFC0148C)
        RUN(4);
        r[S7] += 1;
        GOTO_IF(r[S7] < kEntries, 0xBFC01410);
    RESUME(0xBFC0149C)
        RUN(1);
        r[S7] = 0;
    RESUME(0xBFC014A0)
        RUN(2);
        r[T3] = LOAD32(r[SP] + kHandlerCounters + 4 * r[S7]);
        RUN(2);
        GOTO_IF(r[T3] != 0, 0xBFC014D0);
    RESUME(0xBFC014B4)
        RUN(2);
        r[T0] = r[FP] + kEntryBytes * r[S7];
        STORE32(r[T0] + kEntrySize, 0);
        RUN(1);
        STORE32(r[T0] + kEntryState, kStateFree);
        RUN(1);
        STORE16(r[T0] + kEntryNext, 0xFFFF);
    RESUME(0xBFC014D0)
        RUN(4);
        r[S7] += 1;
        GOTO_IF(r[S7] < kEntries, 0xBFC014A0);
    RESUME(0xBFC014E0)
        RUN(3);
        r[S7] = 0;
        r[T0] = r[S3];
        r[T1] = 0xFFFFFFFFu;
    RESUME(0xBFC014EC)
        STORE32(r[T0], r[T1]);
        RUN(4);
        r[S7] += 1;
        r[T0] += 4;
        GOTO_IF(r[S7] < kBrokenEntries, 0xBFC014EC);
    RESUME(0xBFC01500)
        RUN(6);
        r[A0] = r[S4];
        r[A1] = kFirstBrokenFrame;
        r[A2] = r[S2];
        r[T2] = kB0Vector;
        r[T1] = kB0ReadSector;
        CALL(kB0Vector, 0xBFC01518);
    RESUME(0xBFC01518)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC012C8);
    RESUME(0xBFC01520)
        STORE32(kLoadCount + r[S1], 0);
        RUN(2);
        r[T0] = 3;
        STORE32(kLoadStep + r[S1], r[T0]);  // the jump's delay slot
        JUMP(kHandlerReturn);

    // ---- The next frame's read: a1 = the frame ----
    RESUME(0xBFC01530)
        RUN(3);
        r[A2] = r[S2];
        r[T1] = kB0ReadSector;
        JUMP(kFrameTransfer);
    ROUTINE_END
}
