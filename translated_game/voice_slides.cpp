// The volume and pan slides of a voice: six halfwords of its entry each (on, step, interval,
// countdown, value, target), started by a set-up routine and stepped by the voice flush
// once a flush while `_on` is non-zero. A step moves the value and works out the voice's
// volume pair again from the note parameters (note volume and pan, program and tone volume
// and pan), the bank's master volume and the mono flag, into its shadow volumes for the
// next flush. The two families are one code on two field blocks, 0x500 bytes apart.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/sound_engine_steps.h"

using namespace kit;
using namespace game;

namespace {

// A slide's fields from its `_on` field.
constexpr u32 kSlStep = 2, kSlInterval = 4, kSlCountdown = 6, kSlValue = 8, kSlTarget = 10;

// The result is the address of the family's `_on` field, not of the entry, so the set-up and the
// tick reach the other five fields by adding the kSl offsets to it. That works for volume and pan
// alike only while both families keep the same layout in the entry: step at +2, interval at +4,
// countdown at +6, value at +8 and target at +10. The engine reset clears the first five halfwords
// from this same address and leaves the target, which the set-up writes together with the value
// whenever it starts a slide, so a stale target is replaced before a new slide uses it.
constexpr u32 slide(u32 v, u32 on_field)
{
    // The sum is plain 32-bit unsigned arithmetic without a mask or bound. Both users pass the
    // voice number sign-extended from 16 bits, so 0xFFFF arrives as -1 and the product wraps to
    // one entry below the table instead of selecting voice 65535. Voice 0 gives the table's start
    // plus `on_field`, and voice 2 lies two entries further on. The caller must therefore pass a
    // number that belongs to the table; the engine reset gives start values to entries 0 to
    // `voice_count` - 1, which is 23 at the highest.
    return kVoiceTable + kVoiceEntryBytes * v + on_field;
}

// One program or note pan stage on t3 (left) or t4 (right) with the pan in `pan`: a negative
// product is rounded toward zero before the shift (63 added).
constexpr u32 pan_scaled(u32 product)
{
    // The signed view is what makes the test for a negative product work, since the multiply's low
    // word arrives unsigned. The side is masked to 16 bits before each multiply, so a negative
    // product can come only from 127 - p with a pan byte above 127: a side of 1000 with pan 130
    // gives 1000 x -3 = -3000. The extremes, 65535 x 63 on the right and 65535 x -128 on the left,
    // both fit in 32 bits, so the sign of the low word is the sign of the true product.
    const i32 p = static_cast<i32>(product);
    // Adding 63 turns the shift's rounding down into rounding toward zero: -3000 becomes -2937,
    // whose low halfword after the shift is 0xFFD2, or -46, where the bare shift would give -47.
    // The shift is a logical one, so the top six bits of a negative result come out as zeros, but
    // the tick uses only the low 16 bits, in the next stage's mask, the mono comparison and the
    // halfword stores. For ordinary pans, a side of 8000 with p = 32 gives 256000 >> 6 = 4000. Pan
    // 64 takes the left branch, 8000 x 63 >> 6 = 7875, while the right side stays at 8000. The
    // tone pan stage does not pass through here and shifts its product directly.
    return static_cast<u32>(p < 0 ? p + 63 : p) >> 6;
}

} // namespace

// A routine that does nothing and returns. After the count, the other routines list the points
// their bodies can be entered or continued at: `label` for branch targets, `not_taken` for the
// code after a branch that was not followed, and bare addresses for the places where a call
// returns. This one has no branch and no call, so its list is empty. Any branch or call added here
// needs its address both in this list and at the matching LABEL, NOT_TAKEN or RESUME in the body.
GAME_ROUTINE(kSlideEmptyA, 2)
{
    // The 2 in the routine's header is matched by the single RUN(2) below. In the slide set-up the
    // header's count is likewise the sum over the whole body, all branches included and not just
    // the path taken: its RUN counts add up to 96, and its eight stores, two divisions and two
    // quotient reads add one each, giving 108. A load, store, multiply or divide step added to a
    // body therefore changes the total just as a larger RUN does, and the header has to follow.
    ROUTINE_BEGIN
        RUN(2);
        // No register is written before the return, so v0 still holds whatever the caller had
        // there and must not be read as a result. The stack pointer is not moved either, and ra
        // needs no saving because nothing is called in between. The routines that use CALL, such
        // as the engine reset, store ra in their frame first and reload it before RETURN, as each
        // call puts its own return address in ra. A call added here would need the same frame.
        RETURN();
    ROUTINE_END
}

