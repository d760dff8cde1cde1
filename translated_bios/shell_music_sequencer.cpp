// The music player's sequencer: one call is one tick. A row lasts music_speed ticks; on its
// first tick (the row tick) the position changes asked for during the previous row are
// made, every channel's cell is read, notes start on the SPU (volume, start address,
// key-on, pitch) and each cell's row command runs through the image's command table; at
// the row's end the row advances, and after row 63 or a break the order position. The
// other ticks run the tick-effect pass. Channel n plays on voice n.
//
// The channel loop's registers, which the command handlers rely on: t1 = channel,
// t5 = its cell, a3 = its record, t6 = its voice registers, s6 = channel count,
// s1 = the sample table, t0 = parameter, s5 = x, t2 = y, t4 = period, t8 = sample index,
// t3 = the command (then its table slot), s0, s2-s4, s7, t7, t9 = 0x80040000. fp carries
// the pattern-delay count from the entry to the exit.
#include "translated_bios/shell_kit.h"
#include "translated_bios/shell_music_addresses.h"

using namespace kit;
using namespace virezazi::shell;

namespace {

constexpr u32 kDataPage = 0x80040000;
constexpr u32 kPatternEnd = 0x80033B04;
constexpr u32 kPatternDelayStep = 0x80033B48;
constexpr u32 kLoopHead = 0x80033578;
constexpr u32 kPatternData = 132;                  // from the order table
constexpr u32 kRows = 64;
constexpr u32 kPeriodNumerator = 0x006C3E1D;
constexpr u32 kPitchRate = 44100;
constexpr u32 kKeyOnLow = 0x1D88, kKeyOnHigh = 0x1D8A;  // from the I/O base
constexpr u32 kSearchTop = 34;                     // the note search: entries 34 down to 0
constexpr u32 kCommandSampleOffset = 9, kCommandTremolo = 7;
constexpr u32 kFirstDispatched = 3, kDispatched = 13;

// Record offsets.
constexpr u32 kNote = 0, kPeriod = 2, kVolume = 7, kSample = 8, kVibratoPos = 9, kTremoloPos = 10;
constexpr u32 kWaveControl = 13, kSampleOffset = 14;

inline u32 sext16_of(u32 v)
{
    return static_cast<u32>(static_cast<i32>(v << 16) >> 16);
}

// An order position kept below the song length (0 past it), without a branch.
inline u32 wrapped(u32 order, u32 length)
{
    return order & (0u - (order < length ? 1u : 0u));
}

} // namespace

