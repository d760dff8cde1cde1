// The CD-ROM device's file operations, reached through the operation words of its device
// record: open a file by name, read whole sectors of it, search a directory with a pattern
// (first and next match) and change the current directory. A disc change shows as the
// drive's shell-open bit, or as a signature other than the one an open file was opened on.
//
// Names are held to the buffers they are copied into: an open name that leaves no room for
// the version suffix is no file, a search pattern of more than 20 characters before its
// '*' finds nothing, and a directory path is kept to its 127 characters (a relative path
// can then never be formed from it, so nothing is looked up under a cut name).
#include "translated_bios/cd_file_system_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cdfs;

namespace {

constexpr u32 kOpenNameBytes = 36;

u32 upper(u32 c)
{
    return c >= 'a' && c <= 'z' ? c & 0xDF : c;
}

} // namespace

// a0 = descriptor, a1 = the name after the device; 0, or -1 with the descriptor's error set.
// The upper-cased name is built in the frame (sp+16, 36 bytes). s0 = descriptor, s1 = name.
BIOS_ROUTINE(VireZAZI, 1FC035B4, 75, 0xBFC035D4, not_taken(0xBFC035E0), 0xBFC035E8, not_taken(0xBFC035F0),
             label(0xBFC03600), label(0xBFC03604), not_taken(0xBFC03620), not_taken(0xBFC03624), label(0xBFC0362C),
             not_taken(0xBFC0363C), label(0xBFC03644), not_taken(0xBFC03654), not_taken(0xBFC0365C), 0xBFC0366C, 0xBFC0367C, label(0xBFC03688), label(0xBFC03698),
             label(0xBFC036CC))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 64;
        STORE32(r[SP] + 52, r[S0]);
        STORE32(r[SP] + 56, r[S1]);
        STORE32(r[SP] + 60, r[RA]);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        CALL(kSyncStatus, 0xBFC035D4);
    RESUME(0xBFC035D4)
        RUN(3);
        GOTO_IF((r[V0] & kShellOpenBit) == 0, 0xBFC03600);
    NOT_TAKEN(0xBFC035E0)
        RUN(2);
        CALL(kDiscMount, 0xBFC035E8);
    RESUME(0xBFC035E8)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC03600);
    NOT_TAKEN(0xBFC035F0)
        RUN(1);
        STORE32(r[S0] + kFdError, kErrBusy);
        RUN(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC036CC);
    LABEL(0xBFC03600)
        RUN(1);
        r[T0] = 0;
        r[T1] = 0;
    LABEL(0xBFC03604)
        RUN(1);
        r[T2] = upper(LOAD8U(r[S1] + r[T0]));
        RUN(5);
        GOTO_IF(r[T2] == 0, 0xBFC0362C);
    NOT_TAKEN(0xBFC03620)
        // A character at the buffer's last byte leaves no room for the terminator: no file.
        if (r[T2] == ';')
            r[T1] = 1;
        STORE8(r[SP] + 16 + r[T0], r[T2]);
        GOTO_IF(r[T0] >= kOpenNameBytes - 1, 0xBFC03688);
    NOT_TAKEN(0xBFC03624)
        RUN(2);
        r[T0] += 1;
        GOTO(0xBFC03604);
    LABEL(0xBFC0362C)
        RUN(1);
        STORE8(r[SP] + 16 + r[T0], 0);
        RUN(2);
        GOTO_IF(r[T1] != 0, 0xBFC0366C);
    NOT_TAKEN(0xBFC0363C)
        RUN(2);
        r[T2] = kVersionSuffixText;
        r[T3] = 0;
    LABEL(0xBFC03644)
        r[T4] = LOAD8U(r[T2] + r[T3]);
        RUN(3);
        const bool more = r[T4] != 0 && r[T3] < kOpenNameBytes;
        if (more)
            r[T3] += 1;
        GOTO_IF(more, 0xBFC03644);
    NOT_TAKEN(0xBFC03654)
        RUN(2);
        GOTO_IF(r[T0] + r[T3] >= kOpenNameBytes, 0xBFC03688);
    NOT_TAKEN(0xBFC0365C)
        RUN(4);
        r[A0] = r[SP] + 16;
        r[A1] = kVersionSuffixText;
        CALL(kStringAppend, 0xBFC0366C);
    RESUME(0xBFC0366C)
        RUN(4);
        r[A0] = 0;
        r[A1] = r[SP] + 16;
        CALL(kPathLookup, 0xBFC0367C);
    RESUME(0xBFC0367C)
        RUN(3);
        GOTO_IF(r[V0] != 0xFFFFFFFFu, 0xBFC03698);
    LABEL(0xBFC03688)
        RUN(1);
        STORE32(r[S0] + kFdError, kErrNoFile);
        RUN(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC036CC);
    LABEL(0xBFC03698)
        RUN(3);
        r[T0] = kDirectoryCache + kDirRecordBytes * r[V0];
        r[T1] = LOAD32(r[T0] + kDirRecordExtent);
        STORE32(r[S0] + kFdStart, r[T1]);
        STORE32(r[S0] + kFdPosition, 0);
        r[T1] = LOAD32(r[T0] + kDirRecordLength);
        STORE32(r[S0] + kFdSize, r[T1]);
        STORE32(r[S0] + kFdError, 0);
        RUN(1);
        r[T1] = LOAD32(kDiscSignature);
        STORE32(r[S0] + kFdUnit, r[T1]);
        RUN(1);
        r[V0] = 0;
    LABEL(0xBFC036CC)
        r[S0] = LOAD32(r[SP] + 52);
        r[S1] = LOAD32(r[SP] + 56);
        r[RA] = LOAD32(r[SP] + 60);
        RUN(2);
        r[SP] += 64;
        RETURN();
    ROUTINE_END
}

