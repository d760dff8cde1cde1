// Writing the card's own block outside the directory: the format (a fresh header, 15 free
// directory frames, 20 free broken-sector frames, with the port's cache and list made to
// match frame by frame), and the relocation of a data frame the card refused to write into
// the replacement frame of the first free broken-list entry, recorded in that entry's frame.
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cardfs;

namespace {
// Both routines' frames: s0-s5 and ra above the argument area.
constexpr u32 kSaves = 16;
constexpr u32 kFrame = 48;
constexpr u32 kFreeWord = 0xFFFFFFFFu;
constexpr u32 kReservedWord = 0xFFFFFFFEu;
} // namespace

#define CARD_SAVE_SIX()                                                                                        \
    STORE32(r[SP] + kSaves + 0, r[S0]);                                                                        \
    STORE32(r[SP] + kSaves + 4, r[S1]);                                                                        \
    STORE32(r[SP] + kSaves + 8, r[S2]);                                                                        \
    STORE32(r[SP] + kSaves + 12, r[S3]);                                                                       \
    STORE32(r[SP] + kSaves + 16, r[S4]);                                                                       \
    STORE32(r[SP] + kSaves + 20, r[S5]);                                                                       \
    STORE32(r[SP] + kSaves + 24, r[RA])

#define CARD_RESTORE_SIX()                                                                                     \
    r[S0] = LOAD32(r[SP] + kSaves + 0);                                                                        \
    r[S1] = LOAD32(r[SP] + kSaves + 4);                                                                        \
    r[S2] = LOAD32(r[SP] + kSaves + 8);                                                                        \
    r[S3] = LOAD32(r[SP] + kSaves + 12);                                                                       \
    r[S4] = LOAD32(r[SP] + kSaves + 16);                                                                       \
    r[S5] = LOAD32(r[SP] + kSaves + 20);                                                                       \
    r[RA] = LOAD32(r[SP] + kSaves + 24)

// a0 = unit, a1 = the card frame that failed, a2 = its 128 data bytes: 1 when the data went
// to a replacement frame and the broken-list frame naming it was written, 0 when not. Each
// failed replacement write reserves its entry (-2) and the search starts again, so at most
// 20 are tried. s0 = unit, s1 = the frame, s2 = the data, s3 = the port's list, s4 = the
// entry, s5 = the port's frame buffer.
BIOS_ROUTINE(VireZAZI, 1FC0052C, 103, 0xBFC00570, 0xBFC00574, 0xBFC0058C, 0xBFC0059C, label(0xBFC005A0), 0xBFC005A4,
             0xBFC005CC, 0xBFC005D4, 0xBFC005DC, 0xBFC005E4, 0xBFC00600, 0xBFC00618, 0xBFC00624, 0xBFC0063C, 0xBFC00644,
             0xBFC00668, 0xBFC0066C, label(0xBFC00690))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kFrame;
        CARD_SAVE_SIX();
        RUN(9);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[S3] = kBrokenList + 4 * kBrokenEntries * port_of(r[A0]);
        r[S5] = kFrameBuffer + kFrameBytes * port_of(r[A0]);
    RESUME(0xBFC00570)  // the search, from word 0 every time
        RUN(1);
        r[S4] = 0;
    RESUME(0xBFC00574)
        RUN(2);
        r[T0] = LOAD32(r[S3] + 4 * r[S4]);
        RUN(3);
        GOTO_IF(r[T0] == kFreeWord, 0xBFC005A4);
    RESUME(0xBFC0058C)
        RUN(4);
        r[S4] += 1;
        GOTO_IF(r[S4] < kBrokenEntries, 0xBFC00574);
    RESUME(0xBFC0059C)  // no free entry: nothing is written
        RUN(1);
        r[V0] = 0;
        GOTO(0xBFC0066C);
    LABEL(0xBFC005A0)
        // The words after the transfer's delay slot: no path runs them.
        RUN(1);
    RESUME(0xBFC005A4)
        RUN(3);
        STORE32(r[S3] + 4 * r[S4], kReservedWord);
        RUN(6);
        r[A0] = r[S0];
        r[A1] = kFirstReplacementFrame + r[S4];
        r[A2] = r[S2];
        r[T2] = kB0Vector;
        r[T1] = kB0WriteSector;
        CALL(kB0Vector, 0xBFC005CC);
    RESUME(0xBFC005CC)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC00570);
    RESUME(0xBFC005D4)
        RUN(2);
        CALL(kCardWaitDone, 0xBFC005DC);
    RESUME(0xBFC005DC)  // the entry now names the frame; its list frame from a clean buffer
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC00570);
    RESUME(0xBFC005E4)
        RUN(2);
        STORE32(r[S3] + 4 * r[S4], r[S1]);
        RUN(4);
        r[A0] = r[S5];
        r[A1] = kFrameBytes;
        CALL(kGuardedClear, 0xBFC00600);
    RESUME(0xBFC00600)
        RUN(6);
        r[A0] = r[S5];
        r[A1] = r[S3] + 4 * r[S4];
        r[A2] = 4;
        CALL(kBlockCopy, 0xBFC00618);
    RESUME(0xBFC00618)
        RUN(3);
        r[A0] = r[S5];
        CALL(kSetChecksum, 0xBFC00624);
    RESUME(0xBFC00624)
        RUN(6);
        r[A0] = r[S0];
        r[A1] = kFirstBrokenFrame + r[S4];
        r[A2] = r[S5];
        r[T2] = kB0Vector;
        r[T1] = kB0WriteSector;
        CALL(kB0Vector, 0xBFC0063C);
    RESUME(0xBFC0063C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC00668);
        // The wait's result is the routine's: a tail jump with the caller's ra.
    RESUME(0xBFC00644)
        CARD_RESTORE_SIX();
        RUN(2);
        r[SP] += kFrame;
        JUMP(kCardWaitDone);
    RESUME(0xBFC00668)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC0066C)
        CARD_RESTORE_SIX();
        RUN(2);
        r[SP] += kFrame;
        RETURN();
    LABEL(0xBFC00690)
        // The words after the transfer's delay slot up to the next routine: no path runs them.
        RUN(14);
        RETURN();
    ROUTINE_END
}

