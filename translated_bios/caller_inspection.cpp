// The caller inspection behind the B0 and C0 table services: a masked hash of the 16 code
// words behind the caller's call, looked up in the ROM's patch table for the table asked
// for; a match is reported and its handler run, which may neutralise the game's own
// patching sequence in RAM (a branch over it, kernel flags or routine addresses in its
// place), after which the instruction cache is flushed. An unknown sequence is reported and
// stops the machine unless the kernel word 0x4C70 lets it pass.
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

namespace {

// Thomas Wang's 32-bit integer hash, as the routine computes it: the steps before its
// multiply by 0x27D4EB2F (held in t5) and the step after it.
constexpr u32 mix_before_product(u32 w)
{
    u32 x = (w >> 16) ^ w ^ 0x3D;
    x = x + (x << 3);
    return x ^ (x >> 4);
}

constexpr u32 mix_after_product(u32 x)
{
    return x ^ (x >> 15);
}

constexpr u32 kHashStep = 0xB503198F;

// Stack frame of the inspection.
constexpr u32 kFrame = 56;
constexpr u32 kFifth = 16, kSavedHash = 24, kFrameS0 = 32, kFrameRa = 52;

// The epilogue's continuation when a handler answers 2: its last block.
constexpr u32 kAnswerRecognised = 0xBFC08058;

} // namespace

// The masked hash: h = 0x5810D659; per word, the next two mask bits (a mask byte read
// whenever four codes are used up, m = byte | 0x100) keep it whole (0), its upper half (1),
// its opcode (2) or nothing (3); h = (mix(w) + h) x 0xB503198F. a0 walks the words (t7 the
// word), a1 the mask bytes, a2 counts down; t0 holds the codes, t3 and t4 the two masks.
BIOS_ROUTINE(VireZAZI, 1FC07DBC, 50, 0xBFC07DEC, 0xBFC07DF4, 0xBFC07DFC, 0xBFC07E08, 0xBFC07E14, 0xBFC07E20,
             0xBFC07E28, 0xBFC07E30, 0xBFC07E34, 0xBFC07E74, 0xBFC07E7C)
{
    ROUTINE_BEGIN
        RUN(12);
        r[V0] = kHashSeed;
        r[T0] = 1;
        r[T1] = 1;
        r[T3] = 0xFFFF0000;
        r[T4] = 0xFC000000;
        r[T5] = 0x27D4EB2F;
        r[T6] = kHashStep;
        GOTO_IF(r[A2] == 0, 0xBFC07E74);
    RESUME(0xBFC07DEC)
        r[T7] = LOAD32(r[A0]);
        RUN(1);
        r[A2] -= 1;
    RESUME(0xBFC07DF4)
        RUN(2);
        r[A0] += 4;
        GOTO_IF(r[T0] != r[T1], 0xBFC07E08);
    RESUME(0xBFC07DFC)
        r[T0] = LOAD8U(r[A1]);
        RUN(2);
        r[A1] += 1;
        r[T0] |= 0x100;
    RESUME(0xBFC07E08)
        RUN(3);
        r[T2] = r[T0] & 3;
        r[T8] = 1;
        GOTO_IF(r[T2] == 0, 0xBFC07E34);
    RESUME(0xBFC07E14)
        RUN(3);
        const bool upper = r[T2] == r[T8];
        r[T8] = 2;
        GOTO_IF(upper, 0xBFC07E30);
    RESUME(0xBFC07E20)
        RUN(2);
        GOTO_IF(r[T2] == r[T8], 0xBFC07E7C);
    RESUME(0xBFC07E28)
        RUN(2);
        r[T7] = 0;
        GOTO(0xBFC07E34);
    RESUME(0xBFC07E30)
        RUN(1);
        r[T7] &= r[T3];
    RESUME(0xBFC07E34)
        // mix(t7) in t7 through HI/LO, h = (mix + h) x step through them too.
        RUN(7);
        r[T7] = mix_before_product(r[T7]);
        OP(multu, T7, T5);
        OP(mflo, T7);
        RUN(3);
        r[V0] += mix_after_product(r[T7]);
        OP(multu, V0, T6);
        OP(mflo, V0);
        RUN(2);
        r[T0] >>= 2;
        GOTO_IF(r[A2] != 0, 0xBFC07DEC);
    RESUME(0xBFC07E74)
        RUN(2);
        RETURN();
    RESUME(0xBFC07E7C)
        RUN(2);
        r[T7] &= r[T4];
        GOTO(0xBFC07E34);
    ROUTINE_END
}

