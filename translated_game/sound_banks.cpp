// Loading the sound banks: the SPU transfer lock (the transfer-idle word, 0 from the start of
// a bank load until the completion of its last SPU RAM write has been seen) with the poll
// that sees it through the kernel's test of the completion event; the header open that
// checks a bank's header in guest RAM, records its tables, works out its body's size and
// sample start slots and reserves SPU RAM for it; the body transfer, whole or in pieces, with
// the three small routines that drive the SPU layer's RAM write; the close; and the
// envelope-offset switch that shares this stretch of the library.
//
// The routines lie back to back, each range running to the next routine's entry; the
// instructions the steps leave over are charged with a block every call runs once.
#include "runtime/kit/translated_kit.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/sound_engine_steps.h"

using namespace kit;
using namespace game;

// ---- Close and one-call load ----

// a0 bank: a bank in state 1 (its low 16 bits 15 or less) gives its SPU block back, becomes
// free and leaves the open count; anything else changes nothing. 24-byte frame: s0 the
// bank at +16, ra at +20.
GAME_ROUTINE(kBankClose, 33, not_taken(0x800C69D8), not_taken(0x800C69E8), 0x800C69F8, label(0x800C6A0C))
{
    ROUTINE_BEGIN
        RUN(10);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(3);
        r[S0] = sext16(r[A0]);
        GOTO_IF((r[A0] & 0xFFFF) > 15, 0x800C6A0C);
    NOT_TAKEN(0x800C69D8)
        RUN(1);
        r[V0] = LOAD8U(kBankState + r[S0]);
        RUN(2);
        GOTO_IF(r[V0] != kBankReady, 0x800C6A0C);
    NOT_TAKEN(0x800C69E8)
        RUN(1);
        r[A0] = LOAD32(kBankSpuAddr + 4 * r[S0]);
        RUN(2);
        CALL(kSpuBlockFree, 0x800C69F8);
    RESUME(0x800C69F8)
        RUN(1);
        STORE8(kBankState + r[S0], kBankFree);
        r[V0] = LOAD16U(kBankOpenCount);
        RUN(1);
        STORE16(kBankOpenCount, r[V0] - 1);
    LABEL(0x800C6A0C)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// a0 a whole bank file: its header opened into any free slot with SPU RAM allocated, then the
// body that follows the header transferred; v0 the bank (signed 16-bit) or -1. 24-byte
// frame, ra at +16.
GAME_ROUTINE(kBankLoad, 22, 0x800C6A40, not_taken(0x800C6A4C), 0x800C6A60, label(0x800C6A68))
{
    ROUTINE_BEGIN
        RUN(5);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        r[A1] = 0xFFFFFFFF;
        CALL(kBankOpen, 0x800C6A40);
    RESUME(0x800C6A40)
        RUN(3);
        GOTO_IF(r[V0] == 0xFFFFFFFF, 0x800C6A68);
    NOT_TAKEN(0x800C6A4C)
        RUN(2);
        r[A0] = LOAD32(kBankBodySrc + 4 * r[V0]);
        RUN(2);
        r[A1] = r[V0];
        CALL(kBankBodyTransfer, 0x800C6A60);
    RESUME(0x800C6A60)
        RUN(2);
        r[V0] = sext16(r[V0]);
    LABEL(0x800C6A68)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- Header open ----

// The entry points: a0 header, a1 bank (signed 16-bit); SPU RAM allocated (bank_open) or the
// body placed at a2 (bank_open_at and its twin); v0 the worker's result, signed 16-bit.
NARROWING_ENTRY_V0(kBankOpen, 13, 0x800C6E14, 6, kBankOpenWorker,
                   r[A1] = sext16(r[A1]); r[A2] = 0; r[A3] = 0)
NARROWING_ENTRY_V0(kBankOpenAt, 13, 0x800C6E48, 6, kBankOpenWorker,
                   r[A3] = r[A2]; r[A2] = 1; r[A1] = sext16(r[A1]))
NARROWING_ENTRY_V0(kBankOpenAtOther, 13, 0x800C6E7C, 6, kBankOpenWorker,
                   r[A3] = r[A2]; r[A2] = 1; r[A1] = sext16(r[A1]))

// a0 header, a1 bank (signed 16-bit, -1 the first free slot), a2 placement (its low 16 bits:
// 0 allocates SPU RAM, else the body goes at a3): refused at once while another load holds
// the transfer lock; otherwise the lock is taken, a slot taken, the header checked (magic,
// tone blocks within the program limit), every program's tone block numbered, the sample
// sizes summed (kept in a table on the stack), the body placed and each sample's end slot
// stored; v0 the bank, the bank left in state 2 with the lock held. Refusals after the slot
// is taken give it back; every refusal releases the lock. Two refusals are ours: a bank
// number below -1, which would name no slot and be written through as one, and a header
// whose sample slots run past its program table (into its tone records). 1080-byte frame:
// the size table at +16 (256 words), s0-s7 at +1040..+1068 (s0 the header, s1 the bank, s2
// the placement, s3 its address, s4 the program limit and then the body's size, s5 the
// body's address, s6 the version), ra at +1072.
GAME_ROUTINE(kBankOpenWorker, 258, 0x800C7014, not_taken(0x800C7020), 0x800C7028, not_taken(0x800C7034), not_taken(0x800C703C),
             not_taken(0x800C7044), label(0x800C7048), not_taken(0x800C7058), not_taken(0x800C7064), label(0x800C706C),
             label(0x800C7074), label(0x800C7084), not_taken(0x800C70B4), not_taken(0x800C70C8), not_taken(0x800C70D0), label(0x800C70D4),
             not_taken(0x800C70E8), not_taken(0x800C70F8), label(0x800C710C), not_taken(0x800C7124), label(0x800C7128),
             not_taken(0x800C7134), label(0x800C7160), not_taken(0x800C7170), not_taken(0x800C717C), label(0x800C7184),
             label(0x800C7188), label(0x800C7198), not_taken(0x800C71A4), not_taken(0x800C71B8), label(0x800C71C0), 0x800C71C8,
             label(0x800C71D4), not_taken(0x800C71E0), label(0x800C71F8), not_taken(0x800C7220), label(0x800C7238), 0x800C7240, label(0x800C7248),
             0x800C7258, label(0x800C7264), label(0x800C7268))
{
    ROUTINE_BEGIN
        RUN(82);
        r[SP] -= 1080;
        STORE32(r[SP] + 1040, r[S0]);
        STORE32(r[SP] + 1044, r[S1]);
        STORE32(r[SP] + 1048, r[S2]);
        STORE32(r[SP] + 1052, r[S3]);
        STORE32(r[SP] + 1056, r[S4]);
        STORE32(r[SP] + 1060, r[S5]);
        STORE32(r[SP] + 1064, r[S6]);
        STORE32(r[SP] + 1068, r[S7]);
        STORE32(r[SP] + 1072, r[RA]);
        RUN(6);
        r[S0] = r[A0];
        r[S1] = sext16(r[A1]);
        r[S2] = r[A2] & 0xFFFF;
        r[S3] = r[A3];
        CALL(kSpuTransferBusy, 0x800C7014);
    RESUME(0x800C7014)
        RUN(3);
        GOTO_IF(r[V0] == 1, 0x800C7264);
    NOT_TAKEN(0x800C7020)
        RUN(2);
        r[A0] = 1;
        CALL(kSpuTransferBusySet, 0x800C7028);
    RESUME(0x800C7028)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[S1]) >= static_cast<i32>(kBankSlots), 0x800C7238);
    NOT_TAKEN(0x800C7034)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[S1]) < -1, 0x800C7238);
    NOT_TAKEN(0x800C703C)
        RUN(2);
        GOTO_IF(r[S1] != 0xFFFFFFFF, 0x800C7074);
    NOT_TAKEN(0x800C7044)
        RUN(1);
        r[V1] = 0;
    LABEL(0x800C7048)
        RUN(1);
        r[V0] = LOAD8U(kBankState + r[V1]);
        RUN(2);
        GOTO_IF(r[V0] == kBankFree, 0x800C706C);
    NOT_TAKEN(0x800C7058)
        RUN(3);
        r[V1] += 1;
        GOTO_IF(r[V1] < kBankSlots, 0x800C7048);
    NOT_TAKEN(0x800C7064)
        RUN(2);
        GOTO(0x800C7238);
    LABEL(0x800C706C)
        RUN(2);
        r[S1] = r[V1];
        GOTO(0x800C7084);
    LABEL(0x800C7074)
        RUN(1);
        r[V0] = LOAD8U(kBankState + r[S1]);
        RUN(2);
        GOTO_IF(r[V0] != kBankFree, 0x800C7238);
    LABEL(0x800C7084)
        RUN(2);
        STORE8(kBankState + r[S1], kBankReady);
        r[V0] = LOAD16U(kBankOpenCount);
        RUN(1);
        STORE16(kBankOpenCount, r[V0] + 1);
        RUN(1);
        STORE32(kBankHeaderAddr + 4 * r[S1], r[S0]);
        r[V0] = LOAD32(r[S0] + kBhMagic);
        RUN(3);
        GOTO_IF((r[V0] >> 8) != kBankMagicShifted, 0x800C7248);
    NOT_TAKEN(0x800C70B4)
        r[V1] = LOAD8U(r[S0] + kBhMagic);
        r[S6] = LOAD32(r[S0] + kBhVersion);
        RUN(3);
        r[S4] = kBankProgramsNarrow;
        GOTO_IF(r[V1] != kBankWideMark, 0x800C70D4);
    NOT_TAKEN(0x800C70C8)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[S6]) < static_cast<i32>(kBankWideVersion), 0x800C70D4);
    NOT_TAKEN(0x800C70D0)
        RUN(1);
        r[S4] = kBankProgramsWide;
    LABEL(0x800C70D4)
        RUN(1);
        STORE16(kProgSlotCount, r[S4]);
        r[V0] = LOAD16U(r[S0] + kBhToneBlocks);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[S4]) < static_cast<i32>(r[V0]), 0x800C7248);
    NOT_TAKEN(0x800C70E8)
        r[V1] = LOAD8U(r[S0] + kBhLastSample);
        RUN(3);
        GOTO_IF(r[V1] >= 2 * r[S4], 0x800C7248);
    NOT_TAKEN(0x800C70F8)
        RUN(4);
        r[A0] = r[S0] + kBhPrograms;
        r[T0] = 0;
        r[T1] = 0;
        STORE32(kBankProgTable + 4 * r[S1], r[A0]);
    LABEL(0x800C710C)
        RUN(2);
        r[T2] = r[A0] + kProgramAttrBytes * r[T0];
        STORE32(r[T2] + kPrToneBlock, r[T1]);
        r[V0] = LOAD8U(r[T2] + kPrToneCount);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800C7128);
    NOT_TAKEN(0x800C7124)
        RUN(1);
        r[T1] += 1;
    LABEL(0x800C7128)
        RUN(3);
        r[T0] += 1;
        GOTO_IF(static_cast<i32>(r[T0]) < static_cast<i32>(r[S4]), 0x800C710C);
    NOT_TAKEN(0x800C7134)
        RUN(3);
        r[A1] = r[A0] + kProgramAttrBytes * r[S4];
        STORE32(kBankToneTable + 4 * r[S1], r[A1]);
        r[V0] = LOAD16U(r[S0] + kBhToneBlocks);
        RUN(3);
        r[A2] = r[A1] + kBankToneBlockBytes * r[V0];
        r[T2] = LOAD8U(r[S0] + kBhLastSample);
        RUN(2);
        r[T0] = 0;
        r[S4] = 0;
    LABEL(0x800C7160)
        RUN(1);
        r[V0] = LOAD16U(r[A2] + 2 * r[T0]);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[T0]) > static_cast<i32>(r[T2]), 0x800C7198);
    NOT_TAKEN(0x800C7170)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[S6]) < static_cast<i32>(kBankWideVersion), 0x800C7184);
    NOT_TAKEN(0x800C717C)
        RUN(2);
        r[V0] <<= 3;
        GOTO(0x800C7188);
    LABEL(0x800C7184)
        RUN(1);
        r[V0] <<= 2;
    LABEL(0x800C7188)
        RUN(2);
        STORE32(r[SP] + 16 + 4 * r[T0], r[V0]);
        RUN(1);
        r[S4] += r[V0];
    LABEL(0x800C7198)
        RUN(3);
        r[T0] += 1;
        GOTO_IF(r[T0] < kBankSizeEntries, 0x800C7160);
    NOT_TAKEN(0x800C71A4)
        RUN(2);
        STORE32(kBankBodySrc + 4 * r[S1], r[A2] + 2 * kBankSizeEntries);
        RUN(2);
        GOTO_IF(r[S2] == 0, 0x800C71C0);
    NOT_TAKEN(0x800C71B8)
        RUN(2);
        r[S5] = r[S3];
        GOTO(0x800C71D4);
    LABEL(0x800C71C0)
        RUN(2);
        r[A0] = r[S4];
        CALL(kSpuBlockAlloc, 0x800C71C8);
    RESUME(0x800C71C8)
        RUN(3);
        r[S5] = r[V0];
        GOTO_IF(r[V0] == 0xFFFFFFFF, 0x800C7248);
    LABEL(0x800C71D4)
        RUN(3);
        GOTO_IF(r[S5] + r[S4] > kSpuRamBytes, 0x800C7248);
    NOT_TAKEN(0x800C71E0)
        RUN(1);
        STORE32(kBankSpuAddr + 4 * r[S1], r[S5]);
        r[A0] = LOAD32(kBankProgTable + 4 * r[S1]);
        r[T2] = LOAD8U(r[S0] + kBhLastSample);
        RUN(2);
        r[T0] = 0;
        r[T1] = 0;
    LABEL(0x800C71F8)
        r[V0] = LOAD32(r[SP] + 16 + 4 * r[T0]);
        RUN(5);
        r[T1] += r[V0];
        r[A1] = r[A0] + kProgramAttrBytes * (r[T0] >> 1) + ((r[T0] & 1) != 0 ? kPrSampleEven : kPrSampleOdd);
        STORE16(r[A1], (r[S5] + r[T1]) >> 3);
        RUN(3);
        r[T0] += 1;
        GOTO_IF(static_cast<i32>(r[T0]) <= static_cast<i32>(r[T2]), 0x800C71F8);
    NOT_TAKEN(0x800C7220)
        RUN(1);
        STORE32(kBankBodySize + 4 * r[S1], r[S4]);
        RUN(1);
        STORE8(kBankState + r[S1], kBankHeaderOpen);
        RUN(2);
        r[V0] = r[S1];
        GOTO(0x800C7268);
        // No slot taken: the lock released.
    LABEL(0x800C7238)
        RUN(2);
        r[A0] = 0;
        CALL(kSpuTransferBusySet, 0x800C7240);
    RESUME(0x800C7240)
        RUN(2);
        GOTO(0x800C7264);
        // The slot given back, the lock released, the count restored.
    LABEL(0x800C7248)
        RUN(1);
        STORE8(kBankState + r[S1], kBankFree);
        RUN(2);
        r[A0] = 0;
        CALL(kSpuTransferBusySet, 0x800C7258);
    RESUME(0x800C7258)
        r[V0] = LOAD16U(kBankOpenCount);
        RUN(1);
        STORE16(kBankOpenCount, r[V0] - 1);
    LABEL(0x800C7264)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    LABEL(0x800C7268)
        r[RA] = LOAD32(r[SP] + 1072);
        r[S7] = LOAD32(r[SP] + 1068);
        r[S6] = LOAD32(r[SP] + 1064);
        r[S5] = LOAD32(r[SP] + 1060);
        r[S4] = LOAD32(r[SP] + 1056);
        r[S3] = LOAD32(r[SP] + 1052);
        r[S2] = LOAD32(r[SP] + 1048);
        r[S1] = LOAD32(r[SP] + 1044);
        r[S0] = LOAD32(r[SP] + 1040);
        RUN(3);
        r[SP] += 1080;
        RETURN();
    ROUTINE_END
}

