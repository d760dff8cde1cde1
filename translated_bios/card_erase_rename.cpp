// The memory card's erase and rename: each checks that the card is the one whose directory
// is cached, changes the cache, then writes the changed directory frames. When the write
// fails, an erase leaves every entry it touched free and a rename puts the old name back.
// Neither moves file data.
//
// The chain walk of an erase ends at a link outside the directory. A new name longer than
// the 20 characters a card name holds is refused as an invalid argument before anything
// changes; the old name put back after a failed write is cut at 20 characters, so neither
// copy reaches past the entry's name field. A unit that names neither port is refused as a
// busy port.
#include "translated_bios/card_file_ops_addresses.h"
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/card_kit.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cardfs;

namespace {
// Both frames: the 15 write marks, then s0-s4 and ra.
constexpr u32 kMarks = 16;
constexpr u32 kSaves = 80;
constexpr u32 kFrame = 104;
static_assert(kMarks + 4 * kEntries <= kSaves && kSaves + 24 == kFrame);
}

// a0 = descriptor, a1 = name (may hold '?'): 0 when the first matching file in use is
// erased, 1 with error 2 (no such file) or 16 (busy, card unusable, write failed).
// s0 = descriptor, s1 = name, s2 = port, s3 = the entry the walk is at, s4 = blocks left.
BIOS_ROUTINE(VireZAZI, 1FC01EEC, 150, 0xBFC01F20, 0xBFC01F24, 0xBFC01F34, 0xBFC01F44, 0xBFC01F4C, 0xBFC01F58, 0xBFC01F64, 0xBFC01F74,
             0xBFC01F84, 0xBFC01F90, 0xBFC01F9C, 0xBFC01FA4, 0xBFC01FB4, 0xBFC01FD4, 0xBFC01FD8, 0xBFC01FE8, 0xBFC01FF0,
             0xBFC01FF8, 0xBFC0200C, 0xBFC0201C, 0xBFC0202C, 0xBFC0203C,
             0xBFC02054, 0xBFC0205C, 0xBFC0206C, 0xBFC02078, 0xBFC02088, 0xBFC0208C,
             0xBFC0209C, 0xBFC020AC, 0xBFC020B8, 0xBFC020C4, 0xBFC020C8, label(0xBFC020E8))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kFrame;
        STORE32(r[SP] + kSaves + 0, r[S0]);
        STORE32(r[SP] + kSaves + 4, r[S1]);
        STORE32(r[SP] + kSaves + 8, r[S2]);
        STORE32(r[SP] + kSaves + 12, r[S3]);
        STORE32(r[SP] + kSaves + 16, r[S4]);
        STORE32(r[SP] + kSaves + 20, r[RA]);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1];
        STORE32(r[S0] + kFdError, kErrBusy);
        r[T0] = LOAD32(r[S0] + kFdUnit);
        RUN(2);
        r[S2] = r[T0];
        CARD_TOWARD_ZERO(S2, 15, 0xBFC01F20, 0xBFC01F24)
        RUN(4);
        r[S2] = static_cast<u32>(static_cast<i32>(r[S2]) >> 4);
        GOTO_IF(r[S2] >= ops::kPorts, 0xBFC020C4);
    RESUME(0xBFC01F34)
        r[T1] = LOAD32(kPortState + 4 * r[S2]);
        RUN(3);
        GOTO_IF(r[T1] != 0, 0xBFC020C4);
    RESUME(0xBFC01F44)
        RUN(2);
        CALL(kCardReset, 0xBFC01F4C);
    RESUME(0xBFC01F4C)
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(2);
        CALL(kCheckHeader, 0xBFC01F58);
    RESUME(0xBFC01F58)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC020C4);
    RESUME(0xBFC01F64)
        RUN(4);
        r[A0] = 0;
        r[T2] = kC0Vector;
        r[T1] = kC0SetFindMode;
        CALL(kC0Vector, 0xBFC01F74);
    RESUME(0xBFC01F74)
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(3);
        r[A1] = 0;
        r[A2] = r[S1];
        CALL(kFindEntry, 0xBFC01F84);
    RESUME(0xBFC01F84)
        RUN(3);
        GOTO_IF(r[V0] != 0xFFFFFFFFu, 0xBFC01F9C);
    RESUME(0xBFC01F90)
        RUN(1);
        STORE32(r[S0] + kFdError, kErrNoFile);
        RUN(1);
        GOTO(0xBFC020C4);
    RESUME(0xBFC01F9C)
        RUN(2);
        r[S3] = r[V0];
        r[T0] = 0;
    RESUME(0xBFC01FA4)
        STORE32(r[SP] + kMarks + 4 * r[T0], 0);
        RUN(3);
        r[T0] += 1;
        GOTO_IF(r[T0] < kEntries, 0xBFC01FA4);
    RESUME(0xBFC01FB4)
        RUN(2);
        r[T1] = entry_address(r[S2], r[S3]);
        STORE32(r[T1] + kEntryState, kStateDeletedFirst);
        RUN(1);
        STORE32(r[SP] + kMarks + 4 * r[S3], kStateFirst);
        r[T2] = LOAD32(r[T1] + kEntrySize);
        RUN(2);
        CARD_TOWARD_ZERO(T2, kBlockBytes - 1, 0xBFC01FD4, 0xBFC01FD8)
        RUN(4);
        r[S4] = static_cast<u32>((static_cast<i32>(r[T2]) >> 13) - 1);
        GOTO_IF(static_cast<i32>(r[S4]) <= 0, 0xBFC0205C);
    RESUME(0xBFC01FE8)
        r[S3] = LOAD16S(r[T1] + kEntryNext);
        RUN(1);
    RESUME(0xBFC01FF0)
        // The chain's end is -1; any other link outside the directory ends it too.
        RUN(2);
        GOTO_IF(r[S3] >= kEntries, 0xBFC0205C);
    RESUME(0xBFC01FF8)
        RUN(2);
        r[T1] = entry_address(r[S2], r[S3]);
        r[T3] = LOAD16S(r[T1] + kEntryNext);
        RUN(2);
        GOTO_IF(r[T3] != 0xFFFFFFFFu, 0xBFC0202C);
    RESUME(0xBFC0200C)
        r[T2] = LOAD32(r[T1] + kEntryState);
        RUN(3);
        GOTO_IF(r[T2] != kStateLast, 0xBFC0205C);
    RESUME(0xBFC0201C)
        STORE32(r[T1] + kEntryState, 0xA3);
        RUN(1);
        STORE32(r[SP] + kMarks + 4 * r[S3], kStateMiddle);
        RUN(1);
        GOTO(0xBFC0205C);
    RESUME(0xBFC0202C)
        r[T2] = LOAD32(r[T1] + kEntryState);
        RUN(3);
        GOTO_IF(r[T2] != kStateMiddle, 0xBFC0205C);
    RESUME(0xBFC0203C)
        STORE32(r[T1] + kEntryState, 0xA2);
        RUN(1);
        STORE32(r[SP] + kMarks + 4 * r[S3], kStateMiddle);
        RUN(3);
        r[S4] -= 1;
        GOTO_IF(r[S4] == 0, 0xBFC0205C);
    RESUME(0xBFC02054)
        RUN(2);
        r[S3] = r[T3];
        GOTO(0xBFC01FF0);
    RESUME(0xBFC0205C)
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(3);
        r[A1] = r[SP] + kMarks;
        CALL(kWriteDirectory, 0xBFC0206C);
    RESUME(0xBFC0206C)
        RUN(3);
        GOTO_IF(r[V0] != 0, 0xBFC02088);
    RESUME(0xBFC02078)
        RUN(1);
        STORE32(r[S0] + kFdError, 0);
        RUN(2);
        r[V0] = 0;
        GOTO(0xBFC020C8);
    RESUME(0xBFC02088)
        RUN(1);
        r[T0] = 0;
    RESUME(0xBFC0208C)
        r[T2] = LOAD32(r[SP] + kMarks + 4 * r[T0]);
        RUN(3);
        GOTO_IF(r[T2] == 0, 0xBFC020AC);
    RESUME(0xBFC0209C)
        RUN(1);
        r[T1] = entry_address(r[S2], r[T0]);
        STORE32(r[T1] + kEntrySize, 0);
        STORE16(r[T1] + kEntryNext, 0xFFFF);
        STORE32(r[T1] + kEntryState, kStateFree);
    RESUME(0xBFC020AC)
        RUN(3);
        r[T0] += 1;
        GOTO_IF(r[T0] < kEntries, 0xBFC0208C);
    RESUME(0xBFC020B8)
        RUN(1);
        STORE32(r[S0] + kFdError, kErrBusy);
        RUN(1);
    RESUME(0xBFC020C4)
        RUN(1);
        r[V0] = 1;
    RESUME(0xBFC020C8)
        r[S0] = LOAD32(r[SP] + kSaves + 0);
        r[S1] = LOAD32(r[SP] + kSaves + 4);
        r[S2] = LOAD32(r[SP] + kSaves + 8);
        r[S3] = LOAD32(r[SP] + kSaves + 12);
        r[S4] = LOAD32(r[SP] + kSaves + 16);
        r[RA] = LOAD32(r[SP] + kSaves + 20);
        RUN(2);
        r[SP] += kFrame;
        RETURN();
    LABEL(0xBFC020E8)
        // The words after the return's delay slot up to the next-file search: no path runs
        // them.
        RUN(23);
        RETURN();
    ROUTINE_END
}

