// The compact formatted print that writes straight to the debug port of expansion region 2
// through the byte output routine (one byte store each), with its two feeders: a counted run
// of bytes, and the byte a pointer points at. Its vocabulary is small and fixed: d i u x p s
// c %, a decimal width that only the string directive uses, and a ROM message for anything
// else. The bytes it prints besides the format's own (digits, signs, fill, prefix) are ROM
// data.
//
// Registers across its calls: s0 scan position, s1 start of the literal run, s2 width,
// s4 the value, s5 the nibble shift or the fill count, s6 digits seen or the string's
// length, s7 the string; the argument pointer lives at frame + 56.
#include "translated_bios/boot_addresses.h"
#include "translated_bios/routine_set.h"
#include "translated_bios/service_addresses.h"

using namespace kit;
using namespace virezazi;

namespace {

constexpr u32 kFrame = 104;
constexpr u32 kSaved = 68;  // s0-s7, ra
constexpr u32 kArgs = kFrame + 4;
constexpr u32 kArgPointer = 56;
constexpr u32 kDigitsEnd = 48;
constexpr u32 kCharacter = 52;

constexpr bool is_digit(u32 c)
{
    return c - '0' < 10;
}

// Where the compact print goes on for a directive character.
constexpr u32 directive_case(u32 c)
{
    switch (c) {
    case 'd':
    case 'i':
        return 0xBFC092CC;
    case 'u':
        return 0xBFC092F8;
    case 'x':
        return 0xBFC09350;
    case 'p':
        return 0xBFC093A0;
    case 's':
        return 0xBFC093E4;
    case 'c':
        return 0xBFC09440;
    case '%':
        return 0xBFC09464;
    case 0:
        return 0xBFC09474;
    default:
        return 0xBFC09484;
    }
}

} // namespace

// The run writer: each byte sign-extended to the byte output routine (s0 = p, s1 = end).
BIOS_ROUTINE(VireZAZI, 1FC09198, 18, 0xBFC091B0, 0xBFC091B8, 0xBFC091CC, not_taken(0xBFC091D4), 0xBFC091D8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A0] + r[A1];
    RESUME(0xBFC091B0)
        RUN(2);
        GOTO_IF(r[S0] == r[S1], 0xBFC091CC);
    RESUME(0xBFC091B8)
        r[A0] = LOAD8S(r[S0]);
        RUN(4);
        r[S0] += 1;
        CALL(kDebugByte, 0xBFC091CC);
    RESUME(0xBFC091CC)
        RUN(2);
        GOTO_IF(r[S0] != r[S1], 0xBFC091B8);
    NOT_TAKEN(0xBFC091D4)
        r[RA] = LOAD32(r[SP] + 24);
    RESUME(0xBFC091D8)
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// The byte writer: the byte at a0 to the byte output routine, which returns to the caller.
BIOS_ROUTINE(VireZAZI, 1FC091E0, 3)
{
    ROUTINE_BEGIN
        r[A0] = LOAD8S(r[A0]);
        RUN(2);
        JUMP(kDebugByte);
    ROUTINE_END
}