// a0 = unit: 1 when every frame was written, 0 at the first write that did not start or
// that the card reported failed (the waits' results are examined: a format that did not
// reach the card is no format). The cache and the list change before each frame is
// written.
// s0 = unit, s1 = the port's frame buffer, s2 = its cache, s3 = the loop's index,
// s4 = the entry or list word, s5 = the port's list.
// The routine has 24 resume entries; the test of the broken-list wait's result (0xBFC0084C
// goes on when it passes) is a check with none.
BIOS_ROUTINE(VireZAZI, 1FC006C8, 115, 0xBFC00718, 0xBFC0072C, 0xBFC00738, 0xBFC00750, 0xBFC00758, 0xBFC00760,
             0xBFC00768, 0xBFC00778, 0xBFC007A0, 0xBFC007AC, 0xBFC007C4, 0xBFC007CC, 0xBFC007D4,
             0xBFC007DC, 0xBFC007E8, 0xBFC007EC, 0xBFC00810, 0xBFC0081C, 0xBFC00834,
             0xBFC0083C, 0xBFC00844, not_taken(0xBFC0084C), 0xBFC00854, 0xBFC0085C, 0xBFC00860,
             label(0xBFC00884))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kFrame;
        CARD_SAVE_SIX();
        RUN(12);
        r[S0] = r[A0];
        r[S1] = kFrameBuffer + kFrameBytes * port_of(r[A0]);
        r[S2] = kDirectoryCache + kPortCacheBytes * port_of(r[A0]);
        r[S5] = kBrokenList + 4 * kBrokenEntries * port_of(r[A0]);
        r[A0] = r[S1];
        r[A1] = kFrameBytes;
        CALL(kGuardedClear, 0xBFC00718);
    RESUME(0xBFC00718)
        RUN(1);
        STORE16(r[S1], 0x434D);  // "MC"
        RUN(3);
        r[A0] = r[S1];
        CALL(kSetChecksum, 0xBFC0072C);
    RESUME(0xBFC0072C)
        RUN(3);
        r[T2] = kB0Vector;
        r[T1] = kB0AllowNew;
        CALL(kB0Vector, 0xBFC00738);
    RESUME(0xBFC00738)
        RUN(6);
        r[A0] = r[S0];
        r[A1] = 0;
        r[A2] = r[S1];
        r[T2] = kB0Vector;
        r[T1] = kB0WriteSector;
        CALL(kB0Vector, 0xBFC00750);
    RESUME(0xBFC00750)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC0085C);
    RESUME(0xBFC00758)
        RUN(2);
        CALL(kCardWaitDone, 0xBFC00760);
    RESUME(0xBFC00760)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC0085C);
        r[S3] = 0;
        r[S4] = r[S2];
    RESUME(0xBFC00768)  // the directory: entry k freed, then written as frame k + 1
        RUN(4);
        r[A0] = r[S4];
        r[A1] = kEntryBytes;
        CALL(kGuardedClear, 0xBFC00778);
    RESUME(0xBFC00778)
        RUN(1);
        STORE32(r[S4] + kEntryState, kStateFree);
        STORE32(r[S4] + kEntrySize, 0);
        RUN(1);
        STORE16(r[S4] + kEntryNext, 0xFFFF);
        RUN(5);
        r[A0] = r[S1];
        r[A1] = r[S4];
        r[A2] = kEntryBytes;
        CALL(kBlockCopy, 0xBFC007A0);
    RESUME(0xBFC007A0)
        RUN(3);
        r[A0] = r[S1];
        CALL(kSetChecksum, 0xBFC007AC);
    RESUME(0xBFC007AC)
        RUN(6);
        r[A0] = r[S0];
        r[A1] = kFirstDirectoryFrame + r[S3];
        r[A2] = r[S1];
        r[T2] = kB0Vector;
        r[T1] = kB0WriteSector;
        CALL(kB0Vector, 0xBFC007C4);
    RESUME(0xBFC007C4)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC0085C);
    RESUME(0xBFC007CC)
        RUN(2);
        CALL(kCardWaitOutcome, 0xBFC007D4);
    RESUME(0xBFC007D4)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC0085C);
    RESUME(0xBFC007DC)
        RUN(3);
        r[S3] += 1;
        r[S4] += kEntryBytes;
        GOTO_IF(r[S3] < kEntries, 0xBFC00768);
    RESUME(0xBFC007E8)
        RUN(1);
        r[S3] = 0;
    RESUME(0xBFC007EC)  // the broken-sector list: word k free, then written as frame 16 + k
        RUN(3);
        r[S4] = r[S5] + 4 * r[S3];
        STORE32(r[S4], kFreeWord);
        RUN(5);
        r[A0] = r[S1];
        r[A1] = r[S4];
        r[A2] = 4;
        CALL(kBlockCopy, 0xBFC00810);
    RESUME(0xBFC00810)
        RUN(3);
        r[A0] = r[S1];
        CALL(kSetChecksum, 0xBFC0081C);
    RESUME(0xBFC0081C)
        RUN(6);
        r[A0] = r[S0];
        r[A1] = kFirstBrokenFrame + r[S3];
        r[A2] = r[S1];
        r[T2] = kB0Vector;
        r[T1] = kB0WriteSector;
        CALL(kB0Vector, 0xBFC00834);
    RESUME(0xBFC00834)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC0085C);
    RESUME(0xBFC0083C)
        RUN(2);
        CALL(kCardWaitOutcome, 0xBFC00844);
    RESUME(0xBFC00844)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC0085C);
    NOT_TAKEN(0xBFC0084C)
        RUN(2);
        r[S3] += 1;
        GOTO_IF(r[S3] < kBrokenEntries, 0xBFC007EC);
    RESUME(0xBFC00854)
        RUN(2);
        r[V0] = 1;
        GOTO(0xBFC00860);
    RESUME(0xBFC0085C)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC00860)
        CARD_RESTORE_SIX();
        RUN(2);
        r[SP] += kFrame;
        RETURN();
    LABEL(0xBFC00884)
        // The words after the transfer's delay slot up to the next routine: no path runs them.
        RUN(4);
        RETURN();
    ROUTINE_END
}
