// The row-tick halves of the music player's row commands, reached by a jump from the
// sequencer's dispatch in its channel-loop registers (t1 = channel, t5 = cell, a3 = record,
// t6 = voice registers, t0 = parameter, s5 = x, t2 = y, t4 = period, t8 = sample index,
// s0, s4, s7, t7, t9 = 0x80040000). Each ends at the sequencer's next-channel step, itself
// or through a shared tail. Extended command 14's x picks its handler from a second table
// of the image. The set-speed command's host function also holds the sequencer's
// pattern-end and pattern-delay steps, which follow its code.
#include "translated_bios/shell_kit.h"
#include "translated_bios/shell_music_addresses.h"

using namespace kit;
using namespace virezazi::shell;

namespace {

constexpr u32 kNextChannelAdvanced = 0x80033838;  // with t5 already advanced
constexpr u32 kVolumeTail = 0x8003390C;
constexpr u32 kFinePitchTail = 0x800339AC;
constexpr u32 kFineVolumeStore = 0x80033AA4;
constexpr u32 kSequencerExit = 0x800335AC;
constexpr u32 kSequencerEffects = 0x80033418;  // the call of the tick-effect pass
constexpr u32 kPeriodNumerator = 0x006C3E1D;
constexpr u32 kPitchRate = 44100;
constexpr u32 kExtended = 14;

// Record offsets.
constexpr u32 kNote = 0, kPeriod = 2, kTarget = 4, kPortaSpeed = 6, kVolume = 7;
constexpr u32 kVibratoCmd = 11, kTremoloCmd = 12, kWaveControl = 13, kSampleOffset = 14;

inline u32 sext16_of(u32 v)
{
    return static_cast<u32>(static_cast<i32>(v << 16) >> 16);
}

} // namespace

// Command 3, tone portamento: a speed when given, the note's period as the target when the
// cell has one; then on into the next-channel step, the code that follows.
BIOS_ROUTINE(VireZAZI, 1FC0DD00, 13, 0x80033808, 0x8003380C, 0x80033814)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_IF(r[T0] == 0, 0x8003380C);
    RESUME(0x80033808)
        STORE8(r[A3] + kPortaSpeed, r[T0]);
    RESUME(0x8003380C)
        RUN(2);
        JUMP_IF(r[T4] == 0, kMusicNextChannel);
    RESUME(0x80033814)
        r[V0] = LOAD16U(r[A3] + kNote);
        RUN(4);
        r[V0] = kMusicPeriodTable + (r[V0] << 1);
        r[V0] = LOAD16U(r[V0]);
        RUN(1);
        STORE16(r[A3] + kTarget, r[V0]);
        FALL_THROUGH(kMusicNextChannel);
    ROUTINE_END
}

// Command 4, vibrato: x into the low nibble (the speed); when y is given, the parameter's
// high nibble (x again, not y) into the high nibble (the depth), as the guest does.
BIOS_ROUTINE(VireZAZI, 1FC0DD48, 15, 0x80033850, 0x80033864, 0x8003386C)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_IF(r[S5] == 0, 0x80033864);
    RESUME(0x80033850)
        r[V0] = LOAD8U(r[A3] + kVibratoCmd);
        RUN(3);
        r[V0] = (r[V0] & 0xF0) | r[S5];
        STORE8(r[A3] + kVibratoCmd, r[V0]);
    RESUME(0x80033864)
        RUN(2);
        JUMP_IF(r[T2] == 0, kMusicNextChannel);
    RESUME(0x8003386C)
        r[V0] = LOAD8U(r[A3] + kVibratoCmd);
        RUN(3);
        r[V0] = (r[V0] & 0x0F) | (r[T0] & 0xF0);
        RUN(1);
        STORE8(r[A3] + kVibratoCmd, r[V0]);  // in the jump's delay slot
        JUMP(kMusicNextChannel);
    ROUTINE_END
}

