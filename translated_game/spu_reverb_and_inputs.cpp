// Reverb depth and the CD and external inputs: the depth pair scaled from 0-127 to the
// register range (x 32767 / 127, by the multiply with 0x81020409 the guest divides with) and
// written with a copy kept in `reverb_depth_shadow`; the inputs' mix and reverb switches and
// their volumes (x 258, clamped to 127 from above only) handed to the common-attribute setter
// in a record on the stack. Negative inputs are not clamped: their products go out as they
// come.
#include "runtime/kit/translated_kit.h"
#include "translated_game/spu_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kDepthDivisor = 0x81020409;  // x / 127 as the high word of a signed multiply

} // namespace

// Reverb depth, first piece: each side's low 16 bits (signed) x 32767 (a2 left, a0 right)
// and both multiplies with the divisor issued, the left's high word read into v0; runs on
// into the second piece with the right's product in HI and LO.
GAME_ROUTINE(kSpuReverbDepth, 13)
{
    ROUTINE_BEGIN
        RUN(4);
        r[A0] = sext16(r[A0]);
        r[A2] = (r[A0] << 15) - r[A0];
        RUN(4);
        r[A1] = sext16(r[A1]);
        r[A0] = (r[A1] << 15) - r[A1];
        RUN(2);
        r[V1] = kDepthDivisor;
        MULT(r[A2], r[V1]);
        r[V0] = MFHI();
        MULT(r[A0], r[V1]);
        FALL_THROUGH(0x800C2A00);
    ROUTINE_END
}

// Second piece: both quotients finished (high word + x, >> 6, minus the sign of x), a
// `reverb_attr` with mask 6 and both depths at sp + 16 for the depth setter. 48-byte frame:
// the record at +16, ra at +40.
GAME_ROUTINE(kSpuReverbDepthTail, 21, 0x800C2A44)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 48;
        STORE32(r[SP] + 40, r[RA]);
        RUN(4);
        r[V0] = sra32(r[V0] + r[A2], 6) - sra32(r[A2], 31);
        r[T1] = MFHI();
        RUN(4);
        r[T1] = sra32(r[T1] + r[A0], 6) - sra32(r[A0], 31);
        RUN(1);
        STORE32(r[SP] + 16 + kRaMask, kRaDepthLeftBit | kRaDepthRightBit);
        STORE16(r[SP] + 16 + kRaDepthLeft, r[V0]);
        STORE16(r[SP] + 16 + kRaDepthRight, r[T1]);
        RUN(2);
        r[A0] = r[SP] + 16;
        CALL(kSpuReverbDepthSet, 0x800C2A44);
    RESUME(0x800C2A44)
        r[RA] = LOAD32(r[SP] + 40);
        RUN(3);
        r[SP] += 48;
        RETURN();
    ROUTINE_END
}

