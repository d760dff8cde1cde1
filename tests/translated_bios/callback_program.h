// The guest routines the kernel services call back into (guest/callbacks.c: comparison
// routines that log their calls, and a program that runs two threads through the kernel's
// thread calls), loaded into a BiosMachine's RAM as interpreted code.
#pragma once

#include <string>

#include "tests/runtime/guest_code/guest_program.h"
#include "tests/translated_bios/bios_machine.h"

namespace biostest {

class CallbackProgram {
public:
    explicit CallbackProgram(BiosMachine& machine);

    u32 symbol(const std::string& name) const { return program_.symbol(name); }
    u32 gp() const { return program_.gp; }

    // The comparison calls logged since the last clear: (a0, a1, a2, a3) of each.
    struct Call {
        u32 a0, a1, a2, a3;
    };
    std::vector<Call> calls() const;
    void clear_calls();

private:
    BiosMachine& m_;
    GuestProgram program_;
};

} // namespace biostest
