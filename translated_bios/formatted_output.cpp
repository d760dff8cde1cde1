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

constexpr u32 flag_of(u32 c)
{
    switch (c) {
    case '-':
        return kLeft;
    case '0':
        return kZeroFill;
    case '=':
        return kCentre;
    case '#':
        return kAlternate;
    case '+':
        return kPlus;
    case ' ':
        return kSpace;
    default:
        return 0;
    }
}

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
BIOS_ROUTINE(VireZAZI, 1FC088F0, 218, 0xBFC08950, not_taken(0xBFC0895C), 0xBFC08960, 0xBFC08974, 0xBFC08990, 0xBFC089A0, 0xBFC089B0,
             0xBFC089C8, 0xBFC089D0, 0xBFC089D8, 0xBFC08A50, not_taken(0xBFC08A5C), 0xBFC08A68, 0xBFC08A98, 0xBFC08AA4,
             0xBFC08AD4, 0xBFC08AE4, 0xBFC08AF8, 0xBFC08B28, 0xBFC08B34, 0xBFC08B64, 0xBFC08B84, 0xBFC08B90, not_taken(0xBFC08BA0), 0xBFC08BA8,
             0xBFC08BB0, not_taken(0xBFC08BE4), 0xBFC08C00, 0xBFC08C0C, 0xBFC08C10)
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
    // The scan: a NUL ends it, a '%' starts a directive, anything else a literal run.
    RESUME(0xBFC08950)
        r[T0] = LOAD8S(r[S0]);
        RUN(2);
        GOTO_IF(r[T0] == 0, 0xBFC08C0C);
    NOT_TAKEN(0xBFC0895C)
        RUN(1);
        r[T1] = r[S0];
        GOTO_IF(r[T0] == '%', 0xBFC089A0);
    RESUME(0xBFC08960)
        RUN(1);
        r[T1] += 1;
        r[T0] = LOAD8S(r[T1]);
        RUN(3);
        GOTO_IF(r[T0] != 0 && r[T0] != '%', 0xBFC08960);
    RESUME(0xBFC08974)
        r[A2] = LOAD32(r[SP] + kExtra);
        RUN(6);
        r[A0] = r[S0];
        r[A1] = r[T1] - r[S0];
        r[S2] += r[A1];
        r[S0] = r[T1];
        CALL(r[S3], 0xBFC08990);
    RESUME(0xBFC08990)
        r[T0] = LOAD8S(r[S0]);
        RUN(3);
        GOTO_IF(r[T0] == 0, 0xBFC08C0C);
    // A '%' with a NUL after it prints the percent byte and ends with -1.
    RESUME(0xBFC089A0)
        r[T0] = LOAD8S(r[S0] + 1);
        RUN(3);
        GOTO_IF(r[T0] != 0, 0xBFC089D0);
    RESUME(0xBFC089B0)
        r[A2] = LOAD32(r[SP] + kExtra);
        RUN(5);
        r[A0] = kPercentByte;
        r[A1] = 1;
        CALL(r[S3], 0xBFC089C8);
    RESUME(0xBFC089C8)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        GOTO(0xBFC08C10);
    RESUME(0xBFC089D0)
        RUN(2);
        r[S0] += 1;
        r[S4] = 0;
    RESUME(0xBFC089D8)
        r[T0] = LOAD8S(r[S0]);
        RUN(29);
        r[T1] = flag_of(r[T0]);
        if (r[T1] != 0) {
            r[S4] |= r[T1];
            r[S0] += 1;
        }
        GOTO_IF(r[T1] != 0, 0xBFC089D8);
    // Width: '*' takes an argument word (negative: its magnitude, left-justified), else
    // decimal digits; at most 90.
    RESUME(0xBFC08A50)
        RUN(3);
        if ((r[S4] & kCentre) != 0)
            r[S4] &= ~kLeft;
        r[S5] = 0;
        GOTO_IF(r[T0] == '*', 0xBFC08AA4);
    NOT_TAKEN(0xBFC08A5C)
        RUN(3);
    RESUME(0xBFC08A68)
        r[T0] = LOAD8S(r[S0]);
        RUN(11);
        const bool digit = is_digit(r[T0]);
        if (digit) {
            r[S5] = r[S5] * 10 + (r[T0] - '0');
            r[S0] += 1;
        }
        GOTO_IF(digit, 0xBFC08A68);
    RESUME(0xBFC08A98)
        RUN(3);
        if (s(r[S5]) > s(kFormatWidthMax))
            r[S5] = kFormatWidthMax;
        GOTO(0xBFC08AD4);
    RESUME(0xBFC08AA4)
        r[T1] = LOAD32(r[S1]);
        RUN(7);
        r[S1] += 4;
        r[S0] += 1;
        if (s(r[T1]) < 0) {
            r[T1] = 0 - r[T1];
            r[S4] |= kLeft;
        }
        r[S5] = r[T1];
        RUN(3);
        r[T0] = LOAD8S(r[S0]);
        GOTO(0xBFC08A98);
    // Precision: '.' then '*' (the magnitude of an argument word) or digits; -1 without
    // '.'; at most 60.
    RESUME(0xBFC08AD4)
        RUN(4);
        r[S6] = 0xFFFFFFFF;
        GOTO_IF(r[T0] != '.', 0xBFC08B64);
    RESUME(0xBFC08AE4)
        RUN(1);
        r[S0] += 1;
        r[T0] = LOAD8S(r[S0]);
        RUN(3);
        r[S6] = 0;
        GOTO_IF(r[T0] == '*', 0xBFC08B34);
    RESUME(0xBFC08AF8)
        r[T0] = LOAD8S(r[S0]);
        RUN(11);
        const bool digit = is_digit(r[T0]);
        if (digit) {
            r[S6] = r[S6] * 10 + (r[T0] - '0');
            r[S0] += 1;
        }
        GOTO_IF(digit, 0xBFC08AF8);
    RESUME(0xBFC08B28)
        RUN(3);
        if (s(r[S6]) > s(kFormatPrecisionMax))
            r[S6] = kFormatPrecisionMax;
        GOTO(0xBFC08B64);
    RESUME(0xBFC08B34)
        r[T1] = LOAD32(r[S1]);
        RUN(7);
        r[S1] += 4;
        r[S0] += 1;
        r[S6] = s(r[T1]) < 0 ? 0 - r[T1] : r[T1];
        RUN(3);
        r[T0] = LOAD8S(r[S0]);
        GOTO(0xBFC08B28);
    // One 'l' is skipped (every argument is one word); then the conversion character.
    RESUME(0xBFC08B64)
        RUN(6);
        if (r[T0] == 'l')
            r[S0] += 1;
        r[T0] = LOAD8S(r[S0]);
        RUN(1);
    RESUME(0xBFC08B84)
        RUN(3);
        r[T1] = kFormatTable;
        r[T2] = kFormatRecords;
    RESUME(0xBFC08B90)
        r[T3] = LOAD32(r[T1]);
        RUN(3);
        GOTO_IF(r[T3] == r[T0], 0xBFC08BB0);
    NOT_TAKEN(0xBFC08BA0)
        r[T1] += kFormatRecordBytes;
        RUN(2);
        r[T2] -= 1;
        GOTO_IF(r[T2] != 0, 0xBFC08B90);
    RESUME(0xBFC08BA8)
        RUN(2);
        JUMP(kFormatUnlisted);
    // A record: 'p' forces the alternate form and width 8; a handler number of 13 or more
    // prints nothing; else on at the jump table's handler.
    RESUME(0xBFC08BB0)
        RUN(3);
        r[S7] = r[T1];
        if (r[T0] == 'p') {
            r[S4] |= kAlternate;
            r[S5] = 8;
        }
        r[T2] = LOAD32(r[S7] + kHandler);
        RUN(9);
        if (r[T2] >= kFormatHandlers)
            r[S6] = 0;
        JUMP_IF(r[T2] >= kFormatHandlers, kFormatPadding);
    NOT_TAKEN(0xBFC08BE4)
        r[T3] = LOAD32(kFormatJumpTable + (r[T2] << 2));
        RUN(6);
        JUMP(r[T3]);
    // Where the padding step comes back: past the conversion character.
    RESUME(0xBFC08C00)
        RUN(3);
        r[S0] += 1;
        GOTO(0xBFC08950);
    RESUME(0xBFC08C0C)
        RUN(1);
        r[V0] = r[S2];
    RESUME(0xBFC08C10)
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
        RUN(8);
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

