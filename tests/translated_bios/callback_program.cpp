/*
 * Loads the guest callbacks, marks their code executable, and reads back the call records they
 * leave in RAM.
 */
#include "tests/translated_bios/callback_program.h"

#include "runtime/machine/code_pages.h"

namespace biostest {

CallbackProgram::CallbackProgram(BiosMachine& machine)
    : m_(machine), program_(load_guest_program("bios_callbacks"))
{
    m_.install_kernel_calls();
    dirty_ram_mark_executable_range(program_.text & 0x1FFFFF, program_.size);
}

std::vector<CallbackProgram::Call> CallbackProgram::calls() const
{
    std::vector<Call> out;
    const u32 log = symbol("call_log");
    const u32 count = m_.word(symbol("call_count"));
    // Reads at most 256 records of 16 bytes, whatever the guest's count says.
    for (u32 i = 0; i < count && i < 256; ++i)
        out.push_back({m_.word(log + 16 * i), m_.word(log + 16 * i + 4), m_.word(log + 16 * i + 8),
                       m_.word(log + 16 * i + 12)});
    return out;
}

void CallbackProgram::clear_calls()
{
    // Old records stay in RAM, but a zero count hides them.
    m_.put_word(symbol("call_count"), 0);
}

} // namespace biostest
