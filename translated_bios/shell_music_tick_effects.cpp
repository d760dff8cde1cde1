// The music player's tick-effect pass and its handlers: on every tick of a row after the
// first, each channel's effect nibble picks a handler through the image's effect table.
// The handlers change the channel's record and leave through one of two shared tails: the
// pitch tail (an Amiga period turned into the SPU pitch of the channel's voice) or the
// volume tail (a channel volume turned into both voice volumes). Channel n plays on voice n.
//
// The pass keeps its whole state in registers: t0 = channel, t1 = voice registers,
// t2 = 7,093,789 (the period numerator), t3 = the channel's cell, t4 = the effect table,
// t5 = channel 0's record, t6 = channel count, t7 = 1, a3 = the channel's record. A handler
// starts with v0 = parameter, a0 = its high nibble x, a1 = its low nibble y, a2 = 1.
//
// The pass's code lies in several stretches; each host function starts at one of its jump
// targets, and a jump into another stretch goes through the dispatcher.
#include "translated_bios/shell_kit.h"
#include "translated_bios/shell_music_addresses.h"

using namespace kit;
using namespace virezazi::shell;

namespace {

constexpr u32 kVoiceBase = kShellSpuVoices;
constexpr u32 kPeriodNumerator = 0x006C3E1D;  // 7,093,789: the Amiga clock, halved
constexpr u32 kPitchRate = 44100;
constexpr u32 kNoEffect = 15;
constexpr u32 kKeyOnLow = 0x1F801D88;
constexpr u32 kKeyOnHigh = 0x1F801D8A;

// Record offsets.
constexpr u32 kNote = 0, kPeriod = 2, kTarget = 4, kPortaSpeed = 6, kVolume = 7;
constexpr u32 kVibratoPos = 9, kTremoloPos = 10, kVibratoCmd = 11, kTremoloCmd = 12, kWaveControl = 13;

// The pitch tail's entries and the pass's steps.
constexpr u32 kPitchTail = 0x80032BE0;
constexpr u32 kPitchTailOr = 0x80032BE4;     // with v1 = 0x006C0000 made on the way
constexpr u32 kPitchTailScale = 0x80032BFC;  // with LO = the quotient and v1 = 44,100
constexpr u32 kPitchTailDoubled = 0x80032D50;  // with v0 = 2 x period
constexpr u32 kVolumeTail = 0x80032F44;
constexpr u32 kVolumeTailCall = 0x80032F78;
constexpr u32 kNextChannelAdvanced = 0x80032C20;  // with t0 already advanced
constexpr u32 kLoopTest = 0x80032B60;
constexpr u32 kCellDecode = 0x80032B70;
constexpr u32 kDispatch = 0x80032B8C;
constexpr u32 kFramelessDecode = 0x8003304C;
constexpr u32 kArpeggioLookup = 0x80032C4C;
constexpr u32 kPortaStore = 0x80032C90;
constexpr u32 kTonePorta = 0x80032D14;
constexpr u32 kVibrato = 0x80032DF8;

// The two volume-slide combinations' volume write and their increases.
constexpr u32 kTonePortaSlideStore = 0x80032CD4;
constexpr u32 kTonePortaSlideUp = 0x80032D64;
constexpr u32 kVibratoSlideStore = 0x80032DB8;
constexpr u32 kVibratoSlideUp = 0x80032E78;

inline u32 sext16_of(u32 v)
{
    return static_cast<u32>(static_cast<i32>(v << 16) >> 16);
}

inline u32 sext8_of(u32 v)
{
    return static_cast<u32>(static_cast<i32>(v << 24) >> 24);
}

} // namespace

// ---- The pass ----