// ---- The transfer lock ----

// a0 == 1: the transfer-idle word 0 (busy); anything else: 1 (idle); v0 = 1.
GAME_ROUTINE(kSpuTransferBusySet, 11, not_taken(0x800C756C), label(0x800C757C), label(0x800C7584))
{
    ROUTINE_BEGIN
        RUN(3);
        GOTO_IF(r[A0] != 1, 0x800C757C);
    NOT_TAKEN(0x800C756C)
        RUN(1);
        STORE32(kSpuTransferDone, 0);
        RUN(2);
        GOTO(0x800C7584);
    LABEL(0x800C757C)
        RUN(1);
        STORE32(kSpuTransferDone, 1);
    LABEL(0x800C7584)
        RUN(2);
        r[V0] = 1;
        RETURN();
    ROUTINE_END
}

// v0 = 1 while a load holds the lock (the transfer-idle word 0), else 0.
GAME_ROUTINE(kSpuTransferBusy, 4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(kSpuTransferDone);
        RUN(2);
        r[V0] = r[V0] == 0 ? 1 : 0;
        RETURN();
    ROUTINE_END
}

// ---- Body transfers ----

// a0 the whole body, a1 bank: a bank in state 2 (its low 16 bits naming a slot) has its
// body written by DMA at its SPU address and becomes ready (state 1); v0 the bank, the lock
// still held until the write is seen to complete. Any other bank: the lock released, -1.
// 24-byte frame: s0 the body at +16, s1 the bank at +20, ra at +24... of a 32-byte frame.
GAME_ROUTINE(kBankBodyTransfer, 48, not_taken(0x800C75EC), not_taken(0x800C75FC), 0x800C7604, 0x800C7614, 0x800C7624, label(0x800C7638),
             0x800C7640, label(0x800C7644))
{
    ROUTINE_BEGIN
        RUN(12);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(5);
        r[S0] = r[A0];
        r[S1] = sext16(r[A1]);
        GOTO_IF((r[A1] & 0xFFFF) >= kBankSlots, 0x800C7638);
    NOT_TAKEN(0x800C75EC)
        RUN(1);
        r[V0] = LOAD8U(kBankState + r[S1]);
        RUN(2);
        GOTO_IF(r[V0] != kBankHeaderOpen, 0x800C7638);
    NOT_TAKEN(0x800C75FC)
        RUN(2);
        r[A0] = 0;
        CALL(kSpuTransferMethod, 0x800C7604);
    RESUME(0x800C7604)
        RUN(1);
        r[A0] = LOAD32(kBankSpuAddr + 4 * r[S1]);
        RUN(2);
        CALL(kSpuWriteStartSet, 0x800C7614);
    RESUME(0x800C7614)
        RUN(1);
        r[A1] = LOAD32(kBankBodySize + 4 * r[S1]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kSpuBodyWrite, 0x800C7624);
    RESUME(0x800C7624)
        RUN(2);
        STORE8(kBankState + r[S1], kBankReady);
        RUN(2);
        r[V0] = r[S1];
        GOTO(0x800C7644);
    LABEL(0x800C7638)
        RUN(2);
        r[A0] = 0;
        CALL(kSpuTransferBusySet, 0x800C7640);
    RESUME(0x800C7640)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    LABEL(0x800C7644)
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// The write's size: a1 cut to the most one write moves.
#define CUT_SIZE()                                                                                         \
    RUN(4);                                                                                                \
    r[S0] = r[A1] > kSpuWriteLimit ? kSpuWriteLimit : r[A1];                                               \
    r[A1] = r[S0]

// The transfer-idle word 0 when no completion callback is installed (four instructions, the
// last the branch's delay slot).
#define BUSY_UNLESS_CALLBACK(skip)                                                                         \
    r[V0] = LOAD32(kSpuTransferCallback);                                                                  \
    RUN(3);                                                                                                \
    GOTO_IF(r[V0] != 0, skip)

// a0 source, a1 size: at most 0x7F000 bytes written by the SPU layer where the next-write
// address stands (it is not advanced); the transfer-idle word 0 unless a completion callback
// is installed; v0 the size written. 24-byte frame: s0 the size at +16, ra at +20.
GAME_ROUTINE(kSpuBodyWrite, 24, 0x800C7690, not_taken(0x800C76A0), label(0x800C76A8))
{
    ROUTINE_BEGIN
        RUN(5);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        CUT_SIZE();
        RUN(2);
        CALL(kSpuRamWrite, 0x800C7690);
    RESUME(0x800C7690)
        BUSY_UNLESS_CALLBACK(0x800C76A8);
    NOT_TAKEN(0x800C76A0)
        RUN(1);
        STORE32(kSpuTransferDone, 0);
    LABEL(0x800C76A8)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(1);
        r[V0] = r[S0];
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// a0 SPU byte address: the next-write halfword = the SPU layer's conversion (rounded up to
// the unit, in units); v0 = a0. 24-byte frame: s0 the address at +16, ra at +20.
GAME_ROUTINE(kSpuWriteStartSet, 15, 0x800C76DC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(5);
        r[S0] = r[A0];
        r[A1] = r[A0];
        r[A0] = 0xFFFFFFFF;
        CALL(kSpuAddressConvert, 0x800C76DC);
    RESUME(0x800C76DC)
        RUN(1);
        STORE16(kSpuTransferUnits, r[V0]);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(1);
        r[V0] = r[S0];
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// a0 piece, a1 its size, a2 bank: a bank in state 2; the first piece of a body (the remaining
// count 0) records the bank, its body size as the count, selects DMA and sets the write start
// to the bank's SPU address; a piece for another bank than the one under way is refused;
// the piece is cut to the count, the lock taken and the piece written after the last;
// v0 -2 while bytes remain, the bank (now ready) after the last piece, -1 refused (the lock
// released). 32-byte frame: s0 the piece, s1 its size, s2 the bank, ra at +28.
GAME_ROUTINE(kBankBodyTransferPiece, 88, not_taken(0x800C7768), not_taken(0x800C7778), not_taken(0x800C7788), 0x800C77A8, 0x800C77B8,
             not_taken(0x800C77C8), not_taken(0x800C77DC), label(0x800C77E0), 0x800C77E8, 0x800C77F4, not_taken(0x800C780C), label(0x800C7828),
             label(0x800C7830), 0x800C7838, label(0x800C783C))
{
    ROUTINE_BEGIN
        RUN(18);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(6);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = sext16(r[A2]);
        GOTO_IF((r[A2] & 0xFFFF) >= kBankSlots, 0x800C7830);
    NOT_TAKEN(0x800C7768)
        RUN(1);
        r[V0] = LOAD8U(kBankState + r[S2]);
        RUN(2);
        GOTO_IF(r[V0] != kBankHeaderOpen, 0x800C7830);
    NOT_TAKEN(0x800C7778)
        RUN(1);
        r[V0] = LOAD32(kBankPieceRemaining);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800C77B8);
    NOT_TAKEN(0x800C7788)
        RUN(1);
        STORE16(kBankPieceBank, r[S2]);
        RUN(1);
        r[V0] = LOAD32(kBankBodySize + 4 * r[S2]);
        RUN(1);
        STORE32(kBankPieceRemaining, r[V0]);
        RUN(2);
        r[A0] = 0;
        CALL(kSpuTransferMethod, 0x800C77A8);
    RESUME(0x800C77A8)
        RUN(1);
        r[A0] = LOAD32(kBankSpuAddr + 4 * r[S2]);
        RUN(2);
        CALL(kSpuWriteStartSet, 0x800C77B8);
    RESUME(0x800C77B8)
        RUN(1);
        r[V0] = LOAD16S(kBankPieceBank);
        RUN(2);
        GOTO_IF(r[V0] != r[S2], 0x800C7830);
    NOT_TAKEN(0x800C77C8)
        RUN(1);
        r[V0] = LOAD32(kBankPieceRemaining);
        RUN(3);
        GOTO_IF(!(r[V0] < r[S1]), 0x800C77E0);
    NOT_TAKEN(0x800C77DC)
        RUN(1);
        r[S1] = r[V0];
    LABEL(0x800C77E0)
        RUN(2);
        r[A0] = 1;
        CALL(kSpuTransferBusySet, 0x800C77E8);
    RESUME(0x800C77E8)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL(kSpuWriteNext, 0x800C77F4);
    RESUME(0x800C77F4)
        RUN(1);
        r[V0] = LOAD32(kBankPieceRemaining);
        RUN(1);
        r[V0] -= r[S1];
        STORE32(kBankPieceRemaining, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800C7828);
    NOT_TAKEN(0x800C780C)
        RUN(1);
        STORE16(kBankPieceBank, 0xFFFF);
        STORE32(kBankPieceRemaining, 0);
        RUN(1);
        STORE8(kBankState + r[S2], kBankReady);
        RUN(2);
        r[V0] = r[S2];
        GOTO(0x800C783C);
    LABEL(0x800C7828)
        RUN(2);
        r[V0] = 0xFFFFFFFE;
        GOTO(0x800C783C);
    LABEL(0x800C7830)
        RUN(2);
        r[A0] = 0;
        CALL(kSpuTransferBusySet, 0x800C7838);
    RESUME(0x800C7838)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    LABEL(0x800C783C)
        r[RA] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// a0 source, a1 size: at most 0x7F000 bytes written at the next-write address, which then
// moves past them (rounded up to the unit); the transfer-idle word 0 unless a completion
// callback is installed; v0 the size written. 32-byte frame: s0 the size, s1 the write's
// byte address, ra at +24.
GAME_ROUTINE(kSpuWriteNext, 35, 0x800C78A0, 0x800C78AC, not_taken(0x800C78C4), label(0x800C78CC))
{
    ROUTINE_BEGIN
        RUN(6);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        CUT_SIZE();
        r[V0] = LOAD16U(kSpuTransferUnits);
        r[V1] = LOAD32(kSpuAddrShift);
        RUN(3);
        r[S1] = r[V0] << (r[V1] & 31);
        CALL(kSpuRamWrite, 0x800C78A0);
    RESUME(0x800C78A0)
        RUN(3);
        r[A0] = 0xFFFFFFFF;
        r[A1] = r[S1] + r[S0];
        CALL(kSpuAddressConvert, 0x800C78AC);
    RESUME(0x800C78AC)
        RUN(1);
        STORE16(kSpuTransferUnits, r[V0]);
        BUSY_UNLESS_CALLBACK(0x800C78CC);
    NOT_TAKEN(0x800C78C4)
        RUN(1);
        STORE32(kSpuTransferDone, 0);
    LABEL(0x800C78CC)
        r[RA] = LOAD32(r[SP] + 24);
        RUN(1);
        r[V0] = r[S0];
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// ---- Completion ----

// a0 mode (signed 16-bit): v0 the poll's result, signed 16-bit.
NARROWING_ENTRY_V0(kSpuTransferSyncEntry, 11, 0x800C78FC, 4, kSpuTransferSync, r[A0] = sext16(r[A0]))

// a0 mode, 1 waits: v0 1 at once for transfers through the data port or when no load holds
// the lock; otherwise the completion event is tested through the kernel (B0:0Bh): mode 1
// tests until it has been delivered, any other mode once; a delivered event releases the
// lock and gives 1, else v0 is the test's result. 24-byte frame: s0 the mode at +16, ra at
// +20.
GAME_ROUTINE(kSpuTransferSync, 42, not_taken(0x800C7950), label(0x800C7964), 0x800C7974, not_taken(0x800C7980), label(0x800C7988),
             label(0x800C7990), label(0x800C7998), label(0x800C79A4))
{
    ROUTINE_BEGIN
        RUN(9);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD32(kSpuTransferMode);
        RUN(3);
        GOTO_IF(r[V0] == 1, 0x800C7990);
    NOT_TAKEN(0x800C7950)
        RUN(1);
        r[V0] = LOAD32(kSpuTransferDone);
        RUN(3);
        GOTO_IF(r[V0] == 1, 0x800C7990);
    LABEL(0x800C7964)
        RUN(1);
        r[A0] = LOAD32(kSpuTransferEvent);
        RUN(2);
        CALL(kTestEventStub, 0x800C7974);
    RESUME(0x800C7974)
        RUN(3);
        GOTO_IF(r[S0] != 1, 0x800C7998);
    NOT_TAKEN(0x800C7980)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800C7964);
    LABEL(0x800C7988)
        RUN(1);
        STORE32(kSpuTransferDone, 1);
    LABEL(0x800C7990)
        RUN(2);
        r[V0] = 1;
        GOTO(0x800C79A4);
    LABEL(0x800C7998)
        RUN(3);
        GOTO_IF(r[V0] == 1, 0x800C7988);
    LABEL(0x800C79A4)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- Envelope offset ----

// The offset 0; no result.
GAME_ROUTINE(kEnvelopeOffsetZero, 4)
{
    ROUTINE_BEGIN
        RUN(2);
        STORE16(kVoiceEnvelopeOffset, 0);
        RUN(1);
        RETURN();
    ROUTINE_END
}

// The offset 2; v0 = 2.
GAME_ROUTINE(kEnvelopeOffsetTwo, 5)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V0] = 2;
        STORE16(kVoiceEnvelopeOffset, r[V0]);
        RUN(1);
        RETURN();
    ROUTINE_END
}
