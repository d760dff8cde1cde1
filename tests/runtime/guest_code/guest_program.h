// Loading a guest program built by durezavor_guest_exe into the test machine's RAM: the
// PS-X EXE image goes to its text address, and the program's symbols come from nm's list.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "runtime/platform/psx_types.h"

struct GuestProgram {
    u32 pc = 0;
    u32 gp = 0;
    u32 text = 0;
    u32 size = 0;
    std::map<std::string, u32> symbols;
    u32 symbol(const std::string& name) const;
};

// Reads guest/<name>.exe and guest/<name>.sym and copies the image into RAM (test failures
// when anything is missing).
GuestProgram load_guest_program(const std::string& name);
