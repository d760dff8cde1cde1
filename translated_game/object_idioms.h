// What the bodies of the object services share beside their addresses.
#pragma once

#include "runtime/machine/psx_types.h"

namespace game {

// The R3000's set-on-less-than: the two register values compared as signed words.
constexpr bool signed_less(u32 a, u32 b)
{
    return static_cast<i32>(a) < static_cast<i32>(b);
}

} // namespace game
