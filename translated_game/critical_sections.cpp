// The two critical-section wrappers: SYSCALL 1 (enter: v0 = whether interrupts were on,
// interrupts off) and SYSCALL 2 (leave: v0 = 0, interrupts on and the hardware interrupt
// line unmasked), which the machine serves without the guest's exception handler. Leaving
// always enables interrupts; a caller that nests keeps the enter's v0.
#include "runtime/kit/translated_kit.h"
#include "translated_game/kernel_call_addresses.h"

using namespace kit;
using namespace game;

// a0 := the system call's function; SYSCALL; return.
#define CRITICAL_SECTION(entry, function)                                                                  \
    GAME_ROUTINE(entry, 4)                                                                                 \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            OP(li, A0, function);                                                                          \
            SYSCALL();                                                                                     \
            JR(RA, OP(nop));                                                                               \
        ROUTINE_END                                                                                        \
    }

CRITICAL_SECTION(kEnterCriticalSection, kSyscallEnterCritical)
CRITICAL_SECTION(kLeaveCriticalSection, kSyscallLeaveCritical)
