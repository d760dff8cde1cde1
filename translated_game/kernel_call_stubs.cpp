// The row of kernel-call stubs: each loads its kernel call's vector into t2 and its number
// into t1 (the jump's delay slot) and jumps to the vector, leaving a0-a3, the stack and ra
// as the caller set them, so the kernel's service returns straight to the stub's caller. The
// word after the delay slot is reached only through the resume point, from which the stub
// flows on into the guest function behind it. Also the memory card's sector-63 clear, built
// on two of the stubs. Their instructions are known, so they are written one by one.
#include "runtime/kit/translated_kit.h"
#include "translated_game/kernel_call_addresses.h"

using namespace kit;
using namespace game;

#define KERNEL_CALL_STUB(hex, resume, vector, number)                                                      \
    GAME_ROUTINE(hex, 4, resume)                                                                           \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            OP(li, T2, vector);                                                                            \
            JR(T2, OP(li, T1, number));                                                                    \
        RESUME(resume)                                                                                     \
            OP(nop);                                                                                       \
            FALL_THROUGH(resume + 4);                                                                      \
        ROUTINE_END                                                                                        \
    }

GAME_KERNEL_CALL_STUBS(KERNEL_CALL_STUB)

// Card sector-63 clear: a0 = card port code. B0:50h for the port, then B0:4Eh writing
// sector 63 of it from source address 0; v0 as the sector write left it.
GAME_ROUTINE(kCardSector63Clear, 14, kCardSector63AfterAllow, kCardSector63AfterWrite)
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -24);
        OP(sw, S0, SP, 16);
        OP(sw, RA, SP, 20);
        JAL(kCardAllowNewStub, OP(move, S0, A0));
    RESUME(kCardSector63AfterAllow)
        OP(move, A0, S0);
        OP(li, A1, 63);
        JAL(kCardSectorWriteStub, OP(li, A2, 0));
    RESUME(kCardSector63AfterWrite)
        OP(lw, RA, SP, 20);
        OP(lw, S0, SP, 16);
        OP(nop);
        JR(RA, OP(addiu, SP, SP, 24));
    ROUTINE_END
}