// ---- The integer handler, and the padding step every handler ends in ----
// Integer: t0 the argument, t1 the base, t8 the sign character, t3 the magnitude, t4 the
// end of the text, t5 its first character.
BIOS_ROUTINE(VireZAZI, 1FC08C9C, 167, 0xBFC08CD8, 0xBFC08D50, not_taken(0xBFC08D58), label(0xBFC08D5C), 0xBFC08D80, 0xBFC08D8C, 0xBFC08D98, not_taken(0xBFC08DA4),
             0xBFC08DA8, not_taken(0xBFC08DB0), not_taken(0xBFC08DBC), 0xBFC08DC8, not_taken(0xBFC08DD4), 0xBFC08DE0,
             0xBFC08E3C, 0xBFC08E8C, not_taken(0xBFC08E98), 0xBFC08EAC, 0xBFC08EB8)
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(r[S1]);
        RUN(1);
        r[S1] += 4;
        r[T1] = LOAD32(r[S7] + kBase);
        RUN(2);
        if (r[T0] == 0 && r[T1] == 8)
            r[S4] &= ~kAlternate;
        r[T2] = LOAD32(r[S7] + kSigned);
        RUN(3);
        r[T8] = 0;
        r[T3] = r[T0];
        if (r[T2] != 0) {
            if (s(r[T0]) < 0) {
                r[T8] = '-';
                r[T3] = 0 - r[T0];
            } else if ((r[S4] & kPlus) != 0) {
                r[T8] = '+';
            } else if ((r[S4] & kSpace) != 0) {
                r[T8] = ' ';
            }
        }
        RUN(3);
        if ((r[S4] & kZeroFill) != 0) {
            const u32 w = r[S5] - (r[T8] != 0 ? 1 : 0);
            if (s(r[S6]) < s(w))
                r[S6] = w;
        }
        RUN(2);
        r[T4] = r[SP] + kScratchEnd;
        r[T5] = r[T4];
        r[T2] = LOAD32(r[S7] + kHandler);
        GOTO_IF(r[T2] != kOrdinal, 0xBFC08D50);
    // The ordinal suffix: st, nd, rd for 1, 2, 3 (not 11, 12, 13), else th.
    RESUME(0xBFC08CD8)
        // The two remainders come from the guest's divides (HI), each read where the
        // suffix test first needs it.
        RUN(1);
        DIVU(r[T3], 10u);
        RUN(1);
        const u32 m10 = MFHI();
        RUN(1);
        DIVU(r[T3], 100u);
        RUN(1);
        const u32 m100 = MFHI();
        RUN(20);
        {
            const char* suffix = "th";
            if (m100 < 11 || m100 > 13) {
                if (m10 == 1)
                    suffix = "st";
                else if (m10 == 2)
                    suffix = "nd";
                else if (m10 == 3)
                    suffix = "rd";
            }
            r[T6] = static_cast<u8>(suffix[0]);
            r[T7] = static_cast<u8>(suffix[1]);
        }
        STORE8(r[SP] + kScratchEnd - 2, r[T6]);
        STORE8(r[SP] + kScratchEnd - 1, r[T7]);
        r[T5] = r[SP] + kScratchEnd - 2;
    // Digits, least significant first, while the magnitude before the division was not
    // below the base; a base of 0 reaches the divide-by-zero trap.
    RESUME(0xBFC08D50)
        // The divide runs in the zero test's delay slot; a zero base traps.
        RUN(1);
        DIVU(r[T3], r[T1]);
        GOTO_IF(r[T1] != 0, 0xBFC08D5C);
    NOT_TAKEN(0xBFC08D58)
        BREAK(7);
        LEAVE_AS_IS();
    LABEL(0xBFC08D5C)
        r[T6] = LOAD32(r[S7] + kDigits);
        r[T7] = MFHI();
        RUN(1);
        r[T6] = LOAD8S(r[T6] + r[T7]);
        RUN(1);
        r[T5] -= 1;
        STORE8(r[T5], r[T6]);
        r[T7] = r[T3];
        r[T3] = MFLO();
        RUN(2);
        GOTO_IF(r[T7] >= r[T1], 0xBFC08D50);
    RESUME(0xBFC08D80)
        RUN(3);
        GOTO_IF(s(r[T4] - r[T5]) >= s(r[S6]), 0xBFC08D98);
    RESUME(0xBFC08D8C)
        RUN(1);
        r[T5] -= 1;
        STORE8(r[T5], '0');
        RUN(1);
        GOTO(0xBFC08D80);
    RESUME(0xBFC08D98)
        RUN(3);
        GOTO_IF(r[T8] == 0, 0xBFC08DA8);
    NOT_TAKEN(0xBFC08DA4)
        r[T5] -= 1;
        STORE8(r[T5], r[T8]);
    // The alternate-form prefix, each stored character put in front of the one before,
    // unless the text already begins with its first character.
    RESUME(0xBFC08DA8)
        RUN(2);
        GOTO_IF((r[S4] & kAlternate) == 0, 0xBFC08DE0);
    NOT_TAKEN(0xBFC08DB0)
        r[T6] = LOAD32(r[S7] + kPrefix);
        RUN(2);
        GOTO_IF(r[T6] == 0, 0xBFC08DE0);
    NOT_TAKEN(0xBFC08DBC)
        r[T2] = LOAD8S(r[T5]);
        r[T3] = LOAD8S(r[T6]);
        RUN(1);
        GOTO_IF(r[T2] == r[T3], 0xBFC08DE0);
    RESUME(0xBFC08DC8)
        r[T3] = LOAD8S(r[T6]);
        RUN(2);
        GOTO_IF(r[T3] == 0, 0xBFC08DE0);
    NOT_TAKEN(0xBFC08DD4)
        r[T5] -= 1;
        STORE8(r[T5], r[T3]);
        RUN(2);
        r[T6] += 1;
        GOTO(0xBFC08DC8);
    RESUME(0xBFC08DE0)
        RUN(23);
        r[FP] = r[T5];
        r[S6] = r[T4] - r[T5];
    // Padding: spaces before the text (all of the pad, or the smaller half when centred),
    // none when left-justified; the rest after it.
    RESUME(0xBFC08E3C)
        RUN(20);
        if ((r[S4] & kLeft) != 0) {
            r[S5] = r[S5] - r[S6];
            r[S4] = 0;
        } else {
            const u32 pad = r[S5] - r[S6];
            if (s(pad) <= 0) {
                r[S4] = 0;
                r[S5] = 0;
            } else {
                const u32 before = (r[S4] & kCentre) != 0 ? pad >> 1 : pad;
                r[S4] = before;
                r[S5] = pad - before;
            }
        }
    RESUME(0xBFC08E8C)
        RUN(3);
        GOTO_IF(s(r[S4]) <= 0, 0xBFC08EB8);
    NOT_TAKEN(0xBFC08E98)
        r[T0] = r[S4] < kFormatSpacesMax ? r[S4] : kFormatSpacesMax;
        r[S4] -= r[T0];
        r[S2] += r[T0];
        r[A2] = LOAD32(r[SP] + kExtra);
        r[A0] = LOAD32(r[SP] + 120);
        RUN(3);
        r[A1] = r[T0];
        CALL(r[S3], 0xBFC08EAC);
    RESUME(0xBFC08EAC)
        RUN(3);
        GOTO(0xBFC08E8C);
    RESUME(0xBFC08EB8)
        RUN(32);
        JUMP(0xBFC090B0);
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
BIOS_ROUTINE(VireZAZI, 1FC08F80, 21, 0xBFC08F8C, 0xBFC08F98, 0xBFC08FA4, 0xBFC08FB4, not_taken(0xBFC08FBC), 0xBFC08FC8)
{
    ROUTINE_BEGIN
        r[T2] = LOAD32(r[S7] + kHandler);
        RUN(2);
        GOTO_IF(r[T2] != kCharacterFromArgument, 0xBFC08F98);
    RESUME(0xBFC08F8C)
        r[T0] = LOAD8S(r[S1]);
        RUN(2);
        r[S1] += 4;
        GOTO(0xBFC08FA4);
    RESUME(0xBFC08F98)
        r[T0] = LOAD8S(r[S0] + 1);
        RUN(2);
        if (r[T0] != 0)
            r[S0] += 1;
    RESUME(0xBFC08FA4)
        STORE8(r[SP] + kScratch, r[T0]);
        RUN(3);
        r[FP] = r[SP] + kScratch;
        r[T1] = 0;
        const bool once = r[S6] == 0xFFFFFFFF;
        if (once)
            r[S6] = 1;
        GOTO_IF(once, 0xBFC08FC8);
    RESUME(0xBFC08FB4)
        RUN(2);
        GOTO_IF(s(r[T1]) >= s(r[S6]), 0xBFC08FC8);
    NOT_TAKEN(0xBFC08FBC)
        STORE8(r[SP] + kScratch + r[T1], r[T0]);
        RUN(2);
        r[T1] += 1;
        GOTO(0xBFC08FB4);
    RESUME(0xBFC08FC8)
        RUN(3);
        JUMP(kFormatPadding);
    ROUTINE_END
}

