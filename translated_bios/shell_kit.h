// Small helpers the intro shell's bodies share: the rest of a block charged up to the next
// block start, and the shell's fixed-point product and plain product through HI and LO.
#pragma once

#include "translated_bios/routine_set.h"

#if defined(KIT_LEGACY_FORM)
// The rest of the current block: the instructions from where it has got to up to the next
// block start (or the end of the range), for a block whose last steps are plain ones.
#define SHELL_FILL() k.run((Decl::next(kit_block_) - k.pc()) / 4)
#else
// fx(a, b) and the low word of the product (see below), as operations of a body: each of
// their instructions takes its position in the block. An expression; the result is T8.
#define SHELL_FX(a, b)                                                                                         \
    (r[::kit::T8] = (a), r[::kit::T9] = (b), OP(mult, ::kit::T8, ::kit::T9), OP(mflo, ::kit::T8),             \
     OP(mfhi, ::kit::T9), OP(srl, ::kit::T8, ::kit::T8, 24), OP(sll, ::kit::T9, ::kit::T9, 8),                  \
     OP(addu, ::kit::T8, ::kit::T8, ::kit::T9), r[::kit::T8])
#define SHELL_MUL_LO(a, b)                                                                                     \
    (r[::kit::T8] = (a), r[::kit::T9] = (b), OP(mult, ::kit::T8, ::kit::T9), OP(mflo, ::kit::T8), r[::kit::T8])
#endif

namespace virezazi::shell {

#if defined(KIT_LEGACY_FORM)
// fx(a, b): bits 24-55 of the signed 64-bit product, formed as the shell forms it (mult,
// mflo, mfhi, srl 24, sll 8, addu: six instructions). T8 and T9 carry the operands and
// the halves; the result is left in T8 and returned.
template <class K>
[[gnu::always_inline]] inline u32 fx(K& k, u32 a, u32 b)
{
    using namespace kit;
    k.r[T8] = a;
    k.r[T9] = b;
    k.mult(T8, T9);
    k.mflo(T8);
    k.mfhi(T9);
    k.srl(T8, T8, 24);
    k.sll(T9, T9, 8);
    k.addu(T8, T8, T9);
    return k.r[T8];
}

// The low word of the signed product (mult, mflo: two instructions), left in T8.
template <class K>
[[gnu::always_inline]] inline u32 mul_lo(K& k, u32 a, u32 b)
{
    using namespace kit;
    k.r[T8] = a;
    k.r[T9] = b;
    k.mult(T8, T9);
    k.mflo(T8);
    return k.r[T8];
}
#endif

inline u32 sra(u32 v, u32 n)
{
    return static_cast<u32>(static_cast<i32>(v) >> n);
}

} // namespace virezazi::shell