// Entry: the register set-up, the loop test and the return made before any frame.
BIOS_ROUTINE(VireZAZI, 1FC0D024, 19, 0x80032B60, 0x80032B68)
{
    ROUTINE_BEGIN
        r[T3] = LOAD32(kMusicRowCells);
        r[T6] = LOAD32(kMusicChannels);
        r[A3] = kMusicChannelTable;
        r[T5] = kMusicChannelTable;
        r[T1] = kVoiceBase;
        r[T4] = kMusicFxTable;
        r[T7] = 1;
        r[T2] = kPeriodNumerator;
        r[T0] = 0;
        RUN(13);
    RESUME(0x80032B60)  // the frame-less loop test
        RUN(2);
        JUMP_IF(r[T0] != r[T6], kFramelessDecode);
    RESUME(0x80032B68)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The cell decode once the frame is made: an effect of 15 is none; otherwise on into the
// dispatch, the code that follows.
BIOS_ROUTINE(VireZAZI, 1FC0D070, 7)
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(r[T3] + 2);
        r[V0] = LOAD8U(r[T3] + 3);
        RUN(5);
        r[V1] &= 0xF;
        r[A2] = r[V1] < kNoEffect ? 1 : 0;
        r[A1] = r[V0] & 0xF;
        r[A0] = r[V0] >> 4;
        JUMP_IF(r[A2] == 0, kMusicFxNextChannel);
        FALL_THROUGH(kDispatch);
    ROUTINE_END
}

// The dispatch: the handler's address from the effect table, v1 = that address.
BIOS_ROUTINE(VireZAZI, 1FC0D08C, 6)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V1] = r[T4] + (r[V1] << 2);
        r[V1] = LOAD32(r[V1]);
        RUN(3);
        JUMP(r[V1]);
    ROUTINE_END
}

// Arpeggio (tick mod 3 picks the period: the channel's own, note + x, note + y) and the
// pitch tail: ((7,093,789 / (2 p)) << 12) / 44,100, both divisions signed and truncating,
// to the voice's pitch register; then the next channel.
BIOS_ROUTINE(VireZAZI, 1FC0D0A4, 30, 0x80032BAC, 0x80032BBC, 0x80032BC0, 0x80032BD0, 0x80032BDC,
             0x80032BE0, 0x80032BE4, 0x80032BF4, 0x80032BF8, 0x80032BFC, 0x80032C10, 0x80032C14)
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP_IF(r[V0] == 0, kMusicFxNextChannel);
    RESUME(0x80032BAC)
        r[V0] = LOAD8U(kMusicTick);  // the word's low byte
        RUN(1);
        r[V1] = 3;
        OP(divu, V0, V1);  // in the branch's delay slot
        RUN(1);
        GOTO_IF(r[V1] != 0, 0x80032BC0);
    RESUME(0x80032BBC)
        OP(brk, 7);
    RESUME(0x80032BC0)
        OP(mfhi, V0);
        r[V1] = LOAD16U(r[A3] + kNote);
        RUN(2);
        JUMP_IF(r[V0] == r[T7], 0x80032C40);  // note + x
    RESUME(0x80032BD0)
        RUN(3);
        JUMP_IF(r[V0] != 0, 0x80032C68);  // note + y
    RESUME(0x80032BDC)
        r[V0] = LOAD16S(r[A3] + kPeriod);
    RESUME(0x80032BE0)  // the pitch tail, v0 = the period
        RUN(1);
        r[V1] = 0x006C0000;
    RESUME(0x80032BE4)
        RUN(2);
        r[V1] |= 0x3E1D;
        r[V0] <<= 1;
        OP(div, V1, V0);  // in the branch's delay slot
        RUN(1);
        GOTO_IF(r[V0] != 0, 0x80032BF8);
    RESUME(0x80032BF4)
        OP(brk, 7);
    RESUME(0x80032BF8)
        RUN(1);
        r[V1] = kPitchRate;
    RESUME(0x80032BFC)
        OP(mflo, V0);
        RUN(2);
        r[V0] <<= 12;
        OP(div, V0, V1);  // in the branch's delay slot
        RUN(1);
        GOTO_IF(r[V1] != 0, 0x80032C14);
    RESUME(0x80032C10)
        OP(brk, 7);
    RESUME(0x80032C14)
        OP(mflo, V0);
        STORE16(r[T1] + 4, r[V0]);
        FALL_THROUGH(kMusicFxNextChannel);
    ROUTINE_END
}