// ---- String: the string where it is (the ROM's null text for a null pointer), its
// length kept to the precision ----
BIOS_ROUTINE(VireZAZI, 1FC08FD4, 21, 0xBFC08FE4, 0xBFC08FF4)
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(r[S1]);
        RUN(3);
        r[S1] += 4;
        if (r[T0] == 0)
            r[T0] = kNullStringText;
        r[T1] = 0;
    RESUME(0xBFC08FE4)
        r[T2] = LOAD8S(r[T0] + r[T1]);
        RUN(3);
        if (r[T2] != 0)
            r[T1] += 1;
        GOTO_IF(r[T2] != 0, 0xBFC08FE4);
    RESUME(0xBFC08FF4)
        RUN(13);
        if (s(r[S6]) >= 0 && r[S6] < r[T1])
            r[T1] = r[S6];
        r[FP] = r[T0];
        r[S6] = r[T1];
        JUMP(kFormatPadding);
    ROUTINE_END
}

// ---- Escaped string: printable bytes as they are, others as '^' and (c & 0x1F) + 0x40,
// up to 99 characters; a null pointer is read where it points. Then the padding step's
// continuation: the text, and the spaces after it ----
BIOS_ROUTINE(VireZAZI, 1FC09028, 52, 0xBFC09040, not_taken(0xBFC0904C), 0xBFC09058, 0xBFC0906C, 0xBFC09074, 0xBFC09080, 0xBFC090B0,
             not_taken(0xBFC090BC), 0xBFC090C8, 0xBFC090CC, not_taken(0xBFC090D8), 0xBFC090E4, 0xBFC090EC)
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(r[S1]);
        RUN(2);
        r[S1] += 4;
        r[T1] = r[SP] + kScratch;
        r[T2] = r[T1];
        RUN(3);
    RESUME(0xBFC09040)
        r[T3] = LOAD8S(r[T0]);
        RUN(2);
        GOTO_IF(r[T3] == 0, 0xBFC09080);
    NOT_TAKEN(0xBFC0904C)
        RUN(3);
        r[T0] += 1;
        GOTO_IF(s(r[T3]) >= 0x20 && s(r[T3]) <= 0x7E, 0xBFC0906C);
    RESUME(0xBFC09058)
        RUN(1);
        STORE8(r[T1], '^');
        RUN(1);
        STORE8(r[T1] + 1, (r[T3] & 0x1F) + 0x40);
        RUN(1);
        r[T1] += 2;
        GOTO(0xBFC09074);
    RESUME(0xBFC0906C)
        STORE8(r[T1], r[T3]);
        RUN(1);
        r[T1] += 1;
    RESUME(0xBFC09074)
        RUN(3);
        GOTO_IF(r[T1] - r[T2] < kEscapedMax, 0xBFC09040);
    RESUME(0xBFC09080)
        RUN(12);
        r[T3] = r[T1] - r[T2];
        if (s(r[S6]) >= 0 && r[S6] < r[T3])
            r[T3] = r[S6];
        r[FP] = r[T2];
        r[S6] = r[T3];
        JUMP(kFormatPadding);
    RESUME(0xBFC090B0)
        RUN(3);
        GOTO_IF(s(r[S6]) <= 0, 0xBFC090CC);
    NOT_TAKEN(0xBFC090BC)
        r[A2] = LOAD32(r[SP] + kExtra);
        RUN(2);
        r[A0] = r[FP];
        r[A1] = r[S6];
        r[S2] += r[S6];
        CALL(r[S3], 0xBFC090C8);
    RESUME(0xBFC090C8)
        RUN(1);
    RESUME(0xBFC090CC)
        RUN(3);
        GOTO_IF(s(r[S5]) <= 0, 0xBFC090EC);
    NOT_TAKEN(0xBFC090D8)
        r[T0] = r[S5] < kFormatSpacesMax ? r[S5] : kFormatSpacesMax;
        r[S5] -= r[T0];
        r[S2] += r[T0];
        r[A2] = LOAD32(r[SP] + kExtra);
        r[A0] = LOAD32(r[SP] + 120);
        RUN(1);
        r[A1] = r[T0];
        CALL(r[S3], 0xBFC090E4);
    RESUME(0xBFC090E4)
        RUN(2);
        GOTO(0xBFC090CC);
    RESUME(0xBFC090EC)
        RUN(3);
        JUMP(0xBFC08C00);
    ROUTINE_END
}
