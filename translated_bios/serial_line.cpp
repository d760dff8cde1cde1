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
        RUN(3);
        r[V1] = kUartData;
        STORE32(kUartDataWord, r[V1]);
        r[T0] = LOAD8U(r[V1] + 0x32);
        RUN(1);
        STORE8(r[V1] + 0x32, r[T0] & 0xFE);
        RUN(2);
        r[T1] = kUartControl;
        STORE32(kUartControlWord, r[T1]);
        RUN(1);
        LOAD8S(kRomFirstByte);
        RUN(1);
        STORE8(r[T1], 0x20);
        r[T0] = LOAD8U(r[T1] + 2);
        RUN(1);
        STORE8(r[T1] + 2, r[T0] | 0x10);
        LOAD8S(kRomFirstByte);
        RUN(1);
        r[V0] = kTtyRing;
        STORE32(kTtyRingPointerB, 0);
        STORE32(kTtyRingPointerA, 0);
        RUN(3);
        RETURN();
    ROUTINE_END
}

// Console open: the POST register first, then a descriptor whose word +4 is 2 or more is
// refused with error 6; else bit 12 of its flags set and the ring emptied.
BIOS_ROUTINE(VireZAZI, 1FC079C8, 23, 0xBFC079E8, 0xBFC07A14)
{
    ROUTINE_BEGIN
        RUN(2);
        STORE8(kPostRegisterKseg1, 0x0C);
        r[V1] = LOAD32(r[A0] + 4);
        RUN(4);
        GOTO_IF(r[V1] >= 2, 0xBFC07A14);
    RESUME(0xBFC079E8)
        r[V1] = LOAD32(r[A0]);
        RUN(2);
        STORE32(r[A0], r[V1] | 0x1000);
        RUN(2);
        STORE32(kTtyRingPointerB, kTtyRingData);
        STORE32(kTtyRingPointerA, kTtyRingData);
        RUN(3);
        r[V0] = 0;
        RETURN();
    RESUME(0xBFC07A14)
        RUN(1);
        STORE32(r[A0] + 24, kErrorBadDescriptor);
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        RETURN();
    ROUTINE_END
}

// Receive poll: 0 when status bit 4 is clear; else the byte, then the acknowledgement
// (control = 0x20, bit 4 of control + 2 set) and a ROM byte read; 0x100 | the byte.
BIOS_ROUTINE(VireZAZI, 1FC07A24, 20, 0xBFC07A44, 0xBFC07A6C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V1] = LOAD32(kUartDataWord);
        RUN(1);
        r[V0] = 0;
        r[T0] = LOAD8U(r[V1]);
        RUN(4);
        GOTO_IF((r[T0] & kUartReceived) == 0, 0xBFC07A6C);
    RESUME(0xBFC07A44)
        r[V0] = LOAD8U(r[V1] + 2);
        r[T1] = LOAD32(kUartControlWord);
        RUN(1);
        STORE8(r[T1], 0x20);
        r[T0] = LOAD8U(r[T1] + 2);
        RUN(1);
        STORE8(r[T1] + 2, r[T0] | 0x10);
        LOAD8S(kRomFirstByte);
        RUN(2);
        r[V0] |= 0x100;
    RESUME(0xBFC07A6C)
        RUN(2);
        RETURN();
    ROUTINE_END
}
