// The sample routines instruction by instruction (kit_sample.h), as a translator would lay
// them out: every instruction charged with its registers, the delay slots after their
// jumps and branches, each block start declared.
#include "runtime/kit/translated_kit.h"
#include "tests/runtime/kit/kit_sample.h"

using namespace kit;
using namespace kitsample;

PSX_DECLARE_ROUTINE_SET(KitTest);

// toupper: a0 & ~0x20 when a0 - 0x61 is below 26 (unsigned), else a0.
BIOS_ROUTINE(KitTest, 1FC05800, 8, 0xBFC05810, 0xBFC05818)
{
    ROUTINE_BEGIN
        OP(addiu, T0, A0, -0x61);
        OP(sltiu, T0, T0, 26);
        BRANCH(OP(beq, T0, ZERO), 0xBFC05818, OP(move, V0, A0));
    RESUME(0xBFC05810)
        OP(addiu, T1, ZERO, -33);
        OP(and_, V0, A0, T1);
    RESUME(0xBFC05818)
        JR(RA, OP(nop));
    ROUTINE_END
}

// tolower: a0 | 0x20 when a0 - 0x41 is below 26, else a0.
BIOS_ROUTINE(KitTest, 1FC05820, 7, 0xBFC05830, 0xBFC05834)
{
    ROUTINE_BEGIN
        OP(addiu, T0, A0, -0x41);
        OP(sltiu, T0, T0, 26);
        BRANCH(OP(beq, T0, ZERO), 0xBFC05834, OP(move, V0, A0));
    RESUME(0xBFC05830)
        OP(ori, V0, A0, 0x20);
    RESUME(0xBFC05834)
        JR(RA, OP(nop));
    ROUTINE_END
}

// memchr: the first byte (zero-extended) equal to a1 in a2 bytes from a0, or 0.
BIOS_ROUTINE(KitTest, 1FC0583C, 13, 0xBFC05848, 0xBFC05858, 0xBFC05864, 0xBFC05868)
{
    ROUTINE_BEGIN
        OP(addu, T0, A0, A2);
        BRANCH(OP(beq, A0, T0), 0xBFC05864, OP(nop));
    RESUME(0xBFC05848)
        OP(lbu, T1, A0, 0);
        OP(nop);
        BRANCH(OP(beq, T1, A1), 0xBFC05868, OP(nop));
    RESUME(0xBFC05858)
        OP(addiu, A0, A0, 1);
        BRANCH(OP(bne, A0, T0), 0xBFC05848, OP(nop));
    RESUME(0xBFC05864)
        OP(move, A0, ZERO);
    RESUME(0xBFC05868)
        JR(RA, OP(move, V0, A0));
    ROUTINE_END
}

// strcat: the source appended at the destination's terminator; v0 = a0.
BIOS_ROUTINE(KitTest, 1FC05870, 14, 0xBFC05874, 0xBFC05884, 0xBFC0588C, 0xBFC058A0)
{
    ROUTINE_BEGIN
        OP(move, V0, A0);
    RESUME(0xBFC05874)
        OP(lb, T0, A0, 0);
        OP(nop);
        BRANCH(OP(beq, T0, ZERO), 0xBFC0588C, OP(nop));
    RESUME(0xBFC05884)
        B(0xBFC05874, OP(addiu, A0, A0, 1));
    RESUME(0xBFC0588C)
        OP(lb, T0, A1, 0);
        OP(addiu, A1, A1, 1);
        OP(sb, T0, A0, 0);
        BRANCH(OP(bne, T0, ZERO), 0xBFC0588C, OP(addiu, A0, A0, 1));
    RESUME(0xBFC058A0)
        JR(RA, OP(nop));
    ROUTINE_END
}

// strcpy: bytes copied up to and with the terminator; v0 = a0.
BIOS_ROUTINE(KitTest, 1FC058A8, 8, 0xBFC058AC, 0xBFC058C0)
{
    ROUTINE_BEGIN
        OP(move, V0, A0);
    RESUME(0xBFC058AC)
        OP(lb, T0, A1, 0);
        OP(addiu, A1, A1, 1);
        OP(sb, T0, A0, 0);
        BRANCH(OP(bne, T0, ZERO), 0xBFC058AC, OP(addiu, A0, A0, 1));
    RESUME(0xBFC058C0)
        JR(RA, OP(nop));
    ROUTINE_END
}

