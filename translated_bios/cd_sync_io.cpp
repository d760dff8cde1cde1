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
    k.run(4);                                                                                                  \
    r[A0] = kDiscErrorType;                                                                                    \
    r[A1] = (code);                                                                                            \
    KERNEL_CALL(kA0, kCallSystemError, ret)
#define TEST_EVENT(handle, ret)                                                                                \
    k.run(1);                                                                                                  \
    r[A0] = k.load32(handle);                                                                                  \
    k.run(3);                                                                                                  \
    KERNEL_CALL(kB0, kCallTestEvent, ret)

// The status byte lands in the frame (sp+16); s0 counts the refusals.
BIOS_ROUTINE(VireZAZI, 1FC03000, 47, label(0xBFC03010), 0xBFC03020, 0xBFC03044, label(0xBFC0304C), 0xBFC03060,
             0xBFC0307C, 0xBFC03094, label(0xBFC0309C), label(0xBFC030A0))
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 40;
        k.store32(r[SP] + 32, r[RA]);
        k.store32(r[SP] + 28, r[S0]);
        k.run(1);
        r[S0] = 0;
    LABEL(0xBFC03010)
        k.run(4);
        r[A0] = r[SP] + 16;
        KERNEL_CALL(kA0, kCallAsyncGetStatus, 0xBFC03020)
    RESUME(0xBFC03020)
        k.run(2);
        r[S0] += 1;
        if (r[V0] != 0)
            GOTO(0xBFC0304C);
        k.run(3);
        if (r[S0] < kStatusAttempts)
            GOTO(0xBFC03010);
        DISC_ERROR(0x1F, 0xBFC03044)
    RESUME(0xBFC03044)
        k.run(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC030A0);
    LABEL(0xBFC0304C)
        TEST_EVENT(kHandleDone, 0xBFC03060)
    RESUME(0xBFC03060)
        k.run(2);
        if (r[V0] != 0)
            GOTO(0xBFC0309C);
        TEST_EVENT(kHandleFailed, 0xBFC0307C)
    RESUME(0xBFC0307C)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC0304C);
        DISC_ERROR(0x20, 0xBFC03094)
    RESUME(0xBFC03094)
        k.run(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC030A0);
    LABEL(0xBFC0309C)
        r[V0] = k.load8u(r[SP] + 16);
    LABEL(0xBFC030A0)
        r[RA] = k.load32(r[SP] + 32);
        r[S0] = k.load32(r[SP] + 28);
        k.run(2);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

