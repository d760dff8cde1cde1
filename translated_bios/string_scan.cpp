// The kernel library's set scans over zero-terminated strings (the first byte in a set, the
// longest run of bytes inside and outside a set), the tokenizer that keeps its place in
// the kernel word 0x854C, and the guards in front of the block copy, clear and compare.
// String and set bytes are read sign-extended and compared whole; t0 walks the set, t1 holds
// the string byte and t2 the set byte.
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

// The first byte of the string (a0 walks it) that is in the set, or 0 at its end.
BIOS_ROUTINE(VireZAZI, 1FC05F08, 16, 0xBFC05F0C, 0xBFC05F1C, 0xBFC05F20, 0xBFC05F28, 0xBFC05F30, label(0xBFC05F38),
             0xBFC05F40)
{
    ROUTINE_BEGIN
        RUN(1);
    RESUME(0xBFC05F0C)
        r[T1] = LOAD8S(r[A0]);
        RUN(3);
        r[T0] = r[A1];
        r[V0] = 0;
        GOTO_IF(r[T1] == 0, 0xBFC05F40);
    RESUME(0xBFC05F1C)
        r[T2] = LOAD8S(r[T0]);
    RESUME(0xBFC05F20)
        RUN(2);
        GOTO_IF(r[T2] == 0, 0xBFC05F38);
    RESUME(0xBFC05F28)
        RUN(2);
        r[V0] = r[A0];
        GOTO_IF(r[T2] == r[T1], 0xBFC05F40);
    RESUME(0xBFC05F30)
        RUN(2);
        r[T0] += 1;
        GOTO(0xBFC05F1C);
    LABEL(0xBFC05F38)
        RUN(2);
        r[A0] += 1;
        GOTO(0xBFC05F0C);
    RESUME(0xBFC05F40)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The longest run of bytes inside the set: v0 the best, v1 the current run.
BIOS_ROUTINE(VireZAZI, 1FC05F48, 24, 0xBFC05F50, 0xBFC05F60, 0xBFC05F68, 0xBFC05F70, 0xBFC05F74, not_taken(0xBFC05F7C),
             0xBFC05F84, 0xBFC05F88, 0xBFC05F90, label(0xBFC05F98), 0xBFC05FA0)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = 0;
        r[V1] = 0;
    RESUME(0xBFC05F50)
        r[T1] = LOAD8S(r[A0]);
        RUN(3);
        r[A0] += 1;
        r[T0] = r[A1];
        GOTO_IF(r[T1] == 0, 0xBFC05FA0);
    RESUME(0xBFC05F60)
        r[T2] = LOAD8S(r[T0]);
        RUN(1);
    RESUME(0xBFC05F68)
        RUN(2);
        GOTO_IF(r[T2] == 0, 0xBFC05F98);
    RESUME(0xBFC05F70)
        RUN(1);
        r[T0] += 1;
    RESUME(0xBFC05F74)
        RUN(2);
        GOTO_IF(r[T2] != r[T1], 0xBFC05F60);
    NOT_TAKEN(0xBFC05F7C)
        RUN(2);
        r[V1] += 1;
    RESUME(0xBFC05F84)
        RUN(1);
        r[T3] = r[V0] < r[V1] ? 1 : 0;
    RESUME(0xBFC05F88)
        RUN(2);
        GOTO_IF(r[T3] == 0, 0xBFC05F50);
    RESUME(0xBFC05F90)
        RUN(2);
        r[V0] = r[V1];
        GOTO(0xBFC05F50);
    LABEL(0xBFC05F98)
        RUN(2);
        r[V1] = 0;
        GOTO(0xBFC05F50);
    RESUME(0xBFC05FA0)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The longest run of bytes outside the set: the same walk with the outcomes exchanged.
BIOS_ROUTINE(VireZAZI, 1FC05FA8, 24, 0xBFC05FB0, 0xBFC05FC0, 0xBFC05FC8, 0xBFC05FD0, 0xBFC05FD4, not_taken(0xBFC05FDC),
             0xBFC05FE4, 0xBFC05FF4, 0xBFC05FF8, 0xBFC06000)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = 0;
        r[V1] = 0;
    RESUME(0xBFC05FB0)
        r[T1] = LOAD8S(r[A0]);
        RUN(3);
        r[A0] += 1;
        r[T0] = r[A1];
        GOTO_IF(r[T1] == 0, 0xBFC06000);
    RESUME(0xBFC05FC0)
        r[T2] = LOAD8S(r[T0]);
        RUN(1);
    RESUME(0xBFC05FC8)
        RUN(2);
        GOTO_IF(r[T2] == 0, 0xBFC05FE4);
    RESUME(0xBFC05FD0)
        RUN(1);
        r[T0] += 1;
    RESUME(0xBFC05FD4)
        RUN(2);
        GOTO_IF(r[T2] != r[T1], 0xBFC05FC0);
    NOT_TAKEN(0xBFC05FDC)
        RUN(2);
        r[V1] = 0;
        GOTO(0xBFC05FB0);
    RESUME(0xBFC05FE4)
        RUN(4);
        r[V1] += 1;
        r[T3] = r[V0] < r[V1] ? 1 : 0;
        GOTO_IF(r[T3] == 0, 0xBFC05FB0);
    RESUME(0xBFC05FF4)
        RUN(1);
        r[V0] = r[V1];
    RESUME(0xBFC05FF8)
        RUN(2);
        GOTO(0xBFC05FB0);
    RESUME(0xBFC06000)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The tokenizer: the token starts at a0, or where the last call stopped; the first separator
// found is cut to 0 and its address kept (0 when none is left). A 24-byte frame, ra at +20,
// the token in the caller's argument slot (+24) across the set search.
BIOS_ROUTINE(VireZAZI, 1FC06008, 17, not_taken(0xBFC06018), 0xBFC0601C, 0xBFC06028, 0xBFC06030, 0xBFC06038, 0xBFC0603C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(2);
        GOTO_IF(r[A0] != 0, 0xBFC0601C);
    NOT_TAKEN(0xBFC06018)
        r[A0] = LOAD32(kTokenPosition);
    RESUME(0xBFC0601C)
        RUN(2);
        STORE32(r[SP] + 24, r[A0]);  // in the delay slot of the call
        CALL(kFirstFromSet, 0xBFC06028);
    RESUME(0xBFC06028)
        RUN(1);
        STORE32(kTokenPosition, r[V0]);  // in the delay slot of the test
        GOTO_IF(r[V0] == 0, 0xBFC06038);
    RESUME(0xBFC06030)
        STORE8(r[V0], 0);
        RUN(1);
    RESUME(0xBFC06038)
        r[V0] = LOAD32(r[SP] + 24);
    RESUME(0xBFC0603C)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The guarded copy, source first: 0 for a null source, the source for a negative count,
// else the block copy (destination, source, count) and the source. s0 keeps the source.
BIOS_ROUTINE(VireZAZI, 1FC0604C, 14, 0xBFC06060, 0xBFC06068, 0xBFC06070)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(2);
        r[S0] = r[A0];
        GOTO_IF(r[A0] == 0, 0xBFC06070);
    RESUME(0xBFC06060)
        RUN(2);
        const bool negative = static_cast<i32>(r[A2]) < 0;
        r[A0] = r[A1];
        GOTO_IF(negative, 0xBFC06070);
    RESUME(0xBFC06068)
        RUN(2);
        r[A1] = r[S0];
        CALL(kBlockCopy, 0xBFC06070);
    RESUME(0xBFC06070)
        RUN(1);
        r[V0] = r[S0];
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The guarded clear: 0 for a null address or a count of 0 or less, else the block fill
// with 0 and the address. s0 keeps the address (0 on the refusing paths).
BIOS_ROUTINE(VireZAZI, 1FC06084, 16, 0xBFC06098, 0xBFC060A0, 0xBFC060A8, 0xBFC060BC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(2);
        r[S0] = r[A0];
        GOTO_IF(r[A0] == 0, 0xBFC060BC);
    RESUME(0xBFC06098)
        RUN(2);
        const bool none = static_cast<i32>(r[A1]) <= 0;
        r[A2] = r[A1];
        GOTO_IF(none, 0xBFC060BC);
    RESUME(0xBFC060A0)
        RUN(2);
        r[A1] = 0;
        CALL(kBlockFill, 0xBFC060A8);
    RESUME(0xBFC060A8)
        RUN(1);
        r[V0] = r[S0];
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    RESUME(0xBFC060BC)
        RUN(2);
        r[S0] = 0;
        GOTO(0xBFC060A8);
    ROUTINE_END
}

// The guarded compare: 0 when either address is 0, else a tail jump to the block compare.
BIOS_ROUTINE(VireZAZI, 1FC060C4, 8, 0xBFC060CC, 0xBFC060D4, 0xBFC060DC)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_IF(r[A0] == 0, 0xBFC060DC);
    RESUME(0xBFC060CC)
        RUN(2);
        GOTO_IF(r[A1] == 0, 0xBFC060DC);
    RESUME(0xBFC060D4)
        RUN(2);
        JUMP(kBlockCompare);
    RESUME(0xBFC060DC)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}
