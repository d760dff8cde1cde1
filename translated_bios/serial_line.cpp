// The byte-wide serial line in expansion region 2 behind the kernel's console: its
// start-up (the register addresses kept in two kernel words, the control register set up),
// the receive poll (one waiting byte, acknowledged, as 0x100 | byte), and the console's
// open routine (the descriptor checked and marked, the input ring emptied). The bus answers
// 0 to reads in that region, so on this machine the poll finds nothing.
#include "translated_bios/routine_set.h"
#include "translated_bios/service_addresses.h"

using namespace kit;
using namespace virezazi;

// Start-up: the two register blocks recorded, bit 0 of control + 2 cleared, control = 0x20,
// bit 4 of control + 2 set, a ROM byte read after each control step to let the line settle;
// both ring pointers 0. v0 = the ring record's address.
BIOS_ROUTINE(VireZAZI, 1FC07968, 24)
{
    ROUTINE_BEGIN
        k.run(3);
        r[V1] = kUartData;
        k.store32(kUartDataWord, r[V1]);
        r[T0] = k.load8u(r[V1] + 0x32);
        k.run(1);
        k.store8(r[V1] + 0x32, r[T0] & 0xFE);
        k.run(2);
        r[T1] = kUartControl;
        k.store32(kUartControlWord, r[T1]);
        k.run(1);
        k.load8s(kRomFirstByte);
        k.run(1);
        k.store8(r[T1], 0x20);
        r[T0] = k.load8u(r[T1] + 2);
        k.run(1);
        k.store8(r[T1] + 2, r[T0] | 0x10);
        k.load8s(kRomFirstByte);
        k.run(1);
        r[V0] = kTtyRing;
        k.store32(kTtyRingPointerB, 0);
        k.store32(kTtyRingPointerA, 0);
        k.run(3);
        RETURN();
    ROUTINE_END
}

// Console open: the POST register first, then a descriptor whose word +4 is 2 or more is
// refused with error 6; else bit 12 of its flags set and the ring emptied.
BIOS_ROUTINE(VireZAZI, 1FC079C8, 23, 0xBFC079E8, 0xBFC07A14)
{
    ROUTINE_BEGIN
        k.run(2);
        k.store8(kPostRegisterKseg1, 0x0C);
        r[V1] = k.load32(r[A0] + 4);
        k.run(4);
        if (r[V1] >= 2)
            GOTO(0xBFC07A14);
    RESUME(0xBFC079E8)
        r[V1] = k.load32(r[A0]);
        k.run(2);
        k.store32(r[A0], r[V1] | 0x1000);
        k.run(2);
        k.store32(kTtyRingPointerB, kTtyRingData);
        k.store32(kTtyRingPointerA, kTtyRingData);
        k.run(3);
        r[V0] = 0;
        RETURN();
    RESUME(0xBFC07A14)
        k.run(1);
        k.store32(r[A0] + 24, kErrorBadDescriptor);
        k.run(2);
        r[V0] = 0xFFFFFFFF;
        RETURN();
    ROUTINE_END
}

// Receive poll: 0 when status bit 4 is clear; else the byte, then the acknowledgement
// (control = 0x20, bit 4 of control + 2 set) and a ROM byte read; 0x100 | the byte.
BIOS_ROUTINE(VireZAZI, 1FC07A24, 20, 0xBFC07A44, 0xBFC07A6C)
{
    ROUTINE_BEGIN
        k.run(1);
        r[V1] = k.load32(kUartDataWord);
        k.run(1);
        r[V0] = 0;
        r[T0] = k.load8u(r[V1]);
        k.run(4);
        if ((r[T0] & kUartReceived) == 0)
            GOTO(0xBFC07A6C);
    RESUME(0xBFC07A44)
        r[V0] = k.load8u(r[V1] + 2);
        r[T1] = k.load32(kUartControlWord);
        k.run(1);
        k.store8(r[T1], 0x20);
        r[T0] = k.load8u(r[T1] + 2);
        k.run(1);
        k.store8(r[T1] + 2, r[T0] | 0x10);
        k.load8s(kRomFirstByte);
        k.run(2);
        r[V0] |= 0x100;
    RESUME(0xBFC07A6C)
        k.run(2);
        RETURN();
    ROUTINE_END
}
