// The formatted-output engine and its conversion handlers: one guest routine that the
// translation splits into nine bodies at its jump targets, sharing one 184-byte frame and
// one register state. It walks a format text in guest memory and hands literal runs,
// padding and converted texts to the caller's output routine (a0 text, a1 length, a2 the
// extra word), counting what it hands out. Which conversion characters exist, with their
// bases, digit sets, signedness, prefixes and handlers, is the ROM's conversion table; no
// guest text reaches a host format.
//
// Registers across the output calls: s0 format position, s1 argument pointer, s2 count,
// s3 output routine, s4 flags, s5 width, s6 precision (a handler leaves the text's length
// there), s7 the conversion record, fp the text's address. In the padding step s4 and s5
// hold the spaces before and after the text. The frame keeps the extra word in the
// caller's a1 slot (frame + 188); handlers build texts in frame + 16 .. frame + 115.
#include "translated_bios/routine_set.h"
#include "translated_bios/service_addresses.h"

using namespace kit;
using namespace virezazi;

namespace {

constexpr u32 kLeft = 0x01;
constexpr u32 kZeroFill = 0x02;
constexpr u32 kCentre = 0x04;
constexpr u32 kAlternate = 0x08;
constexpr u32 kPlus = 0x10;
constexpr u32 kSpace = 0x20;

constexpr u32 kExtra = kFormatFrame + 4;  // the caller's a1 slot
constexpr u32 kScratch = 16;
constexpr u32 kScratchEnd = 116;
constexpr u32 kEchoLength = 132;
constexpr u32 kEchoCharacter = 136;
constexpr u32 kSaved = 144;  // s0-s7, fp, ra

// Record fields.
constexpr u32 kBase = 4;
constexpr u32 kDigits = 8;
constexpr u32 kSigned = 12;
constexpr u32 kPrefix = 16;
constexpr u32 kHandler = 20;
constexpr u32 kCharacterFromArgument = 7;
constexpr u32 kOrdinal = 12;
constexpr u32 kEscapedMax = 99;

// Where the padding step goes back to the scan (past the conversion character), and where
// it hands the text and the spaces after it to the escaped-string body's continuation.
constexpr u32 kFormatNext = 0xBFC08C14;
constexpr u32 kFormatPaddingText = 0xBFC090B0;
// The space flag's bit is the space character, which the integer handler uses as its sign.
static_assert(kSpace == ' ');

constexpr bool is_digit(u32 c)
{
    return c - '0' < 10;
}

constexpr i32 s(u32 v)
{
    return static_cast<i32>(v);
}

} // namespace

