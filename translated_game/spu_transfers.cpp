// SPU RAM transfers: the transfer control (read and write set-up, transfer address, DMA
// start), the SPU RAM write (through the FIFO or by DMA, by the transfer method) and read,
// a read by DMA that waits by fixed delays instead of polling, a halfword register write,
// the rounding and conversion of SPU RAM addresses between bytes and 8-byte units, an
// address register read, and the transfer method setting. The set-up and DMA-start polls
// give up after 3,841 reads with -2; the write and read entry points return the byte count
// whatever the polls say.
#include "runtime/kit/translated_kit.h"
#include "translated_game/spu_addresses.h"

using namespace kit;
using namespace game;

// The set-ups' poll of the transfer address register (a1, its last read) against the
// units (a0) with the count in a2: on through `matched` once they are equal, -2 after
// 3,841 reads. Blocks at `retry`, `again` and `gave_up`.
#define ADDRESS_POLL(retry, again, gave_up, matched)                                                       \
    LABEL(retry)                                                                                           \
        RUN(1);                                                                                            \
        r[A2] += 1;                                                                                        \
        r[A1] = LOAD16U(r[V1] + kSpuTransferAddrReg);                                                      \
        RUN(3);                                                                                            \
        GOTO_IF(r[A1] == r[A0], matched);                                                                  \
    NOT_TAKEN(again)                                                                                       \
        RUN(3);                                                                                            \
        GOTO_IF(static_cast<i32>(r[A2]) < static_cast<i32>(kSpuPollRetries), retry);                       \
    NOT_TAKEN(gave_up)                                                                                     \
        RUN(2);                                                                                            \
        r[V0] = kSpuPollGaveUp;                                                                            \
        RETURN();