// strncpy: exactly n bytes written: the source with its terminator, then zeros.
BIOS_ROUTINE(KitTest, 1FC058C8, 15, 0xBFC058D4, 0xBFC058DC, 0xBFC058E4, 0xBFC058F0, 0xBFC058FC)
{
    ROUTINE_BEGIN
        OP(move, V0, A0);
        OP(addu, T2, A0, A2);
        OP(move, T1, ZERO);
    RESUME(0xBFC058D4)
        BRANCH(OP(beq, A0, T2), 0xBFC058FC, OP(move, T0, ZERO));
    RESUME(0xBFC058DC)
        BRANCH(OP(bne, T1, ZERO), 0xBFC058F0, OP(nop));
    RESUME(0xBFC058E4)
        OP(lb, T0, A1, 0);
        OP(addiu, A1, A1, 1);
        OP(sltiu, T1, T0, 1);
    RESUME(0xBFC058F0)
        OP(sb, T0, A0, 0);
        B(0xBFC058D4, OP(addiu, A0, A0, 1));
    RESUME(0xBFC058FC)
        JR(RA, OP(nop));
    ROUTINE_END
}

// strchr: the address of the first byte equal to a1, or 0 at the terminator.
BIOS_ROUTINE(KitTest, 1FC05904, 11, 0xBFC05914, 0xBFC0591C, 0xBFC05924, 0xBFC05928)
{
    ROUTINE_BEGIN
        OP(lb, T0, A0, 0);
        OP(nop);
        BRANCH(OP(beq, T0, ZERO), 0xBFC05924, OP(nop));
    RESUME(0xBFC05914)
        BRANCH(OP(beq, T0, A1), 0xBFC05928, OP(nop));
    RESUME(0xBFC0591C)
        B(ENTRY, OP(addiu, A0, A0, 1));
    RESUME(0xBFC05924)
        OP(move, A0, ZERO);
    RESUME(0xBFC05928)
        JR(RA, OP(move, V0, A0));
    ROUTINE_END
}

// strrchr: the address of the last byte equal to a1 before the terminator, or 0.
BIOS_ROUTINE(KitTest, 1FC05930, 12, 0xBFC05934, 0xBFC05944, 0xBFC0594C, 0xBFC05950, 0xBFC05958)
{
    ROUTINE_BEGIN
        OP(move, V0, ZERO);
    RESUME(0xBFC05934)
        OP(lb, T0, A0, 0);
        OP(nop);
        BRANCH(OP(beq, T0, ZERO), 0xBFC05958, OP(nop));
    RESUME(0xBFC05944)
        BRANCH(OP(bne, T0, A1), 0xBFC05950, OP(nop));
    RESUME(0xBFC0594C)
        OP(move, V0, A0);
    RESUME(0xBFC05950)
        B(0xBFC05934, OP(addiu, A0, A0, 1));
    RESUME(0xBFC05958)
        JR(RA, OP(nop));
    ROUTINE_END
}

// strlen: the bytes before the terminator (v0 and v1 only).
BIOS_ROUTINE(KitTest, 1FC05960, 10, 0xBFC05964, 0xBFC05978, 0xBFC05980)
{
    ROUTINE_BEGIN
        OP(move, V0, ZERO);
    RESUME(0xBFC05964)
        OP(addu, V1, A0, V0);
        OP(lb, V1, V1, 0);
        OP(nop);
        BRANCH(OP(beq, V1, ZERO), 0xBFC05980, OP(nop));
    RESUME(0xBFC05978)
        B(0xBFC05964, OP(addiu, V0, V0, 1));
    RESUME(0xBFC05980)
        JR(RA, OP(nop));
    ROUTINE_END
}

