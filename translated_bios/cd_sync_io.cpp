// Blocking CD-ROM calls over the kernel driver's asynchronous ones: the drive's status byte,
// and a run of 2048-byte sectors read to guest memory. Each starts its command, retrying
// while the driver refuses it, and then polls the CD events until the driver reports the
// end or an error; failures go to the disc failure report (A0:A1h, type 'D') and come back
// as -1.
#include "translated_bios/cd_file_system_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cdfs;

namespace {

u32 bcd(u32 v)
{
    return (v / 10) * 16 + v % 10;
}

} // namespace

#define KERNEL_CALL(vector, number, ret)                                                                       \
    r[T2] = (vector);                                                                                          \
    r[T1] = (number);                                                                                          \
    CALL((vector), ret);
#define DISC_ERROR(code, ret)                                                                                  \
    RUN(4);                                                                                                    \
    r[A0] = kDiscErrorType;                                                                                    \
    r[A1] = (code);                                                                                            \
    KERNEL_CALL(kA0, kCallSystemError, ret)
#define TEST_EVENT(handle, ret)                                                                                \
    RUN(1);                                                                                                    \
    r[A0] = LOAD32(handle);                                                                                    \
    RUN(3);                                                                                                    \
    KERNEL_CALL(kB0, kCallTestEvent, ret)

// The status byte lands in the frame (sp+16); s0 counts the refusals.
BIOS_ROUTINE(VireZAZI, 1FC03000, 47, label(0xBFC03010), 0xBFC03020, not_taken(0xBFC03028), not_taken(0xBFC03034),
             0xBFC03044, label(0xBFC0304C), 0xBFC03060, not_taken(0xBFC03068), 0xBFC0307C, not_taken(0xBFC03084),
             0xBFC03094, label(0xBFC0309C), label(0xBFC030A0), label(0xBFC030B0))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 32, r[RA]);
        STORE32(r[SP] + 28, r[S0]);
        RUN(1);
        r[S0] = 0;
    LABEL(0xBFC03010)
        RUN(4);
        r[A0] = r[SP] + 16;
        KERNEL_CALL(kA0, kCallAsyncGetStatus, 0xBFC03020)
    RESUME(0xBFC03020)
        RUN(2);
        r[S0] += 1;
        GOTO_IF(r[V0] != 0, 0xBFC0304C);
    NOT_TAKEN(0xBFC03028)
        RUN(3);
        GOTO_IF(r[S0] < kStatusAttempts, 0xBFC03010);
    NOT_TAKEN(0xBFC03034)
        DISC_ERROR(0x1F, 0xBFC03044)
    RESUME(0xBFC03044)
        RUN(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC030A0);
    LABEL(0xBFC0304C)
        TEST_EVENT(kHandleDone, 0xBFC03060)
    RESUME(0xBFC03060)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC0309C);
    NOT_TAKEN(0xBFC03068)
        TEST_EVENT(kHandleFailed, 0xBFC0307C)
    RESUME(0xBFC0307C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC0304C);
    NOT_TAKEN(0xBFC03084)
        DISC_ERROR(0x20, 0xBFC03094)
    RESUME(0xBFC03094)
        RUN(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC030A0);
    LABEL(0xBFC0309C)
        r[V0] = LOAD8U(r[SP] + 16);
    LABEL(0xBFC030A0)
        r[RA] = LOAD32(r[SP] + 32);
        r[S0] = LOAD32(r[SP] + 28);
        RUN(2);
        r[SP] += 40;
        RETURN();
    LABEL(0xBFC030B0)  // the range's words after the return: no path runs them
        RUN(3);
        RETURN();
    ROUTINE_END
}

