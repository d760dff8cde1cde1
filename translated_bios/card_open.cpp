// The memory card's open and create, the synchronous header check that makes sure the card in
// the port is the one whose directory is cached, and the auto-format flag's setter.
//
// A create of 0 blocks makes a one-block entry of size 0 when a free entry is there; on a
// card without one it is refused with the no-room error (it would leave a file with no
// entry at all).
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/card_kit.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cardfs;

namespace {
// The open's stack frame: the 15 write marks, the first and the last allocated block, then
// s0-s6 and ra.
constexpr u32 kOpenMarks = 16;
constexpr u32 kOpenFirst = kOpenMarks + 4 * kEntries;
constexpr u32 kOpenPrevious = kOpenFirst + 4;
constexpr u32 kOpenSaves = kOpenPrevious + 24;
constexpr u32 kOpenFrame = kOpenSaves + 32;
static_assert(kOpenFrame == 136);
}

// a0 = new value: the old value of the auto-format flag.
BIOS_ROUTINE(VireZAZI, 1FC017C0, 4)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(kAutoFormat);
        RUN(1);
        STORE32(kAutoFormat, r[A0]);
        RUN(1);
        RETURN();
    ROUTINE_END
}

// a0 = unit: non-zero when the card in the port can be used. A card that answers with a
// header is taken as the cached one; a new card is loaded again; a card without a header is
// formatted when auto-format is on. A read that cannot start empties the port's directory
// and broken list. s0 = unit, s1 = port, s2 = the loop's index.
BIOS_ROUTINE(VireZAZI, 1FC01830, 97, 0xBFC01864, 0xBFC0186C, 0xBFC01874, 0xBFC01880, 0xBFC0188C, 0xBFC018A8,
             0xBFC018B8, 0xBFC018C8, 0xBFC018D0, 0xBFC018E0, 0xBFC018FC, 0xBFC01900, 0xBFC01910, 0xBFC0191C,
             0xBFC01924, 0xBFC01934, 0xBFC01938, label(0xBFC01950))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(8);
        r[S0] = r[A0];
        r[S1] = port_of(r[A0]);
        r[A1] = 0;
        r[A2] = kFrameBuffer + kFrameBytes * r[S1];
        r[T2] = kB0Vector;
        r[T1] = kB0ReadSector;
        CALL(kB0Vector, 0xBFC01864);
    RESUME(0xBFC01864)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC018FC);
    RESUME(0xBFC0186C)
        RUN(2);
        CALL(kCardWaitOutcome, 0xBFC01874);
    RESUME(0xBFC01874)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC018A8);
    RESUME(0xBFC01880)
        RUN(3);
        GOTO_IF(r[V0] != 3, 0xBFC01934);
    RESUME(0xBFC0188C)
        RUN(1);
        r[A0] = r[S0];
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[S2] = LOAD32(r[SP] + 24);
        r[RA] = LOAD32(r[SP] + 28);
        RUN(2);
        r[SP] += 32;
        JUMP(kLoadDirectory);
    RESUME(0xBFC018A8)
        r[T0] = LOAD8U(kFrameBuffer + kFrameBytes * r[S1]);
        RUN(3);
        GOTO_IF(r[T0] != 'M', 0xBFC018D0);
    RESUME(0xBFC018B8)
        r[T0] = LOAD8U(kFrameBuffer + kFrameBytes * r[S1] + 1);
        RUN(3);
        GOTO_IF(r[T0] != 'C', 0xBFC018D0);
    RESUME(0xBFC018C8)
        RUN(2);
        r[V0] = 1;
        GOTO(0xBFC01938);
    RESUME(0xBFC018D0)
        r[T0] = LOAD32(kAutoFormat);
        RUN(3);
        GOTO_IF(r[T0] == 0, 0xBFC01934);
    RESUME(0xBFC018E0)
        RUN(1);
        r[A0] = r[S0];
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[S2] = LOAD32(r[SP] + 24);
        r[RA] = LOAD32(r[SP] + 28);
        RUN(2);
        r[SP] += 32;
        JUMP(kCardFormat);
    RESUME(0xBFC018FC)
        RUN(1);
        r[S2] = 0;
    RESUME(0xBFC01900)
        RUN(4);
        r[A0] = entry_address(r[S1], r[S2]);
        r[A1] = kEntryBytes;
        CALL(kGuardedClear, 0xBFC01910);
    RESUME(0xBFC01910)
        RUN(3);
        r[S2] += 1;
        GOTO_IF(r[S2] < kEntries, 0xBFC01900);
    RESUME(0xBFC0191C)
        RUN(2);
        r[T0] = kBrokenList + 4 * kBrokenEntries * r[S1];
        r[T1] = 0;
    RESUME(0xBFC01924)
        STORE32(r[T0] + 4 * r[T1], 0xFFFFFFFFu);
        RUN(3);
        r[T1] += 1;
        GOTO_IF(r[T1] < kBrokenEntries, 0xBFC01924);
    RESUME(0xBFC01934)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC01938)
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[S2] = LOAD32(r[SP] + 24);
        r[RA] = LOAD32(r[SP] + 28);
        RUN(2);
        r[SP] += 32;
        RETURN();
    LABEL(0xBFC01950)
        // The words after the return's delay slot up to the next routine: no path runs them.
        RUN(25);
        RETURN();
    ROUTINE_END
}

