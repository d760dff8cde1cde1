/*
 * Each call writes one row into the guest program's table, has run_calls process just that row,
 * and reads the answer back from the row's last word.
 */
#include "tests/translated_bios/kernel_calls.h"

#include <gtest/gtest.h>

#include "runtime/machine/code_pages.h"

namespace biostest {

namespace {

// struct kernel_call_row: vector, number, a0-a3, result.
constexpr u32 kRowWords = 7;
constexpr u32 kGp = 28;

} // namespace

KernelCallProgram::KernelCallProgram(BiosMachine& machine)
    : m_(machine), program_(load_guest_program("bios_kernel_calls"))
{
    m_.install_kernel_calls();
    dirty_ram_mark_executable_range(program_.text & 0x1FFFFF, program_.size);
}

u32 KernelCallProgram::call(u32 vector, u32 number, u32 a0, u32 a1, u32 a2, u32 a3)
{
    const u32 rows = program_.symbol("call_rows");
    // The seeded result word comes back as the answer if the guest never stores one.
    const u32 fields[kRowWords] = {vector, number, a0, a1, a2, a3, 0xDEADBEEF};
    for (u32 i = 0; i < kRowWords; ++i)
        m_.put_word(rows + 4 * i, fields[i]);
    m_.put_word(program_.symbol("call_row_count"), 1);
    // The run enters straight at run_calls, so gp must be set here.
    m_.r[kGp] = program_.gp;
    EXPECT_EQ(m_.call(program_.symbol("run_calls")), End::Returned) << "the program ran to its end";
    return m_.word(rows + 4 * (kRowWords - 1));
}

} // namespace biostest