// Transfer control: a0 mode (1 write set-up, 0 read set-up, 2 transfer address from the
// a1 slot, 3 DMA start of the a2 slot's bytes at the a1 slot's RAM address); the arguments
// are stored into the caller's four slots first (a0 twice), the extra ones read back from
// there. v0 = 0, or -2 when a poll gives up. No frame of its own.
GAME_ROUTINE(kSpuTransferControl, 170, not_taken(0x800C18EC), not_taken(0x800C18F8), not_taken(0x800C1900), label(0x800C192C),
             not_taken(0x800C1940), not_taken(0x800C194C), label(0x800C1954), label(0x800C196C), label(0x800C1994),
             not_taken(0x800C19A8), not_taken(0x800C19B4), label(0x800C19BC), label(0x800C19D8),
             not_taken(0x800C19E4), label(0x800C1A1C), not_taken(0x800C1A28), label(0x800C1A5C),
             not_taken(0x800C1A74), not_taken(0x800C1A80), label(0x800C1A88), label(0x800C1B6C))
{
    ROUTINE_BEGIN
        STORE32(r[SP], r[A0]);
        STORE32(r[SP] + 4, r[A1]);
        STORE32(r[SP] + 8, r[A2]);
        STORE32(r[SP] + 12, r[A3]);
        STORE32(r[SP], r[A0]);
        RUN(3);
        GOTO_IF(r[A0] == 1, 0x800C196C);
    NOT_TAKEN(0x800C18EC)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[A0]) >= 2, 0x800C19D8);
    NOT_TAKEN(0x800C18F8)
        RUN(2);
        GOTO_IF(r[A0] != 0, 0x800C1B6C);
    NOT_TAKEN(0x800C1900)
        // Read set-up: the direction recorded, the transfer address register polled until
        // it reads back `spu_transfer_addr`, then DMA read ORed into the control.
        RUN(1);
        r[A0] = LOAD16U(kSpuTransferUnits);
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        r[A1] = LOAD16U(r[V1] + kSpuTransferAddrReg);
        RUN(2);
        STORE32(kSpuTransferDir, 1);
        RUN(3);
        r[A2] = 0;
        GOTO_IF(r[A1] == r[A0], 0x800C1954);
    ADDRESS_POLL(0x800C192C, 0x800C1940, 0x800C194C, 0x800C1954)
    LABEL(0x800C1954)
        r[V0] = LOAD16U(r[V1] + kSpuControlReg);
        RUN(2);
        STORE16(r[V1] + kSpuControlReg, r[V0] | kSpuControlDmaRead);
        RUN(2);
        r[V0] = 0;
        RETURN();
    LABEL(0x800C196C)
        // Write set-up: as the read's, then DMA write into the cleared mode bits.
        RUN(1);
        r[A0] = LOAD16U(kSpuTransferUnits);
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        r[A1] = LOAD16U(r[V1] + kSpuTransferAddrReg);
        RUN(1);
        STORE32(kSpuTransferDir, 0);
        RUN(3);
        r[A2] = 0;
        GOTO_IF(r[A1] == r[A0], 0x800C19BC);
    ADDRESS_POLL(0x800C1994, 0x800C19A8, 0x800C19B4, 0x800C19BC)
    LABEL(0x800C19BC)
        r[V0] = LOAD16U(r[V1] + kSpuControlReg);
        RUN(3);
        STORE16(r[V1] + kSpuControlReg, (r[V0] & ~kSpuControlModeBits) | kSpuControlDmaWrite);
        RUN(2);
        r[V0] = 0;
        RETURN();
    LABEL(0x800C19D8)
        RUN(3);
        GOTO_IF(r[A0] != 2, 0x800C1A1C);
    NOT_TAKEN(0x800C19E4)
        // The byte address shifted down (truncated, not rounded) into the variable, then the
        // register.
        r[A1] = LOAD32(r[SP] + 4);
        RUN(1);
        r[V0] = LOAD32(kSpuAddrShift);
        RUN(2);
        r[A1] >>= r[V0] & 31;
        RUN(1);
        STORE16(kSpuTransferUnits, r[A1]);
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        r[A1] = LOAD16U(kSpuTransferUnits);
        RUN(1);
        STORE16(r[V1] + kSpuTransferAddrReg, r[A1]);
        RUN(2);
        r[V0] = 0;
        RETURN();
    LABEL(0x800C1A1C)
        RUN(3);
        GOTO_IF(r[A0] != 3, 0x800C1B6C);
    NOT_TAKEN(0x800C1A28)
        // The control's mode bits polled until they show the direction's DMA mode.
        RUN(1);
        r[V0] = LOAD32(kSpuTransferDir);
        RUN(4);
        r[T0] = r[V0] == 1 ? kSpuControlDmaRead : kSpuControlDmaWrite;
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        r[A1] = LOAD16U(r[V1] + kSpuControlReg);
        RUN(4);
        r[A2] = 0;
        GOTO_IF((r[A1] & kSpuControlModeBits) == r[T0], 0x800C1A88);
    LABEL(0x800C1A5C)
        RUN(1);
        r[A2] += 1;
        r[A1] = LOAD16U(r[V1] + kSpuControlReg);
        RUN(4);
        GOTO_IF((r[A1] & kSpuControlModeBits) == r[T0], 0x800C1A88);
    NOT_TAKEN(0x800C1A74)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[A2]) < static_cast<i32>(kSpuPollRetries), 0x800C1A5C);
    NOT_TAKEN(0x800C1A80)
        RUN(2);
        r[V0] = kSpuPollGaveUp;
        RETURN();
    LABEL(0x800C1A88)
        // The bus timing for the direction, the address and block count kept, then the
        // channel's three registers; the transfer runs on its own from the last.
        RUN(1);
        r[V1] = LOAD32(kSpuBusTimingPtr);
        RUN(1);
        r[V0] = LOAD32(kSpuTransferDir);
        r[A1] = LOAD32(r[V1]);
        RUN(6);
        r[A1] = (r[A1] & kSpuBusTimingKeep) | (r[V0] == 1 ? kSpuBusTimingRead : kSpuBusTimingWrite);
        STORE32(r[V1], r[A1]);
        r[A1] = LOAD32(r[SP] + 4);
        RUN(1);
        STORE32(kSpuTransferRamAddr, r[A1]);
        r[A2] = LOAD32(r[SP] + 8);
        RUN(6);
        r[A2] = (r[A2] >> 6) + ((r[A2] & 0x3F) != 0 ? 1 : 0);
        STORE32(kSpuTransferBlocks, r[A2]);
        RUN(1);
        r[V1] = LOAD32(kDmaSpuAddrPtr);
        RUN(1);
        r[A1] = LOAD32(kSpuTransferRamAddr);
        STORE32(r[V1], r[A1]);
        RUN(1);
        r[V1] = LOAD32(kDmaSpuBlockPtr);
        RUN(1);
        r[A2] = LOAD32(kSpuTransferBlocks);
        RUN(3);
        STORE32(r[V1], (r[A2] << 16) | kDmaSpuBlockWords);
        RUN(1);
        r[V0] = LOAD32(kSpuTransferDir);
        RUN(1);
        r[V1] = LOAD32(kDmaSpuCtrlPtr);
        RUN(14);
        STORE32(r[V1], r[V0] == 1 ? kDmaSpuToRam : kDmaSpuFromRam);
        RUN(2);
        r[V0] = 0;
        RETURN();
    LABEL(0x800C1B6C)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// A DMA transfer of s1 bytes at s0 from the units in v0, its direction set up (1 write, 0
