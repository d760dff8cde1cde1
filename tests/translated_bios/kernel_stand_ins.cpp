/*
 * Runs the kernel-call dispatch for three BIOS entry points from a single macro body. Each run
 * raises the shared counter, fetches a handler address from that entry's own table and jumps to
 * it, so the handler returns straight to the original caller.
 */
#include "tests/translated_bios/kernel_stand_ins.h"

#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

namespace biostest {
u32 g_kernel_dispatcher_runs = 0;
}

// ADDIU sign-extends its 16-bit immediate, so a table address must lie below 0x8000 to reach T0
// unchanged. With T1 = 0x40 the word is read at table + 0x100. The nop after the load fills the
// load delay slot, since T2 is not ready for the very next instruction.
#define KERNEL_DISPATCHER(table)                                                                               \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            ++biostest::g_kernel_dispatcher_runs;                                                              \
            k.addiu(T0, ZERO, table);                                                                          \
            k.sll(T2, T1, 2);                                                                                  \
            k.addu(T2, T0, T2);                                                                                \
            k.lw(T2, T2, 0);                                                                                   \
            k.nop();                                                                                           \
            JR(T2, k.nop());                                                                                   \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 00002A80, 7) KERNEL_DISPATCHER(kA0Table)
BIOS_ROUTINE(VireZAZI, 00002AA0, 7) KERNEL_DISPATCHER(kB0Table)
BIOS_ROUTINE(VireZAZI, 00002AC0, 7) KERNEL_DISPATCHER(kC0Table)