// The inspection of the window at a0 for the table a1 selects (0 B, 1 C, else none). s0
// the window, s1 the letter, s2 the entry, s3 the entries left, s4 the mask bytes; the hash
// at +24 of the 56-byte frame (s0-s4 at +32.., ra at +52), the window at +16 as the print's
// fifth argument. The exits that leave through the frame's epilogue name their
// continuation in t9: 2 back to the caller, the cache flush (A0:44h) after a handled patch,
// the print of the continue message.
BIOS_ROUTINE(VireZAZI, 1FC07E84, 119, 0xBFC07E94, 0xBFC07EA4, not_taken(0xBFC07EAC), 0xBFC07EB4, 0xBFC07ED4, 0xBFC07EE0,
             0xBFC07EEC, 0xBFC07EF8, 0xBFC07F04, 0xBFC07F0C, 0xBFC07F20, 0xBFC07F34, not_taken(0xBFC07F3C),
             not_taken(0xBFC07F50), 0xBFC07F5C, 0xBFC07F78, 0xBFC07F94, 0xBFC07FA4, not_taken(0xBFC07FAC), label(0xBFC07FB4), 0xBFC07FB8, 0xBFC07FC8, 0xBFC07FD4,
             0xBFC07FDC, not_taken(0xBFC07FE4), 0xBFC08008, 0xBFC0800C, 0xBFC08014, 0xBFC08020, 0xBFC08030, 0xBFC08038,
             0xBFC08058)
{
    ROUTINE_BEGIN
        // Words 0, 1 and 3 all 0: nothing to inspect.
        r[V0] = LOAD32(r[A0]);
        r[V1] = LOAD32(r[A0] + 4);
        RUN(2);
        r[V0] |= r[V1];
    RESUME(0xBFC07E94)
        r[V1] = LOAD32(r[A0] + 12);
        RUN(3);
        r[V0] |= r[V1];
    RESUME(0xBFC07EA4)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC07EB4);
    NOT_TAKEN(0xBFC07EAC)
        RUN(2);
        r[V0] = 0;
        RETURN();
    RESUME(0xBFC07EB4)
        RUN(1);
        r[SP] -= kFrame;
        STORE32(r[SP] + kFrameS0, r[S0]);
        STORE32(r[SP] + kFrameS0 + 4, r[S1]);
        STORE32(r[SP] + kFrameS0 + 8, r[S2]);
        STORE32(r[SP] + kFrameS0 + 12, r[S3]);
        STORE32(r[SP] + kFrameS0 + 16, r[S4]);
        STORE32(r[SP] + kFrameRa, r[RA]);
        RUN(1);
        r[S0] = r[A0];
    RESUME(0xBFC07ED4)
        // No table: letter 'x', no entries, mask bytes from address 0.
        RUN(3);
        r[S1] = 'x';
        r[S2] = 0;
        r[S3] = 0;
    RESUME(0xBFC07EE0)
        RUN(3);
        r[S4] = 0;
        GOTO_IF(r[A1] == 0, 0xBFC07EF8);
    RESUME(0xBFC07EEC)
        RUN(3);
        r[T0] = 1;
        GOTO_IF(r[A1] != r[T0], 0xBFC07F0C);
    RESUME(0xBFC07EF8)
        // 'B' (a1 = 0) or 'C' (a1 = 1): the table, its entry count and its mask bytes.
        RUN(3);
        r[S1] = 'B' + r[A1];
        r[S2] = r[A1] == 0 ? kBPatchTable : kCPatchTable;
    RESUME(0xBFC07F04)
        RUN(2);
        r[S3] = r[A1] == 0 ? kBPatchEntries : kCPatchEntries;
        r[S4] = r[A1] == 0 ? kBPatchMasks : kCPatchMasks;
    RESUME(0xBFC07F0C)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = r[S4];
        r[A2] = 16;
        RUN(2);
        CALL(kCodeHash, 0xBFC07F20);
    RESUME(0xBFC07F20)
        STORE32(r[SP] + kSavedHash, r[V0]);
        RUN(4);
    RESUME(0xBFC07F34)
        // The entries: a hash that differs moves on; an equal one is reported and its
        // handler run.
        RUN(2);
        GOTO_IF(r[S3] == 0, 0xBFC07FB8);
    NOT_TAKEN(0xBFC07F3C)
        r[T0] = LOAD32(r[S2]);
        r[T1] = LOAD32(r[SP] + kSavedHash);
        RUN(3);
        GOTO_IF(r[T0] == r[T1], 0xBFC07F5C);
    NOT_TAKEN(0xBFC07F50)
        RUN(3);
        r[S2] += kPatchEntryBytes;
        r[S3] -= 1;
        GOTO(0xBFC07F34);
    RESUME(0xBFC07F5C)
        r[A2] = LOAD32(r[SP] + kSavedHash);
        r[A3] = LOAD32(r[S2] + 8);
        STORE32(r[SP] + kFifth, r[S0]);
        RUN(4);
        r[A1] = r[S1];
        r[A0] = kMatchFormat;
        CALL(kPrintForwarder, 0xBFC07F78);
    RESUME(0xBFC07F78)
        r[T0] = LOAD32(r[S2] + 4);
        RUN(6);
        r[A0] = r[S0];
        CALL(r[T0], 0xBFC07F94);
    RESUME(0xBFC07F94)
        // 2: recognised, the code stays as it is.
        RUN(4);
        const bool recognised = r[V0] == 2;
        if (recognised)
            r[T9] = kAnswerRecognised;
        GOTO_IF(recognised, 0xBFC08038);
    RESUME(0xBFC07FA4)
        // 0: not handled, the same entry is tried again with one entry fewer left; else
        // handled: the caller's first two words become no-ops and the cache is flushed.
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC07FB4);
    NOT_TAKEN(0xBFC07FAC)
        STORE32(r[S0], 0);
        STORE32(r[S0] + 4, 0);
        r[T1] = kCacheFlushCall;
        r[T9] = kA0Vector;
        GOTO(0xBFC08038);
    LABEL(0xBFC07FB4)
        RUN(1);
        r[S3] -= 1;
        GOTO(0xBFC07F34);
    RESUME(0xBFC07FB8)
        // No entry matched.
        r[A2] = LOAD32(r[SP] + kSavedHash);
        RUN(3);
        r[A1] = r[S1];
        r[A3] = r[S0];
    RESUME(0xBFC07FC8)
        RUN(3);
        r[A0] = kNoMatchFormat;
        CALL(kPrintForwarder, 0xBFC07FD4);
    RESUME(0xBFC07FD4)
        r[T0] = LOAD32(kLetUnknownPass);
        RUN(1);
    RESUME(0xBFC07FDC)
        RUN(2);
        GOTO_IF(r[T0] == 0, 0xBFC08008);
    NOT_TAKEN(0xBFC07FE4)
        // The load's delay, a1, the format and t9 (two words each), the branch and its delay.
        r[A2] = LOAD32(r[SP] + kSavedHash);
        RUN(8);
        r[A1] = r[S1];
        r[A0] = kContinueFormat;
        r[T9] = kPrintForwarder;
        GOTO(0xBFC08038);
    RESUME(0xBFC08008)
        // Stop: the message, interrupts off, the halt byte, a loop for ever.
        RUN(1);
        r[A1] = r[S1];
    RESUME(0xBFC0800C)
        r[A2] = LOAD32(r[SP] + kSavedHash);
        RUN(1);
    RESUME(0xBFC08014)
        RUN(3);
        r[A0] = kStopFormat;
        CALL(kPrintForwarder, 0xBFC08020);
    RESUME(0xBFC08020)
        RUN(1);
        r[A0] = 1;
        SYSCALL();
        RUN(1);
        r[T0] = kHaltPort & 0xFFFF0000;
        STORE8(kHaltPort, 0);
    RESUME(0xBFC08030)
        RUN(2);
        GOTO(0xBFC08030);
    RESUME(0xBFC08038)
        // The epilogue: registers and frame restored, on at the continuation in t9.
        r[RA] = LOAD32(r[SP] + kFrameRa);
        r[S0] = LOAD32(r[SP] + kFrameS0);
        r[S1] = LOAD32(r[SP] + kFrameS0 + 4);
        r[S2] = LOAD32(r[SP] + kFrameS0 + 8);
        r[S3] = LOAD32(r[SP] + kFrameS0 + 12);
        r[S4] = LOAD32(r[SP] + kFrameS0 + 16);
        RUN(2);
        r[SP] += kFrame;
        JUMP(r[T9]);
    RESUME(0xBFC08058)
        RUN(2);
        r[V0] = 2;
        RETURN();
    ROUTINE_END
}

