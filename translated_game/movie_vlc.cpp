// The movie-frame variable-length decoder: a compressed frame into the MDEC's run-level
// buffer. The frame's command halves are copied; then for every block a DC half-word (the
// raw ten-bit field below version 3, from version 3 a size code and a signed difference from
// the running value of the block's position), the AC run/level half-words from the code
// tables (up to three short codes a look-up; codes that begin with eight zero bits through
// the second table; an escape carries its half-word in the next 16 stream bits) and an
// end-of-block half-word; after the end marker 65 more end-of-block half-words. An output
// limit can stop the decode right after a block's DC half-word, its registers saved for a
// later call with a0 = 0. The stream is not validated: input is read as far as the codes
// lead, and every shift count is taken modulo 32 as the CPU takes it.
//
// The decode's state lives in guest registers across its blocks (every block end is an
// interrupt check): a0 the next stream unit, a1 the output, a2/a3 the two AC tables, v0 the
// bit window (the next bit in bit 31), v1 the bits used of the last unit loaded, t4 the
// quantiser bits, t5 the block's position (0 below version 3), t6 the output end, t7-t9 the
// DC predictors of block 1, block 2 and blocks 3-6. One entry's up to three half-words are
// taken in turn: t3 the one in hand, t2 the rest.
#include "runtime/kit/translated_kit.h"
#include "translated_game/movie_decoder_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kRawEnd = 0x1FF;
constexpr u32 kDifferencesEnd = 0x3FF;
constexpr u32 kBlocksInGroup = 6;
constexpr u32 kStatusBit17 = 0x00020000;
constexpr u32 kResumeSlots[] = {kVlcResumeInput,     kVlcResumeOutput,   kVlcResumeWindow,
                                kVlcResumeBitCount,  kVlcResumeQuant,    kVlcResumeBlock,
                                kVlcResumeDcBlock1,  kVlcResumeDcBlock2, kVlcResumeDcLuma};

constexpr u32 shl(u32 v, u32 n)
{
    return v << (n & 31);
}

constexpr u32 shr(u32 v, u32 n)
{
    return v >> (n & 31);
}

} // namespace

// The next 16-bit unit into the window below the bits left (one instruction of the five
// charged here is the load).
#define REFILL()                                                                                           \
    RUN(1);                                                                                                \
    r[V1] &= 15;                                                                                           \
    r[AT] = LOAD16U(r[A0]);                                                                                \
    RUN(3);                                                                                                \
    r[A0] += 2;                                                                                            \
    r[V0] |= shl(r[AT], r[V1])
// The same where the refill is one of a block's steps: the load only when a unit is due.
#define REFILL_IF_DUE()                                                                                    \
    if (r[V1] & 16) {                                                                                      \
        r[V1] &= 15;                                                                                       \
        r[AT] = LOAD16U(r[A0]);                                                                            \
        r[A0] += 2;                                                                                        \
        r[V0] |= shl(r[AT], r[V1]);                                                                        \
    }

