// The resident kernel's RAM image and its call tables: the copy of the kernel image to
// 0x500 with the data area cleared, the A0 table filled from its template, the call and
// exception trampolines copied from their ROM templates, the A0 table adjusted from the B0
// table, the two services that hand out the B0 and C0 tables after the caller inspection,
// the exception-exit record pointer's setters, the report of a kernel call with no routine,
// and four routines that return a constant or clear one word.
#include "translated_bios/boot_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

namespace {

// ROM data and texts are addressed from 0xBFC10000 with a negative offset.
constexpr u32 kRomHigh = 0xBFC1;
constexpr i32 rom_offset(u32 address)
{
    return static_cast<i32>(address - 0xBFC10000u);
}
constexpr u32 kLowRom = 0xBFC0;  // the templates, from 0xBFC00000

// Compact print arguments of the report: the TCB offsets of a1-a3 and the fifth (sp + 16).
constexpr u32 kTcbPc = 136, kTcbHi = 140, kTcbSr = 148, kTcbCause = 152;

} // namespace

// The kernel image to RAM 0x500 (its length a ROM word), then a tail jump to the fill of
// the data area from 0x4BA0 (its length the next ROM word). A 24-byte frame, ra at +20.
BIOS_ROUTINE(VireZAZI, 1FC05E10, 17, 0xBFC05E34)
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -24);
        OP(sw, RA, SP, 20);
        OP(addiu, A0, ZERO, kKernelRam);
        OP(lui, A1, 0xBFC2);
        OP(addiu, A1, A1, static_cast<i32>(kKernelImageRom - 0xBFC20000u));
        OP(lui, V0, kRomHigh);
        OP(lw, A2, V0, rom_offset(kKernelImageLength));
        JAL(kBlockCopy, OP(nop));
    RESUME(0xBFC05E34)
        OP(lw, RA, SP, 20);
        OP(lui, V0, kRomHigh);
        OP(lw, A2, V0, rom_offset(kKernelDataLength));
        OP(addiu, A0, ZERO, kKernelDataStart);
        OP(move, A1, ZERO);
        OP(addiu, SP, SP, 24);
        J_OUT(kBlockFill, OP(nop));
    ROUTINE_END
}

// The A0 table from its template in the kernel image: a tail jump to the copy.
BIOS_ROUTINE(VireZAZI, 1FC05E54, 6, label(0xBFC05E64))
{
    ROUTINE_BEGIN
        RUN(4);
        r[A0] = kA0Table;
        r[A1] = kA0TableTemplate;
        r[A2] = kA0TableBytes;
        JUMP(kBlockCopy);
    LABEL(0xBFC05E64)
        // The words after the jump's delay slot: no path runs them.
        RUN(2);
        RETURN();
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC05E6C, 2)
{
    ROUTINE_BEGIN
        JR(RA, OP(move, V0, ZERO));
    ROUTINE_END
}

// The A0, B0 and C0 trampolines from their templates, the last by a tail jump.
BIOS_ROUTINE(VireZAZI, 1FC05B24, 16, 0xBFC05B3C, 0xBFC05B4C)
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -24);
        OP(sw, RA, SP, 20);
        OP(lui, A0, kLowRom);
        OP(addiu, A0, A0, kA0Template & 0xFFFF);
        JAL(kFourWordCopy, OP(addiu, A1, ZERO, kA0Vector));
    RESUME(0xBFC05B3C)
        OP(lui, A0, kLowRom);
        OP(addiu, A0, A0, kB0Template & 0xFFFF);
        JAL(kFourWordCopy, OP(addiu, A1, ZERO, kB0Vector));
    RESUME(0xBFC05B4C)
        OP(lw, RA, SP, 20);
        OP(lui, A0, kLowRom);
        OP(addiu, A0, A0, kC0Template & 0xFFFF);
        OP(addiu, A1, ZERO, kC0Vector);
        J_OUT(kFourWordCopy, OP(addiu, SP, SP, 24));
    ROUTINE_END
}