// ---- Patch handlers (a0 = the window) ----
// hi(i) + lo(j): the address a lui in window word i and a 16-bit immediate in word j build.

// Recognised: the code stays.
#define RECOGNISED                                                                                             \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            JR(RA, OP(addiu, V0, ZERO, 2));                                                                    \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 1FC08060, 2) RECOGNISED
BIOS_ROUTINE(VireZAZI, 1FC08068, 2) RECOGNISED
BIOS_ROUTINE(VireZAZI, 1FC08070, 2) RECOGNISED
BIOS_ROUTINE(VireZAZI, 1FC0809C, 2) RECOGNISED
BIOS_ROUTINE(VireZAZI, 1FC080A4, 2) RECOGNISED
BIOS_ROUTINE(VireZAZI, 1FC080F4, 2) RECOGNISED
BIOS_ROUTINE(VireZAZI, 1FC080FC, 2) RECOGNISED
BIOS_ROUTINE(VireZAZI, 1FC08104, 2) RECOGNISED

// A branch over the sequence with the card driver's data store skipped.
BIOS_ROUTINE(VireZAZI, 1FC08078, 9, label(0xBFC08098))
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(r[A0] + 8, 0x10000000);
        RUN(1);
        STORE32(kCardSkipDataStore, 1);
        STORE32(r[A0] + 12, 0);
        STORE32(r[A0] + 20, 0);
        RUN(2);
        r[V0] = 1;
        RETURN();
    LABEL(0xBFC08098)
        // The word after the return's delay slot: no path runs it.
        RUN(1);
        RETURN();
    ROUTINE_END
}