// ---- The engine: entry, format scan, directive parsing, lookup, dispatch, return ----
BIOS_ROUTINE(VireZAZI, 1FC088F0, 218, 0xBFC08950, 0xBFC0895C, 0xBFC08968, 0xBFC0896C, 0xBFC0897C, 0xBFC08988, 0xBFC089A8,
             0xBFC089B8, 0xBFC089C8, 0xBFC089E0, 0xBFC089E8, 0xBFC089F0, 0xBFC08A00, 0xBFC08A0C, 0xBFC08A18, 0xBFC08A24,
             0xBFC08A30, 0xBFC08A3C, 0xBFC08A40, 0xBFC08A48, 0xBFC08A50, 0xBFC08A58, 0xBFC08A60, 0xBFC08A68, 0xBFC08A70,
             0xBFC08A7C, 0xBFC08A80, 0xBFC08A8C, 0xBFC08AA0, 0xBFC08ABC, 0xBFC08AC8, 0xBFC08AD0, 0xBFC08AE0, 0xBFC08AE8,
             0xBFC08AF4, 0xBFC08B00, 0xBFC08B14, 0xBFC08B28, 0xBFC08B44, 0xBFC08B50, 0xBFC08B58, 0xBFC08B68, 0xBFC08B6C,
             0xBFC08B78, 0xBFC08B84, 0xBFC08B8C, 0xBFC08B98, 0xBFC08BAC, 0xBFC08BB8, 0xBFC08BC0, 0xBFC08BCC, 0xBFC08BD4,
             0xBFC08BEC, 0xBFC08BF4, 0xBFC08C14, 0xBFC08C20, 0xBFC08C24)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kFormatFrame;
        STORE32(r[SP] + kSaved, r[S0]);
        STORE32(r[SP] + kSaved + 4, r[S1]);
        STORE32(r[SP] + kSaved + 8, r[S2]);
        STORE32(r[SP] + kSaved + 12, r[S3]);
        STORE32(r[SP] + kSaved + 16, r[S4]);
        STORE32(r[SP] + kSaved + 20, r[S5]);
        STORE32(r[SP] + kSaved + 24, r[S6]);
        STORE32(r[SP] + kSaved + 28, r[S7]);
        STORE32(r[SP] + kSaved + 32, r[FP]);
        STORE32(r[SP] + kSaved + 36, r[RA]);
        STORE32(r[SP] + kExtra, r[A1]);
        RUN(2);
        STORE32(r[SP] + 120, kFormatSpaces);
        RUN(1);
        STORE32(r[SP] + 124, kFormatHighRom);
        RUN(2);
        STORE32(r[SP] + 128, kFormatJumpTable);
        RUN(4);
        r[S3] = r[A0];
        r[S0] = r[A2];
        r[S1] = r[A3];
        r[S2] = 0;
    // The scan: a NUL ends it, a '%' starts a directive, anything else a literal run up to
    // the next '%' or NUL, handed out in one call.
    RESUME(0xBFC08950)
        r[T0] = LOAD8S(r[S0]);
        RUN(2);
        GOTO_IF(r[T0] == 0, 0xBFC08C20);
    RESUME(0xBFC0895C)
        RUN(3);
        GOTO_IF(r[T0] == '%', 0xBFC089B8);
    RESUME(0xBFC08968)
        RUN(1);
        r[T1] = r[S0];
    RESUME(0xBFC0896C)
        RUN(1);
        r[T1] += 1;
        r[T0] = LOAD8S(r[T1]);
        RUN(2);
        GOTO_IF(r[T0] == 0, 0xBFC08988);
    RESUME(0xBFC0897C)
        RUN(3);
        GOTO_IF(r[T0] != '%', 0xBFC0896C);
    RESUME(0xBFC08988)
        r[A2] = LOAD32(r[SP] + kExtra);
        RUN(7);
        r[A0] = r[S0];
        r[A1] = r[T1] - r[S0];
        r[S2] += r[A1];
        r[S0] = r[T1];
        CALL(r[S3], 0xBFC089A8);
    RESUME(0xBFC089A8)
        r[T0] = LOAD8S(r[S0]);
        RUN(3);
        GOTO_IF(r[T0] == 0, 0xBFC08C20);
    // A '%' with a NUL after it prints the percent byte and ends with -1.
    RESUME(0xBFC089B8)
        r[T0] = LOAD8S(r[S0] + 1);
        RUN(3);
        GOTO_IF(r[T0] != 0, 0xBFC089E8);
    RESUME(0xBFC089C8)
        r[A2] = LOAD32(r[SP] + kExtra);
        RUN(5);
        r[A0] = kPercentByte;
        r[A1] = 1;
        CALL(r[S3], 0xBFC089E0);
    RESUME(0xBFC089E0)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        GOTO(0xBFC08C24);
    // Flags, in any order and repeated: one compare each, a setter each, one step on.
    RESUME(0xBFC089E8)
        RUN(2);
        r[S0] += 1;
        r[S4] = 0;
    RESUME(0xBFC089F0)
        r[T0] = LOAD8S(r[S0]);
        RUN(3);
        GOTO_IF(r[T0] == '-', 0xBFC08A48);
    RESUME(0xBFC08A00)
        RUN(3);
        GOTO_IF(r[T0] == '0', 0xBFC08A50);
    RESUME(0xBFC08A0C)
        RUN(3);
        GOTO_IF(r[T0] == '=', 0xBFC08A58);
    RESUME(0xBFC08A18)
        RUN(3);
        GOTO_IF(r[T0] == '#', 0xBFC08A60);
    RESUME(0xBFC08A24)
        RUN(3);
        GOTO_IF(r[T0] == '+', 0xBFC08A68);
    RESUME(0xBFC08A30)
        RUN(3);
        GOTO_IF(r[T0] != ' ', 0xBFC08A70);
    RESUME(0xBFC08A3C)
        RUN(1);
        r[S4] |= kSpace;
    RESUME(0xBFC08A40)
        RUN(2);
        r[S0] += 1;
        GOTO(0xBFC089F0);
    RESUME(0xBFC08A48)
        RUN(2);
        r[S4] |= kLeft;
        GOTO(0xBFC08A40);
    RESUME(0xBFC08A50)
        RUN(2);
        r[S4] |= kZeroFill;
        GOTO(0xBFC08A40);
    RESUME(0xBFC08A58)
        RUN(2);
        r[S4] |= kCentre;
        GOTO(0xBFC08A40);
    RESUME(0xBFC08A60)
        RUN(2);
        r[S4] |= kAlternate;
        GOTO(0xBFC08A40);
    RESUME(0xBFC08A68)
        RUN(2);
        r[S4] |= kPlus;
        GOTO(0xBFC08A40);
    // Centre cancels left-justify. Width: '*' takes an argument word (negative: its
    // magnitude, left-justified), else decimal digits; at most 90.
    RESUME(0xBFC08A70)
        RUN(3);
        r[S5] = 0;
        GOTO_IF((r[S4] & kCentre) == 0, 0xBFC08A80);
    RESUME(0xBFC08A7C)
        RUN(1);
        r[S4] &= ~kLeft;
    RESUME(0xBFC08A80)
        RUN(3);
        GOTO_IF(r[T0] == '*', 0xBFC08AD0);
    RESUME(0xBFC08A8C)
        r[T0] = LOAD8S(r[S0]);
        RUN(4);
        GOTO_IF(!is_digit(r[T0]), 0xBFC08ABC);
    RESUME(0xBFC08AA0)
        RUN(7);
        r[S5] = r[S5] * 10 + (r[T0] - '0');
        r[S0] += 1;
        GOTO(0xBFC08A8C);
    RESUME(0xBFC08ABC)
        RUN(3);
        GOTO_IF(s(r[S5]) <= s(kFormatWidthMax), 0xBFC08AF4);
    RESUME(0xBFC08AC8)
        RUN(2);
        r[S5] = kFormatWidthMax;
        GOTO(0xBFC08AF4);
    RESUME(0xBFC08AD0)
        r[T1] = LOAD32(r[S1]);
        RUN(3);
        r[S1] += 4;
        r[S0] += 1;
        GOTO_IF(s(r[T1]) >= 0, 0xBFC08AE8);
    RESUME(0xBFC08AE0)
        RUN(2);
        r[T1] = 0 - r[T1];
        r[S4] |= kLeft;
    RESUME(0xBFC08AE8)
        RUN(2);
        r[S5] = r[T1];
        r[T0] = LOAD8S(r[S0]);
        GOTO(0xBFC08ABC);
    // Precision: '.' then '*' (the magnitude of an argument word) or digits; -1 without
    // '.'; at most 60.
    RESUME(0xBFC08AF4)
        RUN(3);
        r[S6] = 0xFFFFFFFF;
        GOTO_IF(r[T0] != '.', 0xBFC08B78);
    RESUME(0xBFC08B00)
        RUN(1);
        r[S0] += 1;
        r[T0] = LOAD8S(r[S0]);
        RUN(3);
        r[S6] = 0;
        GOTO_IF(r[T0] == '*', 0xBFC08B58);
    RESUME(0xBFC08B14)
        r[T0] = LOAD8S(r[S0]);
        RUN(4);
        GOTO_IF(!is_digit(r[T0]), 0xBFC08B44);
    RESUME(0xBFC08B28)
        RUN(7);
        r[S6] = r[S6] * 10 + (r[T0] - '0');
        r[S0] += 1;
        GOTO(0xBFC08B14);
    RESUME(0xBFC08B44)
        RUN(3);
        GOTO_IF(s(r[S6]) <= s(kFormatPrecisionMax), 0xBFC08B78);
    RESUME(0xBFC08B50)
        RUN(2);
        r[S6] = kFormatPrecisionMax;
        GOTO(0xBFC08B78);
    RESUME(0xBFC08B58)
        r[T1] = LOAD32(r[S1]);
        RUN(3);
        r[S1] += 4;
        r[S0] += 1;
        GOTO_IF(s(r[T1]) >= 0, 0xBFC08B6C);
    RESUME(0xBFC08B68)
        RUN(1);
        r[T1] = 0 - r[T1];
    RESUME(0xBFC08B6C)
        RUN(2);
        r[S6] = r[T1];
        r[T0] = LOAD8S(r[S0]);
        GOTO(0xBFC08B44);
    // One 'l' is skipped (every argument is one word); then the conversion character is
    // looked up in the table's records in order.
    RESUME(0xBFC08B78)
        RUN(3);
        GOTO_IF(r[T0] != 'l', 0xBFC08B8C);
    RESUME(0xBFC08B84)
        RUN(1);
        r[S0] += 1;
        r[T0] = LOAD8S(r[S0]);
    RESUME(0xBFC08B8C)
        RUN(3);
        r[T1] = kFormatTable;
        r[T2] = kFormatRecords;
    RESUME(0xBFC08B98)
        r[T3] = LOAD32(r[T1]);
        RUN(4);
        GOTO_IF(r[T3] == r[T0], 0xBFC08BC0);
    RESUME(0xBFC08BAC)
        RUN(3);
        r[T2] -= 1;
        r[T1] += kFormatRecordBytes;
        GOTO_IF(r[T2] != 0, 0xBFC08B98);
    RESUME(0xBFC08BB8)
        RUN(2);
        JUMP(kFormatUnlisted);
    // A record: 'p' forces the alternate form and width 8; a handler number of 13 or more
    // prints nothing; else on at the jump table's handler.
    RESUME(0xBFC08BC0)
        RUN(3);
        r[S7] = r[T1];
        GOTO_IF(r[T0] != 'p', 0xBFC08BD4);
    RESUME(0xBFC08BCC)
        RUN(2);
        r[S4] |= kAlternate;
        r[S5] = 8;
    RESUME(0xBFC08BD4)
        r[T2] = LOAD32(r[S7] + kHandler);
        RUN(5);
        GOTO_IF(r[T2] < kFormatHandlers, 0xBFC08BF4);
    RESUME(0xBFC08BEC)
        RUN(2);
        r[S6] = 0;
        JUMP(kFormatPadding);
    RESUME(0xBFC08BF4)
        RUN(2);
        r[T3] = LOAD32(kFormatJumpTable + (r[T2] << 2));
        RUN(5);
        JUMP(r[T3]);
    // Where the padding step comes back: past the conversion character.
    RESUME(0xBFC08C14)
        RUN(3);
        r[S0] += 1;
        GOTO(0xBFC08950);
    RESUME(0xBFC08C20)
        RUN(1);
        r[V0] = r[S2];
    RESUME(0xBFC08C24)
        r[S0] = LOAD32(r[SP] + kSaved);
        r[S1] = LOAD32(r[SP] + kSaved + 4);
        r[S2] = LOAD32(r[SP] + kSaved + 8);
        r[S3] = LOAD32(r[SP] + kSaved + 12);
        r[S4] = LOAD32(r[SP] + kSaved + 16);
        r[S5] = LOAD32(r[SP] + kSaved + 20);
        r[S6] = LOAD32(r[SP] + kSaved + 24);
        r[S7] = LOAD32(r[SP] + kSaved + 28);
        r[FP] = LOAD32(r[SP] + kSaved + 32);
        r[RA] = LOAD32(r[SP] + kSaved + 36);
        RUN(3);
        r[SP] += kFormatFrame;
        RETURN();
    ROUTINE_END
}

