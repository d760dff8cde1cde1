// A code shape the memory-card bodies share, written as the guest's code has it.
#pragma once

#include "translated_bios/routine_set.h"

// A signed division by a power of two that rounds toward zero (a unit over 16, a file size
// over 8192): a branch over the addition of the divisor minus one when the dividend in `reg`
// is negative. It ends the block it stands in (whose runs charge the branch and its delay
// slot); the addition's block starts at `negative`, the shift's block at `shift` follows.
#define CARD_TOWARD_ZERO(reg, bias, negative, shift)                                                           \
    GOTO_IF(static_cast<i32>(r[reg]) >= 0, shift);                                                             \
    RESUME(negative)                                                                                           \
        RUN(1);                                                                                                \
        r[reg] += (bias);                                                                                      \
    RESUME(shift)