// a0 = descriptor, a1 = buffer (kept at sp+44), a2 = length in bytes: the bytes of the file
// accounted (the whole sectors are read), or -1 with the error set. The sector count is kept
// at sp+16; s0 = descriptor, s1 = length.
BIOS_ROUTINE(VireZAZI, 1FC036E0, 68, not_taken(0xBFC0370C), not_taken(0xBFC03714), not_taken(0xBFC0371C),
             not_taken(0xBFC0372C), 0xBFC03734, not_taken(0xBFC03740), 0xBFC03748, not_taken(0xBFC03750),
             not_taken(0xBFC03764), 0xBFC03788, not_taken(0xBFC03794), label(0xBFC037B8), label(0xBFC037C8),
             label(0xBFC037D4), label(0xBFC037E8))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 20, r[S0]);
        STORE32(r[SP] + 24, r[S1]);
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 44, r[A1]);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A2];
        r[T0] = LOAD32(r[S0] + kFdPosition);
        RUN(3);
        GOTO_IF((r[S1] & 0x7FF) != 0, 0xBFC037B8);
    NOT_TAKEN(0xBFC0370C)
        RUN(2);
        GOTO_IF((r[T0] & 0x7FF) != 0, 0xBFC037B8);
    NOT_TAKEN(0xBFC03714)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[S1]) < 0, 0xBFC037B8);
    NOT_TAKEN(0xBFC0371C)
        r[T1] = LOAD32(r[S0] + kFdSize);
        RUN(3);
        GOTO_IF(!(r[T0] < r[T1]), 0xBFC037B8);
    NOT_TAKEN(0xBFC0372C)
        RUN(2);
        CALL(kSyncStatus, 0xBFC03734);
    RESUME(0xBFC03734)
        RUN(3);
        GOTO_IF((r[V0] & kShellOpenBit) != 0, 0xBFC037C8);
    NOT_TAKEN(0xBFC03740)
        RUN(2);
        CALL(kDiscMount, 0xBFC03748);
    RESUME(0xBFC03748)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC037C8);
    NOT_TAKEN(0xBFC03750)
        r[T0] = LOAD32(r[S0] + kFdUnit);
        RUN(1);
        r[T1] = LOAD32(kDiscSignature);
        RUN(2);
        GOTO_IF(r[T0] != r[T1], 0xBFC037C8);
    NOT_TAKEN(0xBFC03764)
        RUN(1);
        r[A0] = r[S1] >> 11;
        STORE32(r[SP] + 16, r[A0]);
        r[T0] = LOAD32(r[S0] + kFdStart);
        r[T1] = LOAD32(r[S0] + kFdPosition);
        RUN(2);
        r[A1] = r[T0] + (r[T1] >> 11);
        r[A2] = LOAD32(r[SP] + 44);
        RUN(2);
        CALL(kReadSectors, 0xBFC03788);
    RESUME(0xBFC03788)
        r[T0] = LOAD32(r[SP] + 16);
        RUN(2);
        GOTO_IF(r[V0] != r[T0], 0xBFC037C8);
    NOT_TAKEN(0xBFC03794)
        r[T0] = LOAD32(r[S0] + kFdPosition);
        r[T1] = LOAD32(r[S0] + kFdSize);
        RUN(4);
        r[V0] = r[S1];
        if (r[T0] + r[S1] > r[T1])
            r[V0] = r[T1] - r[T0];
        STORE32(r[S0] + kFdPosition, r[T0] + r[V0]);
        RUN(2);
        GOTO(0xBFC037D4);
    LABEL(0xBFC037B8)
        RUN(1);
        STORE32(r[S0] + kFdError, kErrInvalid);
        RUN(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC037D4);
    LABEL(0xBFC037C8)
        RUN(1);
        STORE32(r[S0] + kFdError, kErrBusy);
        RUN(1);
        r[V0] = 0xFFFFFFFFu;
    LABEL(0xBFC037D4)
        r[S0] = LOAD32(r[SP] + 20);
        r[S1] = LOAD32(r[SP] + 24);
        r[RA] = LOAD32(r[SP] + 28);
        RUN(2);
        r[SP] += 40;
        RETURN();
    LABEL(0xBFC037E8)  // the range's words after the return: no path runs them
        RUN(2);
        RETURN();
    ROUTINE_END
}

