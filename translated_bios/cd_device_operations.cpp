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
BIOS_ROUTINE(VireZAZI, 1FC035B4, 75, 0xBFC035D4, 0xBFC035E8, label(0xBFC03600), label(0xBFC03604), label(0xBFC0362C), label(0xBFC03644), 0xBFC0366C, 0xBFC0367C, label(0xBFC03688), label(0xBFC03698), label(0xBFC036CC))
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 64;
        k.store32(r[SP] + 52, r[S0]);
        k.store32(r[SP] + 56, r[S1]);
        k.store32(r[SP] + 60, r[RA]);
        k.run(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        CALL(kSyncStatus, 0xBFC035D4);
    RESUME(0xBFC035D4)
        k.run(3);
        if ((r[V0] & kShellOpenBit) == 0)
            GOTO(0xBFC03600);
        k.run(2);
        CALL(kDiscMount, 0xBFC035E8);
    RESUME(0xBFC035E8)
        k.run(2);
        if (r[V0] != 0)
            GOTO(0xBFC03600);
        k.run(1);
        k.store32(r[S0] + kFdError, kErrBusy);
        k.run(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC036CC);
    LABEL(0xBFC03600)
        k.run(1);
        r[T0] = 0;
        r[T1] = 0;
    LABEL(0xBFC03604)
        k.run(1);
        r[T2] = upper(k.load8u(r[S1] + r[T0]));
        k.run(5);
        if (r[T2] == 0)
            GOTO(0xBFC0362C);
        if (r[T0] >= kOpenNameBytes - 1)
            GOTO(0xBFC03688);
        if (r[T2] == ';')
            r[T1] = 1;
        k.store8(r[SP] + 16 + r[T0], r[T2]);
        k.run(2);
        r[T0] += 1;
        GOTO(0xBFC03604);
    LABEL(0xBFC0362C)
        k.run(1);
        k.store8(r[SP] + 16 + r[T0], 0);
        k.run(2);
        if (r[T1] != 0)
            GOTO(0xBFC0366C);
        k.run(2);
        r[T2] = kVersionSuffixText;
        r[T3] = 0;
    LABEL(0xBFC03644)
        r[T4] = k.load8u(r[T2] + r[T3]);
        k.run(3);
        if (r[T4] != 0 && r[T3] < kOpenNameBytes) {
            r[T3] += 1;
            GOTO(0xBFC03644);
        }
        k.run(2);
        if (r[T0] + r[T3] >= kOpenNameBytes)
            GOTO(0xBFC03688);
        k.run(4);
        r[A0] = r[SP] + 16;
        r[A1] = kVersionSuffixText;
        CALL(kStringAppend, 0xBFC0366C);
    RESUME(0xBFC0366C)
        k.run(4);
        r[A0] = 0;
        r[A1] = r[SP] + 16;
        CALL(kPathLookup, 0xBFC0367C);
    RESUME(0xBFC0367C)
        k.run(3);
        if (r[V0] != 0xFFFFFFFFu)
            GOTO(0xBFC03698);
    LABEL(0xBFC03688)
        k.run(1);
        k.store32(r[S0] + kFdError, kErrNoFile);
        k.run(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC036CC);
    LABEL(0xBFC03698)
        k.run(3);
        r[T0] = kDirectoryCache + kDirRecordBytes * r[V0];
        r[T1] = k.load32(r[T0] + kDirRecordExtent);
        k.store32(r[S0] + kFdStart, r[T1]);
        k.store32(r[S0] + kFdPosition, 0);
        r[T1] = k.load32(r[T0] + kDirRecordLength);
        k.store32(r[S0] + kFdSize, r[T1]);
        k.store32(r[S0] + kFdError, 0);
        k.run(1);
        r[T1] = k.load32(kDiscSignature);
        k.store32(r[S0] + kFdUnit, r[T1]);
        k.run(1);
        r[V0] = 0;
    LABEL(0xBFC036CC)
        r[S0] = k.load32(r[SP] + 52);
        r[S1] = k.load32(r[SP] + 56);
        r[RA] = k.load32(r[SP] + 60);
        k.run(2);
        r[SP] += 64;
        RETURN();
    ROUTINE_END
}