// The compact formatted print.
BIOS_ROUTINE(VireZAZI, 1FC091EC, 192, 0xBFC091F4, 0xBFC09244, not_taken(0xBFC09254), 0xBFC0925C, 0xBFC09268, 0xBFC09270, 0xBFC0928C,
             0xBFC092CC, 0xBFC092E4, 0xBFC092F0, 0xBFC092F8, 0xBFC09308, 0xBFC09314, 0xBFC0933C, 0xBFC09348, 0xBFC09350,
             0xBFC09368, not_taken(0xBFC09378), 0xBFC09384, not_taken(0xBFC09390), 0xBFC09398, 0xBFC093A0, 0xBFC093BC,
             0xBFC093C0, 0xBFC093D4, not_taken(0xBFC093DC), 0xBFC093E4, 0xBFC093FC, 0xBFC0940C, 0xBFC09410,
             not_taken(0xBFC09418), 0xBFC09420, 0xBFC09428, not_taken(0xBFC09430), 0xBFC09438, 0xBFC09440, 0xBFC0945C,
             0xBFC09464, 0xBFC0946C, 0xBFC09474, 0xBFC0947C, 0xBFC09484, 0xBFC09490, 0xBFC09498, 0xBFC094A0, 0xBFC094A4,
             0xBFC094B0, not_taken(0xBFC094B8), 0xBFC094C0)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN_IF(r[A0] == 0);
    RESUME(0xBFC091F4)
        RUN(1);
        r[SP] -= kFrame;
        STORE32(r[SP] + kSaved, r[S0]);
        STORE32(r[SP] + kSaved + 4, r[S1]);
        STORE32(r[SP] + kSaved + 8, r[S2]);
        STORE32(r[SP] + kSaved + 12, r[S3]);
        STORE32(r[SP] + kSaved + 16, r[S4]);
        STORE32(r[SP] + kSaved + 20, r[S5]);
        STORE32(r[SP] + kSaved + 24, r[S6]);
        STORE32(r[SP] + kSaved + 28, r[S7]);
        STORE32(r[SP] + kSaved + 32, r[RA]);
        STORE32(r[SP] + kArgs, r[A1]);
        STORE32(r[SP] + kArgs + 4, r[A2]);
        STORE32(r[SP] + kArgs + 8, r[A3]);
        RUN(1);
        STORE32(r[SP] + kArgPointer, r[SP] + kArgs);
        RUN(5);
        r[S0] = r[A0];
        r[S1] = r[A0];
    RESUME(0xBFC09244)
        r[T0] = LOAD8S(r[S0]);
        RUN(3);
        GOTO_IF(r[T0] == 0, 0xBFC094B0);
    // A byte other than '%' joins the run: the step and the branch back share the block.
    NOT_TAKEN(0xBFC09254)
        RUN(2);
        if (r[T0] != '%')
            r[S0] += 1;
        GOTO_IF(r[T0] != '%', 0xBFC09244);
    RESUME(0xBFC0925C)
        RUN(3);
        r[A0] = r[S1];
        r[A1] = r[S0] - r[S1];
        CALL(kDebugRun, 0xBFC09268);
    RESUME(0xBFC09268)
        RUN(2);
        r[S0] += 1;
        r[S2] = 0;
    RESUME(0xBFC09270)
        r[T0] = LOAD8S(r[S0]);
        RUN(6);
        if (is_digit(r[T0])) {
            r[S2] = r[S2] * 10 + (r[T0] - '0');
            r[S0] += 1;
        }
        GOTO_IF(is_digit(r[T0]), 0xBFC09270);
    RESUME(0xBFC0928C)
        RUN(16);
        r[S3] = r[T0];
        // The directive's case through a table: a jump through a register.
        JUMP(directive_case(r[S3]));
    // 'd', 'i': the minus byte and the magnitude, then as 'u'.
    RESUME(0xBFC092CC)
        r[T0] = LOAD32(r[SP] + kArgPointer);
        r[S4] = LOAD32(r[T0]);
        RUN(1);
        STORE32(r[SP] + kArgPointer, r[T0] + 4);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[S4]) >= 0, 0xBFC09308);
    RESUME(0xBFC092E4)
        RUN(3);
        r[S4] = 0 - r[S4];
        r[A0] = kDebugMinus;
        CALL(kDebugBytePointer, 0xBFC092F0);
    RESUME(0xBFC092F0)
        RUN(2);
        GOTO(0xBFC09308);
    RESUME(0xBFC092F8)
        r[T0] = LOAD32(r[SP] + kArgPointer);
        r[S4] = LOAD32(r[T0]);
        RUN(1);
        STORE32(r[SP] + kArgPointer, r[T0] + 4);
    // Decimal digits backwards from frame + 48 (a NUL there), then the run writer.
    RESUME(0xBFC09308)
        RUN(2);
        r[T1] = r[SP] + kDigitsEnd;
        STORE8(r[T1], 0);
    RESUME(0xBFC09314)
        // The divide first, its remainder where the digit's address needs it, its quotient
        // once the digit is stored.
        DIVU(r[S4], 10);
        RUN(1);
        r[T1] -= 1;
        r[T2] = MFHI();
        RUN(1);
        r[T2] = LOAD8S(kDebugDigits + r[T2]);
        STORE8(r[T1], r[T2]);
        r[T3] = r[S4];
        r[S4] = MFLO();
        RUN(3);
        GOTO_IF(r[T3] >= 10, 0xBFC09314);
    RESUME(0xBFC0933C)
        RUN(3);
        r[A0] = r[T1];
        r[A1] = r[SP] + kDigitsEnd - r[T1];
        CALL(kDebugRun, 0xBFC09348);
    RESUME(0xBFC09348)
        RUN(2);
        GOTO(0xBFC094A4);
    // 'x': the nibbles from the highest down, leading zeros skipped; the zero byte for 0.
    RESUME(0xBFC09350)
        r[T0] = LOAD32(r[SP] + kArgPointer);
        r[S4] = LOAD32(r[T0]);
        RUN(1);
        STORE32(r[SP] + kArgPointer, r[T0] + 4);
        RUN(2);
        r[S5] = 28;
        r[S6] = 0;
    RESUME(0xBFC09368)
        RUN(4);
        r[T0] = (r[S4] >> r[S5]) & 15;
        GOTO_IF(r[T0] == 0 && r[S6] == 0, 0xBFC09384);
    NOT_TAKEN(0xBFC09378)
        RUN(3);
        r[S6] = 1;
        r[A0] = kDebugDigits + r[T0];
        CALL(kDebugBytePointer, 0xBFC09384);
    RESUME(0xBFC09384)
        RUN(3);
        r[S5] -= 4;
        GOTO_IF(static_cast<i32>(r[S5]) >= 0, 0xBFC09368);
    // No digit written: the zero byte, by a call taken only then (its return is the block
    // after, where the other path goes on too).
    NOT_TAKEN(0xBFC09390)
        r[A0] = kDebugHexZero;
        BRANCH_CALL((RUN(1), r[S6] == 0), kDebugBytePointer, RUN(1));
    RESUME(0xBFC09398)
        RUN(2);
        GOTO(0xBFC094A4);
    // 'p': the prefix, then all eight nibbles.
    RESUME(0xBFC093A0)
        r[T0] = LOAD32(r[SP] + kArgPointer);
        r[S4] = LOAD32(r[T0]);
        RUN(1);
        STORE32(r[SP] + kArgPointer, r[T0] + 4);
        RUN(3);
        r[A0] = kDebugPointerPrefix;
        r[A1] = 2;
        CALL(kDebugRun, 0xBFC093BC);
    RESUME(0xBFC093BC)
        RUN(1);
        r[S5] = 28;
    RESUME(0xBFC093C0)
        RUN(5);
        r[A0] = kDebugDigits + ((r[S4] >> r[S5]) & 15);
        CALL(kDebugBytePointer, 0xBFC093D4);
    RESUME(0xBFC093D4)
        RUN(2);
        r[S5] -= 4;
        GOTO_IF(static_cast<i32>(r[S5]) >= 0, 0xBFC093C0);
    NOT_TAKEN(0xBFC093DC)
        RUN(2);
        GOTO(0xBFC094A4);
    // 's': right-justified with the fill byte; a null string is the fill alone.
    RESUME(0xBFC093E4)
        r[T0] = LOAD32(r[SP] + kArgPointer);
        r[S7] = LOAD32(r[T0]);
        RUN(1);
        STORE32(r[SP] + kArgPointer, r[T0] + 4);
        RUN(2);
        r[S6] = 0;
        r[S5] = r[S2];
        GOTO_IF(r[S7] == 0, 0xBFC09410);
    RESUME(0xBFC093FC)
        r[T0] = LOAD8S(r[S7] + r[S6]);
        RUN(3);
        if (r[T0] != 0)
            r[S6] += 1;
        GOTO_IF(r[T0] != 0, 0xBFC093FC);
    RESUME(0xBFC0940C)
        RUN(1);
        r[S5] = r[S2] - r[S6];
    RESUME(0xBFC09410)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[S5]) <= 0, 0xBFC09428);
    NOT_TAKEN(0xBFC09418)
        RUN(2);
        r[S5] -= 1;
        r[A0] = kDebugFill;
        CALL(kDebugBytePointer, 0xBFC09420);
    RESUME(0xBFC09420)
        RUN(2);
        GOTO(0xBFC09410);
    RESUME(0xBFC09428)
        RUN(2);
        GOTO_IF(r[S7] == 0, 0xBFC094A4);
    NOT_TAKEN(0xBFC09430)
        RUN(2);
        r[A0] = r[S7];
        r[A1] = r[S6];
        CALL(kDebugRun, 0xBFC09438);
    RESUME(0xBFC09438)
        RUN(2);
        GOTO(0xBFC094A4);
    // 'c': the argument's low byte, through frame + 52.
    RESUME(0xBFC09440)
        r[T0] = LOAD32(r[SP] + kArgPointer);
        r[T1] = LOAD32(r[T0]);
        RUN(1);
        STORE32(r[SP] + kArgPointer, r[T0] + 4);
        STORE8(r[SP] + kCharacter, r[T1]);
        RUN(2);
        r[A0] = r[SP] + kCharacter;
        CALL(kDebugBytePointer, 0xBFC0945C);
    RESUME(0xBFC0945C)
        RUN(2);
        GOTO(0xBFC094A4);
    RESUME(0xBFC09464)
        RUN(2);
        r[A0] = kPercentByte;
        CALL(kDebugBytePointer, 0xBFC0946C);
    RESUME(0xBFC0946C)
        RUN(2);
        GOTO(0xBFC094A4);
    // The format ended inside a directive: the percent byte, and the print is over.
    RESUME(0xBFC09474)
        RUN(2);
        r[A0] = kPercentByte;
        CALL(kDebugBytePointer, 0xBFC0947C);
    RESUME(0xBFC0947C)
        RUN(2);
        GOTO(0xBFC094C0);
    // Anything else: the ROM's message, the character, the closing byte; no argument.
    RESUME(0xBFC09484)
        RUN(3);
        r[A0] = kDebugUnlistedMessage;
        r[A1] = kDebugUnlistedBytes;
        CALL(kDebugRun, 0xBFC09490);
    RESUME(0xBFC09490)
        RUN(2);
        r[A0] = r[S0];
        CALL(kDebugBytePointer, 0xBFC09498);
    RESUME(0xBFC09498)
        RUN(2);
        r[A0] = kDebugUnlistedEnd;
        CALL(kDebugBytePointer, 0xBFC094A0);
    RESUME(0xBFC094A0)
        RUN(1);
    RESUME(0xBFC094A4)
        RUN(3);
        r[S0] += 1;
        r[S1] = r[S0];
        GOTO(0xBFC09244);
    // The end of the format: what is left of the literal run.
    RESUME(0xBFC094B0)
        RUN(2);
        GOTO_IF(r[S0] == r[S1], 0xBFC094C0);
    NOT_TAKEN(0xBFC094B8)
        RUN(2);
        r[A0] = r[S1];
        r[A1] = r[S0] - r[S1];
        CALL(kDebugRun, 0xBFC094C0);
    RESUME(0xBFC094C0)
        r[S0] = LOAD32(r[SP] + kSaved);
        r[S1] = LOAD32(r[SP] + kSaved + 4);
        r[S2] = LOAD32(r[SP] + kSaved + 8);
        r[S3] = LOAD32(r[SP] + kSaved + 12);
        r[S4] = LOAD32(r[SP] + kSaved + 16);
        r[S5] = LOAD32(r[SP] + kSaved + 20);
        r[S6] = LOAD32(r[SP] + kSaved + 24);
        r[S7] = LOAD32(r[SP] + kSaved + 28);
        r[RA] = LOAD32(r[SP] + kSaved + 32);
        RUN(2);
        r[SP] += kFrame;
        RETURN();
    ROUTINE_END
}