BIOS_ROUTINE(VireZAZI, 1FC0D8C4, 271, 0x80033418, 0x80033420, 0x80033428, 0x80033430, 0x80033450,
             0x80033490, 0x800334A4, 0x800334D8, 0x800334F8, 0x800334FC, 0x80033518, 0x80033578,
             0x80033580, 0x80033598, 0x800335A8, 0x800335AC, 0x800335E0, 0x800335E8, 0x80033628,
             0x8003362C, 0x80033634, 0x80033658, 0x8003365C, 0x80033668, 0x80033684, 0x80033694,
             0x8003369C, 0x800336A4, 0x800336C0, 0x800336C8, 0x800336D8, 0x800336E8, 0x800336F4,
             0x80033734, 0x80033738, 0x80033744, 0x80033748, 0x80033758, 0x80033760, 0x80033790,
             0x800337A8, 0x800337AC, 0x800337C4, 0x800337C8, 0x800337D0, 0x800337E4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 64;
        STORE32(r[SP] + 24, r[S0]);
        STORE32(r[SP] + 28, r[S1]);
        STORE32(r[SP] + 32, r[S2]);
        STORE32(r[SP] + 36, r[S3]);
        STORE32(r[SP] + 40, r[S4]);
        STORE32(r[SP] + 44, r[S5]);
        STORE32(r[SP] + 48, r[S6]);
        STORE32(r[SP] + 52, r[S7]);
        STORE32(r[SP] + 56, r[FP]);
        STORE32(r[SP] + 60, r[RA]);
        RUN(1);
        r[V0] = LOAD32(kMusicTick);
        r[FP] = LOAD8U(kMusicPatternDelay);
        RUN(1);
        r[V0] += 1;
        STORE32(kMusicTick, r[V0]);
        r[V1] = LOAD32(kMusicSpeed);
        RUN(4);
        GOTO_IF(!(r[V0] < r[V1]), 0x80033428);
    RESUME(0x80033418)  // an effect tick (and a delayed row)
        RUN(2);
        CALL(kMusicTickEffects, 0x80033420);
    RESUME(0x80033420)
        RUN(2);
        GOTO(0x800335AC);
    RESUME(0x80033428)  // the row tick
        STORE32(kMusicTick, 0);  // in the branch's delay slot
        RUN(1);
        JUMP_IF(r[FP] != 0, kPatternDelayStep);
    RESUME(0x80033430)  // a position jump asked for
        r[A2] = LOAD32(kMusicJumpPending);
        RUN(7);
        GOTO_IF(r[A2] == 0, 0x80033490);
    RESUME(0x80033450)
        STORE32(kMusicRow, 0);
        r[V0] = LOAD32(kMusicJumpOrder);
        r[V1] = LOAD32(kMusicSongLength);
        RUN(3);
        r[V0] = wrapped(r[V0], r[V1]);
        STORE32(kMusicOrder, r[V0]);
        r[A0] = LOAD32(kMusicOrderTable);
        RUN(2);
        r[A0] += r[V0];
        r[V0] = LOAD8U(r[A0]);
        RUN(1);
        STORE32(kMusicPattern, r[V0]);
        RUN(3);
    RESUME(0x80033490)  // a pattern break asked for
        r[V0] = LOAD32(kMusicBreakPending);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x80033518);
    RESUME(0x800334A4)
        r[V0] = LOAD32(kMusicBreakRow);
        RUN(6);
        const u32 row = (r[V0] >> 4) * 10 + (r[V0] & 15);
        RUN(3);
        r[V0] = row & (0u - (row < kRows ? 1u : 0u));
        STORE32(kMusicRow, r[V0]);
        RUN(2);
        GOTO_IF(r[A2] != 0, 0x80033518);  // the jump has set the order already
    RESUME(0x800334D8)  // on to the next order position
        r[V0] = LOAD32(kMusicOrder);
        r[V1] = LOAD32(kMusicSongLength);
        RUN(6);
        r[V0] += 1;
        r[A0] = r[V0] < r[V1] ? 1 : 0;
        GOTO_IF(r[A0] != 0, 0x800334FC);
    RESUME(0x800334F8)
        RUN(1);
        r[V0] = 0;
    RESUME(0x800334FC)
        STORE32(kMusicOrder, r[V0]);
        r[A0] = LOAD32(kMusicOrderTable);
        RUN(2);
        r[A0] += r[V0];
        r[V0] = LOAD8U(r[A0]);
        RUN(1);
        STORE32(kMusicPattern, r[V0]);
    RESUME(0x80033518)  // the row's cells and the loop's registers
        r[A0] = LOAD32(kMusicOrderTable);
        r[V0] = LOAD32(kMusicPattern);
        r[V1] = LOAD32(kMusicRow);
        r[S6] = LOAD32(kMusicChannels);
        RUN(2);
        r[V0] = (r[V0] << 6) + r[V1];
        OP(mult, V0, S6);
        OP(mflo, V0);
        RUN(3);
        r[V0] = (r[V0] << 2) + r[A0] + kPatternData;
        STORE32(kMusicRowCells, r[V0]);
        RUN(1);
        r[T5] = r[V0];
        STORE32(kMusicBreakPending, 0);
        STORE32(kMusicJumpPending, 0);
        RUN(2);
        r[V0] = kMusicRowFxTable;
        STORE32(r[SP] + 16, r[V0]);
        RUN(6);
        r[T1] = 0;
        r[A3] = kMusicChannelTable;
        r[T6] = kShellSpuVoices;
        r[S1] = kMusicSampleTable;
        r[S0] = r[S2] = r[S3] = r[S4] = r[S7] = r[T7] = r[T9] = kDataPage;
    RESUME(0x80033578)  // the channel loop
        RUN(2);
        GOTO_IF(r[T1] != r[S6], 0x800335E8);
    RESUME(0x80033580)  // the row's end; a command may have set a delay
        r[V0] = LOAD32(kMusicRow);
        r[FP] = LOAD8U(kMusicPatternDelay);
        RUN(4);
        r[V0] += 1;
        r[V1] = r[V0] < kRows ? 1 : 0;
        JUMP_IF(r[V1] == 0, kPatternEnd);
    RESUME(0x80033598)
        r[V1] = LOAD32(kMusicBreakPending);
        RUN(3);
        JUMP_IF(r[V1] != 0, kPatternEnd);
    RESUME(0x800335A8)
        STORE32(kMusicRow, r[V0]);
    RESUME(0x800335AC)  // the exit: the delay count stored, then the registers given back
        r[RA] = LOAD32(r[SP] + 60);
        r[S0] = LOAD32(r[SP] + 24);
        r[S2] = LOAD32(r[SP] + 32);
        r[S3] = LOAD32(r[SP] + 36);
        r[S4] = LOAD32(r[SP] + 40);
        r[S5] = LOAD32(r[SP] + 44);
        r[S6] = LOAD32(r[SP] + 48);
        r[S7] = LOAD32(r[SP] + 52);
        STORE8(kMusicPatternDelay, r[FP]);
        r[FP] = LOAD32(r[SP] + 56);
        r[S1] = LOAD32(r[SP] + 28);
        RUN(2);
        r[SP] += 64;
        RETURN();
    RESUME(0x800335E0)
        RUN(2);
        GOTO(0x80033578);
    RESUME(0x800335E8)  // one channel: the cell
        r[A0] = LOAD8U(r[T5] + 0);
        r[V0] = LOAD8U(r[T5] + 1);
        r[V1] = LOAD8U(r[T5] + 2);
        r[T0] = LOAD8U(r[T5] + 3);
        RUN(12);
        r[T4] = ((r[A0] & 0x0F) << 8) | r[V0];
        r[A0] = (r[A0] & 0xF0) | (r[V1] >> 4);  // the sample number
        r[T3] = r[V1] & 0x0F;                     // the command
        r[S5] = r[T0] >> 4;
        r[T2] = r[T0] & 0x0F;
        r[T8] = 0;
        GOTO_IF(r[T3] == kCommandSampleOffset, 0x8003362C);
    RESUME(0x80033628)
        STORE16(r[A3] + kSampleOffset, 0);
    RESUME(0x8003362C)
        RUN(2);
        GOTO_IF(r[A0] == 0, 0x800336C0);
    RESUME(0x80033634)  // a sample: its volume, 63 at most
        RUN(1);
        r[T8] = r[A0] - 1;
        STORE8(r[A3] + kSample, r[T8]);
        RUN(2);
        r[V0] = r[S1] + (r[T8] << 2);
        r[A2] = LOAD8U(r[V0] + 3);
        RUN(4);
        r[V1] = r[A2] < 64 ? 1 : 0;
        GOTO_IF(r[V1] != 0, 0x8003365C);
    RESUME(0x80033658)
        RUN(1);
        r[A2] = 63;
    RESUME(0x8003365C)
        STORE8(r[A3] + kVolume, r[A2]);
        RUN(2);
        GOTO_IF(r[T3] == kCommandTremolo, 0x800336A4);  // tremolo sets the voice volume itself
    RESUME(0x80033668)
        RUN(3);
        r[A2] = sext16_of(r[A2] << 8);
        r[V0] = LOAD32(kMusicStereo);
        RUN(1);
        r[A1] = r[A2];
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8003369C);
    RESUME(0x80033684)  // hard panning: channels 0 and 3 left, the others right
        RUN(4);
        r[V0] = (r[T1] ^ (r[T1] >> 1)) & 1;
        r[A2] = 0;
        GOTO_IF(r[V0] == 0, 0x8003369C);
    RESUME(0x80033694)
        RUN(2);
        r[A2] = r[A1];
        r[A1] = 0;
    RESUME(0x8003369C)
        RUN(2);
        r[A0] = r[T1];
        CALL(kVoiceSetVolume, 0x800336A4);
    RESUME(0x800336A4)  // the start address
        RUN(1);
        r[V0] = r[S1] + (r[T8] << 2);
        r[V0] = LOAD16U(r[V0]);
        r[V1] = LOAD16U(r[A3] + kSampleOffset);
        RUN(3);
        r[V1] += 4;
        r[V0] = (r[V0] << (r[V1] & 31)) >> 3;
        STORE16(r[T6] + 6, r[V0]);
    RESUME(0x800336C0)
        RUN(2);
        GOTO_IF(r[T4] == 0, 0x800337D0);
    RESUME(0x800336C8)  // a note: its place in the table's first row
        RUN(4);
        r[V1] = kSearchTop;
        r[A0] = kMusicPeriodTable + 2 * kSearchTop;
    RESUME(0x800336D8)
        r[V0] = LOAD16U(r[A0]);
        RUN(3);
        GOTO_IF(r[V0] == r[T4], 0x800336F4);
    RESUME(0x800336E8)
        RUN(3);
        r[V1] -= 1;
        r[A0] -= 2;
        GOTO_IF(static_cast<i32>(r[V1]) >= 0, 0x800336D8);
    RESUME(0x800336F4)  // v1 = the place, or -1
        r[V0] = LOAD8U(r[A3] + kSample);
        RUN(2);
        r[V0] = r[S1] + (r[V0] << 2);
        r[V0] = LOAD8U(r[V0] + 2);
        RUN(4);
        r[V0] = r[V0] * 36 + r[V1];
        STORE16(r[A3] + kNote, r[V0]);
        r[V0] = LOAD8U(r[A3] + kWaveControl);
        RUN(6);
        GOTO_IF((r[V0] & 0x0C) != 0, 0x80033738);
    RESUME(0x80033734)
        STORE8(r[A3] + kVibratoPos, 0);
    RESUME(0x80033738)
        RUN(3);
        r[V1] = r[V0] < 64 ? 1 : 0;
        GOTO_IF(r[V1] == 0, 0x80033748);
    RESUME(0x80033744)
        STORE8(r[A3] + kTremoloPos, 0);
    RESUME(0x80033748)  // tone portamento (3, 5) glides to the note: no key-on
        RUN(4);
        r[V0] = (r[T3] - 3) & 0xFFFD;
        GOTO_IF(r[V0] == 0, 0x80033790);
    RESUME(0x80033758)
        RUN(2);
        r[A1] = kShellIoBase;  // in the call's delay slot
        CALL(kSpuWaitIdle, 0x80033760);
    RESUME(0x80033760)  // key on, the note's period
        RUN(2);
        r[V0] = 1u << (r[T1] & 31);
        STORE16(r[A1] + kKeyOnLow, r[V0]);
        RUN(1);
        r[V0] >>= 16;
        STORE16(r[A1] + kKeyOnHigh, r[V0]);
        r[V0] = LOAD16U(r[A3] + kNote);
        RUN(2);
        r[V0] = kMusicPeriodTable + (r[V0] << 1);
        r[V0] = LOAD16U(r[V0]);
        RUN(2);
        STORE16(r[A3] + kPeriod, r[V0]);
    RESUME(0x80033790)  // the pitch: ((7,093,789 / (2 p)) << 12) / 44,100
        r[V0] = LOAD16S(r[A3] + kPeriod);
        RUN(3);
        r[V0] <<= 1;
        r[V1] = kPeriodNumerator;
        RUN(1);
        OP(div, V1, V0);  // in the branch's delay slot
        GOTO_IF(r[V0] != 0, 0x800337AC);
    RESUME(0x800337A8)
        OP(brk, 7);
    RESUME(0x800337AC)
        OP(mflo, V0);
        RUN(3);
        r[V0] <<= 12;
        r[V1] = kPitchRate;
        OP(div, V0, V1);  // in the branch's delay slot
        RUN(1);
        GOTO_IF(r[V1] != 0, 0x800337C8);
    RESUME(0x800337C4)
        OP(brk, 7);
    RESUME(0x800337C8)
        OP(mflo, V0);
        STORE16(r[T6] + 4, r[V0]);
    RESUME(0x800337D0)  // the row command: 3-15 through the table, 0-2 none
        RUN(5);
        r[V0] = (r[T3] - kFirstDispatched) & 0xFF;
        r[V1] = r[V0] < kDispatched ? 1 : 0;
        JUMP_IF(r[V1] == 0, kMusicNextChannel);
    RESUME(0x800337E4)
        r[V1] = LOAD32(r[SP] + 16);
        RUN(2);
        r[T3] = (r[V0] << 2) + r[V1];
        r[V0] = LOAD32(r[T3]);
        RUN(3);
        JUMP(r[V0]);
    ROUTINE_END
}

// music_next_channel: the cell, then (0x80033838, for handlers that advanced the cell
// themselves) the channel, record and voice, and back to the loop test.
BIOS_ROUTINE(VireZAZI, 1FC0DD34, 5, 0x80033838)
{
    ROUTINE_BEGIN
        RUN(1);
        r[T5] += 4;
    RESUME(0x80033838)
        RUN(4);
        r[T1] += 1;
        r[A3] += 16;
        r[T6] += 16;  // in the jump's delay slot
        JUMP(kLoopHead);
    ROUTINE_END
}