// A branch over the sequence with the card driver's retry count set.
#define RETRY_COUNT(count, pad)                                                                                \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RUN(2);                                                                                            \
            STORE32(r[A0] + 8, 0x10000009);                                                                    \
            RUN(1);                                                                                            \
            STORE32(kCardRetryCount, count);                                                                   \
            STORE32(r[A0] + 12, 0);                                                                            \
            RUN(2);                                                                                            \
            r[V0] = 1;                                                                                         \
            RETURN();                                                                                          \
        /* The word after the return's delay slot: no path runs it. */                                         \
        LABEL(pad)                                                                                             \
            RUN(1);                                                                                            \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 1FC080AC, 9, label(0xBFC080CC)) RETRY_COUNT(200, 0xBFC080CC)
BIOS_ROUTINE(VireZAZI, 1FC080D0, 9, label(0xBFC080F0)) RETRY_COUNT(40, 0xBFC080F0)

// The handlers that call a flag setter first: a 24-byte frame, ra at +20, the window in
// the caller's slot at +24 across the call.
#define HANDLER_CALL(setter, back)                                                                             \
    RUN(1);                                                                                                    \
    r[SP] -= 24;                                                                                               \
    STORE32(r[SP] + 20, r[RA]);                                                                                \
    RUN(1);                                                                                                    \
    STORE32(r[SP] + 24, r[A0]);                                                                                \
    CALL(setter, back);                                                                                        \
    RESUME(back)                                                                                               \
    r[A0] = LOAD32(r[SP] + 24)