// Next channel: t0 advances (0x80032C20 is for handlers that advanced it themselves), then
// the cell, the record and the voice; the pass returns through its frame after the last.
BIOS_ROUTINE(VireZAZI, 1FC0D11C, 9, 0x80032C20, 0x80032C30)
{
    ROUTINE_BEGIN
        RUN(1);
        r[T0] += 1;
    RESUME(0x80032C20)
        RUN(4);
        r[T3] += 4;
        r[A3] += 16;
        r[T1] += 16;
        JUMP_IF(r[T0] != r[T6], kCellDecode);
    RESUME(0x80032C30)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// Arpeggio's note + x, and the period-table lookup both steps share.
BIOS_ROUTINE(VireZAZI, 1FC0D140, 10, 0x80032C4C)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V1] += r[A0];
    RESUME(0x80032C4C)
        RUN(4);
        r[V0] = kMusicPeriodTable + (r[V1] << 1);
        r[V0] = LOAD16U(r[V0]);
        RUN(2);
        r[V1] = 0x006C0000;  // in the jump's delay slot
        JUMP(kPitchTailOr);
    ROUTINE_END
}

// Arpeggio's note + y.
BIOS_ROUTINE(VireZAZI, 1FC0D168, 3)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V1] += r[A1];
        JUMP(kArpeggioLookup);
    ROUTINE_END
}

// Portamento up: the period less the whole parameter, no lower than 108.
BIOS_ROUTINE(VireZAZI, 1FC0D174, 9, 0x80032C8C, 0x80032C90)
{
    ROUTINE_BEGIN
        r[V1] = LOAD16S(r[A3] + kPeriod);
        RUN(5);
        r[V0] = r[V1] - r[V0];
        r[V1] = static_cast<i32>(r[V0]) < 108 ? 1 : 0;
        GOTO_IF(r[V1] == 0, 0x80032C90);
    RESUME(0x80032C8C)
        RUN(1);
        r[V0] = 108;
    RESUME(0x80032C90)
        RUN(1);
        STORE16(r[A3] + kPeriod, r[V0]);  // in the jump's delay slot
        JUMP(kPitchTail);
    ROUTINE_END
}

// Portamento down: the period plus the parameter; 908 and above become 907.
BIOS_ROUTINE(VireZAZI, 1FC0D198, 8, 0x80032CB0)
{
    ROUTINE_BEGIN
        r[V1] = LOAD16S(r[A3] + kPeriod);
        RUN(5);
        r[V0] += r[V1];
        r[V1] = static_cast<i32>(r[V0]) < 908 ? 1 : 0;
        JUMP_IF(r[V1] != 0, kPortaStore);
    RESUME(0x80032CB0)
        RUN(2);
        r[V0] = 907;
        JUMP(kPortaStore);
    ROUTINE_END
}

// The volume slides. Down by the whole parameter below 17 (x = 0, or 0x10), no lower than
// 0; else up by x, 63 from 64 on. The combinations write the voice volume themselves and
// "return" into the other half of the effect: ra is its entry.
#define MUSIC_SLIDE_WITH(down, clear, store, call_block, call, second)                                   \
    {                                                                                         \
        ROUTINE_BEGIN                                                                         \
            r[A2] = LOAD8U(r[A3] + kVolume);                                                  \
            RUN(3);                                                                           \
            r[V1] = r[V0] < 17 ? 1 : 0;                                                       \
            JUMP_IF(r[V1] == 0, second);                                                      \
        RESUME(down)                                                                          \
            RUN(2);                                                                           \
            r[A2] -= r[V0];                                                                   \
            GOTO_IF(static_cast<i32>(r[A2]) >= 0, store);                                     \
        RESUME(clear)                                                                         \
            RUN(1);                                                                           \
            r[A2] = 0;                                                                        \
        RESUME(store)                                                                         \
            STORE8(r[A3] + kVolume, r[A2]);                                                   \
            RUN(3);                                                                           \
            r[A2] = sext16_of(r[A2] << 8);                                                    \
            r[V0] = LOAD32(kMusicStereo);                                                     \
            r[A1] = r[A2];                                                                    \
            RUN(9);  /* both combinations: nine more up to the call block */                 \
            r[RA] = call;                                                                     \
        RESUME(call_block)                                                                    \
            RUN(2);                                                                           \
            r[A0] = r[T0];                                                                    \
            JUMP(kVoiceSetVolume);                                                            \
        ROUTINE_END                                                                           \
    }

