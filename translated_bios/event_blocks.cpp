// The event control blocks: the table's creation in kernel memory, the search for a free
// entry, and open, enable, disable, close, test and wait through a handle. The table is
// the one the words at 0x120 (address) and 0x124 (bytes) describe, 28 bytes an entry; a
// handle's low 16 bits are the index. The kernel's delivery marks entries ready in the same
// table from its interrupt handling, which runs at the block ends between a read of an
// entry's status and its write.
//
// Handles are not validated against the table on the console; an index at or past the end
// of the table is refused here: its status reads as free (0) and nothing is written there,
// so no handle reaches memory outside the table, and the routine takes the path (and the
// time) of a free entry.
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

namespace {

// 28 x index as the routines build it: ((i << 3) - i) << 2.
constexpr u32 times28(u32 i)
{
    return ((i << 3) - i) << 2;
}

} // namespace

// Creation: the diagnostic line with n, B0:00h for 28 x n bytes (kept at +16 of a 32-byte
// frame, ra at +28, n in the caller's slot at +32), then both table words and every
// entry's status cleared.
BIOS_ROUTINE(VireZAZI, 1FC05578, 34, 0xBFC05594, 0xBFC055B4, 0xBFC055C0, 0xBFC055CC, label(0xBFC055D8),
             0xBFC055E8, 0xBFC055F0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 32, r[A0]);
        RUN(4);
        r[A1] = r[A0];
        r[A0] = kEventTableMessage;
        CALL(kFormattedPrint, 0xBFC05594);
    RESUME(0xBFC05594)
        r[A0] = LOAD32(r[SP] + 32);
        RUN(3);
        r[V0] = (r[A0] * 8 - r[A0]) * 4;
        STORE32(r[SP] + 16, r[V0]);
        RUN(3);
        r[A0] = r[V0];
        r[T2] = kB0Vector;
        r[T1] = 0x00;  // B0:00h, allocate kernel memory
        CALL(kB0Vector, 0xBFC055B4);
    RESUME(0xBFC055B4)
        r[T0] = LOAD32(r[SP] + 16);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC055F0);
    RESUME(0xBFC055C0)
        STORE32(kEventTableSizeWord, r[T0]);
        STORE32(kEventTableWord, r[V0]);
        RUN(1);
        r[V1] = r[V0] + r[T0];
    RESUME(0xBFC055CC)
        RUN(3);
        r[T1] = r[V0] < r[V1] ? 1 : 0;
        GOTO_IF(r[T1] == 0, 0xBFC055E8);
    LABEL(0xBFC055D8)
        STORE32(r[V0] + kEvcbStatus, kEventFree);
        RUN(3);
        r[V0] += kEvcbBytes;
        GOTO(0xBFC055CC);
    RESUME(0xBFC055E8)
        r[V0] = LOAD32(r[SP] + 16);
        RUN(1);
    RESUME(0xBFC055F0)
        r[RA] = LOAD32(r[SP] + 28);
        RUN(3);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// The first free entry's index (v0), or -1. v1 walks the table, a0 is its end, a1 the
