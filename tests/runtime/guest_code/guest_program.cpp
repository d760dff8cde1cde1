/*
 * Places a guest executable in the test machine's RAM and maps its symbol names to addresses, so a
 * test can start a function or read a result by name.
 */
#include "tests/runtime/guest_code/guest_program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "runtime/machine/memory.h"
#include "tests/support/test_support.h"

u32 GuestProgram::symbol(const std::string& name) const
{
    auto it = symbols.find(name);
    EXPECT_NE(it, symbols.end()) << "no symbol " << name;
    // A missing name has already failed the test, and the lookup still returns 0.
    return it == symbols.end() ? 0 : it->second;
}

GuestProgram load_guest_program(const std::string& name)
{
    GuestProgram program;
    auto exe = test_support::read_file(test_support::guest_dir() / (name + ".exe"));
    EXPECT_GE(exe.size(), 2048u) << name;
    // EXPECT_GE does not stop the function, so this return keeps the header reads inside the file.
    if (exe.size() < 2048)
        return program;
    program.pc = test_support::le32(exe, 0x10);
    program.gp = test_support::le32(exe, 0x14);
    program.text = test_support::le32(exe, 0x18);
    program.size = test_support::le32(exe, 0x1C);
    EXPECT_LE(2048u + program.size, exe.size());
    EXPECT_LE((program.text & kRamMask) + program.size, kRamSize);
    std::memcpy(&g_psx_memory.ram[program.text & kRamMask], exe.data() + 2048, program.size);

    auto sym = test_support::read_file(test_support::guest_dir() / (name + ".sym"));
    std::istringstream in(std::string(sym.begin(), sym.end()));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string value, kind, symbol_name;
        // Lines with fewer than three fields are skipped, such as nm's undefined symbols, which
        // have no address.
        if (fields >> value >> kind >> symbol_name)
            program.symbols[symbol_name] = static_cast<u32>(std::stoul(value, nullptr, 16));
    }
    return program;
}