// ---- A conversion character no record holds: '%' and the character are echoed (only the
// '%' for a NUL, and the scan then stops on it), the text is empty ----
BIOS_ROUTINE(VireZAZI, 1FC08C58, 17, 0xBFC08C84)
{
    ROUTINE_BEGIN
        r[T0] = LOAD8S(r[S0]);
        RUN(1);
        STORE8(r[SP] + kScratch, '%');
        STORE8(r[SP] + kScratch + 1, r[T0]);
        RUN(2);
        r[T1] = r[T0] == 0 ? 1 : 2;
        STORE32(r[SP] + kEchoLength, r[T1]);
        STORE32(r[SP] + kEchoCharacter, r[T0]);
        r[A2] = LOAD32(r[SP] + kExtra);
        RUN(2);
        r[A0] = r[SP] + kScratch;
        r[A1] = r[T1];
        r[S2] += r[T1];
        CALL(r[S3], 0xBFC08C84);
    RESUME(0xBFC08C84)
        r[T0] = LOAD32(r[SP] + kEchoCharacter);
        RUN(2);
        if (r[T0] == 0)
            r[S0] -= 1;
        RUN(3);
        r[S6] = 0;
        JUMP(kFormatPadding);
    ROUTINE_END
}

// The padding step has two copies of one loop: the spaces counted in register n go out in
// pieces of 52 while 52 or more remain, then the rest, each through the output routine;
// on at `done` when none remain. Its block starts, in order: the test, the piece's size,
// the full piece, the piece taken off the count, the call, its return.
#define FORMAT_SPACE_PIECES(n, head, size, full, take, call, back, done)                                      \
    RESUME(head)                                                                                               \
        RUN(3);                                                                                                \
        r[T0] = s(r[n]) < s(kFormatSpacesMax) ? 1 : 0;                                                         \
        GOTO_IF(s(r[n]) <= 0, done);                                                                           \
    RESUME(size)                                                                                               \
        RUN(3);                                                                                                \
        r[A1] = r[n];                                                                                          \
        GOTO_IF(r[T0] != 0, take);                                                                             \
    RESUME(full)                                                                                               \
        RUN(1);                                                                                                \
        r[A1] = kFormatSpacesMax;                                                                              \
    RESUME(take)                                                                                               \
        r[A0] = LOAD32(r[SP] + 120);                                                                           \
        RUN(2);                                                                                                \
        r[n] -= r[A1];                                                                                         \
    RESUME(call)                                                                                               \
        r[A2] = LOAD32(r[SP] + kExtra);                                                                        \
        RUN(4);                                                                                                \
        r[S2] += r[A1];                                                                                        \
        CALL(r[S3], back);                                                                                     \
    RESUME(back)                                                                                               \
        RUN(2);                                                                                                \
        GOTO(head);