GAME_ROUTINE(kVlcDecode, 195, 0x800D8060, 0x800D8098, 0x800D80D4, 0x800D80D8, 0x800D80F4, 0x800D80FC, 0x800D8108,
             0x800D8114, 0x800D8118, 0x800D8138, 0x800D814C, 0x800D8158, 0x800D815C, 0x800D816C, 0x800D817C,
             0x800D8188, 0x800D8190, 0x800D819C, 0x800D81A4, 0x800D81A8, 0x800D81C4, 0x800D81CC, 0x800D81D8,
             0x800D81EC, 0x800D81FC, 0x800D8204, 0x800D8210, 0x800D822C, 0x800D8240, 0x800D8250, 0x800D826C,
             0x800D8270, 0x800D8284, 0x800D8294, 0x800D82A4, 0x800D82AC, 0x800D82B4, 0x800D82C4, 0x800D82CC,
             0x800D82D8, 0x800D82E4, 0x800D82EC, 0x800D82F4, 0x800D8318, 0x800D8320, 0x800D8330)
{
    ROUTINE_BEGIN
        // The limit and the tables; a frame starts, a0 = 0 continues.
        RUN(1);
        r[T1] = LOAD32(kVlcOutputLimit);
        RUN(6);
        r[A2] = kVlcAcTable;
        r[A3] = kVlcAcLongTable;
        r[T1] <<= 1;  // bytes
        GOTO_IF(r[A0] != 0, 0x800D8098);
    RESUME(0x800D8060)
        // Continue: the saved registers, the end from the limit in force now.
        RUN(1);
        r[A0] = LOAD32(kVlcResumeState + kVlcResumeInput);
        r[A1] = LOAD32(kVlcResumeState + kVlcResumeOutput);
        r[V0] = LOAD32(kVlcResumeState + kVlcResumeWindow);
        r[V1] = LOAD32(kVlcResumeState + kVlcResumeBitCount);
        r[T4] = LOAD32(kVlcResumeState + kVlcResumeQuant);
        r[T5] = LOAD32(kVlcResumeState + kVlcResumeBlock);
        r[T7] = LOAD32(kVlcResumeState + kVlcResumeDcBlock1);
        r[T8] = LOAD32(kVlcResumeState + kVlcResumeDcBlock2);
        r[T9] = LOAD32(kVlcResumeState + kVlcResumeDcLuma);
        RUN(4);
        r[T6] = r[A1] + r[T1];
        GOTO(0x800D8284);
    RESUME(0x800D8098)
        // Start: the header's six half-words; version 3 or more codes DC differences.
        RUN(5);
        r[T5] = r[T7] = r[T8] = r[T9] = 0;
        r[T6] = r[A1] + r[T1];
        r[T0] = LOAD16U(r[A0] + kFrameLength);
        r[T1] = LOAD16U(r[A0] + kFrameCommandHigh);
        r[T2] = LOAD16U(r[A0] + kFrameQuantScale);
        r[T3] = LOAD16U(r[A0] + kFrameVersion);
        r[V0] = LOAD16U(r[A0] + kFrameStream);
        r[V1] = LOAD16U(r[A0] + kFrameStream + 2);
        RUN(4);
        r[T4] = r[T2] << 10;
        r[T2] = r[T3] - kFrameVersionDifferences;
        GOTO_IF(static_cast<i32>(r[T2]) < 0, 0x800D80D8);
    RESUME(0x800D80D4)
        RUN(1);
        r[T5] = 1;
    RESUME(0x800D80D8)
        RUN(4);
        r[A0] += kFrameStream + 4;
        r[V0] = (r[V0] << 16) | r[V1];
        r[V1] = 0;
        STORE16(r[A1] + 0, r[T0]);
        STORE16(r[A1] + 2, r[T1]);
        RUN(1);
        r[A1] += 2;
    RESUME(0x800D80F4)
        // The DC step: the next ten bits, not consumed yet.
        RUN(2);
        r[T0] = r[V0] >> 22;
        r[A1] += 2;
    RESUME(0x800D80FC)
        RUN(3);
        GOTO_IF(r[T5] != 0, 0x800D815C);
    RESUME(0x800D8108)
        RUN(3);
        GOTO_IF(r[T0] == kRawEnd, 0x800D8318);
    RESUME(0x800D8114)
        RUN(1);
        r[V0] <<= 10;
    RESUME(0x800D8118)
        RUN(8);
        r[V1] += 10;
        r[T0] |= r[T4];
        GOTO_IF((r[V1] & 16) == 0, 0x800D814C);
    RESUME(0x800D8138)
        REFILL();
    RESUME(0x800D814C)
        STORE16(r[A1], r[T0]);
        RUN(2);
    RESUME(0x800D8158)
        RUN(1);
        GOTO(0x800D826C);
    RESUME(0x800D815C)
        // Version 3: the size code by the table of the block's position.
        RUN(4);
        GOTO_IF(r[T0] == kDifferencesEnd, 0x800D8318);
    RESUME(0x800D816C)
        RUN(4);
        r[T1] = r[A2] - 1024;  // the colour blocks' table
        GOTO_IF(r[T5] <= 2, 0x800D8188);
    RESUME(0x800D817C)
        RUN(3);
        r[T1] = r[A2] - 2048;  // the luminance blocks' table
    RESUME(0x800D8188)
        RUN(2);
        r[T1] += (r[V0] >> 24) << 2;
    RESUME(0x800D8190)
        r[T2] = LOAD16U(r[T1] + 0);  // the size code's length
        r[T3] = LOAD16U(r[T1] + 2);  // the difference's bits
        RUN(1);
        r[V0] = shl(r[V0], r[T2]);
    RESUME(0x800D819C)
        RUN(2);
        r[T0] = 0;
        GOTO_IF(r[T3] == 0, 0x800D81CC);
    RESUME(0x800D81A4)
        RUN(1);
        r[T1] = 32 - r[T3];
    RESUME(0x800D81A8)
        // A first difference bit of 0 marks a negative difference.
        RUN(7);
        r[T0] = shr(r[V0], r[T1]);
        r[AT] = shr(0xFFFFFFFF, r[T1]);
        const bool positive = (r[V0] >> 31) != 0;
        r[V0] = shl(r[V0], r[T3]);
        r[V1] += r[T3];
        GOTO_IF(positive, 0x800D81CC);
    RESUME(0x800D81C4)
        RUN(2);
        r[T0] -= r[AT];
    RESUME(0x800D81CC)
        RUN(3);
        r[V1] += r[T2];
        GOTO_IF((r[V1] & 16) == 0, 0x800D81EC);
    RESUME(0x800D81D8)
        REFILL();
    RESUME(0x800D81EC)
        // The prediction of the block's position.
        RUN(4);
        GOTO_IF(r[T5] == 1, 0x800D8210);
    RESUME(0x800D81FC)
        RUN(2);
        GOTO_IF(r[T5] == 2, 0x800D822C);
    RESUME(0x800D8204)
        RUN(3);
        r[T9] += r[T0];
        r[T0] = r[T9];
        GOTO(0x800D8240);
    RESUME(0x800D8210)
        RUN(7);
        r[T7] += r[T0];
        r[T0] = r[T7];
        GOTO(0x800D8240);
    RESUME(0x800D822C)
        RUN(5);
        r[T8] += r[T0];
        r[T0] = r[T8];
    RESUME(0x800D8240)
        RUN(2);
        STORE16(r[A1], ((r[T0] << 2) & 0x3FF) | r[T4]);
        RUN(1);
        r[T5] += 1;
        GOTO_IF(r[T5] != kBlocksInGroup + 1, 0x800D826C);
    RESUME(0x800D8250)
        RUN(7);
        r[T5] = 1;
    RESUME(0x800D826C)
        // The limit, tested with the address of the DC half-word just stored.
        RUN(1);
        r[T1] = r[A1] - r[T6];
    RESUME(0x800D8270)
        RUN(5);
        r[A1] += 2;
        JUMP_IF(static_cast<i32>(r[T1]) >= 0, kVlcStop);
    RESUME(0x800D8284)
        // The AC loop: the entry of the next 13 bits.
        RUN(2);
        r[T0] = ((r[V0] >> 19) << 3) + r[A2];
        r[T1] = LOAD32(r[T0]);
        r[T2] = LOAD32(r[T0] + 4);
    RESUME(0x800D8294)
        RUN(4);
        GOTO_IF(r[T1] != 0, 0x800D82AC);
    RESUME(0x800D82A4)
        // Longer than 13 bits: eight zero bits dropped, the second table.
        r[V0] <<= kVlcLongPrefixBits;
        r[V1] += kVlcLongPrefixBits;
        REFILL_IF_DUE();
        r[T1] = LOAD32(r[A3] + ((r[V0] >> 23) << 2));
        r[T2] = 0;
    RESUME(0x800D82AC)
        RUN(2);
        r[T3] = r[T1] & 0xFF;
        r[V0] = shl(r[V0], r[T3]);
        r[V1] += r[T3];
    RESUME(0x800D82B4)
        REFILL_IF_DUE();
        RUN(3);
        r[T3] = r[T1] >> 16;
    RESUME(0x800D82C4)
        // One half-word of the entry: an escape, the end of the block, or stored.
        RUN(2);
        GOTO_IF(r[T3] == kVlcEscape, 0x800D82F4);
    RESUME(0x800D82CC)
        RUN(3);
        GOTO_IF(r[T3] == kRlEndOfBlock, 0x800D82EC);
    RESUME(0x800D82D8)
        STORE16(r[A1], r[T3]);
        RUN(2);
        r[A1] += 2;
        GOTO_IF(r[T2] == 0, 0x800D8284);
    RESUME(0x800D82E4)
        RUN(2);
        r[T3] = r[T2] & 0xFFFF;
        r[T2] >>= 16;
        GOTO(0x800D82C4);
    RESUME(0x800D82EC)
        STORE16(r[A1], r[T3]);  // a1 stays: the DC step advances it
        RUN(1);
        GOTO(0x800D80F4);
    RESUME(0x800D82F4)
        // An escape: the next 16 bits are the half-word; exactly one unit crossed.
        RUN(1);
        STORE16(r[A1], r[V0] >> 16);
        RUN(2);
        r[A1] += 2;
        r[V0] <<= 16;
        r[AT] = LOAD16U(r[A0]);
        RUN(4);
        r[A0] += 2;
        r[V0] |= shl(r[AT], r[V1]);
        GOTO(0x800D8284);
    RESUME(0x800D8318)
        // The end marker: 65 more end-of-block half-words, status bit 17 set, v0 = 0.
        RUN(2);
        r[T1] = 64;
        r[T2] = kRlEndOfBlock;
    RESUME(0x800D8320)
        STORE16(r[A1], r[T2]);
        RUN(3);
        r[T1] -= 1;
        r[A1] += 2;
        GOTO_IF(static_cast<i32>(r[T1]) >= 0, 0x800D8320);
    RESUME(0x800D8330)
        OP(mfc0, T0, SR);
        RUN(2);
        r[T0] |= kStatusBit17;
        OP(mtc0, T0, SR);
        RUN(3);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// Stop at the limit: the decode's registers saved (t6 is not); v0 = 1 to the decoder's
// caller.
GAME_ROUTINE(kVlcStop, 13)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(kVlcResumeState + kResumeSlots[0], r[A0]);
        STORE32(kVlcResumeState + kResumeSlots[1], r[A1]);
        STORE32(kVlcResumeState + kResumeSlots[2], r[V0]);
        STORE32(kVlcResumeState + kResumeSlots[3], r[V1]);
        STORE32(kVlcResumeState + kResumeSlots[4], r[T4]);
        STORE32(kVlcResumeState + kResumeSlots[5], r[T5]);
        STORE32(kVlcResumeState + kResumeSlots[6], r[T7]);
        STORE32(kVlcResumeState + kResumeSlots[7], r[T8]);
        STORE32(kVlcResumeState + kResumeSlots[8], r[T9]);
        RUN(3);
        r[V0] = 1;
        RETURN();
    ROUTINE_END
}

// The limit setter (a0 = n words): v0 = the old limit word; 2n half-words when n - 1 > 0,
// else no limit (the clear routine stores it, t0 the limit's address). The routine is
// entered at the limit word itself, which it runs as an instruction without effect: its
// code range begins at the next word, so that a new limit leaves the routine translated (the
// word as an instruction would do whatever the limit's value encodes).
GAME_ROUTINE_DATA_ENTRY(kVlcSetLimit, 1, 9, 0x800D8024)
{
    ROUTINE_BEGIN
        RUN(2);  // the limit word, then lui t0
        r[T0] = kVlcOutputLimit;
        r[V0] = LOAD32(r[T0]);
        RUN(3);
        r[T1] = r[A0] - 1;
        JUMP_IF(static_cast<i32>(r[T1]) <= 0, kVlcClearLimit);
    RESUME(0x800D8024)
        RUN(2);
        r[T1] = r[A0] << 1;
        STORE32(r[T0], r[T1]);  // in the return's delay slot
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kVlcClearLimit, 4)
{
    ROUTINE_BEGIN
        RUN(3);
        r[T1] = kVlcNoLimit;
        STORE32(r[T0], r[T1]);  // in the return's delay slot
        RETURN();
    ROUTINE_END
}