// a0 = count, a1 = first sector, a2 = destination (kept in the caller's argument slot,
// sp+72). The drive's address (BCD minute, second, frame) is in the frame at sp+16; s0 =
// count, s1 = attempts of the current command, s2 = the error budget. An error event during
// the read costs one of ten tries and starts over from the seek.
BIOS_ROUTINE(VireZAZI, 1FC03A78, 157, label(0xBFC03B14), label(0xBFC03B18), 0xBFC03B28, 0xBFC03B50,
             label(0xBFC03B58), 0xBFC03B6C, 0xBFC03B88, 0xBFC03BA0, label(0xBFC03BA8), label(0xBFC03BAC), 0xBFC03BC4,
             0xBFC03BEC, label(0xBFC03BF4), 0xBFC03C08, 0xBFC03C24, 0xBFC03C3C, 0xBFC03C58, label(0xBFC03C60),
             0xBFC03C74, 0xBFC03C8C, label(0xBFC03C94), label(0xBFC03C98))
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 64;
        k.store32(r[SP] + 36, r[RA]);
        k.store32(r[SP] + 24, r[S0]);
        k.store32(r[SP] + 28, r[S1]);
        k.store32(r[SP] + 32, r[S2]);
        k.store32(r[SP] + 72, r[A2]);
        k.run(2);
        r[S0] = r[A0];
        {
            // The 2-second lead-in before sector 0, then 75 frames a second.
            const u32 t = r[A1] + kLeadInSectors;
            const u32 rest = t % 4500;
            k.run(27);
            r[T0] = t;
            r[T1] = bcd(t / 4500);
            r[T2] = bcd(rest / 75);
            r[T3] = bcd(rest % 75);
            k.store8(r[SP] + 16, r[T1]);
            k.store8(r[SP] + 17, r[T2]);
            k.store8(r[SP] + 18, r[T3]);
        }
        k.run(1);
        r[S2] = kReadErrorBudget;
    LABEL(0xBFC03B14)
        k.run(1);
        r[S1] = 0;
    LABEL(0xBFC03B18)
        k.run(4);
        r[A0] = r[SP] + 16;
        KERNEL_CALL(kA0, kCallAsyncSeek, 0xBFC03B28)
    RESUME(0xBFC03B28)
        k.run(2);
        r[S1] += 1;
        if (r[V0] != 0)
            GOTO(0xBFC03B58);
        k.run(4);
        if (r[S1] < kCommandAttempts)
            GOTO(0xBFC03B18);
        DISC_ERROR(0x0B, 0xBFC03B50)
    RESUME(0xBFC03B50)
        k.run(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC03C98);
    LABEL(0xBFC03B58)
        TEST_EVENT(kHandleDone, 0xBFC03B6C)
    RESUME(0xBFC03B6C)
        k.run(2);
        if (r[V0] != 0)
            GOTO(0xBFC03BA8);
        TEST_EVENT(kHandleFailed, 0xBFC03B88)
    RESUME(0xBFC03B88)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC03B58);
        DISC_ERROR(0x0C, 0xBFC03BA0)
    RESUME(0xBFC03BA0)
        k.run(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC03C98);
    LABEL(0xBFC03BA8)
        k.run(1);
        r[S1] = 0;
    LABEL(0xBFC03BAC)
        k.run(1);
        r[A0] = r[S0];
        r[A1] = k.load32(r[SP] + 72);
        k.run(4);
        r[A2] = kReadModeData;
        KERNEL_CALL(kA0, kCallAsyncRead, 0xBFC03BC4)
    RESUME(0xBFC03BC4)
        k.run(2);
        r[S1] += 1;
        if (r[V0] != 0)
            GOTO(0xBFC03BF4);
        k.run(4);
        if (r[S1] < kCommandAttempts)
            GOTO(0xBFC03BAC);
        DISC_ERROR(0x0C, 0xBFC03BEC)
    RESUME(0xBFC03BEC)
        k.run(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC03C98);
    LABEL(0xBFC03BF4)
        TEST_EVENT(kHandleDone, 0xBFC03C08)
    RESUME(0xBFC03C08)
        k.run(2);
        if (r[V0] != 0)
            GOTO(0xBFC03C94);
        TEST_EVENT(kHandleFailed, 0xBFC03C24)
    RESUME(0xBFC03C24)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC03C60);
        DISC_ERROR(0x16, 0xBFC03C3C)
    RESUME(0xBFC03C3C)
        k.run(3);
        r[S2] -= 1;
        if (static_cast<i32>(r[S2]) > 0)
            GOTO(0xBFC03B14);
        DISC_ERROR(0x0C, 0xBFC03C58)
    RESUME(0xBFC03C58)
        k.run(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC03C98);
    LABEL(0xBFC03C60)
        TEST_EVENT(kHandleDataEnd, 0xBFC03C74)
    RESUME(0xBFC03C74)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC03BF4);
        DISC_ERROR(0x17, 0xBFC03C8C)
    RESUME(0xBFC03C8C)
        k.run(2);
        r[V0] = 0xFFFFFFFFu;
        GOTO(0xBFC03C98);
    LABEL(0xBFC03C94)
        k.run(1);
        r[V0] = r[S0];
    LABEL(0xBFC03C98)
        r[RA] = k.load32(r[SP] + 36);
        r[S0] = k.load32(r[SP] + 24);
        r[S1] = k.load32(r[SP] + 28);
        r[S2] = k.load32(r[SP] + 32);
        k.run(2);
        r[SP] += 64;
        RETURN();
    ROUTINE_END
}