// strncat: at most n source bytes appended, and always a terminator.
BIOS_ROUTINE(KitTest, 1FC05988, 19, 0xBFC0598C, 0xBFC0599C, 0xBFC059A4, 0xBFC059A8, 0xBFC059B0, 0xBFC059C0,
             0xBFC059CC)
{
    ROUTINE_BEGIN
        OP(move, V0, A0);
    RESUME(0xBFC0598C)
        OP(lb, T0, A0, 0);
        OP(nop);
        BRANCH(OP(beq, T0, ZERO), 0xBFC059A4, OP(nop));
    RESUME(0xBFC0599C)
        B(0xBFC0598C, OP(addiu, A0, A0, 1));
    RESUME(0xBFC059A4)
        OP(addu, T2, A0, A2);
    RESUME(0xBFC059A8)
        BRANCH(OP(beq, A0, T2), 0xBFC059CC, OP(nop));
    RESUME(0xBFC059B0)
        OP(lb, T0, A1, 0);
        OP(addiu, A1, A1, 1);
        BRANCH(OP(beq, T0, ZERO), 0xBFC059CC, OP(nop));
    RESUME(0xBFC059C0)
        OP(sb, T0, A0, 0);
        B(0xBFC059A8, OP(addiu, A0, A0, 1));
    RESUME(0xBFC059CC)
        JR(RA, OP(sb, ZERO, A0, 0));
    ROUTINE_END
}

// strcmp: 0 when equal, else the signed difference of the first bytes that differ.
BIOS_ROUTINE(KitTest, 1FC059D4, 10, 0xBFC059E8, 0xBFC059F0, 0xBFC059F4)
{
    ROUTINE_BEGIN
        OP(lb, T0, A0, 0);
        OP(lb, T1, A1, 0);
        OP(addiu, A0, A0, 1);
        BRANCH(OP(bne, T0, T1), 0xBFC059F4, OP(subu, V0, T0, T1));
    RESUME(0xBFC059E8)
        BRANCH(OP(bne, T0, ZERO), ENTRY, OP(addiu, A1, A1, 1));
    RESUME(0xBFC059F0)
        OP(move, V0, ZERO);
    RESUME(0xBFC059F4)
        JR(RA, OP(nop));
    ROUTINE_END
}

// strncmp: as strcmp over at most n bytes (v0, v1 and a3 only).
BIOS_ROUTINE(KitTest, 1FC059FC, 15, 0xBFC05A00, 0xBFC05A08, 0xBFC05A24, 0xBFC05A2C, 0xBFC05A30)
{
    ROUTINE_BEGIN
        OP(move, A3, ZERO);
    RESUME(0xBFC05A00)
        BRANCH(OP(beq, A3, A2), 0xBFC05A30, OP(move, V0, ZERO));
    RESUME(0xBFC05A08)
        OP(addu, V0, A0, A3);
        OP(lb, V0, V0, 0);
        OP(addu, V1, A1, A3);
        OP(lb, V1, V1, 0);
        OP(nop);
        BRANCH(OP(bne, V0, V1), 0xBFC05A30, OP(subu, V0, V0, V1));
    RESUME(0xBFC05A24)
        BRANCH(OP(bne, V1, ZERO), 0xBFC05A00, OP(addiu, A3, A3, 1));
    RESUME(0xBFC05A2C)
        OP(move, V0, ZERO);
    RESUME(0xBFC05A30)
        JR(RA, OP(nop));
    ROUTINE_END
}

// strstr: the first position where the sought string matches, or 0; the length and the
// bounded compare are guest calls.
BIOS_ROUTINE(KitTest, 1FC05A38, 22, 0xBFC05A4C, 0xBFC05A54, 0xBFC05A64, 0xBFC05A6C, 0xBFC05A74, 0xBFC05A7C,
             0xBFC05A80)
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -24);
        OP(sw, RA, SP, 20);
        OP(sw, A0, SP, 16);
        JAL(kStrLen, OP(move, A0, A1));
    RESUME(0xBFC05A4C)
        OP(lw, A0, SP, 16);
        OP(move, A2, V0);
    RESUME(0xBFC05A54)
        OP(lb, T0, A0, 0);
        OP(nop);
        BRANCH(OP(beq, T0, ZERO), 0xBFC05A7C, OP(move, V0, ZERO));
    RESUME(0xBFC05A64)
        JAL(kStrNCmp, OP(nop));
    RESUME(0xBFC05A6C)
        BRANCH(OP(beq, V0, ZERO), 0xBFC05A80, OP(nop));
    RESUME(0xBFC05A74)
        B(0xBFC05A54, OP(addiu, A0, A0, 1));
    RESUME(0xBFC05A7C)
        OP(move, A0, ZERO);
    RESUME(0xBFC05A80)
        OP(move, V0, A0);
        OP(lw, RA, SP, 20);
        JR(RA, OP(addiu, SP, SP, 24));
    ROUTINE_END
}