// The two increases, in the host functions of the effects' second halves.
#define MUSIC_SLIDE_UP(up, clamp, store)                                                      \
    RESUME(up)                                                                                \
        RUN(4);                                                                               \
        r[A2] += r[A0];                                                                       \
        r[V1] = r[A2] < 64 ? 1 : 0;                                                           \
        JUMP_IF(r[V1] != 0, store);                                                           \
    RESUME(clamp)                                                                             \
        RUN(2);                                                                               \
        r[A2] = 63;                                                                           \
        JUMP(store);

// Tone portamento and volume slide.
BIOS_ROUTINE(VireZAZI, 1FC0D1B8, 23, 0x80032CC8, 0x80032CD0, 0x80032CD4, 0x80032D0C)
MUSIC_SLIDE_WITH(0x80032CC8, 0x80032CD0, 0x80032CD4, 0x80032D0C, kTonePorta, kTonePortaSlideUp)

// Tone portamento: the period toward the target by the portamento speed, never past it;
// then the pitch tail's second entry with 2 x period.
BIOS_ROUTINE(VireZAZI, 1FC0D214, 34, 0x80032D2C, 0x80032D3C, 0x80032D44, 0x80032D48, 0x80032D50,
             0x80032D58, 0x80032D5C, 0x80032D64, 0x80032D74, 0x80032D7C, 0x80032D88)
{
    ROUTINE_BEGIN
        r[V1] = LOAD16S(r[A3] + kPeriod);
        r[A0] = LOAD16U(r[A3] + kTarget);
        r[A1] = LOAD8U(r[A3] + kPortaSpeed);
        RUN(3);
        GOTO_IF(!(static_cast<i32>(r[V1]) < static_cast<i32>(r[A0])), 0x80032D7C);
    RESUME(0x80032D2C)  // up toward the target
        RUN(4);
        r[V1] += r[A1];
        GOTO_IF(!(static_cast<i32>(r[A0]) < static_cast<i32>(r[V1])), 0x80032D48);
    RESUME(0x80032D3C)
        RUN(2);
        r[V1] = r[A0];
        GOTO(0x80032D48);
    RESUME(0x80032D44)  // clamped at the target
        RUN(1);
        r[V1] = r[A0];
    RESUME(0x80032D48)
        STORE16(r[A3] + kPeriod, r[V1]);
        RUN(1);
        r[V0] = r[V1] << 1;
    RESUME(0x80032D50)  // the pitch tail's second entry, v0 = 2 x period
        RUN(1);
        OP(div, T2, V0);  // in the branch's delay slot
        GOTO_IF(r[V0] != 0, 0x80032D5C);
    RESUME(0x80032D58)
        OP(brk, 7);
    RESUME(0x80032D5C)
        RUN(2);
        r[V1] = kPitchRate;  // in the jump's delay slot
        JUMP(kPitchTailScale);
    MUSIC_SLIDE_UP(0x80032D64, 0x80032D74, kTonePortaSlideStore)
    RESUME(0x80032D7C)  // down toward the target, or equal
        RUN(3);
        GOTO_IF(!(static_cast<i32>(r[A0]) < static_cast<i32>(r[V1])), 0x80032D48);
    RESUME(0x80032D88)
        RUN(5);
        r[V1] -= r[A1];
        // Either way the block goes on elsewhere: to the clamp when it went below the target,
        // else to the store; both ways charge the block's five instructions.
        GOTO_EITHER(static_cast<i32>(r[V1]) < static_cast<i32>(r[A0]), 0x80032D44, 0x80032D48);
    ROUTINE_END
}