// a0 = count, a1 = first sector, a2 = destination (kept in the caller's argument slot,
// sp+72). The drive's address (BCD minute, second, frame) is in the frame at sp+16; s0 =
// count, s1 = attempts of the current command, s2 = the error budget. An error event during
// the read costs one of ten tries and starts over from the seek.
BIOS_ROUTINE(VireZAZI, 1FC03A78, 157, label(0xBFC03B14), label(0xBFC03B18), 0xBFC03B28, not_taken(0xBFC03B30),
             not_taken(0xBFC03B40), 0xBFC03B50, label(0xBFC03B58), 0xBFC03B6C, not_taken(0xBFC03B74), 0xBFC03B88,
             not_taken(0xBFC03B90), 0xBFC03BA0, label(0xBFC03BA8), label(0xBFC03BAC), 0xBFC03BC4, not_taken(0xBFC03BCC),
             not_taken(0xBFC03BDC), 0xBFC03BEC, label(0xBFC03BF4), 0xBFC03C08, not_taken(0xBFC03C10), 0xBFC03C24,
             not_taken(0xBFC03C2C), 0xBFC03C3C, not_taken(0xBFC03C48), 0xBFC03C58, label(0xBFC03C60), 0xBFC03C74,
             not_taken(0xBFC03C7C), 0xBFC03C8C, label(0xBFC03C94), label(0xBFC03C98), label(0xBFC03CB0))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 64;
        STORE32(r[SP] + 36, r[RA]);
        STORE32(r[SP] + 24, r[S0]);
        STORE32(r[SP] + 28, r[S1]);
        STORE32(r[SP] + 32, r[S2]);
        STORE32(r[SP] + 72, r[A2]);
        RUN(2);
        r[S0] = r[A0];
        {
            // The 2-second lead-in before sector 0, then 75 frames a second.
            const u32 t = r[A1] + kLeadInSectors;
            const u32 rest = t % 4500;
            RUN(27);
            r[T0] = t;
            r[T1] = bcd(t / 4500);
            r[T2] = bcd(rest / 75);
            r[T3] = bcd(rest % 75);
            STORE8(r[SP] + 16, r[T1]);
            STORE8(r[SP] + 17, r[T2]);
            STORE8(r[SP] + 18, r[T3]);
        }
        RUN(1);
        r[S2] = kReadErrorBudget;
    LABEL(0xBFC03B14)
        RUN(1);
        r[S1] = 0;
    LABEL(0xBFC03B18)
        RUN(4);
        r[A0] = r[SP] + 16;
        KERNEL_CALL(kA0, kCallAsyncSeek, 0xBFC03B28)
    RESUME(0xBFC03B28)
        RUN(2);
        r[S1] += 1;
        GOTO_IF(r[V0] != 0, 0xBFC03B58);
    NOT_TAKEN(0xBFC03B30)
        RUN(4);
        GOTO_IF(r[S1] < kCommandAttempts, 0xBFC03B18);
    NOT_TAKEN(0xBFC03B40)
        DISC_ERROR(0x0B, 0xBFC03B50)
    RESUME(0xBFC03B50)
        RUN(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC03C98);
    LABEL(0xBFC03B58)
        TEST_EVENT(kHandleDone, 0xBFC03B6C)
    RESUME(0xBFC03B6C)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC03BA8);
    NOT_TAKEN(0xBFC03B74)
        TEST_EVENT(kHandleFailed, 0xBFC03B88)
    RESUME(0xBFC03B88)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC03B58);
    NOT_TAKEN(0xBFC03B90)
        DISC_ERROR(0x0C, 0xBFC03BA0)
    RESUME(0xBFC03BA0)
        RUN(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC03C98);
    LABEL(0xBFC03BA8)
        RUN(1);
        r[S1] = 0;
    LABEL(0xBFC03BAC)
        RUN(1);
        r[A0] = r[S0];
        r[A1] = LOAD32(r[SP] + 72);
        RUN(4);
        r[A2] = kReadModeData;
        KERNEL_CALL(kA0, kCallAsyncRead, 0xBFC03BC4)
    RESUME(0xBFC03BC4)
        RUN(2);
        r[S1] += 1;
        GOTO_IF(r[V0] != 0, 0xBFC03BF4);
    NOT_TAKEN(0xBFC03BCC)
        RUN(4);
        GOTO_IF(r[S1] < kCommandAttempts, 0xBFC03BAC);
    NOT_TAKEN(0xBFC03BDC)
        DISC_ERROR(0x0C, 0xBFC03BEC)
    RESUME(0xBFC03BEC)
        RUN(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC03C98);
    LABEL(0xBFC03BF4)
        TEST_EVENT(kHandleDone, 0xBFC03C08)
    RESUME(0xBFC03C08)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC03C94);
    NOT_TAKEN(0xBFC03C10)
        TEST_EVENT(kHandleFailed, 0xBFC03C24)
    RESUME(0xBFC03C24)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC03C60);
    NOT_TAKEN(0xBFC03C2C)
        DISC_ERROR(0x16, 0xBFC03C3C)
    RESUME(0xBFC03C3C)
        RUN(3);
        r[S2] -= 1;
        GOTO_IF(static_cast<i32>(r[S2]) > 0, 0xBFC03B14);
    NOT_TAKEN(0xBFC03C48)
        DISC_ERROR(0x0C, 0xBFC03C58)
    RESUME(0xBFC03C58)
        RUN(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC03C98);
    LABEL(0xBFC03C60)
        TEST_EVENT(kHandleDataEnd, 0xBFC03C74)
    RESUME(0xBFC03C74)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC03BF4);
    NOT_TAKEN(0xBFC03C7C)
        DISC_ERROR(0x17, 0xBFC03C8C)
    RESUME(0xBFC03C8C)
        RUN(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC03C98);
    LABEL(0xBFC03C94)
        RUN(1);
        r[V0] = r[S0];
    LABEL(0xBFC03C98)
        r[RA] = LOAD32(r[SP] + 36);
        r[S0] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 32);
        RUN(2);
        r[SP] += 64;
        RETURN();
    LABEL(0xBFC03CB0)  // the range's words after the return: no path runs them
        RUN(15);
        RETURN();
    ROUTINE_END
}
