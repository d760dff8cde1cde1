// The kernel's interrupt handler chains: four singly linked chains of handler records, one
// per priority, whose table the word at 0x100 names (8 bytes an entry, the first word the
// chain's head). Enqueue links a record at the head of its priority's chain; dequeue
// unlinks the first occurrence of a record. Both are leaves and run with interrupts
// excluded by their callers, so the two stores of an enqueue need no guard.
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

// Enqueue (a0 priority, a1 record): head <- record, then record.next <- the old head. Only
// t0 and v0 change (the root-counter installer keeps a value in t1 across its calls).
BIOS_ROUTINE(VireZAZI, 00001EB8, 9, label(0x1ED8))
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(kIrqChainsWord);
        RUN(2);
        r[T0] += r[A0] << 3;
        r[V0] = LOAD32(r[T0]);
        STORE32(r[T0], r[A1]);
        STORE32(r[A1] + kIrqRecordNext, r[V0]);
        RUN(2);
        r[V0] = 0;
        RETURN();
    LABEL(0x1ED8)
        // The word after the return's delay slot: no path runs it.
        RUN(1);
        RETURN();
    ROUTINE_END
}

// Dequeue (a0 priority, a1 record): v0 = the record when it was found and unlinked, else 0.
// t0 is the entry, v0 the record looked at, t1 its predecessor.
BIOS_ROUTINE(VireZAZI, 00001EDC, 36, 0x1EFC, 0x1F04, 0x1F10, 0x1F20, 0x1F24, 0x1F2C, 0x1F3C, 0x1F40, 0x1F48,
             0x1F5C, 0x1F64)
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(kIrqChainsWord);
        RUN(2);
        r[T0] += r[A0] << 3;
        r[V0] = LOAD32(r[T0]);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x1F5C);
    RESUME(0x1EFC)
        RUN(2);
        GOTO_IF(r[V0] != r[A1], 0x1F10);
    RESUME(0x1F04)
        // The head is the record: the entry takes its successor in the return's delay slot.
        r[T2] = LOAD32(r[V0] + kIrqRecordNext);
        RUN(1);
        STORE32(r[T0], r[T2]);
        RETURN();
    RESUME(0x1F10)
        RUN(1);
        r[T1] = r[V0];
        r[V0] = LOAD32(r[T1] + kIrqRecordNext);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x1F64);
    RESUME(0x1F20)
        RUN(1);
        GOTO_IF(r[V0] == r[A1], 0x1F48);
    RESUME(0x1F24)
        RUN(2);
        r[T1] = r[V0];
    RESUME(0x1F2C)
        r[V0] = LOAD32(r[T1] + kIrqRecordNext);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x1F5C);
    RESUME(0x1F3C)
        RUN(1);
        GOTO_IF(r[V0] == r[A1], 0x1F48);
    RESUME(0x1F40)
        RUN(2);
        GOTO(0x1F24);
    RESUME(0x1F48)
        r[T2] = LOAD32(r[V0] + kIrqRecordNext);
        STORE32(r[T1] + kIrqRecordNext, r[T2]);
        RUN(3);
        RETURN();
    RESUME(0x1F5C)
        RUN(2);
        r[V0] = 0;
        RETURN();
    RESUME(0x1F64)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}
