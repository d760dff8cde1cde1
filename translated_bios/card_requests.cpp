// Between the memory-card file system and the kernel's SIO driver: the three requests that
// fill a card port's request slots (sector read, sector write, information), the channel of
// the port the driver serves, the reset of the completion words with the card events taken
// back, the two completion waits, and the one-store setters of the driver's flags. A port
// is the channel divided by 16, rounded towards zero; nothing checks its range.
#include "translated_bios/cd_driver_addresses.h"  // the event kernel calls
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"
#include "translated_bios/service_addresses.h"

using namespace kit;
using namespace virezazi;

// A sector request: refused (0) unless the port's state byte has bit 0 and the sector is
// at most 0x400; else the slots in their order (request word, channel, buffer, routine,
// sector), then the state byte; 1. v1 = port, v0 = the rounded channel, t0 = 4 x port.
#define CARD_SECTOR_REQUEST(sign, port, tested, refuse, slots, rest, routine, state)                       \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RUN(2);                                                                                            \
            r[V0] = r[A0];                                                                                     \
            GOTO_IF(static_cast<i32>(r[A0]) >= 0, port);                                                       \
        RESUME(sign)                                                                                           \
            RUN(1);                                                                                            \
            r[V0] = r[A0] + 15;                                                                                \
        RESUME(port)                                                                                           \
            RUN(1);                                                                                            \
            r[V1] = sra32(r[V0], 4);                                                                           \
            r[T6] = LOAD8U(kCardPortState + r[V1]);                                                            \
            RUN(4);                                                                                            \
            GOTO_IF((r[T6] & 1) == 0, refuse);                                                                 \
        NOT_TAKEN(tested)                                                                                      \
            /* A sector in range goes on at the slots; past the last one, on into the refusal. */              \
            RUN(3);                                                                                            \
            GOTO_IF(r[A1] <= kCardLastSector, slots);                                                          \
        RESUME(refuse)                                                                                         \
            RUN(2);                                                                                            \
            r[V0] = 0;                                                                                         \
            RETURN();                                                                                          \
        RESUME(slots)                                                                                          \
            RUN(1);                                                                                            \
            r[T0] = r[V1] << 2;                                                                                \
            STORE32(kCardRequestWord, 0);                                                                      \
            STORE32(kCardChannelSlot + r[T0], r[A0]);                                                          \
        RESUME(rest)                                                                                           \
            STORE32(kCardBufferSlot + r[T0], r[A2]);                                                           \
            RUN(1);                                                                                            \
            STORE32(kCardRoutineSlot + r[T0], routine);                                                        \
            STORE32(kCardSectorSlot + r[T0], r[A1]);                                                           \
            RUN(1);                                                                                            \
            STORE8(kCardPortState + r[V1], state);                                                             \
            RUN(19);                                                                                           \
            r[V0] = 1;                                                                                         \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 1FC07760, 42, 0xBFC07768, 0xBFC0776C, not_taken(0xBFC07784), 0xBFC07790, 0xBFC07798,
             0xBFC077A4)
CARD_SECTOR_REQUEST(0xBFC07768, 0xBFC0776C, 0xBFC07784, 0xBFC07790, 0xBFC07798, 0xBFC077A4, kSioReadSector, 2)

BIOS_ROUTINE(VireZAZI, 1FC07808, 42, 0xBFC07810, 0xBFC07814, not_taken(0xBFC0782C), 0xBFC07838, 0xBFC07840,
             0xBFC0784C)
CARD_SECTOR_REQUEST(0xBFC07810, 0xBFC07814, 0xBFC0782C, 0xBFC07838, 0xBFC07840, 0xBFC0784C, kSioWriteSector, 4)