// The word at hi(i) + lo(j) = value.
#define STORE_AT_HI_LO(i, j, value)                                                                            \
    r[T0] = LOAD32(r[A0] + 4 * (i));                                                                           \
    r[T1] = LOAD16S(r[A0] + 4 * (j));                                                                          \
    RUN(4);                                                                                                    \
    r[T0] = (r[T0] << 16) + r[T1];                                                                             \
    r[T2] = value;                                                                                             \
    STORE32(r[T0], r[T2])

// The branch over the sequence, its delay slot a no-op, the frame closed, 1.
#define BRANCH_OVER(word)                                                                                      \
    RUN(2);                                                                                                    \
    STORE32(r[A0] + 8, word);                                                                                  \
    STORE32(r[A0] + 12, 0);                                                                                    \
    r[RA] = LOAD32(r[SP] + 20);                                                                                \
    RUN(3);                                                                                                    \
    r[SP] += 24;                                                                                               \
    r[V0] = 1;                                                                                                 \
    RETURN()

// The game's two routine addresses replaced by the setters of the kernel word 0xAEE8.
#define TWO_SETTERS(back, i1, j1, i2, j2, word)                                                                \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            HANDLER_CALL(kSetFlagAEF0, back);                                                                  \
            RUN(1); /* the load's delay: the next load's address is a0 */                                      \
            STORE_AT_HI_LO(i1, j1, kSetFlagAEE8);                                                              \
            STORE_AT_HI_LO(i2, j2, kClearFlagAEE8);                                                            \
            BRANCH_OVER(word);                                                                                 \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 1FC0810C, 28, 0xBFC0811C) TWO_SETTERS(0xBFC0811C, 3, 4, 6, 7, 0x1000000B)
BIOS_ROUTINE(VireZAZI, 1FC0817C, 28, 0xBFC0818C) TWO_SETTERS(0xBFC0818C, 1, 3, 4, 7, 0x1000000A)

// A flag set, then the branch over the sequence.
#define FLAG_AND_BRANCH(setter, back, word)                                                                    \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            HANDLER_CALL(setter, back);                                                                        \
            BRANCH_OVER(word);                                                                                 \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 1FC081EC, 13, 0xBFC081FC) FLAG_AND_BRANCH(kSetFlagAEF0, 0xBFC081FC, 0x10000002)
BIOS_ROUTINE(VireZAZI, 1FC08220, 13, 0xBFC08230) FLAG_AND_BRANCH(kSetFlagAEF4, 0xBFC08230, 0x10000007)
BIOS_ROUTINE(VireZAZI, 1FC08254, 13, 0xBFC08264) FLAG_AND_BRANCH(kSetFlagAEF4, 0xBFC08264, 0x10000005)

// The game's routine address replaced by the card driver's routine at 0x40B0.
#define DRIVER_ROUTINE(back, i, j, word)                                                                       \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            HANDLER_CALL(kSetFlagAEEC, back);                                                                  \
            RUN(1); /* the load's delay: the next load's address is a0 */                                      \
            STORE_AT_HI_LO(i, j, kCardDriverHook);                                                             \
            BRANCH_OVER(word);                                                                                 \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 1FC08288, 21, 0xBFC08298) DRIVER_ROUTINE(0xBFC08298, 7, 8, 0x1000000F)
BIOS_ROUTINE(VireZAZI, 1FC082DC, 21, 0xBFC082EC) DRIVER_ROUTINE(0xBFC082EC, 3, 7, 0x1000000C)
