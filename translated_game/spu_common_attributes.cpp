// The SPU's common attributes: the main volume (direct, or a sweep whose mode the record
// names through the two mode tables of the game's data), the CD-audio and external input
// volumes and the four control-register switches that send those inputs into the mix and
// the reverb, any subset by the record's mask word (0: all of them, modes included); and the
// main-volume entry that builds such a record from two 0-127 values.
//
// The setter is one guest routine with further entries: the mode tables' sixteen targets
// (reached through the table word, by the dispatch loop) and four places inside that words
// elsewhere in the image decode as jumps to. All run as one body, with the mask word in t1,
// the all-attributes flag in t2 and the record in a0 from piece to piece.
#include "runtime/kit/translated_kit.h"
#include "translated_game/spu_addresses.h"

using namespace kit;
using namespace game;

namespace {

// A sweep rate: the volume field sign-extended, within 0-127.
constexpr u32 sweep_rate(u32 field)
{
    const i32 v = static_cast<i32>(sext16(field));
    return v >= 128 ? 127 : v < 0 ? 0 : static_cast<u32>(v);
}

// The control register with `bit` on when the record's word is non-zero, else off.
constexpr u32 switched(u32 control, u32 word, u32 bit)
{
    return word != 0 ? control | bit : control & ~bit & 0xFFFF;
}

} // namespace

// A sweep target of a mode table: the mode bits in t0, on at the rate's clamp.
#define SWEEP_ENTRY(entry, bits, clamp)                                                                  \
    ALIAS_ENTRY(entry)                                                                                     \
        RUN(2);                                                                                            \
        r[T0] = bits;                                                                                      \
        GOTO(clamp);

// A control switch's update (the register read afresh, the bit set or cleared by the
// record's word).
#define CONTROL_SWITCH(field, control_bit)                                                                 \
    RUN(1);                                                                                                \
    r[V1] = LOAD32(kSpuBasePointer);                                                                           \
    r[V0] = LOAD16U(r[V1] + kSpuControlReg);                                                               \
    r[A1] = LOAD32(r[A0] + (field));                                                                       \
    RUN(5);                                                                                                \
    STORE16(r[V1] + kSpuControlReg, switched(r[V0], r[A1], control_bit))