// read) between the transfer address and the start; v0 = s1 and the write's and read's
// common 32-byte frame given back.
#define DMA_TRANSFER(direction, addressed, set_up, started)                                                \
        RUN(1);                                                                                            \
        r[A1] = LOAD32(kSpuAddrShift);                                                                     \
        RUN(3);                                                                                            \
        r[A1] = r[V0] << (r[A1] & 31);                                                                     \
        r[A0] = 2;                                                                                         \
        CALL(kSpuTransferControl, addressed);                                                              \
    RESUME(addressed)                                                                                      \
        RUN(2);                                                                                            \
        r[A0] = direction;                                                                                 \
        CALL(kSpuTransferControl, set_up);                                                                 \
    RESUME(set_up)                                                                                         \
        RUN(4);                                                                                            \
        r[A0] = 3;                                                                                         \
        r[A1] = r[S0];                                                                                     \
        r[A2] = r[S1];                                                                                     \
        CALL(kSpuTransferControl, started);                                                                \
    RESUME(started)                                                                                        \
        RUN(1);                                                                                            \
        r[V0] = r[S1];                                                                                     \
        r[RA] = LOAD32(r[SP] + 24);                                                                        \
        r[S1] = LOAD32(r[SP] + 20);                                                                        \
        r[S0] = LOAD32(r[SP] + 16);                                                                        \
        RUN(3);                                                                                            \
        r[SP] += 32;                                                                                       \
        RETURN();

// SPU RAM write of a1 bytes from a0 at `spu_transfer_addr`: through the FIFO upload when
// `spu_transfer_fifo` is set, else the transfer address, the write set-up and the DMA start
// (their results not looked at); v0 = a1. 32-byte frame: s0 at +16, s1 at +20, ra at +24.
GAME_ROUTINE(kSpuRamWrite, 34, not_taken(0x800C1B9C), 0x800C1BA4, label(0x800C1BAC), 0x800C1BC8, 0x800C1BD0, 0x800C1BE0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[V0] = LOAD32(kSpuTransferFifo);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800C1BAC);
    NOT_TAKEN(0x800C1B9C)
        RUN(2);
        CALL(kSpuFifoUpload, 0x800C1BA4);
    RESUME(0x800C1BA4)
        RUN(2);
        GOTO(0x800C1BE0);
    LABEL(0x800C1BAC)
        RUN(1);
        r[V0] = LOAD16U(kSpuTransferUnits);
    DMA_TRANSFER(1, 0x800C1BC8, 0x800C1BD0, 0x800C1BE0)
    ROUTINE_END
}

// SPU RAM read of a1 bytes into a0 from `spu_transfer_addr` by DMA: the transfer address,
// the read set-up and the DMA start; v0 = a1. 32-byte frame as the write's.
GAME_ROUTINE(kSpuRamRead, 26, 0x800C1C30, 0x800C1C38, 0x800C1C48)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[V0] = LOAD16U(kSpuTransferUnits);
    DMA_TRANSFER(0, 0x800C1C30, 0x800C1C38, 0x800C1C48)
    ROUTINE_END
}

// A delay loop of the read with delays, tested first: the work word at sp + 4 tripled and
// the counter at sp + 0 counted, both through memory.
#define READ_DELAY_SETUP()                                                                                 \
    RUN(1);                                                                                                \
    STORE32(r[SP] + 4, kSpuDelaySeed);                                                                     \
    STORE32(r[SP], 0)
