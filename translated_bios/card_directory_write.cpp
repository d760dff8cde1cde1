// Putting directory changes on the card: one pass of the directory write-back (the frames
// whose mark the pass's predicate selects, each from its cache entry, then a status request),
// its two predicates, and the start of a status request as the port's pending operation.
// A failed pass does not return: it long-jumps into the context its caller saved.
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/card_kit.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cardfs;

// The predicates compare the whole word: 0 for the pass's mark, 1 for anything else.
BIOS_ROUTINE(VireZAZI, 1FC00514, 3)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V0] = (r[A0] ^ kStateMiddle) != 0 ? 1 : 0;
        RETURN();
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC00520, 3)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V0] = (r[A0] ^ kStateFirst) != 0 ? 1 : 0;
        RETURN();
    ROUTINE_END
}

// a0 = unit: the port's pending operation becomes a status request (state 1) and B0:4Dh
// starts it; 1 started, 0 not (the state back to 0). s0 = 4 x port. Of its six block starts
// the not-taken path of the result test has no resume entry: the routine has five.
BIOS_ROUTINE(VireZAZI, 1FC00CFC, 25, 0xBFC00D10, 0xBFC00D14, 0xBFC00D30, not_taken(0xBFC00D38), 0xBFC00D40,
             0xBFC00D4C, label(0xBFC00D5C))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(2);
        r[V0] = r[A0];
        CARD_TOWARD_ZERO(V0, 15, 0xBFC00D10, 0xBFC00D14)
        RUN(3);
        r[S0] = 4 * static_cast<u32>(static_cast<i32>(r[V0]) >> 4);
        r[T0] = 1;
        STORE32(kPortState + r[S0], r[T0]);
        RUN(3);
        r[T2] = kB0Vector;
        r[T1] = kB0RequestStatus;
        CALL(kB0Vector, 0xBFC00D30);
    RESUME(0xBFC00D30)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC00D40);
    NOT_TAKEN(0xBFC00D38)
        RUN(2);
        r[V0] = 1;
        GOTO(0xBFC00D4C);
    RESUME(0xBFC00D40)
        STORE32(kPortState + r[S0], 0);
        RUN(2);
        r[V0] = 0;
    RESUME(0xBFC00D4C)
        r[S0] = LOAD32(r[SP] + 16);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 24;
        RETURN();
    LABEL(0xBFC00D5C)
        // The word after the return's delay slot: no path runs it.
        RUN(1);
        RETURN();
    ROUTINE_END
}

// a0 = unit, a1 = the saved context, a2 = the predicate, a3 = the 15 marks: writes frame
// k + 1 from cache entry k for every k whose mark the predicate answers with 0, each waited
// for, then a status request waited for; 1 from the last wait. Any failure long-jumps into
// the context with 1 (the frames written so far stay written). The context's address waits
// in the caller's argument slot (entry sp + 4). The buffer's bytes 32-126 stay as they are.
// s0 = unit, s1 = k, s2 = the predicate, s3 = the marks, s4 = the port's frame buffer.
BIOS_ROUTINE(VireZAZI, 1FC00D60, 78, 0xBFC00D94, 0xBFC00D98, 0xBFC00DA8, 0xBFC00DB8, 0xBFC00DC0, 0xBFC00DD0, 0xBFC00DDC,
             0xBFC00DF4, 0xBFC00DFC, 0xBFC00E04, 0xBFC00E10, 0xBFC00E24, 0xBFC00E30, 0xBFC00E34, 0xBFC00E3C,
             0xBFC00E48, label(0xBFC00E68), 0xBFC00E6C, label(0xBFC00E7C))
{
    ROUTINE_BEGIN
        STORE32(r[SP] + 4, r[A1]);
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[S3]);
        STORE32(r[SP] + 32, r[S4]);
        STORE32(r[SP] + 36, r[RA]);
        RUN(5);
        r[S0] = r[A0];
        r[S2] = r[A2];
        r[S3] = r[A3];
        r[V0] = r[A0];
        CARD_TOWARD_ZERO(V0, 15, 0xBFC00D94, 0xBFC00D98)
        RUN(4);
        r[S4] = kFrameBuffer + kFrameBytes * static_cast<u32>(static_cast<i32>(r[V0]) >> 4);
        r[S1] = 0;
    RESUME(0xBFC00DA8)
        RUN(2);
        r[A0] = LOAD32(r[S3] + 4 * r[S1]);
        RUN(1);
        CALL(r[S2], 0xBFC00DB8);
    RESUME(0xBFC00DB8)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC00E10);
    RESUME(0xBFC00DC0)
        RUN(4);
        r[A0] = r[S4];
        r[A1] = entry_address(port_of(r[S0]), r[S1]);
        r[A2] = kEntryBytes;
        CALL(kBlockCopy, 0xBFC00DD0);
    RESUME(0xBFC00DD0)
        RUN(3);
        r[A0] = r[S4];
        CALL(kSetChecksum, 0xBFC00DDC);
    RESUME(0xBFC00DDC)
        RUN(6);
        r[A0] = r[S0];
        r[A1] = kFirstDirectoryFrame + r[S1];
        r[A2] = r[S4];
        r[T2] = kB0Vector;
        r[T1] = kB0WriteSector;
        CALL(kB0Vector, 0xBFC00DF4);
    RESUME(0xBFC00DF4)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC00E6C);
    RESUME(0xBFC00DFC)
        RUN(2);
        CALL(kCardWaitDone, 0xBFC00E04);
    RESUME(0xBFC00E04)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC00E6C);
    RESUME(0xBFC00E10)
        RUN(5);
        r[S1] += 1;
        GOTO_IF(r[S1] < kEntries, 0xBFC00DA8);
    RESUME(0xBFC00E24)
        RUN(3);
        r[A0] = r[S0];
        CALL(kStartStatus, 0xBFC00E30);
    RESUME(0xBFC00E30)
        RUN(1);
        GOTO_IF(r[V0] == 0, 0xBFC00E6C);
    RESUME(0xBFC00E34)
        RUN(2);
        CALL(kCardWaitDone, 0xBFC00E3C);
    RESUME(0xBFC00E3C)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC00E6C);
    RESUME(0xBFC00E48)
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[S2] = LOAD32(r[SP] + 24);
        r[S3] = LOAD32(r[SP] + 28);
        r[S4] = LOAD32(r[SP] + 32);
        r[RA] = LOAD32(r[SP] + 36);
        RUN(2);
        r[SP] += 40;
        RETURN();
    LABEL(0xBFC00E68)
        // The word after the return's delay slot: no path runs it.
        RUN(1);
    RESUME(0xBFC00E6C)  // into the caller's saved context with 1
        r[A0] = LOAD32(r[SP] + 40 + 4);
        RUN(3);
        r[A1] = 1;
        JUMP(kRestoreRegisters);
    LABEL(0xBFC00E7C)
        // The words after the jump's delay slot up to the next routine: no path runs them.
        RUN(7);
        RETURN();
    ROUTINE_END
}
