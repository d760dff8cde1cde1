// Stand-ins for two resident-kernel routines the interrupt tests need before the kernel's
// own translation provides them, written with the kit as kernel bodies of the VireZAZI set:
//   - the exception entry (at the exception vector's target, 0x27AC): saves the
//     interrupted context in the current TCB when there is one, takes the exception stack
//     from the word at 0x4B84 and walks the four interrupt handler chains (word 0x100),
//     priority 0 first, calling each record's verifier and, on a non-zero answer, its
//     handler with that answer in a0; it ends at the return from exception (0x29CC);
//   - DeliverEvent (0x2610, B0:07h): every enabled block of the event table (words 0x120,
//     0x124) with the class and spec runs its handler when it was opened with mode 0x1000
//     and one, else it is marked delivered.
// This file goes when the real bodies land (the linker names the clash).
#pragma once

#include "runtime/core/psx_types.h"

namespace biostest {

inline constexpr u32 kExceptionStackWord = 0x4B84;
inline constexpr u32 kReturnFromException = 0x29CC;
inline constexpr u32 kDeliverEvent = 0x2610;

} // namespace biostest
