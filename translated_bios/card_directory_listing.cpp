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
#include "translated_bios/card_kit.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cardfs;

// a0 = descriptor, a1 = the listing record: the record, filled from the next entry the search
// pattern matches (error 0), or 0 with error 2 (no further file) or 16 (busy port).
// s0 = descriptor, s1 = record, s2 = port; t4/t5 walk the name, t7 is the entry's end. The
// test that refuses a unit naming neither port is a check with no resume entry.
BIOS_ROUTINE(VireZAZI, 1FC02144, 69, not_taken(0xBFC02170), 0xBFC02180, 0xBFC02188, 0xBFC021A0, 0xBFC021AC,
             0xBFC021B8, 0xBFC021FC, 0xBFC02204, 0xBFC02220, 0xBFC0222C, 0xBFC02234, 0xBFC0223C, 0xBFC02240)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[T0] = LOAD32(r[S0] + kFdUnit);
        RUN(3);
        r[S2] = port_of(r[T0]);
        GOTO_IF(r[S2] >= ops::kPorts, 0xBFC02234);
    NOT_TAKEN(0xBFC02170)
        r[T1] = LOAD32(kPortState + 4 * r[S2]);
        RUN(3);
        GOTO_IF(r[T1] != 0, 0xBFC02234);
    RESUME(0xBFC02180)
        RUN(2);
        CALL(kCardReset, 0xBFC02188);
    RESUME(0xBFC02188)
        r[A0] = LOAD32(r[S0] + kFdUnit);
        r[T0] = LOAD32(kLastMatchIndex);
        RUN(4);
        r[A1] = r[T0] + 1;
        r[A2] = ops::kSearchPattern;
        CALL(kFindEntry, 0xBFC021A0);
    RESUME(0xBFC021A0)
        RUN(3);
        GOTO_IF(r[V0] != 0xFFFFFFFFu, 0xBFC021B8);
    RESUME(0xBFC021AC)
        RUN(1);
        STORE32(r[S0] + kFdError, kErrNoFile);
        RUN(1);
        GOTO(0xBFC0223C);
    RESUME(0xBFC021B8)
        RUN(4);
        r[T0] = entry_address(r[S2], r[V0]);
        r[T1] = LOAD32(r[T0] + kEntryState);
        RUN(2);
        STORE32(r[S1] + virezazi::devlayer::kEntryAttributes, r[T1] & 0xF0);
        RUN(2);
        STORE32(r[S1] + virezazi::devlayer::kEntryStart, ops::kSectorsPerBlock * (r[V0] + 1));
        r[T3] = LOAD32(r[T0] + kEntrySize);
        RUN(1);
        STORE32(r[S1] + virezazi::devlayer::kEntrySize, r[T3]);
        RUN(3);
        r[T4] = r[T0] + kEntryName;
        r[T5] = r[S1] + virezazi::devlayer::kEntryName;
        r[T7] = r[T0] + kEntryBytes;
    RESUME(0xBFC021FC)
        RUN(2);
        GOTO_IF(r[T4] == r[T7], 0xBFC0222C);
    RESUME(0xBFC02204)
        r[T6] = LOAD8U(r[T4]);
        RUN(1);
        STORE8(r[T5], r[T6]);
        RUN(4);
        r[T4] += 1;
        r[T5] += 1;
        GOTO_IF(r[T6] != 0, 0xBFC021FC);
    RESUME(0xBFC02220)
        RUN(1);
        STORE32(r[S0] + kFdError, 0);
        RUN(1);
        r[V0] = r[S1];
        GOTO(0xBFC02240);
    RESUME(0xBFC0222C)
        STORE8(r[T5], 0);
        RUN(1);
        GOTO(0xBFC02220);
    RESUME(0xBFC02234)
        RUN(1);
        STORE32(r[S0] + kFdError, kErrBusy);
    RESUME(0xBFC0223C)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC02240)
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[S2] = LOAD32(r[SP] + 24);
        r[RA] = LOAD32(r[SP] + 28);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// a0 = descriptor, a1 = the pattern (the file part of the path), a2 = the listing record: as
