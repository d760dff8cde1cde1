// The memory card's sector read, one byte exchange per serial interrupt: the dispatcher
// that picks the state's handler from the ROM's jump table, and the thirteen states (the
// port selected and addressed, the read command, the flag byte with its new-card report,
// the card's ID, the sector number sent and echoed, byte 127 of the data, the checksum and
// the end byte). Bytes 0-126 are the data-phase hook's. Each handler takes the card's
// reply, sends the next byte, acknowledges, then checks: 0 continue, 1 done, -1 failed.
// On entry: a0 = port, a2 = 4 x port, a3 = 0, v0 = the port's sector, v1 = the I/O base.
#include "translated_bios/routine_set.h"
#include "translated_bios/sio_driver_addresses.h"

using namespace kit;
using namespace virezazi::sio;

namespace {
constexpr u32 kSerialAckClear = 0xFFFFFF7F;
constexpr u32 kA0NewCard = 0xAA;
} // namespace

// The acknowledge after a step's byte (5 instructions); t2 carries the control value.
#define CARD_ACKNOWLEDGE()                                                                                     \
    r[T2] = k.load16u(kSioCtrl);                                                                               \
    k.run(1);                                                                                                  \
    k.store16(kSioCtrl, r[T2] | 0x10);                                                                         \
    k.run(1);                                                                                                  \
    k.store32(kIStat, kSerialAckClear)

BIOS_ROUTINE(VireZAZI, 00002B5C, 20, 0x2B90)
{
    ROUTINE_BEGIN
        k.run(1);
        r[A0] = k.load32(kCardPort);
        r[T0] = k.load32(kCardState);
        k.run(2);
        r[A2] = r[A0] << 2;
        r[T0] -= 1;
        r[V0] = k.load32(kCardSector + r[A2]);
        k.run(3);
        r[A3] = 0;
        if (r[T0] >= 13)
            JUMP(0x2F38);
        k.run(4);
    RESUME(0x2B90)
        r[T0] = k.load32(kReadStepTable + (r[T0] << 2));
        k.run(3);
        r[V1] = kIoBase;
        JUMP(r[T0]);
    ROUTINE_END
}