// status read.
BIOS_ROUTINE(VireZAZI, 1FC05600, 18, 0xBFC05614, not_taken(0xBFC05620), 0xBFC05624, 0xBFC05628, not_taken(0xBFC05630),
             0xBFC05638, 0xBFC05640)
{
    ROUTINE_BEGIN
        r[V1] = LOAD32(kEventTableWord);
        r[A0] = LOAD32(kEventTableSizeWord);
        RUN(3);
        r[V0] = 0;
        r[A0] = r[V1] + r[A0];
    RESUME(0xBFC05614)
        RUN(3);
        r[A1] = r[V1] < r[A0] ? 1 : 0;
        GOTO_IF(r[A1] == 0, 0xBFC05638);
    NOT_TAKEN(0xBFC05620)
        r[A1] = LOAD32(r[V1] + kEvcbStatus);
    RESUME(0xBFC05624)
        RUN(1);
    RESUME(0xBFC05628)
        RUN(2);
        GOTO_IF(r[A1] == kEventFree, 0xBFC05640);
    NOT_TAKEN(0xBFC05630)
        RUN(2);
        r[V1] += kEvcbBytes;
        r[V0] += 1;
        GOTO(0xBFC05614);
    RESUME(0xBFC05638)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        GOTO(0xBFC05640);
    RESUME(0xBFC05640)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Open: class and spec kept in t3 and t2 across the free-entry search (which changes only
// v0, v1, a0 and a1); mode and handler stay in a2 and a3. A 24-byte frame, ra at +20.
BIOS_ROUTINE(VireZAZI, 1FC05648, 27, 0xBFC0565C, 0xBFC05668, 0xBFC056A4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(3);
        r[T3] = r[A0];
        r[T2] = r[A1];
        CALL(kFindFreeEvent, 0xBFC0565C);
    RESUME(0xBFC0565C)
        RUN(3);
        r[V1] = 0xFFFFFFFF;
        GOTO_IF(r[V0] == r[V1], 0xBFC056A4);
    RESUME(0xBFC05668)
        r[T0] = LOAD32(kEventTableWord);
        RUN(6);
        r[T0] += times28(r[V0]);
        r[V1] = kEventDisabled;
        STORE32(r[T0] + kEvcbStatus, r[V1]);
        STORE32(r[T0] + kEvcbClass, r[T3]);
        STORE32(r[T0] + kEvcbSpec, r[T2]);
        STORE32(r[T0] + kEvcbMode, r[A2]);
        STORE32(r[T0] + kEvcbHandler, r[A3]);
        RUN(3);
        r[V1] = kEventHandle;
        r[V0] |= r[V1];
    RESUME(0xBFC056A4)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The entry a handle names: v1 = its address, v0 = its offset; `inside` is false when the
// index lies at or past the end of the table (the size word is read into a0).
#define EVENT_ENTRY(inside)                                                                                    \
    RUN(4);                                                                                                    \
    r[A0] &= 0xFFFF;                                                                                           \
    r[V0] = times28(r[A0]);                                                                                    \
    r[A0] = LOAD32(kEventTableSizeWord);                                                                       \
    r[V1] = LOAD32(kEventTableWord);                                                                           \
    RUN(1);                                                                                                    \
    const bool inside = r[V0] < r[A0];                                                                         \
    r[V1] += r[V0]

// Enable and disable: a status other than 0 becomes `to`; always 1.
#define EVENT_SET_STATUS(to, store, done)                                                                      \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            EVENT_ENTRY(inside);                                                                               \
            r[V0] = inside ? LOAD32(r[V1] + kEvcbStatus) : kEventFree;                                         \
            RUN(2);                                                                                            \
            const bool free_entry = r[V0] == kEventFree;                                                       \
            r[V0] = to;                                                                                        \
            GOTO_IF(free_entry, done);                                                                         \
        RESUME(store)                                                                                          \
            STORE32(r[V1] + kEvcbStatus, r[V0]);                                                               \
            RUN(1);                                                                                            \
        RESUME(done)                                                                                           \
            RUN(2);                                                                                            \
            r[V0] = 1;                                                                                         \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 1FC056B4, 14, 0xBFC056DC, 0xBFC056E4)
EVENT_SET_STATUS(kEventEnabled, 0xBFC056DC, 0xBFC056E4)

BIOS_ROUTINE(VireZAZI, 1FC056EC, 14, 0xBFC05714, 0xBFC0571C)
EVENT_SET_STATUS(kEventDisabled, 0xBFC05714, 0xBFC0571C)

// Close: status 0 whatever it was; 1.
BIOS_ROUTINE(VireZAZI, 1FC05724, 10)
{
    ROUTINE_BEGIN
        EVENT_ENTRY(inside);
        if (inside)
            STORE32(r[V1] + kEvcbStatus, kEventFree);
        RUN(2);
        r[V0] = 1;
        RETURN();
    ROUTINE_END
}

// Test: a delivered entry goes back to enabled and answers 1; anything else answers 0.
BIOS_ROUTINE(VireZAZI, 1FC0574C, 16, 0xBFC05778, 0xBFC05784)
{
    ROUTINE_BEGIN
        EVENT_ENTRY(inside);
        r[A1] = inside ? LOAD32(r[V1] + kEvcbStatus) : kEventFree;
        RUN(3);
        r[V0] = 0;
        GOTO_IF(r[A1] != kEventDelivered, 0xBFC05784);
    RESUME(0xBFC05778)
        RUN(1);
        r[A1] = kEventEnabled;
        STORE32(r[V1] + kEvcbStatus, r[A1]);
        RUN(1);
        r[V0] = 1;
    RESUME(0xBFC05784)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Wait: a delivered entry answers 1 at once, an enabled one is read again every pass (each
// pass a block end with its interrupt check, where a delivery can come) until delivered;
// any other status answers 0. The entry goes back to enabled.
BIOS_ROUTINE(VireZAZI, 1FC0578C, 25, 0xBFC057AC, 0xBFC057B8, 0xBFC057C4, label(0xBFC057CC), 0xBFC057D0, 0xBFC057E0)
{
    ROUTINE_BEGIN
        EVENT_ENTRY(inside);
        r[V0] = inside ? LOAD32(r[V1] + kEvcbStatus) : kEventFree;
    RESUME(0xBFC057AC)
        RUN(3);
        r[A0] = kEventDelivered;
        GOTO_IF(r[V0] == r[A0], 0xBFC057E0);
    RESUME(0xBFC057B8)
        RUN(3);
        const bool enabled = r[V0] == kEventEnabled;
        r[A0] = kEventDelivered;
        GOTO_IF(enabled, 0xBFC057D0);
    RESUME(0xBFC057C4)
        RUN(2);
        r[V0] = 0;
        RETURN();
    LABEL(0xBFC057CC)
        // The word after the return's delay slot: no path runs it.
        RUN(1);
    RESUME(0xBFC057D0)
        r[V0] = LOAD32(r[V1] + kEvcbStatus);
        RUN(3);
        GOTO_IF(r[V0] != r[A0], 0xBFC057D0);
    RESUME(0xBFC057E0)
        RUN(1);
        r[A0] = kEventEnabled;
        STORE32(r[V1] + kEvcbStatus, r[A0]);
        RUN(2);
        r[V0] = 1;
        RETURN();
    ROUTINE_END
}
