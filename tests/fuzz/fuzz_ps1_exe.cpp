// Fuzz target: a PS-X EXE. The parser reads it; an image it accepts is checked, cut to a
// text size the input names, and loaded into a powered-on machine's RAM with the entry
// registers set. (It is not run: what the code does is the program's, not the file's.)
#include <cstring>
#include <string>
#include <vector>

#include "runtime/config/ps1_exe_parser.h"
#include "tests/fuzz/driver/fuzz_target.h"
#include "tests/tools/psxexe_run/exe_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    std::string error;
    std::optional<DUREzavor::PS1Executable> exe = DUREzavor::PS1ExeParser::parse_buffer(bytes, error);
    if (!exe)
        return 0;
    (void)exe->validate(error);
    (void)DUREzavor::PS1ExeParser::validate_header(exe->header, error);
    CPUState* ctx = exe_run::build_machine();
    (void)exe_run::load_executable(ctx, *exe, error);
    // The header's reserved words name a text size, as an outside analysis would.
    uint32_t text_size = 0;
    std::memcpy(&text_size, exe->header.remainder, sizeof text_size);
    (void)DUREzavor::apply_static_analysis_bound(*exe, text_size, error);
    return 0;
}
