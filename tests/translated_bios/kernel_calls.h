// The guest program that makes kernel calls as a program does (guest/kernel_calls.c), on a
// BiosMachine: loaded into RAM with the kernel-call layer laid out, one call run at a time
// through its stub, the vector, the dispatcher and the table, interpreted around the call.
#pragma once

#include "tests/translated_bios/bios_machine.h"
#include "tests/runtime/guest_code/guest_program.h"

namespace biostest {

class KernelCallProgram {
public:
    explicit KernelCallProgram(BiosMachine& machine);

    // A0:number (or, with vector an address, a call of that address); the call's result.
    u32 call(u32 vector, u32 number, u32 a0, u32 a1 = 0, u32 a2 = 0, u32 a3 = 0);

private:
    BiosMachine& m_;
    GuestProgram program_;
};

} // namespace biostest
