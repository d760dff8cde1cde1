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
        k.lui(T0, kBiosRomDelayValue >> 16);
        k.ori(T0, T0, kBiosRomDelayValue & 0xFFFF);
        k.lui(AT, 0x1F80);
        k.sw(T0, AT, kBiosRomDelay & 0xFFFF);
        k.nop();
        k.addiu(T0, ZERO, kRamSizeValue);
        k.sw(T0, AT, kRamSize & 0xFFFF);
        k.run(21);  // no-ops up to the jump
        J_OUT(kStartup, k.nop());
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC001AC, 124, 0xBFC002A8, 0xBFC00314, 0xBFC00330, 0xBFC00348, 0xBFC00358, 0xBFC00380,
             0xBFC00394)
{
    ROUTINE_BEGIN
        // The memory-control registers, each value built in t0 (one instruction, or two when
        // both halves are set) and stored through at = 0x1F800000, loaded for each; at and
        // t0 are cleared next with every other register.
        k.run(3);
        k.store32(kCommonDelay, kCommonDelayValue);
        k.run(2);
        k.store32(kExpansion1Base, kExpansion1BaseValue);
        k.run(3);
        k.store32(kExpansion2Base, kExpansion2BaseValue);
        k.run(3);
        k.store32(kExpansion1Delay, kExpansion1DelayValue);
        k.run(3);
        k.store32(kSpuDelay, kSpuDelayValue);
        k.run(3);
        k.store32(kCdromDelay, kCdromDelayValue);
        k.run(2);
        k.store32(kExpansion3Delay, kExpansion3DelayValue);
        k.run(3);
        k.store32(kExpansion2Delay, kExpansion2DelayValue);
        for (u32 n = AT; n <= RA; ++n)
            r[n] = 0;
        k.run(31 + 2);
        CALL(kCacheFlush, 0xBFC002A8);
    RESUME(0xBFC002A8)
        // COP0 registers 7, 3, 5, 6, 9, 11, 12 and 13 cleared, each write followed by a no-op.
        k.mtc0(ZERO, 7);
        k.nop();
        k.mtc0(ZERO, 3);
        k.nop();
        k.mtc0(ZERO, 5);
        k.nop();
        k.mtc0(ZERO, 6);
        k.nop();
        k.mtc0(ZERO, 9);
        k.nop();
        k.mtc0(ZERO, 11);
        k.nop();
        k.mtc0(ZERO, SR);
        k.nop();
        k.mtc0(ZERO, CAUSE);
        k.nop();
        k.lui(T0, kSrCop2Usable >> 16);
        k.mtc0(T0, SR);
        k.nop();
        // The kernel copy: t0 destination, t1 its end, t2 the ROM source.
        r[T0] = kKernelRam;
        r[T1] = kKernelRamEnd;
        r[T2] = kKernelImageRom;
        k.run(8);
        if (r[T0] == r[T1])
            GOTO(0xBFC00330);
    RESUME(0xBFC00314)
        r[T3] = k.load32(r[T2]);
        k.run(1);
        k.store32(r[T0], r[T3]);
        k.run(4);
        r[T0] += 4;
        r[T2] += 4;
        if (r[T0] != r[T1])
            GOTO(0xBFC00314);
    RESUME(0xBFC00330)
        // The kernel's data area.
        r[T0] = kKernelRamEnd;
        r[T1] = kKernelDataEnd;
        k.run(6);
        if (r[T0] == r[T1])
            GOTO(0xBFC00358);
    RESUME(0xBFC00348)
        k.store32(r[T0], 0);
        k.run(3);
        r[T0] += 4;
        if (r[T0] != r[T1])
            GOTO(0xBFC00348);
    RESUME(0xBFC00358)
        r[SP] = kBootStackTop;
        r[FP] = r[SP];
        r[AT] = 0x1F800000;
        k.run(5);
        r[T0] = kRamSizeValue;
        k.store32(kRamSize, kRamSizeValue);
        k.run(1);
        r[T0] = 2;
        k.store32(kLowWord60, 2);
        k.run(2);
        CALL(kStartRoutine, 0xBFC00380);
    RESUME(0xBFC00380)
        // The start routine is not expected back: mark it on the expansion port and stay.
        k.run(2);
        r[T0] = 0x0A;
        r[AT] = 0x1F800000;
        k.store8(kDebugPort, 0x0A);
        k.store8(kDebugPortNext, 0x0A);
        k.run(1);
    RESUME(0xBFC00394)
        k.run(2);
        GOTO(0xBFC00394);
    ROUTINE_END
}
