// The GTE matrix stack: 20 entries of the rotation and translation registers (control
// registers 0-7) in the game's data. Each operation is a guard that tests the offset word
// and either prints its message through the kernel's formatted print and returns, or
// branches into its body (ra still the caller's), which takes the offset in t6 as the
// guard read it. Each guard tests only its own bound.
#include "runtime/kit/translated_kit.h"
#include "translated_game/gte_addresses.h"
#include "translated_game/kernel_call_addresses.h"

using namespace kit;
using namespace game;

// A guard: the offset read into t6, on into the body (ra still the caller's) when `go_on`
// holds; else ra kept while the message is printed, and back to the caller.
#define STACK_GUARD(entry, instructions, overflow, printed, go_on, body, text, extra)                     \
    GAME_ROUTINE(entry, instructions, overflow, printed)                                                   \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(1);                                                                                        \
            r[T6] = LOAD32(kGteMatrixStackOffset);                                                         \
            RUN(extra);                                                                                    \
            const bool on = go_on;                                                                         \
            r[AT] = 0x800E0000; /* in the branch's delay slot */                                           \
            JUMP_IF(on, body);                                                                             \
        RESUME(overflow)                                                                                   \
            STORE32(kGteMatrixStackSavedRa, r[RA]);                                                        \
            RUN(3);                                                                                        \
            r[A0] = text;                                                                                  \
            CALL(kPrintfStub, printed);                                                                    \
        RESUME(printed)                                                                                    \
            RUN(1);                                                                                        \
            r[AT] = 0x800E0000;                                                                            \
            r[RA] = LOAD32(kGteMatrixStackSavedRa);                                                        \
            RUN(3);                                                                                        \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

// Push guard: into the body while the offset is below 640 (signed).
STACK_GUARD(kGteMatrixPush, 15, 0x800D7200, 0x800D7210, static_cast<i32>(r[T6]) < static_cast<i32>(kGteMatrixStackLimit),
            kGteMatrixPushBody, kGteMatrixOverflowText, 4)

// Push body: the registers to the entry at t6 (register 4 as the GTE reads it back), the
// offset up by 32.
GAME_ROUTINE(kGteMatrixPushBody, 25)
{
    ROUTINE_BEGIN
        RUN(4);
        r[T7] = kGteMatrixStack + r[T6];
        r[T0] = GTE_CTRL(0);
        r[T1] = GTE_CTRL(1);
        STORE32(r[T7] + 0, r[T0]);
        STORE32(r[T7] + 4, r[T1]);
        r[T0] = GTE_CTRL(2);
        r[T1] = GTE_CTRL(3);
        STORE32(r[T7] + 8, r[T0]);
        STORE32(r[T7] + 12, r[T1]);
        r[T0] = GTE_CTRL(4);
        STORE32(r[T7] + 16, r[T0]);
        r[T0] = GTE_CTRL(5);
        r[T1] = GTE_CTRL(6);
        r[T2] = GTE_CTRL(7);
        STORE32(r[T7] + 20, r[T0]);
        STORE32(r[T7] + 24, r[T1]);
        STORE32(r[T7] + 28, r[T2]);
        RUN(2);
        r[T6] += kGteMatrixBytes;
        r[AT] = 0x800E0000;
        STORE32(kGteMatrixStackOffset, r[T6]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Pop guard: into the body while the offset is above 0 (signed).
STACK_GUARD(kGteMatrixPop, 14, 0x800D729C, 0x800D72AC, static_cast<i32>(r[T6]) > 0, kGteMatrixPopBody,
            kGteMatrixUnderflowText, 3)

// Pop body: the offset down by 32 (written first), the registers reloaded from the entry
// there, which stays.
GAME_ROUTINE(kGteMatrixPopBody, 26)
{
    ROUTINE_BEGIN
        RUN(2);
        r[T6] -= kGteMatrixBytes;
        r[AT] = 0x800E0000;
        STORE32(kGteMatrixStackOffset, r[T6]);
        RUN(5);
        r[T7] = kGteMatrixStack + r[T6];
        r[T0] = LOAD32(r[T7] + 0);
        r[T1] = LOAD32(r[T7] + 4);
        SET_GTE_CTRL(0, r[T0]);
        SET_GTE_CTRL(1, r[T1]);
        r[T0] = LOAD32(r[T7] + 8);
        r[T1] = LOAD32(r[T7] + 12);
        SET_GTE_CTRL(2, r[T0]);
        SET_GTE_CTRL(3, r[T1]);
        r[T0] = LOAD32(r[T7] + 16);
        SET_GTE_CTRL(4, r[T0]);
        r[T0] = LOAD32(r[T7] + 20);
        r[T1] = LOAD32(r[T7] + 24);
        r[T2] = LOAD32(r[T7] + 28);
        SET_GTE_CTRL(5, r[T0]);
        SET_GTE_CTRL(6, r[T1]);
        SET_GTE_CTRL(7, r[T2]);
        RUN(2);
        RETURN();
    ROUTINE_END
}