// State 1: select the port, send the address byte, the transfer active.
BIOS_ROUTINE(VireZAZI, 00002BAC, 27, 0x2C10)
{
    ROUTINE_BEGIN
        k.run(2);
        r[T1] = r[A0] != 0 ? 0x2000 : 0;
        k.store32(kSelectBit, r[T1]);
        k.run(1);
        k.store16(kSioCtrl, 0x1003 | r[T1]);
        r[T0] = k.load32(kCardPortCode + r[A2]);
        k.load8u(kSioData);
        k.run(2);
        k.store8(kSioData, 0x81 + (r[T0] & 0xF));
        CARD_ACKNOWLEDGE();
        k.run(1);
        k.store32(kCardActive, 1);
        GOTO(0x2C10);
    RESUME(0x2C10)
        k.run(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// State 2: the read command; its tail (acknowledge, 0) serves states 6 and 7.
BIOS_ROUTINE(VireZAZI, 00002C18, 13, 0x2C28)
{
    ROUTINE_BEGIN
        k.load8u(kSioData);
        k.run(1);
        k.store8(kSioData, 0x52);
        k.run(1);
    RESUME(0x2C28)
        CARD_ACKNOWLEDGE();
        k.run(1);
        JUMP(0x2C10);
    ROUTINE_END
}

// State 3: the flag byte; a new card (bit 3) fails the read with its own report unless the
// driver allows it.
BIOS_ROUTINE(VireZAZI, 00002C4C, 43, 0x2C88, 0x2C94, 0x2CCC, 0x2CDC)
{
    ROUTINE_BEGIN
        r[T0] = k.load8u(kSioData);
        k.store8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        r[T1] = k.load32(kCardAllowNewFlag);
        k.run(2);
        if (r[T1] != 0)
            JUMP(0x2C10);
        k.run(3);
        if ((r[T0] & 0x08) == 0)
            JUMP(0x2C10);
        k.run(2);
    RESUME(0x2C88)
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 20, r[RA]);
        k.run(1);
    RESUME(0x2C94)
        k.store8(kCardStatus + r[A0], kCardIdle);
        r[T1] = k.load32(kCardPort);
        k.store32(kCardReportPort, r[T1]);
        k.run(11);
        r[V0] = kA0Trampoline;
        r[T1] = kA0NewCard;
        CALL(r[V0], 0x2CCC);
    RESUME(0x2CCC)
        k.run(4);
        r[A0] = kCardEventClass;
        r[A1] = kCardSpecNewCard;
        CALL(kDeliverEvent, 0x2CDC);
    RESUME(0x2CDC)
        r[RA] = k.load32(r[SP] + 20);
        k.run(1);
        k.store32(kCardReported, 1);
        k.run(2);
        r[V0] = 0xFFFFFFFF;
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// State 4: the first ID byte must be 0x5A; its tail returns -v0 (v0 = 1 on a mismatch).
BIOS_ROUTINE(VireZAZI, 00002CF8, 13, 0x2D24)
{
    ROUTINE_BEGIN
        r[T0] = k.load8u(kSioData);
        k.store8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        k.run(4);
        r[V0] = r[T0] != 0x5A ? 1 : 0;
    RESUME(0x2D24)
        k.run(2);
        r[V0] = 0u - r[V0];
        RETURN();
    ROUTINE_END
}

// State 5: the sector's high byte sent; its tail (acknowledge, the reply in t0 must be 0x5D)
// serves state 9 too.
BIOS_ROUTINE(VireZAZI, 00002D2C, 13, 0x2D3C)
{
    ROUTINE_BEGIN
        r[T0] = k.load8u(kSioData);
        k.run(1);
        k.store8(kSioData, sra32(r[V0], 8));
        k.run(1);
    RESUME(0x2D3C)
        CARD_ACKNOWLEDGE();
        k.run(2);
        r[V0] = r[T0] != 0x5D ? 1 : 0;
        JUMP(0x2D24);
    ROUTINE_END
}

// State 6: the sector's low byte.
BIOS_ROUTINE(VireZAZI, 00002D60, 5)
{
    ROUTINE_BEGIN
        k.load8u(kSioData);
        k.run(1);
        k.store8(kSioData, r[V0]);
        k.run(1);
        JUMP(0x2C28);
    ROUTINE_END
}

// State 7.
BIOS_ROUTINE(VireZAZI, 00002D74, 5)
{
    ROUTINE_BEGIN
        k.load8u(kSioData);
        k.store8(kSioData, 0);
        k.run(1);
        JUMP(0x2C28);
    ROUTINE_END
}

// State 8: the first command acknowledge must be 0x5C.
BIOS_ROUTINE(VireZAZI, 00002D88, 12)
{
    ROUTINE_BEGIN
        r[T0] = k.load8u(kSioData);
        k.store8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        k.run(3);
        r[V0] = r[T0] != 0x5C ? 1 : 0;
        JUMP(0x2D24);
    ROUTINE_END
}

// State 9: the second must be 0x5D.
BIOS_ROUTINE(VireZAZI, 00002DB8, 5)
{
    ROUTINE_BEGIN
        r[T0] = k.load8u(kSioData);
        k.store8(kSioData, 0);
        k.run(1);
        JUMP(0x2D3C);
    ROUTINE_END
}

// State 10: the high byte echoed; the checksum seeded with high XOR low, the filler 0.
BIOS_ROUTINE(VireZAZI, 00002DCC, 23, 0x2E00)
{
    ROUTINE_BEGIN
        r[T0] = k.load8u(kSioData);
        k.store8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        k.run(3);
        if (r[T0] != sra32(r[V0], 8))
            JUMP(0x2F38);
        k.run(3);
    RESUME(0x2E00)
        k.run(2);
        k.store32(kCardChecksum + r[A2], (r[T0] ^ r[V0]) & 0xFF);
        k.store8(kCardFiller + r[A0], 0);
        k.run(2);
        JUMP(0x2C10);
    ROUTINE_END
}

// State 11: the low byte echoed; the data phase begins.
BIOS_ROUTINE(VireZAZI, 00002E28, 19, 0x2E68)
{
    ROUTINE_BEGIN
        r[T0] = k.load8u(kSioData);
        r[T1] = k.load8u(kCardFiller + r[A0]);
        k.store8(kSioData, r[T1]);
        CARD_ACKNOWLEDGE();
        k.run(3);
        if (r[T0] != (r[V0] & 0xFF))
            JUMP(0x2F38);
        k.run(5);
    RESUME(0x2E68)
        k.run(1);
        k.store32(kCardDataPhase, 1);
        k.run(1);
        JUMP(0x2C10);
    ROUTINE_END
}

// State 12: data byte 127.
BIOS_ROUTINE(VireZAZI, 00002E74, 23)
{
    ROUTINE_BEGIN
        r[T1] = k.load32(kCardBuffer + r[A2]);
        r[T0] = k.load8u(kSioData);
        k.store8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        k.store8(r[T1] + 0x7F, r[T0]);
        r[T1] = k.load32(kCardChecksum + r[A2]);
        k.run(1);
        k.store32(kCardChecksum + r[A2], r[T1] ^ r[T0]);
        k.run(2);
        JUMP(0x2C10);
    ROUTINE_END
}

// State 13: the checksum must match; then the end byte, polled for, must be 0x47.
BIOS_ROUTINE(VireZAZI, 00002ED0, 29, 0x2F14, 0x2F28, 0x2F38, 0x2F3C)
{
    ROUTINE_BEGIN
        r[T0] = k.load8u(kSioData);
        k.store8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        r[T1] = k.load32(kCardChecksum + r[A2]);
        k.run(3);
        if (r[T0] != r[T1])
            GOTO(0x2F38);
        k.run(6);
    RESUME(0x2F14)
        r[T1] = k.load16u(kSioStat);
        k.run(3);
        if ((r[T1] & 0x2) == 0)
            GOTO(0x2F14);
        k.run(1);
    RESUME(0x2F28)
        r[T0] = k.load8u(kSioData);
        k.run(3);
        r[V0] = 1;
        if (r[T0] == 0x47)
            GOTO(0x2F3C);
    RESUME(0x2F38)
        k.run(1);
        r[V0] = 0xFFFFFFFF;
    RESUME(0x2F3C)
        k.run(2);
        RETURN();
    ROUTINE_END
}