// The second empty routine has the same body but its own entry, so the two stay separate: code
// added to one is not run for callers of the other. Like the first it ignores its argument
// registers and touches neither voice entries, note parameters nor the register shadow, so calling
// it at any point of a slide leaves that slide as it was.
GAME_ROUTINE(kSlideEmptyB, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        // As in the first empty routine, v0, ra and sp leave with the values they came in with.
        RETURN();
    ROUTINE_END
}

// The two families' block starts come as the macros' last arguments, each named at_ and its
// offset from the entry, the same in both.

// a0 voice, a1 start, a2 end, a3 steps (low 16 bits, signed; the voice unchecked). Equal
// start and end change nothing. Else the slide runs from start to end: with d = start - end
// and |d| below steps, step 1 and interval = countdown = steps / d (negative when start is
// below end); otherwise interval 0 and step d / steps (the processor's quotient for a zero
// divisor), the countdown not written. A leaf; t0 the slide's fields, t1 d.
#define SLIDE_SET(hex, on_field, at_28, at_54, at_60, at_68, at_78, at_A4, at_BC)                                                                     \
    GAME_ROUTINE(hex, 108, not_taken(at_28), not_taken(at_54), not_taken(at_60),        \
                 label(at_68), label(at_78), label(at_A4), label(at_BC))          \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(10);                                                                                       \
            r[A0] = sext16(r[A0]);                                                                         \
            r[A1] = sext16(r[A1]);                                                                         \
            r[A2] = sext16(r[A2]);                                                                         \
            r[A3] = sext16(r[A3]);                                                                         \
            GOTO_IF(r[A1] == r[A2], at_BC);                                                          \
        NOT_TAKEN(at_28)                                                                             \
            RUN(5);                                                                                        \
            r[T0] = slide(r[A0], on_field);                                                                \
            STORE16(r[T0], 1);                                                                             \
            STORE16(r[T0] + kSlValue, r[A1]);                                                              \
            STORE16(r[T0] + kSlTarget, r[A2]);                                                             \
            RUN(3);                                                                                        \
            r[T1] = r[A1] - r[A2];                                                                         \
            GOTO_IF(static_cast<i32>(r[T1]) < 0, at_68);                                             \
        NOT_TAKEN(at_54)                                                                             \
            RUN(3);                                                                                        \
            GOTO_IF(static_cast<i32>(r[T1]) < static_cast<i32>(r[A3]), at_78);                       \
        NOT_TAKEN(at_60)                                                                             \
            RUN(2);                                                                                        \
            GOTO(at_A4);                                                                             \
        LABEL(at_68)                                                                                 \
            RUN(4);                                                                                        \
            GOTO_IF(!(static_cast<i32>(r[A2] - r[A1]) < static_cast<i32>(r[A3])), at_A4);            \
        LABEL(at_78)                                                                                 \
            RUN(2);                                                                                        \
            STORE16(r[T0] + kSlStep, 1);                                                                   \
            DIV(r[A3], r[T1]);                                                                             \
            RUN(2);                                                                                        \
            r[T2] = MFLO();                                                                                \
            STORE16(r[T0] + kSlInterval, r[T2]);                                                           \
            STORE16(r[T0] + kSlCountdown, r[T2]);                                                          \
            RUN(2);                                                                                        \
            GOTO(at_BC);                                                                             \
        LABEL(at_A4)                                                                                 \
            STORE16(r[T0] + kSlInterval, 0);                                                               \
            DIV(r[T1], r[A3]);                                                                             \
            RUN(2);                                                                                        \
            r[T2] = MFLO();                                                                                \
            STORE16(r[T0] + kSlStep, r[T2]);                                                               \
        LABEL(at_BC)                                                                                 \
            RUN(61);                                                                                       \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