// a0 = descriptor, a1 = buffer (kept at sp+44), a2 = length in bytes: the bytes of the file
// accounted (the whole sectors are read), or -1 with the error set. The sector count is kept
// at sp+16; s0 = descriptor, s1 = length.
BIOS_ROUTINE(VireZAZI, 1FC036E0, 68, 0xBFC03734, 0xBFC03748, 0xBFC03788, label(0xBFC037B8), label(0xBFC037C8), label(0xBFC037D4))
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 40;
        k.store32(r[SP] + 20, r[S0]);
        k.store32(r[SP] + 24, r[S1]);
        k.store32(r[SP] + 28, r[RA]);
        k.store32(r[SP] + 44, r[A1]);
        k.run(2);
        r[S0] = r[A0];
        r[S1] = r[A2];
        r[T0] = k.load32(r[S0] + kFdPosition);
        k.run(3);
        if ((r[S1] & 0x7FF) != 0)
            GOTO(0xBFC037B8);
        k.run(2);
        if ((r[T0] & 0x7FF) != 0)
            GOTO(0xBFC037B8);
        k.run(2);
        if (static_cast<i32>(r[S1]) < 0)
            GOTO(0xBFC037B8);
        r[T1] = k.load32(r[S0] + kFdSize);
        k.run(3);
        if (!(r[T0] < r[T1]))
            GOTO(0xBFC037B8);
        k.run(2);
        CALL(kSyncStatus, 0xBFC03734);
    RESUME(0xBFC03734)
        k.run(3);
        if ((r[V0] & kShellOpenBit) != 0)
            GOTO(0xBFC037C8);
        k.run(2);
        CALL(kDiscMount, 0xBFC03748);
    RESUME(0xBFC03748)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC037C8);
        r[T0] = k.load32(r[S0] + kFdUnit);
        k.run(1);
        r[T1] = k.load32(kDiscSignature);
        k.run(2);
        if (r[T0] != r[T1])
            GOTO(0xBFC037C8);
        k.run(1);
        r[A0] = r[S1] >> 11;
        k.store32(r[SP] + 16, r[A0]);
        r[T0] = k.load32(r[S0] + kFdStart);
        r[T1] = k.load32(r[S0] + kFdPosition);
        k.run(2);
        r[A1] = r[T0] + (r[T1] >> 11);
        r[A2] = k.load32(r[SP] + 44);
        k.run(2);
        CALL(kReadSectors, 0xBFC03788);
    RESUME(0xBFC03788)
        r[T0] = k.load32(r[SP] + 16);
        k.run(2);
        if (r[V0] != r[T0])
            GOTO(0xBFC037C8);
        r[T0] = k.load32(r[S0] + kFdPosition);
        r[T1] = k.load32(r[S0] + kFdSize);
        k.run(4);
        r[V0] = r[S1];
        if (r[T0] + r[S1] > r[T1])
            r[V0] = r[T1] - r[T0];
        k.store32(r[S0] + kFdPosition, r[T0] + r[V0]);
        k.run(2);
        GOTO(0xBFC037D4);
    LABEL(0xBFC037B8)
        k.run(1);
        k.store32(r[S0] + kFdError, kErrInvalid);
        k.run(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC037D4);
    LABEL(0xBFC037C8)
        k.run(1);
        k.store32(r[S0] + kFdError, kErrBusy);
        k.run(1);
        r[V0] = 0xFFFFFFFFu;
    LABEL(0xBFC037D4)
        r[S0] = k.load32(r[SP] + 20);
        r[S1] = k.load32(r[SP] + 24);
        r[RA] = k.load32(r[SP] + 28);
        k.run(2);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

