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

} // namespace

// The run writer: each byte sign-extended to the byte output routine (s0 = p, s1 = end).
BIOS_ROUTINE(VireZAZI, 1FC09198, 18, 0xBFC091B0, 0xBFC091B8, 0xBFC091CC, 0xBFC091D8)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 32;
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 20, r[S1]);
        k.store32(r[SP] + 24, r[RA]);
        k.run(2);
        r[S0] = r[A0];
        r[S1] = r[A0] + r[A1];
    RESUME(0xBFC091B0)
        k.run(2);
        if (r[S0] == r[S1])
            GOTO(0xBFC091CC);
    RESUME(0xBFC091B8)
        r[A0] = k.load8s(r[S0]);
        k.run(4);
        r[S0] += 1;
        CALL(kDebugByte, 0xBFC091CC);
    RESUME(0xBFC091CC)
        k.run(2);
        if (r[S0] != r[S1])
            GOTO(0xBFC091B8);
        r[RA] = k.load32(r[SP] + 24);
    RESUME(0xBFC091D8)
        r[S0] = k.load32(r[SP] + 16);
        r[S1] = k.load32(r[SP] + 20);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// The byte writer: the byte at a0 to the byte output routine, which returns to the caller.
BIOS_ROUTINE(VireZAZI, 1FC091E0, 3)
{
    ROUTINE_BEGIN
        r[A0] = k.load8s(r[A0]);
        k.run(2);
        JUMP(kDebugByte);
    ROUTINE_END
}

