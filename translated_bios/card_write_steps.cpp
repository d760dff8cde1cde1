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
constexpr u32 kA0NewCard = 0xAA;
} // namespace

BIOS_ROUTINE(VireZAZI, 00002F44, 22, not_taken(0x00002F68), 0x2F78, label(0x2F8C))
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = LOAD32(kCardPort);
        r[T0] = LOAD32(kCardState);
        RUN(2);
        r[A1] = r[A0] << 2;
        r[T0] -= 1;
        r[V0] = LOAD32(kCardSector + r[A1]);
        RUN(3);
        r[A3] = 0;
        JUMP_IF(r[T0] >= 10, 0x3304);
    NOT_TAKEN(0x00002F68)
        RUN(4);
    RESUME(0x2F78)
        r[A2] = LOAD32(kWriteStepTable + (r[T0] << 2));
        RUN(3);
        r[SP] -= 24;
        r[V1] = kIoBase;
        STORE32(r[SP] + 20, r[RA]);
        JUMP(r[A2]);
    LABEL(0x2F8C)
        // The words after the jump's delay slot: no path runs them.
        RUN(4);
        RETURN();
    ROUTINE_END
}

// State 1: select the port, send the address byte, the transfer active.
BIOS_ROUTINE(VireZAZI, 00002F9C, 25, label(0x2FE4))
{
    ROUTINE_BEGIN
        RUN(2);
        r[T1] = r[A0] != 0 ? 0x2000 : 0;
        STORE32(kSelectBit, r[T1]);
        RUN(1);
        STORE16(kSioCtrl, 0x1003 | r[T1]);
        r[T0] = LOAD32(kCardPortCode + r[A1]);
        LOAD8U(kSioData);
        RUN(2);
        STORE8(kSioData, 0x81 + (r[T0] & 0xF));
        CARD_ACKNOWLEDGE();
        RUN(1);
        STORE32(kCardActive, 1);
        RUN(1);
        JUMP(0x3000);
    LABEL(0x2FE4)
        // The words after the jump's delay slot: no path runs them.
        RUN(7);
        RETURN();
    ROUTINE_END
}

// The exit chain: 0x3000 returns 0, 0x3004 the handler's v0; the frame closed.
BIOS_ROUTINE(VireZAZI, 00003000, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = 0;
        FALL_THROUGH(0x3004);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003004, 1)
{
    ROUTINE_BEGIN
        r[RA] = LOAD32(r[SP] + 20);
        FALL_THROUGH(0x3008);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003008, 1)
{
    ROUTINE_BEGIN
        OP(nop);
        FALL_THROUGH(0x300C);
    ROUTINE_END
}

// The jump to ra; its delay slot (sp += 24) is the next word, performed here.
BIOS_ROUTINE(VireZAZI, 0000300C, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003010, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] += 24;
        FALL_THROUGH(0x3014);
    ROUTINE_END
}

// State 2: the write command; from 0x3024 the acknowledge and 0 that states 7 and 8 share.
BIOS_ROUTINE(VireZAZI, 00003014, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = kIoBase;
        FALL_THROUGH(0x3018);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003018, 6, 0x3024)
{
    ROUTINE_BEGIN
        LOAD8U(kSioData);
        RUN(1);
        STORE8(kSioData, 0x57);
    RESUME(0x3024)
        r[V0] = LOAD16U(kSioCtrl);
        RUN(2);
        r[V0] |= 0x10;
        FALL_THROUGH(0x3030);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003030, 4)
{
    ROUTINE_BEGIN
        STORE16(kSioCtrl, r[V0]);
        RUN(1);
        STORE32(kIStat, kSerialAckClear);
        RUN(1);
        FALL_THROUGH(0x3040);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003040, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = 0;
        JUMP(0x3004);
    ROUTINE_END
}