// Vibrato and volume slide.
BIOS_ROUTINE(VireZAZI, 1FC0D29C, 23, 0x80032DAC, 0x80032DB4, 0x80032DB8, 0x80032DF0)
MUSIC_SLIDE_WITH(0x80032DAC, 0x80032DB4, 0x80032DB8, 0x80032DF0, kVibrato, kVibratoSlideUp)

// Vibrato: the period moved by depth x wave / 128 for the position's sign, the position
// advanced by the speed and kept in -32..31; the record's period stays.
BIOS_ROUTINE(VireZAZI, 1FC0D2F8, 44, 0x80032E0C, 0x80032E18, 0x80032E28, 0x80032E48, 0x80032E4C,
             0x80032E68, 0x80032E6C, 0x80032E78, 0x80032E88, 0x80032E90, 0x80032E98)
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(r[A3] + kWaveControl);
        r[A0] = LOAD8S(r[A3] + kVibratoPos);
        RUN(3);
        r[V1] &= 3;
        r[A1] = r[A0] & 31;
        GOTO_IF(r[V1] == r[T7], 0x80032E90);  // the ramp
    RESUME(0x80032E0C)
        RUN(3);
        r[V0] = 2;
        r[A2] = 255;  // the square, in the branch's delay slot
        GOTO_IF(r[V1] == r[V0], 0x80032E28);
    RESUME(0x80032E18)
        RUN(2);
        r[A2] = LOAD8U(kMusicWaveTable + r[A1]);
        RUN(1);
    RESUME(0x80032E28)  // a2 = the wave value
        r[A1] = LOAD8U(r[A3] + kVibratoCmd);
        RUN(2);
        r[V0] = r[A1] >> 4;
        OP(mult, V0, A2);
        OP(mflo, V0);
        r[V1] = LOAD16S(r[A3] + kPeriod);
        RUN(1);
        r[V0] >>= 7;
        r[A2] = r[V1] + r[V0];  // in the branch's delay slot
        RUN(1);
        GOTO_IF(static_cast<i32>(r[A0]) >= 0, 0x80032E4C);
    RESUME(0x80032E48)
        RUN(1);
        r[A2] = r[V1] - r[V0];
    RESUME(0x80032E4C)  // the position on by the speed
        RUN(7);
        r[A0] += r[A1] & 15;
        r[V1] = static_cast<i32>(sext8_of(r[A0])) < 32 ? 1 : 0;
        GOTO_IF(r[V1] != 0, 0x80032E6C);
    RESUME(0x80032E68)
        RUN(1);
        r[A0] -= 64;
    RESUME(0x80032E6C)
        STORE8(r[A3] + kVibratoPos, r[A0]);
        RUN(2);
        r[V0] = r[A2] << 1;  // in the jump's delay slot
        JUMP(kPitchTailDoubled);
    MUSIC_SLIDE_UP(0x80032E78, 0x80032E88, kVibratoSlideStore)
    RESUME(0x80032E90)  // the ramp: up for a position from 0, down below
        RUN(2);
        r[A2] = r[A1] << 3;
        GOTO_IF(static_cast<i32>(r[A0]) >= 0, 0x80032E28);
    RESUME(0x80032E98)
        RUN(4);
        r[A2] = 255 - r[A2];
        GOTO(0x80032E28);
    ROUTINE_END
}