// Command 7, tremolo: x into the low nibble (the speed the tremolo reads), y into the high.
BIOS_ROUTINE(VireZAZI, 1FC0DD84, 15, 0x8003388C, 0x800338A0, 0x800338A8)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_IF(r[S5] == 0, 0x800338A0);
    RESUME(0x8003388C)
        r[V0] = LOAD8U(r[A3] + kTremoloCmd);
        RUN(3);
        r[V0] = (r[V0] & 0xF0) | r[S5];
        STORE8(r[A3] + kTremoloCmd, r[V0]);
    RESUME(0x800338A0)
        RUN(2);
        JUMP_IF(r[T2] == 0, kMusicNextChannel);
    RESUME(0x800338A8)
        r[V0] = LOAD8U(r[A3] + kTremoloCmd);
        RUN(3);
        r[V0] = (r[V0] & 0x0F) | (r[T2] << 4);
        RUN(1);
        STORE8(r[A3] + kTremoloCmd, r[V0]);
        JUMP(kMusicNextChannel);
    ROUTINE_END
}

// Command 9, sample offset: parameter x 128 into the record when it is not 0.
BIOS_ROUTINE(VireZAZI, 1FC0DDC0, 4, 0x800338C8)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = r[T0] << 7;  // in the branch's delay slot
        JUMP_IF(r[T0] == 0, kMusicNextChannel);
    RESUME(0x800338C8)
        RUN(1);
        STORE16(r[A3] + kSampleOffset, r[V0]);
        JUMP(kMusicNextChannel);
    ROUTINE_END
}

// Commands 11 and 13, position jump and pattern break: the first of a row is kept.
#define MUSIC_ROW_REQUEST(pending, value, later)                                               \
    {                                                                                          \
        ROUTINE_BEGIN                                                                          \
            r[V0] = LOAD32(pending);                                                           \
            RUN(3);                                                                            \
            r[V1] = 1;                                                                         \
            JUMP_IF(r[V0] != 0, kMusicNextChannel);                                            \
        RESUME(later)                                                                          \
            STORE32(pending, r[V1]);                                                           \
            RUN(2);                                                                            \
            STORE32(value, r[T0]);                                                             \
            JUMP(kMusicNextChannel);                                                           \
        ROUTINE_END                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 1FC0DDD0, 8, 0x800338E0)
MUSIC_ROW_REQUEST(kMusicJumpPending, kMusicJumpOrder, 0x800338E0)

// Command 12, set volume (above 64 becomes 63), and the volume tail the fine volume slides
// share: both sides v x 256 as a signed half-word, split only under hard panning.
BIOS_ROUTINE(VireZAZI, 1FC0DDF0, 24, 0x80033900, 0x80033908, 0x8003390C, 0x80033928, 0x80033938,
             0x80033940, 0x80033948)
{
    ROUTINE_BEGIN
        RUN(4);
        r[A2] = r[T0];
        r[V0] = static_cast<i32>(r[T0]) < 65 ? 1 : 0;
        GOTO_IF(r[V0] != 0, 0x80033908);
    RESUME(0x80033900)
        RUN(2);
        r[A2] = 63;
    RESUME(0x80033908)
        STORE8(r[A3] + kVolume, r[A2]);
    RESUME(0x8003390C)  // the volume tail, a2 = the volume
        RUN(3);
        r[A2] = sext16_of(r[A2] << 8);
        r[V0] = LOAD32(kMusicStereo);
        RUN(1);
        r[A1] = r[A2];
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80033940);
    RESUME(0x80033928)  // hard panning: channels 0 and 3 left, the others right
        RUN(4);
        r[V0] = (r[T1] ^ (r[T1] >> 1)) & 1;
        r[A2] = 0;
        GOTO_IF(r[V0] == 0, 0x80033940);
    RESUME(0x80033938)
        RUN(2);
        r[A2] = r[A1];
        r[A1] = 0;
    RESUME(0x80033940)
        RUN(2);
        r[A0] = r[T1];
        CALL(kVoiceSetVolume, 0x80033948);
    RESUME(0x80033948)
        RUN(2);
        r[T5] += 4;  // in the jump's delay slot
        JUMP(kNextChannelAdvanced);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC0DE50, 8, 0x80033960)
MUSIC_ROW_REQUEST(kMusicBreakPending, kMusicBreakRow, 0x80033960)

// Command 14: x - 1 indexes the extended table; x = 0 and x = 15 do nothing.
BIOS_ROUTINE(VireZAZI, 1FC0DE70, 12, 0x80033984)
{
    ROUTINE_BEGIN
        RUN(5);
        r[V0] = (r[S5] - 1) & 0xFF;
        r[V1] = r[V0] < kExtended ? 1 : 0;
        JUMP_IF(r[V1] == 0, kMusicNextChannel);
    RESUME(0x80033984)
        RUN(3);
        r[V0] = kMusicExtFxTable + (r[V0] << 2);
        r[V0] = LOAD32(r[V0]);
        RUN(3);
        JUMP(r[V0]);
    ROUTINE_END
}