// a0 = descriptor, a1 = name, a2 = mode: 0 opened (start, position 0, size), 1 failed with
// the reason in the descriptor's error. Mode 0x200 creates a file of mode >> 16 blocks;
// 0x8000 skips the header check. s0 = descriptor, s1 = name, s2 = mode, s3 = port, s4 = the
// port's cache, s5 = the entry index, s6 = a count; sp + 16 holds the 15 write marks,
// sp + 76 the first block, sp + 80 the block allocated last.
BIOS_ROUTINE(VireZAZI, 1FC01BC4, 202, 0xBFC01C08, 0xBFC01C0C, 0xBFC01C30, 0xBFC01C38, 0xBFC01C44, 0xBFC01C50, 0xBFC01C5C, 0xBFC01C6C,
             0xBFC01C78, 0xBFC01C8C, 0xBFC01C98, 0xBFC01CA4, 0xBFC01CCC, 0xBFC01CE0, 0xBFC01CEC, 0xBFC01CF8,
             0xBFC01D00, 0xBFC01D1C, 0xBFC01D20, 0xBFC01D2C, 0xBFC01D44, 0xBFC01D4C, 0xBFC01D58,
             0xBFC01D68, 0xBFC01D74, 0xBFC01DA0, 0xBFC01DBC, 0xBFC01DC4, 0xBFC01DCC, 0xBFC01DD8,
             0xBFC01DFC, 0xBFC01E00, 0xBFC01E0C, 0xBFC01E24, 0xBFC01E2C, 0xBFC01E34, 0xBFC01E40,
             0xBFC01E44, 0xBFC01E54, 0xBFC01E60, 0xBFC01E64, 0xBFC01E74, 0xBFC01E84, 0xBFC01E90, 0xBFC01E9C,
             0xBFC01EA8, 0xBFC01EB8, 0xBFC01EBC, label(0xBFC01EE4))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kOpenFrame;
        STORE32(r[SP] + kOpenSaves + 0, r[S0]);
        STORE32(r[SP] + kOpenSaves + 4, r[S1]);
        STORE32(r[SP] + kOpenSaves + 8, r[S2]);
        STORE32(r[SP] + kOpenSaves + 12, r[S3]);
        STORE32(r[SP] + kOpenSaves + 16, r[S4]);
        STORE32(r[SP] + kOpenSaves + 20, r[S5]);
        STORE32(r[SP] + kOpenSaves + 24, r[S6]);
        STORE32(r[SP] + kOpenSaves + 28, r[RA]);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        STORE32(r[S0] + kFdError, kErrBusy);
        r[T0] = LOAD32(r[S0] + kFdUnit);
        RUN(2);
        r[S3] = r[T0];
        CARD_TOWARD_ZERO(S3, 15, 0xBFC01C08, 0xBFC01C0C)
        RUN(6);
        r[S3] = static_cast<u32>(static_cast<i32>(r[S3]) >> 4);
        r[S4] = kDirectoryCache + kPortCacheBytes * r[S3];
        r[T1] = LOAD32(kPortState + 4 * r[S3]);
        RUN(2);
        GOTO_IF(r[T1] != 0, 0xBFC01EB8);
    RESUME(0xBFC01C30)
        RUN(2);
        CALL(kCardReset, 0xBFC01C38);
    RESUME(0xBFC01C38)
        RUN(3);
        GOTO_IF((r[S2] & kModeNoCheck) != 0, 0xBFC01C5C);
    RESUME(0xBFC01C44)
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(2);
        CALL(kCheckHeader, 0xBFC01C50);
    RESUME(0xBFC01C50)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC01EB8);
    RESUME(0xBFC01C5C)
        RUN(4);
        r[A0] = 0;
        r[T2] = kC0Vector;
        r[T1] = kC0SetFindMode;
        CALL(kC0Vector, 0xBFC01C6C);
    RESUME(0xBFC01C6C)
        RUN(3);
        GOTO_IF((r[S2] & kModeCreate) != 0, 0xBFC01CCC);
    RESUME(0xBFC01C78)
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(4);
        r[A1] = 0;
        r[A2] = r[S1];
        CALL(kFindEntry, 0xBFC01C8C);
    RESUME(0xBFC01C8C)
        RUN(3);
        GOTO_IF(r[V0] != 0xFFFFFFFFu, 0xBFC01CA4);
    RESUME(0xBFC01C98)
        RUN(1);
        STORE32(r[S0] + kFdError, kErrNoFile);
        RUN(1);
        GOTO(0xBFC01EB8);
    RESUME(0xBFC01CA4)
        RUN(2);
        r[T0] = r[S4] + kEntryBytes * r[V0];
        STORE32(r[S0] + kFdStart, r[V0]);
        STORE32(r[S0] + kFdPosition, 0);
        STORE32(r[S0] + kFdError, 0);
        r[T1] = LOAD32(r[T0] + kEntrySize);
        RUN(1);
        STORE32(r[S0] + kFdSize, r[T1]);
        RUN(2);
        r[V0] = 0;
        GOTO(0xBFC01EBC);
    RESUME(0xBFC01CCC)
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(4);
        r[A1] = 0;
        r[A2] = r[S1];
        CALL(kFindEntry, 0xBFC01CE0);
    RESUME(0xBFC01CE0)
        RUN(3);
        GOTO_IF(r[V0] == 0xFFFFFFFFu, 0xBFC01CF8);
    RESUME(0xBFC01CEC)
        RUN(1);
        STORE32(r[S0] + kFdError, kErrExists);
        RUN(1);
        GOTO(0xBFC01EB8);
    RESUME(0xBFC01CF8)
        RUN(2);
        r[S5] = 0;
        r[S6] = 0;
    RESUME(0xBFC01D00)
        RUN(2);
        r[T0] = r[S4] + kEntryBytes * r[S5];
        STORE32(r[SP] + kOpenMarks + 4 * r[S5], 0);
        r[T1] = LOAD32(r[T0] + kEntryState);
        RUN(3);
        GOTO_IF((r[T1] & 0xF0) != kKindFree, 0xBFC01D20);
    RESUME(0xBFC01D1C)
        RUN(1);
        r[S6] += 1;
    RESUME(0xBFC01D20)
        RUN(3);
        r[S5] += 1;
        GOTO_IF(r[S5] < kEntries, 0xBFC01D00);
    RESUME(0xBFC01D2C)
        RUN(2);
        r[T0] = r[S2] >> 16;
        r[T1] = r[T0] << 13;
        STORE32(r[S0] + kFdSize, r[T1]);
        RUN(3);
        // A file of 0 blocks still takes one entry: refused for want of room without one.
        GOTO_IF(r[S6] < r[T0] || r[S6] == 0, 0xBFC01EA8);
    RESUME(0xBFC01D44)
        RUN(2);
        r[S5] = 0;
        r[S6] = 0;
    RESUME(0xBFC01D4C)
        RUN(3);
        GOTO_IF(r[S5] >= kEntries, 0xBFC01E40);
    RESUME(0xBFC01D58)
        r[T0] = r[S4] + kEntryBytes * r[S5];
        r[T1] = LOAD32(r[T0] + kEntryState);
        RUN(3);
        GOTO_IF((r[T1] & 0xF0) != kKindFree, 0xBFC01E34);
    RESUME(0xBFC01D68)
        RUN(3);
        GOTO_IF(r[S6] != 0, 0xBFC01DD8);
    RESUME(0xBFC01D74)
        RUN(2);
        STORE32(r[T0] + kEntryState, kStateFirst);
        r[T1] = LOAD32(r[S0] + kFdSize);
        RUN(1);
        STORE32(r[T0] + kEntrySize, r[T1]);
        RUN(2);
        STORE32(r[SP] + kOpenMarks + 4 * r[S5], kStateFirst);
        STORE32(r[SP] + kOpenFirst, r[S5]);
        RUN(1);
        r[T3] = 0;
    RESUME(0xBFC01DA0)
        RUN(1);
        r[T5] = LOAD8U(r[S1] + r[T3]);
        RUN(1);
        STORE8(r[T0] + kEntryName + r[T3], r[T5]);
        RUN(3);
        r[T3] += 1;
        GOTO_IF(r[T5] == 0, 0xBFC01DC4);
    RESUME(0xBFC01DBC)
        RUN(2);
        GOTO_IF(r[T3] < kNameBytes, 0xBFC01DA0);
    // A name of 20 characters or more: the fill's test below finds the 20 bytes full.
    RESUME(0xBFC01DC4)
        RUN(2);
        GOTO_IF(r[T3] >= kNameBytes, 0xBFC01E00);
    RESUME(0xBFC01DCC)
        STORE8(r[T0] + kEntryName + r[T3], 0);
        RUN(2);
        r[T3] += 1;
        GOTO(0xBFC01DC4);
    RESUME(0xBFC01DD8)
        r[T2] = LOAD32(r[SP] + kOpenPrevious);
        RUN(2);
        r[T1] = r[S4] + kEntryBytes * r[T2];
        STORE16(r[T1] + kEntryNext, r[S5]);
        STORE32(r[T0] + kEntryState, kStateMiddle);
        r[T2] = LOAD32(r[SP] + kOpenMarks + 4 * r[S5]);
        RUN(3);
        GOTO_IF(r[T2] == kStateFirst, 0xBFC01E00);
    RESUME(0xBFC01DFC)
        STORE32(r[SP] + kOpenMarks + 4 * r[S5], kStateMiddle);
    RESUME(0xBFC01E00)
        RUN(3);
        r[T0] = r[S4] + kEntryBytes * r[S5];
        GOTO_IF(r[S6] + 1 < (r[S2] >> 16), 0xBFC01E2C);
    RESUME(0xBFC01E0C)
        RUN(2);
        STORE16(r[T0] + kEntryNext, 0xFFFF);
        RUN(3);
        GOTO_IF(r[S6] + 1 < 2, 0xBFC01E44);
    RESUME(0xBFC01E24)
        STORE32(r[T0] + kEntryState, kStateLast);
        RUN(1);
        GOTO(0xBFC01E44);
    RESUME(0xBFC01E2C)
        STORE32(r[SP] + kOpenPrevious, r[S5]);
        RUN(1);
        r[S6] += 1;
    RESUME(0xBFC01E34)
        RUN(3);
        r[S5] += 1;
        GOTO(0xBFC01D4C);
    RESUME(0xBFC01E40)
        RUN(1);
        GOTO(0xBFC01EA8);
    RESUME(0xBFC01E44)
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(3);
        r[A1] = r[SP] + kOpenMarks;
        CALL(kWriteDirectory, 0xBFC01E54);
    RESUME(0xBFC01E54)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC01E9C);
    RESUME(0xBFC01E60)
        RUN(1);
        r[S5] = 0;
    RESUME(0xBFC01E64)
        r[T2] = LOAD32(r[SP] + kOpenMarks + 4 * r[S5]);
        RUN(3);
        GOTO_IF(r[T2] == 0, 0xBFC01E84);
    RESUME(0xBFC01E74)
        RUN(1);
        r[T0] = r[S4] + kEntryBytes * r[S5];
        STORE32(r[T0] + kEntryState, kStateFree);
        STORE32(r[T0] + kEntrySize, 0);
        STORE16(r[T0] + kEntryNext, 0xFFFF);
    RESUME(0xBFC01E84)
        RUN(3);
        r[S5] += 1;
        GOTO_IF(r[S5] < kEntries, 0xBFC01E64);
    RESUME(0xBFC01E90)
        RUN(1);
        STORE32(r[S0] + kFdError, kErrBusy);
        RUN(1);
        GOTO(0xBFC01EB8);
    RESUME(0xBFC01E9C)
        r[V0] = LOAD32(r[SP] + kOpenFirst);
        RUN(2);
        GOTO(0xBFC01CA4);
    RESUME(0xBFC01EA8)
        RUN(2);
        STORE32(r[S0] + kFdError, kErrNoRoom);
        RUN(1);
        GOTO(0xBFC01EB8);
    RESUME(0xBFC01EB8)
        RUN(1);
        r[V0] = 1;
    RESUME(0xBFC01EBC)
        r[S0] = LOAD32(r[SP] + kOpenSaves + 0);
        r[S1] = LOAD32(r[SP] + kOpenSaves + 4);
        r[S2] = LOAD32(r[SP] + kOpenSaves + 8);
        r[S3] = LOAD32(r[SP] + kOpenSaves + 12);
        r[S4] = LOAD32(r[SP] + kOpenSaves + 16);
        r[S5] = LOAD32(r[SP] + kOpenSaves + 20);
        r[S6] = LOAD32(r[SP] + kOpenSaves + 24);
        r[RA] = LOAD32(r[SP] + kOpenSaves + 28);
        RUN(2);
        r[SP] += kOpenFrame;
        RETURN();
    LABEL(0xBFC01EE4)
        // The words after the return's delay slot up to the next routine: no path runs them.
        RUN(2);
        RETURN();
    ROUTINE_END
}