// The information request: the port test only; sector and buffer slots 0, the routine slot
// the driver's information routine, the state byte 0.
BIOS_ROUTINE(VireZAZI, 1FC078B0, 37, 0xBFC078B8, 0xBFC078BC, not_taken(0xBFC078D4), 0xBFC078E0, 0xBFC0793C)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = r[A0];
        GOTO_IF(static_cast<i32>(r[A0]) >= 0, 0xBFC078BC);
    RESUME(0xBFC078B8)
        RUN(1);
        r[V0] = r[A0] + 15;
    RESUME(0xBFC078BC)
        RUN(1);
        r[V1] = sra32(r[V0], 4);
        r[T6] = LOAD8U(kCardPortState + r[V1]);
        RUN(4);
        GOTO_IF((r[T6] & 1) == 0, 0xBFC0793C);
    NOT_TAKEN(0xBFC078D4)
        RUN(1);
        r[T0] = r[V1] << 2;
        STORE32(kCardRequestWord, 0);
        STORE32(kCardChannelSlot + r[T0], r[A0]);
    RESUME(0xBFC078E0)
        STORE32(kCardBufferSlot + r[T0], 0);
        RUN(1);
        STORE32(kCardRoutineSlot + r[T0], kSioCardInfo);
        STORE32(kCardSectorSlot + r[T0], 0);
        STORE8(kCardPortState + r[V1], 0);
        RUN(18);
        r[V0] = 1;
        RETURN();
    RESUME(0xBFC0793C)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// The channel of the port the driver serves.
BIOS_ROUTINE(VireZAZI, 1FC07944, 9)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(kCardServedPort);
        RUN(3);
        r[V0] = LOAD32(kCardChannelSlot + (r[V0] << 2));
        RUN(4);
        RETURN();
    ROUTINE_END
}

// The reset: the completion word and the four outcome words cleared, then B0:20h for the
// card class with each spec in turn; the last one a tail jump with the frame closed
// (s0 = the class, s1 = the B0 vector).
BIOS_ROUTINE(VireZAZI, 1FC07578, 35, 0xBFC075C0, 0xBFC075D0, 0xBFC075E0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 20, r[S0]);
        STORE32(r[SP] + 24, r[S1]);
        STORE32(r[SP] + 28, r[RA]);
        STORE32(kCardDone, 0);
        RUN(1);
#define CARD_CLEAR_OUTCOME(i) STORE32(kCardOutcome0 + 4 * (i), 0);
        REPEAT(4, CARD_CLEAR_OUTCOME)
#undef CARD_CLEAR_OUTCOME
        RUN(8);
        r[S0] = kCardEventClass;
        r[S1] = kB0Vector;
        r[A0] = r[S0];
        r[A1] = kCardEventSpecs[0];
        r[T1] = kUndeliverEventCall;
        CALL(r[S1], 0xBFC075C0);
    RESUME(0xBFC075C0)
        RUN(4);
        r[A0] = r[S0];
        r[A1] = kCardEventSpecs[1];
        r[T1] = kUndeliverEventCall;
        CALL(r[S1], 0xBFC075D0);
    RESUME(0xBFC075D0)
        RUN(4);
        r[A0] = r[S0];
        r[A1] = kCardEventSpecs[2];
        r[T1] = kUndeliverEventCall;
        CALL(r[S1], 0xBFC075E0);
    RESUME(0xBFC075E0)
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kCardEventSpecs[3];
        r[T2] = r[S1];
        r[RA] = LOAD32(r[SP] + 28);
        r[S0] = LOAD32(r[SP] + 20);
        r[S1] = LOAD32(r[SP] + 24);
        RUN(4);
        r[SP] += 32;
        r[T1] = kUndeliverEventCall;
        JUMP(r[T2]);
    ROUTINE_END
}

// Waits for completion, yes or no: 1 when the completion word is set, 0 when an outcome
// word is (the completion word wins); the reset runs before either return. The result is
// kept at sp + 16 across the reset.
BIOS_ROUTINE(VireZAZI, 1FC07604, 30, 0xBFC07614, 0xBFC07624, 0xBFC0762C, 0xBFC07630, 0xBFC07640, 0xBFC07644,
             0xBFC07654, 0xBFC07660, 0xBFC0766C, 0xBFC07674)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 28, r[RA]);
        RUN(2);
    RESUME(0xBFC07614)
        r[V0] = LOAD32(kCardDone);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC07630);
    RESUME(0xBFC07624)
        RUN(2);
        CALL(kCardReset, 0xBFC0762C);
    RESUME(0xBFC0762C)
        RUN(1);
        r[V0] = 1;
        GOTO(0xBFC07674);
    RESUME(0xBFC07630)
        r[V1] = LOAD32(kCardOutcome0);
        RUN(3);
        GOTO_IF(r[V1] != 0, 0xBFC07660);
    RESUME(0xBFC07640)
        RUN(1);
    RESUME(0xBFC07644)
        r[V1] = LOAD32(kCardOutcome0 + 4);
        RUN(3);
        GOTO_IF(r[V1] != 0, 0xBFC07660);
    RESUME(0xBFC07654)
        r[V1] = LOAD32(kCardOutcome0 + 8);
        r[T0] = LOAD32(kCardOutcome0 + 12);
        RUN(1);
        GOTO_IF((r[V1] | r[T0]) == 0, 0xBFC07614);
    RESUME(0xBFC07660)
        STORE32(r[SP] + 16, r[V0]);
        RUN(2);
        CALL(kCardReset, 0xBFC0766C);
    RESUME(0xBFC0766C)
        r[V0] = LOAD32(r[SP] + 16);
        RUN(1);
    RESUME(0xBFC07674)
        r[RA] = LOAD32(r[SP] + 28);
        RUN(1);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// Waits for completion and tells which: 0 for the completion word, k + 1 for outcome word