// Tremolo, with the waveform number and the table index taken from channel 0's record and
// the sign, depth, speed and position from the channel's own (as the guest does); the
// volume moved by depth x wave / 64, at most 63 and with no lower bound. Then the volume
// tail: both sides v << 8 as a signed half-word, to shell_voice_set_volume.
BIOS_ROUTINE(VireZAZI, 1FC0D3A8, 62, 0x80032EC8, 0x80032ED4, 0x80032EE4, 0x80032F04, 0x80032F08,
             0x80032F2C, 0x80032F30, 0x80032F40, 0x80032F44, 0x80032F78, 0x80032F80, 0x80032F88,
             0x80032F90)
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(r[T5] + kWaveControl);
        r[A1] = LOAD8U(r[T5] + kTremoloPos);
        r[A0] = LOAD8S(r[A3] + kTremoloPos);
        RUN(5);
        r[V1] &= 3;
        r[A1] &= 31;
        GOTO_IF(r[V1] == r[T7], 0x80032F88);  // the ramp
    RESUME(0x80032EC8)
        RUN(3);
        r[V0] = 2;
        r[A2] = 255;
        GOTO_IF(r[V1] == r[V0], 0x80032EE4);
    RESUME(0x80032ED4)
        RUN(2);
        r[A2] = LOAD8U(kMusicWaveTable + r[A1]);
        RUN(1);
    RESUME(0x80032EE4)  // a2 = the wave value
        r[V1] = LOAD8U(r[A3] + kWaveControl);
        RUN(1);
        r[V1] >>= 4;
        OP(mult, V1, A2);
        OP(mflo, V0);
        r[V1] = LOAD8U(r[A3] + kVolume);
        RUN(1);
        r[V0] >>= 6;
        r[A2] = r[V1] + r[V0];  // in the branch's delay slot
        RUN(2);
        GOTO_IF(static_cast<i32>(r[A0]) >= 0, 0x80032F08);
    RESUME(0x80032F04)
        RUN(1);
        r[A2] = r[V1] - r[V0];
    RESUME(0x80032F08)  // the position on by the speed
        r[V0] = LOAD8U(r[A3] + kTremoloCmd);
        r[A0] = LOAD8U(r[A3] + kTremoloPos);
        RUN(7);
        r[A2] = sext16_of(r[A2]);
        r[A0] += r[V0] & 15;
        r[V1] = static_cast<i32>(sext8_of(r[A0])) < 32 ? 1 : 0;
        GOTO_IF(r[V1] != 0, 0x80032F30);
    RESUME(0x80032F2C)
        RUN(1);
        r[A0] -= 64;
    RESUME(0x80032F30)
        STORE8(r[A3] + kTremoloPos, r[A0]);
        RUN(3);
        r[V0] = static_cast<i32>(r[A2]) < 64 ? 1 : 0;
        GOTO_IF(r[V0] != 0, 0x80032F44);
    RESUME(0x80032F40)
        RUN(1);
        r[A2] = 63;
    RESUME(0x80032F44)  // the volume tail, a2 = the volume
        RUN(3);
        r[A2] = sext16_of(r[A2] << 8);
        r[V0] = LOAD32(kMusicStereo);
        r[A1] = r[A2];
        RUN(9);
    RESUME(0x80032F78)
        RUN(2);
        r[A0] = r[T0];
        CALL(kVoiceSetVolume, 0x80032F80);
    RESUME(0x80032F80)
        RUN(2);
        r[T0] += 1;  // in the jump's delay slot
        JUMP(kNextChannelAdvanced);
    RESUME(0x80032F88)  // the ramp
        RUN(2);
        r[A2] = r[A1] << 3;
        GOTO_IF(static_cast<i32>(r[A0]) >= 0, 0x80032EE4);
    RESUME(0x80032F90)
        RUN(4);
        r[A2] = 255 - r[A2];
        GOTO(0x80032EE4);
    ROUTINE_END
}

