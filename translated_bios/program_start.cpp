// The frame of the BIOS's own program: the start routine runs the set-up hooks, the
// debug-port text and the start-up lists, calls main with three zero arguments and hands
// its result to the exit path; terminate, the exit path's last step, never comes back.
#include "translated_bios/boot_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

// Start: ra is saved in the frame and never restored; the last call's return address is
// the next routine's entry, as the exit path is not expected back.
BIOS_ROUTINE(VireZAZI, 1FC0912C, 27, 0xBFC0913C, 0xBFC09144, 0xBFC0914C, 0xBFC09158, 0xBFC09160, 0xBFC09168,
             0xBFC09170, 0xBFC09178, 0xBFC09180, 0xBFC09190)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(2);
        CALL(kStartHook1, 0xBFC0913C);
    RESUME(0xBFC0913C)
        RUN(2);
        CALL(kStartHook2, 0xBFC09144);
    RESUME(0xBFC09144)
        RUN(2);
        CALL(kStartHook3, 0xBFC0914C);
    RESUME(0xBFC0914C)
        RUN(3);
        r[A0] = kStartText;
        CALL(kDebugText, 0xBFC09158);
    RESUME(0xBFC09158)
        RUN(2);
        CALL(kStartupListRunner, 0xBFC09160);
    RESUME(0xBFC09160)
        RUN(2);
        CALL(kStartHook4, 0xBFC09168);
    RESUME(0xBFC09168)
        RUN(2);
        CALL(kStartHook5, 0xBFC09170);
    RESUME(0xBFC09170)
        RUN(2);
        CALL(kStartHook6, 0xBFC09178);
    RESUME(0xBFC09178)
        RUN(2);
        CALL(kStartHook7, 0xBFC09180);
    RESUME(0xBFC09180)
        RUN(4);
        r[A0] = 0;
        r[A1] = 0;
        r[A2] = 0;
        CALL(kBiosMain, 0xBFC09190);
    RESUME(0xBFC09190)
        RUN(2);
        r[A0] = r[V0];
        CALL(kExitPath, kRunWriter);
    ROUTINE_END
}

// Terminate: a non-zero status enters the halt loop; status 0 makes one hook call and then
// stays in a loop of its own, every pass ending with the interrupt check.
BIOS_ROUTINE(VireZAZI, 1FC09108, 9, 0xBFC09114, 0xBFC0911C, 0xBFC09124)
{
    ROUTINE_BEGIN
        RUN(2);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);  // in the delay slot of the status test
        GOTO_IF(r[A0] == 0, 0xBFC0911C);
    RESUME(0xBFC09114)
        RUN(2);
        CALL(kHaltLoop, 0xBFC0911C);
    RESUME(0xBFC0911C)
        RUN(2);
        CALL(kTerminateHook, 0xBFC09124);
    RESUME(0xBFC09124)
        RUN(2);
        GOTO(0xBFC09124);
    ROUTINE_END
}