// State 3: the flag byte, kept for state 10; a new card fails the write with its own report
// unless the driver allows it.
BIOS_ROUTINE(VireZAZI, 00003048, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = kIoBase;
        FALL_THROUGH(0x304C);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 0000304C, 3)
{
    ROUTINE_BEGIN
        r[T0] = LOAD8U(kSioData);
        STORE8(kSioData, 0);
        r[V0] = LOAD16U(kSioCtrl);
        FALL_THROUGH(0x3058);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003058, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] |= 0x10;
        FALL_THROUGH(0x3060);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003060, 4)
{
    ROUTINE_BEGIN
        STORE16(kSioCtrl, r[V0]);
        RUN(1);
        STORE32(kIStat, kSerialAckClear);
        RUN(1);
        FALL_THROUGH(0x3070);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003070, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = kCardWriteFlag;
        FALL_THROUGH(0x3078);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003078, 29, not_taken(0x00003088), 0x3094, 0x309C, 0x30C8, 0x30D8, 0x30E4)
{
    ROUTINE_BEGIN
        STORE8(r[V0] + r[A0], r[T0]);
        r[T1] = LOAD32(kCardAllowNewFlag);
        RUN(2);
        JUMP_IF(r[T1] != 0, 0x3000);
    NOT_TAKEN(0x00003088)
        RUN(3);
    RESUME(0x3094)
        RUN(2);
        JUMP_IF((r[T0] & 0x08) == 0, 0x3000);
    RESUME(0x309C)
        STORE8(kCardStatus + r[A0], kCardIdle);
        r[T1] = LOAD32(kCardPort);
        STORE32(kCardReportPort, r[T1]);
        RUN(8);
        r[V0] = kA0Trampoline;
        r[T1] = kA0NewCard;
        CALL(r[V0], 0x30C8);
    RESUME(0x30C8)
        RUN(4);
        r[A0] = kCardEventClass;
        r[A1] = kCardSpecNewCard;
        CALL(kDeliverEvent, 0x30D8);
    RESUME(0x30D8)
        RUN(1);
        STORE32(kCardReported, 1);
        RUN(1);
    RESUME(0x30E4)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        JUMP(0x3004);
    ROUTINE_END
}

// State 4: the first ID byte must be 0x5A; the tail returns -v0 through the exit chain.
BIOS_ROUTINE(VireZAZI, 000030EC, 13, 0x3118)
{
    ROUTINE_BEGIN
        r[T0] = LOAD8U(kSioData);
        STORE8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        RUN(4);
        r[V0] = r[T0] != 0x5A ? 1 : 0;
    RESUME(0x3118)
        RUN(2);
        r[V0] = 0u - r[V0];
        JUMP(0x3004);
    ROUTINE_END
}

// State 5: the sector's high byte sent; the second ID byte must be 0x5D; the checksum seed.
BIOS_ROUTINE(VireZAZI, 00003120, 4)
{
    ROUTINE_BEGIN
        r[T0] = LOAD8U(kSioData);
        RUN(2);
        r[T1] = sra32(r[V0], 8);
        STORE8(kSioData, r[T1]);
        FALL_THROUGH(0x3130);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003130, 14, not_taken(0x3150), 0x3158, label(0x3160))
{
    ROUTINE_BEGIN
        CARD_ACKNOWLEDGE();
        RUN(3);
        JUMP_IF(r[T0] != 0x5D, 0x30E4);
    NOT_TAKEN(0x3150)
        RUN(2);
    RESUME(0x3158)
        STORE32(kCardChecksum + r[A1], r[T1]);
        RUN(1);
        JUMP(0x3000);
    LABEL(0x3160)
        // The words after the jump's delay slot: no path runs them.
        RUN(2);
        RETURN();
    ROUTINE_END
}

// State 6: the low byte sent and folded in; the data phase begins.
BIOS_ROUTINE(VireZAZI, 00003168, 21, label(0x31A0))
{
    ROUTINE_BEGIN
        LOAD8U(kSioData);
        RUN(1);
        STORE8(kSioData, r[V0]);
        CARD_ACKNOWLEDGE();
        r[T1] = LOAD32(kCardChecksum + r[A1]);
        RUN(1);
        STORE32(kCardChecksum + r[A1], r[T1] ^ (r[V0] & 0xFF));
        RUN(1);
        STORE32(kCardDataPhase, 1);
        RUN(1);
        JUMP(0x3000);
    LABEL(0x31A0)
        // The words after the jump's delay slot: no path runs them.
        RUN(7);
        RETURN();
    ROUTINE_END
}

