// Transfer of control: the callee-saved register set saved into a 48-byte buffer and a
// second return through it (a non-local return), the four 16-byte vector templates the
// boot copies to 0x80, 0xA0, 0xB0 and 0xC0, and the forwarder of a formatted print to
// A0:3Fh. Their instructions are given, so they are written one by one.
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

// Save: ra, sp, fp, s0-s7 and gp at a0, in that order; v0 = 0.
BIOS_ROUTINE(VireZAZI, 1FC066B0, 15)
{
    ROUTINE_BEGIN
        OP(sw, RA, A0, 0);
        OP(sw, SP, A0, 4);
        OP(sw, FP, A0, 8);
        OP(sw, S0, A0, 12);
        OP(sw, S1, A0, 16);
        OP(sw, S2, A0, 20);
        OP(sw, S3, A0, 24);
        OP(sw, S4, A0, 28);
        OP(sw, S5, A0, 32);
        OP(sw, S6, A0, 36);
        OP(sw, S7, A0, 40);
        OP(sw, GP, A0, 44);
        OP(move, V0, ZERO);
        JR(RA, OP(nop));
    ROUTINE_END
}

// Return through a saved buffer: the set reloaded, v0 = a1, on at the loaded ra; from
// inside an exception handler the guest goes on there outside it.
BIOS_ROUTINE(VireZAZI, 1FC066EC, 15)
{
    ROUTINE_BEGIN
        OP(lw, RA, A0, 0);
        OP(lw, SP, A0, 4);
        OP(lw, FP, A0, 8);
        OP(lw, S0, A0, 12);
        OP(lw, S1, A0, 16);
        OP(lw, S2, A0, 20);
        OP(lw, S3, A0, 24);
        OP(lw, S4, A0, 28);
        OP(lw, S5, A0, 32);
        OP(lw, S6, A0, 36);
        OP(lw, S7, A0, 40);
        OP(lw, GP, A0, 44);
        OP(nop);
        OP(plain, bit(RA));  // jr ra
        OP(move, V0, A1);
        JUMP_RESTORED(r[RA]);
    ROUTINE_END
}

// The vector templates: a kernel RAM address built in a register, a jump through it. The
// call number stays in t1 for the dispatcher.
#define VECTOR_TEMPLATE(reg, target)                                                                           \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(lui, reg, (target) >> 16);                                                                      \
            OP(addiu, reg, reg, (target) & 0xFFFF);                                                            \
            JR(reg, OP(nop));                                                                                  \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 1FC06950, 4) VECTOR_TEMPLATE(K0, kExceptionEntry)
BIOS_ROUTINE(VireZAZI, 1FC06960, 4) VECTOR_TEMPLATE(T0, kA0Dispatcher)
BIOS_ROUTINE(VireZAZI, 1FC06970, 4) VECTOR_TEMPLATE(T0, kB0Dispatcher)
BIOS_ROUTINE(VireZAZI, 1FC06980, 4) VECTOR_TEMPLATE(T0, kC0Dispatcher)

// The print forwarder: a tail jump to A0:3Fh with the caller's ra and arguments.
BIOS_ROUTINE(VireZAZI, 1FC06990, 3)
{
    ROUTINE_BEGIN
        OP(addiu, T2, ZERO, kA0Vector);
        JR(T2, OP(addiu, T1, ZERO, kPrintCall));
    ROUTINE_END
}