// a1 = directory entry: the next record matching the search pattern, or 0. A changed disc,
// or a directory cache another lookup replaced, ends the search. s0 = entry, s1 = the
// signature before a remount.
BIOS_ROUTINE(VireZAZI, 1FC037F0, 67, 0xBFC0380C, not_taken(0xBFC03818), 0xBFC03828, not_taken(0xBFC03830),
             not_taken(0xBFC03840), label(0xBFC0384C), not_taken(0xBFC0385C), label(0xBFC0386C), 0xBFC0388C,
             not_taken(0xBFC03898), label(0xBFC038C4), not_taken(0xBFC038DC), label(0xBFC038E4), label(0xBFC038F8))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(3);
        r[S0] = r[A1];
        CALL(kSyncStatus, 0xBFC0380C);
    RESUME(0xBFC0380C)
        RUN(3);
        GOTO_IF((r[V0] & kShellOpenBit) == 0, 0xBFC0384C);
    NOT_TAKEN(0xBFC03818)
        RUN(1);
        r[S1] = LOAD32(kDiscSignature);
        RUN(2);
        CALL(kDiscMount, 0xBFC03828);
    RESUME(0xBFC03828)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC038E4);
    NOT_TAKEN(0xBFC03830)
        RUN(1);
        r[T0] = LOAD32(kDiscSignature);
        RUN(2);
        GOTO_IF(r[T0] == r[S1], 0xBFC0384C);
    NOT_TAKEN(0xBFC03840)
        RUN(2);
        STORE32(kDiscSignature, r[S1]);
        r[V0] = 0;
        GOTO(0xBFC038E4);
    LABEL(0xBFC0384C)
        RUN(1);
        r[T0] = LOAD32(kSearchFresh);
        RUN(2);
        GOTO_IF(r[T0] != 0, 0xBFC0386C);
    NOT_TAKEN(0xBFC0385C)
        r[T1] = LOAD32(kSearchDirectory);
        r[T2] = LOAD32(kCachedDirectory);
        RUN(2);
        r[V0] = 0;
        GOTO_IF(r[T1] != r[T2], 0xBFC038E4);
    LABEL(0xBFC0386C)
        RUN(1);
        STORE32(kSearchFresh, 0);
        r[T0] = LOAD32(kLastMatchIndex);
        RUN(5);
        r[A0] = r[T0] + 1;
        r[A1] = kSearchPattern;
        CALL(kPathLookup, 0xBFC0388C);
    RESUME(0xBFC0388C)
        RUN(3);
        const bool none = r[V0] == 0xFFFFFFFFu;
        if (none)
            r[V0] = 0;
        GOTO_IF(none, 0xBFC038E4);
    NOT_TAKEN(0xBFC03898)
        RUN(1);
        STORE32(kLastMatchIndex, r[V0]);
        RUN(3);
        r[T0] = kDirectoryCache + kDirRecordBytes * r[V0];
        STORE32(r[S0] + kEntryAttributes, 0);
        r[T1] = LOAD32(r[T0] + kDirRecordExtent);
        STORE32(r[S0] + kEntryStart, r[T1]);
        r[T1] = LOAD32(r[T0] + kDirRecordLength);
        STORE32(r[S0] + kEntrySize, r[T1]);
        RUN(1);
        r[T1] = r[T0] + kDirRecordName;
        r[T2] = r[S0] + kEntryName;
    LABEL(0xBFC038C4)
        r[T3] = LOAD8U(r[T1]);
        RUN(1);
        r[T1] += 1;
        STORE8(r[T2], r[T3]);
        RUN(3);
        r[T2] += 1;
        GOTO_IF(r[T3] != 0, 0xBFC038C4);
    NOT_TAKEN(0xBFC038DC)
        RUN(2);
        r[V0] = r[T1];
    LABEL(0xBFC038E4)
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[RA] = LOAD32(r[SP] + 24);
        RUN(2);
        r[SP] += 32;
        RETURN();
    LABEL(0xBFC038F8)  // the range's word after the return: no path runs it
        RUN(1);
        RETURN();
    ROUTINE_END
}