#define READ_DELAY_PASS()                                                                                  \
    r[V0] = LOAD32(r[SP] + 4);                                                                             \
    RUN(3);                                                                                                \
    r[V0] *= 3;                                                                                            \
    STORE32(r[SP] + 4, r[V0]);                                                                             \
    r[V0] = LOAD32(r[SP]);                                                                                 \
    RUN(2);                                                                                                \
    r[V0] += 1;                                                                                            \
    STORE32(r[SP], r[V0]);                                                                                 \
    RUN(1)
// The test: v0 = counter < 240.
#define READ_DELAY_TEST()                                                                                  \
    r[V0] = LOAD32(r[SP]);                                                                                 \
    RUN(2);                                                                                                \
    r[V0] = static_cast<i32>(r[V0]) < static_cast<i32>(kSpuDelayPasses) ? 1 : 0


// Read with delays (the first of four functions the routine is split into at its jumps'
// targets): a1 as it is into the transfer address register, two delay loops, DMA read ORed
// into the control, the third loop's words set; on at its test. 8-byte frame.
GAME_ROUTINE(kSpuReadWithDelays, 59, label(0x800C1710), label(0x800C1738), not_taken(0x800C174C), label(0x800C1760),
             label(0x800C1788), not_taken(0x800C179C))
{
    ROUTINE_BEGIN
        RUN(2);
        r[SP] -= 8;
        r[V1] = LOAD32(kSpuBasePointer);
        STORE16(r[V1] + kSpuTransferAddrReg, r[A1]);
        READ_DELAY_SETUP();
        RUN(2);
        GOTO(0x800C1738);
    LABEL(0x800C1710)
        READ_DELAY_PASS();
    LABEL(0x800C1738)
        READ_DELAY_TEST();
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800C1710);
    NOT_TAKEN(0x800C174C)
        READ_DELAY_SETUP();
        RUN(2);
        GOTO(0x800C1788);
    LABEL(0x800C1760)
        READ_DELAY_PASS();
    LABEL(0x800C1788)
        READ_DELAY_TEST();
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800C1760);
    NOT_TAKEN(0x800C179C)
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        r[V0] = LOAD16U(r[V1] + kSpuControlReg);
        RUN(6);
        STORE16(r[V1] + kSpuControlReg, r[V0] | kSpuControlDmaRead);
        READ_DELAY_SETUP();
        RUN(2);
        JUMP(kSpuReadDelayTest);
    ROUTINE_END
}

// The third delay loop's pass; on into its test.
GAME_ROUTINE(kSpuReadDelayBody, 10)
{
    ROUTINE_BEGIN
        READ_DELAY_PASS();
        FALL_THROUGH(0x800C1800);
    ROUTINE_END
}

// Its test (v0 = counter < 240); on into the rest.
GAME_ROUTINE(kSpuReadDelayTest, 3)
{
    ROUTINE_BEGIN
        READ_DELAY_TEST();
        FALL_THROUGH(0x800C180C);
    ROUTINE_END
}

// Back to the pass while v0 holds, then the fourth loop, the bus timing for a read, the
// channel's registers (a2 blocks of 64 bytes) and the direction; v0 = 1.
GAME_ROUTINE(kSpuReadDelayTail, 48, not_taken(0x800C1814), label(0x800C1828), label(0x800C1850), not_taken(0x800C1864))
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP_IF(r[V0] != 0, kSpuReadDelayBody);
    NOT_TAKEN(0x800C1814)
        READ_DELAY_SETUP();
        RUN(2);
        GOTO(0x800C1850);
    LABEL(0x800C1828)
        READ_DELAY_PASS();
    LABEL(0x800C1850)
        READ_DELAY_TEST();
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800C1828);
    NOT_TAKEN(0x800C1864)
        RUN(1);
        r[V1] = LOAD32(kSpuBusTimingPtr);
        RUN(1);
        r[V0] = LOAD32(r[V1]);
        RUN(2);
        STORE32(r[V1], (r[V0] & kSpuBusTimingKeep) | kSpuBusTimingRead);
        RUN(1);
        r[V1] = LOAD32(kDmaSpuAddrPtr);
        STORE32(r[V1], r[A0]);
        RUN(1);
        r[V1] = LOAD32(kDmaSpuBlockPtr);
        RUN(2);
        STORE32(r[V1], (r[A2] << 16) | kDmaSpuBlockWords);
        RUN(2);
        STORE32(kSpuTransferDir, 1);
        RUN(1);
        r[V1] = LOAD32(kDmaSpuCtrlPtr);
        RUN(2);
        STORE32(r[V1], kDmaSpuToRam);
        RUN(3);
        r[V0] = 1;
        r[SP] += 8;
        RETURN();
    ROUTINE_END
}

