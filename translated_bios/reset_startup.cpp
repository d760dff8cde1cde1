// The first guest code after a reset: the reset vector programs the ROM delay and the RAM
// size, and the start-up proper puts the memory control, the CPU and low RAM into the state
// the BIOS program expects (the resident kernel copied from the ROM, its data area cleared,
// the boot stack) before it calls the BIOS start routine.
#include "translated_bios/boot_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

// The reset vector: the instructions are given, so they are written one by one.
BIOS_ROUTINE(VireZAZI, 1FC00000, 30)
{
    ROUTINE_BEGIN
        OP(lui, T0, kBiosRomDelayValue >> 16);
        OP(ori, T0, T0, kBiosRomDelayValue & 0xFFFF);
        OP(lui, AT, 0x1F80);
        OP(sw, T0, AT, kBiosRomDelay & 0xFFFF);
        OP(nop);
        OP(addiu, T0, ZERO, kRamSizeValue);
        OP(sw, T0, AT, kRamSize & 0xFFFF);
        RUN(21);  // no-ops up to the jump
        J_OUT(kStartup, OP(nop));
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC001AC, 124, 0xBFC002A8, 0xBFC00314, 0xBFC00330, 0xBFC00348, 0xBFC00358, 0xBFC00380,
             0xBFC00394)
{
    ROUTINE_BEGIN
        // The memory-control registers, each value built in t0 (one instruction, or two when
        // both halves are set) and stored through at = 0x1F800000, loaded for each; at and
        // t0 are cleared next with every other register.
        RUN(3);
        STORE32(kCommonDelay, kCommonDelayValue);
        RUN(2);
        STORE32(kExpansion1Base, kExpansion1BaseValue);
        RUN(3);
        STORE32(kExpansion2Base, kExpansion2BaseValue);
        RUN(3);
        STORE32(kExpansion1Delay, kExpansion1DelayValue);
        RUN(3);
        STORE32(kSpuDelay, kSpuDelayValue);
        RUN(3);
        STORE32(kCdromDelay, kCdromDelayValue);
        RUN(2);
        STORE32(kExpansion3Delay, kExpansion3DelayValue);
        RUN(3);
        STORE32(kExpansion2Delay, kExpansion2DelayValue);
        for (u32 n = AT; n <= RA; ++n)
            r[n] = 0;
        RUN(33);
        CALL(kCacheFlush, 0xBFC002A8);
    RESUME(0xBFC002A8)
        // COP0 registers 7, 3, 5, 6, 9, 11, 12 and 13 cleared, each write followed by a no-op.
        OP(mtc0, ZERO, 7);
        OP(nop);
        OP(mtc0, ZERO, 3);
        OP(nop);
        OP(mtc0, ZERO, 5);
        OP(nop);
        OP(mtc0, ZERO, 6);
        OP(nop);
        OP(mtc0, ZERO, 9);
        OP(nop);
        OP(mtc0, ZERO, 11);
        OP(nop);
        OP(mtc0, ZERO, SR);
        OP(nop);
        OP(mtc0, ZERO, CAUSE);
        OP(nop);
        OP(lui, T0, kSrCop2Usable >> 16);
        OP(mtc0, T0, SR);
        OP(nop);
        // The kernel copy: t0 destination, t1 its end, t2 the ROM source.
        r[T0] = kKernelRam;
        r[T1] = kKernelRamEnd;
        r[T2] = kKernelImageRom;
        RUN(8);
        GOTO_IF(r[T0] == r[T1], 0xBFC00330);
    RESUME(0xBFC00314)
        r[T3] = LOAD32(r[T2]);
        RUN(1);
        STORE32(r[T0], r[T3]);
        RUN(4);
        r[T0] += 4;
        r[T2] += 4;
        GOTO_IF(r[T0] != r[T1], 0xBFC00314);
    RESUME(0xBFC00330)
        // The kernel's data area.
        r[T0] = kKernelRamEnd;
        r[T1] = kKernelDataEnd;
        RUN(6);
        GOTO_IF(r[T0] == r[T1], 0xBFC00358);
    RESUME(0xBFC00348)
        STORE32(r[T0], 0);
        RUN(3);
        r[T0] += 4;
        GOTO_IF(r[T0] != r[T1], 0xBFC00348);
    RESUME(0xBFC00358)
        r[SP] = kBootStackTop;
        r[FP] = r[SP];
        r[AT] = 0x1F800000;
        RUN(5);
        r[T0] = kRamSizeValue;
        STORE32(kRamSize, kRamSizeValue);
        RUN(1);
        r[T0] = 2;
        STORE32(kLowWord60, 2);
        RUN(2);
        CALL(kStartRoutine, 0xBFC00380);
    RESUME(0xBFC00380)
        // The start routine is not expected back: mark it on the expansion port and stay.
        RUN(2);
        r[T0] = 0x0A;
        r[AT] = 0x1F800000;
        STORE8(kDebugPort, 0x0A);
        STORE8(kDebugPortNext, 0x0A);
        RUN(1);
    RESUME(0xBFC00394)
        RUN(2);
        GOTO(0xBFC00394);
    ROUTINE_END
}