// a0 = descriptor, a1 = pattern, a2 = directory entry (the three kept in the caller's
// argument slots, sp+24-sp+32): the search pattern upper-cased, '*' filled with '?' to 20
// characters, and the first match from the parent record on; 0 when nothing matched.
BIOS_ROUTINE(VireZAZI, 1FC038FC, 77, 0xBFC03918, not_taken(0xBFC03920), not_taken(0xBFC03934), label(0xBFC03938),
             not_taken(0xBFC03940), label(0xBFC03950), label(0xBFC03960), not_taken(0xBFC03974), not_taken(0xBFC03980),
             not_taken(0xBFC0398C), label(0xBFC03994), label(0xBFC0399C), 0xBFC039BC, label(0xBFC039C8),
             label(0xBFC039D4))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        STORE32(r[SP] + 24, r[A0]);
        STORE32(r[SP] + 28, r[A1]);
        STORE32(r[SP] + 32, r[A2]);
        RUN(2);
        CALL(kDiscMount, 0xBFC03918);
    RESUME(0xBFC03918)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC039C8);
    NOT_TAKEN(0xBFC03920)
        r[T1] = LOAD32(r[SP] + 28);
        r[T2] = LOAD8U(r[T1]);
        RUN(3);
        r[T0] = 0;
        GOTO_IF(r[T2] != 0, 0xBFC03960);
    NOT_TAKEN(0xBFC03934)
        RUN(1);
    LABEL(0xBFC03938)
        RUN(2);
        GOTO_IF(r[T0] >= kSearchPatternChars, 0xBFC03950);
    NOT_TAKEN(0xBFC03940)
        RUN(1);
        STORE8(kSearchPattern + r[T0], '?');
        RUN(2);
        r[T0] += 1;
        GOTO(0xBFC03938);
    LABEL(0xBFC03950)
        RUN(1);
        STORE8(kSearchPattern + kSearchPatternChars, 0);
        RUN(2);
        GOTO(0xBFC0399C);
    LABEL(0xBFC03960)
        RUN(1);
        r[T2] = upper(LOAD8U(r[T1] + r[T0]));
        RUN(3);
        GOTO_IF(r[T2] == 0, 0xBFC03994);
    NOT_TAKEN(0xBFC03974)
        RUN(3);
        GOTO_IF(r[T2] == '*', 0xBFC03938);
    NOT_TAKEN(0xBFC03980)
        // A pattern longer than the buffer is no pattern: it is emptied, so a later next
        // file cannot go on with a cut one.
        RUN(2);
        const bool full = r[T0] >= kSearchPatternChars;
        STORE8(full ? kSearchPattern : kSearchPattern + r[T0], full ? 0 : r[T2]);
        if (full)
            r[V0] = 0;
        GOTO_IF(full, 0xBFC039C8);
    NOT_TAKEN(0xBFC0398C)
        RUN(2);
        r[T0] += 1;
        GOTO(0xBFC03960);
    LABEL(0xBFC03994)
        RUN(1);
        STORE8(kSearchPattern + r[T0], 0);
    LABEL(0xBFC0399C)
        RUN(1);
        STORE32(kLastMatchIndex, 0);
        RUN(1);
        STORE32(kSearchFresh, 1);
        r[A0] = LOAD32(r[SP] + 24);
        r[A1] = LOAD32(r[SP] + 32);
        RUN(2);
        CALL(kCdNextFile, 0xBFC039BC);
    RESUME(0xBFC039BC)
        RUN(1);
        r[T0] = LOAD32(kCachedDirectory);
        STORE32(kSearchDirectory, r[T0]);
    LABEL(0xBFC039C8)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    LABEL(0xBFC039D4)  // the range's words after the return: no path runs them
        RUN(23);
        RETURN();
    ROUTINE_END
}