// ---- The integer handler, and the padding step every handler ends in ----
// Integer: t0 the argument, t1 the base, t8 the sign character, t3 the magnitude, t4 the
// end of the text, t5 its first character.
BIOS_ROUTINE(VireZAZI, 1FC08C9C, 167, 0xBFC08CAC, 0xBFC08CB8, 0xBFC08CBC, 0xBFC08CCC, 0xBFC08CD4, 0xBFC08CE0, 0xBFC08CEC,
             0xBFC08CF0, 0xBFC08CFC, 0xBFC08D0C, 0xBFC08D10, 0xBFC08D24, 0xBFC08D4C, 0xBFC08D54, 0xBFC08D60, 0xBFC08D68,
             0xBFC08D74, 0xBFC08D7C, 0xBFC08D88, 0xBFC08D90, 0xBFC08D9C, 0xBFC08DA4, 0xBFC08DA8, 0xBFC08DCC, 0xBFC08DDC,
             0xBFC08DE8, 0xBFC08DF0, 0xBFC08DF8, 0xBFC08E00, 0xBFC08E08, 0xBFC08E1C, 0xBFC08E28, 0xBFC08E34, 0xBFC08E3C,
             0xBFC08E48, 0xBFC08E54, 0xBFC08E64, 0xBFC08E68, 0xBFC08E74, 0xBFC08E80, 0xBFC08E84, 0xBFC08E90, 0xBFC08EA4,
             0xBFC08EAC, 0xBFC08EB4, 0xBFC08EC4, 0xBFC08ED4, 0xBFC08EE4, 0xBFC08EEC, 0xBFC08EF8, 0xBFC08F04, 0xBFC08F08,
             0xBFC08F14, 0xBFC08F28, 0xBFC08F30)
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(r[S1]);
        r[T1] = LOAD32(r[S7] + kBase);
        RUN(2);
        r[S1] += 4;
        GOTO_IF(r[T0] != 0, 0xBFC08CBC);
    // The value 0 in base 8 drops the alternate form.
    RESUME(0xBFC08CAC)
        RUN(3);
        GOTO_IF(r[T1] != 8, 0xBFC08CBC);
    RESUME(0xBFC08CB8)
        RUN(1);
        r[S4] &= ~kAlternate;
    // The sign: '-' and the magnitude for a negative signed value, else '+' with the plus
    // flag or ' ' with the space flag (whose bit is the space character itself).
    RESUME(0xBFC08CBC)
        r[T2] = LOAD32(r[S7] + kSigned);
        RUN(3);
        r[T3] = r[T0];
        r[T8] = 0;
        GOTO_IF(r[T2] == 0, 0xBFC08CF0);
    RESUME(0xBFC08CCC)
        RUN(2);
        r[T8] = r[S4] & kSpace;
        GOTO_IF(s(r[T0]) >= 0, 0xBFC08CE0);
    RESUME(0xBFC08CD4)
        RUN(3);
        r[T8] = '-';
        r[T3] = 0 - r[T0];
        GOTO(0xBFC08CF0);
    RESUME(0xBFC08CE0)
        RUN(3);
        GOTO_IF((r[S4] & kPlus) == 0, 0xBFC08CF0);
    RESUME(0xBFC08CEC)
        RUN(1);
        r[T8] = '+';
    // Zero fill: the precision grows to the width, less one for a sign.
    RESUME(0xBFC08CF0)
        RUN(3);
        r[T0] = r[T8] != 0 ? 1 : 0;
        GOTO_IF((r[S4] & kZeroFill) == 0, 0xBFC08D10);
    RESUME(0xBFC08CFC)
        RUN(4);
        r[T0] = r[S5] - r[T0];
        GOTO_IF(s(r[S6]) >= s(r[T0]), 0xBFC08D10);
    RESUME(0xBFC08D0C)
        RUN(1);
        r[S6] = r[T0];
    RESUME(0xBFC08D10)
        r[T2] = LOAD32(r[S7] + kHandler);
        RUN(4);
        r[T4] = r[SP] + kScratchEnd;
        r[T5] = r[T4];
        GOTO_IF(r[T2] != kOrdinal, 0xBFC08D9C);
    // The ordinal suffix: st, nd, rd for 1, 2, 3 (not 11, 12, 13), else th; the remainders
    // from the guest's divides (HI).
    RESUME(0xBFC08D24)
        RUN(1);
        DIVU(r[T3], 10u);
        r[T6] = MFHI();
        RUN(1);
        DIVU(r[T3], 100u);
        r[T7] = MFHI();
        RUN(4);
        GOTO_IF(r[T7] - 11 < 3, 0xBFC08D88);
    RESUME(0xBFC08D4C)
        RUN(2);
        GOTO_IF(r[T6] != 1, 0xBFC08D60);
    RESUME(0xBFC08D54)
        RUN(3);
        r[T0] = 's';
        r[T7] = 't';
        GOTO(0xBFC08D90);
    RESUME(0xBFC08D60)
        RUN(2);
        GOTO_IF(r[T6] != 2, 0xBFC08D74);
    RESUME(0xBFC08D68)
        RUN(3);
        r[T0] = 'n';
        r[T7] = 'd';
        GOTO(0xBFC08D90);
    RESUME(0xBFC08D74)
        RUN(2);
        GOTO_IF(r[T6] != 3, 0xBFC08D88);
    RESUME(0xBFC08D7C)
        RUN(3);
        r[T0] = 'r';
        r[T7] = 'd';
        GOTO(0xBFC08D90);
    RESUME(0xBFC08D88)
        RUN(2);
        r[T0] = 't';
        r[T7] = 'h';
    RESUME(0xBFC08D90)
        STORE8(r[SP] + kScratchEnd - 2, r[T0]);
        STORE8(r[SP] + kScratchEnd - 1, r[T7]);
        RUN(1);
        r[T5] = r[T4] - 2;
    // Digits, least significant first, while the magnitude before the division was not
    // below the base. The divide runs in the zero test's delay slot; a zero base traps.
    RESUME(0xBFC08D9C)
        RUN(1);
        DIVU(r[T3], r[T1]);
        GOTO_IF(r[T1] != 0, 0xBFC08DA8);
    RESUME(0xBFC08DA4)
        BREAK(7);
        LEAVE_AS_IS();
    RESUME(0xBFC08DA8)
        r[T6] = LOAD32(r[S7] + kDigits);
        r[T7] = MFHI();
        RUN(1);
        r[T6] = LOAD8S(r[T6] + r[T7]);
        RUN(2);
        r[T5] -= 1;
        const bool more = r[T3] >= r[T1];
        r[T3] = MFLO();
        RUN(1);
        STORE8(r[T5], r[T6]);
        GOTO_IF(more, 0xBFC08D9C);
    // Zeros in front up to the precision, then the sign.
    RESUME(0xBFC08DCC)
        RUN(4);
        GOTO_IF(s(r[T4] - r[T5]) >= s(r[S6]), 0xBFC08DE8);
    RESUME(0xBFC08DDC)
        RUN(2);
        r[T5] -= 1;
        STORE8(r[T5], '0');
        GOTO(0xBFC08DCC);
    RESUME(0xBFC08DE8)
        RUN(2);
        GOTO_IF(r[T8] == 0, 0xBFC08DF8);
    RESUME(0xBFC08DF0)
        RUN(1);
        r[T5] -= 1;
        STORE8(r[T5], r[T8]);
    // The alternate-form prefix, each stored character put in front of the one before,
    // unless the text already begins with its first character.
    RESUME(0xBFC08DF8)
        RUN(1);
        r[T6] = LOAD32(r[S7] + kPrefix);
        GOTO_IF((r[S4] & kAlternate) == 0, 0xBFC08E34);
    RESUME(0xBFC08E00)
        RUN(2);
        GOTO_IF(r[T6] == 0, 0xBFC08E34);
    RESUME(0xBFC08E08)
        r[T2] = LOAD8S(r[T5]);
        r[T3] = LOAD8S(r[T6]);
        RUN(3);
        GOTO_IF(r[T2] == r[T3], 0xBFC08E34);
    RESUME(0xBFC08E1C)
        r[T3] = LOAD8S(r[T6]);
        RUN(2);
        r[T6] += 1;
        GOTO_IF(r[T3] == 0, 0xBFC08E34);
    RESUME(0xBFC08E28)
        RUN(2);
        r[T5] -= 1;
        STORE8(r[T5], r[T3]);
        GOTO(0xBFC08E1C);
    RESUME(0xBFC08E34)
        RUN(2);
        r[FP] = r[T5];
        r[S6] = r[T4] - r[T5];
    // Padding (s5 the width, s6 the text's length, fp its address). Left-justified: the
    // text, then the rest of the width in spaces, and back to the scan.
    RESUME(0xBFC08E3C)
        RUN(3);
        GOTO_IF((r[S4] & kLeft) == 0, 0xBFC08EB4);
    RESUME(0xBFC08E48)
        RUN(3);
        r[A0] = r[FP];
        GOTO_IF(s(r[S6]) <= 0, 0xBFC08E64);
    RESUME(0xBFC08E54)
        r[A2] = LOAD32(r[SP] + kExtra);
        RUN(3);
        r[A1] = r[S6];
        r[S2] += r[S6];
        CALL(r[S3], 0xBFC08E64);
    RESUME(0xBFC08E64)
        RUN(1);
        r[S5] -= r[S6];
    // The rest of the width in spaces.
        FORMAT_SPACE_PIECES(S5, 0xBFC08E68, 0xBFC08E74, 0xBFC08E80, 0xBFC08E84, 0xBFC08E90, 0xBFC08EA4, 0xBFC08EAC)
    RESUME(0xBFC08EAC)
        RUN(2);
        JUMP(kFormatNext);
    // Otherwise the pad (width less length) goes before the text, or its smaller half
    // when centred and the rest after; none when it is not positive.
    RESUME(0xBFC08EB4)
        RUN(4);
        r[T1] = r[S5] - r[S6];
        r[T0] = r[S4] & kCentre;
        GOTO_IF(s(r[T1]) <= 0, 0xBFC08EE4);
    RESUME(0xBFC08EC4)
        RUN(4);
        r[S4] = r[T1];
        r[S5] = 0;
        GOTO_IF(r[T0] == 0, 0xBFC08EEC);
    RESUME(0xBFC08ED4)
        RUN(4);
        r[S4] = r[T1] >> 1;
        r[S5] = r[T1] - r[S4];
        GOTO(0xBFC08EEC);
    RESUME(0xBFC08EE4)
        RUN(2);
        r[S4] = 0;
        r[S5] = 0;
    // The spaces before the text; the text and the spaces after it are the escaped-string
    // body's continuation.
        FORMAT_SPACE_PIECES(S4, 0xBFC08EEC, 0xBFC08EF8, 0xBFC08F04, 0xBFC08F08, 0xBFC08F14, 0xBFC08F28, 0xBFC08F30)
    RESUME(0xBFC08F30)
        RUN(2);
        JUMP(kFormatPaddingText);
    ROUTINE_END
}

