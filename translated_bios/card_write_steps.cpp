// The memory card's sector write, one byte exchange per serial interrupt: the dispatcher
// (a frame with the caller's ra opened before the state's handler from the ROM's jump
// table), the shared exit chain that closes it, and the ten states (the port selected and
// addressed, the write command, the flag byte kept and its new-card report, the card's ID,
// the sector number, the checksum after the data phase, the two command acknowledges with
// a write-error report, and the end byte). The 128 data bytes are the data-phase hook's.
// On entry to a handler: a0 = port, a1 = 4 x port, a3 = 0, v0 = the port's sector, v1 =
// the I/O base, ra of the dispatcher's caller at sp + 20.
#include "translated_bios/routine_set.h"
#include "translated_bios/sio_driver_addresses.h"

using namespace kit;
using namespace virezazi::sio;

namespace {
constexpr u32 kSerialAckClear = 0xFFFFFF7F;
constexpr u32 kA0NewCard = 0xAA;
} // namespace

#define CARD_ACKNOWLEDGE()                                                                                     \
    r[T2] = k.load16u(kSioCtrl);                                                                               \
    k.run(1);                                                                                                  \
    k.store16(kSioCtrl, r[T2] | 0x10);                                                                         \
    k.run(1);                                                                                                  \
    k.store32(kIStat, kSerialAckClear)

BIOS_ROUTINE(VireZAZI, 00002F44, 22, 0x2F78)
{
    ROUTINE_BEGIN
        k.run(1);
        r[A0] = k.load32(kCardPort);
        r[T0] = k.load32(kCardState);
        k.run(2);
        r[A1] = r[A0] << 2;
        r[T0] -= 1;
        r[V0] = k.load32(kCardSector + r[A1]);
        k.run(3);
        r[A3] = 0;
        if (r[T0] >= 10)
            JUMP(0x3304);
        k.run(4);
    RESUME(0x2F78)
        r[A2] = k.load32(kWriteStepTable + (r[T0] << 2));
        k.run(3);
        r[SP] -= 24;
        r[V1] = kIoBase;
        k.store32(r[SP] + 20, r[RA]);
        JUMP(r[A2]);
    ROUTINE_END
}

// State 1: select the port, send the address byte, the transfer active.
BIOS_ROUTINE(VireZAZI, 00002F9C, 25)
{
    ROUTINE_BEGIN
        k.run(2);
        r[T1] = r[A0] != 0 ? 0x2000 : 0;
        k.store32(kSelectBit, r[T1]);
        k.run(1);
        k.store16(kSioCtrl, 0x1003 | r[T1]);
        r[T0] = k.load32(kCardPortCode + r[A1]);
        k.load8u(kSioData);
        k.run(2);
        k.store8(kSioData, 0x81 + (r[T0] & 0xF));
        CARD_ACKNOWLEDGE();
        k.run(1);
        k.store32(kCardActive, 1);
        k.run(1);
        JUMP(0x3000);
    ROUTINE_END
}

// The exit chain: 0x3000 returns 0, 0x3004 the handler's v0; the frame closed.
BIOS_ROUTINE(VireZAZI, 00003000, 1)
{
    ROUTINE_BEGIN
        k.run(1);
        r[V0] = 0;
        FALL_THROUGH(0x3004);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003004, 1)
{
    ROUTINE_BEGIN
        r[RA] = k.load32(r[SP] + 20);
        FALL_THROUGH(0x3008);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003008, 1)
{
    ROUTINE_BEGIN
        k.nop();
        FALL_THROUGH(0x300C);
    ROUTINE_END
}

// The jump to ra; its delay slot (sp += 24) is the next word, performed here.
BIOS_ROUTINE(VireZAZI, 0000300C, 1)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003010, 1)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] += 24;
        FALL_THROUGH(0x3014);
    ROUTINE_END
}

