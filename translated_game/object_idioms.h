// What the bodies of the object services share beside their addresses.
#pragma once

#include "runtime/platform/psx_types.h"

namespace game {

// The R3000's set-on-less-than: the two register values compared as signed words.
constexpr bool signed_less(u32 a, u32 b)
{
    return static_cast<i32>(a) < static_cast<i32>(b);
}

// A box offset as a record mirrored on that axis has it: its ones' complement, so that the
// box centre lands at pixel - 1 - offset.
constexpr u32 facing_offset(u32 flip, u32 bit, u32 offset)
{
    return (flip & bit) != 0 ? ~offset : offset;
}

// A half-word's value as lh leaves it in a register: sign-extended.
constexpr u32 signed_half(u32 v)
{
    return static_cast<u32>(static_cast<i32>(static_cast<i16>(v)));
}

} // namespace game