// ---- 8-byte argument: the pointer aligned to 8 and moved past it; no text ----
BIOS_ROUTINE(VireZAZI, 1FC08F38, 5)
{
    ROUTINE_BEGIN
        RUN(5);
        r[S1] = ((r[S1] + 7) & ~7u) + 8;
        r[S6] = 0;
        JUMP(kFormatPadding);
    ROUTINE_END
}

// ---- Count: the count so far stored at the argument's address; nothing printed ----
BIOS_ROUTINE(VireZAZI, 1FC08F4C, 6)
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(r[S1]);
        RUN(1);
        r[S1] += 4;
        STORE32(r[T0], r[S2]);
        RUN(3);
        r[S5] = 0;
        r[S6] = 0;
        JUMP(kFormatPadding);
    ROUTINE_END
}

// ---- Percent: one '%' ----
BIOS_ROUTINE(VireZAZI, 1FC08F64, 7, 0xBFC08F6C, 0xBFC08F74)
{
    ROUTINE_BEGIN
        RUN(2);
        r[T0] = '%';
    RESUME(0xBFC08F6C)
        STORE8(r[SP] + kScratch, '%');
        RUN(1);
        r[FP] = r[SP] + kScratch;
    RESUME(0xBFC08F74)
        RUN(3);
        r[S6] = 1;
        JUMP(kFormatPadding);
    ROUTINE_END
}

