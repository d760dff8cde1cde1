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
    k.store32(r[SP] + kSaves + 0, r[S0]);                                                                      \
    k.store32(r[SP] + kSaves + 4, r[S1]);                                                                      \
    k.store32(r[SP] + kSaves + 8, r[S2]);                                                                      \
    k.store32(r[SP] + kSaves + 12, r[S3]);                                                                     \
    k.store32(r[SP] + kSaves + 16, r[S4]);                                                                     \
    k.store32(r[SP] + kSaves + 20, r[S5]);                                                                     \
    k.store32(r[SP] + kSaves + 24, r[RA])

#define CARD_RESTORE_SIX()                                                                                     \
    r[S0] = k.load32(r[SP] + kSaves + 0);                                                                      \
    r[S1] = k.load32(r[SP] + kSaves + 4);                                                                      \
    r[S2] = k.load32(r[SP] + kSaves + 8);                                                                      \
    r[S3] = k.load32(r[SP] + kSaves + 12);                                                                     \
    r[S4] = k.load32(r[SP] + kSaves + 16);                                                                     \
    r[S5] = k.load32(r[SP] + kSaves + 20);                                                                     \
    r[RA] = k.load32(r[SP] + kSaves + 24)

// a0 = unit, a1 = the card frame that failed, a2 = its 128 data bytes: 1 when the data went
// to a replacement frame and the broken-list frame naming it was written, 0 when not. Each
// failed replacement write reserves its entry (-2) and the search starts again, so at most
// 20 are tried. s0 = unit, s1 = the frame, s2 = the data, s3 = the port's list, s4 = the
// entry, s5 = the port's frame buffer.
BIOS_ROUTINE(VireZAZI, 1FC0052C, 103, 0xBFC00570, 0xBFC00574, 0xBFC0059C, 0xBFC005A4, 0xBFC005CC, 0xBFC005DC,
             0xBFC00600, 0xBFC00618, 0xBFC00624, 0xBFC0063C, 0xBFC00668, 0xBFC0066C)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= kFrame;
        CARD_SAVE_SIX();
        k.run(9);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[S3] = kBrokenList + 4 * kBrokenEntries * port_of(r[A0]);
        r[S5] = kFrameBuffer + kFrameBytes * port_of(r[A0]);
    RESUME(0xBFC00570)  // the search, from word 0 every time
        k.run(1);
        r[S4] = 0;
    RESUME(0xBFC00574)
        k.run(2);
        r[T0] = k.load32(r[S3] + 4 * r[S4]);
        k.run(3);
        if (r[T0] == kFreeWord)
            GOTO(0xBFC005A4);
        k.run(4);
        r[S4] += 1;
        if (r[S4] < kBrokenEntries)
            GOTO(0xBFC00574);
    RESUME(0xBFC0059C)  // no free entry: nothing is written
        k.run(1);
        r[V0] = 0;
        GOTO(0xBFC0066C);
    RESUME(0xBFC005A4)
        k.run(3);
        k.store32(r[S3] + 4 * r[S4], kReservedWord);
        k.run(6);
        r[A0] = r[S0];
        r[A1] = kFirstReplacementFrame + r[S4];
        r[A2] = r[S2];
        r[T2] = kB0Vector;
        r[T1] = kB0WriteSector;
        CALL(kB0Vector, 0xBFC005CC);
    RESUME(0xBFC005CC)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC00570);
        k.run(2);
        CALL(kCardWaitDone, 0xBFC005DC);
    RESUME(0xBFC005DC)  // the entry now names the frame; its list frame from a clean buffer
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC00570);
        k.run(2);
        k.store32(r[S3] + 4 * r[S4], r[S1]);
        k.run(4);
        r[A0] = r[S5];
        r[A1] = kFrameBytes;
        CALL(kGuardedClear, 0xBFC00600);
    RESUME(0xBFC00600)
        k.run(6);
        r[A0] = r[S5];
        r[A1] = r[S3] + 4 * r[S4];
        r[A2] = 4;
        CALL(kBlockCopy, 0xBFC00618);
    RESUME(0xBFC00618)
        k.run(3);
        r[A0] = r[S5];
        CALL(kSetChecksum, 0xBFC00624);
    RESUME(0xBFC00624)
        k.run(6);
        r[A0] = r[S0];
        r[A1] = kFirstBrokenFrame + r[S4];
        r[A2] = r[S5];
        r[T2] = kB0Vector;
        r[T1] = kB0WriteSector;
        CALL(kB0Vector, 0xBFC0063C);
    RESUME(0xBFC0063C)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC00668);
        // The wait's result is the routine's: a tail jump with the caller's ra.
        CARD_RESTORE_SIX();
        k.run(2);
        r[SP] += kFrame;
        JUMP(kCardWaitDone);
    RESUME(0xBFC00668)
        k.run(1);
        r[V0] = 0;
    RESUME(0xBFC0066C)
        CARD_RESTORE_SIX();
        k.run(2);
        r[SP] += kFrame;
        RETURN();
    ROUTINE_END
}