// Extended 1, fine portamento up: the period less y, and the pitch tail extended 2 shares
// (the period stored first, no bound applied).
BIOS_ROUTINE(VireZAZI, 1FC0DEA0, 21, 0x800339AC, 0x800339C4, 0x800339C8, 0x800339E0, 0x800339E4)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16S(r[A3] + kPeriod);
        RUN(2);
        r[V0] -= r[T2];
    RESUME(0x800339AC)  // the pitch tail, v0 = the period
        STORE16(r[A3] + kPeriod, r[V0]);
        RUN(3);
        r[V1] = kPeriodNumerator;
        r[V0] <<= 1;
        RUN(1);
        OP(div, V1, V0);  // in the branch's delay slot
        GOTO_IF(r[V0] != 0, 0x800339C8);
    RESUME(0x800339C4)
        OP(brk, 7);
    RESUME(0x800339C8)
        OP(mflo, V0);
        RUN(3);
        r[V0] <<= 12;
        r[V1] = kPitchRate;
        OP(div, V0, V1);  // in the branch's delay slot
        RUN(1);
        GOTO_IF(r[V1] != 0, 0x800339E4);
    RESUME(0x800339E0)
        OP(brk, 7);
    RESUME(0x800339E4)
        OP(mflo, V0);
        STORE16(r[T6] + 4, r[V0]);
        RUN(2);
        r[T5] += 4;  // in the jump's delay slot
        JUMP(kNextChannelAdvanced);
    ROUTINE_END
}

// Extended 2, fine portamento down: the period plus y, to the tail above.
BIOS_ROUTINE(VireZAZI, 1FC0DEF4, 3)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16S(r[A3] + kPeriod);
        RUN(2);
        r[V0] += r[T2];  // in the jump's delay slot
        JUMP(kFinePitchTail);
    ROUTINE_END
}

// Extended 4: the vibrato's waveform, the low nibble of the waveform byte.
BIOS_ROUTINE(VireZAZI, 1FC0DF00, 6)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A3] + kWaveControl);
        RUN(4);
        r[V0] = (r[V0] & 0xF0) | r[T2];
        STORE8(r[A3] + kWaveControl, r[V0]);  // in the jump's delay slot
        JUMP(kMusicNextChannel);
    ROUTINE_END
}

// Extended 5: the finetune of the cell's sample (sample entry 0 for a cell without one).
BIOS_ROUTINE(VireZAZI, 1FC0DF18, 6)
{
    ROUTINE_BEGIN
        RUN(5);
        r[V0] = kMusicSampleTable + (r[T8] << 2);
        STORE8(r[V0] + 2, r[T2]);  // in the jump's delay slot
        JUMP(kMusicNextChannel);
    ROUTINE_END
}

// Extended 6, pattern loop: a count of 0 starts at y, any other counts down; while it is
// not 0 the row goes back to the loop row (the row's end then adds 1).
BIOS_ROUTINE(VireZAZI, 1FC0DF30, 14, 0x80033A44, 0x80033A48, 0x80033A50, 0x80033A60)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(kMusicLoopCount);
        RUN(4);
        const bool counting = r[V0] != 0;
        r[V0] -= 1;  // in the branch's delay slot
        GOTO_IF(counting, 0x80033A48);
    RESUME(0x80033A44)
        RUN(1);
        r[V0] = r[T2];
    RESUME(0x80033A48)
        RUN(1);
        STORE32(kMusicLoopCount, r[V0]);  // in the delay slot of the test of the count
        JUMP_IF(r[V0] == 0, kMusicNextChannel);
    RESUME(0x80033A50)
        r[V0] = LOAD32(kMusicLoopRow);
        RUN(3);
    RESUME(0x80033A60)
        RUN(1);
        STORE32(kMusicRow, r[V0]);
        JUMP(kMusicNextChannel);
    ROUTINE_END
}

