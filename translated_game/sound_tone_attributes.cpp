// The tone and reverb attribute setter: one value applied, by an attribute number taken
// through a jump table of the game's data, to one byte of a tone of a sound-bank program,
// to one of its envelope parameters (decoded from the tone's two envelope words, changed,
// encoded back, through a second table), or to one of the global reverb attributes. The
// tables' targets are entries of the routine's body of their own; the tone is read for
// every number, the reverb ones and those out of range included.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"

using namespace kit;
using namespace game;

namespace {

// Where the block lies in the frame, and the routine's own words in the caller's area.
constexpr u32 kBlock = 60;
constexpr u32 kNumber = 112;
constexpr u32 kValue = 116;

// The sustain direction by the value: 0 and 128 and above as it was, 1-63 cleared, 64-127
// set.
constexpr u32 sustain_direction(u32 value, u32 old)
{
    return value == 0 || value >= 128 ? old : value < 64 ? 0 : 1;
}

} // namespace

// An envelope parameter set to the value (with its mode 0 or 1, where it has one), then
// the envelope tail at `tail`.
#define ENVELOPE_MODE_ZERO(entry, field, mode_field, tail)                                                 \
    ALIAS_ENTRY(entry)                                                                                     \
        STORE16(r[SP] + kBlock + kEditEnvelope + (field), r[S1]);                                          \
        RUN(1);                                                                                            \
        STORE16(r[SP] + kBlock + kEditEnvelope + (mode_field), 0);                                         \
        GOTO(tail);
#define ENVELOPE_MODE_ONE(entry, field, mode_field, tail)                                                  \
    ALIAS_ENTRY(entry)                                                                                     \
        STORE16(r[SP] + kBlock + kEditEnvelope + (field), r[S1]);                                          \
        RUN(2);                                                                                            \
        STORE16(r[SP] + kBlock + kEditEnvelope + (mode_field), 1);                                         \
        GOTO(tail);
#define ENVELOPE_FIELD(entry, field, tail)                                                                 \
    ALIAS_ENTRY(entry)                                                                                     \
        STORE16(r[SP] + kBlock + kEditEnvelope + (field), r[S1]);                                          \
        RUN(1);                                                                                            \
        GOTO(tail);