// State 2: the write command; from 0x3024 the acknowledge and 0 that states 7 and 8 share.
BIOS_ROUTINE(VireZAZI, 00003014, 1)
{
    ROUTINE_BEGIN
        k.run(1);
        r[V0] = kIoBase;
        FALL_THROUGH(0x3018);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003018, 6, 0x3024)
{
    ROUTINE_BEGIN
        k.load8u(kSioData);
        k.run(1);
        k.store8(kSioData, 0x57);
    RESUME(0x3024)
        r[V0] = k.load16u(kSioCtrl);
        k.run(2);
        r[V0] |= 0x10;
        FALL_THROUGH(0x3030);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003030, 4)
{
    ROUTINE_BEGIN
        k.store16(kSioCtrl, r[V0]);
        k.run(1);
        k.store32(kIStat, kSerialAckClear);
        k.run(1);
        FALL_THROUGH(0x3040);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003040, 2)
{
    ROUTINE_BEGIN
        k.run(2);
        r[V0] = 0;
        JUMP(0x3004);
    ROUTINE_END
}

// State 3: the flag byte, kept for state 10; a new card fails the write with its own report
// unless the driver allows it.
BIOS_ROUTINE(VireZAZI, 00003048, 1)
{
    ROUTINE_BEGIN
        k.run(1);
        r[V0] = kIoBase;
        FALL_THROUGH(0x304C);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 0000304C, 3)
{
    ROUTINE_BEGIN
        r[T0] = k.load8u(kSioData);
        k.store8(kSioData, 0);
        r[V0] = k.load16u(kSioCtrl);
        FALL_THROUGH(0x3058);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003058, 2)
{
    ROUTINE_BEGIN
        k.run(2);
        r[V0] |= 0x10;
        FALL_THROUGH(0x3060);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003060, 4)
{
    ROUTINE_BEGIN
        k.store16(kSioCtrl, r[V0]);
        k.run(1);
        k.store32(kIStat, kSerialAckClear);
        k.run(1);
        FALL_THROUGH(0x3070);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003070, 2)
{
    ROUTINE_BEGIN
        k.run(2);
        r[V0] = kCardWriteFlag;
        FALL_THROUGH(0x3078);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003078, 29, 0x3094, 0x309C, 0x30C8, 0x30D8, 0x30E4)
{
    ROUTINE_BEGIN
        k.store8(r[V0] + r[A0], r[T0]);
        r[T1] = k.load32(kCardAllowNewFlag);
        k.run(2);
        if (r[T1] != 0)
            JUMP(0x3000);
        k.run(3);
    RESUME(0x3094)
        k.run(2);
        if ((r[T0] & 0x08) == 0)
            JUMP(0x3000);
    RESUME(0x309C)
        k.store8(kCardStatus + r[A0], kCardIdle);
        r[T1] = k.load32(kCardPort);
        k.store32(kCardReportPort, r[T1]);
        k.run(8);
        r[V0] = kA0Trampoline;
        r[T1] = kA0NewCard;
        CALL(r[V0], 0x30C8);
    RESUME(0x30C8)
        k.run(4);
        r[A0] = kCardEventClass;
        r[A1] = kCardSpecNewCard;
        CALL(kDeliverEvent, 0x30D8);
    RESUME(0x30D8)
        k.run(1);
        k.store32(kCardReported, 1);
        k.run(1);
    RESUME(0x30E4)
        k.run(2);
        r[V0] = 0xFFFFFFFF;
        JUMP(0x3004);
    ROUTINE_END
}

// State 4: the first ID byte must be 0x5A; the tail returns -v0 through the exit chain.
BIOS_ROUTINE(VireZAZI, 000030EC, 13, 0x3118)
{
    ROUTINE_BEGIN
        r[T0] = k.load8u(kSioData);
        k.store8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        k.run(4);
        r[V0] = r[T0] != 0x5A ? 1 : 0;
    RESUME(0x3118)
        k.run(2);
        r[V0] = 0u - r[V0];
        JUMP(0x3004);
    ROUTINE_END
}

// State 5: the sector's high byte sent; the second ID byte must be 0x5D; the checksum seed.
BIOS_ROUTINE(VireZAZI, 00003120, 4)
{
    ROUTINE_BEGIN
        r[T0] = k.load8u(kSioData);
        k.run(2);
        r[T1] = sra32(r[V0], 8);
        k.store8(kSioData, r[T1]);
        FALL_THROUGH(0x3130);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003130, 14, 0x3158)
{
    ROUTINE_BEGIN
        CARD_ACKNOWLEDGE();
        k.run(3);
        if (r[T0] != 0x5D)
            JUMP(0x30E4);
        k.run(2);
    RESUME(0x3158)
        k.store32(kCardChecksum + r[A1], r[T1]);
        k.run(1);
        JUMP(0x3000);
    ROUTINE_END
}