// a0 = descriptor, a1 = old name, a2 = the new name's descriptor (the same card: not looked
// at), a3 = new name: 0 when the first file in use matching the old name carries the new
// one, 1 with error 2 (no such file), 16 (busy, card unusable, write failed), 17 (a file
// matches the new name) or 22 (the new name is too long). s0 = descriptor, s1 = old name,
// s2 = new name, s3 = port, s4 = the entry; t1 walks the entry's name field.
// The new name's length test (its loop and where it ends) has checks but no resume entries:
// the routine has 23, at the block starts of the rest.
BIOS_ROUTINE(VireZAZI, 1FC023C8, 99, not_taken(0xBFC02404), 0xBFC02410, 0xBFC02418, 0xBFC02424, 0xBFC0242C, 0xBFC0243C,
             label(0xBFC02440), not_taken(0xBFC0244C), not_taken(0xBFC02458), label(0xBFC02464), 0xBFC02474, 0xBFC0247C,
             0xBFC02488, 0xBFC02498, 0xBFC024A0, 0xBFC024AC, 0xBFC024B0, 0xBFC024C0, 0xBFC024C8,
             0xBFC024DC, 0xBFC024EC, 0xBFC024F4, 0xBFC02500, 0xBFC02508, 0xBFC02520, 0xBFC02524,
             0xBFC02530, 0xBFC02534)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kFrame;
        STORE32(r[SP] + kSaves + 0, r[S0]);
        STORE32(r[SP] + kSaves + 4, r[S1]);
        STORE32(r[SP] + kSaves + 8, r[S2]);
        STORE32(r[SP] + kSaves + 12, r[S3]);
        STORE32(r[SP] + kSaves + 16, r[S4]);
        STORE32(r[SP] + kSaves + 20, r[RA]);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A3];
        STORE32(r[S0] + kFdError, kErrBusy);
        r[T0] = LOAD32(r[S0] + kFdUnit);
        RUN(3);
        r[S3] = port_of(r[T0]);
        GOTO_IF(r[S3] >= ops::kPorts, 0xBFC02530);
    NOT_TAKEN(0xBFC02404)
        r[T1] = LOAD32(kPortState + 4 * r[S3]);
        RUN(2);
        GOTO_IF(r[T1] != 0, 0xBFC02530);
    RESUME(0xBFC02410)
        RUN(2);
        CALL(kCardReset, 0xBFC02418);
    RESUME(0xBFC02418)
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(2);
        CALL(kCheckHeader, 0xBFC02424);
    RESUME(0xBFC02424)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC02530);
    RESUME(0xBFC0242C)
        RUN(4);
        r[A0] = 0;
        r[T2] = kC0Vector;
        r[T1] = kC0SetFindMode;
        CALL(kC0Vector, 0xBFC0243C);
    RESUME(0xBFC0243C)
        RUN(1);
        r[T0] = 0;
    LABEL(0xBFC02440)
        r[T1] = LOAD8U(r[S2] + r[T0]);
        RUN(2);
        GOTO_IF(r[T1] == 0, 0xBFC02464);
    NOT_TAKEN(0xBFC0244C)
        RUN(3);
        r[T0] += 1;
        GOTO_IF(r[T0] <= kNameBytes, 0xBFC02440);
    NOT_TAKEN(0xBFC02458)
        RUN(1);
        STORE32(r[S0] + kFdError, ops::kErrInvalid);
        RUN(1);
        GOTO(0xBFC02530);
    LABEL(0xBFC02464)
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(3);
        r[A1] = 0;
        r[A2] = r[S2];
        CALL(kFindEntry, 0xBFC02474);
    RESUME(0xBFC02474)
        RUN(2);
        GOTO_IF(r[V0] == 0xFFFFFFFFu, 0xBFC02488);
    RESUME(0xBFC0247C)
        RUN(1);
        STORE32(r[S0] + kFdError, kErrExists);
        RUN(1);
        GOTO(0xBFC02530);
    RESUME(0xBFC02488)
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(3);
        r[A1] = 0;
        r[A2] = r[S1];
        CALL(kFindEntry, 0xBFC02498);
    RESUME(0xBFC02498)
        RUN(2);
        GOTO_IF(r[V0] != 0xFFFFFFFFu, 0xBFC024AC);
    RESUME(0xBFC024A0)
        RUN(1);
        STORE32(r[S0] + kFdError, kErrNoFile);
        RUN(1);
        GOTO(0xBFC02530);
    RESUME(0xBFC024AC)
        RUN(1);
        r[S4] = r[V0];
        r[T0] = 0;
    RESUME(0xBFC024B0)
        STORE32(r[SP] + kMarks + 4 * r[T0], 0);
        RUN(3);
        r[T0] += 1;
        GOTO_IF(r[T0] < kEntries, 0xBFC024B0);
    RESUME(0xBFC024C0)
        RUN(2);
        r[T1] = entry_address(r[S3], r[S4]) + kEntryName;
        r[T0] = 0;
    RESUME(0xBFC024C8)
        r[T3] = LOAD8U(r[S2] + r[T0]);
        RUN(1);
        STORE8(r[T1] + r[T0], r[T3]);
        RUN(2);
        r[T0] += 1;
        GOTO_IF(r[T3] != 0, 0xBFC024C8);
    RESUME(0xBFC024DC)
        STORE32(r[SP] + kMarks + 4 * r[S4], kStateFirst);
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(2);
        r[A1] = r[SP] + kMarks;
        CALL(kWriteDirectory, 0xBFC024EC);
    RESUME(0xBFC024EC)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC02500);
    RESUME(0xBFC024F4)
        STORE32(r[S0] + kFdError, 0);
        RUN(2);
        r[V0] = 0;
        GOTO(0xBFC02534);
    RESUME(0xBFC02500)
        RUN(2);
        r[T1] = entry_address(r[S3], r[S4]) + kEntryName;
        r[T0] = 0;
    RESUME(0xBFC02508)
        // Cut at 20 characters: the 21st byte of the field becomes the terminator.
        r[T3] = r[T0] < kNameBytes ? LOAD8U(r[S1] + r[T0]) : 0;
        RUN(1);
        STORE8(r[T1] + r[T0], r[T3]);
        RUN(3);
        r[T0] += 1;
        GOTO_IF(r[T3] != 0, 0xBFC02508);
    RESUME(0xBFC02520)
        RUN(1);
        GOTO(0xBFC02524);
    RESUME(0xBFC02524)
        RUN(1);
        STORE32(r[S0] + kFdError, kErrBusy);
        RUN(1);
    RESUME(0xBFC02530)
        RUN(1);
        r[V0] = 1;
    RESUME(0xBFC02534)
        r[S0] = LOAD32(r[SP] + kSaves + 0);
        r[S1] = LOAD32(r[SP] + kSaves + 4);
        r[S2] = LOAD32(r[SP] + kSaves + 8);
        r[S3] = LOAD32(r[SP] + kSaves + 12);
        r[S4] = LOAD32(r[SP] + kSaves + 16);
        r[RA] = LOAD32(r[SP] + kSaves + 20);
        RUN(2);
        r[SP] += kFrame;
        RETURN();
    ROUTINE_END
}
