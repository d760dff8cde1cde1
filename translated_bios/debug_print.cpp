// The compact formatted print that writes straight to the debug port of expansion region 2
// through the byte output routine (one byte store each), with its two feeders: a counted run
// of bytes, and the byte a pointer points at. Its vocabulary is small and fixed: d i u x p s
// c %, a decimal width that only the string directive uses, and a ROM message for anything
// else. The bytes it prints besides the format's own (digits, signs, fill, prefix) are ROM
// data.
//
// Registers across its calls: s0 scan position, s1 start of the literal run, s2 width, s3 the
// directive character, s4 the value, s5 the nibble shift or the fill count, s6 digits seen
// or the string's length, s7 the string; the argument pointer lives at frame + 56.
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

constexpr i32 s(u32 v)
{
    return static_cast<i32>(v);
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
BIOS_ROUTINE(VireZAZI, 1FC091EC, 255, 0xBFC091F4, 0xBFC09238, 0xBFC09248, 0xBFC09254, 0xBFC0925C, 0xBFC09268, 0xBFC09270, 0xBFC09284,
             0xBFC0929C, 0xBFC092AC, 0xBFC092B8, 0xBFC092C4, 0xBFC092D0, 0xBFC092DC, 0xBFC092E8, 0xBFC092F0,
             0xBFC092F8, 0xBFC09304, 0xBFC0930C, 0xBFC09318, 0xBFC09324, 0xBFC09330, 0xBFC09338, 0xBFC09344,
             0xBFC09350, 0xBFC0935C, 0xBFC09364, 0xBFC0937C, 0xBFC09388, 0xBFC09390, 0xBFC093A0, 0xBFC093AC,
             0xBFC093B8, 0xBFC093BC, 0xBFC093E0, 0xBFC093F0, 0xBFC093F8, 0xBFC09410, 0xBFC09420, 0xBFC09424,
             0xBFC0942C, 0xBFC09438, 0xBFC09444, 0xBFC0944C, 0xBFC09454, 0xBFC0945C, 0xBFC09478, 0xBFC0947C,
             0xBFC09490, 0xBFC0949C, 0xBFC094A4, 0xBFC094BC, 0xBFC094CC, 0xBFC094D4, 0xBFC094E0, 0xBFC094EC,
             0xBFC094F4, 0xBFC09500, 0xBFC09508, 0xBFC09514, 0xBFC09520, 0xBFC09528, 0xBFC09530, 0xBFC0954C,
             0xBFC09554, 0xBFC0955C, 0xBFC09564, 0xBFC0956C, 0xBFC09574, 0xBFC09580, 0xBFC09588, 0xBFC09590,
             0xBFC09594, 0xBFC095A0, 0xBFC095A8, 0xBFC095B4, 0xBFC095E0)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_IF(r[A0] == 0, 0xBFC095E0);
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
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A0];
    // The scan: a byte other than '%' joins the literal run; a '%' writes the run so far
    // (also when it is empty) and reads the directive.
    RESUME(0xBFC09238)
        r[T0] = LOAD8S(r[S0]);
        RUN(3);
        GOTO_IF(r[T0] == 0, 0xBFC095A0);
    RESUME(0xBFC09248)
        RUN(3);
        GOTO_IF(r[T0] == '%', 0xBFC0925C);
    RESUME(0xBFC09254)
        RUN(2);
        r[S0] += 1;
        GOTO(0xBFC09238);
    RESUME(0xBFC0925C)
        RUN(3);
        r[A0] = r[S1];
        r[A1] = r[S0] - r[S1];
        CALL(kDebugRun, 0xBFC09268);
    // The width: decimal digits only.
    RESUME(0xBFC09268)
        RUN(2);
        r[S0] += 1;
        r[S2] = 0;
    RESUME(0xBFC09270)
        r[T0] = LOAD8S(r[S0]);
        RUN(4);
        GOTO_IF(!is_digit(r[T0]), 0xBFC0929C);
    RESUME(0xBFC09284)
        RUN(6);
        r[S2] = r[S2] * 10 + (r[T0] - '0');
        r[S0] += 1;
        GOTO(0xBFC09270);
    // The directive character, by a tree of compares: equal to a node's character goes to
    // its case, above it to the subtree of the higher characters.
    RESUME(0xBFC0929C)
        RUN(4);
        r[S3] = r[T0];
        GOTO_IF(r[S3] == 'i', 0xBFC09364);
    RESUME(0xBFC092AC)
        RUN(3);
        GOTO_IF(s(r[S3]) > 'i', 0xBFC0930C);
    RESUME(0xBFC092B8)
        RUN(3);
        GOTO_IF(r[S3] == 'c', 0xBFC09530);
    RESUME(0xBFC092C4)
        RUN(3);
        GOTO_IF(s(r[S3]) > 'c', 0xBFC092F8);
    RESUME(0xBFC092D0)
        RUN(3);
        GOTO_IF(r[S3] == '%', 0xBFC09554);
    RESUME(0xBFC092DC)
        RUN(3);
        GOTO_IF(s(r[S3]) > '%', 0xBFC09574);
    RESUME(0xBFC092E8)
        RUN(2);
        GOTO_IF(r[S3] == 0, 0xBFC09564);
    RESUME(0xBFC092F0)
        RUN(2);
        GOTO(0xBFC09574);
    RESUME(0xBFC092F8)
        RUN(3);
        GOTO_IF(r[S3] == 'd', 0xBFC09364);
    RESUME(0xBFC09304)
        RUN(2);
        GOTO(0xBFC09574);
    RESUME(0xBFC0930C)
        RUN(3);
        GOTO_IF(r[S3] == 's', 0xBFC094A4);
    RESUME(0xBFC09318)
        RUN(3);
        GOTO_IF(s(r[S3]) > 's', 0xBFC09338);
    RESUME(0xBFC09324)
        RUN(3);
        GOTO_IF(r[S3] == 'p', 0xBFC0945C);
    RESUME(0xBFC09330)
        RUN(2);
        GOTO(0xBFC09574);
    RESUME(0xBFC09338)
        RUN(3);
        GOTO_IF(r[S3] == 'u', 0xBFC09390);
    RESUME(0xBFC09344)
        RUN(3);
        GOTO_IF(s(r[S3]) < 'u', 0xBFC09574);
    RESUME(0xBFC09350)
        RUN(3);
        GOTO_IF(r[S3] == 'x', 0xBFC093F8);
    RESUME(0xBFC0935C)
        RUN(2);
        GOTO(0xBFC09574);
    // 'd', 'i': the minus byte and the magnitude, then as 'u'.
    RESUME(0xBFC09364)
        r[T0] = LOAD32(r[SP] + kArgPointer);
        r[S4] = LOAD32(r[T0]);
        RUN(1);
        STORE32(r[SP] + kArgPointer, r[T0] + 4);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[S4]) >= 0, 0xBFC093A0);
    RESUME(0xBFC0937C)
        RUN(3);
        r[S4] = 0 - r[S4];
        r[A0] = kDebugMinus;
        CALL(kDebugBytePointer, 0xBFC09388);
    RESUME(0xBFC09388)
        RUN(2);
        GOTO(0xBFC093A0);
    RESUME(0xBFC09390)
        r[T0] = LOAD32(r[SP] + kArgPointer);
        r[S4] = LOAD32(r[T0]);
        RUN(1);
        STORE32(r[SP] + kArgPointer, r[T0] + 4);
    // Decimal digits backwards from frame + 48 (a NUL there), then the run writer. The
    // divide by the 10 in t3 checks its divisor as the assembler's divide does: the trap
    // after it is never reached.
    RESUME(0xBFC093A0)
        RUN(2);
        r[T1] = r[SP] + kDigitsEnd;
        STORE8(r[T1], 0);
    RESUME(0xBFC093AC)
        RUN(2);
        r[T3] = 10;
        DIVU(r[S4], r[T3]);
        GOTO_IF(r[T3] != 0, 0xBFC093BC);
    RESUME(0xBFC093B8)
        BREAK(7);
        LEAVE_AS_IS();
    RESUME(0xBFC093BC)
        r[T2] = MFHI();
        RUN(1);
        r[T1] -= 1;
        RUN(1);
        r[T2] = LOAD8S(kDebugDigits + r[T2]);
        const bool more = r[S4] >= 10;
        RUN(1);
        r[S4] = MFLO();
        STORE8(r[T1], r[T2]);
        RUN(2);
        GOTO_IF(more, 0xBFC093AC);
    RESUME(0xBFC093E0)
        RUN(4);
        r[A0] = r[T1];
        r[A1] = r[SP] + kDigitsEnd - r[T1];
        CALL(kDebugRun, 0xBFC093F0);
    RESUME(0xBFC093F0)
        RUN(2);
        GOTO(0xBFC09594);
    // 'x': the nibbles from the highest down, once a non-zero one has been seen; the zero
    // byte when none was written.
    RESUME(0xBFC093F8)
        r[T0] = LOAD32(r[SP] + kArgPointer);
        r[S4] = LOAD32(r[T0]);
        RUN(1);
        STORE32(r[SP] + kArgPointer, r[T0] + 4);
        RUN(2);
        r[S5] = 28;
        r[S6] = 0;
    RESUME(0xBFC09410)
        RUN(4);
        r[T0] = (r[S4] >> r[S5]) & 15;
        GOTO_IF(r[T0] == 0, 0xBFC09424);
    RESUME(0xBFC09420)
        RUN(1);
        r[S6] = 1;
    RESUME(0xBFC09424)
        RUN(2);
        GOTO_IF(r[S6] == 0, 0xBFC09438);
    RESUME(0xBFC0942C)
        RUN(3);
        r[A0] = kDebugDigits + r[T0];
        CALL(kDebugBytePointer, 0xBFC09438);
    RESUME(0xBFC09438)
        RUN(3);
        r[S5] -= 4;
        GOTO_IF(static_cast<i32>(r[S5]) >= 0, 0xBFC09410);
    RESUME(0xBFC09444)
        RUN(2);
        GOTO_IF(r[S6] != 0, 0xBFC09454);
    RESUME(0xBFC0944C)
        RUN(2);
        r[A0] = kDebugHexZero;
        CALL(kDebugBytePointer, 0xBFC09454);
    RESUME(0xBFC09454)
        RUN(2);
        GOTO(0xBFC09594);
    // 'p': the prefix, then all eight nibbles.
    RESUME(0xBFC0945C)
        r[T0] = LOAD32(r[SP] + kArgPointer);
        r[S4] = LOAD32(r[T0]);
        RUN(1);
        STORE32(r[SP] + kArgPointer, r[T0] + 4);
        RUN(3);
        r[A0] = kDebugPointerPrefix;
        r[A1] = 2;
        CALL(kDebugRun, 0xBFC09478);
    RESUME(0xBFC09478)
        RUN(1);
        r[S5] = 28;
    RESUME(0xBFC0947C)
        RUN(5);
        r[A0] = kDebugDigits + ((r[S4] >> r[S5]) & 15);
        CALL(kDebugBytePointer, 0xBFC09490);
    RESUME(0xBFC09490)
        RUN(3);
        r[S5] -= 4;
        GOTO_IF(static_cast<i32>(r[S5]) >= 0, 0xBFC0947C);
    RESUME(0xBFC0949C)
        RUN(2);
        GOTO(0xBFC09594);
    // 's': the fill byte for what the string's length leaves of the width, then the
    // string; a null string is the fill byte width times and nothing else.
    RESUME(0xBFC094A4)
        r[T0] = LOAD32(r[SP] + kArgPointer);
        r[S7] = LOAD32(r[T0]);
        RUN(1);
        STORE32(r[SP] + kArgPointer, r[T0] + 4);
        RUN(2);
        r[S6] = 0;
        GOTO_IF(r[S7] == 0, 0xBFC09508);
    RESUME(0xBFC094BC)
        RUN(1);
        r[T0] = LOAD8S(r[S7] + r[S6]);
        RUN(2);
        GOTO_IF(r[T0] == 0, 0xBFC094D4);
    RESUME(0xBFC094CC)
        RUN(2);
        r[S6] += 1;
        GOTO(0xBFC094BC);
    RESUME(0xBFC094D4)
        RUN(3);
        r[S5] = r[S2] - r[S6];
        GOTO_IF(static_cast<i32>(r[S5]) <= 0, 0xBFC094F4);
    RESUME(0xBFC094E0)
        RUN(3);
        r[S5] -= 1;
        r[A0] = kDebugFill;
        CALL(kDebugBytePointer, 0xBFC094EC);
    RESUME(0xBFC094EC)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[S5]) > 0, 0xBFC094E0);
    RESUME(0xBFC094F4)
        RUN(3);
        r[A0] = r[S7];
        r[A1] = r[S6];
        CALL(kDebugRun, 0xBFC09500);
    RESUME(0xBFC09500)
        RUN(2);
        GOTO(0xBFC09594);
    RESUME(0xBFC09508)
        RUN(3);
        r[S5] = r[S2];
        GOTO_IF(static_cast<i32>(r[S5]) <= 0, 0xBFC09528);
    RESUME(0xBFC09514)
        RUN(3);
        r[S5] -= 1;
        r[A0] = kDebugFill;
        CALL(kDebugBytePointer, 0xBFC09520);
    RESUME(0xBFC09520)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[S5]) > 0, 0xBFC09514);
    RESUME(0xBFC09528)
        RUN(2);
        GOTO(0xBFC09594);
    // 'c': the argument's low byte, through frame + 52.
    RESUME(0xBFC09530)
        r[T0] = LOAD32(r[SP] + kArgPointer);
        r[T1] = LOAD32(r[T0]);
        RUN(1);
        STORE32(r[SP] + kArgPointer, r[T0] + 4);
        STORE8(r[SP] + kCharacter, r[T1]);
        RUN(2);
        r[A0] = r[SP] + kCharacter;
        CALL(kDebugBytePointer, 0xBFC0954C);
    RESUME(0xBFC0954C)
        RUN(2);
        GOTO(0xBFC09594);
    RESUME(0xBFC09554)
        RUN(2);
        r[A0] = kPercentByte;
        CALL(kDebugBytePointer, 0xBFC0955C);
    RESUME(0xBFC0955C)
        RUN(2);
        GOTO(0xBFC09594);
    // The format ended inside a directive: the percent byte, and the print is over.
    RESUME(0xBFC09564)
        RUN(2);
        r[A0] = kPercentByte;
        CALL(kDebugBytePointer, 0xBFC0956C);
    RESUME(0xBFC0956C)
        RUN(2);
        GOTO(0xBFC095B4);
    // Anything else: the ROM's message, the character, the closing byte; no argument.
    RESUME(0xBFC09574)
        RUN(3);
        r[A0] = kDebugUnlistedMessage;
        r[A1] = kDebugUnlistedBytes;
        CALL(kDebugRun, 0xBFC09580);
    RESUME(0xBFC09580)
        RUN(2);
        r[A0] = r[S0];
        CALL(kDebugBytePointer, 0xBFC09588);
    RESUME(0xBFC09588)
        RUN(2);
        r[A0] = kDebugUnlistedEnd;
        CALL(kDebugBytePointer, 0xBFC09590);
    RESUME(0xBFC09590)
        RUN(1);
    RESUME(0xBFC09594)
        RUN(3);
        r[S0] += 1;
        r[S1] = r[S0];
        GOTO(0xBFC09238);
    // The end of the format: what is left of the literal run.
    RESUME(0xBFC095A0)
        RUN(2);
        GOTO_IF(r[S0] == r[S1], 0xBFC095B4);
    RESUME(0xBFC095A8)
        RUN(3);
        r[A0] = r[S1];
        r[A1] = r[S0] - r[S1];
        CALL(kDebugRun, 0xBFC095B4);
    RESUME(0xBFC095B4)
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
    // A null format: back at once, nothing saved.
    RESUME(0xBFC095E0)
        RUN(2);
        RETURN();
    ROUTINE_END
}
