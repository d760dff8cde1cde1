// The sample routines instruction by instruction (kit_sample.h), as a translator would lay
// them out: every instruction charged with its registers, the delay slots after their
// jumps and branches, each block start declared.
#include "runtime/core/translated_kit.h"
#include "tests/runtime/core/kit_sample.h"

using namespace kit;
using namespace kitsample;

PSX_DECLARE_ROUTINE_SET(KitTest);

// toupper: a0 & ~0x20 when a0 - 0x61 is below 26 (unsigned), else a0.
BIOS_ROUTINE(KitTest, 1FC05800, 8, 0xBFC05810, 0xBFC05818)
{
    ROUTINE_BEGIN
        k.addiu(T0, A0, -0x61);
        k.sltiu(T0, T0, 26);
        BRANCH(k.beq(T0, ZERO), 0xBFC05818, k.move(V0, A0));
    RESUME(0xBFC05810)
        k.addiu(T1, ZERO, -33);
        k.and_(V0, A0, T1);
    RESUME(0xBFC05818)
        JR(RA, k.nop());
    ROUTINE_END
}

// tolower: a0 | 0x20 when a0 - 0x41 is below 26, else a0.
BIOS_ROUTINE(KitTest, 1FC05820, 7, 0xBFC05830, 0xBFC05834)
{
    ROUTINE_BEGIN
        k.addiu(T0, A0, -0x41);
        k.sltiu(T0, T0, 26);
        BRANCH(k.beq(T0, ZERO), 0xBFC05834, k.move(V0, A0));
    RESUME(0xBFC05830)
        k.ori(V0, A0, 0x20);
    RESUME(0xBFC05834)
        JR(RA, k.nop());
    ROUTINE_END
}

// memchr: the first byte (zero-extended) equal to a1 in a2 bytes from a0, or 0.
BIOS_ROUTINE(KitTest, 1FC0583C, 13, 0xBFC05848, 0xBFC05858, 0xBFC05864, 0xBFC05868)
{
    ROUTINE_BEGIN
        k.addu(T0, A0, A2);
        BRANCH(k.beq(A0, T0), 0xBFC05864, k.nop());
    RESUME(0xBFC05848)
        k.lbu(T1, A0, 0);
        k.nop();
        BRANCH(k.beq(T1, A1), 0xBFC05868, k.nop());
    RESUME(0xBFC05858)
        k.addiu(A0, A0, 1);
        BRANCH(k.bne(A0, T0), 0xBFC05848, k.nop());
    RESUME(0xBFC05864)
        k.move(A0, ZERO);
    RESUME(0xBFC05868)
        JR(RA, k.move(V0, A0));
    ROUTINE_END
}

// strcat: the source appended at the destination's terminator; v0 = a0.
BIOS_ROUTINE(KitTest, 1FC05870, 14, 0xBFC05874, 0xBFC05884, 0xBFC0588C, 0xBFC058A0)
{
    ROUTINE_BEGIN
        k.move(V0, A0);
    RESUME(0xBFC05874)
        k.lb(T0, A0, 0);
        k.nop();
        BRANCH(k.beq(T0, ZERO), 0xBFC0588C, k.nop());
    RESUME(0xBFC05884)
        B(0xBFC05874, k.addiu(A0, A0, 1));
    RESUME(0xBFC0588C)
        k.lb(T0, A1, 0);
        k.addiu(A1, A1, 1);
        k.sb(T0, A0, 0);
        BRANCH(k.bne(T0, ZERO), 0xBFC0588C, k.addiu(A0, A0, 1));
    RESUME(0xBFC058A0)
        JR(RA, k.nop());
    ROUTINE_END
}

// strcpy: bytes copied up to and with the terminator; v0 = a0.
BIOS_ROUTINE(KitTest, 1FC058A8, 8, 0xBFC058AC, 0xBFC058C0)
{
    ROUTINE_BEGIN
        k.move(V0, A0);
    RESUME(0xBFC058AC)
        k.lb(T0, A1, 0);
        k.addiu(A1, A1, 1);
        k.sb(T0, A0, 0);
        BRANCH(k.bne(T0, ZERO), 0xBFC058AC, k.addiu(A0, A0, 1));
    RESUME(0xBFC058C0)
        JR(RA, k.nop());
    ROUTINE_END
}