// The `_on` field given here is the only thing that decides which slide of the voice is written.
// Each address must equal the routine's entry plus the hex suffix of its parameter: with the entry
// at 0x800CA220, at_28 is 0x800CA248 and at_BC is 0x800CA2DC. Equal start and end leave before any
// store, so a slide already running keeps going, and d can never be zero as the divisor of steps /
// d. With interval 0 the countdown keeps an old value, which has no effect because the tick tests
// the interval first and then skips the countdown.
SLIDE_SET(kVoiceVolSlideSet, kVeVolSlideOn, 0x800CA248, 0x800CA274, 0x800CA280, 0x800CA288, 0x800CA298, 0x800CA2C4, 0x800CA2DC)
SLIDE_SET(kVoicePanSlideSet, kVePanSlideOn, 0x800CA748, 0x800CA774, 0x800CA780, 0x800CA788, 0x800CA798, 0x800CA7C4, 0x800CA7DC)

// The note volume (t1) and note pan (t2) of the pair: the volume slide's value (signed) with
// its low byte stored as the note volume, the note pan as it stands (four instructions).
#define VOLUME_FROM_SLIDE()                                                                                \
    r[T1] = LOAD16S(r[T0] + kSlValue);                                                                     \
    RUN(1);                                                                                                \
    STORE8(kNpVolume, r[T1]);                                                                              \
    r[T2] = LOAD8U(kNpPan)
// The pan slide's value's low byte, stored as the note pan, with the note volume as it stands.
#define PAN_FROM_SLIDE()                                                                                   \
    r[T2] = LOAD16U(r[T0] + kSlValue);                                                                     \
    RUN(1);                                                                                                \
    STORE8(kNpPan, r[T2]);                                                                                 \
    r[T2] &= 0xFF;                                                                                         \
    r[T1] = LOAD8U(kNpVolume)