// State 6: the low byte sent and folded in; the data phase begins.
BIOS_ROUTINE(VireZAZI, 00003168, 21)
{
    ROUTINE_BEGIN
        k.load8u(kSioData);
        k.run(1);
        k.store8(kSioData, r[V0]);
        CARD_ACKNOWLEDGE();
        r[T1] = k.load32(kCardChecksum + r[A1]);
        k.run(1);
        k.store32(kCardChecksum + r[A1], r[T1] ^ (r[V0] & 0xFF));
        k.run(1);
        k.store32(kCardDataPhase, 1);
        k.run(1);
        JUMP(0x3000);
    ROUTINE_END
}

// State 7: the checksum byte.
BIOS_ROUTINE(VireZAZI, 000031BC, 10)
{
    ROUTINE_BEGIN
        k.load8u(kSioData);
        r[T1] = k.load32(kCardChecksum + r[A1]);
        k.load8u(kSioData);
        k.run(1);
        k.store8(kSioData, r[T1]);
        k.run(1);
        JUMP(0x3024);
    ROUTINE_END
}

// State 8.
BIOS_ROUTINE(VireZAZI, 000031E4, 5)
{
    ROUTINE_BEGIN
        k.load8u(kSioData);
        k.store8(kSioData, 0);
        k.run(1);
        JUMP(0x3024);
    ROUTINE_END
}

// State 9: the first command acknowledge must be 0x5C.
BIOS_ROUTINE(VireZAZI, 000031F8, 12)
{
    ROUTINE_BEGIN
        r[T0] = k.load8u(kSioData);
        k.store8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        k.run(3);
        r[V0] = r[T0] != 0x5C ? 1 : 0;
        JUMP(0x3118);
    ROUTINE_END
}

// State 10: the second must be 0x5D; the end byte polled for (no interrupt), with the
// write-error report of the kept flag byte before it; 0x47 is success. The dispatcher's
// range exit (-1 without a frame) is the last two words.
BIOS_ROUTINE(VireZAZI, 00003228, 57, 0x325C, 0x3270, 0x3280, 0x329C, 0x32CC, 0x32DC, 0x32E8, 0x32FC, 0x3304)
{
    ROUTINE_BEGIN
        r[T0] = k.load8u(kSioData);
        k.store8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        k.run(3);
        if (r[T0] != 0x5D) {
            k.run(1);
            r[V0] = 0xFFFFFFFF;
            JUMP(0x3004);
        }
        k.run(3);
    RESUME(0x325C)
        r[T1] = k.load16u(kSioStat);
        k.run(3);
        if ((r[T1] & 0x2) == 0)
            GOTO(0x325C);
        k.run(1);
    RESUME(0x3270)
        r[T1] = k.load32(kCardAllowNewFlag);
        k.run(2);
        if (r[T1] != 0) {
            k.run(1);
            GOTO(0x32E8);
        }
        k.run(1);
    RESUME(0x3280)
        r[T1] = k.load8u(kCardWriteFlag + r[A0]);
        k.run(3);
        if ((r[T1] & 0x04) == 0)
            GOTO(0x32E8);
        k.run(3);
    RESUME(0x329C)
        r[T1] = k.load32(kCardPort);
        k.store32(kCardReportPort, r[T1]);
        k.store8(kCardStatus + r[A0], kCardIdle);
        k.run(9);
        r[V0] = kA0Trampoline;
        r[T1] = kA0NewCard;
        CALL(r[V0], 0x32CC);
    RESUME(0x32CC)
        k.run(4);
        r[A0] = kCardEventClass;
        r[A1] = kCardSpecWriteError;
        CALL(kDeliverEvent, 0x32DC);
    RESUME(0x32DC)
        k.run(1);
        k.store32(kCardReported, 1);
        k.run(1);
    RESUME(0x32E8)
        r[T0] = k.load8u(kSioData);
        k.run(3);
        if (r[T0] != 0x47) {
            k.run(1);
            JUMP(0x30E4);
        }
        k.run(1);
    RESUME(0x32FC)
        k.run(2);
        r[V0] = 1;
        JUMP(0x3004);
    RESUME(0x3304)
        k.run(2);
        r[V0] = 0xFFFFFFFF;
        RETURN();
    ROUTINE_END
}
