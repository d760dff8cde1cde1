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
        k.addiu(SP, SP, -24);
        k.sw(RA, SP, 20);
        k.addiu(A0, ZERO, kKernelRam);
        k.lui(A1, 0xBFC2);
        k.addiu(A1, A1, static_cast<i32>(kKernelImageRom - 0xBFC20000u));
        k.lui(V0, kRomHigh);
        k.lw(A2, V0, rom_offset(kKernelImageLength));
        JAL(kBlockCopy, k.nop());
    RESUME(0xBFC05E34)
        k.lw(RA, SP, 20);
        k.lui(V0, kRomHigh);
        k.lw(A2, V0, rom_offset(kKernelDataLength));
        k.addiu(A0, ZERO, kKernelDataStart);
        k.move(A1, ZERO);
        k.addiu(SP, SP, 24);
        J_OUT(kBlockFill, k.nop());
    ROUTINE_END
}

// The A0 table from its template in the kernel image: a tail jump to the copy.
BIOS_ROUTINE(VireZAZI, 1FC05E54, 6)
{
    ROUTINE_BEGIN
        k.run(4);
        r[A0] = kA0Table;
        r[A1] = kA0TableTemplate;
        r[A2] = kA0TableBytes;
        JUMP(kBlockCopy);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC05E6C, 2)
{
    ROUTINE_BEGIN
        JR(RA, k.move(V0, ZERO));
    ROUTINE_END
}

// The A0, B0 and C0 trampolines from their templates, the last by a tail jump.
BIOS_ROUTINE(VireZAZI, 1FC05B24, 16, 0xBFC05B3C, 0xBFC05B4C)
{
    ROUTINE_BEGIN
        k.addiu(SP, SP, -24);
        k.sw(RA, SP, 20);
        k.lui(A0, kLowRom);
        k.addiu(A0, A0, kA0Template & 0xFFFF);
        JAL(kFourWordCopy, k.addiu(A1, ZERO, kA0Vector));
    RESUME(0xBFC05B3C)
        k.lui(A0, kLowRom);
        k.addiu(A0, A0, kB0Template & 0xFFFF);
        JAL(kFourWordCopy, k.addiu(A1, ZERO, kB0Vector));
    RESUME(0xBFC05B4C)
        k.lw(RA, SP, 20);
        k.lui(A0, kLowRom);
        k.addiu(A0, A0, kC0Template & 0xFFFF);
        k.addiu(A1, ZERO, kC0Vector);
        J_OUT(kFourWordCopy, k.addiu(SP, SP, 24));
    ROUTINE_END
}

// The exception trampoline from its template.
BIOS_ROUTINE(VireZAZI, 1FC05B64, 4)
{
    ROUTINE_BEGIN
        k.lui(A0, kLowRom);
        k.addiu(A0, A0, kExceptionTemplate & 0xFFFF);
        J_OUT(kFourWordCopy, k.addiu(A1, ZERO, kExceptionStub));
    ROUTINE_END
}

// The exception-exit record pointer: the default record, or the one at a0.
BIOS_ROUTINE(VireZAZI, 1FC05B74, 4)
{
    ROUTINE_BEGIN
        k.addiu(V0, ZERO, kDefaultExitRecord);
        k.sw(V0, ZERO, kExitRecordPointer);
        JR(RA, k.nop());
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC05B88, 3)
{
    ROUTINE_BEGIN
        k.sw(A0, ZERO, kExitRecordPointer);
        JR(RA, k.move(V0, ZERO));
    ROUTINE_END
}

// The word at a0 + 24 cleared (a file descriptor's error code); v0 as it was.
BIOS_ROUTINE(VireZAZI, 1FC05B94, 2)
{
    ROUTINE_BEGIN
        JR(RA, k.sw(ZERO, A0, 24));
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC05B9C, 2)
{
    ROUTINE_BEGIN
        JR(RA, k.move(V0, ZERO));
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC05BA4, 3)
{
    ROUTINE_BEGIN
        k.lui(V0, kLowRom);
        JR(RA, k.ori(V0, V0, 0x0080));
    ROUTINE_END
}

// The table services: the caller inspection with the return address the service was
// called with and the table's selector, then the table's address whatever it answered.
#define TABLE_SERVICE(selector, table, back)                                                                   \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            k.addiu(SP, SP, -24);                                                                              \
            k.sw(RA, SP, 20);                                                                                  \
            k.move(A0, RA);                                                                                    \
            JAL(kCallerInspection, k.addiu(A1, ZERO, selector));                                               \
        RESUME(back)                                                                                           \
            k.lw(RA, SP, 20);                                                                                  \
            k.addiu(V0, ZERO, table);                                                                          \
            k.nop();                                                                                           \
            JR(RA, k.addiu(SP, SP, 24));                                                                       \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 1FC05BB0, 10, 0xBFC05BC4) TABLE_SERVICE(0, kB0Table, 0xBFC05BC4)
BIOS_ROUTINE(VireZAZI, 1FC05BD8, 10, 0xBFC05BEC) TABLE_SERVICE(1, kC0Table, 0xBFC05BEC)