// a0 voice (low 16 bits, signed; unchecked). With an interval the countdown runs first (a
// positive count before it was decremented ends the call; else it is reloaded from the
// interval). Then the value moves by the step and the slide ends at its target once the
// value reaches or passes it (never for step 0), and in either case the voice's volume
// pair is worked out again: V = n x (master x 16383) / 16129 x program volume x tone
// volume / 16129 on both sides, then the tone, program and note pans (below 64 the right
// side x p, else the left side x (127 - p), each >> 6), the mono fold, the pair in the
// shadow (right first) with its dirty bits. sp lowered by 24 and raised with nothing
// stored. t0 the slide's fields, t1 n, t2 the note pan, t3 and t4 left and right.
#define SLIDE_TICK(hex, on_field, exit_run, note_inputs, at_20, at_38, at_40, at_48, at_68, at_74, at_7C, at_84, at_90, at_9C, at_11C, at_130, at_140, at_14C, at_16C, at_188, at_190, at_1B0, at_1CC, at_1DC, at_1F0, at_210)                                             \
    GAME_ROUTINE(hex, 132 + exit_run, not_taken(at_20), not_taken(at_38), label(at_40),  \
                 label(at_48), not_taken(at_68), not_taken(at_74), label(at_7C),  \
                 not_taken(at_84), label(at_90), label(at_9C), not_taken(at_11C), \
                 label(at_130), label(at_140), not_taken(at_14C), label(at_16C),  \
                 label(at_188), not_taken(at_190), label(at_1B0), label(at_1CC),  \
                 not_taken(at_1DC), label(at_1F0), label(at_210))                       \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(1);                                                                                        \
            r[SP] -= 24;                                                                                   \
            RUN(4);                                                                                        \
            r[A0] = sext16(r[A0]);                                                                         \
            r[T0] = slide(r[A0], on_field);                                                                \
            r[T1] = LOAD16S(r[T0] + kSlInterval);                                                          \
            RUN(2);                                                                                        \
            GOTO_IF(r[T1] == 0, at_48);                                                              \
        NOT_TAKEN(at_20)                                                                             \
            r[T1] = LOAD16U(r[T0] + kSlCountdown);                                                         \
            RUN(1);                                                                                        \
            STORE16(r[T0] + kSlCountdown, r[T1] - 1);                                                      \
            RUN(3);                                                                                        \
            GOTO_IF(static_cast<i32>(sext16(r[T1])) <= 0, at_40);                                    \
        NOT_TAKEN(at_38)                                                                             \
            RUN(2);                                                                                        \
            GOTO(at_210);                                                                            \
        LABEL(at_40)                                                                                 \
            r[T1] = LOAD16U(r[T0] + kSlInterval);                                                          \
            STORE16(r[T0] + kSlCountdown, r[T1]);                                                          \
        LABEL(at_48)                                                                                 \
            r[T1] = LOAD16U(r[T0] + kSlValue);                                                             \
            r[T2] = LOAD16S(r[T0] + kSlStep);                                                              \
            RUN(1);                                                                                        \
            r[T1] = sext16(r[T1] + r[T2]);                                                                 \
            STORE16(r[T0] + kSlValue, r[T1]);                                                              \
            r[T3] = LOAD16S(r[T0] + kSlTarget);                                                            \
            RUN(3);                                                                                        \
            GOTO_IF(static_cast<i32>(r[T2]) <= 0, at_7C);                                            \
        NOT_TAKEN(at_68)                                                                             \
            RUN(3);                                                                                        \
            GOTO_IF(static_cast<i32>(r[T1]) < static_cast<i32>(r[T3]), at_9C);                       \
        NOT_TAKEN(at_74)                                                                             \
            RUN(2);                                                                                        \
            GOTO(at_90);                                                                             \
        LABEL(at_7C)                                                                                 \
            RUN(2);                                                                                        \
            GOTO_IF(r[T2] == 0, at_9C);                                                              \
        NOT_TAKEN(at_84)                                                                             \
            RUN(3);                                                                                        \
            GOTO_IF(static_cast<i32>(r[T3]) < static_cast<i32>(r[T1]), at_9C);                       \
        LABEL(at_90)                                                                                 \
            STORE16(r[T0] + kSlValue, r[T3]);                                                              \
            STORE16(r[T0], 0);                                                                             \
            RUN(1);                                                                                        \
        LABEL(at_9C)                                                                                 \
            note_inputs();                                                                                 \
            r[T3] = LOAD32(kCurBankHeader);                                                                \
            r[T3] = LOAD8U(r[T3] + kBhMasterVolume);                                                       \
            RUN(2);                                                                                        \
            MULT(r[T1], r[T3] * 16383);                                                                    \
            r[T3] = MFLO();                                                                                \
            DIV16129(T3, T3);                                                                              \
            r[T5] = LOAD8U(kNpProgVolume);                                                                 \
            MULT(r[T3], r[T5]);                                                                            \
            r[T3] = MFLO();                                                                                \
            r[T5] = LOAD8U(kNpToneVolume);                                                                 \
            MULT(r[T3], r[T5]);                                                                            \
            r[T3] = MFLO();                                                                                \
            DIVU_BY(T3, T3, kBy16129u);                                                                    \
            RUN(1);                                                                                        \
            r[T4] = r[T3];                                                                                 \
            r[T5] = LOAD8U(kNpTonePan);                                                                    \
            RUN(2);                                                                                        \
            GOTO_IF(r[T5] >= 64, at_130);                                                            \
        NOT_TAKEN(at_11C)                                                                            \
            MULT(r[T3], r[T5]);                                                                            \
            r[T4] = MFLO() >> 6;                                                                           \
            RUN(3);                                                                                        \
            GOTO(at_140);                                                                            \
        LABEL(at_130)                                                                                \
            RUN(1);                                                                                        \
            MULT(r[T3], 127 - r[T5]);                                                                      \
            r[T3] = MFLO() >> 6;                                                                           \
            RUN(1);                                                                                        \
        LABEL(at_140)                                                                                \
            r[T5] = LOAD8U(kNpProgPan);                                                                    \
            RUN(2);                                                                                        \
            GOTO_IF(r[T5] >= 64, at_16C);                                                            \
        NOT_TAKEN(at_14C)                                                                            \
            RUN(1);                                                                                        \
            MULT(r[T4] & 0xFFFF, r[T5]);                                                                   \
            r[T4] = pan_scaled(MFLO());                                                                    \
            RUN(5);                                                                                        \
            GOTO(at_188);                                                                            \
        LABEL(at_16C)                                                                                \
            RUN(2);                                                                                        \
            MULT(r[T3] & 0xFFFF, 127 - r[T5]);                                                             \
            r[T3] = pan_scaled(MFLO());                                                                    \
            RUN(3);                                                                                        \
        LABEL(at_188)                                                                                \
            RUN(2);                                                                                        \
            GOTO_IF(r[T2] >= 64, at_1B0);                                                            \
        NOT_TAKEN(at_190)                                                                            \
            RUN(1);                                                                                        \
            MULT(r[T4] & 0xFFFF, r[T2]);                                                                   \
            r[T4] = pan_scaled(MFLO());                                                                    \
            RUN(5);                                                                                        \
            GOTO(at_1CC);                                                                            \
        LABEL(at_1B0)                                                                                \
            RUN(2);                                                                                        \
            MULT(r[T3] & 0xFFFF, 127 - r[T2]);                                                             \
            r[T3] = pan_scaled(MFLO());                                                                    \
            RUN(3);                                                                                        \
        LABEL(at_1CC)                                                                                \
            r[T5] = LOAD16S(kSoundMonoFlag);                                                               \
            RUN(3);                                                                                        \
            GOTO_IF(r[T5] != 1, at_1F0);                                                             \
        NOT_TAKEN(at_1DC)                                                                            \
            RUN(5);                                                                                        \
            if ((r[T3] & 0xFFFF) < (r[T4] & 0xFFFF))                                                       \
                r[T3] = r[T4];                                                                             \
            else                                                                                           \
                r[T4] = r[T3];                                                                             \
        LABEL(at_1F0)                                                                                \
            RUN(2);                                                                                        \
            r[T5] = kVoiceRegShadow + kSpuVoiceBytes * r[A0];                                              \
            STORE16(r[T5] + kShVolRight, r[T4]);                                                           \
            STORE16(r[T5] + kShVolLeft, r[T3]);                                                            \
            RUN(1);                                                                                        \
            r[T5] = kVoiceDirty + r[A0];                                                                   \
            r[T6] = LOAD8U(r[T5]);                                                                         \
            RUN(1);                                                                                        \
            STORE8(r[T5], r[T6] | kDirtyVolume);                                                           \
        LABEL(at_210)                                                                                \
            RUN(exit_run);                                                                                 \
            r[SP] += 24;                                                                                   \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

SLIDE_TICK(kVoiceVolSlideTick, kVeVolSlideOn, 80, VOLUME_FROM_SLIDE, 0x800CA3F0, 0x800CA408, 0x800CA410, 0x800CA418, 0x800CA438, 0x800CA444, 0x800CA44C, 0x800CA454, 0x800CA460, 0x800CA46C, 0x800CA4EC, 0x800CA500, 0x800CA510, 0x800CA51C, 0x800CA53C, 0x800CA558, 0x800CA560, 0x800CA580, 0x800CA59C, 0x800CA5AC, 0x800CA5C0, 0x800CA5E0)
SLIDE_TICK(kVoicePanSlideTick, kVePanSlideOn, 77, PAN_FROM_SLIDE, 0x800CA8F0, 0x800CA908, 0x800CA910, 0x800CA918, 0x800CA938, 0x800CA944, 0x800CA94C, 0x800CA954, 0x800CA960, 0x800CA96C, 0x800CA9EC, 0x800CAA00, 0x800CAA10, 0x800CAA1C, 0x800CAA3C, 0x800CAA58, 0x800CAA60, 0x800CAA80, 0x800CAA9C, 0x800CAAAC, 0x800CAAC0, 0x800CAAE0)