// The setter, a0 = the record. It lowers sp by 16 at its start and raises it at its end,
// and never touches that frame.
GAME_ALIAS_BODY(kSpuCommonAttr, 229,
                (800C2694, 800C269C, 800C26A4, 800C26AC, 800C26B4, 800C26BC, 800C26C4, 800C26CC, 800C275C, 800C2764,
                 800C276C, 800C2774, 800C277C, 800C2784, 800C278C, 800C2794, 800C2808, 800C280C, 800C2814, 800C2824,
                 800C2828),
                not_taken(0x800C2650), not_taken(0x800C265C), label(0x800C2668), not_taken(0x800C267C),
                label(0x800C26DC), label(0x800C26FC), label(0x800C2710), not_taken(0x800C2718), not_taken(0x800C2724),
                label(0x800C2730), not_taken(0x800C2744), label(0x800C27A4), label(0x800C27C4), label(0x800C27D8),
                not_taken(0x800C27E0), label(0x800C27EC), label(0x800C2800), not_taken(0x800C2830), label(0x800C283C),
                label(0x800C2864), not_taken(0x800C286C), label(0x800C2878), label(0x800C28A0), not_taken(0x800C28A8),
                label(0x800C28B4), label(0x800C28C8), not_taken(0x800C28D0), label(0x800C28DC), label(0x800C28F0),
                not_taken(0x800C28F8), label(0x800C2904), label(0x800C292C), not_taken(0x800C2934), label(0x800C2940),
                label(0x800C2968))
{
    ALIAS_BODY_BEGIN
        RUN(1);
        r[SP] -= 16;
        r[T1] = LOAD32(r[A0] + kCaMask);
        RUN(4);
        r[T2] = r[T1] == 0 ? 1 : 0;
        GOTO_IF(r[T2] != 0, 0x800C2668);
    NOT_TAKEN(0x800C2650)
        RUN(3);
        GOTO_IF((r[T1] & kCaMainVolLeftBit) == 0, 0x800C2710);
    NOT_TAKEN(0x800C265C)
        RUN(3);
        GOTO_IF((r[T1] & kCaModeLeftBit) == 0, 0x800C26CC);
    LABEL(0x800C2668)
        // The mode: a table word for 0-7, direct mode for any other value.
        r[V1] = LOAD16S(r[A0] + kCaModeLeft);
        RUN(4);
        GOTO_IF(r[V1] >= 8, 0x800C26CC);
    NOT_TAKEN(0x800C267C)
        RUN(2);
        r[V0] = LOAD32(kSpuLeftModeTable + 4 * r[V1]);
        RUN(3);
        JUMP(r[V0]);
    SWEEP_ENTRY(0x800C2694, 0x8000, 0x800C26DC)
    SWEEP_ENTRY(0x800C269C, 0x9000, 0x800C26DC)
    SWEEP_ENTRY(0x800C26A4, 0xA000, 0x800C26DC)
    SWEEP_ENTRY(0x800C26AC, 0xB000, 0x800C26DC)
    SWEEP_ENTRY(0x800C26B4, 0xC000, 0x800C26DC)
    SWEEP_ENTRY(0x800C26BC, 0xD000, 0x800C26DC)
    SWEEP_ENTRY(0x800C26C4, 0xE000, 0x800C26DC)
    ALIAS_ENTRY(0x800C26CC)
        // Direct: the field itself, bit 15 dropped at the write.
        r[V0] = LOAD16U(r[A0] + kCaMainLeft);
        RUN(3);
        r[T0] = 0;
        GOTO(0x800C26FC);
    LABEL(0x800C26DC)
        r[V0] = LOAD16S(r[A0] + kCaMainLeft);
        RUN(7);
        r[V0] = sweep_rate(r[V0]);
    LABEL(0x800C26FC)
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        RUN(2);
        STORE16(r[V1] + kSpuMainVolLeft, (r[V0] & 0x7FFF) | r[T0]);
    LABEL(0x800C2710)
        RUN(2);
        GOTO_IF(r[T2] != 0, 0x800C2730);
    NOT_TAKEN(0x800C2718)
        RUN(3);
        GOTO_IF((r[T1] & kCaMainVolRightBit) == 0, 0x800C27D8);
    NOT_TAKEN(0x800C2724)
        RUN(3);
        GOTO_IF((r[T1] & kCaModeRightBit) == 0, 0x800C2794);
    LABEL(0x800C2730)
        r[V1] = LOAD16S(r[A0] + kCaModeRight);
        RUN(4);
        GOTO_IF(r[V1] >= 8, 0x800C2794);
    NOT_TAKEN(0x800C2744)
        RUN(2);
        r[V0] = LOAD32(kSpuRightModeTable + 4 * r[V1]);
        RUN(3);
        JUMP(r[V0]);
    SWEEP_ENTRY(0x800C275C, 0x8000, 0x800C27A4)
    SWEEP_ENTRY(0x800C2764, 0x9000, 0x800C27A4)
    SWEEP_ENTRY(0x800C276C, 0xA000, 0x800C27A4)
    SWEEP_ENTRY(0x800C2774, 0xB000, 0x800C27A4)
    SWEEP_ENTRY(0x800C277C, 0xC000, 0x800C27A4)
    SWEEP_ENTRY(0x800C2784, 0xD000, 0x800C27A4)
    SWEEP_ENTRY(0x800C278C, 0xE000, 0x800C27A4)
    ALIAS_ENTRY(0x800C2794)
        r[V0] = LOAD16U(r[A0] + kCaMainRight);
        RUN(3);
        r[T0] = 0;
        GOTO(0x800C27C4);
    LABEL(0x800C27A4)
        r[V0] = LOAD16S(r[A0] + kCaMainRight);
        RUN(7);
        r[V0] = sweep_rate(r[V0]);
    LABEL(0x800C27C4)
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        RUN(2);
        STORE16(r[V1] + kSpuMainVolRight, (r[V0] & 0x7FFF) | r[T0]);
    LABEL(0x800C27D8)
        RUN(2);
        GOTO_IF(r[T2] != 0, 0x800C27EC);
    NOT_TAKEN(0x800C27E0)
        RUN(3);
        GOTO_IF((r[T1] & kCaCdLeftBit) == 0, 0x800C2800);
    LABEL(0x800C27EC)
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        r[V0] = LOAD16U(r[A0] + kCaCdLeft);
        RUN(1);
        STORE16(r[V1] + kSpuCdVolLeft, r[V0]);
    LABEL(0x800C2800)
        // v0 = t1 & 0x80 either way (the branch's delay slot; the word at 0x800C2808 again
        // on the way not taken).
        RUN(2);
        r[V0] = r[T1] & kCaCdRightBit;
        GOTO_IF(r[T2] != 0, 0x800C2814);
    ALIAS_ENTRY(0x800C2808)
        RUN(1);
        r[V0] = r[T1] & kCaCdRightBit;
    ALIAS_ENTRY(0x800C280C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800C2828);
    ALIAS_ENTRY(0x800C2814)
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        r[V0] = LOAD16U(r[A0] + kCaCdRight);
        RUN(1);
    ALIAS_ENTRY(0x800C2824)
        STORE16(r[V1] + kSpuCdVolRight, r[V0]);
    ALIAS_ENTRY(0x800C2828)
        RUN(2);
        GOTO_IF(r[T2] != 0, 0x800C283C);
    NOT_TAKEN(0x800C2830)
        RUN(3);
        GOTO_IF((r[T1] & kCaCdReverbBit) == 0, 0x800C2864);
    LABEL(0x800C283C)
        CONTROL_SWITCH(kCaCdReverb, kSpuCdReverb);
    LABEL(0x800C2864)
        RUN(2);
        GOTO_IF(r[T2] != 0, 0x800C2878);
    NOT_TAKEN(0x800C286C)
        RUN(3);
        GOTO_IF((r[T1] & kCaCdMixBit) == 0, 0x800C28A0);
    LABEL(0x800C2878)
        CONTROL_SWITCH(kCaCdMix, kSpuCdMix);
    LABEL(0x800C28A0)
        RUN(2);
        GOTO_IF(r[T2] != 0, 0x800C28B4);
    NOT_TAKEN(0x800C28A8)
        RUN(3);
        GOTO_IF((r[T1] & kCaExtLeftBit) == 0, 0x800C28C8);
    LABEL(0x800C28B4)
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        r[V0] = LOAD16U(r[A0] + kCaExtLeft);
        RUN(1);
        STORE16(r[V1] + kSpuExtVolLeft, r[V0]);
    LABEL(0x800C28C8)
        RUN(2);
        GOTO_IF(r[T2] != 0, 0x800C28DC);
    NOT_TAKEN(0x800C28D0)
        RUN(3);
        GOTO_IF((r[T1] & kCaExtRightBit) == 0, 0x800C28F0);
    LABEL(0x800C28DC)
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        r[V0] = LOAD16U(r[A0] + kCaExtRight);
        RUN(1);
        STORE16(r[V1] + kSpuExtVolRight, r[V0]);
    LABEL(0x800C28F0)
        RUN(2);
        GOTO_IF(r[T2] != 0, 0x800C2904);
    NOT_TAKEN(0x800C28F8)
        RUN(3);
        GOTO_IF((r[T1] & kCaExtReverbBit) == 0, 0x800C292C);
    LABEL(0x800C2904)
        CONTROL_SWITCH(kCaExtReverb, kSpuExtReverb);
    LABEL(0x800C292C)
        RUN(2);
        GOTO_IF(r[T2] != 0, 0x800C2940);
    NOT_TAKEN(0x800C2934)
        RUN(3);
        GOTO_IF((r[T1] & kCaExtMixBit) == 0, 0x800C2968);
    LABEL(0x800C2940)
        CONTROL_SWITCH(kCaExtMix, kSpuExtMix);
    LABEL(0x800C2968)
        RUN(25);
        r[SP] += 16;
        RETURN();
    ROUTINE_END
}

// Main volume (a0 left, a1 right, 0-127): a record with mask 3 and each value x 129 in its
// low 16 bits, so both registers are written in direct mode. 64-byte frame: the record at
// +16, ra at +56.
GAME_ROUTINE(kSpuMainVolume, 20, 0x800C2628)
{
    ROUTINE_BEGIN
        RUN(2);
        r[SP] -= 64;
        STORE32(r[SP] + 16 + kCaMask, kCaMainVolLeftBit | kCaMainVolRightBit);
        RUN(7);
        r[A0] = sext16(r[A0]) * 129;
        r[A1] = sext16(r[A1]) * 129;
        STORE16(r[SP] + 16 + kCaMainLeft, r[A0]);
        STORE16(r[SP] + 16 + kCaMainRight, r[A1]);
        STORE32(r[SP] + 56, r[RA]);
        RUN(3);
        r[A0] = r[SP] + 16;
        CALL(kSpuCommonAttr, 0x800C2628);
    RESUME(0x800C2628)
        r[RA] = LOAD32(r[SP] + 56);
        RUN(3);
        r[SP] += 64;
        RETURN();
    ROUTINE_END
}
