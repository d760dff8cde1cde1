// The memory card's info request (the port addressed, the read command, the flag byte with
// its new-card or error report, the first ID byte), in one body without a jump table, and
// the two status routines: the port's status byte, and a wait until it reports the port
// idle (bit 0), which ends only while serial interrupts are taken.
#include "translated_bios/routine_set.h"
#include "translated_bios/sio_driver_addresses.h"

using namespace kit;
using namespace virezazi::sio;

namespace {
constexpr u32 kSerialAckClear = 0xFFFFFF7F;
constexpr u32 kA0CardFailed = 0xA8;
constexpr u32 kA0NewCard = 0xAA;
} // namespace

#define CARD_ACKNOWLEDGE()                                                                                     \
    r[T2] = k.load16u(kSioCtrl);                                                                               \
    k.run(1);                                                                                                  \
    k.store16(kSioCtrl, r[T2] | 0x10);                                                                         \
    k.run(1);                                                                                                  \
    k.store32(kIStat, kSerialAckClear)

// State in t1 (3 tested first, then below 4), port in a0; the flag byte in t0.
BIOS_ROUTINE(VireZAZI, 0000330C, 128, 0x3328, 0x3330, 0x3338, 0x3344, 0x334C, 0x3358, 0x3370, 0x3374, 0x33A0,
             0x33A8, 0x3404, 0x340C, 0x3440, 0x347C, 0x3488, 0x34B8, 0x34C8, 0x34CC, 0x34D8, 0x34F4, 0x3504)
{
    ROUTINE_BEGIN
        k.run(1);
        r[T1] = k.load32(kCardState);
        r[A0] = k.load32(kCardPort);
        k.run(3);
        if (r[T1] == 3)
            GOTO(0x3404);
        k.run(1);
    RESUME(0x3328)
        k.run(2);
        r[V0] = static_cast<i32>(r[T1]) < 4 ? 1 : 0;
    RESUME(0x3330)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0x347C);
    RESUME(0x3338)
        k.run(3);
        if (r[T1] == 1)
            GOTO(0x3358);
    RESUME(0x3344)
        k.run(2);
        if (r[T1] == 2)
            GOTO(0x33A8);
    RESUME(0x334C)
        k.run(3);
        r[V0] = 0xFFFFFFFF;
        RETURN();
    RESUME(0x3358)
        // State 1: select the port, send the address byte, the transfer active.
        k.run(2);
        r[T2] = r[A0] != 0 ? 0x2000 : 0;
        k.store32(kSelectBit, r[T2]);
        k.run(1);
        k.store16(kSioCtrl, 0x1003 | r[T2]);
        k.run(1);
    RESUME(0x3370)
        r[T0] = k.load32(kCardPortCode + (r[A0] << 2));
    RESUME(0x3374)
        k.load8u(kSioData);
        k.run(2);
        k.store8(kSioData, (r[T0] & 0xF) + 0x81);
        CARD_ACKNOWLEDGE();
        k.run(1);
        k.store32(kCardActive, 1);
    RESUME(0x33A0)
        k.run(2);
        r[V0] = 0;
        RETURN();
    RESUME(0x33A8)
        // State 2: the read command.
        k.load8u(kSioData);
        k.run(1);
        k.store8(kSioData, 0x52);
        CARD_ACKNOWLEDGE();
        k.run(2);
        r[V0] = 0;
        RETURN();
    RESUME(0x3404)
        k.run(2);
    RESUME(0x340C)
        // State 3: the flag byte; bits 2 or 3 end the request with their report unless the
        // driver allows it (bit 2, an error, before bit 3, a new card).
        r[T0] = k.load8u(kSioData);
        k.store8(kSioData, 0);
        CARD_ACKNOWLEDGE();
        r[T1] = k.load32(kCardAllowNewFlag);
        k.run(2);
        if (r[T1] != 0) {
            k.run(1);
            GOTO(0x33A0);
        }
        k.run(3);
        if ((r[T0] & 0x0C) == 0)
            GOTO(0x33A0);
    RESUME(0x3440)
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 20, r[RA]);
        k.store8(kCardStatus + r[A0], kCardIdle);
        r[T1] = k.load32(kCardPort);
        k.store32(kCardReportPort, r[T1]);
        k.run(3);
        if ((r[T0] & 0x04) != 0)
            GOTO(0x34B8);
        GOTO(0x34F4);
    RESUME(0x347C)
        k.run(3);
        if (r[T1] != 4)
            GOTO(0x334C);
    RESUME(0x3488)
        // State 4: the first ID byte must be 0x5A; one more 0x00 goes out while the card
        // device is not marked ready.
        r[T1] = k.load32(kCardDeviceReady);
        r[T0] = k.load8u(kSioData);
        k.run(2);
        if (r[T1] == 0)
            k.store8(kSioData, 0);
        else
            k.run(1);
        CARD_ACKNOWLEDGE();
        k.run(2);
        r[V0] = r[T0] == 0x5A ? 1 : 0xFFFFFFFF;
        RETURN();
    RESUME(0x34B8)
        k.run(4);
        r[V0] = kA0Trampoline;
        r[T1] = kA0CardFailed;
        CALL(r[V0], 0x34C8);
    RESUME(0x34C8)
        k.run(1);
        r[A1] = kCardSpecFailed;
    RESUME(0x34CC)
        k.run(3);
        r[A0] = kCardEventClass;
        CALL(kDeliverEvent, 0x34D8);
    RESUME(0x34D8)
        r[RA] = k.load32(r[SP] + 20);
        k.run(1);
        k.store32(kCardReported, 1);
        k.run(2);
        r[V0] = 0xFFFFFFFF;
        r[SP] += 24;
        RETURN();
    RESUME(0x34F4)
        k.run(4);
        r[V0] = kA0Trampoline;
        r[T1] = kA0NewCard;
        CALL(r[V0], 0x3504);
    RESUME(0x3504)
        k.run(2);
        r[A1] = kCardSpecNewCard;
        GOTO(0x34CC);
    ROUTINE_END
}

// The port's status byte.
BIOS_ROUTINE(VireZAZI, 0000350C, 6)
{
    ROUTINE_BEGIN
        k.run(2);
        r[V0] = k.load8u(kCardStatus + r[A0]);
        k.run(2);
        RETURN();
    ROUTINE_END
}

// The status byte once its bit 0 is set; a0 ends as the byte's address.
BIOS_ROUTINE(VireZAZI, 00003524, 12, 0x3530, 0x3544, 0x354C)
{
    ROUTINE_BEGIN
        k.run(3);
        r[A0] = kCardStatus + r[A0];
    RESUME(0x3530)
        r[V0] = k.load8u(r[A0]);
        k.run(3);
        r[V1] = r[V0] & 1;
        if (r[V1] == 0)
            GOTO(0x354C);
        k.run(1);
    RESUME(0x3544)
        k.run(2);
        RETURN();
    RESUME(0x354C)
        k.run(2);
        GOTO(0x3530);
    ROUTINE_END
}
