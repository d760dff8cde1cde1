// The card directory's search by name pattern and state, and the write-back of the frames a
// caller marked, in two passes: the further blocks of a file before the frame of its first
// block, so a new file is complete on the card before it becomes visible.
//
// A name field that holds no NUL byte ends at the end of its entry: the search never compares
// past the 32 bytes of the entry it is looking at.
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/card_kit.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cardfs;

// a0 = unit, a1 = the first entry to test, a2 = the pattern: the index of the first entry
// from there whose state the find mode selects (0: 0x51, else 0xA1) and whose name the
// pattern matches ('?' stands for any one character, and for the name's end), else -1.
// s0 = the entry, s1 = its index, s2 = the pattern; t3/t4 walk the name and the pattern, t7
// is the entry's end. The port index is the unit plus 15 when negative, shifted right by 4.
BIOS_ROUTINE(VireZAZI, 1FC01A84, 80, 0xBFC01AA8, 0xBFC01AAC, 0xBFC01AC4, 0xBFC01AD0, 0xBFC01ADC, 0xBFC01AE8,
             0xBFC01AF4, 0xBFC01AFC, 0xBFC01B08, 0xBFC01B18, 0xBFC01B24, 0xBFC01B30, 0xBFC01B38, 0xBFC01B48,
             0xBFC01B54, 0xBFC01B60, 0xBFC01B70, 0xBFC01B7C, 0xBFC01B8C, 0xBFC01B98, 0xBFC01B9C, label(0xBFC01BB4))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(4);
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[V0] = r[A0];
        CARD_TOWARD_ZERO(V0, 15, 0xBFC01AA8, 0xBFC01AAC)
        RUN(6);
        r[V0] = static_cast<u32>(static_cast<i32>(r[V0]) >> 4);
        r[S0] = kDirectoryCache + kEntryBytes * (kEntries * r[V0] + r[S1]);
    RESUME(0xBFC01AC4)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[S1]) >= static_cast<i32>(kEntries), 0xBFC01B98);
    RESUME(0xBFC01AD0)
        RUN(3);
        r[T2] = kC0Vector;
        r[T1] = kC0GetFindMode;
        CALL(kC0Vector, 0xBFC01ADC);
    RESUME(0xBFC01ADC)
        r[T0] = LOAD32(r[S0] + kEntryState);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC01AFC);
    RESUME(0xBFC01AE8)
        RUN(3);
        GOTO_IF(r[T0] != kStateDeletedFirst, 0xBFC01B8C);
    RESUME(0xBFC01AF4)
        RUN(2);
        GOTO(0xBFC01B08);
    RESUME(0xBFC01AFC)
        RUN(3);
        GOTO_IF(r[T0] != kStateFirst, 0xBFC01B8C);
    RESUME(0xBFC01B08)
        r[T5] = LOAD8U(r[S0] + kEntryName);
        RUN(3);
        GOTO_IF(r[T5] == 0, 0xBFC01B8C);
    RESUME(0xBFC01B18)
        RUN(3);
        r[T3] = r[S0] + kEntryName;
        r[T4] = r[S2];
        r[T7] = r[S0] + kEntryBytes;
    RESUME(0xBFC01B24)
        // The end of the entry counts as the end of a name that has no NUL byte (the byte
        // loaded in the delay slot is then not looked at).
        RUN(2);
        r[T5] = LOAD8U(r[T3]);
        GOTO_IF(r[T3] >= r[T7], 0xBFC01B60);
    RESUME(0xBFC01B30)
        RUN(2);
        GOTO_IF(r[T5] == 0, 0xBFC01B60);
    RESUME(0xBFC01B38)
        r[T6] = LOAD8U(r[T4]);
        RUN(3);
        GOTO_IF(r[T6] == '?', 0xBFC01B54);
    RESUME(0xBFC01B48)
        RUN(3);
        GOTO_IF(r[T6] != r[T5], 0xBFC01B8C);
    RESUME(0xBFC01B54)
        RUN(3);
        r[T3] += 1;
        r[T4] += 1;
        GOTO(0xBFC01B24);
    RESUME(0xBFC01B60)
        r[T6] = LOAD8U(r[T4]);
        RUN(3);
        GOTO_IF(r[T6] == 0, 0xBFC01B7C);
    RESUME(0xBFC01B70)
        RUN(3);
        GOTO_IF(r[T6] != '?', 0xBFC01B8C);
    RESUME(0xBFC01B7C)
        RUN(1);
        STORE32(kLastMatchIndex, r[S1]);
        RUN(2);
        r[V0] = r[S1];
        GOTO(0xBFC01B9C);
    RESUME(0xBFC01B8C)
        RUN(3);
        r[S1] += 1;
        r[S0] += kEntryBytes;
        GOTO(0xBFC01AC4);
    RESUME(0xBFC01B98)
        RUN(1);
        r[V0] = 0xFFFFFFFFu;
    RESUME(0xBFC01B9C)
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[S2] = LOAD32(r[SP] + 24);
        r[RA] = LOAD32(r[SP] + 28);
        RUN(2);
        r[SP] += 32;
        RETURN();
    LABEL(0xBFC01BB4)
        // The words after the return's delay slot up to the card open: no path runs them.
        RUN(4);
        RETURN();
    ROUTINE_END
}

// a0 = unit, a1 = the 15 marks: the frames marked 0x52, then those marked 0x51; 0 when all
// were written, 1 when a pass failed (the frame writer long-jumps back into the saved
// context, and the save then returns 1). Unit and marks wait in the caller's argument slots.
BIOS_ROUTINE(VireZAZI, 1FC0175C, 25, 0xBFC01774, 0xBFC0177C, 0xBFC01794, 0xBFC017AC, 0xBFC017B0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 80;
        STORE32(r[SP] + 72, r[RA]);
        STORE32(r[SP] + 80, r[A0]);
        STORE32(r[SP] + 84, r[A1]);
        RUN(2);
        r[A0] = r[SP] + 16;
        CALL(kSaveRegisters, 0xBFC01774);
    RESUME(0xBFC01774)
        RUN(1);
        STORE32(r[SP] + 64, 0);  // the branch's delay slot
        GOTO_IF(r[V0] != 0, 0xBFC017B0);
    RESUME(0xBFC0177C)
        r[A0] = LOAD32(r[SP] + 80);
        RUN(2);
        r[A1] = r[SP] + 16;
        r[A3] = LOAD32(r[SP] + 84);
        RUN(2);
        r[A2] = kMarkIs52;
        CALL(kWriteDirPass, 0xBFC01794);
    RESUME(0xBFC01794)
        r[A0] = LOAD32(r[SP] + 80);
        RUN(2);
        r[A1] = r[SP] + 16;
        r[A3] = LOAD32(r[SP] + 84);
        RUN(2);
        r[A2] = kMarkIs51;
        CALL(kWriteDirPass, 0xBFC017AC);
    RESUME(0xBFC017AC)
        r[V0] = LOAD32(r[SP] + 64);
    RESUME(0xBFC017B0)
        r[RA] = LOAD32(r[SP] + 72);
        RUN(3);
        r[V0] = r[V0] != 0 ? 1 : 0;
        r[SP] += 80;
        RETURN();
    ROUTINE_END
}