// Extended 7: the tremolo's waveform, the high nibble of the waveform byte.
BIOS_ROUTINE(VireZAZI, 1FC0DF68, 6)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A3] + kWaveControl);
        RUN(4);
        r[V0] = (r[T2] << 4) | (r[V0] & 0x0F);
        STORE8(r[A3] + kWaveControl, r[V0]);
        JUMP(kMusicNextChannel);
    ROUTINE_END
}

// Extended 10, fine volume up (63 when the low half reaches 64), and the store extended 11
// shares; then the volume tail of command 12.
BIOS_ROUTINE(VireZAZI, 1FC0DF80, 11, 0x80033AA0, 0x80033AA4)
{
    ROUTINE_BEGIN
        r[A2] = LOAD8U(r[A3] + kVolume);
        RUN(7);
        r[A2] += r[T2];
        r[V0] = (r[A2] & 0xFFFF) < 64 ? 1 : 0;
        GOTO_IF(r[V0] != 0, 0x80033AA4);
    RESUME(0x80033AA0)
        RUN(1);
        r[A2] = 63;
    RESUME(0x80033AA4)
        RUN(1);
        STORE8(r[A3] + kVolume, r[A2]);  // in the jump's delay slot
        JUMP(kVolumeTail);
    ROUTINE_END
}

// Extended 11, fine volume down: no lower than 0.
BIOS_ROUTINE(VireZAZI, 1FC0DFAC, 10, 0x80033ACC)
{
    ROUTINE_BEGIN
        r[A2] = LOAD8U(r[A3] + kVolume);
        RUN(7);
        r[A2] -= r[T2];
        JUMP_IF(static_cast<i32>(sext16_of(r[A2])) >= 0, kFineVolumeStore);
    RESUME(0x80033ACC)
        RUN(2);
        r[A2] = 0;
        JUMP(kFineVolumeStore);
    ROUTINE_END
}

// Extended 14, pattern delay: y rows.
BIOS_ROUTINE(VireZAZI, 1FC0DFD4, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(kMusicPatternDelay, r[T2]);  // in the jump's delay slot
        JUMP(kMusicNextChannel);
    ROUTINE_END
}

// Command 15, set speed: 1-31 ticks a row, 32-255 the tempo, 0 nothing. Then the
// sequencer's pattern-end step (row 0 of the next order position, order 0 past the song's
// end) and its pattern-delay step (one row fewer, and the tick effects instead of the row).
BIOS_ROUTINE(VireZAZI, 1FC0DFDC, 29, 0x80033AE4, 0x80033AEC, 0x80033AF4, 0x80033AFC, 0x80033B04,
             0x80033B20, 0x80033B24, 0x80033B40, 0x80033B48)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = static_cast<i32>(r[T0]) < 32 ? 1 : 0;  // in the branch's delay slot
        JUMP_IF(r[T0] == 0, kMusicNextChannel);
    RESUME(0x80033AE4)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80033AF4);
    RESUME(0x80033AEC)
        RUN(1);
        STORE32(kMusicSpeed, r[T0]);  // in the jump's delay slot
        JUMP(kMusicNextChannel);
    RESUME(0x80033AF4)
        RUN(2);
        r[A0] = r[T0];
        CALL(kMusicSetTempo, 0x80033AFC);
    RESUME(0x80033AFC)
        RUN(2);
        r[T5] += 4;
        JUMP(kNextChannelAdvanced);
    RESUME(0x80033B04)  // the pattern's end
        STORE32(kMusicRow, 0);
        r[V0] = LOAD32(kMusicOrder);
        r[V1] = LOAD32(kMusicSongLength);
        RUN(4);
        r[V0] += 1;
        r[A0] = r[V0] < r[V1] ? 1 : 0;
        GOTO_IF(r[A0] != 0, 0x80033B24);
    RESUME(0x80033B20)
        RUN(1);
        r[V0] = 0;
    RESUME(0x80033B24)
        STORE32(kMusicOrder, r[V0]);
        r[A0] = LOAD32(kMusicOrderTable);
        RUN(2);
        r[A0] += r[V0];
        r[V0] = LOAD8U(r[A0]);
        RUN(1);
        STORE32(kMusicPattern, r[V0]);
    RESUME(0x80033B40)
        RUN(2);
        JUMP(kSequencerExit);
    RESUME(0x80033B48)  // a delayed row
        RUN(2);
        r[FP] -= 1;
        JUMP(kSequencerEffects);
    ROUTINE_END
}
