// A translated loop of the kind games wait in (kit_loop.s): the bounded wait of a
// vertical-sync routine, its polls kept in the stack frame, reading the count the test
// kernel's interrupt handler advances. Its words are mipsel-built at the two addresses its
// translated bodies lie at (kit_loop_routines.cpp): instruction by instruction, and at the
// description level.
#pragma once

#include "runtime/machine/psx_types.h"

namespace kitloop {

inline constexpr u32 kInstructions = 0x800C6000;
inline constexpr u32 kDescription = 0x800C7000;

} // namespace kitloop