// State 7: the checksum byte.
BIOS_ROUTINE(VireZAZI, 000031BC, 10, label(0x31D4))
{
    ROUTINE_BEGIN
        LOAD8U(kSioData);
        r[T1] = LOAD32(kCardChecksum + r[A1]);
        LOAD8U(kSioData);
        RUN(1);
        STORE8(kSioData, r[T1]);
        RUN(1);
        JUMP(0x3024);
    LABEL(0x31D4)
        // The words after the jump's delay slot: no path runs them.
        RUN(4);
        RETURN();
    ROUTINE_END
}

// State 8.
BIOS_ROUTINE(VireZAZI, 000031E4, 5, label(0x31F0))
{
    ROUTINE_BEGIN
        LOAD8U(kSioData);
        STORE8(kSioData, 0);
        RUN(1);
        JUMP(0x3024);
    LABEL(0x31F0)
        // The words after the jump's delay slot: no path runs them.
        RUN(2);
        RETURN();
    ROUTINE_END
}

// State 9: the first command acknowledge must be 0x5C.
BIOS_ROUTINE(VireZAZI, 000031F8, 12, label(0x3220))
{
    ROUTINE_BEGIN
        r[T0] = LOAD8U(kSioData);
        STORE8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        RUN(3);
        r[V0] = r[T0] != 0x5C ? 1 : 0;
        JUMP(0x3118);
    LABEL(0x3220)
        // The words after the jump's delay slot: no path runs them.
        RUN(2);
        RETURN();
    ROUTINE_END
}

// State 10: the second must be 0x5D; the end byte polled for (no interrupt), with the
// write-error report of the kept flag byte before it; 0x47 is success. The dispatcher's
// range exit (-1 without a frame) is the last two words.
BIOS_ROUTINE(VireZAZI, 00003228, 57, not_taken(0x3254), 0x325C, not_taken(0x326C), 0x3270, 0x3280, not_taken(0x3290), 0x329C, 0x32CC, 0x32DC, 0x32E8, 0x32FC, 0x3304)
{
    ROUTINE_BEGIN
        r[T0] = LOAD8U(kSioData);
        STORE8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        RUN(3);
        RUN(1);  // the branch's delay slot: v0 = -1 on the way out
        if (r[T0] != 0x5D)
            r[V0] = 0xFFFFFFFF;
        JUMP_IF(r[T0] != 0x5D, 0x3004);
    NOT_TAKEN(0x3254)
        RUN(2);
    RESUME(0x325C)
        r[T1] = LOAD16U(kSioStat);
        RUN(3);
        GOTO_IF((r[T1] & 0x2) == 0, 0x325C);
    NOT_TAKEN(0x326C)
        RUN(1);
    RESUME(0x3270)
        r[T1] = LOAD32(kCardAllowNewFlag);
        RUN(2);
        RUN(1);  // the branch's delay slot
        GOTO_IF(r[T1] != 0, 0x32E8);
    RESUME(0x3280)
        r[T1] = LOAD8U(kCardWriteFlag + r[A0]);
        RUN(3);
        GOTO_IF((r[T1] & 0x04) == 0, 0x32E8);
    NOT_TAKEN(0x3290)
        RUN(3);
    RESUME(0x329C)
        r[T1] = LOAD32(kCardPort);
        STORE32(kCardReportPort, r[T1]);
        STORE8(kCardStatus + r[A0], kCardIdle);
        RUN(9);
        r[V0] = kA0Trampoline;
        r[T1] = kA0NewCard;
        CALL(r[V0], 0x32CC);
    RESUME(0x32CC)
        RUN(4);
        r[A0] = kCardEventClass;
        r[A1] = kCardSpecWriteError;
        CALL(kDeliverEvent, 0x32DC);
    RESUME(0x32DC)
        RUN(1);
        STORE32(kCardReported, 1);
        RUN(1);
    RESUME(0x32E8)
        r[T0] = LOAD8U(kSioData);
        RUN(3);
        RUN(1);  // the branch's delay slot
        JUMP_IF(r[T0] != 0x47, 0x30E4);
    RESUME(0x32FC)
        RUN(2);
        r[V0] = 1;
        JUMP(0x3004);
    RESUME(0x3304)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        RETURN();
    ROUTINE_END
}
