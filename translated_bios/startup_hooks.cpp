// The small routines around the BIOS program's start and end: hooks that return at once,
// the runner of the two start-up routine lists, byte and text output to the debug port,
// and the halt loop.
#include "translated_bios/boot_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

// A return with a no-op in its delay slot: nothing changes.
#define RETURNS_AT_ONCE                                                                                        \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            JR(RA, OP(nop));                                                                                   \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 1FC08330, 2) RETURNS_AT_ONCE
BIOS_ROUTINE(VireZAZI, 1FC08370, 2) RETURNS_AT_ONCE
BIOS_ROUTINE(VireZAZI, 1FC08378, 2) RETURNS_AT_ONCE
BIOS_ROUTINE(VireZAZI, 1FC08380, 2) RETURNS_AT_ONCE
BIOS_ROUTINE(VireZAZI, 1FC08388, 2) RETURNS_AT_ONCE
BIOS_ROUTINE(VireZAZI, 1FC08398, 2) RETURNS_AT_ONCE
BIOS_ROUTINE(VireZAZI, 1FC083A0, 2) RETURNS_AT_ONCE
BIOS_ROUTINE(VireZAZI, 1FC083A8, 2) RETURNS_AT_ONCE
BIOS_ROUTINE(VireZAZI, 1FC083B0, 2) RETURNS_AT_ONCE

// Text output: each byte of the NUL-terminated text at a0 stored at the debug port (v1
// holds its base); v0 = 0 at the end.
BIOS_ROUTINE(VireZAZI, 1FC08338, 10, 0xBFC0833C, 0xBFC0834C, 0xBFC08354)
{
    ROUTINE_BEGIN
        OP(lui, V1, kDebugPort >> 16);
    RESUME(0xBFC0833C)
        r[V0] = LOAD8S(r[A0]);
        RUN(3);
        r[A0] += 1;
        GOTO_IF(r[V0] != 0, 0xBFC08354);
    RESUME(0xBFC0834C)
        RUN(2);
        r[V0] = 0;
        RETURN();
    RESUME(0xBFC08354)
        STORE8(kDebugPort, r[V0]);
        RUN(2);
        GOTO(0xBFC0833C);
    ROUTINE_END
}

// Byte output: v0 keeps the base it used.
BIOS_ROUTINE(VireZAZI, 1FC08360, 4)
{
    ROUTINE_BEGIN
        OP(lui, V0, kDebugPort >> 16);
        OP(sb, A0, V0, kDebugPort & 0xFFFF);
        JR(RA, OP(nop));
    ROUTINE_END
}

// The halt loop: a branch to itself; every pass is a block end with its interrupt check.
BIOS_ROUTINE(VireZAZI, 1FC08390, 2)
{
    ROUTINE_BEGIN
        B(ENTRY, OP(nop));
    ROUTINE_END
}

// The start-up list runner: for list 1, then list 2, every non-zero word of the list is
// called (s1 = the list's start, s2 = its word count, s0 = the index); then v0 = 0 and a
// tail jump to the hook at 0xBFC083B0 with a0 = the word at 0x4B88.
BIOS_ROUTINE(VireZAZI, 1FC083B8, 48, 0xBFC083E8, 0xBFC083F0, not_taken(0xBFC08400), 0xBFC0840C, 0xBFC08414, 0xBFC08430,
             0xBFC08440, 0xBFC08448, 0xBFC08454, 0xBFC08464, 0xBFC0846C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(7);
        r[S1] = kStartupList1;
        r[S2] = sra32(kStartupList1End - kStartupList1, 2);
        r[S0] = 0;
        GOTO_IF(r[S0] == r[S2], 0xBFC08414);
    RESUME(0xBFC083E8)
        RUN(2);
        r[V0] = r[S1] + (r[S0] << 2);
    RESUME(0xBFC083F0)
        r[V0] = LOAD32(r[V0]);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC0840C);
    NOT_TAKEN(0xBFC08400)
        RUN(3);
        CALL(r[V0], 0xBFC0840C);
    RESUME(0xBFC0840C)
        RUN(2);
        r[S0] += 1;
        GOTO_IF(r[S0] != r[S2], 0xBFC083E8);
    RESUME(0xBFC08414)
        RUN(7);
        r[S1] = kStartupList2;
        r[S2] = sra32(kStartupList2End - kStartupList2, 2);
        r[S0] = 0;
        GOTO_IF(r[S0] == r[S2], 0xBFC08454);
    RESUME(0xBFC08430)
        RUN(3);
        r[V0] = LOAD32(r[S1] + (r[S0] << 2));
        GOTO_IF(r[V0] == 0, 0xBFC08448);
    RESUME(0xBFC08440)
        RUN(2);
        CALL(r[V0], 0xBFC08448);
    RESUME(0xBFC08448)
        RUN(3);
        r[S0] += 1;
        GOTO_IF(r[S0] != r[S2], 0xBFC08430);
    RESUME(0xBFC08454)
        RUN(1);
        r[V0] = 0;
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[S2] = LOAD32(r[SP] + 24);
    RESUME(0xBFC08464)
        r[RA] = LOAD32(r[SP] + 28);
        r[A0] = LOAD32(kErrnoPointer);
    RESUME(0xBFC0846C)
        RUN(3);
        r[SP] += 32;
        JUMP(kRunnerTail);
    ROUTINE_END
}