// strncpy: exactly n bytes written: the source with its terminator, then zeros.
BIOS_ROUTINE(KitTest, 1FC058C8, 15, 0xBFC058D4, 0xBFC058DC, 0xBFC058E4, 0xBFC058F0, 0xBFC058FC)
{
    ROUTINE_BEGIN
        k.move(V0, A0);
        k.addu(T2, A0, A2);
        k.move(T1, ZERO);
    RESUME(0xBFC058D4)
        BRANCH(k.beq(A0, T2), 0xBFC058FC, k.move(T0, ZERO));
    RESUME(0xBFC058DC)
        BRANCH(k.bne(T1, ZERO), 0xBFC058F0, k.nop());
    RESUME(0xBFC058E4)
        k.lb(T0, A1, 0);
        k.addiu(A1, A1, 1);
        k.sltiu(T1, T0, 1);
    RESUME(0xBFC058F0)
        k.sb(T0, A0, 0);
        B(0xBFC058D4, k.addiu(A0, A0, 1));
    RESUME(0xBFC058FC)
        JR(RA, k.nop());
    ROUTINE_END
}

// strchr: the address of the first byte equal to a1, or 0 at the terminator.
BIOS_ROUTINE(KitTest, 1FC05904, 11, 0xBFC05914, 0xBFC0591C, 0xBFC05924, 0xBFC05928)
{
    ROUTINE_BEGIN
        k.lb(T0, A0, 0);
        k.nop();
        BRANCH(k.beq(T0, ZERO), 0xBFC05924, k.nop());
    RESUME(0xBFC05914)
        BRANCH(k.beq(T0, A1), 0xBFC05928, k.nop());
    RESUME(0xBFC0591C)
        B(ENTRY, k.addiu(A0, A0, 1));
    RESUME(0xBFC05924)
        k.move(A0, ZERO);
    RESUME(0xBFC05928)
        JR(RA, k.move(V0, A0));
    ROUTINE_END
}

// strrchr: the address of the last byte equal to a1 before the terminator, or 0.
BIOS_ROUTINE(KitTest, 1FC05930, 12, 0xBFC05934, 0xBFC05944, 0xBFC0594C, 0xBFC05950, 0xBFC05958)
{
    ROUTINE_BEGIN
        k.move(V0, ZERO);
    RESUME(0xBFC05934)
        k.lb(T0, A0, 0);
        k.nop();
        BRANCH(k.beq(T0, ZERO), 0xBFC05958, k.nop());
    RESUME(0xBFC05944)
        BRANCH(k.bne(T0, A1), 0xBFC05950, k.nop());
    RESUME(0xBFC0594C)
        k.move(V0, A0);
    RESUME(0xBFC05950)
        B(0xBFC05934, k.addiu(A0, A0, 1));
    RESUME(0xBFC05958)
        JR(RA, k.nop());
    ROUTINE_END
}

// strlen: the bytes before the terminator (v0 and v1 only).
BIOS_ROUTINE(KitTest, 1FC05960, 10, 0xBFC05964, 0xBFC05978, 0xBFC05980)
{
    ROUTINE_BEGIN
        k.move(V0, ZERO);
    RESUME(0xBFC05964)
        k.addu(V1, A0, V0);
        k.lb(V1, V1, 0);
        k.nop();
        BRANCH(k.beq(V1, ZERO), 0xBFC05980, k.nop());
    RESUME(0xBFC05978)
        B(0xBFC05964, k.addiu(V0, V0, 1));
    RESUME(0xBFC05980)
        JR(RA, k.nop());
    ROUTINE_END
}

