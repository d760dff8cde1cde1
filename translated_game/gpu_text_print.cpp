// The formatted print into a text stream: the characters of a format read from guest memory,
// with '%%', a zero flag, a field width and the conversions the game's table of conversion
// characters leads to (signed decimal, hexadecimal through the game's digit characters,
// one character, a string measured by the BIOS), each field right-aligned by the shared
// tail, appended to the stream's buffer until it is full. Nothing reaches the screen here,
// and no guest text ever reaches a host formatter.
//
// The entry stores a0-a3 into the caller's argument words and goes on into the body; the
// body is one function with the conversions' case entries, which the jump through the
// game's table reaches and which go on with the body's registers and frame: s0 the stream's
// record, s1 the format position, s2 the zero flag, s3 the width, s4 the text, a2 its length
// (s5 counts within the tail), the argument cursor at sp+528, the conversion buffer filled
// backwards from sp+528.
//
// The library's routines lie back to back, each range running to the next routine's entry;
// where a description's steps account for fewer instructions than that, the rest are charged
// with a block every call of the routine runs once.
#include "runtime/core/translated_kit.h"
#include "translated_game/gpu_steps.h"
#include "translated_game/kernel_call_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kBufferEnd = kPrintBuffer + kPrintBufferBytes;

} // namespace

// The entry: a0-a3 into the caller's argument words, then on into the body.
GAME_ROUTINE(kGpuPrint, 4)
{
    ROUTINE_BEGIN
        STORE32(r[SP] + 0, r[A0]);
        STORE32(r[SP] + 4, r[A1]);
        STORE32(r[SP] + 8, r[A2]);
        STORE32(r[SP] + 12, r[A3]);
        FALL_THROUGH(0x800D2B44);
    ROUTINE_END
}

// The buffer's count into v1 and its capacity into v0: on at `full` when the buffer holds
// capacity characters (five instructions).
#define FULL_TEST(full)                                                                                    \
    r[V1] = LOAD32(r[S0] + kStreamCount);                                                                  \
    r[V0] = LOAD32(r[S0] + kStreamCapacity);                                                               \
    RUN(3);                                                                                                \
    GOTO_IF(static_cast<i32>(r[V1]) >= static_cast<i32>(r[V0]), full)
// The character `c` appended at the count in v1 (five instructions).
#define APPEND(c)                                                                                          \
    r[T0] = LOAD32(r[S0] + kStreamBuffer);                                                                 \
    RUN(1);                                                                                                \
    STORE8(r[T0] + r[V1], c);                                                                              \
    RUN(1);                                                                                                \
    STORE32(r[S0] + kStreamCount, r[V1] + 1)
// The next argument word into `dst`, the cursor moved past it (four instructions).
#define NEXT_ARGUMENT(dst)                                                                                 \
    RUN(1);                                                                                                \
    r[T0] = LOAD32(r[SP] + kPrintCursor);                                                                  \
    r[dst] = LOAD32(r[T0]);                                                                                \
    STORE32(r[SP] + kPrintCursor, r[T0] + 4)

