// The system information query, which answers an index through the ROM's table of nine
// short answer routines, and the memory-size service, which programs the memory-size field
// of the memory control register and records the size in megabytes in the word at 0x60.
// Their instructions are plain, so they are written one by one.
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

namespace {

// ROM data and texts as the routines address them: 0xBFC10000 in a register and a
// negative offset; the memory control register from 0x1F800000.
constexpr u32 kRomHigh = 0xBFC1;
constexpr i32 rom_offset(u32 address)
{
    return static_cast<i32>(address - 0xBFC10000u);
}
constexpr u32 kIoHigh = 0x1F80;
constexpr u32 kMemoryControlLow = kMemoryControl & 0xFFFF;

} // namespace

// The query: an index of 15 or more (unsigned) answers 0; else a jump through the table
// word, the answer routine returning straight to the caller.
BIOS_ROUTINE(VireZAZI, 1FC06220, 9, 0xBFC0622C)
{
    ROUTINE_BEGIN
        OP(sltiu, V0, A0, kSystemInfoEntries);
        BRANCH_OUT(OP(beq, V0, ZERO), kAnswerZero, OP(sll, V0, A0, 2));
    RESUME(0xBFC0622C)
        OP(lui, AT, kRomHigh);
        OP(addu, AT, AT, V0);
        OP(lw, V0, AT, rom_offset(kSystemInfoTable));
        OP(nop);
        JR(V0, OP(nop));
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC06248, 3)
{
    ROUTINE_BEGIN
        OP(lui, V0, kBiosDate >> 16);
        JR(RA, OP(ori, V0, V0, kBiosDate & 0xFFFF));
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC06254, 3)
{
    ROUTINE_BEGIN
        OP(lui, V0, kRomHigh);
        JR(RA, OP(addiu, V0, V0, rom_offset(kRomInfoText)));
    ROUTINE_END
}

// The processor's identification register.
BIOS_ROUTINE(VireZAZI, 1FC06260, 4)
{
    ROUTINE_BEGIN
        OP(mfc0, V0, 15);
        OP(nop);
        JR(RA, OP(nop));
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC06270, 2)
{
    ROUTINE_BEGIN
        JR(RA, OP(move, V0, ZERO));
    ROUTINE_END
}

// The memory size in kilobytes.
BIOS_ROUTINE(VireZAZI, 1FC06278, 4)
{
    ROUTINE_BEGIN
        OP(lw, V0, ZERO, kMemorySizeWord);
        OP(nop);
        JR(RA, OP(sll, V0, V0, 10));
    ROUTINE_END
}

#define ANSWER(value)                                                                                          \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            JR(RA, OP(addiu, V0, ZERO, value));                                                                \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 1FC06288, 2) ANSWER(1024)
BIOS_ROUTINE(VireZAZI, 1FC06290, 2) ANSWER(512)
BIOS_ROUTINE(VireZAZI, 1FC06298, 2) ANSWER(1)
BIOS_ROUTINE(VireZAZI, 1FC062A0, 2) ANSWER(3)

// The memory size: the register's bits 8-10 cleared (v0; v1 keeps the old word), the code
// chosen by a0 (2, 4, 8 or 16 megabytes), the register and the word at 0x60 written, the
// message with a1 = a0 printed by a tail jump; any other size prints the refusal and
// changes nothing.
BIOS_ROUTINE(VireZAZI, 1FC062A8, 32, 0xBFC062C8, 0xBFC062D4, 0xBFC062E0, 0xBFC062EC, 0xBFC062F4, 0xBFC062FC,
             0xBFC06300, 0xBFC06308, 0xBFC06318)
{
    ROUTINE_BEGIN
        OP(lui, T0, kIoHigh);
        OP(lw, V1, T0, kMemoryControlLow);
        OP(lui, AT, 0xFFFF);
        OP(ori, AT, AT, 0xF8FF);
        OP(and_, V0, V1, AT);
        OP(addiu, T1, ZERO, 2);
        BRANCH(OP(beq, A0, T1), 0xBFC06300, OP(nop));
    RESUME(0xBFC062C8)
        OP(addiu, T1, ZERO, 4);
        BRANCH(OP(beq, A0, T1), 0xBFC062F4, OP(nop));
    RESUME(0xBFC062D4)
        OP(addiu, T1, ZERO, 8);
        BRANCH(OP(beq, A0, T1), 0xBFC062FC, OP(nop));
    RESUME(0xBFC062E0)
        OP(addiu, T1, ZERO, 16);
        BRANCH(OP(bne, A0, T1), 0xBFC06318, OP(nop));
    RESUME(0xBFC062EC)
        B(0xBFC06300, OP(ori, V0, V1, 0x700));
    RESUME(0xBFC062F4)
        B(0xBFC06300, OP(ori, V0, V0, 0x400));
    RESUME(0xBFC062FC)
        OP(ori, V0, V0, 0x300);
    RESUME(0xBFC06300)
        OP(sw, V0, T0, kMemoryControlLow);
        OP(sw, A0, ZERO, kMemorySizeWord);
    RESUME(0xBFC06308)
        OP(move, A1, A0);
        OP(lui, A0, kRomHigh);
        J_OUT(kFormattedPrint, OP(addiu, A0, A0, rom_offset(kMemorySetMessage)));
    RESUME(0xBFC06318)
        OP(move, A1, A0);
        OP(lui, A0, kRomHigh);
        J_OUT(kFormattedPrint, OP(addiu, A0, A0, rom_offset(kMemoryBadMessage)));
    ROUTINE_END
}