// The compact formatted print.
BIOS_ROUTINE(VireZAZI, 1FC091EC, 192, 0xBFC091F4, 0xBFC09244, 0xBFC0925C, 0xBFC09268, 0xBFC09270, 0xBFC0928C,
             0xBFC092CC, 0xBFC092E4, 0xBFC092F0, 0xBFC092F8, 0xBFC09308, 0xBFC09314, 0xBFC0933C, 0xBFC09348,
             0xBFC09350, 0xBFC09368, 0xBFC09384, 0xBFC09398, 0xBFC093A0, 0xBFC093BC, 0xBFC093C0, 0xBFC093D4,
             0xBFC093E4, 0xBFC093FC, 0xBFC0940C, 0xBFC09410, 0xBFC09420, 0xBFC09428, 0xBFC09438, 0xBFC09440,
             0xBFC0945C, 0xBFC09464, 0xBFC0946C, 0xBFC09474, 0xBFC0947C, 0xBFC09484, 0xBFC09490, 0xBFC09498,
             0xBFC094A0, 0xBFC094A4, 0xBFC094B0, 0xBFC094C0)
{
    ROUTINE_BEGIN
        k.run(2);
        if (r[A0] == 0)
            RETURN();
    RESUME(0xBFC091F4)
        k.run(1);
        r[SP] -= kFrame;
        k.store32(r[SP] + kSaved, r[S0]);
        k.store32(r[SP] + kSaved + 4, r[S1]);
        k.store32(r[SP] + kSaved + 8, r[S2]);
        k.store32(r[SP] + kSaved + 12, r[S3]);
        k.store32(r[SP] + kSaved + 16, r[S4]);
        k.store32(r[SP] + kSaved + 20, r[S5]);
        k.store32(r[SP] + kSaved + 24, r[S6]);
        k.store32(r[SP] + kSaved + 28, r[S7]);
        k.store32(r[SP] + kSaved + 32, r[RA]);
        k.store32(r[SP] + kArgs, r[A1]);
        k.store32(r[SP] + kArgs + 4, r[A2]);
        k.store32(r[SP] + kArgs + 8, r[A3]);
        k.run(1);
        k.store32(r[SP] + kArgPointer, r[SP] + kArgs);
        k.run(5);
        r[S0] = r[A0];
        r[S1] = r[A0];
    RESUME(0xBFC09244)
        r[T0] = k.load8s(r[S0]);
        k.run(5);
        if (r[T0] == 0)
            GOTO(0xBFC094B0);
        if (r[T0] == '%')
            GOTO(0xBFC0925C);
        r[S0] += 1;
        GOTO(0xBFC09244);
    RESUME(0xBFC0925C)
        k.run(3);
        r[A0] = r[S1];
        r[A1] = r[S0] - r[S1];
        CALL(kDebugRun, 0xBFC09268);
    RESUME(0xBFC09268)
        k.run(2);
        r[S0] += 1;
        r[S2] = 0;
    RESUME(0xBFC09270)
        r[T0] = k.load8s(r[S0]);
        k.run(6);
        if (is_digit(r[T0])) {
            r[S2] = r[S2] * 10 + (r[T0] - '0');
            r[S0] += 1;
            GOTO(0xBFC09270);
        }
    RESUME(0xBFC0928C)
        k.run(16);
        r[S3] = r[T0];
        switch (r[S3]) {
        case 'd':
        case 'i':
            GOTO(0xBFC092CC);
        case 'u':
            GOTO(0xBFC092F8);
        case 'x':
            GOTO(0xBFC09350);
        case 'p':
            GOTO(0xBFC093A0);
        case 's':
            GOTO(0xBFC093E4);
        case 'c':
            GOTO(0xBFC09440);
        case '%':
            GOTO(0xBFC09464);
        case 0:
            GOTO(0xBFC09474);
        default:
            GOTO(0xBFC09484);
        }
    // 'd', 'i': the minus byte and the magnitude, then as 'u'.
    RESUME(0xBFC092CC)
        r[T0] = k.load32(r[SP] + kArgPointer);
        r[S4] = k.load32(r[T0]);
        k.run(1);
        k.store32(r[SP] + kArgPointer, r[T0] + 4);
        k.run(2);
        if (static_cast<i32>(r[S4]) >= 0)
            GOTO(0xBFC09308);
    RESUME(0xBFC092E4)
        k.run(3);
        r[S4] = 0 - r[S4];
        r[A0] = kDebugMinus;
        CALL(kDebugBytePointer, 0xBFC092F0);
    RESUME(0xBFC092F0)
        k.run(2);
        GOTO(0xBFC09308);
    RESUME(0xBFC092F8)
        r[T0] = k.load32(r[SP] + kArgPointer);
        r[S4] = k.load32(r[T0]);
        k.run(1);
        k.store32(r[SP] + kArgPointer, r[T0] + 4);
    // Decimal digits backwards from frame + 48 (a NUL there), then the run writer.
    RESUME(0xBFC09308)
        k.run(2);
        r[T1] = r[SP] + kDigitsEnd;
        k.store8(r[T1], 0);
    RESUME(0xBFC09314)
        k.run(4);
        r[T1] -= 1;
        r[T2] = k.load8s(kDebugDigits + r[S4] % 10);
        k.store8(r[T1], r[T2]);
        k.run(4);
        r[T3] = r[S4];
        r[S4] = r[S4] / 10;
        if (r[T3] >= 10)
            GOTO(0xBFC09314);
    RESUME(0xBFC0933C)
        k.run(3);
        r[A0] = r[T1];
        r[A1] = r[SP] + kDigitsEnd - r[T1];
        CALL(kDebugRun, 0xBFC09348);
    RESUME(0xBFC09348)
        k.run(2);
        GOTO(0xBFC094A4);
    // 'x': the nibbles from the highest down, leading zeros skipped; the zero byte for 0.
    RESUME(0xBFC09350)
        r[T0] = k.load32(r[SP] + kArgPointer);
        r[S4] = k.load32(r[T0]);
        k.run(1);
        k.store32(r[SP] + kArgPointer, r[T0] + 4);
        k.run(2);
        r[S5] = 28;
        r[S6] = 0;
    RESUME(0xBFC09368)
        k.run(7);
        r[T0] = (r[S4] >> r[S5]) & 15;
        if (r[T0] == 0 && r[S6] == 0)
            GOTO(0xBFC09384);
        r[S6] = 1;
        r[A0] = kDebugDigits + r[T0];
        CALL(kDebugBytePointer, 0xBFC09384);
    RESUME(0xBFC09384)
        k.run(3);
        r[S5] -= 4;
        if (static_cast<i32>(r[S5]) >= 0)
            GOTO(0xBFC09368);
        k.run(2);
        if (r[S6] != 0)
            GOTO(0xBFC094A4);
        r[A0] = kDebugHexZero;
        CALL(kDebugBytePointer, 0xBFC09398);
    RESUME(0xBFC09398)
        k.run(2);
        GOTO(0xBFC094A4);
    // 'p': the prefix, then all eight nibbles.
    RESUME(0xBFC093A0)
        r[T0] = k.load32(r[SP] + kArgPointer);
        r[S4] = k.load32(r[T0]);
        k.run(1);
        k.store32(r[SP] + kArgPointer, r[T0] + 4);
        k.run(3);
        r[A0] = kDebugPointerPrefix;
        r[A1] = 2;
        CALL(kDebugRun, 0xBFC093BC);
    RESUME(0xBFC093BC)
        k.run(1);
        r[S5] = 28;
    RESUME(0xBFC093C0)
        k.run(5);
        r[A0] = kDebugDigits + ((r[S4] >> r[S5]) & 15);
        CALL(kDebugBytePointer, 0xBFC093D4);
    RESUME(0xBFC093D4)
        k.run(4);
        r[S5] -= 4;
        if (static_cast<i32>(r[S5]) >= 0)
            GOTO(0xBFC093C0);
        GOTO(0xBFC094A4);
    // 's': right-justified with the fill byte; a null string is the fill alone.
    RESUME(0xBFC093E4)
        r[T0] = k.load32(r[SP] + kArgPointer);
        r[S7] = k.load32(r[T0]);
        k.run(1);
        k.store32(r[SP] + kArgPointer, r[T0] + 4);
        k.run(2);
        r[S6] = 0;
        r[S5] = r[S2];
        if (r[S7] == 0)
            GOTO(0xBFC09410);
    RESUME(0xBFC093FC)
        r[T0] = k.load8s(r[S7] + r[S6]);
        k.run(3);
        if (r[T0] != 0) {
            r[S6] += 1;
            GOTO(0xBFC093FC);
        }
    RESUME(0xBFC0940C)
        k.run(1);
        r[S5] = r[S2] - r[S6];
    RESUME(0xBFC09410)
        k.run(4);
        if (static_cast<i32>(r[S5]) <= 0)
            GOTO(0xBFC09428);
        r[S5] -= 1;
        r[A0] = kDebugFill;
        CALL(kDebugBytePointer, 0xBFC09420);
    RESUME(0xBFC09420)
        k.run(2);
        GOTO(0xBFC09410);
    RESUME(0xBFC09428)
        k.run(4);
        if (r[S7] == 0)
            GOTO(0xBFC094A4);
        r[A0] = r[S7];
        r[A1] = r[S6];
        CALL(kDebugRun, 0xBFC09438);
    RESUME(0xBFC09438)
        k.run(2);
        GOTO(0xBFC094A4);
    // 'c': the argument's low byte, through frame + 52.
    RESUME(0xBFC09440)
        r[T0] = k.load32(r[SP] + kArgPointer);
        r[T1] = k.load32(r[T0]);
        k.run(1);
        k.store32(r[SP] + kArgPointer, r[T0] + 4);
        k.store8(r[SP] + kCharacter, r[T1]);
        k.run(2);
        r[A0] = r[SP] + kCharacter;
        CALL(kDebugBytePointer, 0xBFC0945C);
    RESUME(0xBFC0945C)
        k.run(2);
        GOTO(0xBFC094A4);
    RESUME(0xBFC09464)
        k.run(2);
        r[A0] = kPercentByte;
        CALL(kDebugBytePointer, 0xBFC0946C);
    RESUME(0xBFC0946C)
        k.run(2);
        GOTO(0xBFC094A4);
    // The format ended inside a directive: the percent byte, and the print is over.
    RESUME(0xBFC09474)
        k.run(2);
        r[A0] = kPercentByte;
        CALL(kDebugBytePointer, 0xBFC0947C);
    RESUME(0xBFC0947C)
        k.run(2);
        GOTO(0xBFC094C0);
    // Anything else: the ROM's message, the character, the closing byte; no argument.
    RESUME(0xBFC09484)
        k.run(3);
        r[A0] = kDebugUnlistedMessage;
        r[A1] = kDebugUnlistedBytes;
        CALL(kDebugRun, 0xBFC09490);
    RESUME(0xBFC09490)
        k.run(2);
        r[A0] = r[S0];
        CALL(kDebugBytePointer, 0xBFC09498);
    RESUME(0xBFC09498)
        k.run(2);
        r[A0] = kDebugUnlistedEnd;
        CALL(kDebugBytePointer, 0xBFC094A0);
    RESUME(0xBFC094A0)
        k.run(1);
    RESUME(0xBFC094A4)
        k.run(3);
        r[S0] += 1;
        r[S1] = r[S0];
        GOTO(0xBFC09244);
    // The end of the format: what is left of the literal run.
    RESUME(0xBFC094B0)
        k.run(4);
        if (r[S0] == r[S1])
            GOTO(0xBFC094C0);
        r[A0] = r[S1];
        r[A1] = r[S0] - r[S1];
        CALL(kDebugRun, 0xBFC094C0);
    RESUME(0xBFC094C0)
        r[S0] = k.load32(r[SP] + kSaved);
        r[S1] = k.load32(r[SP] + kSaved + 4);
        r[S2] = k.load32(r[SP] + kSaved + 8);
        r[S3] = k.load32(r[SP] + kSaved + 12);
        r[S4] = k.load32(r[SP] + kSaved + 16);
        r[S5] = k.load32(r[SP] + kSaved + 20);
        r[S6] = k.load32(r[SP] + kSaved + 24);
        r[S7] = k.load32(r[SP] + kSaved + 28);
        r[RA] = k.load32(r[SP] + kSaved + 32);
        k.run(2);
        r[SP] += kFrame;
        RETURN();
    ROUTINE_END
}