// The depth setter, a0 = a `reverb_attr`: mask bit 0x2 the left depth, 0x4 the right (0:
// both), each written to its register and then, read again from the record, to the shadow;
// v0 = 0.
GAME_ROUTINE(kSpuReverbDepthSet, 30, not_taken(0x800C2A68), label(0x800C2A74), label(0x800C2A94), not_taken(0x800C2A9C),
             label(0x800C2AA8), label(0x800C2AC8))
{
    ROUTINE_BEGIN
        r[T1] = LOAD32(r[A0] + kRaMask);
        RUN(4);
        r[T2] = r[T1] == 0 ? 1 : 0;
        GOTO_IF(r[T2] != 0, 0x800C2A74);
    NOT_TAKEN(0x800C2A68)
        RUN(3);
        GOTO_IF((r[T1] & kRaDepthLeftBit) == 0, 0x800C2A94);
    LABEL(0x800C2A74)
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        r[V0] = LOAD16U(r[A0] + kRaDepthLeft);
        RUN(1);
        STORE16(r[V1] + kSpuReverbDepthLeftReg, r[V0]);
        r[V0] = LOAD16U(r[A0] + kRaDepthLeft);
        RUN(1);
        STORE16(kReverbDepthShadow, r[V0]);
    LABEL(0x800C2A94)
        RUN(2);
        GOTO_IF(r[T2] != 0, 0x800C2AA8);
    NOT_TAKEN(0x800C2A9C)
        RUN(3);
        GOTO_IF((r[T1] & kRaDepthRightBit) == 0, 0x800C2AC8);
    LABEL(0x800C2AA8)
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        r[V0] = LOAD16U(r[A0] + kRaDepthRight);
        RUN(1);
        STORE16(r[V1] + kSpuReverbDepthRightReg, r[V0]);
        r[V0] = LOAD16U(r[A0] + kRaDepthRight);
        RUN(1);
        STORE16(kReverbDepthShadow + 2, r[V0]);
    LABEL(0x800C2AC8)
        RUN(1);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// One switch of an input: a0 input (byte: 0 CD audio, 1 external), a1 switch (byte: 0
// mix, 1 reverb), a2 on or off (its byte). Another input or switch writes nothing into the
// record; the setter is called all the same. 64-byte frame: the record at +16, ra at +56.
GAME_ROUTINE(kSpuInputSwitch, 37, not_taken(0x800C2AE4), not_taken(0x800C2AEC), label(0x800C2AF8), not_taken(0x800C2B04),
             label(0x800C2B10), not_taken(0x800C2B1C), not_taken(0x800C2B24), label(0x800C2B30),
             not_taken(0x800C2B3C), label(0x800C2B48), 0x800C2B50)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 64;
        STORE32(r[SP] + 56, r[RA]);
        RUN(4);
        r[A0] &= 0xFF;
        r[A1] &= 0xFF;
        r[A2] &= 0xFF;
        GOTO_IF(r[A0] != 0, 0x800C2B10);
    NOT_TAKEN(0x800C2AE4)
        RUN(2);
        GOTO_IF(r[A1] != 0, 0x800C2AF8);
    NOT_TAKEN(0x800C2AEC)
        RUN(1);
        STORE32(r[SP] + 16 + kCaMask, kCaCdMixBit);
        STORE32(r[SP] + 16 + kCaCdMix, r[A2]);
        GOTO(0x800C2B48);
    LABEL(0x800C2AF8)
        RUN(3);
        GOTO_IF(r[A1] != 1, 0x800C2B48);
    NOT_TAKEN(0x800C2B04)
        RUN(1);
        STORE32(r[SP] + 16 + kCaMask, kCaCdReverbBit);
        STORE32(r[SP] + 16 + kCaCdReverb, r[A2]);
        GOTO(0x800C2B48);
    LABEL(0x800C2B10)
        RUN(3);
        GOTO_IF(r[A0] != 1, 0x800C2B48);
    NOT_TAKEN(0x800C2B1C)
        RUN(2);
        GOTO_IF(r[A1] != 0, 0x800C2B30);
    NOT_TAKEN(0x800C2B24)
        RUN(1);
        STORE32(r[SP] + 16 + kCaMask, kCaExtMixBit);
        STORE32(r[SP] + 16 + kCaExtMix, r[A2]);
        GOTO(0x800C2B48);
    LABEL(0x800C2B30)
        RUN(3);
        GOTO_IF(r[A1] != 1, 0x800C2B48);
    NOT_TAKEN(0x800C2B3C)
        RUN(1);
        STORE32(r[SP] + 16 + kCaMask, kCaExtReverbBit);
        STORE32(r[SP] + 16 + kCaExtReverb, r[A2]);
    LABEL(0x800C2B48)
        RUN(2);
        r[A0] = r[SP] + 16;
        CALL(kSpuCommonAttr, 0x800C2B50);
    RESUME(0x800C2B50)
        r[RA] = LOAD32(r[SP] + 56);
        RUN(3);
        r[SP] += 64;
        RETURN();
    ROUTINE_END
}

namespace {

// An input volume: the low 16 bits signed, 127 for 128 and above, x 258 in 16 bits.
constexpr u32 input_volume(u32 v)
{
    const i32 s = static_cast<i32>(sext16(v));
    return static_cast<u32>((s >= 128 ? 127 : s) * 258) & 0xFFFF;
}

} // namespace

// The volumes of an input: a0 input (byte: 0 CD audio, 1 external), a1 left, a2 right.
// Another input writes nothing into the record; the setter is called all the same.
// 64-byte frame: the record at +16, ra at +56.
GAME_ROUTINE(kSpuInputVolume, 63, not_taken(0x800C2B78), label(0x800C2BD8), not_taken(0x800C2BE4), label(0x800C2C44),
             0x800C2C4C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 64;
        STORE32(r[SP] + 56, r[RA]);
        RUN(4);
        r[A0] &= 0xFF;
        GOTO_IF(r[A0] != 0, 0x800C2BD8);
    NOT_TAKEN(0x800C2B78)
        RUN(2);
        STORE32(r[SP] + 16 + kCaMask, kCaCdLeftBit | kCaCdRightBit);
        RUN(9);
        STORE16(r[SP] + 16 + kCaCdLeft, input_volume(r[A1]));
        RUN(9);
        STORE16(r[SP] + 16 + kCaCdRight, input_volume(r[A2]));
        RUN(1);
        GOTO(0x800C2C44);
    LABEL(0x800C2BD8)
        RUN(3);
        GOTO_IF(r[A0] != 1, 0x800C2C44);
    NOT_TAKEN(0x800C2BE4)
        RUN(2);
        STORE32(r[SP] + 16 + kCaMask, kCaExtLeftBit | kCaExtRightBit);
        RUN(9);
        STORE16(r[SP] + 16 + kCaExtLeft, input_volume(r[A1]));
        RUN(10);
        STORE16(r[SP] + 16 + kCaExtRight, input_volume(r[A2]));
    LABEL(0x800C2C44)
        RUN(2);
        r[A0] = r[SP] + 16;
        CALL(kSpuCommonAttr, 0x800C2C4C);
    RESUME(0x800C2C4C)
        r[RA] = LOAD32(r[SP] + 56);
        RUN(3);
        r[SP] += 64;
        RETURN();
    ROUTINE_END
}
