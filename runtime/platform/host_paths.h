// Where the running program lives.
#pragma once

#include <string>

// Full path of the running executable ("" when the system does not say).
std::string host_executable_path();
// Its directory, never empty: "." when the path is unknown.
std::string host_executable_dir();
