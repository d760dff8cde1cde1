// The memory card's directory listing: a first-file search makes sure the card is the one
// whose directory is cached, turns the file part of the path into the search pattern and
// starts from the top; each next-file search returns the next file that matches, filling
// the caller's listing record. One search state serves both ports.
//
// A pattern with more than 20 characters before its end or its '*' is longer than any card
// name and matches nothing: the search pattern is left empty, so this search and the next
// ones find no file, and nothing is stored past the pattern's 20 bytes and the one byte after
// them. A name that fills its entry without a NUL byte is copied up to the end of the entry
// and terminated. A unit that names neither port is refused as a busy port.
#include "translated_bios/card_file_ops_addresses.h"
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cardfs;

// a0 = descriptor, a1 = the listing record: the record, filled from the next entry the search
// pattern matches (error 0), or 0 with error 2 (no further file) or 16 (busy port).
// s0 = descriptor, s1 = record, s2 = port; t4/t5 walk the name, t7 is the entry's end.
BIOS_ROUTINE(VireZAZI, 1FC02144, 69, 0xBFC02180, 0xBFC02188, 0xBFC021A0, 0xBFC021B8, 0xBFC021FC, 0xBFC02220, 0xBFC0222C, 0xBFC02234, 0xBFC0223C, 0xBFC02240)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 32;
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 20, r[S1]);
        k.store32(r[SP] + 24, r[S2]);
        k.store32(r[SP] + 28, r[RA]);
        k.run(2);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[T0] = k.load32(r[S0] + kFdUnit);
        k.run(3);
        r[S2] = port_of(r[T0]);
        if (r[S2] >= ops::kPorts)
            GOTO(0xBFC02234);
        r[T1] = k.load32(kPortState + 4 * r[S2]);
        k.run(3);
        if (r[T1] != 0)
            GOTO(0xBFC02234);
    RESUME(0xBFC02180)
        k.run(2);
        CALL(kCardReset, 0xBFC02188);
    RESUME(0xBFC02188)
        r[A0] = k.load32(r[S0] + kFdUnit);
        r[T0] = k.load32(kLastMatchIndex);
        k.run(4);
        r[A1] = r[T0] + 1;
        r[A2] = ops::kSearchPattern;
        CALL(kFindEntry, 0xBFC021A0);
    RESUME(0xBFC021A0)
        k.run(3);
        if (r[V0] != 0xFFFFFFFFu)
            GOTO(0xBFC021B8);
        k.run(1);
        k.store32(r[S0] + kFdError, kErrNoFile);
        k.run(1);
        GOTO(0xBFC0223C);
    RESUME(0xBFC021B8)
        k.run(4);
        r[T0] = entry_address(r[S2], r[V0]);
        r[T1] = k.load32(r[T0] + kEntryState);
        k.run(2);
        k.store32(r[S1] + virezazi::devlayer::kEntryAttributes, r[T1] & 0xF0);
        k.run(2);
        k.store32(r[S1] + virezazi::devlayer::kEntryStart, ops::kSectorsPerBlock * (r[V0] + 1));
        r[T3] = k.load32(r[T0] + kEntrySize);
        k.run(1);
        k.store32(r[S1] + virezazi::devlayer::kEntrySize, r[T3]);
        k.run(3);
        r[T4] = r[T0] + kEntryName;
        r[T5] = r[S1] + virezazi::devlayer::kEntryName;
        r[T7] = r[T0] + kEntryBytes;
    RESUME(0xBFC021FC)
        k.run(2);
        if (r[T4] == r[T7])
            GOTO(0xBFC0222C);
        r[T6] = k.load8u(r[T4]);
        k.run(1);
        k.store8(r[T5], r[T6]);
        k.run(4);
        r[T4] += 1;
        r[T5] += 1;
        if (r[T6] != 0)
            GOTO(0xBFC021FC);
    RESUME(0xBFC02220)
        k.run(1);
        k.store32(r[S0] + kFdError, 0);
        k.run(1);
        r[V0] = r[S1];
        GOTO(0xBFC02240);
    RESUME(0xBFC0222C)
        k.store8(r[T5], 0);
        k.run(1);
        GOTO(0xBFC02220);
    RESUME(0xBFC02234)
        k.run(1);
        k.store32(r[S0] + kFdError, kErrBusy);
    RESUME(0xBFC0223C)
        k.run(1);
        r[V0] = 0;
    RESUME(0xBFC02240)
        r[S0] = k.load32(r[SP] + 16);
        r[S1] = k.load32(r[SP] + 20);
        r[S2] = k.load32(r[SP] + 24);
        r[RA] = k.load32(r[SP] + 28);
        k.run(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// a0 = descriptor, a1 = the pattern (the file part of the path), a2 = the listing record: as
// the next-file search, from the directory's first entry. '?' stands for any one character;
// a '*' for the rest of the name; an empty pattern for any name of 1 to 19 characters. Ends
// in the next-file search with the caller's return address. s0 = descriptor, s1 = pattern,
// s2 = record; t0 counts the pattern's bytes.
BIOS_ROUTINE(VireZAZI, 1FC02258, 92, 0xBFC0229C, 0xBFC022A4, 0xBFC022B0, 0xBFC022C0, 0xBFC022D0, 0xBFC022EC, 0xBFC022F0, 0xBFC02328, 0xBFC02334, 0xBFC02338, 0xBFC0234C, 0xBFC02358, 0xBFC02360, 0xBFC02388)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 32;
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 20, r[S1]);
        k.store32(r[SP] + 24, r[S2]);
        k.store32(r[SP] + 28, r[RA]);
        k.run(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        k.store32(r[S0] + kFdError, kErrBusy);
        r[T0] = k.load32(r[S0] + kFdUnit);
        k.run(3);
        r[T2] = port_of(r[T0]);
        if (r[T2] >= ops::kPorts)
            GOTO(0xBFC02388);
        r[T1] = k.load32(kPortState + 4 * r[T2]);
        k.run(3);
        if (r[T1] != 0)
            GOTO(0xBFC02388);
    RESUME(0xBFC0229C)
        k.run(2);
        CALL(kCardReset, 0xBFC022A4);
    RESUME(0xBFC022A4)
        r[A0] = k.load32(r[S0] + kFdUnit);
        k.run(2);
        CALL(kCheckHeader, 0xBFC022B0);
    RESUME(0xBFC022B0)
        k.run(3);
        if (r[V0] == 0)
            GOTO(0xBFC02388);
        k.run(1);
        r[T0] = 0;
    RESUME(0xBFC022C0)
        k.store8(ops::kSearchPattern + r[T0], '?');
        k.run(3);
        r[T0] += 1;
        if (r[T0] < ops::kPatternBytes - 1)
            GOTO(0xBFC022C0);
    RESUME(0xBFC022D0)
        r[T1] = k.load8u(r[S1]);
        k.run(3);
        if (r[T1] != 0)
            GOTO(0xBFC022EC);
        k.run(1);
        k.store8(ops::kSearchPattern + ops::kPatternBytes - 1, 0);
        k.run(1);
        GOTO(0xBFC02360);
    RESUME(0xBFC022EC)
        k.run(1);
        r[T0] = 0;
    RESUME(0xBFC022F0)
        r[T1] = k.load8u(r[S1] + r[T0]);
        k.run(3);
        if (r[T1] == 0)
            GOTO(0xBFC02328);
        k.run(3);
        if (r[T1] == '*')
            GOTO(0xBFC02334);
        // Room for 20 characters; a 21st that is neither the end nor a '*' matches no name.
        k.run(3);
        if (r[T0] >= ops::kPatternBytes)
            GOTO(0xBFC02358);
        k.store8(ops::kSearchPattern + r[T0], r[T1]);
        k.run(3);
        r[T0] += 1;
        GOTO(0xBFC022F0);
    RESUME(0xBFC02328)
        k.run(1);
        k.store8(ops::kSearchPattern + r[T0], 0);
        k.run(1);
        GOTO(0xBFC02360);
    RESUME(0xBFC02334)
        k.run(1);
        r[T2] = r[T0];
    RESUME(0xBFC02338)
        k.run(2);
        if (r[T2] >= ops::kPatternBytes)
            GOTO(0xBFC0234C);
        k.store8(ops::kSearchPattern + r[T2], '?');
        k.run(2);
        r[T2] += 1;
        GOTO(0xBFC02338);
    RESUME(0xBFC0234C)
        k.run(1);
        k.store8(ops::kSearchPattern + r[T2], 0);
        k.run(1);
        GOTO(0xBFC02360);
    RESUME(0xBFC02358)
        k.run(1);
        k.store8(ops::kSearchPattern, 0);
    RESUME(0xBFC02360)
        k.run(1);
        k.store32(kLastMatchIndex, 0xFFFFFFFFu);
        k.run(2);
        r[A0] = r[S0];
        r[A1] = r[S2];
        r[S0] = k.load32(r[SP] + 16);
        r[S1] = k.load32(r[SP] + 20);
        r[S2] = k.load32(r[SP] + 24);
        r[RA] = k.load32(r[SP] + 28);
        k.run(2);
        r[SP] += 32;
        JUMP(ops::kNextFile);
    RESUME(0xBFC02388)
        k.run(1);
        r[V0] = 0;
        r[S0] = k.load32(r[SP] + 16);
        r[S1] = k.load32(r[SP] + 20);
        r[S2] = k.load32(r[SP] + 24);
        r[RA] = k.load32(r[SP] + 28);
        k.run(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}