// The exception trampoline from its template.
BIOS_ROUTINE(VireZAZI, 1FC05B64, 4)
{
    ROUTINE_BEGIN
        OP(lui, A0, kLowRom);
        OP(addiu, A0, A0, kExceptionTemplate & 0xFFFF);
        J_OUT(kFourWordCopy, OP(addiu, A1, ZERO, kExceptionStub));
    ROUTINE_END
}

// The exception-exit record pointer: the default record, or the one at a0.
BIOS_ROUTINE(VireZAZI, 1FC05B74, 4)
{
    ROUTINE_BEGIN
        OP(addiu, V0, ZERO, kDefaultExitRecord);
        OP(sw, V0, ZERO, kExitRecordPointer);
        JR(RA, OP(nop));
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC05B88, 3)
{
    ROUTINE_BEGIN
        OP(sw, A0, ZERO, kExitRecordPointer);
        JR(RA, OP(move, V0, ZERO));
    ROUTINE_END
}

// The word at a0 + 24 cleared (a file descriptor's error code); v0 as it was.
BIOS_ROUTINE(VireZAZI, 1FC05B94, 2)
{
    ROUTINE_BEGIN
        JR(RA, OP(sw, ZERO, A0, 24));
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC05B9C, 2)
{
    ROUTINE_BEGIN
        JR(RA, OP(move, V0, ZERO));
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC05BA4, 3)
{
    ROUTINE_BEGIN
        OP(lui, V0, kLowRom);
        JR(RA, OP(ori, V0, V0, 0x0080));
    ROUTINE_END
}

// The table services: the caller inspection with the return address the service was
// called with and the table's selector, then the table's address whatever it answered.
#define TABLE_SERVICE(selector, table, back)                                                                   \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(addiu, SP, SP, -24);                                                                            \
            OP(sw, RA, SP, 20);                                                                                \
            OP(move, A0, RA);                                                                                  \
            JAL(kCallerInspection, OP(addiu, A1, ZERO, selector));                                             \
        RESUME(back)                                                                                           \
            OP(lw, RA, SP, 20);                                                                                \
            OP(addiu, V0, ZERO, table);                                                                        \
            OP(nop);                                                                                           \
            JR(RA, OP(addiu, SP, SP, 24));                                                                     \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 1FC05BB0, 10, 0xBFC05BC4) TABLE_SERVICE(0, kB0Table, 0xBFC05BC4)
BIOS_ROUTINE(VireZAZI, 1FC05BD8, 10, 0xBFC05BEC) TABLE_SERVICE(1, kC0Table, 0xBFC05BEC)

// The A0 table adjusted from the B0 table: entries 0-9 from B0 0x32-0x3B, 0x3B-0x3E from
// B0 0x3C-0x3F, and bit 0 set in entry 0x0B.
BIOS_ROUTINE(VireZAZI, 1FC05C14, 30, 0xBFC05C30, 0xBFC05C48, label(0xBFC05C7C))
{
    ROUTINE_BEGIN
        RUN(7);
        r[A0] = kA0Table;
        r[A1] = kB0Table + 4 * 0x32;
        r[A2] = kA0Table + 4 * 10;
    RESUME(0xBFC05C30)
        r[T0] = LOAD32(r[A1]);
        RUN(1);
        r[A1] += 4;
        STORE32(r[A0], r[T0]);
        RUN(3);
        r[A0] += 4;
        GOTO_IF(r[A0] != r[A2], 0xBFC05C30);
    RESUME(0xBFC05C48)
        r[T0] = LOAD32(kB0Table + 4 * 0x3C);
        STORE32(kA0Table + 4 * 0x3B, r[T0]);
        r[T0] = LOAD32(kB0Table + 4 * 0x3D);
        STORE32(kA0Table + 4 * 0x3C, r[T0]);
        r[T0] = LOAD32(kB0Table + 4 * 0x3E);
        STORE32(kA0Table + 4 * 0x3D, r[T0]);
        r[T0] = LOAD32(kB0Table + 4 * 0x3F);
        STORE32(kA0Table + 4 * 0x3E, r[T0]);
        r[T0] = LOAD32(kA0Table + 4 * 0x0B);
        RUN(1);
        r[T0] |= 1;
        STORE32(kA0Table + 4 * 0x0B, r[T0]);
        RUN(2);
        r[V0] = kA0Table;
        RETURN();
    LABEL(0xBFC05C7C)
        // The words after the return's delay slot: no path runs them.
        RUN(4);
        RETURN();
    ROUTINE_END
}

