// The voice engine's last three routines: the start of the SPU RAM block table, and the
// 24-bit voice masks the SPU keeps in a pair of registers (voices 0-15 in the low register,
// 16-23 in bits 0-7 of the high one) with the noise-enable pair as their one user here.
#include "runtime/kit/translated_kit.h"
#include "translated_game/one_call_routine.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

using namespace kit;
using namespace game;

// a0 capacity (signed), a1 the table: a capacity of 0 or less is refused with v0 = 0 and
// nothing written; else entry 0 becomes the terminator (address 0x1010, the rest of SPU
// RAM, its size from the SPU layer's address shift), the table globals are set and v0 = a0.
// A leaf.
GAME_ROUTINE(kSpuAllocInit, 21, not_taken(0x800CDD44), label(0x800CDD88))
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = 0;
        GOTO_IF(static_cast<i32>(r[A0]) <= 0, 0x800CDD88);
    NOT_TAKEN(0x800CDD44)
        RUN(2);
        STORE32(r[A1], kSpuBlockTableTerminator);
        RUN(1);
        STORE32(kSpuBlockTablePtr, r[A1]);
        STORE32(kSpuBlockCount, 0);
        STORE32(kSpuBlockCapacity, r[A0]);
        r[V1] = LOAD32(kSpuAddrShift);
        RUN(3);
        STORE32(r[A1] + kSpuBlockSize, (kSpuRamUnits << (r[V1] & 31)) - kSpuRamFirstBlock);
        RUN(5);
        r[V0] = r[A0];
    LABEL(0x800CDD88)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// a0 mode, a1 mask: the noise-enable pair through the mask update; its v0 returned.
ONE_CALL_ROUTINE(kNoiseEnableUpdate, 9, 0x800CDDA4, kSpuVoiceMaskUpdate, 3, (r[A2] = kSpuNoiseLowIndex, r[A3] = kSpuNoiseHighIndex),
                 3, )

// a0 mode (1 set, 0 clear, else read only), a1 mask (bits 0-23), a2 and a3 the halfword
// indices of the low and high register from the SPU register block pointer. The pair is
// read (high, then low) into the mask v0 returns with the change applied; each register is
// read again before it is written, so bits changed under it meanwhile survive. The high
// register's bits 8-15 are never changed. A leaf: t0 the low register, t1 the high one,
// v0 the mask.
GAME_ROUTINE(kSpuVoiceMaskUpdate, 45, not_taken(0x800CDDE8), not_taken(0x800CDDF4), label(0x800CDE28), label(0x800CDE60))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        RUN(4);
        r[T1] = r[V1] + 2 * r[A3];
        r[T0] = r[V1] + 2 * r[A2];
        r[V1] = LOAD16U(r[T1]);
        r[T2] = LOAD16U(r[T0]);
        RUN(5);
        r[V0] = r[T2] | ((r[V1] & 0xFF) << 16);
        GOTO_IF(r[A0] == 0, 0x800CDE28);
    NOT_TAKEN(0x800CDDE8)
        RUN(3);
        GOTO_IF(r[A0] != 1, 0x800CDE60);
    NOT_TAKEN(0x800CDDF4)
        RUN(3);
        r[V0] |= r[A1] & kAllVoicesMask;
        r[T2] = LOAD16U(r[T0]);
        RUN(1);
        STORE16(r[T0], r[T2] | r[A1]);
        r[V1] = LOAD16U(r[T1]);
        RUN(3);
        STORE16(r[T1], r[V1] | ((r[A1] >> 16) & 0xFF));
        RUN(2);
        GOTO(0x800CDE60);
    LABEL(0x800CDE28)
        RUN(4);
        r[V0] &= ~(r[A1] & kAllVoicesMask);
        r[T2] = LOAD16U(r[T0]);
        RUN(2);
        STORE16(r[T0], r[T2] & ~r[A1]);
        r[V1] = LOAD16U(r[T1]);
        RUN(4);
        STORE16(r[T1], r[V1] & ~((r[A1] >> 16) & 0xFF));
    LABEL(0x800CDE60)
        RUN(2);
        r[V0] &= kAllVoicesMask;
        RETURN();
    ROUTINE_END
}
