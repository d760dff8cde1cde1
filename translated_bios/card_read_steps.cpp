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
constexpr u32 kA0NewCard = 0xAA;
} // namespace

BIOS_ROUTINE(VireZAZI, 00002B5C, 20, not_taken(0x00002B80), 0x2B90, label(0x2BA0))
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = LOAD32(kCardPort);
        r[T0] = LOAD32(kCardState);
        RUN(2);
        r[A2] = r[A0] << 2;
        r[T0] -= 1;
        r[V0] = LOAD32(kCardSector + r[A2]);
        RUN(3);
        r[A3] = 0;
        JUMP_IF(r[T0] >= 13, 0x2F38);
    NOT_TAKEN(0x00002B80)
        RUN(4);
    RESUME(0x2B90)
        r[T0] = LOAD32(kReadStepTable + (r[T0] << 2));
        RUN(3);
        r[V1] = kIoBase;
        JUMP(r[T0]);
    LABEL(0x2BA0)
        // The words after the transfer's delay slot up to the next routine: no path runs them.
        RUN(3);
        RETURN();
    ROUTINE_END
}

// State 1: select the port, send the address byte, the transfer active.
BIOS_ROUTINE(VireZAZI, 00002BAC, 27, label(0x2BF0), 0x2C10)
{
    ROUTINE_BEGIN
        RUN(2);
        r[T1] = r[A0] != 0 ? 0x2000 : 0;
        STORE32(kSelectBit, r[T1]);
        RUN(1);
        STORE16(kSioCtrl, 0x1003 | r[T1]);
        r[T0] = LOAD32(kCardPortCode + r[A2]);
        LOAD8U(kSioData);
        RUN(2);
        STORE8(kSioData, 0x81 + (r[T0] & 0xF));
        CARD_ACKNOWLEDGE();
        RUN(1);
        STORE32(kCardActive, 1);
        GOTO(0x2C10);
    LABEL(0x2BF0)
        // The words after the transfer's delay slot: no path runs them.
        RUN(8);
    RESUME(0x2C10)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// State 2: the read command; its tail (acknowledge, 0) serves states 6 and 7.
BIOS_ROUTINE(VireZAZI, 00002C18, 13, 0x2C28, label(0x2C40))
{
    ROUTINE_BEGIN
        LOAD8U(kSioData);
        RUN(1);
        STORE8(kSioData, 0x52);
        RUN(1);
    RESUME(0x2C28)
        CARD_ACKNOWLEDGE();
        RUN(1);
        JUMP(0x2C10);
    LABEL(0x2C40)
        // The words after the transfer's delay slot up to the next routine: no path runs them.
        RUN(3);
        RETURN();
    ROUTINE_END
}

// State 3: the flag byte; a new card (bit 3) fails the read with its own report unless the
// driver allows it.
BIOS_ROUTINE(VireZAZI, 00002C4C, 43, not_taken(0x2C74), not_taken(0x2C80), 0x2C88, 0x2C94, 0x2CCC, 0x2CDC,
             label(0x2CF0))
{
    ROUTINE_BEGIN
        r[T0] = LOAD8U(kSioData);
        STORE8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        r[T1] = LOAD32(kCardAllowNewFlag);
        RUN(2);
        JUMP_IF(r[T1] != 0, 0x2C10);
    NOT_TAKEN(0x2C74)
        RUN(3);
        JUMP_IF((r[T0] & 0x08) == 0, 0x2C10);
    NOT_TAKEN(0x2C80)
        RUN(2);
    RESUME(0x2C88)
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
    RESUME(0x2C94)
        STORE8(kCardStatus + r[A0], kCardIdle);
        r[T1] = LOAD32(kCardPort);
        STORE32(kCardReportPort, r[T1]);
        RUN(11);
        r[V0] = kA0Trampoline;
        r[T1] = kA0NewCard;
        CALL(r[V0], 0x2CCC);
    RESUME(0x2CCC)
        RUN(4);
        r[A0] = kCardEventClass;
        r[A1] = kCardSpecNewCard;
        CALL(kDeliverEvent, 0x2CDC);
    RESUME(0x2CDC)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(1);
        STORE32(kCardReported, 1);
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        r[SP] += 24;
        RETURN();
    LABEL(0x2CF0)
        // The words after the transfer's delay slot up to the next routine: no path runs them.
        RUN(2);
        RETURN();
    ROUTINE_END
}

// State 4: the first ID byte must be 0x5A; its tail returns -v0 (v0 = 1 on a mismatch).
BIOS_ROUTINE(VireZAZI, 00002CF8, 13, 0x2D24)
{
    ROUTINE_BEGIN
        r[T0] = LOAD8U(kSioData);
        STORE8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        RUN(4);
        r[V0] = r[T0] != 0x5A ? 1 : 0;
    RESUME(0x2D24)
        RUN(2);
        r[V0] = 0u - r[V0];
        RETURN();
    ROUTINE_END
}

// State 5: the sector's high byte sent; its tail (acknowledge, the reply in t0 must be 0x5D)
// serves state 9 too.
BIOS_ROUTINE(VireZAZI, 00002D2C, 13, 0x2D3C, label(0x2D58))
{
    ROUTINE_BEGIN
        r[T0] = LOAD8U(kSioData);
        RUN(1);
        STORE8(kSioData, sra32(r[V0], 8));
        RUN(1);
    RESUME(0x2D3C)
        CARD_ACKNOWLEDGE();
        RUN(2);
        r[V0] = r[T0] != 0x5D ? 1 : 0;
        JUMP(0x2D24);
    LABEL(0x2D58)
        // The words after the transfer's delay slot up to the next routine: no path runs them.
        RUN(2);
        RETURN();
    ROUTINE_END
}

// State 6: the sector's low byte.
BIOS_ROUTINE(VireZAZI, 00002D60, 5, label(0x2D70))
{
    ROUTINE_BEGIN
        LOAD8U(kSioData);
        RUN(1);
        STORE8(kSioData, r[V0]);
        RUN(1);
        JUMP(0x2C28);
    LABEL(0x2D70)
        // The words after the transfer's delay slot up to the next routine: no path runs them.
        RUN(1);
        RETURN();
    ROUTINE_END
}

// State 7.
BIOS_ROUTINE(VireZAZI, 00002D74, 5, label(0x2D80))
{
    ROUTINE_BEGIN
        LOAD8U(kSioData);
        STORE8(kSioData, 0);
        RUN(1);
        JUMP(0x2C28);
    LABEL(0x2D80)
        // The words after the transfer's delay slot up to the next routine: no path runs them.
        RUN(2);
        RETURN();
    ROUTINE_END
}

// State 8: the first command acknowledge must be 0x5C.
BIOS_ROUTINE(VireZAZI, 00002D88, 12, label(0x2DB0))
{
    ROUTINE_BEGIN
        r[T0] = LOAD8U(kSioData);
        STORE8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        RUN(3);
        r[V0] = r[T0] != 0x5C ? 1 : 0;
        JUMP(0x2D24);
    LABEL(0x2DB0)
        // The words after the transfer's delay slot up to the next routine: no path runs them.
        RUN(2);
        RETURN();
    ROUTINE_END
}

// State 9: the second must be 0x5D.
BIOS_ROUTINE(VireZAZI, 00002DB8, 5, label(0x2DC4))
{
    ROUTINE_BEGIN
        r[T0] = LOAD8U(kSioData);
        STORE8(kSioData, 0);
        RUN(1);
        JUMP(0x2D3C);
    LABEL(0x2DC4)
        // The words after the transfer's delay slot up to the next routine: no path runs them.
        RUN(2);
        RETURN();
    ROUTINE_END
}

// State 10: the high byte echoed; the checksum seeded with high XOR low, the filler 0.
BIOS_ROUTINE(VireZAZI, 00002DCC, 23, not_taken(0x2DF4), 0x2E00, label(0x2E18))
{
    ROUTINE_BEGIN
        r[T0] = LOAD8U(kSioData);
        STORE8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        RUN(3);
        JUMP_IF(r[T0] != sra32(r[V0], 8), 0x2F38);
    NOT_TAKEN(0x2DF4)
        RUN(3);
    RESUME(0x2E00)
        RUN(2);
        STORE32(kCardChecksum + r[A2], (r[T0] ^ r[V0]) & 0xFF);
        STORE8(kCardFiller + r[A0], 0);
        RUN(2);
        JUMP(0x2C10);
    LABEL(0x2E18)
        // The words after the transfer's delay slot up to the next routine: no path runs them.
        RUN(4);
        RETURN();
    ROUTINE_END
}

// State 11: the low byte echoed; the data phase begins.
BIOS_ROUTINE(VireZAZI, 00002E28, 19, not_taken(0x2E54), 0x2E68)
{
    ROUTINE_BEGIN
        r[T0] = LOAD8U(kSioData);
        r[T1] = LOAD8U(kCardFiller + r[A0]);
        STORE8(kSioData, r[T1]);
        CARD_ACKNOWLEDGE();
        RUN(3);
        JUMP_IF(r[T0] != (r[V0] & 0xFF), 0x2F38);
    NOT_TAKEN(0x2E54)
        RUN(5);
    RESUME(0x2E68)
        RUN(1);
        STORE32(kCardDataPhase, 1);
        RUN(1);
        JUMP(0x2C10);
    ROUTINE_END
}

// State 12: data byte 127.
BIOS_ROUTINE(VireZAZI, 00002E74, 23, label(0x2EAC))
{
    ROUTINE_BEGIN
        r[T1] = LOAD32(kCardBuffer + r[A2]);
        r[T0] = LOAD8U(kSioData);
        STORE8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        STORE8(r[T1] + 0x7F, r[T0]);
        r[T1] = LOAD32(kCardChecksum + r[A2]);
        RUN(1);
        STORE32(kCardChecksum + r[A2], r[T1] ^ r[T0]);
        RUN(2);
        JUMP(0x2C10);
    LABEL(0x2EAC)
        // The words after the transfer's delay slot up to the next routine: no path runs them.
        RUN(9);
        RETURN();
    ROUTINE_END
}

// State 13: the checksum must match; then the end byte, polled for, must be 0x47.
BIOS_ROUTINE(VireZAZI, 00002ED0, 29, not_taken(0x2EFC), 0x2F14, not_taken(0x2F24), 0x2F28, 0x2F38, 0x2F3C)
{
    ROUTINE_BEGIN
        r[T0] = LOAD8U(kSioData);
        STORE8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        r[T1] = LOAD32(kCardChecksum + r[A2]);
        RUN(3);
        GOTO_IF(r[T0] != r[T1], 0x2F38);
    NOT_TAKEN(0x2EFC)
        RUN(6);
    RESUME(0x2F14)
        r[T1] = LOAD16U(kSioStat);
        RUN(3);
        GOTO_IF((r[T1] & 0x2) == 0, 0x2F14);
    NOT_TAKEN(0x2F24)
        RUN(1);
    RESUME(0x2F28)
        r[T0] = LOAD8U(kSioData);
        RUN(3);
        r[V0] = 1;
        GOTO_IF(r[T0] == 0x47, 0x2F3C);
    RESUME(0x2F38)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    RESUME(0x2F3C)
        RUN(2);
        RETURN();
    ROUTINE_END
}