// The setter: a0 bank, a1 program, a2 tone, the block by value (a3 and the caller's words
// from +16), the number at the caller's +64, the value at +68. 48-byte frame: s0 (the
// number), s1 (the value's byte), s2 (bank), s3, s4 (program), s5 (tone) at +16..+36, ra at
// +40.
GAME_ALIAS_BODY(kToneAttrSet, 177,
                (800C46C0, 800C46C8, 800C4738, 800C4740, 800C476C, 800C47AC, 800C47B8, 800C47C8, 800C47D0, 800C47D8,
                 800C47E4, 800C47F4, 800C4800, 800C4810, 800C4844, 800C484C, 800C488C, 800C489C, 800C48B0, 800C48C0,
                 800C48C8),
                0x800C4690, 0x800C46A8, 0x800C46E4, not_taken(0x800C46EC), not_taken(0x800C46F8), 0x800C4700,
                label(0x800C4708), 0x800C4710, label(0x800C4744), 0x800C475C, 0x800C4780, not_taken(0x800C4798),
                label(0x800C4850), 0x800C4868, 0x800C4884, 0x800C4894, 0x800C48A8, 0x800C48B8)
{
    ALIAS_BODY_BEGIN
        RUN(1);
        r[SP] -= 48;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[S3]);
        STORE32(r[SP] + 32, r[S4]);
        STORE32(r[SP] + 36, r[S5]);
        STORE32(r[SP] + 40, r[RA]);
        STORE32(r[SP] + kBlock, r[A3]);
        RUN(6);
        r[S2] = sext16(r[A0]);
        r[S4] = sext16(r[A1]);
        r[S5] = sext16(r[A2]);
        r[S0] = LOAD32(r[SP] + kNumber);
        r[S1] = LOAD32(r[SP] + kValue);
        RUN(8);
        r[S1] &= 0xFF;
        r[A0] = r[S2];
        r[A1] = r[S4];
        r[A2] = r[S5];
        r[A3] = r[SP] + kBlock;
        CALL(kToneRead, 0x800C4690);
    RESUME(0x800C4690)
        RUN(6);
        r[V1] = sext16(r[S0]);
        GOTO_IF(r[V1] >= kToneAttrNumbers, 0x800C48C8);
    RESUME(0x800C46A8)
        RUN(2);
        r[V0] = LOAD32(kToneAttrTable + 4 * r[V1]);
        RUN(3);
        JUMP(r[V0]);
    ALIAS_ENTRY(0x800C46C0)
        STORE8(r[SP] + kBlock + 0, r[S1]);
        RUN(1);
        GOTO(0x800C4744);
    ALIAS_ENTRY(0x800C46C8)
        // Byte +1, then the reverb switch for 0 (off) and 4 (on).
        STORE8(r[SP] + kBlock + 1, r[S1]);
        RUN(6);
        r[A0] = r[S2];
        r[A1] = r[S4];
        r[A2] = r[S5];
        r[A3] = r[SP] + kBlock;
        CALL(kToneWrite, 0x800C46E4);
    RESUME(0x800C46E4)
        RUN(2);
        GOTO_IF(r[S1] == 0, 0x800C4708);
    NOT_TAKEN(0x800C46EC)
        RUN(3);
        GOTO_IF(r[S1] != 4, 0x800C48C8);
    NOT_TAKEN(0x800C46F8)
        RUN(2);
        CALL(kReverbOn, 0x800C4700);
    RESUME(0x800C4700)
        RUN(2);
        GOTO(0x800C48C8);
    LABEL(0x800C4708)
        RUN(2);
        CALL(kReverbOff, 0x800C4710);
    RESUME(0x800C4710)
        RUN(10);
        GOTO(0x800C48C8);
    ALIAS_ENTRY(0x800C4738)
        STORE8(r[SP] + kBlock + 6, r[S1]);
        RUN(1);
        GOTO(0x800C4744);
    ALIAS_ENTRY(0x800C4740)
        STORE8(r[SP] + kBlock + 7, r[S1]);
    LABEL(0x800C4744)
        RUN(6);
        r[A0] = r[S2];
        r[A1] = r[S4];
        r[A2] = r[S5];
        r[A3] = r[SP] + kBlock;
        CALL(kToneWrite, 0x800C475C);
    RESUME(0x800C475C)
        RUN(4);
        GOTO(0x800C48C8);
    ALIAS_ENTRY(0x800C476C)
        // The envelope words decoded into the parameters, then the envelope table.
        r[A0] = LOAD16U(r[SP] + kBlock + kToneEnvLow);
        r[A1] = LOAD16U(r[SP] + kBlock + kToneEnvHigh);
        RUN(3);
        r[A2] = r[SP] + kBlock + kEditEnvelope;
        CALL(kEnvelopeUnpack, 0x800C4780);
    RESUME(0x800C4780)
        RUN(6);
        r[V1] = sext16(r[S0] - 4);
        GOTO_IF(r[V1] >= kEnvelopeAttrNumbers, 0x800C4850);
    NOT_TAKEN(0x800C4798)
        RUN(1);
        r[V0] = LOAD32(kEnvelopeAttrTable + 4 * r[V1]);
        RUN(3);
        JUMP(r[V0]);
    ENVELOPE_MODE_ZERO(0x800C47AC, kEpAttackRate, kEpAttackMode, 0x800C4850)
    ENVELOPE_MODE_ONE(0x800C47B8, kEpAttackRate, kEpAttackMode, 0x800C4850)
    ENVELOPE_FIELD(0x800C47C8, kEpDecayRate, 0x800C4850)
    ENVELOPE_FIELD(0x800C47D0, kEpSustainLevel, 0x800C4850)
    ENVELOPE_MODE_ZERO(0x800C47D8, kEpSustainRate, kEpSustainMode, 0x800C4850)
    ENVELOPE_MODE_ONE(0x800C47E4, kEpSustainRate, kEpSustainMode, 0x800C4850)
    ENVELOPE_MODE_ZERO(0x800C47F4, kEpReleaseRate, kEpReleaseMode, 0x800C4850)
    ENVELOPE_MODE_ONE(0x800C4800, kEpReleaseRate, kEpReleaseMode, 0x800C4850)
    ALIAS_ENTRY(0x800C4810)
        r[V0] = LOAD16U(r[SP] + kBlock + kEditEnvelope + kEpSustainDirection);
        RUN(10);
        STORE16(r[SP] + kBlock + kEditEnvelope + kEpSustainDirection, sustain_direction(r[S1], r[V0]));
        RUN(1);
        GOTO(0x800C4850);
    ALIAS_ENTRY(0x800C4844)
        STORE8(r[SP] + kBlock + 9, r[S1]);
        RUN(1);
        GOTO(0x800C4850);
    ALIAS_ENTRY(0x800C484C)
        STORE8(r[SP] + kBlock + 10, r[S1]);
    LABEL(0x800C4850)
        // The parameters encoded back into the two words, then the tone written.
        RUN(6);
        r[A0] = r[SP] + kBlock + kEditEnvelope;
        r[A1] = r[SP] + kBlock + kToneEnvLow;
        r[A2] = r[SP] + kBlock + kToneEnvHigh;
        CALL(kEnvelopePack, 0x800C4868);
    RESUME(0x800C4868)
        RUN(7);
        r[A0] = r[S2];
        r[A1] = r[S4];
        r[A2] = r[S5];
        r[A3] = r[SP] + kBlock;
        CALL(kToneWrite, 0x800C4884);
    RESUME(0x800C4884)
        RUN(2);
        GOTO(0x800C48C8);
    ALIAS_ENTRY(0x800C488C)
        RUN(2);
        r[A0] = r[S1];
        CALL(kReverbType, 0x800C4894);
    RESUME(0x800C4894)
        RUN(2);
        GOTO(0x800C48C8);
    ALIAS_ENTRY(0x800C489C)
        RUN(3);
        r[A0] = r[S1];
        r[A1] = r[S1];
        CALL(kReverbDepthPair, 0x800C48A8);
    RESUME(0x800C48A8)
        RUN(2);
        GOTO(0x800C48C8);
    ALIAS_ENTRY(0x800C48B0)
        RUN(2);
        r[A0] = r[S1];
        CALL(kReverbFeedback, 0x800C48B8);
    RESUME(0x800C48B8)
        RUN(2);
        GOTO(0x800C48C8);
    ALIAS_ENTRY(0x800C48C0)
        // The delay's call returns to the epilogue's own entry (its word follows the call's
        // delay slot), through that entry's row.
        RUN(2);
        r[A0] = r[S1];
        r[RA] = 0x800C48C8;
        JUMP(kReverbDelay);
    ALIAS_ENTRY(0x800C48C8)
        r[RA] = LOAD32(r[SP] + 40);
        r[S5] = LOAD32(r[SP] + 36);
        r[S4] = LOAD32(r[SP] + 32);
        r[S3] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 48;
        RETURN();
    ROUTINE_END
}