// a1 = directory entry: the next record matching the search pattern, or 0. A changed disc,
// or a directory cache another lookup replaced, ends the search. s0 = entry, s1 = the
// signature before a remount.
BIOS_ROUTINE(VireZAZI, 1FC037F0, 67, 0xBFC0380C, 0xBFC03828, label(0xBFC0384C), label(0xBFC0386C), 0xBFC0388C, label(0xBFC038C4), label(0xBFC038E4))
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 32;
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 20, r[S1]);
        k.store32(r[SP] + 24, r[RA]);
        k.run(3);
        r[S0] = r[A1];
        CALL(kSyncStatus, 0xBFC0380C);
    RESUME(0xBFC0380C)
        k.run(3);
        if ((r[V0] & kShellOpenBit) == 0)
            GOTO(0xBFC0384C);
        k.run(1);
        r[S1] = k.load32(kDiscSignature);
        k.run(2);
        CALL(kDiscMount, 0xBFC03828);
    RESUME(0xBFC03828)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC038E4);
        k.run(1);
        r[T0] = k.load32(kDiscSignature);
        k.run(2);
        if (r[T0] == r[S1])
            GOTO(0xBFC0384C);
        k.run(2);
        k.store32(kDiscSignature, r[S1]);
        r[V0] = 0;
        GOTO(0xBFC038E4);
    LABEL(0xBFC0384C)
        k.run(1);
        r[T0] = k.load32(kSearchFresh);
        k.run(2);
        if (r[T0] != 0)
            GOTO(0xBFC0386C);
        r[T1] = k.load32(kSearchDirectory);
        r[T2] = k.load32(kCachedDirectory);
        k.run(2);
        r[V0] = 0;
        if (r[T1] != r[T2])
            GOTO(0xBFC038E4);
    LABEL(0xBFC0386C)
        k.run(1);
        k.store32(kSearchFresh, 0);
        r[T0] = k.load32(kLastMatchIndex);
        k.run(5);
        r[A0] = r[T0] + 1;
        r[A1] = kSearchPattern;
        CALL(kPathLookup, 0xBFC0388C);
    RESUME(0xBFC0388C)
        k.run(3);
        if (r[V0] == 0xFFFFFFFFu) {
            r[V0] = 0;
            GOTO(0xBFC038E4);
        }
        k.run(1);
        k.store32(kLastMatchIndex, r[V0]);
        k.run(3);
        r[T0] = kDirectoryCache + kDirRecordBytes * r[V0];
        k.store32(r[S0] + kEntryAttributes, 0);
        r[T1] = k.load32(r[T0] + kDirRecordExtent);
        k.store32(r[S0] + kEntryStart, r[T1]);
        r[T1] = k.load32(r[T0] + kDirRecordLength);
        k.store32(r[S0] + kEntrySize, r[T1]);
        k.run(1);
        r[T1] = r[T0] + kDirRecordName;
        r[T2] = r[S0] + kEntryName;
    LABEL(0xBFC038C4)
        r[T3] = k.load8u(r[T1]);
        k.run(1);
        r[T1] += 1;
        k.store8(r[T2], r[T3]);
        k.run(3);
        r[T2] += 1;
        if (r[T3] != 0)
            GOTO(0xBFC038C4);
        k.run(2);
        r[V0] = r[T1];
    LABEL(0xBFC038E4)
        r[S0] = k.load32(r[SP] + 16);
        r[S1] = k.load32(r[SP] + 20);
        r[RA] = k.load32(r[SP] + 24);
        k.run(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// a0 = descriptor, a1 = pattern, a2 = directory entry (the three kept in the caller's
// argument slots, sp+24-sp+32): the search pattern upper-cased, '*' filled with '?' to 20
// characters, and the first match from the parent record on; 0 when nothing matched.
BIOS_ROUTINE(VireZAZI, 1FC038FC, 77, 0xBFC03918, label(0xBFC03938), label(0xBFC03950), label(0xBFC03960), label(0xBFC03994), label(0xBFC0399C), 0xBFC039BC, label(0xBFC039C8))
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 16, r[RA]);
        k.store32(r[SP] + 24, r[A0]);
        k.store32(r[SP] + 28, r[A1]);
        k.store32(r[SP] + 32, r[A2]);
        k.run(2);
        CALL(kDiscMount, 0xBFC03918);
    RESUME(0xBFC03918)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC039C8);
        r[T1] = k.load32(r[SP] + 28);
        r[T2] = k.load8u(r[T1]);
        k.run(3);
        r[T0] = 0;
        if (r[T2] != 0)
            GOTO(0xBFC03960);
        k.run(1);
    LABEL(0xBFC03938)
        k.run(2);
        if (r[T0] >= kSearchPatternChars)
            GOTO(0xBFC03950);
        k.run(1);
        k.store8(kSearchPattern + r[T0], '?');
        k.run(2);
        r[T0] += 1;
        GOTO(0xBFC03938);
    LABEL(0xBFC03950)
        k.run(1);
        k.store8(kSearchPattern + kSearchPatternChars, 0);
        k.run(2);
        GOTO(0xBFC0399C);
    LABEL(0xBFC03960)
        k.run(1);
        r[T2] = upper(k.load8u(r[T1] + r[T0]));
        k.run(3);
        if (r[T2] == 0)
            GOTO(0xBFC03994);
        if (r[T2] == '*')
            GOTO(0xBFC03938);
        k.run(5);
        {
            // A pattern longer than the buffer is no pattern: it is emptied, so a later
            // next file cannot go on with a cut one.
            const bool full = r[T0] >= kSearchPatternChars;
            k.store8(full ? kSearchPattern : kSearchPattern + r[T0], full ? 0 : r[T2]);
            if (full) {
                r[V0] = 0;
                GOTO(0xBFC039C8);
            }
        }
        k.run(2);
        r[T0] += 1;
        GOTO(0xBFC03960);
    LABEL(0xBFC03994)
        k.run(1);
        k.store8(kSearchPattern + r[T0], 0);
    LABEL(0xBFC0399C)
        k.run(1);
        k.store32(kLastMatchIndex, 0);
        k.run(1);
        k.store32(kSearchFresh, 1);
        r[A0] = k.load32(r[SP] + 24);
        r[A1] = k.load32(r[SP] + 32);
        k.run(2);
        CALL(kCdNextFile, 0xBFC039BC);
    RESUME(0xBFC039BC)
        k.run(1);
        r[T0] = k.load32(kCachedDirectory);
        k.store32(kSearchDirectory, r[T0]);
    LABEL(0xBFC039C8)
        r[RA] = k.load32(r[SP] + 16);
        k.run(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// a1 = the new directory path, stored upper-cased (at most 127 characters); then the mount,
// as a tail call whose 1 or 0 is the result.
BIOS_ROUTINE(VireZAZI, 1FC03A30, 18, label(0xBFC03A34), 0xBFC03A4C, label(0xBFC03A5C))
{
    ROUTINE_BEGIN
        k.run(1);
        r[T0] = kCurrentDirectory;
    LABEL(0xBFC03A34)
        r[T1] = upper(k.load8u(r[A1]));
        k.run(5);
        if (r[T1] != 0)
            GOTO(0xBFC03A5C);
    RESUME(0xBFC03A4C)
        k.store8(r[T0], 0);
        k.run(3);
        JUMP(kDiscMount);
    LABEL(0xBFC03A5C)
        k.run(2);
        if (r[T0] >= kCurrentDirectory + kCurrentDirectoryBytes - 1)
            GOTO(0xBFC03A4C);
        k.store8(r[T0], r[T1]);
        k.run(3);
        r[A1] += 1;
        r[T0] += 1;
        GOTO(0xBFC03A34);
    ROUTINE_END
}
