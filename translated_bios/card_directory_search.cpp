// The card directory's search by name pattern and state, and the write-back of the frames a
// caller marked, in two passes: the further blocks of a file before the frame of its first
// block, so a new file is complete on the card before it becomes visible.
//
// A name field that holds no NUL byte ends at the end of its entry: the search never compares
// past the 32 bytes of the entry it is looking at.
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cardfs;

// a0 = unit, a1 = the first entry to test, a2 = the pattern: the index of the first entry
// from there whose state the find mode selects (0: 0x51, else 0xA1) and whose name the
// pattern matches ('?' stands for any one character, and for the name's end), else -1.
// s0 = the entry, s1 = its index, s2 = the pattern; t3/t4 walk the name and the pattern.
BIOS_ROUTINE(VireZAZI, 1FC01A84, 80, 0xBFC01AB0, 0xBFC01ABC, 0xBFC01AC8, 0xBFC01AD4, 0xBFC01AE8, 0xBFC01AF4, 0xBFC01B0C, 0xBFC01B28, 0xBFC01B34, 0xBFC01B40, 0xBFC01B50, 0xBFC01B5C, 0xBFC01B6C, 0xBFC01B78, 0xBFC01B7C)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 32;
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 20, r[S1]);
        k.store32(r[SP] + 24, r[S2]);
        k.store32(r[SP] + 28, r[RA]);
        k.run(6);
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[S0] = kDirectoryCache + kEntryBytes * (kEntries * port_of(r[A0]) + r[A1]);
    RESUME(0xBFC01AB0)
        k.run(3);
        if (static_cast<i32>(r[S1]) >= static_cast<i32>(kEntries))
            GOTO(0xBFC01B78);
    RESUME(0xBFC01ABC)
        k.run(3);
        r[T2] = kC0Vector;
        r[T1] = kC0GetFindMode;
        CALL(kC0Vector, 0xBFC01AC8);
    RESUME(0xBFC01AC8)
        r[T0] = k.load32(r[S0] + kEntryState);
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC01AE8);
    RESUME(0xBFC01AD4)
        k.run(3);
        if (r[T0] != kStateDeletedFirst)
            GOTO(0xBFC01B6C);
        k.run(2);
        GOTO(0xBFC01AF4);
    RESUME(0xBFC01AE8)
        k.run(3);
        if (r[T0] != kStateFirst)
            GOTO(0xBFC01B6C);
    RESUME(0xBFC01AF4)
        r[T5] = k.load8u(r[S0] + kEntryName);
        k.run(3);
        if (r[T5] == 0)
            GOTO(0xBFC01B6C);
        k.run(2);
        r[T3] = r[S0] + kEntryName;
        r[T4] = r[S2];
    RESUME(0xBFC01B0C)
        // The end of the entry counts as the end of a name that has no NUL byte.
        r[T5] = r[T3] < r[S0] + kEntryBytes ? k.load8u(r[T3]) : 0;
        k.run(2);
        if (r[T5] == 0)
            GOTO(0xBFC01B40);
        r[T6] = k.load8u(r[T4]);
        k.run(3);
        if (r[T6] == '?')
            GOTO(0xBFC01B34);
    RESUME(0xBFC01B28)
        k.run(3);
        if (r[T6] != r[T5])
            GOTO(0xBFC01B6C);
    RESUME(0xBFC01B34)
        k.run(3);
        r[T3] += 1;
        r[T4] += 1;
        GOTO(0xBFC01B0C);
    RESUME(0xBFC01B40)
        r[T6] = k.load8u(r[T4]);
        k.run(3);
        if (r[T6] == 0)
            GOTO(0xBFC01B5C);
    RESUME(0xBFC01B50)
        k.run(3);
        if (r[T6] != '?')
            GOTO(0xBFC01B6C);
    RESUME(0xBFC01B5C)
        k.run(1);
        k.store32(kLastMatchIndex, r[S1]);
        k.run(2);
        r[V0] = r[S1];
        GOTO(0xBFC01B7C);
    RESUME(0xBFC01B6C)
        k.run(3);
        r[S1] += 1;
        r[S0] += kEntryBytes;
        GOTO(0xBFC01AB0);
    RESUME(0xBFC01B78)
        k.run(1);
        r[V0] = 0xFFFFFFFFu;
    RESUME(0xBFC01B7C)
        r[S0] = k.load32(r[SP] + 16);
        r[S1] = k.load32(r[SP] + 20);
        r[S2] = k.load32(r[SP] + 24);
        r[RA] = k.load32(r[SP] + 28);
        k.run(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// a0 = unit, a1 = the 15 marks: the frames marked 0x52, then those marked 0x51; 0 when all
// were written, 1 when a pass failed (the frame writer long-jumps back into the saved
// context, and the save then returns 1). Unit and marks wait in the caller's argument slots.
BIOS_ROUTINE(VireZAZI, 1FC0175C, 25, 0xBFC01774, 0xBFC01794, 0xBFC017AC, 0xBFC017B0)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 80;
        k.store32(r[SP] + 72, r[RA]);
        k.store32(r[SP] + 80, r[A0]);
        k.store32(r[SP] + 84, r[A1]);
        k.run(2);
        r[A0] = r[SP] + 16;
        CALL(kSaveRegisters, 0xBFC01774);
    RESUME(0xBFC01774)
        k.run(1);
        k.store32(r[SP] + 64, 0);  // the branch's delay slot
        if (r[V0] != 0)
            GOTO(0xBFC017B0);
        r[A0] = k.load32(r[SP] + 80);
        k.run(2);
        r[A1] = r[SP] + 16;
        r[A3] = k.load32(r[SP] + 84);
        k.run(2);
        r[A2] = kMarkIs52;
        CALL(kWriteDirPass, 0xBFC01794);
    RESUME(0xBFC01794)
        r[A0] = k.load32(r[SP] + 80);
        k.run(2);
        r[A1] = r[SP] + 16;
        r[A3] = k.load32(r[SP] + 84);
        k.run(2);
        r[A2] = kMarkIs51;
        CALL(kWriteDirPass, 0xBFC017AC);
    RESUME(0xBFC017AC)
        r[V0] = k.load32(r[SP] + 64);
    RESUME(0xBFC017B0)
        r[RA] = k.load32(r[SP] + 72);
        k.run(3);
        r[V0] = r[V0] != 0 ? 1 : 0;
        r[SP] += 80;
        RETURN();
    ROUTINE_END
}