// k, in s0 across the reset. The four words after it are the snippet the SIO driver copies
// into the exception code: a call of 0x3554.
BIOS_ROUTINE(VireZAZI, 1FC0767C, 34, 0xBFC07694, 0xBFC076A4, 0xBFC076AC, 0xBFC076B0, 0xBFC076C0, 0xBFC076C4,
             not_taken(0xBFC076CC), 0xBFC076D4, 0xBFC076DC, 0xBFC076E4, 0xBFC076EC, 0xBFC076F4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(3);
    RESUME(0xBFC07694)
        r[V0] = LOAD32(kCardDone);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC076B0);
    RESUME(0xBFC076A4)
        RUN(2);
        CALL(kCardReset, 0xBFC076AC);
    RESUME(0xBFC076AC)
        RUN(1);
        r[S0] = 0;
        GOTO(0xBFC076E4);
    RESUME(0xBFC076B0)
        RUN(1);
        r[S0] = 1;
        r[V1] = LOAD32(kCardOutcome0);
        RUN(2);
        GOTO_IF(r[V1] != 0, 0xBFC076DC);
    RESUME(0xBFC076C0)
        RUN(1);
        r[S0] = 2;
    RESUME(0xBFC076C4)
        r[V1] = LOAD32(kCardOutcome0 + 4);
        RUN(1);
        GOTO_IF(r[V1] != 0, 0xBFC076DC);
    NOT_TAKEN(0xBFC076CC)
        r[S0] = 3;
        r[V1] = LOAD32(kCardOutcome0 + 8);
        RUN(1);
        GOTO_IF(r[V1] != 0, 0xBFC076DC);
    RESUME(0xBFC076D4)
        r[V1] = LOAD32(kCardOutcome0 + 12);
        RUN(1);
        GOTO_IF(r[V1] == 0, 0xBFC07694);
        r[S0] = 4;
    RESUME(0xBFC076DC)
        RUN(2);
        CALL(kCardReset, 0xBFC076E4);
    RESUME(0xBFC076E4)
        RUN(2);
        r[V0] = r[S0];
    RESUME(0xBFC076EC)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        r[SP] += 24;
        RETURN();
    RESUME(0xBFC076F4)
        RUN(4);
        r[V0] = kCardSnippetTarget;
        CALL(r[V0], 0xBFC07704);
    ROUTINE_END
}

// The driver's flags: one store each; the five at 0xAExx build their base 0x10000 in v0.
#define SIO_FLAG_STORE(word, value, runs)                                                                      \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RUN(runs);                                                                                         \
            r[V0] = 0x10000;                                                                                   \
            STORE32(word, value);                                                                              \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 1FC07704, 4) SIO_FLAG_STORE(kSioFlagAef4, 1, 3)
BIOS_ROUTINE(VireZAZI, 1FC07714, 4) SIO_FLAG_STORE(kSioFlagAef0, 1, 3)
BIOS_ROUTINE(VireZAZI, 1FC07724, 4) SIO_FLAG_STORE(kSioFlagAeec, 1, 3)
BIOS_ROUTINE(VireZAZI, 1FC07734, 4) SIO_FLAG_STORE(kSioFlagAee8, 1, 3)
BIOS_ROUTINE(VireZAZI, 1FC07744, 3) SIO_FLAG_STORE(kSioFlagAee8, 0, 2)

BIOS_ROUTINE(VireZAZI, 1FC07750, 4)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(kCardDriverFlag, 1);
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}