// Halfword register a0 written with a1 as it is (a2 = 0) or shifted down to 8-byte units.
GAME_ROUTINE(kSpuRegisterWrite, 18, not_taken(0x800C1C70), label(0x800C1C8C))
{
    ROUTINE_BEGIN
        RUN(3);
        GOTO_IF(r[A2] != 0, 0x800C1C8C);
    NOT_TAKEN(0x800C1C70)
        RUN(1);
        r[V0] = LOAD32(kSpuBasePointer);
        RUN(3);
        STORE16(r[V0] + 2 * r[A0], r[A1]);
        RUN(1);
        RETURN();
    LABEL(0x800C1C8C)
        RUN(1);
        r[V1] = LOAD32(kSpuAddrShift);
        RUN(1);
        r[V0] = LOAD32(kSpuBasePointer);
        RUN(2);
        STORE16(r[V0] + 2 * r[A0], r[A1] >> (r[V1] & 31));
        RUN(1);
        RETURN();
    ROUTINE_END
}

// Rounding and conversion of the byte address a1: rounded up to the unit while
// `spu_addr_round` is set; a0 = -2: v0 = the byte address; -1: v0 = the unit address's low
// 16 bits; a register index: the unit address written there, v0 = the byte address.
GAME_ROUTINE(kSpuAddressConvert, 41, not_taken(0x800C1CC0), not_taken(0x800C1CE0), label(0x800C1CF4), not_taken(0x800C1D08),
             label(0x800C1D10), not_taken(0x800C1D1C), label(0x800C1D24))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(kSpuAddrRound);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800C1CF4);
    NOT_TAKEN(0x800C1CC0)
        RUN(1);
        r[V1] = LOAD32(kSpuAddrUnit);
        RUN(1);
        DIVU(r[A1], r[V1]);
        RUN(1);
        r[V0] = MFHI();
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800C1CF4);
    NOT_TAKEN(0x800C1CE0)
        RUN(1);
        r[V0] = LOAD32(kSpuAddrMask);
        RUN(3);
        r[A1] = (r[A1] + r[V1]) & ~r[V0];
    LABEL(0x800C1CF4)
        RUN(1);
        r[V0] = LOAD32(kSpuAddrShift);
        RUN(3);
        r[A2] = r[A1] >> (r[V0] & 31);
        GOTO_IF(r[A0] != 0xFFFFFFFE, 0x800C1D10);
    NOT_TAKEN(0x800C1D08)
        RUN(2);
        r[V0] = r[A1];
        RETURN();
    LABEL(0x800C1D10)
        RUN(3);
        GOTO_IF(r[A0] != 0xFFFFFFFF, 0x800C1D24);
    NOT_TAKEN(0x800C1D1C)
        RUN(2);
        r[V0] = r[A2] & 0xFFFF;
        RETURN();
    LABEL(0x800C1D24)
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        RUN(6);
        STORE16(r[V1] + 2 * r[A0], r[A2]);
        RUN(2);
        r[V0] = r[A1];
        RETURN();
    ROUTINE_END
}

// Halfword register a0 read (zero-extended): as it is for a1 = -1, else as a byte address.
GAME_ROUTINE(kSpuAddressRead, 15, not_taken(0x800C1D74), label(0x800C1D84))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        RUN(3);
        r[V0] = LOAD16U(r[V1] + 2 * r[A0]);
        RUN(3);
        GOTO_IF(r[A1] == 0xFFFFFFFF, 0x800C1D84);
    NOT_TAKEN(0x800C1D74)
        RUN(1);
        r[V1] = LOAD32(kSpuAddrShift);
        RUN(2);
        r[V0] <<= r[V1] & 31;
    LABEL(0x800C1D84)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The transfer method: a0 into `spu_transfer_mode`, then (a0 == 1) into
// `spu_transfer_fifo`; v0 = that flag.
GAME_ROUTINE(kSpuTransferMethod, 13)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(kSpuTransferMode, r[A0]);
        RUN(4);
        r[V0] = r[A0] == 1 ? 1 : 0;
        RUN(1);
        STORE32(kSpuTransferFifo, r[V0]);
        RUN(5);
        RETURN();
    ROUTINE_END
}