// Volume slide alone: the new volume stored in the delay slot of the jump to the tail.
BIOS_ROUTINE(VireZAZI, 1FC0D4A0, 15, 0x80032FB0, 0x80032FB8, 0x80032FBC, 0x80032FC4, 0x80032FD4)
{
    ROUTINE_BEGIN
        r[A2] = LOAD8U(r[A3] + kVolume);
        RUN(3);
        r[V1] = r[V0] < 17 ? 1 : 0;
        GOTO_IF(r[V1] == 0, 0x80032FC4);
    RESUME(0x80032FB0)
        RUN(2);
        r[A2] -= r[V0];
        GOTO_IF(static_cast<i32>(r[A2]) >= 0, 0x80032FBC);
    RESUME(0x80032FB8)
        RUN(1);
        r[A2] = 0;
    RESUME(0x80032FBC)
        RUN(1);
        STORE8(r[A3] + kVolume, r[A2]);
        JUMP(kVolumeTail);
    RESUME(0x80032FC4)
        RUN(4);
        r[A2] += r[A0];
        r[V1] = r[A2] < 64 ? 1 : 0;
        GOTO_IF(r[V1] != 0, 0x80032FBC);
    RESUME(0x80032FD4)
        RUN(2);
        r[A2] = 63;
        GOTO(0x80032FBC);
    ROUTINE_END
}

// The extended effect on the later ticks: retrigger (x = 9) keys the voice on again at
// every tick divisible by y, note cut (x = 12) silences the channel at tick y; any other x
// does nothing here. Then the frame-less steps of the pass: the cell decode and next
// channel before any handler has run, and the frame made for the first one.
BIOS_ROUTINE(VireZAZI, 1FC0D4DC, 43, 0x80032FE8, 0x80032FF0, 0x80033000, 0x8003300C, 0x80033020,
             0x80033024, 0x80033030, 0x8003304C, 0x80033068, 0x8003307C)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V1] = 12;  // in the branch's delay slot
        GOTO_IF(r[A0] == 9, 0x8003300C);
    RESUME(0x80032FE8)
        RUN(2);
        r[V0] = 0x80040000;
        JUMP_IF(r[A0] != r[V1], kMusicFxNextChannel);
    RESUME(0x80032FF0)  // note cut
        r[V0] = LOAD32(kMusicTick);
        RUN(3);
        r[A2] = 0;  // in the branch's delay slot
        JUMP_IF(r[V0] != r[A1], kMusicFxNextChannel);
    RESUME(0x80033000)
        STORE8(r[A3] + kVolume, 0);
        RUN(2);
        r[A1] = 0;
        JUMP(kVolumeTailCall);
    RESUME(0x8003300C)  // retrigger
        RUN(1);
        r[V0] = LOAD32(kMusicTick);
        RUN(2);
        OP(divu, V0, A1);  // in the branch's delay slot
        GOTO_IF(r[A1] != 0, 0x80033024);
    RESUME(0x80033020)
        OP(brk, 7);
    RESUME(0x80033024)
        OP(mfhi, V0);
        RUN(2);
        r[V1] = r[T7] << (r[T0] & 31);  // in the branch's delay slot
        JUMP_IF(r[V0] != 0, kMusicFxNextChannel);
    RESUME(0x80033030)
        RUN(1);
        r[V0] = kShellIoBase;
        STORE16(kKeyOnLow, r[V1]);
        RUN(1);
        r[V1] >>= 16;
        STORE16(kKeyOnHigh, r[V1]);
        RUN(3);
        r[T0] += 1;  // in the jump's delay slot
        JUMP(kNextChannelAdvanced);
    RESUME(0x8003304C)  // the cell decode before any handler
        r[V1] = LOAD8U(r[T3] + 2);
        r[V0] = LOAD8U(r[T3] + 3);
        RUN(5);
        r[V1] &= 0xF;
        r[A2] = r[V1] < kNoEffect ? 1 : 0;
        r[A1] = r[V0] & 0xF;
        r[A0] = r[V0] >> 4;
        GOTO_IF(r[A2] != 0, 0x8003307C);
    RESUME(0x80033068)  // an effect of 15: the next channel, still without a frame
        RUN(5);
        r[T3] += 4;
        r[T0] += 1;
        r[A3] += 16;
        r[T1] += 16;
        JUMP(kLoopTest);
    RESUME(0x8003307C)  // the frame, made once, for the first handler
        RUN(1);
        r[SP] -= 24;
        RUN(1);
        STORE32(r[SP] + 20, r[RA]);  // in the jump's delay slot
        JUMP(kDispatch);
    ROUTINE_END
}