// a0 = unit: 1 when every frame was written, 0 at the first write that did not start or
// that the card reported failed (the waits' results are examined: a format that did not
// reach the card is no format). The cache and the list change before each frame is
// written.
// s0 = unit, s1 = the port's frame buffer, s2 = its cache, s3 = the loop's index,
// s4 = the entry or list word, s5 = the port's list.
BIOS_ROUTINE(VireZAZI, 1FC006C8, 115, 0xBFC00718, 0xBFC0072C, 0xBFC00738, 0xBFC00750, 0xBFC00760, 0xBFC00768,
             0xBFC00778, 0xBFC007A0, 0xBFC007AC, 0xBFC007C4, 0xBFC007D4, 0xBFC007EC, 0xBFC00810, 0xBFC0081C,
             0xBFC00834, 0xBFC00844, 0xBFC0085C, 0xBFC00860)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= kFrame;
        CARD_SAVE_SIX();
        k.run(12);
        r[S0] = r[A0];
        r[S1] = kFrameBuffer + kFrameBytes * port_of(r[A0]);
        r[S2] = kDirectoryCache + kPortCacheBytes * port_of(r[A0]);
        r[S5] = kBrokenList + 4 * kBrokenEntries * port_of(r[A0]);
        r[A0] = r[S1];
        r[A1] = kFrameBytes;
        CALL(kGuardedClear, 0xBFC00718);
    RESUME(0xBFC00718)
        k.run(1);
        k.store16(r[S1], 0x434D);  // "MC"
        k.run(3);
        r[A0] = r[S1];
        CALL(kSetChecksum, 0xBFC0072C);
    RESUME(0xBFC0072C)
        k.run(3);
        r[T2] = kB0Vector;
        r[T1] = kB0AllowNew;
        CALL(kB0Vector, 0xBFC00738);
    RESUME(0xBFC00738)
        k.run(6);
        r[A0] = r[S0];
        r[A1] = 0;
        r[A2] = r[S1];
        r[T2] = kB0Vector;
        r[T1] = kB0WriteSector;
        CALL(kB0Vector, 0xBFC00750);
    RESUME(0xBFC00750)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC0085C);
        k.run(2);
        CALL(kCardWaitDone, 0xBFC00760);
    RESUME(0xBFC00760)
        if (r[V0] == 0)
            GOTO(0xBFC0085C);
        k.run(2);
        r[S3] = 0;
        r[S4] = r[S2];
    RESUME(0xBFC00768)  // the directory: entry k freed, then written as frame k + 1
        k.run(4);
        r[A0] = r[S4];
        r[A1] = kEntryBytes;
        CALL(kGuardedClear, 0xBFC00778);
    RESUME(0xBFC00778)
        k.run(1);
        k.store32(r[S4] + kEntryState, kStateFree);
        k.store32(r[S4] + kEntrySize, 0);
        k.run(1);
        k.store16(r[S4] + kEntryNext, 0xFFFF);
        k.run(5);
        r[A0] = r[S1];
        r[A1] = r[S4];
        r[A2] = kEntryBytes;
        CALL(kBlockCopy, 0xBFC007A0);
    RESUME(0xBFC007A0)
        k.run(3);
        r[A0] = r[S1];
        CALL(kSetChecksum, 0xBFC007AC);
    RESUME(0xBFC007AC)
        k.run(6);
        r[A0] = r[S0];
        r[A1] = kFirstDirectoryFrame + r[S3];
        r[A2] = r[S1];
        r[T2] = kB0Vector;
        r[T1] = kB0WriteSector;
        CALL(kB0Vector, 0xBFC007C4);
    RESUME(0xBFC007C4)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC0085C);
        k.run(2);
        CALL(kCardWaitOutcome, 0xBFC007D4);
    RESUME(0xBFC007D4)
        if (r[V0] != 0)
            GOTO(0xBFC0085C);
        k.run(5);
        r[S3] += 1;
        r[S4] += kEntryBytes;
        if (r[S3] < kEntries)
            GOTO(0xBFC00768);
        k.run(1);
        r[S3] = 0;
    RESUME(0xBFC007EC)  // the broken-sector list: word k free, then written as frame 16 + k
        k.run(3);
        r[S4] = r[S5] + 4 * r[S3];
        k.store32(r[S4], kFreeWord);
        k.run(5);
        r[A0] = r[S1];
        r[A1] = r[S4];
        r[A2] = 4;
        CALL(kBlockCopy, 0xBFC00810);
    RESUME(0xBFC00810)
        k.run(3);
        r[A0] = r[S1];
        CALL(kSetChecksum, 0xBFC0081C);
    RESUME(0xBFC0081C)
        k.run(6);
        r[A0] = r[S0];
        r[A1] = kFirstBrokenFrame + r[S3];
        r[A2] = r[S1];
        r[T2] = kB0Vector;
        r[T1] = kB0WriteSector;
        CALL(kB0Vector, 0xBFC00834);
    RESUME(0xBFC00834)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC0085C);
        k.run(2);
        CALL(kCardWaitOutcome, 0xBFC00844);
    RESUME(0xBFC00844)
        if (r[V0] != 0)
            GOTO(0xBFC0085C);
        k.run(4);
        r[S3] += 1;
        if (r[S3] < kBrokenEntries)
            GOTO(0xBFC007EC);
        k.run(2);
        r[V0] = 1;
        GOTO(0xBFC00860);
    RESUME(0xBFC0085C)
        k.run(1);
        r[V0] = 0;
    RESUME(0xBFC00860)
        CARD_RESTORE_SIX();
        k.run(2);
        r[SP] += kFrame;
        RETURN();
    ROUTINE_END
}