// ---- Character: from the argument (handler 7) or the format byte after the conversion
// character, once, or precision times. At the very end of a format the NUL is taken as the
// character but the position stays before it, so the scan ends there instead of reading on
// past the format ----
BIOS_ROUTINE(VireZAZI, 1FC08F80, 21, 0xBFC08F8C, 0xBFC08F98, 0xBFC08FA4, 0xBFC08FA8, 0xBFC08FB8, 0xBFC08FBC, 0xBFC08FC8)
{
    ROUTINE_BEGIN
        r[T2] = LOAD32(r[S7] + kHandler);
        RUN(2);
        r[FP] = r[SP] + kScratch;
        GOTO_IF(r[T2] != kCharacterFromArgument, 0xBFC08F98);
    RESUME(0xBFC08F8C)
        r[T0] = LOAD8S(r[S1]);
        RUN(2);
        r[S1] += 4;
        GOTO(0xBFC08FA8);
    RESUME(0xBFC08F98)
        r[T0] = LOAD8S(r[S0] + 1);
        RUN(2);
        GOTO_IF(r[T0] == 0, 0xBFC08FA8);
    RESUME(0xBFC08FA4)
        RUN(1);
        r[S0] += 1;
    // Once without a precision (the loop then stores it once more in place), else the
    // precision's count of copies.
    RESUME(0xBFC08FA8)
        STORE8(r[SP] + kScratch, r[T0]);
        RUN(3);
        r[T1] = 0;
        GOTO_IF(r[S6] != 0xFFFFFFFF, 0xBFC08FBC);
    RESUME(0xBFC08FB8)
        RUN(1);
        r[S6] = 1;
    RESUME(0xBFC08FBC)
        RUN(3);
        r[T2] = r[SP] + r[T1];
        JUMP_IF(s(r[T1]) >= s(r[S6]), kFormatPadding);
    RESUME(0xBFC08FC8)
        RUN(2);
        r[T1] += 1;
        STORE8(r[T2] + kScratch, r[T0]);
        GOTO(0xBFC08FBC);
    ROUTINE_END
}