// The A0 table adjusted from the B0 table: entries 0-9 from B0 0x32-0x3B, 0x3B-0x3E from
// B0 0x3C-0x3F, and bit 0 set in entry 0x0B.
BIOS_ROUTINE(VireZAZI, 1FC05C14, 30, 0xBFC05C30, 0xBFC05C48)
{
    ROUTINE_BEGIN
        k.run(7);
        r[A0] = kA0Table;
        r[A1] = kB0Table + 4 * 0x32;
        r[A2] = kA0Table + 4 * 10;
    RESUME(0xBFC05C30)
        r[T0] = k.load32(r[A1]);
        k.run(1);
        r[A1] += 4;
        k.store32(r[A0], r[T0]);
        k.run(3);
        r[A0] += 4;
        if (r[A0] != r[A2])
            GOTO(0xBFC05C30);
    RESUME(0xBFC05C48)
        r[T0] = k.load32(kB0Table + 4 * 0x3C);
        k.store32(kA0Table + 4 * 0x3B, r[T0]);
        r[T0] = k.load32(kB0Table + 4 * 0x3D);
        k.store32(kA0Table + 4 * 0x3C, r[T0]);
        r[T0] = k.load32(kB0Table + 4 * 0x3E);
        k.store32(kA0Table + 4 * 0x3D, r[T0]);
        r[T0] = k.load32(kB0Table + 4 * 0x3F);
        k.store32(kA0Table + 4 * 0x3E, r[T0]);
        r[T0] = k.load32(kA0Table + 4 * 0x0B);
        k.run(1);
        r[T0] |= 1;
        k.store32(kA0Table + 4 * 0x0B, r[T0]);
        k.run(2);
        r[V0] = kA0Table;
        RETURN();
    ROUTINE_END
}

// A kernel call that reached no routine: the call, the first TCB's exception PC, status,
// cause and the bad virtual address, then its registers in rows of four, printed with the
// compact print; a zero byte to 0x1F802081; then a loop on itself for ever, which still
// takes interrupts. A 40-byte frame: s0 (the TCB) +28, s1 +32, ra +36.
#define REPORT_ROW(reg, next)                                                                                  \
    k.lw(A1, S0, 8 + 16 * (reg));                                                                              \
    k.lw(A2, S0, 12 + 16 * (reg));                                                                             \
    k.lw(A3, S0, 16 + 16 * (reg));                                                                             \
    k.lw(T0, S0, 20 + 16 * (reg));                                                                             \
    k.sw(T0, SP, 16);                                                                                          \
    k.lui(A0, kRomHigh);                                                                                       \
    JAL(kCompactPrint, k.addiu(A0, A0, rom_offset(kUnresolvedFormats[2 + (reg)])));                            \
    RESUME(next)

BIOS_ROUTINE(VireZAZI, 1FC05C8C, 97, 0xBFC05CBC, 0xBFC05CE0, 0xBFC05D00, 0xBFC05D20, 0xBFC05D40, 0xBFC05D60,
             0xBFC05D80, 0xBFC05DA0, 0xBFC05DC0, 0xBFC05DE0, 0xBFC05DF4, 0xBFC05E00, 0xBFC05E08)
{
    ROUTINE_BEGIN
        k.addiu(SP, SP, -40);
        k.sw(S0, SP, 28);
        k.sw(S1, SP, 32);
        k.sw(RA, SP, 36);
        k.lw(S0, ZERO, kThreadTableWord);
        k.nop();
        k.move(A3, A2);
        k.move(A2, A1);
        k.move(A1, A0);
        k.lui(A0, kRomHigh);
        JAL(kCompactPrint, k.addiu(A0, A0, rom_offset(kUnresolvedFormats[0])));
    RESUME(0xBFC05CBC)
        k.mfc0(S1, 8);
        k.lw(A1, S0, kTcbPc);
        k.lw(A2, S0, kTcbSr);
        k.lw(A3, S0, kTcbCause);
        k.nop();
        k.sw(S1, SP, 16);
        k.lui(A0, kRomHigh);
        JAL(kCompactPrint, k.addiu(A0, A0, rom_offset(kUnresolvedFormats[1])));
    RESUME(0xBFC05CE0)
        REPORT_ROW(0, 0xBFC05D00)
        REPORT_ROW(1, 0xBFC05D20)
        REPORT_ROW(2, 0xBFC05D40)
        REPORT_ROW(3, 0xBFC05D60)
        REPORT_ROW(4, 0xBFC05D80)
        REPORT_ROW(5, 0xBFC05DA0)
        REPORT_ROW(6, 0xBFC05DC0)
        REPORT_ROW(7, 0xBFC05DE0)
        k.lw(A1, S0, kTcbPc);
        k.lw(A2, S0, kTcbHi);
        k.lui(A0, kRomHigh);
        JAL(kCompactPrint, k.addiu(A0, A0, rom_offset(kUnresolvedFormats[10])));
    RESUME(0xBFC05DF4)
        k.lui(A0, kRomHigh);
        JAL(kCompactPrint, k.addiu(A0, A0, rom_offset(kUnresolvedFormats[11])));
    RESUME(0xBFC05E00)
        k.lui(T0, kHaltPort >> 16);
        k.sb(ZERO, T0, kHaltPort & 0xFFFF);
    RESUME(0xBFC05E08)
        B(0xBFC05E08, k.nop());
    ROUTINE_END
}
