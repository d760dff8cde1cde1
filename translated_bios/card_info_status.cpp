// The memory card's info request (the port addressed, the read command, the flag byte with
// its new-card or error report, the first ID byte), in one body without a jump table, and
// the two status routines: the port's status byte, and a wait until it reports the port
// idle (bit 0), which ends only while serial interrupts are taken.
#include "translated_bios/routine_set.h"
#include "translated_bios/sio_driver_addresses.h"

using namespace kit;
using namespace virezazi::sio;

namespace {
constexpr u32 kA0CardFailed = 0xA8;
constexpr u32 kA0NewCard = 0xAA;
} // namespace

// State in t1 (3 tested first, then below 4), port in a0; the flag byte in t0.
BIOS_ROUTINE(VireZAZI, 0000330C, 128, not_taken(0x3324), 0x3328, 0x3330, 0x3338, 0x3344, 0x334C, 0x3358, 0x3370,
             0x3374, 0x33A0, 0x33A8, label(0x33D0), 0x3404, 0x340C, not_taken(0x3438), 0x3440, not_taken(0x3460),
             label(0x3468), 0x347C, 0x3488, not_taken(0x3498), label(0x349C), 0x34B8, 0x34C8, 0x34CC, 0x34D8,
             label(0x34EC), 0x34F4, 0x3504)
{
    ROUTINE_BEGIN
        RUN(1);
        r[T1] = LOAD32(kCardState);
        r[A0] = LOAD32(kCardPort);
        RUN(3);
        GOTO_IF(r[T1] == 3, 0x3404);
    NOT_TAKEN(0x3324)
        RUN(1);
    RESUME(0x3328)
        RUN(2);
        r[V0] = static_cast<i32>(r[T1]) < 4 ? 1 : 0;
    RESUME(0x3330)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x347C);
    RESUME(0x3338)
        RUN(3);
        GOTO_IF(r[T1] == 1, 0x3358);
    RESUME(0x3344)
        RUN(2);
        GOTO_IF(r[T1] == 2, 0x33A8);
    RESUME(0x334C)
        RUN(3);
        r[V0] = 0xFFFFFFFF;
        RETURN();
    RESUME(0x3358)
        // State 1: select the port, send the address byte, the transfer active.
        RUN(2);
        r[T2] = r[A0] != 0 ? 0x2000 : 0;
        STORE32(kSelectBit, r[T2]);
        RUN(1);
        STORE16(kSioCtrl, 0x1003 | r[T2]);
        RUN(1);
    RESUME(0x3370)
        r[T0] = LOAD32(kCardPortCode + (r[A0] << 2));
    RESUME(0x3374)
        LOAD8U(kSioData);
        RUN(2);
        STORE8(kSioData, (r[T0] & 0xF) + 0x81);
        CARD_ACKNOWLEDGE();
        RUN(1);
        STORE32(kCardActive, 1);
    RESUME(0x33A0)
        RUN(2);
        r[V0] = 0;
        RETURN();
    RESUME(0x33A8)
        // State 2: the read command.
        LOAD8U(kSioData);
        RUN(1);
        STORE8(kSioData, 0x52);
        CARD_ACKNOWLEDGE();
        RUN(2);
        r[V0] = 0;
        RETURN();
    LABEL(0x33D0)
        // The words after the return's delay slot: no path runs them.
        RUN(13);
    RESUME(0x3404)
        RUN(2);
    RESUME(0x340C)
        // State 3: the flag byte; bits 2 or 3 end the request with their report unless the
        // driver allows it (bit 2, an error, before bit 3, a new card).
        r[T0] = LOAD8U(kSioData);
        STORE8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        r[T1] = LOAD32(kCardAllowNewFlag);
        RUN(3);
        GOTO_IF(r[T1] != 0, 0x33A0);
    NOT_TAKEN(0x3438)
        RUN(2);
        GOTO_IF((r[T0] & 0x0C) == 0, 0x33A0);
    RESUME(0x3440)
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE8(kCardStatus + r[A0], kCardIdle);
        r[T1] = LOAD32(kCardPort);
        STORE32(kCardReportPort, r[T1]);
        RUN(3);
        GOTO_IF((r[T0] & 0x04) != 0, 0x34B8);
    NOT_TAKEN(0x3460)
        // Bit 3 alone: the new card's report.
        RUN(2);
        GOTO(0x34F4);
    LABEL(0x3468)
        // The words after the jump's delay slot: no path runs them.
        RUN(5);
    RESUME(0x347C)
        RUN(3);
        GOTO_IF(r[T1] != 4, 0x334C);
    RESUME(0x3488)
        // State 4: the first ID byte must be 0x5A; one more 0x00 goes out while the card
        // device is not marked ready.
        r[T1] = LOAD32(kCardDeviceReady);
        r[T0] = LOAD8U(kSioData);
        RUN(2);
        GOTO_IF(r[T1] != 0, 0x349C);
    NOT_TAKEN(0x3498)
        STORE8(kSioData, 0);
    LABEL(0x349C)
        CARD_ACKNOWLEDGE();
        RUN(2);
        r[V0] = r[T0] == 0x5A ? 1 : 0xFFFFFFFF;
        RETURN();
    RESUME(0x34B8)
        RUN(4);
        r[V0] = kA0Trampoline;
        r[T1] = kA0CardFailed;
        CALL(r[V0], 0x34C8);
    RESUME(0x34C8)
        RUN(1);
        r[A1] = kCardSpecFailed;
    RESUME(0x34CC)
        RUN(3);
        r[A0] = kCardEventClass;
        CALL(kDeliverEvent, 0x34D8);
    RESUME(0x34D8)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(1);
        STORE32(kCardReported, 1);
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        r[SP] += 24;
        RETURN();
    LABEL(0x34EC)
        // The words after the return's delay slot: no path runs them.
        RUN(2);
    RESUME(0x34F4)
        RUN(4);
        r[V0] = kA0Trampoline;
        r[T1] = kA0NewCard;
        CALL(r[V0], 0x3504);
    RESUME(0x3504)
        RUN(2);
        r[A1] = kCardSpecNewCard;
        GOTO(0x34CC);
    ROUTINE_END
}

// The port's status byte.
BIOS_ROUTINE(VireZAZI, 0000350C, 6, label(0x3520))
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = LOAD8U(kCardStatus + r[A0]);
        RUN(2);
        RETURN();
    LABEL(0x3520)
        // The word after the return's delay slot: no path runs it.
        RUN(1);
        RETURN();
    ROUTINE_END
}

// The status byte once its bit 0 is set; a0 ends as the byte's address.
BIOS_ROUTINE(VireZAZI, 00003524, 12, 0x3530, not_taken(0x00003540), 0x3544, 0x354C)
{
    ROUTINE_BEGIN
        RUN(3);
        r[A0] = kCardStatus + r[A0];
    RESUME(0x3530)
        r[V0] = LOAD8U(r[A0]);
        RUN(3);
        r[V1] = r[V0] & 1;
        GOTO_IF(r[V1] == 0, 0x354C);
    NOT_TAKEN(0x00003540)
        RUN(1);
    RESUME(0x3544)
        RUN(2);
        RETURN();
    RESUME(0x354C)
        RUN(2);
        GOTO(0x3530);
    ROUTINE_END
}