// the next-file search, from the directory's first entry. '?' stands for any one character;
// a '*' for the rest of the name; an empty pattern for any name of 1 to 19 characters. Ends
// in the next-file search with the caller's return address. s0 = descriptor, s1 = pattern,
// s2 = record; t0 counts the pattern's bytes.
BIOS_ROUTINE(VireZAZI, 1FC02258, 92, 0xBFC02288, 0xBFC0228C, 0xBFC0229C, 0xBFC022AC, 0xBFC022B4, 0xBFC022C0, 0xBFC022CC,
             0xBFC022D0, 0xBFC022DC, 0xBFC022E8, 0xBFC022F8, 0xBFC02304, 0xBFC02308, 0xBFC02318,
             0xBFC02324, 0xBFC02330, 0xBFC02340, 0xBFC0234C, 0xBFC02350, 0xBFC02358,
             0xBFC02364, 0xBFC02370, 0xBFC02378, 0xBFC023A0, label(0xBFC023BC))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        STORE32(r[S0] + kFdError, kErrBusy);
        r[T0] = LOAD32(r[S0] + kFdUnit);
        RUN(2);
        r[T2] = r[T0];
        CARD_TOWARD_ZERO(T2, 15, 0xBFC02288, 0xBFC0228C)
        RUN(4);
        r[T2] = static_cast<u32>(static_cast<i32>(r[T2]) >> 4);
        GOTO_IF(r[T2] >= ops::kPorts, 0xBFC023A0);
    RESUME(0xBFC0229C)
        r[T1] = LOAD32(kPortState + 4 * r[T2]);
        RUN(3);
        GOTO_IF(r[T1] != 0, 0xBFC023A0);
    RESUME(0xBFC022AC)
        RUN(2);
        CALL(kCardReset, 0xBFC022B4);
    RESUME(0xBFC022B4)
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(2);
        CALL(kCheckHeader, 0xBFC022C0);
    RESUME(0xBFC022C0)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC023A0);
    RESUME(0xBFC022CC)
        RUN(1);
        r[T0] = 0;
    RESUME(0xBFC022D0)  // bytes 0-18: the test at the top, the jump back at the bottom
        RUN(3);
        GOTO_IF(r[T0] >= ops::kPatternBytes - 1, 0xBFC022E8);
    RESUME(0xBFC022DC)
        STORE8(ops::kSearchPattern + r[T0], '?');
        RUN(2);
        r[T0] += 1;
        GOTO(0xBFC022D0);
    RESUME(0xBFC022E8)
        r[T1] = LOAD8U(r[S1]);
        RUN(3);
        GOTO_IF(r[T1] != 0, 0xBFC02304);
    RESUME(0xBFC022F8)
        RUN(1);
        STORE8(ops::kSearchPattern + ops::kPatternBytes - 1, 0);
        RUN(1);
        GOTO(0xBFC02378);
    RESUME(0xBFC02304)
        RUN(1);
        r[T0] = 0;
    RESUME(0xBFC02308)
        r[T1] = LOAD8U(r[S1] + r[T0]);
        RUN(3);
        GOTO_IF(r[T1] == 0, 0xBFC02340);
    RESUME(0xBFC02318)
        RUN(3);
        GOTO_IF(r[T1] == '*', 0xBFC0234C);
    RESUME(0xBFC02324)
        // Room for 20 characters; a 21st that is neither the end nor a '*' matches no name.
        RUN(3);
        GOTO_IF(r[T0] >= ops::kPatternBytes, 0xBFC02370);
    RESUME(0xBFC02330)
        STORE8(ops::kSearchPattern + r[T0], r[T1]);
        RUN(3);
        r[T0] += 1;
        GOTO(0xBFC02308);
    RESUME(0xBFC02340)
        RUN(1);
        STORE8(ops::kSearchPattern + r[T0], 0);
        RUN(1);
        GOTO(0xBFC02378);
    RESUME(0xBFC0234C)
        RUN(1);
        r[T2] = r[T0];
    RESUME(0xBFC02350)
        RUN(2);
        GOTO_IF(r[T2] >= ops::kPatternBytes, 0xBFC02364);
    RESUME(0xBFC02358)
        STORE8(ops::kSearchPattern + r[T2], '?');
        RUN(2);
        r[T2] += 1;
        GOTO(0xBFC02350);
    RESUME(0xBFC02364)
        RUN(1);
        STORE8(ops::kSearchPattern + r[T2], 0);
        RUN(1);
        GOTO(0xBFC02378);
    RESUME(0xBFC02370)
        RUN(1);
        STORE8(ops::kSearchPattern, 0);
    RESUME(0xBFC02378)
        RUN(1);
        STORE32(kLastMatchIndex, 0xFFFFFFFFu);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = r[S2];
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[S2] = LOAD32(r[SP] + 24);
        r[RA] = LOAD32(r[SP] + 28);
        RUN(2);
        r[SP] += 32;
        JUMP(ops::kNextFile);
    RESUME(0xBFC023A0)
        RUN(1);
        r[V0] = 0;
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[S2] = LOAD32(r[SP] + 24);
        r[RA] = LOAD32(r[SP] + 28);
        RUN(2);
        r[SP] += 32;
        RETURN();
    LABEL(0xBFC023BC)
        // The words after the return's delay slot up to the rename: no path runs them.
        RUN(3);
        RETURN();
    ROUTINE_END
}