// The body. v0 = the characters in the stream's buffer after the call, or -1 when the text
// did not fit or the selected stream is not open. A conversion character the table gives no
// conversion of its own (or one outside it) appends an empty text in its field: the text's
// length is set to 0 before the table is consulted, so neither the previous conversion's
// length nor the caller's a2 makes the tail copy the frame's bytes.
GAME_ALIAS_BODY(kGpuPrintBody, 244, (kGpuPrintDecimal, kGpuPrintHex, kGpuPrintCharacter, kGpuPrintString,
                kGpuPrintTail), not_taken(0x800D2B8C), label(0x800D2BB0), label(0x800D2BE0), not_taken(0x800D2BEC),
                not_taken(0x800D2BF8), not_taken(0x800D2C0C), label(0x800D2C2C), not_taken(0x800D2C3C),
                not_taken(0x800D2C50), label(0x800D2C70), label(0x800D2C80), not_taken(0x800D2C94), label(0x800D2CAC),
                not_taken(0x800D2CC4), not_taken(0x800D2CD4), label(0x800D2D20), not_taken(0x800D2D44),
                not_taken(0x800D2D4C), label(0x800D2D58), label(0x800D2D88), not_taken(0x800D2DA8), label(0x800D2DB4),
                not_taken(0x800D2DC0), label(0x800D2DD8), 0x800D2E18, label(0x800D2E3C), not_taken(0x800D2E50),
                label(0x800D2E74), label(0x800D2E7C), not_taken(0x800D2E90), label(0x800D2EB8), label(0x800D2EC4),
                not_taken(0x800D2ED8), label(0x800D2EE4), label(0x800D2EEC), label(0x800D2EF0))
{
    ALIAS_BODY_BEGIN
        GPU_FRAME(kPrintFrame, kPrintSaved, 6);
        r[T0] = LOAD32(r[SP] + kPrintFrame);
        RUN(5);
        r[V0] = LOAD32(kTextStreamCount);
        RUN(3);
        GOTO_IF(!(r[T0] < r[V0]), 0x800D2BB0);
    // The stream form: the stream in word 0, the format in word 1.
    NOT_TAKEN(0x800D2B8C)
        RUN(4);
        r[S0] = gpu_stream_record(r[T0]);
        r[S1] = LOAD32(r[SP] + kPrintFrame + 4);
        RUN(1);
        STORE32(r[SP] + kPrintCursor, r[SP] + kPrintFrame + 8);
        RUN(2);
        GOTO(0x800D2BE0);
    // The selected form: the format in word 0.
    LABEL(0x800D2BB0)
        RUN(1);
        r[V0] = LOAD32(kTextStreamSelected);
        RUN(4);
        r[S0] = gpu_stream_record(r[V0]);
        r[V1] = LOAD32(r[S0] + kStreamBuffer);
        r[S1] = LOAD32(r[SP] + kPrintFrame);
        RUN(1);
        STORE32(r[SP] + kPrintCursor, r[SP] + kPrintFrame + 4);
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x800D2EEC);
    // The scan.
    LABEL(0x800D2BE0)
        r[T5] = LOAD8U(r[S1]);
        RUN(2);
        GOTO_IF(r[T5] == 0, 0x800D2EC4);
    NOT_TAKEN(0x800D2BEC)
        RUN(3);
        GOTO_IF(r[T5] == '%', 0x800D2C2C);
    NOT_TAKEN(0x800D2BF8)
        FULL_TEST(0x800D2EEC);
    NOT_TAKEN(0x800D2C0C)
        APPEND(r[T5]);
        RUN(3);
        r[S1] += 1;
        GOTO(0x800D2BE0);
    LABEL(0x800D2C2C)
        r[T5] = LOAD8U(r[S1] + 1);
        RUN(3);
        GOTO_IF(r[T5] != '%', 0x800D2C70);
    NOT_TAKEN(0x800D2C3C)
        FULL_TEST(0x800D2EEC);
    NOT_TAKEN(0x800D2C50)
        APPEND(r[T5]);
        RUN(3);
        r[S1] += 2;
        GOTO(0x800D2BE0);
    // A field: the flag, the digits of the width, the conversion character.
    LABEL(0x800D2C70)
        RUN(4);
        r[S1] += 1;
        r[S2] = r[T5] == '0' ? 1 : 0;
        r[S3] = 0;
    LABEL(0x800D2C80)
        r[T5] = LOAD8U(r[S1]);
        RUN(4);
        GOTO_IF(r[T5] - '0' >= 10, 0x800D2CAC);
    NOT_TAKEN(0x800D2C94)
        RUN(6);
        r[S3] = r[S3] * 10 + (r[T5] - '0');
        r[S1] += 1;
        GOTO(0x800D2C80);
    LABEL(0x800D2CAC)
        RUN(4);
        r[S3] = r[S3] == 0 ? 1 : r[S3];
        r[S4] = r[SP] + kBufferEnd;
        r[A2] = 0;
        RUN(2);
        GOTO_IF(r[T5] == 0, 0x800D2EC4);
    NOT_TAKEN(0x800D2CC4)
        RUN(4);
        r[T0] = r[T5] - kPrintConvFirst;
        GOTO_IF(r[T0] >= kPrintConvEntries, 0x800D2E20);
    NOT_TAKEN(0x800D2CD4)
        RUN(2);
        r[T1] = LOAD32(kPrintConvTable + 4 * r[T0]);
        RUN(2);
        JUMP(r[T1]);
    // Signed decimal: the magnitude's digits by unsigned division, then '-'.
    ALIAS_ENTRY(0x800D2CE8)
        NEXT_ARGUMENT(T1);
        RUN(10);
        r[T5] = r[T1] >> 31;
        r[T1] = r[T5] != 0 ? 0 - r[T1] : r[T1];
        r[S4] = r[SP] + kBufferEnd;
    LABEL(0x800D2D20)
        DIVU(r[T1], 10);
        r[T1] = MFLO();
        r[T2] = MFHI();
        RUN(2);
        r[S4] -= 1;
        STORE8(r[S4], '0' + r[T2]);
        RUN(3);
        GOTO_IF(r[T1] != 0, 0x800D2D20);
    NOT_TAKEN(0x800D2D44)
        RUN(2);
        GOTO_IF(r[T5] == 0, 0x800D2D58);
    NOT_TAKEN(0x800D2D4C)
        RUN(2);
        r[S4] -= 1;
        STORE8(r[S4], '-');
    LABEL(0x800D2D58)
        RUN(4);
        r[A2] = r[SP] + kBufferEnd - r[S4];
        GOTO(0x800D2E20);
    // Hexadecimal: four bits a digit through the game's digit characters; the zero flag pads
    // with '0' up to the width (within the buffer).
    ALIAS_ENTRY(0x800D2D68)
        NEXT_ARGUMENT(T1);
        RUN(1);
        r[T2] = LOAD32(kPrintHexDigits);
        RUN(2);
        r[S4] = r[SP] + kBufferEnd;
    LABEL(0x800D2D88)
        RUN(2);
        r[T3] = LOAD8U(r[T2] + (r[T1] & 15));
        RUN(1);
        r[S4] -= 1;
        STORE8(r[S4], r[T3]);
        RUN(3);
        r[T1] >>= 4;
        GOTO_IF(r[T1] != 0, 0x800D2D88);
    NOT_TAKEN(0x800D2DA8)
        RUN(3);
        r[A2] = r[SP] + kBufferEnd - r[S4];
        GOTO_IF(r[S2] == 0, 0x800D2DD8);
    LABEL(0x800D2DB4)
        RUN(3);
        GOTO_IF(!(static_cast<i32>(r[A2]) < static_cast<i32>(r[S3]) && r[A2] < kPrintBufferBytes), 0x800D2DD8);
    NOT_TAKEN(0x800D2DC0)
        RUN(2);
        r[S4] -= 1;
        STORE8(r[S4], '0');
        RUN(3);
        r[A2] += 1;
        GOTO(0x800D2DB4);
    LABEL(0x800D2DD8)
        RUN(2);
        GOTO(0x800D2E20);
    // One character: the argument's low byte.
    ALIAS_ENTRY(0x800D2DE0)
        NEXT_ARGUMENT(T1);
        RUN(1);
        r[S4] = r[SP] + kBufferEnd - 1;
        STORE8(r[S4], r[T1]);
        RUN(2);
        r[A2] = 1;
        GOTO(0x800D2E20);
    // A string, in place, its length from the BIOS.
    ALIAS_ENTRY(0x800D2E00)
        NEXT_ARGUMENT(S4);
        RUN(2);
        r[A0] = r[S4];
        CALL(kStrlenStub, 0x800D2E18);
    RESUME(0x800D2E18)
        RUN(2);
        r[A2] = r[V0];
    // The tail: width - length spaces, then the text; on after the conversion character.
    ALIAS_ENTRY(0x800D2E20)
        RUN(7);
        r[S5] = r[S3] - r[A2];
        GOTO_IF(static_cast<i32>(r[S5]) <= 0, 0x800D2E74);
    LABEL(0x800D2E3C)
        FULL_TEST(0x800D2EEC);
    NOT_TAKEN(0x800D2E50)
        r[T0] = LOAD32(r[S0] + kStreamBuffer);
        RUN(2);
        STORE8(r[T0] + r[V1], ' ');
        RUN(1);
        STORE32(r[S0] + kStreamCount, r[V1] + 1);
        RUN(3);
        r[S5] -= 1;
        GOTO_IF(r[S5] != 0, 0x800D2E3C);
    LABEL(0x800D2E74)
        RUN(2);
        r[S5] = r[A2];
        GOTO_IF(r[A2] == 0, 0x800D2EB8);
    LABEL(0x800D2E7C)
        FULL_TEST(0x800D2EEC);
    NOT_TAKEN(0x800D2E90)
        r[T1] = LOAD8U(r[S4]);
        APPEND(r[T1]);
        RUN(4);
        r[S4] += 1;
        r[S5] -= 1;
        GOTO_IF(r[S5] != 0, 0x800D2E7C);
    LABEL(0x800D2EB8)
        RUN(3);
        r[S1] += 1;
        GOTO(0x800D2BE0);
    // The end: a zero stored behind the text when it fits, v0 the count.
    LABEL(0x800D2EC4)
        FULL_TEST(0x800D2EE4);
    NOT_TAKEN(0x800D2ED8)
        r[T0] = LOAD32(r[S0] + kStreamBuffer);
        RUN(1);
        STORE8(r[T0] + r[V1], 0);
    LABEL(0x800D2EE4)
        RUN(2);
        r[V0] = r[V1];
        GOTO(0x800D2EF0);
    LABEL(0x800D2EEC)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    LABEL(0x800D2EF0)
        GPU_FRAME_RETURN(kPrintFrame, kPrintSaved, 6);
    ROUTINE_END
}
