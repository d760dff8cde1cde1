// Small helpers the intro shell's bodies share: the shell's fixed-point product and plain
// product through HI and LO, and the arithmetic shift.
#pragma once

#include "translated_bios/routine_set.h"

// fx(a, b): bits 24-55 of the signed 64-bit product, formed as the shell forms it (mult,
// mflo, mfhi, srl 24, sll 8, addu: six instructions, each at its position in the block). T8
// and T9 carry the operands and the halves. An expression; the result is T8.
#define SHELL_FX(a, b)                                                                                         \
    (r[::kit::T8] = (a), r[::kit::T9] = (b), OP(mult, ::kit::T8, ::kit::T9), OP(mflo, ::kit::T8),             \
     OP(mfhi, ::kit::T9), OP(srl, ::kit::T8, ::kit::T8, 24), OP(sll, ::kit::T9, ::kit::T9, 8),                  \
     OP(addu, ::kit::T8, ::kit::T8, ::kit::T9), r[::kit::T8])
// The low word of the signed product (mult, mflo: two instructions), left in T8.
#define SHELL_MUL_LO(a, b)                                                                                     \
    (r[::kit::T8] = (a), r[::kit::T9] = (b), OP(mult, ::kit::T8, ::kit::T9), OP(mflo, ::kit::T8), r[::kit::T8])

namespace virezazi::shell {

inline u32 sra(u32 v, u32 n)
{
    return static_cast<u32>(static_cast<i32>(v) >> n);
}

} // namespace virezazi::shell