// a1 = the new directory path, stored upper-cased (at most 127 characters); then the mount,
// as a tail call whose 1 or 0 is the result.
BIOS_ROUTINE(VireZAZI, 1FC03A30, 18, label(0xBFC03A34), 0xBFC03A4C, label(0xBFC03A5C), not_taken(0xBFC03A64),
             label(0xBFC03A74))
{
    ROUTINE_BEGIN
        RUN(1);
        r[T0] = kCurrentDirectory;
    LABEL(0xBFC03A34)
        r[T1] = upper(LOAD8U(r[A1]));
        RUN(5);
        GOTO_IF(r[T1] != 0, 0xBFC03A5C);
    RESUME(0xBFC03A4C)
        STORE8(r[T0], 0);
        RUN(3);
        JUMP(kDiscMount);
    LABEL(0xBFC03A5C)
        RUN(2);
        GOTO_IF(r[T0] >= kCurrentDirectory + kCurrentDirectoryBytes - 1, 0xBFC03A4C);
    NOT_TAKEN(0xBFC03A64)
        STORE8(r[T0], r[T1]);
        RUN(3);
        r[A1] += 1;
        r[T0] += 1;
        GOTO(0xBFC03A34);
    LABEL(0xBFC03A74)  // the range's word after the loop's jump: no path runs it
        RUN(1);
        RETURN();
    ROUTINE_END
}