// ---- String: the string where it is (the ROM's null text for a null pointer), its
// length kept to the precision ----
BIOS_ROUTINE(VireZAZI, 1FC08FD4, 21, 0xBFC08FE4, 0xBFC08FEC, 0xBFC08FFC, 0xBFC09004, 0xBFC0900C, 0xBFC09018, 0xBFC0901C)
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(r[S1]);
        RUN(3);
        r[S1] += 4;
        r[T1] = 0;
        GOTO_IF(r[T0] != 0, 0xBFC08FEC);
    RESUME(0xBFC08FE4)
        RUN(2);
        r[T0] = kNullStringText;
    RESUME(0xBFC08FEC)
        RUN(1);
        r[T2] = LOAD8S(r[T0] + r[T1]);
        RUN(2);
        GOTO_IF(r[T2] == 0, 0xBFC09004);
    RESUME(0xBFC08FFC)
        RUN(2);
        r[T1] += 1;
        GOTO(0xBFC08FEC);
    RESUME(0xBFC09004)
        RUN(2);
        GOTO_IF(s(r[S6]) < 0, 0xBFC0901C);
    RESUME(0xBFC0900C)
        RUN(3);
        GOTO_IF(r[S6] >= r[T1], 0xBFC0901C);
    RESUME(0xBFC09018)
        RUN(1);
        r[T1] = r[S6];
    RESUME(0xBFC0901C)
        RUN(3);
        r[FP] = r[T0];
        r[S6] = r[T1];
        JUMP(kFormatPadding);
    ROUTINE_END
}