// strncat: at most n source bytes appended, and always a terminator.
BIOS_ROUTINE(KitTest, 1FC05988, 19, 0xBFC0598C, 0xBFC0599C, 0xBFC059A4, 0xBFC059A8, 0xBFC059B0, 0xBFC059C0,
             0xBFC059CC)
{
    ROUTINE_BEGIN
        k.move(V0, A0);
    RESUME(0xBFC0598C)
        k.lb(T0, A0, 0);
        k.nop();
        BRANCH(k.beq(T0, ZERO), 0xBFC059A4, k.nop());
    RESUME(0xBFC0599C)
        B(0xBFC0598C, k.addiu(A0, A0, 1));
    RESUME(0xBFC059A4)
        k.addu(T2, A0, A2);
    RESUME(0xBFC059A8)
        BRANCH(k.beq(A0, T2), 0xBFC059CC, k.nop());
    RESUME(0xBFC059B0)
        k.lb(T0, A1, 0);
        k.addiu(A1, A1, 1);
        BRANCH(k.beq(T0, ZERO), 0xBFC059CC, k.nop());
    RESUME(0xBFC059C0)
        k.sb(T0, A0, 0);
        B(0xBFC059A8, k.addiu(A0, A0, 1));
    RESUME(0xBFC059CC)
        JR(RA, k.sb(ZERO, A0, 0));
    ROUTINE_END
}

// strcmp: 0 when equal, else the signed difference of the first bytes that differ.
BIOS_ROUTINE(KitTest, 1FC059D4, 10, 0xBFC059E8, 0xBFC059F0, 0xBFC059F4)
{
    ROUTINE_BEGIN
        k.lb(T0, A0, 0);
        k.lb(T1, A1, 0);
        k.addiu(A0, A0, 1);
        BRANCH(k.bne(T0, T1), 0xBFC059F4, k.subu(V0, T0, T1));
    RESUME(0xBFC059E8)
        BRANCH(k.bne(T0, ZERO), ENTRY, k.addiu(A1, A1, 1));
    RESUME(0xBFC059F0)
        k.move(V0, ZERO);
    RESUME(0xBFC059F4)
        JR(RA, k.nop());
    ROUTINE_END
}

// strncmp: as strcmp over at most n bytes (v0, v1 and a3 only).
BIOS_ROUTINE(KitTest, 1FC059FC, 15, 0xBFC05A00, 0xBFC05A08, 0xBFC05A24, 0xBFC05A2C, 0xBFC05A30)
{
    ROUTINE_BEGIN
        k.move(A3, ZERO);
    RESUME(0xBFC05A00)
        BRANCH(k.beq(A3, A2), 0xBFC05A30, k.move(V0, ZERO));
    RESUME(0xBFC05A08)
        k.addu(V0, A0, A3);
        k.lb(V0, V0, 0);
        k.addu(V1, A1, A3);
        k.lb(V1, V1, 0);
        k.nop();
        BRANCH(k.bne(V0, V1), 0xBFC05A30, k.subu(V0, V0, V1));
    RESUME(0xBFC05A24)
        BRANCH(k.bne(V1, ZERO), 0xBFC05A00, k.addiu(A3, A3, 1));
    RESUME(0xBFC05A2C)
        k.move(V0, ZERO);
    RESUME(0xBFC05A30)
        JR(RA, k.nop());
    ROUTINE_END
}

// strstr: the first position where the sought string matches, or 0; the length and the
// bounded compare are guest calls.
BIOS_ROUTINE(KitTest, 1FC05A38, 22, 0xBFC05A4C, 0xBFC05A54, 0xBFC05A64, 0xBFC05A6C, 0xBFC05A74, 0xBFC05A7C,
             0xBFC05A80)
{
    ROUTINE_BEGIN
        k.addiu(SP, SP, -24);
        k.sw(RA, SP, 20);
        k.sw(A0, SP, 16);
        JAL(kStrLen, k.move(A0, A1));
    RESUME(0xBFC05A4C)
        k.lw(A0, SP, 16);
        k.move(A2, V0);
    RESUME(0xBFC05A54)
        k.lb(T0, A0, 0);
        k.nop();
        BRANCH(k.beq(T0, ZERO), 0xBFC05A7C, k.move(V0, ZERO));
    RESUME(0xBFC05A64)
        JAL(kStrNCmp, k.nop());
    RESUME(0xBFC05A6C)
        BRANCH(k.beq(V0, ZERO), 0xBFC05A80, k.nop());
    RESUME(0xBFC05A74)
        B(0xBFC05A54, k.addiu(A0, A0, 1));
    RESUME(0xBFC05A7C)
        k.move(A0, ZERO);
    RESUME(0xBFC05A80)
        k.move(V0, A0);
        k.lw(RA, SP, 20);
        JR(RA, k.addiu(SP, SP, 24));
    ROUTINE_END
}