// A kernel call that reached no routine: the call, the first TCB's exception PC, status,
// cause and the bad virtual address, then its registers in rows of four, printed with the
// compact print; a zero byte to 0x1F802081; then a loop on itself for ever, which still
// takes interrupts. A 40-byte frame: s0 (the TCB) +28, s1 +32, ra +36.
#define REPORT_ROW(reg, next)                                                                                  \
    OP(lw, A1, S0, 8 + 16 * (reg));                                                                            \
    OP(lw, A2, S0, 12 + 16 * (reg));                                                                           \
    OP(lw, A3, S0, 16 + 16 * (reg));                                                                           \
    OP(lw, T0, S0, 20 + 16 * (reg));                                                                           \
    OP(sw, T0, SP, 16);                                                                                        \
    OP(lui, A0, kRomHigh);                                                                                     \
    JAL(kCompactPrint, OP(addiu, A0, A0, rom_offset(kUnresolvedFormats[2 + (reg)])));                          \
    RESUME(next)

BIOS_ROUTINE(VireZAZI, 1FC05C8C, 97, 0xBFC05CBC, 0xBFC05CE0, 0xBFC05D00, 0xBFC05D20, 0xBFC05D40, 0xBFC05D60,
             0xBFC05D80, 0xBFC05DA0, 0xBFC05DC0, 0xBFC05DE0, 0xBFC05DF4, 0xBFC05E00, 0xBFC05E08)
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -40);
        OP(sw, S0, SP, 28);
        OP(sw, S1, SP, 32);
        OP(sw, RA, SP, 36);
        OP(lw, S0, ZERO, kThreadTableWord);
        OP(nop);
        OP(move, A3, A2);
        OP(move, A2, A1);
        OP(move, A1, A0);
        OP(lui, A0, kRomHigh);
        JAL(kCompactPrint, OP(addiu, A0, A0, rom_offset(kUnresolvedFormats[0])));
    RESUME(0xBFC05CBC)
        OP(mfc0, S1, 8);
        OP(lw, A1, S0, kTcbPc);
        OP(lw, A2, S0, kTcbSr);
        OP(lw, A3, S0, kTcbCause);
        OP(nop);
        OP(sw, S1, SP, 16);
        OP(lui, A0, kRomHigh);
        JAL(kCompactPrint, OP(addiu, A0, A0, rom_offset(kUnresolvedFormats[1])));
    RESUME(0xBFC05CE0)
        REPORT_ROW(0, 0xBFC05D00)
        REPORT_ROW(1, 0xBFC05D20)
        REPORT_ROW(2, 0xBFC05D40)
        REPORT_ROW(3, 0xBFC05D60)
        REPORT_ROW(4, 0xBFC05D80)
        REPORT_ROW(5, 0xBFC05DA0)
        REPORT_ROW(6, 0xBFC05DC0)
        REPORT_ROW(7, 0xBFC05DE0)
        OP(lw, A1, S0, kTcbPc);
        OP(lw, A2, S0, kTcbHi);
        OP(lui, A0, kRomHigh);
        JAL(kCompactPrint, OP(addiu, A0, A0, rom_offset(kUnresolvedFormats[10])));
    RESUME(0xBFC05DF4)
        OP(lui, A0, kRomHigh);
        JAL(kCompactPrint, OP(addiu, A0, A0, rom_offset(kUnresolvedFormats[11])));
    RESUME(0xBFC05E00)
        OP(lui, T0, kHaltPort >> 16);
        OP(sb, ZERO, T0, kHaltPort & 0xFFFF);
    RESUME(0xBFC05E08)
        B(0xBFC05E08, OP(nop));
    ROUTINE_END
}
