// The GTE library's start-up: the patch over the kernel's exception handler, then the
// coprocessor-2 usable bit and the library's seven control-register defaults. The patch
// asks the kernel for its C0 table (B0:56h, made without a stub), takes the handler's
// address from entry 6 and copies the 14 words the game image carries behind the patch
// routine over the handler's first 14 words, inside a critical section and followed by the
// instruction-cache flush. The address is used as the kernel gives it.
#include "runtime/kit/translated_kit.h"
#include "translated_game/gte_addresses.h"
#include "translated_game/kernel_call_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kCop2Usable = 0x40000000;
// The defaults: ZSF3, ZSF4, H, DQA and DQB (the screen offset is 0).
constexpr u32 kZsf3 = 341, kZsf4 = 256, kProjection = 1000, kDqa = 0xFFFFEF9E, kDqb = 0x01400000;
enum : u32 { kOfx = 24, kOfy = 25, kH = 26, kDqaReg = 27, kDqbReg = 28, kZsf3Reg = 29, kZsf4Reg = 30 };

} // namespace

// ra kept in its word of the game's data (at = the word's upper half) across a call.
#define CALL_KEEPING_RA(at, saved, target, ret)                                                            \
    RUN(1);                                                                                                \
    r[AT] = at;                                                                                            \
    STORE32(saved, r[RA]);                                                                                 \
    RUN(2);                                                                                                \
    CALL(target, ret)

// A default: the value put in t0, then moved to the control register.
#define GTE_DEFAULT(reg, value)                                                                            \
    RUN(1);                                                                                                \
    r[T0] = value;                                                                                         \
    SET_GTE_CTRL(reg, r[T0])

GAME_ROUTINE(kGteStartUp, 32, kGteStartUpAfterPatch)
{
    ROUTINE_BEGIN
        CALL_KEEPING_RA(0x800E0000, kGteStartUpSavedRa, kExceptionPatch, kGteStartUpAfterPatch);
    RESUME(kGteStartUpAfterPatch)
        r[RA] = LOAD32(kGteStartUpSavedRa);
        RUN(1);
        OP(mfc0, V0, SR);
        RUN(3);
        r[V1] = kCop2Usable;
        r[V0] |= r[V1];
        OP(mtc0, V0, SR);
        GTE_DEFAULT(kZsf3Reg, kZsf3);
        GTE_DEFAULT(kZsf4Reg, kZsf4);
        GTE_DEFAULT(kH, kProjection);
        GTE_DEFAULT(kDqaReg, kDqa);
        GTE_DEFAULT(kDqbReg, kDqb);
        SET_GTE_CTRL(kOfx, 0);
        SET_GTE_CTRL(kOfy, 0);
        RUN(9);
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kExceptionPatch, 26, 0x800D785C, 0x800D7868, 0x800D787C, 0x800D7890, 0x800D7898, 0x800D78A0)
{
    ROUTINE_BEGIN
        CALL_KEEPING_RA(0x800F0000, kExceptionPatchSavedRa, kEnterCriticalSection, 0x800D785C);
    RESUME(0x800D785C)
        RUN(3);
        r[T2] = kVectorB0;
        r[T1] = kGetC0TableNumber;
        CALL(kVectorB0, 0x800D7868);
    RESUME(0x800D7868)
        RUN(2);
        r[T2] = 0x800D0000;
        r[T1] = 0x800D0000;
        r[V0] = LOAD32(r[V0] + 4 * kC0ExceptionHandlerSlot);
        RUN(2);
        r[T2] += 0x78B4;  // the first patch word
        r[T1] += 0x78EC;  // past the last
    RESUME(0x800D787C)
        r[V1] = LOAD32(r[T2]);
        RUN(3);
        r[T2] += 4;
        r[V0] += 4;
        STORE32(r[V0] - 4, r[V1]);  // in the branch's delay slot
        GOTO_IF(r[T2] != r[T1], 0x800D787C);
    RESUME(0x800D7890)
        RUN(2);
        CALL(kFlushCacheStub, 0x800D7898);
    RESUME(0x800D7898)
        RUN(2);
        CALL(kLeaveCriticalSection, 0x800D78A0);
    RESUME(0x800D78A0)
        RUN(1);
        r[AT] = 0x800F0000;
        r[RA] = LOAD32(kExceptionPatchSavedRa);
        RUN(3);
        RETURN();
    ROUTINE_END
}