// ---- Escaped string: printable bytes as they are, others as '^' and (c & 0x1F) + 0x40,
// up to 99 characters; a null pointer is read where it points. Then the padding step's
// continuation: the text, and the spaces after it, through one output call ----
BIOS_ROUTINE(VireZAZI, 1FC09028, 52, 0xBFC09038, 0xBFC09044, 0xBFC09050, 0xBFC09058, 0xBFC09064, 0xBFC0907C, 0xBFC09088,
             0xBFC09094, 0xBFC090A0, 0xBFC090A4, 0xBFC090B0, 0xBFC090B8, 0xBFC090C4, 0xBFC090CC, 0xBFC090D4, 0xBFC090D8,
             0xBFC090E0, 0xBFC090F0)
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(r[S1]);
        RUN(3);
        r[S1] += 4;
        r[T1] = r[SP] + kScratch;
        r[T2] = r[T1];
    RESUME(0xBFC09038)
        r[T3] = LOAD8S(r[T0]);
        RUN(2);
        r[T0] += 1;
        GOTO_IF(r[T3] == 0, 0xBFC09088);
    RESUME(0xBFC09044)
        RUN(3);
        GOTO_IF(s(r[T3]) < 0x20, 0xBFC09064);
    RESUME(0xBFC09050)
        RUN(2);
        GOTO_IF(s(r[T3]) > 0x7E, 0xBFC09064);
    RESUME(0xBFC09058)
        STORE8(r[T1], r[T3]);
        RUN(2);
        r[T1] += 1;
        GOTO(0xBFC0907C);
    RESUME(0xBFC09064)
        RUN(1);
        STORE8(r[T1], '^');
        RUN(2);
        STORE8(r[T1] + 1, (r[T3] & 0x1F) + 0x40);
        RUN(1);
        r[T1] += 2;
    RESUME(0xBFC0907C)
        RUN(3);
        GOTO_IF(r[T1] - r[T2] < kEscapedMax, 0xBFC09038);
    RESUME(0xBFC09088)
        RUN(3);
        r[T3] = r[T1] - r[T2];
        GOTO_IF(s(r[S6]) < 0, 0xBFC090A4);
    RESUME(0xBFC09094)
        RUN(3);
        GOTO_IF(r[S6] >= r[T3], 0xBFC090A4);
    RESUME(0xBFC090A0)
        RUN(1);
        r[T3] = r[S6];
    RESUME(0xBFC090A4)
        RUN(3);
        r[FP] = r[T2];
        r[S6] = r[T3];
        JUMP(kFormatPadding);
    // The padding step goes on here with the spaces before the text done: the text (its
    // length then cleared), then the spaces after it in pieces of 52 while 52 or more
    // remain, each through the one output call; then back to the scan.
    RESUME(0xBFC090B0)
        RUN(2);
        r[A0] = r[FP];
        GOTO_IF(s(r[S6]) <= 0, 0xBFC090C4);
    RESUME(0xBFC090B8)
        RUN(3);
        r[A1] = r[S6];
        r[S6] = 0;
        GOTO(0xBFC090E0);
    RESUME(0xBFC090C4)
        RUN(2);
        r[T0] = s(r[S5]) < s(kFormatSpacesMax) ? 1 : 0;
        JUMP_IF(s(r[S5]) <= 0, kFormatNext);
    RESUME(0xBFC090CC)
        RUN(2);
        r[A1] = r[S5];
        GOTO_IF(r[T0] != 0, 0xBFC090D8);
    RESUME(0xBFC090D4)
        RUN(1);
        r[A1] = kFormatSpacesMax;
    RESUME(0xBFC090D8)
        r[A0] = LOAD32(r[SP] + 120);
        RUN(1);
        r[S5] -= r[A1];
    RESUME(0xBFC090E0)
        r[A2] = LOAD32(r[SP] + kExtra);
        RUN(3);
        r[S2] += r[A1];
        CALL(r[S3], 0xBFC090F0);
    RESUME(0xBFC090F0)
        RUN(2);
        GOTO(0xBFC090B0);
    ROUTINE_END
}
